// The page view's painting: the paint handler with the run cycle's redraw, the item loop
// limited to what is visible and invalid, the inverting overlays of the editor (selection frame
// and handles, line selection, selection marks, rubber band, lines being drawn), the partial
// redraws through the main window's off-screen buffer, and which part of each page window the
// page windows above it leave uncovered.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Clamps before the cast, because converting a double outside the int range is undefined. The cast
// drops the fraction toward zero: 101 at zoom 1.5 gives 151, and -101 gives -151.
int ScaleTruncated(LONG value, double zoom)
{
    return static_cast<int>(std::clamp(static_cast<double>(value) * zoom, -2147483648.0, 2147483647.0));
}

// Each edge is scaled by itself, so two rectangles that share an edge in page units share it in
// pixels as well.
CRect ScaleRect(const RECT& r, double zoom)
{
    return CRect(ScaleTruncated(r.left, zoom), ScaleTruncated(r.top, zoom), ScaleTruncated(r.right, zoom),
                 ScaleTruncated(r.bottom, zoom));
}

// The reverse of ScaleTruncated; the zoom must not be zero, which OnDraw tests before it gets
// here.
int UnscaleTruncated(LONG value, double zoom)
{
    return static_cast<int>(std::clamp(static_cast<double>(value) / zoom, -2147483648.0, 2147483647.0));
}

CRect UnscaleRect(const RECT& r, double zoom)
{
    return CRect(UnscaleTruncated(r.left, zoom), UnscaleTruncated(r.top, zoom),
                 UnscaleTruncated(r.right, zoom), UnscaleTruncated(r.bottom, zoom));
}

// The page view of a page window (its frame's first page view child), else null.
CKorvolibView* PageViewOfFrame(HWND frame)
{
    // Looks at direct children only. FromHandlePermanent gives null for a window without a lasting
    // CWnd object, and dynamic_cast passes that null on.
    for (HWND child = ::GetWindow(frame, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (auto* view = dynamic_cast<CKorvolibView*>(CWnd::FromHandlePermanent(child)))
            return view;
    }
    return nullptr;
}
} // namespace

// ---- Paint ----

void CKorvolibView::SetZoomMapping(CDC* dc) const
{
    // The order matters: in MM_ISOTROPIC the window extent has to be set before the viewport
    // extent, which Windows then adjusts to keep both axes at one scale. A page of 800 by 600
    // units on 1200 by 900 pixels is drawn at 1.5 pixels per unit.
    dc->SetMapMode(MM_ISOTROPIC);
    dc->SetWindowExt(m_szPage);
    dc->SetViewportExt(m_szScroll);
}

void CKorvolibView::OnPaint()
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    CKorvolibView* redrawView = frame.GetRedrawView();
    // Done before the update region is read, so the whole client area counts as invalid.
    if (GetMainFrameState().m_runStarting)
        Invalidate(TRUE);
    if (redrawView == this)
    {
        // What the run cycle has collected for this page is drawn with the paint, so that the
        // cycle need not draw it again.
        CRgn region;
        // GetUpdateRgn fills an existing region and does not create one, hence the placeholder
        // rectangle.
        region.CreateRectRgn(0, 0, 1, 1);
        GetUpdateRgn(&region, FALSE);
        if (CRgn* collected = frame.GetPaintClipRegion(); collected && collected->GetSafeHandle())
            region.CombineRgn(&region, collected, RGN_OR);
        // The collected areas must be invalid before CPaintDC is made, because BeginPaint clips to
        // the update region.
        InvalidateRgn(&region, TRUE);
        // Also has to precede CPaintDC, which validates the window and leaves no update rectangle
        // to ask for. OnDraw takes its limits from m_rcUpdate.
        GetUpdateRect(&m_rcUpdate, FALSE);
        {
            CPaintDC dc(this);
            OnPrepareDC(&dc);
            // The DC keeps a copy of the region, which is why the region can be deleted after
            // drawing. Clip regions are in device units, so the zoom mapping set next does not
            // alter it.
            dc.SelectClipRgn(&region);
            if (m_bZoom)
                SetZoomMapping(&dc);
            OnDraw(&dc);
            region.DeleteObject();
            frame.EndPageRedraw();
        }
        return;
    }
    GetUpdateRect(&m_rcUpdate, FALSE);
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    if (m_bZoom)
        SetZoomMapping(&dc);
    OnDraw(&dc);
}

void CKorvolibView::OnDraw(CDC* dc)
{
    // Client coordinates of the part that is both uncovered and invalid, then page
    // coordinates, so that item rectangles compare without scaling.
    CRect clip(std::max(m_rcVisible.left, m_rcUpdate.left), std::max(m_rcVisible.top, m_rcUpdate.top),
               std::min(m_rcVisible.right, m_rcUpdate.right),
               std::min(m_rcVisible.bottom, m_rcUpdate.bottom));
    // With a viewport origin of -150 and zoom 1.5, client x 30 becomes 180 pixels from the page's
    // left edge and then page unit 120.
    const POINT origin = dc->GetViewportOrg();
    clip.OffsetRect(-origin.x, -origin.y);
    if (m_bZoom && m_fZoom != 0.0f)
        clip = UnscaleRect(clip, m_fZoom);
    CPen* previous = m_pPen ? dc->SelectObject(m_pPen) : nullptr;
    dc->SetROP2(R2_COPYPEN);
    if (m_bVisible)
    {
        // An update of scattered areas (the items of a selection spread over the page) has a
        // bounding box that covers much of the page: an item inside the box but outside every
        // invalid area would draw nothing, so it is not drawn at all.
        CRect clipBox;
        const bool scattered = dc->GetClipBox(&clipBox) == COMPLEXREGION;
        for (int i = 0; i < ItemCount(); ++i)
        {
            COneItem* item = ItemAt(i);
            const RECT& r = *item->GetRect();
            // Touching edges count as overlapping: an item that begins at 100 is still drawn for a
            // clip that ends at 100.
            if (r.right < clip.left || r.bottom < clip.top || r.left > clip.right || r.top > clip.bottom)
                continue;
            // As the test above counts them: an area that ends where the item begins touches it.
            const RECT edges{r.left > INT_MIN ? r.left - 1 : r.left, r.top > INT_MIN ? r.top - 1 : r.top,
                             r.right < INT_MAX ? r.right + 1 : r.right,
                             r.bottom < INT_MAX ? r.bottom + 1 : r.bottom};
            // RectVisible leaves out the right and bottom edges, so an item from 100 to 200 is
            // tested as 99 to 201. The guards in the rectangle keep extreme coordinates from
            // overflowing.
            if (scattered && !dc->RectVisible(&edges))
                continue;
            item->DrawEx(dc, nullptr, DrawZoom());
        }
    }
    // The items may have selected pens of their own, so the view's pen is put back for the
    // overlays.
    if (m_pPen)
        dc->SelectObject(m_pPen);
    // Inverting makes an overlay its own eraser: DrawSelectionOverlay draws the same figures again
    // to remove them. A selection figure changed here must change there too, or traces stay on the
    // page. The order of figures does not matter when inverting.
    dc->SetROP2(R2_NOT);
    switch (m_nMode)
    {
    case kModeItemSelected:
    case kModeItemDragged:
    case kModeItemKeyMoved:
        DrawSelectionFrame(dc);
        break;
    case kModeItemsSelected:
        DrawSelectionMarks(dc);
        DrawSelectionFrame(dc);
        break;
    case kModeLineSelected:
    case kModeLineDragged:
    case kModeLineKeyMoved:
        DrawLineSelection(dc);
        break;
    // From (10,20) to (50,80) the corner is (50,20) when the horizontal leg comes first, otherwise
    // (10,80).
    case kModeElbowDrawn: {
        dc->SetBkMode(TRANSPARENT);
        const POINT corner =
            m_bElbowHorzFirst ? POINT{m_ptDrawEnd.x, m_ptDrawStart.y} : POINT{m_ptDrawStart.x, m_ptDrawEnd.y};
        dc->MoveTo(m_ptDrawStart);
        dc->LineTo(corner);
        dc->LineTo(m_ptDrawEnd);
        break;
    }
    case kModeLineDrawn:
        dc->SetBkMode(TRANSPARENT);
        dc->MoveTo(m_ptDrawStart);
        dc->LineTo(m_ptDrawEnd);
        break;
    case kModeRubberBand:
    case kModeZoomRectangle:
        DrawRubberBand(dc);
        break;
    default:
        break;
    }
    if (previous)
        dc->SelectObject(previous);
}

void CKorvolibView::DrawRubberBand(CDC* dc)
{
    CSharePen dotted;
    // Without the pen no band is drawn at all.
    if (!dotted.CreatePen(PS_DOT, 1, RGB(0, 0, 0)))
        return;
    CPen* previous = dc->SelectObject(&dotted);
    dc->SetBkMode(TRANSPARENT);
    dc->SetROP2(R2_NOT);
    // The zoom tool's rectangle is kept in view pixels, the rubber band in page units.
    if (m_nMode == kModeZoomRectangle)
        dc->SetMapMode(MM_TEXT);
    // The track rectangle may have been pulled in any direction, so its edges are sorted first,
    // and one is added at the far side: a drag from 40 back to 10 gives 10 to 41. The mapping mode
    // is not set back here, so the band has to be the last thing drawn with page units in force.
    const CRect band(std::min(m_rcTrack.left, m_rcTrack.right), std::min(m_rcTrack.top, m_rcTrack.bottom),
                     std::max(m_rcTrack.left, m_rcTrack.right) + 1,
                     std::max(m_rcTrack.top, m_rcTrack.bottom) + 1);
    DrawRectFrame(dc, &band);
    // The pen is a local object and must leave the DC before it is destroyed.
    dc->SelectObject(previous);
}

// ---- Overlays ----

void CKorvolibView::DrawHandle(CDC* dc, int x, int y)
{
    // Fixed takes precedence: a selection that is both fixed and resizable gets the fixed look.
    DrawSelectionHandle(dc, static_cast<int>(x), static_cast<int>(y),
                        m_bSelFixed       ? SelectionHandleLook::Fixed
                        : m_bSelResizable ? SelectionHandleLook::Resizable
                                          : SelectionHandleLook::Plain);
}

void CKorvolibView::DrawSelectionFrame(CDC* dc)
{
    // The right and bottom edges of m_rcSel lie just outside the selection, hence the minus one.
    // For 100 to 140 by 50 to 70 the frame runs from (100,50) to (139,69), the upper middle handle
    // is placed at (118,45) and the right one at (140,58).
    const int l = m_rcSel.left;
    const int t = m_rcSel.top;
    const int r = m_rcSel.right - 1;
    const int b = m_rcSel.bottom - 1;
    const int w = m_rcSel.right - m_rcSel.left;
    const int h = m_rcSel.bottom - m_rcSel.top;
    const int mx = l + w / 2 - 2;
    const int my = t + h / 2 - 2;
    // LineTo stops short of its end point, so the four sides meet without inverting a corner pixel
    // twice, which would make it vanish.
    dc->MoveTo(l, t);
    dc->LineTo(r, t);
    dc->LineTo(r, b);
    dc->LineTo(l, b);
    dc->LineTo(l, t);
    // Middle handles are left out when either side is 10 or less; the corner handles remain.
    if (w > 10 && h > 10)
    {
        DrawHandle(dc, mx, t - 5);
        DrawHandle(dc, mx, b + 1);
        DrawHandle(dc, l - 5, my);
        DrawHandle(dc, r + 1, my);
    }
    DrawHandle(dc, l - 5, t - 5);
    DrawHandle(dc, r + 1, t - 5);
    DrawHandle(dc, l - 5, b + 1);
    DrawHandle(dc, r + 1, b + 1);
}

void CKorvolibView::DrawLineSelection(CDC* dc)
{
    // The line's last pixel is not inverted by LineTo, but that is the same on each call, so a
    // second drawing still removes the first.
    dc->MoveTo(m_ptLineStart);
    dc->LineTo(m_ptLineEnd);
    DrawHandle(dc, m_ptLineStart.x - 2, m_ptLineStart.y - 2);
    DrawHandle(dc, m_ptLineEnd.x - 2, m_ptLineEnd.y - 2);
}

void CKorvolibView::DrawSelectionMarks(CDC* dc)
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    const int style = frame.DrawsDottedMarks() ? PS_DOT : PS_SOLID;
    CSharePen linePen;
    CSharePen framePen;
    // If either pen cannot be made, no marks are drawn, and nothing in the DC has been changed
    // yet.
    if (!linePen.CreatePen(style, 1, RGB(0, 0, 0)) ||
        !framePen.CreatePen(style, frame.DrawsThickMarks() ? 2 : 1, RGB(0, 0, 0)))
        return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Asked for up front, because the loop switches between two local pens; whichever is selected
    // last has to leave the DC before both are destroyed.
    CPen* previous = dc->GetCurrentPen();
    // A mark wholly outside what may be drawn now (off the window, or outside the areas being
    // repainted) is skipped: it would leave no pixel. The margin covers the thick pen at any zoom.
    const LONG margin = m_bZoom && m_fZoom > 0.0f ? 3 + static_cast<LONG>(std::ceil(3.0f / m_fZoom)) : 3;
    // Takes edges in either order and widens them in 64 bits, so extreme coordinates stop at the
    // int limits instead of wrapping. At zoom 0.5 the margin is 3 + 6 = 9 page units, at 1.5 it is
    // 3 + 2 = 5.
    auto showsAt = [&](const RECT& r) {
        const auto grow = [](LONG v, LONG by) {
            return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + by, INT_MIN, INT_MAX));
        };
        const RECT around{grow(std::min(r.left, r.right), -margin), grow(std::min(r.top, r.bottom), -margin),
                          grow(std::max(r.left, r.right), margin), grow(std::max(r.top, r.bottom), margin)};
        return dc->RectVisible(&around) != FALSE;
    };
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item || !showsAt(*item->GetRect()))
            continue;
        // IsLine is what justifies the cast below. A line is marked along its own end points,
        // since its rectangle does not tell which diagonal it follows.
        if (item->IsLine())
        {
            CPoint first;
            CPoint second;
            static_cast<CCaraGl*>(item)->GetEndPoints(first, second);
            dc->SelectObject(&linePen);
            dc->MoveTo(first);
            dc->LineTo(second);
        }
        else
        {
            dc->SelectObject(&framePen);
            DrawRectFrame(dc, item->GetRect());
        }
    }
    if (previous)
        dc->SelectObject(previous);
    dc->SetBkMode(oldMode);
}

// Gives a DC outside of painting the scroll origin, so that drawing counts from the page's corner.
// With zoomMapping FALSE the units stay pixels even on a zoomed page.
void CKorvolibView::PrepareClientDC(CDC& dc, BOOL zoomMapping) const
{
    const CPoint scroll = GetDeviceScrollPosition();
    if (zoomMapping && m_bZoom)
        SetZoomMapping(&dc);
    // The viewport origin is in device units, so the scroll position goes in unscaled whether or
    // not the zoom mapping is set.
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    if (m_pPen)
        dc.SelectObject(m_pPen);
}

// Toggles the overlay: one call shows it, the next removes it. The selection and m_rcSel must be
// unchanged in between, so PasteFrom calls this before it replaces them.
void CKorvolibView::DrawSelectionOverlay()
{
    if (!m_hWnd || m_selItems.GetSize() == 0)
        return;
    CClientDC dc(this);
    PrepareClientDC(dc, TRUE);
    dc.SetROP2(R2_NOT);
    if (m_selItems.GetSize() > 1)
    {
        DrawSelectionFrame(&dc);
        DrawSelectionMarks(&dc);
    }
    else if (COneItem* item = ItemAt(m_selItems[0]); item && item->IsLine())
    {
        DrawLineSelection(&dc);
    }
    else
    {
        DrawSelectionFrame(&dc);
    }
}

// ---- Partial redraws ----

void CKorvolibView::RedrawItemsOffscreen(CDC* dc, const POINT* scroll, const RECT* pageRect)
{
    CDC* buffer = CSeam<PageViewFrameLink>::Get()->GetOffscreenBuffer();
    if (!buffer || !m_pPage)
        return;
    CShareBrush background;
    if (!background.CreateSolidBrush(m_pPage->m_crBack))
        return;
    CRect pixels(*pageRect);
    if (m_bZoom)
    {
        SetZoomMapping(buffer);
        pixels = ScaleRect(*pageRect, m_fZoom);
    }
    else
    {
        buffer->SetMapMode(MM_TEXT);
    }
    // The buffer's corner stands for the first pixel that is both in the area and not scrolled
    // away. With a scroll of 100, an area from 250 starts at buffer pixel 0; an area from 40 gets
    // origin 100, and its first 60 pixels lie left of the window.
    const int ox = std::max(scroll->x, pixels.left);
    const int oy = std::max(scroll->y, pixels.top);
    buffer->SetViewportOrg(-ox, -oy);
    buffer->FillRect(pageRect, &background);
    for (int i = 0; i < m_redrawItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_redrawItems[i]))
            item->DrawEx(buffer, nullptr, DrawZoom());
    }
    // Back to pixels before the copy, because BitBlt reads its source position in the buffer's
    // logical units. The target position is in page pixels, so dc itself must be unzoomed and
    // carry the scroll origin.
    if (m_bZoom)
        buffer->SetMapMode(MM_TEXT);
    buffer->SetViewportOrg(0, 0);
    dc->BitBlt(pixels.left, pixels.top, pixels.Width(), pixels.Height(), buffer, pixels.left - ox,
               pixels.top - oy, SRCCOPY);
}

void CKorvolibView::RedrawMovedOffscreen(CDC* dc, const POINT* scroll, const POINT* itemOrigin,
                                         const RECT* areaToClear, const RECT* first, const RECT* second,
                                         const RECT* extra, BOOL secondPass)
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    CDC* buffer = frame.GetOffscreenBuffer();
    if (!buffer || !m_pPage)
        return;
    CShareBrush background;
    if (!background.CreateSolidBrush(m_pPage->m_crBack))
        return;
    // The origin comes from the cleared area and is shared by both passes, so they place the page
    // in the buffer alike.
    const CRect clearPixels = m_bZoom ? ScaleRect(*areaToClear, m_fZoom) : CRect(*areaToClear);
    const int ox = std::max(scroll->x, clearPixels.left);
    const int oy = std::max(scroll->y, clearPixels.top);
    // Objects that clip themselves draw relative to the buffer's origin.
    POINT bufferOrigin{ox, oy};
    // Kept so that each pass can put it back: OnPaint reads the same slot for what the run cycle
    // has collected.
    CRgn* previousClip = frame.GetPaintClipRegion();

    // The item's rectangles are relative to itemOrigin, in page units, so they are moved first and
    // scaled afterwards.
    auto toPixels = [&](const RECT& r) {
        CRect moved(r);
        moved.OffsetRect(itemOrigin->x, itemOrigin->y);
        return m_bZoom ? ScaleRect(moved, m_fZoom) : moved;
    };
    // Rebuilds the background and the listed items, but lets them through only inside the given
    // rectangle and, if there is one, the extra rectangle. Just those parts are then copied to the
    // screen.
    auto pass = [&](const RECT& rect, const RECT* extraRect) {
        const CRect r = toPixels(rect);
        CRect e;
        CRgn clip;
        // Clip regions are in the buffer's device pixels: with ox 250, a rectangle from 260 to 300
        // clips to 10 to 50.
        clip.CreateRectRgn(r.left - ox, r.top - oy, r.right - ox, r.bottom - oy);
        if (extraRect)
        {
            e = toPixels(*extraRect);
            CRgn more;
            more.CreateRectRgn(e.left - ox, e.top - oy, e.right - ox, e.bottom - oy);
            clip.CombineRgn(&clip, &more, RGN_OR);
        }
        if (m_bZoom)
            SetZoomMapping(buffer);
        else
            buffer->SetMapMode(MM_TEXT);
        buffer->SetViewportOrg(-ox, -oy);
        buffer->SelectClipRgn(&clip);
        // Published for objects that clip themselves. It points to a local region, so the slot
        // must be set back before the pass ends.
        frame.SetPaintClipRegion(&clip);
        buffer->FillRect(areaToClear, &background);
        for (int i = 0; i < m_redrawItems.GetSize(); ++i)
        {
            // Only the item being operated gets the buffer origin; the others are drawn with null.
            if (COneItem* item = ItemAt(m_redrawItems[i]))
                item->DrawEx(buffer, m_redrawItems[i] == m_nOperItem ? &bufferOrigin : nullptr, DrawZoom());
        }
        if (m_bZoom)
            buffer->SetMapMode(MM_TEXT);
        buffer->SetViewportOrg(0, 0);
        // The buffer is shared: nothing of this clip may stay for its next user.
        buffer->SelectClipRgn(nullptr);
        frame.SetPaintClipRegion(previousClip);
        dc->BitBlt(r.left, r.top, r.Width(), r.Height(), buffer, r.left - ox, r.top - oy, SRCCOPY);
        if (extraRect)
            dc->BitBlt(e.left, e.top, e.Width(), e.Height(), buffer, e.left - ox, e.top - oy, SRCCOPY);
    };

    // kNoRect in the left edge marks a rectangle that is not there. The extra area goes with the
    // first pass, so it is not drawn when the first rectangle is missing.
    if (first->left != kNoRect)
        pass(*first, extra);
    // The second rectangle is not looked at unless secondPass is set.
    if (secondPass && second->left != kNoRect)
        pass(*second, nullptr);
}

// ---- Visible parts of the page windows ----

void CKorvolibView::OnRecalcVisibleParts()
{
    CFrameWnd* ownFrame = GetParentFrame();
    if (!ownFrame)
        return;
    const HWND client = ::GetParent(ownFrame->m_hWnd);
    if (!client)
        return;
    CRgn covered;
    covered.CreateRectRgn(0, 0, 0, 0);
    // GetWindow walks the siblings from the top of the stacking order down, so the covered region
    // holds just the page windows above the current one. Everything is collected in screen
    // coordinates, which all frames share.
    for (HWND frame = ::GetWindow(client, GW_CHILD); frame; frame = ::GetWindow(frame, GW_HWNDNEXT))
    {
        CKorvolibView* view = PageViewOfFrame(frame);
        // Frames without a page view are passed over and do not count as covering anything.
        if (!view)
            continue;
        // The old state is saved before it is overwritten, as the newly gained part is worked out
        // from it.
        const BOOL wasVisible = view->m_bVisible;
        const CRect wasRect(view->m_rcVisible);
        // A minimised (or hidden) page window shows nothing of its page and covers nothing.
        if (::IsIconic(frame) || !::IsWindowVisible(frame))
        {
            view->m_bVisible = FALSE;
            continue;
        }
        CRect area;
        view->GetClientRect(&area);
        view->ClientToScreen(&area);
        CRgn uncovered;
        uncovered.CreateRectRgnIndirect(&area);
        // A window that is wholly covered still adds its own frame below.
        if (uncovered.CombineRgn(&uncovered, &covered, RGN_DIFF) == NULLREGION)
        {
            view->m_bVisible = FALSE;
        }
        else
        {
            CRect box;
            uncovered.GetRgnBox(&box);
            view->ScreenToClient(&box);
            // The bounding box of what is uncovered, so an L-shaped remainder counts its covered
            // corner as visible.
            view->m_rcVisible = box;
            view->m_bVisible = TRUE;
            // Nothing was drawn where the page was covered: what is uncovered now is painted.
            CRgn gained;
            gained.CreateRectRgnIndirect(&box);
            // If the box grows from 0 to 200 to 0 to 300 wide, only 200 to 300 is repainted; if it
            // shrinks, the difference is empty. A page that was not visible before is repainted
            // over the whole box.
            if (wasVisible)
            {
                CRgn before;
                before.CreateRectRgnIndirect(&wasRect);
                gained.CombineRgn(&gained, &before, RGN_DIFF);
            }
            view->InvalidateRgn(&gained, TRUE);
        }
        CRect window;
        ::GetWindowRect(frame, &window);
        CRgn frameArea;
        frameArea.CreateRectRgnIndirect(&window);
        // Added after the window's own test, so that it does not cover itself. The frame's full
        // rectangle counts, borders and title included.
        covered.CombineRgn(&covered, &frameArea, RGN_OR);
    }
}
