// The 104-byte archive value record that the run cycle hands to the archive writer and that
// the backup files and archive files keep: its offsets, the builder that fills one record of
// a transaction type (host or binary layout), the reader of both layouts, and the stamp that
// marks a stored record complete.
//
// Every time in a record is one moment in four forms: the ODBC time, date and timestamp
// structures of its local time, calendar seconds, and milliseconds as the double
// seconds × 1000 + n, where n is the ordinal of the run cycle within that second. n orders
// the records of one second by cycle; it is no clock reading.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>

namespace ArchiveRecord
{
constexpr std::size_t kSize = 104;
// Offsets.
constexpr std::size_t kChecksum = 0;      // u32, stored records only
constexpr std::size_t kStatus = 4;        // u16, stored records only
constexpr std::size_t kTimeOfDay = 6;     // hour, minute, second (u16 each)
constexpr std::size_t kDate = 12;         // year, month 1-12, day (u16 each)
constexpr std::size_t kTimestamp = 18;    // year .. second (u16 each), u32 fraction 0
constexpr std::size_t kName = 34;         // 32 bytes, NUL-terminated
constexpr std::size_t kNumber = 66;       // u32
constexpr std::size_t kValue = 70;        // IEEE double
constexpr std::size_t kValidity = 78;     // u16
constexpr std::size_t kSeconds = 80;      // u32
constexpr std::size_t kMilliseconds = 84; // IEEE double (binary layout: see the builder)
constexpr std::size_t kComputerId = 92;   // u32
constexpr std::size_t kReserved1 = 96;
constexpr std::size_t kReserved2 = 100;

constexpr std::size_t kNameField = 32;
// The longest name the record holds, in bytes (the field keeps its NUL).
constexpr std::size_t kMaxName = kNameField - 1;

// The status of a stored value record.
constexpr WORD kStoredStatus = 100;

// Transaction types and the sub-codes that name their target tables.
enum Type : WORD
{
    kTimeMarkSet = 1, // the records of one archive instant, one per variable archived by value
    kTimeMark = 2,    // one record that carries only the time of an archive instant
    kValueBlock = 3,  // sampled values
    kAsyncValues = 4, // on-change values
    kEvents = 5       // an event buffer
};
enum SubCode : WORD
{
    kEventTable = 0,
    kValueTables = 1,
    kTimeMarkTable = 2,
    kAsyncValueTable = 3
};
} // namespace ArchiveRecord

// The layout options of the project's archive settings that the records follow.
struct ArchiveRecordLayout
{
    BOOL binaryRecords = FALSE;   // BinaryRecords
    BOOL millisecondTime = FALSE; // MillisecondTime
};

// What a producer puts into one record. The builder applies the rules of the type: a type-1
// record carries value 0.0, a type-2 record no name, number or value, types 3 and 4 no
// computer id, and a type-4 record's milliseconds are its seconds × 1000.
struct ArchiveValueFields
{
    WORD type = ArchiveRecord::kValueBlock;
    // The record's time in calendar seconds. A type-4 record of a variable without a time
    // stamp gives a negative time: it then carries 0 seconds and 1 January 1970, 00:00:00.
    LONGLONG seconds = 0;
    // The run cycle's ordinal within the second; 0 for a variable's own time stamp and for
    // null records. Type-4 records ignore it.
    WORD ordinal = 0;
    CString name;
    LONG number = 0;
    double value = 0.0;
    BOOL valid = FALSE;
    LONG computerId = 0;
};

// Fills 104 bytes with the record; unused fields are 0. FALSE (the record untouched) when the
// name does not fit its field (more than 31 bytes: a name is never cut), the type is not 1 to
// 4, or the time does not fit the 32-bit seconds.
BOOL BuildArchiveValueRecord(BYTE* record, const ArchiveValueFields& fields,
                             const ArchiveRecordLayout& layout);

// Reads a record of the type in the layout it was built with: time (seconds, ordinal),
// name, number, value, validity and computer id. A name without its NUL in the field reads
// as the field's 32 bytes.
ArchiveValueFields ReadArchiveValueRecord(const BYTE* record, WORD type, const ArchiveRecordLayout& layout);

// Stamps records in place: the status word, the reserved words cleared, and a checksum that
// makes the exclusive-or of all 26 words 0. A count of 0 stamps nothing.
void StampArchiveRecords(BYTE* records, int count, WORD status);
// A stored record is complete when the exclusive-or of its 26 words is 0 and its status is
// at least 100.
BOOL IsArchiveRecordAccepted(const BYTE* record);

// Little-endian and big-endian words of a record or entry (no alignment needed).
WORD ReadLittleWord(const BYTE* at);
DWORD ReadLittleDword(const BYTE* at);
void WriteLittleWord(BYTE* at, WORD value);
void WriteLittleDword(BYTE* at, DWORD value);
DWORD ReadBigDword(const BYTE* at);
void WriteBigDword(BYTE* at, DWORD value);
