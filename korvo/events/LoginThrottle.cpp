// The series of wrong passwords and the lock it earns.
#include "korvo/events/LoginThrottle.h"

#include "platform/base/Clock.h"

#include <algorithm>

DWORD CLoginThrottle::RemainingMs() const
{
    if (m_lockMs == 0 || m_failures < kFreeFailures)
        return 0;
    // Unsigned differences carry across the wrap of the tick count.
    const DWORD elapsed = ::GetTickCount() - m_lockStart;
    return elapsed < m_lockMs ? m_lockMs - elapsed : 0;
}

BOOL CLoginThrottle::RecordFailure()
{
    if (m_failures < 1000000)
        ++m_failures;
    if (m_failures < kFreeFailures)
        return FALSE;
    m_lockMs = m_failures == kFreeFailures
                   ? kFirstLockMs
                   : std::min<DWORD>(std::max<DWORD>(m_lockMs, kFirstLockMs / 2) * 2, kLongestLockMs);
    m_lockStart = ::GetTickCount();
    return TRUE;
}

void CLoginThrottle::RecordSuccess()
{
    m_failures = 0;
    m_lockMs = 0;
}
