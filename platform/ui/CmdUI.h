// CCmdUI: what a command-update handler is given to set the state of the thing that issues
// a command (a menu item, a tool-bar button, a control) without knowing what it is, and the
// pass that asks the handlers (DoUpdate).
#pragma once

#include "platform/ui/WinUser.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    // The base forms work on m_pOther (a window: enabled, checked through BM_SETCHECK, its
    // text) and on a menu item through the installed menu handler; the tool and status bars
    // give their own.
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1); // 0 unchecked, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);

    // From an update handler: the next target in the routing is asked as well.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks target's update handlers for m_nID. Without one, and when no handler changed the
    // enabled state, and disableIfNoHandler is set, the item is enabled exactly when some
    // target handles the command itself. Returns whether an update handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// How CCmdUI reaches menu items (the menu layer installs it; without one the menu forms do
// nothing).
class CCmdUIMenuHandler
{
public:
    virtual ~CCmdUIMenuHandler() = default;
    virtual void Enable(CCmdUI& item, BOOL on) = 0;
    virtual void SetCheck(CCmdUI& item, int check) = 0;
    virtual void SetRadio(CCmdUI& item, BOOL on) = 0;
    virtual void SetText(CCmdUI& item, LPCSTR text) = 0;
};
// Not owned; null removes it.
void SetCmdUIMenuHandler(CCmdUIMenuHandler* handler);
