// The process's one clock: calendar time and the millisecond tick count. The real clock
// runs by default; tests install a manual clock that moves only when told to, and whatever
// waits for time (timers of the user-interface layer) listens for its moves, so that every
// timing rule is tested without waiting.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <mutex>

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 00:00:00 universal time.
    virtual LONGLONG CalendarMilliseconds() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 (about 49.7 days).
    virtual DWORD TickCount() const = 0;
};

// CLOCK_REALTIME for the calendar, CLOCK_MONOTONIC for the tick count.
class RealClock final : public Clock
{
public:
    LONGLONG CalendarMilliseconds() const override;
    DWORD TickCount() const override;
};

// A clock that stands still until it is set or advanced; calendar time and tick count move
// together. While it is the installed clock, every move notifies the clock listeners (after
// the move, on the moving thread).
class ManualClock final : public Clock
{
public:
    explicit ManualClock(LONGLONG calendarMilliseconds = 0, DWORD tickCount = 0);
    // Uninstalls itself if it is still the process's clock.
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    LONGLONG CalendarMilliseconds() const override;
    DWORD TickCount() const override;

    void Set(LONGLONG calendarMilliseconds, DWORD tickCount);
    void Advance(ULONGLONG milliseconds);

private:
    void Notify() const;

    mutable std::mutex m_mutex;
    LONGLONG m_calendar;
    DWORD m_tick;
};

// Installs the process's clock (not owned; it must outlive its installation). nullptr puts
// the real clock back. Listeners are notified of the change.
void SetClock(Clock* clock);
Clock& GetClock();

// Listeners hear every move of an installed manual clock and every change of clock. They
// run on the thread that moved the clock, without any lock held, so they may read the clock
// or remove themselves.
using ClockListener = std::function<void()>;
int AddClockListener(ClockListener listener);
void RemoveClockListener(int id);

// ---- What the system reads ----

// Milliseconds since an arbitrary start; wraps.
DWORD GetTickCount();
// The current calendar second since 1970 universal time (the runtime's time()), 64 bits.
LONGLONG GetCalendarTime();
// Universal time now.
void GetSystemTime(SYSTEMTIME* time);
// Local time now, through the configured zone.
void GetLocalTime(SYSTEMTIME* time);
// Universal time now in 100-nanosecond units since 1601-01-01.
void GetSystemTimeAsFileTime(FILETIME* time);
