// The run sequence of a command-line run (commands 197 to 220), its end, the progress of the
// evaluation with its message pump, and printing's abort procedure.
#include "korvorep/shell/MainFrame.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/shell/FrameEvaluation.h"
#include "korvorep/shell/ReportApp.h"
#include "korvorep/shell/ShellSeams.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTime.h"
#include "korvo/util/Yield.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
// A command-line run moves forward through posted commands and idle time: opening the listed
// reports posts the preparation command, a successful Prepare sets m_bRunActive, and
// EvaluationStep passes control to the engine while that flag stands. The progress code pumps
// messages during the evaluation and turns a close request for the main window into
// m_bRunCancelled, which UpdateRunProgress reports to its caller. EndRun stops the stepping and
// posts the close of the window. Printing keeps separate state: StartPrintAbort must set the
// deadline and the abort flag before PrintAbortProc is polled.
constexpr DWORD kProgressDatePeriod = 300;
constexpr DWORD kSecondsPerDay = 86400;

// The item types whose results a repeated evaluation forgets.
bool ForgetsResults(int type)
{
    return type == 2007 || type == 2011 || type == 2012 || type == 2017;
}
} // namespace

// With a messageId of 0 the run ends without a message and is not marked as failed. The active
// flag is cleared before the box opens, because the box dispatches messages and a step command
// arriving then must find the run inactive.
void CMainFrame::EndRun(UINT messageId)
{
    m_bRunActive = FALSE;
    if (messageId != 0)
    {
        NoteRunFailed();
        AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
    }
    // Set before the post, so that it is already in place when WM_CLOSE is handled.
    m_bClosingByProgram = TRUE;
    if (::IsWindow(m_hWnd))
        PostMessage(WM_CLOSE, 0, 0);
}

// The mark outlives the frame: it sits in the application object, and ExitInstance turns it into
// exit code 1.
void CMainFrame::NoteRunFailed()
{
    if (CReportApp* app = CReportApp::GetApp())
        app->m_bRunFailed = TRUE;
}

void CMainFrame::OnHideBars()
{
    ShowControlBar(&m_wndToolBar, FALSE, FALSE);
    ShowControlBar(&m_wndSecondBar, FALSE, FALSE);
    ShowControlBar(&m_wndStatusBar, FALSE, FALSE);
    RecalcLayout();
}

// InitInstance posts this command after it has marked the failure and shown the message itself, so
// neither is repeated here.
void CMainFrame::OnCloseRun()
{
    m_bClosingByProgram = TRUE;
    PostMessage(WM_CLOSE, 0, 0);
}

void CMainFrame::OnOpenListedReports()
{
    CloseReportWindows();
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
    {
        EndRun(IDP_REP_CANNOT_OPEN_REPORT);
        return;
    }
    // An empty list with m_bBadReportNumber set passes on to the check below. If the only number
    // given was 70000, the user is told that the report was not found, not that none was listed.
    if (m_commandLineReports.empty() && !m_bBadReportNumber)
    {
        EndRun(IDP_REP_NO_REPORTS_LISTED);
        return;
    }
    if (!document->CheckBands(FALSE))
    {
        EndRun(IDP_REP_LAYOUT_CHECK_FAILED);
        return;
    }
    const int reports = document->GetReportCount();
    // Report numbers count from zero: with 3 reports, 0 to 2 pass and 3 fails. A list longer than
    // the document's reports fails too, so 0, 1, 0 is refused for a document of two.
    const bool missing = m_bBadReportNumber || static_cast<int>(m_commandLineReports.size()) > reports ||
                         std::any_of(m_commandLineReports.begin(), m_commandLineReports.end(),
                                     [&](WORD n) { return n >= reports; });
    if (missing)
    {
        EndRun(IDP_REP_REPORT_NOT_FOUND);
        return;
    }
    m_bRunSequence = TRUE;
    // Last to first, so that the first listed report's window ends on top.
    for (auto it = m_commandLineReports.rbegin(); it != m_commandLineReports.rend(); ++it)
    {
        if (!CreateReportWindow(*it))
        {
            AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
            EndRun();
            return;
        }
    }
    document->BuildGroups();
    if (!document->CheckGroups(FALSE))
    {
        EndRun(IDP_REP_GROUP_CHECK_FAILED);
        return;
    }
    // Bottom first, so that the window on top is maximised last and stays there.
    const std::vector<CMDIChildWnd*> windows = ReportWindowsTopmostFirst();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    {
        (*it)->MoveWindow(0, 0, 300, 200);
        MDIMaximize(*it);
    }
    // Posted, so that this command returns before the preparation starts.
    PostMessage(WM_COMMAND, ID_REP_PREPARE_EVALUATION, 0);
}

// The installed engine is looked up on each call and takes precedence over the frame's own. The
// fallback is created on first use and stays owned by m_pEvaluation, so callers must not delete
// the result.
ReportEngine* CMainFrame::GetEngine()
{
    if (ReportEngine* installed = CSeam<ReportEngine>::Get())
        return installed;
    if (!m_pEvaluation)
        m_pEvaluation = std::make_unique<CFrameEvaluation>(*this);
    return m_pEvaluation.get();
}

void CMainFrame::OnPrepareEvaluation()
{
    ReportEngine* engine = GetEngine();
    if (!engine)
    {
        m_programLog.m_logError.AddError(
            "The evaluation of reports is not part of this program: the run ends.");
        EndRun(IDP_REP_NO_ENGINE);
        return;
    }
    // Cleared before Prepare, so that a close request arriving during the preparation is not wiped
    // out afterwards.
    m_bRunCancelled = FALSE;
    if (engine->Prepare(*this))
        m_bRunActive = TRUE;
}

void CMainFrame::EvaluationStep()
{
    ReportEngine* engine = GetEngine();
    if (!m_bRunActive || !engine)
        return;
    engine->Step(*this);
}

void CMainFrame::OnEvaluationStepCommand()
{
    EvaluationStep();
}

// Starts again through Restart, without another Prepare. Output pages are replaced for all report
// views, but results are cleared only in enabled reports and only for the item types that
// ForgetsResults accepts.
void CMainFrame::OnRepeatEvaluation()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
    {
        for (ReportViewLink* view : document->GetReportViews())
            view->ReplaceOutputPages();
        for (COneReport* report : document->m_reports)
        {
            if (!report->m_bEnabled)
                continue;
            for (CKisRect* item : report->m_items)
            {
                if (ForgetsResults(item->GetTypeId()))
                    item->ClearResults();
            }
        }
    }
    // Set before Restart: if the engine ends the run from inside that call, the flag stays
    // cleared.
    m_bRunActive = TRUE;
    if (ReportEngine* engine = GetEngine())
        engine->Restart(*this);
}

// ---- progress

BOOL CMainFrame::StartProgress()
{
    m_pProgress = std::make_unique<CYield>(this, TRUE, TRUE);
    // A progress object that did not open is dropped at once. UpdateRunProgress takes a null
    // m_pProgress as "no progress window" and not as a cancellation.
    if (!m_pProgress->m_open)
    {
        m_pProgress.reset();
        return FALSE;
    }
    if (m_pProgress->m_pDialog && ::IsWindow(m_pProgress->m_pDialog->m_hWnd))
        m_pProgress->m_pDialog->SetWindowText(m_strProgressCaption);
    // Zero makes the first dated text appear at once, and the empty date string forces the date to
    // be formatted anew.
    m_nextProgressTime = 0;
    m_progressDayEnd = 0;
    m_progressDate.Empty();
    return TRUE;
}

void CMainFrame::StopProgress()
{
    m_pProgress.reset();
}

// Empties the queue without waiting for new messages. It can return early with messages still
// queued, after a quit or a close of the main window.
void CMainFrame::PumpUntilMainClose(CYield& progress)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // PM_REMOVE has already taken the quit message out, so it is posted again with its exit
        // code for the outer message loop.
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd)
        {
            // The close request ends the run; the run's end closes the program.
            m_bRunCancelled = TRUE;
            progress.m_open = FALSE;
            return;
        }
        // The dialog is tested again for each message, since a dispatched one may have closed it.
        // A message the dialog has handled must not be dispatched a second time.
        if (progress.m_open && progress.m_pDialog && ::IsWindow(progress.m_pDialog->m_hWnd) &&
            progress.m_pDialog->IsDialogMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

void CMainFrame::SetProgressText(CYield& progress, const char* text)
{
    if (progress.m_open && progress.m_pDialog && ::IsWindow(progress.m_pDialog->m_hWnd))
        progress.m_pDialog->SetDlgItemText(IDC_REP_PROGRESS_TEXT, text ? text : "");
}

// Pumps first, so that the returned tick and the text come after any user action. FALSE tells the
// caller to stop: the run was cancelled or the progress window closed.
BOOL CMainFrame::UpdateRunProgress(DWORD& tick, const char* text, BOOL withTime, DWORD recordTime)
{
    CYield* progress = m_pProgress.get();
    if (progress)
        PumpUntilMainClose(*progress);
    tick = ::GetTickCount();
    if (progress && text && *text)
    {
        if (!withTime)
            SetProgressText(*progress, text);
        else if (recordTime > m_nextProgressTime)
        {
            // Limits updates by record time, in seconds: a record at 1000 is shown and sets the
            // limit to 1300, so records up to 1300 leave the text alone and 1301 changes it.
            m_nextProgressTime = recordTime + kProgressDatePeriod;
            const CLocaleTime when(static_cast<LONGLONG>(recordTime));
            if (m_progressDate.IsEmpty() || recordTime > m_progressDayEnd)
            {
                m_progressDate = when.FormatShortDate();
                const CTime midnight(when.GetYear(), when.GetMonth(), when.GetDay(), 0, 0, 0);
                // The last second of the day: for midnight M this is M + 86399, so the date text
                // is reused until a record reaches M + 86400.
                m_progressDayEnd = static_cast<DWORD>(midnight.GetTime() + kSecondsPerDay - 1);
            }
            CString shown(text);
            shown += " " + m_progressDate + " " + when.FormatTime(TRUE, TRUE, FALSE, FALSE);
            SetProgressText(*progress, shown);
        }
    }
    return !m_bRunCancelled && (!progress || progress->m_open);
}

// ---- printing's abort procedure

void CMainFrame::StartPrintAbort()
{
    m_bUserAbort = FALSE;
    // The first pump falls due one time slice after printing starts.
    m_nextPump = ::GetTickCount() + m_nTimeSlice;
}

BOOL CMainFrame::PrintAbortProc()
{
    const DWORD now = ::GetTickCount();
    // The signed difference survives the wrap of the tick count: with a deadline of 0xFFFFFFF0 and
    // a current tick of 0x10 it is 32, hence due.
    if (static_cast<LONG>(now - m_nextPump) >= 0)
    {
        m_nextPump = now + m_nTimeSlice;
        MSG msg;
        // The message is only looked at here; PumpMessage removes and dispatches it. The abort
        // flag is tested before each message, so an abort leaves the rest queued.
        while (!m_bUserAbort && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (!AfxGetApp() || !AfxGetApp()->PumpMessage())
            {
                ::PostQuitMessage(0);
                return FALSE;
            }
        }
    }
    return !m_bUserAbort;
}
