// The event output: line counter, the two buffers, events.log and the raw printer.
#include "korvo/events/EventOutput.h"

#include "korvo/events/EventLines.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/RawPrint.h"

#include <cstring>
#include <string_view>

// Collects finished event lines in a print buffer and a file buffer and hands each to its output.
// The methods that add a kind of line check their switches, build the text with the current line
// counter and pass it to AddEventLine, which fills the buffers and advances the counter. A full
// file buffer is written at once; everything else waits for FlushEventOutput. When an output
// fails, its buffer stays for the next flush, trimmed from the front if it grows too large, and a
// failing flag per output keeps the program log to one note at the failure and one at the
// recovery.
template <> CSeam<CEventOutput>::Slot CSeam<CEventOutput>::s_slot{};

namespace
{
void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

LONGLONG Now()
{
    return CLocaleTime::GetCurrentTime().GetTime();
}
} // namespace

CEventOutput::CEventOutput(const CRegistrySettings& folders, CMainFrameState& options)
    : m_folders(folders), m_options(options)
{
    // Only the external write log is installed here; the CEventOutput seam is left to whoever
    // publishes this object. The destructor removes both, so neither keeps pointing at a destroyed
    // output.
    CSeam<ExternalWriteLog>::Install(this);
}

CEventOutput::~CEventOutput()
{
    CSeam<CEventOutput>::Remove(this);
    CSeam<ExternalWriteLog>::Remove(this);
}

CString CEventOutput::GetEventLogPath() const
{
    // Put together at each call, so a changed archive folder counts from the next write on.
    return m_folders.m_archiveFile + "\\" + kEventLogName;
}

BOOL CEventOutput::AddEventLine(const CString& line)
{
    // The empty test must come first, since back() on an empty view is undefined.
    const bool ended = !line.IsEmpty() && line.View().back() == '\n';
    if (m_options.GetEventPrintSwitch())
    {
        m_printPending = TRUE;
        m_printBuffer += line;
        if (!ended)
            m_printBuffer += '\n';
        KeepWithinLimit(m_printBuffer, m_droppedPrintLines);
    }
    if (m_options.GetEventFileSwitch())
    {
        // The line's own line feed becomes CR, and LF follows.
        m_fileBuffer += line;
        // "abc" with its line feed becomes "abc", CR, LF, and so does "abc" without one. A line
        // that ended has at least one character, so the index is valid.
        if (ended)
            m_fileBuffer.SetAt(m_fileBuffer.GetLength() - 1, '\r');
        else
            m_fileBuffer += '\r';
        m_fileBuffer += '\n';
        // While events.log fails the block waits for the next flush instead of a try per line.
        if (m_fileBuffer.GetLength() > kFileBufferThreshold && !m_fileFailing)
        {
            // Reached from 5001 bytes on. A failure sets m_fileFailing inside the call, so the
            // following lines only collect in the buffer.
            if (WriteEventLogFile(m_fileBuffer))
                m_fileBuffer.Empty();
        }
        KeepWithinLimit(m_fileBuffer, m_droppedFileLines);
    }
    // After 9998 comes 9999 % 9999 = 0, which keeps the number within four columns. The step comes
    // last: callers have already put the old value into their line.
    m_lineCounter = (m_lineCounter + 1) % kLineCounterModulo;
    return TRUE;
}

// Drops the oldest whole lines once the buffer holds more than kMaxKeptBytes, down to
// kTrimSlack below it, so that an output that stays down does not move megabytes per line. A
// cut after a line feed keeps a file line's CR LF together.
void CEventOutput::KeepWithinLimit(CString& buffer, LONGLONG& dropped)
{
    if (buffer.GetLength() <= kMaxKeptBytes)
        return;
    // This refers to the buffer's own text, so the line feeds must be counted before Delete
    // changes it.
    const std::string& text = buffer.Str();
    // The limit is 4194304 bytes and the target 4128768. A buffer of 4194404 bytes has an excess
    // of 65636, so the search starts at index 65635 and the cut removes at least 65636 bytes. The
    // excess is larger than kTrimSlack here, so subtracting 1 cannot wrap.
    const std::size_t excess = text.size() - (kMaxKeptBytes - kTrimSlack);
    std::size_t cut = text.find('\n', excess - 1);
    // Without a line feed from there on, the whole buffer goes, as no line start is left to cut
    // at.
    cut = cut == std::string::npos ? text.size() : cut + 1;
    LONGLONG lines = 0;
    for (std::size_t i = 0; i < cut; ++i)
        lines += text[i] == '\n';
    buffer.Delete(0, static_cast<int>(cut));
    dropped += lines;
}

// Logs only on the change from working to failing. The flag also stops AddEventLine from trying
// again per line, until a successful write clears it.
void CEventOutput::NoteFileFailure(const CString& reason)
{
    if (!m_fileFailing)
        Log(FormatString("%s cannot be written (%s); the event lines are kept and written at the next flush",
                         GetEventLogPath().GetString(), reason.GetString()));
    m_fileFailing = TRUE;
}

// Appends to an existing file and creates a missing one; both ways meet at the recovery note at
// the end. The caller keeps the block and empties its buffer only on TRUE.
BOOL CEventOutput::WriteEventLogFile(const CString& block)
{
    const CString path = GetEventLogPath();
    CFile file;
    CFileException openError;
    // Opened without modeCreate, so a missing file shows up as an error and takes the path through
    // the temporary file.
    if (file.Open(path, CFile::modeWrite | CFile::shareDenyWrite, &openError))
    {
        ULONGLONG previousLength = 0;
        try
        {
            previousLength = file.SeekToEnd();
            file.Write(block.GetString(), static_cast<UINT>(block.GetLength()));
            file.Close();
        }
        catch (const CFileException& e)
        {
            // A part of the block must not stay: the whole block is written again later.
            try
            {
                file.SetLength(previousLength);
            }
            catch (const CFileException&)
            {}
            file.Abort();
            NoteFileFailure(e.GetErrorText());
            return FALSE;
        }
    }
    else if (openError.m_cause == CFileException::fileNotFound)
    {
        // Only fileNotFound leads here. Creating after another error, such as a sharing violation,
        // could replace a log that exists.
        CMyMirrorFile created;
        CFileException createError;
        created.SetNewFileMode(0600); // the event log is the user's own
        if (!created.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &createError))
        {
            NoteFileFailure(createError.GetErrorText());
            return FALSE;
        }
        try
        {
            created.Write(block.GetString(), static_cast<UINT>(block.GetLength()));
            // Close belongs inside the try: the temporary file takes the log's name only once
            // complete, so a failure here means the block was not stored.
            created.Close();
        }
        catch (const CFileException& e)
        {
            created.Abort();
            NoteFileFailure(e.GetErrorText());
            return FALSE;
        }
    }
    else
    {
        NoteFileFailure(openError.GetErrorText());
        return FALSE;
    }
    if (m_fileFailing)
    {
        m_fileFailing = FALSE;
        Log(FormatString("%s is written again", path.GetString()));
    }
    return TRUE;
}

// Gives one message per output with the total since the last flush, then starts both counts again
// at zero.
void CEventOutput::LogDroppedLines()
{
    if (m_droppedFileLines > 0)
        Log(FormatString("%lld event lines for %s were dropped: the kept lines reached %d bytes",
                         m_droppedFileLines, GetEventLogPath().GetString(), kMaxKeptBytes));
    if (m_droppedPrintLines > 0)
        Log(FormatString("%lld event lines for the printer were dropped: the kept lines reached %d bytes",
                         m_droppedPrintLines, kMaxKeptBytes));
    m_droppedFileLines = m_droppedPrintLines = 0;
}

// The printer and the file are handled independently: a failed print job does not keep the file
// buffer from being written.
void CEventOutput::FlushEventOutput(BOOL runEnded)
{
    if (m_printPending)
    {
        // Calling an empty std::function would throw, so an unset source counts as no printer.
        const CString queue = m_printerQueue ? m_printerQueue() : CString();
        if (queue.IsEmpty() || queue.CompareNoCase(kPdfPrinterName) == 0)
        {
            if (!m_noPrinterNoted)
                Log("Event lines for the online printer are dropped: the project's printer settings name no "
                    "printer");
            m_noPrinterNoted = TRUE;
            m_printBuffer.Empty();
            m_printPending = FALSE;
        }
        else
        {
            CString error;
            // The buffer is emptied only after the job was accepted. Otherwise m_printPending
            // stays set, and the next flush sends the same lines together with newer ones.
            if (korvo::ui::GetRawPrintSink().SubmitRawJob(queue, kPrintJobTitle, m_printBuffer.GetString(),
                                                          static_cast<std::size_t>(m_printBuffer.GetLength()),
                                                          error))
            {
                m_printBuffer.Empty();
                m_printPending = FALSE;
                if (m_printFailing)
                    Log(FormatString("Event lines are printed on %s again", queue.GetString()));
                m_printFailing = FALSE;
            }
            else
            {
                if (!m_printFailing)
                    Log(FormatString(
                        "Event lines cannot be printed on %s (%s); they are kept and sent at the "
                        "next flush",
                        queue.GetString(), error.GetString()));
                m_printFailing = TRUE;
            }
        }
    }
    // The empty test comes first so that a flush without lines neither opens nor creates
    // events.log. m_fileFailing is not asked here, because this call is the retry.
    if (!m_fileBuffer.IsEmpty() && WriteEventLogFile(m_fileBuffer))
        m_fileBuffer.Empty();
    LogDroppedLines();
    // Cleared after the print step, so a drop during the closing flush still counts towards the
    // run that ends.
    if (runEnded)
        m_noPrinterNoted = FALSE;
}

// The line gets the value m_lineCounter has before this call, so a caller that wants to refer to
// it later must read the counter first. On FALSE no number is used up.
BOOL CEventOutput::AddEventLogLine(const CErrorMessage& definition, LONGLONG time, UINT typeId,
                                   int referencedLine)
{
    if (!m_options.GetEventLinesSwitch())
        return FALSE;
    return AddEventLine(BuildEventLine(m_lineCounter, time, typeId, referencedLine,
                                       definition.GetEventClass(), definition.GetMessageText()));
}

BOOL CEventOutput::AddCommentLine(LONGLONG time, const char* text)
{
    if (!m_options.GetEventLinesSwitch())
        return FALSE;
    return AddEventLine(BuildCommentLine(m_lineCounter, time, text));
}

BOOL CEventOutput::AddOperatorTextLine(const char* text)
{
    return AddOperatorTextLine(text, Now());
}

BOOL CEventOutput::AddOperatorTextLine(const char* text, LONGLONG time)
{
    // The right is checked before the switches, so a refusal is logged even when no line would be
    // written.
    if (!m_options.PermitChange(m_options.HasRight(CMainFrameState::kRightOperatorText),
                                "enter an operator text"))
        return FALSE;
    if (!m_options.GetEventLinesSwitch() || !m_options.GetOperatorTextLinesSwitch())
        return FALSE;
    return AddEventLine(BuildCommentLine(m_lineCounter, time, text));
}

// The result speaks for the value change line only; whether a comment line followed is not
// reported.
BOOL CEventOutput::AddValueChangeLines(const CPMaker& variable, const char* valueText, const char* comment)
{
    if (!m_options.GetEventLinesSwitch() || !m_options.GetValueChangeLinesSwitch())
        return FALSE;
    // The second option restricts the log to variables whose changes are confirmed (and so
    // commented): the others get no line at all.
    const bool confirmed = variable.Flags.Confirm != 0;
    if (m_options.GetValueChangeCommentSwitch() && !confirmed)
        return FALSE;
    const char* variableComment = variable.GetText(kTextComment);
    // A missing comment and an empty one both fall back to the name.
    const char* name = variableComment && *variableComment ? variableComment : variable.GetNameText();
    // Read once, so that the change and its comment carry the same time even if the second turns
    // between them.
    const LONGLONG now = Now();
    AddEventLine(BuildValueChangeLine(m_lineCounter, now, name, valueText));
    if (confirmed && comment && *comment)
        AddEventLine(BuildCommentLine(m_lineCounter, now, comment));
    return TRUE;
}

void CEventOutput::RecordExternalWrite(const CPMaker& variable, const char* channel, const char* peer,
                                       const char* before, const char* written)
{
    // Mind the order: this method takes the old value before the new one, the line builder the new
    // one first.
    AddEventLine(
        BuildExternalWriteLine(m_lineCounter, Now(), variable.GetNameText(), written, before, channel, peer));
}
