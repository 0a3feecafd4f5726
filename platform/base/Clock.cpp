// The process's clock and its listeners.
#include "platform/base/Clock.h"

#include "platform/base/TimeZone.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
// Answers time queries through one replaceable clock pointer, which starts at the real clock. The
// query functions take a single reading from the installed clock and convert it to a tick count,
// seconds, broken-down time or 100-nanosecond units. A manual clock changes its readings under its
// own mutex, releases it and then has the listeners run if it is the installed one; installing a
// clock runs them too. The listener list has a separate mutex, held only while the list is changed
// or copied.
RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};

struct ListenerEntry
{
    int id;
    // Shared, so that a notification pass keeps the function alive even if its entry is erased
    // meanwhile.
    std::shared_ptr<ClockListener> listener;
};
std::mutex g_listenerMutex;
std::vector<ListenerEntry> g_listeners;
int g_nextListenerId = 1;

// Works on a snapshot, so a listener may add or remove entries without deadlock. One added during
// a pass waits for the next; one removed during it may still be called.
void NotifyListeners()
{
    std::vector<std::shared_ptr<ClockListener>> copy;
    {
        std::lock_guard<std::mutex> lock(g_listenerMutex);
        for (const auto& entry : g_listeners)
            copy.push_back(entry.listener);
    }
    for (const auto& listener : copy)
        (*listener)();
}

LONGLONG ReadClock(clockid_t id)
{
    timespec ts{};
    ::clock_gettime(id, &ts);
    // 12 s and 345678901 ns give 12345 ms.
    return static_cast<LONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Seconds and milliseconds of a calendar millisecond count, rounding toward the past.
void SplitMilliseconds(LONGLONG ms, LONGLONG& seconds, int& milliseconds)
{
    seconds = ms / 1000;
    // Division truncates toward zero, so times before 1970 leave a negative rest: -1 ms first
    // gives 0 s and -1, then -1 s and 999 ms.
    LONGLONG rest = ms % 1000;
    if (rest < 0)
    {
        rest += 1000;
        --seconds;
    }
    milliseconds = static_cast<int>(rest);
}

void FillSystemTime(const struct tm& t, int milliseconds, SYSTEMTIME* out)
{
    // struct tm counts years from 1900 and months from 0.
    out->wYear = static_cast<WORD>(t.tm_year + 1900);
    out->wMonth = static_cast<WORD>(t.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    out->wDay = static_cast<WORD>(t.tm_mday);
    out->wHour = static_cast<WORD>(t.tm_hour);
    out->wMinute = static_cast<WORD>(t.tm_min);
    out->wSecond = static_cast<WORD>(t.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}
} // namespace

LONGLONG RealClock::CalendarMilliseconds() const
{
    return ReadClock(CLOCK_REALTIME);
}

DWORD RealClock::TickCount() const
{
    return static_cast<DWORD>(static_cast<ULONGLONG>(ReadClock(CLOCK_MONOTONIC)));
}

ManualClock::ManualClock(LONGLONG calendarMilliseconds, DWORD tickCount)
    : m_calendar(calendarMilliseconds), m_tick(tickCount)
{}

ManualClock::~ManualClock()
{
    Clock* self = this;
    // Swaps only if this clock is still installed, so destroying an old clock does not displace
    // its successor. Listeners are not told.
    g_clock.compare_exchange_strong(self, &g_realClock);
}

LONGLONG ManualClock::CalendarMilliseconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calendar;
}

DWORD ManualClock::TickCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tick;
}

void ManualClock::Set(LONGLONG calendarMilliseconds, DWORD tickCount)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calendar = calendarMilliseconds;
        m_tick = tickCount;
    }
    // Comes after the lock is released: listeners may read this clock, and m_mutex is not
    // recursive.
    Notify();
}

void ManualClock::Advance(ULONGLONG milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calendar += static_cast<LONGLONG>(milliseconds);
        // The cast wraps at 2^32: 0xFFFFFFF0 advanced by 0x20 becomes 0x10.
        m_tick = static_cast<DWORD>(m_tick + milliseconds);
    }
    Notify();
}

void ManualClock::Notify() const
{
    if (g_clock.load() == this)
        NotifyListeners();
}

void SetClock(Clock* clock)
{
    g_clock.store(clock ? clock : &g_realClock);
    NotifyListeners();
}

Clock& GetClock()
{
    return *g_clock.load();
}

int AddClockListener(ClockListener listener)
{
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    const int id = g_nextListenerId++;
    g_listeners.push_back({id, std::make_shared<ClockListener>(std::move(listener))});
    return id;
}

void RemoveClockListener(int id)
{
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    std::erase_if(g_listeners, [id](const ListenerEntry& entry) { return entry.id == id; });
}

DWORD GetTickCount()
{
    return GetClock().TickCount();
}

LONGLONG GetCalendarTime()
{
    LONGLONG seconds;
    int milliseconds;
    SplitMilliseconds(GetClock().CalendarMilliseconds(), seconds, milliseconds);
    return seconds;
}

void GetSystemTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    LONGLONG seconds;
    int milliseconds;
    SplitMilliseconds(GetClock().CalendarMilliseconds(), seconds, milliseconds);
    struct tm t;
    if (!UniversalTime64(seconds, t))
    {
        *time = {};
        return;
    }
    FillSystemTime(t, milliseconds, time);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    LONGLONG seconds;
    int milliseconds;
    SplitMilliseconds(GetClock().CalendarMilliseconds(), seconds, milliseconds);
    struct tm t;
    if (!ConfiguredLocalTime(seconds, t))
    {
        *time = {};
        return;
    }
    FillSystemTime(t, milliseconds, time);
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    if (!time)
        return;
    constexpr LONGLONG kFileTimeEpochMs = 11644473600000LL; // 1601-01-01 to 1970-01-01
    const LONGLONG ms = GetClock().CalendarMilliseconds() + kFileTimeEpochMs;
    // A time before 1601 becomes 0, since the result is unsigned.
    const ULONGLONG units = ms < 0 ? 0 : static_cast<ULONGLONG>(ms) * 10000;
    time->dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFF);
    time->dwHighDateTime = static_cast<DWORD>(units >> 32);
}
