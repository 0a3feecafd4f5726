// The looked-up entry points of the component object library.
#include "korvo/util/Ole32Entries.h"

#include "platform/base/DynamicLibrary.h"

#include <atomic>

namespace
{
using CoCreateInstanceExFn = HRESULT (*)(REFCLSID, IUnknown*, DWORD, COSERVERINFO*, DWORD, MULTI_QI*);
using CoInitializeExFn = HRESULT (*)(void*, DWORD);
using CoInitializeSecurityFn = HRESULT (*)(void*, LONG, void*, void*, DWORD, DWORD, void*, DWORD, void*);

// Filled on the main thread before workers start and only read afterwards; atomics keep a
// late FreeOle32Entries from tearing a pointer another thread is reading.
std::atomic<HMODULE> g_module{nullptr};
std::atomic<CoCreateInstanceExFn> g_createInstanceEx{nullptr};
std::atomic<CoInitializeExFn> g_initializeEx{nullptr};
std::atomic<CoInitializeSecurityFn> g_initializeSecurity{nullptr};

// A missing library and a missing entry both end as a null pointer, so the callers need a single
// test. The cast is unchecked: Fn must match the entry's real signature.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}
} // namespace

void LoadOle32Entries()
{
    // Once the library is loaded, a further call changes nothing; after a failed load it tries
    // again.
    if (g_module.load())
        return;
    HMODULE module = LoadLibrary("OLE32.DLL");
    g_createInstanceEx = Lookup<CoCreateInstanceExFn>(module, "CoCreateInstanceEx");
    g_initializeEx = Lookup<CoInitializeExFn>(module, "CoInitializeEx");
    g_initializeSecurity = Lookup<CoInitializeSecurityFn>(module, "CoInitializeSecurity");
    // Stored after the entries, so a module seen by the test above means that the lookups are
    // done.
    g_module = module;
}

void FreeOle32Entries()
{
    // The entries are cleared before the library goes, so a call that starts afterwards answers
    // E_NOTIMPL instead of jumping into unloaded code.
    g_createInstanceEx = nullptr;
    g_initializeEx = nullptr;
    g_initializeSecurity = nullptr;
    // The exchange takes the handle out in one step, so a repeated call finds null and the library
    // is freed once per load.
    if (HMODULE module = g_module.exchange(nullptr))
        FreeLibrary(module);
}

HRESULT CallCoCreateInstanceEx(REFCLSID clsid, IUnknown* outer, DWORD context, COSERVERINFO* server,
                               DWORD count, MULTI_QI* results)
{
    // Read once into a local, so the pointer tested is the pointer called even if the entry is
    // cleared in between.
    const CoCreateInstanceExFn fn = g_createInstanceEx.load();
    return fn ? fn(clsid, outer, context, server, count, results) : E_NOTIMPL;
}

HRESULT CallCoInitializeEx(void* reserved, DWORD concurrency)
{
    const CoInitializeExFn fn = g_initializeEx.load();
    return fn ? fn(reserved, concurrency) : E_NOTIMPL;
}

HRESULT CallCoInitializeSecurity(void* securityDescriptor, LONG authServiceCount, void* authServices,
                                 void* reserved1, DWORD authnLevel, DWORD impLevel, void* authList,
                                 DWORD capabilities, void* reserved3)
{
    const CoInitializeSecurityFn fn = g_initializeSecurity.load();
    return fn ? fn(securityDescriptor, authServiceCount, authServices, reserved1, authnLevel, impLevel, authList,
                   capabilities, reserved3)
              : E_NOTIMPL;
}
