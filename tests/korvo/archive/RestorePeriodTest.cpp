// The start of the period the run start replays through the scripts, by alignment.
#include "korvo/archive/RestorePeriod.h"

#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <vector>

// Checks two steps of a replay with tables of cases: where it starts, and which of its seconds run
// the scripts. The first test subtracts the period from the current time and expects the result
// rounded down to the alignment. The second records every callback of a stretch and compares the
// seconds visited and the script runs.
TEST(RestorePeriodTest, TheRestoreStartIsRoundedDownByTheAlignment)
{
    const LONGLONG friday = 1710498030; // 2024-03-15 10:20:30 UTC, a Friday
    // The same clock reading taken as local time, for the cases whose expected start is also built
    // with CTime.
    const LONGLONG local = CTime(2024, 3, 15, 10, 20, 30).GetTime();
    struct Case
    {
        const char* what;
        LONGLONG now;
        DWORD period;
        DWORD alignment;
        BOOL monday;
        LONGLONG start;
    };
    // The period comes off before the rounding: 10:20:30 less 3600 s is 09:20:30, which gives
    // 09:20:00 by minute and 09:00:00 by hour. Likewise 1 March 00:30 less an hour falls on 29
    // February, so the month starts on 1 February.
    const Case cases[] = {
        {"none", friday, 3600, kAlignNone, FALSE, friday - 3600},
        {"minute", friday, 3600, kAlignMinute, FALSE, friday - 3600 - 30},
        {"hour at 10:20:30", local, 3600, kAlignHour, FALSE, CTime(2024, 3, 15, 9, 0, 0).GetTime()},
        {"day", friday, 3600, kAlignDay, FALSE, 1710460800},
        {"week from Monday", friday, 3600, kAlignWeek, TRUE, 1710115200},
        {"week from Sunday", friday, 3600, kAlignWeek, FALSE, 1710028800},
        {"a Monday's own week", 1710115200 + 7200, 3600, kAlignWeek, TRUE, 1710115200},
        {"month on 15 March", CTime(2024, 3, 15, 10, 0, 0).GetTime(), 3600, kAlignMonth, FALSE,
         CTime(2024, 3, 1, 0, 0, 0).GetTime()},
        {"year", local, 3600, kAlignYear, FALSE, CTime(2024, 1, 1, 0, 0, 0).GetTime()},
        {"a period reaching into the previous month", CTime(2024, 3, 1, 0, 30, 0).GetTime(), 3600,
         kAlignMonth, FALSE, CTime(2024, 2, 1, 0, 0, 0).GetTime()},
        {"an unknown alignment rounds nothing", friday, 60, 9, FALSE, friday - 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComputeRestoreStart(c.now, c.period, c.alignment, c.monday), c.start);
    }
}

// The scripts run at the first second of each stretch and at every multiple of the interval.
TEST(RestorePeriodTest, TheScriptsRunAtTheFirstSecondAndAtMultiplesOfTheInterval)
{
    const LONGLONG nine = 1710493200; // 09:00:00 UTC, a multiple of 10
    struct Case
    {
        const char* what;
        LONGLONG from, to;
        DWORD interval;
        std::vector<LONGLONG> scripts;
        std::size_t seconds;
    };
    // The end is exclusive: from 09:00:03 to 09:00:25 the seconds 3 to 24 are visited, 22 in all,
    // with scripts at 3, 10 and 20. The next stretch begins at 25, so no second is visited twice.
    const Case cases[] = {
        {"interval 10 from 09:00:03", nine + 3, nine + 25, 10, {nine + 3, nine + 10, nine + 20}, 22},
        {"a further stretch runs them at its first second",
         nine + 25,
         nine + 31,
         10,
         {nine + 25, nine + 30},
         6},
        {"interval 1", nine, nine + 3, 1, {nine, nine + 1, nine + 2}, 3},
        {"interval 0 counts as 1", nine, nine + 2, 0, {nine, nine + 1}, 2},
        {"an empty stretch", nine, nine, 10, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<LONGLONG> scripts;
        std::size_t seconds = 0;
        LONGLONG expected = c.from;
        ForEachReplaySecond(c.from, c.to, c.interval, [&](LONGLONG s, bool run) {
            // Stepping the expected value on each call proves that the seconds come in order,
            // without gaps or repeats.
            EXPECT_EQ(s, expected++);
            ++seconds;
            if (run)
                scripts.push_back(s);
        });
        EXPECT_EQ(scripts, c.scripts);
        EXPECT_EQ(seconds, c.seconds);
    }
}
