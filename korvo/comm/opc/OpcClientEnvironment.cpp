// The OPC clients' environment and the count of running client workers.
#include "korvo/comm/opc/OpcClientEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
OpcClientEnvironment g_seam;
std::mutex g_workersMutex;
std::condition_variable g_workersDone;
LONG g_runningWorkers = 0;
} // namespace

template <> CSeam<OpcClientEnvironment>::Slot CSeam<OpcClientEnvironment>::s_slot{&g_seam};

LONG GetRunningOpcWorkers()
{
    std::lock_guard lock(g_workersMutex);
    return g_runningWorkers;
}

void SetRunningOpcWorkers(LONG count)
{
    std::lock_guard lock(g_workersMutex);
    g_runningWorkers = count;
    g_workersDone.notify_all();
}

void LowerRunningOpcWorkers()
{
    std::lock_guard lock(g_workersMutex);
    // A worker that ends without a run stop having counted it (the program closing) leaves
    // the count at 0.
    if (g_runningWorkers > 0)
        --g_runningWorkers;
    g_workersDone.notify_all();
}

BOOL WaitForOpcWorkers(DWORD milliseconds)
{
    std::unique_lock lock(g_workersMutex);
    return g_workersDone.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [] { return g_runningWorkers <= 0; })
               ? TRUE
               : FALSE;
}

void ResetOpcClientEnvironment()
{
    CSeam<OpcClientEnvironment>::Install(nullptr);
    std::lock_guard lock(g_workersMutex);
    g_runningWorkers = 0;
}
