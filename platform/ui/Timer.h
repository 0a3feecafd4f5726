// Timers of the user-interface thread on the process's clock (platform/base/Clock.h): a
// timer falls due at its start tick plus its interval and then every interval after that.
// WM_TIMER is made when the thread's queue has nothing else to give, at most one per timer
// however many intervals have passed, and never sits in the queue, so that a timer that is
// killed sends nothing more. With the real clock the loop wakes by itself when a timer falls
// due; a manual clock wakes it with every move, so tests advance the clock instead of
// waiting.
#pragma once

#include "platform/ui/WinUser.h"

// Intervals below USER_TIMER_MINIMUM are raised to it.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window: the timer (hwnd, id) starts anew (replacing one of the same id) and id
// comes back (1 for id 0). Without a window: a thread timer, whose WM_TIMER has no window and
// which needs a procedure to do anything; id is ignored unless it names a thread timer
// already, and the new timer's id comes back. 0 on failure (a window that does not exist,
// a call from another thread).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
