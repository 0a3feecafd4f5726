// Points in time by the regional formats: the formats of one time, parsing typed dates and
// times in either direction with their range edges, the thread's time cache and the clock.
#include "korvo/util/LocaleTime.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Clock.h"
#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace
{
// 2010-06-20 10:00:00 universal time: "today" for the parsing tests.
constexpr LONGLONG kToday = 1277028000;

// Every test that uses this fixture starts from the same day-first formats, 12-hour clock setting
// and fixed time, because SetUp writes all four profile values again. TearDown gives back the
// clock and the zone but not the profile, so a test that formats or parses by regional settings
// needs this SetUp or its own writes.
class LocaleTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sDate", ".");
        WriteProfileString("intl", "sTime", ":");
        WriteProfileString("intl", "iTime", "0");
        // The profile values take effect when the formats are built, so this has to follow the
        // writes. A test that changes a setting later calls it again.
        BuildLocaleFormats();
        SetClock(&m_clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so it must be unhooked before the fixture is
        // destroyed.
        SetClock(nullptr);
        SetConfiguredZone(TimeZone{});
    }

    // The clock counts milliseconds. The extra 250 lets a test tell the whole seconds from the
    // remainder.
    ManualClock m_clock{kToday * 1000 + 250, 0};
};

// Expected values pass through the zone configured at the moment of the call, as the tested
// conversions do. Fields past their range carry here too: 29 February 2010 gives 1 March.
LONGLONG At(int year, int month, int day, int hour, int minute, int second)
{
    return CTime(year, month, day, hour, minute, second).GetTime();
}
} // namespace

TEST_F(LocaleTimeTest, OneTimeInEveryFormat)
{
    const CLocaleTime afternoon(At(2005, 3, 15, 12, 30, 45));
    // One-digit hour, minute and second show the padding: the locale time drops the hour's leading
    // zero (9:05:07), while FormatTime keeps it (09:05:07).
    const CLocaleTime morning(At(2005, 3, 5, 9, 5, 7));
    const struct
    {
        // The texts are made while the table is initialised, so the settings changed further down
        // do not affect them.
        CString actual;
        const char* expected;
    } cases[] = {
        {afternoon.FormatDate(), "15.3.2005"},
        {afternoon.FormatShortDate(), "15.3.2005"},
        {afternoon.FormatDayMonth(), "15.3."},
        {afternoon.FormatLocaleTime(), "12:30:45 PM"},
        {morning.FormatLocaleTime(), "9:05:07 AM"},
        {afternoon.FormatTime(TRUE, TRUE, FALSE, FALSE), "12:30:45"},
        {afternoon.FormatTime(TRUE, FALSE, FALSE, FALSE), "12:30"},
        {afternoon.FormatTime(FALSE, TRUE, FALSE, FALSE), "12"}, // seconds need minutes
        {morning.FormatTime(TRUE, TRUE, TRUE, FALSE), "09:05:07 AM"},
        {morning.FormatTime(FALSE, FALSE, TRUE, FALSE), "09 AM"},
        {morning.FormatTime(TRUE, FALSE, FALSE, TRUE), "09:05 AM"}, // the regional clock is 12-hour
        {afternoon.FormatDateTime(TRUE, TRUE, TRUE), "15.3.2005 12:30:45"},
        {afternoon.FormatDateTime(FALSE, TRUE, FALSE), "12:30"},
        {afternoon.Format("%#d. %B %Y, %A"), "15. March 2005, Tuesday"},
        {afternoon.Format(""), ""},
        {CLocaleTime(kMaxTime64 + 1).FormatDate(), ""}, // no local fields
        {CLocaleTime(kMaxTime64 + 1).FormatTime(TRUE, TRUE, FALSE, FALSE), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.actual, c.expected);
    }

    // From here the regional clock is 24-hour with a dot between the fields. "09.05.07" proves
    // that both were read anew by the rebuild.
    WriteProfileString("intl", "iTime", "1");
    WriteProfileString("intl", "sTime", ".");
    BuildLocaleFormats();
    // The last flag hands the AM/PM choice to the regional clock, which overrides the third flag.
    // In the next check the last flag is off, so the third one brings the marker back even on a
    // 24-hour clock.
    EXPECT_EQ(morning.FormatTime(TRUE, TRUE, TRUE, TRUE), "09.05.07");
    EXPECT_EQ(morning.FormatTime(TRUE, TRUE, TRUE, FALSE), "09.05.07 AM");
}

TEST_F(LocaleTimeTest, ParsingDatesAndTimes)
{
    // A value that no accepted case yields, so a refused text that still changed the object would
    // show.
    const LONGLONG unchanged = 777;
    const LONGLONG today = At(2010, 6, 20, 0, 0, 0);
    struct Case
    {
        const char* text;
        // These are the arguments of ParseDateTime in order: whether the text has a date, whether
        // minutes and seconds are among its numbers, and the end from which the numbers are
        // assigned.
        BOOL date, minutes, seconds, fromRight;
        LONGLONG expected; // `unchanged` when the text is refused
    };
    // Counting from the right, "12:30" with seconds means 12 minutes 30 seconds, or 750 seconds
    // after midnight; without seconds it is half past twelve. "3.2 8:15" fills minute 15, hour 8,
    // month 2 and day 3, and the clock supplies 2010. Two-digit years split between the centuries:
    // 5 is 2005, 70 is 1970. The day is checked against 31 and not against the month's length, so
    // 32 January is refused while 31 April becomes 1 May.
    const Case cases[] = {
        {"15.3.2005 12:30:45", TRUE, TRUE, TRUE, TRUE, At(2005, 3, 15, 12, 30, 45)},
        {"15.3.2005 12:30:45", TRUE, TRUE, TRUE, FALSE, At(2005, 3, 15, 12, 30, 45)},
        {"15/3/2005-12h30m45s", TRUE, TRUE, TRUE, FALSE, At(2005, 3, 15, 12, 30, 45)},
        // From the right the numbers fill the time first.
        {"12:30", TRUE, TRUE, TRUE, TRUE, today + 12 * 60 + 30},
        {"12:30", TRUE, TRUE, FALSE, TRUE, today + 12 * 3600 + 30 * 60},
        {"20.6. 8:15", TRUE, TRUE, FALSE, TRUE, At(2010, 6, 20, 8, 15, 0)},
        {"3.2 8:15", TRUE, TRUE, FALSE, TRUE, At(2010, 2, 3, 8, 15, 0)},
        {"7 8:15", TRUE, TRUE, FALSE, TRUE, At(2010, 6, 7, 8, 15, 0)},
        {"1.2.2003 4:05:06", TRUE, FALSE, FALSE, TRUE, At(2003, 2, 1, 4, 0, 0)},
        // From the left a single number is the year, two are month and year.
        {"5", TRUE, TRUE, TRUE, FALSE, At(2005, 1, 1, 0, 0, 0)},
        {"99", TRUE, TRUE, TRUE, FALSE, At(1999, 1, 1, 0, 0, 0)},
        {"70", TRUE, TRUE, TRUE, FALSE, 0},
        {"3 2011", TRUE, TRUE, TRUE, FALSE, At(2011, 3, 1, 0, 0, 0)},
        {"39", TRUE, TRUE, TRUE, FALSE, unchanged}, // 2039 is past the limit
        {"1969", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"13.13.2005", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"32.1.2005", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"0.1.2005", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"no digits", FALSE, TRUE, TRUE, FALSE, unchanged},
        // Fields beyond their ranges carry; the end of the 32-bit range is the last time.
        {"1.1.2005 25:00:00", TRUE, TRUE, TRUE, FALSE, At(2005, 1, 2, 1, 0, 0)},
        {"31.4.2005", TRUE, TRUE, TRUE, FALSE, At(2005, 5, 1, 0, 0, 0)},
        {"19.1.2038 3:14:07", TRUE, TRUE, TRUE, FALSE, INT_MAX},
        {"19.1.2038 3:14:08", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"1.1.2005 99999999999:0:0", TRUE, TRUE, TRUE, FALSE, unchanged},
        // Without a date: today's.
        {"8:15:30", FALSE, TRUE, TRUE, FALSE, today + 8 * 3600 + 15 * 60 + 30},
        {"8", FALSE, TRUE, TRUE, TRUE, today + 8},
        {"8", FALSE, FALSE, FALSE, TRUE, today + 8 * 3600},
        {"8:15:30", FALSE, TRUE, FALSE, FALSE, today + 8 * 3600 + 15 * 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" " << c.date << c.minutes << c.seconds << c.fromRight);
        // A new object for each case, so no result depends on the case before it.
        CLocaleTime t(unchanged);
        EXPECT_EQ(t.ParseDateTime(c.text, c.date, c.minutes, c.seconds, c.fromRight),
                  c.expected != unchanged);
        EXPECT_EQ(t.GetTime(), c.expected);
    }
}

TEST_F(LocaleTimeTest, ParsingFollowsTheRegionalFieldOrder)
{
    // Year first, the reverse of the fixture's order, so that the same parser must assign the
    // numbers differently.
    WriteProfileString("intl", "sShortDate", "yyyy-MM-dd");
    BuildLocaleFormats();
    CLocaleTime t;
    ASSERT_TRUE(t.ParseDateTime("2004-02-29 23:59", TRUE, TRUE, FALSE, FALSE));
    EXPECT_EQ(t.GetTime(), At(2004, 2, 29, 23, 59, 0));
    // With minutes off the hour is still 23, and the 59 is read past without effect.
    ASSERT_TRUE(t.ParseDateTime("2004-02-29 23:59", TRUE, FALSE, FALSE, FALSE));
    EXPECT_EQ(t.GetTime(), At(2004, 2, 29, 23, 0, 0));
    ASSERT_TRUE(t.ParseDateTime("2004 2", TRUE, TRUE, TRUE, FALSE)); // two numbers: year, month
    EXPECT_EQ(t.GetTime(), At(2004, 2, 1, 0, 0, 0));
    // From the right the numbers are minute 59, hour 23, day 29 and month 2. The missing year is
    // the clock's 2010, which has no 29 February.
    ASSERT_TRUE(t.ParseDateTime("02-29 23:59", TRUE, TRUE, FALSE, TRUE));
    EXPECT_EQ(t.GetTime(), At(2010, 2, 29, 23, 59, 0)); // carries into March
    EXPECT_EQ(t.GetTime(), At(2010, 3, 1, 23, 59, 0));
}

TEST_F(LocaleTimeTest, TimesBeforeNineteenSeventyAreStoredAsZero)
{
    // A negative offset lies ahead of universal time, so 0:30 local time on 1 January 1970 is 1800
    // seconds before the epoch. The parse succeeds and stores 0 instead of -1800.
    SetConfiguredZone(TimeZone{ZoneParameters{-3600, 0, 0}, {}, "", ""});
    // Starting from 5 shows that the zero was stored by the parse.
    CLocaleTime t(5);
    ASSERT_TRUE(t.ParseDateTime("1.1.1970 0:30", TRUE, TRUE, TRUE, FALSE));
    EXPECT_EQ(t.GetTime(), 0);
}

TEST_F(LocaleTimeTest, LocalFieldsComeThroughTheThreadsCache)
{
    // Static, so that the lambda below can reach it without a capture.
    static ThreadTimeCache probe;
    probe = ThreadTimeCache{};
    SetThreadTimeCacheSource([] { return &probe; });
    const CLocaleTime t(At(2005, 3, 15, 12, 30, 45));
    // Without a buffer from the caller the result points into the thread's cache block, so it is
    // good only until that block is filled again.
    struct tm* fields = t.GetLocalTm(nullptr);
    ASSERT_EQ(fields, &probe.localTm);
    EXPECT_TRUE(probe.valid);
    EXPECT_EQ(probe.lastTime, t.GetTime());
    EXPECT_EQ(fields->tm_hour, 12);

    // Another configured zone is never answered from the cache.
    SetConfiguredZone(TimeZone{ZoneParameters{-7200, 0, 0}, {}, "", ""});
    // The block was filled for this same time with hour 12. Taking it by time alone would print
    // 12:30:45; the new zone adds 7200 seconds.
    EXPECT_EQ(t.FormatTime(TRUE, TRUE, FALSE, FALSE), "14:30:45");
    struct tm copy;
    // A caller's buffer is filled and returned, so the result does not depend on the block.
    EXPECT_EQ(t.GetLocalTm(&copy), &copy);
    EXPECT_EQ(copy.tm_hour, 14);

    // Without a cache block the conversion goes on without one.
    SetThreadTimeCacheSource([]() -> ThreadTimeCache* { return nullptr; });
    EXPECT_EQ(t.FormatTime(TRUE, TRUE, FALSE, FALSE), "14:30:45");
    // With neither a buffer nor a block there is no place for the fields, so callers that pass
    // null must expect null back.
    EXPECT_EQ(t.GetLocalTm(nullptr), nullptr);
    // The usual source must be back before the per-thread check below, which would otherwise get
    // the null block in both threads.
    SetThreadTimeCacheSource(nullptr);

    // Each thread has its own block.
    const ThreadTimeCache* mine = GetThreadTimeCache();
    const ThreadTimeCache* other = nullptr;
    // The join makes the thread's write to the pointer visible here. Only the addresses are
    // compared, because the other thread has ended.
    std::thread([&] { other = GetThreadTimeCache(); }).join();
    EXPECT_NE(mine, other);
}

TEST_F(LocaleTimeTest, CurrentTimeAndMillisecondsFromOneReadingOfTheClock)
{
    // Not a possible millisecond value, so the call must have set it.
    int milliseconds = -1;
    EXPECT_EQ(CLocaleTime::GetCurrentTime(&milliseconds).GetTime(), kToday);
    EXPECT_EQ(milliseconds, 250);
    m_clock.Set(-1500, 0);
    // Seconds round down, not towards zero, which keeps the milliseconds between 0 and 999: -1500
    // is -2 seconds plus 500 milliseconds.
    EXPECT_EQ(CLocaleTime::GetCurrentTime(&milliseconds).GetTime(), -2);
    EXPECT_EQ(milliseconds, 500);
}

// Months count from 0, as in struct tm, and a month outside 0 to 11 has 0 days. 1900 and 2000
// cover both sides of the century rule: only the second is a leap year.
TEST(LocaleTimeCalendarTest, DaysInMonth)
{
    const struct
    {
        int year, month, days;
    } cases[] = {{2001, 0, 31}, {2001, 1, 28}, {2004, 1, 29},  {1900, 1, 28}, {2000, 1, 29},
                 {2001, 3, 30}, {2001, 8, 30}, {2001, 11, 31}, {2001, 12, 0}, {2001, -1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month);
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
    }
}
