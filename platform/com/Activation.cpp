// Activation of classes in process, in a running program and in a started program.
#include "platform/com/Activation.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ComTransport.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/Guid.h"
#include "platform/com/NetworkCom.h"
#include "platform/com/WideText.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace korvo::com;

// How long a started server has to register its class object.
constexpr auto kStartTimeout = std::chrono::seconds(30);

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();

// One entry stands for one held reference to a library. canUnloadNow is null when the library does
// not export DllCanUnloadNow; such a library is never released by CoFreeUnusedLibraries.
struct LoadedLibrary
{
    HMODULE module;
    DllCanUnloadNowFn canUnloadNow;
};
// Guards g_libraries. It is not recursive and is held while a library's DllCanUnloadNow runs, so
// that function must not come back into activation on the same thread.
std::mutex g_librariesMutex;
std::vector<LoadedLibrary> g_libraries;

// The default value and one named value of a class's subkey; false without the key.
bool ReadClassKey(REFCLSID clsid, const char* subKey, CString& value, const char* named = nullptr,
                  CString* namedValue = nullptr)
{
    const std::string path = std::string("CLSID\\") + GuidToText(clsid).GetString() + "\\" + subKey;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LONG result = RegQueryString(key, nullptr, value);
    // The named value is optional: when it cannot be read it is emptied, and the result still
    // depends on the default value alone.
    if (named && namedValue && RegQueryString(key, named, *namedValue) != ERROR_SUCCESS)
        namedValue->Empty();
    RegCloseKey(key);
    // An empty default value counts as no registration, so callers need not test for it
    // themselves.
    return result == ERROR_SUCCESS && !value.IsEmpty();
}

// A path value of the registry in the system's form; "" when it is not absolute.
CString AbsoluteSystemPath(CString value)
{
    value.Trim();
    // Quotes go only when they enclose the whole value: "/opt/a" in quotes has 8 characters, and
    // the middle 6 remain. A quoted path followed by arguments still begins with a quote and ends
    // as "". The length test keeps a lone quote from counting as both ends.
    if (value.GetLength() >= 2 && value[0] == '"' && value[value.GetLength() - 1] == '"')
        value = value.Mid(1, value.GetLength() - 2);
    if (value.IsEmpty())
        return CString();
    if (value[0] == '/')
    {
        try
        {
            // A host path is converted to the system's form; a conversion that throws is treated
            // like a value that is not absolute.
            return SystemPath(value.GetString());
        }
        catch (...)
        {
            return CString();
        }
    }
    // A rooted path without drive or network root already has the wanted form. A value such as
    // C:\dir\a falls through to the empty result.
    if (value[0] == '\\' && !HasDriveOrNetworkRoot(value.GetString()))
        return value;
    return CString();
}

// The computer a server name names, without its leading backslashes.
std::string ComputerOf(const char16_t* wide)
{
    std::string name = Utf16ToUtf8(wide).GetString();
    while (!name.empty() && name.front() == '\\')
        name.erase(name.begin());
    return name;
}

// Case is ignored for names. An empty name, which is also what ComputerOf leaves of a name made of
// backslashes only, means this computer.
bool IsThisComputer(const std::string& name)
{
    if (name.empty() || name == "." || ::strcasecmp(name.c_str(), "localhost") == 0 || name == "127.0.0.1")
        return true;
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof computer;
    if (GetComputerName(computer, &size) && ::strcasecmp(name.c_str(), computer) == 0)
        return true;
    char host[256] = {};
    // The buffer is zeroed and its last byte is not offered, so the text is terminated even if the
    // host name is cut.
    if (::gethostname(host, sizeof host - 1) == 0)
    {
        if (::strcasecmp(name.c_str(), host) == 0)
            return true;
        std::string shortName = host;
        // Lets the short name match a full host name: "pc7.lan" gives "pc7". Without a dot, find
        // returns npos and the whole name stays. Only the host's name is shortened, not the one
        // asked for.
        shortName = shortName.substr(0, shortName.find('.'));
        if (::strcasecmp(name.c_str(), shortName.c_str()) == 0)
            return true;
    }
    return false;
}

// The class object served by the program that listens for network calls on `computer`.
// `self` says that this program is the one (then the activation is a local one).
HRESULT FromNetwork(const std::string& computer, const NetworkComSettings& settings, REFCLSID clsid,
                    REFIID iid, void** object, bool& self)
{
    auto runtime = Runtime::Current();
    if (!runtime)
        return CO_E_NOTINITIALIZED;
    HRESULT error = S_OK;
    // May set self, and the caller must look at that before it uses the returned code.
    auto connection = runtime->GetTransport().ConnectNetwork(computer, settings, error, self);
    if (!connection)
        return error;
    const HRESULT hr = connection->GetClassObject(clsid, iid, reinterpret_cast<IUnknown**>(object));
    if (hr == REGDB_E_CLASSNOTREG)
        ComNetworkLog("COM: \\\\" + computer + " serves no class " + GuidToText(clsid).GetString() +
                      " to network calls");
    return hr;
}

// REGDB_E_CLASSNOTREG is returned for a missing or unusable path and lets CoGetClassObject go on
// to a local server; a library that fails to load gives its own error and ends the search.
HRESULT FromComponentLibrary(REFCLSID clsid, REFIID iid, void** object)
{
    CString value;
    if (!ReadClassKey(clsid, "InprocServer32", value))
        return REGDB_E_CLASSNOTREG;
    CString path = value;
    path.Trim();
    // Only host paths are converted here. Other forms go to LoadLibrary as registered, unlike in
    // StartServer, which insists on an absolute path.
    if (!path.IsEmpty() && path[0] == '/')
        path = AbsoluteSystemPath(path);
    if (path.IsEmpty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadLibrary(path);
    if (!module)
        return HRESULT_FROM_WIN32(GetLastError());
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject)
    {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    // Called without the lock, so the library may activate other classes from inside. The
    // reference just taken keeps it loaded even if CoFreeUnusedLibraries drops the listed one
    // meanwhile. The library is listed below even when this call fails.
    const HRESULT hr = getClassObject(clsid, iid, object);
    std::lock_guard lock(g_librariesMutex);
    for (const LoadedLibrary& loaded : g_libraries)
    {
        if (loaded.module == module)
        {
            FreeLibrary(module); // one reference per library is enough
            return hr;
        }
    }
    g_libraries.push_back(LoadedLibrary{
        module, reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"))});
    return hr;
}

// No entry and an entry whose program cannot be reached both give REGDB_E_CLASSNOTREG, which
// LocalClassObject takes as the sign to start the server.
HRESULT FromRunningServer(Runtime& runtime, REFCLSID clsid, REFIID iid, void** object)
{
    const std::string endpoint = runtime.GetTransport().FindClassServer(clsid);
    if (endpoint.empty())
        return REGDB_E_CLASSNOTREG;
    HRESULT error = S_OK;
    auto connection = runtime.GetTransport().Connect(endpoint, error);
    if (!connection)
    {
        // It ended (or is ending) without taking its entry back: as if it never ran.
        runtime.GetTransport().ForgetClassServer(clsid, endpoint);
        return REGDB_E_CLASSNOTREG;
    }
    return connection->GetClassObject(clsid, iid, reinterpret_cast<IUnknown**>(object));
}

// Success means only that the class now has an entry; the caller still has to connect through
// FromRunningServer.
HRESULT StartServer(Runtime& runtime, REFCLSID clsid)
{
    CString value;
    if (!ReadClassKey(clsid, "LocalServer32", value))
        return REGDB_E_CLASSNOTREG;
    // The whole value is taken as the program's path: arguments are not split off, and the program
    // is started with none.
    const CString program = AbsoluteSystemPath(value);
    if (program.IsEmpty())
    {
        std::fprintf(stderr,
                     "The server of class %s is not started: LocalServer32 \"%s\" is no absolute path.\n",
                     GuidToText(clsid).GetString(), value.GetString());
        return CO_E_SERVER_EXEC_FAILURE;
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessWithArgs(program, {}, nullptr, nullptr, &info))
        return CO_E_SERVER_EXEC_FAILURE;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // Stays the result when the time runs out. The started program is not ended then and may still
    // register later.
    HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!runtime.GetTransport().FindClassServer(clsid).empty())
        {
            hr = S_OK;
            break;
        }
        // The wait is also the pause between two looks at the registrations: at most 20 ms each,
        // cut short when the program ends.
        if (WaitForSingleObject(info.hProcess, 20) == WAIT_OBJECT_0)
        {
            // It may have registered just before it ended; else it failed.
            if (!runtime.GetTransport().FindClassServer(clsid).empty())
                hr = S_OK;
            break;
        }
    }
    CloseHandle(info.hProcess);
    return hr;
}

HRESULT LocalClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    auto runtime = Runtime::Current();
    if (!runtime)
        return CO_E_NOTINITIALIZED;
    // Without the private folder no program could be reached, a started one neither.
    if (runtime->GetTransport().Folder().empty())
        return CO_E_SERVER_EXEC_FAILURE;
    // The usual case, a server already running, is answered without taking the start lock.
    HRESULT hr = FromRunningServer(*runtime, clsid, iid, object);
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    // One start per class at a time in the installation: whoever comes second finds it running.
    const int lock = runtime->GetTransport().LockClassStart(clsid);
    // Look again under the lock: another program may have started the server between the first
    // look and the moment the lock was granted. Without this a second copy would be started.
    hr = FromRunningServer(*runtime, clsid, iid, object);
    if (hr == REGDB_E_CLASSNOTREG)
    {
        hr = StartServer(*runtime, clsid);
        if (SUCCEEDED(hr))
            hr = FromRunningServer(*runtime, clsid, iid, object);
    }
    // Held until the new server has been asked for the object, which can take the full start
    // timeout. No path between locking and here may return early, or the lock would stay taken.
    runtime->GetTransport().UnlockClassStart(lock);
    return hr;
}
} // namespace

// The search order is: a named computer, classes registered with FindRegisteredClassObject, the
// built-in category manager, a library, then a local server. The first source that knows the class
// decides, even when it fails.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!CurrentThreadInitialized())
        return CO_E_NOTINITIALIZED;
    if (server && server->pwszName && *server->pwszName)
    {
        const std::string computer = ComputerOf(server->pwszName);
        const NetworkComSettings settings = ReadNetworkComSettings();
        // With network calls on, a named computer (this one too) is reached through its port:
        // that is how another installation of this computer is reached.
        if (settings.enabled && !computer.empty() && computer != "." &&
            (context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)))
        {
            bool self = false;
            // The code is final unless self is set; then it is dropped and the search goes on
            // below as if no computer had been named.
            const HRESULT hr = FromNetwork(computer, settings, clsid, iid, object, self);
            if (!self)
                return hr;
            // The port is this program's own: its classes are served as without a name.
            ComNetworkLog("COM: network calls to \\\\" + computer + " on port " +
                          std::to_string(settings.port) + " reach this program itself; served here");
        }
        else if (!IsThisComputer(computer))
        {
            // With network calls on, this branch is reached when the context asks for neither a
            // local nor a remote server; the name is refused then too, but without a log line.
            if (!settings.enabled)
                ComNetworkLog("COM: \\\\" + computer +
                              " is another computer and network calls are off (NetworkCom); not connected");
            return HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
        }
    }
    // "Remote" on this computer is a local server.
    if (context & CLSCTX_REMOTE_SERVER)
        context |= CLSCTX_LOCAL_SERVER;
    HRESULT last = REGDB_E_CLASSNOTREG;
    // Other context bits are ignored, and a context with neither of these is refused.
    // CLSCTX_REMOTE_SERVER alone passes, because the local bit was added above.
    const DWORD mask = context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
    if (!mask)
        return E_INVALIDARG;
    IUnknown* registered = nullptr;
    DWORD apartment = kMultithreaded;
    // Comes before the registry, so a registered class object wins over a library or server
    // entered for the same class. The pointer arrives with a reference, released once the caller's
    // interface has been obtained.
    if (SUCCEEDED(FindRegisteredClassObject(clsid, mask, &registered, &apartment)))
    {
        const HRESULT hr = ObjectForCurrentApartment(registered, apartment, iid, object);
        registered->Release();
        return hr;
    }
    if ((context & CLSCTX_INPROC_SERVER) && clsid == CLSID_StdComponentCategoriesMgr)
        return GetCategoryManagerClassObject(iid, object);
    if (context & CLSCTX_INPROC_SERVER)
    {
        last = FromComponentLibrary(clsid, iid, object);
        if (last != REGDB_E_CLASSNOTREG)
            return last;
    }
    // Replaces the library's "not registered" result, so a caller that allowed both kinds sees the
    // local server's answer.
    if (context & CLSCTX_LOCAL_SERVER)
        last = LocalClassObject(clsid, iid, object);
    return last;
}

HRESULT CoCreateInstanceEx(REFCLSID clsid, IUnknown* outer, DWORD context, COSERVERINFO* server, DWORD count,
                           MULTI_QI* results)
{
    if (!results || count == 0)
        return E_INVALIDARG;
    // Every entry gets a null pointer and a failure code before anything is created, so callers
    // can read the array after a failed activation.
    for (DWORD i = 0; i < count; ++i)
    {
        if (!results[i].pIID)
            return E_INVALIDARG;
        results[i].pItf = nullptr;
        results[i].hr = E_NOINTERFACE;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, server, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    IUnknown* made = nullptr;
    if (SUCCEEDED(hr))
    {
        // The object is created with the first entry's interface. If the class lacks that one the
        // whole call fails, even if it has the others.
        hr = factory->CreateInstance(outer, *results[0].pIID, reinterpret_cast<void**>(&made));
        factory->Release();
        // A factory that reports success without an object is turned into a failure, since made is
        // used without a check below.
        if (SUCCEEDED(hr) && !made)
            hr = E_NOINTERFACE;
    }
    if (FAILED(hr))
    {
        for (DWORD i = 0; i < count; ++i)
            results[i].hr = hr;
        return hr;
    }
    // The reference from CreateInstance passes to the first entry; each QueryInterface below adds
    // its own, so the caller releases every non-null pointer.
    results[0].pItf = made;
    results[0].hr = S_OK;
    DWORD found = 1;
    for (DWORD i = 1; i < count; ++i)
    {
        results[i].hr = made->QueryInterface(*results[i].pIID, reinterpret_cast<void**>(&results[i].pItf));
        if (SUCCEEDED(results[i].hr))
            ++found;
        else
            results[i].pItf = nullptr;
    }
    // CO_S_NOTALLINTERFACES is a success code: of three interfaces with one missing, found is 2
    // and SUCCEEDED still holds, so callers must check each entry's hr.
    return found == count ? S_OK : CO_S_NOTALLINTERFACES;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    // No server is passed on, so this form never reaches a named computer. With a single entry the
    // partial result cannot occur.
    MULTI_QI result{&iid, nullptr, S_OK};
    const HRESULT hr = CoCreateInstanceEx(clsid, outer, context, nullptr, 1, &result);
    *object = result.pItf;
    return FAILED(hr) ? hr : result.hr;
}

void CoFreeUnusedLibraries()
{
    std::vector<HMODULE> unused;
    {
        std::lock_guard lock(g_librariesMutex);
        for (auto it = g_libraries.begin(); it != g_libraries.end();)
        {
            // Libraries without the function are kept, as nothing tells whether their objects are
            // still in use.
            if (it->canUnloadNow && it->canUnloadNow() == S_OK)
            {
                unused.push_back(it->module);
                it = g_libraries.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Released after the lock is gone, because unloading runs the library's own clean-up code,
    // which could otherwise block on g_librariesMutex.
    for (HMODULE module : unused)
        FreeLibrary(module);
}
