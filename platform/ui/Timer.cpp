// Timers of the user-interface thread on the process's clock. A timer keeps the tick it is
// next due at; when WM_TIMER is made, the next due tick moves on by whole intervals past
// now, so a timer that was starved for several intervals sends one message, and the
// cadence stays that of its start. Tick arithmetic is modulo 2^32, as the tick count wraps.
#include "platform/ui/Timer.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvo::ui
{
namespace
{
struct Timer
{
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    DWORD due;
    TIMERPROC procedure;
    std::uint64_t serial;
};

std::vector<Timer> g_timers;
std::uint64_t g_nextSerial = 1;
UINT_PTR g_nextThreadTimerId = 0x7FF0;

// Signed distance from a to b on the wrapping tick count.
std::int32_t TicksFrom(DWORD a, DWORD b)
{
    return static_cast<std::int32_t>(b - a);
}

bool IsDue(const Timer& timer, DWORD now)
{
    return TicksFrom(timer.due, now) >= 0;
}

UINT ClampInterval(UINT elapse)
{
    return std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}
} // namespace

bool FireOneDueTimer()
{
    if (g_timers.empty())
        return false;
    const DWORD now = ::GetTickCount();
    auto best = g_timers.end();
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it)
    {
        if (!IsDue(*it, now))
            continue;
        if (best == g_timers.end() || TicksFrom(it->due, best->due) > 0 ||
            (it->due == best->due && it->serial < best->serial))
            best = it;
    }
    if (best == g_timers.end())
        return false;
    // Whole intervals past now: one message however long the timer waited.
    const auto late = static_cast<std::uint32_t>(TicksFrom(best->due, now));
    best->due += (late / best->interval + 1) * best->interval;
    MSG msg{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->procedure), now, {0, 0}};
    const DWORD pos = ::GetMessagePos();
    msg.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    HandleQueuedMessage(msg);
    return true;
}

bool NextTimerDue(DWORD& milliseconds)
{
    if (g_timers.empty())
        return false;
    const DWORD now = ::GetTickCount();
    std::int32_t soonest = INT32_MAX;
    for (const Timer& timer : g_timers)
        soonest = std::min(soonest, TicksFrom(now, timer.due));
    milliseconds = soonest <= 0 ? 0 : static_cast<DWORD>(soonest);
    return true;
}

void KillWindowTimers(HWND hwnd)
{
    std::erase_if(g_timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

bool IsTimerProcedure(TIMERPROC procedure)
{
    return std::any_of(g_timers.begin(), g_timers.end(),
                       [procedure](const Timer& timer) { return timer.procedure == procedure; });
}
} // namespace korvo::ui

using namespace korvo::ui;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (hwnd && !FindWindowRecord(hwnd))
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!hwnd)
    {
        // A thread timer keeps its id only when it names one that exists.
        const bool exists = id && std::any_of(g_timers.begin(), g_timers.end(), [id](const Timer& timer) {
                                return !timer.hwnd && timer.id == id;
                            });
        if (!exists)
        {
            do
            {
                id = ++g_nextThreadTimerId;
            } while (std::any_of(g_timers.begin(), g_timers.end(),
                                 [id](const Timer& timer) { return !timer.hwnd && timer.id == id; }));
        }
    }
    const UINT interval = ClampInterval(elapse);
    const DWORD now = ::GetTickCount();
    std::erase_if(g_timers, [hwnd, id](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    g_timers.push_back(Timer{hwnd, id, interval, now + interval, timerProc, g_nextSerial++});
    // The loop may be about to block with an older idea of the next wake-up.
    RequestService();
    if (!hwnd)
        return id;
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto removed = std::erase_if(
        g_timers, [hwnd, id](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (removed == 0)
    {
        ::SetLastError(ERROR_TIMER_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
