// The demo's graphic library, written with the library manager's classes (korvodemolib).
#pragma once

#include <string>

class CFontBitmapTables;

namespace demo
{
// The demo's graphic library file: the group "Plant" with the items "Tank", "Pump" and "Valve",
// their font in `tables` (the application's tables the library document marks and writes);
// false when it cannot be written.
bool WriteDemoLibrary(CFontBitmapTables& tables, const std::string& path);
} // namespace demo
