// Conversion between program time values (wall-clock time as the configured zone renders it,
// which by default has no offset and no daylight saving) and true universal time (FILETIME
// stamps, the system clock), through the system's zone saved once at start.
#pragma once

#include "platform/base/TimeZone.h"
#include "platform/base/Types.h"

#include <ctime>

// The system's zone as the runtime read it before the start-up changed the configured one.
struct SavedSystemZone
{
    LONG offset = 0;       // seconds: universal time = local time + offset
    LONG daylight = 0;     // the zone has daylight saving
    LONG daylightBias = 0; // seconds, e.g. -3600
    TIME_ZONE_INFORMATION info{};
    BOOL infoValid = FALSE; // GetTimeZoneInformation gave the zone's dates
    BOOL saved = FALSE;
};

// Saves the system zone and the system's zone information; only the first call counts.
// Called first thing at start, before the configured zone changes and before any thread.
void SaveSystemZone(int zoneOffset, int daylight, int daylightBias);
SavedSystemZone GetSavedSystemZone();
// The start of every program of the system, before any other thread: local time is universal
// time unless the installation's key asks for the system's zone ("UseTimeZone") and for its
// daylight saving ("UseDayLight"), each a REG_DWORD (missing, of another type or unreadable:
// 0); the system's zone is saved as above.
void ConfigureInstallationZone();
// Tests: forgets the saved zone, so the next SaveSystemZone counts again.
void ResetSavedSystemZone();

// One converter serves one thread at a time: every call reads and updates its caches.
// Time values are 64-bit, but the conversions keep the runtime's 32-bit range: a value
// outside 1970-01-01 .. 2038-01-19 03:14:07 has no conversion.
class CTimeZoneConverter
{
public:
    CTimeZoneConverter();

    // Local time of t with the given zone values and the saved zone's daylight dates;
    // false (out untouched) for a negative t or one past the 32-bit range.
    bool LocalTimeWith(LONGLONG t, int zoneOffset, int daylight, int daylightBias, struct tm& out);
    // The time whose local time with the given values has these fields; -1 when none.
    LONGLONG MakeTimeWith(const struct tm& fields, int zoneOffset, int daylight, int daylightBias);
    // Whether the standard local time lies in daylight saving by the saved zone's dates; the
    // end of daylight saving moves to standard time by the saved zone's bias.
    BOOL IsInDaylightSaving(const struct tm& time, int daylight);

    // The value with the same wall-clock fields in the system zone: a true universal time.
    LONGLONG ToSystemTime(LONGLONG t);
    // 100-nanosecond units since 1601-01-01 universal time; 0 for a value without one.
    FILETIME TimeToFileTime(LONGLONG t);
    // The program time value of that instant in whole seconds; -1 before 1970 or past
    // 2038-01-19 03:14:07.
    LONGLONG FileTimeToTime(const FILETIME& fileTime);

private:
    struct Zone
    {
        ZoneParameters parameters;
        DaylightDates dates;
    };
    Zone Configured() const;
    Zone System() const;
    LONGLONG Convert(LONGLONG t, const Zone& from, DaylightCache& fromCache, const Zone& to,
                     DaylightCache& toCache);

    ULONGLONG m_lastFileTimeIn = 0;
    ULONGLONG m_lastFileTimeOut = 0;
    LONGLONG m_lastTimeIn = -1;
    LONGLONG m_lastTimeOut = 0;
    // Daylight transitions of the last year asked, one cache per zone.
    DaylightCache m_systemCache;
    DaylightCache m_configuredCache;
};
