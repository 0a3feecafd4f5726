// The installation's rule for writes of other programs.
#include "korvo/comm/ExternalWrites.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"

#include "platform/base/Registry.h"

DWORD ReadExternalWritesSetting()
{
    HKEY key = nullptr;
    DWORD value = kExternalWritesExceptSystem;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        // A failed query and a number above 2 both fall back: a stored 3 gives 1. The value is set
        // again because it may hold the out-of-range number.
        if (::RegQueryDword(key, "ExternalWrites", value) != ERROR_SUCCESS || value > kExternalWritesAll)
            value = kExternalWritesExceptSystem;
        ::RegCloseKey(key);
    }
    return value;
}

BOOL ExternalWriteAllowed(DWORD setting, const CPMaker& variable)
{
    switch (setting)
    {
    case kExternalWritesNone:
        return FALSE;
    case kExternalWritesAll:
        return TRUE;
    // Covers 1 and also a number outside the three settings, so an unknown setting still keeps
    // system variables closed.
    default:
        return IsSystemType(variable.PMakerType) ? FALSE : TRUE;
    }
}
