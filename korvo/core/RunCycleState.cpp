// The run cycle's process-wide values; set on the thread that runs the cycle, read by any.
#include "korvo/core/RunCycleState.h"

#include <atomic>

namespace
{
std::atomic<BOOL> g_restorePhase{FALSE};
std::atomic<LONG> g_cycleTime{0};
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
    g_cycleTime.store(seconds, std::memory_order_relaxed);
}

void ResetRunCycleState()
{
    SetRestorePhase(FALSE);
    SetCurrentCycleTime(0);
}
