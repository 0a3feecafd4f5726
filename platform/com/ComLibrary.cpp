// Apartments of threads and the process's count of them.
#include "platform/com/ComLibrary.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComRuntime.h"

#include <fstream>
#include <mutex>

namespace korvo::com
{
namespace
{
struct ThreadApartment
{
    int initializations = 0;
    bool singleThreaded = false;
    bool pool = false;
};
thread_local ThreadApartment t_apartment;

std::mutex g_countMutex;
int g_threadsInside = 0;
int g_multithreadedThreads = 0;
} // namespace

DWORD CurrentApartment()
{
    if (t_apartment.pool)
        return kMultithreaded;
    if (t_apartment.initializations == 0)
        return kNoApartment;
    return t_apartment.singleThreaded ? GetCurrentThreadId() : kMultithreaded;
}

bool CurrentThreadInitialized()
{
    return t_apartment.initializations > 0 || t_apartment.pool;
}

void MarkPoolThread()
{
    t_apartment.pool = true;
}
} // namespace korvo::com

using namespace korvo::com;

HRESULT CoInitializeEx(void*, DWORD concurrency)
{
    constexpr DWORD kKnown = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    if (concurrency & ~kKnown)
        return E_INVALIDARG;
    const bool singleThreaded = (concurrency & COINIT_APARTMENTTHREADED) != 0;
    ThreadApartment& self = t_apartment;
    if (self.pool)
        return singleThreaded ? RPC_E_CHANGED_MODE : S_FALSE;
    if (self.initializations > 0)
    {
        if (self.singleThreaded != singleThreaded)
            return RPC_E_CHANGED_MODE;
        ++self.initializations;
        return S_FALSE;
    }
    {
        std::lock_guard lock(g_countMutex);
        if (g_threadsInside++ == 0)
            StartRuntime();
        if (!singleThreaded)
            ++g_multithreadedThreads;
    }
    if (singleThreaded)
        GetQueueStatus(0); // the queue the apartment's calls arrive in
    self.singleThreaded = singleThreaded;
    self.initializations = 1;
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    ThreadApartment& self = t_apartment;
    if (self.initializations == 0)
        return;
    // What other apartments left for this one (releases among them) runs before it closes.
    if (self.initializations == 1 && self.singleThreaded)
    {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (--self.initializations > 0)
        return;
    const DWORD apartment = self.singleThreaded ? GetCurrentThreadId() : kMultithreaded;
    bool lastMultithreaded = false;
    {
        std::lock_guard lock(g_countMutex);
        if (!self.singleThreaded)
            lastMultithreaded = --g_multithreadedThreads == 0;
    }
    if (self.singleThreaded || lastMultithreaded)
    {
        RevokeClassObjectsOf(apartment);
        if (auto runtime = Runtime::Current())
            runtime->LeaveApartment(apartment);
    }
    std::shared_ptr<Runtime> ending;
    {
        std::lock_guard lock(g_countMutex);
        if (--g_threadsInside == 0)
            ending = DetachRuntime();
    }
    if (ending)
        ending->Shutdown();
}

HRESULT CoInitializeSecurity(void*, LONG, void*, void*, DWORD, DWORD, void*, DWORD, void*)
{
    return S_OK;
}

HRESULT CoFileTimeNow(FILETIME* time)
{
    if (!time)
        return E_INVALIDARG;
    GetSystemTimeAsFileTime(time);
    return S_OK;
}

DWORD CoGetCallerProcessId()
{
    // A process id of another computer or installation means nothing here.
    if (korvo::com::CurrentCallerNetworkPeer())
        return 0;
    const std::string* endpoint = korvo::com::CurrentCallerEndpoint();
    return endpoint ? korvo::com::EndpointProcessId(*endpoint) : 0;
}

std::string CoDescribeCaller()
{
    if (const std::string* peer = korvo::com::CurrentCallerNetworkPeer())
        return "network peer " + *peer;
    const DWORD pid = CoGetCallerProcessId();
    if (!pid)
        return std::string();
    std::string program;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, program);
    return "process " + std::to_string(pid) + " (" + (program.empty() ? "unknown" : program) + ")";
}
