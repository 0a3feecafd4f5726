// CMainFrame: the report generator's main window, an MDI frame of class "KorvoRepWndClass"
// whose children each show one report of the report document. Interactively it is the
// report designer's workspace (bars, item chooser, window layout kept in the document, report
// check, option dialogs); in a command-line run it carries out the run sequence of posted
// commands (197 bars hidden, 198 reports opened, 200 the evaluation prepared, its steps in
// idle time, print or preview, then 220 again or the end of the program). It holds the main
// window's variable lists and answers the document's and the items' questions (the core's
// shell link).
#pragma once

#include "korvorep/core/ReportState.h"
#include "korvorep/view/LayoutFrameLink.h"

#include "korvo/util/ProgramLog.h"

#include "platform/ui/DC.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <memory>
#include <vector>

class CFrameEvaluation;
class CItemChooserWnd;
class CReportListDlg;
class CKorvolibDoc;
class CMDIChildWnd;
class CReportCheckDlg;
class CYield;
class ReportEngine;

class CMainFrame : public CMDIFrameWnd, public ReportShellLink, public LayoutFrameLink
{
    DECLARE_DYNAMIC(CMainFrame)
public:
    // commandLineRun: the frame of a command-line run (its bar, its window-control switch).
    CMainFrame(BOOL commandLineRun = FALSE, BOOL windowControl = TRUE);
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The one report document, or null.
    CKorvolibDoc* GetReportDocument() const;

    // ---- the run

    // Ends the run: the message (exclamation) where one is given, closing by program, a
    // close request.
    void EndRun(UINT messageId = 0);
    // The run ended with an error: the program's exit status tells it.
    void NoteRunFailed();
    // One evaluation step of the engine while the run is active (idle time, command 202).
    void EvaluationStep();
    // A run's progress dialog with the progress caption; FALSE when it cannot be shown.
    BOOL StartProgress();
    void StopProgress();
    CYield* GetProgress() const { return m_pProgress.get(); }
    // Delivers what waits; a close request of the main window stops the pump and cancels the
    // run. Other messages go to the progress dialog while it is shown.
    void PumpUntilMainClose(CYield& progress);
    void SetProgressText(CYield& progress, const char* text);
    // Pumps, keeps the tick count, shows the text (with the record's date and time at most
    // every 300 seconds of record time); FALSE once the run was cancelled.
    BOOL UpdateRunProgress(DWORD& tick, const char* text, BOOL withTime, DWORD recordTime);
    // Printing's abort procedure: pumps at most once per time slice; FALSE once cancelled.
    BOOL PrintAbortProc() override;
    void StartPrintAbort() override;
    void SetUserAbort() override { m_bUserAbort = TRUE; }
    // The second tool bar shows only while wanted, asked for and interactive.
    void ShowSecondToolBar(BOOL show) override;

    // ---- the window layout

    // The report windows of the document, topmost first; the layout records the first eight.
    std::vector<CMDIChildWnd*> ReportWindowsTopmostFirst() const;
    void RestoreWindowLayout();
    void CloseReportWindows();
    // A window on the report (its number becomes the next view's); null when it cannot be made.
    CMDIChildWnd* CreateReportWindow(int report);

    // ---- the core's shell link

    BOOL IsCommandLineRun() const override { return m_bCommandLineRun; }
    const std::vector<WORD>& GetCommandLineReports() const override { return m_commandLineReports; }
    BOOL GetKeepLayout() const override { return m_nKeepLayout != 0; }
    BOOL IsClosingByProgram() const override { return m_bClosingByProgram; }
    void PostFrameCommand(UINT id) override;
    int GetScreenPixelsPerInch(BOOL vertical) const override;
    CDC* GetBitmapMemoryDC() override { return m_memoryDC[0].GetSafeHdc() ? &m_memoryDC[0] : nullptr; }
    CDC* GetSecondMemoryDC() override { return m_memoryDC[1].GetSafeHdc() ? &m_memoryDC[1] : nullptr; }
    void CaptureWindowLayout(CKorvolibDoc& document) override;
    CReportVariables& GetVariables() override { return m_variables; }

    // ---- the layout view's link

    BOOL IsRunMode() const override { return m_bRunSequence; }
    int GetRunReport() const override { return m_nNextViewReport; }
    BOOL IsUnattendedRun() const override;
    BOOL IsSystemCommandAllowed() const override { return m_bWindowControl; }
    DWORD GetTimeSlice() const override { return m_nTimeSlice; }
    void SetClosingByProgram() override { m_bClosingByProgram = TRUE; }
    void SetPaneText(UINT pane, const char* text) override;
    void GetEditorOptions(LONG options[4]) const override;
    void RegisterView(CFrameWnd* frame, CView* view) override;
    UINT GetPreviewPages() const override { return 1; }
    CString GetProgramFolder() const override { return m_strProgramFolder; }
    BOOL IsMainProgramRunning() const override;
    BOOL ActivateMainProgram() override;

    // ---- settings file

    BOOL ReadSettings();
    void WriteSettings();

    // ---- members

    CToolBar m_wndToolBar;     // 59392
    CToolBar m_wndSecondBar;   // 1130
    CStatusBar m_wndStatusBar; // 59393
    CDC m_memoryDC[2];
    CReportVariables m_variables;
    CProgramLog m_programLog;
    // Tool bar shown, second tool bar wanted, status bar shown.
    LONG m_barSwitches[3] = {1, 1, 1};
    CString m_strLastReport;
    LONG m_nKeepLayout = 1;
    LONG m_editorOptions[4] = {1, 1, 1, 0};
    int m_nNextViewReport = 0;
    BOOL m_bRunSequence = FALSE;
    BOOL m_bRunActive = FALSE;
    BOOL m_bRunCancelled = FALSE;
    BOOL m_bClosingByProgram = FALSE;
    DWORD m_nTimeSlice = 100;
    CString m_strProgressCaption;
    BOOL m_bWindowControl = TRUE;
    BOOL m_bCommandLineRun = FALSE;
    std::vector<WORD> m_commandLineReports;
    // The list of reports held a number no report can have.
    BOOL m_bBadReportNumber = FALSE;
    // The system description is read as soon as the document is there.
    BOOL m_bSystemDescriptionPending = FALSE;
    // The program folder ("korvorep.cof" lies there).
    CString m_strProgramFolder;
    // Printing: the user-abort flag and the next pump time.
    BOOL m_bUserAbort = FALSE;
    DWORD m_nextPump = 0;

    static constexpr const char* kWindowClass = "KorvoRepWndClass";
    static constexpr const char* kMainProgramWindowClass = "KorvoWndClass";
    static constexpr UINT_PTR kTimerId = 1;

    // ---- handlers (public for the item chooser and the tests)

    void OnHideBars();
    void OnOpenListedReports();
    void OnCloseRun();
    void OnPrepareEvaluation();
    void OnEvaluationStepCommand();
    void OnRepeatEvaluation();
    void OnReadSystemDescription();
    void ReadSystemDescriptionNow();
    void OnApplyLayout();
    void OnOfferSaveConverted();
    void OnCloseWindows();
    void OnChooseItem(UINT id);
    void OnChooseSystemDescription();
    void OnWindowOptions();
    void OnEditorOptions();
    void OnReportCheck();
    void OnVariableValidity();
    // Command 1152: the document's archive database settings.
    void OnArchiveDatabase();
    // Command 57648: the report list; its result applied.
    void OnReportList();
    void ApplyReportList(CReportListDlg& dialog, BOOL open);
    BOOL OnToggleBar(UINT id);

    // The item chooser and the report check's window while they are open, else null.
    CItemChooserWnd* GetItemChooser() const { return m_pItemChooser; }
    CReportCheckDlg* GetCheckDialog() const { return m_pCheckDialog; }

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnEnterIdle(UINT reason, CWnd* who);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);

    void OnUpdateAlways(CCmdUI* cmdUI);
    void OnUpdateNever(CCmdUI* cmdUI);
    void OnUpdateSave(CCmdUI* cmdUI);
    void OnUpdateDocumentOpen(CCmdUI* cmdUI);
    void OnUpdateRestoreLayout(CCmdUI* cmdUI);
    void OnUpdateChooser(CCmdUI* cmdUI);
    void OnUpdateReportCheck(CCmdUI* cmdUI);
    void OnUpdateVariableValidity(CCmdUI* cmdUI);
    void OnUpdateBar(CCmdUI* cmdUI);
    void OnUpdatePane(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();
    void ShowBars();
    CReportCheckDlg* m_pCheckDialog = nullptr;
    CItemChooserWnd* m_pItemChooser = nullptr;
    std::unique_ptr<CYield> m_pProgress;
    // The frame's own evaluation engine, used unless another is installed.
    std::unique_ptr<CFrameEvaluation> m_pEvaluation;
    ReportEngine* GetEngine();
    // The next record time at which the progress shows its date and time, and the date text.
    DWORD m_nextProgressTime = 0;
    DWORD m_progressDayEnd = 0;
    CString m_progressDate;
    ReportShellLink* m_previousLink = nullptr;
    LayoutFrameLink* m_previousFrameLink = nullptr;
    CLogErrorArray* m_previousLog = nullptr;
};

// The report generator's main window while it lives, else null.
CMainFrame* GetReportMainFrame();
