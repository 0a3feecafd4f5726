// The time of day of a calendar time exchanged with an hours-and-minutes edit, as the report
// print sheet and the report launcher ask for their period's times.
#pragma once

#include "platform/base/Time.h"

class CDataExchange;

// Showing: the time's hours and minutes with the regional time separator. Reading: the edit's
// text (the current time of day when empty) as hours and minutes; a time at 24:00 or later is
// 23:59; the date stays and the seconds become 0; a text that holds no hours and minutes keeps
// the time. Both ways the edit then shows the time.
void DDX_TimeOfDay(CDataExchange* pDX, int nIDC, CTime& time);
