// The main window: construction with the registry settings, creation of the bars, drawing
// surfaces, timers and the menu frame, the palette handlers, and destruction.
#include "korvo/app/MainFrame.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/RunServices.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/ValueTexts.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/SystemInfo.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <iterator>

namespace
{
// Set by the CMainFrame constructor and cleared by its destructor, so it can point to a frame that
// has no window yet. Code that needs the window has to test the handle as well as the pointer.
CMainFrame* g_mainFrame = nullptr;

// A server description the registry refused is shown to the user, once per saved list.
struct ServerSaveErrorBox : ServerSaveErrorLink
{
    void ShowSaveError(const CString& text) override { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
} g_serverSaveErrorBox;

// Order matters here: each entry that is not a separator takes the next picture of the bar's
// bitmap. A button added, removed or moved needs the same change in the bitmap, or the pictures
// after it shift onto the wrong commands.
const UINT kStandardButtons[] = {ID_FILE_OPEN,        ID_FILE_SAVE,           ID_SEPARATOR,
                                 ID_APP_EXIT,         ID_SEPARATOR,           ID_REPORT_PRINT,
                                 ID_REPORT_PREVIEW,   ID_SEPARATOR,           ID_RUN_START_STOP,
                                 ID_SEPARATOR,        ID_CONFIG_STATIONS,     ID_CONFIG_EVENTS,
                                 ID_CONFIG_SCRIPTS,   ID_SEPARATOR,           ID_EDIT_CUT,
                                 ID_EDIT_COPY,        ID_EDIT_PASTE,          ID_SEPARATOR,
                                 ID_LIBRARY_LOAD,     ID_LIBRARY_INSERT_ITEM, ID_SEPARATOR,
                                 ID_TOOL_SELECT,      ID_TOOL_STACKING_ORDER, ID_TOOL_LINE,
                                 ID_TOOL_ELBOW_LINE,  ID_SEPARATOR,           ID_WINDOW_NEW,
                                 ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,    ID_WINDOW_CASCADE,
                                 ID_SEPARATOR,        ID_CONTEXT_HELP};
// This bar takes the place of the standard bar while run mode is on; ShowBars swaps the two. The
// pairing with the pictures of its own bitmap follows the same rule of order.
const UINT kRunButtons[] = {ID_DATA_FILE_LOAD, ID_DATA_FILE_SAVE,   ID_SEPARATOR,          ID_APP_EXIT,
                            ID_SEPARATOR,      ID_REPORT_PRINT,     ID_REPORT_PREVIEW,     ID_SEPARATOR,
                            ID_RUN_START_STOP, ID_SEPARATOR,        ID_TREND_GRAPH,        ID_ALARM_WINDOW,
                            ID_SEPARATOR,      ID_ZOOM_TOOL,        ID_ZOOM_FIT,           ID_FULL_SCREEN,
                            ID_SEPARATOR,      ID_OPERATOR_TEXT,    ID_STOP_BLINKING,      ID_SEPARATOR,
                            ID_LOG_IN,         ID_SEPARATOR,        ID_RECONNECT_STATIONS, ID_SEPARATOR,
                            ID_WINDOW_NEW,     ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,   ID_WINDOW_CASCADE};
const UINT kArrangeButtons[] = {ID_EDIT_UNDO,
                                ID_SEPARATOR,
                                ID_ITEMS_FIX,
                                ID_ITEMS_UNFIX,
                                ID_SEPARATOR,
                                ID_ALIGN_LEFT,
                                ID_ALIGN_RIGHT,
                                ID_ALIGN_TOP,
                                ID_ALIGN_BOTTOM,
                                ID_ALIGN_CENTRES_VERT_LINE,
                                ID_ALIGN_CENTRES_HORZ_LINE,
                                ID_SEPARATOR,
                                ID_CENTRE_HORZ,
                                ID_CENTRE_VERT,
                                ID_SEPARATOR,
                                ID_SPACE_ACROSS,
                                ID_SPACE_DOWN,
                                ID_SEPARATOR,
                                ID_SAME_SIZE,
                                ID_SAME_HEIGHT,
                                ID_SAME_WIDTH};
// The leading separator makes pane 0, the stretching message pane. The three indicators are
// therefore panes 1 to 3, the indexes that CreateBars passes to SetPaneInfo.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_POSITION, ID_INDICATOR_SIZE, ID_INDICATOR_LEVEL};

// The counts include the separators, as they are what CreateBars passes on as the length of each
// table.
static_assert(std::size(kStandardButtons) == 32);
static_assert(std::size(kRunButtons) == 28);
static_assert(std::size(kArrangeButtons) == 21);

// Each name starts with a backslash because OnCreate appends it directly to the archive folder.
// The position in this table is also the index in m_archiveBackupPaths, so the order has to stay.
const char* const kArchiveBackupNames[5] = {"\\archback.asb", "\\archback.arb", "\\archback.aab",
                                            "\\archback.agb", "\\archback.acb"};
} // namespace

// A new installation's program folder does not exist yet: without it nothing the program
// keeps there (settings file, log) could be written. The folders it makes are the user's own:
// the settings, logs and archives are nobody else's to read.
static void CreateFolderPath(const CString& folder)
{
    // An empty path and a name that already exists, be it a folder or a file, both end the work
    // here. Otherwise the parents are made from the outside in: for C:\Korvo\Data the loop tries
    // C: and C:\Korvo, and the last call makes the full path. The search starts at index 1 so that
    // a leading backslash does not yield an empty name. Results are not checked, since the calls
    // for levels that exist are expected to achieve nothing.
    if (folder.IsEmpty() || ::GetFileAttributes(folder) != INVALID_FILE_ATTRIBUTES)
        return;
    for (int at = folder.Find('\\', 1); at >= 0; at = folder.Find('\\', at + 1))
        ::CreatePrivateDirectory(folder.Left(at));
    ::CreatePrivateDirectory(folder);
}

// Returns null before a frame is constructed and after it is destroyed, so callers that can run
// during start or end must test the result.
CMainFrame* GetMainFrame()
{
    return g_mainFrame;
}

// ---- menu frame ----

BEGIN_MESSAGE_MAP(CMenuFrameWnd, CFrameWnd)
ON_WM_TIMER()
ON_WM_ENTERIDLE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CMenuFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Both the commands and the questions about their state go to the main frame, so the borrowed
    // menu greys and ticks its items by the same rules as the main frame's own menu.
    return m_pMainFrame ? m_pMainFrame->OnCmdMsg(nID, nCode, pExtra, handlerInfo) : FALSE;
}

BOOL CMenuFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only menu commands (notification code 0) are the main frame's.
    if (HIWORD(wParam) != 0 || !m_pMainFrame)
        return FALSE;
    // Sent rather than posted, so the command is finished and its result known when this returns.
    return static_cast<BOOL>(m_pMainFrame->SendMessage(WM_COMMAND, wParam, lParam));
}

// The base call deletes this object, so the main frame's pointer is cleared before it. The
// comparison leaves the pointer alone if the main frame already holds another menu frame, or none.
void CMenuFrameWnd::PostNcDestroy()
{
    if (m_pMainFrame && m_pMainFrame->m_pMenuFrame == this)
        m_pMainFrame->m_pMenuFrame = nullptr;
    CFrameWnd::PostNcDestroy();
}

// Works out from the cursor position whether the menu strip of full-screen mode should appear or
// go. m_shown keeps the present state, so repeated ticks with the cursor at rest change nothing.
void CMenuFrameWnd::TrackCursor(POINT cursor)
{
    if (!m_pMainFrame || !m_pMainFrame->m_fullScreen)
        return;
    const int menuHeight = ::GetSystemMetrics(SM_CYMENU);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    // The top row of pixels calls the menu up anywhere; lower down, within the height of a menu,
    // only the screen's sides do. With a menu 20 pixels high, (500, 0) shows it, (500, 10) does
    // not, and (0, 10) does. Between the two conditions a strip already shown stays shown, which
    // keeps it from flickering while the user points at it.
    const bool atTop =
        cursor.y <= 0 || (cursor.y <= menuHeight && (cursor.x <= 0 || cursor.x >= screenWidth));
    if (atTop && !m_shown)
    {
        ::SetMenu(m_hWnd, ::GetMenu(m_pMainFrame->m_hWnd));
        // The menu handle was fetched from the main frame just before, so the strip shows the menu
        // in use at this moment. Showing it without activation leaves the keyboard focus with the
        // page the operator is working on.
        DrawMenuBar();
        ShowWindow(SW_SHOWNA);
        m_shown = TRUE;
    }
    else if (cursor.y > menuHeight && m_shown)
    {
        // GetParent gives the parent of a child window or the owner of a popup. If the window
        // under the cursor belongs to this frame in either way, the strip stays, although the
        // cursor is below the menu's height.
        HWND under = ::WindowFromPoint(cursor);
        if (under && ::GetParent(under) == m_hWnd)
            return;
        ShowWindow(SW_HIDE);
        m_shown = FALSE;
    }
}

// The cursor is polled because a hidden window gets no mouse messages that could bring it back.
void CMenuFrameWnd::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    POINT cursor{};
    if (::GetCursorPos(&cursor))
        TrackCursor(cursor);
}

// The run cycle command is posted to this frame itself; OnCommand then passes it on to the main
// frame. Posting lets the menu loop handle its other messages between two cycles, where a direct
// call would run the cycle inside the idle message.
void CMenuFrameWnd::OnEnterIdle(UINT reason, CWnd* who)
{
    CFrameWnd::OnEnterIdle(reason, who);
    // The run cycle keeps turning while this frame's menu is open.
    if (m_pMainFrame && m_pMainFrame->m_runFlag && m_pMainFrame->m_fullScreen)
        PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}

void CMenuFrameWnd::OnDestroy()
{
    KillTimer(kTimerId);
    CFrameWnd::OnDestroy();
}

// ---- main frame ----

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

// The commands of the tool windows, dialogs and actions of OnDialogCommand, each with its two
// map entries: the command to OnDialogCommand, its state from OnUpdateFrameCommand.
#define KORVO_FRAME_DIALOG_COMMANDS(ENTRY)                                                                   \
    ENTRY(kCmdInsertLibraryItem)                                                                             \
    ENTRY(kCmdLoadLibrary)                                                                                   \
    ENTRY(kCmdProjectList)                                                                                   \
    ENTRY(kCmdRecipeList)                                                                                    \
    ENTRY(kCmdFolders)                                                                                       \
    ENTRY(kCmdScriptModules)                                                                                 \
    ENTRY(kCmdBackgroundBitmaps)                                                                             \
    ENTRY(kCmdInputOverview)                                                                                 \
    ENTRY(kCmdScheduleDialog)                                                                                \
    ENTRY(kCmdStoredConnectString)                                                                           \
    ENTRY(kCmdEventDefinitions)                                                                              \
    ENTRY(kCmdShiftTemplate)                                                                                 \
    ENTRY(kCmdTimeSlices)                                                                                    \
    ENTRY(kCmdDataServers)                                                                                   \
    ENTRY(kCmdEditorOptions)                                                                                 \
    ENTRY(kCmdShiftCalendar)                                                                                 \
    ENTRY(kCmdDefaultSounds)                                                                                 \
    ENTRY(kCmdScriptOptions)                                                                                 \
    ENTRY(kCmdArchiveDatabase)                                                                               \
    ENTRY(kCmdServerStatus)                                                                                  \
    ENTRY(kCmdAssignObjects)                                                                                 \
    ENTRY(kCmdIdentifierManager)

#define KORVO_FRAME_DIALOG_COMMAND_ENTRIES(id)                                                               \
    ON_COMMAND_RANGE(CMainFrame::id, CMainFrame::id, OnDialogCommand)                                        \
    ON_UPDATE_COMMAND_UI(CMainFrame::id, OnUpdateFrameCommand)

// The frame's own commands and their handlers: those whose state the frame's rules give
// (OnUpdateFrameCommand), each with its two map entries, then those that are posted or sent
// and show no state. The page list stands in place of the class library's new-window command.
#define KORVO_FRAME_COMMANDS_WITH_STATE(ENTRY)                                                               \
    ENTRY(ID_RUN_START_STOP, OnStartStopRun)                                                                 \
    ENTRY(ID_RUN_START_AT_LAUNCH, OnStartStopRun)                                                            \
    ENTRY(ID_LOG_IN, OnLogIn)                                                                                \
    ENTRY(ID_ACCESS_RIGHTS, OnAccessRights)                                                                  \
    ENTRY(ID_ALARM_WINDOW, OnAlarmWindow)                                                                    \
    ENTRY(ID_CONFIG_STATIONS, OnConfigStations)                                                              \
    ENTRY(CMainFrame::kCmdFullScreen, ToggleFullScreen)                                                      \
    ENTRY(CMainFrame::kCmdRestoreLayout, RestoreLayout)                                                      \
    ENTRY(CMainFrame::kCmdFindObjects, OnFindObjects)                                                        \
    ENTRY(CMainFrame::kCmdFindNextHit, FindNext)                                                             \
    ENTRY(CMainFrame::kCmdFindPreviousHit, FindPrevious)                                                     \
    ENTRY(CMainFrame::kCmdProjectInformation, OnProjectInformation)                                          \
    ENTRY(CMainFrame::kCmdProgramOptions, OnProgramOptions)                                                  \
    ENTRY(CMainFrame::kCmdCloseAllPages, OnCloseAllPages)                                                    \
    ENTRY(CMainFrame::kCmdLogWindow, OnLogWindow)                                                            \
    ENTRY(ID_DATA_FILE_SAVE, OnWriteDataFile)                                                                \
    ENTRY(CMainFrame::kCmdCheckConfiguration, OnCheckConfiguration)                                          \
    ENTRY(ID_SCRIPT_IMPORT, OnImportScriptText)                                                              \
    ENTRY(ID_CHOOSE_REPORT_DOCUMENT, OnChooseReportDocument)                                                 \
    ENTRY(ID_OPERATOR_TEXT, OnOperatorText)                                                                  \
    ENTRY(ID_RECONNECT_STATIONS, OnReconnectStations)                                                        \
    ENTRY(ID_SCRIPT_EXPORT, OnExportScriptText)                                                              \
    ENTRY(CMainFrame::kCmdReportWindow, OnReportWindow)                                                      \
    ENTRY(ID_TREND_GRAPH, OnTrendGraph)                                                                      \
    ENTRY(ID_SYSTEM_FILE_LOAD, OnLoadSystemFile)                                                             \
    ENTRY(ID_SYSTEM_FILE_SAVE, OnSaveSystemFile)                                                             \
    ENTRY(ID_DATA_FILE_LOAD, OnLoadDataFile)                                                                 \
    ENTRY(ID_DATA_FILE_WRITE, OnWriteDataFileNow)                                                            \
    ENTRY(ID_DATABASE_OPEN, OnOpenDatabaseVersion)                                                           \
    ENTRY(ID_DATABASE_RELEASE, OnEndDatabaseBinding)                                                         \
    ENTRY(ID_WINDOW_NEW, OnPageList)
#define KORVO_FRAME_COMMANDS_WITHOUT_STATE(ENTRY)                                                            \
    ENTRY(ID_RUN_CYCLE, OnRunCycle)                                                                          \
    ENTRY(CMainFrame::kCmdRestoreLayoutAfterOpen, RestoreLayout)                                             \
    ENTRY(ID_ASK_SAVE_NEW_FORMAT, OnAskSaveNewFormat)                                                        \
    ENTRY(CMainFrame::kCmdShowScriptError, OnShowScriptError)                                                \
    ENTRY(ID_OPEN_PAGE, OnOpenPage)                                                                          \
    ENTRY(CMainFrame::kCmdRepaintBars, OnRepaintBars)

#define KORVO_FRAME_COMMAND_WITH_STATE_ENTRIES(id, handler)                                                  \
    ON_COMMAND(id, handler)                                                                                  \
    ON_UPDATE_COMMAND_UI(id, OnUpdateFrameCommand)

#define KORVO_FRAME_COMMAND_ENTRY(id, handler) ON_COMMAND(id, handler)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_MESSAGE(WM_ENDSESSION, OnEndSession)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_SYSCOMMAND()
ON_WM_SIZE()
ON_WM_QUERYNEWPALETTE()
ON_WM_PALETTECHANGED()
ON_WM_ENTERIDLE()
// The frame's own commands with their handlers.
KORVO_FRAME_COMMANDS_WITH_STATE(KORVO_FRAME_COMMAND_WITH_STATE_ENTRIES)
KORVO_FRAME_COMMANDS_WITHOUT_STATE(KORVO_FRAME_COMMAND_ENTRY)
// The desktop layout and the window messages that keep it.
ON_WM_WINDOWPOSCHANGED()
ON_WM_GETMINMAXINFO()
ON_WM_QUERYENDSESSION()
// Tool windows, dialogs and actions of OnDialogCommand.
KORVO_FRAME_DIALOG_COMMANDS(KORVO_FRAME_DIALOG_COMMAND_ENTRIES)
// The report print sheet and the program options have handlers of their own.
ON_COMMAND_RANGE(CMainFrame::kCmdReportPrint, CMainFrame::kCmdReportPrint, OnReportSheet)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdReportPrint, OnUpdateFrameCommand)
ON_COMMAND_RANGE(CMainFrame::kCmdReportPreview, CMainFrame::kCmdReportPreview, OnReportSheet)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdReportPreview, OnUpdateFrameCommand)
ON_COMMAND_RANGE(ID_DATABASE_SAVE, ID_DATABASE_NEW_PROJECT, OnDatabaseCommand)
// ---- end of the tool windows' block
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCommand)
ON_COMMAND_EX(ID_VIEW_ARRANGE_BAR, OnBarCommand)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCommand)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
// The rules of the commands the frame, its pages, the project and the application answer.
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 7, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_ARRANGE_BAR, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_POSITION, ID_INDICATOR_SIZE, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_LEVEL, OnUpdateLevelPane)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS_ABSOLUTE, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS_RELATIVE, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_FILE_PRINTER_SETUP, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_DATABASE_SAVE, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_DATABASE_NEW_VERSION, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_DATABASE_NEW_PROJECT, OnUpdateFrameCommand)
END_MESSAGE_MAP()

#undef KORVO_FRAME_DIALOG_COMMAND_ENTRIES
#undef KORVO_FRAME_DIALOG_COMMANDS
#undef KORVO_FRAME_COMMAND_ENTRY
#undef KORVO_FRAME_COMMAND_WITH_STATE_ENTRIES
#undef KORVO_FRAME_COMMANDS_WITHOUT_STATE
#undef KORVO_FRAME_COMMANDS_WITH_STATE

CMainFrame::CMainFrame() : CCofSettings(*this, *this, *this), CEventOutput(*this, *this)
{
    // The registry settings come first: the log and the settings file live in the program
    // folder they name.
    if (!LoadRegistrySettings())
        SaveRegistrySettings(FALSE);
    // m_exeFile is used as a folder here. It has to exist before the next line names the log file
    // inside it, and it is known only once the registry settings have been loaded or their
    // defaults saved.
    CreateFolderPath(m_exeFile);
    m_programLog.SetLogFile(m_exeFile, m_maxLogFile, m_normLogFile);

    char name[256] = {};
    DWORD size = 21; // the computer name is kept to 20 characters
    // The size passed in counts the closing zero, hence 21 for 20 characters. A longer name is not
    // cut: the call fails and m_computerName keeps its initial value.
    if (::GetComputerName(name, &size))
        m_computerName = name;
    // The call above wrote its own length into size, so the full buffer size has to be set again
    // before the next one.
    size = sizeof(name);
    if (::GetUserName(name, &size))
        m_userName = name;

    // From here on other parts can reach the frame through GetMainFrame and the state block,
    // although its construction is not finished and it has no window until OnCreate.
    g_mainFrame = this;
    PublishMainFrameState(this);
    // The recipe texts read the recipe lists through the state block; every change of the
    // current variant is counted there. Nothing in the program locks the recipe names.
    m_pRecipes = static_cast<CRecipeCatalogue*>(this);
    // The state block holds the address of the frame's own counter, so readers see each change
    // without being told of it.
    m_pChangeCounter = &m_recipeChangeCounter;
    m_recipeLocked = FALSE;
    // The services installed from here on are this frame, members of it, or the file's own error
    // box. The destructor has a matching Remove for each, because a seam that kept a pointer to a
    // member would outlive the object. A new Install needs its Remove there too.
    CSeam<CEventOutput>::Install(this);
    // The queue is looked up at each call and not stored, so a project opened later, or a changed
    // printer setup, is taken into account.
    m_printerQueue = [this] { return ProjectPrinterQueue(); };
    CSeam<const YieldWindowRules>::Install(this);
    CSeam<AlarmServices>::Install(&m_alarmServices);
    InstallDayFileRecorder();
    CSeam<StationSheetLink>::Install(&m_stationSheetLink);
    CSeam<EventSettingLink>::Install(&m_eventSettingLink);
    CSeam<DdeEnvironment>::Install(&m_ddeLink);
    CSeam<PageViewFrameLink>::Install(this);
    CSeam<ArchiveRetrieval>::Install(&m_retrievalLink.Retriever());
    CSeam<TrendGraphHost>::Install(&m_trendGraphHost);
    CSeam<ServerSaveErrorLink>::Install(&g_serverSaveErrorBox);
    PublishCheckErrors(&m_checkErrors);
    // The log is published only after SetLogFile has named its file. The destructor flushes it and
    // withdraws this pointer again.
    SetProgramLog(&m_programLog.m_logError);
    m_programLog.m_logWritable = TRUE;
    LoadTypeNames();

    m_pServerList = &m_serverList;
    // This callback opens a modal box, which runs its own message loop: timers and posted commands
    // can reach the frame before the call returns.
    CCofSettings::m_showMessage = [](const CString& text) {
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    };
    CRecipeCatalogue::m_showMessage = CCofSettings::m_showMessage;
    m_showError = [](const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); };
    // Asked afresh at each call. The result is empty without an application or a project, and also
    // for a project that has not been saved to a file yet.
    m_currentProjectPath = [] {
        CKorvolibApp* app = CKorvolibApp::GetApp();
        CDocument* document = app ? app->GetProjectDocument() : nullptr;
        return document ? document->GetPathName() : CString();
    };

    // The program's one script runner works for this frame, with the numeric operators.
    GetMathPM().Init(this);
    // The script runner has been initialised just above; the search adds the operator set from the
    // packages the application has loaded. If no set has the wanted class name, the runner is left
    // without this call.
    CMathDLLs& packages = CKorvolibApp::GetMathDLLs();
    for (int i = 0; i < packages.m_aOperSets.GetSize(); ++i)
    {
        CMathObject* set = packages.m_aOperSets.GetAt(i);
        // The set is recognised by its class name, and the cast below relies on that name alone: a
        // class called COperSetLF has to derive from COperSetBase. If several match, the last one
        // stays in force.
        if (CString(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
            GetMathPM().SetOperatorSet(static_cast<COperSetBase*>(set));
    }
    m_sliceMs = m_idleTime;
    // A negative setting becomes 0 before the cast. Without that, -1 would turn into 4294967295
    // milliseconds, a sleep of practically no end.
    m_sleepMs = static_cast<DWORD>(std::max<LONG>(0, m_sleep));
    m_runCycleState = 0;
    m_runFlag = 0;
}

CMainFrame::~CMainFrame()
{
    // A window that was never destroyed (its creation failed) still ends its server.
    if (m_pOpcServer)
        CSeam<RunServices>::Get()->StopOpcServer(*this);
    // The server list, the log and the run objects are ended while the seams and the program log
    // are still in place, so that this work can still reach them. The withdrawals follow below.
    m_serverList.DeleteAll();
    FlushLog();
    ReleaseRunObjects();
    GetMathPM().Reset();
    // The pointer is cleared only if it still names this frame; that of another frame stays.
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
    PublishMainFrameState(nullptr);
    CSeam<CEventOutput>::Remove(this);
    CSeam<const YieldWindowRules>::Remove(this);
    CSeam<AlarmServices>::Remove(&m_alarmServices);
    CSeam<DayFileRecorder>::Remove(m_dayFileRecorder.get());
    CSeam<StationSheetLink>::Remove(&m_stationSheetLink);
    CSeam<EventSettingLink>::Remove(&m_eventSettingLink);
    CSeam<DdeEnvironment>::Remove(&m_ddeLink);
    CSeam<PageViewFrameLink>::Remove(this);
    CSeam<ArchiveRetrieval>::Remove(&m_retrievalLink.Retriever());
    CSeam<ServerSaveErrorLink>::Remove(&g_serverSaveErrorBox);
    CSeam<TrendGraphHost>::Remove(&m_trendGraphHost);
    DeleteOffscreenBuffer();
    // The list owns its entries, so each is deleted before the pointers are dropped.
    for (int i = 0; i < m_libraryList.GetSize(); ++i)
        delete m_libraryList.GetAt(i);
    m_libraryList.RemoveAll();
    // The published list and log are members of this frame, so their pointers must not survive it.
    // The comparison of addresses leaves alone what another object has published since.
    if (&GetCheckErrors() == &m_checkErrors)
        PublishCheckErrors(nullptr);
    if (GetProgramLog() == &m_programLog.m_logError)
        SetProgramLog(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Set after the base call, which fills in a class of its own when none is given. The class has
    // to be registered before the frame is created, or the creation of the window fails.
    cs.lpszClass = kWindowClass;
    return TRUE;
}

namespace
{
// The bar offers its own buttons (not the separators) in the customise dialog, and reports
// changes of its layout.
BOOL MakeCustomizableBar(CWBaseToolBar& bar, CWnd* frame, DWORD style, UINT id, UINT bitmap, const UINT* ids,
                         int count)
{
    // The three steps depend on each other and stop at the first failure. SetButtons gets the
    // table with its separators, while the list built below for the customise dialog leaves them
    // out.
    if (!bar.CreateEx(frame, TBSTYLE_FLAT | CCS_ADJUSTABLE, style, CRect(0, 0, 0, 0), id) ||
        !bar.LoadBitmap(bitmap) || !bar.SetButtons(ids, count))
        return FALSE;
    // The bar owns this array, so an earlier one is freed first. The new one has room for count
    // entries, of which only the first m_nButtons are filled; the separators make up the
    // difference.
    delete[] bar.m_pButtons;
    bar.m_pButtons = new TBBUTTON[static_cast<std::size_t>(count)]{};
    bar.m_nButtons = 0;
    int image = 0;
    for (int i = 0; i < count; ++i)
    {
        if (ids[i] == ID_SEPARATOR)
            continue;
        TBBUTTON& button = bar.m_pButtons[bar.m_nButtons++];
        // The picture index advances only for real buttons. In kRunButtons the first two entries
        // get pictures 0 and 1, the separator gets none, and ID_APP_EXIT at index 3 gets picture
        // 2. Using the loop index would shift each picture after the first separator.
        button.iBitmap = image++;
        button.idCommand = static_cast<int>(ids[i]);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_BUTTON;
    }
    // Switched on last, when the buttons are in place, so that filling the bar is not itself taken
    // for a change by the user.
    bar.m_bReportLayout = TRUE;
    return TRUE;
}
} // namespace

// Creates the three tool bars and the status bar but docks none of them. FALSE at the first
// failure makes OnCreate refuse the whole window.
BOOL CMainFrame::CreateBars()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS;
    if (!MakeCustomizableBar(m_wndToolBar, this, style, AFX_IDW_TOOLBAR, IDB_STANDARD_BAR, kStandardButtons,
                             static_cast<int>(std::size(kStandardButtons))))
        return FALSE;
    if (!MakeCustomizableBar(m_wndRunBar, this, style, IDW_RUN_BAR, IDB_RUN_BAR, kRunButtons,
                             static_cast<int>(std::size(kRunButtons))))
        return FALSE;
    if (!MakeCustomizableBar(m_wndArrangeBar, this, style, ID_VIEW_ARRANGE_BAR, IDB_ARRANGE_BAR,
                             kArrangeButtons, static_cast<int>(std::size(kArrangeButtons))))
        return FALSE;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    // Fixed widths in pixels keep the panes from jumping as their texts change; pane 0 takes the
    // rest of the width.
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_POSITION, 0, 70);
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SIZE, 0, 150);
    m_wndStatusBar.SetPaneInfo(3, ID_INDICATOR_LEVEL, 0, 120);
    return TRUE;
}

// Builds what needs a window handle and so could not be done in the constructor. A return of -1
// makes the creation of the window fail.
int CMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    if (!CreateBars())
        return -1;

    // Docking has to be allowed on each bar and on the frame before DockControlBar is called
    // below; the class library requires both.
    for (CToolBar* bar : {&m_wndToolBar, &m_wndArrangeBar, &m_wndRunBar})
        bar->EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBar(&m_wndArrangeBar);
    DockControlBar(&m_wndRunBar);
    // The run bar is left out: it keeps the tooltips from its creation style, but gets no status
    // line texts and no changeable shape when it floats.
    for (CToolBar* bar : {&m_wndToolBar, &m_wndArrangeBar})
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    CString caption;
    // The captions appear on the title strip of a bar that floats.
    caption.LoadString(IDS_BAR_STANDARD);
    m_wndToolBar.SetWindowText(caption);
    caption.LoadString(IDS_BAR_ARRANGE);
    m_wndArrangeBar.SetWindowText(caption);
    caption.LoadString(IDS_BAR_RUN);
    m_wndRunBar.SetWindowText(caption);

    // The off-screen surfaces of the page redraw. The bitmap takes the window's colours: a
    // memory context would give it its monochrome start bitmap's.
    {
        CClientDC screen(nullptr);
        CClientDC window(this);
        m_memoryDC.CreateCompatibleDC(&screen);
        m_offscreenDC.CreateCompatibleDC(&screen);
        // The bitmap is as large as the primary screen, so resizing the window within that screen
        // needs no new surface.
        m_offscreenBitmap.CreateCompatibleBitmap(&window, ::GetSystemMetrics(SM_CXSCREEN),
                                                 ::GetSystemMetrics(SM_CYSCREEN));
        m_offscreenDC.SelectObject(&m_offscreenBitmap);
    }
    // Outside every view until the run cycle collects something.
    m_redrawRegion.CreateRectRgn(-2, -2, -1, -1);
    // The clip pointer refers to the region object itself, not to a copy: what the run cycle adds
    // to the region is seen through this pointer at once.
    m_pPaintClipRegion = &m_redrawRegion;

    // Auto-repeat of operator controls as the user's keyboard settings give it.
    const int delay = std::clamp(static_cast<int>(::GetProfileInt("Windows", "KeyboardDelay", 0)), 0, 3);
    // The limits also protect the division below: speed + 1 lies between 1 and 32 and cannot
    // become zero, whatever the profile contains.
    const int speed = std::clamp(static_cast<int>(::GetProfileInt("Windows", "KeyboardSpeed", 31)), 0, 31);
    // The delay setting 0 to 3 gives 250, 500, 750 or 1000 milliseconds before the first repeat.
    m_keyRepeatDelay = 250 * (delay + 1);
    // Speed 0 gives 500 milliseconds and speed 3 gives 125. From speed 4 on the quotient is 100 or
    // less, down to 15 at speed 31, and the lower limit of 100 applies, so that a held control
    // does not flood the program with changes.
    m_keyRepeatInterval = std::max(100, 500 / (speed + 1));

    // All switches start as on; ShowBars then hides the run bar, because m_runFlag is still 0.
    std::fill(std::begin(m_barVisible), std::end(m_barVisible), 1);
    ShowBars();

    SetMainFrameDestroyed(FALSE);
    m_timerSteady = FALSE;
    SetTimer(kTimerId, kTimerFirstTick, nullptr);
    m_startTick = ::GetTickCount();
    // The tick count runs from the start of the system. Starting from 0 here would make the last
    // layout save look as old as the machine's whole uptime.
    m_lastLayoutSave = m_startTick;
    m_runStarting = 0;

    // The defaults go in first, so that what LoadReceiptFile sets afterwards is not overwritten by
    // them.
    SetCofDefaults();
    LoadReceiptFile(m_exeFile);

    // With the archive folder D:\Arch the first path becomes D:\Arch\archback.asb. The folder must
    // not end in a backslash, as the names bring their own.
    for (int i = 0; i < 5; ++i)
        m_archiveBackupPaths[i] = m_archiveFile + kArchiveBackupNames[i];

    // Windows gives the same number to each program that registers the same text. The two texts
    // are therefore part of the agreement with the other side of the exchange and cannot be
    // changed on one side only.
    m_ddeInitFormat = ::RegisterClipboardFormat("NKorvo_DDE_init");
    m_ddeWriteFormat = ::RegisterClipboardFormat("NKorvo_DDE_wr");

    // The menu frame is created hidden and deletes itself when its window goes, so no code here
    // deletes it. Its timer starts only after a successful creation and calls TrackCursor, which
    // does nothing outside full-screen mode.
    m_pMenuFrame = new CMenuFrameWnd(this);
    if (m_pMenuFrame->Create(nullptr, "", WS_POPUP,
                             CRect(0, 0, CMenuFrameWnd::kWidth, ::GetSystemMetrics(SM_CYMENU)), this))
        m_pMenuFrame->SetTimer(CMenuFrameWnd::kTimerId, CMenuFrameWnd::kTimerPeriod, nullptr);
    else
        m_pMenuFrame = nullptr; // a failed creation deleted it

    // The alarm window waits hidden for the first event.
    m_pAlarmWindow = new CErrorMessWnd(this, *this);

    // Started last, when the window, the settings and the alarm window exist. OnDestroy stops it
    // again.
    CSeam<RunServices>::Get()->StartOpcServer(*this);
    return 0;
}

void CMainFrame::OnClose()
{
    // Declining this question leaves the program untouched, as nothing has been stopped or saved
    // yet.
    if (m_runFlag && AfxMessageBox(IDP_CLOSE_IN_RUN_MODE, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The editor is sent an ordinary close request and handles it before the call returns, so what
    // it does on closing happens before the project is dealt with.
    if (m_editorOpen && m_pEditorFrame && ::IsWindow(m_pEditorFrame->m_hWnd))
        m_pEditorFrame->SendMessage(WM_CLOSE, 0, 0);
    // A second frame closes only itself.
    if (CWnd* mainWindow = AfxGetMainWnd(); mainWindow && mainWindow != this)
        return;
    CKorvolibApp* app = CKorvolibApp::GetApp();
    // Null without an application or a project, but also when the document is of another class.
    // That last case is caught by the branch further down, which still lets the document be
    // deleted.
    auto* document = dynamic_cast<CKorvolibDoc*>(app ? app->GetProjectDocument() : nullptr);
    RecordStateForEnd(document);
    if (document)
    {
        if (!EndDatabaseBindingForClose(*document))
            return;
        // The project document is kept while its pages close; closing the program ends it. A
        // change of the project's settings makes the closing ask whether to save it.
        document->m_bAutoDelete = TRUE;
        if (document->m_settingsChanged)
            document->SetModifiedFlag(TRUE);
    }
    else if (app)
    {
        if (CDocument* project = app->GetProjectDocument())
            project->m_bAutoDelete = TRUE;
    }
    // The class library asks about modified documents here and then closes them, so the modified
    // and auto-delete flags must be set before this call.
    CMDIFrameWnd::OnClose();
}

// Shared by OnClose and OnEndSession: stops run mode, writes the settings file and then the
// layout. The document may be null; the settings are written all the same.
void CMainFrame::RecordStateForEnd(CKorvolibDoc* document)
{
    if (m_runFlag)
    {
        // The settings file written next records that the program ended in run mode, so
        // that the next start starts run mode again.
        StopRun(document);
        // The flag is raised again just for the settings file, although run mode has stopped by
        // now.
        m_runFlag = 1;
    }
    SaveCofFile(FALSE);
    // Back to 0 once the file is written, so that the idle handlers and the bars do not take the
    // stopped run mode for a running one.
    m_runFlag = 0;
    if (document)
    {
        // Closing writes the layout whether or not it changed.
        CaptureLayout();
        // CaptureLayout has to come first, as the saved layout is the one it has just taken from
        // the windows.
        document->SaveWorkLayout(FALSE);
    }
}

// The system sends this message also when the end of the session was called off; ending is then
// zero and nothing is done. A frame that is not the main window leaves the work to the one that
// is.
LRESULT CMainFrame::OnEndSession(WPARAM ending, LPARAM lParam)
{
    CWnd* mainWindow = AfxGetMainWnd();
    if (!ending || mainWindow != this)
        return 0;
    // A start or stop pumping messages still works on the frame: the end waits for it.
    if (m_runStarting || m_stopping)
    {
        // The request is only noted here, and nothing is stopped or saved until the start or stop
        // under way has come to its end.
        m_endSessionWaiting = TRUE;
        return 0;
    }
    // Destroyed directly, where OnClose sends a close request: a question from the editor would
    // hold up the end of the session.
    if (m_editorOpen && m_pEditorFrame && ::IsWindow(m_pEditorFrame->m_hWnd))
        m_pEditorFrame->DestroyWindow();
    CKorvolibApp* app = CKorvolibApp::GetApp();
    auto* document = dynamic_cast<CKorvolibDoc*>(app ? app->GetProjectDocument() : nullptr);
    if (CLogErrorArray* programLog = GetProgramLog())
        programLog->AddError("The program was told to end; it ends without a question.");
    RecordStateForEnd(document);
    if (document)
    {
        // A database binding stays as it is (its locks outlive a program that ends); a
        // change of the project is not saved unasked.
        document->m_bAutoDelete = TRUE;
        // With the flag cleared, the closing of the documents in the base call finds nothing to
        // ask about. Setting it after that call would be too late.
        document->SetModifiedFlag(FALSE);
    }
    return CMDIFrameWnd::OnEndSession(ending, lParam);
}

// Returns FALSE only when the user cancels, which makes OnClose give up closing. Without a
// gateway, or with none of the low five bits of its rights set, no question is asked: rights of
// 0x20 pass straight through, while 0x01 brings up the box.
BOOL CMainFrame::EndDatabaseBindingForClose(CKorvolibDoc& document)
{
    CConfDatabase* gateway = document.GetGateway();
    if (!gateway || (gateway->rights & 0x1F) == 0)
        return TRUE;
    // Yes saves the project to the database and then ends the binding; No ends it without saving.
    const int answer = AfxMessageBox(IDP_CLOSE_DATABASE_LOCKS, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDYES)
        document.SaveToDatabase();
    EndDatabaseBinding(document);
    return TRUE;
}

// A failed release is shown and logged but not returned, so a caller that is closing the program
// goes on. The document then still counts as loaded from the database, because the flag at the end
// is cleared only after success.
void CMainFrame::EndDatabaseBinding(CKorvolibDoc& document)
{
    if (!document.GetGateway())
        return;
    if (!document.CloseDatabaseWork())
    {
        AfxMessageBox(CKorvolibDoc::kDbConnectFailedId, MB_OK | MB_ICONEXCLAMATION);
        if (CLogErrorArray* programLog = GetProgramLog())
            programLog->AddError("The configuration database could not be reached to release the locks.");
        return;
    }
    document.m_loadedFromDatabase = FALSE;
}

void CMainFrame::OnDestroy()
{
    // Stopped first, so that no tick works on the parts taken down below.
    KillTimer(kTimerId);
    // Event lines written while run mode was off wait for no other flush.
    FlushEventOutput(TRUE);
    CSeam<RunServices>::Get()->StopOpcServer(*this);
    // Destroying the window runs PostNcDestroy, which deletes the object and sets m_pMenuFrame to
    // null.
    if (m_pMenuFrame && ::IsWindow(m_pMenuFrame->m_hWnd))
        m_pMenuFrame->DestroyWindow();
    delete m_pAlarmWindow;
    // Null again, because OnAlarmWindow tests this pointer and the frame object outlives its
    // window.
    m_pAlarmWindow = nullptr;
    CloseToolWindows(TRUE);
    // The destructor makes the same call for a frame whose window was never destroyed, so the
    // method has to bear being called twice.
    DeleteOffscreenBuffer();
    CMDIFrameWnd::OnDestroy();
    // Set after the base call, when the frame's own work on its window is over. OnCreate resets
    // it.
    SetMainFrameDestroyed(TRUE);
}

// The permission is tested here as well as in the menu state, since a command can also arrive
// without its menu item having been drawn.
void CMainFrame::OnAlarmWindow()
{
    if (!IsCommandAllowed(ID_ALARM_WINDOW))
        return;
    if (m_pAlarmWindow && m_pAlarmWindow->IsShowCommandEnabled())
        m_pAlarmWindow->ShowAgain();
}

// Does nothing on a system or in a program without a palette of its own. With background FALSE the
// palette may claim system colours as the foreground one; with TRUE it is matched to the colours
// already in place.
void CMainFrame::RealizeAppPalette(BOOL background)
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    if (!app || !app->m_palette.GetSafeHandle())
        return;
    CClientDC dc(this);
    // The earlier palette is kept so that it can be selected back before the device context is
    // released. The colours realised in between stay in force.
    CPalette* previous = dc.SelectPalette(&app->m_palette, background);
    dc.RealizePalette();
    if (previous)
        dc.SelectPalette(previous, background);
}

BOOL CMainFrame::OnQueryNewPalette()
{
    RealizeAppPalette(FALSE);
    return TRUE;
}

void CMainFrame::OnPaletteChanged(CWnd* focusWindow)
{
    // Realising a palette can itself cause this message. Answering the frame's own change would
    // set off another one, and so on without end.
    if (focusWindow != this)
        RealizeAppPalette(TRUE);
}

void CMainFrame::OnEnterIdle(UINT reason, CWnd* who)
{
    CMDIFrameWnd::OnEnterIdle(reason, who);
    // The run cycle keeps turning while a menu or modal dialog runs its own loop.
    if (m_runFlag)
        PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}

// Applies the switches in m_barVisible together with the run flag, so it has to be called after
// either changes. The standard bar and the run bar share the kMainBar switch: with it on, run mode
// shows the run bar and editing the standard bar; with it off, neither appears.
void CMainFrame::ShowBars()
{
    if (!::IsWindow(m_hWnd))
        return;
    ShowControlBar(&m_wndToolBar, m_barVisible[kMainBar] && !m_runFlag, FALSE);
    // The arrange bar is the editor's: hidden in run mode whatever its switch says.
    ShowControlBar(&m_wndArrangeBar, m_barVisible[kArrangeBar] && !m_runFlag, FALSE);
    ShowControlBar(&m_wndRunBar, m_barVisible[kMainBar] && m_runFlag, FALSE);
    ShowControlBar(&m_wndStatusBar, m_barVisible[kStatusBar] != 0, FALSE);
}

// The index counts the variants of all recipes in one row. With recipes of 3 and 2 variants, index
// 4 is not below 3, leaves 1, and finds the second variant of the second recipe. Index 5 leaves 2,
// then 0, and the loop ends with an empty name. A negative index gives an empty name too.
CString CMainFrame::GetVariantFile(int variantIndex) const
{
    if (variantIndex < 0)
        return CString();
    int remaining = variantIndex;
    for (int i = 0; i < GetRecipeCount(); ++i)
    {
        const COneMainGr* recipe = GetRecipe(i);
        if (!recipe)
            continue;
        // Compared before the subtraction, so remaining is an index within this recipe when the
        // test holds. A null recipe was skipped above and uses up no index.
        if (remaining < recipe->GetVariantCount())
        {
            const COneSecGr* variant = recipe->GetVariant(remaining);
            return variant ? variant->m_strFile : CString();
        }
        remaining -= recipe->GetVariantCount();
    }
    return CString();
}

// Closing is refused while a run start is under way, since that start may be pumping messages and
// still needs the frame. OnSysCommand asks this before it lets the close command through.
BOOL CMainFrame::MayCloseProgram() const
{
    return CanCloseProgram() && !m_runStarting && CSeam<RunServices>::Get()->IsPMCalendarTestClosed();
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits for itself. Dragging the title bar, for example, sends
    // 0xF012, which only becomes SC_MOVE, 0xF010, after masking; an unmasked comparison would miss
    // it.
    const UINT command = id & 0xFFF0;
    if (command == SC_CLOSE)
    {
        if (!MayCloseProgram())
            return;
    }
    else if (!CanArrangeMainWindow() && command != SC_VSCROLL && command != SC_HSCROLL &&
             command != SC_MOUSEMENU && command != SC_KEYMENU && command != SC_MONITORPOWER)
    {
        // Without the right to arrange the window, moving, sizing, minimising and restoring end
        // here. Scrolling, opening the menus and the monitor's power command still pass.
        return;
    }
    CMDIFrameWnd::OnSysCommand(id, lParam);
}

// To be called again when the user's rights change. It sets the title bar's boxes to match them
// and notes in m_keepMaximised whether OnSize has to hold the window at full size.
void CMainFrame::ApplyMainWindowRights()
{
    if (!::IsWindow(m_hWnd))
        return;
    const DWORD boxes = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    m_keepMaximised = !CanArrangeMainWindow();
    if (m_keepMaximised)
    {
        ModifyStyle(boxes, 0);
        // Full-screen mode sets the window's place itself, so the window is not maximised over it.
        if (!m_fullScreen && !IsZoomed())
            ShowWindow(SW_MAXIMIZE);
    }
    else
    {
        ModifyStyle(0, boxes);
    }
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CMDIFrameWnd::OnSize(type, cx, cy);
    // Full-screen mode places the window itself; anything else that unmaximises it came from
    // outside the program.
    if (m_keepMaximised && !m_maximising && !m_fullScreen && type != SIZE_MAXIMIZED &&
        !CanArrangeMainWindow())
    {
        // ShowWindow sends the next size message into this method before it returns. The flag
        // keeps that inner call from maximising again. The right itself was asked anew in the
        // condition, as it may have been granted since m_keepMaximised was set.
        m_maximising = TRUE;
        ShowWindow(SW_MAXIMIZE);
        m_maximising = FALSE;
    }
}

// Reads the printer from the project's stored device names. The result is empty without a project,
// without stored names, or when the block cannot be read.
CString CMainFrame::ProjectPrinterQueue() const
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    const auto* project = dynamic_cast<const CKorvolibDoc*>(app ? app->GetProjectDocument() : nullptr);
    if (!project)
        return CString();
    PrinterSetup setup;
    const HGLOBAL devNames = project->Content().m_hDevNames;
    return devNames && korvo::ui::ReadDevNamesBlock(devNames, setup) ? setup.printer : CString();
}

// Goes through the seam and not through the frame's own member, so the entry reaches whichever
// recorder is installed at the time.
void CMainFrame::RecordValueChange(CPMaker& variable, const char* comment)
{
    CSeam<DayFileRecorder>::Get()->RecordValueChange(variable, comment);
}

// Does nothing without a run document, so callers need not test for run mode first.
void CMainFrame::UpdateDataFile()
{
    if (CKorvolibDoc* document = GetRunDocument())
        CSeam<RunServices>::Get()->UpdateDataFile(*document, 1);
}

void CMainFrame::LogOperatorChange(CPMaker& copy, const char* valueText, const char* comment)
{
    AddValueChangeLines(copy, valueText, comment);
}
