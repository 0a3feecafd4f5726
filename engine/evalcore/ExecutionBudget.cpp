// CExecutionBudget: the step and time limit of script runs.
#include "engine/evalcore/ExecutionBudget.h"

#include "platform/base/Clock.h"

#include <algorithm>

namespace
{
// Reading the clock only at multiples of this keeps most charges down to a decrement, but a
// deadline may be noticed up to 64 charges late.
constexpr ULONGLONG kDeadlineEvery = 64;
}

void CExecutionBudget::Start(ULONGLONG steps, DWORD milliseconds)
{
    s_exhausted = false;
    s_taken = 0;
    s_maxSteps = steps;
    s_milliseconds = milliseconds;
    s_start = GetTickCount();
    s_armed = steps != 0 || milliseconds != 0;
    NextCheck(0);
}

void CExecutionBudget::Stop()
{
    s_armed = false;
    s_exhausted = false;
    s_taken = 0;
}

ULONGLONG CExecutionBudget::GetStepsTaken()
{
    if (!s_armed || s_exhausted)
        return s_taken;
    // Steps since the last full check count down towards the next one.
    return s_checkAt - s_countdown;
}

void CExecutionBudget::NextCheck(ULONGLONG step)
{
    ULONGLONG next = (step / kDeadlineEvery + 1) * kDeadlineEvery;
    // The check lands one past the limit, so step 10 of 10 still succeeds and step 11 fails.
    if (s_maxSteps != 0)
        next = std::min(next, s_maxSteps + 1);
    s_countdown = next - step;
    s_checkAt = next;
}

BOOL CExecutionBudget::CheckAtStep()
{
    const ULONGLONG step = s_checkAt;
    if (!s_exhausted)
    {
        // The unsigned tick difference stays right when the tick count wraps round to zero.
        if (s_maxSteps != 0 && step > s_maxSteps)
            s_exhausted = true;
        else if (s_milliseconds != 0 && step % kDeadlineEvery == 0 &&
                 static_cast<DWORD>(GetTickCount() - s_start) >= s_milliseconds)
            s_exhausted = true;
        // The step that failed is not counted as taken.
        if (s_exhausted)
            s_taken = step - 1;
    }
    if (s_exhausted)
    {
        // Every further charge comes here and fails.
        s_countdown = 1;
        return FALSE;
    }
    NextCheck(step);
    return TRUE;
}
