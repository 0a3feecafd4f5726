// The four entry points of the in-process server.
#include "browser/BrowserModule.h"
#include "browser/ModuleLock.h"
#include "platform/com/ComErrors.h"

#include <dlfcn.h>

using namespace korvo::browser;

namespace
{
// The full path of this library, as the loader found it.
const char* ModulePath()
{
    // An address inside this library makes dladdr report this library's file and not that of the
    // host program.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return nullptr;
    // The text belongs to the loader: callers only read it and do not free it.
    return info.dli_fname;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetBrowserClassObject(clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    const char* path = ModulePath();
    // Without a path there is no script or type library to find, so the call fails before the
    // registry is touched.
    if (!path)
        return E_UNEXPECTED;
    return RegisterBrowser(path);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    const char* path = ModulePath();
    if (!path)
        return E_UNEXPECTED;
    return UnregisterBrowser(path);
}
}
