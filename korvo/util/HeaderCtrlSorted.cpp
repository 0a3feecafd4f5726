// CHeaderCtrlSorted: the sort arrow is drawn with the 3D highlight and shadow pens so that it
// looks embossed on the button face, as the captions of the system's own lists do.
#include "korvo/util/HeaderCtrlSorted.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

// Marks one header column as sorted and paints the owner-drawn items: button face, caption and, on
// the sorted column, an arrow. SetSortColumn stores the column and direction, gives that column
// the owner-draw flag and invalidates the control; DrawItem reads the two stored values back when
// an item is painted. Without a window only the values are stored and no item gets the flag.
IMPLEMENT_DYNAMIC(CHeaderCtrlSorted, CHeaderCtrl)

int CHeaderCtrlSorted::SetSortColumn(int column, BOOL ascending)
{
    const int previous = m_nSortColumn;
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    if (m_hWnd && column >= 0)
    {
        // The previous column keeps its owner-draw flag and is drawn without the arrow.
        HDITEM item{};
        // The format is read first so that the owner-draw bit joins the item's alignment bits
        // instead of replacing them.
        item.mask = HDI_FORMAT;
        if (GetItem(column, &item))
        {
            item.fmt |= HDF_OWNERDRAW;
            SetItem(column, &item);
        }
    }
    if (m_hWnd)
        Invalidate();
    return previous;
}

void CHeaderCtrlSorted::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    CRect rect(drawItem->rcItem);
    const CRect itemRect = rect;
    dc->IntersectClipRect(&rect);
    CBrush face(::GetSysColor(COLOR_3DFACE));
    dc->FillRect(&rect, &face);
    dc->SetBkMode(TRANSPARENT);

    const int offset = dc->GetTextExtent(CString(" ")).cx;

    char text[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    // One less than the buffer, so the zeroed last byte still ends the longest caption.
    item.cchTextMax = 255;
    GetItem(static_cast<int>(drawItem->itemID), &item);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;
    if (item.fmt & HDF_RIGHT)
        format |= DT_RIGHT;
    else if (item.fmt & HDF_CENTER)
        format |= DT_CENTER;
    else
        format |= DT_LEFT;

    if (drawItem->itemState & ODS_SELECTED)
    {
        rect.left += 1;
        rect.top += 2;
        rect.right += 1;
    }
    const bool sorted = static_cast<int>(drawItem->itemID) == m_nSortColumn;
    // Room for the arrow comes off before the margins. With a space 4 wide, a sorted item from 0
    // to 40 loses 24, then 8 on each side: left and right meet at 8 and no text is drawn.
    if (sorted)
        rect.right -= 6 * offset;
    rect.left += 2 * offset;
    rect.right -= 2 * offset;
    if (rect.left < rect.right)
        dc->DrawText(text, -1, &rect, format);

    if (sorted)
    {
        CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
        CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
        // The arrow scales with the item's height. For a height of 20 and a right edge of 100, q
        // is 5 and the ascending arrow runs from (90,5) to (95,14) and (83,14), then in shadow
        // from (84,14) up to (90,4).
        const int q = (itemRect.bottom - itemRect.top) / 4;
        const int r = itemRect.right;
        const int bottom = itemRect.bottom;
        CPen* old = dc->SelectObject(&light);
        if (m_bSortAscending)
        {
            dc->MoveTo(r - 2 * q, q);
            dc->LineTo(r - q, bottom - q - 1);
            dc->LineTo(r - 3 * q - 2, bottom - q - 1);
            dc->SelectObject(&shadow);
            dc->MoveTo(r - 3 * q - 1, bottom - q - 1);
            dc->LineTo(r - 2 * q, q - 1);
        }
        else
        {
            dc->MoveTo(r - q - 1, q);
            dc->LineTo(r - 2 * q - 1, bottom - q);
            dc->SelectObject(&shadow);
            dc->MoveTo(r - 2 * q - 2, bottom - q);
            dc->LineTo(r - 3 * q - 1, q);
            dc->LineTo(r - q - 1, q);
        }
        // Both pens are destroyed at the end of this block, before RestoreDC, so the old pen has
        // to be selected back here.
        dc->SelectObject(old);
    }
    dc->RestoreDC(saved);
}
