// The lock count of the browser library: every node, enumerator, class object held by a
// client and LockServer(TRUE) counts, and the library may be unloaded only at zero.
#pragma once

#include "platform/com/ComTypes.h"

namespace korvo::browser
{
void LockModule();
void UnlockModule();
LONG ModuleLockCount();
} // namespace korvo::browser
