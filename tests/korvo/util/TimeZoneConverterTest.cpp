// The time-zone converter: its cache and range edges, the daylight rule without zone
// information, and agreement with the platform's configured zone under every combination
// of the two start-up switches, for zones of both hemispheres.
#include "korvo/util/TimeZoneConverter.h"

#include "korvo/util/RegistrySettings.h"

#include "platform/base/Registry.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr ULONGLONG kFileTime1970 = 116444736000000000ULL;
constexpr ULONGLONG kUnits = 10000000ULL;

class ScopedTz
{
public:
    explicit ScopedTz(const char* value)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", value, 1);
    }
    ~ScopedTz()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        SetConfiguredZone(TimeZone{});
        ResetSavedSystemZone();
    }

private:
    std::optional<std::string> m_old;
};

// What the application's start does: the configured zone from the system and the switches,
// the system zone saved for the converters.
TimeZone StartUp(bool useTimeZone, bool useDayLight)
{
    ResetSavedSystemZone();
    const TimeZone system = ConfigureZoneFromSystem(useTimeZone, useDayLight);
    SaveSystemZone(system.parameters.offset, system.parameters.daylight, system.parameters.daylightBias);
    return system;
}

FILETIME Ft(ULONGLONG units)
{
    return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

ULONGLONG Units(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

tm Fields(int year, int month, int day, int hour, int minute, int second)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const auto seconds = MakeUniversalTime64(t);
    UniversalTime64(*seconds, t); // weekday and day of year
    return t;
}

std::vector<int> WallClock(const tm& t)
{
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
} // namespace

TEST(TimeZoneConverterTest, EqualZonesConvertOnlyTheEpochAndCacheTheirResults)
{
    ScopedTz tz("Europe/Prague");
    StartUp(true, true);
    CTimeZoneConverter converter;
    EXPECT_EQ(Units(converter.TimeToFileTime(0)), kFileTime1970);
    EXPECT_EQ(converter.FileTimeToTime(Ft(kFileTime1970)), 0);
    EXPECT_EQ(Units(converter.TimeToFileTime(INT_MAX)), kFileTime1970 + ULONGLONG(INT_MAX) * kUnits);
    EXPECT_EQ(converter.FileTimeToTime(Ft(kFileTime1970 + ULONGLONG(INT_MAX) * kUnits)), INT_MAX);
}

TEST(TimeZoneConverterTest, NegativeTimesAndOutOfRangeFileTimes)
{
    ScopedTz tz("Europe/Prague");
    StartUp(false, false);
    CTimeZoneConverter converter;
    EXPECT_EQ(Units(converter.TimeToFileTime(-1)), 0u); // first call: the initial cache
    EXPECT_EQ(Units(converter.TimeToFileTime(-7)), 0u);
    // 00:16:40 on the wall of 1970-01-01 in Prague lies before 1970 in universal time.
    EXPECT_EQ(Units(converter.TimeToFileTime(1000)), 0u);
    EXPECT_EQ(converter.ToSystemTime(1000), -1);
    EXPECT_EQ(Units(converter.TimeToFileTime(100000)), kFileTime1970 + (100000 - 3600) * kUnits);
    EXPECT_EQ(Units(converter.TimeToFileTime(-7)), 0u); // never an earlier value's result
    EXPECT_EQ(Units(converter.TimeToFileTime(-7)), 0u);

    const struct
    {
        const char* name;
        ULONGLONG units;
        LONGLONG expected;
    } cases[] = {
        {"zero: the initial cache", 0, 0},
        {"before 1970", 5 * kUnits, -1},
        {"one second before 1970", kFileTime1970 - kUnits, -1},
        {"past 2038-01-19 03:14:07", kFileTime1970 + (ULONGLONG(INT_MAX) + 1) * kUnits, -1},
        {"year 2100", kFileTime1970 + 4102444800ULL * kUnits, -1},
        {"largest value", ~0ULL, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTimeZoneConverter fresh;
        EXPECT_EQ(fresh.FileTimeToTime(Ft(c.units)), c.expected);
    }
}

TEST(TimeZoneConverterTest, SubSecondPartsAreIgnoredAndTheSecondCallIsACacheHit)
{
    ScopedTz tz("CET-1");
    StartUp(false, false); // one hour east, rendered without the offset
    CTimeZoneConverter converter;
    const LONGLONG first = converter.FileTimeToTime(Ft(kFileTime1970 + 86400 * kUnits));
    EXPECT_EQ(first, 86400 + 3600);
    // Another configured zone would give another value: the same second answers from the
    // cache all the same.
    SetConfiguredZone(TimeZone{ZoneParameters{-7200, 0, 0}, {}, "", ""});
    EXPECT_EQ(converter.FileTimeToTime(Ft(kFileTime1970 + 86400 * kUnits + 9999999)), first);
    CTimeZoneConverter fresh;
    EXPECT_EQ(fresh.FileTimeToTime(Ft(kFileTime1970 + 86400 * kUnits + 9999999)), 86400 - 3600);
}

TEST(TimeZoneConverterTest, WithoutZoneOffsetOneHourEastReadsTheWallClockAsUniversal)
{
    ScopedTz tz("CET-1");
    StartUp(false, true);
    CTimeZoneConverter converter;
    // 1970-01-02 00:00 universal is 01:00 on the wall: the program value of 1970-01-02 01:00.
    EXPECT_EQ(converter.FileTimeToTime(Ft(kFileTime1970 + 86400 * kUnits)), 90000);
    EXPECT_EQ(Units(converter.TimeToFileTime(90000)), kFileTime1970 + 86400 * kUnits);
    EXPECT_EQ(converter.ToSystemTime(90000), 86400);
}

TEST(TimeZoneConverterTest, TheInstallationsSwitchesChooseTheProgramsZoneAtStart)
{
    ScopedTz tz("Europe/Prague");
    auto setSwitch = [](const char* name, const std::optional<DWORD>& value, DWORD type = REG_DWORD) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (value)
            RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(&*value), 4);
        else
            RegDeleteValue(key, name);
        RegCloseKey(key);
    };
    struct Case
    {
        std::optional<DWORD> useTimeZone, useDayLight;
        DWORD type;
        int offset, daylight; // of the configured zone
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, REG_DWORD, 0, 0}, // missing: universal time
        {1, 0, REG_DWORD, -3600, 0},
        {1, 1, REG_DWORD, -3600, 1},
        {0, 1, REG_DWORD, 0, 1},
        {1, 1, REG_BINARY, 0, 0}, // another type counts as missing
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.offset << " " << k.daylight << " type " << k.type);
        setSwitch("UseTimeZone", k.useTimeZone, k.type);
        setSwitch("UseDayLight", k.useDayLight, k.type);
        ResetSavedSystemZone();
        ConfigureInstallationZone();
        const auto zone = GetConfiguredZone();
        EXPECT_EQ(zone->parameters.offset, k.offset);
        EXPECT_EQ(zone->parameters.daylight != 0, k.daylight != 0);
        // The system's own zone is saved whatever the switches say.
        EXPECT_TRUE(GetSavedSystemZone().saved);
        EXPECT_EQ(GetSavedSystemZone().offset, -3600);
    }
    setSwitch("UseTimeZone", std::nullopt);
    setSwitch("UseDayLight", std::nullopt);
}

TEST(TimeZoneConverterTest, WithoutZoneInformationDaylightRunsFromAprilToOctober)
{
    ScopedTz tz("UTC0"); // a zone without daylight dates: the information is not valid
    ResetSavedSystemZone();
    SaveSystemZone(0, 1, -3600);
    ASSERT_FALSE(GetSavedSystemZone().infoValid);
    CTimeZoneConverter converter;
    const struct
    {
        tm time;
        BOOL expected;
    } cases[] = {
        {Fields(2000, 4, 1, 12, 0, 0), FALSE},
        {Fields(2000, 4, 2, 1, 59, 59), FALSE},
        {Fields(2000, 4, 2, 2, 0, 0), TRUE},
        {Fields(2000, 7, 1, 0, 0, 0), TRUE},
        {Fields(2000, 10, 28, 23, 59, 59), TRUE},
        // The end day: 02:00 daylight time is 01:00 standard time.
        {Fields(2000, 10, 29, 0, 59, 59), TRUE},
        {Fields(2000, 10, 29, 1, 0, 0), FALSE},
        {Fields(2000, 10, 30, 0, 0, 0), FALSE},
        {Fields(2001, 4, 1, 2, 0, 0), TRUE}, // the first Sunday of April 2001
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(WallClock(c.time)));
        EXPECT_EQ(converter.IsInDaylightSaving(c.time, 1), c.expected);
        EXPECT_FALSE(converter.IsInDaylightSaving(c.time, 0));
    }
}

TEST(TimeZoneConverterTest, AgreesWithTheConfiguredZoneUnderEverySwitch)
{
    // Instants away from daylight transitions, including the ranges where the runtime
    // subtracts the offset by hand (the first and last three days of the 32-bit range).
    const LONGLONG instants[] = {100000,     259200,     259201,     1000000000, 1625140800,     1638360000,
                                 1641038400, 2130235200, 2147224446, 2147224447, INT_MAX - 90000};
    for (const char* zone : {"Europe/Prague", "Australia/Sydney", "America/New_York", "UTC0"})
    {
        ScopedTz tz(zone);
        for (int switches = 0; switches < 4; ++switches)
        {
            const bool useTimeZone = (switches & 1) != 0;
            const bool useDayLight = (switches & 2) != 0;
            SCOPED_TRACE(std::string(zone) + (useTimeZone ? " zone" : " no zone") +
                         (useDayLight ? " daylight" : " no daylight"));
            const TimeZone system = StartUp(useTimeZone, useDayLight);
            const ZoneParameters configured = GetConfiguredZone()->parameters;
            CTimeZoneConverter converter;
            for (LONGLONG t : instants)
            {
                SCOPED_TRACE(t);
                // The converter's local time is the configured zone's, field by field.
                tm mine{};
                ASSERT_TRUE(converter.LocalTimeWith(t, configured.offset, configured.daylight,
                                                    configured.daylightBias, mine));
                tm platform{};
                ASSERT_NE(CTime(t).GetLocalTm(&platform), nullptr);
                EXPECT_EQ(WallClock(mine), WallClock(platform));
                EXPECT_EQ(mine.tm_wday, platform.tm_wday);
                EXPECT_EQ(mine.tm_yday, platform.tm_yday);
                EXPECT_EQ(mine.tm_isdst, platform.tm_isdst);
                EXPECT_EQ(converter.MakeTimeWith(mine, configured.offset, configured.daylight,
                                                 configured.daylightBias),
                          t);

                // The universal instant of a program value shows, in the system zone, the
                // wall clock that the configured zone shows for the program value.
                const FILETIME ft = converter.TimeToFileTime(t);
                ASSERT_NE(Units(ft), 0u);
                const LONGLONG universal = LONGLONG(Units(ft) / kUnits) - 11644473600LL;
                DaylightCache cache;
                tm systemWall{};
                ASSERT_TRUE(LocalTime64With(universal, system.parameters, system.dates, cache, systemWall));
                EXPECT_EQ(WallClock(systemWall), WallClock(platform));
                EXPECT_EQ(converter.FileTimeToTime(ft), t);
            }

            // Around daylight transitions (Prague, Sydney and New York in 2021) the local
            // fields agree second by second, whichever zone the switches leave.
            for (LONGLONG around : {1616893200LL, 1635642000LL, 1617465600LL, 1633190400LL, 1615705200LL})
            {
                for (LONGLONG t = around - 3 * 3600; t <= around + 3 * 3600; t += 599)
                {
                    SCOPED_TRACE(t);
                    tm mine{};
                    tm platform{};
                    ASSERT_TRUE(converter.LocalTimeWith(t, configured.offset, configured.daylight,
                                                        configured.daylightBias, mine));
                    ASSERT_NE(CTime(t).GetLocalTm(&platform), nullptr);
                    EXPECT_EQ(WallClock(mine), WallClock(platform));
                    EXPECT_EQ(mine.tm_isdst, platform.tm_isdst);
                    EXPECT_EQ(converter.MakeTimeWith(mine, configured.offset, configured.daylight,
                                                     configured.daylightBias),
                              t);
                }
            }
        }
    }
}
