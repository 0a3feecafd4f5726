// The editing rules of day plans.
#include "korvo/model/ShiftDayEditing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
// Edits one day's shifts in memory so that they stay in rising order without overlap and only the
// last may cross midnight. In the setters the edited shift wins: its neighbours shrink, move or
// collapse to length 0, and a shift that reaches midnight cuts the count. A separate step settles
// overlaps with the days before and after. The last functions map calendar records to weekdays and
// refill coming days from the templates.
constexpr int kDayMinutes = 1440;

// Stored counts outside 0-4 (a damaged file) are read as the nearest valid one.
int CountOf(const ShiftDayPlan& day)
{
    return std::clamp<int>(day.count, 0, 4);
}

int EndOf(const ShiftDayPlan& day, int k)
{
    return day.start[k] + day.length[k];
}

// Every slot after k, also those beyond the count, begins no earlier than `end`.
void PushLaterSlots(ShiftDayPlan& day, int k, int end)
{
    for (int j = k + 1; j < 4; ++j)
    {
        if (EndOf(day, j) < end)
        {
            day.start[j] = static_cast<SHORT>(end);
            day.length[j] = 0;
        }
        else if (day.start[j] < end)
        {
            // The length is worked out first because it needs the old start; the end of the shift
            // stays where it was.
            day.length[j] = static_cast<SHORT>(day.length[j] - (end - day.start[j]));
            day.start[j] = static_cast<SHORT>(end);
        }
    }
}
} // namespace

int ShiftOverhang(const ShiftDayPlan& day)
{
    const int count = CountOf(day);
    // An empty day counts as ending at its own start, 0 - 1440. A last shift of 840 + 480 gives
    // -120, one of 1320 + 480 gives 360.
    return count == 0 ? -kDayMinutes : EndOf(day, count - 1) - kDayMinutes;
}

int ShiftStartLowerBound(const ShiftDayPlan* previous)
{
    if (!previous || CountOf(*previous) == 0)
        return 0;
    return std::max(0, ShiftOverhang(*previous));
}

void NormalizeShiftNeighbours(ShiftDayPlan* previous, const ShiftDayPlan& changed, ShiftDayPlan* following)
{
    if (CountOf(changed) == 0)
        return;
    if (previous && CountOf(*previous) > 0 && ShiftOverhang(*previous) > changed.start[0])
    {
        const int last = CountOf(*previous) - 1;
        // The changed day wins, so the previous day's last shift is cut to end at its first start:
        // with that start at 300, a shift from 1320 gets 300 - 1320 + 1440 = 420 minutes.
        previous->length[last] = static_cast<SHORT>(changed.start[0] - previous->start[last] + kDayMinutes);
    }
    if (following)
        TrimShiftDay(changed, *following);
}

void SetShiftCount(ShiftDayPlan& day, int typed)
{
    const int count = CountOf(day);
    // A shift that reaches midnight is the day's last: nothing may follow it.
    const int upper = count > 0 && EndOf(day, count - 1) >= kDayMinutes ? count : 4;
    const int wanted = std::clamp(typed, 0, upper);
    if (wanted > count)
    {
        const int end = count > 0 ? EndOf(day, count - 1) : 0;
        // All slots from the old count on are reset, so values left from an earlier, larger count
        // do not come back.
        for (int j = count; j < 4; ++j)
        {
            day.start[j] = static_cast<SHORT>(end);
            day.length[j] = 0;
        }
    }
    day.count = static_cast<SHORT>(wanted);
}

BOOL SetShiftStart(ShiftDayPlan& day, int k, LONGLONG minutes, int lowerBound)
{
    if (k < 0 || k >= CountOf(day))
        return FALSE;
    // Limited while still 64 bits wide, so a huge input cannot wrap. 1439 is applied last and wins
    // over a higher bound.
    const int start = static_cast<int>(std::min<LONGLONG>(std::max<LONGLONG>(minutes, lowerBound), 1439));
    for (int j = 0; j < k; ++j)
    {
        if (day.start[j] > start)
        {
            day.start[j] = static_cast<SHORT>(start);
            day.length[j] = 0;
        }
        else if (EndOf(day, j) > start)
        {
            // Moving the second shift to 600 cuts a first one of 360 + 480 to 240 minutes.
            day.length[j] = static_cast<SHORT>(start - day.start[j]);
        }
    }
    day.start[k] = static_cast<SHORT>(start);
    const int end = start + day.length[k];
    if (end >= kDayMinutes)
        day.count = static_cast<SHORT>(k + 1);
    PushLaterSlots(day, k, end);
    return TRUE;
}

BOOL SetShiftLength(ShiftDayPlan& day, int k, LONGLONG minutes)
{
    if (k < 0 || k >= CountOf(day))
        return FALSE;
    const int length = static_cast<int>(std::clamp<LONGLONG>(minutes, 0, kDayMinutes));
    const int end = day.start[k] + length;
    if (end >= kDayMinutes)
        day.count = static_cast<SHORT>(k + 1);
    PushLaterSlots(day, k, end);
    day.length[k] = static_cast<SHORT>(length);
    return TRUE;
}

BOOL ParseShiftCount(const char* text, int& count)
{
    if (!text)
        return FALSE;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would be taken for a
    // new one.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return FALSE;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end != '\0')
        return FALSE;
    // Out of range is far outside 0-4 all the same.
    count = errno == ERANGE ? (value < 0 ? INT_MIN : INT_MAX)
                            : static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
    return TRUE;
}

int DaysOfMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && DaysInYear(year) == 366 ? 29 : kDays[month - 1];
}

int ShiftCalendarDayCount(const ShiftCalendar& calendar)
{
    return std::min(ShiftCalendar::kDayCount,
                    DaysInYear(calendar.firstYear) + DaysInYear(calendar.firstYear + 1));
}

int ShiftCalendarWeekday(const ShiftCalendar& calendar, int index)
{
    return (WeekdayOfDate(calendar.firstYear, 1, 1) + index % 7 + 7) % 7;
}

void FillShiftDaysFromWeek(ShiftCalendar& calendar, int todayIndex, const ShiftWeek* week)
{
    const int dayCount = ShiftCalendarDayCount(calendar);
    // With -1 there is no day to keep and filling starts at record 0; on the last day nothing
    // follows to fill.
    if (todayIndex < -1 || todayIndex >= dayCount - 1)
        return;
    if (week)
        GenerateShiftDays(*week, ShiftCalendarWeekday(calendar, todayIndex + 1),
                          calendar.days.data() + todayIndex + 1, dayCount - todayIndex - 1);
    // Also runs without a week: then the next day is only trimmed against today's last shift.
    if (todayIndex >= 0)
        TrimShiftDay(calendar.days[todayIndex], calendar.days[todayIndex + 1]);
}
