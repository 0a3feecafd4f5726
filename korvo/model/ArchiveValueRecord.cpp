// Building, reading and stamping archive value records.
#include "korvo/model/ArchiveValueRecord.h"

#include "platform/base/TimeZone.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

using namespace ArchiveRecord;

namespace
{
// Takes the double's bit pattern as an integer and picks its bytes by shifting, so the stored
// order depends only on bigEndian and the target needs no alignment. 1.0 is 0x3FF0000000000000:
// big-endian puts 3F into at[0] and F0 into at[1], little-endian puts them into at[7] and at[6].
void WriteDouble(BYTE* at, double value, bool bigEndian)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[bigEndian ? 7 - i : i] = static_cast<BYTE>(bits >> (8 * i));
}

double ReadDouble(const BYTE* at, bool bigEndian)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(at[bigEndian ? 7 - i : i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The three ODBC structures of a time: its local form, or 1 January 1970, 00:00:00 for a
// time that has none (a variable without a time stamp).
void WriteTimeStructures(BYTE* record, LONGLONG seconds, bool hasTime)
{
    struct tm local = {};
    if (!hasTime || !ConfiguredLocalTime(seconds, local))
    {
        // Clears whatever the failed conversion left. tm_year counts from 1900 and tm_mon from 0,
        // so 70, 0 and 1 become 1970, 1 and 1 below.
        local = {};
        local.tm_year = 70;
        local.tm_mday = 1;
    }
    const WORD year = static_cast<WORD>(local.tm_year + 1900);
    const WORD month = static_cast<WORD>(local.tm_mon + 1);
    const WORD parts[] = {static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min),
                          static_cast<WORD>(local.tm_sec)};
    for (int i = 0; i < 3; ++i)
        WriteLittleWord(record + kTimeOfDay + 2 * i, parts[i]);
    const WORD date[] = {year, month, static_cast<WORD>(local.tm_mday)};
    for (int i = 0; i < 3; ++i)
        WriteLittleWord(record + kDate + 2 * i, date[i]);
    const WORD stamp[] = {year, month, static_cast<WORD>(local.tm_mday), parts[0], parts[1], parts[2]};
    for (int i = 0; i < 6; ++i)
        WriteLittleWord(record + kTimestamp + 2 * i, stamp[i]);
    WriteLittleDword(record + kTimestamp + 12, 0);
}
} // namespace

WORD ReadLittleWord(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD ReadLittleDword(const BYTE* at)
{
    // Each byte is widened before its shift: a byte of 0x80 or more moved up 24 bits would not fit
    // a signed int. Going byte by byte also allows offsets such as 66 that are no multiple of 4.
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

void WriteLittleWord(BYTE* at, WORD value)
{
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

void WriteLittleDword(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD ReadBigDword(const BYTE* at)
{
    return (static_cast<DWORD>(at[0]) << 24) | (static_cast<DWORD>(at[1]) << 16) |
           (static_cast<DWORD>(at[2]) << 8) | at[3];
}

void WriteBigDword(BYTE* at, DWORD value)
{
    at[0] = static_cast<BYTE>(value >> 24);
    at[1] = static_cast<BYTE>(value >> 16);
    at[2] = static_cast<BYTE>(value >> 8);
    at[3] = static_cast<BYTE>(value);
}

BOOL BuildArchiveValueRecord(BYTE* record, const ArchiveValueFields& fields,
                             const ArchiveRecordLayout& layout)
{
    const WORD type = fields.type;
    if (type < kTimeMarkSet || type > kAsyncValues)
        return FALSE;
    // Only type 4 may lack a time; a negative time in another type fails the next check.
    const bool hasTime = type != kAsyncValues || fields.seconds >= 0;
    if (hasTime && (fields.seconds < 0 || fields.seconds > INT32_MAX))
        return FALSE;
    const CString name = type == kTimeMark ? CString() : fields.name;
    if (static_cast<std::size_t>(name.GetLength()) > kMaxName)
        return FALSE;

    // The three refusals come before this line, which leaves the caller's record untouched on
    // FALSE. The zeros also give the name its NUL and stand for the fields skipped below.
    std::memset(record, 0, kSize);
    const DWORD seconds = hasTime ? static_cast<DWORD>(fields.seconds) : 0;
    // Own time stamps and asynchronous records carry no cycle ordinal.
    const WORD ordinal = type == kAsyncValues ? 0 : fields.ordinal;
    const LONG number = type == kTimeMark ? 0 : fields.number;
    const double value = (type == kValueBlock || type == kAsyncValues) ? fields.value : 0.0;
    const DWORD computerId =
        (type == kTimeMarkSet || type == kTimeMark) ? static_cast<DWORD>(fields.computerId) : 0;

    WriteTimeStructures(record, fields.seconds, hasTime);
    std::memcpy(record + kName, name.GetString(), name.GetLength());
    if (type == kValueBlock || type == kAsyncValues)
        WriteLittleWord(record + kValidity, fields.valid ? 1 : 0);

    const bool binary = layout.binaryRecords != FALSE;
    if (binary && type != kAsyncValues)
    {
        // Most significant byte first: number, value, seconds twice, then the ordinal of a
        // sampled record (time marks carry none).
        WriteBigDword(record + kNumber, static_cast<DWORD>(number));
        WriteDouble(record + kValue, value, true);
        WriteBigDword(record + kSeconds, seconds);
        WriteBigDword(record + kMilliseconds, seconds);
        const WORD part = type == kValueBlock ? ordinal : 0;
        // In this layout the eight bytes at 84 hold no double: seconds fill 84 to 87, the ordinal
        // 88 and 89, and 90 and 91 stay 0. Ordinal 300 (0x012C) is stored as 01 2C.
        record[88] = static_cast<BYTE>(part >> 8);
        record[89] = static_cast<BYTE>(part);
        WriteBigDword(record + kComputerId, computerId);
        return TRUE;
    }

    WriteLittleDword(record + kNumber, static_cast<DWORD>(number));
    WriteDouble(record + kValue, value, false);
    WriteLittleDword(record + kComputerId, computerId);
    if (binary)
    {
        // Asynchronous records: the seconds as they are, and from offset 84 the 48-bit number
        // seconds × 65536, least significant byte first.
        WriteLittleDword(record + kSeconds, seconds);
        // Bytes 84 and 85 stay 0 from the clearing, which gives the factor 65536: 1 second is 00
        // 00 01 00 00 00 from offset 84.
        WriteLittleDword(record + 86, seconds);
        return TRUE;
    }
    // 10 seconds with ordinal 3 give 10003.0; type 4 adds 0.
    const double milliseconds = static_cast<double>(seconds) * 1000.0 + ordinal;
    // A type-2 record carries calendar time once: as milliseconds with millisecondTime, otherwise
    // as seconds, and then its ordinal is not stored. Types 1, 3 and 4 carry both.
    const bool stampOnly = type == kTimeMark && layout.millisecondTime;
    if (!stampOnly)
        WriteLittleDword(record + kSeconds, seconds);
    if (type != kTimeMark || layout.millisecondTime)
        WriteDouble(record + kMilliseconds, milliseconds, false);
    return TRUE;
}

// The record's bytes do not name their type or layout, so both must be those used in building;
// wrong ones yield wrong numbers, not an error. A type-4 record built without a time comes back
// with 0 seconds, not the negative value.
ArchiveValueFields ReadArchiveValueRecord(const BYTE* record, WORD type, const ArchiveRecordLayout& layout)
{
    ArchiveValueFields fields;
    fields.type = type;
    const char* name = reinterpret_cast<const char*>(record + kName);
    fields.name = CString(name, static_cast<int>(strnlen(name, kNameField)));
    fields.valid = ReadLittleWord(record + kValidity) != 0;
    const bool binary = layout.binaryRecords && type != kAsyncValues;
    if (binary)
    {
        fields.number = static_cast<LONG>(ReadBigDword(record + kNumber));
        fields.value = ReadDouble(record + kValue, true);
        fields.seconds = ReadBigDword(record + kSeconds);
        fields.ordinal = static_cast<WORD>((record[88] << 8) | record[89]);
        fields.computerId = static_cast<LONG>(ReadBigDword(record + kComputerId));
        return fields;
    }
    fields.number = static_cast<LONG>(ReadLittleDword(record + kNumber));
    fields.value = ReadDouble(record + kValue, false);
    fields.computerId = static_cast<LONG>(ReadLittleDword(record + kComputerId));
    fields.seconds = ReadLittleDword(record + kSeconds);
    // For type 4 the ordinal keeps its default 0; in the binary layout its bytes at 84 are no
    // double either.
    if (type == kAsyncValues || layout.binaryRecords)
        return fields;
    if (type == kTimeMark && layout.millisecondTime)
    {
        // The seconds field is 0 in this form, so both parts come from the double: 10003.0 gives
        // 10 seconds and ordinal 3. The split holds for ordinals below 1000.
        const double milliseconds = ReadDouble(record + kMilliseconds, false);
        fields.seconds = static_cast<LONGLONG>(std::floor(milliseconds / 1000.0));
        fields.ordinal = static_cast<WORD>(std::llround(milliseconds - fields.seconds * 1000.0));
    }
    else if (type != kTimeMark)
    {
        const double milliseconds = ReadDouble(record + kMilliseconds, false);
        fields.ordinal =
            static_cast<WORD>(std::llround(milliseconds - static_cast<double>(fields.seconds) * 1000.0));
    }
    return fields;
}

void StampArchiveRecords(BYTE* records, int count, WORD status)
{
    for (int i = 0; i < count; ++i)
    {
        BYTE* record = records + static_cast<std::size_t>(i) * kSize;
        WriteLittleWord(record + kStatus, status);
        WriteLittleDword(record + kReserved1, 0);
        WriteLittleDword(record + kReserved2, 0);
        // The sum starts behind the checksum, once the status and reserved words are final. If the
        // other 25 words give 0x1234, storing 0x1234 brings all 26 to 0. The old checksum is left
        // out, so a record can be stamped again.
        DWORD sum = 0;
        for (std::size_t offset = kStatus; offset < kSize; offset += 4)
            sum ^= ReadLittleDword(record + offset);
        WriteLittleDword(record + kChecksum, sum);
    }
}

BOOL IsArchiveRecordAccepted(const BYTE* record)
{
    DWORD sum = 0;
    for (std::size_t offset = 0; offset < kSize; offset += 4)
        sum ^= ReadLittleDword(record + offset);
    // An all-zero record also sums to 0; its status of 0 is what refuses it.
    return sum == 0 && ReadLittleWord(record + kStatus) >= kStoredStatus;
}
