// Value texts, kind conversions and value records of the program's conversations.
#include "korvo/comm/dde/DdeValues.h"

#include "korvo/model/LongOrFloat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvo::comm
{
namespace
{
// Turns variable values into the bytes of a conversation and back. Outgoing values go through
// FormatValueText and TextData, or through BuildValueRecord; incoming ones through ReadTextData
// and ReadNumber, or through ReadValueRecord and ConvertToType. The two directions must match, in
// byte order and field offsets for records and in the "X" mark for text. The functions share no
// state, and input that cannot be used is reported by a false result.
constexpr double kFloatMax = 3.4028234663852886e38;

LONG RoundToLong(double number)
{
    // The cast cuts toward zero, so adding 0.49 rounds an exact half toward zero: 2.5 becomes 2.99
    // and gives 2, 2.6 becomes 3.09 and gives 3, and -2.5 gives -2. The caller must have checked
    // the range, because casting a double that does not fit a LONG is undefined.
    return static_cast<LONG>(number > 0.0 ? number + 0.49 : number - 0.49);
}

void PutWord(std::vector<BYTE>& bytes, WORD value)
{
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

void PutDword(std::vector<BYTE>& bytes, DWORD value)
{
    // Shifting writes the low byte first whatever the machine's byte order; GetDword reverses it.
    // The value 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD GetDword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
           static_cast<DWORD>(at[3]) << 24;
}
} // namespace

CString FormatValueText(const DdeValue& value, bool good)
{
    CString text;
    switch (value.kind)
    {
    case kKindLong:
        // The "X" in front of a bad number makes ReadNumber refuse it, so a peer that sends the
        // text back cannot turn it into a valid 0.
        if (good)
            text.Format("%d", static_cast<int>(value.longValue));
        else
            text.Format("X %d", 0);
        break;
    case kKindFloat:
        // "%g" keeps six significant digits, so 1234567.0 travels as 1.23457e+06; the records
        // carry the exact bits.
        if (good)
            text.Format("%g", static_cast<double>(value.floatValue));
        else
            text.Format("X %g", 0.0);
        break;
    default:
        if (good)
            text = value.text;
        break;
    }
    return text;
}

std::vector<BYTE> TextData(const CString& text)
{
    std::vector<BYTE> bytes(text.View().begin(), text.View().end());
    bytes.push_back(0);
    return bytes;
}

CString ReadTextData(const BYTE* data, std::size_t size)
{
    if (!data)
        return CString();
    const void* zero = std::memchr(data, 0, size);
    // The search stays within size, so data without a zero byte is taken whole and nothing behind
    // it is read.
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const BYTE*>(zero) - data) : size;
    return CString(reinterpret_cast<const char*>(data), static_cast<int>(length));
}

bool ReadNumber(const CString& text, double& number)
{
    const std::string& all = text.Str();
    if (!all.empty() && (all[0] == 'X' || all[0] == 'x'))
        return false;
    // Numbers are read with a decimal point, whatever separator the sender wrote.
    std::string normalised = all;
    // Only the first separator is replaced, and a second one ends the number: "1.234,5" gives
    // 1.234.
    const std::size_t separator = normalised.find_first_of(".,");
    if (separator != std::string::npos)
        normalised[separator] = '.';
    // Only a plain decimal number counts: blanks, a sign, digits, a fraction, an exponent.
    std::size_t at = 0;
    while (at < normalised.size() && (normalised[at] == ' ' || normalised[at] == '\t'))
        ++at;
    const std::size_t start = at;
    if (at < normalised.size() && (normalised[at] == '+' || normalised[at] == '-'))
        ++at;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers while "-" and "." are
    // not.
    std::size_t digits = 0;
    while (at < normalised.size() && std::isdigit(static_cast<unsigned char>(normalised[at])))
        ++at, ++digits;
    if (at < normalised.size() && normalised[at] == '.')
    {
        ++at;
        while (at < normalised.size() && std::isdigit(static_cast<unsigned char>(normalised[at])))
            ++at, ++digits;
    }
    if (digits == 0)
        return false;
    if (at < normalised.size() && (normalised[at] == 'e' || normalised[at] == 'E'))
    {
        // The exponent is accepted only with at least one digit; otherwise the position stays
        // before the "e", and "3e+" reads as 3.
        std::size_t exponent = at + 1;
        if (exponent < normalised.size() && (normalised[exponent] == '+' || normalised[exponent] == '-'))
            ++exponent;
        if (exponent < normalised.size() && std::isdigit(static_cast<unsigned char>(normalised[exponent])))
        {
            at = exponent;
            while (at < normalised.size() && std::isdigit(static_cast<unsigned char>(normalised[at])))
                ++at;
        }
    }
    // strtod gets only the checked part, so the forms it would accept by itself, such as "inf",
    // "nan" or hexadecimal, never reach it; "0x10" reads as 0. An exponent that is too large gives
    // infinity, which the range checks of NumberToLong and NumberToFloat refuse.
    number = std::strtod(normalised.substr(start, at - start).c_str(), nullptr);
    return true;
}

bool NumberToLong(double number, LONG& value)
{
    // Written as a negated "inside the range" so that NaN, which fails every comparison, is
    // refused as well.
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        return false;
    value = RoundToLong(number);
    return true;
}

bool NumberToFloat(double number, float& value)
{
    // kFloatMax is the largest finite float, so the cast cannot leave the float range.
    if (!(number >= -kFloatMax && number <= kFloatMax))
        return false;
    value = static_cast<float>(number);
    return true;
}

bool FloatValueToLong(float number, LONG& value)
{
    const double wide = number;
    if (!(wide >= -2147483648.0 && wide <= 2147483648.0))
        return false;
    // 2147483648.0 passes the range of the single-precision limits but has no long.
    const double rounded = std::trunc(wide > 0.0 ? wide + 0.49 : wide - 0.49);
    // 2147483648.0 becomes 2147483648.49, is cut to 2147483648 and refused; -2147483648.0 is cut
    // back to itself and accepted.
    if (rounded > 2147483647.0 || rounded < -2147483648.0)
        return false;
    value = static_cast<LONG>(rounded);
    return true;
}

bool ConvertToType(const DdeValue& value, int valueType, DdeValue& out)
{
    // Cleared first, so a failed conversion leaves no old value in the output.
    out = DdeValue();
    switch (valueType)
    {
    case kValueLong:
        out.kind = kKindLong;
        if (value.kind == kKindLong)
        {
            out.longValue = value.longValue;
            return true;
        }
        return value.kind == kKindFloat && FloatValueToLong(value.floatValue, out.longValue);
    case kValueFloat:
        out.kind = kKindFloat;
        if (value.kind == kKindLong)
        {
            // A float holds whole numbers exactly only up to 16777216; 16777217 arrives as
            // 16777216.
            out.floatValue = static_cast<float>(value.longValue);
            return true;
        }
        if (value.kind == kKindFloat)
        {
            out.floatValue = value.floatValue;
            return true;
        }
        return false;
    case kValueText:
        out.kind = kKindText;
        if (value.kind == kKindLong)
            out.text.Format("%d", static_cast<int>(value.longValue));
        else if (value.kind == kKindFloat)
            out.text.Format("%g", static_cast<double>(value.floatValue));
        else
            out.text = value.text;
        return true;
    default:
        return false;
    }
}

std::vector<BYTE> BuildValueRecord(bool full, WORD quality, const DdeValue& value, LONG time)
{
    const bool good = IsGoodQuality(quality);
    std::vector<BYTE> bytes;
    // Two bytes of quality, one of kind, four of time and four of value make 11, the size of a
    // full numeric record; the text length is added on top.
    bytes.reserve(11 + static_cast<std::size_t>(value.text.GetLength()));
    PutWord(bytes, static_cast<WORD>(quality & kQualityMask));
    bytes.push_back(value.kind);
    if (full)
        PutDword(bytes, static_cast<DWORD>(time));
    switch (value.kind)
    {
    case kKindLong:
        PutDword(bytes, good ? static_cast<DWORD>(value.longValue) : 0);
        break;
    case kKindFloat: {
        DWORD bits = 0;
        if (good)
            std::memcpy(&bits, &value.floatValue, 4);
        PutDword(bytes, bits);
        break;
    }
    default:
        // A bad text still gets its terminating zero, so the reader finds an empty text.
        if (good)
            bytes.insert(bytes.end(), value.text.View().begin(), value.text.View().end());
        bytes.push_back(0);
        break;
    }
    return bytes;
}

bool ReadValueRecord(const BYTE* data, std::size_t size, bool full, ValueRecord& record)
{
    // Offset of the value: quality and kind take 3 bytes, the time 4 more. A short record of the
    // long 5 with quality 0xC0 is C0 00 01 05 00 00 00, 7 bytes in all.
    const std::size_t head = full ? 7 : 3;
    if (!data || size < head)
        return false;
    record = ValueRecord();
    record.quality = static_cast<WORD>((data[0] | data[1] << 8) & kQualityMask);
    record.kind = data[2];
    if (full)
        record.time = static_cast<LONG>(GetDword(data + 3));
    record.value.kind = record.kind;
    switch (record.kind)
    {
    case kKindLong:
        if (size < head + 4)
            return false;
        record.value.longValue = static_cast<LONG>(GetDword(data + head));
        return true;
    case kKindFloat: {
        if (size < head + 4)
            return false;
        const DWORD bits = GetDword(data + head);
        std::memcpy(&record.value.floatValue, &bits, 4);
        return true;
    }
    case kKindText:
        record.value.text = ReadTextData(data + head, size - head);
        return true;
    default:
        // Success without a value; Poke looks at the kind itself before using the record.
        return true;
    }
}
} // namespace korvo::comm
