// The joined errors window: the configuration check's errors or the program log.
#include "korvo/events/ErrorJoinDlg.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/ProgramLog.h"

#include "lang/ids/Events.h"

#include "platform/base/Sync.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <string_view>

// Lists the errors of a check (mode 0) or the program log (mode 1) in a modeless window that owns
// itself. The static open functions admit one window of each kind; the constructor creates the
// window, and OnInitDialog fills the list from a copy of the texts and measures the layout. In
// mode 0 a double click or F4 leads through GoToError to the place of the error. Closing destroys
// the window: OnDestroy clears the shared window state, then PostNcDestroy deletes the object.
static_assert(CErrorJoinDlg::kTemplateId == IDD_ERROR_JOIN);
static_assert(CErrorJoinDlg::kListId == IDC_ERROR_JOIN_LIST);
static_assert(CErrorJoinDlg::kErrorsTitleId == IDS_ERROR_JOIN_ERRORS_TITLE);
static_assert(CErrorJoinDlg::kLogTitleId == IDS_ERROR_JOIN_LOG_TITLE);

namespace
{
// The main window's two windows of this kind.
CErrorJoinDlg* g_errorWindow = nullptr;
BOOL g_logWindowOpen = FALSE;
} // namespace

BEGIN_MESSAGE_MAP(CErrorJoinDlg, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CErrorJoinDlg::CErrorJoinDlg(CWnd* mainWindow, CErrArray* errors, int mode)
    : CDialog(kTemplateId, mainWindow), m_pMainWindow(mainWindow), m_mode(mode), m_pErrors(errors)
{
    // Create runs OnInitDialog before it returns, so the mode and the source pointer must already
    // be set in the initialiser list. A failure shows only as a missing window, which the open
    // functions test.
    CDialog::Create(kTemplateId, mainWindow);
}

CErrorJoinDlg::CErrorJoinDlg(CWnd* mainWindow, CLogErrorArray* log, int mode)
    : CDialog(kTemplateId, mainWindow), m_pMainWindow(mainWindow), m_mode(mode), m_pLog(log)
{
    CDialog::Create(kTemplateId, mainWindow);
}

// ---- the main window's windows

CErrorJoinDlg* CErrorJoinDlg::OpenErrorWindow(CWnd* mainWindow, CErrArray& errors)
{
    if (g_errorWindow && ::IsWindow(g_errorWindow->m_hWnd))
    {
        // An open window is only brought forward; this call does not refill its lines.
        g_errorWindow->ShowWindow(SW_SHOW);
        g_errorWindow->SetActiveWindow();
        return g_errorWindow;
    }
    auto* window = new CErrorJoinDlg(mainWindow, &errors, 0);
    if (!::IsWindow(window->m_hWnd))
    {
        delete window;
        return nullptr;
    }
    g_errorWindow = window;
    return window;
}

CErrorJoinDlg* CErrorJoinDlg::OpenLogWindow(CWnd* mainWindow, CLogErrorArray& log)
{
    if (g_logWindowOpen)
        return nullptr;
    // Set before the window is created, so the log command is already disabled meanwhile. A failed
    // creation has to take it back, or the command would stay disabled.
    g_logWindowOpen = TRUE;
    auto* window = new CErrorJoinDlg(mainWindow, &log, 1);
    if (!::IsWindow(window->m_hWnd))
    {
        delete window;
        g_logWindowOpen = FALSE;
        return nullptr;
    }
    return window;
}

BOOL CErrorJoinDlg::IsLogCommandEnabled()
{
    return g_logWindowOpen ? FALSE : TRUE;
}

CErrorJoinDlg* CErrorJoinDlg::GetErrorWindow()
{
    return g_errorWindow;
}

// Drops only the record of the windows; it neither closes nor deletes them.
void CErrorJoinDlg::ForgetWindows()
{
    g_errorWindow = nullptr;
    g_logWindowOpen = FALSE;
}

// ---- opening

BOOL CErrorJoinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title;
    if (title.LoadString(m_mode == 0 ? kErrorsTitleId : kLogTitleId))
        SetWindowText(title);
    // The system menu brings the title bar's close box, which reaches OnCancel like the Esc key.
    ModifyStyle(0, WS_SYSMENU);
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    if (list && m_mode == 1)
    {
        int stop = kLogTabStop;
        list->SetTabStops(1, &stop);
    }
    Fill();
    if (list && m_mode == 1 && list->GetCount() > 0)
        list->SetCurSel(list->GetCount() - 1);

    CRect client;
    GetClientRect(&client);
    // Keeps the template's margins for every later layout. With a client 400 wide and the list
    // ending at 390, m_listRight is 10, and at width 600 the list ends at 590. m_created is set
    // only afterwards, so that size messages during creation do not use unmeasured margins.
    if (list)
    {
        CRect rect;
        list->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_listLeft = rect.left;
        m_listTop = rect.top;
        m_listRight = client.right - rect.right;
    }
    m_created = TRUE;
    PlaceControls(client.Width(), client.Height());
    return TRUE;
}

void CErrorJoinDlg::Fill()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    if (!list)
        return;
    // The log's writers (any thread) wait while its lines are copied.
    CLogErrorArray* log = m_mode == 1 ? m_pLog : GetProgramLog();
    // The lock covers only the copying. The list is built from m_texts afterwards, so the log's
    // writers do not wait for the list box.
    if (log)
        ::EnterCriticalSection(&log->m_section);
    if (m_mode == 1 && m_pLog)
        m_texts.Copy(*m_pLog);
    else if (m_mode == 0 && m_pErrors)
        m_texts.Copy(m_pErrors->m_texts);
    if (log)
        ::LeaveCriticalSection(&log->m_section);

    list->SendMessage(WM_SETREDRAW, FALSE, 0);
    list->ResetContent();
    m_lineEntries.clear();
    // An entry takes one list line per text line, the later ones indented by a tab. "a\r\nb" as
    // entry 0 gives "a" and a tabbed "b", and m_lineEntries gets 0 twice. An empty text still
    // gives one line.
    for (int entry = 0; entry < m_texts.GetSize(); ++entry)
    {
        std::string_view rest = m_texts.GetAt(entry).View();
        bool first = true;
        for (;;)
        {
            const std::size_t feed = rest.find('\n');
            std::string_view part = rest.substr(0, feed);
            // A line break of CR LF ends its part as a line feed alone does.
            if (feed != std::string_view::npos && !part.empty() && part.back() == '\r')
                part.remove_suffix(1);
            const CString line = first ? CString(part) : CString("\t") + CString(part);
            // Only lines the list box accepted are recorded, so that a line's index finds its
            // entry. This relies on the list being unsorted, with new lines added at the end.
            if (list->AddString(line) >= 0)
                m_lineEntries.push_back(entry);
            first = false;
            if (feed == std::string_view::npos)
                break;
            rest.remove_prefix(feed + 1);
        }
    }
    list->SendMessage(WM_SETREDRAW, TRUE, 0);
    list->Invalidate();
}

// Gives -1 for a line outside the list, including the negative result of GetCurSel when nothing is
// selected.
int CErrorJoinDlg::EntryOfLine(int line) const
{
    return line >= 0 && line < static_cast<int>(m_lineEntries.size())
               ? m_lineEntries[static_cast<std::size_t>(line)]
               : -1;
}

// ---- going to an error

void CErrorJoinDlg::GoToError()
{
    if (m_mode != 0 || !m_pErrors)
        return;
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    const int entry = list ? EntryOfLine(list->GetCurSel()) : -1;
    // The list may have been emptied by a new check meanwhile.
    if (entry < 0 || entry >= m_pErrors->GetSize() || entry >= m_pErrors->m_values1.GetSize() ||
        entry >= m_pErrors->m_values2.GetSize())
        return;
    // The first value is a page index, the mark for the script text, or -1 for an error without a
    // place. The second is then the object's index or the position in the script.
    const DWORD page = m_pErrors->m_values1.GetAt(entry);
    if (page == static_cast<DWORD>(-1))
        return;
    if (page == CErrArray::kScriptText)
        CSeam<AlarmServices>::Get()->ShowScriptPlace(static_cast<int>(m_pErrors->m_values2.GetAt(entry)));
    else
        CSeam<AlarmServices>::Get()->ShowFoundObject(static_cast<int>(page),
                                                     static_cast<int>(m_pErrors->m_values2.GetAt(entry)));
    if (::IsWindow(m_hWnd))
        SetActiveWindow();
}

BOOL CErrorJoinDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK)
    {
        GoToError();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CErrorJoinDlg::PreTranslateMessage(MSG* msg)
{
    // The key message goes to the control with the focus, not to the dialog, so F4 is caught here
    // for the window and its children.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F4 && m_mode == 0 &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    {
        GoToError();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---- closing

void CErrorJoinDlg::Close()
{
    if (m_mode == 0 && m_pErrors)
        m_pErrors->m_texts.RemoveAll();
    // The object is deleted before this call returns, so no member may be used after it.
    DestroyWindow();
}

void CErrorJoinDlg::OnOK()
{
    // The window is modeless: EndDialog, meant for modal dialogs, would not destroy it.
    Close();
}

void CErrorJoinDlg::OnCancel()
{
    Close();
}

// The shared state is reset here rather than in Close, because the window can also be destroyed
// without Close, for instance together with its owner.
void CErrorJoinDlg::OnDestroy()
{
    if (m_mode == 1)
    {
        g_logWindowOpen = FALSE;
    }
    else
    {
        if (g_errorWindow == this)
            g_errorWindow = nullptr;
        // A later check starts a new list: the errors shown here are gone with the window.
        if (m_pErrors)
            m_pErrors->RemoveAll();
    }
    m_created = FALSE;
    CDialog::OnDestroy();
}

void CErrorJoinDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // The last message has been handled by now. The object must therefore come from new, as in the
    // open functions.
    delete this;
}

// ---- size

void CErrorJoinDlg::PlaceControls(int cx, int cy)
{
    CWnd* list = GetDlgItem(kListId);
    CWnd* button = GetDlgItem(IDOK);
    if (!list || !button)
        return;
    CRect buttonRect;
    button->GetWindowRect(&buttonRect);
    // The button keeps its size and is centred at the bottom: 80 wide in a client of 500, it
    // starts at 210. The list takes the height left above it, and in a tiny window its size stops
    // at 0 instead of going negative.
    const int buttonTop = cy - kButtonGap - buttonRect.Height();
    button->MoveWindow((cx - buttonRect.Width()) / 2, buttonTop, buttonRect.Width(), buttonRect.Height());
    list->MoveWindow(m_listLeft, m_listTop, std::max(0, cx - m_listLeft - m_listRight),
                     std::max(0, buttonTop - kListGap - m_listTop));
}

void CErrorJoinDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_created)
        PlaceControls(cx, cy);
}

void CErrorJoinDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, kMinWidth);
    info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, kMinHeight);
}
