// What the evaluation engine asks of the window that owns it (the main frame): the document
// and the command line of the run, the end of the run, the progress dialog with its message
// pump, the output of the active report view, the hand-over to printing and whether the
// document's own SQL statements may run. Tests give the engine a host of their own and run it
// without windows.
#pragma once

#include "korvo/util/ReportCommandLine.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CKorvolibDoc;
class CReportOutput;

class EvaluationHost
{
public:
    virtual ~EvaluationHost() = default;
    virtual CKorvolibDoc* GetEvaluationDocument() = 0;
    virtual const ReportCommand& GetEvaluationCommand() const = 0;
    // The run ends and the program closes itself: the message (exclamation) where one is given,
    // closing by program, run active cleared, the progress dialog gone, a close request.
    virtual void EndEvaluationRun(UINT messageId) = 0;
    // The same with a text of the program's own.
    virtual void EndEvaluationRunWithText(const char* text) = 0;
    // A message (exclamation), run active cleared and a close request, but not closing by
    // program.
    virtual void StopEvaluationRun(UINT messageId) = 0;
    virtual void SetEvaluationRunActive(BOOL active) = 0;
    virtual BOOL StartEvaluationProgress() = 0;
    virtual void StopEvaluationProgress() = 0;
    // Past a time slice: pumps the waiting messages and shows the text (with the record's date
    // and time when asked); FALSE once a close request of the main window arrived.
    virtual BOOL PumpEvaluation(DWORD& tick, const char* text, BOOL withTime, DWORD recordTime) = 0;
    virtual DWORD GetEvaluationTimeSlice() const = 0;
    // The output of the active report view and the report it shows; null without one.
    virtual CReportOutput* GetActiveOutput(int& report) = 0;
    // Posts the print preview (the main window maximised) or the print command to the view.
    virtual void HandOverOutput(BOOL preview) = 0;
    // The day file's last record was cut off: the report holds its data up to the time given.
    virtual void NoteDataEndsEarly(const CString& dayFile, DWORD lastTime)
    {
        (void)dayFile;
        (void)lastTime;
    }
    // The document's head and foot statements are about to run for the first time in this run:
    // TRUE lets them run (the shell asks the user once per document and statements, or follows
    // the command line where nobody can be asked). FALSE: the report is made without them and
    // the host has logged why. A host that cannot ask lets none run.
    virtual BOOL ConfirmReportStatements(const CKorvolibDoc& document)
    {
        (void)document;
        return FALSE;
    }
    // Printer resolution for the printer fonts, pixels per inch.
    virtual SIZE GetPrinterResolution() const { return SIZE{600, 600}; }
};
