// A component library for the in-process activation tests: one class (free-threaded both
// ways) whose objects answer IPersistFile, the four exported entry points, and a lock count
// that DllCanUnloadNow reports.
#include "platform/com/ClassFactory.h"
#include "platform/com/Persist.h"
#include "platform/com/Registration.h"
#include "platform/com/TaskMemory.h"
#include "tests/platform/com/ComTestObjects.h"

#include <atomic>
#include <dlfcn.h>

using namespace korvo::com::test;

namespace
{
constexpr CLSID CLSID_TestComponent{
    0x2C1E5A71, 0x6B3D, 0x4E52, {0x9A, 0x41, 0x5F, 0x0C, 0x7E, 0x13, 0xD2, 0x66}};

// Counts live objects, live class objects and LockServer calls together, so DllCanUnloadNow has
// one number to look at. It is atomic because the class is registered as "Both" and may be made
// and released on any thread.
std::atomic<long> g_locks{0};

class ComponentObject final : public TestObject<IPersistFile>
{
public:
    ComponentObject() { ++g_locks; }
    ~ComponentObject() override { --g_locks; }
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_TestComponent;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* name) override
    {
        // Both sizes include the terminator: nine letters and the zero are 10 units, so 20 bytes
        // are allocated and 10 units copied. The caller owns the block and frees it with
        // CoTaskMemFree.
        static const char16_t text[] = u"component";
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof text));
        std::char_traits<char16_t>::copy(*name, text, std::size(text));
        return S_OK;
    }
};

// A client that holds the class object keeps the library loaded too.
class ComponentFactory final : public TestObject<IClassFactory>
{
public:
    ComponentFactory() { ++g_locks; }
    ~ComponentFactory() override { --g_locks; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        // The null check has to come before the pointer is cleared. Clearing it before the other
        // checks means that a refused call leaves null and not an old pointer.
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* made = new ComponentObject;
        const HRESULT hr = made->QueryInterface(iid, object);
        // Gives up the creator's own reference. After a successful query the caller's interface
        // keeps the object alive. After a failed one this was the last reference, so the object
        // goes and takes its count out of g_locks.
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        // Each TRUE needs a matching FALSE, or the count stays off zero and the library reports
        // itself as in use.
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The class is checked before a factory is made, so a request for another class leaves the
    // count alone.
    if (clsid != CLSID_TestComponent)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new ComponentFactory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // One object, one held factory or one open LockServer is enough for S_FALSE.
    return g_locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // Asks the dynamic loader which file holds this library's own code, so the registration names
    // the library wherever it was built or copied to. Without a file name there is nothing to
    // register.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DllCanUnloadNow), &info) || !info.dli_fname)
        return E_UNEXPECTED;
    ClassRegistration registration;
    registration.clsid = CLSID_TestComponent;
    registration.description = "Korvo COM test component";
    registration.progId = "Korvo.ComTestComponent.1";
    registration.versionIndependentProgId = "Korvo.ComTestComponent";
    registration.inprocServer = info.dli_fname;
    registration.threadingModel = "Both";
    return RegisterClassEntries(registration);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterClassEntries(CLSID_TestComponent);
}
}
