// Inside the window layer: what the toolkit's menus are built from (a copy of a menu's items),
// the menu bars of top-level windows (a band of the non-client area holding a QMenuBar) and
// the toolkit side of pop-up menus. Only the user-interface layer includes this header.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace korvo::ui
{
struct MenuItemCopy
{
    UINT flags = 0; // MF_* with MF_POPUP for a pop-up
    UINT id = 0;
    HMENU popup = nullptr;
    CString text;
};

// The items of a menu as they are now; false for a menu that does not exist.
bool CopyMenuItems(HMENU menu, std::vector<MenuItemCopy>& items);

// The window's menu bar shows `menu` (the window record holds the handle): made, rebuilt or
// removed. Called when a top-level window is made with a menu, and by SetMenu and DrawMenuBar.
void AttachWindowMenu(HWND hwnd, HMENU menu);
// The window is going: its menu bar goes, and with destroy its menu is destroyed too.
void DetachWindowMenu(HWND hwnd, bool destroy);
// The window is going: its copy of the system menu goes with it.
void DestroySystemMenu(HWND hwnd);
// The menu is being destroyed: every bar that shows it loses it.
void ForgetMenuInBars(HMENU menu);

// A widget at the right end of the window's menu bar (null takes it away); false without a bar.
bool SetMenuBarCornerWidget(HWND hwnd, QWidget* widget);

// Makes a toolkit menu show a menu handle for `owner`: each time it opens, the owner hears
// WM_INITMENUPOPUP (position `index` in its parent menu; unless notify is false) and the
// items are built afresh; pop-ups do the same when they open. The item under the mouse is
// told with WM_MENUSELECT; a chosen command calls `chosen`.
void BindToolkitMenu(QMenu* qmenu, HMENU menu, int index, HWND owner, bool notify,
                     std::function<void(UINT id)> chosen);
} // namespace korvo::ui
