// Hand-built bytes of the archive writer's backup files for the tests: the 10-byte header,
// stamped value records and event entries, and the control files. Built from the record
// layouts alone, independently of the writer.
#pragma once

#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace korvo::test
{
using BackupBytes = std::vector<unsigned char>;

constexpr LONGLONG kBackupTestTime = 1710074096; // 2024-03-10 12:34:56 UTC

inline void PutDword(BackupBytes& bytes, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline DWORD GetDword(const BackupBytes& bytes, std::size_t at)
{
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<DWORD>(bytes[at + i]) << (8 * i);
    return value;
}

// "AAB100" and the end of the data.
inline BackupBytes BackupHeader(const char* magic, int version, DWORD end)
{
    BackupBytes bytes(10);
    char text[8];
    std::snprintf(text, sizeof text, "%s%03d", magic, version);
    std::memcpy(bytes.data(), text, 6);
    PutDword(bytes, 6, end);
    return bytes;
}

// One value record as a producer builds it (host layout unless `layout` says otherwise).
inline BackupBytes ValueRecord(LONG number, WORD type = ArchiveRecord::kValueBlock,
                               LONGLONG seconds = kBackupTestTime, double value = 1.5, BOOL valid = TRUE,
                               const std::string& name = std::string(),
                               const ArchiveRecordLayout& layout = {})
{
    BackupBytes record(ArchiveRecord::kSize);
    ArchiveValueFields fields;
    fields.type = type;
    fields.seconds = seconds;
    fields.ordinal = type == ArchiveRecord::kAsyncValues ? 0 : 1;
    fields.name =
        type == ArchiveRecord::kTimeMark ? "" : (name.empty() ? "V" + std::to_string(number) : name).c_str();
    fields.number = type == ArchiveRecord::kTimeMark ? 0 : number;
    fields.value = value;
    fields.valid = valid;
    fields.computerId = type <= ArchiveRecord::kTimeMark ? 7 : 0;
    EXPECT_TRUE(BuildArchiveValueRecord(record.data(), fields, layout));
    return record;
}

// The record as a value file keeps it: stamped complete.
inline BackupBytes Stamped(BackupBytes record)
{
    StampArchiveRecords(record.data(), static_cast<int>(record.size() / ArchiveRecord::kSize),
                        ArchiveRecord::kStoredStatus);
    return record;
}

// One event entry as the run cycle builds it.
inline BackupBytes EventEntry(LONG identifier, const std::string& name = "E",
                              const std::string& text = "text")
{
    std::vector<BYTE> buffer;
    ArchiveEventFields fields;
    fields.loggedSeconds = fields.raisedSeconds = kBackupTestTime;
    fields.identifier = identifier;
    fields.name = name.c_str();
    fields.text = text.c_str();
    EXPECT_GT(AppendArchiveEventEntry(buffer, fields), 0u);
    return BackupBytes(buffer.begin(), buffer.end());
}

inline BackupBytes StampedEvent(BackupBytes entry)
{
    StampArchiveEventEntry(entry.data());
    return entry;
}

// A data file: its header with the end of the data, then the parts.
inline BackupBytes BackupFileBytes(const char* magic, int version, const std::vector<BackupBytes>& parts)
{
    BackupBytes bytes = BackupHeader(magic, version, 10);
    for (const BackupBytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    PutDword(bytes, 6, static_cast<DWORD>(bytes.size()));
    return bytes;
}

// "archback.acb": the two value read offsets and the phase.
inline BackupBytes ValueControl(DWORD blockOffset, DWORD timeMarkOffset, WORD phase)
{
    BackupBytes bytes(10);
    PutDword(bytes, 0, blockOffset);
    PutDword(bytes, 4, timeMarkOffset);
    bytes[8] = static_cast<unsigned char>(phase);
    bytes[9] = static_cast<unsigned char>(phase >> 8);
    return bytes;
}

// "archback.arb", "archback.afb": one read offset.
inline BackupBytes OffsetControl(DWORD offset)
{
    BackupBytes bytes(4);
    PutDword(bytes, 0, offset);
    return bytes;
}
} // namespace korvo::test
