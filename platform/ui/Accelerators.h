// Accelerator tables as handles (loaded from resources or made from entries) and turning key
// messages into commands with them (TranslateAccelerator), as frames do before a key message
// is dispatched.
#pragma once

#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/WinUser.h"

// Accelerator resource `name` of a module (null: the module that holds it); null with the
// last error set when it is missing or damaged.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries (all with a null buffer gives the count); returns how many.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);

// When msg is a key (WM_KEYDOWN, WM_SYSKEYDOWN; WM_CHAR, WM_SYSCHAR for entries by character)
// that an entry of the table names with the modifier keys down at that time, the entry's
// command is sent to hwnd as WM_COMMAND with notification code 1 and TRUE is returned.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
