// The fields of one day plan as both shift dialogs show them (the count, and for each of the
// four shifts its start, length and end) and the reading of what the user typed into them, by
// the day plan's editing rules.
#pragma once

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>

class CWnd;

// A time of day in minutes as hours and minutes with the regional separator, hours modulo 24.
CString FormatShiftClock(int minutes);
// A length in minutes as total hours and minutes.
CString FormatShiftLength(int minutes);
// Hours and minutes as typed ("6", "6:30", "25:00"); FALSE when the text holds no number.
BOOL ParseShiftMinutes(const char* text, LONGLONG& minutes);

// Shows the plan. Fields beyond the count are empty, and disabled where `disableBeyond` says
// so; every field is disabled when the day may not be edited.
void ShowShiftDayPlan(CWnd& dialog, const ShiftDayPlan& day, BOOL editable, BOOL disableBeyond);
// Applies the text of field `id` (the count, a start or a length) to the day; `lowerBound` is
// the earliest start the day may have. TRUE when the field is one of them and its text could
// be read (the day may still be unchanged); FALSE for other ids and unreadable texts.
BOOL ApplyShiftDayField(CWnd& dialog, int id, ShiftDayPlan& day, int lowerBound);
// Whether `id` is one of the editable fields (count, starts, lengths).
BOOL IsShiftDayField(int id);

// 0 Sunday, or 1 Monday when the user's week begins on Monday.
int ShiftFirstDayOfWeek();
// The first two characters of the abbreviated name of a weekday (0 Sunday .. 6 Saturday).
CString ShiftWeekdayAbbreviation(int weekday);
// The full name of a month (0-11).
CString ShiftMonthName(int month);

// Writes a whole file of the shift dialogs through a mirror file, so that a failed write
// leaves the old file as it was; a failure's text is shown in a message box and added to the
// program log (a cancel by the user only abandons the file). FALSE on failure.
BOOL WriteShiftFileShown(const char* path, const BYTE* data, std::size_t size);
