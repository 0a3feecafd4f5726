// The archive writer's backup files: the four data files and their headers, the three control
// files, and how a kind goes into its backup (start, append, spill). The replays are in
// ArchiveWriterReplay.cpp.
//
// The files are appended and changed in place, so a crash or a kill can leave them anywhere
// between two steps; every step is ordered so that what was written before stays readable:
// records go behind the end of the data before the header says so (a file found with more
// than its header says keeps what passes its stamp check), a control file is removed before
// its data file, and a data file that is made anew sets its read offset back to its start.
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/SystemServices.h"

#include "lang/ids/Archive.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr std::size_t kRecord = ArchiveRecord::kSize;
// The magic, the version and the end of the data.
constexpr UINT kHeadText = 6;
constexpr ULONGLONG kEndOffsetAt = 6;

struct DataFile
{
    const char* magic;
    int version;
    CArchiveWriter::BackupFile file;
    UINT createdId;
    ArchiveKind archive; // whose control file holds the read offset
};
// By BackupKind (1 to 4).
const DataFile kDataFiles[] = {
    {"", 0, CArchiveWriter::kValueBlockFile, 0, kArchiveValues},
    {"AAB", 100, CArchiveWriter::kValueBlockFile, IDS_BACKUP_BLOCK_FILE_CREATED, kArchiveValues},
    {"AGB", 100, CArchiveWriter::kTimeMarkFile, IDS_BACKUP_TIME_MARK_FILE_CREATED, kArchiveValues},
    {"ASB", 100, CArchiveWriter::kAsyncFile, IDS_BACKUP_ASYNC_FILE_CREATED, kArchiveAsyncValues},
    {"AEB", 101, CArchiveWriter::kEventFile, IDS_BACKUP_EVENT_FILE_CREATED, kArchiveEvents},
};

const char* const kKindNames[kArchiveKindCount] = {"Values", "Asynchronous values", "Events"};

void ReverseBytes(BYTE* at, std::size_t count)
{
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(at[i], at[count - 1 - i]);
}

void SwapDword(BYTE* at)
{
    ReverseBytes(at, 4);
}

double ReadLittleDouble(const BYTE* at)
{
    double value = 0.0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteLittleDouble(BYTE* at, double value)
{
    std::memcpy(at, &value, sizeof value);
}

// A record of the value files is whole when its 104 bytes are there.
DWORD FloorToRecord(ULONGLONG offset)
{
    if (offset < CArchiveWriter::kBackupHeaderSize)
        return CArchiveWriter::kBackupHeaderSize;
    const ULONGLONG records = (offset - CArchiveWriter::kBackupHeaderSize) / kRecord;
    return static_cast<DWORD>(CArchiveWriter::kBackupHeaderSize + records * kRecord);
}
} // namespace

// ---- Logging

void CArchiveWriter::LogMessage(UINT id, ...)
{
    CString format;
    format.LoadString(id);
    va_list args;
    va_start(args, id);
    CString line;
    line.FormatV(format, args);
    va_end(args);
    LogLine(line);
}

void CArchiveWriter::LogFileError(const CException& error)
{
    // The system's text of the error, as much of it as a log line takes.
    char text[257];
    error.GetErrorMessage(text, sizeof text);
    LogLine(text);
}

void CArchiveWriter::LoseInBackup(ArchiveKind kind, LONG count)
{
    if (count <= 0)
        return;
    m_unkept[kind] += count;
    if (m_unkeptReported[kind])
        return;
    m_unkeptReported[kind] = TRUE;
    CString line;
    line.Format("Archive writer: %s that the store could not take are lost: their backup is off, "
                "could not be kept or has failed.",
                kKindNames[kind]);
    LogLine(line);
}

// ---- Record layouts

void CArchiveWriter::RecordsToHostOrder(BYTE* records, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE* record = records + static_cast<std::size_t>(i) * kRecord;
        SwapDword(record + ArchiveRecord::kNumber);
        ReverseBytes(record + ArchiveRecord::kValue, 8);
        const DWORD seconds = ReadBigDword(record + ArchiveRecord::kSeconds);
        const WORD part = static_cast<WORD>((record[88] << 8) | record[89]);
        WriteLittleDword(record + ArchiveRecord::kSeconds, seconds);
        WriteLittleDouble(record + ArchiveRecord::kMilliseconds,
                          static_cast<double>(seconds) * 1000.0 + part);
        SwapDword(record + ArchiveRecord::kComputerId);
    }
}

void CArchiveWriter::RecordsToBinaryOrder(BYTE* records, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE* record = records + static_cast<std::size_t>(i) * kRecord;
        SwapDword(record + ArchiveRecord::kNumber);
        ReverseBytes(record + ArchiveRecord::kValue, 8);
        const DWORD seconds = ReadLittleDword(record + ArchiveRecord::kSeconds);
        const double part =
            ReadLittleDouble(record + ArchiveRecord::kMilliseconds) - static_cast<double>(seconds) * 1000.0;
        // The ordinal of a run cycle within its second; anything else is no part of one.
        const WORD ordinal =
            std::isfinite(part) && part >= 0.0 && part <= 65535.0 ? static_cast<WORD>(std::lround(part)) : 0;
        WriteBigDword(record + ArchiveRecord::kSeconds, seconds);
        WriteBigDword(record + ArchiveRecord::kMilliseconds, seconds);
        record[88] = static_cast<BYTE>(ordinal >> 8);
        record[89] = static_cast<BYTE>(ordinal);
        record[90] = record[91] = 0;
        SwapDword(record + ArchiveRecord::kComputerId);
    }
}

// ---- Data files

int CArchiveWriter::OpenBackupFile(CFile& file, const char* path, BOOL create, int kind)
{
    if (kind < kBlockBackup || kind > kEventBackup)
        return kBackupNotOpen;
    const DataFile& data = kDataFiles[kind];
    // A header that is not this file's own removes or renames the file: appending then makes
    // a new one.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        CFileException error;
        if (!PathFileExists(path))
        {
            if (!create)
                return kBackupMissing;
            file.SetCreateMode(0600); // the archives are the user's own
            if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &error))
            {
                LogFileError(error);
                return kBackupMissing;
            }
            try
            {
                char head[kHeadText + 1];
                std::snprintf(head, sizeof head, "%s%03d", data.magic, data.version);
                BYTE end[4];
                WriteLittleDword(end, kBackupHeaderSize);
                file.Write(head, kHeadText);
                file.Write(end, sizeof end);
            }
            catch (const CFileException& e)
            {
                file.Abort();
                LogFileError(e);
                return kBackupNotOpen;
            }
            LogMessage(data.createdId, DisplayPath(path).GetString());
            // A control file left from an earlier backup of this file would point into the new
            // one.
            const ArchiveKindRow& owner = KindRowOf(data.archive);
            if (PathFileExists(m_backupPaths[owner.controlFile]))
            {
                const auto control = static_cast<ControlFile>(owner.control);
                LoadControlFile(control);
                if (m_readOffsets[kind - 1] != kBackupHeaderSize)
                {
                    m_readOffsets[kind - 1] = kBackupHeaderSize;
                    WriteControlFile(control);
                }
            }
            return kBackupOpen;
        }
        const UINT share = create ? CFile::shareDenyWrite : CFile::shareDenyNone;
        if (!file.Open(path, CFile::modeReadWrite | share, &error))
        {
            LogFileError(error);
            return kBackupNotOpen;
        }
        if (CheckBackupHeader(file, path, kind))
        {
            try
            {
                if (create)
                    file.SeekToEnd();
                else
                    file.Seek(kBackupHeaderSize, CFile::begin);
            }
            catch (const CFileException& e)
            {
                file.Abort();
                LogFileError(e);
                return kBackupNotOpen;
            }
            return kBackupOpen;
        }
        if (!create)
            return kBackupNotOpen;
    }
    return kBackupNotOpen;
}

BOOL CArchiveWriter::CheckBackupHeader(CFile& file, const char* path, int kind)
{
    const DataFile& data = kDataFiles[kind];
    const CString shown = DisplayPath(path);
    try
    {
        file.SeekToBegin();
        char head[kHeadText];
        const UINT got = file.Read(head, kHeadText);
        const bool magicEqual = got == kHeadText && std::memcmp(head, data.magic, 3) == 0;
        // A file of the earlier format starts with the time of day of its first record.
        const auto* bytes = reinterpret_cast<const BYTE*>(head);
        const bool timeOfDay = got >= 3 && bytes[0] <= 23 && bytes[1] <= 59 && bytes[2] <= 59;
        if (got < kHeadText || (!magicEqual && !timeOfDay))
        {
            file.Abort();
            LogMessage(IDS_BACKUP_HEADER_UNREADABLE, shown.GetString());
            DeleteFile(path);
            ResetReadOffset(kind, FALSE);
            return FALSE;
        }
        int version = 0;
        if (magicEqual)
        {
            for (int i = 3; i < 6 && head[i] >= '0' && head[i] <= '9'; ++i)
                version = version * 10 + (head[i] - '0');
            version = std::max(version, 100);
        }
        if (version == 0)
        {
            // Kept under a name of its own, never replayed: its layout is not this program's.
            file.Abort();
            const CString folder = m_frame.m_archiveFolder;
            char renamed[MAX_PATH] = {};
            if (!GetTempFileName(folder, "XXX", 0, renamed) || !DeleteFile(renamed) ||
                !MoveFile(path, renamed))
            {
                CString text;
                AppendSystemErrorText(GetLastError(), text);
                LogLine(shown + ": " + text);
                return FALSE;
            }
            LogMessage(IDS_BACKUP_EARLIER_FORMAT, shown.GetString(), DisplayPath(renamed).GetString());
            ResetReadOffset(kind, TRUE);
            return FALSE;
        }
        if (version > data.version)
        {
            file.Abort();
            LogMessage(IDS_BACKUP_NEWER_FORMAT, shown.GetString());
            return FALSE;
        }
        BYTE endBytes[4];
        const UINT endGot = file.Read(endBytes, sizeof endBytes);
        const ULONGLONG length = file.GetLength();
        const DWORD end = ReadLittleDword(endBytes);
        if (endGot == sizeof endBytes && end >= kBackupHeaderSize && end == length)
        {
            const DWORD unit = kind == kEventBackup ? 4 : kRecord;
            if ((end - kBackupHeaderSize) % unit == 0)
                return TRUE;
        }
        if (endGot < sizeof endBytes || end < kBackupHeaderSize)
        {
            file.Abort();
            LogMessage(IDS_BACKUP_END_DAMAGED, shown.GetString());
            DeleteFile(path);
            ResetReadOffset(kind, FALSE);
            return FALSE;
        }
        return RecoverBackupEnd(file, path, kind, end, length);
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }
}

BOOL CArchiveWriter::RecoverBackupEnd(CFile& file, const char* path, int kind, DWORD endOffset,
                                      ULONGLONG length)
{
    DWORD end = 0;
    if (kind != kEventBackup)
    {
        // Records behind the recorded end were written by an append that did not live to
        // update the header; what passes the stamp check is whole.
        end = FloorToRecord(std::min<ULONGLONG>(endOffset, length));
        BYTE record[kRecord];
        while (end + kRecord <= length)
        {
            file.Seek(end, CFile::begin);
            if (file.Read(record, kRecord) != kRecord || !IsArchiveRecordAccepted(record))
                break;
            end += kRecord;
        }
    }
    else
    {
        // Entries can only be walked from one that is known to start: the recorded end, or
        // the start of the data when that end cannot be one.
        end = endOffset <= length && (endOffset - kBackupHeaderSize) % 4 == 0 ? endOffset : kBackupHeaderSize;
        std::vector<BYTE> entry;
        while (end + ArchiveEvent::kMinLength <= length)
        {
            BYTE head[4];
            file.Seek(end, CFile::begin);
            if (file.Read(head, sizeof head) != sizeof head)
                break;
            const DWORD entryLength = ReadLittleDword(head);
            if (entryLength < ArchiveEvent::kMinLength || entryLength > kEventReplayBytes ||
                end + static_cast<ULONGLONG>(entryLength) > length)
                break;
            entry.resize(entryLength);
            std::memcpy(entry.data(), head, sizeof head);
            if (file.Read(entry.data() + sizeof head, entryLength - sizeof head) !=
                    entryLength - sizeof head ||
                CheckArchiveEventEntry(entry.data(), entryLength) != entryLength ||
                !IsArchiveEventEntryAccepted(entry.data()))
                break;
            end += entryLength;
        }
    }
    CutBackupFile(file, path, kind, length, end);
    return TRUE;
}

void CArchiveWriter::CutBackupFile(CFile& file, const char* path, int kind, ULONGLONG oldLength, DWORD newEnd)
{
    if (newEnd < oldLength)
        file.SetLength(newEnd);
    BYTE end[4];
    WriteLittleDword(end, newEnd);
    file.Seek(kEndOffsetAt, CFile::begin);
    file.Write(end, sizeof end);
    LogMessage(IDS_BACKUP_FILE_CUT, DisplayPath(path).GetString(), static_cast<unsigned>(oldLength),
               static_cast<unsigned>(newEnd));
    LowerReadOffset(kind, newEnd);
}

// ---- Read offsets and control files

void CArchiveWriter::ResetReadOffset(int kind, BOOL earlierFormat)
{
    const ControlFile control = kind <= kTimeMarkBackup ? kValueControl
                                : kind == kAsyncBackup  ? kAsyncControl
                                                        : kEventControl;
    LoadControlFile(control);
    DWORD& offset = m_readOffsets[kind - 1];
    if (earlierFormat || offset > kBackupHeaderSize)
        offset = kBackupHeaderSize;
    if (earlierFormat && kind == kBlockBackup)
        m_valueReplayPhase = 1;
    WriteControlFile(control);
}

void CArchiveWriter::LowerReadOffset(int kind, DWORD end)
{
    const ControlFile control = kind <= kTimeMarkBackup ? kValueControl
                                : kind == kAsyncBackup  ? kAsyncControl
                                                        : kEventControl;
    LoadControlFile(control);
    if (m_readOffsets[kind - 1] <= end)
        return;
    m_readOffsets[kind - 1] = end;
    WriteControlFile(control);
}

const CString& CArchiveWriter::ControlFilePath(ControlFile control) const
{
    static const BackupFile files[] = {kValueControlFile, kAsyncControlFile, kEventControlFile};
    return m_backupPaths[files[control]];
}

void CArchiveWriter::LoadControlFile(ControlFile control)
{
    if (!m_controlLoaded[control] && PathFileExists(ControlFilePath(control)))
        ReadControlFile(control);
}

BOOL CArchiveWriter::WriteControlFile(ControlFile control)
{
    const UINT createdIds[] = {IDS_BACKUP_VALUE_CONTROL_CREATED, IDS_BACKUP_ASYNC_CONTROL_CREATED,
                               IDS_BACKUP_EVENT_CONTROL_CREATED};
    const CString& path = ControlFilePath(control);
    BYTE fields[10] = {};
    UINT size = 4;
    switch (control)
    {
    case kValueControl:
        WriteLittleDword(fields, m_readOffsets[kBlockBackup - 1]);
        WriteLittleDword(fields + 4, m_readOffsets[kTimeMarkBackup - 1]);
        WriteLittleWord(fields + 8, m_valueReplayPhase);
        size = 10;
        break;
    case kAsyncControl:
        WriteLittleDword(fields, m_readOffsets[kAsyncBackup - 1]);
        break;
    case kEventControl:
        WriteLittleDword(fields, m_readOffsets[kEventBackup - 1]);
        break;
    }
    const BOOL existed = PathFileExists(path);
    CFile file;
    CFileException error;
    file.SetCreateMode(0600); // the archives are the user's own
    if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite,
                   &error))
    {
        LogFileError(error);
        return FALSE;
    }
    if (!existed)
        LogMessage(createdIds[control], DisplayPath(path.View()).GetString());
    try
    {
        file.Write(fields, size);
        // What a longer file held behind the fields would make it unreadable.
        if (file.GetLength() > size)
            file.SetLength(size);
        file.Close();
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }
    m_controlLoaded[control] = TRUE;
    return TRUE;
}

BOOL CArchiveWriter::ReadControlFile(ControlFile control)
{
    const CString& path = ControlFilePath(control);
    const CString shown = DisplayPath(path.View());
    const UINT size = control == kValueControl ? 10 : 4;
    BYTE fields[10] = {};
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
    {
        LogFileError(error);
        return FALSE;
    }
    try
    {
        const bool whole = file.GetLength() == size && file.Read(fields, size) == size;
        file.Close();
        if (!whole)
        {
            LogMessage(IDS_BACKUP_CONTROL_WRONG_LENGTH, shown.GetString());
            DeleteFile(path);
            return FALSE;
        }
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return FALSE;
    }

    BOOL repaired = FALSE;
    auto recordOffset = [&](DWORD stored, UINT correctedId) {
        const DWORD offset = FloorToRecord(stored);
        if (offset != stored)
        {
            LogMessage(correctedId, shown.GetString());
            repaired = TRUE;
        }
        return offset;
    };
    switch (control)
    {
    case kValueControl: {
        m_readOffsets[kBlockBackup - 1] = recordOffset(ReadLittleDword(fields), IDS_BACKUP_OFFSET_CORRECTED);
        m_readOffsets[kTimeMarkBackup - 1] =
            recordOffset(ReadLittleDword(fields + 4), IDS_BACKUP_TIME_MARK_OFFSET_CORRECTED);
        const WORD phase = ReadLittleWord(fields + 8);
        m_valueReplayPhase = phase == 1 || phase == 2 ? phase : 1;
        if (m_valueReplayPhase != phase)
        {
            LogMessage(IDS_BACKUP_PHASE_CORRECTED, shown.GetString());
            repaired = TRUE;
        }
        break;
    }
    case kAsyncControl:
        m_readOffsets[kAsyncBackup - 1] = recordOffset(ReadLittleDword(fields), IDS_BACKUP_OFFSET_CORRECTED);
        break;
    case kEventControl: {
        const DWORD offset = ReadLittleDword(fields);
        m_readOffsets[kEventBackup - 1] = std::max(offset, kBackupHeaderSize);
        if (offset < kBackupHeaderSize)
        {
            LogMessage(IDS_BACKUP_OFFSET_CORRECTED, shown.GetString());
            repaired = TRUE;
        }
        break;
    }
    }
    m_controlLoaded[control] = TRUE;
    // Repaired once: the next read finds the file as it is meant to be.
    if (repaired)
        WriteControlFile(control);
    return TRUE;
}

void CArchiveWriter::RemoveBackupFiles(ArchiveKind kind)
{
    const ArchiveKindRow& row = KindRowOf(kind);
    // Control files first: a data file without one is replayed from its start, while a
    // control file without its data file would point into the next one.
    if (kind == kArchiveValues)
        DeleteFile(m_backupPaths[kTimeMarkFile]);
    DeleteFile(m_backupPaths[row.controlFile]);
    DeleteFile(m_backupPaths[row.file]);
    ResetReadOffsets(row);
    m_controlLoaded[row.control] = TRUE;
}

void CArchiveWriter::ResetReadOffsets(const ArchiveKindRow& kind)
{
    m_readOffsets[kind.backup - 1] = kBackupHeaderSize;
    if (kind.archive != kArchiveValues)
        return;
    m_readOffsets[kTimeMarkBackup - 1] = kBackupHeaderSize;
    m_valueReplayPhase = 1;
}

// ---- Writing into the data files

int CArchiveWriter::AppendRecordsTo(int kind, CArchiveTransaction* transaction)
{
    CFile file;
    const int opened = OpenBackupFile(file, m_backupPaths[kDataFiles[kind].file], TRUE, kind);
    if (opened != kBackupOpen)
        return opened;
    BYTE* records = transaction->GetData();
    const DWORD count = transaction->m_recordCount;
    // The value files keep the host layout whatever the project's layout; the asynchronous
    // file keeps the records as they came.
    if (kind != kAsyncBackup && m_settings.BinaryRecords)
        RecordsToHostOrder(records, count);
    StampArchiveRecords(records, static_cast<int>(count), ArchiveRecord::kStoredStatus);
    return WriteBehindEnd(file, records, static_cast<DWORD>(count * kRecord));
}

int CArchiveWriter::AppendEventsTo(CArchiveTransaction* transaction)
{
    CFile file;
    const int opened = OpenBackupFile(file, m_backupPaths[kEventFile], TRUE, kEventBackup);
    if (opened != kBackupOpen)
        return opened;
    BYTE* buffer = transaction->GetData();
    const DWORD length = transaction->m_byteLength;
    // The queue took only buffers of whole entries; the walk stops at anything else all the
    // same, so that no stamp reaches past an entry.
    DWORD whole = 0;
    while (whole < length)
    {
        const std::size_t entry = CheckArchiveEventEntry(buffer + whole, length - whole);
        if (entry == 0)
            break;
        StampArchiveEventEntry(buffer + whole);
        whole += static_cast<DWORD>(entry);
    }
    return WriteBehindEnd(file, buffer, whole);
}

int CArchiveWriter::WriteBehindEnd(CFile& file, const BYTE* bytes, DWORD count)
{
    // The data first, then the header's end: a crash between the two leaves data behind the
    // recorded end, which the next opening recovers.
    try
    {
        const ULONGLONG end = file.SeekToEnd();
        file.Write(bytes, count);
        file.Flush();
        BYTE newEnd[4];
        WriteLittleDword(newEnd, static_cast<DWORD>(end + count));
        file.Seek(kEndOffsetAt, CFile::begin);
        file.Write(newEnd, sizeof newEnd);
        file.Close();
    }
    catch (const CFileException& e)
    {
        file.Abort();
        LogFileError(e);
        return kBackupWriteError;
    }
    return kBackupOpen;
}

int CArchiveWriter::MakeBackupFile(int kind)
{
    CFile file;
    const int opened = OpenBackupFile(file, m_backupPaths[kDataFiles[kind].file], TRUE, kind);
    if (opened == kBackupOpen)
        file.Close();
    return opened;
}

int CArchiveWriter::WriteBackup(ArchiveKind kind, CArchiveTransaction* transaction)
{
    switch (kind)
    {
    case kArchiveValues:
        if (transaction->m_type == ArchiveRecord::kValueBlock)
            return AppendRecordsTo(kBlockBackup, transaction);
        else
        {
            // The value replay starts from "archback.aab": it must be there whenever time
            // marks wait.
            const int written = AppendRecordsTo(kTimeMarkBackup, transaction);
            if (written != kBackupOpen || PathFileExists(m_backupPaths[kValueBlockFile]))
                return written;
            return MakeBackupFile(kBlockBackup);
        }
    case kArchiveAsyncValues:
        return AppendRecordsTo(kAsyncBackup, transaction);
    default:
        return AppendEventsTo(transaction);
    }
}

// ---- Going into backup

BOOL CArchiveWriter::NoOtherKindWritesToStore(ArchiveKind kind) const
{
    for (int other = 0; other < kArchiveKindCount; ++other)
    {
        if (other != kind && m_backupCapable[other] && !m_frame.m_archiveBackupActive[other].load() &&
            !m_backupFailed[other])
            return FALSE;
    }
    return TRUE;
}

BOOL CArchiveWriter::StartBackup(ArchiveKind kind, CArchiveTransaction* transaction, BOOL& kept)
{
    const ArchiveKindRow& row = KindRowOf(kind);
    kept = FALSE;
    if (!m_backupCapable[kind])
        return FALSE;
    m_frame.m_archiveErrorIndicator[kind] = 1;
    const BOOL diskLow = m_frame.m_archiveDiskLow[kind].load() != 0;
    std::atomic<LONG>& active = m_frame.m_archiveBackupActive[kind];
    if (m_backupSetting[kind] && !m_backupFailed[kind] && !diskLow)
    {
        if (active.load())
        {
            // A backup that is already there (its replay was given up when the store went
            // away) takes the transaction behind what it holds.
            kept = AppendToBackup(kind, transaction);
        }
        else
        {
            active = 1;
            m_backupFailed[kind] = FALSE;
            const int written = WriteBackup(kind, transaction);
            if (written == kBackupMissing)
            {
                RemoveBackupFiles(kind);
                LogMessage(row.notStarted);
                active = 0;
                m_backupFailed[kind] = TRUE;
            }
            else if (written == kBackupNotOpen || (written == kBackupWriteError && kind == kArchiveValues))
            {
                active = 0;
                m_backupFailed[kind] = TRUE;
            }
            else
            {
                // An asynchronous or event buffer that could not be written is lost; the
                // backup goes on with what comes next.
                kept = written == kBackupOpen;
                if (!PathFileExists(m_backupPaths[row.controlFile]))
                {
                    ResetReadOffsets(row);
                    if (!WriteControlFile(static_cast<ControlFile>(row.control)))
                    {
                        RemoveBackupFiles(kind);
                        LogMessage(row.notStarted);
                        active = 0;
                        m_backupFailed[kind] = TRUE;
                        kept = FALSE;
                    }
                }
            }
        }
    }
    if (NoOtherKindWritesToStore(kind))
    {
        m_allOffline = TRUE;
        if (m_store)
        {
            try
            {
                m_store->DisconnectOnError();
            }
            catch (const CException&)
            {}
        }
    }
    m_retryTime = Now() + m_retryInterval;
    if (diskLow)
    {
        active = 0;
        m_backupFailed[kind] = TRUE;
        m_backupFailedForSpace[kind] = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CArchiveWriter::AppendToBackup(ArchiveKind kind, CArchiveTransaction* transaction)
{
    std::atomic<LONG>& active = m_frame.m_archiveBackupActive[kind];
    if (m_backupFailed[kind] || !active.load())
        return FALSE;
    if (m_frame.m_archiveDiskLow[kind].load())
    {
        active = 0;
        m_backupFailed[kind] = TRUE;
        m_backupFailedForSpace[kind] = TRUE;
        return FALSE;
    }
    if (WriteBackup(kind, transaction) != kBackupOpen)
    {
        LogMessage(KindRowOf(kind).appendFailed);
        active = 0;
        m_backupFailed[kind] = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CArchiveWriter::AppendBackup(ArchiveKind kind, CArchiveTransaction* transaction)
{
    const BOOL kept = AppendToBackup(kind, transaction);
    if (!kept)
        LoseInBackup(kind, 1);
    return kept;
}

BOOL CArchiveWriter::Hold(ArchiveKind kind, CArchiveTransaction* transaction)
{
    if (!m_backupSetting[kind] || m_backupFailedForSpace[kind] || m_frame.m_archiveDiskLow[kind].load() ||
        m_held[kind].size() >= kHeldLimit)
        return FALSE;
    if (m_held[kind].empty())
        LogLine(CString("Archive writer: ") + kKindNames[kind] +
                " that neither the store nor the backup could take are kept until the store takes them.");
    m_held[kind].push_back(transaction);
    return TRUE;
}

void CArchiveWriter::WriteHeld()
{
    for (ArchiveKind kind : {kArchiveValues, kArchiveAsyncValues, kArchiveEvents})
    {
        if (m_held[kind].empty() || m_offline[kind])
            continue;
        std::deque<CArchiveTransaction*> held;
        held.swap(m_held[kind]);
        for (CArchiveTransaction* transaction : held)
            Handle(transaction);
    }
}

BOOL CArchiveWriter::Spill(ArchiveKind kind)
{
    // The queue is taken over whole: the run cycle goes on queueing while the files are
    // written.
    std::deque<CArchiveTransaction*> spilled = TakeOutputQueue(kind);
    if (spilled.empty())
        return FALSE;
    LONG lost = 0;
    BOOL kept = FALSE;
    BOOL result = StartBackup(kind, spilled.front(), kept);
    // What the backup cannot keep is held in memory where it can be, in order.
    const auto notKept = [&](CArchiveTransaction* transaction) {
        if (Hold(kind, transaction))
            return;
        ++lost;
        delete transaction;
    };
    if (kept)
        delete spilled.front();
    else
        notKept(spilled.front());
    for (std::size_t i = 1; i < spilled.size(); ++i)
    {
        if (result)
            result = AppendToBackup(kind, spilled[i]);
        if (result)
            delete spilled[i];
        else
            notKept(spilled[i]);
    }
    LoseInBackup(kind, lost);
    return result;
}

BOOL CArchiveWriter::KeepAtStop(CArchiveTransaction* transaction)
{
    const ArchiveKind kind = transaction->GetKind();
    BOOL kept = FALSE;
    if (m_frame.m_archiveBackupActive[kind].load())
        kept = AppendToBackup(kind, transaction);
    else
        StartBackup(kind, transaction, kept);
    return kept;
}
