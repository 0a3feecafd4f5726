// The editing rules of day plans: a day whose last shift runs past midnight pushes the next
// day's shifts behind its overhang, the count stays within 0-4 and never rises behind a shift
// that reaches midnight, typed starts and lengths are limited and cut their neighbours, and
// filling from the templates leaves today and the past alone.
#include "korvo/model/ShiftDayEditing.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
// A plan from (start, length) pairs; unused slots zero.
ShiftDayPlan Plan(std::initializer_list<std::pair<int, int>> shifts)
{
    ShiftDayPlan day;
    int k = 0;
    for (const auto& [start, length] : shifts)
    {
        day.start[k] = static_cast<SHORT>(start);
        day.length[k] = static_cast<SHORT>(length);
        ++k;
    }
    day.count = static_cast<SHORT>(k);
    return day;
}

// The shifts of the day, without the slots beyond the count.
std::vector<std::pair<int, int>> Shown(const ShiftDayPlan& day)
{
    std::vector<std::pair<int, int>> shifts;
    for (int k = 0; k < day.count; ++k)
        shifts.emplace_back(day.start[k], day.length[k]);
    return shifts;
}

ShiftDayPlan WithCount(ShiftDayPlan day, int count)
{
    day.count = static_cast<SHORT>(count);
    return day;
}
} // namespace

TEST(ShiftDayEditingTest, AShiftPastMidnightPushesTheNextDayBehindItsOverhang)
{
    // 22:00 + 480 minutes: overhang 06:00.
    ShiftDayPlan previous = Plan({{360, 480}});
    const ShiftDayPlan changed = Plan({{600, 480}, {1320, 480}});
    ShiftDayPlan following = Plan({{0, 360}, {300, 480}, {800, 60}});
    NormalizeShiftNeighbours(&previous, changed, &following);
    EXPECT_EQ(ShiftOverhang(changed), 360);
    // 00:00-06:00 becomes 06:00 with length 0, 05:00-13:00 becomes 06:00-13:00.
    EXPECT_EQ(following, Plan({{360, 0}, {360, 420}, {800, 60}}));
    // The previous day ends before the changed day's first start: untouched.
    EXPECT_EQ(previous, Plan({{360, 480}}));

    // A previous day running past the changed day's first start ends exactly there.
    ShiftDayPlan late = Plan({{1200, 900}}); // overhang 11:00
    NormalizeShiftNeighbours(&late, changed, nullptr);
    EXPECT_EQ(late, Plan({{1200, 840}}));
    EXPECT_EQ(ShiftOverhang(late), 600);

    // A changed day without shifts changes no neighbour; missing neighbours are left out.
    ShiftDayPlan untouched = Plan({{0, 60}});
    NormalizeShiftNeighbours(&late, ShiftDayPlan{}, &untouched);
    EXPECT_EQ(untouched, Plan({{0, 60}}));
    NormalizeShiftNeighbours(nullptr, changed, nullptr);
}

TEST(ShiftDayEditingTest, TheWeekWrapsFromSaturdayToSunday)
{
    // The template week: Saturday's night shift trims Sunday, Sunday's edit shortens Saturday.
    ShiftWeek week{};
    week[6] = Plan({{1320, 480}});
    week[0] = Plan({{120, 600}});
    const int changed = 6;
    NormalizeShiftNeighbours(&week[(changed + 6) % 7], week[changed], &week[(changed + 1) % 7]);
    EXPECT_EQ(week[0], Plan({{360, 360}}));

    week[0] = Plan({{120, 600}});
    NormalizeShiftNeighbours(&week[6], week[0], &week[1]);
    EXPECT_EQ(week[6], Plan({{1320, 240}}));
}

TEST(ShiftDayEditingTest, TheCountStaysWithinItsBounds)
{
    struct Case
    {
        const char* what;
        ShiftDayPlan day;
        int typed;
        ShiftDayPlan expected;
    } cases[] = {
        {"7 becomes 4; new slots start at the old end", Plan({{360, 480}}), 7,
         Plan({{360, 480}, {840, 0}, {840, 0}, {840, 0}})},
        {"-1 becomes 0, slots kept", Plan({{360, 480}}), -1, WithCount(Plan({{360, 480}}), 0)},
        {"no rise while the last shift reaches midnight", Plan({{1000, 440}}), 3, Plan({{1000, 440}})},
        {"lowering is always allowed", Plan({{0, 600}, {600, 840}}), 1,
         WithCount(Plan({{0, 600}, {600, 840}}), 1)},
        {"a day without shifts opens slots at 00:00", ShiftDayPlan{}, 2,
         WithCount(Plan({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShiftDayPlan day = c.day;
        SetShiftCount(day, c.typed);
        EXPECT_EQ(day, c.expected);
    }
}

TEST(ShiftDayEditingTest, TypedStartsAndLengthsAreLimitedAndCutTheirNeighbours)
{
    // A start typed as 25 hours becomes 23:59, and that shift now runs past midnight: the last.
    ShiftDayPlan day = Plan({{360, 480}, {840, 480}, {1320, 480}});
    EXPECT_TRUE(SetShiftStart(day, 0, 25 * 60, 0));
    EXPECT_EQ(day.start[0], 1439);
    EXPECT_EQ(day.count, 1);
    // Later slots (beyond the count too) begin behind its end.
    EXPECT_EQ(day.start[1], 1439 + 480);
    EXPECT_EQ(day.length[1], 0);

    // A length typed as 30 hours becomes 1440 and makes the shift the day's last.
    day = Plan({{360, 480}, {840, 480}, {1320, 480}});
    EXPECT_TRUE(SetShiftLength(day, 1, 30 * 60));
    EXPECT_EQ(day.length[1], 1440);
    EXPECT_EQ(day.count, 2);
    EXPECT_EQ(day.start[2], 840 + 1440);
    EXPECT_EQ(day.length[2], 0);

    // A start below the previous day's overhang is raised to it; earlier shifts are cut.
    day = Plan({{300, 240}, {600, 120}, {800, 200}});
    EXPECT_TRUE(SetShiftStart(day, 1, 0, 360));
    EXPECT_EQ(Shown(day), Shown(Plan({{300, 60}, {360, 120}, {800, 200}})));
    EXPECT_TRUE(SetShiftStart(day, 2, 200, 0));
    EXPECT_EQ(Shown(day), Shown(Plan({{200, 0}, {200, 0}, {200, 200}})));
    // A later slot that the longer shift overlaps starts behind it.
    day = Plan({{360, 480}, {840, 480}});
    EXPECT_TRUE(SetShiftLength(day, 0, 600));
    EXPECT_EQ(Shown(day), Shown(Plan({{360, 600}, {960, 360}})));
    EXPECT_TRUE(SetShiftLength(day, 0, -5));
    EXPECT_EQ(day.length[0], 0);

    // A field beyond the count changes nothing.
    day = Plan({{360, 480}});
    const ShiftDayPlan before = day;
    EXPECT_FALSE(SetShiftStart(day, 1, 600, 0));
    EXPECT_FALSE(SetShiftLength(day, 3, 600));
    EXPECT_EQ(day, before);
}

TEST(ShiftDayEditingTest, TheCountIsReadAsAWholeNumber)
{
    struct Case
    {
        const char* text;
        BOOL read;
        int count;
    } cases[] = {{"3", TRUE, 3},  {" -1 ", TRUE, -1}, {"7", TRUE, 7},  {"", FALSE, 0},
                 {"x", FALSE, 0}, {"3x", FALSE, 0},   {"+2", TRUE, 2}, {"99999999999999", TRUE, INT_MAX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int count = 0;
        EXPECT_EQ(ParseShiftCount(c.text, count), c.read);
        if (c.read)
        {
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(ShiftDayEditingTest, FillingFromTheTemplatesLeavesTodayAndThePast)
{
    ShiftCalendar calendar = MakeShiftCalendar(2026, ShiftWeek{});
    EXPECT_EQ(ShiftCalendarDayCount(calendar), 730);
    // 2026-01-01 is a Thursday.
    EXPECT_EQ(ShiftCalendarWeekday(calendar, 0), 4);
    const int today = 40; // 10 February, a Tuesday
    calendar.days[today] = Plan({{1320, 480}});
    calendar.days[today - 1] = Plan({{60, 60}});
    const ShiftWeek week = GetDefaultShiftWeek();
    FillShiftDaysFromWeek(calendar, today, &week);
    EXPECT_EQ(calendar.days[today - 1], Plan({{60, 60}}));
    EXPECT_EQ(calendar.days[today], Plan({{1320, 480}}));
    // Wednesday: the 06:00 shift is not touched by the 06:00 overhang.
    EXPECT_EQ(calendar.days[today + 1], week[3]);
    EXPECT_EQ(calendar.days[729], week[ShiftCalendarWeekday(calendar, 729)]);

    // Without templates only the trim happens.
    calendar.days[today + 1] = Plan({{0, 480}});
    FillShiftDaysFromWeek(calendar, today, nullptr);
    EXPECT_EQ(calendar.days[today + 1], Plan({{360, 120}}));

    // Leap years: 2028 + 2029 fill 731 days.
    EXPECT_EQ(ShiftCalendarDayCount(MakeShiftCalendar(2028, week)), 731);
    EXPECT_EQ(DaysOfMonth(2028, 2), 29);
    EXPECT_EQ(DaysOfMonth(2100, 2), 28);
}
