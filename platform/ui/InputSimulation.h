// Input as a user gives it, for tests and demonstrations: a click or a key press takes the
// road the toolkit's own input takes (the window's messages first, then the widget that shows
// the window), and GetKeyState answers as if the modifier keys given were held. The click goes
// to whatever shows at the point (a control's inner parts too); the key goes to the window's
// widget.
#pragma once

#include "platform/ui/WinUser.h"

// keys: MK_SHIFT and MK_CONTROL held during the input. FALSE for an unknown window or point.
BOOL SimulateClick(HWND hwnd, POINT client, UINT keys = 0, BOOL doubleClick = FALSE);
// A virtual-key code pressed and released (letters as 'A'..'Z', digits as '0'..'9'); FALSE for
// an unknown window or a key without a toolkit key.
BOOL SimulateKey(HWND hwnd, UINT vk, UINT keys = 0);
