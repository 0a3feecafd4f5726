// CControlPos: measuring a control's distances to the dialog's edges and keeping them.
#include "korvo/util/ControlPos.h"

#include "platform/ui/Wnd.h"

namespace
{
// The control's rectangle in the dialog's client coordinates; null when it is not there.
CWnd* ControlRect(CWnd* dialog, UINT id, CRect& rect)
{
    if (!dialog || !dialog->GetSafeHwnd())
        return nullptr;
    CWnd* control = dialog->GetDlgItem(static_cast<int>(id));
    if (!control)
        return nullptr;
    control->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates; converting them lets the result be compared
    // with GetClientRect and passed to MoveWindow, which places a child window in its parent's
    // client coordinates.
    dialog->ScreenToClient(&rect);
    return control;
}
} // namespace

CControlPos::CControlPos(CWnd* dialog, UINT controlId, int anchorMode, int stretchMode)
    : m_pDialog(dialog), m_nControlId(controlId), m_nAnchor(anchorMode), m_nStretch(stretchMode)
{}

void CControlPos::StoreOffsets()
{
    CRect control;
    if (!ControlRect(m_pDialog, m_nControlId, control))
        return;
    CRect client;
    m_pDialog->GetClientRect(&client);
    // Right and bottom distances count inwards from the client's far edges: in a client 400 wide,
    // a control spanning 300 to 380 stores m_nLeft 300 and m_nRight 20.
    m_nLeft = control.left - client.left;
    m_nTop = control.top - client.top;
    m_nRight = client.right - control.right;
    m_nBottom = client.bottom - control.bottom;
}

void CControlPos::SetOffsets(const RECT& distances)
{
    m_nLeft = distances.left;
    m_nTop = distances.top;
    m_nRight = distances.right;
    m_nBottom = distances.bottom;
}

// Needs StoreOffsets or SetOffsets to have run; with the initial zero distances, an anchored or
// stretched edge would be drawn to the client's own edge.
void CControlPos::Reposition()
{
    CRect r;
    CWnd* control = ControlRect(m_pDialog, m_nControlId, r);
    if (!control)
        return;
    CRect k;
    m_pDialog->GetClientRect(&k);
    // The moves come from the rectangle as it is, before any stretch.
    const LONG dxLeft = m_nLeft + k.left - r.left;
    // With m_nRight 20 and the client widened from 400 to 500, a control still ending at 380 gets
    // (500 - 20) - 380 = 100, the shift that restores its distance.
    const LONG dxRight = (k.right - m_nRight) - r.right;
    const LONG dyTop = m_nTop + k.top - r.top;
    const LONG dyBottom = (k.bottom - m_nBottom) - r.bottom;
    CRect n = r;
    if (m_nStretch == kStretchHorizontal || m_nStretch == kStretchBoth)
    {
        n.left = k.left + m_nLeft;
        n.right = k.right - m_nRight;
    }
    if (m_nStretch == kStretchVertical || m_nStretch == kStretchBoth)
    {
        n.top = k.top + m_nTop;
        n.bottom = k.bottom - m_nBottom;
    }
    switch (m_nAnchor)
    {
    case kAnchorLeft:
        n.OffsetRect(dxLeft, 0);
        break;
    case kAnchorRight:
        n.OffsetRect(dxRight, 0);
        break;
    case kAnchorTop:
        n.OffsetRect(0, dyTop);
        break;
    case kAnchorBottom:
        n.OffsetRect(0, dyBottom);
        break;
    case kAnchorTopLeft:
        n.OffsetRect(dxLeft, dyTop);
        break;
    case kAnchorBottomLeft:
        n.OffsetRect(dxLeft, dyBottom);
        break;
    case kAnchorTopRight:
        n.OffsetRect(dxRight, dyTop);
        break;
    case kAnchorBottomRight:
        n.OffsetRect(dxRight, dyBottom);
        break;
    // Other modes leave the rectangle as the stretch step made it, so a control can stretch
    // without moving.
    default:
        break;
    }
    control->MoveWindow(&n, TRUE);
    control->Invalidate();
}
