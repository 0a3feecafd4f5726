// Inside the window layer: the MDI client window class (which keeps the MDI children of a
// frame: the active one, maximising, minimising, tiling, cascading, the Window menu's list)
// and the caption and border of MDI child windows. Only the user-interface layer includes
// this header.
#pragma once

#include "platform/ui/WinUser.h"

namespace korvo::ui
{
// The window class "MDICLIENT", registered on first use.
LPCSTR MdiClientClassName();
// An MDI child window (WS_EX_MDICHILD) gets its caption and border before it hears of its
// creation, so that its client area is right from the start.
void AttachMdiChildDecoration(HWND child);
// The caption shows the window's text and whether it is active.
void RefreshMdiChildDecoration(HWND child);
// ShowWindow of an MDI child: minimising, maximising and restoring go through its client.
void MdiShowChild(HWND child, int showCommand);
// Where a new child without a place of its own goes: the next cascade position, three
// quarters of the client's size.
RECT MdiDefaultChildRect(HWND client);
} // namespace korvo::ui
