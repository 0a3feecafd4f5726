// Class objects that a program makes available while it runs. A registration for
// CLSCTX_LOCAL_SERVER (or CLSCTX_REMOTE_SERVER) is also announced to the other programs of
// the installation, which then create the class's objects here instead of starting the
// program; calls on the class object arrive in the apartment that registered it. Leaving that
// apartment revokes its registrations.
#pragma once

#include "platform/com/ComTypes.h"

// Keeps a reference on `object`; CO_E_NOTINITIALIZED outside an apartment, E_INVALIDARG for a
// context without a server or flags other than the REGCLS_* values.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie);
// CO_E_OBJNOTREG for a cookie that is not registered.
HRESULT CoRevokeClassObject(DWORD cookie);

// ---- For the layer itself ----
// The first class object registered for the class with a context in `contextMask`, with a
// reference for the caller, and its apartment; REGDB_E_CLASSNOTREG when there is none.
HRESULT FindRegisteredClassObject(REFCLSID clsid, DWORD contextMask, IUnknown** object, DWORD* apartment);
// Revokes what the apartment registered (it is left for good).
void RevokeClassObjectsOf(DWORD apartment);
void RevokeAllClassObjects();
