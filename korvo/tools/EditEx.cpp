/*
 * Turns loss of focus, Enter and Escape into calls of OnLeave, OnEnterKey and OnEscapeKey; the
 * keys still go on to the base class afterwards.
 */
#include "korvo/tools/detail/EditEx.h"

#include "platform/ui/VirtualKeys.h"

BEGIN_MESSAGE_MAP(CEditEx, CEdit)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CEditEx::OnKillFocus(CWnd*)
{
    OnLeave();
    Default();
}

BOOL CEditEx::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd)
    {
        if (msg->wParam == VK_RETURN)
            OnEnterKey();
        else if (msg->wParam == VK_ESCAPE)
            OnEscapeKey();
    }
    return CEdit::PreTranslateMessage(msg);
}
