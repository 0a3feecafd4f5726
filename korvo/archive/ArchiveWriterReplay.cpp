// The archive writer's replays of its backup files: one batch of each kind per call, offered to
// the store as a forced transaction; the read offset moves only once the store has taken the
// batch, and the kind's files go once everything in them has been taken.
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"

#include "lang/ids/Archive.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t kRecord = ArchiveRecord::kSize;
// The bytes of an event entry's head that the replay reads before it knows the entry's length.
constexpr DWORD kEventHead = 14;

// Records of a data file read in runs from a position, handed out one at a time; what was not
// taken is read again by the next batch.
class RecordReader
{
public:
    // A run of 0 is raised to 1: with an empty run, Next would report the end of the file while
    // records are still left.
    RecordReader(CFile& file, DWORD offset, ULONGLONG end, DWORD run)
        : m_file(file), m_next(offset), m_end(end), m_run(std::max<DWORD>(run, 1))
    {}
    // The next whole record, or null at the end of the file.
    const BYTE* Next()
    {
        // Without a Take in between, Next hands out the same record again, so a caller can look at
        // a record, find that it does not fit and leave it. Both counters start at 0, which makes
        // the first call fill the buffer.
        if (m_at == m_count)
        {
            if (m_next + kRecord > m_end)
                return nullptr;
            // Whole records only, and no more than one run. With 250 bytes left and a run of 100,
            // left is 250 / 104 = 2, so 208 bytes are read and the 42 behind them are not touched.
            const ULONGLONG left = (m_end - m_next) / kRecord;
            m_count = static_cast<std::size_t>(std::min<ULONGLONG>(left, m_run));
            m_buffer.resize(m_count * kRecord);
            m_file.Seek(m_next, CFile::begin);
            const UINT got = m_file.Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            // A read that comes back short counts only for the whole records it brought; m_next
            // has not moved, so a later call starts again at the first missing one.
            m_count = got / kRecord;
            m_at = 0;
            if (m_count == 0)
                return nullptr;
        }
        return m_buffer.data() + m_at * kRecord;
    }
    // The record handed out is consumed.
    void Take()
    {
        ++m_at;
        ++m_taken;
        // m_next follows the records consumed, not the bytes buffered, so that AtEnd and the next
        // fill are right wherever the caller stops.
        m_next += kRecord;
    }
    // Counts what was consumed, including records the caller passed over as damaged, so it is the
    // measure for moving the read offset.
    DWORD Taken() const { return m_taken; }
    // A rest shorter than one record counts as the end; otherwise a torn tail would keep the
    // replay from finishing.
    BOOL AtEnd() const { return m_next + kRecord > m_end; }

private:
    CFile& m_file;
    // File position of the record that Next hands out.
    ULONGLONG m_next;
    ULONGLONG m_end;
    DWORD m_run;
    std::vector<BYTE> m_buffer;
    std::size_t m_count = 0;
    std::size_t m_at = 0;
    DWORD m_taken = 0;
};

// A record's variable name (its field may lack the NUL).
std::string RecordName(const BYTE* record)
{
    const char* name = reinterpret_cast<const char*>(record + ArchiveRecord::kName);
    return std::string(name, strnlen(name, ArchiveRecord::kNameField));
}
} // namespace

// Returns TRUE when a batch can be read: the store is connected, the data file is there and the
// offsets have been loaded. On FALSE the caller returns result as its own, which is TRUE only when
// there was no data file and so nothing left to replay.
BOOL CArchiveWriter::BeginReplay(const ArchiveKindRow& kind, BOOL& result)
{
    BOOL connected = FALSE;
    try
    {
        // A store that throws while it is asked counts as not connected.
        connected = m_store && m_store->IsConnected();
    }
    catch (const CException&)
    {}
    result = FALSE;
    if (!connected)
    {
        m_replayPending[kind.archive] = FALSE;
        return FALSE;
    }
    if (!PathFileExists(m_backupPaths[kind.file]))
    {
        // The control file, the time marks and the backup flag may still be there without the data
        // file; ending the replay clears them too.
        EndReplay(kind);
        result = TRUE;
        return FALSE;
    }
    const auto control = static_cast<ControlFile>(kind.control);
    if (!EnsureControlFile(control, kind.controlRewritten, kind.controlNotRewritten))
    {
        // Tried again at the next reconnection or health check, not in every round.
        m_replayPending[kind.archive] = FALSE;
        return FALSE;
    }
    // The offsets are read from the file for every batch, so a change made only in memory is lost
    // here. A control file of the wrong length is deleted by this call and the replay stays
    // pending; the next call then writes a new one from the offsets in memory.
    return ReadControlFile(control);
}

// Opens the data file for the kinds that have just one. A missing file means that the replay is
// over and result is TRUE; a file that is there but cannot be used stops the replay until it is
// made pending again.
BOOL CArchiveWriter::OpenReplayFile(const ArchiveKindRow& kind, CFile& file, BOOL& result)
{
    const CString& path = m_backupPaths[kind.file];
    const int opened = OpenBackupFile(file, path, FALSE, kind.backup);
    if (opened == kBackupOpen)
        return TRUE;
    if (opened == kBackupMissing)
    {
        LogMessage(kind.replayed);
        EndReplay(kind);
        result = TRUE;
        return FALSE;
    }
    LogMessage(kind.notOpened, DisplayPath(path.View()).GetString());
    m_replayPending[kind.archive] = FALSE;
    result = FALSE;
    return FALSE;
}

void CArchiveWriter::EndReplay(const ArchiveKindRow& kind)
{
    if (kind.archive == kArchiveValues)
        FinishValueReplay();
    else
        FinishReplay(kind.archive);
}

// Sets an offset beyond the file to its end, so that the batch comes out empty and the replay
// finds itself at the end. Only the value in memory changes; the caller's next WriteControlFile
// stores it. An offset equal to the end is valid and means that everything has been taken.
void CArchiveWriter::CorrectReadOffset(DWORD& offset, ULONGLONG end, UINT messageId, BackupFile controlFile)
{
    // An offset beyond the data cannot be one this writer reached.
    if (offset <= end)
        return;
    offset = static_cast<DWORD>(end);
    LogMessage(messageId, DisplayPath(m_backupPaths[controlFile].View()).GetString());
}

// ---- Shared steps

BOOL CArchiveWriter::EnsureControlFile(ControlFile control, UINT writtenId, UINT failedId)
{
    // Only the presence of the file is checked here; its length and contents are judged by
    // ReadControlFile, which BeginReplay calls next.
    const CString& path = ControlFilePath(control);
    // Only the presence of the file is checked here; its length and contents are judged by
    // ReadControlFile, which BeginReplay calls next.
    if (PathFileExists(path))
        return TRUE;
    // Offsets this writer holds: the start of the data unless it has replayed some already.
    if (WriteControlFile(control))
    {
        LogMessage(writtenId, DisplayPath(path.View()).GetString());
        return TRUE;
    }
    LogMessage(failedId, DisplayPath(path.View()).GetString());
    return FALSE;
}

// Sends one batch through the kind's output queue, as Write expects it there, and returns whether
// the store took it. What is left in that queue afterwards is deleted, so the batch has to be the
// only thing in it. On FALSE the callers leave the read offset alone, and the same records are
// offered again later.
BOOL CArchiveWriter::ReplayBatchToStore(ArchiveKind kind, std::unique_ptr<CArchiveTransaction> transaction)
{
    // The queue holds raw pointers, so ownership is given up before queueing. After Write the
    // transaction may be gone, and offered is not used again.
    CArchiveTransaction* offered = transaction.release();
    {
        std::lock_guard lock(m_outputLock);
        m_output[kind].push_back(offered);
    }
    const BOOL written = Write(kind, offered);
    // A store hands a forced transaction back either way; one that threw before it could is
    // still queued (a failed ordinary transaction never stays there, the spill takes it).
    for (CArchiveTransaction* left : TakeOutputQueue(kind))
        delete left;
    if (!written)
    {
        std::lock_guard lock(m_queueMutex);
        // The kind goes offline and its replay stops together, under one lock. While it is
        // offline, WriteHeld leaves the transactions held in memory where they are.
        m_offline[kind] = TRUE;
        m_replayPending[kind] = FALSE;
    }
    return written;
}

// Compares the file's size with the block offset in memory, so that offset has to be up to date. A
// missing file has no more.
BOOL CArchiveWriter::BlockBackupHasMore() const
{
    CFileStatus status;
    return CFile::GetStatus(m_backupPaths[kValueBlockFile], status) &&
           status.m_size > m_readOffsets[kBlockBackup - 1];
}

// Ends the replay of both value files, so it may be called only when neither holds anything that
// is still wanted. With the active flag at 0, the next StartBackup begins a new backup instead of
// appending to this one.
void CArchiveWriter::FinishValueReplay()
{
    m_valueReplayPhase = 1;
    m_replayPending[kArchiveValues] = FALSE;
    m_frame.m_archiveBackupActive[kArchiveValues] = 0;
    RemoveBackupFiles(kArchiveValues);
}

void CArchiveWriter::FinishReplay(ArchiveKind kind)
{
    m_replayPending[kind] = FALSE;
    m_frame.m_archiveBackupActive[kind] = 0;
    RemoveBackupFiles(kind);
}

// ---- Values

BOOL CArchiveWriter::ReplayValueBackup()
{
    BOOL begun = FALSE;
    if (!BeginReplay(KindRowOf(kArchiveValues), begun))
        return begun;

    // Phase 1 replays the value blocks, phase 2 the time marks. Each file has its own offset, so
    // changing the phase loses no place in either.
    const WORD phase = m_valueReplayPhase;
    const int kind = phase == 1 ? kBlockBackup : kTimeMarkBackup;
    const CString& path = m_backupPaths[phase == 1 ? kValueBlockFile : kTimeMarkFile];
    const CString shown = DisplayPath(path.View());
    CFile file;
    // OpenReplayFile does not fit here: it takes a missing file for the end of the replay, but in
    // phase 2 the time mark file may be missing while value blocks still wait.
    const int opened = OpenBackupFile(file, path, FALSE, kind);
    if (opened == kBackupMissing)
    {
        // No time marks wait; value blocks that came in meanwhile still do.
        if (phase == 2 && BlockBackupHasMore())
        {
            m_valueReplayPhase = 1;
            WriteControlFile(kValueControl);
            return TRUE;
        }
        LogMessage(IDS_BACKUP_VALUES_REPLAYED);
        FinishValueReplay();
        return TRUE;
    }
    if (opened != kBackupOpen)
    {
        LogMessage(phase == 1 ? IDS_BACKUP_BLOCK_NOT_OPENED : IDS_BACKUP_TIME_MARK_NOT_OPENED,
                   shown.GetString());
        m_replayPending[kArchiveValues] = FALSE;
        return FALSE;
    }

    // A reference into the offsets that BeginReplay has just loaded. It moves only after the store
    // has taken the batch, and the move lasts only once the control file is written.
    DWORD& offset = m_readOffsets[kind - 1];
    std::vector<BYTE> batch;
    std::vector<BYTE> blockList;
    DWORD used = 0;
    DWORD damaged = 0;
    BOOL toEnd = FALSE;
    DWORD taken = 0;
    try
    {
        const ULONGLONG end = file.GetLength();
        CorrectReadOffset(offset, end,
                          kind == kBlockBackup ? IDS_BACKUP_OFFSET_CORRECTED
                                               : IDS_BACKUP_TIME_MARK_OFFSET_CORRECTED,
                          kValueControlFile);
        // The batch must have room for the largest row of a wide table, as a row is not split.
        // With a batch size of 50 and tables of 30 and 120 variables, the capacity becomes 120.
        DWORD capacity = m_store->m_valueBatchSize;
        if (m_settings.WideValueTables)
        {
            for (const auto& table : m_frame.m_wideTables)
                capacity = std::max(capacity, static_cast<DWORD>(table.size()));
        }
        capacity = std::max<DWORD>(capacity, 1);
        batch.resize(static_cast<std::size_t>(capacity) * kRecord);
        RecordReader reader(file, offset, end, capacity);

        // Only value blocks for wide tables in a store other than the file store are put together
        // into rows; everything else is copied record by record.
        const BOOL regroup = phase == 1 && m_settings.WideValueTables &&
                             m_settings.ArchiveStore != ArchiveSettings::kFileStore;
        BOOL groupOpen = FALSE;
        DWORD groupSeconds = 0;
        DWORD groupTable = 0;
        DWORD groupStart = 0;
        // When regrouping, a full batch does not end the loop, because the open row may still get
        // records. With a capacity of 3 and a table of 3 variables, the first record sets used to
        // 3, and the next two still fill their places. The loop then ends at the first record that
        // needs a new row, or at the end of the file.
        while (used < capacity || regroup)
        {
            const BYTE* record = reader.Next();
            if (!record)
                break;
            if (!IsArchiveRecordAccepted(record))
            {
                ++damaged;
                reader.Take();
                continue;
            }
            if (!regroup)
            {
                std::memcpy(batch.data() + static_cast<std::size_t>(used) * kRecord, record, kRecord);
                ++used;
                reader.Take();
                continue;
            }
            // A row of a wide table: one record per variable of the table, in the order of its
            // list; variables the backup lacks arrive invalid.
            const auto found = m_frame.m_wideTableIndex.find(RecordName(record));
            // The index packs both numbers into one value: the table in the bits from 24 up, the
            // position in the low 24 bits. 0x02000005 is position 5 of table 2.
            const DWORD table = found == m_frame.m_wideTableIndex.end() ? 0 : found->second >> 24;
            const DWORD position = found == m_frame.m_wideTableIndex.end() ? 0 : found->second & 0xFFFFFF;
            if (found == m_frame.m_wideTableIndex.end() || table >= m_frame.m_wideTables.size() ||
                position >= m_frame.m_wideTables[table].size())
            {
                // A name the tables do not know, or an index entry outside them, has no place in a
                // row. The record is counted with the damaged ones and passed over, or the replay
                // would stop at it for good.
                ++damaged;
                reader.Take();
                continue;
            }
            const DWORD seconds = ReadLittleDword(record + ArchiveRecord::kSeconds);
            // A row is made of neighbouring records with the same second and table. When either
            // changes a new row is opened, and an earlier one is not gone back to.
            if (!groupOpen || seconds != groupSeconds || table != groupTable)
            {
                const std::vector<ArchiveTableVariable>& variables = m_frame.m_wideTables[table];
                const DWORD members = static_cast<DWORD>(variables.size());
                if (used + members > capacity)
                {
                    // Read again by the next batch: a row is never split. An empty batch
                    // always holds the largest row.
                    if (used > 0)
                        break;
                    ++damaged;
                    reader.Take();
                    continue;
                }
                // One table number per row, in the order of the rows; it goes to the transaction
                // along with the batch.
                blockList.push_back(static_cast<BYTE>(table));
                groupStart = used;
                for (DWORD i = 0; i < members; ++i)
                {
                    BYTE* member = batch.data() + static_cast<std::size_t>(groupStart + i) * kRecord;
                    // The first record serves as the pattern for the whole row, which gives every
                    // member its time. Name and number are then replaced by the member's own, and
                    // validity 0 marks the copied value as not its own until a record for that
                    // variable overwrites the place.
                    std::memcpy(member, record, kRecord);
                    std::memset(member + ArchiveRecord::kName, 0, ArchiveRecord::kNameField);
                    const CString& name = variables[i].name;
                    std::memcpy(member + ArchiveRecord::kName, name.GetString(),
                                std::min<std::size_t>(name.GetLength(), ArchiveRecord::kMaxName));
                    WriteLittleDword(member + ArchiveRecord::kNumber,
                                     static_cast<DWORD>(variables[i].number));
                    WriteLittleWord(member + ArchiveRecord::kValidity, 0);
                }
                used += members;
                groupOpen = TRUE;
                groupSeconds = seconds;
                groupTable = table;
            }
            // Overwrites the prepared member with the real record: with a row starting at 40,
            // position 5 goes to place 45. A second record of the same variable within the row
            // replaces the first.
            std::memcpy(batch.data() + static_cast<std::size_t>(groupStart + position) * kRecord, record,
                        kRecord);
            reader.Take();
        }
        // A record the loop stopped at was not taken, so it is not counted and the next batch
        // begins with it.
        taken = reader.Taken();
        toEnd = reader.AtEnd();
        file.Close();
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }
    if (damaged > 0)
        LogMessage(IDS_BACKUP_DAMAGED_SKIPPED, static_cast<int>(damaged), shown.GetString());

    if (used > 0)
    {
        // The value files hold the host layout even in a project with binary records, as
        // AppendRecordsTo converts on the way in; the batch is converted back here.
        if (m_settings.BinaryRecords)
            RecordsToBinaryOrder(batch.data(), used);
        std::unique_ptr<CArchiveTransaction> transaction =
            phase == 1
                ? std::make_unique<CArchiveTransaction>(batch.data(), used, ArchiveRecord::kValueBlock,
                                                        ArchiveRecord::kValueTables, blockList.data(),
                                                        static_cast<int>(blockList.size()), TRUE)
                : std::make_unique<CArchiveTransaction>(batch.data(), used, ArchiveRecord::kTimeMark,
                                                        ArchiveRecord::kTimeMarkTable, nullptr, 0, TRUE);
        if (!ReplayBatchToStore(kArchiveValues, std::move(transaction)))
        {
            if (phase == 2)
            {
                // The next replay looks at the value blocks first, since new ones may be backed up
                // while the store is away. The time mark offset has not moved, so phase 2 later
                // goes on with the batch that was refused.
                m_valueReplayPhase = 1;
                WriteControlFile(kValueControl);
            }
            return FALSE;
        }
    }
    // Moves by the records consumed, not by those offered. Of 20 records with 2 damaged, 18 go to
    // the store and the offset moves by 20 * 104 = 2080 bytes; in wide rows used also counts the
    // members filled in. A stop before the control file is written offers the batch again rather
    // than losing it.
    offset += taken * kRecord;

    if (toEnd)
    {
        if (phase == 1)
        {
            // With the blocks done the time marks are next, and the files stay. If time marks are
            // not archived, the replay ends here and the time mark file is removed unread.
            m_valueReplayPhase = 2;
            if (!m_settings.ArchiveTimeMarks)
            {
                LogMessage(IDS_BACKUP_VALUES_REPLAYED);
                FinishValueReplay();
                return TRUE;
            }
        }
        else if (BlockBackupHasMore())
        {
            // Value blocks arrived while the time marks were replayed.
            m_valueReplayPhase = 1;
        }
        else
        {
            LogMessage(IDS_BACKUP_VALUES_REPLAYED);
            FinishValueReplay();
            return TRUE;
        }
    }
    WriteControlFile(kValueControl);
    return TRUE;
}

// ---- Asynchronous values

BOOL CArchiveWriter::ReplayAsyncBackup()
{
    const ArchiveKindRow& kind = KindRowOf(kArchiveAsyncValues);
    BOOL begun = FALSE;
    CFile file;
    if (!BeginReplay(kind, begun) || !OpenReplayFile(kind, file, begun))
        return begun;
    const CString& path = m_backupPaths[kind.file];
    const CString shown = DisplayPath(path.View());

    DWORD& offset = m_readOffsets[kAsyncBackup - 1];
    // BeginReplay goes on only with a connected store, so m_store can be used here without a
    // check.
    const DWORD capacity = std::max<DWORD>(m_store->m_asyncBatchSize, 1);
    std::vector<BYTE> batch(static_cast<std::size_t>(capacity) * kRecord);
    DWORD used = 0;
    DWORD damaged = 0;
    DWORD taken = 0;
    BOOL toEnd = FALSE;
    try
    {
        const ULONGLONG end = file.GetLength();
        CorrectReadOffset(offset, end, IDS_BACKUP_OFFSET_CORRECTED,
                          static_cast<BackupFile>(kind.controlFile));
        RecordReader reader(file, offset, end, capacity);
        // Damaged records take no room in the batch: with a capacity of 100 and 3 damaged among
        // them, 103 records are read and 100 offered. No change of layout follows, because this
        // file keeps the records as they came.
        while (used < capacity)
        {
            const BYTE* record = reader.Next();
            if (!record)
                break;
            if (IsArchiveRecordAccepted(record))
                std::memcpy(batch.data() + static_cast<std::size_t>(used++) * kRecord, record, kRecord);
            else
                ++damaged;
            reader.Take();
        }
        taken = reader.Taken();
        toEnd = reader.AtEnd();
        file.Close();
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }
    if (damaged > 0)
        LogMessage(IDS_BACKUP_DAMAGED_SKIPPED, static_cast<int>(damaged), shown.GetString());
    // A batch with nothing but damaged records is not offered; the offset still moves past them.
    if (used > 0 &&
        !ReplayBatchToStore(kArchiveAsyncValues, std::make_unique<CArchiveTransaction>(
                                                     batch.data(), used, ArchiveRecord::kAsyncValues,
                                                     ArchiveRecord::kAsyncValueTable, nullptr, 0, TRUE)))
        return FALSE;
    offset += taken * kRecord;
    if (toEnd)
    {
        LogMessage(IDS_BACKUP_ASYNC_REPLAYED);
        FinishReplay(kArchiveAsyncValues);
        return TRUE;
    }
    WriteControlFile(kAsyncControl);
    return TRUE;
}

// ---- Events

void CArchiveWriter::CheckEventReadOffset(CFile& file)
{
    if (m_eventOffsetChecked)
        return;
    // Set before the walk, so that a walk broken off by damage is not repeated for each batch.
    m_eventOffsetChecked = TRUE;
    DWORD& offset = m_readOffsets[kEventBackup - 1];
    const ULONGLONG end = file.GetLength();
    DWORD at = kBackupHeaderSize;
    DWORD previous = at;
    // Entries differ in length, so whether the offset lies at the start of one can be told only by
    // adding up lengths from the start of the data. With entries of 200 and 300 bytes and an
    // offset 400 behind the header, at goes from 0 to 200 to 500, and the offset goes back to 200.
    while (at < offset)
    {
        BYTE head[4];
        file.Seek(at, CFile::begin);
        if (file.Read(head, sizeof head) != sizeof head)
            return;
        const DWORD length = ReadLittleDword(head);
        // Damage before the offset was passed over by an earlier replay; the offset stands.
        if (length < ArchiveEvent::kMinLength || length > kEventReplayBytes || length % 4 != 0 ||
            at + static_cast<ULONGLONG>(length) > end)
            return;
        previous = at;
        at += length;
    }
    if (at == offset)
        return;
    // Inside an entry: that entry is offered again rather than lost.
    offset = previous;
    LogMessage(IDS_BACKUP_OFFSET_CORRECTED, DisplayPath(m_backupPaths[kEventControlFile].View()).GetString());
    WriteControlFile(kEventControl);
}

BOOL CArchiveWriter::ReplayEventBackup()
{
    const ArchiveKindRow& kind = KindRowOf(kArchiveEvents);
    BOOL begun = FALSE;
    CFile file;
    if (!BeginReplay(kind, begun) || !OpenReplayFile(kind, file, begun))
        return begun;
    const CString& path = m_backupPaths[kind.file];
    const CString shown = DisplayPath(path.View());

    DWORD& offset = m_readOffsets[kEventBackup - 1];
    std::vector<BYTE> batch;
    std::vector<BYTE> entry;
    DWORD consumed = 0;
    DWORD damaged = 0;
    BOOL toEnd = FALSE;
    try
    {
        ULONGLONG end = file.GetLength();
        CorrectReadOffset(offset, end, IDS_BACKUP_OFFSET_CORRECTED,
                          static_cast<BackupFile>(kind.controlFile));
        CheckEventReadOffset(file);
        batch.reserve(kEventReplayBytes);
        // consumed counts the bytes of accepted and refused entries alike and stays within
        // kEventReplayBytes, so the batch does too.
        while (consumed < kEventReplayBytes - kEventHead)
        {
            const ULONGLONG at = static_cast<ULONGLONG>(offset) + consumed;
            if (at + kEventHead > end)
                break;
            BYTE head[kEventHead];
            file.Seek(at, CFile::begin);
            if (file.Read(head, kEventHead) != kEventHead)
                break;
            const DWORD length = ReadLittleDword(head);
            // The length comes from the file, so it is checked before it sizes the buffer or moves
            // the position.
            const bool shaped =
                length >= ArchiveEvent::kMinLength && length <= kEventReplayBytes && length % 4 == 0;
            // This cannot stop the first entry of a batch, as a shaped length is at most
            // kEventReplayBytes; each batch can therefore get past it.
            if (shaped && consumed + length > kEventReplayBytes)
                break; // the next batch starts with it
            bool whole = shaped && at + length <= end;
            if (whole)
            {
                entry.resize(length);
                std::memcpy(entry.data(), head, kEventHead);
                // The file stands right behind the head, so this read brings the rest of the
                // entry. The entry is whole only if the check accounts for its full length.
                whole = file.Read(entry.data() + kEventHead, length - kEventHead) == length - kEventHead &&
                        CheckArchiveEventEntry(entry.data(), length) == length;
            }
            if (!whole)
            {
                // No entry can be found behind one whose length or texts are damaged: the file
                // ends here, as a value file ends at its last whole record.
                ++damaged;
                CutBackupFile(file, path, kEventBackup, end, static_cast<DWORD>(at));
                // The end follows the cut, so toEnd comes out TRUE and the replay finishes once
                // the entries before the damage are taken.
                end = at;
                break;
            }
            // An entry refused here still has a sound length, so it is passed over and the walk
            // goes on behind it.
            if (IsArchiveEventEntryAccepted(entry.data()))
                batch.insert(batch.end(), entry.begin(), entry.end());
            else
                ++damaged;
            consumed += length;
        }
        toEnd = static_cast<ULONGLONG>(offset) + consumed >= end;
        file.Close();
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }
    if (damaged > 0)
        LogMessage(IDS_BACKUP_DAMAGED_SKIPPED, static_cast<int>(damaged), shown.GetString());
    if (!batch.empty() &&
        !ReplayBatchToStore(kArchiveEvents, std::make_unique<CArchiveTransactionEvent>(
                                                batch.data(), static_cast<DWORD>(batch.size()), TRUE)))
        return FALSE;
    // Moves past the refused entries too. On the way to here the store has taken the batch, or
    // there was nothing to offer.
    offset += consumed;
    if (toEnd)
    {
        LogMessage(IDS_BACKUP_EVENTS_REPLAYED);
        FinishReplay(kArchiveEvents);
        return TRUE;
    }
    WriteControlFile(kEventControl);
    return TRUE;
}
