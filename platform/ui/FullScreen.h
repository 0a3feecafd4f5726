// The desktop's full-screen state of a top-level window (Window.cpp).
#pragma once

#include "platform/base/Types.h"

// The whole screen, without the caption the desktop keeps on the screen otherwise. Leaving
// the state shows the window maximised. FALSE for a child or a window that is not there.
BOOL SetWindowFullScreen(HWND hwnd, BOOL fullScreen);
BOOL IsWindowFullScreen(HWND hwnd);
