// Numbers as dialog text. The process's numeric locale is "C" for good: the user's decimal
// separator is put in and taken out explicitly.
#include "korvo/util/NumberText.h"

#include "korvo/util/LocaleFormats.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Copies sizeof(T) bytes out of the untyped storage, so `value` needs neither the alignment nor
// the declared type of T.
template <typename T> T Get(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// Writes sizeof(T) bytes and no more: a SHORT put where a LONG was leaves the upper two bytes of
// the storage as they were.
template <typename T> void Put(void* value, T v)
{
    std::memcpy(value, &v, sizeof v);
}

// Truncation toward zero of a float within [low, high]; outside it the nearest end.
LONG Clamp(double v, double low, double high)
{
    // A NaN compares false with both ends and would reach the cast below, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    if (v <= low)
        return static_cast<LONG>(low);
    if (v >= high)
        return static_cast<LONG>(high);
    // Strictly between the ends here, so the cast is defined: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<LONG>(v);
}

// One integer as scanf's "%d" reads it; nullopt-like false when there is none.
bool ReadInteger(const char* text, long long& out)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a failure here.
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && errno != ERANGE;
}
} // namespace

CString LoadStringField(UINT id, int n, char separator)
{
    CString text;
    text.LoadString(id);
    int start = 0;
    for (int field = 0; field < n; ++field)
    {
        // With "a|b|c" and n = 1, start moves to 2 and the closing separator is found at 3, which
        // gives "b". With n = 5 the loop stops at start = 4 and gives "c".
        const int next = text.Find(separator, start);
        if (next < 0)
            break; // fewer fields: the last one
        start = next + 1;
    }
    const int end = text.Find(separator, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

void ConvertValueType(int from, int to, void* value)
{
    if (from == to)
        return;
    // One case number per pair while both types are 0 to 3: short to float is 0 * 4 + 2 = 2, long
    // to short is 1 * 4 + 0 = 4.
    switch (from * 4 + to)
    {
    case valueShort * 4 + valueLong:
        Put<LONG>(value, Get<SHORT>(value));
        break;
    case valueShort * 4 + valueFloat:
        Put<float>(value, static_cast<float>(Get<SHORT>(value)));
        break;
    case valueLong * 4 + valueShort: {
        const LONG v = Get<LONG>(value);
        // Limited before the cast, which would otherwise keep only the low 16 bits: 40000 becomes
        // 32767, not -25536.
        Put<SHORT>(value, static_cast<SHORT>(v <= -32768 ? -32768 : v >= 32767 ? 32767 : v));
        break;
    }
    case valueLong * 4 + valueFloat:
        Put<float>(value, static_cast<float>(Get<LONG>(value)));
        break;
    case valueFloat * 4 + valueShort:
        Put<SHORT>(value, static_cast<SHORT>(Clamp(Get<float>(value), -32768.0, 32767.0)));
        break;
    case valueFloat * 4 + valueLong:
        // The float is widened to double, which holds both ends exactly; a float cannot represent
        // 2147483647.
        Put<LONG>(value, Clamp(Get<float>(value), -2147483648.0, 2147483647.0));
        break;
    default:
        break;
    }
}

unsigned MulDivUnsigned(unsigned a, unsigned b, unsigned c)
{
    if (c == 0)
        return 0xFFFFFFFFu;
    // The product of two 32-bit numbers fits 64 bits. 3000000000 * 4 / 3 gives 4000000000, while a
    // divisor of 2 gives 6000000000 and so the cap.
    const std::uint64_t quotient = static_cast<std::uint64_t>(a) * b / c;
    return quotient > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(quotient);
}

CString FormatItemValue(const void* value, int type)
{
    switch (type)
    {
    case valueShort:
        return FormatString("%d", Get<SHORT>(value));
    case valueLong:
        return FormatString("%d", Get<LONG>(value));
    case valueFloat: {
        // "%g" keeps six significant digits, so 1234567 is shown as 1.23457e+06 and reading the
        // text back does not restore the exact value.
        CString text = FormatString("%g", static_cast<double>(Get<float>(value)));
        LocalizeDecimalSeparator(text);
        return text;
    }
    case valueUnsignedShort:
        return FormatString("%u", static_cast<unsigned>(Get<USHORT>(value)));
    default:
        return CString();
    }
}

BOOL ParseItemValue(const char* text, void* value, int type)
{
    if (!text)
        return FALSE;
    long long number = 0;
    switch (type)
    {
    case valueShort:
    case valueLong:
        // The 32-bit limits apply to valueShort as well: "40000" is accepted and its low 16 bits
        // are stored as -25536.
        if (!ReadInteger(text, number) || number < INT32_MIN || number > INT32_MAX)
            return FALSE;
        if (type == valueShort)
            Put<SHORT>(value, static_cast<SHORT>(static_cast<std::uint16_t>(number & 0xFFFF)));
        else
            Put<LONG>(value, static_cast<LONG>(number));
        return TRUE;
    case valueUnsignedShort:
        // "%u" takes a leading minus as the two's complement of the number.
        if (!ReadInteger(text, number) || number < INT32_MIN || number > UINT32_MAX)
            return FALSE;
        // The mask also works on negative numbers: "-1" is stored as 65535, and "70000" as 4464.
        Put<USHORT>(value, static_cast<USHORT>(number & 0xFFFF));
        return TRUE;
    case valueFloat: {
        CString plain(text);
        // strtof expects the point of the "C" locale, so the user's separator is replaced in a
        // copy and the caller's text stays as it is.
        DelocalizeDecimalSeparator(plain);
        char* end = nullptr;
        const float v = std::strtof(plain, &end);
        if (end == plain.GetString())
            return FALSE;
        Put<float>(value, v);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
