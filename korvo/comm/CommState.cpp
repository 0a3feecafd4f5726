// The communication layer's process-wide state, reset as one part of the program state: the
// conversation state of the process (its instance, server, clients and conversations) and the
// environments the application installs for the conversations and the OPC server.
#include "korvo/comm/DdeEnvironment.h"
#include "korvo/comm/DdePartner.h"
#include "korvo/comm/OpcServerEnvironment.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetCommState()
{
    ResetDdeState();
    ResetDdeEnvironment();
    SetOpcServerEnvironment(nullptr);
}

const CProgramStatePart g_commState("comm", &ResetCommState);
} // namespace
