// The report generator's main window: creation with its bars, the system-command filter of a
// command-line run, closing, the bar switches and the update handlers, and the core's link.
#include "korvorep/shell/MainFrame.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/shell/FrameEvaluation.h"
#include "korvorep/shell/ItemChooserWnd.h"
#include "korvorep/shell/KorvolibMDIChildWnd.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/shell/ReportApp.h"
#include "korvorep/shell/ReportCheckDlg.h"
#include "korvorep/shell/ShellSeams.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/Yield.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <iterator>

namespace
{
// Builds the main window with its bars, keeps the bar switches and options, filters system
// commands and saves settings and layout at closing. The constructor publishes the object through
// g_mainFrame and two links, by which the views and the core reach it, and the destructor hands
// them back. OnCreate sets the default options, so settings can be read only after it. Handlers
// look the open document up anew and have to cope with null. OnClose saves while the document is
// still open; OnDestroy then releases what the window held.
CMainFrame* g_mainFrame = nullptr;

// The tool bar of an interactive run: 28 entries, separators included.
const UINT kToolBarButtons[] = {
    ID_FILE_OPEN,        ID_FILE_SAVE,          ID_SEPARATOR,          ID_APP_EXIT,          ID_SEPARATOR,
    ID_FILE_PRINT,       ID_FILE_PRINT_PREVIEW, ID_SEPARATOR,          ID_EDIT_CUT,          ID_EDIT_COPY,
    ID_EDIT_PASTE,       ID_SEPARATOR,          ID_REP_CHOOSE_DYNAMIC, ID_REP_CHOOSE_STATIC, ID_REP_TOOL_NONE,
    ID_REP_TOOL_ORDER,   ID_REP_TOOL_LINE,      ID_REP_TOOL_ELBOW,     ID_SEPARATOR,         ID_WINDOW_NEW,
    ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,   ID_WINDOW_CASCADE,     ID_SEPARATOR,         ID_REP_ZOOM_IN,
    ID_REP_ZOOM_OUT,     ID_SEPARATOR,          ID_CONTEXT_HELP};
// The tool bar of a command-line run.
const UINT kRunBarButtons[] = {ID_APP_EXIT};
// The layout view's commands: 21 entries, separators included.
const UINT kSecondBarButtons[] = {ID_EDIT_UNDO,
                                  ID_SEPARATOR,
                                  ID_REP_FIX,
                                  ID_REP_UNFIX,
                                  ID_SEPARATOR,
                                  ID_REP_ALIGN_LEFT,
                                  ID_REP_ALIGN_RIGHT,
                                  ID_REP_ALIGN_TOP,
                                  ID_REP_ALIGN_BOTTOM,
                                  ID_REP_ALIGN_HORZ_CENTRE,
                                  ID_REP_ALIGN_VERT_CENTRE,
                                  ID_SEPARATOR,
                                  ID_REP_CENTRE_HORZ,
                                  ID_REP_CENTRE_VERT,
                                  ID_SEPARATOR,
                                  ID_REP_SPACE_ACROSS,
                                  ID_REP_SPACE_DOWN,
                                  ID_SEPARATOR,
                                  ID_REP_SAME_SIZE,
                                  ID_REP_SAME_HEIGHT,
                                  ID_REP_SAME_WIDTH};
const UINT kIndicators[] = {ID_SEPARATOR, ID_REP_INDICATOR_ZOOM, ID_REP_INDICATOR_SHEET,
                            ID_REP_INDICATOR_POSITION, ID_REP_INDICATOR_SIZE};
// One entry fewer than the indicators: the first pane is for messages and has no fixed width.
const int kPaneWidths[] = {25, 25, 85, 150};

// Button images are taken from the bitmap in the order of the entries that are not separators, so
// a new or moved entry needs the same change in the bitmap.
static_assert(std::size(kToolBarButtons) == 28);
static_assert(std::size(kSecondBarButtons) == 21);
} // namespace

// Null before a main window is constructed and after it is destroyed, so callers have to test the
// result.
CMainFrame* GetReportMainFrame()
{
    return g_mainFrame;
}

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_ENTERIDLE()
ON_WM_TIMER()
ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
ON_COMMAND(ID_REP_HIDE_BARS, OnHideBars)
ON_COMMAND(ID_REP_OPEN_LISTED_REPORTS, OnOpenListedReports)
ON_COMMAND(ID_REP_CLOSE_RUN, OnCloseRun)
ON_COMMAND(ID_REP_PREPARE_EVALUATION, OnPrepareEvaluation)
ON_COMMAND(ID_REP_EVALUATION_STEP, OnEvaluationStepCommand)
ON_COMMAND(ID_REP_REPEAT_EVALUATION, OnRepeatEvaluation)
ON_COMMAND(ID_REP_READ_SYSTEM_DESCRIPTION, OnReadSystemDescription)
ON_COMMAND(ID_REP_APPLY_LAYOUT, OnApplyLayout)
ON_COMMAND(ID_REP_RESTORE_LAYOUT, OnApplyLayout)
ON_COMMAND(ID_REP_OFFER_SAVE_CONVERTED, OnOfferSaveConverted)
ON_COMMAND(ID_REP_CLOSE_WINDOWS, OnCloseWindows)
ON_COMMAND_RANGE(ID_REP_CHOOSE_DYNAMIC, ID_REP_CHOOSE_STATIC_MENU, OnChooseItem)
ON_COMMAND(ID_REP_SYSTEM_DESCRIPTION, OnChooseSystemDescription)
ON_COMMAND(ID_REP_WINDOW_OPTIONS, OnWindowOptions)
ON_COMMAND(ID_REP_EDITOR_OPTIONS, OnEditorOptions)
ON_COMMAND(ID_REP_CHECK, OnReportCheck)
ON_COMMAND(ID_REP_VARIABLE_VALIDITY, OnVariableValidity)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnToggleBar)
ON_COMMAND_EX(ID_REP_SECOND_BAR, OnToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_REP_SECOND_BAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_HELP_USING, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_REP_WINDOW_OPTIONS, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_REP_EDITOR_OPTIONS, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateDocumentOpen)
ON_UPDATE_COMMAND_UI(ID_REP_SYSTEM_DESCRIPTION, OnUpdateDocumentOpen)
ON_UPDATE_COMMAND_UI(ID_REP_RESTORE_LAYOUT, OnUpdateRestoreLayout)
ON_UPDATE_COMMAND_UI_RANGE(ID_REP_CHOOSE_DYNAMIC, ID_REP_CHOOSE_STATIC, OnUpdateChooser)
ON_UPDATE_COMMAND_UI(ID_REP_CHECK, OnUpdateReportCheck)
ON_UPDATE_COMMAND_UI(ID_REP_VARIABLE_VALIDITY, OnUpdateVariableValidity)
ON_COMMAND(ID_REP_ARCHIVE_DATABASE, OnArchiveDatabase)
ON_UPDATE_COMMAND_UI(ID_REP_ARCHIVE_DATABASE, OnUpdateDocumentOpen)
ON_COMMAND(ID_WINDOW_NEW, OnReportList)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateDocumentOpen)
ON_UPDATE_COMMAND_UI(ID_REP_INDICATOR_POSITION, OnUpdatePane)
ON_UPDATE_COMMAND_UI(ID_REP_INDICATOR_SIZE, OnUpdatePane)
ON_UPDATE_COMMAND_UI(ID_REP_INDICATOR_SHEET, OnUpdatePane)
ON_UPDATE_COMMAND_UI(ID_REP_INDICATOR_ZOOM, OnUpdatePane)
END_MESSAGE_MAP()

CMainFrame::CMainFrame(BOOL commandLineRun, BOOL windowControl)
    : m_bWindowControl(commandLineRun ? windowControl : TRUE), m_bCommandLineRun(commandLineRun)
{
    // The object is published before it has a window, so calls that arrive early find no handle;
    // PostFrameCommand and GetScreenPixelsPerInch test for that.
    g_mainFrame = this;
    m_previousLink = CSeam<ReportShellLink>::Install(this);
    m_previousFrameLink = CSeam<LayoutFrameLink>::Install(this);
}

// Each hook is given back only while it still points to this object; if another one has been
// installed since, that one stays.
CMainFrame::~CMainFrame()
{
    m_programLog.FlushLog();
    if (GetProgramLog() == &m_programLog.m_logError)
        SetProgramLog(m_previousLog);
    if (CSeam<ReportShellLink>::Get() == this)
        CSeam<ReportShellLink>::Install(m_previousLink);
    if (CSeam<LayoutFrameLink>::Get() == this)
        CSeam<LayoutFrameLink>::Install(m_previousFrameLink);
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Set after the base call, which fills in a class of its own. The class of this name must be
    // registered before the window is created.
    cs.lpszClass = kWindowClass;
    return TRUE;
}

// Stops at the first bar that fails; OnCreate then returns -1 and the window is not made.
BOOL CMainFrame::CreateBars()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
    if (!m_wndToolBar.Create(this, style, AFX_IDW_TOOLBAR))
        return FALSE;
    if (m_bCommandLineRun)
    {
        if (!m_wndToolBar.LoadBitmap(IDB_REP_RUN_BAR) ||
            !m_wndToolBar.SetButtons(kRunBarButtons, static_cast<int>(std::size(kRunBarButtons))))
            return FALSE;
    }
    else if (!m_wndToolBar.LoadBitmap(IDB_REP_TOOLBAR) ||
             !m_wndToolBar.SetButtons(kToolBarButtons, static_cast<int>(std::size(kToolBarButtons))))
        return FALSE;
    // This bar is created in a command-line run too, where it stays hidden, so the switch and
    // update handlers need no special case for a bar that does not exist.
    if (!m_wndSecondBar.Create(this, style, ID_REP_SECOND_BAR) ||
        !m_wndSecondBar.LoadBitmap(IDB_REP_SECOND_BAR) ||
        !m_wndSecondBar.SetButtons(kSecondBarButtons, static_cast<int>(std::size(kSecondBarButtons))))
        return FALSE;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    // The panes keep their widths; the report windows fill in what they show.
    for (int pane = 1; pane < static_cast<int>(std::size(kIndicators)); ++pane)
    {
        // Pane 1 takes width 25 from entry 0 and pane 4 takes 150 from entry 3. Pane 0 is left out
        // and takes the remaining room.
        m_wndStatusBar.SetPaneInfo(pane, kIndicators[pane], 0, kPaneWidths[pane - 1]);
        m_wndStatusBar.SetPaneText(pane, "");
    }
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    // The keys the menus show are the language library's table that the start checked; the
    // frame's own resources hold none, so the frame takes that table before it would look for
    // its own.
    if (!m_hAccelTable)
    {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_REP_ACCELERATORS));
        m_bOwnsAccelTable = m_hAccelTable != nullptr;
    }
    if (!CreateBars())
        return -1;
    // The program folder has to be set before the window is created; with an empty one the log
    // gets no file here.
    if (!m_strProgramFolder.IsEmpty())
        m_programLog.SetLogFile(m_strProgramFolder, 150000, 100000);
    // The former log is kept for the destructor, which puts it back if this frame's log is still
    // the current one.
    m_previousLog = GetProgramLog();
    SetProgramLog(&m_programLog.m_logError);
    {
        CClientDC screen(nullptr);
        // The screen's device context serves just as the pattern and is released at the end of the
        // block; the memory contexts live until OnDestroy.
        for (CDC& memory : m_memoryDC)
            memory.CreateCompatibleDC(&screen);
    }
    // ShowBars reads the switches, so they have to be filled first.
    std::fill(std::begin(m_barSwitches), std::end(m_barSwitches), 1);
    ShowBars();
    m_bRunActive = FALSE;
    m_bRunSequence = FALSE;
    m_bClosingByProgram = FALSE;
    // These are the defaults. ReadSettings starts from them, and values read before this point
    // would be overwritten here.
    m_nKeepLayout = 1;
    m_editorOptions[0] = 1;
    m_editorOptions[1] = 1;
    m_editorOptions[2] = 1;
    m_editorOptions[3] = 0;
    m_nTimeSlice = 100;
    m_strProgressCaption.LoadString(IDS_REP_PROGRESS_CAPTION);
    return 0;
}

void CMainFrame::ShowBars()
{
    if (!::IsWindow(m_hWnd))
        return;
    ShowControlBar(&m_wndToolBar, m_barSwitches[0] != 0, FALSE);
    // The user's switch stays as it is in a command-line run; the bar is hidden in spite of it.
    ShowControlBar(&m_wndSecondBar, m_barSwitches[1] != 0 && !m_bCommandLineRun, FALSE);
    ShowControlBar(&m_wndStatusBar, m_barSwitches[2] != 0, FALSE);
    RecalcLayout();
}

// Shows the bar only if the caller asks for it and the user's switch is on. The switch is not
// changed, so a bar hidden here comes back with the next call that asks for it.
void CMainFrame::ShowSecondToolBar(BOOL show)
{
    if (!::IsWindow(m_hWnd))
        return;
    ShowControlBar(&m_wndSecondBar, show && m_barSwitches[1] != 0 && !m_bCommandLineRun, FALSE);
    RecalcLayout();
}

// Nothing is cached: once the document is closed, the next call gives null and not a stale
// pointer.
CKorvolibDoc* CMainFrame::GetReportDocument() const
{
    return FindOpenDocument<CKorvolibDoc>();
}

// ---- closing

void CMainFrame::OnClose()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
    {
        // Has to run before the document closes, because the path of the last report is taken from
        // it.
        WriteSettings();
        // The layout is captured while the report windows still stand; the base call below closes
        // them.
        CaptureWindowLayout(*document);
        // A changed document is asked about first: its save writes the layout with the rest,
        // and a No leaves the file as it is.
        if (document->m_nLayoutModified == 0)
            document->SaveWindowLayout();
        // Lets the class library delete the document when it closes. If the closing is cancelled,
        // this is taken back below.
        document->m_bAutoDelete = TRUE;
        // A command-line run must not stop at a save question, so the change mark is dropped and
        // the flag set below stays clear.
        if (m_bCommandLineRun)
            document->m_nLayoutModified = 0;
        // The class library decides by its own flag whether to ask about saving, so the document's
        // own mark is carried over to it.
        document->SetModifiedFlag(document->m_nLayoutModified != 0);
    }
    // Closing may take this object with the window: only the handle is looked at afterwards
    // (handles are never reused).
    const HWND self = m_hWnd;
    CMDIFrameWnd::OnClose();
    // A save question answered with Cancel keeps the window and the document.
    if (::IsWindow(self))
    {
        if (CKorvolibDoc* kept = GetReportDocument())
            kept->m_bAutoDelete = FALSE;
        m_bClosingByProgram = FALSE;
    }
}

void CMainFrame::OnDestroy()
{
    KillTimer(kTimerId);
    if (m_pCheckDialog && ::IsWindow(m_pCheckDialog->m_hWnd))
        m_pCheckDialog->DestroyWindow();
    m_pCheckDialog = nullptr;
    // The chooser deletes itself together with its window and calls its closed callback on the
    // way, so the pointer must not be used after DestroyWindow.
    if (m_pItemChooser && ::IsWindow(m_pItemChooser->m_hWnd))
        m_pItemChooser->DestroyWindow();
    m_pItemChooser = nullptr;
    StopProgress();
    for (CDC& memory : m_memoryDC)
    {
        // A context may not exist if the creation of the window failed before they were made.
        if (memory.GetSafeHdc())
            memory.DeleteDC();
    }
    m_variables.Clear();
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnTimer(UINT_PTR) {}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself: sizing by the left edge arrives as
    // 0xF001 and compares equal to SC_SIZE, 0xF000, only without them.
    const UINT command = id & 0xFFF0;
    // Without window control, moving, sizing, minimizing, maximizing and restoring end here, while
    // closing, scrolling and opening the menu go on to the base class.
    if (!m_bWindowControl && command != SC_CLOSE && command != SC_VSCROLL && command != SC_HSCROLL &&
        command != SC_MOUSEMENU && command != SC_KEYMENU)
        return;
    CMDIFrameWnd::OnSysCommand(id, lParam);
}

// The step is posted and not called, so the loop of the menu or dialog can handle its own input
// between two steps.
void CMainFrame::OnEnterIdle(UINT reason, CWnd* who)
{
    CMDIFrameWnd::OnEnterIdle(reason, who);
    // The evaluation goes on while a menu or a modal dialog runs its own loop.
    if (m_bCommandLineRun)
        PostMessage(WM_COMMAND, ID_REP_EVALUATION_STEP, 0);
}

LRESULT CMainFrame::OnSettingChange(WPARAM, LPARAM)
{
    // The user may have changed the regional settings, so the formats built from them are built
    // again.
    BuildLocaleFormats();
    return 0;
}

// ---- bars

BOOL CMainFrame::OnToggleBar(UINT id)
{
    // The index follows the order ShowBars uses: 0 tool bar, 1 second bar, 2 status bar. An id
    // that is neither of the two tested below counts as the tool bar.
    int index = 0;
    CControlBar* bar = &m_wndToolBar;
    if (id == ID_REP_SECOND_BAR)
    {
        index = 1;
        bar = &m_wndSecondBar;
    }
    else if (id == ID_VIEW_STATUS_BAR)
    {
        index = 2;
        bar = &m_wndStatusBar;
    }
    m_barSwitches[index] = m_barSwitches[index] ? 0 : 1;
    // In a command-line run the second bar's switch still flips, but the bar stays hidden.
    ShowControlBar(bar, m_barSwitches[index] != 0 && !(index == 1 && m_bCommandLineRun), FALSE);
    RecalcLayout();
    // TRUE tells the command routing that the command is handled and ends here.
    return TRUE;
}

void CMainFrame::OnUpdateBar(CCmdUI* cmdUI)
{
    const CWnd* bar = cmdUI->m_nID == ID_REP_SECOND_BAR
                          ? static_cast<const CWnd*>(&m_wndSecondBar)
                          : (cmdUI->m_nID == ID_VIEW_STATUS_BAR ? static_cast<const CWnd*>(&m_wndStatusBar)
                                                                : static_cast<const CWnd*>(&m_wndToolBar));
    // The check mark follows what is on the screen and not the switch, so the second bar shows no
    // mark in a command-line run although its switch may be 1.
    cmdUI->SetCheck(::IsWindow(bar->m_hWnd) && bar->IsWindowVisible() ? 1 : 0);
}

// ---- update handlers

void CMainFrame::OnUpdateAlways(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateNever(CCmdUI* cmdUI)
{
    cmdUI->Enable(FALSE);
}

void CMainFrame::OnUpdateSave(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetReportDocument();
    // Goes by the document's own change mark; the class library's flag is brought in line with it
    // only in OnClose.
    cmdUI->Enable(document && document->m_nLayoutModified != 0);
}

void CMainFrame::OnUpdateDocumentOpen(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetReportDocument() != nullptr);
}

void CMainFrame::OnUpdateRestoreLayout(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetReportDocument();
    cmdUI->Enable(document && document->m_nNewDocument == 0);
}

void CMainFrame::OnUpdateChooser(CCmdUI* cmdUI)
{
    CMDIChildWnd* child = MDIGetActive();
    // Without an active window, or with a view that does not offer the link, the pointer is null
    // and the command is disabled.
    const auto* view = child ? dynamic_cast<const ReportViewLink*>(child->GetActiveView()) : nullptr;
    cmdUI->Enable(view && view->GetMouseOperation() < 8);
}

void CMainFrame::OnUpdateReportCheck(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetReportDocument();
    cmdUI->Enable(document && document->m_layoutWarnings.empty());
}

void CMainFrame::OnUpdateVariableValidity(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetReportDocument() != nullptr);
}

void CMainFrame::OnUpdatePane(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetReportDocument();
    // A document alone is not enough: the panes show values of a report window, so at least one
    // view must be open.
    cmdUI->Enable(document && !document->Views().empty());
}

// ---- the layout view's link

BOOL CMainFrame::IsUnattendedRun() const
{
    const CReportApp* app = CReportApp::GetApp();
    // Without an application object the run counts as attended.
    return app && app->m_commandLine.unattended;
}

void CMainFrame::SetPaneText(UINT pane, const char* text)
{
    // Views may call this before the status bar exists; such a text is dropped, as is one for an
    // unknown pane, whose index is negative.
    if (!m_wndStatusBar.m_hWnd)
        return;
    const int index = m_wndStatusBar.CommandToIndex(pane);
    if (index >= 0)
        m_wndStatusBar.SetPaneText(index, text ? text : "");
}

// The parameter is a plain pointer to the compiler, so the caller has to provide room for four
// values itself.
void CMainFrame::GetEditorOptions(LONG options[4]) const
{
    for (int i = 0; i < 4; ++i)
        options[i] = m_editorOptions[i];
}

void CMainFrame::RegisterView(CFrameWnd* frame, CView* view)
{
    // Frames of another type are passed over without a message.
    if (auto* child = dynamic_cast<CKorvolibMDIChildWnd*>(frame))
        child->m_pView = view;
}

BOOL CMainFrame::IsMainProgramRunning() const
{
    return CReportApp::IsMainProgramRunning();
}

BOOL CMainFrame::ActivateMainProgram()
{
    return CReportApp::ActivateMainProgram();
}

// ---- the core's link

void CMainFrame::PostFrameCommand(UINT id)
{
    // Posting lets the caller finish before the command runs. Without a window the command is
    // lost, and the caller is not told.
    if (::IsWindow(m_hWnd))
        PostMessage(WM_COMMAND, id, 0);
}

int CMainFrame::GetScreenPixelsPerInch(BOOL vertical) const
{
    // Zero means that there is no window to measure by, so a caller has to test the result before
    // dividing by it.
    if (!::IsWindow(m_hWnd))
        return 0;
    CClientDC dc(const_cast<CMainFrame*>(this));
    return dc.GetDeviceCaps(vertical ? LOGPIXELSY : LOGPIXELSX);
}

// ---- the settings file

BOOL CMainFrame::ReadSettings()
{
    RepCofSettings settings;
    // The present values go in with the structure, so the read starts from the defaults set in
    // OnCreate.
    settings.keepLayout = m_nKeepLayout;
    std::copy(std::begin(m_editorOptions), std::end(m_editorOptions), settings.editorOptions);
    const RepCofResult result = ReadRepCof(m_strProgramFolder, settings);
    // The last report is taken over whatever the result, the other settings only past the test
    // below.
    m_strLastReport = settings.lastReport;
    // A first start has no file yet: nothing to say. A file that is there but cannot be read
    // loses the user's settings, and that is said.
    if (result == RepCofResult::missing || result == RepCofResult::refused)
    {
        AfxMessageBox(IDP_REP_SETTINGS_MISSING, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_nKeepLayout = settings.keepLayout;
    std::copy(std::begin(settings.editorOptions), std::end(settings.editorOptions), m_editorOptions);
    // A result that is neither missing, refused nor read also gives FALSE, but without a message
    // and with the values taken over.
    return result == RepCofResult::read;
}

void CMainFrame::WriteSettings()
{
    // Without an open document the path from before is written again. A document that was not
    // saved yet has an empty path, which then replaces the former one.
    if (const CKorvolibDoc* document = GetReportDocument())
        m_strLastReport = const_cast<CKorvolibDoc*>(document)->GetPathName();
    RepCofSettings settings;
    settings.lastReport = m_strLastReport;
    settings.keepLayout = m_nKeepLayout;
    std::copy(std::begin(m_editorOptions), std::end(m_editorOptions), settings.editorOptions);
    WriteRepCof(m_strProgramFolder, settings);
}
