// CFindReplaceDialog: a template of its own, built here, and the owner told by message.
#include "platform/ui/FindReplaceDialog.h"

#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/DialogTemplate.h"

#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Runs a modeless find or replace dialog and reports what the user asks for to an owner window.
// Create stores the texts and flags in the record, builds a template in memory and makes the
// window; OnInitDialog then copies the record into the controls. Finding, replacing and closing
// all go through Tell, which reads the controls back, sets one action bit in the flags and sends
// the record's address. The owner turns that address into a dialog with GetNotifier and asks the
// query methods, which read the record and its buffers, not the controls.
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CCommonDialog)

namespace
{
// The dialogs alive, so that a record leads back to its dialog.
std::vector<CFindReplaceDialog*>& LiveDialogs()
{
    static std::vector<CFindReplaceDialog*> dialogs;
    return dialogs;
}

// Call order matters: it sets the tab order, and a label added just before an edit field lends
// that field its mnemonic key.
void AddItem(DialogTemplate& t, const char* className, const char* text, DWORD id, DWORD style, SHORT x,
             SHORT y, SHORT cx, SHORT cy)
{
    DialogItemTemplate item;
    item.className = className;
    item.text = ResourceKey::FromName(text);
    item.id = id;
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.exStyle = 0;
    t.items.push_back(item);
}

DialogTemplate MakeTemplate(bool findOnly, DWORD flags)
{
    DialogTemplate t;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.cx = 236;
    t.cy = findOnly ? 62 : 94;
    t.caption = findOnly ? "Find" : "Replace";
    AddItem(t, WC_STATIC, "Fi&nd what:", static_cast<DWORD>(-1), SS_LEFT, 4, 8, 48, 8);
    AddItem(t, WC_EDIT, "", IDC_FIND_WHAT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 54, 6, 114,
            12);
    // Top of the check boxes. In a find dialog they sit at 26 and 40, ending at 52 of 62 units;
    // the replace field pushes them to 58 and 72, ending at 84 of 94.
    SHORT y = 26;
    if (!findOnly)
    {
        AddItem(t, WC_STATIC, "Re&place with:", static_cast<DWORD>(-1), SS_LEFT, 4, 26, 48, 8);
        AddItem(t, WC_EDIT, "", IDC_REPLACE_WITH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 54, 24,
                114, 12);
        y = 58;
    }
    if (!(flags & FR_HIDEWHOLEWORD))
        AddItem(t, WC_BUTTON, "Match &whole word only", IDC_FIND_WHOLE_WORD, BS_AUTOCHECKBOX | WS_TABSTOP, 4,
                y, 100, 12);
    if (!(flags & FR_HIDEMATCHCASE))
        AddItem(t, WC_BUTTON, "Match &case", IDC_FIND_MATCH_CASE, BS_AUTOCHECKBOX | WS_TABSTOP, 4, y + 14, 64,
                12);
    if (findOnly && !(flags & FR_HIDEUPDOWN))
    {
        AddItem(t, WC_BUTTON, "Direction", static_cast<DWORD>(-1), BS_GROUPBOX, 107, y - 4, 64, 28);
        // WS_GROUP here starts the radio group and the one on Find Next ends it, so checking Up
        // clears Down and the reverse.
        AddItem(t, WC_BUTTON, "&Up", IDC_FIND_UP, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 111, y + 8, 25,
                12);
        AddItem(t, WC_BUTTON, "&Down", IDC_FIND_DOWN, BS_AUTORADIOBUTTON, 138, y + 8, 30, 12);
    }
    AddItem(t, WC_BUTTON, "&Find Next", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 176, 4, 56, 14);
    // Cancel takes the row after the last action: 21 below Find Next alone, or 55 when Replace and
    // Replace All fill 21 and 38.
    SHORT buttons = 21;
    if (!findOnly)
    {
        AddItem(t, WC_BUTTON, "&Replace", IDC_FIND_REPLACE, WS_TABSTOP, 176, 21, 56, 14);
        AddItem(t, WC_BUTTON, "Replace &All", IDC_FIND_REPLACE_ALL, WS_TABSTOP, 176, 38, 56, 14);
        buttons = 55;
    }
    AddItem(t, WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP, 176, buttons, 56, 14);
    return t;
}
} // namespace

CFindReplaceDialog::CFindReplaceDialog() : CCommonDialog(nullptr)
{
    m_fr.lStructSize = sizeof m_fr;
    // The record points into this object's own buffers, so its texts are valid only while the
    // dialog lives.
    m_fr.lpstrFindWhat = m_findWhat;
    m_fr.wFindWhatLen = sizeof m_findWhat;
    m_fr.lpstrReplaceWith = m_replaceWith;
    m_fr.wReplaceWithLen = sizeof m_replaceWith;
    m_fr.Flags = FR_DOWN;
    LiveDialogs().push_back(this);
}

CFindReplaceDialog::~CFindReplaceDialog()
{
    auto& dialogs = LiveDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

UINT CFindReplaceDialog::FindMessage()
{
    static const UINT message = ::RegisterWindowMessage(FINDMSGSTRING);
    return message;
}

BOOL CFindReplaceDialog::Create(BOOL findDialogOnly, LPCSTR findWhat, LPCSTR replaceWith, DWORD flags,
                                CWnd* parent)
{
    m_fr.Flags = flags;
    // Without a parent the main window is told; with neither, m_owner is null and Tell updates the
    // record but sends nothing.
    m_owner = parent ? parent->GetSafeHwnd() : (AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    m_fr.hwndOwner = m_owner;
    // At most 127 characters are copied and the last byte stays '\0', so a longer text is cut but
    // still terminated. Texts and flags must be in place before CreateIndirect, because
    // OnInitDialog fills the controls from them.
    std::strncpy(m_findWhat, findWhat ? findWhat : "", sizeof m_findWhat - 1);
    std::strncpy(m_replaceWith, replaceWith ? replaceWith : "", sizeof m_replaceWith - 1);
    if (!CreateIndirect(MakeTemplate(findDialogOnly != FALSE, flags), parent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CFindReplaceDialog::OnInitDialog()
{
    CCommonDialog::OnInitDialog();
    SetDlgItemText(IDC_FIND_WHAT, m_findWhat);
    // MakeTemplate leaves controls out depending on the kind of dialog and the FR_HIDE flags, so
    // each optional one is looked up before it is set.
    if (GetDlgItem(IDC_REPLACE_WITH))
        SetDlgItemText(IDC_REPLACE_WITH, m_replaceWith);
    if (GetDlgItem(IDC_FIND_WHOLE_WORD))
        CheckDlgButton(IDC_FIND_WHOLE_WORD, (m_fr.Flags & FR_WHOLEWORD) ? BST_CHECKED : BST_UNCHECKED);
    if (GetDlgItem(IDC_FIND_MATCH_CASE))
        CheckDlgButton(IDC_FIND_MATCH_CASE, (m_fr.Flags & FR_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
    if (GetDlgItem(IDC_FIND_DOWN))
    {
        CheckDlgButton(IDC_FIND_DOWN, (m_fr.Flags & FR_DOWN) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_FIND_UP, (m_fr.Flags & FR_DOWN) ? BST_UNCHECKED : BST_CHECKED);
    }
    return TRUE;
}

CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    // The address is only compared, not read through, so a record whose dialog is already gone
    // gives nullptr.
    auto* record = reinterpret_cast<FINDREPLACE*>(lParam);
    if (!record)
        return nullptr;
    for (CFindReplaceDialog* dialog : LiveDialogs())
    {
        if (&dialog->m_fr == record)
            return dialog;
    }
    return nullptr;
}

void CFindReplaceDialog::Tell(DWORD action)
{
    // Drops the last action and both check box bits but keeps the rest, such as the FR_HIDE flags.
    // A Replace after a Find Next thus loses 0x08 and gains 0x10, and a check box the template
    // left out counts as unchecked.
    DWORD flags = m_fr.Flags &
                  ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM | FR_WHOLEWORD | FR_MATCHCASE);
    if (m_hWnd)
    {
        GetDlgItemText(IDC_FIND_WHAT, m_findWhat, sizeof m_findWhat);
        if (GetDlgItem(IDC_REPLACE_WITH))
            GetDlgItemText(IDC_REPLACE_WITH, m_replaceWith, sizeof m_replaceWith);
        if (GetDlgItem(IDC_FIND_WHOLE_WORD) && IsDlgButtonChecked(IDC_FIND_WHOLE_WORD))
            flags |= FR_WHOLEWORD;
        if (GetDlgItem(IDC_FIND_MATCH_CASE) && IsDlgButtonChecked(IDC_FIND_MATCH_CASE))
            flags |= FR_MATCHCASE;
        // The radio buttons decide the direction where they exist; without them a find or replace
        // request goes down.
        if (GetDlgItem(IDC_FIND_DOWN))
            flags = IsDlgButtonChecked(IDC_FIND_DOWN) ? (flags | FR_DOWN) : (flags & ~FR_DOWN);
        else if (action != FR_DIALOGTERM)
            flags |= FR_DOWN;
    }
    m_fr.Flags = flags | action;
    // SendMessage returns only after the owner has handled the message, so the owner sees the
    // texts and flags exactly as this action left them.
    if (m_owner && ::IsWindow(m_owner))
        ::SendMessage(m_owner, FindMessage(), 0, reinterpret_cast<LPARAM>(&m_fr));
}

BOOL CFindReplaceDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FIND_REPLACE)
    {
        Tell(FR_REPLACE);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FIND_REPLACE_ALL)
    {
        Tell(FR_REPLACEALL);
        return TRUE;
    }
    return CCommonDialog::OnCommand(wParam, lParam);
}

void CFindReplaceDialog::OnOK()
{
    // The base class is not called, as that would end the dialog; it stays open for the next
    // search.
    Tell(FR_FINDNEXT);
}

void CFindReplaceDialog::OnCancel()
{
    // Tell comes first because it needs the controls and a live record. DestroyWindow leads to
    // PostNcDestroy, which deletes this object, so no member may be touched after it.
    Tell(FR_DIALOGTERM);
    DestroyWindow();
}

void CFindReplaceDialog::PostNcDestroy()
{
    // The dialog must therefore be created with new, and its owner must drop its pointer when
    // IsTerminating holds.
    delete this;
}

CString CFindReplaceDialog::GetFindString() const
{
    // The text as of Create or the last Tell; typing since then does not show here.
    return CString(m_findWhat);
}

CString CFindReplaceDialog::GetReplaceString() const
{
    return CString(m_replaceWith);
}

BOOL CFindReplaceDialog::SearchDown() const
{
    return (m_fr.Flags & FR_DOWN) != 0;
}

BOOL CFindReplaceDialog::FindNext() const
{
    // After a Tell exactly one of FindNext, ReplaceCurrent, ReplaceAll and IsTerminating is true,
    // since the four action bits are cleared before one is set.
    return (m_fr.Flags & FR_FINDNEXT) != 0;
}

BOOL CFindReplaceDialog::MatchCase() const
{
    return (m_fr.Flags & FR_MATCHCASE) != 0;
}

BOOL CFindReplaceDialog::MatchWholeWord() const
{
    return (m_fr.Flags & FR_WHOLEWORD) != 0;
}

BOOL CFindReplaceDialog::ReplaceCurrent() const
{
    return (m_fr.Flags & FR_REPLACE) != 0;
}

BOOL CFindReplaceDialog::ReplaceAll() const
{
    return (m_fr.Flags & FR_REPLACEALL) != 0;
}

BOOL CFindReplaceDialog::IsTerminating() const
{
    return (m_fr.Flags & FR_DIALOGTERM) != 0;
}
