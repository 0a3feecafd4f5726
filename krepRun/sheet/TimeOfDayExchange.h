// The time of day of a calendar time exchanged with an "hh:mm" edit.
#pragma once

#include "platform/base/Time.h"

class CDataExchange;

// Showing: the time's hours and minutes with the regional time separator. Reading: the text
// (the current time of day when empty) as hours and minutes, capped at 23:59:59; the time
// becomes that time of its own local date, seconds 0. Text that does not parse keeps the time.
void DDX_TimeOfDay(CDataExchange* dx, int id, CTime& time);
