// The stored form of the day archive file, shared by the main program that writes it and the
// report generator that reads it: the header's fields, the record kinds, the time word that opens
// every record, and the format versions at which the stored form changed. Both sides take these
// from here so that a change to the form is made once.
//
// The header: "KAFnnn" (the version, three digits) and a zero, the shift's start and end (4 bytes
// each), then the access-level names (fixed 32-byte fields; from version 108 one stored string
// list). Then records, each opening with a time word whose upper five bits are the record kind and
// whose low bits hold the second within the day (the day number in a day marker). Numbers are
// little-endian.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

namespace DayFileFormat
{
// ---- versions

// The version the main program writes.
inline constexpr int kWrittenVersion = 107;
// The newest version a reader knows; a file naming a later one is not read.
inline constexpr int kNewestVersion = 108;
// A file naming an older version is read as this one.
inline constexpr int kOldestVersion = 100;
// From this version: a 3-byte time word (a 4-byte one before), and the time offset record's
// offset is added to every record's time.
inline constexpr int kShortTimeWordVersion = 102;
// From this version: 18 access-level names in the header (3 before), the message list's fixed
// texts start at 13 (1 before), and an access-level record's level is not capped at 7.
inline constexpr int kEighteenLevelsVersion = 103;
// From this version: the message definitions are stored whole in the configuration block (before,
// an old form whose texts come from a message file named in the block), event records count their
// index by the message list, and a value change names the variable's description.
inline constexpr int kWholeMessagesVersion = 105;
// From this version: the header's access-level names are one stored string list.
inline constexpr int kLevelListVersion = 108;

// ---- the header

inline constexpr char kMark[] = "KAF";
// The mark, the version digits, the zero and the shift's start and end.
inline constexpr std::size_t kHeaderHeadSize = 15;
inline constexpr std::size_t kShiftStartAt = 7;
inline constexpr std::size_t kShiftEndAt = 11;
inline constexpr int kLevelNameCount = 18;
inline constexpr int kOldLevelNameCount = 3;
inline constexpr std::size_t kLevelNameSize = 32;
inline constexpr std::size_t kHeaderSize = kHeaderHeadSize + kLevelNameCount * kLevelNameSize;

// ---- records

// The record kinds (the time word's top byte AND kKindMask).
enum RecordKind : BYTE
{
    kRunStart = 0x00,
    kOperatorText = 0x08,
    kRunStop = 0x10,
    kFileOpened = 0x18,
    kShiftStart = 0x20,
    kEventAcknowledged = 0x28,
    kTimeMark = 0x30,
    kEventComment = 0x38,
    kChangeBlock = 0x40,
    kMessageText = 0x48,
    kValueChange = 0x50,
    kVariableDescription = 0x58, // written by older programs only
    kInvalidRun = 0x60,
    kEventRaised = 0x70,
    kEventCleared = 0x80,
    kDayMarker = 0x90,
    kAccessLevel = 0xA0,
    kShiftRecipe = 0xB0,
    kTimeOffset = 0xC0, // written by older programs only
    kDataFileEvent = 0xD0,
    kRecipeEvent = 0xE0,
    kOperatorComment = 0xF0
};

inline constexpr BYTE kKindMask = 0xF8;

// The time word: 3 bytes, the kind over 19 bits of second or day number.
inline constexpr int kTimeWordSize = 3;
inline constexpr DWORD kTimeValueMask = 0x7FFFF;
// Before kShortTimeWordVersion: 4 bytes, the kind over 27 bits of second (23 of day number).
inline constexpr int kOldTimeWordSize = 4;
inline constexpr DWORD kOldSecondMask = 0x07FFFFFF;
inline constexpr DWORD kOldDayMask = 0x7FFFFF;

inline constexpr int TimeWordSize(int version)
{
    return version < kShortTimeWordVersion ? kOldTimeWordSize : kTimeWordSize;
}

// Writes a 3-byte time word of the kind and value (second or day number) at `out`.
inline void PutTimeWord(BYTE* out, BYTE kind, DWORD value)
{
    out[0] = static_cast<BYTE>(value);
    out[1] = static_cast<BYTE>(value >> 8);
    out[2] = static_cast<BYTE>(((value >> 16) & 0x07) | kind);
}

struct TimeWord
{
    int kind = 0;
    DWORD second = 0;    // the second within the day
    DWORD dayNumber = 0; // the value read as a day marker's day number
};

// A time word read as a little-endian number of `size` bytes (kTimeWordSize or kOldTimeWordSize).
inline constexpr TimeWord DecodeTimeWord(DWORD word, int size)
{
    if (size == kOldTimeWordSize)
        return {static_cast<int>((word >> 24) & kKindMask), word & kOldSecondMask, word & kOldDayMask};
    return {static_cast<int>((word >> 16) & kKindMask), word & kTimeValueMask, word & kTimeValueMask};
}
} // namespace DayFileFormat
