// CExecutionBudget: a limit on how much script work may run before the interpreter gives
// up, so that a script that loops for ever cannot hold the thread. It is a number of steps,
// a deadline on the tick count, or both, and it is off until a caller starts it.
//
// The chain executor (CActionBase::ExecuteAll) charges one step before every action it
// executes, and a loop (CForAction) one step per round. Once the budget is used up every
// charge fails: the action at hand is not executed and returns 0, so the chain, every chain
// around it and the run end with 0, as a failing action would end them. The caller tells a
// budget stop from a failing action with IsExhausted. The budget belongs to the thread that
// runs scripts (the main thread); it stays armed until Stop or the next Start.
#pragma once

#include "platform/base/Types.h"

class CExecutionBudget
{
public:
    // At most `steps` steps (0: no step limit) and none once `milliseconds` have passed on
    // the tick count from now (0: no deadline). The deadline is looked at every 64 steps.
    static void Start(ULONGLONG steps, DWORD milliseconds);
    static void Stop();
    static BOOL IsArmed() { return s_armed; }
    static BOOL IsExhausted() { return s_exhausted; }
    // The steps charged successfully since Start.
    static ULONGLONG GetStepsTaken();

    // One step of work; FALSE once the budget is used up. Most steps only count down; every
    // so many (at the next multiple of 64, or at the step beyond the limit) the full check
    // runs.
    static BOOL Charge() { return !s_armed || --s_countdown != 0 || CheckAtStep(); }

private:
    static BOOL CheckAtStep();
    static void NextCheck(ULONGLONG step);

    static inline bool s_armed = false;
    static inline bool s_exhausted = false;
    // Steps left until the next full check, counting the one that runs it.
    static inline ULONGLONG s_countdown = 0;
    // The step number of the next full check.
    static inline ULONGLONG s_checkAt = 0;
    static inline ULONGLONG s_taken = 0;
    static inline ULONGLONG s_maxSteps = 0;
    static inline DWORD s_start = 0;
    static inline DWORD s_milliseconds = 0;
};
