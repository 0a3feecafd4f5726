// The language library's ids of events, alarms, access levels, log-in and schedules. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once
