// Making objects of registered classes. A class comes, in this order, from a class object
// registered in this process (CoRegisterClassObject), from its component library
// (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32: a shared library that exports
// DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer), from a
// running program of the installation that registered the class object, or from the program
// of its LocalServer32 entry, started (without arguments) and awaited up to 30 s.
//
// Registry values name a path in the system's form or as an absolute host path; a
// LocalServer32 that is not an absolute path is refused, since a bare name could start
// another program. A server name in COSERVERINFO goes to that computer's network port when
// the installation's network calls are on (NetworkCom.h; "" and "." stay here, and a port
// that this program serves itself is served as without a name); with them off, a name other
// than this computer's fails with HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE).
// A component library's objects are made in the calling thread's apartment whatever its
// ThreadingModel says.
#pragma once

#include "platform/com/ComTypes.h"

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// S_OK when every interface was there, CO_S_NOTALLINTERFACES when some were (see each hr).
HRESULT CoCreateInstanceEx(REFCLSID clsid, IUnknown* outer, DWORD context, COSERVERINFO* server, DWORD count,
                           MULTI_QI* results);
// Frees the component libraries whose DllCanUnloadNow says S_OK.
void CoFreeUnusedLibraries();
