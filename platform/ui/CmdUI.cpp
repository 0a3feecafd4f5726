// CCmdUI: the update pass over a target, and the base forms for controls and menu items.
#include "platform/ui/CmdUI.h"

#include "platform/ui/CmdTarget.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

namespace
{
// Not owned, so whoever installs a handler keeps it alive until it is replaced or removed.
CCmdUIMenuHandler* g_menuHandler = nullptr;
} // namespace

void SetCmdUIMenuHandler(CCmdUIMenuHandler* handler)
{
    g_menuHandler = handler;
}

void CCmdUI::Enable(BOOL on)
{
    // A menu item takes precedence over m_pOther; without an installed handler nothing is changed
    // on it.
    if (m_pMenu)
    {
        if (g_menuHandler)
            g_menuHandler->Enable(*this, on);
    }
    else if (m_pOther && m_pOther->GetSafeHwnd())
    {
        const HWND hwnd = m_pOther->GetSafeHwnd();
        // A control that loses its enabled state must not keep the focus.
        if (!on && ::GetFocus() == hwnd)
            ::SetFocus(::GetParent(hwnd));
        ::EnableWindow(hwnd, on);
    }
    // Set even when the state stays the same or nothing could be changed: DoUpdate takes it to
    // mean that a handler has decided, and then leaves its default out.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu)
    {
        if (g_menuHandler)
            g_menuHandler->SetCheck(*this, check);
    }
    else if (m_pOther && m_pOther->GetSafeHwnd())
    {
        // Windows that are not buttons ignore it.
        ::SendMessage(m_pOther->GetSafeHwnd(), BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetRadio(BOOL on)
{
    if (m_pMenu && g_menuHandler)
        g_menuHandler->SetRadio(*this, on);
    else
        SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text)
{
    if (m_pMenu)
    {
        if (g_menuHandler)
            g_menuHandler->SetText(*this, text);
    }
    else if (m_pOther && m_pOther->GetSafeHwnd())
    {
        ::SetWindowText(m_pOther->GetSafeHwnd(), text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target || m_nID == 0)
        return TRUE;
    // Cleared first, so an object used for several items does not carry over the previous item's
    // answer.
    m_bEnableChanged = FALSE;
    const BOOL updated = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // The flag is tested, not updated: a handler that only set the text still gets the default,
    // while one that called Enable and then continued routing keeps its choice.
    if (disableIfNoHandler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info{nullptr};
        // Passing info makes OnCmdMsg only look for a handler, so the command itself does not run
        // here.
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return updated;
}
