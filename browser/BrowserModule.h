// The in-process server around the browser tree: the class object of the root, and the
// registration of the class and its ProgIDs (the library's registry script) and of its type
// library under HKEY_CLASSES_ROOT. The library exports the four entry points over these.
#pragma once

#include "platform/com/ClassFactory.h"

namespace korvo::browser
{
// The class object of the root node; the module counts it while a client holds it.
HRESULT GetBrowserClassObject(REFCLSID clsid, REFIID iid, void** object);
// Runs the registry script of the library at modulePath (the class key is made anew) and
// registers its type library.
HRESULT RegisterBrowser(const char* modulePath);
// Runs the script to take out the ProgID keys and the class key (the shared CLSID key stays)
// and unregisters the type library.
HRESULT UnregisterBrowser(const char* modulePath);
} // namespace korvo::browser
