// CHeaderCtrl.
#include "platform/ui/HeaderCtrl.h"

#include "platform/ui/WindowMessage.h"

// Wraps a header control window: the item calls become HDM_ messages sent to m_hWnd, so the
// control itself holds the items and this class keeps no copy. Owner drawing comes the other way,
// as a WM_DRAWITEM that OnChildNotify unpacks and hands to the virtual DrawItem.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CHeaderCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_HEADER, [] { return static_cast<CWnd*>(new CHeaderCtrl); }), true);
} // namespace

int CHeaderCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CHeaderCtrl::SetItem(int index, HDITEM* item)
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, HDM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CHeaderCtrl::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    auto* drawItem = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // A draw request with no structure, or for another control type, ends here with FALSE; the
    // base class is not asked and result stays as it was.
    if (!drawItem || drawItem->CtlType != ODT_HEADER)
        return FALSE;
    DrawItem(drawItem);
    if (result)
        *result = TRUE;
    return TRUE;
}
