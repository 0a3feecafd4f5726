/*
 * A left press inside the client area sends the parent the click command at once, and the parent's
 * handler finishes before the base class sees the press.
 */
#include "korvo/tools/detail/ButtonEx.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

BEGIN_MESSAGE_MAP(CButtonEx, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CButtonEx::OnLButtonDown(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                                reinterpret_cast<LPARAM>(m_hWnd));
    CButton::OnLButtonDown(flags, point);
}
