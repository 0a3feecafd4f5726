// The evaluation context of a schedule second and the local calendar arithmetic behind it.
#include "korvo/model/PMCalTimeContext.h"

#include "platform/base/TimeZone.h"

#include <ctime>
#include <memory>
#include <unordered_map>

namespace
{
constexpr LONGLONG kDay = 86400;
// More days than an evaluation ever asks for; the cache starts over beyond it.
constexpr std::size_t kMaxCachedDays = 4096;

// Rounds toward minus infinity, where plain C++ division rounds toward zero. FloorDiv(-1, 86400)
// is -1, not 0, so a second before midnight falls into the day before. The divisor must not be 0.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b)
{
    const LONGLONG q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Midnights are asked for by every rule of every item each evaluated second, so each thread
// keeps the ones it has computed, for the zone they were computed in.
struct LocalDay
{
    std::optional<LONGLONG> midnight;
    bool uniform = false; // 86400 seconds to the next midnight: no jump of the clock
};

struct MidnightCache
{
    // Holding the zone keeps its object alive, so a new zone cannot turn up at the old address and
    // pass the pointer comparison in FollowConfiguredZone.
    std::shared_ptr<const TimeZone> zone;
    std::unordered_map<LONGLONG, LocalDay> days;
};

MidnightCache& Cache()
{
    thread_local MidnightCache cache;
    return cache;
}

// Runs when a context is built with a time. GetLocalDay does not compare zones itself, so the
// midnights follow a new zone from the next such context on.
void FollowConfiguredZone()
{
    MidnightCache& cache = Cache();
    std::shared_ptr<const TimeZone> zone = GetConfiguredZone();
    if (zone != cache.zone)
    {
        cache.days.clear();
        cache.zone = std::move(zone);
    }
}

std::optional<LONGLONG> MakeLocal(LONGLONG day, LONGLONG second)
{
    LONG year, month, date;
    CivilFromDays(day, year, month, date);
    if (year < 1 || year > 9999)
        return std::nullopt;
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = date;
    fields.tm_hour = static_cast<int>(second / 3600);
    fields.tm_min = static_cast<int>(second / 60 % 60);
    fields.tm_sec = static_cast<int>(second % 60);
    // As with mktime, a negative value leaves it to the conversion whether summer time applies; a
    // fixed 0 would put summer midnights an hour off.
    fields.tm_isdst = -1;
    return ConfiguredMakeTime(fields);
}
} // namespace

LONGLONG DaysFromCivil(LONGLONG year, LONGLONG month, LONGLONG day)
{
    // The year takes its carry first because it needs the month as given. Month 13 of 2023 becomes
    // January 2024, and month 0 becomes December of the year before.
    year += FloorDiv(month - 1, 12);
    month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
    year -= month <= 2 ? 1 : 0;
    const LONGLONG era = FloorDiv(year, 400);
    const LONGLONG yearOfEra = year - era * 400;
    // Counts from 1 March, so the leap day comes last and shifts no other month. 1 March gives 0;
    // 29 February gives 337 + 28 = 365.
    const LONGLONG dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const LONGLONG dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(LONGLONG days, LONG& year, LONG& month, LONG& day)
{
    days += 719468;
    const LONGLONG era = FloorDiv(days, 146097);
    const LONGLONG dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day: 146096 - 100 + 4 is 146000, which would give year 400, and taking 1 off keeps it at
    // 399.
    const LONGLONG yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const LONGLONG dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const LONGLONG mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<LONG>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<LONG>(mp < 10 ? mp + 3 : mp - 9);
    const LONGLONG y = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Far outside the calendar's years: a year no rule resolves in.
    year = y > 99999 ? 99999 : (y < -99999 ? -99999 : static_cast<LONG>(y));
}

// The reference points into the thread's cache, and a later call may empty a full cache. Use or
// copy the result before asking for another day.
const LocalDay& GetLocalDay(LONGLONG day)
{
    MidnightCache& cache = Cache();
    auto found = cache.days.find(day);
    if (found != cache.days.end())
        return found->second;
    if (cache.days.size() >= kMaxCachedDays)
        cache.days.clear();
    LocalDay local;
    local.midnight = MakeLocal(day, 0);
    const std::optional<LONGLONG> next = MakeLocal(day + 1, 0);
    // Days of 23 or 25 hours fail this test, and so does the last day of year 9999, whose next
    // midnight does not exist.
    local.uniform = local.midnight && next && *next - *local.midnight == kDay;
    return cache.days.emplace(day, local).first->second;
}

std::optional<LONGLONG> GetLocalMidnight(LONGLONG day)
{
    return GetLocalDay(day).midnight;
}

std::optional<LocalMoment> MakeLocalMoment(LONGLONG day, LONGLONG second)
{
    // The day must move before the second is reduced, since both use the full count. Day 10 with
    // second 90000 becomes day 11, second 3600; second -1 becomes day 9, second 86399.
    day += FloorDiv(second, kDay);
    second -= FloorDiv(second, kDay) * kDay;
    const LocalDay& local = GetLocalDay(day);
    if (!local.midnight)
        return std::nullopt;
    // In a day without a jump of the clock the wall clock is the midnight plus the seconds.
    if (local.uniform)
        return LocalMoment{*local.midnight + second, day, second};
    const std::optional<LONGLONG> time = MakeLocal(day, second);
    if (!time)
        return std::nullopt;
    return LocalMoment{*time, day, second};
}

std::optional<LocalMoment> LocalMomentOf(LONGLONG time)
{
    struct tm fields;
    if (!ConfiguredLocalTime(time, fields))
        return std::nullopt;
    // The day comes from the local fields; dividing the time by 86400 would give the UTC day
    // instead.
    const LONGLONG day = DaysFromCivil(fields.tm_year + 1900LL, fields.tm_mon + 1LL, fields.tm_mday);
    return LocalMoment{time, day, fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec};
}

void ClearLocalMidnights()
{
    Cache().days.clear();
    Cache().zone.reset();
}

CPMCalTimeContext::CPMCalTimeContext(LONGLONG time)
{
    FollowConfiguredZone();
    SetTime(time);
    if (!m_bValid)
        return;
    const LONGLONG day = m_nDayNumber;
    const LONGLONG weekStart = day - m_nWeekDay;
    const bool workingDay = m_nWeekDay <= 4;
    m_boundaryDays[startOfYear] = DaysFromCivil(m_nYear, 1, 1);
    m_boundaryDays[startOfMonth] = DaysFromCivil(m_nYear, m_nMonth, 1);
    m_boundaryDays[startOfDay] = day;
    m_boundaryDays[startOfWeek] = weekStart;
    // December asks for month 13, which DaysFromCivil carries into January of the next year; one
    // day less is 31 December.
    m_boundaryDays[lastDayOfMonth] = DaysFromCivil(m_nYear, m_nMonth + 1, 1) - 1;
    // Monday to Friday count as working days. On a Wednesday the first boundary is that day and
    // the second the following Monday; on a Saturday the first is the following Monday and the
    // second the Saturday itself.
    m_boundaryDays[nextWorkingDay] = workingDay ? day : weekStart + 7;
    m_boundaryDays[secondSpecialDay] = workingDay ? weekStart + 7 : day;
    for (int i = 0; i < boundaryCount; ++i)
        m_boundaries[i] = GetLocalMidnight(m_boundaryDays[i]).value_or(0);
}

void CPMCalTimeContext::SetTime(LONGLONG time)
{
    m_time = time;
    struct tm fields;
    m_bValid = ConfiguredLocalTime(time, fields) ? TRUE : FALSE;
    if (!m_bValid)
    {
        m_nYear = m_nMonth = m_nDay = m_nHour = m_nMinute = m_nSecond = m_nWeekDay = 0;
        m_nDayNumber = 0;
        return;
    }
    m_nYear = fields.tm_year + 1900;
    m_nMonth = fields.tm_mon + 1;
    m_nDay = fields.tm_mday;
    m_nHour = fields.tm_hour;
    m_nMinute = fields.tm_min;
    m_nSecond = fields.tm_sec;
    // tm_wday counts from Sunday as 0, so Sunday becomes 6 and Monday 0.
    m_nWeekDay = (fields.tm_wday + 6) % 7;
    m_nDayNumber = DaysFromCivil(m_nYear, m_nMonth, m_nDay);
}

LONGLONG CPMCalTimeContext::GetField(int index) const
{
    switch (index)
    {
    case fieldTime:
        return m_time;
    case fieldYear:
        return m_nYear;
    case fieldMonth:
        return m_nMonth;
    case fieldDay:
        return m_nDay;
    case fieldHour:
        return m_nHour;
    case fieldMinute:
        return m_nMinute;
    case fieldSecond:
        return m_nSecond;
    case fieldWeekDay:
        return m_nWeekDay;
    default:
        return 0;
    }
}
