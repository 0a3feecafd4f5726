// The schedules in run mode: the configuration check that binds every scheduled variable, the
// values applied at run start, the evaluation of each second of the run cycle, the stop, and
// whether the program may close; all on the main thread, driven by the run cycle.
#pragma once

#include "platform/base/Types.h"

// The configuration check's part (the argument is not used): binds every entry of the
// schedules to the project's variable of its name and adds a line to the main window's check
// errors for each missing variable and each variable with operator schedules that does not
// allow them (five of each, then one line with the count). Returns the lines added.
int CheckPMCalendars(BOOL unused);
// Run start, after a check without errors: each variable gets the value that came due last.
void StartPMCalendars(LONGLONG time);
// Run stop: with the dialog, every entry is unbound (comments kept); the next run evaluates
// its first second at once.
void StopPMCalendars(LONGLONG time);
// Once per slice of the run cycle with its time in seconds: each second is evaluated once.
// Seconds the cycle missed since the last evaluation are caught up, up to a minute; after a
// longer gap, or a clock set back by more than a minute, evaluation goes on from `now` (with a
// program-log line); a clock set back by less waits until it passes the last second again.
void TickPMCalendars(LONGLONG now);
// FALSE exactly while the scheduling dialog's test dialog is open.
BOOL IsPMCalendarTestClosed();

// The longest gap that is caught up, in seconds.
constexpr LONGLONG kPMCalendarCatchUpSeconds = 60;
