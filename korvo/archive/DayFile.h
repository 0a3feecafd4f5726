// CDayFile: the day archive file of the running project, one file per shift in the archive
// folder ("YYYYMMDD.N"), and the run's records for the archive writer beside it. The run
// cycle calls its encoders; it keeps the archive lists (the variables archived by value in
// archive-index order, the recorded message definitions, the archive groups), the 9000-byte
// buffer with its bit-packed change blocks and invalid runs, and the file's time base.
//
// The file's stored form (its header, record kinds and time word) is in DayFileFormat, which
// the report generator's reader shares; the header names access levels 2 to 19.
#pragma once

#include "korvo/archive/detail/ArchiveRecordBuffers.h"
#include "korvo/util/DayFileFormat.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CArchive;
class CFile;
class CErrorMessage;
class CPMaker;

// What the day file asks of the open project.
class DayFileDocument
{
public:
    virtual ~DayFileDocument() = default;
    // The project's path name.
    virtual CString GetProjectPath() const = 0;
    // The program option that puts the page list into every shift start.
    virtual BOOL GetPageListOption() const = 0;
    // The document's page list as one object of the object archive.
    virtual void WritePageList(CArchive& ar) const = 0;
    // The per-computer data file.
    virtual CString GetDataFilePath() const = 0;
    // TRUE when recipes are kept in the document, a variant is current and the recipe and the
    // variant exist; their names then.
    virtual BOOL GetCurrentRecipe(CString& recipe, CString& variant) const = 0;
};

// The options of a run that the day file follows.
struct DayFileRunOptions
{
    BOOL dayFile = FALSE;             // the day archive file is written
    BOOL reRecordEvents = FALSE;      // record every active event again at the start of a file
    BOOL fullImageAfterHeader = TRUE; // record every value again in the pass after a shift start
    ArchiveRecordRunOptions database;
};

class CDayFile
{
public:
    static constexpr int kFormatVersion = DayFileFormat::kWrittenVersion;
    static constexpr std::size_t kHeaderSize = DayFileFormat::kHeaderSize;
    static constexpr std::size_t kBufferSize = 9000;
    static constexpr std::size_t kFlushAbove = 2000;
    static constexpr std::size_t kStopAbove = 6000;
    static constexpr int kMaxBlockValues = 255;
    static constexpr int kMaxArchived = 0xFFFF;
    static constexpr int kLevelNameCount = DayFileFormat::kLevelNameCount;

    // The record kinds, as CDayFile::kRunStart and so on.
    using enum DayFileFormat::RecordKind;

    // Program-log messages.
    static constexpr UINT kBufferStuckId = 30479;
    static constexpr UINT kShiftStartFailedId = 30480;
    static constexpr UINT kCreateFailedId = 30481;
    static constexpr UINT kFileOpenedFailedId = 30482;
    static constexpr UINT kRunMarkFailedId = 30483;
    static constexpr UINT kAccessLevelFailedId = 30484;

    CDayFile();
    ~CDayFile();
    CDayFile(const CDayFile&) = delete;
    CDayFile& operator=(const CDayFile&) = delete;

    // ---- the run

    // Run start: the options, the project, the archive writer (not owned; none: nothing is
    // queued) and the database record options.
    void StartRun(const DayFileRunOptions& options, const ArchiveRecordOptions& recordOptions,
                  const DayFileDocument* document, ArchiveQueue* writer);
    // Run stop: the buffers are flushed and queued, a run stop record is written, and the
    // record buffers go.
    void StopRun();

    CArchiveRecordBuffers& Records() { return m_records; }
    const DayFileRunOptions& GetRunOptions() const { return m_options; }

    // ---- the archive lists

    // Rebuilds the variables archived by value (to the day file or the database, in the
    // order given), the recorded message definitions (those marked for archiving), the
    // archive groups (group archiving: each database-archived variable's archive table,
    // below groupCount) and the index width. Each listed variable is forced into the next
    // pass.
    void BuildArchiveLists(const std::vector<CPMaker*>& variables,
                           const std::vector<CErrorMessage*>& definitions, int groupCount);
    // The variables with the file-archive flag.
    void BuildFileArchiveList(const std::vector<CPMaker*>& variables);
    // Run stop: the lists are emptied (the variables' archive indexes too).
    void ClearArchiveLists();
    void ClearFileArchiveList() { m_fileArchived.clear(); }

    const std::vector<CPMaker*>& GetArchivedVariables() const { return m_archived; }
    const std::vector<CPMaker*>& GetFileArchivedVariables() const { return m_fileArchived; }
    const std::vector<CErrorMessage*>& GetRecordedMessages() const { return m_recorded; }
    const std::vector<std::vector<CPMaker*>>& GetArchiveGroups() const { return m_groups; }
    // Group number in bits 24-31, position in the group in bits 0-23; -1 when not grouped.
    LONG GetGroupIndex(const char* name) const;
    int GetArchiveIndex(const CPMaker& variable) const;
    // The archive group of a variable archived by groups; -1 for none.
    int GetArchiveGroup(const CPMaker& variable) const;
    int GetFirstDatabaseIndex() const { return m_firstDatabaseIndex; }
    int GetIndexBits() const { return m_indexBits; }

    // ---- the file of a shift

    // The shift's start and end as an existing day file's header holds them (a run that
    // continues the file of its shift); FALSE when it is no day archive file.
    static BOOL ReadDayFileShift(const char* path, LONGLONG& dayBase, LONGLONG& shiftEnd);
    // "<folder>\YYYYMMDD.N" for the shift's date (month 0-11) and number.
    static CString ComposeDayFilePath(const char* folder, int year, int month, int day, int shift);
    // The file of the next shift: its path and time base (the shift's start and end, and the
    // start of the next shift). Clears the failed flag and makes the file active.
    void SetShift(const CString& path, LONGLONG dayBase, LONGLONG shiftEnd, LONGLONG dayEnd);
    // No shift found: every encoder does nothing until the next SetShift.
    void SetFailed();

    // What run start and the day change write once the shift's file is set: the file opened
    // (created with its header), the day marker and file-opened record, the shift-start block,
    // the run start and the access level. TRUE while the file is active afterwards.
    BOOL StartDayFile(BOOL newFile);

    BOOL OpenDayFile();
    void BeginDayFile();
    void WriteShiftStart(BOOL newFile);
    void WriteRunMark(BOOL start);
    void WriteAccessLevel();
    // The access-level record of a log-in or log-out.
    void RecordLogin() { WriteAccessLevel(); }

    // ---- every cycle

    // A day marker when the whole days since the shift start changed; then the second of
    // the day of this cycle.
    void UpdateDayFileTimeBase();

    // ---- the archive pass

    void BeginChangeBlock();
    // A value of the variable into the change block (day file), and a value record for the
    // archive writer when asked for (queueDatabase, or a group record: grouped, with the
    // group number and whether it is the group's first and last member).
    void RecordValue(CPMaker& variable, BOOL queueDatabase, BOOL grouped, int group, BOOL first, BOOL last);
    void RecordInvalid(CPMaker& variable);
    void EndInvalidRun();
    void EndChangeBlock();

    // ---- other records

    void WriteTimeMark();
    // A raised (active) or cleared event of a recorded definition: its message text once per
    // file, then the event record; `raised` also hands an event record to the archive writer.
    void RecordEvent(CErrorMessage& definition, BOOL raised);
    void RecordEvent(CErrorMessage& definition, BOOL active, BOOL raised);
    void RecordEventComment(const CErrorMessage& definition, const char* comment, BOOL hasComment,
                            LONGLONG time, WORD counter);
    void RecordValueChange(CPMaker& variable, const char* comment);
    void RecordDataFileEvent(BOOL read);
    void WriteOperatorText(const char* text);
    void FlushDayFile();
    void FlushArchiveBuffers();

    // ---- state

    const CString& GetDayFilePath() const { return m_path; }
    BOOL IsActive() const { return m_active; }
    // The run cycle stops the day file while the disk is short of space (it says so itself);
    // the next shift or run start makes it active again.
    void SetActive(BOOL active)
    {
        m_active = active;
        m_stoppedByFailure = false;
    }
    // A file stopped because it could not be written is tried again (at every time mark and
    // the run cycle's disk check): what the buffer still holds goes first, then a file-opened
    // record and a shift-start block mark where the recording resumes, and the next pass
    // writes every value. TRUE when the file is written again. Attempts that fail say nothing
    // more than the first failure did.
    BOOL ResumeDayFile();
    // The message of the failure that stopped the file (it names the file), empty when none.
    const CString& GetLastFailure() const { return m_lastFailure; }
    BOOL IsStarted() const { return m_started; }
    BOOL IsFailed() const { return m_failed; }
    LONGLONG GetDayBase() const { return m_dayBase; }
    LONGLONG GetShiftEnd() const { return m_shiftEnd; }
    LONGLONG GetDayEnd() const { return m_dayEnd; }
    DWORD GetDayNumber() const { return m_dayNumber; }
    DWORD GetSecondOfDay() const { return m_secondOfDay; }
    LONGLONG GetNextMinuteMark() const { return m_nextMinuteMark; }
    LONGLONG GetLastTimeMark() const { return m_lastTimeMark; }
    std::size_t GetBytePosition() const { return m_bytePos; }
    // Set at every shift start: the archive state writes every variable in its next pass
    // (cleared by the run cycle).
    BOOL m_fullRecord = FALSE;
    // Set at a shift start with the re-record option: every active event is recorded again.
    BOOL m_reRecordEvents = FALSE;

private:
    struct MessageState
    {
        int index = 0;
        BOOL textWritten = FALSE;
        LONGLONG eventTime = 0;
        WORD counter = 0;
    };

    int IndexOf(const CPMaker& variable);
    // The index the hint names, taken: the hint moves on and the variable a few places on is
    // asked for.
    std::size_t TakeHint();
    bool FileSide() const { return !m_failed && m_options.dayFile && m_active && m_usable; }
    void Stop(UINT messageId, const CString& detail = CString());
    // Appends bytes to the file at its end in one positioned write; FALSE when it cannot be
    // held open or written (a part written is cut off again).
    bool AppendToFile(const BYTE* data, std::size_t size);
    // The shift's file stays open for writing, others denied writing, from its first record
    // until the shift, the run or a failure ends it: a second writer (another instance, the
    // report generator opening it for writing) is refused all that time, readers read on.
    // FALSE when it cannot be opened or was removed while held.
    bool HoldFile();
    void ReleaseFile();
    // A whole record into the buffer: a flush makes room first, a record larger than the
    // buffer goes to the file after it.
    void AppendRecord(const std::vector<BYTE>& record);
    std::vector<BYTE> TimeWord(BYTE type, DWORD value) const;
    void PutTimeWord(std::size_t at, BYTE type, DWORD value);
    void PutIndex(std::vector<BYTE>& record, DWORD index) const;
    void PutMessageIndex(std::vector<BYTE>& record, int index) const;
    void WriteBits(std::uint64_t value, int count);
    void PadToByte();
    void FlushIfFull();
    void CloseBlock();
    void ReserveBlockHead();
    // A value's entry in the open change block; a full block starts the next.
    void WriteValueEntry(std::size_t index, DWORD value, int bits);
    // RecordValue's ways other than its most common one, and the start of the next block.
    [[gnu::noinline]] void RecordAnyValue(CPMaker& variable, BOOL queueDatabase, BOOL grouped, int group,
                                          BOOL first, BOOL last);
    [[gnu::noinline]] void StartNextBlock();
    void WriteRunFields();
    void WriteMessageText(const CErrorMessage& definition, MessageState& state);
    MessageState* FindMessage(const CErrorMessage& definition);
    DWORD RecordSecond() const;
    // Archived to the database, and its name fits the records.
    bool IsDatabaseArchived(const CPMaker& variable) const;

    DayFileRunOptions m_options;
    const DayFileDocument* m_document = nullptr;
    CArchiveRecordBuffers m_records;

    // Lists.
    std::vector<CPMaker*> m_archived;
    std::unordered_map<const CPMaker*, int> m_archiveIndex;
    std::vector<CErrorMessage*> m_recorded;
    std::unordered_map<const CErrorMessage*, MessageState> m_messages;
    std::vector<std::vector<CPMaker*>> m_groups;
    std::unordered_map<std::string, LONG> m_groupIndex;
    std::vector<CPMaker*> m_fileArchived;
    std::unordered_set<const CPMaker*> m_nameTooLong;
    int m_firstDatabaseIndex = -1;
    int m_indexBits = 1;
    std::size_t m_indexHint = 0;
    bool m_usable = true; // FALSE while more variables are archived than the file can count

    // The file.
    CString m_path;
    std::unique_ptr<CFile> m_file; // held while open; see HoldFile
    ULONGLONG m_fileEnd = 0;       // where the next record goes
    LONG m_removalCheckedAt = -1;  // the cycle second whose writes last asked whether the file is gone
    BOOL m_active = FALSE;
    BOOL m_started = FALSE;
    BOOL m_failed = FALSE;
    LONGLONG m_dayBase = 0;
    LONGLONG m_shiftEnd = 0;
    LONGLONG m_dayEnd = 0;
    DWORD m_dayNumber = 0;
    DWORD m_secondOfDay = 0;
    LONGLONG m_nextMinuteMark = 0;
    LONGLONG m_lastTimeMark = 0;
    bool m_clockBehind = false;
    // Stopped by a write that failed (not by the disk check): tried again.
    bool m_stoppedByFailure = false;
    // While a stopped file is tried again, its failures are not logged again.
    bool m_quiet = false;
    CString m_lastFailure;

    // The buffer and its encoder.
    // Eight bytes beyond the buffer let a value's bits be OR-ed in as one 64-bit word.
    std::array<BYTE, kBufferSize + 8> m_buffer{};
    std::size_t m_bytePos = 0;
    int m_bitPos = 0;
    std::size_t m_blockHeadPos = 0;
    int m_blockCount = 0;
    BOOL m_runPending = FALSE;
    DWORD m_runFirst = 0;
    DWORD m_runLength = 0;
};
