// What the run cycle, run start and run stop call of the day archive file and of the archive
// records they hand to the archive writer: the lists of archived variables, the encoders of a
// change block, the time marks, the event, data-file and file-archive records, the flushes and
// the day file's start, continuation and stop. The day archive file installs its recorder;
// until then the default records nothing, archives no variable and finds no day file (so a
// run with the day-file option logs that it runs without one).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class ArchiveQueue;
class CErrorMessage;
class CPMaker;

// Where the recorder's records go and what the run decided, as run start hands it over.
struct DayFileRunContext
{
    ArchiveQueue* writer = nullptr; // null without database archiving
    BOOL dayFile = FALSE;           // the day-file option
    BOOL database = FALSE;          // the database option
    BOOL groupArchiving = FALSE;
    BOOL fileArchive = FALSE;         // the file-archive option
    BOOL eventsRaised = FALSE;        // the first event option: raised events to the database
    BOOL eventsComments = FALSE;      // the second: acknowledgements and comments to the database
    BOOL reRecordEvents = FALSE;      // every active event recorded again at the start of a file
    BOOL fullImageAfterHeader = TRUE; // every value recorded again in the pass after a shift start
    CString dataFolder;               // system form, no trailing backslash
};

class DayFileRecorder
{
public:
    virtual ~DayFileRecorder() = default;

    // ---- Lists (built at run start and at every day change)
    virtual void BuildArchiveLists(const DayFileRunContext& /*context*/) {}
    virtual void BuildFileArchiveList(const DayFileRunContext& /*context*/) {}
    virtual void ClearArchiveLists() {}
    virtual void ClearFileArchiveList() {}
    virtual const CObArray& GetArchivedVariables() { return m_none; }
    virtual const CObArray& GetFileArchivedVariables() { return m_none; }
    virtual int GetArchiveGroupCount() const { return 0; }
    // The group of an archived variable that is archived by groups; -1 for none.
    virtual int GetArchiveGroup(CPMaker& /*variable*/) { return -1; }

    // ---- The day file's life
    // Finds the shift's file (date and number); FALSE when no shift is found.
    virtual BOOL FindDayFile(LONG /*now*/, int& /*year*/, int& /*month*/, int& /*day*/, int& /*number*/,
                             DWORD& /*dayEnd*/, DWORD& /*shiftEnd*/)
    {
        return FALSE;
    }
    virtual void DeleteOldDayFiles() {}
    // Opens (creating with its header) the file and writes the day's first records; FALSE
    // when it failed (the recorder has logged why).
    virtual BOOL OpenDayFile(const CString& /*path*/, BOOL /*shiftStart*/) { return FALSE; }
    // A run start within the current file: the lists and the start records.
    virtual BOOL ContinueDayFile(const CString& /*path*/) { return FALSE; }
    // The run stop's closing records.
    virtual void CloseDayFile(int /*reason*/) {}
    virtual void SetActive(BOOL /*active*/) {}
    virtual BOOL IsActive() const { return FALSE; }
    // A day file stopped by a failed write is tried again; TRUE when it is written again.
    virtual BOOL ResumeDayFile() { return FALSE; }
    // The message of the failure that stopped the day file (naming the file); empty if none.
    virtual CString GetFailureText() const { return CString(); }
    virtual void UpdateTimeBase(LONGLONG /*runMilliseconds*/) {}
    // What the start of a file asks of the next archive and event passes: a full record of
    // every archived variable, and every active event recorded again. Each request is handed
    // over once (the flags that are set are set in the arguments, the others left alone).
    virtual void TakeFileStartRequests(BOOL& /*fullRecord*/, BOOL& /*reRecordEvents*/) {}

    // ---- The archive pass (in this order)
    virtual void BeginChangeBlock() {}
    virtual void RecordValue(CPMaker& /*variable*/, int /*index*/, BOOL /*queueDatabase*/, int /*group*/,
                             BOOL /*firstInGroup*/, BOOL /*lastInGroup*/)
    {}
    virtual void RecordInvalid(CPMaker& /*variable*/, int /*index*/) {}
    virtual void EndInvalidRun() {}
    virtual void EndChangeBlock(DWORD /*runSecond*/, DWORD /*nextMinuteMark*/) {}
    virtual void WriteTimeMark(DWORD /*runSecond*/) {}
    virtual void RecordDataFileEvent(BOOL /*read*/) {}
    // An operator's committed value change of the variable with the operator's comment (empty
    // when none was asked or given).
    virtual void RecordValueChange(CPMaker& /*variable*/, const char* /*comment*/) {}
    // The operator's text for the archive, at the current record time.
    virtual void RecordOperatorText(const char* /*text*/) {}

    // ---- Events, file archive, flushes and the database's asynchronous records
    virtual void RecordEvent(CErrorMessage& /*definition*/, BOOL /*raised*/) {}
    virtual void FlushEventRecords() {}
    virtual BOOL IsFileArchiveDue(CPMaker& /*variable*/, DWORD /*runSecond*/) { return FALSE; }
    virtual void RecordFileArchive(CPMaker& /*variable*/) {}
    virtual void FlushFileArchive() {}
    virtual void FlushArchiveBuffers() {}
    virtual void QueueAsyncRecord(CPMaker& /*variable*/, LONG /*time*/) {}

    // ---- Automatic printing after a shift
    virtual void PrintReportsAuto(int /*year*/, int /*month*/, int /*day*/, int /*number*/) {}

protected:
    CObArray m_none;
};

// The installed recorder (not owned), else the do-nothing default (never null) until the day
// archive file installs its own.
template <> CSeam<DayFileRecorder>::Slot CSeam<DayFileRecorder>::s_slot;
