/*
 * Keeps the module count in one atomic, so threads can change it without a lock.
 */
#include "browser/ModuleLock.h"

#include <atomic>

namespace korvo::browser
{
namespace
{
std::atomic<LONG> g_lockCount{0};
}

void LockModule()
{
    ++g_lockCount;
}

void UnlockModule()
{
    --g_lockCount;
}

LONG ModuleLockCount()
{
    return g_lockCount.load();
}
} // namespace korvo::browser
