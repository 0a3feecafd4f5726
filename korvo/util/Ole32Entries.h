// The entry points of the component object library that the program looks up at run time,
// so that it also starts where the library or one of the entries is missing: each call then
// answers E_NOTIMPL and the caller treats it as a failed call.
#pragma once

#include "platform/com/ComTypes.h"

// Loads "OLE32.DLL" by name and looks up CoCreateInstanceEx, CoInitializeEx and
// CoInitializeSecurity. Called once on the main thread before any worker starts.
void LoadOle32Entries();
// Frees the library when it was loaded; the calls answer E_NOTIMPL afterwards.
void FreeOle32Entries();

HRESULT CallCoCreateInstanceEx(REFCLSID clsid, IUnknown* outer, DWORD context, COSERVERINFO* server,
                               DWORD count, MULTI_QI* results);
HRESULT CallCoInitializeEx(void* reserved, DWORD concurrency);
HRESULT CallCoInitializeSecurity(void* securityDescriptor, LONG authServiceCount, void* authServices,
                                 void* reserved1, DWORD authnLevel, DWORD impLevel, void* authList,
                                 DWORD capabilities, void* reserved3);
