// Raw forms of the data type codes. Every conversion from a double to an integer goes through
// the clamped helpers below: a value out of a form's range is clamped, never undefined.
#include "korvo/model/RawDataType.h"

#include "korvo/model/LongOrFloat.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace
{
// Turns the four raw bytes of a variable into a double and back, choosing the layout by data type
// code. DecodeRaw splits the raw value into bytes and reassembles them as the code demands;
// EncodeRaw first brings the number into the range of the form, then lays out the bytes. The width
// table built here answers the width and mask queries and steers DecodeRaw for system codes
// without a case of their own; a code absent from it has width 0. Nothing is kept between calls,
// as the tables are constant.
constexpr std::array<BYTE, 256> MakeWidths()
{
    std::array<BYTE, 256> w{};
    for (int code : {0, 1, 7, 8})
        w[code] = 1;
    for (int code : {2, 3, 6, 9, 10, 13, 16, 17})
        w[code] = 2;
    for (int code : {4, 5, 11, 12, 14, 15, 18, 127, 128, 129})
        w[code] = 4;
    for (int code : {215, 216, 218, 221, 222, 223, 224, 226, 227, 228, 238, 239,
                     240, 241, 242, 243, 244, 245, 248, 249, 250, 251, 252, 253})
        w[code] = 1;
    for (int code : {213, 229, 230, 231, 232, 233, 234, 235, 236, 237, 247})
        w[code] = 2;
    for (int code : {214, 217, 219, 220, 225, 246, 254})
        w[code] = 4;
    return w;
}

constexpr std::array<BYTE, 256> kWidths = MakeWidths();

// Indexed by a timer's time base without a check: up to 3 for code 13 and up to 7 for code 17.
constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

inline DWORD ByteSwap(DWORD value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

inline DWORD Byte(DWORD raw, int i)
{
    return (raw >> (8 * i)) & 0xFFu;
}

// Masks each argument to its low byte, so callers pass shifted values such as v >> 8 without
// masking them first.
inline DWORD Bytes(DWORD b0, DWORD b1, DWORD b2 = 0, DWORD b3 = 0)
{
    return (b0 & 0xFFu) | ((b1 & 0xFFu) << 8) | ((b2 & 0xFFu) << 16) | ((b3 & 0xFFu) << 24);
}

double IeeeFromBits(DWORD bits)
{
    // Infinities and NaNs read as finite values near 2^128: the lowest exponent bit goes.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        bits &= ~0x00800000u;
    // Infinity, 0x7F800000, has become 0x7F000000 here and reads as 2^127; the sign bit is
    // untouched.
    return static_cast<double>(std::bit_cast<float>(bits));
}

// Powers of two 2^(n - 64 - 24) for the excess-64 exponents n = 0..127 and 2^(e - 23) for the
// two's-complement exponents e = -128..127: exact, and faster than scaling each value anew.
struct PowerTables
{
    double excess64[128];
    double twosComplement[256];
    PowerTables()
    {
        for (int n = 0; n < 128; ++n)
            excess64[n] = std::ldexp(1.0, n - 64 - 24);
        for (int e = -128; e < 128; ++e)
            twosComplement[e + 128] = std::ldexp(1.0, e - 23);
    }
};

const PowerTables kPowers;

// Controller float of sign, exponent in excess 64 and a 24-bit fraction in [0.5, 1).
double DecodeExcess64(DWORD exponentByte, DWORD fraction)
{
    // Exponent byte 0x41 with fraction 0x800000 gives 2^23 * 2^(65 - 88) = 1.0, and 0xC1 gives
    // -1.0.
    const double magnitude = static_cast<double>(fraction) * kPowers.excess64[exponentByte & 0x7F];
    return (exponentByte & 0x80) ? -magnitude : magnitude;
}

// Controller float of a two's-complement exponent and a 24-bit two's-complement mantissa.
double DecodeTwosComplement(DWORD exponentByte, DWORD mantissa)
{
    const int exponent = static_cast<int8_t>(static_cast<BYTE>(exponentByte));
    int32_t m = static_cast<int32_t>(mantissa & 0xFFFFFFu);
    // Extends the sign from bit 23: 0xC00000 becomes -0x400000, which with exponent 1 is -2^22 *
    // 2^(1 - 23) = -1.0.
    if (m & 0x800000)
        m -= 0x1000000;
    // The same lower limit as in EncodeTwosComplement, which writes 0 for exponents below -125.
    if (m == 0 || exponent < -125)
        return 0.0;
    return static_cast<double>(m) * kPowers.twosComplement[exponent + 128];
}

DWORD Bcd3(DWORD b0, DWORD b1)
{
    // The high four bits of b0 are ignored because timers keep their time base there: bytes 0x12
    // 0x34 give 234.
    return (b0 & 0x0F) * 100 + (b1 >> 4) * 10 + (b1 & 0x0F);
}

// A value rounded into lo..hi: at or below lo gives lo, at or above hi gives hi, NaN gives 0.
LONG ClampRound(double value, LONG lo, LONG hi)
{
    if (std::isnan(value))
        return 0;
    if (value <= lo)
        return lo;
    if (value >= hi)
        return hi;
    const LONG rounded = FloatToLong(value);
    return rounded < lo ? lo : rounded > hi ? hi : rounded;
}

DWORD EncodeBcd3(double value)
{
    LONG n = FloatToLong(value);
    if (n < 0)
        n = 0;
    // Larger numbers wrap instead of clamping: 1234 is stored as 234, in bytes 0x02 0x34.
    n %= 1000;
    return Bytes(static_cast<DWORD>(n / 100), static_cast<DWORD>(((n / 10) % 10) << 4 | (n % 10)));
}

// A timer from milliseconds: three BCD digits and a time base; the base is at least propBit
// (the digits shift right for it) and at most what the form holds, where the value is clamped.
DWORD EncodeTimer(double milliseconds, BYTE propBit, int maxBase)
{
    double tenths = 0.0;
    // The form counts in units of 10 ms. Zero, negative values and NaN all fail this test and
    // leave 0.
    if (milliseconds > 0.0)
        tenths = std::trunc(milliseconds / 10.0);
    int base = 0;
    LONG digits = 0;
    // This limit keeps the cast below in range and ensures that the loop ends with base at or
    // below maxBase. Infinity also lands here.
    if (!(tenths <= 999.0 * kPowersOfTen[maxBase]))
    {
        base = maxBase;
        digits = 999;
    }
    else
    {
        auto n = static_cast<long long>(tenths);
        // Each step drops the last digit: 12345 ms is 1234 units, then 123 with base 1, stored as
        // 0x11 0x23, which stands for 12300 ms.
        while (n > 999)
        {
            n /= 10;
            ++base;
        }
        digits = static_cast<LONG>(n);
    }
    const int minBase = propBit < maxBase ? propBit : maxBase;
    if (propBit != 0 && base < minBase)
    {
        // Raising the base costs digits: 5000 ms with propBit 2 goes from 500 at base 0 to 5 at
        // base 2, while 50 ms becomes 0.
        digits = static_cast<LONG>(digits / static_cast<LONG>(kPowersOfTen[minBase - base]));
        base = minBase;
    }
    return Bytes(static_cast<DWORD>(base * 16 + digits / 100),
                 static_cast<DWORD>(((digits / 10) % 10) * 16 + digits % 10));
}

struct ControllerParts
{
    DWORD exponentByte = 0;
    DWORD fraction = 0; // 24 bits
    // True until a value has been split, so the early returns mean zero; callers test it before
    // using the other fields.
    bool zero = true;
};

// Sign, excess-64 exponent and a fraction with its top bit set: |f| = fraction / 2^24 *
// 2^(exponent - 64). Magnitudes of 2^63 and more take the largest form, below 2^-65 zero.
ControllerParts SplitExcess64(float f)
{
    ControllerParts parts;
    if (f == 0.0f || std::isnan(f))
        return parts;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(static_cast<double>(f)), &exponent);
    // Infinity needs its own test because frexp leaves its exponent unspecified. An exponent of 63
    // is the largest that fits, as 64 + 63 fills the seven bits.
    if (std::isinf(f) || exponent > 63)
    {
        parts.exponentByte = 127;
        parts.fraction = 0xFFFFFF;
    }
    else if (exponent < -64)
    {
        return parts;
    }
    else
    {
        parts.exponentByte = static_cast<DWORD>(64 + exponent);
        // Exact, since a float has no more than 24 significant bits. For 1.0, frexp gives 0.5 and
        // exponent 1, hence exponent byte 65 and fraction 0x800000.
        parts.fraction = static_cast<DWORD>(std::ldexp(fraction, 24));
    }
    if (std::signbit(f) && parts.exponentByte != 0)
        parts.exponentByte |= 0x80;
    parts.zero = false;
    return parts;
}

DWORD EncodeTwosComplement(float f)
{
    if (f == 0.0f || std::isnan(f))
        return 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(static_cast<double>(f)), &exponent);
    DWORD mantissa = 0;
    // The largest floats have exponent 128, one more than the signed exponent byte holds, so they
    // take the largest form too.
    if (std::isinf(f) || exponent > 127)
    {
        exponent = 127;
        mantissa = 0x7FFFFF;
    }
    else if (exponent < -125)
    {
        return 0;
    }
    else
    {
        // The shift gives up the lowest bit of the float to keep bit 23 free for the sign: 1.0
        // becomes 0x400000 with exponent 1.
        mantissa = static_cast<DWORD>(std::ldexp(fraction, 24)) >> 1;
    }
    if (std::signbit(f))
        mantissa = (0u - mantissa) & 0xFFFFFFu;
    return Bytes(static_cast<DWORD>(static_cast<BYTE>(static_cast<int8_t>(exponent))), mantissa >> 16,
                 mantissa >> 8, mantissa);
}

DWORD EncodeItemValue(double value, DWORD raw, int valueType)
{
    if (valueType == kValueFloat)
        return std::bit_cast<DWORD>(SaturateToFloat(value));
    // A text variable has no number to store here, so its raw value passes through unchanged.
    if (valueType == kValueText)
        return raw;
    return static_cast<DWORD>(FloatToLong(value));
}

// Shared by IsItemEncoded and EncodeRaw, so both agree on which variables of code 214 accept a
// value.
bool IsWritableStationForm(BYTE propBit, WORD offset)
{
    return (propBit == 1 && offset == 2) || (propBit == 2 && (offset == 1 || offset == 3));
}
} // namespace

bool IsItemEncoded(BYTE code, BYTE propBit, WORD offset)
{
    return IsItemType(code) || code == 254 || (code == 214 && IsWritableStationForm(propBit, offset));
}

int GetRawWidth(BYTE code)
{
    return kWidths[code];
}

int GetRawBitSize(BYTE code)
{
    switch (code)
    {
    case 0:
        return 1;
    case 7:
        return 2;
    case 8:
        return 4;
    default:
        return kWidths[code] * 8;
    }
}

DWORD GetRawMask(BYTE code, BYTE propBit)
{
    if (!IsDeviceType(code))
        return 0;
    if (code == 0 || code == 7 || code == 8)
    {
        const DWORD field = (1u << GetRawBitSize(code)) - 1u;
        // A two-bit field (code 7) at propBit 2 gives 3 << 2 = 0x0C. The final mask cuts off bits
        // that would run past the byte.
        return (field << (propBit & 7)) & 0xFFu;
    }
    // Four bytes are a case apart because shifting a 32-bit one by 32 is undefined.
    return kWidths[code] == 4 ? 0xFFFFFFFFu : (1u << (8 * kWidths[code])) - 1u;
}

LONG FloatToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483648.0)
        return INT32_MAX;
    // With 0.49 an exact half goes toward zero: 2.5 gives 2 and -2.5 gives -2, while 2.6 gives 3.
    const double rounded = value > 0.0 ? std::trunc(value + 0.49) : std::trunc(value - 0.49);
    // Rounding can still pass the limit: 2147483647.6 gets through the checks above but rounds to
    // 2^31, which does not fit a LONG.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<LONG>(rounded);
}

LONG TruncateToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483648.0)
        return INT32_MAX;
    // No second check is needed, since cutting toward zero cannot leave the range tested above.
    return static_cast<LONG>(std::trunc(value));
}

float SaturateToFloat(double value)
{
    // Converting a finite double beyond the float range is undefined, hence the clamp; infinities
    // and NaN convert as they are.
    if (std::isfinite(value))
    {
        if (value > FLT_MAX)
            return FLT_MAX;
        if (value < -FLT_MAX)
            return -FLT_MAX;
    }
    return static_cast<float>(value);
}

double DecodeRaw(DWORD raw, BYTE code, int valueType)
{
    const DWORD b0 = Byte(raw, 0);
    const DWORD b1 = Byte(raw, 1);
    const DWORD b2 = Byte(raw, 2);
    const DWORD b3 = Byte(raw, 3);
    switch (code)
    {
    case 0:
        return raw & 1u;
    case 1:
        return b0;
    case 2:
        // The cast through int16_t restores the sign: bytes FE FF read as -2 here and as -257 in
        // the swapped code 3.
        return static_cast<int16_t>(static_cast<uint16_t>(b0 | b1 << 8));
    case 3:
        return static_cast<int16_t>(static_cast<uint16_t>(b0 << 8 | b1));
    case 4:
        return static_cast<LONG>(raw);
    case 5:
        return IeeeFromBits(raw);
    case 6:
        return ((b0 & 3u) << 8) | b1;
    case 7:
        return raw & 3u;
    case 8:
        return raw & 15u;
    case 9:
        return b0 | b1 << 8;
    case 10:
        return b0 << 8 | b1;
    case 11:
        return DecodeExcess64(b0, b1 << 16 | b2 << 8 | b3);
    case 12:
        return static_cast<LONG>(b0 << 24 | b1 << 16 | b2 << 8 | b3);
    case 13:
        return static_cast<double>(((b0 & 3u) << 8) | b1) * 10.0 * kPowersOfTen[(b0 >> 4) & 3u];
    case 14:
        return DecodeTwosComplement(b0, b1 << 16 | b2 << 8 | b3);
    case 15:
        return DecodeExcess64(b0, b3 << 16 | b2 << 8 | b1);
    case 16:
        return Bcd3(b0, b1);
    case 17: {
        DWORD base = b0 >> 4;
        // Only bases 0 to 7 count; a larger one is read as 0. Bytes 0x21 0x23 give 123 * 10 * 100
        // = 123000 ms.
        if (base >= 8)
            base = 0;
        return static_cast<double>(Bcd3(b0, b1)) * 10.0 * kPowersOfTen[base];
    }
    case 18:
        return IeeeFromBits(ByteSwap(raw));
    case kTypeOpcItem:
    case kTypeDdeItem:
    case kTypeInternal:
    case 214:
        return valueType == kValueLong ? static_cast<double>(static_cast<LONG>(raw))
                                       : static_cast<double>(std::bit_cast<float>(raw));
    default:
        break;
    }
    // System codes other than 214 arrive here, along with codes that have no raw form; the latter
    // have width 0 and give 0.
    switch (kWidths[code])
    {
    case 1:
        return IsSystemType(code) ? b0 : 0.0;
    case 2:
        return IsSystemType(code) ? (b0 | b1 << 8) : 0.0;
    case 4:
        return IsSystemType(code) ? static_cast<LONG>(raw) : 0.0;
    default:
        return 0.0;
    }
}

DWORD EncodeRaw(double value, DWORD raw, BYTE code, BYTE propBit, WORD offset, int valueType)
{
    switch (code)
    {
    case 0:
    case 218:
        // Nothing is rounded, so 0.3 gives 1, and so does NaN, which compares unequal to zero.
        return value != 0.0 ? 1u : 0u;
    case 1:
        return static_cast<DWORD>(ClampRound(value, 0, 255));
    case 7:
        return static_cast<DWORD>(ClampRound(value, 0, 3));
    case 8:
        return static_cast<DWORD>(ClampRound(value, 0, 15));
    case 2:
    case 3: {
        // Going through uint16_t keeps a negative value's upper 16 bits clear: -2 becomes 0xFFFE,
        // stored as FE FF for code 2 and FF FE for code 3.
        const auto v = static_cast<DWORD>(static_cast<uint16_t>(ClampRound(value, -32768, 32767)));
        return code == 2 ? Bytes(v, v >> 8) : Bytes(v >> 8, v);
    }
    case 9:
    case 10: {
        const auto v = static_cast<DWORD>(ClampRound(value, 0, 65535));
        return code == 9 ? Bytes(v, v >> 8) : Bytes(v >> 8, v);
    }
    case 4:
        return static_cast<DWORD>(FloatToLong(value));
    case 12:
        return ByteSwap(static_cast<DWORD>(FloatToLong(value)));
    case 5:
        return std::bit_cast<DWORD>(SaturateToFloat(value));
    case 18:
        return ByteSwap(std::bit_cast<DWORD>(SaturateToFloat(value)));
    case 6:
    case 16:
        return EncodeBcd3(value);
    case 13:
        return EncodeTimer(value, propBit, 3);
    case 17:
        // Base 7 is the highest that DecodeRaw accepts for this code.
        return EncodeTimer(value, propBit, 7);
    case 11: {
        const ControllerParts p = SplitExcess64(SaturateToFloat(value));
        return p.zero ? 0u : Bytes(p.exponentByte, p.fraction >> 16, p.fraction >> 8, p.fraction);
    }
    case 15: {
        const ControllerParts p = SplitExcess64(SaturateToFloat(value));
        // Differs from code 11 only in the fraction, which is stored lowest byte first; the
        // exponent byte stays in front.
        return p.zero ? 0u : Bytes(p.exponentByte, p.fraction, p.fraction >> 8, p.fraction >> 16);
    }
    case 14:
        return EncodeTwosComplement(SaturateToFloat(value));
    case kTypeOpcItem:
    case kTypeDdeItem:
    case kTypeInternal:
        return EncodeItemValue(value, raw, valueType);
    case 254:
        // Calendar seconds, decoded as a signed long whatever the value type.
        return valueType == kValueText ? raw : static_cast<DWORD>(FloatToLong(value));
    case 214:
        return IsWritableStationForm(propBit, offset) ? EncodeItemValue(value, raw, valueType) : raw;
    default:
        // Codes without a case above cannot be written and keep their current raw value.
        return raw;
    }
}
