// Archive value records byte for byte: each transaction type in the host and the binary
// layout, the reader of both, the time rules and the stamp of stored records.
#include "korvo/model/ArchiveValueRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// 2024-03-10 12:34:56 universal time (the tests' zone).
constexpr LONGLONG kTime = 1710074096;

// An expected record, put together field by field.
class Expected
{
public:
    // Starts with zeros, so a field that a case does not name is expected to be zero.
    Expected() : m_bytes(104, 0) {}
    // Low byte first: 2024 (0x07E8) at offset 12 gives E8 at 12 and 07 at 13. U32 builds on this
    // with the low word first.
    Expected& U16(std::size_t at, unsigned v)
    {
        m_bytes[at] = static_cast<BYTE>(v);
        m_bytes[at + 1] = static_cast<BYTE>(v >> 8);
        return *this;
    }
    Expected& U32(std::size_t at, unsigned long v) { return U16(at, v & 0xFFFF).U16(at + 2, v >> 16); }
    // Hex digits, two per byte, from `at` on.
    Expected& Hex(std::size_t at, const std::string& hex)
    {
        for (std::size_t i = 0; i < hex.size(); i += 2)
            m_bytes[at + i / 2] = static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16));
        return *this;
    }
    Expected& Name(const std::string& name)
    {
        // Copies no terminator; the zeros from the constructor end the name. The field runs from
        // 34 to 65, as the number starts at 66, so a name may have at most 31 bytes here.
        std::memcpy(m_bytes.data() + 34, name.data(), name.size());
        return *this;
    }
    // The time, date and timestamp structures.
    Expected& When(int y, int mo, int d, int h, int mi, int s)
    {
        // The time lies at 6, the date at 12, and the timestamp at 18 repeats both with the date
        // first. Bytes 30 to 33 stay zero.
        U16(6, h).U16(8, mi).U16(10, s);
        U16(12, y).U16(14, mo).U16(16, d);
        return U16(18, y).U16(20, mo).U16(22, d).U16(24, h).U16(26, mi).U16(28, s);
    }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

Bytes Build(const ArchiveValueFields& fields, BOOL binary = FALSE, BOOL milliseconds = FALSE)
{
    // The buffer is filled with 0xEE first, so a byte that the builder fails to write shows up as
    // a difference from the expected zeros.
    Bytes record(104, 0xEE);
    EXPECT_TRUE(BuildArchiveValueRecord(record.data(), fields, ArchiveRecordLayout{binary, milliseconds}));
    return record;
}

ArchiveValueFields Fields(WORD type, LONGLONG seconds, WORD ordinal, const char* name, LONG number,
                          double value, BOOL valid, LONG computerId)
{
    ArchiveValueFields f;
    f.type = type;
    f.seconds = seconds;
    f.ordinal = ordinal;
    f.name = name;
    f.number = number;
    f.value = value;
    f.valid = valid;
    f.computerId = computerId;
    return f;
}

const char* const kSecondsHex = "f0a8ed65";          // kTime, little-endian
const char* const kSecondsBig = "65eda8f0";          // kTime, big-endian
// The added 2 is the ordinal of the cycle. Compared with the plain milliseconds in the
// asynchronous case, only the second byte differs, 20 instead of 00.
const char* const kMillisPlus2 = "002098be85e27842"; // kTime × 1000 + 2 as a double

TEST(ArchiveValueRecordTest, EachTypeInTheHostLayout)
{
    struct Case
    {
        const char* title;
        // The input often carries more than its type stores. The time-mark set is given the value
        // 99.0 and a valid flag, the time mark also a name and a number, and the expected records
        // leave these fields zero.
        ArchiveValueFields fields;
        // Matters for the time mark: without it the seconds go to offset 80 and offset 84 stays
        // zero, with it the milliseconds go to 84 and 80 stays zero. The other types here fill
        // both places with the switch off.
        BOOL milliseconds;
        Expected expected;
    } cases[] = {
        {"time-mark set: name and number, no value, computer id",
         Fields(1, kTime, 2, "Boiler.Temp", 7, 99.0, TRUE, 3), FALSE,
         Expected()
             .When(2024, 3, 10, 12, 34, 56)
             .Name("Boiler.Temp")
             .U32(66, 7)
             .Hex(80, kSecondsHex)
             .Hex(84, kMillisPlus2)
             .U32(92, 3)},
        {"time mark: only the time and the computer id", Fields(2, kTime, 2, "ignored", 7, 99.0, TRUE, 3),
         FALSE, Expected().When(2024, 3, 10, 12, 34, 56).Hex(80, kSecondsHex).U32(92, 3)},
        {"time mark in milliseconds: the seconds field stays empty",
         Fields(2, kTime, 2, "", 0, 0.0, FALSE, 3), TRUE,
         Expected().When(2024, 3, 10, 12, 34, 56).Hex(84, kMillisPlus2).U32(92, 3)},
        {"sampled value, valid, with the cycle's ordinal",
         Fields(3, kTime, 2, "Boiler.Temp", -5, -2.5, TRUE, 3), FALSE,
         Expected()
             .When(2024, 3, 10, 12, 34, 56)
             .Name("Boiler.Temp")
             .U32(66, 0xFFFFFFFB)
             .Hex(70, "00000000000004c0")
             .U16(78, 1)
             .Hex(80, kSecondsHex)
             .Hex(84, kMillisPlus2)},
        {"asynchronous value: milliseconds are the seconds × 1000",
         Fields(4, kTime, 2, "Pump", 9, 1.0, TRUE, 3), FALSE,
         Expected()
             .When(2024, 3, 10, 12, 34, 56)
             .Name("Pump")
             .U32(66, 9)
             .Hex(70, "000000000000f03f")
             .U16(78, 1)
             .Hex(80, kSecondsHex)
             .Hex(84, "000098be85e27842")},
        {"asynchronous value of a variable without a time stamp", Fields(4, -1, 0, "Pump", 9, 0.0, FALSE, 0),
         FALSE, Expected().When(1970, 1, 1, 0, 0, 0).Name("Pump").U32(66, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Compares all 104 bytes, so a value written to a wrong offset fails as well.
        EXPECT_EQ(Build(c.fields, FALSE, c.milliseconds), c.expected.Get());
    }
}

TEST(ArchiveValueRecordTest, EachTypeInTheBinaryLayout)
{
    // The tail holds the number (66), value (70), valid flag (78), seconds (80), six time bytes
    // (84), two zero bytes (90), computer id (92) and eight zero bytes (96). For the sampled value
    // the six bytes are the seconds 00000001 and the ordinal 0005, both big-endian, while the
    // valid flag stays 01 00. The asynchronous value has 1 × 65536 there, little-endian: 00 00 01
    // 00 00 00.
    struct Case
    {
        const char* title;
        ArchiveValueFields fields;
        // Bytes 66 to 103.
        std::string tail;
    } cases[] = {
        {"sampled 1.0 at 1 s, ordinal 5: big-endian, the value's bytes reversed",
         Fields(3, 1, 5, "A", 0x01020304, 1.0, TRUE, 3),
         "01020304"
         "3ff0000000000000"
         "0100"
         "00000001"
         "000000010005"
         "0000"
         "00000000"
         "0000000000000000"},
        {"asynchronous 1.0 at 1 s: little-endian, seconds × 65536 from offset 84",
         Fields(4, 1, 5, "A", 0x01020304, 1.0, TRUE, 3),
         "04030201"
         "000000000000f03f"
         "0100"
         "01000000"
         "000001000000"
         "0000"
         "00000000"
         "0000000000000000"},
        {"time-mark set: no ordinal, the computer id big-endian", Fields(1, kTime, 2, "A", 7, 0.0, FALSE, 3),
         std::string("00000007") + "0000000000000000" + "0000" + kSecondsBig + kSecondsBig + "0000" + "0000" +
             "00000003" + "0000000000000000"},
        {"time mark: the seconds in both places even with milliseconds asked for",
         Fields(2, kTime, 2, "", 0, 0.0, FALSE, 3),
         std::string("00000000") + "0000000000000000" + "0000" + kSecondsBig + kSecondsBig + "0000" + "0000" +
             "00000003" + "0000000000000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Milliseconds are asked for in all the cases, yet the expected tails still have the
        // seconds at offset 80.
        const Bytes record = Build(c.fields, TRUE, TRUE);
        Expected head;
        // An empty expected record serves to turn the hex digits into bytes at their real offsets;
        // only the part from 66 on is compared.
        head.Hex(66, c.tail);
        EXPECT_EQ(Bytes(record.begin() + 66, record.end()), Bytes(head.Get().begin() + 66, head.Get().end()));
        // Of the first 66 bytes only the start of the name is checked; a time mark has none.
        EXPECT_EQ(record[34], c.fields.type == 2 ? 0 : 'A');
    }
}

TEST(ArchiveValueRecordTest, ReaderGivesBackWhatTheBuilderTook)
{
    for (BOOL binary : {FALSE, TRUE})
    {
        for (WORD type : {1, 2, 3, 4})
        {
            SCOPED_TRACE(std::to_string(type) + (binary ? " binary" : " host"));
            const ArchiveValueFields in = Fields(type, kTime, 7, "Boiler.Temp", 123456, 42.25, TRUE, 11);
            const Bytes record = Build(in, binary, TRUE);
            // The reader is told the type and the layout, and both must be those the record was
            // built with.
            const ArchiveValueFields out =
                ReadArchiveValueRecord(record.data(), type, ArchiveRecordLayout{binary, TRUE});
            // Holds for the host time mark too, whose seconds field at 80 is empty with
            // milliseconds on: the reader has to get the time from another field.
            EXPECT_EQ(out.seconds, kTime);
            EXPECT_EQ(out.name, type == 2 ? "" : "Boiler.Temp");
            EXPECT_EQ(out.number, type == 2 ? 0 : 123456);
            // Types 1 and 2 do not store the value or the valid flag, types 3 and 4 do not store
            // the computer id; what is not stored reads back as zero.
            EXPECT_EQ(out.value, type >= 3 ? 42.25 : 0.0);
            EXPECT_EQ(out.valid, type >= 3);
            EXPECT_EQ(out.computerId, type <= 2 ? 11 : 0);
            // Time marks carry no ordinal in the binary layout, asynchronous records none at all.
            const WORD ordinal = type == 4 || (binary && type <= 2) ? 0 : 7;
            EXPECT_EQ(out.ordinal, ordinal);
        }
    }
}

TEST(ArchiveValueRecordTest, CyclesOfOneSecondDifferByOneMillisecond)
{
    auto milliseconds = [](LONGLONG seconds, WORD ordinal) {
        const Bytes record = Build(Fields(3, seconds, ordinal, "V", 1, 0.0, FALSE, 0));
        double value = 0.0;
        // Copied with memcpy because the double lies at a byte offset within a plain byte buffer.
        std::memcpy(&value, record.data() + 84, 8);
        return value;
    };
    EXPECT_EQ(milliseconds(kTime, 3) - milliseconds(kTime, 2), 1.0);
    // The ordinal is added to the milliseconds of its own second. These numbers are far below
    // 2^53, so a double holds them exactly and the comparison needs no tolerance.
    EXPECT_EQ(milliseconds(kTime + 1, 1), (kTime + 1) * 1000.0 + 1);
}

TEST(ArchiveValueRecordTest, RefusesWhatTheRecordCannotHold)
{
    BYTE record[104];
    std::memset(record, 0x5A, sizeof record);
    const std::string longest(31, 'n');
    EXPECT_TRUE(BuildArchiveValueRecord(record, Fields(3, kTime, 0, longest.c_str(), 1, 0, 0, 0), {}));
    // 31 bytes and the terminator fill the name field to its last byte, 65. The buffer held 0x5A
    // there, so the zero was really written.
    EXPECT_EQ(record[34 + 31], 0);

    // Filled again after the successful build, because a refusal is recognised below by bytes that
    // are still 0x5A.
    std::memset(record, 0x5A, sizeof record);
    const std::string tooLong(32, 'n');
    struct Case
    {
        const char* title;
        // The limits depend on the type: -1 seconds is refused for a sampled value but accepted
        // above for an asynchronous one. 0x80000000 is the first number past the signed 32-bit
        // range.
        ArchiveValueFields fields;
    } refused[] = {
        {"a name of 32 bytes is never cut", Fields(3, kTime, 0, tooLong.c_str(), 1, 0, 0, 0)},
        {"a sampled time before 1970", Fields(3, -1, 0, "V", 1, 0, 0, 0)},
        {"a time past the 32-bit seconds", Fields(1, 0x80000000LL, 0, "V", 1, 0, 0, 0)},
        {"no such type", Fields(5, kTime, 0, "V", 1, 0, 0, 0)},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(BuildArchiveValueRecord(record, c.fields, {}));
        // The first and last bytes are unchanged, so the input has to be checked before anything
        // is written.
        EXPECT_EQ(record[0], 0x5A);
        EXPECT_EQ(record[103], 0x5A);
    }
}

TEST(ArchiveValueRecordTest, StampMarksStoredRecordsComplete)
{
    Bytes records = Build(Fields(3, kTime, 2, "Boiler.Temp", 7, 1.5, TRUE, 0));
    const Bytes second = Build(Fields(4, kTime, 0, "Pump", 8, 2.5, TRUE, 0));
    records.insert(records.end(), second.begin(), second.end());
    records[97] = 0x77; // reserved words are cleared by the stamp
    records[104 + 101] = 0x88;

    // With a count of 0 the stamp must not touch the buffer, not even the reserved words.
    Bytes untouched = records;
    StampArchiveRecords(untouched.data(), 0, 100);
    EXPECT_EQ(untouched, records);

    StampArchiveRecords(records.data(), 2, 100);
    for (int i = 0; i < 2; ++i)
    {
        const BYTE* record = records.data() + 104 * i;
        EXPECT_TRUE(IsArchiveRecordAccepted(record));
        // The status passed to the stamp is stored as a little-endian word at offset 4.
        EXPECT_EQ(ReadLittleWord(record + 4), 100);
        EXPECT_EQ(ReadLittleDword(record + 96), 0u);
        EXPECT_EQ(ReadLittleDword(record + 100), 0u);
        DWORD sum = 0;
        // 26 double words make up the 104 bytes. The stamp sets the record so that they cancel out
        // under XOR; a field changed afterwards therefore needs a new stamp.
        for (int w = 0; w < 26; ++w)
            sum ^= ReadLittleDword(record + 4 * w);
        EXPECT_EQ(sum, 0u);
    }

    Bytes changed = records;
    // A single flipped bit leaves the XOR different from zero, and the record is no longer
    // accepted.
    changed[34 + 3] ^= 0x01; // one byte of the name
    EXPECT_FALSE(IsArchiveRecordAccepted(changed.data()));

    Bytes status99 = Build(Fields(3, kTime, 2, "Boiler.Temp", 7, 1.5, TRUE, 0));
    // Stamped like the others, but 99 is refused while 100 and 101 are accepted: a matching sum
    // alone is not enough.
    StampArchiveRecords(status99.data(), 1, 99);
    EXPECT_FALSE(IsArchiveRecordAccepted(status99.data()));
    Bytes status101 = status99;
    // Stamps a record that already has a stamp. It is accepted afterwards, so an old stamp does
    // not disturb the new one.
    StampArchiveRecords(status101.data(), 1, 101);
    EXPECT_TRUE(IsArchiveRecordAccepted(status101.data()));
}
} // namespace
