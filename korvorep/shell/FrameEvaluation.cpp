// The main frame's side of the evaluation engine.
#include "korvorep/shell/FrameEvaluation.h"

#include "korvorep/core/ReportState.h"

#include "korvorep/shell/MainFrame.h"
#include "korvorep/shell/ReportApp.h"
#include "korvorep/shell/ReportStatements.h"
#include "korvorep/view/KorvolibView.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/Yield.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

// Joins the main frame and the evaluation engine in both directions. The frame's run commands go
// to the engine through Prepare, Step and Restart; the engine gets this object as its host and
// calls back for the document, the command line, the progress display and the end of the run. The
// callbacks act on the frame kept in m_frame, which must outlive this object.
CFrameEvaluation::CFrameEvaluation(CMainFrame& frame) : m_frame(frame), m_engine(*this) {}

BOOL CFrameEvaluation::Prepare(CMainFrame& frame)
{
    // The archive tables are read by the variables of the system description, which a run from
    // the command line has not read otherwise.
    if (GetEvaluationCommand().database && !GetReportVariables().IsConfiguredRead() &&
        frame.GetReportDocument())
        frame.ReadSystemDescriptionNow();
    return m_engine.PrepareEvaluation();
}

void CFrameEvaluation::Step(CMainFrame&)
{
    m_engine.RunEvaluation();
}

void CFrameEvaluation::Restart(CMainFrame&)
{
    m_engine.RestartEvaluation();
}

CKorvolibDoc* CFrameEvaluation::GetEvaluationDocument()
{
    return m_frame.GetReportDocument();
}

// Without an application object the answer is the member m_noCommand, so the reference stays good
// as long as this object.
const ReportCommand& CFrameEvaluation::GetEvaluationCommand() const
{
    const CReportApp* app = CReportApp::GetApp();
    return app ? app->m_commandLine : m_noCommand;
}

void CFrameEvaluation::EndEvaluationRun(UINT messageId)
{
    m_frame.StopProgress();
    m_frame.EndRun(messageId);
}

// The failure is noted before the message box, and the run ends only once the user has closed it.
void CFrameEvaluation::EndEvaluationRunWithText(const char* text)
{
    m_frame.StopProgress();
    m_frame.NoteRunFailed();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    m_frame.EndRun();
}

void CFrameEvaluation::StopEvaluationRun(UINT messageId)
{
    // Cleared first because the message box below runs its own message loop, in which the frame
    // handles further messages.
    m_frame.m_bRunActive = FALSE;
    m_frame.StopProgress();
    // A messageId of 0 stops the run without a message and without noting a failure.
    if (messageId != 0)
    {
        m_frame.NoteRunFailed();
        AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
    }
    // The frame may have been closed while the box was up, hence the test. WM_CLOSE is posted, not
    // sent, so that the engine's call returns before the frame goes.
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.PostMessage(WM_CLOSE, 0, 0);
}

void CFrameEvaluation::SetEvaluationRunActive(BOOL active)
{
    m_frame.m_bRunActive = active;
}

BOOL CFrameEvaluation::StartEvaluationProgress()
{
    // A progress display that is already there is kept and counts as started.
    return m_frame.GetProgress() ? TRUE : m_frame.StartProgress();
}

void CFrameEvaluation::StopEvaluationProgress()
{
    m_frame.StopProgress();
}

BOOL CFrameEvaluation::PumpEvaluation(DWORD& tick, const char* text, BOOL withTime, DWORD recordTime)
{
    return m_frame.UpdateRunProgress(tick, text, withTime, recordTime);
}

DWORD CFrameEvaluation::GetEvaluationTimeSlice() const
{
    return m_frame.m_nTimeSlice;
}

// The report number is set only when the active view is a CKorvolibView. The output may still be
// null then, so the caller must test it.
CReportOutput* CFrameEvaluation::GetActiveOutput(int& report)
{
    CMDIChildWnd* child = m_frame.MDIGetActive();
    auto* view = child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
    if (!view)
        return nullptr;
    report = view->GetReportNumber();
    return view->m_pRunOutput;
}

void CFrameEvaluation::HandOverOutput(BOOL preview)
{
    CMDIChildWnd* child = m_frame.MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    if (!view)
        return;
    if (preview)
        m_frame.ShowWindow(SW_SHOWMAXIMIZED);
    // Posted, so printing or the preview begins after the current call has returned to the message
    // loop.
    view->PostMessage(WM_COMMAND, preview ? ID_FILE_PRINT_PREVIEW : ID_FILE_PRINT, 0);
}

BOOL CFrameEvaluation::ConfirmReportStatements(const CKorvolibDoc& document)
{
    CReportApp* app = CReportApp::GetApp();
    if (!app)
        return FALSE;
    // The leading :: is needed, as this method hides the free function of the same name.
    return ::ConfirmReportStatements(*app, document, app->m_commandLine.unattended, app->m_bRunStatements);
}

void CFrameEvaluation::NoteDataEndsEarly(const CString& dayFile, DWORD lastTime)
{
    CString text = "The day file ends early in a record cut short; the report holds its data up to ";
    text += CTime(static_cast<LONGLONG>(lastTime)).Format("%Y-%m-%d %H:%M:%S");
    text += ": " + DisplayPath(dayFile.View());
    // The log and the frame's message line both get the text; either is skipped when it is not
    // there.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.SetMessageText(text);
}
