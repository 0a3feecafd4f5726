// The communication layer's process-wide state, reset as one part of the program state: the
// conversation state of the process (its instance, server, clients and conversations) and the
// environments the application installs for the conversations and the OPC server, and where
// the lines of network calls go.
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/util/ProgramState.h"

#include "platform/com/NetworkCom.h"

namespace
{
void ResetCommState()
{
    ResetDdeState();
    ResetDdeEnvironment();
    CSeam<OpcServerEnvironment>::Install(nullptr);
    ResetOpcClientEnvironment();
    CoSetNetworkLogSink(nullptr);
}

const CProgramStatePart g_commState("comm", &ResetCommState);
} // namespace
