// CMainFrame: the main window (an MDI frame of class "KorvoWndClass") and the program's
// central state object: the registry settings (folders, timing, log sizes), the settings
// file's values (options, access control, recipe selection), the shared run and access state
// with the rights predicates, the program log, the event output, the recipe lists, the tool
// bars and the status bar, the off-screen drawing surfaces, timer 1 and the menu frame of
// full-screen run mode. One process-wide pointer reaches it while it lives.
#pragma once

#include "korvo/app/CofSettings.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/app/detail/FrameCommandRules.h"
#include "korvo/app/detail/MainFrameAlarmServices.h"
#include "korvo/app/detail/MainFrameDdeLink.h"
#include "korvo/app/detail/MainFrameEventLink.h"
#include "korvo/app/detail/MainFramePageNavigator.h"
#include "korvo/app/detail/MainFrameRetrievalLink.h"
#include "korvo/app/detail/MainFrameScriptLink.h"
#include "korvo/app/detail/MainFrameStationLink.h"
#include "korvo/app/detail/MainFrameTrendGraphHost.h"
#include "korvo/app/detail/ReportWindowLink.h"
#include "korvo/app/detail/RunCycleMembers.h"
#include "korvo/app/detail/TrendGraphList.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/events/EventOutput.h"
#include "korvo/events/LoginThrottle.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/ServerList.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/WBaseToolBar.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/Yield.h"

#include "platform/ui/DC.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <map>
#include <memory>
#include <vector>

class CEditorFrame;
class CLoginResult;
class ScriptEditorLink;
class CErrorMessWnd;
class CKorvolibDoc;
struct PageListRequest;
class CMainFrame;
class CProjectContent;
struct CMainOptions;
class CArchiveDayFileRecorder;
class DayFileDocument;
class COneItem;
class COnePage;
class COpcSHandler;
class CPMaker;
class CPMakerCalendarDlg;
class CInputOverviewDlg;
struct DayFileRunContext;

// The pop-up frame one menu bar high that shows the main frame's menu at the top of the
// screen in full-screen run mode, and passes its menu commands on to the main frame.
class CMenuFrameWnd : public CFrameWnd
{
public:
    explicit CMenuFrameWnd(CMainFrame* mainFrame) : m_pMainFrame(mainFrame) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Shows or hides the bar by the cursor position (timer 1 of the menu frame).
    void TrackCursor(POINT cursor);

    CMainFrame* m_pMainFrame;
    BOOL m_shown = FALSE;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 200;
    static constexpr int kWidth = 1024;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnTimer(UINT_PTR id);
    void OnEnterIdle(UINT reason, CWnd* who);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CMDIFrameWnd,
                   public CMainFrameState,
                   public CRegistrySettings,
                   public CRecipeCatalogue,
                   public CCofSettings,
                   public CEventOutput,
                   public YieldWindowRules,
                   public PageViewFrameLink,
                   public CRunCycleMembers
{
    DECLARE_DYNAMIC(CMainFrame)
    friend class CMainFrameRetrievalLink;
    friend class CMainFrameTrendGraphHost;

public:
    // Reads the registry settings (writing them back when they came from an older
    // installation's profile or the defaults), takes the computer and user names, publishes
    // itself and its state, and binds the script runner.
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Writes the pending log lines and the line (when given) to the log file.
    void FlushLog(const char* line = nullptr) { m_programLog.FlushLog(line); }
    // Adds a line to the program log.
    void AddLogLine(const char* text) { m_programLog.m_logError.AddError(text); }

    // The running variant index's data file; empty when out of range.
    CString GetVariantFile(int variantIndex) const;
    // The standard tool bar while run mode is off, the run bar while it is on, the arrange bar
    // by its own switch.
    void ShowBars();
    // The day-file, database and event archive switches to and from the settings file.
    void ExchangeArchiveSwitches(BOOL loading) override;
    // ---- The object search and the project information (MainFrameSearch.cpp)
    // A new search over the pages (kind 1 to 5, flags bit 0 case, bit 1 whole name): the
    // first hit is shown, else message 10293. In run mode the template pages and the pages
    // opened during the run are left out.
    void FindObjects(int kind, int flags, const CString& text);
    // Commands 1223 and 1225: the next and the previous hit, page by page; at an end 10292
    // asks whether to go on from the other end, No ends the walk.
    void FindNext();
    void FindPrevious();
    // The page of the active page window, else null.
    COnePage* GetActivePage() const;
    // Command 1222: the search dialog, then the search; command 1248: the project information.
    void OnFindObjects();
    void OnProjectInformation();
    // The page's window opens or comes up (command 282) with the item selected; the errors
    // window of the configuration check shows what a line names.
    void ShowFoundObject(int page, int item);
    // The script editor opens (or comes up) with the name at that byte of the text selected.
    void ShowScriptPlace(int position);
    // The input overview goes, and with alsoSchedules the program's schedules; the schedule
    // dialog goes in either case, since it lists the project's variables.
    void CloseToolWindows(BOOL alsoSchedules);
    // The view that shows the search's mark while it is still one of the project's views.
    CKorvolibView* SearchMarkView() const;
    // One time slice of the run cycle (command 2220 and the idle driver).
    void OnRunCycle();

    // ---- Run start and stop (RunStartStop.cpp), commands 1110 and 1181
    void OnStartStopRun();
    // The configuration checks: each runs only on its change flag, counts its errors and,
    // with report, lists them while fewer than 50 are listed; no error clears the flag.
    int LinkPageObjects(CKorvolibDoc& document, BOOL report);
    int LinkVariableReferences(CKorvolibDoc& document, BOOL report);
    int CheckReferenceCycles(CKorvolibDoc& document, BOOL report);
    int LinkMessageDefinitions(CKorvolibDoc& document, BOOL report);
    // The four checks in order while the sum stays below 50; the sum.
    int RunConfigurationChecks(CKorvolibDoc& document, BOOL report);
    // FALSE with message 30018 for the first station whose unusable marker is set.
    BOOL CheckStations(CKorvolibDoc& document);
    BOOL CompileScriptsForRun();
    BOOL CompileScripts();
    // The scripts once (the archive retrieval's call).
    void RunScripts();
    void ConnectServers();
    void ResetVariableRunState(BOOL atStart);
    void ShareDataServerDescriptions();
    void RestoreDataServerDescriptions();
    void FreeDataBlockBuffers();
    void UpdateAllFramesCmdUI() override;
    // The tool bars and menu of run mode on and off.
    void EnterRunModeUi();
    void LeaveRunModeUi();
    // The disk check of the cycle start; with stopDayFile a low third threshold stops the day
    // file.
    void CheckDiskSpace(BOOL stopDayFile);
    // Field `field` of message 30474, or a message, to the program log.
    void AddRunLogField(int field);
    void AddRunLogMessage(UINT id);
    // Where the redraw draws a page and what of it is seen, in page units and in the buffer's
    // pixels; a page rectangle that touches the visible part joins the redraw region, which
    // becomes its bounding box after 50 joins.
    struct RedrawGeometry
    {
        BOOL offscreen = FALSE;
        BOOL zoom = FALSE;
        float zoomFactor = 1.0f;
        POINT scroll{}; // device pixels
        RECT visible{}; // page units
    };
    void JoinRedrawRect(RECT rect, const RedrawGeometry& geometry);
    // "NextEndFlush" for a run second: the first time after it that lies 30 s past a minute.
    static DWORD NextEndFlushAfter(DWORD second);
    // ---- The desktop layout (MainFrameLayout.cpp)
    // The open project's workstation layout, written without force when the layout changed
    // (timer 1, at most every 5 minutes, and closing).
    void SaveWorkLayout();
    // Records the page windows (from the top, at most 8), the bars' dock state and switches
    // into the project; TRUE when the layout changed since the last capture.
    BOOL CaptureLayout();
    // Commands 2219 and 1132: the main window's placement, full-screen mode, the bars and the
    // saved page windows with their placement, zoom and scroll, from the project.
    void RestoreLayout();
    // The bars by their switches and run mode.
    void ApplyBarFlags();
    // Command 1191: full-screen mode on or off.
    void ToggleFullScreen();
    // The title from the project, its database binding and the active page.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // Placement changes are recorded in the project while set (not while a layout is restored).
    BOOL m_layoutTracking = FALSE;
    // The application's idle handler posts command 2223 once after a restore.
    BOOL m_barsRepaintPending = FALSE;
    RECT m_fullScreenRect{};

    // ---- The run cycle's redraw of the open pages, as the page views reach it
    // (MainFramePageViews.cpp). The run cycle collects the changed objects of a page into
    // m_redrawRegion (its test pass) and draws them off-screen (its draw pass); a page view that
    // paints between the two draws them itself and ends the page's redraw.
    CKorvolibView* GetRedrawView() override;
    void RestartPageRedraw(CKorvolibView* view, BOOL testPass) override;
    void EndPageRedraw() override;
    void ResetPageRedraw() override;
    CRgn* GetPaintClipRegion() override { return m_pPaintClipRegion; }
    void SetPaintClipRegion(CRgn* region) override { m_pPaintClipRegion = region; }

    // ---- The off-screen buffer of the page views' partial redraws
    BOOL CreateOffscreenBuffer(CDC* dc, int cx, int cy) override;
    void DeleteOffscreenBuffer() override;
    CDC* GetOffscreenBuffer() override { return m_pageBufferComplete ? &m_pageBufferDC : nullptr; }

    // ---- What else the page views ask
    void SetStatusPaneText(UINT paneId, const char* text) override;
    void SetWindowLayoutChanged() override { m_windowLayoutChanged = TRUE; }
    void SetPagesChanged() override { m_configChanged[kPagesChanged] = TRUE; }
    void ClearSearchContinuation() override { m_searchPagesWithHits = 0; }
    void ResetSearchHits() override { m_searchPagesWithHits = 0; }
    void SetSearchMarkView(CKorvolibView* view) override { m_pSearchMarkView = view; }
    void SetSearchPagesWithHits(int count) override { m_searchPagesWithHits = count; }
    void SetPageWindowMaximised(BOOL maximised) override { m_lastPageWindowMaximised = maximised; }
    // The page area is the MDI client's client area.
    BOOL GetPageWindowMaxSize(SIZE& size) override;
    BOOL DrawsDottedMarks() override { return m_pageViewOptions[kDottedMarks] != 0; }
    BOOL DrawsThickMarks() override { return m_pageViewOptions[kThickMarks] != 0; }
    BOOL ResizesItemsTogether() override { return m_pageViewOptions[kResizeTogether] != 0; }
    BOOL ScalesItemSizes() override { return m_pageViewOptions[kScaleSizes] != 0; }
    BOOL DescribesClickedObject() override
    {
        return CMainFrameState::m_longOptions[kDescribeClickedOption] != 0;
    }
    UINT GetAutoRepeatInterval() override { return m_keyRepeatInterval; }
    UINT GetAutoRepeatDelay() override { return m_keyRepeatDelay; }
    // An operator's value change: the day file's record, the data file, the event lines.
    void RecordValueChange(CPMaker& variable, const char* comment) override;
    void UpdateDataFile() override;
    void LogOperatorChange(CPMaker& copy, const char* valueText, const char* comment) override;
    int GetRunStartPageCount() override { return m_pagesAtStart; }
    COneLib* GetLibrary(int index) override;
    void PostRunCycleSlice() override;
    UINT GetPartPageFormat() override;

    // Closing the program (the close box, the system menu's Close, the exit command): the right
    // to close, no run start in progress, and no test run of the schedules open.
    BOOL MayCloseProgram() const override;
    // The cancel dialog's system commands follow the main window's rights.
    BOOL MayArrangeMainWindow() const override { return CanArrangeMainWindow(); }
    // Puts the main window in the form the current level allows: without the right to
    // arrange it, maximised and without minimise and maximise buttons, and kept so (a window
    // manager moves and sizes windows without asking the program); with the right, the
    // buttons come back. Called once the settings file has given the level, and after every
    // change of the level.
    void ApplyMainWindowRights();

    // ---- The command rules (FrameCommandRules.h) over the frame's present state
    FrameCommandContext CommandContext() const;
    FrameCommandState CommandState(UINT id) const;
    // Whether the command's rule holds now (commands without a rule always may); a refused
    // command leaves a program-log line.
    BOOL IsCommandAllowed(UINT id) const;
    // Why the rules refuse a command now, for the status bar ("New project: ...").
    CString CommandRefusalText(UINT id) const;
    // Has the document write the data file of the variables.
    void UpdateDataFile(BOOL flag);
    // Empties the errors of the last configuration check and closes their window, which
    // enables the check and run start again.
    void ClearFindResults() override;
    // Records the trend graph settings sheet (null when it closes): while it is open a click
    // in any page view, those of the pages opened during the run too, picks a variable for it.
    void SetGraphSheet(CWnd* sheet, CWnd* owner);
    // Ends the project's binding to the configuration database: the locks are released and
    // the project is unbound (command 1242's work, also at closing).
    void EndDatabaseBinding(CKorvolibDoc& document);
    // How many page windows may be open (command 282 opens or activates the page at the
    // shared state's page index, which the page switches and the page-switch variable set).
    DWORD m_maxPageWindows = 8;
    static constexpr UINT kCmdCloseAllPages = 1131;
    static constexpr UINT kCmdRepaintBars = 2223;
    // Commands of modal dialogs (OnDialogCommand).
    static constexpr UINT kCmdEventDefinitions = 1113;
    static constexpr UINT kCmdProgramOptions = 1115;
    static constexpr UINT kCmdShiftTemplate = 1134;
    static constexpr UINT kCmdTimeSlices = 1151;
    static constexpr UINT kCmdDataServers = 1153;
    static constexpr UINT kCmdEditorOptions = 1154;
    static constexpr UINT kCmdShiftCalendar = 1157;
    static constexpr UINT kCmdDefaultSounds = 1167;
    static constexpr UINT kCmdScriptOptions = 1173;
    static constexpr UINT kCmdArchiveDatabase = 1179;
    static constexpr UINT kCmdServerStatus = 1180;
    static constexpr UINT kCmdAssignObjects = 1241;
    static constexpr UINT kCmdIdentifierManager = 1244;
    static constexpr UINT kCmdProjectInformation = 1248;
    static constexpr UINT kCmdCheckConfiguration = 1152;
    static constexpr UINT kCmdLogWindow = 1183;
    static constexpr UINT kCmdShowScriptError = 1199;

    // ---- Log-in and access rights (MainFrameLogin.cpp)

    // Takes a log-in result over, in this order: the level (maximising the window where the
    // level may not arrange it), the new password credentials, then with a project open the
    // variable indexes and the configuration check when a stopped program comes to full
    // rights from below them, and the settings file; in run mode the log-in record of the day
    // archive file; last the script editor's read-only state.
    void ApplyLogin(const CLoginResult& result);
    // Takes the rights dialog's records over and saves the settings file. Refused (FALSE,
    // nothing changes, a log line) when they grant a right below full rights that the current
    // level does not hold itself.
    BOOL ApplyAccessRights(const AccessLevelRecord (&records)[kLevelRecordCount]);
    // The day archive file's log-in record of the new level.
    void RecordLogin(WORD level);

    // ---- Tool windows, dialogs and actions of OnDialogCommand
    // (MainFrameDialogCommands.cpp), beside the settings dialogs above.
    static constexpr UINT kCmdFullScreen = 1191;
    static constexpr UINT kCmdRestoreLayout = 1132;
    static constexpr UINT kCmdRestoreLayoutAfterOpen = 2219;
    static constexpr UINT kCmdInsertLibraryItem = 1105;
    static constexpr UINT kCmdLoadLibrary = 1109;
    static constexpr UINT kCmdFindObjects = 1222;
    static constexpr UINT kCmdFindNextHit = 1223;
    static constexpr UINT kCmdFindPreviousHit = 1225;
    static constexpr UINT kCmdReportPrint = 1158;
    static constexpr UINT kCmdReportPreview = 1159;
    static constexpr UINT kCmdProjectList = 1196;
    static constexpr UINT kCmdRecipeList = 1141;
    static constexpr UINT kCmdFolders = 1150;
    static constexpr UINT kCmdScriptModules = 1172;
    static constexpr UINT kCmdBackgroundBitmaps = 1200;
    static constexpr UINT kCmdInputOverview = 2428;
    static constexpr UINT kCmdScheduleDialog = 2429;
    static constexpr UINT kCmdStoredConnectString = 1243;
    // Whether some page of the open project holds hits of the last object search that can
    // still be walked.
    BOOL HasSearchHits() const;
    // The scheduling dialog (MainFrameSchedules.cpp). Command 2429 makes it on first use and
    // shows it; it goes with the project (CloseScheduleDialog, with or without emptying the
    // program's schedules). Around the stations sheet the dialog keeps its selected variable
    // and takes the rebuilt variable indexes before the old variables go.
    void OnPMakerCalendar();
    void RefreshCalendarVariables();
    void KeepCalendarVariable(BOOL keep);
    void CloseScheduleDialog(BOOL emptySchedules);
    CPMakerCalendarDlg* GetScheduleDialog() const { return m_pScheduleDialog; }
    // The input overview (MainFrameInputOverview.cpp): command 2428 makes it over the
    // project's variables on first use and shows it; the run cycle refreshes it; it goes with
    // the project's variables.
    void OnInputOverview();
    void RefreshInputOverview();
    void CloseInputOverview();
    CInputOverviewDlg* GetInputOverview() const { return m_pInputOverview; }

protected:
    // Commands 1238 to 1240 are the project's; with no page window active they reach it from
    // here.
    void OnDatabaseCommand(UINT id);

public:
    // Wrong passwords in a row and the lock they earn, for the whole run of the program.
    CLoginThrottle m_loginThrottle;

    // ---- members the other parts read

    CProgramLog m_programLog;
    CWBaseToolBar m_wndToolBar;    // 0xE800, the standard bar
    CWBaseToolBar m_wndArrangeBar; // 1130, the second bar
    CWBaseToolBar m_wndRunBar;     // 1149, the third bar
    CStatusBar m_wndStatusBar;
    // The bars' switches: the main bar (the standard bar outside run mode, the run bar in it),
    // the arrange bar (outside run mode only) and the status bar.
    LONG m_barVisible[3] = {1, 1, 1};
    static constexpr int kMainBar = 0;
    static constexpr int kArrangeBar = 1;
    static constexpr int kStatusBar = 2;
    // The trend graph settings sheet while it is open, and its owner.
    CWnd* m_pGraphSheet = nullptr;
    CWnd* m_pGraphSheetOwner = nullptr;

    LONG m_runCycleState = 0;
    LONG m_fullScreen = 0;
    DWORD m_startTick = 0; // at window creation
    LONG m_runSeconds = 0;
    DWORD m_lastLayoutSave = 0; // tick count of the last periodic layout save

    // Keyboard auto-repeat of operator controls, ms.
    DWORD m_keyRepeatDelay = 500;
    DWORD m_keyRepeatInterval = 100;

    // Off-screen drawing of the pages: a screen-compatible context for copying bitmaps and
    // the run cycle's buffer, which holds a screen-sized bitmap.
    CDC m_memoryDC;
    CDC m_offscreenDC;
    CBitmap m_offscreenBitmap;
    // The region the paint in progress clips to: normally the run cycle's collected region,
    // while a partial redraw runs that redraw's own.
    CRgn* m_pPaintClipRegion = nullptr;

    // The run cycle's redraw of the open pages (state 1) and what follows it.
    CRgn m_redrawRegion;       // client coordinates of the page's view
    int m_redrawPageIndex = 0; // the page being redrawn
    int m_redrawItemIndex = 0; // its next item
    BOOL m_testPass = TRUE;    // collecting (TRUE) or drawing (FALSE)
    BOOL m_regionFresh = TRUE; // the next rectangle replaces the region
    BOOL m_redrawAll = FALSE;  // the page redraws all its dynamic items
    BOOL m_pageDirty = FALSE;  // the page collected something to draw
    int m_regionBatch = 0;     // rectangles joined since the region was last simplified
    int m_regionCount = 0;     // rectangles collected on the page
    int m_eventIndex = 0;      // next message definition of the event state
    int m_graphIndex = 0;      // next trend graph window of the graph state
    int m_graphStep = 0;       // and its next drawing step
    BOOL m_graphStart = TRUE;  // that window has not yet been asked for samples
    static constexpr LONG kCycleScan = 0;
    static constexpr LONG kCycleRedraw = 1;
    static constexpr LONG kCycleEvents = 2;
    static constexpr LONG kCycleArchive = 3;
    static constexpr LONG kCycleGraphs = 4;
    static constexpr LONG kCycleEnd = 6;

    // The page views' off-screen buffer.
    CDC m_pageBufferDC;
    CBitmap m_pageBufferBitmap;
    CBitmap* m_pPageBufferPrevious = nullptr;
    BOOL m_pageBufferComplete = FALSE;

    // The five configuration-changed flags (stations and variables, pages, events, scripts,
    // variable indexes), examined by run start.
    BOOL m_configChanged[5] = {};
    static constexpr int kPagesChanged = 1;
    static constexpr int kScriptsChanged = 3;
    BOOL m_windowLayoutChanged = FALSE;
    // The walk through the object search's hits: the page (index in the page list) and its
    // hit shown last (-1 before the first), the pages with hits (0: no walk) among the first
    // m_searchPageCount pages searched, and the view that shows the hit's mark.
    int m_searchPage = -1;
    int m_searchHit = -1;
    int m_searchPagesWithHits = 0;
    int m_searchPageCount = 0;
    CKorvolibView* m_pSearchMarkView = nullptr;
    // The page window closed last was maximised: the next one opens maximised.
    BOOL m_lastPageWindowMaximised = TRUE;
    // Maximised page windows take no more than the page area.
    BOOL m_limitPageWindowSize = FALSE;
    // The groups of the loaded graphic library (COneLib, owned).
    CObArray m_libraryList;
    // The page view options of the settings file by position, and the long option that
    // chooses what the status bar describes in run mode.
    static constexpr int kDottedMarks = 0;
    static constexpr int kResizeTogether = 1;
    static constexpr int kScaleSizes = 2;
    static constexpr int kThickMarks = 3;
    static constexpr int kDescribeClickedOption = 10;

    // The script editor's frame and its open flag (set by the editor).
    CFrameWnd* m_pEditorFrame = nullptr;
    LONG m_editorOpen = 0;
    // The script editor (MainFrameScriptEditor.cpp): opened on the project's script text (the
    // owner dialog is told when it closes), null when it cannot be made; the open one or null;
    // read-only unless the access level is 0 or 1 outside run mode.
    CEditorFrame* OpenScriptEditor(CWnd* owner);
    CEditorFrame* GetScriptEditor() const;
    void UpdateScriptEditorReadOnly();
    // The editor opened or activated by 1172 or 1199: read-only by the rights, the compile
    // error shown at its position, which is then forgotten.
    void PrepareScriptEditor(CEditorFrame& editor);
    ScriptEditorLink& ScriptLink();

    // The configuration errors of the last check, published while the frame lives.
    CErrArray m_checkErrors;
    CString m_archiveBackupPaths[5];
    CString m_computerName;
    CString m_userName;

    CMenuFrameWnd* m_pMenuFrame = nullptr;
    // The alarm window, made hidden with the main window and destroyed with it.
    CErrorMessWnd* m_pAlarmWindow = nullptr;
    // The OPC server's handler of process variables and what it reads of the program, made
    // and started when the main window is created, stopped and deleted when it is destroyed
    // (MainFrameOpcServer.cpp; the window reaches them through RunServices, which tests
    // replace). The run cycle binds, samples and detaches its items.
    void StartOpcServer();
    void StopOpcServer();
    COpcSHandler* m_pOpcServer = nullptr;
    std::unique_ptr<OpcServerEnvironment> m_pOpcEnvironment;
    // The communication servers known to the program, rebuilt when the settings file is read.
    CServerList m_serverList;
    // Clipboard formats for the DDE code.
    UINT m_ddeInitFormat = 0;
    UINT m_ddeWriteFormat = 0;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerFirstTick = 100;
    static constexpr UINT kTimerPeriod = 15000;
    static constexpr DWORD kLayoutSavePeriod = 300000;
    // Timer 1 has had its first tick and runs at its period.
    BOOL m_timerSteady = FALSE;
    static constexpr DWORD kLogFlushTicks = 20;
    static constexpr const char* kWindowClass = "KorvoWndClass";

    // ---- The report generator's window (ReportWindowLink.cpp)
    static constexpr UINT kCmdReportWindow = 1184;
    // Where command 1184's rule found the report generator's window last (asked in idle time,
    // at most once a second).
    mutable CReportWindowLink m_reportWindow;
    // Command 1184: the report generator's window comes to the front.
    void OnReportWindow();

    // ---- The trend graph windows and their settings sheet (TrendGraphList.cpp)
    // Appends a window's definition (owned from here) and restarts the run cycle's graph
    // progress; RemoveGraph deletes the definition of a window id, and the last one removed
    // sets the window counter back to 0.
    void AddGraph(std::unique_ptr<CTrendGraphDefinition> graph);
    void RemoveGraph(UINT id);
    int GetGraphCount() const { return static_cast<int>(m_graphs.size()); }
    CTrendGraphDefinition* GetGraph(int index) const;
    // Run stop: every trend graph window closes.
    void CloseGraphWindows();
    // Command 1144: the settings sheet that opens new trend graph windows.
    void OnTrendGraph();
    // The trend graph windows' way to the frame, with the current graph settings.
    CMainFrameTrendGraphHost& GetTrendGraphHost() { return m_trendGraphHost; }
    // Each new trend graph window increments it and shows the number in its caption.
    WORD m_graphWindowCounter = 0;
    // Set by command 1144 before the sheet is made and while it is open.
    BOOL m_graphSheetOpen = FALSE;

    // ---- The pages as the system variables reach them (MainFramePageNavigator.cpp),
    // installed in the state block while the frame lives.
    CMainFramePageNavigator m_pageNavigator{*this};

    // ---- The project's companion files and its database binding (MainFrameProjectCommands.cpp)
    // Command 1140: a system description file replaces the stations (the imported-description
    // flag is set); 1161 writes the system description file.
    void OnLoadSystemFile();
    void OnSaveSystemFile();
    // Command 1160: a data file gives its values to the variables; 1162 writes the data file
    // without asking.
    void OnLoadDataFile();
    void OnWriteDataFileNow();
    // Command 1237: a project version of the configuration database replaces the project;
    // 1242 ends the project's binding to the database.
    void OnOpenDatabaseVersion();
    void OnEndDatabaseBinding();
    // Command 57648: the page list dialog (PageListDialogs.cpp); its working copies replace the
    // project's page lists after OK or Close, and the pages chosen with OK open.
    void OnPageList();
    void InstallPageLists(CKorvolibDoc& document, PageListRequest& request);

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    // The settings file records the state the program closes in (project, run mode).
    void OnClose();
    // The session ends (the process was told to end): what closing records is recorded and
    // the program ends, without a question and without saving the project.
    LRESULT OnEndSession(WPARAM ending, LPARAM lParam);
    BOOL m_endSessionWaiting = FALSE; // told to end while a run start or stop pumped messages
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnWindowPosChanged(WINDOWPOS* windowPos);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    // The session may end only when the window really closed.
    BOOL OnQueryEndSession();
    // Below the right to arrange the main window only closing (under its own rule), scrolling
    // and the menu keys and the monitor's power command are carried out.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnQueryNewPalette();
    void OnPaletteChanged(CWnd* focusWindow);
    void OnEnterIdle(UINT reason, CWnd* who);
    // Commands 1116 (log-in) and 1165 (access rights).
    void OnLogIn();
    // The status bar's level pane: the name of the current access level, so that everyone
    // sees who is logged in ("Level n" for a group without a name).
    CString LevelPaneText() const;
    void OnUpdateLevelPane(CCmdUI* cmdUI);
    void OnAccessRights();
    // Command 1142 shows the alarm window again.
    void OnAlarmWindow();
    // Stations and process variables: the station sheet on copies of the project's stations;
    // OK installs them (MainFrameStationLink.cpp).
    void OnConfigStations();
    // ---- The command rules as the frame applies them (MainFrameCommands.cpp)
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Enables, checks and greys submenu entries by the rule table.
    void OnUpdateFrameCommand(CCmdUI* cmdUI);
    void OnCloseAllPages();
    // Commands 59392, 1130 and 59393 show or hide their bar and keep the switch.
    BOOL OnBarCommand(UINT id);
    void OnLogWindow();
    // Command 1164: asks 10109, Yes writes the data file of the variables.
    void OnWriteDataFile();
    // Command 2221: asks 10107 after an older project file was read; Yes saves the project.
    void OnAskSaveNewFormat();
    // Command 1152 and what it posts when the scripts do not compile (1199).
    void OnCheckConfiguration();
    void OnShowScriptError();
    // Command 1172: the script module list or the script editor.
    void OnScriptModules();
    // The dialog commands, and the effects of their OK.
    void OnDialogCommand(UINT id);

public:
    // The graphic library (MainFrameLibrary.cpp). LoadLibraryFile reads the file of
    // m_graphicLibraryPath into m_libraryList (silently at start); with ask a file dialog
    // chooses the file first, and after a load the item dialog and the settings file follow.
    // InsertLibraryItem (command 1105) lets the user pick an item and inserts it into the active
    // page window. Both do nothing on a project bound to the configuration database without
    // its screens lock.
    void LoadLibraryFile(BOOL ask);
    void InsertLibraryItem();
    // The item chosen last in the item dialog, which opens on it again; -1 after a load.
    int m_lastLibrary = -1;
    int m_lastLibraryItem = -1;

protected:
    // The archive database settings sheet over the project's archive settings; OK writes them back.
    void EditArchiveSettings(CKorvolibDoc& document);
    // Commands 1157 and 1134: the shift calendar (shown only when it could load or make its
    // calendar) and the week templates, over the program folder's files; IDOK or IDCANCEL.
    int RunShiftDialog(UINT id);

public:
    // ---- The recipe catalogue's commands (MainFrameRecipeCommands.cpp)
    // Commands 1196 and 1141: the project list or the recipe list edited on a deep copy; OK
    // installs the copy, makes no entry current and writes receipt.dat and the settings file.
    void EditProjectList();
    void EditRecipeList();
    // The data file commands while the catalogue is the source of files: 1160 loads the data
    // file of a variant chosen in the recipe list; 1162 and 1164 write the values into the
    // data file of a variant chosen (or made) there, and the edited list is installed and
    // written. TRUE when the file was read (written).
    BOOL LoadValuesFromRecipe(CKorvolibDoc& document);
    BOOL SaveValuesToRecipe(CKorvolibDoc& document);
    // The project list in its choose mode: TRUE on OK with the chosen project entry and the
    // running index of a chosen variant (else -1).
    BOOL ChooseProjectFromList(int& projectIndex, int& variantIndex);
    // Whether new variants get automatic data file names.
    BOOL UsesAutomaticDataFileNames() const;

protected:
    // The program option sheet over a copy of the options; OK takes it back (MainFrameOptions.cpp).
    void OnProgramOptions();
    // Commands 1158 and 1159: the report print sheet in print or preview mode.
    void OnReportSheet(UINT id);
    // Commands 1150 and 1151: the folders and the time slices, written to the registry after OK.
    void RunSettingsDialog(UINT id);
    // Command 1173: the project's read-back and cycle-raster options; IDOK after their copy.
    int RunScriptOptions();
    // The event definitions dialog over the project's two lists, which its OK replaces.
    int RunEventSettings();
    // The editor options dialog over the page view options; IDOK when they were taken.
    int RunEditorOptions();
    // Command 1167: the project's default event sounds; IDOK after their copy replaced the list.
    int RunDefaultSounds();

public:
    // The program options as the option sheet edits them, from the settings file's values, the
    // shared state, the registry settings and the project's group names; and back.
    CMainOptions GetMainOptions() const;
    void SetMainOptions(const CMainOptions& options);
    // The options the project's companion files follow: the work list is written only while its
    // option is on; the data file keeps foreign entries while that option is on.
    void ApplyProjectFileOptions();

protected:
    // Command 2223, posted once after a layout restore: the three tool bars are repainted.
    void OnRepaintBars();
    // Commands 1197 and 1198: the project's script text from and to a text file.
    void OnImportScriptText();
    void OnExportScriptText();
    // Command 1163: the project's report document, chosen in a file dialog.
    void OnChooseReportDocument();
    // Command 1168: the operator's text goes into the day archive file and, when the options
    // say so, out as an event line (MainFrameDayFile.cpp).
    void OnOperatorText();
    // Command 1155: every disconnected station's client tries again at once.
    void OnReconnectStations();
    // 0 while no command is tracked, else the tracked command + 0x20000.
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    // Command 282: opens or activates page m_pageIndex within m_maxPageWindows windows.
    void OnOpenPage();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<MainFrameScriptLink> m_scriptLink;
    // Closing with locks held asks whether to save into the database first: FALSE on Cancel.
    // Closing's record of the state the program ends in: run mode stopped (the settings file
    // still says it was on, so that the next start starts it again), the settings file and
    // the work layout written. The script editor is closed first.
    void RecordStateForEnd(CKorvolibDoc* document);
    BOOL EndDatabaseBindingForClose(CKorvolibDoc& document);
    static CKorvolibView* FindPageView(CKorvolibDoc& document, int page);
    // The new page window takes its page's window-state record (show state, placement, zoom
    // and scroll) and the record the window's placement.
    void PlaceNewPageWindow(CKorvolibDoc& document, CKorvolibView& view);
    BOOL HasOpenGraphWindows() const;
    // A page window of the saved layout; FALSE when it cannot be made.
    BOOL OpenPageWindowForRestore(CKorvolibDoc& document, int page);
    // The search's current hit: its page's window opens or comes up and marks it.
    void ShowSearchHit();
    // The mark ends; with the walk, commands 1223 and 1225 have nothing to walk.
    void EndSearchMark();
    void EndSearchWalk();
    CKorvolibDoc* GetRunDocument() const;
    // The run start's restore of the pages' run-time state and the archived values; when
    // given, `restoredTimes` gets the time of the record behind each value read back.
    void DearchiveAtRunStart(CProjectContent& content, std::map<CPMaker*, LONGLONG>* restoredTimes = nullptr);
    BOOL DeadlinePassed(DWORD deadline) const;
    void RunSlice();
    void SetRunSecond(DWORD second, int milliseconds);
    void StartCycle();
    void RunScanState(DWORD deadline);
    void FinishScan();
    void PrepareRedrawGeometry(CKorvolibView* view, RedrawGeometry& geometry);
    BOOL ToBufferRect(RECT rect, const RedrawGeometry& geometry, RECT& pixels) const;
    void TestRedrawItem(COnePage& page, COneItem& item, const RedrawGeometry& geometry);
    void DrawRedrawItem(COnePage& page, COneItem& item, const RedrawGeometry& geometry);
    void CopyPageToScreen(COnePage& page, CKorvolibView& view, const RedrawGeometry& geometry);
    void FinishRedrawPage(COnePage& page, CKorvolibView* view, const RedrawGeometry& geometry);
    void RunRedrawState(DWORD deadline);
    void EnterStateAfterRedraw();
    void RunGraphState(DWORD deadline);
    void RunEventState(DWORD deadline);
    void MarkGroup(CPMaker& variable);
    void RunArchiveState(DWORD deadline);
    void ArchiveOneVariable(CPMaker& variable, int index, BOOL full, BOOL groupFirst);
    void ChangeDay();
    void RunEndState(DWORD deadline);
    void ArmAutoPrint();
    void PrintAutoReports();
    DayFileRunContext RunContext() const;
    CString DayFileFolder() const;
    CString DayFilePath() const;
    // Run start and stop. The start's phases, in the order StartRun runs them; those that
    // can refuse the start end it themselves (EndRefusedStart) and answer FALSE.
    void StartRun(CKorvolibDoc& document);
    void BeginRunStart(CKorvolibDoc& document);
    BOOL CheckForRun(CKorvolibDoc& document);
    void ResetForRun(CKorvolibDoc& document);
    BOOL WaitOutCancelWindow(CKorvolibDoc& document, DWORD startTick);
    void RestoreArchivedValues(CKorvolibDoc& document, std::map<CPMaker*, LONGLONG>& restoredTimes);
    void ArmRun(CKorvolibDoc& document, const std::map<CPMaker*, LONGLONG>& restoredTimes);
    void FinishRunStart(CKorvolibDoc& document);
    void StopRun(CKorvolibDoc* document);
    void EndRefusedStart(CKorvolibDoc* document, int logField);
    void PrepareArchiving(CKorvolibDoc& document);
    // Makes the archive folder when it is missing; FALSE (logged with the folder and the
    // reason) when it cannot be made.
    BOOL MakeArchiveFolder();
    int CountServersForStop(CKorvolibDoc* document);
    void DeleteRunMessages(CKorvolibDoc& document);
    // The page template's run-mode menu (TRUE) or the edit-mode one.
    void SwitchMenu(BOOL runMode);
    // The run's communication objects and the archive writer, when the frame goes in run mode.
    void ReleaseRunObjects();
    // The page the run cycle is redrawing, else null.
    COnePage* RedrawPage() const;
    void ResetRedrawRegion(int left, int top, int right, int bottom);
    BOOL CreateBars();
    void RealizeAppPalette(BOOL background);
    // The printer queue of the project's printer settings, for the online printing of events.
    CString ProjectPrinterQueue() const;

    CMainFrameAlarmServices m_alarmServices{*this};
    // The day archive file, installed as the run cycle's recorder while the frame lives
    // (MainFrameDayFile.cpp).
    void InstallDayFileRecorder();
    std::unique_ptr<DayFileDocument> m_dayFileDocument;
    std::unique_ptr<CArchiveDayFileRecorder> m_dayFileRecorder;
    CMainFrameStationLink m_stationSheetLink{*this};
    // The event definitions dialog's way to the project and the exchange gateway.
    CMainFrameEventLink m_eventSettingLink{this};
    // The archive retrieval, installed as the graphs' retrieval while the frame lives.
    CMainFrameRetrievalLink m_retrievalLink{*this};
    // The trend graph windows' and their sheet's way to the frame, installed while it lives.
    CMainFrameTrendGraphHost m_trendGraphHost{*this};
    // The open trend graph windows' definitions, in the order they opened.
    std::vector<std::unique_ptr<CTrendGraphDefinition>> m_graphs;
    void RestartGraphState();
    // The project's variables for the DDE server (MainFrameDdeLink.cpp).
    CMainFrameDdeLink m_ddeLink{*this};
    // Set while the main window is kept maximised for want of the right to arrange it.
    BOOL m_keepMaximised = FALSE;
    BOOL m_maximising = FALSE;
    CPMakerCalendarDlg* m_pScheduleDialog = nullptr;
    CInputOverviewDlg* m_pInputOverview = nullptr;
};

// The main frame while it lives, else null.
CMainFrame* GetMainFrame();
// Set when the main window is destroyed, cleared when one is created.
BOOL IsMainFrameDestroyed();
void SetMainFrameDestroyed(BOOL destroyed);
