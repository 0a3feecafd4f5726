// Finding the shift that a day archive file belongs to: the shift calendar is brought up to
// the current year first, then the shift in force at the moment is looked up in it.
#pragma once

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/Types.h"

// The shift in force at `now` (calendar seconds) from "shiftcal.dat" of the program folder.
// FALSE (the result's year 0) without a calendar of the current year or without a shift
// before `now`. On 1 January before the year's first shift, the calendar as it was before
// its roll-forward still holds last year's days: its last shift of 31 December is the one.
BOOL FindDayFile(const char* programFolder, LONGLONG now, ShiftInForce& found);
