// The page editor's mouse in development mode: selecting (single, adding and toggling with Ctrl
// and Shift, rubber band), dragging the selection frame by its handles, dragging line ends,
// drawing lines with the two line tools, swapping two items' drawing order, the zoom
// rectangle, the double click's rename and dialogs, and the right button that ends a search
// mark. Every overlay is drawn in the inverting mode, so drawing it again erases it.
#include "korvo/model/MainFrameState.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/EnterString.h"
#include "lang/Resource.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <memory>

namespace
{
bool IsBusy()
{
    return GetMainFrameState().m_runStarting != 0;
}

BOOL CanEdit()
{
    return GetMainFrameState().CanEditPages();
}

// Falls back to the system arrow when the named cursor can't be loaded, so callers can hand the
// result straight to SetCursor, where a null handle would make the pointer vanish.
HCURSOR NamedCursor(const char* name)
{
    if (HCURSOR cursor = ::LoadCursor(AfxFindResourceHandle(name, RT_CURSOR), name))
        return cursor;
    return ::LoadCursor(nullptr, IDC_ARROW);
}

void SetStandardCursor(LPCSTR id)
{
    ::SetCursor(::LoadCursor(nullptr, id));
}

// The low bound wins when the range is empty: Clamp(5, 0, -1) gives 0. TrackEdit can therefore
// pass a visible edge minus one as the high bound and still get no negative coordinate.
LONG Clamp(LONG value, LONG low, LONG high)
{
    return std::max(low, std::min(value, high));
}

// Right and bottom are inclusive here, unlike in PtInRect. NarrowDragBounds counts on this to let
// an edge land exactly on the opposite one.
CPoint ClampToRect(CPoint p, const RECT& bounds)
{
    return CPoint(Clamp(p.x, bounds.left, bounds.right), Clamp(p.y, bounds.top, bounds.bottom));
}

// The rectangle's edges that the handle moves, each by the matching component of d.
void MoveByHandle(RECT& r, int handle, SIZE d)
{
    // Handles are numbered by column from the top left: 1 to 3 run down the left side, 4 to 6 down
    // the middle, 7 to 9 down the right. 5 is the inside and shifts the whole rectangle; 0, no
    // handle, matches no test and changes nothing.
    if (handle == 5)
    {
        ::OffsetRect(&r, d.cx, d.cy);
        return;
    }
    if (handle == 1 || handle == 2 || handle == 3)
        r.left += d.cx;
    if (handle == 7 || handle == 8 || handle == 9)
        r.right += d.cx;
    if (handle == 1 || handle == 4 || handle == 7)
        r.top += d.cy;
    if (handle == 3 || handle == 6 || handle == 9)
        r.bottom += d.cy;
}

// The cast cuts off the fraction, so the added half rounds values of zero or more to the nearest
// whole: 5 at factor 1.5 is 7.5 and becomes 8.
LONG Scale(LONG value, double factor)
{
    return static_cast<LONG>(value * factor + 0.5);
}

// One axis of a group resize: the pair low..high (relative to the start frame) scaled as a
// whole, or, keeping its extent, by its place.
void ScaleAxis(LONG& low, LONG& high, double factor, bool scaleSize)
{
    // With factor 2, the pair 10..30 becomes 20..60.
    if (scaleSize)
    {
        low = Scale(low, factor);
        high = Scale(high, factor);
        return;
    }
    // Here the centre is scaled and the extent put back around it. With factor 2, the pair 10..30
    // has extent 20 and half 10, so high is 20 * 2 + 10 = 50 and low is 30: the centre went from
    // 20 to 40. Taking low from high keeps odd extents exact.
    const LONG extent = high - low;
    const LONG half = extent / 2;
    high = Scale(high - half, factor) + half;
    low = high - extent;
}

// The band from its two corners, one more on the right and bottom.
CRect BandOf(const RECT& track)
{
    // The pointer may have gone up or left of the press, so the corners are sorted first. A press
    // at (50, 40) released at (20, 60) gives 20, 40, 51, 61.
    return CRect(std::min(track.left, track.right), std::min(track.top, track.bottom),
                 std::max(track.left, track.right) + 1, std::max(track.top, track.bottom) + 1);
}

// Opposite handles share a sizing cursor. Handle 5 gets the arrow here too, so SetEditCursor picks
// the cross hair for it before coming this far.
LPCSTR FrameHandleCursor(int handle)
{
    switch (handle)
    {
    case 1:
    case 9:
        return IDC_SIZENWSE;
    case 3:
    case 7:
        return IDC_SIZENESW;
    case 2:
    case 8:
        return IDC_SIZEWE;
    case 4:
    case 6:
        return IDC_SIZENS;
    default:
        return IDC_ARROW;
    }
}

// The cursor that points from the search mark's centre towards the pointer.
const char* SearchDirectionCursor(SIZE d)
{
    // Widened before negating, because the smallest LONG has no positive counterpart.
    const long long ax = d.cx < 0 ? -static_cast<long long>(d.cx) : d.cx;
    const long long ay = d.cy < 0 ? -static_cast<long long>(d.cy) : d.cy;
    // A straight direction needs one axis to be more than 2.5 times the other; anything nearer the
    // diagonal gets a corner cursor. (100, 30) gives 200 > 150 and points east, (100, 50) gives
    // 200 against 250 and points south-east. Positive cy is south since y grows downwards.
    if (ax > ay && 2 * ax > 5 * ay)
        return d.cx > 0 ? CUR_FIND_E : CUR_FIND_W;
    if (ax <= ay && 2 * ay > 5 * ax)
        return d.cy > 0 ? CUR_FIND_S : CUR_FIND_N;
    if (d.cx > 0)
        return d.cy > 0 ? CUR_FIND_SE : CUR_FIND_NE;
    return d.cy > 0 ? CUR_FIND_SW : CUR_FIND_NW;
}
} // namespace

// ---- Common parts

BOOL CKorvolibView::IsEditMode() const
{
    // Two separate ranges count. The press, move and release handlers apply their rights checks to
    // modes up to 49, so the zoom and search modes of the second range work without the right to
    // edit.
    return (m_nMode >= 1 && m_nMode <= 49) || (m_nMode >= kModeZoomTool && m_nMode <= kModeSearchMark);
}

// Returns the visible part in page units by undoing scroll and then zoom. With zoom 2, a scroll of
// 100 and a client 800 wide, device pixels 100..900 become 50..450. A zoom that is off or not
// positive skips the division.
CRect CKorvolibView::VisiblePageArea() const
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetDeviceScrollPosition();
    client.OffsetRect(scroll);
    if (!m_bZoom || m_fZoom <= 0.0f)
        return client;
    return CRect(static_cast<LONG>(client.left / m_fZoom), static_cast<LONG>(client.top / m_fZoom),
                 static_cast<LONG>(client.right / m_fZoom), static_cast<LONG>(client.bottom / m_fZoom));
}

// R2_NOT inverts what is on the screen, so each overlay must be erased with exactly the state it
// was drawn with. Erase first, then change the points, the selection or the mode.
void CKorvolibView::PrepareEditDC(CDC& dc) const
{
    // The two zoom modes pass false because their points are scrolled device pixels, not page
    // coordinates. The result depends on m_nMode, so the mode must not change between drawing and
    // erasing a band.
    PrepareClientDC(dc, m_nMode != kModeZoomTool && m_nMode != kModeZoomRectangle);
    dc.SetROP2(R2_NOT);
}

// Saves the selected indexes and puts them back, so that whatever ShowPointStatus does to
// m_selItems doesn't outlast the call. Code that is about to clear or replace the selection calls
// ShowPointStatus directly.
void CKorvolibView::ShowPointStatusKeeping(CPoint point)
{
    CWordArray kept;
    kept.Copy(m_selItems);
    ShowPointStatus(&point);
    m_selItems.Copy(kept);
}

void CKorvolibView::MarkProjectChanged()
{
    // The cast gives null both for a missing document and for one that isn't a CDocument; in
    // either case nothing is flagged.
    if (auto* document = dynamic_cast<CDocument*>(m_pDoc))
        document->SetModifiedFlag(TRUE);
}

// Drops the search results held by the frame and the hit lists of every open page, so that nothing
// found before a change in the item order is walked afterwards.
void CKorvolibView::EndSearchWalk()
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    frame.ClearFindResults();
    frame.ResetSearchHits();
    if (CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr)
    {
        for (int i = 0; i < pages->GetSize(); ++i)
            static_cast<COnePage*>(pages->GetAt(i))->m_hitItems.RemoveAll();
    }
}

void CKorvolibView::EmptyUndoList()
{
    m_undo.Clear();
}

// Makes one item the whole selection and brings the frame, the flags, the mode and the status
// display into line with it. It draws the new overlay but doesn't erase an old one, so callers do
// that first. An index without an item leaves everything as it was. Callers that start a drag
// replace the settled mode afterwards.
void CKorvolibView::ShowSingleSelection(int index)
{
    COneItem* item = ItemAt(index);
    if (!item)
        return;
    m_selItems.RemoveAll();
    m_selItems.Add(static_cast<WORD>(index));
    m_rcSel = *item->GetRect();
    m_bSelFixed = item->IsFixed();
    if (item->IsLine())
    {
        auto* line = static_cast<CCaraGl*>(item);
        // The default line takes over the look of the line last selected. OnMButtonDown clones it,
        // so newly drawn lines resemble that one.
        if (CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr)
            defaultLine->CopyFrom(line);
        CPoint first;
        CPoint second;
        line->GetEndPoints(first, second);
        m_ptLineStart = first;
        m_ptLineEnd = second;
        m_bSelIsLine = TRUE;
        m_bSelResizable = TRUE;
        // Set before the overlay is drawn, as in the other branch, so that the drawing and the
        // status run with mode, flags and points already agreeing.
        m_nMode = kModeLineSelected;
        DrawSelectionOverlay();
        ShowLineStatus();
    }
    else
    {
        m_bSelResizable = item->IsResizable();
        m_bSelIsLine = FALSE;
        m_nMode = kModeItemSelected;
        DrawSelectionOverlay();
        ShowFrameStatus();
    }
}

// The first draw erases the old overlay and so has to come before the index is added; the second
// shows the enlarged frame that UpdateSelectionState has worked out. Indexes are stored as WORD.
void CKorvolibView::AddToSelection(int index)
{
    DrawSelectionOverlay();
    m_selItems.Add(static_cast<WORD>(index));
    UpdateSelectionState(TRUE);
    m_nMode = kModeItemsSelected;
    DrawSelectionOverlay();
    ShowFrameStatus();
    // This is the frame ReleaseGroupDrag measures the dragged frame against. It has to be renewed
    // whenever the group changes, or the next drag would be scaled from an outdated size.
    m_rcSelStart = m_rcSel;
}

// Tightens the bounds already in m_rcDragBounds and never widens them. For a frame with left 10
// and right 31, w is 19; gripping the left edge at x 10 limits the pointer to 10 + 19 + 2 = 31,
// where the left edge meets the right one. Call it after the bounds are set to the visible area.
void CKorvolibView::NarrowDragBounds(POINT press, int handle)
{
    // An edge may reach the opposite one (zero extent) but never cross it.
    const LONG w = (m_rcSel.right - 1) - (m_rcSel.left + 1);
    const LONG h = (m_rcSel.bottom - 1) - (m_rcSel.top + 1);
    if (handle == 1 || handle == 2 || handle == 3)
        m_rcDragBounds.right = std::min(m_rcDragBounds.right, press.x + w + 2);
    if (handle == 7 || handle == 8 || handle == 9)
        m_rcDragBounds.left = std::max(m_rcDragBounds.left, press.x - w - 2);
    if (handle == 1 || handle == 4 || handle == 7)
        m_rcDragBounds.bottom = std::min(m_rcDragBounds.bottom, press.y + h + 2);
    if (handle == 3 || handle == 6 || handle == 9)
        m_rcDragBounds.top = std::max(m_rcDragBounds.top, press.y - h - 2);
}

// ---- Press

void CKorvolibView::PressNothingSelected(CPoint p)
{
    // With TRUE as last argument the item hit is read from m_selItems; calls passing FALSE read
    // m_nHitItem instead and go on using the selection they had.
    if (!HitTestItem(p.x, p.y, -1, TRUE))
    {
        m_nMode = kModeRubberBand;
        SetCapture();
        return;
    }
    ShowSingleSelection(m_selItems[0]);
    if (m_bSelFixed)
    {
        // A fixed item stays selected; the press draws a rubber band instead of moving it.
        m_nMode = kModeRubberBand;
        SetCapture();
        return;
    }
    SetCapture();
    // Replaces the settled mode that ShowSingleSelection has just set, so one press both selects
    // an item and begins to move it.
    m_nMode = m_bSelIsLine ? kModeLineDragged : kModeItemDragged;
    if (m_pDoc && m_pDoc->IsProjectChangeAllowed())
        ::SetCursor(NamedCursor(CUR_CROSS_HAIR));
    m_nGrabHandle = 5;
}

// Starts whatever the press means in the current mode. Most branches only set the mode, the handle
// and the capture; TrackEdit then moves the overlays and ReleaseEdit applies the result to the
// items.
void CKorvolibView::PressEdit(UINT flags, CPoint point)
{
    if (m_nMode <= 49 && !CanEdit())
        return;
    if (m_bKeyMoving)
        return;
    const CPoint scroll = GetDeviceScrollPosition();
    // The zoom rectangle is tracked in scrolled device pixels, everything else in page
    // coordinates. TrackEdit and ReleaseEdit make the same distinction for kModeZoomRectangle.
    const CPoint p = m_nMode == kModeZoomTool ? point + scroll : ClientToPage(point);
    m_rcDragBounds = VisiblePageArea();
    // Both corners start at the press, but the later use differs. In a drag, left/top follows the
    // pointer and right/bottom keeps the press point; in a rubber band or zoom rectangle, left/top
    // is the fixed corner and right/bottom follows.
    m_rcTrack = RECT{p.x, p.y, p.x, p.y};
    // TrackEdit sets this on a move. The drag releases test it, so a press and release without a
    // move leaves the items' rectangles alone.
    m_bMoved = FALSE;
    const BOOL ctrl = (flags & MK_CONTROL) != 0;
    const BOOL shift = (flags & MK_SHIFT) != 0;

    // Handles the press as if nothing had been selected, so one click beside the selection can
    // take up another item at once. The overlay is erased while m_selItems still names the old
    // items.
    auto deselectAndPress = [&] {
        DrawSelectionOverlay();
        ShowPointStatus(&p);
        m_selItems.RemoveAll();
        m_nMode = kModeIdle;
        PressNothingSelected(p);
    };

    switch (m_nMode)
    {
    case kModeIdle:
        PressNothingSelected(p);
        break;
    case kModeItemSelected:
    case kModeLineSelected: {
        const int selected = m_selItems.GetSize() > 0 ? m_selItems[0] : -1;
        // With Ctrl or Shift, a different item under the pointer joins the selection. Otherwise
        // Shift alone deselects, on the selected item as well as on empty page, and Ctrl leaves
        // things as they are.
        if (ctrl || shift)
        {
            const BOOL hit = HitTestItem(p.x, p.y, -1, FALSE);
            if (hit && m_nHitItem != selected)
                AddToSelection(m_nHitItem);
            else if (shift && !ctrl)
            {
                DrawSelectionOverlay();
                ShowPointStatus(&p);
                m_selItems.RemoveAll();
                m_nMode = kModeIdle;
            }
            break;
        }
        const BOOL line = m_nMode == kModeLineSelected;
        m_nGrabHandle = line ? HitTestLineHandle(&p) : HitTestFrameHandle(&p);
        // A fixed item can't be dragged by any handle. Going through deselectAndPress selects it
        // again if it is hit and starts a rubber band over it.
        if (m_nGrabHandle == 0 || m_bSelFixed)
        {
            deselectAndPress();
            break;
        }
        if (m_nGrabHandle == 5)
        {
            // Another item on top at the point is taken instead.
            if (HitTestItem(p.x, p.y, -1, FALSE) && m_nHitItem != selected)
            {
                // The old overlay has to go before ShowSingleSelection draws the new one, since
                // that method doesn't erase.
                DrawSelectionOverlay();
                ShowPointStatus(&p);
                ShowSingleSelection(m_nHitItem);
                if (m_bSelFixed)
                {
                    m_nMode = kModeRubberBand;
                    SetCapture();
                    break;
                }
                if (m_pDoc && m_pDoc->IsProjectChangeAllowed())
                    ::SetCursor(NamedCursor(CUR_CROSS_HAIR));
            }
            SetCapture();
            // Reads m_bSelIsLine rather than the local line, because ShowSingleSelection may just
            // have swapped an item for a line or the other way round.
            m_nMode = m_bSelIsLine ? kModeLineDragged : kModeItemDragged;
            m_nGrabHandle = 5;
            break;
        }
        SetCapture();
        if (line)
        {
            m_nMode = kModeLineDragged;
            CClientDC dc(this);
            PrepareEditDC(dc);
            DrawLineSelection(&dc);
            (m_nGrabHandle == 1 ? m_ptLineStart : m_ptLineEnd) = p;
            DrawLineSelection(&dc);
            ShowLineStatus();
        }
        else
        {
            m_nMode = kModeItemDragged;
            NarrowDragBounds(p, m_nGrabHandle);
        }
        break;
    }
    case kModeItemsSelected: {
        if (ctrl || shift)
        {
            const BOOL hit = HitTestItem(p.x, p.y, -1, FALSE);
            int found = -1;
            // Looks for the item hit among the selected indexes; found stays -1 when nothing was
            // hit or the item isn't in the group.
            for (int i = 0; hit && i < m_selItems.GetSize(); ++i)
            {
                if (m_selItems[i] == m_nHitItem)
                    found = i;
            }
            if (hit && found < 0)
            {
                AddToSelection(m_nHitItem);
            }
            else if (shift && !ctrl && !hit)
            {
                DrawSelectionOverlay();
                ShowPointStatus(&p);
                m_selItems.RemoveAll();
                m_nMode = kModeIdle;
            }
            else if (shift && !ctrl)
            {
                // Shift on a member takes it out of the group. Reaching this branch means there
                // was a hit and found is a valid position. Ctrl on a member changes nothing.
                DrawSelectionOverlay();
                m_selItems.RemoveAt(found);
                // A group shrunk to one goes back to single selection, so that a remaining line
                // gets its end handles and its own mode.
                if (m_selItems.GetSize() == 1)
                {
                    ShowSingleSelection(m_selItems[0]);
                }
                else
                {
                    UpdateSelectionState(TRUE);
                    DrawSelectionOverlay();
                    ShowFrameStatus();
                    m_rcSelStart = m_rcSel;
                }
            }
            break;
        }
        m_nGrabHandle = HitTestFrameHandle(&p);
        // Unlike a single fixed item, a fixed group stays selected when pressed inside its frame,
        // and no rubber band starts.
        if (m_nGrabHandle != 0 && m_bSelFixed)
            break;
        if (m_nGrabHandle == 0)
        {
            deselectAndPress();
            break;
        }
        if (m_nGrabHandle != 5)
            NarrowDragBounds(p, m_nGrabHandle);
        SetCapture();
        m_nMode = kModeItemsDragged;
        break;
    }
    case kModeElbowTool:
        m_ptDrawStart = m_ptDrawEnd = p;
        // A zero extent tells TrackEdit that no direction has been chosen yet, so the first move
        // decides which leg comes first.
        m_szElbowLast = SIZE{0, 0};
        m_bElbowHorzFirst = TRUE;
        m_nMode = kModeElbowDrawn;
        SetCapture();
        break;
    case kModeLineTool:
        m_ptDrawStart = m_ptDrawEnd = p;
        m_nMode = kModeLineDrawn;
        SetCapture();
        break;
    case kModeSwapTool:
        SwapItemsAt(p);
        break;
    case kModeZoomTool:
        m_ptDrawStart = m_ptDrawEnd = p;
        m_nMode = kModeZoomRectangle;
        SetCapture();
        break;
    default:
        break;
    }
}

// Exchanges the topmost item at the point with the next one beneath it. The second hit test leaves
// out the first item's index; with a single item there, nothing is swapped. The hit tests use
// m_selItems for their answers, so it is emptied afterwards.
void CKorvolibView::SwapItemsAt(CPoint p)
{
    if (!HitTestItem(p.x, p.y, -1, TRUE))
        return;
    const int a = m_selItems[0];
    const BOOL second = HitTestItem(p.x, p.y, a, TRUE);
    const int b = second ? m_selItems[0] : -1;
    m_selItems.RemoveAll();
    if (b < 0 || !m_pItems)
        return;
    // Recorded while both items are still at their old places, before the list changes.
    RecordSwap(a, b);
    CObject* first = m_pItems->GetAt(a);
    m_pItems->SetAt(a, m_pItems->GetAt(b));
    m_pItems->SetAt(b, first);
    const CPoint scroll = GetDeviceScrollPosition();
    InvalidateObjectRect(ItemAt(a)->GetRect(), &scroll);
    InvalidateObjectRect(ItemAt(b)->GetRect(), &scroll);
    MarkProjectChanged();
    EndSearchWalk();
    UpdateWindow();
}

// ---- Moves

void CKorvolibView::DrawElbow(CDC& dc) const
{
    // The corner shares one coordinate with each end. From (10, 10) to (50, 30) it is (50, 10)
    // when the horizontal leg comes first and (10, 30) otherwise.
    const POINT corner =
        m_bElbowHorzFirst ? POINT{m_ptDrawEnd.x, m_ptDrawStart.y} : POINT{m_ptDrawStart.x, m_ptDrawEnd.y};
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(m_ptDrawStart);
    dc.LineTo(corner);
    dc.LineTo(m_ptDrawEnd);
}

// Sets the cursor for modes in which nothing is being dragged; TrackEdit comes here from its
// default case. Fixed selections show the arrow everywhere, as a hint that they won't move.
void CKorvolibView::SetEditCursor(CPoint p)
{
    switch (m_nMode)
    {
    case kModeItemSelected:
    case kModeItemsSelected: {
        const int handle = HitTestFrameHandle(&p);
        if (m_bSelFixed || handle != 5)
            SetStandardCursor(m_bSelFixed ? IDC_ARROW : FrameHandleCursor(handle));
        else
            ::SetCursor(NamedCursor(CUR_CROSS_HAIR));
        break;
    }
    case kModeLineSelected: {
        const int handle = HitTestLineHandle(&p);
        if (m_bSelFixed || handle == 0)
            SetStandardCursor(IDC_ARROW);
        else if (handle == 5)
            ::SetCursor(NamedCursor(CUR_CROSS_HAIR));
        else
            SetStandardCursor(IDC_CROSS);
        break;
    }
    case kModeSearchMark: {
        // Inside the mark the pointer shows that the object is found; outside it, the cursor is
        // chosen from the offset between pointer and mark centre.
        if (::PtInRect(&m_rcMark, p))
            ::SetCursor(NamedCursor(CUR_FOUND));
        else
            ::SetCursor(
                NamedCursor(SearchDirectionCursor(SIZE{p.x - m_ptMarkCentre.x, p.y - m_ptMarkCentre.y})));
        ShowPointStatusKeeping(p);
        break;
    }
    default:
        break;
    }
}

void CKorvolibView::TrackEdit(UINT, CPoint point)
{
    // Without full rights, a move in these modes stops here: no status, no overlay, and m_bMoved
    // stays unset.
    if (m_nMode <= 49 && !GetMainFrameState().HasFullRights())
    {
        SetStandardCursor(IDC_ARROW);
        return;
    }
    const CPoint scroll = GetDeviceScrollPosition();
    CPoint p = m_nMode == kModeZoomRectangle ? point + scroll : ClientToPage(point);
    m_bMoved = TRUE;
    CClientDC dc(this);
    PrepareEditDC(dc);
    switch (m_nMode)
    {
    case kModeIdle:
    case kModeSwapTool:
        SetStandardCursor(IDC_ARROW);
        ShowPointStatusKeeping(p);
        break;
    case kModeElbowTool:
    case kModeLineTool:
        ShowPointStatusKeeping(p);
        SetStandardCursor(IDC_CROSS);
        break;
    case kModeItemDragged:
    case kModeItemsDragged: {
        // The bounds hold both the visible area and the limits from NarrowDragBounds, so the frame
        // can't turn inside out.
        p = ClampToRect(p, m_rcDragBounds);
        DrawSelectionFrame(&dc);
        // Moves the frame by the step since the last point only. Just m_rcSel changes during the
        // drag; the items keep their rectangles until the button is released, which is what lets
        // AbandonEditDrag put the frame back.
        MoveByHandle(m_rcSel, m_nGrabHandle, SIZE{p.x - m_rcTrack.left, p.y - m_rcTrack.top});
        m_rcTrack.left = p.x;
        m_rcTrack.top = p.y;
        DrawSelectionFrame(&dc);
        ShowFrameStatus();
        break;
    }
    case kModeLineDragged:
        DrawLineSelection(&dc);
        // Handle 1 is the line's start and 8 its end; each simply takes the pointer's place. For
        // the whole line the pointer is clamped and both ends move by the same step, which keeps
        // length and slope.
        if (m_nGrabHandle == 1)
        {
            m_ptLineStart = p;
        }
        else if (m_nGrabHandle == 8)
        {
            m_ptLineEnd = p;
        }
        else
        {
            p = ClampToRect(p, m_rcDragBounds);
            const SIZE d{p.x - m_rcTrack.left, p.y - m_rcTrack.top};
            m_ptLineStart = CPoint(m_ptLineStart) + d;
            m_ptLineEnd = CPoint(m_ptLineEnd) + d;
        }
        m_rcTrack.left = p.x;
        m_rcTrack.top = p.y;
        DrawLineSelection(&dc);
        ShowLineStatus();
        break;
    case kModeElbowDrawn:
    case kModeLineDrawn: {
        // The old figure is erased first, while the end point and the leg order are still those it
        // was drawn with.
        if (m_nMode == kModeElbowDrawn)
            DrawElbow(dc);
        else
        {
            dc.SetBkMode(TRANSPARENT);
            dc.MoveTo(m_ptDrawStart);
            dc.LineTo(m_ptDrawEnd);
        }
        const CRect visible = VisiblePageArea();
        // The end may reach the page origin even when that is scrolled out of view, but not go
        // past the visible right and bottom edges.
        m_ptDrawEnd = CPoint(Clamp(p.x, 0, visible.right - 1), Clamp(p.y, 0, visible.bottom - 1));
        if (m_nMode == kModeElbowDrawn)
        {
            const long long dx = m_ptDrawEnd.x - m_ptDrawStart.x;
            const long long dy = m_ptDrawEnd.y - m_ptDrawStart.y;
            const SIZE last = m_szElbowLast;
            // The longer axis comes first: dx 40 and dy 10 give 1600 > 100, so horizontal. On
            // equal lengths the vertical leg leads.
            if (last.cx == 0 && last.cy == 0)
            {
                m_bElbowHorzFirst = dx * dx > dy * dy;
            }
            else
            {
                // An axis has turned when its offset leaves zero or changes sign compared with the
                // last move.
                const bool xTurned = (dx > 0 && last.cx <= 0) || (dx < 0 && last.cx >= 0);
                const bool yTurned = (dy > 0 && last.cy <= 0) || (dy < 0 && last.cy >= 0);
                // The axis that turns later becomes the second leg, so the elbow follows the
                // pointer's path. From (0, 30) to (5, 30) only x turns: down first, then right.
                // From (30, 0) to (30, 5) only y turns: horizontal first. If both turn, the longer
                // axis leads; if neither does, the order stays.
                if (xTurned)
                    m_bElbowHorzFirst = yTurned && dy * dy < dx * dx;
                else if (yTurned)
                    m_bElbowHorzFirst = TRUE;
            }
            // Back at the start point this is zero again, and the next move chooses the direction
            // afresh.
            m_szElbowLast = SIZE{static_cast<LONG>(dx), static_cast<LONG>(dy)};
            DrawElbow(dc);
        }
        else
        {
            dc.MoveTo(m_ptDrawStart);
            dc.LineTo(m_ptDrawEnd);
        }
        ShowPointStatusKeeping(p);
        break;
    }
    case kModeRubberBand:
    case kModeZoomRectangle:
        // The first call erases the band at the old corner, the second draws it at the new one;
        // left/top stays at the press.
        DrawRubberBand(&dc);
        m_rcTrack.right = p.x;
        m_rcTrack.bottom = p.y;
        DrawRubberBand(&dc);
        break;
    default:
        SetEditCursor(p);
        break;
    }
}

// ---- Release

void CKorvolibView::ReleaseItemDrag(CPoint p)
{
    MarkProjectChanged();
    // Clamped just as in TrackEdit, so a frame or whole line ends up where it was last drawn.
    p = ClampToRect(p, m_rcDragBounds);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    COneItem* item = m_selItems.GetSize() > 0 ? ItemAt(m_selItems[0]) : nullptr;
    const BOOL line = m_nMode == kModeLineDragged;
    if (m_bMoved && item)
    {
        // Comes before the rectangles are altered, so the record can still see the old place. The
        // old rectangle is invalidated now for the same reason, the new one at the end.
        RecordMove();
        DrawSelectionOverlay();
        const CPoint scroll = GetDeviceScrollPosition();
        InvalidateObjectRect(item->GetRect(), &scroll);
        // The whole way since the press, as right/bottom still holds the press point: pressed at
        // (100, 100) and released at (130, 90), d is (30, -10). It is applied once to the item's
        // own rectangle, not to the selection frame.
        const SIZE d{p.x - m_rcTrack.right, p.y - m_rcTrack.bottom};
        if (!line)
        {
            RECT r = *item->GetRect();
            MoveByHandle(r, m_nGrabHandle, d);
            item->SetRect(r);
            item->RecalcMetrics();
            // Read back from the item, because SetRect and RecalcMetrics may settle on something
            // other than the dragged frame.
            m_rcSel = *item->GetRect();
        }
        else
        {
            auto* caraGl = static_cast<CCaraGl*>(item);
            if (m_nGrabHandle == 1 || m_nGrabHandle == 8)
            {
                // A dragged end was already followed in m_ptLineStart and m_ptLineEnd, so those
                // points are final; d is needed only when the whole line moves.
                caraGl->SetEndPoints(CPoint(m_ptLineStart), CPoint(m_ptLineEnd));
            }
            else
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, d.cx, d.cy);
                item->SetRect(r);
            }
            if (CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr)
                defaultLine->CopyFrom(caraGl);
            CPoint first;
            CPoint second;
            caraGl->GetEndPoints(first, second);
            m_ptLineStart = first;
            m_ptLineEnd = second;
            m_rcSel = *item->GetRect();
        }
        InvalidateObjectRect(item->GetRect(), &scroll);
    }
    m_nGrabHandle = 5;
    m_nMode = line ? kModeLineSelected : kModeItemSelected;
}

// Maps each item from the frame at the start of the drag to the dragged frame. With widths 100 and
// 150, sx is 1.5: an item at offset 20..40 becomes 30..60 if its size scales, or 35..55, still 20
// wide, if only its place does.
void CKorvolibView::ReleaseGroupDrag()
{
    MarkProjectChanged();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_bMoved)
    {
        RecordMove();
        const CRect start(m_rcSelStart);
        // A copy, because UpdateSelectionState overwrites m_rcSel further down while the repaint
        // still needs this frame.
        const CRect dragged(m_rcSel);
        // A start frame without width or height is not scaled on that axis.
        const double sx = start.Width() != 0 ? static_cast<double>(dragged.Width()) / start.Width() : 1.0;
        const double sy = start.Height() != 0 ? static_cast<double>(dragged.Height()) / start.Height() : 1.0;
        const bool scaleSizes = CSeam<PageViewFrameLink>::Get()->ScalesItemSizes() != FALSE;
        for (int i = 0; i < m_selItems.GetSize(); ++i)
        {
            COneItem* item = ItemAt(m_selItems[i]);
            if (!item)
                continue;
            if (m_nGrabHandle == 5)
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, dragged.left - start.left, dragged.top - start.top);
                item->SetRect(r);
            }
            else if (!item->IsLine())
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, -start.left, -start.top);
                // Items that can't be resized keep their size even when sizes are scaled, and are
                // only placed in proportion.
                const bool scaled = scaleSizes && item->IsResizable();
                ScaleAxis(r.left, r.right, sx, scaled);
                ScaleAxis(r.top, r.bottom, sy, scaled);
                ::OffsetRect(&r, dragged.left, dragged.top);
                // Shrinking can round an extent to zero, so at least one unit is kept on each
                // axis.
                if (r.right == r.left)
                    r.right = r.left + 1;
                if (r.bottom == r.top)
                    r.bottom = r.top + 1;
                item->SetRect(r);
            }
            else
            {
                auto* line = static_cast<CCaraGl*>(item);
                CPoint first;
                CPoint second;
                // Lines are scaled by their end points, since a rectangle wouldn't tell which
                // diagonal the line runs along.
                line->GetEndPoints(first, second);
                first.Offset(-start.left, -start.top);
                second.Offset(-start.left, -start.top);
                // ScaleAxis wants an ordered pair, so the ends are sorted and then handed back to
                // the side they came from. With sizes scaled by 2, a 40 and b 10 become 80 and 20,
                // and the line keeps its direction.
                auto axis = [&](LONG& a, LONG& b, double factor) {
                    LONG low = std::min(a, b);
                    LONG high = std::max(a, b);
                    const bool aLow = a <= b;
                    ScaleAxis(low, high, factor, scaleSizes);
                    a = aLow ? low : high;
                    b = aLow ? high : low;
                };
                axis(first.x, second.x, sx);
                axis(first.y, second.y, sy);
                first.Offset(dragged.left, dragged.top);
                second.Offset(dragged.left, dragged.top);
                line->SetEndPoints(first, second);
            }
            item->RecalcMetrics();
        }
        CRect changed;
        changed.UnionRect(&start, &dragged);
        // Works out the frame anew from the items, which may not fill the dragged frame after
        // rounding or with fixed sizes. The repaint covers the start, dragged and final frames
        // together.
        UpdateSelectionState(TRUE);
        changed.UnionRect(&changed, &m_rcSel);
        const CPoint scroll = GetDeviceScrollPosition();
        InvalidateObjectRect(&changed, &scroll);
    }
    m_nGrabHandle = 5;
    m_nMode = kModeItemsSelected;
    m_rcSelStart = m_rcSel;
}

// Selects what the band encloses, or keeps the earlier state if the band is too small or finds
// nothing new. An item can already be selected here: the fixed one that PressNothingSelected left
// under the band.
void CKorvolibView::ReleaseBand()
{
    {
        CClientDC dc(this);
        PrepareEditDC(dc);
        DrawRubberBand(&dc);
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    auto settle = [this] {
        if (m_selItems.GetSize() == 0)
            m_nMode = kModeIdle;
        else
        {
            COneItem* first = ItemAt(m_selItems[0]);
            m_nMode = first && first->IsLine() ? kModeLineSelected : kModeItemSelected;
        }
    };
    const long long dx = std::abs(static_cast<long long>(m_rcTrack.right) - m_rcTrack.left);
    const long long dy = std::abs(static_cast<long long>(m_rcTrack.bottom) - m_rcTrack.top);
    // Bands this small count as a click. A 4 by 6 band has area 24 and is ignored; 5 by 5 reaches
    // 25 and selects.
    if (dx < 2 || dy < 2 || dx * dy < 25)
    {
        settle();
        return;
    }
    const int previous = m_selItems.GetSize() > 0 ? m_selItems[0] : -1;
    const CRect band = BandOf(m_rcTrack);
    SelectItemsInRect(&band);
    const int count = m_selItems.GetSize();
    // Nothing new was found, so the item from the press is put back; its overlay is still on the
    // screen and must not be drawn again.
    if (count == 0 || (count == 1 && m_selItems[0] == previous))
    {
        m_selItems.RemoveAll();
        if (previous >= 0)
            m_selItems.Add(static_cast<WORD>(previous));
        settle();
        return;
    }
    CWordArray found;
    found.Copy(m_selItems);
    // The overlay of the item selected before (a fixed item the press hit) goes.
    m_selItems.RemoveAll();
    if (previous >= 0)
    {
        m_selItems.Add(static_cast<WORD>(previous));
        // Erases the previous overlay, which works only while m_selItems names that item and not
        // the newly found ones; those wait in the copy.
        DrawSelectionOverlay();
    }
    if (count == 1)
    {
        ShowSingleSelection(found[0]);
        return;
    }
    m_selItems.Copy(found);
    UpdateSelectionState(TRUE);
    DrawSelectionOverlay();
    m_nMode = kModeItemsSelected;
    ShowFrameStatus();
    m_rcSelStart = m_rcSel;
}

void CKorvolibView::ReleaseZoomRectangle()
{
    {
        CClientDC dc(this);
        PrepareEditDC(dc);
        DrawRubberBand(&dc);
    }
    // Only after the band is erased, since PrepareEditDC chooses its coordinates by m_nMode.
    m_nMode = m_nSavedMode;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const CRect band = BandOf(m_rcTrack);
    if (band.Width() <= 2 || band.Height() <= 2)
        return;
    CRect client;
    GetClientRect(&client);
    const float old = m_fZoom;
    // The smaller ratio makes the entire band fit. A client of 800 by 600 and a band of 200 by 100
    // give 4 and 6, so the zoom grows by 4, up to kMaxZoom.
    const double factor = std::min(static_cast<double>(client.Width()) / band.Width(),
                                   static_cast<double>(client.Height()) / band.Height());
    m_fZoom = static_cast<float>(std::min(static_cast<double>(kMaxZoom), old * factor));
    const CPoint scroll = GetDeviceScrollPosition();
    const CPoint centre = band.CenterPoint();
    // The band is in scrolled pixels; taking off the scroll gives the client point handed to
    // UpdateZoom along with the zoom before the change.
    POINT anchor{centre.x - scroll.x, centre.y - scroll.y};
    UpdateZoom(&anchor, old);
    AfterZoomChange(TRUE);
}

void CKorvolibView::ReleaseEdit(UINT, CPoint point)
{
    if (m_nMode <= 49 && !CanEdit())
        return;
    // Moves made with the keys aren't ended by releasing a mouse button.
    if (m_nMode == kModeItemKeyMoved || m_nMode == kModeLineKeyMoved || m_nMode == kModeItemsKeyMoved)
        return;
    const CPoint scroll = GetDeviceScrollPosition();
    const CPoint p = m_nMode == kModeZoomRectangle ? point + scroll : ClientToPage(point);
    switch (m_nMode)
    {
    case kModeItemSelected:
    case kModeLineSelected:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    case kModeItemDragged:
    case kModeLineDragged:
        ReleaseItemDrag(p);
        break;
    case kModeItemsDragged:
        ReleaseGroupDrag();
        break;
    case kModeRubberBand:
        ReleaseBand();
        break;
    case kModeElbowDrawn:
        // An elbow is two lines, and each call fixes one leg. From (0, 0) to (50, 30), horizontal
        // first, the first call adds the line to (50, 0), restarts there and flips the order; the
        // second adds the line on to (50, 30).
        OnMButtonDown(0, point);
        OnMButtonDown(0, point);
        // Set after the calls, because OnMButtonDown returns at once unless a line is being drawn.
        m_nMode = kModeElbowTool;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    case kModeLineDrawn:
        OnMButtonDown(0, point);
        m_nMode = kModeLineTool;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    case kModeZoomRectangle:
        ReleaseZoomRectangle();
        break;
    default:
        break;
    }
    if (m_hWnd)
        UpdateWindow();
}

// ---- Middle button: the line tools' segments

void CKorvolibView::OnMButtonDown(UINT, CPoint point)
{
    if (IsBusy() || !CanEdit() || m_bKeyMoving)
        return;
    if (m_nMode != kModeElbowDrawn && m_nMode != kModeLineDrawn)
        return;
    const CPoint p = ClientToPage(point);
    MarkProjectChanged();
    CSeam<PageViewFrameLink>::Get()->SetPagesChanged();
    if (CPoint(m_ptDrawStart) == CPoint(m_ptDrawEnd) || !m_pItems)
        return;
    CClientDC dc(this);
    PrepareEditDC(dc);
    const BOOL elbow = m_nMode == kModeElbowDrawn;
    // For an elbow only the first leg is fixed, up to the corner; for a straight line it is the
    // whole stretch.
    POINT legEnd = m_ptDrawEnd;
    if (elbow)
    {
        DrawElbow(dc);
        legEnd =
            m_bElbowHorzFirst ? POINT{m_ptDrawEnd.x, m_ptDrawStart.y} : POINT{m_ptDrawStart.x, m_ptDrawEnd.y};
    }
    else
    {
        dc.SetBkMode(TRANSPARENT);
        dc.MoveTo(m_ptDrawStart);
        dc.LineTo(m_ptDrawEnd);
    }
    COneItem* made = nullptr;
    // A segment under 3 units on both axes makes no item: (2, 2) is dropped, (3, 0) is kept. The
    // start point moves on regardless.
    if (std::abs(legEnd.x - m_ptDrawStart.x) >= 3 || std::abs(legEnd.y - m_ptDrawStart.y) >= 3)
    {
        // This is the index the new line will get when it is appended, so the selection can name
        // it before RecordAdd runs.
        const int index = m_pItems->GetSize();
        m_selItems.RemoveAll();
        m_selItems.Add(static_cast<WORD>(index));
        RecordAdd();
        CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr;
        // The clone gives the new line the current look. Without a default line, or if the clone
        // isn't a CCaraGl, a plain one is made; release then hands the pointer over to the item
        // list.
        std::unique_ptr<COneItem> copy(defaultLine ? defaultLine->Clone() : nullptr);
        auto* line = dynamic_cast<CCaraGl*>(copy.get());
        if (!line)
            copy = std::make_unique<CCaraGl>();
        line = static_cast<CCaraGl*>(copy.release());
        m_pItems->Add(line);
        line->SetEndPoints(CPoint(m_ptDrawStart), CPoint(legEnd));
        made = line;
    }
    if (elbow)
    {
        // The next elbow starts at the corner with its legs in the other order, so the part not
        // yet fixed keeps its shape while the pointer rests.
        m_ptDrawStart = legEnd;
        m_ptDrawEnd = p;
        m_bElbowHorzFirst = !m_bElbowHorzFirst;
        DrawElbow(dc);
        m_szElbowLast = SIZE{m_ptDrawEnd.x - m_ptDrawStart.x, m_ptDrawEnd.y - m_ptDrawStart.y};
    }
    else
    {
        m_ptDrawStart = m_ptDrawEnd = p;
    }
    if (made)
    {
        const CPoint scroll = GetDeviceScrollPosition();
        InvalidateObjectRect(made->GetRect(), &scroll);
        UpdateWindow();
    }
}

// ---- Double click: rename, property and variable dialogs

void CKorvolibView::EditDoubleClick(UINT, CPoint)
{
    if (m_nMode != kModeItemSelected && m_nMode != kModeLineSelected)
        return;
    if (IsBusy() || !CanEdit() || m_selItems.GetSize() == 0)
        return;
    COneItem* item = ItemAt(m_selItems[0]);
    if (!item)
        return;
    // Copied before a dialog opens, since the item's rectangle may change and the old area has to
    // be repainted too.
    const CRect old(*item->GetRect());
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    const CPoint scroll = GetDeviceScrollPosition();
    // Shared ending for edits that may alter an item's look or size. It also empties the undo
    // list, which a rename or a result of 2 doesn't do.
    auto afterChange = [&] {
        InvalidateObjectRect(&old, &scroll);
        InvalidateObjectRect(item->GetRect(), &scroll);
        m_rcSel = *item->GetRect();
        EmptyUndoList();
        UpdateWindow();
        MarkProjectChanged();
    };
    if (::GetKeyState(VK_CONTROL) < 0)
    {
        CEnterString dialog(item->m_strName, this);
        CString text = item->m_strName;
        // Cancelling or entering an empty text keeps the old name.
        if (dialog.AskText(text, "", "") && !text.IsEmpty())
        {
            item->m_strName = text;
            MarkProjectChanged();
        }
        return;
    }
    // An item with a single object opens that object's own dialog, the variables for a dynamic one
    // and the properties otherwise. Other items use their own dialog further down.
    if (item->GetObjectCount() == 1)
    {
        CKisRect* object = item->GetObject(0);
        const BOOL dynamic = object->IsDynamic();
        const int result =
            dynamic ? object->LinkVariables(this, m_pPage, ::GetKeyState(VK_MENU) < 0 ? FALSE : TRUE)
                    : object->EditProperties(this, 2);
        // The view's window may be gone by the time the dialog returns, so this is tested before
        // any member is touched.
        if (result == 0 || !::IsWindow(m_hWnd))
            return;
        if (dynamic && result == 2)
        {
            MarkProjectChanged();
            frame.SetPagesChanged();
            return;
        }
        if (m_pDoc)
            m_pDoc->PurgeUnusedFontsAndBitmaps(object->GetFontCount() > 0, object->GetBitmapCount() > 0);
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
        // The item keeps its top left corner and takes the object's size. With the item at (10,
        // 20) and an object from (5, 5) to (35, 20), the result is 10, 20, 40, 35.
        const DESIGNRECT& design = *item->GetDesignRect();
        const DESIGNRECT& size = *object->GetDesignRect();
        item->SetDesignRect(RECT{design.left, design.top, design.left + (size.right - size.left),
                                 design.top + (size.bottom - size.top)});
        item->SetRect(*item->GetRect());
        afterChange();
        if (dynamic || object->IsPageSwitch())
            frame.SetPagesChanged();
        return;
    }
    const int result = item->EditProperties(this, m_pPage);
    if (!::IsWindow(m_hWnd))
        return;
    // Results 1 and 3 both refresh the item, and 3 also flags the pages as changed. Result 2 flags
    // the project and the pages without touching the item's display.
    if (result == 1 || result == 3)
    {
        item->RecalcMetrics();
        if (item->IsLine())
        {
            if (CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr)
                defaultLine->CopyFrom(item);
        }
        if (m_pDoc)
            m_pDoc->PurgeUnusedFontsAndBitmaps(item->HasFonts(), item->HasBitmaps());
        afterChange();
        if (result == 3)
            frame.SetPagesChanged();
    }
    else if (result == 2)
    {
        MarkProjectChanged();
        frame.SetPagesChanged();
    }
}

// ---- Right button

void CKorvolibView::OnRButtonDown(UINT, CPoint)
{
    // A search mark can be ended without the right to edit, so that mode is exempt from the check.
    if (IsBusy() || (!CanEdit() && m_nMode != kModeSearchMark) || m_bKeyMoving || m_bButtonDown)
        return;
    if (m_nMode == kModeSearchMark)
        UnmarkFoundObject(TRUE);
}

// ---- A drag that cannot finish

void CKorvolibView::AbandonEditDrag()
{
    int settled;
    switch (m_nMode)
    {
    case kModeItemDragged:
    case kModeItemKeyMoved:
        settled = kModeItemSelected;
        break;
    case kModeLineDragged:
    case kModeLineKeyMoved:
        settled = kModeLineSelected;
        break;
    case kModeItemsDragged:
    case kModeItemsKeyMoved:
        settled = kModeItemsSelected;
        break;
    case kModeRubberBand:
        // A rubber band can lie over a selected fixed item, so the mode depends on whether
        // something is selected and whether it is a line.
        settled = m_selItems.GetSize() == 0                                  ? kModeIdle
                  : ItemAt(m_selItems[0]) && ItemAt(m_selItems[0])->IsLine() ? kModeLineSelected
                                                                             : kModeItemSelected;
        break;
    case kModeElbowDrawn:
        settled = kModeElbowTool;
        break;
    case kModeLineDrawn:
        settled = kModeLineTool;
        break;
    case kModeZoomRectangle:
        settled = m_nSavedMode;
        break;
    default:
        return;
    }
    m_nMode = settled;
    m_bKeyMoving = FALSE;
    m_nGrabHandle = 5;
    // The frame returns to where the items are.
    if (m_nMode == kModeItemsSelected)
    {
        // The frame and its baseline are renewed together, so the next group drag starts from a
        // matching pair.
        UpdateSelectionState(TRUE);
        m_rcSelStart = m_rcSel;
    }
    else if ((m_nMode == kModeItemSelected || m_nMode == kModeLineSelected) && m_selItems.GetSize() > 0)
    {
        if (COneItem* item = ItemAt(m_selItems[0]))
        {
            m_rcSel = *item->GetRect();
            if (item->IsLine())
            {
                CPoint first;
                CPoint second;
                static_cast<CCaraGl*>(item)->GetEndPoints(first, second);
                m_ptLineStart = first;
                m_ptLineEnd = second;
            }
        }
    }
    // ReleaseCapture notifies the window at once. With the mode already settled, a further call
    // from that notification would return at the default case.
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A full repaint clears any inverted overlay left behind, so nothing has to be erased by
    // drawing it again.
    if (m_hWnd && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}
