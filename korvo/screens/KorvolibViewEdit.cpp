// The page view's selection state and hit tests, the status bar texts, and the insertion of
// library items.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/PMaker.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/Resource.h"

#include "platform/base/String.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
// Areas are compared as the unsigned 32-bit numbers they were always kept in.
DWORD Area(const RECT& r)
{
    // The factors are unsigned, so the product of a huge rectangle wraps modulo 2^32 and no signed
    // overflow arises. The far edge is not counted: 10 to 110 by 20 to 70 gives 100 * 50 = 5000.
    return static_cast<DWORD>(r.right - r.left) * static_cast<DWORD>(r.bottom - r.top);
}

CString PointText(LONG x, LONG y, const char* format = "%4d,%4d")
{
    // Both numbers are padded to four places so that the pane text keeps its width while the
    // pointer moves: 7 and 12 give "   7,  12". A longer number is not cut. A caller's own format
    // must take exactly two ints.
    CString text;
    text.Format(format, static_cast<int>(x), static_cast<int>(y));
    return text;
}
} // namespace

// ---- Selection state ----

void CKorvolibView::UpdateSelectionState(BOOL recomputeFrame)
{
    // The flags start at the answer for no items, and the loop can only turn them over: one fixed
    // item makes the selection fixed, one item that cannot be resized clears m_bSelAllResizable.
    // m_bSelResizable comes from the frame's setting and not from the items.
    m_bSelFixed = FALSE;
    m_bSelResizable = CSeam<PageViewFrameLink>::Get()->ResizesItemsTogether();
    m_bSelAllResizable = TRUE;
    m_bSelIsLine = FALSE;
    // The inverted limits let the first item replace all four edges. If no selected index yields
    // an item, m_rcSel keeps these inverted values, so a caller must not use it as a frame then.
    if (recomputeFrame)
        m_rcSel = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        if (item->IsFixed())
            m_bSelFixed = TRUE;
        if (!item->IsResizable())
            m_bSelAllResizable = FALSE;
        if (recomputeFrame)
        {
            // The frame grows to the union of the items: (10,10,50,40) and (30,5,80,20) give
            // (10,5,80,40).
            const RECT& r = *item->GetRect();
            m_rcSel.left = std::min(m_rcSel.left, r.left);
            m_rcSel.top = std::min(m_rcSel.top, r.top);
            m_rcSel.right = std::max(m_rcSel.right, r.right);
            m_rcSel.bottom = std::max(m_rcSel.bottom, r.bottom);
        }
    }
}

// ---- Hit tests ----

BOOL CKorvolibView::HitTestItem(int x, int y, int exclude, BOOL select)
{
    // With select set, a miss leaves an empty selection. Without it the selection is not touched,
    // and m_nHitItem changes on a hit alone.
    if (select)
        m_selItems.RemoveAll();
    // The smallest item under the point wins, whatever its place in the drawing order, so a small
    // item can still be picked when a large one covers the same point.
    int best = -1;
    DWORD bestScore = 0;
    for (int i = 0; i < ItemCount(); ++i)
    {
        COneItem* item = ItemAt(i);
        if (i == exclude || !item->HitTest(x, y))
            continue;
        const RECT& r = *item->GetRect();
        DWORD score;
        if (item->IsLine())
        {
            // A line's rectangle may run backwards and may have no width or height, so its area
            // would say nothing. Its score is horizontal plus vertical extent times pen width:
            // from (0,0) to (100,50) with width 2 it is 150 * 2 = 300, well below a 400 by 300
            // item around it.
            const DWORD length = static_cast<DWORD>(std::abs(static_cast<long long>(r.right) - r.left) +
                                                    std::abs(static_cast<long long>(r.bottom) - r.top));
            score = length * static_cast<DWORD>(static_cast<CCaraGl*>(item)->GetWidth());
        }
        else
        {
            score = Area(r);
        }
        // Only a smaller score wins: of two equal ones the item drawn first stays.
        if (best < 0 || score < bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0)
        return FALSE;
    if (select)
        m_selItems.Add(static_cast<WORD>(best));
    else
        m_nHitItem = best;
    return TRUE;
}

void CKorvolibView::SelectItemsInRect(const RECT* rect)
{
    // An item must lie wholly inside, with shared edges allowed; one that is merely crossed is
    // left out. The indexes come out in ascending order. The flags and m_rcSel are not renewed
    // here; UpdateSelectionState does that.
    m_selItems.RemoveAll();
    for (int i = 0; i < ItemCount(); ++i)
    {
        const RECT& r = *ItemAt(i)->GetRect();
        if (r.left >= rect->left && r.top >= rect->top && r.right <= rect->right && r.bottom <= rect->bottom)
            m_selItems.Add(static_cast<WORD>(i));
    }
}

BOOL CKorvolibView::HitTestOperableObject(int x, int y, int exclude)
{
    // One pass answers two questions: which operable object a click would work on, and which
    // dynamic object lies under the pointer. The first goes into the selection lists, the second
    // into m_nHoverItem and m_nHoverObject, which stay valid even when the result is FALSE.
    m_selItems.RemoveAll();
    m_selObjects.RemoveAll();
    // m_nHoverObject is not reset, so it means something only while m_nHoverItem is not negative.
    m_nHoverItem = -1;
    int operItem = -1;
    int operObject = -1;
    DWORD operScore = 0;
    DWORD hoverScore = 0;
    POINT operPoint{};
    // The walk goes from the last item and object down and a later candidate must be strictly
    // smaller, so of two equal areas the higher index wins, the reverse of HitTestItem.
    for (int i = ItemCount() - 1; i >= 0; --i)
    {
        COneItem* item = ItemAt(i);
        if (i == exclude || item->IsLine() || !item->HitTest(x, y))
            continue;
        const RECT& itemRect = *item->GetRect();
        // Object rectangles are relative to the corner of their item: with the item at (100,50),
        // the page point (130,70) is tested as (30,20).
        const POINT relative{x - itemRect.left, y - itemRect.top};
        for (int j = item->GetObjectCount() - 1; j >= 0; --j)
        {
            CKisRect* object = item->GetObject(j);
            const BOOL dynamic = object->IsDynamic();
            const BOOL operable = object->IsOperable();
            if ((!dynamic && !operable) || !object->HitTest(relative.x, relative.y))
                continue;
            const DWORD score = Area(*object->GetRect());
            if (operable && (operItem < 0 || score < operScore))
            {
                operItem = i;
                operObject = j;
                operScore = score;
                operPoint = relative;
            }
            // The two contests are independent. An object that is both operable and dynamic can
            // win both, or they can end in different items.
            if (dynamic && (m_nHoverItem < 0 || score < hoverScore))
            {
                m_nHoverItem = i;
                m_nHoverObject = j;
                hoverScore = score;
            }
        }
    }
    if (operItem < 0)
        return FALSE;
    // The variable is asked for at the point kept with the winner, because the loop has since gone
    // on to other items with other offsets. The cast gives null when the main variable is of
    // another type.
    CKisRect* object = ItemAt(operItem)->GetObject(operObject);
    m_pOperVar = dynamic_cast<CPMaker*>(object->GetMainVar(operPoint));
    m_selItems.Add(static_cast<WORD>(operItem));
    m_selObjects.Add(static_cast<WORD>(operObject));
    return TRUE;
}

int CKorvolibView::HitTestFrameHandle(const POINT* point)
{
    const CRect& sel = static_cast<const CRect&>(m_rcSel);
    // Without resizing there are no handles: the inside, edges included, counts as 5 and the rest
    // as 0.
    if (!m_bSelResizable)
        return point->x >= sel.left && point->x <= sel.right && point->y >= sel.top && point->y <= sel.bottom
                   ? 5
                   : 0;
    // Handles lie in a strip of five units outside the frame. For edges 100 and 200, the values 95
    // to 99 give 0, 100 to 200 give 1, 201 to 205 give 2, and anything else -1.
    auto band = [](LONG value, LONG low, LONG high) {
        if (value >= low - 5 && value <= low - 1)
            return 0;
        if (value >= low && value <= high)
            return 1;
        if (value >= high + 1 && value <= high + 5)
            return 2;
        return -1;
    };
    const int column = band(point->x, sel.left, sel.right);
    const int row = band(point->y, sel.top, sel.bottom);
    if (column < 0 || row < 0)
        return 0;
    // The codes run down the columns: 1 to 3 on the left, 4 to 6 in the middle, 7 to 9 on the
    // right, with 5 as the inside. A point beside the right edge at middle height has column 2 and
    // row 1, hence 8.
    return 3 * column + row + 1;
}

int CKorvolibView::HitTestLineHandle(const POINT* point)
{
    // The first selected item alone decides. The ends are tried before the line itself, since they
    // lie on it too and would otherwise be reported as 5.
    const COneItem* line = m_selItems.GetSize() > 0 ? ItemAt(m_selItems[0]) : nullptr;
    if (line && line->IsResizable())
    {
        auto near = [&](const POINT& end) {
            return std::abs(point->x - end.x) < 3 && std::abs(point->y - end.y) < 3;
        };
        if (near(m_ptLineStart))
            return 1;
        if (near(m_ptLineEnd))
            return 8;
    }
    return IsPointOnLine(point) ? 5 : 0;
}

BOOL CKorvolibView::IsPointOnLine(const POINT* point)
{
    const long long x1 = m_ptLineStart.x;
    const long long y1 = m_ptLineStart.y;
    const long long x2 = m_ptLineEnd.x;
    const long long y2 = m_ptLineEnd.y;
    const long long px = point->x;
    const long long py = point->y;
    // The equation below describes an endless line, so points beyond the ends must be dropped
    // first. The margin of one unit keeps flat lines hittable.
    if (px < std::min(x1, x2) - 1 || px > std::max(x1, x2) + 1 || py < std::min(y1, y2) - 1 ||
        py > std::max(y1, y2) + 1)
        return FALSE;
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    // For a horizontal or vertical line the box just tested is the line itself. Leaving here also
    // keeps the divisions below from a zero divisor.
    if (dx == 0 || dy == 0)
        return TRUE;
    // The coordinate is solved along the longer axis, where one step changes the other coordinate
    // by at most one. From (0,0) to (100,50), px = 40 gives y = 2000 / 100 = 20, so py from 19 to
    // 21 hits.
    if (std::llabs(dx) > std::llabs(dy))
    {
        const long long y = (px * dy + y1 * x2 - y2 * x1) / dx;
        return std::llabs(y - py) <= 1;
    }
    const long long x = (py * dx + y2 * x1 - y1 * x2) / dy;
    return std::llabs(x - px) <= 1;
}

// ---- Status bar ----

void CKorvolibView::ShowPointStatus(const POINT* point)
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    frame.SetStatusPaneText(ID_INDICATOR_POSITION, PointText(point->x, point->y));
    frame.SetStatusPaneText(ID_INDICATOR_SIZE, "");
    // The test replaces the selection as a side effect: afterwards m_selItems holds the item under
    // the point or is empty. The size pane was blanked before, so a miss shows no stale name.
    if (HitTestItem(point->x, point->y, -1, TRUE))
        frame.SetStatusPaneText(ID_INDICATOR_SIZE, ItemAt(m_selItems[0])->m_strName);
}

void CKorvolibView::ShowFrameStatus()
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    frame.SetStatusPaneText(ID_INDICATOR_POSITION, PointText(m_rcSel.left, m_rcSel.top));
    // Both edges count as part of the frame here, so left 10 and right 19 are shown as a width of
    // 10.
    frame.SetStatusPaneText(ID_INDICATOR_SIZE,
                            PointText(m_rcSel.right - m_rcSel.left + 1, m_rcSel.bottom - m_rcSel.top + 1));
}

void CKorvolibView::ShowLineStatus()
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    frame.SetStatusPaneText(ID_INDICATOR_POSITION, PointText(m_ptLineStart.x, m_ptLineStart.y));
    frame.SetStatusPaneText(ID_INDICATOR_SIZE, PointText(m_ptLineEnd.x, m_ptLineEnd.y, "%4d,%4d,"));
}

void CKorvolibView::ShowRunStatus(const POINT* point)
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    frame.SetStatusPaneText(ID_INDICATOR_POSITION, PointText(point->x, point->y));
    frame.SetStatusPaneText(ID_INDICATOR_SIZE, "");
    int itemIndex = -1;
    int objectIndex = -1;
    // The frame's setting chooses between the object under the pointer and the one last picked by
    // a click. When neither is known the index stays -1 and the pane stays blank.
    if (!frame.DescribesClickedObject())
    {
        itemIndex = m_nHoverItem;
        objectIndex = m_nHoverObject;
    }
    else if (m_selItems.GetSize() > 0 && m_selObjects.GetSize() > 0)
    {
        itemIndex = m_selItems[0];
        objectIndex = m_selObjects[0];
    }
    COneItem* item = ItemAt(itemIndex);
    if (!item || objectIndex < 0 || objectIndex >= item->GetObjectCount())
        return;
    const RECT& r = *item->GetRect();
    const POINT relative{point->x - r.left, point->y - r.top};
    const auto* variable = dynamic_cast<const CPMaker*>(item->GetObject(objectIndex)->GetMainVar(relative));
    if (!variable)
        return;
    // The comment is read only from a list of at least two texts; a missing or empty one falls
    // back on the variable's name.
    const char* comment = variable->GetTexts().GetSize() >= 2 ? variable->GetText(kTextComment) : "";
    frame.SetStatusPaneText(ID_INDICATOR_SIZE, comment && *comment ? comment : variable->GetNameText());
}

// ---- Insertion ----

void CKorvolibView::InsertLibraryItem(int library, int item)
{
    COneLib* group = CSeam<PageViewFrameLink>::Get()->GetLibrary(library);
    if (!group || item < 0 || item >= group->GetItemCount())
        return;
    // The top-left corner of what the window shows, in page units.
    const CPoint corner = ViewToPage(GetDeviceScrollPosition());
    // InsertItemAt returns no result, so the item count is what tells whether anything was added.
    const int before = ItemCount();
    InsertItemAt(group->GetItem(item), corner);
    if (ItemCount() == before)
        return;
    // Several inserts stack in that corner: the user is told where the new one lies, and the
    // keys that move the selection reach the view at once.
    CString format;
    format.LoadString(IDS_LIBRARY_ITEM_INSERTED);
    CString text;
    text.Format(format.GetString(), group->GetItem(item)->m_strName.GetString(), static_cast<int>(corner.x),
                static_cast<int>(corner.y));
    CSeam<PageViewFrameLink>::Get()->SetStatusPaneText(ID_SEPARATOR, text);
    if (::IsWindow(m_hWnd))
        SetFocus();
}

void CKorvolibView::InsertItemAt(COneItem* prototype, POINT pos)
{
    if (!prototype || !m_pPage || !m_pItems)
        return;
    // The copy leaves the library's prototype unchanged, and the pointer frees it if the code is
    // left before the page's list takes it over.
    std::unique_ptr<COneItem> item(prototype->Clone());
    if (!item)
        return;
    EndOperationForTool();
    CClientDC dc(this);
    PrepareClientDC(dc, TRUE);

    // The size is kept and only the corner moves: (5,5,45,25) put at (100,200) becomes
    // (100,200,140,220).
    CRect rect(*item->GetRect());
    rect.OffsetRect(pos.x - rect.left, pos.y - rect.top);
    item->SetRect(rect);
    // A library's objects were never laid out at a size of the page (a trend graph showed only
    // its background until it was moved).
    item->RecalcMetrics();
    m_rcSel = *item->GetRect();
    COneItem* added = item.release();
    const int index = m_pItems->Add(added);
    dc.SetROP2(R2_COPYPEN);
    added->DrawEx(&dc, nullptr, DrawZoom());
    if (m_pPen)
        dc.SelectObject(m_pPen);
    // The item is painted normally, but its selection marks invert the screen, so drawing the same
    // marks again removes them.
    dc.SetROP2(R2_NOT);

    m_bSelResizable = added->IsLine() || added->IsResizable();
    m_bSelIsLine = added->IsLine();
    m_bSelFixed = added->IsFixed();
    if (!added->IsLine())
    {
        DrawSelectionFrame(&dc);
        ShowFrameStatus();
        m_nMode = kModeItemSelected;
    }
    else
    {
        CPoint first;
        CPoint second;
        static_cast<CCaraGl*>(added)->GetEndPoints(first, second);
        m_ptLineStart = first;
        m_ptLineEnd = second;
        DrawLineSelection(&dc);
        ShowLineStatus();
        m_nMode = kModeLineSelected;
    }
    m_selItems.RemoveAll();
    // RecordAdd takes no argument, so the item must already be in the list and be the selection
    // when it runs.
    m_selItems.Add(static_cast<WORD>(index));
    RecordAdd();
    if (auto* document = dynamic_cast<CDocument*>(m_pDoc))
        document->SetModifiedFlag(TRUE);
    CSeam<PageViewFrameLink>::Get()->SetPagesChanged();
    if (m_pDoc)
        m_pDoc->MarkPageFontsAndBitmaps(*added);
}
