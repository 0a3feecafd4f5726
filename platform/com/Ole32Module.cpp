// The stand-in module of the component library.
#include "platform/com/Ole32Module.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/Marshal.h"
#include "platform/com/TaskMemory.h"

#include <cstring>
#include <memory>

namespace
{
// Serves the component library's functions by name to code that loads OLE32.DLL at run time
// instead of linking to them. Installing registers a provider whose handle is the address of its
// own member, and name lookups walk a fixed table of functions linked into the program.
// InstallOle32Module must run before the module can be found through this provider, and
// RemoveOle32Module takes the registration away again.
struct Entry
{
    const char* name;
    FARPROC proc;
};

// Erases the function's type so that differing signatures fit one table. The caller must cast the
// pointer back to the exact signature before calling it.
template <typename F> FARPROC Proc(F* function)
{
    return reinterpret_cast<FARPROC>(function);
}

// Plain const, because the reinterpret_cast in Proc is not allowed in a constant expression.
const Entry kEntries[] = {
    {"CoInitialize", Proc(&CoInitialize)},
    {"CoInitializeEx", Proc(&CoInitializeEx)},
    {"CoUninitialize", Proc(&CoUninitialize)},
    {"CoInitializeSecurity", Proc(&CoInitializeSecurity)},
    {"CoCreateInstance", Proc(&CoCreateInstance)},
    {"CoCreateInstanceEx", Proc(&CoCreateInstanceEx)},
    {"CoGetClassObject", Proc(&CoGetClassObject)},
    {"CoRegisterClassObject", Proc(&CoRegisterClassObject)},
    {"CoRevokeClassObject", Proc(&CoRevokeClassObject)},
    {"CoFreeUnusedLibraries", Proc(&CoFreeUnusedLibraries)},
    {"CoTaskMemAlloc", Proc(&CoTaskMemAlloc)},
    {"CoTaskMemRealloc", Proc(&CoTaskMemRealloc)},
    {"CoTaskMemFree", Proc(&CoTaskMemFree)},
    {"CoGetMalloc", Proc(&CoGetMalloc)},
    {"CoFileTimeNow", Proc(&CoFileTimeNow)},
    {"CoMarshalInterThreadInterfaceInStream", Proc(&CoMarshalInterThreadInterfaceInStream)},
    {"CoGetInterfaceAndReleaseStream", Proc(&CoGetInterfaceAndReleaseStream)},
    {"CLSIDFromString", Proc(&CLSIDFromString)},
    {"CLSIDFromProgID", Proc(&CLSIDFromProgID)},
    {"ProgIDFromCLSID", Proc(&ProgIDFromCLSID)},
    {"StringFromCLSID", Proc(&StringFromCLSID)},
    {"StringFromGUID2", Proc(&StringFromGUID2)},
    {"CreateStreamOnHGlobal", Proc(&CreateStreamOnHGlobal)},
};

class Ole32 final : public ModuleProvider
{
public:
    HMODULE Load(const char*, DWORD) override { return reinterpret_cast<HMODULE>(&m_token); }
    FARPROC GetProcAddress(HMODULE, const char* name) override
    {
        // The match is exact and case-sensitive, and the handle is not looked at. `name` has to be
        // a real string, since strcmp reads it; an unlisted name gives null.
        for (const Entry& entry : kEntries)
        {
            if (std::strcmp(entry.name, name) == 0)
                return entry.proc;
        }
        return nullptr;
    }

private:
    int m_token = 0;
};
} // namespace

void InstallOle32Module()
{
    RegisterModuleProvider("OLE32.DLL", std::make_shared<Ole32>());
}

void RemoveOle32Module()
{
    UnregisterModuleProvider("OLE32.DLL");
}
