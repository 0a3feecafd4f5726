// The editing rules of a day plan as the shift calendar and the week templates apply them: the
// count, a shift's start and length as typed, and what a changed day does to its neighbours,
// so that shifts stay in order within a day and no day begins before the previous day's
// overhang past midnight has ended. Also the calendar-wide steps built on them: filling the
// days after today from the week templates and a new calendar from the templates.
#pragma once

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/Types.h"

// Minutes of the day's last shift past the next midnight (negative when it ends before);
// only meaningful for a day with shifts.
int ShiftOverhang(const ShiftDayPlan& day);
// The earliest start a day may have after `previous`: its overhang when it has shifts and
// runs past midnight, else 0. Null (the calendar's first day): 0.
int ShiftStartLowerBound(const ShiftDayPlan* previous);

// After `changed` was edited: the previous day's last shift ends no later than the changed
// day's first start, and the following day is trimmed against the changed day's overhang.
// Null neighbours (the ends of a calendar) are left out; nothing happens while the changed
// day has no shifts.
void NormalizeShiftNeighbours(ShiftDayPlan* previous, const ShiftDayPlan& changed, ShiftDayPlan* following);

// The count as typed: 0 to 4, but never above the present count while the last shift reaches
// midnight. Slots opened by a rise start at the end of the old last shift with length 0.
void SetShiftCount(ShiftDayPlan& day, int typed);
// The start of shift k (0-3, below the count) in minutes: raised to `lowerBound`, lowered to
// 1439; earlier shifts are cut at it and later slots pushed behind the shift's end; a shift
// that now reaches midnight becomes the day's last. FALSE (nothing changed) for k not below
// the count.
BOOL SetShiftStart(ShiftDayPlan& day, int k, LONGLONG minutes, int lowerBound);
// The length of shift k in minutes, limited to 0-1440, with the same consequences for the
// later slots and the count. FALSE for k not below the count.
BOOL SetShiftLength(ShiftDayPlan& day, int k, LONGLONG minutes);

// The count as the user typed it: a signed decimal number with nothing else but blanks
// around it. FALSE when the text is not one.
BOOL ParseShiftCount(const char* text, int& count);

// Days of a month (1-12) of a year.
int DaysOfMonth(int year, int month);
// The days of the calendar's two years (730 or 731).
int ShiftCalendarDayCount(const ShiftCalendar& calendar);
// 0 Sunday .. 6 Saturday of the calendar's day `index`.
int ShiftCalendarWeekday(const ShiftCalendar& calendar, int index);

// Overwrites every day after `todayIndex` to the calendar's end with its weekday's template
// (when a week is given), then trims the day after today against today's overhang. Today and
// the past are never touched.
void FillShiftDaysFromWeek(ShiftCalendar& calendar, int todayIndex, const ShiftWeek* week);
