// The process clock: a manual clock drives every reading (tick count, universal and local
// time, file time) and tells its listeners when it moves; the real clock follows the system.
#include "platform/base/Clock.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace
{
// Runs the process clock on a ManualClock that the fixture installs before each test and takes out
// afterwards. Tests set its calendar milliseconds and tick count, then compare the Windows-style
// reading functions with fixed values. The installed clock, the configured zone and the listeners
// belong to the process, so the tests put them back when done. The last test has no fixture and
// compares the real clock with the system's own.
class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override
    {
        // m_clock is destroyed with the fixture, so it must not stay installed; a null clock
        // selects the real one.
        SetClock(nullptr);
        SetConfiguredZone(TimeZone{});
    }

    ManualClock m_clock;
};

// The fourth number is the day of the week, with Sunday as 0.
std::vector<int> Fields(const SYSTEMTIME& st)
{
    return {st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
ULONGLONG Units(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TimeZone PragueZone()
{
    TimeZone zone;
    // Offsets are in seconds, negative to the east: one hour all year and another in summer. Noon
    // universal time in July thus reads 14:00, and 11:00 in January reads 12:00.
    zone.parameters = {-3600, 1, -3600};
    zone.dates.valid = true;
    zone.dates.daylightDate.wMonth = 3;
    zone.dates.daylightDate.wDay = 5;
    zone.dates.daylightDate.wHour = 2;
    zone.dates.standardDate.wMonth = 10;
    zone.dates.standardDate.wDay = 5;
    zone.dates.standardDate.wHour = 3;
    return zone;
}
} // namespace

TEST_F(ClockTest, ManualClockDrivesEveryReading)
{
    // 2000-02-29 23:59:59.250 universal time, and a tick count just before it wraps.
    m_clock.Set(951868799250LL, 0xFFFFFF00u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    EXPECT_EQ(GetCalendarTime(), 951868799);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(Fields(st), (std::vector<int>{2000, 2, 29, 2, 23, 59, 59, 250}));
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // File time counts 100-nanosecond units from 1601, which is 11644473600 seconds before 1970:
    // (951868799250 + 11644473600000) * 10000.
    EXPECT_EQ(Units(ft), 125963423992500000ULL);

    m_clock.Advance(1000);
    // 256 of the 1000 milliseconds reach the wrap; the other 744 are 0x2E8.
    EXPECT_EQ(GetTickCount(), 0x2E8u); // wrapped past 2^32
    EXPECT_EQ(GetCalendarTime(), 951868800);
    GetSystemTime(&st);
    EXPECT_EQ(Fields(st), (std::vector<int>{2000, 3, 1, 3, 0, 0, 0, 250}));
}

TEST_F(ClockTest, CalendarBeforeNineteenSeventyRoundsTowardThePast)
{
    // One millisecond before 1970 belongs to second -1 with 999 milliseconds; division that rounds
    // toward zero would give second 0.
    m_clock.Set(-1, 0);
    EXPECT_EQ(GetCalendarTime(), -1);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(Fields(st), (std::vector<int>{1969, 12, 31, 3, 23, 59, 59, 999}));
}

TEST_F(ClockTest, LocalTimeGoesThroughTheConfiguredZone)
{
    const struct
    {
        const char* name;
        TimeZone zone;
        LONGLONG calendarMs;
        std::vector<int> expected;
    } cases[] = {
        // The default zone: local time is universal time.
        {"default", TimeZone{}, 962452800500LL, {2000, 7, 1, 6, 12, 0, 0, 500}},
        {"east, no daylight",
         TimeZone{{-3600, 0, 0}, {}, "", ""},
         962452800500LL,
         {2000, 7, 1, 6, 13, 0, 0, 500}},
        {"Prague in summer", PragueZone(), 962452800500LL, {2000, 7, 1, 6, 14, 0, 0, 500}},
        {"Prague in winter", PragueZone(), 947934000000LL, {2000, 1, 15, 6, 12, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetConfiguredZone(c.zone);
        m_clock.Set(c.calendarMs, 0);
        SYSTEMTIME st;
        GetLocalTime(&st);
        EXPECT_EQ(Fields(st), c.expected);
    }
}

TEST_F(ClockTest, ListenersHearEveryMoveOfTheInstalledClock)
{
    std::vector<DWORD> heard;
    const int id = AddClockListener([&] { heard.push_back(GetTickCount()); });
    m_clock.Set(0, 100);
    m_clock.Advance(50);
    m_clock.Advance(0);
    EXPECT_EQ(heard, (std::vector<DWORD>{100, 150, 150})); // each after the move

    // A clock that is not installed moves silently.
    ManualClock other(0, 7);
    other.Advance(10);
    EXPECT_EQ(heard.size(), 3u);

    // Installing a clock is a change the listeners hear.
    SetClock(&other);
    EXPECT_EQ(heard.back(), 17u);
    // This installation is the fifth call heard, after three moves and the switch to the other
    // clock.
    SetClock(&m_clock);

    // The listener writes to a local vector, so it must be gone before the test returns.
    RemoveClockListener(id);
    m_clock.Advance(1);
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(ClockTest, ListenerMayRemoveItselfWhileNotified)
{
    int calls = 0;
    // Captured by reference, since the number is known only after AddClockListener returns.
    int id = 0;
    id = AddClockListener([&] {
        ++calls;
        RemoveClockListener(id);
    });
    m_clock.Advance(1);
    m_clock.Advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ClockTest, DestroyedManualClockPutsTheRealClockBack)
{
    {
        ManualClock temporary(0, 5);
        SetClock(&temporary);
        EXPECT_EQ(GetTickCount(), 5u);
    }
    // The real clock comes back, not the fixture's m_clock that was installed before.
    EXPECT_EQ(dynamic_cast<ManualClock*>(&GetClock()), nullptr);
}

TEST(ClockRealTest, RealClockFollowsTheSystem)
{
    SetClock(nullptr);
    const std::time_t before = std::time(nullptr);
    const LONGLONG now = GetCalendarTime();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after + 1); // time() may read a coarser clock that lags a little

    timespec mono{};
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    const DWORD expected =
        static_cast<DWORD>(static_cast<ULONGLONG>(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000);
    const DWORD tick = GetTickCount();
    // Unsigned subtraction stays right across the wrap, and a tick earlier than expected would
    // give a huge difference.
    EXPECT_LT(static_cast<DWORD>(tick - expected), 1000u); // read a moment later, same base

    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
}
