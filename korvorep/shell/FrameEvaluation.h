// CFrameEvaluation: the main frame's evaluation engine: it owns the engine, forwards the run
// sequence's commands (200 prepare, the steps, 220 repeat) to it and answers the engine's
// questions from the frame (document, command line, progress and pump, the active view's output,
// the hand-over to printing).
#pragma once

#include "korvorep/engine/EvaluationHost.h"
#include "korvorep/engine/ReportEngine.h"
#include "korvorep/shell/ShellSeams.h"

class CMainFrame;

class CFrameEvaluation : public ReportEngine, public EvaluationHost
{
public:
    explicit CFrameEvaluation(CMainFrame& frame);

    // ---- the run sequence's commands
    BOOL Prepare(CMainFrame& frame) override;
    void Step(CMainFrame& frame) override;
    void Restart(CMainFrame& frame) override;

    // ---- what the engine asks
    CKorvolibDoc* GetEvaluationDocument() override;
    const ReportCommand& GetEvaluationCommand() const override;
    void EndEvaluationRun(UINT messageId) override;
    void EndEvaluationRunWithText(const char* text) override;
    void StopEvaluationRun(UINT messageId) override;
    void SetEvaluationRunActive(BOOL active) override;
    BOOL StartEvaluationProgress() override;
    void StopEvaluationProgress() override;
    BOOL PumpEvaluation(DWORD& tick, const char* text, BOOL withTime, DWORD recordTime) override;
    DWORD GetEvaluationTimeSlice() const override;
    CReportOutput* GetActiveOutput(int& report) override;
    void HandOverOutput(BOOL preview) override;
    void NoteDataEndsEarly(const CString& dayFile, DWORD lastTime) override;
    // Asks the user once per document and statements; the unattended printing follows the
    // command line's switch (ReportStatements.h).
    BOOL ConfirmReportStatements(const CKorvolibDoc& document) override;

    CReportEngine& GetEngine() { return m_engine; }

private:
    CMainFrame& m_frame;
    CReportEngine m_engine;
    ReportCommand m_noCommand;
};
