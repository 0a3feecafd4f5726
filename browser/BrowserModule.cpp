#include "browser/BrowserModule.h"

#include "browser/BaseBrowserObject.h"
#include "browser/ModuleLock.h"
#include "browser/OPCBrowser.h"
#include "platform/base/Registry.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "platform/com/Registration.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace korvo::browser
{
namespace
{
class CBrowserClassFactory final : public IClassFactory
{
public:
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
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{0};
};

LONG SetText(const std::string& path, const char* name, const char* value)
{
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return result;
}

LONG DeleteTree(const std::string& path)
{
    const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

std::string Text(REFGUID guid)
{
    return GuidToText(guid).GetString();
}

// The folder part of a path, for the interface description's help folder.
std::string Folder(const char* path)
{
    const std::string text(path);
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}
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
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

HRESULT RegisterBrowser(const char* modulePath)
{
    if (!modulePath || !*modulePath)
        return E_INVALIDARG;
    const std::string classKey = "CLSID\\" + Text(CLSID_OPCBrowser);
    // The class key is made anew; the CLSID key above it is shared and stays.
    LONG result = DeleteTree(classKey);
    if (result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(result);
    ClassRegistration entries;
    entries.clsid = CLSID_OPCBrowser;
    entries.description = "OPCBrowser Class";
    entries.progId = kOpcBrowserProgId;
    entries.versionIndependentProgId = kOpcBrowserVersionIndependentProgId;
    entries.inprocServer = modulePath;
    entries.threadingModel = "Both";
    HRESULT hr = RegisterClassEntries(entries);
    if (FAILED(hr))
        return hr;
    const std::string library = Text(LIBID_BROWSERLib);
    const std::string typeLib = "TypeLib\\" + library + "\\1.0";
    const std::string interfaceKey = "Interface\\" + Text(IID_IBaseBrowserObject);
    const std::string helpFolder = Folder(modulePath);
    result = SetText(classKey + "\\TypeLib", nullptr, library.c_str());
    if (result == ERROR_SUCCESS)
        result = SetText(typeLib, nullptr, "Browser 1.0 Type Library");
    if (result == ERROR_SUCCESS)
        result = SetText(typeLib + "\\0\\linux", nullptr, modulePath);
    if (result == ERROR_SUCCESS)
        result = SetText(typeLib + "\\FLAGS", nullptr, "0");
    if (result == ERROR_SUCCESS)
        result = SetText(typeLib + "\\HELPDIR", nullptr, helpFolder.c_str());
    if (result == ERROR_SUCCESS)
        result = SetText(interfaceKey, nullptr, "IBaseBrowserObject");
    if (result == ERROR_SUCCESS)
        result = SetText(interfaceKey + "\\TypeLib", nullptr, library.c_str());
    if (result == ERROR_SUCCESS)
        result = SetText(interfaceKey + "\\TypeLib", "Version", "1.0");
    return HRESULT_FROM_WIN32(result);
}

HRESULT UnregisterBrowser()
{
    HRESULT hr = UnregisterClassEntries(CLSID_OPCBrowser);
    if (FAILED(hr))
        return hr;
    LONG result = DeleteTree("TypeLib\\" + Text(LIBID_BROWSERLib));
    if (result == ERROR_SUCCESS)
        result = DeleteTree("Interface\\" + Text(IID_IBaseBrowserObject));
    return HRESULT_FROM_WIN32(result);
}
} // namespace korvo::browser
