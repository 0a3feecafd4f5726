/*
 * Spreads one enabled state over a menu command, its entry in the parent menu and the entries of
 * the submenu it opens.
 */
#include "korvo/util/ArrangeMenu.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/res/MenuFlags.h"

void EnableWithSubmenu(CCmdUI* cmdUI, BOOL on)
{
    if (CMenu* submenu = cmdUI->m_pSubMenu)
    {
        const UINT flags = MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED));
        if (cmdUI->m_pMenu)
            cmdUI->m_pMenu->EnableMenuItem(cmdUI->m_nIndex, flags);
        const UINT count = submenu->GetMenuItemCount();
        for (UINT i = 0; i < count; ++i)
        {
            const UINT state = submenu->GetMenuState(i, MF_BYPOSITION);
            // GetMenuState answers -1 for an entry that does not exist, so that value is caught
            // before its bits are read.
            if (state == static_cast<UINT>(-1) || (state & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK)))
                continue;
            submenu->EnableMenuItem(i, flags);
        }
    }
    cmdUI->Enable(on);
}
