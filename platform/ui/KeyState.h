// The state of keys and mouse buttons, by virtual-key code: as it was when the message being
// handled arrived (GetKeyState, GetKeyboardState), or as it is now (GetAsyncKeyState). Both
// come from the toolkit's input: the keys and buttons of the user-interface thread's
// windows, and the modifier keys and buttons the toolkit reports.
#pragma once

#include "platform/ui/WinUser.h"

// Bit 15 (the result is negative): down; bit 0: toggled (Caps Lock and the like, and every
// key that has been pressed an odd number of times).
SHORT GetKeyState(int virtualKey);
// Bit 15: down now; bit 0: pressed since the last call for that key.
SHORT GetAsyncKeyState(int virtualKey);
// 256 bytes: bit 7 down, bit 0 toggled.
BOOL GetKeyboardState(BYTE* keyState);
BOOL SetKeyboardState(const BYTE* keyState);
