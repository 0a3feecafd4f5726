// Value texts, numbers read from peers, conversions between kinds and value types, and the
// bytes of the two value records.
#include "korvo/comm/dde/DdeValues.h"
#include "korvo/model/LongOrFloat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvo::comm;

namespace
{
// The kind decides which member counts, so each helper sets the kind together with the one member
// that belongs to it.
DdeValue Long(LONG value)
{
    DdeValue v;
    v.kind = kKindLong;
    v.longValue = value;
    return v;
}

DdeValue Float(float value)
{
    DdeValue v;
    v.kind = kKindFloat;
    v.floatValue = value;
    return v;
}

DdeValue Text(const char* text)
{
    DdeValue v;
    v.kind = kKindText;
    v.text = text;
    return v;
}
} // namespace

// The second argument tells whether the value is good. A bad number is written as "X 0" whatever
// it held, and a bad text is written as empty. The next test checks the reverse direction: a text
// that begins with X is not read as a number.
TEST(DdeValuesTest, ValueTextsWritten)
{
    EXPECT_STREQ(FormatValueText(Long(-42), true), "-42");
    EXPECT_STREQ(FormatValueText(Float(12.5f), true), "12.5");
    EXPECT_STREQ(FormatValueText(Float(1e10f), true), "1e+10");
    EXPECT_STREQ(FormatValueText(Long(7), false), "X 0");
    EXPECT_STREQ(FormatValueText(Float(7.5f), false), "X 0");
    EXPECT_STREQ(FormatValueText(Text("Pumpe an"), true), "Pumpe an");
    EXPECT_STREQ(FormatValueText(Text("Pumpe an"), false), "");
    // The zero byte belongs to the data, so two characters make three bytes.
    const std::vector<BYTE> data = TextData("12");
    EXPECT_EQ(data, (std::vector<BYTE>{'1', '2', 0}));
    // A peer's text need not end in a zero byte.
    const BYTE unterminated[] = {'a', 'b', 'c'};
    // The array holds no zero byte, so the length of 3 is the only thing that ends the read.
    EXPECT_STREQ(ReadTextData(unterminated, 3), "abc");
    const BYTE early[] = {'a', 0, 'c'};
    // The first zero byte ends the text even inside the given length, so 'c' is dropped.
    EXPECT_STREQ(ReadTextData(early, 3), "a");
}

// Each text is read once into a double, which is then converted to a long and to a float
// independently. A text can therefore suit one type and not the other: 3e9 is a valid float but
// lies beyond the range of a long.
TEST(DdeValuesTest, TextsReadForLongAndFloatVariables)
{
    struct Case
    {
        const char* text;
        bool longValid;
        // Compared only when longValid is set. The lowest LONG is written as -2147483647 - 1 in
        // the table because the literal 2147483648 does not fit a 32-bit int before the minus sign
        // is applied.
        LONG longValue;
        bool floatValid;
        float floatValue;
    };
    // A half goes toward zero: 12.5 gives 12 and -1.5 gives -1, while 12.51 gives 13 and -1.51
    // gives -2. The text -2147483648.5 is refused although that rounding would land on a valid
    // long. Comma and point both separate decimals, and reading stops at the first character that
    // no longer fits, so "1,5,6" gives 1.5, "0x10" gives 0 and "7 bar" gives 7.
    const Case cases[] = {
        {"X 5", false, 0, false, 0.0f},
        {"x", false, 0, false, 0.0f},
        {"12,5", true, 12, true, 12.5f},
        {"12.5", true, 12, true, 12.5f},
        {"12.51", true, 13, true, 12.51f},
        {"  7 bar", true, 7, true, 7.0f},
        {"-1.5", true, -1, true, -1.5f},
        {"-1.51", true, -2, true, -1.51f},
        {"0.5", true, 0, true, 0.5f},
        {"0.51", true, 1, true, 0.51f},
        {"3e9", false, 0, true, 3e9f},
        {"2147483647.0", true, 2147483647, true, 2147483647.0f},
        {"2147483647.6", false, 0, true, 2147483647.6f},
        {"-2147483648.0", true, -2147483647 - 1, true, -2147483648.0f},
        {"-2147483648.5", false, 0, true, -2147483648.5f},
        {"1e39", false, 0, false, 0.0f},
        {"", false, 0, false, 0.0f},
        {"abc", false, 0, false, 0.0f},
        {"inf", false, 0, false, 0.0f},
        {"0x10", true, 0, true, 0.0f},
        {"1,5,6", true, 1, true, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        double number = 0.0;
        const bool read = ReadNumber(c.text, number);
        LONG longValue = 0;
        float floatValue = 0.0f;
        // The && keeps the conversion from running on a number that was not read. A refusal by
        // either step counts as invalid, so the table does not tell which of the two refused.
        EXPECT_EQ(read && NumberToLong(number, longValue), c.longValid);
        if (c.longValid)
        {
            EXPECT_EQ(longValue, c.longValue);
        }
        EXPECT_EQ(read && NumberToFloat(number, floatValue), c.floatValid);
        if (c.floatValid)
        {
            EXPECT_FLOAT_EQ(floatValue, c.floatValue);
        }
    }
}

// The expected members that do not belong to the target type are 0 or empty, so each valid case
// also checks that the conversion leaves them alone.
TEST(DdeValuesTest, KindsConvertIntoValueTypes)
{
    struct Case
    {
        const char* what;
        DdeValue value;
        int type;
        bool valid;
        LONG longValue;
        float floatValue;
        const char* text;
    };
    // The long 16777217 is 2^24 + 1, which single precision cannot hold, so it becomes 16777216.
    // With 0.49 added, 2.5 becomes 2.99 and is cut to 2, and 2.6 becomes 3.09 and is cut to 3. A
    // text is not converted to a number even when it reads "5".
    const Case cases[] = {
        {"long to long", Long(-5), kValueLong, true, -5, 0.0f, ""},
        {"long to float", Long(16777217), kValueFloat, true, 0, 16777216.0f, ""},
        {"long to text", Long(-5), kValueText, true, 0, 0.0f, "-5"},
        {"float 2.5 to long adds 0.49", Float(2.5f), kValueLong, true, 2, 0.0f, ""},
        {"float 2.6 to long", Float(2.6f), kValueLong, true, 3, 0.0f, ""},
        {"float -1.5 to long", Float(-1.5f), kValueLong, true, -1, 0.0f, ""},
        {"float 3e9 to long", Float(3e9f), kValueLong, false, 0, 0.0f, ""},
        {"float 1e10 to long", Float(1e10f), kValueLong, false, 0, 0.0f, ""},
        // Inside the single-precision limits but without a long once rounded.
        {"float 2147483648 to long", Float(2147483648.0f), kValueLong, false, 0, 0.0f, ""},
        {"float -2147483648 to long", Float(-2147483648.0f), kValueLong, true, -2147483647 - 1, 0.0f, ""},
        {"float to float", Float(0.25f), kValueFloat, true, 0, 0.25f, ""},
        {"float to text", Float(0.25f), kValueText, true, 0, 0.0f, "0.25"},
        {"text to long", Text("5"), kValueLong, false, 0, 0.0f, ""},
        {"text to float", Text("5"), kValueFloat, false, 0, 0.0f, ""},
        {"text to text", Text("auf"), kValueText, true, 0, 0.0f, "auf"},
        {"into no value type", Long(1), kValueShort, false, 0, 0.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that no member carries over from the case before.
        DdeValue out;
        // A wrong result ends the test here, because comparing the members would then mean
        // nothing.
        ASSERT_EQ(ConvertToType(c.value, c.type, out), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(out.longValue, c.longValue);
        EXPECT_FLOAT_EQ(out.floatValue, c.floatValue);
        EXPECT_STREQ(out.text, c.text);
    }
}

// A record starts with the quality in two bytes, low byte first, and one byte for the kind. A full
// record then has four bytes of time, and the value comes last. Each case is built, compared byte
// by byte and read back.
TEST(DdeValuesTest, RecordBytes)
{
    struct Case
    {
        const char* what;
        bool full;
        // Only the low 9 bits are written: 0x318 becomes 0x118, stored as 0x18, 0x01. In these
        // cases 0xC0 and 0xD8 carry their value, while 0x318 and 0x00 have neither bit of 0xC0 set
        // and carry 0 or an empty text.
        WORD quality;
        DdeValue value;
        LONG time;
        std::vector<BYTE> bytes;
    };
    // Numbers are stored low byte first: 0x01020304 becomes 04 03 02 01, and the float 1.0, whose
    // bits are 0x3F800000, becomes 00 00 80 3F.
    const Case cases[] = {
        {"long", false, 0xC0, Long(0x01020304), -1, {0xC0, 0x00, 1, 0x04, 0x03, 0x02, 0x01}},
        {"float 1.0", false, 0xC0, Float(1.0f), -1, {0xC0, 0x00, 2, 0x00, 0x00, 0x80, 0x3F}},
        {"quality above 9 bits dropped, bad value zero",
         false,
         0x318,
         Long(99),
         -1,
         {0x18, 0x01, 1, 0, 0, 0, 0}},
        {"text", false, 0xC0, Text("ab"), -1, {0xC0, 0x00, 3, 'a', 'b', 0}},
        {"bad text is empty", false, 0x00, Text("ab"), -1, {0x00, 0x00, 3, 0}},
        {"full long",
         true,
         0xC0,
         Long(-1),
         0x12345678,
         {0xC0, 0x00, 1, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"full float, time unknown",
         true,
         0xD8,
         Float(-2.0f),
         -1,
         {0xD8, 0x00, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xC0}},
        {"full text", true, 0xC0, Text("xyz"), 1, {0xC0, 0x00, 3, 1, 0, 0, 0, 'x', 'y', 'z', 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bytes = BuildValueRecord(c.full, c.quality, c.value, c.time);
        EXPECT_EQ(bytes, c.bytes);
        ValueRecord record;
        ASSERT_TRUE(ReadValueRecord(bytes.data(), bytes.size(), c.full, record));
        EXPECT_EQ(record.quality, c.quality & 0x1FF);
        EXPECT_EQ(record.kind, c.value.kind);
        // A short record has no room for a time, so reading one reports -1, the same number that
        // stands for an unknown time in a full record.
        EXPECT_EQ(record.time, c.full ? c.time : -1);
    }
    // A numeric record is 7 or 11 bytes, a text record its length plus 4 or 8.
    EXPECT_EQ(BuildValueRecord(false, 0xC0, Text("hello"), 0).size(), 9u);
    // Three bytes of quality and kind, four of time, five letters and the zero byte make 13.
    EXPECT_EQ(BuildValueRecord(true, 0xC0, Text("hello"), 0).size(), 13u);
}

TEST(DdeValuesTest, RecordsOfPeersAreReadWithinTheirLength)
{
    // Kind 1 needs four value bytes after the first three, but only two are there.
    const BYTE shortLong[] = {0xC0, 0x00, 1, 0x05, 0x00};
    ValueRecord record;
    EXPECT_FALSE(ReadValueRecord(shortLong, sizeof(shortLong), false, record));
    // With two bytes even the kind is missing.
    EXPECT_FALSE(ReadValueRecord(shortLong, 2, false, record));
    // Read as a full record, the time alone would need four bytes from offset 3, and two are left.
    EXPECT_FALSE(ReadValueRecord(shortLong, 5, true, record));
    // Text without its zero byte: the bytes that are there.
    const BYTE text[] = {0xC0, 0x00, 3, 'o', 'k'};
    ASSERT_TRUE(ReadValueRecord(text, sizeof(text), false, record));
    EXPECT_STREQ(record.value.text, "ok");
    // Another kind reads with its quality but carries no value.
    const BYTE other[] = {0xC0, 0x00, 9};
    // Reading succeeds for a kind it does not know, so a caller has to look at the kind before it
    // uses the value.
    ASSERT_TRUE(ReadValueRecord(other, sizeof(other), false, record));
    EXPECT_EQ(record.kind, 9);
}
