// Mouse cursors: the system's shapes (IDC_*), cursors of a module's resources and of cursor
// files, cursors made from pixels, the current cursor and the wait cursor, and the
// pointer's position.
#pragma once

#include "platform/ui/WinUser.h"

inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCSTR const IDC_SIZE = MAKEINTRESOURCE(32640);
inline LPCSTR const IDC_ICON = MAKEINTRESOURCE(32641);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCSTR const IDC_HELP = MAKEINTRESOURCE(32651);

// A system cursor (instance null, name IDC_*), else the cursor resource of the module (by
// name, or by number with MAKEINTRESOURCE); null with the resource layer's error when there
// is none. A module's cursor is made once and shared: the same handle every time, and
// DestroyCursor leaves it alone.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// A cursor file (.cur; the system's path form). Animated cursors are not shown here: an
// animated cursor file gives null (ERROR_INVALID_DATA), as does a damaged one.
HCURSOR LoadCursorFromFile(LPCSTR path);
// A cursor from 32-bit pixels (0xAARRGGBB, rows from the top) with its hot spot; it lives
// until DestroyCursor.
HCURSOR CreateCursorFromPixels(int width, int height, int xHotSpot, int yHotSpot, const DWORD* pixels);
BOOL DestroyCursor(HCURSOR cursor);

// Makes the cursor the one shown over the window that has the mouse (or the capture);
// returns the previous one. Null hides it.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Counts shows and hides; the cursor shows while the count is 0 or more.
int ShowCursor(BOOL show);

// The wait cursor over all windows of the program, counted: each begin needs an end.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();
// Shows the wait cursor again after something (a dialog) put another one up.
void AfxRestoreWaitCursor();

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
