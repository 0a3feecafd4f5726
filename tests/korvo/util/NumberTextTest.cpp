// Numbers of the dialog value types: conversions between the types with their clamps,
// dialog text both ways (with the user's decimal separator), a safe multiply-divide and
// fields of resource strings.
#include "korvo/util/NumberText.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace
{
// The two calls the dialog helpers make of a window.
struct FakeDialog
{
    std::map<int, CString> items;
    void SetDlgItemText(int item, const char* text) { items[item] = text; }
    // Asking for an item that has no text yet throws std::out_of_range, so each test stores a text
    // before it reads one.
    void GetDlgItemText(int item, CString& text) const { text = items.at(item); }
};

// The two type codes have to agree with the template arguments, which the compiler cannot check.
// The copies through bytes avoid any question of alignment.
template <typename From, typename To> To Convert(int from, int to, From value)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, &value, sizeof value);
    // Converts in place: the same bytes are source and result, so the buffer must be large enough
    // for both types.
    ConvertValueType(from, to, bytes);
    To out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

// Text 1 has three filled fields. Text 2 has four, with the second and the last empty. Any other
// number fails to load.
BOOL LoadFields(UINT id, CString& out)
{
    if (id == 1)
        out = "a|b|c";
    else if (id == 2)
        out = "a||c|";
    else
        return FALSE;
    return TRUE;
}
} // namespace

TEST(NumberTextTest, ConvertValueTypeClampsToTheTargetRange)
{
    EXPECT_EQ((Convert<float, SHORT>(valueFloat, valueShort, 40000.5f)), 32767);
    EXPECT_EQ((Convert<float, SHORT>(valueFloat, valueShort, -40000.5f)), -32768);
    // The fraction is cut off towards zero; rounding would give -13.
    EXPECT_EQ((Convert<float, SHORT>(valueFloat, valueShort, -12.9f)), -12);
    // NaN compares false with both limits, so clamping by comparison alone would let it through to
    // the conversion.
    EXPECT_EQ((Convert<float, SHORT>(valueFloat, valueShort, std::nanf(""))), 0);
    // This is 2 to the power 31, one above the largest LONG. A float cannot hold 2147483647
    // itself, so the limit has to be chosen without converting back from float.
    EXPECT_EQ((Convert<float, LONG>(valueFloat, valueLong, 2147483648.0f)), INT32_MAX);
    EXPECT_EQ((Convert<float, LONG>(valueFloat, valueLong, -3e9f)), INT32_MIN);
    EXPECT_EQ((Convert<float, LONG>(valueFloat, valueLong, std::numeric_limits<float>::infinity())),
              INT32_MAX);
    EXPECT_EQ((Convert<float, LONG>(valueFloat, valueLong, 99.99f)), 99);
    EXPECT_EQ((Convert<LONG, SHORT>(valueLong, valueShort, -70000)), -32768);
    EXPECT_EQ((Convert<LONG, SHORT>(valueLong, valueShort, 32768)), 32767);
    EXPECT_EQ((Convert<LONG, SHORT>(valueLong, valueShort, -32767)), -32767);
    EXPECT_EQ((Convert<SHORT, LONG>(valueShort, valueLong, SHORT(-5))), -5);
    EXPECT_EQ((Convert<SHORT, float>(valueShort, valueFloat, SHORT(-5))), -5.0f);
    // A float has 24 significant bits, so 2 to the power 24 plus 1 loses its last bit.
    EXPECT_EQ((Convert<LONG, float>(valueLong, valueFloat, 16777217)), 16777216.0f);
    // A pair without a conversion leaves the bytes alone.
    EXPECT_EQ((Convert<LONG, LONG>(valueLong, valueUnsignedShort, 123456)), 123456); // other pairs
    EXPECT_EQ((Convert<LONG, LONG>(valueLong, valueLong, 7)), 7);
}

TEST(NumberTextTest, MulDivUnsignedUsesAWideProduct)
{
    // The product, 16000000000, needs more than 32 bits although the quotient fits again.
    EXPECT_EQ(MulDivUnsigned(4000000000u, 4, 8), 2000000000u);
    EXPECT_EQ(MulDivUnsigned(1000, 3000, 7), 428571u);
    // A quotient beyond 32 bits gives the largest value, and so does a zero divisor, so callers
    // cannot tell the two apart.
    EXPECT_EQ(MulDivUnsigned(4000000000u, 4000000000u, 1), 0xFFFFFFFFu);
    EXPECT_EQ(MulDivUnsigned(5, 5, 0), 0xFFFFFFFFu);
}

TEST(NumberTextTest, LoadStringFieldTakesTheLastFieldWhenThereAreFewer)
{
    // The loader is shared by the whole process, so the earlier one is kept and put back at the
    // end.
    const StringLoader previous = GetStringLoader();
    SetStringLoader(&LoadFields);
    EXPECT_EQ(LoadStringField(1, 0, '|'), "a");
    EXPECT_EQ(LoadStringField(1, 2, '|'), "c");
    EXPECT_EQ(LoadStringField(1, 5, '|'), "c");
    EXPECT_EQ(LoadStringField(2, 1, '|'), "");
    // The text ends with a separator, so field 3 exists and is empty. This is not the fallback to
    // "c".
    EXPECT_EQ(LoadStringField(2, 3, '|'), "");
    EXPECT_EQ(LoadStringField(3, 0, '|'), "");
    SetStringLoader(nullptr);
    EXPECT_EQ(LoadStringField(1, 0, '|'), "");
    SetStringLoader(previous);
}

TEST(NumberTextTest, DialogItemsBothWays)
{
    // Fixes the decimal point whatever the profile says, since the expected texts below contain
    // one.
    ReadDecimalSeparator(FALSE);
    FakeDialog dialog;
    const SHORT s = -5;
    const LONG l = -2000000000;
    const float f = 1.5f;
    // Read as signed, these bits would show as -1.
    const USHORT u = 65535;
    SetDlgItemValue(&dialog, 1, &s, valueShort);
    SetDlgItemValue(&dialog, 2, &l, valueLong);
    SetDlgItemFloat(&dialog, 3, f);
    SetDlgItemValue(&dialog, 4, &u, valueUnsignedShort);
    EXPECT_EQ(dialog.items[1], "-5");
    EXPECT_EQ(dialog.items[2], "-2000000000");
    EXPECT_EQ(dialog.items[3], "1.5");
    EXPECT_EQ(dialog.items[4], "65535");

    struct Case
    {
        const char* text;
        int type;
        bool accepted;
        LONG expected; // as the type's value, widened
    };
    // Digits are read into 32 bits first and then cut to the type: 70000 - 65536 = 4464. Only a
    // number too large for the 32 bits is refused, not one too large for 16.
    const Case cases[] = {
        {" 42abc", valueLong, true, 42},
        {"+7", valueShort, true, 7},
        {"70000", valueShort, true, 4464},       // the low 16 bits
        {"-1", valueUnsignedShort, true, 65535}, // "%u" takes the two's complement
        {"2147483647", valueLong, true, INT32_MAX},
        {"2147483648", valueLong, false, 0}, // does not fit the 32-bit temporary
        {"99999999999999999999", valueLong, false, 0},
        {"abc", valueLong, false, 0},
        {"", valueShort, false, 0},
        {"4294967295", valueUnsignedShort, true, 65535},
        {"4294967296", valueUnsignedShort, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A known pattern in all four bytes shows both a write after a refusal and a write beyond
        // a 16-bit value.
        unsigned char value[4] = {0x11, 0x11, 0x11, 0x11};
        dialog.items[9] = c.text;
        EXPECT_EQ(GetDlgItemValue(&dialog, 9, value, c.type), c.accepted ? TRUE : FALSE);
        LONG got = 0;
        if (c.type == valueLong)
            std::memcpy(&got, value, 4);
        else if (c.type == valueShort)
            got = *reinterpret_cast<SHORT*>(value);
        else
            got = *reinterpret_cast<USHORT*>(value);
        if (c.accepted)
        {
            EXPECT_EQ(got, c.expected);
            if (c.type != valueLong)
            {
                EXPECT_EQ(value[2], 0x11); // a 16-bit value writes two bytes
            }
        }
        else
        {
            // The old value stays and is shown again.
            EXPECT_EQ(value[0], 0x11);
            // The refused text is replaced by the kept value, 4369 (0x1111) for the 16-bit types.
            EXPECT_EQ(dialog.items[9], FormatItemValue(value, c.type));
        }
    }

    float read = 0;
    // The exponent is read and the trailing letter ignored: 2.75 times 10 is 27.5.
    dialog.items[3] = "2.75e1x";
    EXPECT_TRUE(GetDlgItemFloat(&dialog, 3, &read));
    EXPECT_EQ(read, 27.5f);
    dialog.items[3] = "x1";
    EXPECT_FALSE(GetDlgItemFloat(&dialog, 3, &read));
    EXPECT_EQ(read, 27.5f);
    EXPECT_EQ(dialog.items[3], "27.5");
}

TEST(NumberTextTest, FloatsShowAndReadTheUsersDecimalSeparator)
{
    WriteProfileString("intl", "sDecimal", ",");
    // TRUE takes the separator from the profile, so the write has to come first.
    ReadDecimalSeparator(TRUE);
    FakeDialog dialog;
    SetDlgItemFloat(&dialog, 1, 0.25f);
    EXPECT_EQ(dialog.items[1], "0,25");
    float value = 0;
    dialog.items[1] = "3,5";
    EXPECT_TRUE(GetDlgItemFloat(&dialog, 1, &value));
    EXPECT_EQ(value, 3.5f);
    dialog.items[1] = "4.5"; // the decimal point still reads
    EXPECT_TRUE(GetDlgItemFloat(&dialog, 1, &value));
    EXPECT_EQ(value, 4.5f);

    // The separator outlives the test, so the point is restored here, which also proves that FALSE
    // ignores the comma still in the profile.
    ReadDecimalSeparator(FALSE);
    SetDlgItemFloat(&dialog, 1, 0.25f);
    EXPECT_EQ(dialog.items[1], "0.25");
    EXPECT_STREQ(FormatString("%g", 0.25), "0.25"); // the process's numeric locale is untouched
}
