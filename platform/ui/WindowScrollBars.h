// A window's own scroll bars (SB_HORZ, SB_VERT: in the non-client area at its right and
// bottom edges, outside the client area) and the scroll bar controls (SB_CTL: the control
// answers the SBM_* messages), and scrolling a window's contents.
//
// A window has no scroll bar until the program sets one's range, information or visibility.
// A bar whose range cannot scroll (page larger than the range, or minimum equal to maximum)
// is hidden, or disabled with SIF_DISABLENOSCROLL; WS_HSCROLL and WS_VSCROLL in the window's
// style say which bars are shown. The user's actions reach the window as WM_HSCROLL and
// WM_VSCROLL (the position in the high word for SB_THUMBTRACK and SB_THUMBPOSITION, the whole
// 32-bit track position through GetScrollInfo with SIF_TRACKPOS); the bar moves only when the
// program sets the position, except its thumb while it is dragged. The codes, flags and
// SCROLLINFO are the scroll bar control's (ScrollBar.h).
#pragma once

#include "platform/ui/ScrollBar.h"
#include "platform/ui/WinUser.h"

// ScrollWindowEx.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// Returns the position now.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
// Returns the previous position.
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// Moves the client area's pixels by (dx, dy): inside `scroll` (null: all of it), clipped to
// `clip`; what is uncovered is invalidated (and erased). With a null `scroll` the child
// windows move too.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// The same with flags (SW_SCROLLCHILDREN, SW_INVALIDATE, SW_ERASE); the uncovered area is
// given back in `update`.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   LPRECT update, UINT flags);
