// Formatting and parsing of points in time by the regional formats.
#include "korvo/util/LocaleTime.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Clock.h"
#include "platform/base/Strftime.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

namespace
{
ThreadTimeCache* OwnThreadTimeCache()
{
    thread_local ThreadTimeCache cache;
    return &cache;
}

// Never null, since the setter stores the default in its place, so GetThreadTimeCache can call it
// unchecked.
std::atomic<ThreadTimeCacheSource> g_cacheSource{&OwnThreadTimeCache};

// The output of a time format holds at most this many characters and its terminating zero.
constexpr std::size_t kFormatBuffer = 1024;


// Moves the first `used` of `places` numbers to the end, clearing the places in front.
void AlignRight(long long* numbers, int places, int used)
{
    if (used >= places)
        return;
    // The ranges overlap and the target lies higher, so the copy runs from the last number down.
    // "9:30" without seconds has used 3, and the six places become 0, 0, 0, 9, 30, 0.
    std::copy_backward(numbers, numbers + used, numbers + places);
    std::fill(numbers, numbers + (places - used), 0);
}
} // namespace

void SetThreadTimeCacheSource(ThreadTimeCacheSource source)
{
    g_cacheSource.store(source ? source : &OwnThreadTimeCache);
}

ThreadTimeCache* GetThreadTimeCache()
{
    return g_cacheSource.load()();
}

struct tm* CLocaleTime::GetLocalTm(struct tm* out) const
{
    ThreadTimeCache* cache = GetThreadTimeCache();
    if (!cache)
        return CTime::GetLocalTm(out);
    // Fetched before the conversion: if the zone is replaced in between, the entry carries the
    // older one and the next call converts again.
    auto zone = GetConfiguredZone();
    // The valid flag is needed because 0, the initial lastTime, is also a real time. The cache's
    // shared pointer keeps its zone alive, so a new zone cannot reuse the address and pass for the
    // old one.
    if (!cache->valid || cache->lastTime != GetTime() || cache->zone != zone)
    {
        // Converted into a local first, so that a failure leaves the cached entry whole.
        struct tm fields;
        if (!CTime::GetLocalTm(&fields))
            return nullptr;
        cache->localTm = fields;
        cache->lastTime = GetTime();
        cache->zone = std::move(zone);
        cache->valid = true;
    }
    if (!out)
        return &cache->localTm;
    *out = cache->localTm;
    return out;
}

CLocaleTime CLocaleTime::GetCurrentTime(int* milliseconds)
{
    // One reading of the clock for both parts: the local fields would be ambiguous in the
    // hour that repeats when daylight saving ends.
    const LONGLONG now = GetClock().CalendarMilliseconds();
    LONGLONG seconds = now / 1000;
    // Division rounds toward zero, so a negative remainder takes one second off: -1 ms gives
    // second -1 and 999 ms.
    if (now % 1000 < 0)
        --seconds;
    if (milliseconds)
        *milliseconds = static_cast<int>(now - seconds * 1000);
    return CLocaleTime(seconds);
}

CString CLocaleTime::Format(const char* format) const
{
    struct tm fields;
    if (!format || !GetLocalTm(&fields))
        return CString();
    char buffer[kFormatBuffer];
    const std::size_t length = Strftime(buffer, sizeof buffer, format, &fields);
    return length == 0 ? CString() : CString(buffer, static_cast<int>(length));
}

CString CLocaleTime::FormatTime(BOOL minutes, BOOL seconds, BOOL twelveHour, BOOL followWindows) const
{
    const LocaleFormats& f = GetLocaleFormats();
    const bool twelve = followWindows ? f.clockMode == 0 : twelveHour != FALSE;
    // Seconds count only together with minutes; without them the hour-only format is taken.
    const int k = !minutes ? 0 : !seconds ? 1 : 2;
    return Format(twelve ? f.formats12[k] : f.formats24[k]);
}

CString CLocaleTime::FormatLocaleTime() const
{
    return Format(GetLocaleFormats().timeFormat);
}

CString CLocaleTime::FormatDayMonth() const
{
    return Format(GetLocaleFormats().dayMonthFormat);
}

CString CLocaleTime::FormatShortDate() const
{
    return Format(GetLocaleFormats().shortDateFormat);
}

CString CLocaleTime::FormatLongDate() const
{
    return Format(GetLocaleFormats().longDateFormat);
}

CString CLocaleTime::FormatDate() const
{
    return Format(GetLocaleFormats().dateFormat);
}

CString CLocaleTime::FormatDateTime(BOOL date, BOOL minutes, BOOL seconds) const
{
    CString out;
    if (date)
        out = FormatDate() + " ";
    // Both flags FALSE give 24 hours whatever the regional clock; ParseDateTime reads digits only
    // and would lose an AM or PM mark.
    return out + FormatTime(minutes, seconds, FALSE, FALSE);
}

BOOL CLocaleTime::ParseDateTime(const char* text, BOOL date, BOOL minutes, BOOL seconds, BOOL fromRight)
{
    long long n[6] = {0, 0, 0, 0, 0, 0};
    long long year = 1970;
    long long month = 1;
    long long day = 1;
    long long hour;
    long long minute;
    long long second;
    SYSTEMTIME today;
    GetLocalTime(&today);
    // When filling from the right, minutes or seconds not asked for still take up a place, so that
    // a lone number with both left out lands on the hour.
    const int missing = (minutes ? 0 : 1) + (seconds ? 0 : 1);
    if (date)
    {
        const int count = ReadNumbers(text, 6, n);
        if (count < 1)
            return FALSE;
        const int* order = GetLocaleFormats().dateFieldOrder;
        if (!fromRight)
        {
            // Two numbers are month and year, one is the year alone, and what is left out stays 1.
            // With the month before the year, "5.2024" is 1 May 2024 at midnight, as the time
            // places are still 0.
            int next = 0;
            for (int k = 0; k < 3; ++k)
            {
                if (order[k] == dateFieldDay && count >= 3)
                    day = n[next++];
                else if (order[k] == dateFieldMonth && count >= 2)
                    month = n[next++];
                else if (order[k] == dateFieldYear)
                    year = n[next++];
            }
        }
        else
        {
            year = today.wYear;
            month = today.wMonth;
            day = today.wDay;
            const int used = count + missing;
            AlignRight(n, 6, used);
            if (used > 3)
            {
                // The first filled place. "14 9:30" without seconds has used 4, so the day is
                // n[2]; a fifth place adds the month, a sixth the year. Surplus numbers can raise
                // used to 8, hence the lower bound of 0.
                int next = std::max(0, 6 - used);
                for (int k = 0; k < 3; ++k)
                {
                    if (order[k] == dateFieldDay)
                        day = n[next++];
                    else if (order[k] == dateFieldMonth && used > 4)
                        month = n[next++];
                    else if (order[k] == dateFieldYear && used >= 6)
                        year = n[next++];
                }
            }
        }
        hour = n[3];
        minute = n[4];
        second = n[5];
    }
    else
    {
        const int count = ReadNumbers(text, 3, n);
        if (count < 1)
            return FALSE;
        year = today.wYear;
        month = today.wMonth;
        day = today.wDay;
        // With minutes and seconds asked for, "45" is 45 seconds when filled from the right and 45
        // hours otherwise.
        if (fromRight)
            AlignRight(n, 3, count + missing);
        hour = n[0];
        minute = n[1];
        second = n[2];
    }

    if (year < 1970)
    {
        year += year < 70 ? 2000 : 1900;
        if (year < 1970)
            return FALSE;
    }
    if (year > 2038 || month < 1 || month > 12 || day < 1 || day > 31)
        return FALSE;
    if (!minutes)
        minute = 0;
    if (!seconds)
        second = 0;

    // Hours, minutes and seconds beyond their ranges carry into the days, as mktime does;
    // carried here in 64 bits so that no field overflows.
    const long long total = hour * 3600 + minute * 60 + second;
    // 25:61:00 is 93660 seconds: one day and 7260 seconds, or 02:01:00 the next day. 40000 days
    // are over 109 years, past 2038 from every accepted year, so the limit refuses no valid time
    // and keeps the cast to int below in range.
    const long long extraDays = total / 86400;
    if (extraDays > 40000)
        return FALSE;
    const long long rest = total % 86400;
    // The day may run past the end of its month here, which the constructor must normalise as
    // mktime does; -1 leaves open whether daylight saving applies.
    const CTime value(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day + extraDays),
                      static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60), -1);
    LONGLONG t = value.GetTime();
    if (t > INT_MAX)
        return FALSE;
    if (t < 0)
        t = 0;
    *this = CLocaleTime(t);
    return TRUE;
}

int ReadNumbers(const char* text, int count, long long* out)
{
    std::string digits(text ? text : "");
    for (char& c : digits)
    {
        // A sign becomes a blank too, so "-5" reads as 5 and no result is negative.
        if (c < '0' || c > '9')
            c = ' ';
    }
    int found = 0;
    std::size_t i = 0;
    while (found < count)
    {
        while (i < digits.size() && digits[i] == ' ')
            ++i;
        if (i == digits.size())
            break;
        long long value = 0;
        while (i < digits.size() && digits[i] != ' ')
        {
            // Limited at every digit, so that a digit string of whatever length cannot overflow
            // the 64 bits.
            value = std::min<long long>(value * 10 + (digits[i] - '0'), UINT_MAX);
            ++i;
        }
        // Places past the last number found are not written; callers that use them must zero the
        // array first.
        out[found++] = value;
    }
    return found;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11)
        return 0;
    // Months count from 0, so 1 is February: 29 days in 2000, 28 in 1900.
    if (month == 1 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month];
}
