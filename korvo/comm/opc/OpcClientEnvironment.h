// What the OPC clients read of the main window and what the run stop waits on: the trace
// switches of the OPC client settings (AllErrTrace, ExtendTraceClient, NoofSinkErrTrace),
// whether the main window exists, and the count of running client workers. The application
// installs its own environment with the main window; until then a seam answers with every
// switch off and no main window.
#pragma once

#include "platform/base/Seam.h"
#include "platform/base/Types.h"

class OpcClientEnvironment
{
public:
    virtual ~OpcClientEnvironment() = default;

    virtual DWORD GetAllErrTrace() { return 0; }
    virtual DWORD GetExtendTraceClient() { return 0; }
    virtual DWORD GetNoofSinkErrTrace() { return 0; }
    virtual BOOL HasMainWindow() { return FALSE; }
};

// The installed environment, else the seam's (never null).
template <> CSeam<OpcClientEnvironment>::Slot CSeam<OpcClientEnvironment>::s_slot;

// The count of running client workers: the run stop sets it to the number of clients it
// stops, each worker lowers it as it ends, and the run stop waits until it reaches 0 (at most
// `milliseconds` of real time; FALSE when workers are still running then).
LONG GetRunningOpcWorkers();
void SetRunningOpcWorkers(LONG count);
void LowerRunningOpcWorkers();
BOOL WaitForOpcWorkers(DWORD milliseconds);
// Seam back, count 0.
void ResetOpcClientEnvironment();
