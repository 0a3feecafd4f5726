// CMainFrame: the main window (an MDI frame of class "KorvoWndClass") and the program's
// central state object: the registry settings (folders, timing, log sizes), the settings
// file's values (options, access control, recipe selection), the shared run and access state
// with the rights predicates, the program log, the event output, the recipe lists, the tool
// bars and the status bar, the off-screen drawing surfaces, timer 1 and the menu frame of
// full-screen run mode. One process-wide pointer reaches it while it lives.
#pragma once

#include "korvo/app/CofSettings.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/events/EventOutput.h"
#include "korvo/events/LoginThrottle.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/ServerList.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/Yield.h"

#include "platform/ui/DC.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

class CLoginResult;
class CMainFrame;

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
                   public YieldWindowRules
{
    DECLARE_DYNAMIC(CMainFrame)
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
    // The object search of the shell's find commands.
    void FindObjects(int kind, int mode, const CString& name);
    // One time slice of the run cycle (command 2220 and the idle driver).
    void OnRunCycle();
    // The open project's workstation layout, written without force (timer 1 every 5 minutes).
    void SaveWorkLayout();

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

    // Wrong passwords in a row and the lock they earn, for the whole run of the program.
    CLoginThrottle m_loginThrottle;

    // ---- members the other parts read

    CProgramLog m_programLog;
    CToolBar m_wndToolBar;    // 0xE800, the standard bar
    CToolBar m_wndArrangeBar; // 1130, the second bar
    CToolBar m_wndRunBar;     // 1149, the third bar
    CStatusBar m_wndStatusBar;
    LONG m_barVisible[3] = {1, 1, 1}; // standard, second, third

    LONG m_runCycleState = 0;
    LONG m_fullScreen = 0;
    DWORD m_startTick = 0;  // at window creation
    LONG m_runSeconds = 0;
    DWORD m_lastLayoutSave = 0; // tick count of the last periodic layout save

    // Keyboard auto-repeat of operator controls, ms.
    DWORD m_keyRepeatDelay = 500;
    DWORD m_keyRepeatInterval = 100;

    // Off-screen drawing of the pages: a screen-compatible context and one that holds a
    // screen-sized bitmap, and two 1x1 regions.
    CDC m_memoryDC;
    // The region a page view is painting, while it paints (the view sets and clears it).
    CRgn* m_pPaintClipRegion = nullptr;
    CDC m_offscreenDC;
    CBitmap m_offscreenBitmap;
    CRgn m_regions[2];

    // The script editor's frame and its open flag (set by the editor).
    CFrameWnd* m_pEditorFrame = nullptr;
    LONG m_editorOpen = 0;

    CString m_archiveBackupPaths[5];
    CString m_computerName;
    CString m_userName;

    CMenuFrameWnd* m_pMenuFrame = nullptr;
    // The communication servers known to the program, rebuilt when the settings file is read.
    CServerList m_serverList;
    // Clipboard formats for the DDE code.
    UINT m_ddeInitFormat = 0;
    UINT m_ddeWriteFormat = 0;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 100;
    static constexpr DWORD kLayoutSavePeriod = 300000;
    static constexpr DWORD kLogFlushTicks = 20;
    static constexpr const char* kWindowClass = "KorvoWndClass";

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    // The settings file records the state the program closes in (project, run mode).
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    // Below the right to arrange the main window only closing (under its own rule), scrolling
    // and the menu keys and the monitor's power command are carried out.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnQueryNewPalette();
    void OnPaletteChanged(CWnd* focusWindow);
    void OnRunStartStop();
    void OnEnterIdle(UINT reason, CWnd* who);
    // Commands 1116 (log-in) and 1165 (access rights).
    void OnLogIn();
    void OnUpdateLogIn(CCmdUI* cmdUI);
    void OnAccessRights();
    void OnUpdateAccessRights(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();
    void RealizeAppPalette(BOOL background);
    // The printer queue of the project's printer settings, for the online printing of events.
    CString ProjectPrinterQueue() const;

    // Set while the main window is kept maximised for want of the right to arrange it.
    BOOL m_keepMaximised = FALSE;
    BOOL m_maximising = FALSE;
};

// The main frame while it lives, else null.
CMainFrame* GetMainFrame();
