// Class keys of HKEY_CLASSES_ROOT.
#include "platform/com/Registration.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/WinError.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace
{
// Sets a string value of a key below HKEY_CLASSES_ROOT, creating the key.
LONG SetText(const std::string& path, const char* name, const char* text)
{
    // A null text only creates the key and leaves its default value alone. The category keys rely
    // on this, and so does a registration without a description.
    HKEY key = nullptr;
    LONG result = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_WRITE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    if (text)
    {
        // REG_SZ data is stored with its terminating zero, so the size is the length plus one:
        // "Both" is written as 5 bytes.
        result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(std::strlen(text) + 1));
    }
    const LONG closed = RegCloseKey(key);
    // The key is closed on both outcomes. An error from setting the value wins over one from
    // closing, and a failed close is still reported when the value was set.
    return result != ERROR_SUCCESS ? result : closed;
}

// Tells whether a ProgID can stand as a single key directly below HKEY_CLASSES_ROOT. A backslash
// would make it a path of several keys, so "A\B" is refused, as are null, empty, control
// characters and more than 255 characters.
bool UsableKeyName(const char* name)
{
    if (!name || !*name || std::strlen(name) > 255)
        return false;
    for (const char* p = name; *p; ++p)
    {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '\\')
            return false;
    }
    return true;
}

// Accepts "/opt/x" and a path with a leading backslash that HasDriveOrNetworkRoot does not claim.
// Both "x" and "C:\x" are refused, because their first character is neither slash.
bool AbsolutePath(const char* path)
{
    return path && (path[0] == '/' || (path[0] == '\\' && !HasDriveOrNetworkRoot(path)));
}

// Reads the default value of a key. When the key does not open, `value` keeps what it had, so
// callers that ignore the result must pass in an empty string.
bool ReadDefault(const std::string& path, std::string& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    CString text;
    const LONG result = RegQueryString(key, nullptr, text);
    RegCloseKey(key);
    value = text.GetString();
    return result == ERROR_SUCCESS;
}

LONG DeleteTree(const std::string& path)
{
    // A missing key counts as deleted, so unregistering twice succeeds.
    const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Removes a ProgID key, but only when it names this class.
LONG DeleteProgId(const std::string& progId, const std::string& classText)
{
    std::string named;
    // The ProgID was read from the registry, so it is checked again before it becomes a path to
    // delete. A ProgID that by now belongs to another class is left in place, and that counts as
    // success.
    if (!UsableKeyName(progId.c_str()) || !ReadDefault(progId + "\\CLSID", named) || named != classText)
        return ERROR_SUCCESS;
    return DeleteTree(progId);
}
} // namespace

// Writes the class key with its subkeys first and the ProgID keys that point to it after that.
// Each step runs only while `result` is still ERROR_SUCCESS. Entries made before a failure stay;
// nothing is rolled back here.
HRESULT RegisterClassEntries(const ClassRegistration& r)
{
    // Arguments are checked before the first write, so E_INVALIDARG means the registry is
    // untouched.
    if ((r.progId && !UsableKeyName(r.progId)) ||
        (r.versionIndependentProgId && !UsableKeyName(r.versionIndependentProgId)) ||
        (r.localServer && !AbsolutePath(r.localServer)) || (r.inprocServer && !*r.inprocServer))
        return E_INVALIDARG;
    const std::string classText = GuidToText(r.clsid).GetString();
    const std::string classKey = "CLSID\\" + classText;
    LONG result = SetText(classKey, nullptr, r.description);
    if (result == ERROR_SUCCESS && r.progId)
        result = SetText(classKey + "\\ProgID", nullptr, r.progId);
    if (result == ERROR_SUCCESS && r.versionIndependentProgId)
        result = SetText(classKey + "\\VersionIndependentProgID", nullptr, r.versionIndependentProgId);
    if (result == ERROR_SUCCESS && r.inprocServer)
    {
        result = SetText(classKey + "\\InprocServer32", nullptr, r.inprocServer);
        // The threading model is a named value of the InprocServer32 key, so without an
        // inprocServer it is not written at all.
        if (result == ERROR_SUCCESS && r.threadingModel)
            result = SetText(classKey + "\\InprocServer32", "ThreadingModel", r.threadingModel);
    }
    if (result == ERROR_SUCCESS && r.localServer)
        result = SetText(classKey + "\\LocalServer32", nullptr, r.localServer);
    // A category is expressed by the mere existence of its key, hence the null text.
    for (const CATID& category : r.categories)
    {
        if (result != ERROR_SUCCESS)
            break;
        result = SetText(classKey + "\\Implemented Categories\\" + GuidToText(category).GetString(), nullptr,
                         nullptr);
    }
    if (result == ERROR_SUCCESS && r.progId)
    {
        result = SetText(r.progId, nullptr, r.description);
        if (result == ERROR_SUCCESS)
            result = SetText(std::string(r.progId) + "\\CLSID", nullptr, classText.c_str());
    }
    if (result == ERROR_SUCCESS && r.versionIndependentProgId)
    {
        result = SetText(r.versionIndependentProgId, nullptr, r.description);
        if (result == ERROR_SUCCESS)
            result = SetText(std::string(r.versionIndependentProgId) + "\\CLSID", nullptr, classText.c_str());
        // CurVer leads from the version independent name to the current ProgID, so it needs both
        // names.
        if (result == ERROR_SUCCESS && r.progId)
            result = SetText(std::string(r.versionIndependentProgId) + "\\CurVer", nullptr, r.progId);
    }
    return HRESULT_FROM_WIN32(result);
}

HRESULT UnregisterClassEntries(REFCLSID clsid)
{
    const std::string classText = GuidToText(clsid).GetString();
    const std::string classKey = "CLSID\\" + classText;
    std::string progId;
    std::string independent;
    // Both names must be read before the class key goes, because they are stored below it. The
    // results are ignored: a name that is not there stays empty and is skipped.
    ReadDefault(classKey + "\\ProgID", progId);
    ReadDefault(classKey + "\\VersionIndependentProgID", independent);
    LONG result = ERROR_SUCCESS;
    if (!independent.empty())
        result = DeleteProgId(independent, classText);
    if (result == ERROR_SUCCESS && !progId.empty())
        result = DeleteProgId(progId, classText);
    // The class key goes last. If removing a ProgID key fails, the names are still stored and the
    // call can be repeated.
    if (result == ERROR_SUCCESS)
        result = DeleteTree(classKey);
    return HRESULT_FROM_WIN32(result);
}

HRESULT RegisterComponentLibrary(const char* path)
{
    if (!path || !*path)
        return E_INVALIDARG;
    CString systemPath;
    std::optional<std::string> hostPath;
    try
    {
        // Two forms of the same path are needed: the system's form for LoadLibrary and the host
        // form for stat. An exception from either conversion becomes E_INVALIDARG.
        systemPath = path[0] == '/' ? SystemPath(path) : CString(path);
        hostPath = WinToPosix(systemPath.GetString());
    }
    catch (...)
    {
        return E_INVALIDARG;
    }
    if (!hostPath)
        return E_INVALIDARG;
    // Loading the library runs its code in this process: only a file that nobody but its
    // owner can have changed.
    struct stat status{};
    if (::stat(hostPath->c_str(), &status) != 0)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (!S_ISREG(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return E_ACCESSDENIED;
    HMODULE module = LoadLibrary(systemPath);
    if (!module)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto* registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
    // The entry point has to run before FreeLibrary, since its code lives in the library. The
    // result is a plain number and outlives the unloading.
    const HRESULT result = registerServer ? registerServer() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    return result;
}
