// Time zones: the process-wide configured zone through which the system turns calendar
// seconds into broken-down local time and back (never the C library's own zone), the
// runtime library's local-time, make-time and daylight-saving algorithms with the zone's
// values passed in, and the system's real zone as the tz database describes it.
#pragma once

#include "platform/base/Types.h"

#include <climits>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system's zone information. Biases are minutes: universal time = local time + Bias
// (+ StandardBias or DaylightBias). DaylightDate is when daylight saving starts (in
// standard time), StandardDate when it ends (in daylight time). A date whose wYear is 0 is
// a rule: the wDay-th (5 = the last) wDayOfWeek (0 = Sunday) of wMonth, at wHour:wMinute;
// a date with a year is that day and time. wMonth 0 means the zone has no such dates.
struct TIME_ZONE_INFORMATION
{
    LONG Bias;
    char16_t StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    char16_t DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// The runtime library's three zone values.
struct ZoneParameters
{
    LONG offset = 0;       // seconds to add to local time to get universal time
    LONG daylight = 0;     // non-zero: daylight saving applies when the dates say so
    LONG daylightBias = 0; // seconds added in daylight saving, e.g. -3600:
                           // local daylight time = universal - offset - daylightBias

    friend bool operator==(const ZoneParameters&, const ZoneParameters&) = default;
};

// When daylight saving applies. Without valid dates it runs from the first Sunday of April,
// 02:00, to the last Sunday of October, 02:00 daylight time.
struct DaylightDates
{
    bool valid = false;
    SYSTEMTIME daylightDate{}; // start, in standard time
    SYSTEMTIME standardDate{}; // end, in daylight time
};

// A whole zone: its values, its dates and its names (for %Z; may be empty).
struct TimeZone
{
    ZoneParameters parameters;
    DaylightDates dates;
    std::string standardName;
    std::string daylightName;
};

// The daylight-saving transitions of one year, computed on the first question about that
// year and kept until a question about another year (or with another bias or other dates).
struct DaylightCache
{
    struct Transition
    {
        int year = INT_MIN;  // years since 1900; INT_MIN: not computed yet
        int yearDay = 0;     // 0 = 1 January; may fall outside the year when the end is moved
        int millisecond = 0; // of the day, in standard time
    };
    Transition start;
    Transition end;
    LONG bias = 0;
    DaylightDates dates;
    bool usable = false; // false when the dates cannot be evaluated: never daylight saving
};

// ---- The runtime library's algorithms, the zone's values passed in ----

// Whether a broken-down standard local time lies in daylight saving. On the start day the
// moment is inside from the start on; on the end day it is inside before the end. A start
// day later in the year than the end day (southern hemisphere) reverses the order. Dates
// that cannot be evaluated (a month, week or weekday out of range) never give daylight.
BOOL IsInDaylightSaving(const struct tm& time, int daylight, LONG daylightBias, const DaylightDates& dates,
                        DaylightCache& cache);

// The runtime library's localtime with the given values, within its 32-bit range: false for
// a negative time or one past 2038-01-19 03:14:07. Within three days of either end of that
// range the offset is subtracted from the universal fields by hand, as the runtime does.
// tm_isdst is -1 when daylight is 0, else 1 or 0.
bool LocalTimeWith(LONGLONG t, const ZoneParameters& zone, const DaylightDates& dates, DaylightCache& cache,
                   struct tm& out);

// The runtime library's mktime with the given values: the time whose local time has these
// fields (tm_mon may lie outside 0..11, the other fields outside their ranges). tm_isdst 1:
// the fields are daylight time, 0: standard time, -1: decided by the dates; with daylight 0
// the mark is not looked at. -1 when the year is outside 1969..2039, when any step
// overflows 32 bits, or when the result is negative.
LONGLONG MakeTimeWith(const struct tm& fields, const ZoneParameters& zone, const DaylightDates& dates,
                      DaylightCache& cache);

// ---- The same algorithms with 64-bit times, for the platform's own time values ----
// They accept local and universal times in the years 1 to 9999 (the proleptic Gregorian
// calendar) and agree with the two above wherever those give a result.

constexpr LONGLONG kMinTime64 = -62135596800LL; // 0001-01-01 00:00:00
constexpr LONGLONG kMaxTime64 = 253402300799LL; // 9999-12-31 23:59:59

bool LocalTime64With(LONGLONG t, const ZoneParameters& zone, const DaylightDates& dates, DaylightCache& cache,
                     struct tm& out);
std::optional<LONGLONG> MakeTime64With(const struct tm& fields, const ZoneParameters& zone,
                                       const DaylightDates& dates, DaylightCache& cache);

// Universal broken-down time (tm_isdst 0) and its inverse.
bool UniversalTime64(LONGLONG t, struct tm& out);
std::optional<LONGLONG> MakeUniversalTime64(const struct tm& fields);

// ---- The configured zone ----
// By default offset, daylight flag and bias are 0: "local" time is universal time until the
// program's start-up configures the zone, before any other thread runs.

std::shared_ptr<const TimeZone> GetConfiguredZone();
// Replaces the configured zone (start-up and tests; SetConfiguredZone(TimeZone{}) restores
// the default).
void SetConfiguredZone(const TimeZone& zone);
// Start-up: the configured zone becomes the system's zone, without its offset (and names)
// when useTimeZone is off, without daylight saving (flag and bias 0) when useDayLight is
// off. Returns the system's zone as read.
TimeZone ConfigureZoneFromSystem(bool useTimeZone, bool useDayLight);

// Local time through the configured zone (64-bit rules); each thread keeps its own cache.
bool ConfiguredLocalTime(LONGLONG t, struct tm& out);
std::optional<LONGLONG> ConfiguredMakeTime(const struct tm& fields);
// The configured zone's name for standard or daylight time (empty when it has none).
std::string ConfiguredZoneName(bool daylight);

// ---- The system's zone ----

// The zone of $TZ (":name", a name below $TZDIR or /usr/share/zoneinfo, an absolute file
// name, or a rule such as "CET-1CEST,M3.5.0,M10.5.0/3"), else of /etc/localtime; universal
// time when none of these can be read.
TimeZone ReadSystemZone();
// A zone from a POSIX rule. The start and end rules become the dates when they are of the
// month-week-day form with a time of day from 00:00 to 23:59:59; other rules leave the dates
// invalid. nullopt when the names and offsets in front of the rules cannot be read.
std::optional<TimeZone> ParsePosixZone(std::string_view rule);
// A zone from the contents of a tz database file: the rule at the end of a version 2 or
// later file, else the offset that the file's last transition left in force.
std::optional<TimeZone> ParseTzif(const std::vector<BYTE>& data);

// The system zone as zone information: TIME_ZONE_ID_UNKNOWN when it has no daylight dates,
// else whether daylight saving is in force now.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info);
