// Conversions between automation value types. Every source value is first read as one of a
// few kinds (an integer of up to 64 bits either way, a real, currency, text, a boolean), then
// written as the target type with its range and rounding rules.
#include "platform/com/VariantConversion.h"

#include "platform/com/WideText.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

namespace
{
using Int = __int128;

// Days of 30 December 1899 (day 0 of DATE) before 1 January 1970.
constexpr double kDateOfUnixEpoch = 25569.0;
// DATE's range: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
// Exclusive bound, one past day 2958465 (31 December 9999), so that times on that last day, such
// as 2958465.75, still pass the range tests in ToText and Convert.
constexpr double kMaxDate = 2958466.0;

// Holds one source value in the field that kind names. ReadNumber leaves kind alone for integer
// sources, so it must be handed a fresh Number, whose default is Integer.
struct Number
{
    enum class Kind
    {
        Integer,
        Real,
        Currency
    } kind = Kind::Integer;
    Int integer = 0;
    double real = 0;
    LONGLONG currency = 0;
};

// Half to even, as the platform rounds every lost fraction.
double RoundHalfEven(double x)
{
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    // A tie goes to the even neighbour: 2.5 has floor 2 and stays there, 3.5 goes to 4. For -2.5
    // the floor is -3 and fmod gives -1, not 0, so the result is -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Currency's 64 bits divided by 10,000, rounded half to even.
Int CurrencyToInteger(LONGLONG cy)
{
    Int quotient = cy / 10000;
    Int remainder = cy % 10000;
    // Division truncates towards zero, so a negative remainder is first turned into that of a
    // floor division. For -15000 (-1.5) the pair -1 and -5000 becomes -2 and 5000; -2 is even, so
    // the tie leaves it.
    if (remainder < 0)
    {
        remainder += 10000;
        quotient -= 1;
    }
    if (remainder > 5000 || (remainder == 5000 && (quotient % 2 != 0)))
        quotient += 1;
    return quotient;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::string Trimmed(BSTR text)
{
    // A null BSTR is read as empty text, which ParseNumber then refuses.
    const std::u16string_view wide(text ? text : u"", SysStringLen(text));
    std::size_t begin = 0;
    std::size_t end = wide.size();
    while (begin < end && IsBlank(wide[begin]))
        ++begin;
    while (end > begin && IsBlank(wide[end - 1]))
        --end;
    return Utf16ToUtf8(wide.substr(begin, end - begin)).GetString();
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    // The comparison covers only a.size() characters, so without the length test "Tr" would match
    // "True".
    return a.size() == std::strlen(b) && ::strncasecmp(a.c_str(), b, a.size()) == 0;
}

// A number written the C way: sign, digits, fraction, exponent. Integers without fraction or
// exponent stay exact.
bool ParseNumber(const std::string& text, Number& number)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    {
        ++i;
        ++digits;
    }
    bool integral = true;
    if (i < text.size() && text[i] == '.')
    {
        integral = false;
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "+" and
    // "-." fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        integral = false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, such as the "/" in "1/2/2024", refuses the text. The number is still
    // unchanged here, so ReadNumber can go on to try a date.
    if (i != text.size())
        return false;
    // Thirty-six digits stay below 10^36, within the roughly 1.7 x 10^38 that Int can hold, so the
    // loop cannot overflow. Longer runs, leading zeros included, go through strtod and may lose
    // exactness.
    if (integral && digits <= 36)
    {
        Int value = 0;
        const bool negative = text[0] == '-';
        for (char c : text)
        {
            if (std::isdigit(static_cast<unsigned char>(c)))
                value = value * 10 + (c - '0');
        }
        number.kind = Number::Kind::Integer;
        number.integer = negative ? -value : value;
        return true;
    }
    number.kind = Number::Kind::Real;
    number.real = std::strtod(text.c_str(), nullptr);
    return true;
}

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. 1 January 1970 becomes year 1969: era 4, year 369 of the era, day 306 of
    // the year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 moves the origin to 1970. For 1 January
    // 1970, doe is 135080 and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same years that start in March.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before the division by 365, so the last day of a leap year does not
    // spill into the next one. For 1 January 1970 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on span 153 days, which this line inverts. Day 306 gives mp 10, so
    // the day is 1 and the month January, and the year then moves from 1969 to 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

// Has to pass before DaysFromCivil, which does not check its arguments. The month is tested before
// it indexes the table. 29 February is accepted for 2000 and 2024 but not for 1900.
bool ValidDate(long long y, unsigned m, unsigned d)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// A DATE from its day and its time of day in seconds; days before day 0 carry the time as a
// positive fraction away from zero, as DATE does.
DATE MakeDate(long long day, long long seconds)
{
    const double fraction = static_cast<double>(seconds) / 86400.0;
    // The whole part names the day and the size of the fraction the time, so day -1 at 06:00
    // (21600 seconds) is -1.25, not -0.75.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

void SplitDate(DATE date, long long& day, long long& seconds)
{
    const double whole = std::trunc(date);
    day = static_cast<long long>(whole);
    // The sign of the fraction is dropped, so -1.25 gives day -1 and 21600 seconds. Rounding to
    // the nearest second absorbs the binary error of times that have no exact fraction.
    seconds = static_cast<long long>(std::llround(std::fabs(date - whole) * 86400.0));
    if (seconds >= 86400)
    {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
}

// "h:mm[:ss][ AM|PM]" into seconds.
bool ParseTime(const std::string& text, long long& seconds)
{
    unsigned h = 0, mi = 0, s = 0;
    char rest[8] = {};
    int consumed = 0;
    // The form with seconds is tried first. On "5:30 PM" it stops after two fields without
    // reaching %n, so the shorter pattern is scanned again to learn where the tail starts:
    // consumed is 4, leaving " PM".
    int fields = std::sscanf(text.c_str(), "%u:%u:%u%n", &h, &mi, &s, &consumed);
    if (fields < 3)
    {
        s = 0;
        consumed = 0;
        fields = std::sscanf(text.c_str(), "%u:%u%n", &h, &mi, &consumed);
        if (fields < 2)
            return false;
    }
    std::string tail = text.substr(static_cast<std::size_t>(consumed));
    while (!tail.empty() && tail.front() == ' ')
        tail.erase(tail.begin());
    if (!tail.empty())
    {
        if (tail.size() > 2 || std::sscanf(tail.c_str(), "%2s", rest) != 1)
            return false;
        const bool pm = EqualsNoCase(tail, "PM");
        if (!pm && !EqualsNoCase(tail, "AM"))
            return false;
        if (h < 1 || h > 12)
            return false;
        // Hour 12 wraps to 0 before the afternoon offset is added: 12 AM is 0, 12 PM is 12 and 1
        // PM is 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    seconds = h * 3600LL + mi * 60LL + s;
    return true;
}

// "M/D/YYYY[ time]", "YYYY-MM-DD[ time]" or a time alone.
bool ParseDate(const std::string& text, DATE& date)
{
    unsigned a = 0, b = 0, c = 0;
    int consumed = 0;
    long long y = 0;
    unsigned m = 0, d = 0;
    bool haveDate = false;
    // Slashes mean month first, dashes year first. %n is reached only after all three numbers have
    // matched, so consumed then marks where an optional time begins.
    if (std::sscanf(text.c_str(), "%u/%u/%u%n", &a, &b, &c, &consumed) == 3)
    {
        m = a;
        d = b;
        y = c;
        haveDate = true;
    }
    else if (std::sscanf(text.c_str(), "%u-%u-%u%n", &a, &b, &c, &consumed) == 3)
    {
        y = a;
        m = b;
        d = c;
        haveDate = true;
    }
    long long seconds = 0;
    if (haveDate)
    {
        // Short years are not completed: "1/2/24" means the year 24, which is below 100 and
        // refused.
        if (!ValidDate(y, m, d))
            return false;
        std::string tail = text.substr(static_cast<std::size_t>(consumed));
        while (!tail.empty() && (tail.front() == ' ' || tail.front() == 'T'))
            tail.erase(tail.begin());
        if (!tail.empty() && !ParseTime(tail, seconds))
            return false;
        // Moves the count from 1970 to day 0 of DATE. For "1/2/2024 6:00" it is 19724 + 25569 =
        // 45293, and MakeDate adds 0.25.
        const long long day = DaysFromCivil(y, m, d) + static_cast<long long>(kDateOfUnixEpoch);
        date = MakeDate(day, seconds);
        return true;
    }
    if (!ParseTime(text, seconds))
        return false;
    // A time alone lies on day 0, and FormatDate in turn writes such a value without a date.
    date = MakeDate(0, seconds);
    return true;
}

std::string FormatDate(DATE date)
{
    long long day = 0;
    long long seconds = 0;
    SplitDate(date, day, seconds);
    long long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(day - static_cast<long long>(kDateOfUnixEpoch), y, m, d);
    char text[64];
    std::string out;
    // The date is left out only for a time on day 0. Midnight of day 0 still prints "12/30/1899",
    // as the text would otherwise be empty.
    if (day != 0 || seconds == 0)
    {
        std::snprintf(text, sizeof text, "%u/%u/%lld", m, d, y);
        out = text;
    }
    // Midnight is written as a bare date: 45293 gives "1/2/2024", while 45293.25 gives "1/2/2024
    // 6:00:00 AM".
    if (seconds != 0)
    {
        const long long h = seconds / 3600;
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld %s", h % 12 == 0 ? 12 : h % 12,
                      seconds / 60 % 60, seconds % 60, h < 12 ? "AM" : "PM");
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

std::string FormatReal(double value, int digits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char text[64];
    // %G drops trailing zeros and switches to an exponent once the value needs more than the given
    // digits: with 15 digits, 1e15 prints as "1E+15".
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    return text;
}

std::string FormatCurrency(LONGLONG cy)
{
    const bool negative = cy < 0;
    // Adding one before negating keeps the lowest LONGLONG in range, since its plain negation
    // would overflow.
    unsigned long long magnitude =
        negative ? static_cast<unsigned long long>(-(cy + 1)) + 1 : static_cast<unsigned long long>(cy);
    char text[64];
    std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "", magnitude / 10000,
                  magnitude % 10000);
    std::string out = text;
    // The point is always in the text, so stripping zeros cannot eat into the whole part: 100000
    // goes from "10.0000" to "10." and then "10", and 12500 ends as "1.25".
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

std::string FormatInteger(Int value)
{
    const bool negative = value < 0;
    unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
    std::string digits;
    // Runs at least once, so that 0 still yields a digit. Digits come out lowest first, hence the
    // insertion at the front.
    do
    {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    return negative ? "-" + digits : digits;
}

// The value as a number; a text may also be a date when one is asked for.
HRESULT ReadNumber(const VARIANT& v, Number& n, bool dateText = false)
{
    // NULL, error codes and interface references fall to the default case and are a type mismatch,
    // whereas VT_EMPTY counts as 0.
    switch (v.vt)
    {
    case VT_EMPTY:
        n.integer = 0;
        return S_OK;
    case VT_I1:
        // The cast makes the byte 0xFF read as -1 whatever the signedness of CHAR.
        n.integer = static_cast<signed char>(v.cVal);
        return S_OK;
    case VT_UI1:
        n.integer = v.bVal;
        return S_OK;
    case VT_I2:
        n.integer = v.iVal;
        return S_OK;
    case VT_UI2:
        n.integer = v.uiVal;
        return S_OK;
    case VT_I4:
    case VT_INT:
        n.integer = v.lVal;
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        n.integer = v.ulVal;
        return S_OK;
    case VT_I8:
        n.integer = v.llVal;
        return S_OK;
    case VT_UI8:
        n.integer = v.ullVal;
        return S_OK;
    case VT_BOOL:
        // Any nonzero word counts as true and is normalised to -1, the value of VARIANT_TRUE.
        n.integer = v.boolVal ? -1 : 0;
        return S_OK;
    case VT_R4:
        n.kind = Number::Kind::Real;
        n.real = v.fltVal;
        return S_OK;
    case VT_R8:
    case VT_DATE:
        n.kind = Number::Kind::Real;
        n.real = v.dblVal;
        return S_OK;
    case VT_CY:
        n.kind = Number::Kind::Currency;
        n.currency = v.cyVal.int64;
        return S_OK;
    case VT_BSTR: {
        const std::string text = Trimmed(v.bstrVal);
        // A number wins over a date, so "1.5" read for a VT_DATE target is day 1 at noon. Only
        // text that is no number is tried as a date.
        if (ParseNumber(text, n))
            return S_OK;
        DATE date = 0;
        if (dateText && ParseDate(text, date))
        {
            n.kind = Number::Kind::Real;
            n.real = date;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The number as an integer within [low, high].
HRESULT ToInteger(const Number& n, Int low, Int high, Int& out)
{
    Int value = 0;
    switch (n.kind)
    {
    case Number::Kind::Integer:
        value = n.integer;
        break;
    case Number::Kind::Currency:
        value = CurrencyToInteger(n.currency);
        break;
    case Number::Kind::Real: {
        if (!std::isfinite(n.real))
            return DISP_E_OVERFLOW;
        // Rounding comes before the range test: for a VT_UI1 target 255.4 fits as 255, while 255.5
        // becomes 256 and overflows.
        const double rounded = RoundHalfEven(n.real);
        // Beyond 2^100 no target can hold it; this keeps the cast defined.
        if (std::fabs(rounded) > 1e30)
            return DISP_E_OVERFLOW;
        value = static_cast<Int>(rounded);
        break;
    }
    }
    if (value < low || value > high)
        return DISP_E_OVERFLOW;
    out = value;
    return S_OK;
}

double ToReal(const Number& n)
{
    switch (n.kind)
    {
    case Number::Kind::Integer:
        // Integers beyond 2^53 may lose their low digits here.
        return static_cast<double>(n.integer);
    case Number::Kind::Currency:
        return static_cast<double>(n.currency) / 10000.0;
    case Number::Kind::Real:
        break;
    }
    return n.real;
}

HRESULT ToBool(const VARIANT& v, VARIANT_BOOL& out)
{
    // The words are matched before ParseNumber, which would refuse them. Other text has to be a
    // number: "2" is true, "0.0" is false and "yes" is a type mismatch.
    if (v.vt == VT_BSTR)
    {
        const std::string text = Trimmed(v.bstrVal);
        if (EqualsNoCase(text, "True") || EqualsNoCase(text, "#TRUE#"))
        {
            out = VARIANT_TRUE;
            return S_OK;
        }
        if (EqualsNoCase(text, "False") || EqualsNoCase(text, "#FALSE#"))
        {
            out = VARIANT_FALSE;
            return S_OK;
        }
    }
    Number n;
    const HRESULT hr = ReadNumber(v, n);
    if (FAILED(hr))
        return hr;
    bool truth = false;
    switch (n.kind)
    {
    case Number::Kind::Integer:
        truth = n.integer != 0;
        break;
    case Number::Kind::Currency:
        // Tested without rounding, so a raw 1 (0.0001) is true although it would convert to the
        // integer 0.
        truth = n.currency != 0;
        break;
    case Number::Kind::Real:
        truth = n.real != 0;
        break;
    }
    out = truth ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::string& out)
{
    switch (v.vt)
    {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_BOOL:
        // Without either flag a boolean is written as the number it stands for.
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            out = v.boolVal ? "True" : "False";
        else
            out = v.boolVal ? "-1" : "0";
        return S_OK;
    case VT_R4:
        out = FormatReal(v.fltVal, 7);
        return S_OK;
    case VT_R8:
        out = FormatReal(v.dblVal, 15);
        return S_OK;
    case VT_DATE:
        // The negated form also refuses NaN, for which both comparisons are false. It keeps the
        // day small enough for the integer cast in SplitDate as well.
        if (!(v.date >= kMinDate && v.date < kMaxDate))
            return DISP_E_OVERFLOW;
        out = FormatDate(v.date);
        return S_OK;
    case VT_CY:
        out = FormatCurrency(v.cyVal.int64);
        return S_OK;
    default: {
        Number n;
        const HRESULT hr = ReadNumber(v, n);
        // Integer sources are what this branch can write. NULL, error codes and interface
        // references fail in ReadNumber and so have no text form.
        if (FAILED(hr) || n.kind != Number::Kind::Integer)
            return DISP_E_TYPEMISMATCH;
        out = FormatInteger(n.integer);
        return S_OK;
    }
    }
}

// Reads, rounds and range-checks before narrowing. The limits passed must fit T, or the final cast
// could drop bits. On failure out keeps its value.
template <typename T> HRESULT IntegerTarget(const VARIANT& source, Int low, Int high, T& out)
{
    Number n;
    HRESULT hr = ReadNumber(source, n);
    if (FAILED(hr))
        return hr;
    Int value = 0;
    hr = ToInteger(n, low, high, value);
    if (FAILED(hr))
        return hr;
    out = static_cast<T>(value);
    return S_OK;
}

HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT& result)
{
    VariantInit(&result);
    // The type is set on a zeroed value, so a failing case leaves a null string or pointer behind
    // and the caller can clear the result.
    result.vt = vt;
    switch (vt)
    {
    case VT_EMPTY:
        return S_OK;
    case VT_NULL:
        return source.vt == VT_NULL || source.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_I1: {
        signed char value = 0;
        const HRESULT hr = IntegerTarget(source, -128, 127, value);
        result.cVal = static_cast<CHAR>(value);
        return hr;
    }
    case VT_UI1:
        return IntegerTarget(source, 0, 255, result.bVal);
    case VT_I2:
        return IntegerTarget(source, -32768, 32767, result.iVal);
    case VT_UI2:
        return IntegerTarget(source, 0, 65535, result.uiVal);
    case VT_I4:
    case VT_INT:
        return IntegerTarget(source, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(),
                             result.lVal);
    case VT_UI4:
    case VT_UINT:
        return IntegerTarget(source, 0, std::numeric_limits<ULONG>::max(), result.ulVal);
    case VT_I8:
        return IntegerTarget(source, std::numeric_limits<LONGLONG>::min(),
                             std::numeric_limits<LONGLONG>::max(), result.llVal);
    case VT_UI8:
        return IntegerTarget(source, 0, std::numeric_limits<ULONGLONG>::max(), result.ullVal);
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        Number n;
        const HRESULT hr = ReadNumber(source, n, vt == VT_DATE);
        if (FAILED(hr))
            return hr;
        const double value = ToReal(n);
        if (vt == VT_R4)
        {
            // Only finite values can overflow: 1e39 is refused because FLT_MAX is about 3.4 x
            // 10^38, while infinities and NaN pass through.
            if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
                return DISP_E_OVERFLOW;
            result.fltVal = static_cast<float>(value);
        }
        else if (vt == VT_DATE)
        {
            // Plain numbers meet the date range too, so 3000000 overflows as a VT_DATE though it
            // is a valid VT_R8.
            if (!(value >= kMinDate && value < kMaxDate))
                return DISP_E_OVERFLOW;
            result.date = value;
        }
        else
        {
            result.dblVal = value;
        }
        return S_OK;
    }
    case VT_CY: {
        Number n;
        const HRESULT hr = ReadNumber(source, n);
        if (FAILED(hr))
            return hr;
        if (n.kind == Number::Kind::Currency)
        {
            result.cyVal.int64 = n.currency;
            return S_OK;
        }
        Int scaled = 0;
        if (n.kind == Number::Kind::Integer)
        {
            scaled = n.integer * 10000;
        }
        else
        {
            // A coarse limit that keeps the cast to Int defined. The exact one follows below:
            // 9.5e14 passes here, but scales to 9.5e18, above the LONGLONG maximum of about
            // 9.22e18.
            if (!std::isfinite(n.real) || std::fabs(n.real) > 1e15)
                return DISP_E_OVERFLOW;
            scaled = static_cast<Int>(RoundHalfEven(n.real * 10000.0));
        }
        if (scaled < std::numeric_limits<LONGLONG>::min() || scaled > std::numeric_limits<LONGLONG>::max())
            return DISP_E_OVERFLOW;
        result.cyVal.int64 = static_cast<LONGLONG>(scaled);
        return S_OK;
    }
    case VT_BOOL:
        return ToBool(source, result.boolVal);
    case VT_ERROR:
        if (source.vt != VT_ERROR)
            return DISP_E_TYPEMISMATCH;
        result.scode = source.scode;
        return S_OK;
    case VT_BSTR: {
        std::string text;
        const HRESULT hr = ToText(source, flags, text);
        if (FAILED(hr))
            return hr;
        const std::u16string wide = Utf8ToUtf16(text);
        // Empty text still gets an allocated string of length zero, so a null result can only mean
        // that memory ran out.
        result.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return result.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if ((source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) || !source.punkVal)
            return DISP_E_TYPEMISMATCH;
        result.punkVal = source.punkVal;
        // The result needs a reference of its own, because clearing the destination may release
        // the source's when both are the same value.
        source.punkVal->AddRef();
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}
} // namespace

// The new value is built apart and stored only after the destination is cleared, so both may be
// the same variable and a failed conversion leaves the destination as it was. The destination must
// be initialised, since VariantClear reads its type. The locale is ignored: numbers, dates and
// words have one fixed form.
HRESULT VariantChangeTypeEx(VARIANT* destination, const VARIANT* source, LCID, USHORT flags, VARTYPE vt)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // A target such as VT_DECIMAL or a plain VT_VARIANT is reported as a bad type here, not as a
    // mismatch.
    if (!IsKnownVariantType(source->vt) || !IsKnownVariantType(vt))
        return DISP_E_BADVARTYPE;
    if (source->vt == vt && destination == source)
        return S_OK;
    if (source->vt == vt)
        return VariantCopy(destination, source);
    // Arrays and references convert only to their own type.
    if ((source->vt | vt) & (VT_ARRAY | VT_BYREF))
        return DISP_E_TYPEMISMATCH;
    VARIANT result;
    HRESULT hr = Convert(*source, flags, vt, result);
    if (FAILED(hr))
    {
        VariantClear(&result);
        return hr;
    }
    hr = VariantClear(destination);
    if (FAILED(hr))
    {
        // Clearing fails, for instance, when the destination holds an unknown type word. The
        // converted string or reference would leak if it were not released here.
        VariantClear(&result);
        return hr;
    }
    *destination = result;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(destination, source, LOCALE_SYSTEM_DEFAULT, flags, vt);
}
