// TimestampToTime: a time stamp of the archive database (its date and time fields; the
// fraction is not used) as the engine's time: the seconds since 1970 of that local time in the
// configured zone, daylight saving decided by the date.
#pragma once

#include "platform/base/Types.h"
#include "platform/db/Odbc.h"

// -1 when the stamp names no time the engine can hold (before 1970, after 2106, a month or day
// outside the calendar).
LONGLONG TimestampToTime(const SQL_TIMESTAMP_STRUCT& stamp);
