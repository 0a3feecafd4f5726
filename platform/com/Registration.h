// Entering a class in the registry and taking it out again (HKEY_CLASSES_ROOT): the class key
// CLSID\{...} with its description, ProgID and VersionIndependentProgID, InprocServer32 (with
// ThreadingModel) or LocalServer32, and the ProgID keys (each with its CLSID; the version
// independent one with CurVer). Every registry call is checked: the first failure is the
// result (as HRESULT_FROM_WIN32), so a registration that did not happen is never reported as
// done.
#pragma once

#include "platform/com/ComTypes.h"

#include <vector>

struct ClassRegistration
{
    CLSID clsid{};
    const char* description = nullptr;
    const char* progId = nullptr;
    const char* versionIndependentProgId = nullptr;
    // The component library (a path in the system's form, or an absolute host path).
    const char* inprocServer = nullptr;
    // "Apartment", "Both", "Free"; none for a component that needs the main thread.
    const char* threadingModel = nullptr;
    // The program; must be an absolute path (E_INVALIDARG otherwise), since a bare name
    // could start another program.
    const char* localServer = nullptr;
    // Categories the class implements.
    std::vector<CATID> categories;
};

HRESULT RegisterClassEntries(const ClassRegistration& registration);
// Takes out the class key and the ProgID keys it names; what is not there is no error.
HRESULT UnregisterClassEntries(REFCLSID clsid);
// Registers a component library by its own DllRegisterServer, loaded into this process. The
// library must be a regular file that neither its group nor others may write (E_ACCESSDENIED
// otherwise, nothing loaded), since loading it runs its code here;
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it is not there, HRESULT_FROM_WIN32(
// ERROR_MOD_NOT_FOUND) when it does not load, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) without
// the entry point, else the entry point's result. `path` is in the system's form or an
// absolute host path.
HRESULT RegisterComponentLibrary(const char* path);
