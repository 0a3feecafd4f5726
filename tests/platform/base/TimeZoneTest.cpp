// Time zones: the runtime library's daylight, local-time and make-time algorithms with their
// 32-bit edges, their 64-bit forms (which must agree), the configured zone and its start-up
// switches, and the system zone read from the tz database's files and rules.
#include "platform/base/TimeZone.h"
#include "platform/base/Clock.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Sets (or with nullptr removes) an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string, because the pointer from getenv may become
        // invalid when the variable is changed below.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // The optional keeps a variable that was unset apart from one that was set to empty text;
        // the first is removed again, the second is set back to "".
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Works from its destructor so that the configured zone returns to the default even when an ASSERT
// leaves the test early.
struct ZoneRestorer
{
    ~ZoneRestorer() { SetConfiguredZone(TimeZone{}); }
};

// Fields in calendar terms (year, month 1-12, ...) with weekday and day of year filled in.
tm Tm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int isdst = -1)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Going to seconds and back fills in the weekday and day of year and also brings fields
    // outside their ranges into normal form. Tests that need such raw fields must therefore build
    // their tm by hand.
    const auto seconds = MakeUniversalTime64(t);
    // An EXPECT because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a tm.
    EXPECT_TRUE(seconds.has_value());
    if (seconds)
        UniversalTime64(*seconds, t);
    // Set last, since UniversalTime64 writes its own daylight mark of 0 and would overwrite the
    // one asked for.
    t.tm_isdst = isdst;
    return t;
}

// year, month, day, hour, minute, second, weekday, day of year, daylight mark
std::vector<int> Of(const tm& t)
{
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
            t.tm_sec,         t.tm_wday,    t.tm_yday, t.tm_isdst};
}

// The year stays 0, which makes the date a repeating rule: week 1 to 5, where 5 is the last one in
// the month, and weekday 0 for Sunday. With a year other than 0 the month and day are read as a
// fixed calendar date, as TransitionDaysOfRules shows.
SYSTEMTIME Rule(int month, int week, int weekday, int hour, int minute = 0)
{
    SYSTEMTIME date{};
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(week);
    date.wDayOfWeek = static_cast<WORD>(weekday);
    date.wHour = static_cast<WORD>(hour);
    date.wMinute = static_cast<WORD>(minute);
    return date;
}

DaylightDates Dates(const SYSTEMTIME& start, const SYSTEMTIME& end)
{
    DaylightDates dates;
    dates.valid = true;
    dates.daylightDate = start;
    dates.standardDate = end;
    return dates;
}

// Each hour is wall-clock time before the change. The end at 3:00 is daylight time, which is 2:00
// standard time.
const DaylightDates kPragueDates = Dates(Rule(3, 5, 0, 2), Rule(10, 5, 0, 3));
// Start and end are in reverse order within the year: daylight saving begins in October and ends
// in April, so it runs across New Year.
const DaylightDates kSydneyDates = Dates(Rule(10, 1, 0, 2), Rule(4, 1, 0, 3));
const DaylightDates kNoDates{}; // first Sunday of April to last Sunday of October

// Offset, daylight flag, daylight bias. The offset is what has to be added to local time to get
// universal time, so zones east of Greenwich have negative values.
const ZoneParameters kPrague{-3600, 1, -3600};
const ZoneParameters kSydney{-36000, 1, -3600};

struct Zone
{
    const char* name;
    ZoneParameters parameters;
    DaylightDates dates;
};

const Zone kPragueZone{"Prague", kPrague, kPragueDates};
const Zone kNoInfoZone{"no zone information", {-3600, 1, -3600}, kNoDates};
const Zone kSydneyZone{"Sydney", kSydney, kSydneyDates};
// Has usable dates but the daylight flag off, to show that the flag decides before the dates are
// looked at.
const Zone kFlagOffZone{"daylight flag 0", {-3600, 0, -3600}, kPragueDates};
const Zone kNewYorkZone{"New York without daylight", {18000, 0, 0}, kNoDates};
const Zone kWestZone{"one hour west", {3600, 0, 0}, kNoDates};
const Zone kWestDaylightZone{"one hour west with daylight", {3600, 1, -3600}, kNoDates};
const Zone kEastZone{"one hour east", {-3600, 0, 0}, kNoDates};
const Zone kFarEastZone{"fourteen hours east", {-50400, 0, 0}, kNoDates};
// Standard time is the summer time here, one hour east. The positive bias cancels the offset in
// winter, -3600 + 3600 = 0, so the daylight period starts in October, ends in March and sets
// clocks back when it begins.
const Zone kDublinZone{
    "Dublin (daylight in winter)", {-3600, 1, 3600}, Dates(Rule(10, 5, 0, 2), Rule(3, 5, 0, 1))};
const Zone kUniversalZone{"universal", {0, 0, 0}, kNoDates};

// The zones taken through the long comparison of the 32-bit and 64-bit forms. They cover both
// orders of start and end, both signs of the bias, missing dates and zones without daylight
// saving.
const Zone* const kZones[] = {&kPragueZone,  &kNoInfoZone,    &kSydneyZone,
                              &kNewYorkZone, &kUniversalZone, &kDublinZone};

// Reads the fields as standard local time and uses a fresh cache for each question, so no earlier
// answer can influence the result.
bool InDaylight(const tm& t, const DaylightDates& dates, LONG bias = -3600)
{
    DaylightCache cache;
    return IsInDaylightSaving(t, 1, bias, dates, cache) != FALSE;
}

// A tz database file with the given types (offset east of universal time, daylight, name),
// transitions (time, type) and rule, in version 2 layout.
struct TzifType
{
    int utOffset;
    bool daylight;
    const char* name;
};

// Writes the names as one run of zero-terminated texts and refers to them by offset. The block
// goes out once with 4-byte times and, from version 2 on, again with 8-byte times, followed by the
// rule between two newlines. Nothing is checked, so tests can pass a type index that does not
// exist.
std::vector<BYTE> BuildTzif(char version, const std::vector<TzifType>& types,
                            const std::vector<std::pair<LONGLONG, int>>& transitions, const std::string& rule)
{
    std::string names;
    std::vector<int> nameIndex;
    for (const auto& type : types)
    {
        nameIndex.push_back(static_cast<int>(names.size()));
        names += type.name;
        names += '\0';
    }
    std::vector<BYTE> out;
    // Numbers are stored with the highest byte first: put(10800, 4) appends 00 00 2A 30.
    auto put = [&](ULONGLONG value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    auto block = [&](int timeSize) {
        out.insert(out.end(), {'T', 'Z', 'i', 'f', static_cast<BYTE>(version)});
        // Reserved bytes. With the magic, the version and the six counts that follow, the header
        // is 4 + 1 + 15 + 24 = 44 bytes long, and the transition count sits at byte 32, which the
        // damage test relies on.
        out.insert(out.end(), 15, 0);
        put(0, 4); // UT indicators
        put(0, 4); // standard indicators
        put(0, 4); // leap seconds
        put(transitions.size(), 4);
        put(types.size(), 4);
        put(names.size(), 4);
        // All times come first and then all type indexes, in two separate tables, so the pairs
        // have to be walked twice.
        for (const auto& tr : transitions)
            put(static_cast<ULONGLONG>(tr.first), timeSize);
        for (const auto& tr : transitions)
            put(static_cast<ULONGLONG>(tr.second), 1);
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            // Widening through a signed 64-bit value keeps the sign bits, so the low four bytes of
            // a negative offset such as -18000 are its two's complement form.
            put(static_cast<ULONGLONG>(static_cast<LONGLONG>(types[i].utOffset)), 4);
            put(types[i].daylight ? 1 : 0, 1);
            put(static_cast<ULONGLONG>(nameIndex[i]), 1);
        }
        out.insert(out.end(), names.begin(), names.end());
    };
    block(4);
    // Version 1 may be given as '\0' or '1'. Both compare below '2', so such a file ends after the
    // first block and its rule argument is not written.
    if (version >= '2')
    {
        block(8);
        out.push_back('\n');
        out.insert(out.end(), rule.begin(), rule.end());
        out.push_back('\n');
    }
    return out;
}

// "offset daylight bias start end standard/daylight" of a zone, the dates as rules.
std::string Describe(const TimeZone& zone)
{
    // Gives month, week, weekday and time, for example M3.5.0/2:00 for the last Sunday of March at
    // 2:00.
    auto rule = [](const SYSTEMTIME& d) {
        return FormatString("M%d.%d.%d/%d:%02d", d.wMonth, d.wDay, d.wDayOfWeek, d.wHour, d.wMinute).Str();
    };
    const ZoneParameters& p = zone.parameters;
    std::string text = FormatString("%d %d %d ", p.offset, p.daylight, p.daylightBias).Str();
    // Invalid dates appear as a dash, which keeps "daylight saving without usable dates" visible
    // next to a daylight flag of 1.
    text += zone.dates.valid ? rule(zone.dates.daylightDate) + " " + rule(zone.dates.standardDate) : "-";
    return text + " " + zone.standardName + "/" + zone.daylightName;
}

void ExpectPrague(const TimeZone& zone)
{
    EXPECT_EQ(Describe(zone), "-3600 1 -3600 M3.5.0/2:00 M10.5.0/3:00 CET/CEST");
}
} // namespace

TEST(TimeZoneTest, UniversalCalendarMatchesKnownDates)
{
    const struct
    {
        LONGLONG t;
        std::vector<int> fields;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 4, 0, 0}},           {-1, {1969, 12, 31, 23, 59, 59, 3, 364, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0, 2, 59, 0}}, {2147483647, {2038, 1, 19, 3, 14, 7, 2, 18, 0}},
        {4107542400, {2100, 3, 1, 0, 0, 0, 1, 59, 0}}, // 2100 is not a leap year
        {kMinTime64, {1, 1, 1, 0, 0, 0, 1, 0, 0}},     {kMaxTime64, {9999, 12, 31, 23, 59, 59, 5, 364, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        tm t;
        ASSERT_TRUE(UniversalTime64(c.t, t));
        EXPECT_EQ(Of(t), c.fields);
        // The fields just produced must lead back to the same second, including at both ends of
        // the range.
        EXPECT_EQ(MakeUniversalTime64(t), c.t);
    }
    tm t;
    EXPECT_FALSE(UniversalTime64(kMinTime64 - 1, t));
    EXPECT_FALSE(UniversalTime64(kMaxTime64 + 1, t));
    // The extreme value checks that the range test itself does not overflow on its way to the
    // answer.
    EXPECT_FALSE(UniversalTime64(LLONG_MIN, t));
    // Fields outside their ranges add up; a result outside the years 1 to 9999 fails.
    tm carry = Tm(2000, 1, 1);
    // Month index 13 is February of the next year and day 0 is the day before its first, which
    // gives 31 January 2001.
    carry.tm_mon = 13;
    carry.tm_mday = 0;
    EXPECT_EQ(MakeUniversalTime64(carry), 980899200); // 2001-01-31
    carry.tm_mday = INT_MAX;
    EXPECT_EQ(MakeUniversalTime64(carry), std::nullopt);
}

TEST(TimeZoneTest, TransitionDaysOfRules)
{
    // A year other than 0 makes this a fixed date: 20 May in whatever year is asked about. In 2000
    // that is day 31 + 29 + 31 + 30 + 19 = 140, counted from 0.
    SYSTEMTIME absolute{};
    absolute.wYear = 1;
    absolute.wMonth = 5;
    absolute.wDay = 20;
    absolute.wHour = 4;
    const struct
    {
        const char* name;
        SYSTEMTIME date;
        int year;
        int yearDay;
        int millisecond;
    } cases[] = {
        {"last Sunday of March 2000 (26th)", Rule(3, 5, 0, 2), 2000, 85, 7200000},
        {"first Sunday of April 2000 (2nd)", Rule(4, 1, 0, 2), 2000, 92, 7200000},
        {"first Sunday of October 2000 (1st)", Rule(10, 1, 0, 2), 2000, 274, 7200000},
        {"second Sunday of March 2007 (11th)", Rule(3, 2, 0, 2), 2007, 69, 7200000},
        {"last Sunday of February 2015, only four (22nd)", Rule(2, 5, 0, 1, 30), 2015, 52, 5400000},
        {"the given day of every year", absolute, 2000, 140, 14400000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // As start and (with bias 0, so not moved) as end.
        DaylightCache cache;
        // The return value does not matter here; the call is made to fill the cache. 1 June merely
        // selects the year whose transition days are worked out.
        IsInDaylightSaving(Tm(c.year, 6, 1), 1, 0, Dates(c.date, c.date), cache);
        EXPECT_EQ(cache.start.yearDay, c.yearDay);
        EXPECT_EQ(cache.start.millisecond, c.millisecond);
        EXPECT_EQ(cache.end.yearDay, c.yearDay);
        EXPECT_EQ(cache.end.millisecond, c.millisecond);
    }
}

TEST(TimeZoneTest, DaylightWithoutZoneInformationRunsFromAprilToOctober)
{
    // Standard local times; the end at 02:00 daylight time is 01:00 standard time.
    const struct
    {
        tm time;
        bool inDaylight;
    } cases[] = {
        {Tm(2000, 4, 1, 12), false},
        {Tm(2000, 4, 2, 1, 59, 59), false},
        {Tm(2000, 4, 2, 2), true},
        {Tm(2000, 7, 1), true},
        {Tm(2000, 10, 28, 23, 59, 59), true},
        {Tm(2000, 10, 29, 0, 59, 59), true},
        {Tm(2000, 10, 29, 1), false},
        {Tm(2000, 10, 30), false},
        {Tm(2000, 12, 31), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(Of(c.time)));
        EXPECT_EQ(InDaylight(c.time, kNoDates), c.inDaylight);
        DaylightCache cache;
        // The flag is tested on its own with the same times, some of which lie well inside the
        // daylight period.
        EXPECT_FALSE(IsInDaylightSaving(c.time, 0, -3600, kNoDates, cache)); // daylight flag 0: never
    }
}

TEST(TimeZoneTest, SouthernOrderIsReversed)
{
    // Sydney 2000: daylight ends on 2 April at 03:00 daylight (02:00 standard) and starts on
    // 1 October at 02:00.
    const struct
    {
        tm time;
        bool inDaylight;
    } cases[] = {
        {Tm(2000, 1, 15), true},      {Tm(2000, 4, 2, 1, 59, 59), true},   {Tm(2000, 4, 2, 2), false},
        {Tm(2000, 7, 1), false},      {Tm(2000, 10, 1, 1, 59, 59), false}, {Tm(2000, 10, 1, 2), true},
        {Tm(2000, 12, 31, 23), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(Of(c.time)));
        // With the start later in the year than the end, daylight time is whatever lies outside
        // the span from end to start, so both 15 January and 31 December are in it.
        EXPECT_EQ(InDaylight(c.time, kSydneyDates), c.inDaylight);
    }
}

TEST(TimeZoneTest, EndMovedOutOfItsDayCarriesTheDay)
{
    // An end at 00:30 daylight time is 23:30 standard time of the day before.
    DaylightCache cache;
    // The end is moved to standard time: 1800000 ms - 3600000 ms is negative, so one day is
    // borrowed. That leaves 1800000 - 3600000 + 86400000 = 84600000 ms on day 301 instead of day
    // 302.
    const DaylightDates early = Dates(Rule(3, 5, 0, 2), Rule(10, 5, 0, 0, 30));
    EXPECT_TRUE(IsInDaylightSaving(Tm(2000, 10, 28, 23, 29, 59), 1, -3600, early, cache));
    EXPECT_EQ(cache.end.yearDay, 301); // 28 October
    EXPECT_EQ(cache.end.millisecond, 84600000);
    EXPECT_FALSE(IsInDaylightSaving(Tm(2000, 10, 28, 23, 30), 1, -3600, early, cache));
    EXPECT_FALSE(IsInDaylightSaving(Tm(2000, 10, 29, 0, 10), 1, -3600, early, cache));

    // With daylight saving in winter (a positive bias) an end at 23:30 moves into the next day.
    const DaylightDates late = Dates(Rule(10, 5, 0, 2), Rule(3, 5, 0, 23, 30));
    EXPECT_TRUE(IsInDaylightSaving(Tm(2000, 3, 27, 0, 29, 59), 1, 3600, late, cache));
    // Here the carry goes forward: 23:30 plus one hour is 88200000 ms, which is 1800000 ms on day
    // 86 in place of day 85.
    EXPECT_EQ(cache.end.yearDay, 86); // 27 March
    EXPECT_EQ(cache.end.millisecond, 1800000);
    EXPECT_FALSE(IsInDaylightSaving(Tm(2000, 3, 27, 0, 30), 1, 3600, late, cache));
}

TEST(TimeZoneTest, DatesThatCannotBeEvaluatedNeverGiveDaylight)
{
    // Each pair has one value out of range: month 13, week 6, weekday 7, hour 24 or month 0. One
    // bad date is enough. 1 July would be daylight time by the sound Prague dates, so a false
    // answer comes from the bad value.
    const DaylightDates broken[] = {
        Dates(Rule(13, 1, 0, 2), Rule(10, 5, 0, 3)), Dates(Rule(3, 6, 0, 2), Rule(10, 5, 0, 3)),
        Dates(Rule(3, 5, 7, 2), Rule(10, 5, 0, 3)),  Dates(Rule(3, 5, 0, 24), Rule(10, 5, 0, 3)),
        Dates(Rule(3, 5, 0, 2), Rule(0, 5, 0, 3)),
    };
    for (const auto& dates : broken)
    {
        SCOPED_TRACE(dates.daylightDate.wMonth);
        EXPECT_FALSE(InDaylight(Tm(2000, 7, 1), dates));
    }
}

TEST(TimeZoneTest, CacheFollowsYearBiasAndDates)
{
    // One cache asked in turn about different years, biases and dates answers each as a
    // fresh one would.
    DaylightCache cache;
    // The order of the steps matters. The start in 2000 is day 92; 2 April 2001 is day 91 and
    // already past that year's start on day 90. A cache that kept the old year would answer false.
    // Later steps repeat the same time and change just the bias or just the dates.
    const struct
    {
        tm time;
        LONG bias;
        const DaylightDates* dates;
        bool inDaylight;
    } steps[] = {
        {Tm(2000, 4, 2, 2), -3600, &kNoDates, true}, // 2 April 2000 is the first Sunday
        {Tm(2001, 4, 2, 2), -3600, &kNoDates, true}, // in 2001 it is 1 April
        {Tm(2001, 4, 1, 1), -3600, &kNoDates, false},
        {Tm(2000, 4, 1, 2), -3600, &kNoDates, false},
        {Tm(2000, 10, 29, 1, 30), -3600, &kNoDates, false},
        {Tm(2000, 10, 29, 1, 30), 0, &kNoDates, true}, // without a bias the end stays at 02:00
        {Tm(2000, 3, 26, 2), 0, &kPragueDates, true},
        {Tm(2000, 3, 26, 2), 0, &kNoDates, false},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::PrintToString(Of(s.time)));
        EXPECT_EQ(IsInDaylightSaving(s.time, 1, s.bias, *s.dates, cache) != FALSE, s.inDaylight);
    }
}

struct LocalCase
{
    const char* name;
    // A reference, so the zone must outlive the case; the callers pass the constants above.
    const Zone& zone;
    LONGLONG t;
    std::vector<int> fields;
};

// Runs each case through both conversions with the same cache. An expected row thus checks the
// 32-bit and the 64-bit form at once, and times given here must lie within the 32-bit range.
void CheckLocalTimes(std::initializer_list<LocalCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DaylightCache cache;
        tm t;
        ASSERT_TRUE(LocalTimeWith(c.t, c.zone.parameters, c.zone.dates, cache, t));
        EXPECT_EQ(Of(t), c.fields);
        // The 64-bit form needs no hand carry near the ends and gives the same fields.
        ASSERT_TRUE(LocalTime64With(c.t, c.zone.parameters, c.zone.dates, cache, t));
        EXPECT_EQ(Of(t), c.fields);
    }
}

// At the start the wall clock jumps over an hour: 954032400 is 01:00 universal, 2:00 standard, and
// so 3:00 daylight. At the end an hour repeats, and the mark tells the two apart: 2:59:59 with
// mark 1 is followed by 2:00:00 with mark 0. With the daylight flag off the mark is -1.
TEST(TimeZoneTest, LocalTimeAroundTransitions)
{
    // Fields: year, month, day, hour, minute, second, weekday, day of year, daylight mark.
    CheckLocalTimes({
        {"Prague before the start", kPragueZone, 954032399, {2000, 3, 26, 1, 59, 59, 0, 85, 0}},
        {"Prague at the start", kPragueZone, 954032400, {2000, 3, 26, 3, 0, 0, 0, 85, 1}},
        {"Prague before the end", kPragueZone, 972781199, {2000, 10, 29, 2, 59, 59, 0, 302, 1}},
        {"Prague at the end", kPragueZone, 972781200, {2000, 10, 29, 2, 0, 0, 0, 302, 0}},
        {"no information, 01:59:59 standard", kNoInfoZone, 954637199, {2000, 4, 2, 1, 59, 59, 0, 92, 0}},
        {"no information, 02:00:00 standard", kNoInfoZone, 954637200, {2000, 4, 2, 3, 0, 0, 0, 92, 1}},
        {"no information, end day, daylight", kNoInfoZone, 972777599, {2000, 10, 29, 1, 59, 59, 0, 302, 1}},
        {"no information, end day, standard", kNoInfoZone, 972777600, {2000, 10, 29, 1, 0, 0, 0, 302, 0}},
        {"Sydney in January", kSydneyZone, 947934000, {2000, 1, 15, 22, 0, 0, 6, 14, 1}},
        {"Sydney in July", kSydneyZone, 962452800, {2000, 7, 1, 22, 0, 0, 6, 182, 0}},
        {"daylight flag 0", kFlagOffZone, 962452800, {2000, 7, 1, 13, 0, 0, 6, 182, -1}},
    });
}

// Three days, 259200 seconds, from either end mark the band: 2147483647 - 259200 = 2147224447. At
// 0 a zone one hour west has to borrow through hour, day, month and year to reach 1969-12-31
// 23:00, with weekday and day of year following. The rows on both sides of a limit make sure that
// the two ways of computing join without a step.
TEST(TimeZoneTest, LocalTimeCarriesByHandNearTheEndsOf32Bits)
{
    CheckLocalTimes({
        {"west at 0", kWestZone, 0, {1969, 12, 31, 23, 0, 0, 3, 364, -1}},
        {"west with daylight", kWestDaylightZone, 100, {1969, 12, 31, 23, 1, 40, 3, 364, 0}},
        {"east at 0", kEastZone, 0, {1970, 1, 1, 1, 0, 0, 4, 0, -1}},
        {"Sydney's summer at 0", kSydneyZone, 0, {1970, 1, 1, 11, 0, 0, 4, 0, 1}},
        {"last one carried at the bottom", kNewYorkZone, 259200, {1970, 1, 3, 19, 0, 0, 6, 2, -1}},
        {"first one not carried", kNewYorkZone, 259201, {1970, 1, 3, 19, 0, 1, 6, 2, -1}},
        {"first one carried at the top", kPragueZone, 2147224447, {2038, 1, 16, 4, 14, 7, 6, 15, 0}},
        {"the last 32-bit second", kPragueZone, 2147483647, {2038, 1, 19, 4, 14, 7, 2, 18, 0}},
        {"the last second far east", kFarEastZone, 2147483647, {2038, 1, 19, 17, 14, 7, 2, 18, -1}},
        {"the last second west", kNewYorkZone, 2147483647, {2038, 1, 18, 22, 14, 7, 1, 17, -1}},
    });
}

TEST(TimeZoneTest, OutsideThe32BitRangeOnlyThe64BitFormConverts)
{
    DaylightCache cache;
    tm t;
    // The 32-bit form takes 0 to 2147483647. The second before and the second after are refused,
    // even where the local time would fall inside the range.
    EXPECT_FALSE(LocalTimeWith(-1, kPrague, kPragueDates, cache, t));
    EXPECT_FALSE(LocalTimeWith(2147483648LL, kPrague, kPragueDates, cache, t));

    ASSERT_TRUE(LocalTime64With(-1, kPrague, kPragueDates, cache, t));
    EXPECT_EQ(Of(t), (std::vector<int>{1970, 1, 1, 0, 59, 59, 4, 0, 0}));
    ASSERT_TRUE(LocalTime64With(2147483648LL, kPrague, kPragueDates, cache, t));
    EXPECT_EQ(Of(t), (std::vector<int>{2038, 1, 19, 4, 14, 8, 2, 18, 0}));
    // Daylight saving in 2100 (last Sunday of March is the 28th).
    ASSERT_TRUE(LocalTime64With(4109878799LL, kPrague, kPragueDates, cache, t));
    EXPECT_EQ(Of(t), (std::vector<int>{2100, 3, 28, 1, 59, 59, 0, 86, 0}));
    ASSERT_TRUE(LocalTime64With(4109878800LL, kPrague, kPragueDates, cache, t));
    EXPECT_EQ(Of(t), (std::vector<int>{2100, 3, 28, 3, 0, 0, 0, 86, 1}));
    // The range ends with the year 9999 in local time.
    EXPECT_TRUE(LocalTime64With(kMaxTime64 + 3600, {3600, 0, 0}, kNoDates, cache, t));
    // A zone one hour west subtracts 3600 from the time, so the last second accepted lies 3600
    // past kMaxTime64 and the next one is refused.
    EXPECT_FALSE(LocalTime64With(kMaxTime64 + 3601, {3600, 0, 0}, kNoDates, cache, t));
    // Applying the offset to these extremes would overflow 64 bits: the first would have 3600
    // added, the second 3600 subtracted. They have to be refused without that sum being formed.
    EXPECT_FALSE(LocalTime64With(LLONG_MAX, {-3600, 0, 0}, kNoDates, cache, t));
    EXPECT_FALSE(LocalTime64With(LLONG_MIN, {3600, 0, 0}, kNoDates, cache, t));
}

TEST(TimeZoneTest, MakeTimeFollowsTheDaylightMark)
{
    // With mark -1 the dates decide: 12:00 on 1 July is 10:00 universal, while mark 0 gives 11:00.
    // In the skipped hour 2:30 counts as daylight time and becomes 00:30 universal. In the
    // repeated hour 2:30 counts as standard time, 01:30 universal, unless mark 1 asks for the
    // earlier pass.
    const struct
    {
        const char* name;
        const Zone& zone;
        tm fields;
        LONGLONG expected;
    } cases[] = {
        {"summer, mark -1: daylight", kPragueZone, Tm(2000, 7, 1, 12, 0, 0, -1), 962445600},
        {"summer, mark 0: standard", kPragueZone, Tm(2000, 7, 1, 12, 0, 0, 0), 962449200},
        {"summer, mark 1: daylight", kPragueZone, Tm(2000, 7, 1, 12, 0, 0, 1), 962445600},
        {"winter, mark -1: standard", kPragueZone, Tm(2000, 1, 15, 12, 0, 0, -1), 947934000},
        {"winter, mark 0: standard", kPragueZone, Tm(2000, 1, 15, 12, 0, 0, 0), 947934000},
        {"winter, mark 1: daylight", kPragueZone, Tm(2000, 1, 15, 12, 0, 0, 1), 947930400},
        {"in the skipped hour, mark -1", kPragueZone, Tm(2000, 3, 26, 2, 30, 0, -1), 954030600},
        {"in the repeated hour, mark -1", kPragueZone, Tm(2000, 10, 29, 2, 30, 0, -1), 972783000},
        {"in the repeated hour, mark 1", kPragueZone, Tm(2000, 10, 29, 2, 30, 0, 1), 972779400},
        {"daylight flag 0 ignores the mark", kFlagOffZone, Tm(2000, 7, 1, 12, 0, 0, 1), 962449200},
        {"no information, before the start", kNoInfoZone, Tm(2000, 4, 2, 1, 59, 59, -1), 954637199},
        {"no information, after the start", kNoInfoZone, Tm(2000, 4, 2, 3, 0, 0, -1), 954637200},
        {"Sydney in January", kSydneyZone, Tm(2000, 1, 15, 22, 0, 0, -1), 947934000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DaylightCache cache;
        EXPECT_EQ(MakeTimeWith(c.fields, c.zone.parameters, c.zone.dates, cache), c.expected);
        // The 64-bit form returns an optional, so this comparison also fails when no value comes
        // back.
        EXPECT_EQ(MakeTime64With(c.fields, c.zone.parameters, c.zone.dates, cache), c.expected);
    }
}

TEST(TimeZoneTest, MakeTimeKeepsTheRuntimeLimitsOf32Bits)
{
    // Builds the fields without normalising them, unlike Tm, because month 13 or a huge day must
    // reach MakeTimeWith as given.
    auto fields = [](int year, int month, int day, int hour, int minute, int second) {
        tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return t;
    };
    // INT_MAX seconds from the start of 1970 is exactly the last second of the range. It is
    // accepted without an offset, and one hour west pushes it over the limit.
    tm maxSeconds = fields(1970, 1, 1, 0, 0, 0);
    maxSeconds.tm_sec = INT_MAX;
    tm maxDay = fields(1970, 1, 1, 0, 0, 0);
    maxDay.tm_mday = INT_MAX;
    tm minHour = fields(1970, 1, 1, 0, 0, 0);
    minHour.tm_hour = INT_MIN;
    const ZoneParameters utc{0, 0, 0};
    const ZoneParameters west{3600, 0, 0};
    const ZoneParameters east{-3600, 0, 0};
    // The local fields have to fit before the offset is applied: 2038-01-19 04:14:07 one hour east
    // would be the last valid second in universal time, yet the answer is -1. In the other
    // direction 1969-12-31 23:00 is accepted one hour west, because adding the offset gives 0.
    const struct
    {
        const char* name;
        tm fields;
        ZoneParameters parameters;
        LONGLONG expected;
    } cases[] = {
        {"the last second", fields(2038, 1, 19, 3, 14, 7), utc, 2147483647},
        {"one past the last second", fields(2038, 1, 19, 3, 14, 8), utc, -1},
        {"last year accepted, overflowing", fields(2039, 12, 31, 0, 0, 0), utc, -1},
        {"year 2040", fields(2040, 1, 1, 0, 0, 0), utc, -1},
        {"year 1968", fields(1968, 12, 31, 0, 0, 0), utc, -1},
        {"negative result", fields(1970, 1, 1, 0, 0, 0), east, -1},
        {"1969 west of universal time", fields(1969, 12, 31, 23, 0, 0), west, 0},
        {"1969 without offset", fields(1969, 12, 31, 23, 59, 59), utc, -1},
        {"local fields past the last second", fields(2038, 1, 19, 4, 14, 7), east, -1},
        {"month 12 is January of the next year", fields(2000, 13, 1, 0, 0, 0), utc, 978307200},
        {"month -1 is December of the year before", fields(2000, 0, 1, 0, 0, 0), utc, 944006400},
        {"months carrying past 2039", fields(2038, 25, 1, 0, 0, 0), utc, -1},
        {"months carrying before 1969", fields(1970, -12, 1, 0, 0, 0), utc, -1},
        {"seconds up to the limit", maxSeconds, utc, 2147483647},
        {"seconds up to the limit, then the offset", maxSeconds, west, -1},
        {"day of month overflowing", maxDay, utc, -1},
        {"hours overflowing downward", minHour, utc, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DaylightCache cache;
        EXPECT_EQ(MakeTimeWith(c.fields, c.parameters, kNoDates, cache), c.expected);
    }
}

TEST(TimeZoneTest, MakeTime64WorksBeyondThe32BitRange)
{
    const struct
    {
        const char* name;
        tm fields;
        // Optional because -1 is a proper result in this form, the second before 1970, and cannot
        // also stand for failure.
        std::optional<LONGLONG> expected;
    } cases[] = {
        {"2040", Tm(2040, 1, 1), 2208988800LL},
        {"before 1970", Tm(1969, 6, 1), -18489600LL},
        {"1969-12-31 23:59:59", Tm(1969, 12, 31, 23, 59, 59), -1LL},
        {"first second of the range", Tm(1, 1, 1), kMinTime64},
        {"last second of the range", Tm(9999, 12, 31, 23, 59, 59), kMaxTime64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DaylightCache cache;
        EXPECT_EQ(MakeTime64With(c.fields, {0, 0, 0}, kNoDates, cache), c.expected);
    }
    // Filled in directly, since Tm would report a test failure of its own for a year it cannot
    // convert.
    tm past{};
    past.tm_year = 10000 - 1900;
    past.tm_mday = 1;
    DaylightCache cache;
    EXPECT_EQ(MakeTime64With(past, {0, 0, 0}, kNoDates, cache), std::nullopt);
    past.tm_year = -1900; // year 0
    EXPECT_EQ(MakeTime64With(past, {0, 0, 0}, kNoDates, cache), std::nullopt);
    tm huge{};
    // Years, months and days at their largest together would overflow int when combined; the call
    // must give no value instead of a wrapped date.
    huge.tm_year = INT_MAX;
    huge.tm_mon = INT_MAX;
    huge.tm_mday = INT_MAX;
    EXPECT_EQ(MakeTime64With(huge, {0, 0, 0}, kNoDates, cache), std::nullopt);
}

TEST(TimeZoneTest, RuntimeAnd64BitFormsAgreeWithinThe32BitRange)
{
    std::vector<LONGLONG> times;
    // About 2150 samples across the whole range. The step is a little under 11.6 days and not a
    // whole number of minutes, so the time of day keeps shifting from sample to sample.
    for (LONGLONG t = 0; t <= INT32_MAX; t += 999983)
        times.push_back(t);
    // Reaches 300000 seconds inward from both ends and so crosses the 259200-second limit where
    // the 32-bit form changes its way of computing.
    for (LONGLONG t = 0; t < 300000; t += 3599)
    {
        times.push_back(t);
        times.push_back(INT32_MAX - t);
    }
    // Every minute around the transitions of 2000 in the north and the south.
    for (LONGLONG start : {954028800LL, 972777600LL, 954597600LL, 970322400LL})
    {
        // Four hours in steps of a minute give 240 times for each start. The changes fall inside
        // them: 01:00 universal for Prague and 16:00 universal for Sydney, whose windows begin at
        // 14:00.
        for (LONGLONG t = start; t < start + 4 * 3600; t += 60)
            times.push_back(t);
    }
    for (const Zone* zone : kZones)
    {
        SCOPED_TRACE(zone->name);
        // Each form gets its own cache, kept over all times of a zone. Neither can borrow results
        // from the other, and each has to renew its cache as the years change.
        DaylightCache runtimeCache;
        DaylightCache wideCache;
        for (LONGLONG t : times)
        {
            SCOPED_TRACE(t);
            tm runtime;
            tm wide;
            ASSERT_TRUE(LocalTimeWith(t, zone->parameters, zone->dates, runtimeCache, runtime));
            ASSERT_TRUE(LocalTime64With(t, zone->parameters, zone->dates, wideCache, wide));
            ASSERT_EQ(Of(runtime), Of(wide));
            // Back again: the 64-bit form always, the runtime's form unless the local
            // fields themselves lie past its last second.
            EXPECT_EQ(MakeTime64With(wide, zone->parameters, zone->dates, wideCache), t);
            // The daylight mark travels along in the fields, so a time in the repeated hour also
            // finds its way back to the right one of its two passes.
            const LONGLONG back = MakeTimeWith(runtime, zone->parameters, zone->dates, runtimeCache);
            if (back == -1)
            {
                // A failure is allowed only here. The last second in Prague is 04:14:07 local
                // time; read as universal time, those fields give 2147487247, which is past the
                // 32-bit limit.
                EXPECT_GT(*MakeUniversalTime64(runtime), INT32_MAX);
            }
            else
            {
                EXPECT_EQ(back, t);
            }
        }
    }
}

TEST(TimeZoneTest, WallClockReadAgainWithOtherParameters)
{
    // A computer one hour east of universal time, local time configured without the offset:
    // 1970-01-02 00:00 universal time is 01:00 on the computer's wall clock, which the program
    // writes as 1970-01-02 01:00 "universal"; and back again.
    const ZoneParameters system{-3600, 0, 0};
    // With all values 0, making a time from wall-clock fields reads them as universal: 01:00 on
    // the second day of 1970 is 86400 + 3600 = 90000.
    const ZoneParameters configured{0, 0, 0};
    DaylightCache cache;
    tm wall;
    ASSERT_TRUE(LocalTimeWith(86400, system, kNoDates, cache, wall));
    EXPECT_EQ(MakeTimeWith(wall, configured, kNoDates, cache), 90000);
    ASSERT_TRUE(LocalTimeWith(90000, configured, kNoDates, cache, wall));
    EXPECT_EQ(MakeTimeWith(wall, system, kNoDates, cache), 86400);
    // With daylight saving in the system zone, one cache serves both parameter sets.
    ASSERT_TRUE(LocalTimeWith(962452800, kPrague, kPragueDates, cache, wall));
    EXPECT_EQ(wall.tm_hour, 14);
    // The fields carry mark 1 from Prague, but the configured daylight flag is 0, so the mark has
    // no effect and 14:00 is taken as 14:00 universal, 7200 seconds later than the original time.
    EXPECT_EQ(MakeTimeWith(wall, configured, kPragueDates, cache), 962460000);
    ASSERT_TRUE(LocalTimeWith(962460000, configured, kPragueDates, cache, wall));
    // The fields now come from a zone without daylight saving and carry mark -1, so the Prague
    // dates decide by themselves that 14:00 is daylight time.
    EXPECT_EQ(MakeTimeWith(wall, kPrague, kPragueDates, cache), 962452800);
}

TEST(TimeZoneTest, PosixRules)
{
    // The text counts hours west as positive, the same sign as the offset. The bias is the
    // daylight offset minus the standard one: IST-1GMT0 gives 0 - (-3600) = 3600, and without a
    // daylight offset it is -3600. A missing time means 2:00.
    const struct
    {
        const char* rule;
        const char* zone; // as Describe gives it; nullptr: not a zone
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "-3600 1 -3600 M3.5.0/2:00 M10.5.0/3:00 CET/CEST"},
        {"EST5EDT,M3.2.0,M11.1.0", "18000 1 -3600 M3.2.0/2:00 M11.1.0/2:00 EST/EDT"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", "-36000 1 -3600 M10.1.0/2:00 M4.1.0/3:00 AEST/AEDT"},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", "-3600 1 3600 M10.5.0/2:00 M3.5.0/1:00 IST/GMT"},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "-37800 1 -1800 M10.1.0/2:00 M4.1.0/2:00 +1030/+11"},
        {"NST3:30NDT,M3.2.0/0:01,M11.1.0/0:01", "12600 1 -3600 M3.2.0/0:01 M11.1.0/0:01 NST/NDT"},
        {"<+0545>-5:45", "-20700 0 0 - +0545/"},
        {"UTC0", "0 0 0 - UTC/"},
        // Daylight saving without usable dates: the flag stays, the dates are left invalid.
        {"CET-1CEST", "-3600 1 -3600 - CET/CEST"},
        {"IST-2IDT,M3.4.4/26,M10.5.0", "-7200 1 -3600 - IST/IDT"},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "7200 1 -3600 - -02/-01"},
        {"XYZ3ABC,J60,J300", "10800 1 -3600 - XYZ/ABC"},
        {"XYZ3ABC,60,300", "10800 1 -3600 - XYZ/ABC"},
        {"CET-1CEST,M13.1.0,M10.5.0", "-3600 1 -3600 - CET/CEST"},
        {"CET-1CEST,M3.5.0,M10.5.0/3junk", "-3600 1 -3600 - CET/CEST"},
        {"CET-1CEST,M3.5.0", "-3600 1 -3600 - CET/CEST"},
        // Not a zone at all.
        {"", nullptr},
        {"CET", nullptr},
        {"C-1", nullptr},
        {"1CET", nullptr},
        {"CET-1CE", nullptr},
        {"<CET-1", nullptr},
        {"Europe/Prague", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rule);
        const auto zone = ParsePosixZone(c.rule);
        // Three outcomes are kept apart: a full zone, a zone whose dates cannot be expressed and
        // are marked invalid, and no zone. In the middle case the daylight flag remains 1, and
        // such a zone then follows the April to October dates.
        ASSERT_EQ(zone.has_value(), c.zone != nullptr);
        if (zone)
        {
            EXPECT_EQ(Describe(*zone), c.zone);
        }
    }
}

TEST(TimeZoneTest, SystemZoneFromTheTzDatabase)
{
    const struct
    {
        const char* tz;
        bool prague;
    } cases[] = {
        {"Europe/Prague", true},
        {":Europe/Prague", true},
        {"/usr/share/zoneinfo/Europe/Prague", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"", false},
        {":", false},
        {"Nowhere/Land", false},
        {"../zoneinfo/Europe/Prague", false}, // names never climb out of the zone folder
    };
    // These cases need the tz database installed in its usual folder. A name, a name after a
    // colon, a full path and a written rule must all give the same zone, and what cannot be
    // resolved falls back to universal time.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tz);
        ScopedEnv tz("TZ", c.tz);
        const TimeZone zone = ReadSystemZone();
        if (c.prague)
        {
            ExpectPrague(zone);
        }
        else
        {
            EXPECT_EQ(zone.parameters, (ZoneParameters{0, 0, 0}));
            EXPECT_EQ(zone.standardName, "UTC");
        }
    }
}

TEST(TimeZoneTest, ZoneFolderFromTzdir)
{
    const std::string folder = korvo::test::NewTestFolder();
    std::filesystem::create_directories(folder + "/Test");
    // The file has one type and no transitions. Its offset of 10800 seconds east turns into
    // -10800, as the sign is reversed for ZoneParameters.
    korvo::test::WriteBytes(folder + "/Test/Zone", BuildTzif('2', {{10800, false, "XST"}}, {}, "XST-3"));
    // Sends the search to the test's own folder, so "Test/Zone" is found there as a relative name
    // and the result does not depend on the installed database.
    ScopedEnv tzdir("TZDIR", folder.c_str());
    ScopedEnv tz("TZ", "Test/Zone");
    const TimeZone zone = ReadSystemZone();
    EXPECT_EQ(zone.parameters, (ZoneParameters{-10800, 0, 0}));
    EXPECT_EQ(zone.standardName, "XST");
}

TEST(TimeZoneTest, FilesWithoutRuleUseTheLastStandardOffset)
{
    // The two standard types share an offset and differ in name, so the name shows which of them
    // was chosen.
    const std::vector<TzifType> types = {{3600, false, "CET"}, {7200, true, "CEST"}, {3600, false, "XET"}};
    const struct
    {
        const char* name;
        std::vector<BYTE> file;
        LONG offset;
        const char* standardName;
    } cases[] = {
        {"version 2, empty rule, last transition into daylight",
         BuildTzif('2', types, {{0, 0}, {1000, 1}}, ""), -3600, "CET"},
        {"version 2, empty rule, last transition into standard",
         BuildTzif('2', types, {{0, 1}, {1000, 2}}, ""), -3600, "XET"},
        {"version 2, rule that cannot be read", BuildTzif('2', types, {{0, 0}}, "?"), -3600, "CET"},
        {"version 1", BuildTzif('\0', {{-18000, false, "EST"}}, {}, ""), 18000, "EST"},
        {"version 3 with a rule", BuildTzif('3', types, {{0, 0}}, "CET-1CEST,M3.5.0,M10.5.0/3"), -3600,
         "CET"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a usable rule the transitions decide. When the last one leads into daylight
        // time, the last standard type, CET, is taken; when it leads into type 2, the answer is
        // XET. A file with no transitions uses its single type.
        const auto zone = ParseTzif(c.file);
        ASSERT_TRUE(zone.has_value());
        EXPECT_EQ(zone->parameters.offset, c.offset);
        EXPECT_EQ(zone->standardName, c.standardName);
    }
}

TEST(TimeZoneTest, DamagedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    const std::vector<BYTE> good =
        BuildTzif('2', {{3600, false, "CET"}, {7200, true, "CEST"}}, {{-100000, 0}, {100000, 1}, {200000, 0}},
                  "CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(ParseTzif(good).has_value());
    // Every cut of the file is read without overrunning it (the sanitizer would say).
    std::size_t refused = 0;
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        // An exact copy of the shortened data, so that a read past the cut leaves the vector's own
        // memory and can be noticed.
        const std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        if (!ParseTzif(cut))
            ++refused;
    }
    // The file has 200 bytes: blocks of 80 and 92 and a 28-byte ending with the rule. More than
    // half the cuts must fail; the bound leaves room for cuts near the end that may still yield a
    // zone.
    EXPECT_GT(refused, good.size() / 2);

    // Counts far beyond the data.
    std::vector<BYTE> lying = good;
    // The highest byte of the count, at 4 + 1 + 15 + 12 = 32. Three transitions become more than
    // two billion, far beyond the bytes available.
    lying[32] = 0x7F; // transition count of the first header
    EXPECT_FALSE(ParseTzif(lying).has_value());
    // Type indexes and name offsets that point outside their tables.
    std::vector<BYTE> badIndex = BuildTzif('1', {{3600, false, "CET"}}, {{0, 9}}, "");
    // The single transition names type 9 where there is one type. The file is still accepted, so a
    // bad index must be tolerated without being used to look up the table.
    ASSERT_TRUE(ParseTzif(badIndex).has_value());
    std::vector<BYTE> badName = BuildTzif('1', {{3600, false, "CET"}}, {}, "");
    // A version 1 file ends with the 6-byte type record and the four bytes of "CET" and its zero,
    // so the fifth byte from the end is the name offset. A name that points outside gives an empty
    // name, not a refusal.
    badName[badName.size() - 5] = 200; // the type's name offset
    const auto zone = ParseTzif(badName);
    ASSERT_TRUE(zone.has_value());
    EXPECT_EQ(zone->standardName, "");
    EXPECT_FALSE(ParseTzif(std::vector<BYTE>{'T', 'Z', 'i', 'f'}).has_value());
    EXPECT_FALSE(ParseTzif(std::vector<BYTE>(100, 'x')).has_value());
}

TEST(TimeZoneTest, DefaultConfiguredZoneIsUniversalTime)
{
    // Holds only if no earlier test left a zone configured, which is why the tests that change it
    // restore the default.
    const auto zone = GetConfiguredZone();
    EXPECT_EQ(zone->parameters, (ZoneParameters{0, 0, 0}));
    EXPECT_EQ(ConfiguredZoneName(false), "");
    tm t;
    ASSERT_TRUE(ConfiguredLocalTime(962452800, t));
    EXPECT_EQ(Of(t), (std::vector<int>{2000, 7, 1, 12, 0, 0, 6, 182, -1}));
    EXPECT_EQ(ConfiguredMakeTime(Tm(2000, 7, 1, 12)), 962452800);
}

TEST(TimeZoneTest, InPragueWithoutSwitchesEveryLocalTimeIsUniversal)
{
    ScopedEnv tz("TZ", "Europe/Prague");
    ZoneRestorer restore;
    ManualClock clock(962452800250LL, 0); // 2000-07-01 12:00:00.250 universal time
    SetClock(&clock);
    ConfigureZoneFromSystem(false, false);

    SYSTEMTIME local;
    SYSTEMTIME universal;
    GetLocalTime(&local);
    GetSystemTime(&universal);
    // SYSTEMTIME is eight WORDs without padding, so comparing the raw bytes compares every field,
    // the 250 milliseconds included.
    EXPECT_EQ(std::memcmp(&local, &universal, sizeof local), 0);
    EXPECT_EQ(local.wHour, 12);
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.Format("%Y-%m-%d %H:%M:%S"), "2000-07-01 12:00:00");
    EXPECT_EQ(now.GetHour(), now.GetGmtTm().tm_hour);
    EXPECT_EQ(CTime(2000, 7, 1, 12, 0, 0), now);
    // Both sides have dropped the 250 milliseconds, so a time built from the local fields equals
    // the current time exactly.
    EXPECT_EQ(CTime(local), now);
    // Also in winter and across the transitions of the system zone.
    for (LONGLONG t : {947934000LL, 954032399LL, 954032400LL, 972781199LL, 972781200LL})
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(CTime(t).Format("%c"), CTime(t).FormatGmt("%c"));
    }
    SetClock(nullptr);
}

TEST(TimeZoneTest, StartUpSwitchesDecideWhatTheSystemZoneContributes)
{
    ScopedEnv tz("TZ", "Europe/Prague");
    ZoneRestorer restore;
    // The first switch brings in the offset and the names, the second the daylight flag and bias.
    // With both, 12:00 universal in July is 12 + 1 + 1 = 14; with the second alone it is 13, while
    // January stays at 11.
    const struct
    {
        bool useTimeZone;
        bool useDayLight;
        ZoneParameters parameters;
        int summerHour; // of 2000-07-01 12:00 universal time
        int winterHour; // of 2000-01-15 11:00 universal time
        const char* names;
    } cases[] = {
        // No switches: local time is universal time although the computer is in Prague.
        {false, false, {0, 0, 0}, 12, 11, "/"},
        {true, false, {-3600, 0, 0}, 13, 12, "CET/CEST"},
        {false, true, {0, 1, -3600}, 13, 11, "/"},
        {true, true, {-3600, 1, -3600}, 14, 12, "CET/CEST"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.useTimeZone << c.useDayLight);
        // The returned zone is the computer's full zone whatever the switches are; they limit just
        // what is configured.
        const TimeZone system = ConfigureZoneFromSystem(c.useTimeZone, c.useDayLight);
        ExpectPrague(system);
        EXPECT_EQ(GetConfiguredZone()->parameters, c.parameters);
        EXPECT_EQ(ConfiguredZoneName(false) + "/" + ConfiguredZoneName(true), c.names);
        tm t;
        ASSERT_TRUE(ConfiguredLocalTime(962452800, t));
        EXPECT_EQ(t.tm_hour, c.summerHour);
        ASSERT_TRUE(ConfiguredLocalTime(947934000, t));
        EXPECT_EQ(t.tm_hour, c.winterHour);
        // And back from the local fields.
        EXPECT_EQ(ConfiguredMakeTime(Tm(2000, 7, 1, c.summerHour)), 962452800);
    }
}

TEST(TimeZoneTest, ZoneInformationOfTheSystem)
{
    // The clock decides which part of the year the answer describes, so it is fixed in July first
    // and moved to January later.
    ManualClock clock(962452800000LL, 0); // July 2000
    SetClock(&clock);
    {
        ScopedEnv tz("TZ", "Europe/Prague");
        TIME_ZONE_INFORMATION info;
        EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_DAYLIGHT);
        // Minutes here, not seconds: -3600 / 60 = -60. In July the bias and the daylight bias add
        // up to -120, two hours ahead of universal time.
        EXPECT_EQ(info.Bias, -60);
        EXPECT_EQ(info.StandardBias, 0);
        EXPECT_EQ(info.DaylightBias, -60);
        EXPECT_EQ(std::u16string(info.StandardName), u"CET");
        EXPECT_EQ(std::u16string(info.DaylightName), u"CEST");
        EXPECT_EQ(info.DaylightDate.wMonth, 3);
        EXPECT_EQ(info.StandardDate.wHour, 3);
        clock.Set(947934000000LL, 0); // January 2000
        EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_STANDARD);
    }
    {
        ScopedEnv tz("TZ", "UTC");
        TIME_ZONE_INFORMATION info;
        // A zone without daylight saving has no current period to name, so the answer is UNKNOWN,
        // and month 0 marks the dates as absent.
        EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(info.Bias, 0);
        EXPECT_EQ(info.DaylightDate.wMonth, 0);
    }
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
    SetClock(nullptr);
}
