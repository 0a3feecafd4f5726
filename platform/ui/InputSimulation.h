// Input as a user gives it, for tests and demonstrations: a click or a key press takes the
// road the toolkit's own input takes (the window's messages first, then the widget that shows
// the window), and GetKeyState answers as if the modifier keys given were held. The click goes
// to whatever shows at the point (a control's inner parts too); the key goes to the window's
// widget, or to the editor of a label that a list or tree edits in place. Presses, moves with
// buttons held and releases can be given one by one, and keys held down and let go, so that a
// drag or a held key is seen as the user makes it.
#pragma once

#include "platform/ui/WinUser.h"

// keys: MK_SHIFT and MK_CONTROL held during the input. FALSE for an unknown window or point.
BOOL SimulateClick(HWND hwnd, POINT client, UINT keys = 0, BOOL doubleClick = FALSE);
// A virtual-key code pressed and released (letters as 'A'..'Z', digits as '0'..'9'); FALSE for
// an unknown window or a key without a toolkit key.
BOOL SimulateKey(HWND hwnd, UINT vk, UINT keys = 0);

// Beside MK_SHIFT and MK_CONTROL: the Alt key held during the input.
constexpr UINT MK_SIMULATED_ALT = 0x0100;

// One mouse input at the client point: message is WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_LBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP or WM_MOUSEMOVE.
// keys: the modifiers (MK_SHIFT, MK_CONTROL, MK_SIMULATED_ALT) and the buttons held
// (MK_LBUTTON, MK_MBUTTON, MK_RBUTTON) while it happens; a press holds its own button, a
// release lets it go. Goes to the window that has captured the mouse, as the user's input
// does. FALSE for an unknown window or message.
BOOL SimulateMouse(HWND hwnd, UINT message, POINT client, UINT keys = 0);
// A double click with the modifiers held: press, release, double click, release.
BOOL SimulateDoubleClick(HWND hwnd, POINT client, UINT keys = 0);
// A key pressed and held (repeat: an automatic repetition of a key already down), and a key let
// go. FALSE for an unknown window or a key without a toolkit key.
BOOL SimulateKeyDown(HWND hwnd, UINT vk, UINT keys = 0, BOOL repeat = FALSE);
BOOL SimulateKeyUp(HWND hwnd, UINT vk, UINT keys = 0);
