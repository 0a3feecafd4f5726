// The shift lookup of the day archive files.
#include "korvo/archive/ShiftLookup.h"

#include "platform/base/TimeZone.h"

#include <ctime>

BOOL FindDayFile(const char* programFolder, LONGLONG now, ShiftInForce& found)
{
    found = ShiftInForce();
    struct tm local = {};
    if (!ConfiguredLocalTime(now, local))
        return FALSE;
    const int year = local.tm_year + 1900;
    const CString path = GetShiftCalendarPath(programFolder);

    // Read before the roll-forward: it drops last year's days.
    ShiftCalendar before;
    const BOOL hadBefore = ReadShiftCalendarFile(path, before);

    UpdateShiftCalendarFile(programFolder, TRUE, year);
    ShiftCalendar calendar;
    // The result of the update is not looked at; this year check is what rejects a calendar that
    // was not rolled forward.
    if (ReadShiftCalendarFile(path, calendar) && calendar.firstYear == year &&
        FindShiftInCalendar(calendar, now, found))
        return TRUE;
    // Only the copy read before the update can serve here, and only if it begins exactly one year
    // earlier.
    if (hadBefore && before.firstYear == year - 1 && FindShiftInCalendar(before, now, found))
        return TRUE;
    // Clears whatever a failed lookup may have written, so that FALSE comes with an empty result.
    found = ShiftInForce();
    return FALSE;
}
