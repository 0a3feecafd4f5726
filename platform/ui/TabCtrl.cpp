// CTabCtrl.
#include "platform/ui/TabCtrl.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/WindowMessage.h"

// Wraps the tab control window in a C++ object by turning calls into TCM_ messages for m_hWnd and
// casting the result back. The tabs, the current tab and the image list handle live in the
// control, so the object holds no copy that could fall out of step. The window must exist before
// the other methods are of use, whether Create made it or the handle was taken from elsewhere. The
// shorter InsertItem overloads fill in a TCITEM and end in the one that sends the message.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CTabCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_TABCONTROL, [] { return static_cast<CWnd*>(new CTabCtrl); }), true);
} // namespace

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TABCONTROL, nullptr, style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int index, TCITEM* item)
{
    return static_cast<LONG>(
        ::SendMessage(m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

// Passes TCIF_TEXT alone as the mask, so the zeros given for image and item data are ignored by
// the control.
LONG CTabCtrl::InsertItem(int index, LPCSTR text)
{
    return InsertItem(TCIF_TEXT, index, text, 0, 0);
}

LONG CTabCtrl::InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM lParam)
{
    TCITEM item{};
    // The mask names the members that count; a text, image or lParam passed without its TCIF_ bit
    // has no effect.
    item.mask = mask;
    // TCITEM also serves for reading text back, so its pointer is not const; inserting just reads
    // the text.
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    item.lParam = lParam;
    return InsertItem(index, &item);
}

BOOL CTabCtrl::DeleteItem(int index)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(index), 0));
}

BOOL CTabCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEALLITEMS, 0, 0));
}

int CTabCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
}

BOOL CTabCtrl::GetItem(int index, TCITEM* item) const
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CTabCtrl::SetItem(int index, TCITEM* item)
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

int CTabCtrl::GetCurSel() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0));
}

int CTabCtrl::SetCurSel(int index)
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CTabCtrl::GetCurFocus() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURFOCUS, 0, 0));
}

void CTabCtrl::SetCurFocus(int index)
{
    ::SendMessage(m_hWnd, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect)
{
    ::SendMessage(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
}

int CTabCtrl::GetRowCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETROWCOUNT, 0, 0));
}

// A null images sends a null handle, which takes the images off the tabs.
HIMAGELIST CTabCtrl::SetImageList(CImageList* images)
{
    return reinterpret_cast<HIMAGELIST>(::SendMessage(
        m_hWnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr)));
}

HIMAGELIST CTabCtrl::GetImageList() const
{
    return reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TCM_GETIMAGELIST, 0, 0));
}

CSize CTabCtrl::SetItemSize(CSize size)
{
    // Width and height travel as two 16-bit words, so each is cut to its low 16 bits; the old size
    // comes back packed the same way, and CSize unpacks it.
    return CSize(static_cast<DWORD>(::SendMessage(
        m_hWnd, TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)))));
}
