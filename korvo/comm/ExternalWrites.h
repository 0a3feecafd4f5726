// Which variables other programs may write through the program's servers (conversations and
// OPC): the installation value "ExternalWrites" (DWORD) of "SOFTWARE\HALM\Korvo" in
// HKEY_LOCAL_MACHINE. 0: none; 1 (also when missing or out of range): every variable the
// server's own rules let through, except the system variables (codes 213 to 254); 2: those
// too.
#pragma once

#include "platform/base/Types.h"

class CPMaker;

constexpr DWORD kExternalWritesNone = 0;
constexpr DWORD kExternalWritesExceptSystem = 1;
constexpr DWORD kExternalWritesAll = 2;

DWORD ReadExternalWritesSetting();
// Whether a peer may write the variable under the setting.
BOOL ExternalWriteAllowed(DWORD setting, const CPMaker& variable);
