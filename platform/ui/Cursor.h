// Mouse cursors: the system's shapes (IDC_*), named cursors from resources through a
// loader that the resource layer installs, cursors made from pixels, the current cursor
// and the wait cursor, and the pointer's position.
#pragma once

#include "platform/ui/WinUser.h"

#include <functional>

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

// A system cursor (instance null, name IDC_*), else a named cursor of the module through
// the installed loader; null when there is none.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// How named cursors are found: the resource layer installs a function that makes the cursor
// of a module's resource (by name, or by number when IS_INTRESOURCE), usually with
// CreateCursorFromPixels. Without one, named cursors are null.
using CursorResourceLoader = std::function<HCURSOR(HINSTANCE instance, LPCSTR name)>;
void SetCursorResourceLoader(CursorResourceLoader loader);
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
