/*
 * Hands out the class object that creates browse tree roots, and writes or removes the library's
 * registry entries. A request goes from GetBrowserClassObject to a new factory, whose
 * CreateInstance makes a COPCBrowser and lets its QueryInterface pick the interface. Factory and
 * root start with a count of 0, so whoever makes them must take a reference or delete them.
 * Registration and removal both run the registry script first and turn to the type library only
 * when that worked.
 */
#include "browser/BrowserModule.h"

#include "browser/BaseBrowserObject.h"
#include "browser/BrowserResource.h"
#include "browser/ModuleLock.h"
#include "browser/OPCBrowser.h"
#include "platform/base/String.h"
#include "platform/com/ComErrors.h"
#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLibrary.h"

#include <atomic>
#include <new>
#include <string>

namespace korvo::browser
{
namespace
{
// The locale the type library is described in.
constexpr LCID kBrowserLibLocale = 0x409;

class CBrowserClassFactory final : public IClassFactory
{
public:
    // The module is counted for the object's whole life, so the library stays loaded until the
    // last client lets the factory go.
    CBrowserClassFactory() { LockModule(); }
    ~CBrowserClassFactory() { UnlockModule(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        // The count is kept in a local because no member may be read after the delete.
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        COPCBrowser* root = COPCBrowser::Create();
        if (!root)
            return E_OUTOFMEMORY;
        // The query takes the first reference; a failed one leaves the count at 0.
        const HRESULT hr = root->QueryInterface(iid, object);
        if (FAILED(hr))
            delete root;
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        // A client must pair each TRUE with one FALSE, since both move the shared module count.
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{0};
};

} // namespace

HRESULT GetBrowserClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_OPCBrowser)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CBrowserClassFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    // This reference keeps the factory alive through the query. On success the count goes 1, 2, 1
    // and the client holds the last one; on an unknown interface it goes 1, 0 and Release deletes
    // the factory.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

HRESULT RegisterBrowser(const char* modulePath)
{
    if (!modulePath || !*modulePath)
        return E_INVALIDARG;
    HRESULT hr = UpdateRegistryFromResource(modulePath, IDR_OPCBROWSER, true);
    if (FAILED(hr))
        return hr;
    const std::u16string path = Utf8ToUtf16(modulePath);
    ITypeLib* library = nullptr;
    hr = LoadTypeLib(path.c_str(), &library);
    if (FAILED(hr))
        return hr;
    hr = RegisterTypeLib(library, path.c_str(), nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterBrowser(const char* modulePath)
{
    if (!modulePath || !*modulePath)
        return E_INVALIDARG;
    HRESULT hr = UpdateRegistryFromResource(modulePath, IDR_OPCBROWSER, false);
    if (FAILED(hr))
        return hr;
    hr = UnRegisterTypeLib(LIBID_BROWSERLib, 1, 0, kBrowserLibLocale, SYS_WIN32);
    // A library that is not registered has nothing left to take out.
    return hr == TYPE_E_LIBNOTREGISTERED ? S_OK : hr;
}
} // namespace korvo::browser
