// CRichEditView and CRichEditDoc.
#include "platform/ui/RichEditView.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

// Puts a rich edit control behind the view interface: PreCreateWindow makes the view's own window
// that control, and the edit commands and their menu states pass straight to it through
// GetRichEditCtrl. Searching runs from the modeless find dialog, which reports each button by a
// registered message; OnFindReplaceCmd copies the dialog's state into the LastFind settings and
// then calls the matching find or replace method. Those settings are shared by the views, so
// repeating a search works after the dialog has closed and from another view.
IMPLEMENT_DYNCREATE(CRichEditDoc, CDocument)
IMPLEMENT_DYNCREATE(CRichEditView, CView)

namespace
{
// Windows assigns this message number at run time, so it is kept in a variable and mapped with
// ON_REGISTERED_MESSAGE, not as a constant.
const UINT g_findMessage = ::RegisterWindowMessage(FINDMSGSTRING);
} // namespace

BEGIN_MESSAGE_MAP(CRichEditView, CView)
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
ON_COMMAND(ID_EDIT_FIND, OnEditFind)
ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
ON_COMMAND(ID_EDIT_REPEAT, OnEditRepeat)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT, OnUpdateNeedFind)
ON_REGISTERED_MESSAGE(g_findMessage, OnFindReplaceCmd)
END_MESSAGE_MAP()

CRichEditView::FindSettings& CRichEditView::LastFind()
{
    // Built on the first call and kept until the process ends; its single dialog pointer is why
    // one find or replace dialog is tracked at a time.
    static FindSettings settings;
    return settings;
}

CRichEditView::CRichEditView()
{
    // The control tells the versions of these structures apart by cbSize, so both sizes must be
    // set before OnInitialUpdate passes them on.
    m_charformat.cbSize = sizeof m_charformat;
    m_paraformat.cbSize = sizeof m_paraformat;
}

// The handle is copied anew on each call, so the wrapper follows the view's window. m_control is
// mutable to let const callers use it.
CRichEditCtrl& CRichEditView::GetRichEditCtrl() const
{
    // A handle of the view's window, never the window's owner.
    m_control.m_hWnd = m_hWnd;
    return m_control;
}

BOOL CRichEditView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = RICHEDIT_CLASS;
    // ES_NOHIDESEL keeps a hit highlighted while the find dialog has the focus.
    cs.style |= WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE | ES_NOHIDESEL;
    return CView::PreCreateWindow(cs);
}

// Empty because OnPaint hands WM_PAINT to the control's own procedure.
void CRichEditView::OnDraw(CDC*) {}

void CRichEditView::OnPaint()
{
    // The control paints itself.
    Default();
}

void CRichEditView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // Read after the base call, these are the formats the control starts with.
    GetRichEditCtrl().GetDefaultCharFormat(m_charformat);
    GetRichEditCtrl().GetParaFormat(m_paraformat);
}

void CRichEditView::OnContextMenu(CWnd*, CPoint point)
{
    CHARRANGE selection{};
    GetRichEditCtrl().GetSel(selection);
    // The type is 0 for a bare caret and 1 for selected text. A returned menu is destroyed below,
    // so an override must not hand out one it still needs.
    HMENU menu = GetContextMenu(selection.cpMin == selection.cpMax ? 0 : 1, &selection);
    if (!menu)
        return;
    // A position of (-1, -1) means the menu was asked for by keyboard, so it opens at the window's
    // corner.
    if (point.x == -1 && point.y == -1)
    {
        CRect rect;
        GetWindowRect(&rect);
        point = rect.TopLeft();
    }
    // The owner receives the chosen command; the view itself stands in when there is no frame.
    CWnd* owner = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : static_cast<CWnd*>(this);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner->m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

HMENU CRichEditView::GetContextMenu(WORD, CHARRANGE*)
{
    return nullptr;
}

void CRichEditView::OnEditCut()
{
    GetRichEditCtrl().Cut();
}

void CRichEditView::OnEditCopy()
{
    GetRichEditCtrl().Copy();
}

void CRichEditView::OnEditPaste()
{
    GetRichEditCtrl().Paste();
}

void CRichEditView::OnEditClear()
{
    GetRichEditCtrl().Clear();
}

void CRichEditView::OnEditUndo()
{
    GetRichEditCtrl().Undo();
}

void CRichEditView::OnEditSelectAll()
{
    // An end of -1 stands for the end of the text.
    GetRichEditCtrl().SetSel(0, -1);
}

void CRichEditView::OnUpdateNeedSel(CCmdUI* cmdUI)
{
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    cmdUI->Enable(start != end);
}

void CRichEditView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetRichEditCtrl().CanPaste());
}

void CRichEditView::OnUpdateEditUndo(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetRichEditCtrl().CanUndo());
}

void CRichEditView::OnUpdateNeedFind(CCmdUI* cmdUI)
{
    cmdUI->Enable(!LastFind().find.IsEmpty());
}

void CRichEditView::OnEditFind()
{
    OpenFindDialog(TRUE);
}

void CRichEditView::OnEditReplace()
{
    OpenFindDialog(FALSE);
}

void CRichEditView::OnEditRepeat()
{
    const FindSettings& settings = LastFind();
    if (settings.find.IsEmpty())
        return;
    OnFindNext(settings.find, settings.down, settings.matchCase, settings.wholeWord);
}

void CRichEditView::OpenFindDialog(BOOL findOnly)
{
    FindSettings& settings = LastFind();
    if (settings.dialog && ::IsWindow(settings.dialog->m_hWnd))
    {
        if (settings.findOnly == findOnly)
        {
            settings.dialog->SetActiveWindow();
            return;
        }
        // Sent, not posted, so the dialog of the other kind has handled the cancel before its
        // replacement is created.
        settings.dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    // The selection proposes what to find when it is one line.
    CString selected = GetRichEditCtrl().GetSelText();
    if (!selected.IsEmpty() && selected.Find('\n') < 0)
        settings.find = selected;
    auto* dialog = new CFindReplaceDialog;
    DWORD flags = settings.down ? FR_DOWN : 0;
    if (settings.matchCase)
        flags |= FR_MATCHCASE;
    if (settings.wholeWord)
        flags |= FR_WHOLEWORD;
    // The view is the dialog's parent, which is how the find message gets to OnFindReplaceCmd.
    if (!dialog->Create(findOnly, settings.find, settings.replace, flags, this))
    {
        delete dialog;
        // Cleared so that the IsWindow test of a later call does not read a deleted dialog.
        settings.dialog = nullptr;
        return;
    }
    settings.dialog = dialog;
    settings.findOnly = findOnly;
}

LRESULT CRichEditView::OnFindReplaceCmd(WPARAM, LPARAM lParam)
{
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog)
        return 0;
    FindSettings& settings = LastFind();
    if (dialog->IsTerminating())
    {
        // Only the pointer is dropped; the search text and options stay for OnEditRepeat.
        settings.dialog = nullptr;
        return 0;
    }
    settings.find = dialog->GetFindString();
    settings.replace = dialog->GetReplaceString();
    settings.matchCase = dialog->MatchCase();
    settings.wholeWord = dialog->MatchWholeWord();
    settings.down = dialog->SearchDown();
    if (dialog->FindNext())
        OnFindNext(settings.find, settings.down, settings.matchCase, settings.wholeWord);
    else if (dialog->ReplaceCurrent())
        OnReplaceSel(settings.find, settings.down, settings.matchCase, settings.wholeWord, settings.replace);
    else if (dialog->ReplaceAll())
        OnReplaceAll(settings.find, settings.replace, settings.matchCase, settings.wholeWord);
    return 0;
}

// Selects the next hit, or leaves the selection alone and returns FALSE. Searching down stops at
// the end of the text without wrapping. With "aa" selected at 0 to 2 in "aaa", the search starts
// at 1 and finds the overlapping hit at 1 to 3; from a bare caret it starts at the caret itself.
BOOL CRichEditView::FindText(LPCSTR text, BOOL matchCase, BOOL wholeWord, BOOL down)
{
    CRichEditCtrl& control = GetRichEditCtrl();
    CHARRANGE selection{};
    control.GetSel(selection);
    FINDTEXTEX find{};
    find.lpstrText = text;
    // Down: from behind the start of the selection, so a selected hit is not found again.
    find.chrg.cpMin =
        down ? (selection.cpMin == selection.cpMax ? selection.cpMin : selection.cpMin + 1) : selection.cpMin;
    find.chrg.cpMax = -1;
    DWORD flags = down ? FR_DOWN : 0;
    if (matchCase)
        flags |= FR_MATCHCASE;
    if (wholeWord)
        flags |= FR_WHOLEWORD;
    if (control.FindText(flags, &find) < 0)
        return FALSE;
    control.SetSel(find.chrgText);
    return TRUE;
}

void CRichEditView::OnFindNext(LPCSTR text, BOOL down, BOOL matchCase, BOOL wholeWord)
{
    if (!FindText(text, matchCase, wholeWord, down))
        OnTextNotFound(text);
}

void CRichEditView::OnReplaceSel(LPCSTR find, BOOL down, BOOL matchCase, BOOL wholeWord, LPCSTR replace)
{
    // The selection is replaced when it is what is searched for; then the next hit.
    CString selected = GetRichEditCtrl().GetSelText();
    // An empty selection does not equal a search text, so the first press of Replace just finds a
    // hit and the next one replaces it.
    const bool same = matchCase ? selected == find : selected.CompareNoCase(find) == 0;
    if (same)
        GetRichEditCtrl().ReplaceSel(replace, TRUE);
    OnFindNext(find, down, matchCase, wholeWord);
}

void CRichEditView::OnReplaceAll(LPCSTR find, LPCSTR replace, BOOL matchCase, BOOL wholeWord)
{
    CRichEditCtrl& control = GetRichEditCtrl();
    // The whole text is covered from the top, whatever the selection or the chosen direction was.
    control.SetSel(0, 0);
    int count = 0;
    while (FindText(find, matchCase, wholeWord, TRUE))
    {
        // This leaves the caret behind the inserted text, so the next search starts there.
        // Replacing "a" with "aa" therefore ends, since the new letters are not searched again.
        control.ReplaceSel(replace, TRUE);
        ++count;
    }
    if (count == 0)
        OnTextNotFound(find);
}

void CRichEditView::OnTextNotFound(LPCSTR)
{
    ::MessageBeep(MB_OK);
}
