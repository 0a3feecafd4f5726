// Time zones: calendar arithmetic on the proleptic Gregorian calendar, the runtime library's
// zone algorithms (with their 32-bit edges) and their 64-bit forms, the configured zone, and
// the reader of the tz database's files and rules.
//
// The runtime's own formulas count leap years as every fourth year; that is exact between
// 1901 and 2099, which covers its 32-bit range, so the exact calendar below gives the same
// results there and stays right beyond it.
#include "platform/base/TimeZone.h"

#include "platform/base/Clock.h"
#include "platform/base/String.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace
{
constexpr LONGLONG kSecondsPerDay = 86400;
constexpr int kMillisecondsPerDay = 86400000;
// The runtime converts by hand within three days of either end of its 32-bit range.
constexpr LONGLONG kLowEdge = 3 * kSecondsPerDay + 1;          // 259201
constexpr LONGLONG kHighEdge = INT32_MAX - 3 * kSecondsPerDay; // 2147224447

// Days of a common year before the month at index 0 to 11; MakeTimeWith adds the leap day itself
// for months after February.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Rounds toward minus infinity where the language's division rounds toward zero. Times before 1970
// depend on it: second -1 belongs to day -1, while plain division would put it on day 0.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b)
{
    LONGLONG q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// For a positive `b` the result lies in 0 to b - 1, also for negative `a`: -1 modulo 86400 is
// 86399, the last second of the day before.
LONGLONG FloorMod(LONGLONG a, LONGLONG b)
{
    return a - FloorDiv(a, b) * b;
}

bool IsLeapYear(LONGLONG year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(LONGLONG year, int month) // month 1..12
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date (month 1..12).
LONGLONG DaysFromCivil(LONGLONG year, int month, LONGLONG day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day is the last day of its year. No month after it then needs a leap correction.
    year -= month <= 2 ? 1 : 0;
    const LONGLONG era = FloorDiv(year, 400);
    const LONGLONG yearOfEra = year - era * 400;
    // The term with 153 yields the days before a month counted from March: 0 for March, 306 for
    // January. `day` is simply added, so a value outside the month runs on into the neighbouring
    // months.
    const LONGLONG dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const LONGLONG dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the year is 1969, era 4, year of era 369, day of year 306 and day of era
    // 135080; 584388 + 135080 - 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate
{
    LONGLONG year;
    int month; // 1..12
    int day;   // 1..31
};

// The inverse of DaysFromCivil, with the same eras and years starting in March. Changing a
// constant in one means changing it in the other.
CivilDate CivilFromDays(LONGLONG days)
{
    days += 719468;
    const LONGLONG era = FloorDiv(days, 146097);
    const LONGLONG dayOfEra = days - era * 146097;
    // The divisions remove the leap days passed so far, so that 365 divides evenly into years. Day
    // 0 has day of era 135080: (135080 - 92 + 3 - 0) / 365 is 369, which leads back to 1970.
    const LONGLONG yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const LONGLONG dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const LONGLONG mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so the calendar year is one higher
    // for them.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Breaks seconds since 1970 down as universal time; the caller has checked the range.
void BreakDown(LONGLONG seconds, struct tm& out)
{
    // Floor division keeps `rest` within 0 to 86399 for negative times as well: -1 becomes day -1
    // with 86399 seconds left, 1969-12-31 23:59:59.
    const LONGLONG days = FloorDiv(seconds, kSecondsPerDay);
    const LONGLONG rest = seconds - days * kSecondsPerDay;
    const CivilDate date = CivilFromDays(days);
    // Clears fields of struct tm that are not set below, since the platform may have more than the
    // standard ones.
    out = {};
    out.tm_sec = static_cast<int>(rest % 60);
    out.tm_min = static_cast<int>(rest / 60 % 60);
    out.tm_hour = static_cast<int>(rest / 3600);
    out.tm_mday = date.day;
    out.tm_mon = date.month - 1;
    out.tm_year = static_cast<int>(date.year - 1900);
    out.tm_wday = static_cast<int>(FloorMod(days + 4, 7)); // 1970-01-01 was a Thursday
    out.tm_yday = static_cast<int>(days - DaysFromCivil(date.year, 1, 1));
    // Universal time has no daylight saving; the local conversions overwrite this with their own
    // answer.
    out.tm_isdst = 0;
}

bool InRange64(LONGLONG seconds)
{
    return seconds >= kMinTime64 && seconds <= kMaxTime64;
}

bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
           a.wMilliseconds == b.wMilliseconds;
}

bool SameDates(const DaylightDates& a, const DaylightDates& b)
{
    // Two invalid sets count as equal whatever their dates hold, because ComputeTransitions then
    // uses its default rule and does not read them.
    if (a.valid != b.valid)
        return false;
    return !a.valid || (SameDate(a.daylightDate, b.daylightDate) && SameDate(a.standardDate, b.standardDate));
}

// The day of the year and millisecond of a transition date in the given year (since 1900).
bool EvaluateDate(const SYSTEMTIME& date, int tmYear, DaylightCache::Transition& out)
{
    // The checks come before `out` is written, so a refused date leaves the transition as it was.
    if (date.wMonth < 1 || date.wMonth > 12 || date.wHour > 23 || date.wMinute > 59 || date.wSecond > 59 ||
        date.wMilliseconds > 999)
        return false;
    const LONGLONG year = static_cast<LONGLONG>(tmYear) + 1900;
    const int month = date.wMonth;
    const LONGLONG firstOfYear = DaysFromCivil(year, 1, 1);
    int monthDay;
    // A nonzero wYear marks a fixed day of the month. The year itself is not compared with tmYear,
    // so the day applies in whichever year is asked about.
    if (date.wYear != 0)
    {
        if (date.wDay < 1 || date.wDay > 31)
            return false;
        monthDay = date.wDay;
    }
    else
    {
        // With wYear 0 the date is relative: wDay is the week from 1 to 5, 5 meaning the last, and
        // wDayOfWeek counts from Sunday as 0.
        if (date.wDay < 1 || date.wDay > 5 || date.wDayOfWeek > 6)
            return false;
        const LONGLONG firstOfMonth = DaysFromCivil(year, month, 1);
        const int firstWeekday = static_cast<int>(FloorMod(firstOfMonth + 4, 7));
        // Finds the first such weekday, then adds whole weeks. For the second Sunday of March
        // 2024, the 1st is a Friday (5): 1 + (0 - 5 + 7) % 7 is 3, and one more week gives the
        // 10th. The 7 added keeps the remainder from going negative.
        monthDay = 1 + (date.wDayOfWeek - firstWeekday + 7) % 7 + 7 * (date.wDay - 1);
        // The largest value is 35 and no month is shorter than 28 days, so a single step back is
        // enough. The last Sunday of February 2023 comes out as 33, then 26.
        if (monthDay > DaysInMonth(year, month))
            monthDay -= 7; // "the last" in a month with only four of that weekday
    }
    out.year = tmYear;
    // Counted from 0 like tm_yday, with which IsInDaylightSaving compares it.
    out.yearDay = static_cast<int>(DaysFromCivil(year, month, monthDay) - firstOfYear);
    out.millisecond = ((date.wHour * 60 + date.wMinute) * 60 + date.wSecond) * 1000 + date.wMilliseconds;
    return true;
}

// Fills the cache for one year and stores the bias and dates it was computed from, which
// IsInDaylightSaving compares to decide whether the entry still holds.
void ComputeTransitions(int tmYear, LONG bias, const DaylightDates& dates, DaylightCache& cache)
{
    cache.bias = bias;
    cache.dates = dates;
    cache.usable = true;
    if (dates.valid)
    {
        // The second date is not evaluated when the first fails, so `end` may hold older values;
        // readers must test `usable` first.
        cache.usable = EvaluateDate(dates.daylightDate, tmYear, cache.start) &&
                       EvaluateDate(dates.standardDate, tmYear, cache.end);
    }
    else
    {
        // The default rule when there are no valid dates: first Sunday of April to last Sunday of
        // October, both at 02:00. wYear and wDayOfWeek stay 0, which selects the relative form and
        // Sunday.
        SYSTEMTIME start{};
        start.wMonth = 4;
        start.wDay = 1;
        start.wHour = 2;
        SYSTEMTIME end{};
        end.wMonth = 10;
        end.wDay = 5;
        end.wHour = 2;
        EvaluateDate(start, tmYear, cache.start);
        EvaluateDate(end, tmYear, cache.end);
    }
    // The year is recorded even when the dates are unusable, so the failure is cached too and not
    // worked out again for the next time in the same year.
    cache.start.year = cache.end.year = tmYear;
    // The end is given in daylight time; the question is asked in standard time. A moved end
    // that leaves its day carries into the neighbouring day.
    LONGLONG endMs = cache.end.millisecond + static_cast<LONGLONG>(bias) * 1000;
    // With a bias of -3600, an end at 02:00 becomes 01:00 of the same day. An end at 00:30 gives
    // -1800000 ms, which carries -1 day and leaves 84600000 ms, 23:30 of the day before.
    const LONGLONG dayCarry = FloorDiv(endMs, kMillisecondsPerDay);
    cache.end.yearDay += static_cast<int>(dayCarry);
    cache.end.millisecond = static_cast<int>(endMs - dayCarry * kMillisecondsPerDay);
}

// The offset (and bias) subtracted from universal fields by hand, as the runtime does near
// the ends of its range: each field carries into the next; a day before 1 January falls on
// the last days of 1969.
void SubtractByHand(struct tm& t, LONGLONG shift)
{
    // `shift` is positive west of Greenwich and may be negative. Taking 18000 from 1970-01-01
    // 00:00:00 gives -300 minutes, then -5 hours, so hour 19 and a carry of -1 day.
    LONGLONG carry = t.tm_sec - shift;
    t.tm_sec = static_cast<int>(FloorMod(carry, 60));
    carry = FloorDiv(carry, 60) + t.tm_min;
    t.tm_min = static_cast<int>(FloorMod(carry, 60));
    carry = FloorDiv(carry, 60) + t.tm_hour;
    t.tm_hour = static_cast<int>(FloorMod(carry, 24));
    carry = FloorDiv(carry, 24);
    if (carry == 0)
        return;
    t.tm_wday = static_cast<int>(FloorMod(t.tm_wday + carry, 7));
    t.tm_mday += static_cast<int>(carry);
    t.tm_yday += static_cast<int>(carry);
    // January 1st becomes December 31st with tm_yday 364. No carry past the end of a month is
    // needed, because LocalTimeWith passes just the first days of January 1970 or days 16 to 19 of
    // January 2038.
    if (t.tm_mday < 1)
    {
        t.tm_mday += 31;
        t.tm_yday += 365;
        t.tm_mon = 11;
        t.tm_year -= 1;
    }
}

bool FitsLong(LONGLONG v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Guards the pointer below, not the zone it refers to. A published zone is const and is replaced
// as a whole, so readers can use it after releasing the lock.
std::mutex g_zoneMutex;
std::shared_ptr<const TimeZone> g_configuredZone = std::make_shared<const TimeZone>();

// One cache per thread, so conversions may update it without a lock. A change of the configured
// zone needs no reset here, as the stored year, bias and dates are compared on each use.
DaylightCache& ThreadCache()
{
    thread_local DaylightCache cache;
    return cache;
}
} // namespace

BOOL IsInDaylightSaving(const struct tm& time, int daylight, LONG daylightBias, const DaylightDates& dates,
                        DaylightCache& cache)
{
    // `time` must hold standard time, before any daylight shift; tm_year, tm_yday and the time of
    // day are what is read.
    if (!daylight)
        return FALSE;
    if (cache.start.year != time.tm_year || cache.end.year != time.tm_year || cache.bias != daylightBias ||
        !SameDates(cache.dates, dates))
        ComputeTransitions(time.tm_year, daylightBias, dates, cache);
    if (!cache.usable)
        return FALSE;

    const int day = time.tm_yday;
    // Start before end is the northern pattern, with daylight time inside the interval. Otherwise
    // it spans the new year, as in the south, and the interval between end and start is standard
    // time.
    if (cache.start.yearDay < cache.end.yearDay)
    {
        if (day < cache.start.yearDay || day > cache.end.yearDay)
            return FALSE;
        if (day > cache.start.yearDay && day < cache.end.yearDay)
            return TRUE;
    }
    else
    {
        if (day < cache.end.yearDay || day > cache.start.yearDay)
            return TRUE;
        if (day > cache.end.yearDay && day < cache.start.yearDay)
            return FALSE;
    }
    // Reached on a transition day alone; the other days were settled by their number.
    const LONGLONG ms = ((static_cast<LONGLONG>(time.tm_hour) * 60 + time.tm_min) * 60 + time.tm_sec) * 1000;
    // The start instant already counts as daylight time and the end instant no longer does: with a
    // start at 02:00, 01:59:59 is standard and 02:00:00 is daylight.
    if (day == cache.start.yearDay)
        return ms >= cache.start.millisecond ? TRUE : FALSE;
    return ms < cache.end.millisecond ? TRUE : FALSE;
}

bool LocalTimeWith(LONGLONG t, const ZoneParameters& zone, const DaylightDates& dates, DaylightCache& cache,
                   struct tm& out)
{
    // The 32-bit form takes 0 to INT32_MAX and leaves `out` untouched outside it.
    if (t < 0 || t > INT32_MAX)
        return false;
    if (t >= kLowEdge && t < kHighEdge)
    {
        // `offset` is the number of seconds to add to local time to get universal time, so it is
        // subtracted here: 18000 for a zone five hours west.
        BreakDown(t - zone.offset, out);
        if (!zone.daylight)
        {
            // -1 tells a zone without daylight saving apart from one that is currently on standard
            // time, which reports 0.
            out.tm_isdst = -1;
        }
        else if (IsInDaylightSaving(out, zone.daylight, zone.daylightBias, dates, cache))
        {
            // Broken down again from the seconds rather than adjusting the hour, so a shift past
            // midnight also corrects the date. The bias is normally negative, and subtracting
            // -3600 moves the clock an hour ahead.
            BreakDown(t - zone.offset - zone.daylightBias, out);
            out.tm_isdst = 1;
        }
        else
        {
            out.tm_isdst = 0;
        }
        return true;
    }
    BreakDown(t, out);
    // Near the edges the daylight question is asked of the universal fields, before the offset is
    // taken off, unlike in the middle of the range.
    const bool inDaylight =
        zone.daylight && IsInDaylightSaving(out, zone.daylight, zone.daylightBias, dates, cache);
    SubtractByHand(out, static_cast<LONGLONG>(zone.offset) + (inDaylight ? zone.daylightBias : 0));
    out.tm_isdst = !zone.daylight ? -1 : inDaylight ? 1 : 0;
    return true;
}

LONGLONG MakeTimeWith(const struct tm& fields, const ZoneParameters& zone, const DaylightDates& dates,
                      DaylightCache& cache)
{
    LONGLONG year = fields.tm_year;
    // Years 1969 to 2039 are let through, one more at each end than the range holds, because the
    // offset or carried fields can still bring the time inside. The final checks decide.
    if (year < 69 || year > 139)
        return -1;
    int month = fields.tm_mon;
    if (month < 0 || month > 11)
    {
        // Division truncates toward zero, so a negative remainder needs one more step: month 13
        // becomes February of the next year, month -1 becomes 11 with the year lowered by one.
        year += month / 12;
        month %= 12;
        if (month < 0)
        {
            month += 12;
            --year;
        }
        if (year < 69 || year > 139)
            return -1;
    }
    // The runtime's leap rule (every fourth year) is exact within these years.
    LONGLONG value = (year - 70) * 365 + ((year - 1) >> 2) - 17 + kDaysBeforeMonth[month] +
                     ((year & 3) == 0 && month > 1 ? 1 : 0) - 1;
    // Every step is checked as the runtime's 32-bit arithmetic would overflow.
    if (!FitsLong(value += fields.tm_mday) || !FitsLong(value *= 24) || !FitsLong(value += fields.tm_hour) ||
        !FitsLong(value *= 60) || !FitsLong(value += fields.tm_min) || !FitsLong(value *= 60) ||
        !FitsLong(value += fields.tm_sec) || !FitsLong(value += zone.offset))
        return -1;
    if (zone.daylight)
    {
        // A positive tm_isdst is taken at its word, even in winter; in a zone without daylight
        // saving the flag has no effect.
        bool addBias = fields.tm_isdst > 0;
        if (fields.tm_isdst < 0)
        {
            struct tm local;
            // The fields are first read as standard time, and that instant is asked whether it is
            // daylight time. Noon on 1 July with offset 18000 and bias -3600 gives 17:00
            // universal, found to be daylight, so the result becomes 16:00.
            addBias = LocalTimeWith(value, zone, dates, cache, local) && local.tm_isdst > 0;
        }
        if (addBias && !FitsLong(value += zone.daylightBias))
            return -1;
    }
    // A negative sum lies before 1970 and is reported by the same -1 as the other failures.
    return value < 0 ? -1 : value;
}

bool LocalTime64With(LONGLONG t, const ZoneParameters& zone, const DaylightDates& dates, DaylightCache& cache,
                     struct tm& out)
{
    // Far outside the range: refused before the subtraction could overflow.
    constexpr LONGLONG kMargin = 1LL << 32;
    if (t < kMinTime64 - kMargin || t > kMaxTime64 + kMargin)
        return false;
    // The range applies to the local time, not to `t`: an instant slightly outside it is accepted
    // when its local fields fall within the years allowed.
    LONGLONG local = t - zone.offset;
    if (!InRange64(local))
        return false;
    BreakDown(local, out);
    if (!zone.daylight)
    {
        out.tm_isdst = -1;
        return true;
    }
    // Asked of the standard-time fields just broken down, as the transitions are kept in standard
    // time.
    if (!IsInDaylightSaving(out, zone.daylight, zone.daylightBias, dates, cache))
    {
        out.tm_isdst = 0;
        return true;
    }
    local -= zone.daylightBias;
    // The daylight shift can leave the range although the standard time was inside. `out` has been
    // written by then, so its contents count only when the function returns true.
    if (!InRange64(local))
        return false;
    BreakDown(local, out);
    out.tm_isdst = 1;
    return true;
}

std::optional<LONGLONG> MakeTime64With(const struct tm& fields, const ZoneParameters& zone,
                                       const DaylightDates& dates, DaylightCache& cache)
{
    // The wall clock fields are first read as if they were universal time, which settles the
    // carrying of fields and the range; offset and bias follow.
    const auto wall = MakeUniversalTime64(fields);
    if (!wall)
        return std::nullopt;
    // The instant is not checked against the range again. It may pass the limits by the offset,
    // and LocalTime64With accepts it back because its local fields fit.
    LONGLONG value = *wall + zone.offset;
    if (zone.daylight)
    {
        bool addBias = fields.tm_isdst > 0;
        if (fields.tm_isdst < 0)
        {
            struct tm local;
            // In an hour skipped in spring the bias is applied: 02:30 with offset 18000 becomes
            // 06:30 universal, which reads back as 01:30 standard time. In the hour repeated in
            // autumn the standard reading is kept, so the result is the later of the two instants.
            addBias = LocalTime64With(value, zone, dates, cache, local) && local.tm_isdst > 0;
        }
        if (addBias)
            value += zone.daylightBias;
    }
    return value;
}

bool UniversalTime64(LONGLONG t, struct tm& out)
{
    if (!InRange64(t))
        return false;
    BreakDown(t, out);
    return true;
}

std::optional<LONGLONG> MakeUniversalTime64(const struct tm& fields)
{
    // Months outside 0..11 move the year; the other fields simply add up. All of it fits
    // 64 bits for any int fields, and the result is checked against the range at the end.
    const LONGLONG month = fields.tm_mon;
    // Floor division lets negative months work: tm_mon -1 gives the year before and month 12.
    const LONGLONG year = static_cast<LONGLONG>(fields.tm_year) + 1900 + FloorDiv(month, 12);
    const int monthOfYear = static_cast<int>(FloorMod(month, 12)) + 1;
    // Counting from the first of the month lets tm_mday run freely: 0 is the last day of the month
    // before, 32 in January is 1 February.
    const LONGLONG days = DaysFromCivil(year, monthOfYear, 1) + fields.tm_mday - 1;
    const LONGLONG seconds = days * kSecondsPerDay + static_cast<LONGLONG>(fields.tm_hour) * 3600 +
                             fields.tm_min * 60LL + fields.tm_sec;
    if (!InRange64(seconds))
        return std::nullopt;
    return seconds;
}

// ---- The configured zone ----

std::shared_ptr<const TimeZone> GetConfiguredZone()
{
    // The copied pointer keeps its zone alive for the caller even if another thread configures a
    // new one meanwhile.
    std::lock_guard<std::mutex> lock(g_zoneMutex);
    return g_configuredZone;
}

void SetConfiguredZone(const TimeZone& zone)
{
    // The copy is built before the lock is taken, so readers do not wait for its strings to be
    // allocated.
    auto copy = std::make_shared<const TimeZone>(zone);
    std::lock_guard<std::mutex> lock(g_zoneMutex);
    g_configuredZone = std::move(copy);
}

TimeZone ConfigureZoneFromSystem(bool useTimeZone, bool useDayLight)
{
    // The system's zone is returned unchanged while the adjusted copy is installed, so the caller
    // can still see what the system said.
    const TimeZone system = ReadSystemZone();
    TimeZone configured = system;
    if (!useTimeZone)
    {
        // Local time is then universal time; the system's names would mislabel it.
        configured.parameters.offset = 0;
        configured.standardName.clear();
        configured.daylightName.clear();
    }
    if (!useDayLight)
    {
        // With `daylight` 0 the conversions skip the transition dates altogether and report
        // tm_isdst as -1; the dates may therefore stay as they are.
        configured.parameters.daylight = 0;
        configured.parameters.daylightBias = 0;
    }
    SetConfiguredZone(configured);
    return system;
}

bool ConfiguredLocalTime(LONGLONG t, struct tm& out)
{
    // The zone is held for the whole call, since the parameters and dates are passed on by
    // reference.
    const auto zone = GetConfiguredZone();
    return LocalTime64With(t, zone->parameters, zone->dates, ThreadCache(), out);
}

std::optional<LONGLONG> ConfiguredMakeTime(const struct tm& fields)
{
    const auto zone = GetConfiguredZone();
    return MakeTime64With(fields, zone->parameters, zone->dates, ThreadCache());
}

// Returned by value: a reference into the zone could dangle once the local pointer is released.
std::string ConfiguredZoneName(bool daylight)
{
    const auto zone = GetConfiguredZone();
    return daylight ? zone->daylightName : zone->standardName;
}

// ---- The system's zone ----

namespace
{
// A cursor over the text of a zone rule. Successful reads move past what they took; a failed one
// may stop partway, so the caller gives up instead of trying another form. The text is not copied
// and must outlive the reader.
class RuleReader
{
public:
    explicit RuleReader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Returns '\0' at the end, which lets the digit and letter tests below fail there without a
    // bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // A zone name: three or more letters, or anything but '>' between '<' and '>'.
    bool Name(std::string& out)
    {
        const std::size_t start = m_pos;
        if (Take('<'))
        {
            while (!AtEnd() && Peek() != '>')
                ++m_pos;
            // The length counts both brackets, so 3 means at least one character between them. For
            // "<+03>" the position ends at 5 and the name is the 3 characters from index 1. The
            // brackets allow digits and signs, which would otherwise begin the offset.
            if (!Take('>') || m_pos - start < 3)
                return false;
            out.assign(m_text.substr(start + 1, m_pos - start - 2));
            return true;
        }
        while (!AtEnd() && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z')))
            ++m_pos;
        if (m_pos - start < 3)
            return false;
        out.assign(m_text.substr(start, m_pos - start));
        return true;
    }

    bool Number(int& out, int maxValue)
    {
        if (!(Peek() >= '0' && Peek() <= '9'))
            return false;
        long value = 0;
        while (Peek() >= '0' && Peek() <= '9')
        {
            value = value * 10 + (m_text[m_pos++] - '0');
            // Checked after each digit, so a long run of digits is refused before `value` could
            // overflow; `out` is then left alone.
            if (value > maxValue)
                return false;
        }
        out = static_cast<int>(value);
        return true;
    }

    // [+|-]hh[:mm[:ss]] as signed seconds; hours up to 167 as the rules allow.
    bool Clock(LONG& seconds)
    {
        int sign = 1;
        if (Take('-'))
            sign = -1;
        else
            Take('+');
        int hours = 0;
        int minutes = 0;
        int secs = 0;
        if (!Number(hours, 167))
            return false;
        // Minutes and seconds are optional, but a colon must be followed by a valid number.
        if (Take(':') && (!Number(minutes, 59) || (Take(':') && !Number(secs, 59))))
            return false;
        // The sign covers the whole time: "-3:30" is -12600 seconds, not -3 hours plus 30 minutes.
        seconds = sign * (hours * 3600 + minutes * 60 + secs);
        return true;
    }

    // Tells a written daylight offset from the comma or the end of the rule, where the default
    // offset applies.
    bool StartsOffset() const { return (Peek() >= '0' && Peek() <= '9') || Peek() == '+' || Peek() == '-'; }

    // One transition rule. Returns false when it cannot be read at all; `representable` says
    // whether it fits a month-week-day date with a time of day.
    bool Transition(SYSTEMTIME& date, bool& representable)
    {
        date = {};
        representable = false;
        int month = 0;
        int week = 0;
        int weekday = 0;
        bool monthRule = false;
        if (Take('M'))
        {
            // "M3.2.0" is month 3, week 2, Sunday. Number already limits the upper ends; the zero
            // values, which it lets through, are refused here.
            if (!Number(month, 12) || !Take('.') || !Number(week, 5) || !Take('.') || !Number(weekday, 6) ||
                month < 1 || week < 1)
                return false;
            monthRule = true;
        }
        else
        {
            int day = 0;
            // The result is ignored because the letter is optional. Both day-of-year forms are
            // read just to get past them, and `representable` stays false.
            Take('J');
            if (!Number(day, 365))
                return false;
        }
        // A rule without a time changes at 02:00.
        LONG time = 2 * 3600;
        if (Take('/') && !Clock(time))
            return false;
        // The syntax allows negative times and times past 24 hours, but the hour field of a
        // SYSTEMTIME cannot hold them.
        if (monthRule && time >= 0 && time < 86400)
        {
            // wYear stays 0, so EvaluateDate takes this as the relative form, with the week in
            // wDay.
            date.wMonth = static_cast<WORD>(month);
            date.wDay = static_cast<WORD>(week);
            date.wDayOfWeek = static_cast<WORD>(weekday);
            date.wHour = static_cast<WORD>(time / 3600);
            date.wMinute = static_cast<WORD>(time / 60 % 60);
            date.wSecond = static_cast<WORD>(time % 60);
            representable = true;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

TimeZone UniversalZone()
{
    TimeZone zone;
    zone.standardName = "UTC";
    return zone;
}

std::optional<std::vector<BYTE>> ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<BYTE> data;
    constexpr std::size_t kLimit = 1 << 20; // zone files are a few kilobytes
    char buffer[4096];
    // The last, shorter block makes the read fail although bytes arrived; gcount keeps that block,
    // and the next pass ends the loop with 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        data.insert(data.end(), buffer, buffer + in.gcount());
        // Stops at a little over 1 MiB, so a path to something huge or endless does not fill
        // memory.
        if (data.size() > kLimit)
            return std::nullopt;
    }
    return data;
}

std::optional<TimeZone> ZoneFromFile(const std::string& path)
{
    const auto data = ReadSmallFile(path);
    if (!data)
        return std::nullopt;
    return ParseTzif(*data);
}

// Reads four bytes without a bounds check; the callers compare the data's size first.
ULONG BigEndian32(const std::vector<BYTE>& data, std::size_t pos)
{
    return (static_cast<ULONG>(data[pos]) << 24) | (static_cast<ULONG>(data[pos + 1]) << 16) |
           (static_cast<ULONG>(data[pos + 2]) << 8) | data[pos + 3];
}

struct TzifCounts
{
    ULONGLONG isUt, isStd, leap, times, types, chars;
};

// The header takes 44 bytes, with six big-endian counts from byte 20 on, in the order of the
// fields of TzifCounts. Nothing is read before the size is checked.
bool ReadTzifHeader(const std::vector<BYTE>& data, std::size_t pos, TzifCounts& counts)
{
    if (data.size() < pos + 44 || data[pos] != 'T' || data[pos + 1] != 'Z' || data[pos + 2] != 'i' ||
        data[pos + 3] != 'f')
        return false;
    counts = {BigEndian32(data, pos + 20), BigEndian32(data, pos + 24), BigEndian32(data, pos + 28),
              BigEndian32(data, pos + 32), BigEndian32(data, pos + 36), BigEndian32(data, pos + 40)};
    return true;
}

ULONGLONG TzifBodySize(const TzifCounts& c, int timeSize)
{
    // A transition takes its time and a one-byte type index, a type 6 bytes, a leap second its
    // time and 4 bytes. With 2 transitions, 2 types, 8 name characters and 4-byte times, that is
    // 10 + 12 + 8 = 30 bytes. The 64-bit counts keep the sum of 32-bit values from wrapping.
    return c.times * (timeSize + 1) + c.types * 6 + c.chars + c.leap * (timeSize + 4) + c.isStd + c.isUt;
}

// Without a rule: the standard offset in force after the last transition, no daylight saving.
std::optional<TimeZone> ZoneFromTzifBody(const std::vector<BYTE>& data, std::size_t body, const TzifCounts& c,
                                         int timeSize)
{
    if (c.types == 0)
        return std::nullopt;
    // The parts follow each other without padding: times, type indexes, types, names. ParseTzif
    // must have checked that the whole body lies within the data.
    const std::size_t typeIndexes = body + c.times * timeSize;
    const std::size_t types = typeIndexes + c.times;
    const std::size_t chars = types + c.types * 6;
    auto isDaylight = [&](ULONGLONG type) { return data[types + type * 6 + 4] != 0; };
    ULONGLONG chosen = 0;
    bool found = false;
    // Walks back from the last transition to the latest one into standard time. A type index
    // beyond the table is passed over.
    for (ULONGLONG i = c.times; i-- > 0 && !found;)
    {
        const ULONGLONG type = data[typeIndexes + i];
        if (type < c.types && !isDaylight(type))
        {
            chosen = type;
            found = true;
        }
    }
    // Without such a transition the first standard type is taken; if the file lists daylight types
    // alone, type 0 stays chosen.
    for (ULONGLONG type = 0; type < c.types && !found; ++type)
    {
        if (!isDaylight(type))
        {
            chosen = type;
            found = true;
        }
    }
    TimeZone zone;
    const std::size_t entry = types + chosen * 6;
    const auto utOffset = static_cast<LONG>(BigEndian32(data, entry));
    // The file counts seconds east of Greenwich and the zone parameters count west: -18000 in the
    // file becomes 18000.
    zone.parameters.offset = -utOffset;
    // The type holds the index of its name, which ends at a zero byte or at the end of the names,
    // whichever comes first. In "LMT", zero, "EST", zero, index 4 gives "EST".
    for (std::size_t i = chars + data[entry + 5]; i < chars + c.chars && data[i] != 0; ++i)
        zone.standardName += static_cast<char>(data[i]);
    return zone;
}

void CopyName(const std::string& name, char16_t (&field)[32])
{
    std::fill(std::begin(field), std::end(field), u'\0');
    // A name that does not fit the field is left out rather than cut.
    const std::u16string wide = Utf8ToUtf16(name);
    // At most 31 units are copied, so at least one of the zeros written above remains as the
    // terminator.
    if (wide.size() < 32)
        std::copy(wide.begin(), wide.end(), field);
}
} // namespace

std::optional<TimeZone> ParsePosixZone(std::string_view rule)
{
    RuleReader reader(rule);
    TimeZone zone;
    LONG standardOffset = 0;
    // The offset in a rule is positive to the west, the sign that `offset` uses, so it is taken
    // over as it is: "EST5EDT" gives 18000.
    if (!reader.Name(zone.standardName) || !reader.Clock(standardOffset))
        return std::nullopt;
    zone.parameters.offset = standardOffset;
    // A name and an offset alone describe a zone without daylight saving.
    if (reader.AtEnd())
        return zone;
    if (!reader.Name(zone.daylightName))
        return std::nullopt;
    // Daylight time is one hour ahead unless the rule says otherwise: 18000 - 3600 is 14400, which
    // makes the bias -3600.
    LONG daylightOffset = standardOffset - 3600;
    if (reader.StartsOffset() && !reader.Clock(daylightOffset))
        return std::nullopt;
    zone.parameters.daylight = 1;
    zone.parameters.daylightBias = daylightOffset - standardOffset;

    // From here on, a rule that cannot be used leaves the dates invalid.
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    bool startFits = false;
    bool endFits = false;
    // Both dates are taken or neither. With invalid dates daylight saving stays on, and
    // ComputeTransitions applies its default April to October rule.
    if (reader.Take(',') && reader.Transition(start, startFits) && reader.Take(',') &&
        reader.Transition(end, endFits) && reader.AtEnd() && startFits && endFits)
    {
        zone.dates.valid = true;
        zone.dates.daylightDate = start;
        zone.dates.standardDate = end;
    }
    return zone;
}

std::optional<TimeZone> ParseTzif(const std::vector<BYTE>& data)
{
    TzifCounts first;
    if (!ReadTzifHeader(data, 0, first))
        return std::nullopt;
    const ULONGLONG firstSize = TzifBodySize(first, 4);
    // This check covers the reads of the first body as well as the step over it to the second
    // header.
    if (data.size() < 44 + firstSize)
        return std::nullopt;
    // The version byte is zero in the oldest format, which has nothing after the first body. Later
    // versions repeat the data with 8-byte times, and the first block is then used for its size
    // alone.
    if (data[4] < '2')
        return ZoneFromTzifBody(data, 44, first, 4);

    const std::size_t second = 44 + static_cast<std::size_t>(firstSize);
    TzifCounts counts;
    if (!ReadTzifHeader(data, second, counts))
        return std::nullopt;
    const ULONGLONG bodySize = TzifBodySize(counts, 8);
    if (data.size() < second + 44 + bodySize)
        return std::nullopt;
    const std::size_t footer = second + 44 + static_cast<std::size_t>(bodySize);
    // The footer holds a rule between two newlines. It is preferred to the body because it can
    // carry daylight dates, which ZoneFromTzifBody does not supply.
    if (footer < data.size() && data[footer] == '\n')
    {
        std::size_t endOfRule = footer + 1;
        while (endOfRule < data.size() && data[endOfRule] != '\n')
            ++endOfRule;
        // An empty rule, or one without its closing newline, is passed over in favour of the body.
        if (endOfRule < data.size() && endOfRule > footer + 1)
        {
            const std::string_view rule(reinterpret_cast<const char*>(data.data()) + footer + 1,
                                        endOfRule - footer - 1);
            if (auto zone = ParsePosixZone(rule))
                return zone;
        }
    }
    return ZoneFromTzifBody(data, second + 44, counts, 8);
}

TimeZone ReadSystemZone()
{
    const char* tz = std::getenv("TZ");
    // An unset TZ means the machine's own zone, whereas a TZ that is empty or just a colon means
    // universal time.
    if (!tz)
        return ZoneFromFile("/etc/localtime").value_or(UniversalZone());
    std::string_view name(tz);
    if (!name.empty() && name.front() == ':')
        name.remove_prefix(1);
    if (name.empty())
        return UniversalZone();
    if (name.front() == '/')
    {
        if (auto zone = ZoneFromFile(std::string(name)))
            return *zone;
    }
    else if (name.find("..") == std::string_view::npos)
    {
        const char* dir = std::getenv("TZDIR");
        // An empty TZDIR counts as unset.
        const std::string folder = dir && *dir ? dir : "/usr/share/zoneinfo";
        if (auto zone = ZoneFromFile(folder + "/" + std::string(name)))
            return *zone;
    }
    // Files come first, so "EST5EDT" is read as a rule when no zone file of that name can be used.
    // What is neither file nor rule ends as universal time.
    return ParsePosixZone(name).value_or(UniversalZone());
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info)
{
    if (!info)
        return TIME_ZONE_ID_INVALID;
    // Describes the system's zone, read afresh on each call, not the configured one, which may
    // have its offset or daylight saving switched off.
    const TimeZone zone = ReadSystemZone();
    *info = {};
    // Seconds become minutes with the same sign: 18000 gives 300, and a daylight bias of -3600
    // gives -60.
    info->Bias = zone.parameters.offset / 60;
    info->StandardBias = 0;
    info->DaylightBias = zone.parameters.daylightBias / 60;
    CopyName(zone.standardName, info->StandardName);
    CopyName(zone.daylightName, info->DaylightName);
    // Without usable dates both date fields stay zero, though the bias and the names have already
    // been filled in.
    if (!zone.parameters.daylight || !zone.dates.valid)
        return TIME_ZONE_ID_UNKNOWN;
    info->DaylightDate = zone.dates.daylightDate;
    info->StandardDate = zone.dates.standardDate;
    // A separate cache leaves the thread's own entry in place for the configured zone.
    DaylightCache cache;
    struct tm now;
    // A current time that cannot be broken down counts as standard time.
    if (LocalTime64With(GetCalendarTime(), zone.parameters, zone.dates, cache, now) && now.tm_isdst > 0)
        return TIME_ZONE_ID_DAYLIGHT;
    return TIME_ZONE_ID_STANDARD;
}
