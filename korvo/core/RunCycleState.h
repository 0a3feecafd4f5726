// The run cycle's process-wide values that the process model reads: the restore phase, which
// run start holds while it prepares the variables and restores archived values, and the
// current cycle time in calendar seconds. The run cycle sets them; tests reset them.
#pragma once

#include "platform/base/Types.h"

BOOL IsRestorePhase();
void SetRestorePhase(BOOL restoring);
LONG GetCurrentCycleTime();
void SetCurrentCycleTime(LONG seconds);
// No restore phase, cycle time 0.
void ResetRunCycleState();
