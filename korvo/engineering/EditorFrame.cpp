// CEditorFrame, CEditorDoc and the editor's splash.
#include "korvo/engineering/EditorFrame.h"

#include "korvo/engineering/EditorView.h"
#include "korvo/engineering/ScriptEditorLink.h"
#include "lang/Resource.h"
#include "platform/ui/ControlBarIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cctype>

// Runs the script editor's window: it restores the stored options and place, builds the bars and
// passes the text between the editor view and the project through ScriptEditorLink. Error and name
// positions come in as byte offsets of the stored text and are converted to positions of the
// control before anything is selected. Closing saves a modified text if wanted, stores the
// options, and then tells the link and the owner dialog. The link is null until SetOwners is
// called, and a save reaches the project only after that.
IMPLEMENT_DYNCREATE(CEditorDoc, CRichEditDoc)
IMPLEMENT_DYNAMIC(CSplashWndEditor, CDialog)
IMPLEMENT_DYNCREATE(CEditorFrame, CFrameWnd)

const UINT CEditorFrame::kToolBarIds[kToolBarButtons] = {
    ID_SCRIPT_IMPORT_FILE, ID_SCRIPT_EXPORT_FILE,  ID_SCRIPT_SAVE_PROJECT,
    ID_SEPARATOR,          ID_SCRIPT_CLOSE_EDITOR, ID_SEPARATOR,
    ID_EDIT_FIND,          ID_SEPARATOR,           ID_EDIT_CUT,
    ID_EDIT_COPY,          ID_EDIT_PASTE,          ID_EDIT_UNDO};

namespace
{
// The position pane is at index 1, which OnCreate uses when it sets the pane's width.
const UINT kIndicators[] = {ID_SEPARATOR, ID_EDITOR_POSITION, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};

// A byte offset of the stored text as a position of the control: a line break of any kind is
// one position, a character one or two units.
long PositionOfByte(const CString& text, int offset)
{
    // The bytes are read as unsigned, since the comparisons with 0x80 and above would fail on a
    // signed char.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.GetString());
    const int end = std::min(offset, text.GetLength());
    long position = 0;
    for (int i = 0; i < end;)
    {
        const unsigned char byte = bytes[i];
        // CR LF is two bytes but one position. For "a", CR LF and a two-byte letter, offset 5
        // gives 1 + 1 + 1 = position 3.
        if (byte == '\r' && i + 1 < text.GetLength() && bytes[i + 1] == '\n')
        {
            i += 2;
            ++position;
            continue;
        }
        // The first byte of a UTF-8 character tells its length. A four-byte character counts as
        // two positions, because it is a surrogate pair in UTF-16; a stray continuation byte
        // counts as one.
        const int size = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        position += size == 4 ? 2 : 1;
        i += size;
    }
    return position;
}
} // namespace

// ---- Splash ----

CSplashWndEditor::CSplashWndEditor() : CDialog(IDD_EDITOR_SPLASH) {}

BOOL CSplashWndEditor::Create(CWnd* parent)
{
    return CDialog::Create(IDD_EDITOR_SPLASH, parent);
}

BOOL CSplashWndEditor::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}

// ---- Frame ----

BEGIN_MESSAGE_MAP(CEditorFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_ACTIVATE()
ON_COMMAND(ID_SCRIPT_OPTIONS, OnOptions)
ON_COMMAND(ID_SCRIPT_SAVE_PROJECT, OnSaveToProject)
ON_COMMAND(ID_SCRIPT_CLOSE_EDITOR, OnCloseCommand)
END_MESSAGE_MAP()

CEditorFrame::CEditorFrame() = default;

CEditorFrame::~CEditorFrame()
{
    delete m_pSplash;
}

BOOL CEditorFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs);
}

int CEditorFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    m_pSplash = new CSplashWndEditor;
    // The splash is not essential: if its window cannot be made, the pointer goes back to null and
    // the frame is still created.
    if (m_pSplash->Create(this))
        m_pSplash->ShowWindow(SW_SHOW);
    else
    {
        delete m_pSplash;
        m_pSplash = nullptr;
    }
    RECT window{};
    // Loaded ahead of the placing below, which depends on the maximized and topMost options and on
    // the stored rectangle.
    LoadOptions(window);
    m_caption = "Editor";
    if (CString text; text.LoadString(IDS_EDITOR_CAPTION))
        m_caption = text;
    // No rectangle was ever stored: the place the system gave.
    if (!m_options.maximized && window.right > window.left && window.bottom > window.top)
        MoveWindow(&window);
    ::SetWindowPos(m_hWnd, m_options.topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Returning -1 makes the creation of the frame fail, so there is no editor without its bars.
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadBitmap(IDR_SCRIPTTYPE) ||
        !m_wndToolBar.SetButtons(kToolBarIds, kToolBarButtons))
        return -1;
    // The 4 is the length of kIndicators and has to follow it.
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4))
        return -1;
    m_wndStatusBar.SetPaneInfo(1, ID_EDITOR_POSITION, SBPS_NORMAL, kPositionPaneWidth);
    // Both the bar and the frame must allow docking before the bar can be docked.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

void CEditorFrame::LoadOptions(RECT& window)
{
    m_options.Load();
    window = m_options.window;
}

void CEditorFrame::SaveOptions()
{
    // Without a window the rectangle loaded earlier is stored again unchanged.
    if (m_hWnd)
    {
        CRect rect;
        GetWindowRect(&rect);
        m_options.window = rect;
    }
    m_options.Save();
}

CEditorView* CEditorFrame::GetEditorView() const
{
    if (auto* view = dynamic_cast<CEditorView*>(GetActiveView()))
        return view;
    // Before the first update the view is not active yet.
    return dynamic_cast<CEditorView*>(GetDlgItem(AFX_IDW_PANE_FIRST));
}

void CEditorFrame::ActivateFrame(int cmdShow)
{
    // -1 means that the caller made no choice. An explicit show command wins, and a frame already
    // visible keeps its state.
    if (cmdShow == -1 && !IsWindowVisible() && m_options.maximized)
        cmdShow = SW_SHOWMAXIMIZED;
    CFrameWnd::ActivateFrame(cmdShow);
}

void CEditorFrame::SetOwners(ScriptEditorLink* link)
{
    m_pLink = link;
    // The view keeps a link pointer of its own, so both have to be set together.
    if (CEditorView* view = GetEditorView())
        view->m_pLink = link;
    OnUpdateFrameTitle(TRUE);
}

void CEditorFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!m_hWnd)
        return;
    CString title = m_caption;
    if (addToTitle && (GetStyle() & FWS_ADDTOTITLE) && m_pLink)
        title += " - " + m_pLink->GetProjectTitle();
    SetWindowText(title);
}

void CEditorFrame::SetReadOnly(BOOL readOnly)
{
    if (CEditorView* view = GetEditorView())
        view->GetRichEditCtrl().SetReadOnly(readOnly);
}

BOOL CEditorFrame::RefusedAsModified(CRichEditCtrl& control)
{
    // A byte offset fits only the text it was computed for; after typing it would point somewhere
    // else, so callers stop on TRUE.
    if (!control.GetModify())
        return FALSE;
    CString text;
    text.LoadString(IDS_EDITOR_TEXT_MODIFIED);
    ::MessageBox(m_hWnd, text, m_caption, MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

void CEditorFrame::ShowCompileError(int position, const CString& message)
{
    if (position == -1)
        return;
    CEditorView* view = GetEditorView();
    if (!view)
        return;
    CRichEditCtrl& control = view->GetRichEditCtrl();
    if (RefusedAsModified(control))
        return;
    const long start = PositionOfByte(view->ReadWholeText(), std::max(position, 0));
    // The end is held to the text: an error at position 98 of 100 selects 98 to 100.
    control.SetSel(start, std::min<long>(start + 5, control.GetTextLength()));
    view->ShowPosition();
    ::MessageBox(m_hWnd, message, m_caption, MB_OK | MB_ICONINFORMATION);
}

void CEditorFrame::SelectNameAt(int position)
{
    CEditorView* view = GetEditorView();
    if (!view || position < 0)
        return;
    CRichEditCtrl& control = view->GetRichEditCtrl();
    if (RefusedAsModified(control))
        return;
    const CString whole = view->ReadWholeText();
    const int length = whole.GetLength();
    int end = std::min(position, length);
    // Bytes from 0x80 up count as part of a name, so a UTF-8 letter is not cut in the middle. The
    // cast is needed because isalnum is undefined for negative values.
    const auto namePart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    while (end < length && namePart(whole[end]))
        ++end;
    // In "x = Foo_1+2" position 4 selects Foo_1, bytes 4 to 9, while position 9 is no name and
    // selects just the plus sign.
    if (end == position && end < length)
        ++end;
    const long start = PositionOfByte(whole, std::min(position, length));
    control.SetSel(start, PositionOfByte(whole, end));
    view->ShowPosition();
}

void CEditorFrame::SetPositionText(const CString& text)
{
    // The position may be reported before OnCreate has made the status bar; it is then dropped.
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.SetPaneText(m_wndStatusBar.CommandToIndex(ID_EDITOR_POSITION), text);
}

void CEditorFrame::DestroySplash()
{
    if (!m_pSplash)
        return;
    if (m_pSplash->m_hWnd)
        m_pSplash->DestroyWindow();
    delete m_pSplash;
    // With the pointer null a repeated call does nothing, and the destructor has nothing left to
    // delete.
    m_pSplash = nullptr;
}

void CEditorFrame::SaveToProject()
{
    CEditorView* view = GetEditorView();
    if (!view)
        return;
    if (m_pLink)
    {
        m_pLink->SetScriptText(view->ReadWholeText());
        m_pLink->SetProjectModified();
        // CEditMath::ReadBack looks at this flag to decide whether there is a text to take.
        m_pLink->SetScriptChanged(TRUE);
    }
    // With the flag cleared, OnClose does not ask about the same text again.
    view->GetRichEditCtrl().SetModify(FALSE);
}

void CEditorFrame::OnSaveToProject()
{
    SaveToProject();
}

void CEditorFrame::OnCloseCommand()
{
    // Posted so that the command handler has returned before the frame is closed and destroyed.
    PostMessage(WM_CLOSE, 0, 0);
}

void CEditorFrame::OnOptions()
{
    CEditorOptionsSheet sheet(m_options, this);
    if (sheet.DoModal() != IDOK)
        return;
    // The fields are taken one by one because the sheet does not offer the window, maximized and
    // font values; copying the whole struct would bring back those from the moment the sheet
    // opened.
    const EditorOptions& chosen = sheet.m_options;
    m_options.savePrompt = chosen.savePrompt;
    m_options.topMost = chosen.topMost;
    m_options.tabSize = chosen.tabSize;
    m_options.indentSize = chosen.indentSize;
    m_options.insertSpaces = chosen.insertSpaces;
    m_options.autoIndent = chosen.autoIndent;
    m_options.brackets = chosen.brackets;
    m_options.contextLines = chosen.contextLines;
    m_options.Clamp();
    SaveOptions();
    if (CEditorView* view = GetEditorView())
        view->TakeOptions();
    ::SetWindowPos(m_hWnd, m_options.topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CEditorFrame::OnClose()
{
    if (CEditorView* view = GetEditorView(); view && view->GetRichEditCtrl().GetModify())
    {
        bool save = true;
        // With the prompt switched off, a modified text is saved without a question.
        if (m_options.savePrompt)
        {
            CString question;
            question.LoadString(IDS_EDITOR_ASK_SAVE);
            save = ::MessageBox(m_hWnd, question, m_caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
        if (save)
            SaveToProject();
        // Also done after the answer No; otherwise the base class would ask its own question about
        // the modified document.
        if (CDocument* document = GetActiveDocument())
            document->SetModifiedFlag(FALSE);
    }
    // The rectangle is read from the window, so this must come before the base class destroys it.
    SaveOptions();
    if (m_pLink)
    {
        m_pLink->SetEditorOpen(FALSE);
        if (CWnd* main = m_pLink->GetMainWindow(); main && ::IsWindow(main->m_hWnd))
            main->SetActiveWindow();
    }
    // The notice is posted, so the owner handles it after this handler has finished. Its number
    // must stay equal to CEditMath::kEditorClosed, the message that dialog listens for.
    if (m_pOwnerDialog && ::IsWindow(m_pOwnerDialog->m_hWnd))
        m_pOwnerDialog->PostMessage(kOwnerNotice, 0, 0);
    CFrameWnd::OnClose();
}

void CEditorFrame::OnSize(UINT type, int cx, int cy)
{
    // Minimizing leaves the flag alone, so a maximized frame that is closed while minimized opens
    // maximized the next time.
    if (type != SIZE_MINIMIZED)
        m_options.maximized = type == SIZE_MAXIMIZED;
    CFrameWnd::OnSize(type, cx, cy);
}

void CEditorFrame::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CFrameWnd::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE && minimized)
        ShowWindow(SW_RESTORE);
}

LRESULT CEditorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == EN_PROTECTED)
        {
            if (CEditorView* view = GetEditorView())
            {
                LRESULT result = 0;
                // The control reads the return value as its answer, and nonzero refuses the change
                // to protected text, so the view's result goes back directly.
                if (view->OnProtected(reinterpret_cast<const ENPROTECTED*>(lParam), &result))
                    return result;
            }
        }
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
