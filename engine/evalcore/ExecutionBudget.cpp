// CExecutionBudget: the step and time limit of script runs.
#include "engine/evalcore/ExecutionBudget.h"

#include "platform/base/Clock.h"

namespace
{
constexpr ULONGLONG kDeadlineCheckMask = 63;
}

void CExecutionBudget::Start(ULONGLONG steps, DWORD milliseconds)
{
    s_taken = 0;
    s_exhausted = false;
    s_maxSteps = steps;
    s_milliseconds = milliseconds;
    s_start = GetTickCount();
    s_armed = steps != 0 || milliseconds != 0;
}

void CExecutionBudget::Stop()
{
    s_armed = false;
    s_exhausted = false;
    s_taken = 0;
}

BOOL CExecutionBudget::ChargeArmed()
{
    if (s_exhausted)
        return FALSE;
    ++s_taken;
    if (s_maxSteps != 0 && s_taken > s_maxSteps)
    {
        s_exhausted = true;
        return FALSE;
    }
    if (s_milliseconds != 0 && (s_taken & kDeadlineCheckMask) == 0 &&
        static_cast<DWORD>(GetTickCount() - s_start) >= s_milliseconds)
    {
        s_exhausted = true;
        return FALSE;
    }
    return TRUE;
}
