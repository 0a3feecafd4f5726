// Durations by the regional time separator.
#include "korvo/util/LocaleTimeSpan.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Strftime.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

namespace
{
constexpr std::size_t kFormatBuffer = 1024;
} // namespace

CString CLocaleTimeSpan::Format(const char* format, BOOL allHours) const
{
    if (!format)
        return CString();
    const LONGLONG span = GetTimeSpan();
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    const unsigned long long d = span < 0 ? 0ULL - static_cast<unsigned long long>(span) : span;
    unsigned long long hours = d / 3600;
    // 90000 seconds show as hour 1 here, and as 25 with allHours.
    if (!allHours)
        hours %= 24;
    // Only reachable with allHours; tm_hour is an int and could not hold the value.
    if (hours > INT_MAX)
        return CString();
    struct tm fields
    {};
    fields.tm_sec = static_cast<int>(d % 60);
    fields.tm_min = static_cast<int>(d / 60 % 60);
    fields.tm_hour = static_cast<int>(hours);
    char buffer[kFormatBuffer];
    const std::size_t length = Strftime(buffer, sizeof buffer, format, &fields);
    if (length == 0)
        return CString();
    CString text(buffer, static_cast<int>(length));
    return span < 0 ? "-" + text : text;
}

CString CLocaleTimeSpan::FormatTime(BOOL minutes, BOOL seconds, BOOL allHours) const
{
    CString separator = GetLocaleFormats().timeSeparator;
    // The separator becomes part of a strftime format, where a single '%' would start a field.
    separator.Replace("%", "%%");
    CString format = "%H";
    if (minutes)
    {
        format += separator + "%M";
        if (seconds)
            format += separator + "%S";
    }
    return Format(format, allHours);
}

CString CLocaleTimeSpan::FormatDays() const
{
    return FormatString("%lld", static_cast<long long>(GetTimeSpan() / 86400));
}

CString CLocaleTimeSpan::FormatSpan(BOOL days, BOOL minutes, BOOL seconds, BOOL allHours) const
{
    CString out;
    if (days)
        out = FormatDays() + "-";
    // With days, allHours should be clear, or the days are counted again in the hours: 90061
    // seconds give "1-01:01:01" in full.
    return out + FormatTime(minutes, seconds, allHours);
}

BOOL CLocaleTimeSpan::ParseSpan(const char* text, BOOL days, BOOL minutes, BOOL seconds, BOOL fromRight)
{
    long long n[4] = {0, 0, 0, 0};
    const int places = days ? 4 : 3;
    const int count = ReadNumbers(text, places, n);
    if (count < 1)
        return FALSE;
    if (fromRight)
    {
        // Fields not asked for keep their place: with days and minutes but no seconds, "3:30" has
        // used 3 and becomes 0, 3, 30, 0. Without fromRight it would be 3 days and 30 hours.
        const int used = count + (minutes ? 0 : 1) + (seconds ? 0 : 1);
        if (used < places)
        {
            std::copy_backward(n, n + used, n + places);
            std::fill(n, n + (places - used), 0);
        }
    }
    long long dayCount = 0;
    long long hour;
    long long minute;
    long long second;
    if (days)
    {
        dayCount = n[0];
        hour = n[1];
        minute = n[2];
        second = n[3];
    }
    else
    {
        hour = n[0];
        minute = n[1];
        second = n[2];
    }
    // Drops a number typed for a field that was not asked for.
    if (!minutes)
        minute = 0;
    if (!seconds)
        second = 0;
    // The fields have no upper limits of their own, so 90 minutes simply add up to an hour and a
    // half. Each number is at most UINT_MAX, so the sum fits 64 bits and can be checked
    // afterwards.
    const long long total = ((dayCount * 24 + hour) * 60 + minute) * 60 + second;
    if (total > INT_MAX)
        return FALSE;
    *this = CLocaleTimeSpan(total);
    return TRUE;
}
