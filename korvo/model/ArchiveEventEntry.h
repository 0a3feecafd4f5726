// The archive event entry, the unit of an event buffer that the run cycle hands to the
// archive writer and that the event backup file keeps: its offsets, the builder, the check
// that an entry read from a buffer or file lies whole inside it, and the stamp of a stored
// entry. Entries follow each other without gaps; each is padded with zero bytes to a
// multiple of 4. Event entries have no binary layout.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

namespace ArchiveEvent
{
// Offsets.
constexpr std::size_t kLength = 0;           // u32: the entry's length, padding included
constexpr std::size_t kLengthAgain = 4;      // u32: the same
constexpr std::size_t kChecksum = 8;         // u32, stored entries only
constexpr std::size_t kStatus = 12;          // u16, stored entries only
constexpr std::size_t kLoggedTimeOfDay = 14; // time of logging: time, date, timestamp
constexpr std::size_t kLoggedDate = 20;
constexpr std::size_t kLoggedTimestamp = 26;
constexpr std::size_t kLoggedSeconds = 42;      // u32
constexpr std::size_t kLoggedMilliseconds = 46; // double
constexpr std::size_t kRaisedTimeOfDay = 54;    // time the event was raised
constexpr std::size_t kRaisedDate = 60;
constexpr std::size_t kRaisedTimestamp = 66;
constexpr std::size_t kRaisedSeconds = 82;      // u32
constexpr std::size_t kRaisedMilliseconds = 86; // double
constexpr std::size_t kIdentifier = 94;         // u32
constexpr std::size_t kKind = 98;
constexpr std::size_t kState = 99;
constexpr std::size_t kComputerId = 100;      // u32
constexpr std::size_t kFirstTextLength = 104; // u16, its NUL included
constexpr std::size_t kFirstText = 106;

// An entry with two empty texts.
constexpr std::size_t kMinLength = 108;
// The status of a stored entry.
constexpr WORD kStoredStatus = 101;
// The run cycle hands its event buffer over before it would grow past this.
constexpr std::size_t kBufferLimit = 6000;
// State codes.
constexpr BYTE kStateRaised = 0;
constexpr BYTE kStateCleared = 1;
constexpr BYTE kStateComment = 2;
} // namespace ArchiveEvent

struct ArchiveEventFields
{
    // Time of logging: the run cycle's time with its ordinal.
    LONGLONG loggedSeconds = 0;
    WORD loggedOrdinal = 0;
    // Time the event was raised, with the ordinal of the cycle that raised it.
    LONGLONG raisedSeconds = 0;
    WORD raisedOrdinal = 0;
    // The number of the process variable linked to the event's definition, 0 when none.
    LONG identifier = 0;
    BYTE kind = 0;
    BYTE state = ArchiveEvent::kStateRaised;
    LONG computerId = 0;
    CString name; // the event's name (may be empty)
    CString text; // the message text, or the operator's comment
};

// 106 + both texts with their NULs, padded to a multiple of 4.
std::size_t GetArchiveEventLength(std::size_t nameLength, std::size_t textLength);

// Appends one entry to the buffer; returns its length. 0 (nothing appended) when a time does
// not fit 32 bits or the name is too long for its 16-bit length.
std::size_t AppendArchiveEventEntry(std::vector<BYTE>& buffer, const ArchiveEventFields& fields);

// Checks the entry at the start of `available` bytes: both length words equal, at least 108,
// a multiple of 4 and within the bytes; the first text's NUL where its length says, and the
// second text's NUL inside the entry. Returns the entry's length, or 0 for a damaged entry.
std::size_t CheckArchiveEventEntry(const BYTE* entry, std::size_t available);

// Reads a checked entry.
ArchiveEventFields ReadArchiveEventEntry(const BYTE* entry);

// Stamps a checked entry in place: status 101 and a checksum that makes the exclusive-or of
// its words from offset 8 to its end 0.
void StampArchiveEventEntry(BYTE* entry);
// A stored entry (checked first) is complete when the exclusive-or of its words from offset 8
// is 0 and its status is at least 101.
BOOL IsArchiveEventEntryAccepted(const BYTE* entry);
