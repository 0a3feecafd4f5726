// The run-time variable: its record in a report document and its raw value.
#include "korvorep/core/PMaker.h"

#include "korvorep/core/ReportState.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <climits>
#include <cmath>
#include <cstring>

// Keeps a variable's value as four raw bytes and turns them into a number on demand, according to
// a data type code, a value kind and an optional gain and offset. ReadDescriptor sets how the
// bytes are to be understood and must run before ReadRawValue or ReadPackedRawValue, which take
// their width from it. RawNumber decodes the bytes, and the two DecodeScaled methods apply the
// scaling and cache the result. Whatever replaces the raw bytes clears those caches, so a cached
// number belongs to the current bytes.
IMPLEMENT_SERIAL(CPMaker, CPMakerConf, 0)

namespace
{
// Records older than these versions lack the value kind or the description; SerializeRecord then
// supplies 2 and an empty text.
constexpr int kValueKindVersion = 315;
constexpr int kDescriptionVersion = 318;

// Builds the value byte by byte, lowest first, so the result does not depend on the machine's byte
// order: 01 02 00 00 gives 513. The shifting is done unsigned, and only the finished value becomes
// signed.
LONG ReadLittle32(const BYTE raw[4])
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | raw[i];
    return static_cast<LONG>(value);
}

void WriteLittle32(BYTE raw[4], DWORD value)
{
    for (int i = 0; i < 4; ++i)
        raw[i] = static_cast<BYTE>(value >> (8 * i));
}
} // namespace

// Takes over the configured fields only; the raw value, its flags and the caches are not set from
// the configuration.
CPMaker::CPMaker(const CPMakerConf& configured)
{
    m_strName = configured.m_strName;
    m_strDescription = configured.m_strDescription;
    m_archiveId = configured.m_archiveId;
    m_validityPeriod = configured.m_validityPeriod;
    m_valueKind = configured.m_valueKind;
}

// Storing writes all five fields whatever version was loaded, so a record read from an old file is
// written back in the full layout.
void CPMaker::SerializeRecord(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_archiveId << m_validityPeriod << m_strName << m_valueKind << m_strDescription;
        return;
    }
    const int version = GetReportFileVersion();
    ar >> m_archiveId >> m_validityPeriod >> m_strName;
    RequireStoredText(ar, m_strName);
    // The kind for records that do not name one. The code here treats 1 as a whole number and the
    // other kinds as a float.
    m_valueKind = 2;
    if (version >= kValueKindVersion)
    {
        ar >> m_valueKind;
        // A kind outside 1 to 3 means a damaged record and ends the load.
        if (m_valueKind < 1 || m_valueKind > 3)
            throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    m_strDescription.Empty();
    if (version >= kDescriptionVersion)
    {
        ar >> m_strDescription;
        RequireStoredText(ar, m_strDescription);
    }
}

// Must follow each change to the raw bytes or to the way they are read; otherwise a number decoded
// from the old bytes would still be marked valid.
void CPMaker::ClearCaches()
{
    m_textValid = 0;
    m_longValid = 0;
    m_floatValid = 0;
}

// Writes the layout that RawNumber expects for the codes decoded by value kind: a 32-bit whole
// number for kind 1, else the bits of a float. The data type itself is not consulted. Kind 1 cuts
// the fraction off, so -2.7 is stored as -2, whereas FloatToLong rounds.
void CPMaker::SetRawFromFloat(float value)
{
    if (m_valueKind == 1)
    {
        const double truncated = std::trunc(static_cast<double>(value));
        LONG whole = 0;
        // NaN is tested first because it fails every comparison and would otherwise reach the
        // cast. The limits come before the cast because converting a number outside the LONG range
        // is undefined.
        if (std::isnan(truncated))
            whole = 0;
        else if (truncated <= -2147483648.0)
            whole = INT_MIN;
        else if (truncated >= 2147483647.0)
            whole = INT_MAX;
        else
            whole = static_cast<LONG>(truncated);
        WriteLittle32(m_raw, static_cast<DWORD>(whole));
    }
    else
    {
        DWORD bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittle32(m_raw, bits);
    }
    m_noValue = 0;
    ClearCaches();
}

// For kinds other than 1 the number passes through a float, which holds whole numbers exactly only
// up to 16777216; 16777217 is stored as 16777216.
void CPMaker::SetRawFromLong(LONG value)
{
    if (m_valueKind == 1)
        WriteLittle32(m_raw, static_cast<DWORD>(value));
    else
    {
        const float number = static_cast<float>(value);
        DWORD bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        WriteLittle32(m_raw, bits);
    }
    m_noValue = 0;
    ClearCaches();
}

// Rounds to the nearest whole number with halves going toward zero, and clamps to the LONG range:
// 2.5 becomes 2.99 and then 2, 2.6 becomes 3.09 and then 3, and -2.6 becomes -3. NaN gives 0.
LONG CPMaker::FloatToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT_MIN;
    if (value >= 2147483648.0)
        return INT_MAX;
    const double rounded = value > 0 ? std::trunc(value + 0.49) : std::trunc(value - 0.49);
    // Checked again because the rounding can step over the limit: 2147483647.6 passes the first
    // test but rounds to 2147483648.
    if (rounded >= 2147483647.0)
        return INT_MAX;
    if (rounded <= -2147483648.0)
        return INT_MIN;
    return static_cast<LONG>(rounded);
}

namespace
{
// Codes of one class share width and decoding. A new class needs a case in both GetTypeWidth,
// whose default is 4 bytes, and RawNumber, which has no default and would report success without
// setting a number.
enum class TypeClass
{
    None,
    Byte,
    Signed16,
    SignedHighFirst16,
    Unsigned16,
    UnsignedHighFirst16,
    Count10,
    Timer,
    Bcd,
    BcdTimer,
    Signed32,
    HighFirst32,
    Ieee,
    IeeeHighFirst,
    Controller,
    PlcA,
    PlcB,
    ByValueKind
};

// Codes not listed here or in the ranges below, such as 19 or 255, give None, which has width 0
// and no number.
TypeClass ClassOf(BYTE code)
{
    switch (code)
    {
    case 0:
    case 1:
    case 7:
    case 8:
    case 215:
    case 216:
    case 218:
    case 226:
    case 227:
    case 228:
        return TypeClass::Byte;
    case 2:
        return TypeClass::Signed16;
    case 3:
        return TypeClass::SignedHighFirst16;
    case 9:
    case 213:
    case 247:
        return TypeClass::Unsigned16;
    case 10:
        return TypeClass::UnsignedHighFirst16;
    case 6:
        return TypeClass::Count10;
    case 13:
        return TypeClass::Timer;
    case 16:
        return TypeClass::Bcd;
    case 17:
        return TypeClass::BcdTimer;
    case 4:
    case 217:
    case 219:
    case 220:
    case 225:
    case 246:
    case 254:
        return TypeClass::Signed32;
    case 12:
        return TypeClass::HighFirst32;
    case 5:
        return TypeClass::Ieee;
    case 18:
        return TypeClass::IeeeHighFirst;
    case 11:
        return TypeClass::Controller;
    case 14:
        return TypeClass::PlcA;
    case 15:
        return TypeClass::PlcB;
    case 127:
    case 128:
    case 129:
    case 214:
        return TypeClass::ByValueKind;
    default:
        break;
    }
    if ((code >= 221 && code <= 224) || (code >= 238 && code <= 245) || (code >= 248 && code <= 253))
        return TypeClass::Byte;
    if (code >= 229 && code <= 237)
        return TypeClass::Unsigned16;
    return TypeClass::None;
}

// Copies the bit pattern instead of converting the value: 0x3F800000 gives 1.0.
float FloatFromBits(DWORD bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Codes 5 and 18: an all-ones exponent would be an infinity or NaN; the top mantissa bit is
// cleared first, so the pattern still reads as a number or an infinity.
float IeeeWithExponentRule(DWORD bits)
{
    // Bit 23 is the lowest exponent bit, so clearing it lowers the exponent field from 255 to 254
    // and the result is finite. 0x7F800000 becomes 0x7F000000, which is 2 to the power 127.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        bits &= ~0x00800000u;
    return FloatFromBits(bits);
}

// Rebuilds the bytes as an IEEE float: the sign is the top bit of b[0], and its other seven bits
// plus 62 form the new exponent. That exponent's lowest bit replaces the top bit of b[1]. Bytes 41
// 00 00 00 give 65 + 62 = 127, so bits 0x3F800000 and the value 1.0.
double ControllerFloat(const BYTE b[4])
{
    // Zero needs its own exit, because the formula would give it exponent 62 and so a tiny number
    // other than 0.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
        return 0.0;
    const BYTE e = static_cast<BYTE>((b[0] & 0x7F) + 62);
    const DWORD bits = (static_cast<DWORD>((b[0] & 0x80) | (e / 2)) << 24) |
                       (static_cast<DWORD>((b[1] & 0x7F) | ((e & 1) ? 0x80 : 0)) << 16) |
                       (static_cast<DWORD>(b[2]) << 8) | b[3];
    return FloatFromBits(bits);
}

// The first byte is a signed exponent, the other three a 24-bit two's complement mantissa with 23
// fraction bits, high byte first. Bytes 01 40 00 00 give 4194304 times 2 to the power -22, which
// is 1.0.
double PlcFloatA(const BYTE b[4])
{
    const int exponent = static_cast<signed char>(b[0]);
    LONG mantissa = (static_cast<LONG>(b[1]) << 16) | (static_cast<LONG>(b[2]) << 8) | b[3];
    if (mantissa & 0x800000)
        mantissa -= 0x1000000;
    if (mantissa == 0 || exponent < -125)
        return 0.0;
    return std::ldexp(static_cast<double>(mantissa), exponent - 23);
}

// The low seven bits are an exponent offset by 64, bit 7 is the sign and the upper 24 bits are a
// fraction below 1. 0x80000041 gives 0.5 times 2, so 1.0, and 0x800000C1 gives -1.0.
double PlcFloatB(DWORD word)
{
    const int exponent = static_cast<int>(word & 0x7F) - 64;
    const double fraction = static_cast<double>(word >> 8) / 16777216.0;
    const double value = std::ldexp(fraction, exponent);
    return (word & 0x80) ? -value : value;
}

// Three decimal digits, the hundreds in the low half of the first byte: 01 23 gives 123. The high
// half of that byte is left to the caller.
LONG BcdDigits(const BYTE b[4])
{
    return (b[0] & 15) * 100 + (b[1] / 16) * 10 + (b[1] & 15);
}
} // namespace

int CPMaker::GetTypeWidth(BYTE dataType)
{
    switch (ClassOf(dataType))
    {
    case TypeClass::None:
        return 0;
    case TypeClass::Byte:
        return 1;
    case TypeClass::Signed16:
    case TypeClass::SignedHighFirst16:
    case TypeClass::Unsigned16:
    case TypeClass::UnsignedHighFirst16:
    case TypeClass::Count10:
    case TypeClass::Timer:
    case TypeClass::Bcd:
    case TypeClass::BcdTimer:
        return 2;
    default:
        return 4;
    }
}

// Gives the number before scaling, with integral telling whether the encoding is a whole number.
// False means that the type code is unknown; number is then left as the caller set it.
bool CPMaker::RawNumber(double& number, bool& integral) const
{
    const BYTE* b = m_raw;
    integral = true;
    // A physical float takes precedence over the type code, which then describes neither width nor
    // layout.
    if (m_physicalFloat)
    {
        number = FloatFromBits(static_cast<DWORD>(ReadLittle32(b)));
        integral = false;
        return true;
    }
    switch (ClassOf(m_dataType))
    {
    case TypeClass::None:
        return false;
    case TypeClass::Byte:
        number = b[0];
        break;
    case TypeClass::Signed16:
        // The cast to SHORT restores the sign: bytes FE FF form 0xFFFE, which is -2.
        number = static_cast<SHORT>(b[0] | (b[1] << 8));
        break;
    case TypeClass::SignedHighFirst16:
        number = static_cast<SHORT>((b[0] << 8) | b[1]);
        break;
    case TypeClass::Unsigned16:
        number = static_cast<WORD>(b[0] | (b[1] << 8));
        break;
    case TypeClass::UnsignedHighFirst16:
        number = static_cast<WORD>((b[0] << 8) | b[1]);
        break;
    case TypeClass::Count10:
        // A ten-bit count with its two high bits in the first byte: 02 58 gives 2 * 256 + 88 =
        // 600.
        number = (b[0] & 3) * 256 + b[1];
        break;
    case TypeClass::Timer: {
        static constexpr LONG kPowers[4] = {1, 10, 100, 1000};
        // Bits 4 and 5 of the first byte select the power of ten. Bytes 21 2C hold the count 300
        // and the power 100, so the number is 300 * 10 * 100 = 300000.
        number = static_cast<double>(((b[0] & 3) * 256 + b[1]) * 10 * kPowers[(b[0] & 0x30) / 16]);
        break;
    }
    case TypeClass::Bcd:
        number = BcdDigits(b);
        break;
    case TypeClass::BcdTimer: {
        // The upper half of the first byte is a signed exponent; a negative one skips the loop and
        // leaves the multiplier 1. Bytes 21 50 hold the digits 150 and exponent 2, giving 150000.
        // The product is formed as a double because exponent 7 can exceed 32 bits.
        const int e = static_cast<signed char>(b[0]) >> 4;
        LONG multiplier = 1;
        for (int i = 0; i < e; ++i)
            multiplier *= 10;
        number = static_cast<double>(BcdDigits(b)) * 10 * multiplier;
        break;
    }
    case TypeClass::Signed32:
        number = ReadLittle32(b);
        break;
    case TypeClass::HighFirst32:
        number = static_cast<LONG>((static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) |
                                   (static_cast<DWORD>(b[2]) << 8) | b[3]);
        break;
    case TypeClass::Ieee:
        number = IeeeWithExponentRule(static_cast<DWORD>(ReadLittle32(b)));
        integral = false;
        break;
    case TypeClass::IeeeHighFirst:
        number = IeeeWithExponentRule((static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) |
                                      (static_cast<DWORD>(b[2]) << 8) | b[3]);
        integral = false;
        break;
    case TypeClass::Controller:
        number = ControllerFloat(b);
        integral = false;
        break;
    case TypeClass::PlcA:
        number = PlcFloatA(b);
        integral = false;
        break;
    case TypeClass::PlcB:
        number = PlcFloatB(static_cast<DWORD>(ReadLittle32(b)));
        integral = false;
        break;
    case TypeClass::ByValueKind:
        // Must agree with SetRawFromFloat and SetRawFromLong, which choose the layout by the same
        // test.
        if (m_valueKind == 1)
            number = ReadLittle32(b);
        else
        {
            number = FloatFromBits(static_cast<DWORD>(ReadLittle32(b)));
            integral = false;
        }
        break;
    }
    return true;
}

namespace
{
// Positions past the end read as 0, so short data yields zero bytes instead of an access outside
// the buffer.
BYTE ByteAt(const RawReader& reader, DWORD position)
{
    return position < reader.size && reader.data ? reader.data[position] : 0;
}

DWORD WordAt(const RawReader& reader, DWORD position, int bytes)
{
    DWORD value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | ByteAt(reader, position + static_cast<DWORD>(i));
    return value;
}
} // namespace

// Reads from a whole byte position and ignores reader.bit. The unused raw bytes are zeroed first;
// an unknown type has width 0, so it leaves the position where it was and the raw bytes all zero.
void CPMaker::ReadRawValue(RawReader& reader)
{
    const int width = m_physicalFloat ? 4 : GetTypeWidth(m_dataType);
    std::memset(m_raw, 0, sizeof m_raw);
    for (int i = 0; i < width; ++i)
        m_raw[i] = ByteAt(reader, reader.position + static_cast<DWORD>(i));
    reader.position += static_cast<DWORD>(width);
    m_noValue = 0;
    ClearCaches();
}

// Reads values that may start in the middle of a byte, at reader.bit. The types of 1, 2 and 4 bits
// move that bit offset on, while the wider ones advance by whole bytes and keep it for the next
// value.
void CPMaker::ReadPackedRawValue(RawReader& reader)
{
    const int width = m_physicalFloat ? 4 : GetTypeWidth(m_dataType);
    std::memset(m_raw, 0, sizeof m_raw);
    const int bit = reader.bit;
    if (width == 1 && !m_physicalFloat && (m_dataType == 0 || m_dataType == 7 || m_dataType == 8))
    {
        const int bits = m_dataType == 0 ? 1 : m_dataType == 7 ? 2 : 4;
        // Two bytes are fetched because a value can cross a byte boundary. Code 8 at bit 6 takes
        // two bits from each byte, then moves one byte on and leaves the bit offset at 2.
        const DWORD word = WordAt(reader, reader.position, 2);
        m_raw[0] = static_cast<BYTE>((word >> bit) & ((1u << bits) - 1));
        if (bit + bits >= 8)
            ++reader.position;
        reader.bit = (bit + bits) % 8;
    }
    else if (width == 1)
    {
        m_raw[0] = static_cast<BYTE>(WordAt(reader, reader.position, 2) >> bit);
        ++reader.position;
    }
    else if (width == 2)
    {
        // Sixteen bits shifted by up to 7 reach into a third byte, hence the wider fetch.
        const WORD value = static_cast<WORD>(WordAt(reader, reader.position, 4) >> bit);
        m_raw[0] = static_cast<BYTE>(value);
        m_raw[1] = static_cast<BYTE>(value >> 8);
        reader.position += 2;
    }
    else if (width == 4)
    {
        // Read in two halves, since 32 bits plus an offset of up to 7 would not fit into one
        // DWORD.
        const WORD low = static_cast<WORD>(WordAt(reader, reader.position, 4) >> bit);
        reader.position += 2;
        const WORD high = static_cast<WORD>(WordAt(reader, reader.position, 4) >> bit);
        reader.position += 2;
        WriteLittle32(m_raw, static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
    }
    m_noValue = 0;
    ClearCaches();
}

void CPMaker::ReadDescriptor(CArchive& ar)
{
    const int version = GetReportFileVersion();
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    m_strDescription.Empty();
    // The description and the value kind arrived in different versions, so each has its own test.
    // A version 106 descriptor has the kind but no description.
    if (version > 106)
    {
        ar >> m_strDescription;
        RequireStoredText(ar, m_strDescription);
    }
    ar >> m_dataType >> m_scalingOn >> m_multiplier >> m_offset;
    if (version > 105)
    {
        BYTE kind = 0;
        ar >> kind;
        // Only the low two bits are kept, so unlike in SerializeRecord no value is refused and 0
        // can occur. Without the field the kind stays as it was.
        m_valueKind = static_cast<BYTE>(kind & 3);
    }
    // The writer's raw byte: 1 when the value bits are the raw bits of the data type, which
    // the gain and offset then scale; 0 when they are the physical value as a float.
    m_physicalFloat = m_scalingOn == 0;
    // The variable has a description now but no value until one of the read or set methods
    // supplies it.
    m_noValue = 1;
    ClearCaches();
}

// An unknown type gives 0, and that 0 is cached like any other result.
LONG CPMaker::DecodeScaledLong()
{
    double number = 0;
    bool integral = false;
    LONG result = 0;
    if (RawNumber(number, integral))
    {
        // The scaled value is narrowed to float before rounding, so large results keep only float
        // precision; an unscaled number is rounded from the full double.
        if (m_scalingOn)
            result = FloatToLong(static_cast<float>(number * m_multiplier + m_offset));
        else
            result = FloatToLong(number);
    }
    m_cachedLong = result;
    m_longValid = 1;
    return result;
}

float CPMaker::DecodeScaledFloat()
{
    float result = 0.0f;
    // Kind 1 goes through the whole number, so both forms of the value agree: raw 5 with gain 0.5
    // and offset 0 gives 2.5, which rounds to 2 and is returned as 2.0. Other kinds would return
    // 2.5.
    if (m_valueKind == 1)
        result = static_cast<float>(GetScaledLong());
    else
    {
        double number = 0;
        bool integral = false;
        if (RawNumber(number, integral))
            result = static_cast<float>(m_scalingOn ? number * m_multiplier + m_offset : number);
    }
    m_cachedFloat = result;
    m_floatValid = 1;
    return result;
}
