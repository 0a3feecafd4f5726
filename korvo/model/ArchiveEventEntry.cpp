// Building, checking and stamping archive event entries.
#include "korvo/model/ArchiveEventEntry.h"

#include "korvo/model/ArchiveValueRecord.h"

#include "platform/base/TimeZone.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

using namespace ArchiveEvent;

namespace
{
// Copies the value's bit pattern into an integer and stores it low byte first, so the stored form
// does not depend on the machine's byte order. Going byte by byte also lets it write at offsets
// such as 46 and 86, which are not aligned for a double.
void WriteDouble(BYTE* at, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<BYTE>(bits >> (8 * i));
}

// The inverse of WriteDouble: rebuilds the bits from the low byte up, then copies them into a
// double without any numeric conversion.
double ReadDouble(const BYTE* at)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Time of day, date and timestamp structures (at `structures`), seconds and milliseconds.
void WriteTime(BYTE* entry, std::size_t structures, std::size_t seconds, LONGLONG time, WORD ordinal)
{
    struct tm local = {};
    if (!ConfiguredLocalTime(time, local))
    {
        // A time that cannot be converted is shown as 1970-01-01 00:00:00 in the structures; the
        // seconds and milliseconds written below still carry the time as given.
        local = {};
        local.tm_year = 70;
        local.tm_mday = 1;
    }
    const WORD year = static_cast<WORD>(local.tm_year + 1900);
    const WORD month = static_cast<WORD>(local.tm_mon + 1);
    const WORD day = static_cast<WORD>(local.tm_mday);
    const WORD clock[] = {static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min),
                          static_cast<WORD>(local.tm_sec)};
    // Twelve words for three adjacent structures: time of day, date, then a timestamp with the
    // date before the time. For the logged time they fill offsets 14 to 37, and the zero dword
    // after them ends at 42, where the seconds begin.
    const WORD words[] = {clock[0], clock[1], clock[2], year,     month,    day,
                          year,     month,    day,      clock[0], clock[1], clock[2]};
    for (std::size_t i = 0; i < 12; ++i)
        WriteLittleWord(entry + structures + 2 * i, words[i]);
    WriteLittleDword(entry + structures + 24, 0);
    WriteLittleDword(entry + seconds, static_cast<DWORD>(time));
    // The ordinal takes the place of the milliseconds: time 10 with ordinal 7 is stored as 10007.
    WriteDouble(entry + seconds + 4, static_cast<double>(time) * 1000.0 + ordinal);
}

DWORD XorOfWords(const BYTE* from, std::size_t count)
{
    DWORD sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum ^= ReadLittleDword(from + 4 * i);
    return sum;
}
} // namespace

std::size_t GetArchiveEventLength(std::size_t nameLength, std::size_t textLength)
{
    // Each text counts one extra byte for its NUL. A name of 4 and a text of 5 characters give 106
    // + 5 + 6 = 117, rounded up to 120.
    const std::size_t used = kFirstText + nameLength + 1 + textLength + 1;
    return (used + 3) & ~static_cast<std::size_t>(3);
}

std::size_t AppendArchiveEventEntry(std::vector<BYTE>& buffer, const ArchiveEventFields& fields)
{
    // The seconds fields are 32 bits wide, so a negative or larger time would be cut off. All the
    // refusals come before the buffer grows, which leaves it untouched on a return of 0.
    const auto fits = [](LONGLONG t) { return t >= 0 && t <= INT32_MAX; };
    if (!fits(fields.loggedSeconds) || !fits(fields.raisedSeconds))
        return 0;
    const std::size_t nameLength = static_cast<std::size_t>(fields.name.GetLength());
    const std::size_t textLength = static_cast<std::size_t>(fields.text.GetLength());
    if (nameLength + 1 > 0xFFFF)
        return 0;
    const std::size_t length = GetArchiveEventLength(nameLength, textLength);
    if (length > 0xFFFFFFFFu)
        return 0;

    // The entry pointer is taken after the resize because growing may move the buffer. The zero
    // fill also supplies both NULs, the padding, and a status and checksum of 0 that stay until
    // the entry is stamped.
    const std::size_t start = buffer.size();
    buffer.resize(start + length, 0);
    BYTE* entry = buffer.data() + start;
    WriteLittleDword(entry + kLength, static_cast<DWORD>(length));
    WriteLittleDword(entry + kLengthAgain, static_cast<DWORD>(length));
    WriteTime(entry, kLoggedTimeOfDay, kLoggedSeconds, fields.loggedSeconds, fields.loggedOrdinal);
    WriteTime(entry, kRaisedTimeOfDay, kRaisedSeconds, fields.raisedSeconds, fields.raisedOrdinal);
    WriteLittleDword(entry + kIdentifier, static_cast<DWORD>(fields.identifier));
    entry[kKind] = fields.kind;
    entry[kState] = fields.state;
    WriteLittleDword(entry + kComputerId, static_cast<DWORD>(fields.computerId));
    WriteLittleWord(entry + kFirstTextLength, static_cast<WORD>(nameLength + 1));
    std::memcpy(entry + kFirstText, fields.name.GetString(), nameLength);
    std::memcpy(entry + kFirstText + nameLength + 1, fields.text.GetString(), textLength);
    return length;
}

std::size_t CheckArchiveEventEntry(const BYTE* entry, std::size_t available)
{
    if (available < kMinLength)
        return 0;
    const std::size_t length = ReadLittleDword(entry + kLength);
    // These tests come before any read that relies on the length; the minimum of 108 also
    // guarantees that the fixed fields lie inside the entry.
    if (length != ReadLittleDword(entry + kLengthAgain) || length < kMinLength || length % 4 != 0 ||
        length > available)
        return 0;
    const std::size_t firstLength = ReadLittleWord(entry + kFirstTextLength);
    // The first length includes its NUL, so 0 is impossible, and at least one byte must remain
    // behind it for the second text's NUL.
    if (firstLength == 0 || kFirstText + firstLength >= length || entry[kFirstText + firstLength - 1] != 0)
        return 0;
    const std::size_t second = kFirstText + firstLength;
    if (!std::memchr(entry + second, 0, length - second))
        return 0;
    return length;
}

ArchiveEventFields ReadArchiveEventEntry(const BYTE* entry)
{
    ArchiveEventFields fields;
    fields.loggedSeconds = ReadLittleDword(entry + kLoggedSeconds);
    // Undoes WriteTime's sum: 10007 less 10 * 1000 gives ordinal 7. Rounding keeps a tiny
    // floating-point difference from dropping the ordinal by one.
    fields.loggedOrdinal = static_cast<WORD>(std::llround(
        ReadDouble(entry + kLoggedMilliseconds) - static_cast<double>(fields.loggedSeconds) * 1000.0));
    fields.raisedSeconds = ReadLittleDword(entry + kRaisedSeconds);
    fields.raisedOrdinal = static_cast<WORD>(std::llround(
        ReadDouble(entry + kRaisedMilliseconds) - static_cast<double>(fields.raisedSeconds) * 1000.0));
    fields.identifier = static_cast<LONG>(ReadLittleDword(entry + kIdentifier));
    fields.kind = entry[kKind];
    fields.state = entry[kState];
    fields.computerId = static_cast<LONG>(ReadLittleDword(entry + kComputerId));
    const std::size_t firstLength = ReadLittleWord(entry + kFirstTextLength);
    // Both texts are read up to their first NUL, so CheckArchiveEventEntry must have found those
    // NULs beforehand. The second text's start comes from the stored length, not from where the
    // name ended.
    fields.name = CString(reinterpret_cast<const char*>(entry + kFirstText));
    fields.text = CString(reinterpret_cast<const char*>(entry + kFirstText + firstLength));
    return fields;
}

void StampArchiveEventEntry(BYTE* entry)
{
    // The status goes in before the checksum because the checksum covers it. An entry of 108 bytes
    // has 27 words; leaving out the two lengths and the checksum itself, 24 are combined, from
    // offset 12 to the end.
    const std::size_t length = ReadLittleDword(entry + kLength);
    WriteLittleWord(entry + kStatus, kStoredStatus);
    WriteLittleDword(entry + kChecksum, XorOfWords(entry + kStatus, length / 4 - 3));
}

BOOL IsArchiveEventEntryAccepted(const BYTE* entry)
{
    const std::size_t length = ReadLittleDword(entry + kLength);
    // Starts one word earlier than the stamp does, so the stored checksum cancels the exclusive-or
    // of the rest. The status test is needed as well, since the words of an unstamped entry could
    // happen to cancel out.
    return XorOfWords(entry + kChecksum, length / 4 - 2) == 0 &&
           ReadLittleWord(entry + kStatus) >= kStoredStatus;
}
