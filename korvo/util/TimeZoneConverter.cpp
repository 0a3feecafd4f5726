// The converter works with the platform's runtime algorithms (LocalTimeWith, MakeTimeWith,
// IsInDaylightSaving), so that it renders exactly what the configured zone renders. The
// configured side takes the configured zone's own dates and the system side the saved zone
// information; both come from the same system zone at start.
#include "korvo/util/TimeZoneConverter.h"

#include "korvo/util/RegistrySettings.h"

#include "platform/base/Registry.h"

#include <climits>
#include <mutex>

namespace
{
constexpr ULONGLONG kUnitsPerSecond = 10000000ULL;
constexpr LONGLONG kEpochSeconds = 11644473600LL;            // 1601-01-01 to 1970-01-01
constexpr ULONGLONG kFileTime1970 = 116444736000000000ULL;   // 1970-01-01 00:00:00
// The last second a signed 32-bit time can hold: (2147483647 + 11644473600) × 10000000.
constexpr ULONGLONG kFileTimeLast32 = 137919572470000000ULL; // 2038-01-19 03:14:07

std::mutex g_systemZoneMutex;
SavedSystemZone g_systemZone;

FILETIME Split(ULONGLONG value)
{
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    out.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return out;
}
} // namespace

void SaveSystemZone(int zoneOffset, int daylight, int daylightBias)
{
    std::lock_guard<std::mutex> lock(g_systemZoneMutex);
    if (g_systemZone.saved)
        return;
    g_systemZone.offset = zoneOffset;
    g_systemZone.daylight = daylight;
    g_systemZone.daylightBias = daylightBias;
    const DWORD result = GetTimeZoneInformation(&g_systemZone.info);
    // TIME_ZONE_ID_UNKNOWN: the zone has no daylight dates (the rule of April and October
    // applies); TIME_ZONE_ID_INVALID: the call failed and filled nothing.
    g_systemZone.infoValid = result != TIME_ZONE_ID_UNKNOWN && result != TIME_ZONE_ID_INVALID;
    g_systemZone.saved = TRUE;
}

SavedSystemZone GetSavedSystemZone()
{
    // The copy is made under the lock, so the caller gets a consistent record and needs no lock to
    // read it.
    std::lock_guard<std::mutex> lock(g_systemZoneMutex);
    return g_systemZone;
}

void ResetSavedSystemZone()
{
    std::lock_guard<std::mutex> lock(g_systemZoneMutex);
    g_systemZone = SavedSystemZone{};
}

CTimeZoneConverter::CTimeZoneConverter() = default;

CTimeZoneConverter::Zone CTimeZoneConverter::Configured() const
{
    const auto zone = GetConfiguredZone();
    return Zone{zone->parameters, zone->dates};
}

// The saved zone in the form the runtime algorithms take. Without valid dates the date fields keep
// their defaults and only the flag tells the algorithms so.
CTimeZoneConverter::Zone CTimeZoneConverter::System() const
{
    const SavedSystemZone saved = GetSavedSystemZone();
    Zone zone;
    zone.parameters = ZoneParameters{saved.offset, saved.daylight, saved.daylightBias};
    zone.dates.valid = saved.infoValid != FALSE;
    if (zone.dates.valid)
    {
        zone.dates.daylightDate = saved.info.DaylightDate;
        zone.dates.standardDate = saved.info.StandardDate;
    }
    return zone;
}

// The zone values come from the caller but the daylight dates from the saved system zone, which is
// why the system cache goes with them.
bool CTimeZoneConverter::LocalTimeWith(LONGLONG t, int zoneOffset, int daylight, int daylightBias,
                                       struct tm& out)
{
    return ::LocalTimeWith(t, ZoneParameters{zoneOffset, daylight, daylightBias}, System().dates,
                           m_systemCache, out);
}

LONGLONG CTimeZoneConverter::MakeTimeWith(const struct tm& fields, int zoneOffset, int daylight,
                                          int daylightBias)
{
    return ::MakeTimeWith(fields, ZoneParameters{zoneOffset, daylight, daylightBias}, System().dates,
                          m_systemCache);
}

BOOL CTimeZoneConverter::IsInDaylightSaving(const struct tm& time, int daylight)
{
    const Zone system = System();
    return ::IsInDaylightSaving(time, daylight, system.parameters.daylightBias, system.dates, m_systemCache);
}

// Keeps the wall clock and changes the instant: t is broken into fields in one zone, and the time
// with the same fields is looked up in the other. From a zone without offset to one with offset
// -3600, 43200 reads as 12:00 and becomes 39600. Each cache must belong to the zone passed with
// it, because it holds that zone's daylight transitions. The result is -1 when either step has no
// answer.
LONGLONG CTimeZoneConverter::Convert(LONGLONG t, const Zone& from, DaylightCache& fromCache, const Zone& to,
                                     DaylightCache& toCache)
{
    struct tm fields;
    if (!::LocalTimeWith(t, from.parameters, from.dates, fromCache, fields))
        return -1;
    return ::MakeTimeWith(fields, to.parameters, to.dates, toCache);
}

LONGLONG CTimeZoneConverter::ToSystemTime(LONGLONG t)
{
    if (t < 0)
        return t;
    const Zone configured = Configured();
    const Zone system = System();
    // With equal offset, daylight flag and bias the value is already the universal time, so both
    // conversion steps are skipped.
    if (configured.parameters == system.parameters)
        return t;
    return Convert(t, configured, m_configuredCache, system, m_systemCache);
}

FILETIME CTimeZoneConverter::TimeToFileTime(LONGLONG t)
{
    // One answer is remembered for runs of equal values. The members start as -1 and 0, so a first
    // call with -1 correctly gets 0, the stamp for no conversion.
    if (t == m_lastTimeIn)
        return Split(m_lastFileTimeOut);
    m_lastTimeIn = t;
    ULONGLONG result = 0;
    if (t >= 0)
    {
        const LONGLONG universal = ToSystemTime(t);
        // The epoch shift comes before the scaling: universal time 0 becomes 11644473600 seconds
        // and then 116444736000000000 units, the same number as kFileTime1970.
        if (universal >= 0)
            result = static_cast<ULONGLONG>(universal + kEpochSeconds) * kUnitsPerSecond;
    }
    // Remembered also when there is no conversion, so that a repeated value never answers
    // with the result of an earlier one.
    m_lastFileTimeOut = result;
    return Split(result);
}

LONGLONG CTimeZoneConverter::FileTimeToTime(const FILETIME& fileTime)
{
    const ULONGLONG units = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    // Rounding down to the whole second lets all stamps within one second share the remembered
    // answer.
    const ULONGLONG whole = units / kUnitsPerSecond * kUnitsPerSecond;
    if (whole == m_lastFileTimeIn)
        return m_lastTimeOut;
    m_lastFileTimeIn = whole;
    LONGLONG t = -1;
    // The lower bound also keeps the unsigned subtraction below from wrapping round. Stamps
    // outside the range leave t at -1.
    if (whole >= kFileTime1970 && whole <= kFileTimeLast32)
    {
        t = static_cast<LONGLONG>((whole - kFileTime1970) / kUnitsPerSecond);
        const Zone configured = Configured();
        const Zone system = System();
        // The reverse of ToSystemTime, so zones and caches change places: with a system offset of
        // -3600 and no configured offset, 39600 reads as 12:00 and becomes 43200.
        if (!(configured.parameters == system.parameters))
            t = Convert(t, system, m_systemCache, configured, m_configuredCache);
    }
    m_lastTimeOut = t;
    return t;
}

namespace
{
// A key that cannot be opened and a value that cannot be read both count as 0, so a missing
// setting means that the option is off.
DWORD ReadInstallationDword(const char* name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    const LONG result = RegQueryDword(key, name, value);
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : 0;
}
} // namespace

void ConfigureInstallationZone()
{
    // The two settings are passed on to shape the configured zone, while the returned system
    // values go to SaveSystemZone. The converter later works between these two sides, so both are
    // set in this one step.
    const TimeZone system = ConfigureZoneFromSystem(ReadInstallationDword("UseTimeZone") != 0,
                                                    ReadInstallationDword("UseDayLight") != 0);
    SaveSystemZone(system.parameters.offset, system.parameters.daylight, system.parameters.daylightBias);
}
