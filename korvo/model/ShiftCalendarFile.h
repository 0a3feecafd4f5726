// The shift calendar's stored form: the calendar "shiftcal.dat" (a completion mark, the
// calendar's two years and one day plan per day of them) and the week templates
// "shifttem.dat" (one day plan per weekday), both in the program folder, with the yearly
// roll-forward that keeps the calendar on the current year and the lookup of the shift in
// force at a moment.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>

// One day: the number of shifts (0 to 4), the start of each in minutes after the day's local
// midnight and its length in minutes. Slots beyond the count are kept as they are.
struct ShiftDayPlan
{
    SHORT count = 0;
    SHORT start[4] = {};
    SHORT length[4] = {};

    static constexpr int kSize = 18;
    bool operator==(const ShiftDayPlan&) const = default;
};

using ShiftWeek = std::array<ShiftDayPlan, 7>; // 0 Sunday .. 6 Saturday

struct ShiftCalendar
{
    static constexpr int kDayCount = 731;
    static constexpr int kFileSize = 6 + kDayCount * ShiftDayPlan::kSize; // 13164
    static constexpr SHORT kComplete = -2;

    // Negative once the following year has been generated from the templates.
    SHORT mark = 0;
    SHORT firstYear = 0;
    SHORT lastYear = 0;
    std::array<ShiftDayPlan, kDayCount> days{};
};

constexpr const char* kShiftCalendarFileName = "shiftcal.dat";
constexpr const char* kShiftTemplateFileName = "shifttem.dat";
constexpr int kShiftTemplateFileSize = 7 * ShiftDayPlan::kSize; // 126

// 365 or 366 (Gregorian rule).
int DaysInYear(int year);
// 0 Sunday .. 6 Saturday of a civil date (month 1-12).
int WeekdayOfDate(int year, int month, int day);

// Monday to Friday three eight-hour shifts from 06:00, 14:00 and 22:00; no shifts at the
// weekend.
ShiftWeek GetDefaultShiftWeek();
// Copies the weekday's plan to each of `count` days, the first being `firstWeekday`.
void GenerateShiftDays(const ShiftWeek& week, int firstWeekday, ShiftDayPlan* days, int count);
// Trims the following day against the overhang past midnight of the earlier day's last shift.
void TrimShiftDay(const ShiftDayPlan& earlier, ShiftDayPlan& following);

// The calendar as stored (little-endian 16-bit fields) and back; FALSE for a file of another
// size.
std::array<BYTE, ShiftCalendar::kFileSize> EncodeShiftCalendar(const ShiftCalendar& calendar);
BOOL DecodeShiftCalendar(const BYTE* data, std::size_t size, ShiftCalendar& calendar);
// The week templates as stored.
std::array<BYTE, kShiftTemplateFileSize> EncodeShiftWeek(const ShiftWeek& week);
BOOL DecodeShiftWeek(const BYTE* data, std::size_t size, ShiftWeek& week);

// "<folder>\shiftcal.dat" and "<folder>\shifttem.dat".
CString GetShiftCalendarPath(const char* programFolder);
CString GetShiftTemplatePath(const char* programFolder);

// Reads the calendar (shared for reading); FALSE when it cannot be opened or has another size.
BOOL ReadShiftCalendarFile(const char* path, ShiftCalendar& calendar);
// Reads the week templates (exactly 126 bytes); FALSE when they cannot be opened or have
// another size.
BOOL ReadShiftTemplateFile(const char* path, ShiftWeek& week);
// Writes a whole calendar or week (tests, set-up of an installation); FALSE on failure.
BOOL WriteShiftCalendarFile(const char* path, const ShiftCalendar& calendar);
BOOL WriteShiftTemplateFile(const char* path, const ShiftWeek& week);

// A calendar of the year and the next generated from the week.
ShiftCalendar MakeShiftCalendar(int year, const ShiftWeek& week);

// Brings "shiftcal.dat" of the program folder up to `currentYear`: a calendar of last year
// keeps this year's days and gets next year from the templates, one of this year without
// its completion mark gets next year again, any other is generated anew. Without
// "shifttem.dat" the default week serves when `createDefaults` is set; otherwise nothing
// happens. A calendar that is missing or held open by another program is left alone.
void UpdateShiftCalendarFile(const char* programFolder, BOOL createDefaults, int currentYear);

// The shift in force at a moment: the one whose start is the latest before it.
struct ShiftInForce
{
    int year = 0;  // 0: none found
    int month = 0; // 0-11
    int day = 0;
    int shift = 0;         // 1-4 within the day
    LONGLONG dayBase = 0;  // the shift's start
    LONGLONG shiftEnd = 0; // its start + its length
    LONGLONG dayEnd = 0;   // the earliest later shift start seen; 0 when none
};

// Walks the calendar back from 31 December of its last year, day by day and within a day
// from the last shift to the first, and takes the first shift that starts before `now`.
// Midnights are local midnights of the configured zone. FALSE (the result's year 0) when no
// shift starts before `now`.
BOOL FindShiftInCalendar(const ShiftCalendar& calendar, LONGLONG now, ShiftInForce& found);
