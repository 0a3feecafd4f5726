// Archive event entries byte for byte: their lengths and padding, the check of an entry read
// from a buffer, and the stamp of stored entries.
#include "korvo/model/ArchiveEventEntry.h"

#include "korvo/model/ArchiveValueRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Compares archive entries with ones laid out by hand at fixed byte offsets, then damages and
// stamps them to see which are refused. An entry is a head of 106 bytes, two texts each ended by a
// NUL, and zero bytes up to a multiple of 4. Event supplies the fields, and ExpectedEntry places
// the same values through the Put helpers, independently of the code under test. The check returns
// an entry's length, or 0 for a bad one, so it also serves to walk a buffer. Stamping comes after
// appending, and an entry isn't accepted before it.
constexpr LONGLONG kLogged = 1710074096; // 2024-03-10 12:34:56
// 66 seconds before kLogged, so that an exchange of the two times shows in the bytes.
constexpr LONGLONG kRaised = 1710074030; // 12:33:50

ArchiveEventFields Event(const char* name, const char* text)
{
    ArchiveEventFields f;
    f.loggedSeconds = kLogged;
    f.loggedOrdinal = 3;
    f.raisedSeconds = kRaised;
    f.raisedOrdinal = 1;
    f.identifier = 4711;
    f.kind = 5;
    f.state = ArchiveEvent::kStateCleared;
    f.computerId = 2;
    f.name = name;
    f.text = text;
    return f;
}

// Low byte first, whatever the machine's own order; bits above the sixteenth are dropped. The Put
// helpers don't grow the buffer, so it must already reach past the offset.
void PutWord(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}

void PutDword(Bytes& b, std::size_t at, unsigned long v)
{
    PutWord(b, at, v & 0xFFFF);
    PutWord(b, at + 2, v >> 16);
}

void PutDouble(Bytes& b, std::size_t at, double v)
{
    // Copied as bytes because the offsets used, 46 and 86, are not aligned for a double.
    std::memcpy(b.data() + at, &v, 8);
}

// The expected entry, field by field.
Bytes ExpectedEntry(const std::string& name, const std::string& text, std::size_t length)
{
    // Starting from zeros supplies the NULs, the padding and the bytes from 8 to 13, which stay
    // zero until an entry is stamped.
    Bytes b(length, 0);
    PutDword(b, 0, static_cast<unsigned long>(length));
    PutDword(b, 4, static_cast<unsigned long>(length));
    // Each time is written as time, date, date, time, in twelve words.
    const unsigned logged[] = {12, 34, 56, 2024, 3, 10, 2024, 3, 10, 12, 34, 56};
    const unsigned raised[] = {12, 33, 50, 2024, 3, 10, 2024, 3, 10, 12, 33, 50};
    for (int i = 0; i < 12; ++i)
    {
        PutWord(b, 14 + 2 * i, logged[i]);
        PutWord(b, 54 + 2 * i, raised[i]);
    }
    PutDword(b, 42, static_cast<unsigned long>(kLogged));
    // Milliseconds with the ordinal added: 1710074096 and ordinal 3 give 1710074096003.
    PutDouble(b, 46, kLogged * 1000.0 + 3);
    PutDword(b, 82, static_cast<unsigned long>(kRaised));
    PutDouble(b, 86, kRaised * 1000.0 + 1);
    PutDword(b, 94, 4711);
    b[98] = 5;
    b[99] = 1;
    PutDword(b, 100, 2);
    // The stored length counts the NUL, so "Alarm" gives 6 and the second text starts at 106 + 6 =
    // 112.
    PutWord(b, 104, static_cast<unsigned>(name.size() + 1));
    std::memcpy(b.data() + 106, name.data(), name.size());
    std::memcpy(b.data() + 106 + name.size() + 1, text.data(), text.size());
    return b;
}

TEST(ArchiveEventEntryTest, LengthsAndBytes)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::size_t length;
    } cases[] = {
        {"", "", 108},               // 106 + 1 + 1, no padding
        {"E", "", 112},              // texts of 3 bytes with their NULs: 109, padded
        {"Alarm", "Overflow!", 124}, // 106 + 6 + 10 = 122, two zero bytes
        {"ab", "c", 112},            // 111, one zero byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "/" + c.text);
        Bytes buffer;
        EXPECT_EQ(AppendArchiveEventEntry(buffer, Event(c.name, c.text)), c.length);
        EXPECT_EQ(buffer, ExpectedEntry(c.name, c.text, c.length));
        EXPECT_EQ(CheckArchiveEventEntry(buffer.data(), buffer.size()), c.length);
        const ArchiveEventFields back = ReadArchiveEventEntry(buffer.data());
        EXPECT_EQ(back.name, c.name);
        EXPECT_EQ(back.text, c.text);
        EXPECT_EQ(back.raisedSeconds, kRaised);
        EXPECT_EQ(back.raisedOrdinal, 1);
        EXPECT_EQ(back.loggedOrdinal, 3);
        EXPECT_EQ(back.identifier, 4711);
    }
}

TEST(ArchiveEventEntryTest, EntriesFollowEachOtherWithoutGaps)
{
    Bytes buffer;
    AppendArchiveEventEntry(buffer, Event("A", "first"));
    AppendArchiveEventEntry(buffer, Event("", ""));
    std::size_t offset = 0;
    int entries = 0;
    while (offset < buffer.size())
    {
        // Only the bytes still left are offered, so an entry that claimed more than the rest would
        // be refused. The two entries take 116 and 108 bytes.
        const std::size_t length = CheckArchiveEventEntry(buffer.data() + offset, buffer.size() - offset);
        // Must be an ASSERT: a length of 0 would never advance the offset and the loop would not
        // end.
        ASSERT_NE(length, 0u);
        offset += length;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(offset, buffer.size());
}

TEST(ArchiveEventEntryTest, DamagedEntriesAreRefused)
{
    // The name fills bytes 106 to 111, the text 112 to 121, and 122 and 123 are padding; the
    // offsets in the cases rely on this.
    Bytes good;
    AppendArchiveEventEntry(good, Event("Alarm", "Overflow!")); // 124 bytes
    struct Case
    {
        const char* title;
        std::function<void(Bytes&)> damage;
        std::size_t available;
    } cases[] = {
        {"shorter than the smallest entry",
         [](Bytes& b) {
             // Both length words are changed alike, so the entry is refused for its size and not
             // because the words differ.
             PutDword(b, 0, 104);
             PutDword(b, 4, 104);
         },
         124},
        {"not a multiple of 4",
         [](Bytes& b) {
             // 122 bytes would still hold both texts with their NULs, so only the rule of 4 is
             // broken.
             PutDword(b, 0, 122);
             PutDword(b, 4, 122);
         },
         124},
        {"longer than the buffer holds", [](Bytes&) {}, 120},
        {"the two length words differ", [](Bytes& b) { PutDword(b, 4, 120); }, 124},
        {"the first text's length points past its NUL", [](Bytes& b) { PutWord(b, 104, 5); }, 124},
        {"a first text of no bytes", [](Bytes& b) { PutWord(b, 104, 0); }, 124},
        {"the first text runs to the end",
         [](Bytes& b) {
             // 106 + 18 = 124: the first text ends with a NUL on the entry's last byte, leaving no
             // room for even an empty second text.
             PutWord(b, 104, 18);
             b[123] = 0;
         },
         124},
        {"the second text has no NUL", [](Bytes& b) { std::memset(b.data() + 112, 'x', 12); }, 124},
        {"fewer bytes than an entry's head", [](Bytes&) {}, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Bytes entry = good;
        c.damage(entry);
        EXPECT_EQ(CheckArchiveEventEntry(entry.data(), c.available), 0u);
    }
}

TEST(ArchiveEventEntryTest, StampMarksStoredEntriesComplete)
{
    // These give entries of 112, 112 and 132 bytes, with different amounts of padding.
    for (const char* text : {"", "x", "a longer message text"})
    {
        SCOPED_TRACE(text);
        Bytes entry;
        AppendArchiveEventEntry(entry, Event("E", text));
        EXPECT_FALSE(IsArchiveEventEntryAccepted(entry.data()));
        StampArchiveEventEntry(entry.data());
        EXPECT_TRUE(IsArchiveEventEntryAccepted(entry.data()));
        EXPECT_EQ(ReadLittleWord(entry.data() + 12), 101);
        // The dword at 8 is chosen so that all dwords from there to the end XOR to zero. The two
        // length words before it are not covered.
        DWORD sum = 0;
        for (std::size_t at = 8; at < entry.size(); at += 4)
            sum ^= ReadLittleDword(entry.data() + at);
        EXPECT_EQ(sum, 0u);

        Bytes changed = entry;
        // A single flipped bit turns "E" into "e" and leaves the XOR nonzero.
        changed[106] ^= 0x20; // the first text
        EXPECT_FALSE(IsArchiveEventEntryAccepted(changed.data()));
        Bytes status100 = entry;
        PutWord(status100, 12, 100);
        // Replacing 101 by 100 changes the sum by 101 ^ 100 = 1, and the same change here brings
        // it back to zero. The entry is thus refused for its status alone.
        PutDword(status100, 8, ReadLittleDword(entry.data() + 8) ^ 101 ^ 100);
        EXPECT_FALSE(IsArchiveEventEntryAccepted(status100.data()));
    }
}

TEST(ArchiveEventEntryTest, RefusesTimesPastTheirField)
{
    Bytes buffer;
    ArchiveEventFields late = Event("E", "");
    // One more than 2147483647, the largest signed 32-bit number. Such an event is refused whole:
    // the result is 0 and the buffer gets no partial entry.
    late.raisedSeconds = 0x80000000LL;
    EXPECT_EQ(AppendArchiveEventEntry(buffer, late), 0u);
    EXPECT_TRUE(buffer.empty());
}
} // namespace
