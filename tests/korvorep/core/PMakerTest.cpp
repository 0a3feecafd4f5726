// The run-time variable: its record in a report document by version, the copy from a
// configured variable, and the raw value of the default four-byte type set from and read as
// an integer and a float, with the 0.49 rounding and the 32-bit limits.
#include "korvorep/core/PMaker.h"

#include "korvorep/core/ReportState.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace korvo::test;

namespace
{
// Loads the record from plain bytes through an archive over a memory file. Writing leaves the file
// position at the end, so it is set back to the start before the archive reads. What
// SerializeRecord throws passes through to the caller, which DamagedRecordsAreRefused relies on.
void ReadRecord(CPMaker& variable, const Bytes& bytes, int version)
{
    // The version is neither in the bytes nor an argument of SerializeRecord, so the scope has to
    // live until the read is over.
    CReportFileVersionScope scope(version);
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    variable.SerializeRecord(ar);
}
} // namespace

TEST(PMakerTest, TheRecordByVersion)
{
    // The versions stand around the two changes of the record: the value kind is in it from 315
    // and the description from 318. At 314 no kind is written, and the variable is expected to
    // hold 2.
    const struct
    {
        int version;
        BYTE kind;
        const char* description;
    } cases[] = {{314, 2, ""}, {315, 3, ""}, {317, 1, ""}, {318, 1, "Second text"}, {323, 3, "Second text"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ArchiveBytes bytes;
        bytes.U32(42).U32(90).Str("Tank");
        if (c.version >= 315)
            bytes.U8(c.kind);
        if (c.version >= 318)
            bytes.Str(c.description);
        CPMaker variable;
        ReadRecord(variable, bytes.Get(), c.version);
        EXPECT_EQ(variable.m_archiveId, 42);
        EXPECT_EQ(variable.m_validityPeriod, 90);
        EXPECT_EQ(variable.m_strName, "Tank");
        EXPECT_EQ(variable.m_valueKind, c.kind);
        EXPECT_EQ(variable.m_strDescription, c.description);
    }
    // Written in the current form.
    CPMaker variable;
    // The validity period is left alone, so the 120 in the expected bytes is the value a new
    // variable starts with.
    variable.m_archiveId = 7;
    variable.m_strName = "A";
    variable.m_valueKind = 1;
    variable.m_strDescription = "d";
    CMemFile file;
    {
        // The inner block ends the archive before the length is taken. CArchive buffers what it
        // stores, and the file may be short until the archive is closed.
        CArchive ar(&file, CArchive::store);
        variable.SerializeRecord(ar);
    }
    Bytes stored(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(stored.data(), static_cast<UINT>(stored.size()));
    EXPECT_EQ(stored, ArchiveBytes().U32(7).U32(120).Str("A").U8(1).Str("d").Get());
}

TEST(PMakerTest, DamagedRecordsAreRefused)
{
    CPMaker variable;
    // Only the value kind 4 is out of order here; the kinds 1, 2 and 3 are accepted in
    // TheRecordByVersion.
    const Bytes badKind = ArchiveBytes().U32(1).U32(2).Str("A").U8(4).Str("").Get();
    EXPECT_THROW(ReadRecord(variable, badKind, 323), CArchiveException);
    // The bytes FF and FE cannot occur in UTF-8. The kind is a valid 1, so the name alone makes
    // the record fail.
    const Bytes notText = ArchiveBytes().U32(1).U32(2).Str("\xFF\xFE").U8(1).Str("").Get();
    EXPECT_THROW(ReadRecord(variable, notText, 323), CArchiveException);
}

TEST(PMakerTest, ARunTimeVariableTakesWhatItsConfigurationSays)
{
    CPMakerConf configured;
    configured.m_strName = "Flow";
    configured.m_strDescription = "m3/h";
    configured.m_archiveId = 5;
    configured.m_validityPeriod = 60;
    configured.m_valueKind = 1;
    // Type 2 and the scaling switch are set in order to differ from what is expected below. The
    // new variable takes the texts, the id, the period and the kind, but starts with type 129,
    // scaling off and no value.
    configured.m_dataType = 2;
    configured.m_scalingOn = 1;
    configured.m_multiplier = 3.0f;
    CPMaker variable(configured);
    EXPECT_EQ(variable.m_strName, "Flow");
    EXPECT_EQ(variable.m_strDescription, "m3/h");
    EXPECT_EQ(variable.m_archiveId, 5);
    EXPECT_EQ(variable.m_validityPeriod, 60);
    EXPECT_EQ(variable.m_valueKind, 1);
    EXPECT_EQ(variable.m_dataType, 129);
    EXPECT_EQ(variable.m_scalingOn, 0);
    EXPECT_EQ(variable.m_noValue, 1);
    EXPECT_EQ(variable.GetScaledLong(), 0);
    EXPECT_EQ(variable.GetScaledFloat(), 0.0f);
}

TEST(PMakerTest, TheRawValueOfTheDefaultTypeByValueKind)
{
    CPMaker integer;
    integer.m_valueKind = 1;
    // The number is below 2^24 in size, so a float holds it exactly and both reads can be compared
    // for equality.
    integer.SetRawFromLong(-123456);
    EXPECT_EQ(integer.GetScaledLong(), -123456);
    EXPECT_EQ(integer.GetScaledFloat(), -123456.0f);
    // With value kind 1 the fraction is lost when the value is set: rounding -7.9 to the nearest
    // integer would give -8, not -7.
    integer.SetRawFromFloat(-7.9f);
    EXPECT_EQ(integer.GetScaledLong(), -7) << "truncated toward zero";
    integer.SetRawFromFloat(1e12f);
    EXPECT_EQ(integer.GetScaledLong(), 2147483647);

    CPMaker real;
    real.m_valueKind = 2;
    // With value kind 2 the integer is made on reading, by adding 0.49 and truncating: 2.5 gives
    // 2.99 and so 2, while 2.6 gives 3.09 and so 3. 2147483648.0f is 2^31, one more than a LONG
    // holds, and must stop at the limit instead of turning negative.
    const struct
    {
        float raw;
        LONG expected;
    } cases[] = {{2.5f, 2},
                 {-2.5f, -2},
                 {2.6f, 3},
                 {3e9f, 2147483647},
                 {2147483648.0f, 2147483647},
                 {-3e9f, std::numeric_limits<LONG>::min()},
                 {0.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        real.SetRawFromFloat(c.raw);
        EXPECT_EQ(real.GetScaledLong(), c.expected);
        // The limits apply to the integer only; the float comes back as it was set, even for 3e9.
        EXPECT_EQ(real.GetScaledFloat(), c.raw);
    }
    real.SetRawFromLong(7);
    EXPECT_EQ(real.GetScaledFloat(), 7.0f);
    // 7.0f has the bits 0x40E00000. The raw bytes are kept low byte first, so the highest one,
    // 0x40, is the last of the four.
    EXPECT_EQ(real.m_raw[3], 0x40) << "the bits of 7.0f";

    // With scaling: value x multiplier + offset, rounded to single precision.
    real.m_scalingOn = 1;
    // 5 x 0.5 + 10 is 12.5, and 12.5 + 0.49 truncates to 12.
    real.m_multiplier = 0.5f;
    real.m_offset = 10.0f;
    real.SetRawFromFloat(5.0f);
    EXPECT_EQ(real.GetScaledFloat(), 12.5f);
    EXPECT_EQ(real.GetScaledLong(), 12);
    // The caches go with a new raw value.
    real.SetRawFromFloat(7.0f);
    // The reads above have already worked out the numbers for the raw value 5. If setting a raw
    // value did not drop them, this would still be 12.
    EXPECT_EQ(real.GetScaledLong(), 13) << "13.5 + 0.49, truncated";
}

namespace
{
// One raw value as it lies in the data, with the two numbers it must be read as.
struct DecodeCase
{
    BYTE type;
    std::vector<BYTE> bytes;
    BYTE valueKind;
    LONG expectedLong;
    float expectedFloat;
};

// Reads one value from the start of the bytes and checks that the reader moved on by exactly the
// width of the type, since a wrong step would shift all the values after it. Callers may pass
// temporary bytes and ask for the numbers later, so the variable has to keep its own copy of the
// raw value.
CPMaker Decoder(BYTE type, const std::vector<BYTE>& bytes, BYTE valueKind)
{
    CPMaker variable;
    variable.m_dataType = type;
    variable.m_valueKind = valueKind;
    // With this flag set the type code would be passed over and four bytes read as a float, as
    // APhysicalValueIsReadAsAFloatWhateverTheCode shows.
    variable.m_physicalFloat = FALSE;
    RawReader reader{bytes.data(), static_cast<DWORD>(bytes.size()), 0, 0};
    variable.ReadRawValue(reader);
    EXPECT_EQ(reader.position, static_cast<DWORD>(CPMaker::GetTypeWidth(type)));
    return variable;
}

// Gives the bytes in the order of the machine, which is low byte first on the platform used. The
// type 18 case spells out the same 2.5 with the high byte first.
std::vector<BYTE> FloatBytes(float value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
} // namespace

TEST(PMakerTest, EveryCodeOfTheTypeTableDecodes)
{
    // Types 2 and 3 differ in byte order: 01 80 is 0x8001 = -32767 for type 2 and 0x0180 = 384 for
    // type 3. Type 13 takes 0x1234 as 0x234 = 564 times 100. Type 17 takes 21 23 as the decimal
    // digits 123 times 1000, and F1 23 as 123 times 10. For type 14, 01 40 00 00 is a fraction of
    // 0.5 times 2^1, so 1. For type 15, C1 00 00 C0 is -0.75 times 2^1, so -1.5. Types 19 and 255
    // give 0 whatever their bytes.
    const DecodeCase cases[] = {
        {0, {0x01}, 2, 1, 1.0f},
        {1, {0xFE}, 2, 254, 254.0f},
        {250, {0x80}, 2, 128, 128.0f},
        {2, {0x01, 0x80}, 2, -32767, -32767.0f},
        {3, {0x01, 0x80}, 2, 384, 384.0f},
        {3, {0x80, 0x01}, 2, -32767, -32767.0f},
        {9, {0x01, 0x80}, 2, 32769, 32769.0f},
        {233, {0xFF, 0xFF}, 2, 65535, 65535.0f},
        {10, {0x80, 0x01}, 2, 32769, 32769.0f},
        {6, {0xFE, 0x10}, 2, 2 * 256 + 0x10, 528.0f},
        {13, {0x12, 0x34}, 2, 56400, 56400.0f},
        {16, {0x01, 0x23}, 2, 123, 123.0f},
        {17, {0x21, 0x23}, 2, 123 * 10 * 100, 123000.0f},
        {17, {0xF1, 0x23}, 2, 1230, 1230.0f},
        {4, {0xFE, 0xFF, 0xFF, 0xFF}, 2, -2, -2.0f},
        {254, {0x10, 0x00, 0x00, 0x00}, 2, 16, 16.0f},
        {12, {0x00, 0x00, 0x01, 0x02}, 2, 258, 258.0f},
        {5, FloatBytes(2.5f), 2, 2, 2.5f},
        {5, FloatBytes(-2.5f), 2, -2, -2.5f},
        {5, FloatBytes(3e9f), 2, 2147483647, 3e9f},
        {5, FloatBytes(2147483648.0f), 2, 2147483647, 2147483648.0f},
        {18, {0x40, 0x20, 0x00, 0x00}, 2, 2, 2.5f},
        {11, {0x41, 0x40, 0x00, 0x00}, 2, 1, 1.5f},
        {11, {0x00, 0x00, 0x00, 0x00}, 2, 0, 0.0f},
        {14, {0x01, 0x40, 0x00, 0x00}, 2, 1, 1.0f},
        {14, {0x02, 0xC0, 0x00, 0x00}, 2, -2, -2.0f},
        {14, {0x00, 0x80, 0x00, 0x00}, 2, -1, -1.0f},
        {14, {0x82, 0x40, 0x00, 0x00}, 2, 0, 0.0f},
        {15, {0x41, 0x00, 0x00, 0x80}, 2, 1, 1.0f},
        {15, {0xC1, 0x00, 0x00, 0xC0}, 2, -1, -1.5f},
        {129, {0x05, 0x00, 0x00, 0x00}, 1, 5, 5.0f},
        {214, FloatBytes(7.25f), 2, 7, 7.25f},
        {19, {0x12, 0x34}, 2, 0, 0.0f},
        {255, {0x12}, 2, 0, 0.0f},
    };
    // The value kind is 2 in every case but that of type 129, because a variable of kind 1 returns
    // its integer as the float and would hide the decoded fraction.
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type));
        CPMaker variable = Decoder(c.type, c.bytes, c.valueKind);
        EXPECT_EQ(variable.GetScaledLong(), c.expectedLong);
        EXPECT_FLOAT_EQ(variable.GetScaledFloat(), c.expectedFloat);
    }
}

TEST(PMakerTest, AnAllOnesExponentReadsAsANumber)
{
    // 0x7FC00000 would be a NaN; with bit 23 cleared it is the finite 0x7F400000.
    CPMaker variable = Decoder(5, {0x00, 0x00, 0xC0, 0x7F}, 2);
    EXPECT_TRUE(std::isfinite(variable.GetScaledFloat()));
    // 0x7F400000 is 1.5 x 2^127, about 2.55e38, so the integer read next stops at its upper limit.
    EXPECT_GT(variable.GetScaledFloat(), 1e38f);
    EXPECT_EQ(variable.GetScaledLong(), 2147483647);
    // High byte first this is 0xFFC00001, a NaN with the sign bit set, so the exponent is cut for
    // the swapped type too.
    CPMaker swapped = Decoder(18, {0xFF, 0xC0, 0x00, 0x01}, 2);
    EXPECT_FALSE(std::isnan(swapped.GetScaledFloat()));
}

TEST(PMakerTest, ScalingAppliesToTheDecodedNumber)
{
    // The first read leaves -1 in the variable. The scaling is switched on only afterwards, and
    // the next ReadRawValue has to replace the old number.
    CPMaker variable = Decoder(2, {0xFF, 0xFF}, 3);
    variable.m_scalingOn = 1;
    variable.m_multiplier = 0.5f;
    variable.m_offset = 10.0f;
    // A raw value of 0 still goes through the scaling: 0 x 0.5 + 10 is 10.
    RawReader empty{nullptr, 0, 0, 0}; // nothing valid: reads zeros
    variable.ReadRawValue(empty);
    EXPECT_EQ(variable.GetScaledLong(), 10);
    const std::vector<BYTE> bytes{0xFD, 0xFF}; // -3
    RawReader reader{bytes.data(), 2, 0, 0};
    variable.ReadRawValue(reader);
    EXPECT_FLOAT_EQ(variable.GetScaledFloat(), 8.5f);
    EXPECT_EQ(variable.GetScaledLong(), 8) << "8.5 + 0.49 truncated";
}

TEST(PMakerTest, APhysicalValueIsReadAsAFloatWhateverTheCode)
{
    CPMaker variable;
    // Type 1 alone would take one byte. The physical flag makes the reader move on by four, and
    // 41.6 + 0.49 = 42.09 truncates to 42.
    variable.m_dataType = 1;
    variable.m_valueKind = 1;
    variable.m_physicalFloat = TRUE;
    const std::vector<BYTE> bytes = FloatBytes(41.6f);
    RawReader reader{bytes.data(), 4, 0, 0};
    variable.ReadRawValue(reader);
    EXPECT_EQ(reader.position, 4u);
    EXPECT_EQ(variable.GetScaledLong(), 42);
    EXPECT_FLOAT_EQ(variable.GetScaledFloat(), 42.0f) << "an integer variable shows its integer";
}

TEST(PMakerTest, PackedReading)
{
    // Three one-bit variables from 0x05.
    const std::vector<BYTE> bits{0x05};
    RawReader reader{bits.data(), 1, 0, 0};
    // One reader serves all three variables and carries the bit position from one to the next.
    // 0x05 is 101 in binary and is taken from the lowest bit up, which gives 1, 0, 1 and leaves
    // the reader at bit 3 of the same byte.
    LONG values[3];
    for (LONG& value : values)
    {
        CPMaker variable;
        variable.m_dataType = 0;
        variable.ReadPackedRawValue(reader);
        value = variable.GetScaledLong();
    }
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 1);
    EXPECT_EQ(reader.bit, 3);
    EXPECT_EQ(reader.position, 0u);

    // At bit 6: a two-bit value crosses into the next byte's position; then a 16-bit and a
    // 32-bit value at that bit position, and a float variable's 32 bits.
    std::vector<BYTE> data{0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // 2 bits = 3 at bit 6 of byte 0; then 16 bits of 0x1234 at bit 0 of byte 1.
    data[1] = 0x34;
    data[2] = 0x12;
    RawReader packed{data.data(), static_cast<DWORD>(data.size()), 0, 6};
    CPMaker two;
    // Type 7 takes two bits here. Bits 6 and 7 of 0xC0 are both set, which makes 3, and the eighth
    // bit used moves the reader to bit 0 of the next byte.
    two.m_dataType = 7;
    two.ReadPackedRawValue(packed);
    EXPECT_EQ(two.GetScaledLong(), 3);
    EXPECT_EQ(packed.position, 1u);
    EXPECT_EQ(packed.bit, 0);
    CPMaker word;
    word.m_dataType = 9;
    word.ReadPackedRawValue(packed);
    EXPECT_EQ(word.GetScaledLong(), 0x1234);
    EXPECT_EQ(packed.position, 3u);

    // The reader stops at the valid bytes: what lies beyond reads as 0.
    const std::vector<BYTE> cut{0xFF, 0xFF, 0xFF, 0xFF};
    // Four bytes are there but only two are declared valid. Reading them all would give -1 for
    // this signed type; with zeros in the upper half it is 65535.
    RawReader shortReader{cut.data(), 2, 0, 0};
    CPMaker wide;
    wide.m_dataType = 4;
    wide.ReadPackedRawValue(shortReader);
    EXPECT_EQ(wide.GetScaledLong(), 0xFFFF);
}

TEST(PMakerTest, TheDayFileDescriptorByVersion)
{
    struct
    {
        int version;
        bool description;
        bool kind;
    } cases[] = {{104, false, false}, {106, false, true}, {107, true, true}};
    // The descriptor gains the value kind byte at 106 and the description at 107, and the
    // description stands right after the name, not at the end.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ArchiveBytes bytes;
        bytes.Str("Flow");
        if (c.description)
            bytes.Str("Inflow");
        bytes.U8(2).U8(1).F32(0.5f).F32(1.0f);
        // Only the low bits of this byte are the kind: 0xC1 must be read as 1. Without the byte
        // the kind is expected to be 2.
        if (c.kind)
            bytes.U8(0xC1);
        // The marker proves that the descriptor took exactly its own bytes: one too few or too
        // many and the next byte read would not be 0x77.
        bytes.U8(0x77); // what follows
        CReportFileVersionScope scope(c.version);
        CMemFile file;
        file.Write(bytes.Get().data(), static_cast<UINT>(bytes.Get().size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CPMaker variable;
        variable.ReadDescriptor(ar);
        BYTE next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x77);
        EXPECT_STREQ(variable.m_strName, "Flow");
        EXPECT_STREQ(variable.m_strDescription, c.description ? "Inflow" : "");
        EXPECT_EQ(variable.m_dataType, 2);
        EXPECT_EQ(variable.m_scalingOn, 1);
        EXPECT_FALSE(variable.m_physicalFloat);
        EXPECT_EQ(variable.m_valueKind, c.kind ? 1 : 2);
        EXPECT_FLOAT_EQ(variable.m_multiplier, 0.5f);
    }
}
