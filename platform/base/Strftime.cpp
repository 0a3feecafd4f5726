// strftime of the Windows C runtime in the "C" locale. Written out by hand so that neither
// the process locale nor the host library's own conversions can change a rendered time.
#include "platform/base/Strftime.h"

#include "platform/base/TimeZone.h"

#include <cstring>

namespace
{
const char* const kDayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// A number with at least `width` digits, zero-padded; the "#" flag drops the padding.
void PutNumber(std::string& out, long long value, int width, bool noPadding)
{
    if (value < 0)
    {
        out += '-';
        value = -value;
    }
    char digits[24];
    int n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (!noPadding)
    {
        for (int i = n; i < width; ++i)
            out += '0';
    }
    while (n > 0)
        out += digits[--n];
}

bool Expand(std::string& out, const char* format, const struct tm& t);

// Runs one conversion letter. Returns false when the time's fields cannot be named.
bool Convert(std::string& out, char letter, bool alternate, const struct tm& t)
{
    const bool dayOk = t.tm_wday >= 0 && t.tm_wday <= 6;
    const bool monthOk = t.tm_mon >= 0 && t.tm_mon <= 11;
    const long long year = static_cast<long long>(t.tm_year) + 1900;
    switch (letter)
    {
    case 'a':
        if (!dayOk)
            return false;
        out += kDayShort[t.tm_wday];
        return true;
    case 'A':
        if (!dayOk)
            return false;
        out += kDayLong[t.tm_wday];
        return true;
    case 'b':
        if (!monthOk)
            return false;
        out += kMonthShort[t.tm_mon];
        return true;
    case 'B':
        if (!monthOk)
            return false;
        out += kMonthLong[t.tm_mon];
        return true;
    case 'c':
        // The long form is the "C" locale's long date picture (two-digit day) and its time.
        return Expand(out, alternate ? "%A, %B %d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S", t);
    case 'x':
        return Expand(out, alternate ? "%A, %B %d, %Y" : "%m/%d/%y", t);
    case 'X':
        return Expand(out, "%H:%M:%S", t);
    case 'd':
        PutNumber(out, t.tm_mday, 2, alternate);
        return true;
    case 'H':
        PutNumber(out, t.tm_hour, 2, alternate);
        return true;
    case 'I': {
        int hour = t.tm_hour % 12;
        if (hour < 0)
            hour += 12;
        PutNumber(out, hour == 0 ? 12 : hour, 2, alternate);
        return true;
    }
    case 'j':
        PutNumber(out, static_cast<long long>(t.tm_yday) + 1, 3, alternate);
        return true;
    case 'm':
        PutNumber(out, static_cast<long long>(t.tm_mon) + 1, 2, alternate);
        return true;
    case 'M':
        PutNumber(out, t.tm_min, 2, alternate);
        return true;
    case 'S':
        PutNumber(out, t.tm_sec, 2, alternate);
        return true;
    case 'p':
        out += t.tm_hour < 12 ? "AM" : "PM";
        return true;
    case 'U':
        // Weeks start on Sunday; days before the first Sunday are in week 0.
        if (!dayOk)
            return false;
        PutNumber(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, alternate);
        return true;
    case 'W':
        // Weeks start on Monday.
        if (!dayOk)
            return false;
        PutNumber(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alternate);
        return true;
    case 'w':
        PutNumber(out, t.tm_wday, 1, alternate);
        return true;
    case 'y':
        PutNumber(out, (year % 100 + 100) % 100, 2, alternate);
        return true;
    case 'Y':
        PutNumber(out, year, 4, alternate);
        return true;
    case 'z':
    case 'Z':
        out += ConfiguredZoneName(t.tm_isdst > 0);
        return true;
    case '%':
        out += '%';
        return true;
    default:
        // Not a conversion: copied as written (see the header).
        out += '%';
        if (alternate)
            out += '#';
        out += letter;
        return true;
    }
}

bool Expand(std::string& out, const char* format, const struct tm& t)
{
    for (const char* p = format; *p != '\0'; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        const char* start = p;
        bool alternate = false;
        if (p[1] == '#')
        {
            alternate = true;
            ++p;
        }
        if (p[1] == '\0')
        {
            // A "%" (or "%#") that ends the format.
            out.append(start, static_cast<std::size_t>(p - start) + 1);
            break;
        }
        ++p;
        if (!Convert(out, *p, alternate, t))
            return false;
    }
    return true;
}
} // namespace

bool StrftimeToString(std::string& out, const char* format, const struct tm& time)
{
    out.clear();
    if (!format)
        return false;
    if (!Expand(out, format, time))
    {
        out.clear();
        return false;
    }
    return true;
}

std::size_t Strftime(char* buffer, std::size_t size, const char* format, const struct tm* time)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    if (!format || !time)
        return 0;
    std::string text;
    if (!StrftimeToString(text, format, *time) || text.size() + 1 > size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.size();
}
