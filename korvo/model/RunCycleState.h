// The run cycle's process-wide values that the process model reads: the restore phase, which
// run start holds while it prepares the variables and restores archived values, the current
// cycle time in its forms (calendar seconds, milliseconds, the millisecond part and the
// broken-down local time), the cycle counter and the tick count at the start of the cycle.
// The run cycle sets them; tests reset them.
#pragma once

#include "platform/base/Types.h"

#include <ctime>

BOOL IsRestorePhase();
void SetRestorePhase(BOOL restoring);

// Calendar seconds of the current cycle (clamped to the 32-bit range).
LONG GetCurrentCycleTime();
// Sets the cycle time to whole seconds (millisecond part 0).
void SetCurrentCycleTime(LONG seconds);
// Sets every form of the cycle time from milliseconds since 1970 (the run cycle, once per
// cycle). The broken-down form is local time in the configured zone.
void SetCycleTimeMilliseconds(LONGLONG milliseconds);
LONGLONG GetCycleMilliseconds();
// 0 to 999.
int GetCycleMillisecondPart();
// Seconds 0-59, minute, hour, day of the month, month 0-11, years since 1900, weekday with
// 0 = Sunday. All zero when the time has no local form. Read on the thread of the cycle.
const struct tm& GetCycleLocalTime();

// The number of the current cycle within its second (1 for the first, 0 before any cycle):
// with the cycle time it names what a cycle raised, as the day archive file records it.
WORD GetCycleInSecond();
void SetCycleInSecond(WORD number);

// -1 at run start, +1 at the start of every cycle.
LONG GetCycleCounter();
void SetCycleCounter(LONG counter);
// The tick count at the start of the cycle, 31 bits.
DWORD GetCycleStartTick();
void SetCycleStartTick(DWORD tick);

// The tick count the last cycle that followed the wall clock began at; other threads read it
// (compare ticks by their signed difference).
DWORD GetLastCycleTick();
void SetLastCycleTick(DWORD tick);

// No restore phase, cycle time 0, no cycle within the second, cycle counter -1, tick 0.
void ResetRunCycleState();
