// The menu state of the layout editors' arrange commands: the align, centre, same-size and
// distribute entries open submenus, and a submenu is enabled or greyed as a whole.
#pragma once

#include "platform/base/Types.h"

class CCmdUI;

// Enables the command; when the update answers for a menu entry that opens a submenu, the same
// state goes to that entry in its parent menu and to every entry of the submenu that is not a
// separator or a column break.
void EnableWithSubmenu(CCmdUI* cmdUI, BOOL on);
