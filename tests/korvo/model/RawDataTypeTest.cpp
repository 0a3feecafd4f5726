// Raw forms of the data type codes: widths, the float-to-long rule, decoding and encoding
// tables for every code (including the controller floats and BCD counters and timers), and
// round trips of the device forms.
#include "korvo/model/RawDataType.h"

#include "korvo/model/LongOrFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace
{
// Packs the listed bytes in memory order, the first into the lowest eight bits: Raw({0x78, 0x56,
// 0x34, 0x12}) gives 0x12345678. Bytes left out stay zero, and a list may hold at most four, since
// a fifth would shift a 32-bit value by 32.
DWORD Raw(std::initializer_list<unsigned> bytes)
{
    DWORD raw = 0;
    int i = 0;
    for (unsigned b : bytes)
        raw |= static_cast<DWORD>(b & 0xFF) << (8 * i++);
    return raw;
}

// Gives the bit pattern of the float, not its numeric value: 1.5f becomes 0x3FC00000.
DWORD FloatBits(float f)
{
    return std::bit_cast<DWORD>(f);
}

// Reverses the four bytes, so 0x12345678 becomes 0x78563412. The tables use it for code 18, which
// holds the same float bits as code 5 in the opposite byte order.
DWORD Swap(DWORD v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
} // namespace

// Codes in none of the sets must report zero bits and zero width, so a new code has to be entered
// here as well as in the tables under test.
TEST(RawDataTypeTest, WidthsAndBitSizesFollowTheCodeTables)
{
    const std::set<int> oneByte = {1,   215, 216, 218, 221, 222, 223, 224, 226, 227, 228, 238, 239,
                                   240, 241, 242, 243, 244, 245, 248, 249, 250, 251, 252, 253};
    const std::set<int> twoBytes = {2,   3,   6,   9,   10,  13,  16,  17,  213, 229,
                                    230, 231, 232, 233, 234, 235, 236, 237, 247};
    const std::set<int> fourBytes = {4,   5,   11,  12,  14,  15,  18,  127, 128,
                                     129, 214, 217, 219, 220, 225, 246, 254};
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code)
    {
        SCOPED_TRACE(code);
        int bits = 0;
        if (code == 0)
            bits = 1;
        else if (code == 7)
            bits = 2;
        else if (code == 8)
            bits = 4;
        else if (oneByte.count(code))
            bits = 8;
        else if (twoBytes.count(code))
            bits = 16;
        else if (fourBytes.count(code))
            bits = 32;
        EXPECT_EQ(GetRawBitSize(static_cast<BYTE>(code)), bits);
        // Forms of 1, 2 and 4 bits still occupy a whole byte, which a plain division by 8 would
        // turn into 0.
        EXPECT_EQ(GetRawWidth(static_cast<BYTE>(code)), bits == 0 ? 0 : bits <= 8 ? 1 : bits / 8);
    }
}

// The offset is 0.49 rather than 0.5, so an exact half goes toward zero: 3.5 + 0.49 = 3.99 gives
// 3, while 3.51 reaches 4. Negative values mirror this: -0.52 - 0.49 = -1.01 gives -1. Results
// outside the 32-bit range stop at its ends, and NaN gives 0.
TEST(RawDataTypeTest, FloatToLongAddsPointFortyNineTowardTheSignAndClamps)
{
    const struct
    {
        double value;
        LONG expected;
    } cases[] = {
        {0.5, 0},
        {0.52, 1},
        {-0.52, -1},
        {-0.5, 0},
        {3.5, 3},
        {3.51, 4},
        {0.0, 0},
        {2147483647.0, 2147483647},
        {2147483647.6, 2147483647}, // rounding reaches 2^31
        {2147483648.0, 2147483647},
        {1e300, 2147483647},
        {-2147483647.9, -2147483647 - 1},
        {-2147483648.0, -2147483647 - 1},
        {-1e300, -2147483647 - 1},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToLong(c.value), c.expected);
    }
    // Truncation adds no offset, so -2.7 gives -2 where FloatToLong's rule would give -3. Clamping
    // and the NaN result are the same.
    EXPECT_EQ(TruncateToLong(-2.7), -2);
    EXPECT_EQ(TruncateToLong(3e9), 2147483647);
    EXPECT_EQ(TruncateToLong(std::numeric_limits<double>::quiet_NaN()), 0);
    // Finite values too large for a float stop at FLT_MAX, but a true infinity passes through
    // unchanged.
    EXPECT_EQ(SaturateToFloat(1e39), FLT_MAX);
    EXPECT_EQ(SaturateToFloat(-1e39), -FLT_MAX);
    EXPECT_TRUE(std::isinf(SaturateToFloat(std::numeric_limits<double>::infinity())));
}

// For codes 13 and 17 the top digit is a base that scales the count by 10^(base + 1): 0x2123 as
// code 13 is 0x123 = 291 times 1000, and 0x1123 as code 17 is decimal 123 times 100. Code 11 has
// an exponent biased by 64 and a fraction: 0xC2, 0xA0 is -(0.625 * 2^2) = -2.5. Code 15 moves the
// top fraction byte to the end, and code 14 starts with a signed exponent byte.
TEST(RawDataTypeTest, DecodesEveryCode)
{
    // Infinite float patterns decode to this finite value with their sign kept.
    const double twoTo127 = std::ldexp(1.0, 127);
    const struct
    {
        int code;
        DWORD raw;
        // Decides how codes 127 and 214 read their 32 bits, as an integer or as a float. Other
        // codes can ignore it: 254 yields the integer 2147483647 even under kValueFloat.
        int valueType;
        double expected;
    } cases[] = {
        {0, 1, kValueLong, 1},
        {1, Raw({0xFF}), kValueLong, 255},
        {2, Raw({0xFE, 0xFF}), kValueLong, -2},
        {3, Raw({0xFF, 0xFE}), kValueLong, -2},
        {4, Raw({0x78, 0x56, 0x34, 0x12}), kValueLong, 0x12345678},
        {5, FloatBits(1.5f), kValueFloat, 1.5},
        {5, 0x7F800000u, kValueFloat, twoTo127},  // infinity
        {5, 0xFF800000u, kValueFloat, -twoTo127}, // minus infinity
        {6, Raw({0x03, 0xFF}), kValueLong, 1023},
        {6, Raw({0xFF, 0x01}), kValueLong, 769}, // only the low two bits of the first byte
        {7, 3, kValueLong, 3},
        {8, 15, kValueLong, 15},
        {9, Raw({0xFF, 0xFF}), kValueLong, 65535},
        {10, Raw({0x12, 0x34}), kValueLong, 0x1234},
        {11, Raw({0x41, 0x80, 0x00, 0x00}), kValueFloat, 1.0},
        {11, Raw({0xC2, 0xA0, 0x00, 0x00}), kValueFloat, -2.5},
        {11, 0, kValueFloat, 0.0},
        {12, Raw({0x12, 0x34, 0x56, 0x78}), kValueLong, 0x12345678},
        {13, Raw({0x21, 0x23}), kValueLong, 291000}, // count 0x123 = 291, base 2
        {14, Raw({0x01, 0x40, 0x00, 0x00}), kValueFloat, 1.0},
        {14, Raw({0x01, 0xC0, 0x00, 0x00}), kValueFloat, -1.0},
        {14, Raw({0x82, 0x40, 0x00, 0x00}), kValueFloat, 0.0}, // exponent -126
        {14, Raw({0x05, 0x00, 0x00, 0x00}), kValueFloat, 0.0}, // zero mantissa
        {15, Raw({0x41, 0x00, 0x00, 0x80}), kValueFloat, 1.0},
        {16, Raw({0x02, 0x34}), kValueLong, 234},
        {17, Raw({0x11, 0x23}), kValueLong, 12300},
        {17, Raw({0x81, 0x23}), kValueLong, 1230}, // a base of 8 or more counts as 0
        {18, Swap(FloatBits(1.5f)), kValueFloat, 1.5},
        {18, Swap(0x7F800000u), kValueFloat, twoTo127},
        {127, static_cast<DWORD>(-5), kValueLong, -5},
        {127, FloatBits(2.5f), kValueFloat, 2.5},
        {128, FloatBits(-0.25f), kValueText, -0.25},
        {129, static_cast<DWORD>(7), kValueLong, 7},
        {214, static_cast<DWORD>(-3), kValueLong, -3},
        {214, FloatBits(0.5f), kValueFloat, 0.5},
        {213, Raw({0xE7, 0x03}), kValueLong, 999},
        {213, Raw({0xFF, 0xFF}), kValueLong, 65535},
        {252, Raw({0xFB}), kValueLong, 251},
        {246, 0xFFFFFFFFu, kValueLong, -1},
        {254, 0x7FFFFFFFu, kValueFloat, 2147483647},
        {50, 0x12345678u, kValueLong, 0},
        {200, 0x12345678u, kValueLong, 0},
        {255, 0x12345678u, kValueLong, 0},
    };
    for (const auto& c : cases)
    {
        // The code is streamed before std::hex, which stays in force for what follows and would
        // print the code in hexadecimal too.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " raw 0x" << std::hex << c.raw);
        EXPECT_EQ(DecodeRaw(c.raw, static_cast<BYTE>(c.code), c.valueType), c.expected);
    }
}

// Values out of range stop at the nearest limit of the form, but code 16 keeps the last three
// digits instead. Codes 13 and 17 take the lowest base that leaves at most three digits: 12345 /
// 10 is too long, 12345 / 100 gives 123, so the result is 0x1123 and the remainder is lost.
// One-bit codes store 1 for any nonzero value, even -0.1, which would round to 0.
TEST(RawDataTypeTest, EncodesEveryCode)
{
    // Passed in as the previous raw value and expected back where nothing can be encoded. It is
    // nonzero so that an untouched value can be told from an encoded 0.
    const DWORD kept = 0xA5A5A5A5u;
    const struct
    {
        double value;
        int code;
        // Code 0 ignores it here and yields 1, not 8, for bit 3; the position shows up in
        // GetRawMask. For code 17 a 2 leads to base 2, so 12345 becomes 0x2012, twelve thousands.
        int propBit;
        // Matters for code 214 together with propBit: the pairs 2/1, 1/2 and 2/3 encode the value,
        // while 1/1 and 2/2 return the previous raw value.
        int offset;
        int valueType;
        DWORD expected;
    } cases[] = {
        {5, 0, 3, 0, kValueLong, 1},
        {0, 0, 3, 0, kValueLong, 0},
        {-0.1, 218, 0, 0, kValueLong, 1},
        {0, 218, 0, 0, kValueLong, 0},
        {300, 1, 0, 0, kValueLong, 255},
        {-5, 1, 0, 0, kValueLong, 0},
        {3.5, 1, 0, 0, kValueLong, 3},
        {3.51, 1, 0, 0, kValueLong, 4},
        {9, 7, 0, 0, kValueLong, 3},
        {2.4, 8, 0, 0, kValueLong, 2},
        {99, 8, 0, 0, kValueLong, 15},
        {40000, 2, 0, 0, kValueLong, Raw({0xFF, 0x7F})},
        {-40000, 2, 0, 0, kValueLong, Raw({0x00, 0x80})},
        {-2.6, 2, 0, 0, kValueLong, Raw({0xFD, 0xFF})},
        {0x1234, 3, 0, 0, kValueLong, Raw({0x12, 0x34})},
        {70000, 9, 0, 0, kValueLong, Raw({0xFF, 0xFF})},
        {-1, 9, 0, 0, kValueLong, 0},
        {0x1234, 10, 0, 0, kValueLong, Raw({0x12, 0x34})},
        {1e10, 4, 0, 0, kValueLong, 0x7FFFFFFFu},
        {-7, 4, 0, 0, kValueLong, static_cast<DWORD>(-7)},
        {0x12345678, 12, 0, 0, kValueLong, Raw({0x12, 0x34, 0x56, 0x78})},
        {1.5, 5, 0, 0, kValueFloat, FloatBits(1.5f)},
        {1e39, 5, 0, 0, kValueFloat, FloatBits(FLT_MAX)},
        {1.5, 18, 0, 0, kValueFloat, Swap(FloatBits(1.5f))},
        {999, 6, 0, 0, kValueLong, Raw({0x09, 0x99})},
        {1234, 16, 0, 0, kValueLong, Raw({0x02, 0x34})}, // only the last three digits
        {-7, 16, 0, 0, kValueLong, 0},
        {12345, 17, 0, 0, kValueLong, Raw({0x11, 0x23})},
        {12345, 17, 2, 0, kValueLong, Raw({0x20, 0x12})},
        {1234, 17, 0, 0, kValueLong, Raw({0x01, 0x23})},
        {1e12, 17, 0, 0, kValueLong, Raw({0x79, 0x99})},
        {12345, 13, 0, 0, kValueLong, Raw({0x11, 0x23})},
        {1e12, 13, 0, 0, kValueLong, Raw({0x39, 0x99})},
        {-50, 13, 0, 0, kValueLong, Raw({0x00, 0x00})},
        {1.0, 11, 0, 0, kValueFloat, Raw({0x41, 0x80, 0x00, 0x00})},
        {-2.5, 11, 0, 0, kValueFloat, Raw({0xC2, 0xA0, 0x00, 0x00})},
        {0.0, 11, 0, 0, kValueFloat, 0},
        {1e20, 11, 0, 0, kValueFloat, Raw({0x7F, 0xFF, 0xFF, 0xFF})},
        {1e-30, 11, 0, 0, kValueFloat, 0},
        {1.0, 15, 0, 0, kValueFloat, Raw({0x41, 0x00, 0x00, 0x80})},
        {-2.5, 15, 0, 0, kValueFloat, Raw({0xC2, 0x00, 0x00, 0xA0})},
        {1.0, 14, 0, 0, kValueFloat, Raw({0x01, 0x40, 0x00, 0x00})},
        {-1.0, 14, 0, 0, kValueFloat, Raw({0x01, 0xC0, 0x00, 0x00})},
        {3.0, 14, 0, 0, kValueFloat, Raw({0x02, 0x60, 0x00, 0x00})},
        {1e-40, 14, 0, 0, kValueFloat, 0},
        {2.6, 127, 0, 0, kValueLong, 3},
        {2.5, 128, 0, 0, kValueFloat, FloatBits(2.5f)},
        {2.5, 129, 0, 0, kValueText, kept},
        {-9, 254, 0, 0, kValueLong, static_cast<DWORD>(-9)},
        {4, 214, 2, 1, kValueLong, 4},
        {4, 214, 1, 2, kValueLong, 4},
        {4, 214, 2, 3, kValueFloat, FloatBits(4.0f)},
        {4, 214, 1, 1, kValueLong, kept},
        {4, 214, 2, 2, kValueLong, kept},
        {4, 230, 0, 0, kValueLong, kept},
        {4, 100, 0, 0, kValueLong, kept},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " value " << c.value << " bit " << c.propBit);
        EXPECT_EQ(EncodeRaw(c.value, kept, static_cast<BYTE>(c.code), static_cast<BYTE>(c.propBit),
                            static_cast<WORD>(c.offset), c.valueType),
                  c.expected);
    }
}

// Codes 6 and 13 have no row because their two directions differ: encoding 999 as code 6 writes
// the decimal digits 0x0999, while decoding reads the low ten bits as binary.
TEST(RawDataTypeTest, DeviceFormsRoundTrip)
{
    const struct
    {
        int code;
        // Each value must fit its form without loss. Code 17 keeps three digits and a power of
        // ten, so 99900000 survives as 999 with base 4.
        std::vector<double> values;
    } cases[] = {
        {0, {0, 1}},
        {1, {0, 17, 255}},
        {2, {-32768, -1, 0, 32767}},
        {3, {-32768, -1, 0, 32767}},
        {4, {-2147483647.0 - 1, -1, 0, 2147483647}},
        {5, {-1e30, -1.5, 0, 3.25, 1e-30}},
        {7, {0, 3}},
        {8, {0, 9, 15}},
        {9, {0, 65535}},
        {10, {0, 4660, 65535}},
        {11, {-3.75, -1, 0.5, 1, 1234.5, 1e18, 1e-19}},
        {12, {-2147483647.0 - 1, -5, 0, 2147483647}},
        {14, {-3.75, -1, 0.5, 1, 1234.5, 0x1p100, 0x1p-100}},
        {15, {-3.75, -1, 0.5, 1, 1234.5, 1e18, 1e-19}},
        {16, {0, 7, 99, 999}},
        {17, {0, 10, 9990, 123000, 99900000}},
        {18, {-1e30, -1.5, 0, 3.25, 1e-30}},
    };
    for (const auto& c : cases)
    {
        for (double value : c.values)
        {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " value " << value);
            const int type = (c.code == 5 || c.code == 11 || c.code == 14 || c.code == 15 || c.code == 18)
                                 ? kValueFloat
                                 : kValueLong;
            // Float forms hold no more than float precision, so 1e-19 is compared with its nearest
            // float; integers are compared as they stand.
            const double expected =
                type == kValueFloat ? static_cast<double>(static_cast<float>(value)) : value;
            const DWORD raw = EncodeRaw(value, 0, static_cast<BYTE>(c.code), 0, 0, type);
            EXPECT_EQ(DecodeRaw(raw, static_cast<BYTE>(c.code), type), expected);
        }
    }
}

// Fields below a byte are shifted to their bit and cut to eight bits: two bits at position 7 give
// 0x180, of which 0x80 remains. Whole-byte forms ignore the position.
TEST(RawDataTypeTest, MasksCoverTheBitsOfTheFormInTheBlock)
{
    EXPECT_EQ(GetRawMask(0, 5), 0x20u);
    EXPECT_EQ(GetRawMask(7, 2), 0x0Cu);
    EXPECT_EQ(GetRawMask(8, 4), 0xF0u);
    EXPECT_EQ(GetRawMask(7, 7), 0x80u); // a field that reaches past the byte keeps to the byte
    EXPECT_EQ(GetRawMask(1, 3), 0xFFu);
    EXPECT_EQ(GetRawMask(3, 0), 0xFFFFu);
    EXPECT_EQ(GetRawMask(18, 0), 0xFFFFFFFFu);
    // A zero mask does not mean a zero width: code 127 has 32 bits and code 252 has 8 in the width
    // table.
    EXPECT_EQ(GetRawMask(127, 0), 0u);
    EXPECT_EQ(GetRawMask(252, 0), 0u);
}
