// Icons of a module's resources for windows: each loaded once per module and name and kept as
// long as the program runs, as the system keeps the icons programs load from their resources.
// A top-level window shows the icons it is given with WM_SETICON (wParam ICON_BIG or
// ICON_SMALL, lParam the icon; the previous one comes back) and tells them with WM_GETICON.
#pragma once

#include "platform/base/Messages.h"
#include "platform/base/Types.h"

constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// The icon resource `name` (a MAKEINTRESOURCE number or a text) of `instance`: the same handle
// each time. Null with the last error set when the module has no such icon.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
