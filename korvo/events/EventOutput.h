// CEventOutput: the main window's event output. Every line of the event log goes to two outputs
// that the options switch independently: the online printer's buffer, sent raw to the printer of
// the project's printer settings, and the buffer of "events.log" in the archive folder. Each line
// carries the line counter, which runs 0 to 9998 and wraps.
//
// The main frame holds this output by deriving from it (so its AddEventLine, WriteEventLogFile
// and FlushEventOutput are these) and publishes it while it lives; the run cycle flushes it every
// 15 seconds of run mode and when run mode stops.
//
// Neither output loses lines when it fails: a block that events.log or the printer did not take
// is kept (at most kMaxKeptBytes per output; beyond that the oldest lines go, down to kTrimSlack
// below the limit, and their number is logged) and tried again at the next flush. The program log notes the
// first failure and the recovery, not every attempt.
#pragma once

#include "korvo/model/ExternalWriteLog.h"
#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

class CErrorMessage;
class CMainFrameState;
class CPMaker;
class CRegistrySettings;

class CEventOutput : public ExternalWriteLog
{
public:
    CEventOutput(const CRegistrySettings& folders, CMainFrameState& options);
    virtual ~CEventOutput();
    CEventOutput(const CEventOutput&) = delete;
    CEventOutput& operator=(const CEventOutput&) = delete;

    // Outputs one line (ending with a line feed; one is added when it is missing): with the
    // print switch on it is appended unchanged to the print buffer, which is marked pending;
    // with the file switch on it is appended to the file buffer with CR LF, and a file buffer
    // of more than 5000 bytes is written to events.log (unless events.log is failing, which
    // waits for the next flush). The line counter advances whatever the switches say. TRUE.
    BOOL AddEventLine(const CString& line);

    // Appends the block to events.log, other writers denied while it writes. A missing file
    // is created whole through a temporary file that takes its name when complete; an append
    // that fails part way is cut back to the file's previous length. TRUE when the whole block
    // is in the file.
    BOOL WriteEventLogFile(const CString& block);

    // Sends a pending print buffer as one raw job titled "Korvo" to the printer of the
    // project's printer settings and writes a non-empty file buffer to events.log; each buffer
    // is emptied once its output took it. Without a printer (or with the "PDF" one) the print
    // buffer is dropped, noted once in the program log per run of run mode; runEnded (the call
    // at run stop) starts a new run for that note.
    void FlushEventOutput(BOOL runEnded = FALSE);

    // ---- the lines of the event log's writers

    // The alarm window's event line of a definition (raise, momentary, end, acknowledgement:
    // typeId 10241 to 10244) at the time, referring to the raise line's number (-1 for the
    // raise line itself); written only while the event lines switch is on. TRUE when written.
    BOOL AddEventLogLine(const CErrorMessage& definition, LONGLONG time, UINT typeId, int referencedLine);
    // A comment line (an acknowledgement's comment) at the time, while the event lines switch
    // is on. TRUE when written.
    BOOL AddCommentLine(LONGLONG time, const char* text);
    // The operator text command's line at the current time: needs the right to enter operator
    // texts (refused and logged otherwise), the event lines switch and the operator text
    // switch. TRUE when written.
    BOOL AddOperatorTextLine(const char* text);
    // The same at the time given (the run cycle's second).
    BOOL AddOperatorTextLine(const char* text, LONGLONG time);
    // The operator's value change of a variable at the current time: its comment (or its name
    // when it has none), the word of string 10245 and the new value as text, while the event
    // lines and value change switches are on and, with the switch that restricts the log to
    // variables whose changes are confirmed, only for such a variable; then, for a confirmed
    // variable whose operator gave a comment, a comment line. TRUE when the value change line
    // was written.
    BOOL AddValueChangeLines(const CPMaker& variable, const char* valueText, const char* comment);
    // A write of another program through the program's servers, at the current time: whatever
    // the line switches say, since access levels do not guard these writes and the log is
    // where they show; the output switches still decide where it goes. The output records
    // these writes from its construction to its end (CSeam<ExternalWriteLog>).
    void RecordExternalWrite(const CPMaker& variable, const char* channel, const char* peer,
                             const char* before, const char* written) override;

    // "<archive folder>\events.log".
    CString GetEventLogPath() const;

    // The line counter: the number the next line gets.
    int m_lineCounter = 0;
    BOOL m_printPending = FALSE;
    CString m_printBuffer;
    CString m_fileBuffer;

    // The printer queue of the project's printer settings (its DEVNAMES device); none or an
    // empty text: no printer.
    std::function<CString()> m_printerQueue;

    static constexpr int kLineCounterModulo = 9999;
    static constexpr int kFileBufferThreshold = 5000;
    static constexpr int kMaxKeptBytes = 4 * 1024 * 1024;
    static constexpr int kTrimSlack = 64 * 1024;
    static constexpr const char* kEventLogName = "events.log";
    static constexpr const char* kPrintJobTitle = "Korvo";

private:
    void KeepWithinLimit(CString& buffer, LONGLONG& dropped);
    void NoteFileFailure(const CString& reason);
    void LogDroppedLines();

    const CRegistrySettings& m_folders;
    CMainFrameState& m_options;
    BOOL m_fileFailing = FALSE;
    BOOL m_printFailing = FALSE;
    BOOL m_noPrinterNoted = FALSE;
    LONGLONG m_droppedFileLines = 0;
    LONGLONG m_droppedPrintLines = 0;
};

// The running program's event output (the main frame's, CSeam<CEventOutput>), null while there
// is none; an output that goes takes its installation with it.
template <> CSeam<CEventOutput>::Slot CSeam<CEventOutput>::s_slot;
