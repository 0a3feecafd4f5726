// The in-process server around the browse tree: the class object of the root, and the
// registration of the class, its ProgIDs and its interface description under
// HKEY_CLASSES_ROOT. The library exports the four entry points over these.
#pragma once

#include "platform/com/ClassFactory.h"

namespace korvo::browser
{
// The class object of the root node; the module counts it while a client holds it.
HRESULT GetBrowserClassObject(REFCLSID clsid, REFIID iid, void** object);
// Enters the class for the library at modulePath (removing what an earlier registration left
// under the class key) and its interface description.
HRESULT RegisterBrowser(const char* modulePath);
// Takes out the ProgID keys, the class key and the interface description; the shared CLSID
// key stays.
HRESULT UnregisterBrowser();
} // namespace korvo::browser
