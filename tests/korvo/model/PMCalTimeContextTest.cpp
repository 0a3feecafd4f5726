// The evaluation context: local fields and day boundaries in universal time and with daylight
// saving, the calendar's day numbers, and wall-clock moments on the days the clock jumps.
#include "korvo/model/PMCalTimeContext.h"

#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

using korvo::test::LocalTime;

TEST(PMCalTimeContextTest, DayNumbers)
{
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(DaysFromCivil(2024, 13, 1), DaysFromCivil(2025, 1, 1)); // months carry
    EXPECT_EQ(DaysFromCivil(2023, 2, 29), DaysFromCivil(2023, 3, 1)); // so do days
    EXPECT_EQ(DaysFromCivil(2024, 0, 1), DaysFromCivil(2023, 12, 1));
    for (LONGLONG day : {-719468LL, -1LL, 0LL, 11016LL, 19782LL, 2932896LL})
    {
        LONG year, month, date;
        CivilFromDays(day, year, month, date);
        EXPECT_EQ(DaysFromCivil(year, month, date), day);
    }
}

TEST(PMCalTimeContextTest, FieldsAndBoundaries)
{
    for (bool daylightSaving : {false, true})
    {
        SCOPED_TRACE(daylightSaving ? "central European time" : "universal time");
        std::unique_ptr<korvo::test::DaylightSavingZone> zone;
        if (daylightSaving)
            zone = std::make_unique<korvo::test::DaylightSavingZone>();
        // Saturday 30 March 2024, the day before the clock goes forward.
        const CPMCalTimeContext context(LocalTime(2024, 3, 30, 13, 14, 15));
        EXPECT_EQ(context.m_nYear, 2024);
        EXPECT_EQ(context.m_nMonth, 3);
        EXPECT_EQ(context.m_nDay, 30);
        EXPECT_EQ(context.m_nHour, 13);
        EXPECT_EQ(context.m_nMinute, 14);
        EXPECT_EQ(context.m_nSecond, 15);
        EXPECT_EQ(context.m_nWeekDay, 5);
        EXPECT_EQ(context.GetField(CPMCalTimeContext::fieldWeekDay), 5);
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::startOfYear), LocalTime(2024, 1, 1, 0, 0, 0));
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::startOfMonth), LocalTime(2024, 3, 1, 0, 0, 0));
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::startOfDay), LocalTime(2024, 3, 30, 0, 0, 0));
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::startOfWeek), LocalTime(2024, 3, 25, 0, 0, 0));
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::lastDayOfMonth), LocalTime(2024, 3, 31, 0, 0, 0));
        // A Saturday: the next working day is Monday, the second special day today.
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::nextWorkingDay), LocalTime(2024, 4, 1, 0, 0, 0));
        EXPECT_EQ(context.GetBoundary(CPMCalTimeContext::secondSpecialDay), LocalTime(2024, 3, 30, 0, 0, 0));
        // December's last day is in its own year.
        const CPMCalTimeContext december(LocalTime(2024, 12, 3, 1, 0, 0));
        EXPECT_EQ(december.GetBoundary(CPMCalTimeContext::lastDayOfMonth), LocalTime(2024, 12, 31, 0, 0, 0));
        EXPECT_EQ(december.GetBoundary(CPMCalTimeContext::nextWorkingDay), LocalTime(2024, 12, 3, 0, 0, 0));
        EXPECT_EQ(december.GetBoundary(CPMCalTimeContext::secondSpecialDay), LocalTime(2024, 12, 9, 0, 0, 0));
    }
}

TEST(PMCalTimeContextTest, WallClockMomentsOnTheDaysTheClockJumps)
{
    korvo::test::DaylightSavingZone zone;
    const LONGLONG forward = DaysFromCivil(2024, 3, 31);
    const LONGLONG back = DaysFromCivil(2024, 10, 27);
    // The days of 23 and 25 hours.
    EXPECT_EQ(*GetLocalMidnight(forward + 1) - *GetLocalMidnight(forward), 82800);
    EXPECT_EQ(*GetLocalMidnight(back + 1) - *GetLocalMidnight(back), 90000);
    // Six o'clock is six o'clock, whatever the day's length.
    EXPECT_EQ(MakeLocalMoment(forward, 6 * 3600)->time, LocalTime(2024, 3, 31, 6, 0, 0));
    EXPECT_EQ(MakeLocalMoment(back, 6 * 3600)->time, LocalTime(2024, 10, 27, 6, 0, 0));
    EXPECT_EQ(MakeLocalMoment(forward - 1, 30 * 3600)->time, LocalTime(2024, 3, 31, 6, 0, 0));
    EXPECT_EQ(MakeLocalMoment(forward - 1, 30 * 3600)->day, forward);
    // A new zone gives new midnights.
    SetConfiguredZone(TimeZone{});
    const CPMCalTimeContext universal(0);
    EXPECT_EQ(*GetLocalMidnight(forward), forward * 86400);
    EXPECT_FALSE(GetLocalMidnight(DaysFromCivil(10000, 1, 1)));
}
