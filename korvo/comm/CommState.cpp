// The communication layer's process-wide state, reset as one part of the program state: the
// conversation state of the process (its instance, server, clients and conversations) and the
// environment the application installs.
#include "korvo/comm/DdeEnvironment.h"
#include "korvo/comm/DdePartner.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetCommState()
{
    ResetDdeState();
    ResetDdeEnvironment();
}

const CProgramStatePart g_commState("comm", &ResetCommState);
} // namespace
