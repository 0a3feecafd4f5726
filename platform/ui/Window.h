// Windows by handle: creation and destruction, showing, position and size, enabling, text,
// the parent, owner and child relations, focus, capture and activation, and finding
// windows. Every window belongs to the user-interface thread; called on another thread
// these functions fail (ERROR_ACCESS_DENIED) except IsWindow.
#pragma once

#include "platform/ui/WinUser.h"

// Creates a window of a registered class (by name, without regard to case, or by atom).
// WS_CHILD needs a parent, and hMenu is then the child's id; a top-level window's parent
// is its owner. Sends WM_GETMINMAXINFO (top-level), WM_NCCREATE and WM_CREATE with the
// CREATESTRUCT (-1 from WM_CREATE destroys the window and gives null), then WM_SIZE and
// WM_MOVE; WS_VISIBLE shows it. Failures: ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_WINDOW_HANDLE
// (parent), ERROR_TLW_WITH_WSCHILD (a child without a parent).
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the windows it owns, then sends WM_DESTROY to the window and its children (the
// window first) and WM_NCDESTROY (children first); its timers end and its handle is dead.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int showCommand);
// Visible itself and all its ancestors.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// Position and size of the window rectangle, in the parent's client coordinates (the
// screen's for a top-level window). The window hears WM_WINDOWPOSCHANGING, then
// WM_WINDOWPOSCHANGED, whose default processing sends WM_SIZE and WM_MOVE.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// The window rectangle in screen coordinates; the client rectangle from (0, 0).
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// From the client coordinates of one window to those of another (null: the screen).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// Returns whether the window was disabled before; sends WM_ENABLE on a change.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so that a window can answer itself.
// Lengths are in bytes of UTF-8 text; GetWindowText cuts at a whole character.
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);

// The parent of a child window, the owner of a pop-up window, else null.
HWND GetParent(HWND hwnd);
// Makes a window the child of another (null: top-level); returns the old parent.
HWND SetParent(HWND hwnd, HWND newParent);
// GW_CHILD gives the topmost child, GW_HWNDNEXT the next lower sibling, GW_OWNER the owner.
HWND GetWindow(HWND hwnd, UINT command);
// GA_PARENT: the parent of a child, else null; GA_ROOT: the top of the chain of parents (a
// pop-up stops it); GA_ROOTOWNER: the top of the chain of parents and owners.
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetTopWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
// Calls the function for every descendant, parents before their children, until it
// returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC function, LPARAM lParam);
// Top-level windows of this process, topmost first.
BOOL EnumWindows(WNDENUMPROC function, LPARAM lParam);
// A top-level window of this process by class (name or atom; null: any) and text (null:
// any), the one created first.
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
// The window (deepest child) under a screen point; null over none of ours.
HWND WindowFromPoint(POINT point);
// The child of parent under a point in parent's client coordinates, else parent itself
// when the point is inside it, else null.
HWND ChildWindowFromPoint(HWND parent, POINT point);
// The screen as a window: its rectangles are the screen's.
HWND GetDesktopWindow();

LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Focus: the window that receives the keys. WM_KILLFOCUS goes to the old window, then
// WM_SETFOCUS to the new one; returns the old one.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Capture: mouse input goes to this window until it is released (WM_CAPTURECHANGED).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// Asks for attention where the desktop supports it; always succeeds.
BOOL FlashWindow(HWND hwnd, BOOL invert);
