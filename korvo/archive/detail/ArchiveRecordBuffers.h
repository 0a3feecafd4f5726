// The run's records for the archive writer: value records collected in a value block (whole
// archive groups travel together), file-archive records and event entries, each handed to
// the writer's queue when its block is due; the start records of a new day archive file and
// the time marks. The records themselves are built by the archive record builders of the
// process model; this class decides their times, stamps and layout options and when they
// are queued.
#pragma once

#include "korvo/model/ArchiveValueBlock.h"
#include "korvo/model/ArchiveValueRecord.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ArchiveQueue;
class CErrorMessage;
class CPMaker;
struct ArchiveSettings;

// The project's settings of database archiving that the records follow.
struct ArchiveRecordOptions
{
    BOOL databaseArchiving = TRUE; // the document's database archiving switch
    BOOL groupArchiving = FALSE;   // value records travel in whole archive groups
    BOOL asyncArchive = FALSE;     // records without a value at the asynchronous-archive time
    BOOL timeMarks = FALSE;        // time-mark and start records
    BOOL heartbeat = FALSE;        // without time marks: a value record instead
    BOOL stamp = FALSE;            // time marks carry the cycle stamp instead of the seconds
    BOOL byteOrder = FALSE;        // the binary (most significant byte first) layout
    LONG settingsNumber = 0;       // the computer id of the archive settings
    int valueBlockSize = 60;       // value records per value block
    int fileArchiveBlockSize = 60; // file-archive records per block
};

// The options as the project's archive settings hold them.
ArchiveRecordOptions ArchiveRecordOptionsFromSettings(const ArchiveSettings& settings);

// The run's database options (the archive option bits of a run beyond the day file).
struct ArchiveRecordRunOptions
{
    BOOL database = FALSE;       // value records to the archive database
    BOOL fileArchive = FALSE;    // file-archive records
    BOOL eventsRaised = FALSE;   // event records of raised events
    BOOL eventsComments = FALSE; // event records of acknowledgements and comments
};

class CArchiveRecordBuffers
{
public:
    // The event buffer's size, and the length the buffer is handed on before.
    static constexpr std::size_t kEventBufferSize = 10000;
    static constexpr std::size_t kEventHandOver = 6000;
    static constexpr const char* kNoComment = "-//-";

    CArchiveRecordBuffers();
    ~CArchiveRecordBuffers();
    CArchiveRecordBuffers(const CArchiveRecordBuffers&) = delete;
    CArchiveRecordBuffers& operator=(const CArchiveRecordBuffers&) = delete;

    // Run start: the options and the writer (not owned; none: nothing is queued). The value
    // block has room for the value block size, or the largest archive group when that is
    // larger (SetGroupSizes).
    void Start(const ArchiveRecordRunOptions& run, const ArchiveRecordOptions& options, ArchiveQueue* writer);
    // Run stop: the buffers go (queue them first with FlushValueRecords, FlushFileArchive and
    // FlushEventRecords).
    void Stop();

    const ArchiveRecordRunOptions& GetRunOptions() const { return m_run; }
    const ArchiveRecordOptions& GetOptions() const { return m_options; }
    ArchiveQueue* GetWriter() const { return m_writer; }
    void SetWriter(ArchiveQueue* writer) { m_writer = writer; }

    // ---- value records

    // Builds a value record (a record without a value at the asynchronous-archive time with
    // noValue) and queues the value block when it is due; group records pass `first` for the
    // group's first member and `last` for its last, other records FALSE and TRUE.
    void QueueValueRecord(CPMaker& variable, int group, BOOL first, BOOL last, BOOL noValue);
    // Fills the next record of the value block; FALSE when the name does not fit a record.
    BOOL BuildValueRecord(CPMaker& variable, int group, BOOL first, BOOL noValue);
    // A record without a value for a database-archived variable outside group archiving.
    void QueueAsyncRecord(CPMaker& variable);
    // Queues the value block when it holds records (minute marks, day change, run stop).
    void FlushValueRecords();
    // The members of each archive group (group archiving keeps a group in one block).
    // The value block grows to the largest group (its records are handed on first).
    void SetGroupSizes(std::vector<int> sizes);
    int GetValueCount() const { return m_valueBlock ? m_valueBlock->GetCount() : 0; }

    // ---- start records and time marks

    // The start records of a new file: one per database-archived variable, as one
    // transaction with time marks on, else the heartbeat's record.
    void QueueStartRecords(const std::vector<CPMaker*>& databaseVariables);
    // The time mark (or the heartbeat's value record of `firstDatabaseVariable`).
    void QueueTimeMark(CPMaker* firstDatabaseVariable);

    // ---- file-archive records

    void RecordFileArchive(CPMaker& variable);
    BOOL BuildFileArchiveRecord(CPMaker& variable);
    void FlushFileArchive();
    int GetFileCount() const { return m_fileCount; }

    // ---- event records

    // The event entry of a raised (or cleared) event, with the message text.
    void AppendRaisedEvent(const CErrorMessage& definition, LONGLONG eventTime, WORD counter, BOOL raised,
                           const CString& messageText);
    // The entry of an acknowledgement: the comment, or "-//-" without one; state 2.
    void AppendCommentEvent(const CErrorMessage& definition, const CString& comment, BOOL hasComment,
                            LONGLONG eventTime, WORD counter);
    void FlushEventRecords();
    std::size_t GetEventBytes() const { return m_events.size(); }

    // ---- the cycle's number within its second (the stamps' counter)

    // The run cycle tells it every cycle, or gives where to read it; until then the cycle's
    // millisecond part stands in.
    void SetCyclesInSecond(WORD count) { m_cyclesInSecond = count; }
    std::function<WORD()> m_cyclesInSecondSource;
    WORD GetCyclesInSecond() const;

    // ---- the asynchronous-archive time (kept in the settings file by the main window)

    LONG GetAsyncArchiveTime() const { return m_asyncArchiveTime; }
    void SetAsyncArchiveTime(LONG time) { m_asyncArchiveTime = time; }
    // Called when the asynchronous-archive time changed at a time mark.
    std::function<void()> m_saveSettings;

private:
    ArchiveRecordLayout Layout() const;
    BOOL Refuse(const CPMaker& variable, const ArchiveValueFields& fields);
    void AppendEvent(const CErrorMessage& definition, LONGLONG eventTime, WORD counter, BYTE state,
                     CString text);

    ArchiveRecordRunOptions m_run;
    ArchiveRecordOptions m_options;
    ArchiveQueue* m_writer = nullptr;
    std::unique_ptr<CArchiveValueBlock> m_valueBlock;
    std::vector<int> m_groupSizes;
    int m_capacity = 0;
    std::vector<BYTE> m_fileRecords;
    int m_fileCount = 0;
    std::vector<BYTE> m_events;
    LONG m_asyncArchiveTime = -1;
    std::optional<WORD> m_cyclesInSecond;
    // Names left out of database archiving (said once each).
    std::set<std::string> m_refused;
};
