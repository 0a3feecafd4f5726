// The start of the period that the run start replays through the scripts: the restore
// period back from now, rounded down by the project's alignment.
#pragma once

#include "platform/base/Types.h"

#include <functional>

enum RestoreAlignment : DWORD
{
    kAlignNone = 0,
    kAlignMinute = 1,
    kAlignHour = 2,
    kAlignDay = 3,
    kAlignWeek = 4,  // to the start of the day the locale's week begins with
    kAlignMonth = 5, // to local midnight of the first of the month
    kAlignYear = 6,  // to local midnight of January 1
};

// now − period, rounded down: minutes, hours and days to whole multiples of their seconds;
// a week first to a day, then back to the locale's first day of the week (Monday when
// `weekStartsMonday`, else Sunday); months and years to their first local midnight.
// Alignments above 6 round nothing.
LONGLONG ComputeRestoreStart(LONGLONG now, DWORD period, DWORD alignment, BOOL weekStartsMonday);

// The seconds of one stretch of the replay with scripts, from `from` up to, not including,
// `to`: each with whether the scripts run at it (its first second and every second that is a
// multiple of the interval; an interval of 0 counts as 1).
void ForEachReplaySecond(LONGLONG from, LONGLONG to, DWORD interval,
                         const std::function<void(LONGLONG second, bool runScripts)>& step);
