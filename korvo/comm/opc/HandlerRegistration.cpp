// The registry entries of the server class under HKEY_CLASSES_ROOT: the ProgID with its
// description and its CLSID and OPC subkeys (clients that enumerate servers through the
// registry look for "OPC"), and the class key with its description, ProgID and LocalServer32.
// No component category and no AppID are written. Every registry result counts: a registration
// that did not happen is never reported as done.
#include "korvo/comm/opc/HandlerBase.h"

#include "korvo/comm/opc/OpcText.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"

#include <algorithm>
#include <memory>

namespace
{
HRESULT RegistryResult(LONG error)
{
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

// The default value of HKEY_CLASSES_ROOT\<key>.
HRESULT SetDefault(const CString& key, const CString& value)
{
    return RegistryResult(
        RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, static_cast<DWORD>(value.GetLength())));
}

// A key without a value.
HRESULT CreateKey(const CString& key)
{
    HKEY created = nullptr;
    const LONG error = RegCreateKey(HKEY_CLASSES_ROOT, key, &created);
    if (error == ERROR_SUCCESS)
        RegCloseKey(created);
    return RegistryResult(error);
}

// A path that names one file whatever the current folder (system form or host form).
bool IsAbsoluteProgramPath(const CString& path)
{
    return !path.IsEmpty() &&
           (path[0] == '/' || (path[0] == '\\' && !HasDriveOrNetworkRoot(path.GetString())));
}

// The file name with its extension of a path in system form.
CString FileNameOf(const char* path)
{
    const CString full = path;
    const int separator = std::max(full.ReverseFind('\\'), full.ReverseFind('/'));
    return full.Mid(separator + 1);
}

// A key that is not there is no error.
HRESULT DeleteKey(HKEY parent, const CString& key)
{
    const LONG error = RegDeleteKey(parent, key);
    return error == ERROR_FILE_NOT_FOUND ? S_OK : RegistryResult(error);
}

HRESULT ClassText(REFCLSID clsid, CString& text)
{
    LPOLESTR wide = nullptr;
    const HRESULT converted = StringFromCLSID(clsid, &wide);
    if (FAILED(converted))
        return converted;
    std::unique_ptr<char[]> narrow(WideToAnsi(wide));
    CoTaskMemFree(wide);
    if (!narrow)
        return E_OUTOFMEMORY;
    text = narrow.get();
    return S_OK;
}

// The first failure of a row of registry changes.
class FirstFailure
{
public:
    void operator+=(HRESULT result)
    {
        if (SUCCEEDED(m_result) && FAILED(result))
            m_result = result;
    }
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result = S_OK;
};
} // namespace

HRESULT CHandlerBase::RegisterServer(const char* programPath)
{
    CString classText;
    const HRESULT converted = ClassText(m_clsid, classText);
    if (FAILED(converted))
        return converted;
    CString program = programPath ? programPath : "";
    if (!programPath)
    {
        char file[MAX_PATH] = {};
        if (!GetModuleHandleA(nullptr) || !GetModuleFileNameA(nullptr, file, sizeof file))
            return S_OK;
        program = file;
    }
    // COM starts what the entry names: a bare name could start another program of that name.
    if (!IsAbsoluteProgramPath(program))
        return E_INVALIDARG;
    CString progId;
    CString description;
    if (!progId.LoadString(m_progIdId) || progId.IsEmpty())
        return E_UNEXPECTED;
    if (!description.LoadString(m_descriptionId))
        description.Empty();

    FirstFailure failure;
    failure += SetDefault(progId, description);
    if (SUCCEEDED(failure.Result()))
        failure += SetDefault(progId + "\\CLSID", classText);
    if (SUCCEEDED(failure.Result()))
        failure += CreateKey(progId + "\\OPC");
    const CString classKey = "CLSID\\" + classText;
    if (SUCCEEDED(failure.Result()))
        failure += SetDefault(classKey, description);
    if (SUCCEEDED(failure.Result()))
        failure += SetDefault(classKey + "\\ProgID", progId);
    if (SUCCEEDED(failure.Result()))
        failure += SetDefault(classKey + "\\LocalServer32", program);
    return failure.Result();
}

HRESULT CHandlerBase::UnregisterServer()
{
    CString classText;
    const HRESULT converted = ClassText(m_clsid, classText);
    if (FAILED(converted))
        return converted;
    char file[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, file, sizeof file);
    const CString fileName = FileNameOf(file);

    FirstFailure failure;
    // The ProgID as the class names it, read back before the class's keys go.
    char progId[256] = {};
    LONG size = sizeof progId;
    if (RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\" + classText + "\\ProgID", progId, &size) != ERROR_SUCCESS)
        progId[0] = 0;
    HKEY classes = nullptr;
    LONG error = RegOpenKey(HKEY_CLASSES_ROOT, "CLSID", &classes);
    if (error == ERROR_SUCCESS)
    {
        // Subkeys before their parents.
        failure += DeleteKey(classes, classText + "\\ProgID");
        failure += DeleteKey(classes, classText + "\\LocalServer32");
        failure += DeleteKey(classes, classText);
        RegCloseKey(classes);
    }
    else if (error != ERROR_FILE_NOT_FOUND)
    {
        failure += RegistryResult(error);
    }
    // Only a ProgID that names this class goes with it.
    const CString prog = progId;
    char named[64] = {};
    LONG namedSize = sizeof named;
    if (!prog.IsEmpty() &&
        RegQueryValue(HKEY_CLASSES_ROOT, prog + "\\CLSID", named, &namedSize) == ERROR_SUCCESS &&
        classText.CompareNoCase(named) == 0)
    {
        failure += DeleteKey(HKEY_CLASSES_ROOT, prog + "\\OPC");
        failure += DeleteKey(HKEY_CLASSES_ROOT, prog + "\\CLSID");
        failure += DeleteKey(HKEY_CLASSES_ROOT, prog);
    }
    // What configuration tools may have added.
    HKEY applications = nullptr;
    error = RegOpenKey(HKEY_CLASSES_ROOT, "AppID", &applications);
    if (error == ERROR_SUCCESS)
    {
        failure += DeleteKey(applications, classText);
        if (!fileName.IsEmpty())
            failure += DeleteKey(applications, fileName);
        RegCloseKey(applications);
    }
    else if (error != ERROR_FILE_NOT_FOUND)
    {
        failure += RegistryResult(error);
    }
    return failure.Result();
}
