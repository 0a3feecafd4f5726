// The run cycle's process-wide values. The seconds and the restore phase are read by any
// thread; the other forms are set and read on the thread that runs the cycle.
#include "korvo/model/RunCycleState.h"

#include "platform/base/TimeZone.h"

#include <atomic>
#include <climits>

namespace
{
std::atomic<BOOL> g_restorePhase{FALSE};
std::atomic<LONG> g_cycleTime{0};
LONGLONG g_cycleMilliseconds = 0;
struct tm g_localTime = {};
LONG g_cycleCounter = -1;
WORD g_cycleInSecond = 0;
DWORD g_startTick = 0;
// Read by other threads without a lock: an atomic.
std::atomic<DWORD> g_lastCycleTick{0};

LONGLONG FloorDivide(LONGLONG value, LONGLONG divisor)
{
    const LONGLONG quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}
} // namespace

BOOL IsRestorePhase()
{
    return g_restorePhase.load(std::memory_order_relaxed);
}

void SetRestorePhase(BOOL restoring)
{
    g_restorePhase.store(restoring ? TRUE : FALSE, std::memory_order_relaxed);
}

LONG GetCurrentCycleTime()
{
    return g_cycleTime.load(std::memory_order_relaxed);
}

void SetCurrentCycleTime(LONG seconds)
{
    SetCycleTimeMilliseconds(static_cast<LONGLONG>(seconds) * 1000);
}

void SetCycleTimeMilliseconds(LONGLONG milliseconds)
{
    g_cycleMilliseconds = milliseconds;
    const LONGLONG seconds = FloorDivide(milliseconds, 1000);
    // The 32-bit forms of times end in 2038; a later cycle time stays at their last second.
    const LONGLONG clamped = seconds > INT32_MAX ? INT32_MAX : seconds < INT32_MIN ? INT32_MIN : seconds;
    g_cycleTime.store(static_cast<LONG>(clamped), std::memory_order_relaxed);
    struct tm local = {};
    if (!ConfiguredLocalTime(seconds, local))
        local = {};
    g_localTime = local;
}

LONGLONG GetCycleMilliseconds()
{
    return g_cycleMilliseconds;
}

int GetCycleMillisecondPart()
{
    return static_cast<int>(g_cycleMilliseconds - FloorDivide(g_cycleMilliseconds, 1000) * 1000);
}

const struct tm& GetCycleLocalTime()
{
    return g_localTime;
}

WORD GetCycleInSecond()
{
    return g_cycleInSecond;
}

void SetCycleInSecond(WORD number)
{
    g_cycleInSecond = number;
}

LONG GetCycleCounter()
{
    return g_cycleCounter;
}

void SetCycleCounter(LONG counter)
{
    g_cycleCounter = counter;
}

DWORD GetCycleStartTick()
{
    return g_startTick;
}

void SetCycleStartTick(DWORD tick)
{
    g_startTick = tick & 0x7FFFFFFFu;
}

DWORD GetLastCycleTick()
{
    return g_lastCycleTick.load(std::memory_order_relaxed);
}

void SetLastCycleTick(DWORD tick)
{
    g_lastCycleTick.store(tick, std::memory_order_relaxed);
}

void ResetRunCycleState()
{
    g_lastCycleTick = 0;
    SetRestorePhase(FALSE);
    SetCycleTimeMilliseconds(0);
    g_cycleCounter = -1;
    g_cycleInSecond = 0;
    g_startTick = 0;
}
