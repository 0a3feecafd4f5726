// CScrollView: sizes in device units, the window's scroll bars, scrolling and the scrolled
// drawing context.
#include "platform/ui/ScrollView.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowScrollBars.h"

#include <algorithm>
#include <climits>

// Scrolls a document larger than its window, keeping sizes in device pixels and the scroll
// position in the window's own scroll bars. SetScrollSizes converts the logical sizes and
// UpdateBars, also run on each resize, decides which bars are shown and their ranges. Bar and
// wheel input ends in OnScrollBy, which limits the move, shifts the pixels and sets the bars;
// OnPrepareDC then offsets drawing by the same position. In scale-to-fit mode there are no bars,
// and the document is stretched to the client area instead.
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

namespace
{
// The lines one notch of the wheel scrolls.
constexpr int kWheelLines = 3;

// A context that converts between a mapping mode's units and device pixels.
class MappingDC
{
public:
    // Uses the screen's context with its origins untouched, so conversions only scale and, in the
    // metric and English modes, flip the y axis.
    explicit MappingDC(int mapMode)
    {
        m_dc.Attach(::GetDC(nullptr));
        m_dc.SetMapMode(mapMode);
    }
    // A context from GetDC must be released, not deleted, so it is detached before m_dc is
    // destroyed.
    ~MappingDC() { ::ReleaseDC(nullptr, m_dc.Detach()); }
    // A copy would release the same context twice.
    MappingDC(const MappingDC&) = delete;
    MappingDC& operator=(const MappingDC&) = delete;
    CDC* operator->() { return &m_dc; }

private:
    CDC m_dc;
};
} // namespace

// Stores the sizes and, once the window exists, refreshes the bars. Before that the values just
// wait for the first OnSize.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line)
{
    const int oldMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_totalLog = total;
    {
        MappingDC dc(m_nMapMode);
        POINT points[3] = {{total.cx, total.cy}, {page.cx, page.cy}, {line.cx, line.cy}};
        dc->LPtoDP(points, 3);
        // Modes whose y axis points up give negative heights. At 96 pixels per inch, 1100 units of
        // MM_LOENGLISH become -1056 and are kept as 1056.
        m_totalDev = CSize(std::abs(points[0].x), std::abs(points[0].y));
        m_pageDev = CSize(std::abs(points[1].x), std::abs(points[1].y));
        m_lineDev = CSize(std::abs(points[2].x), std::abs(points[2].y));
    }
    // A step of zero asks for a default: a tenth of the total for a page, a tenth of the page for
    // a line. A total of 1000 gives 100 and 10. The page must be settled first because the line is
    // derived from it.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd)
    {
        UpdateBars();
        // The old pixels were drawn at another scale, so everything is repainted.
        if (oldMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

void CScrollView::SetScaleToFitSize(SIZE total)
{
    // This value marks the mode for this class only; OnPrepareDC turns it into MM_ANISOTROPIC
    // before GDI sees it.
    m_nMapMode = MM_SCALETOFIT;
    m_totalLog = total;
    if (m_hWnd)
    {
        ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
        // Measured after the bars are hidden, since hiding them enlarges the client area.
        CRect client;
        GetClientRect(&client);
        m_totalDev = client.Size();
        // A zero extent cannot be scaled to, so an empty client area falls back to the logical
        // size, one pixel per unit.
        if (m_totalDev.cx == 0 || m_totalDev.cy == 0)
            m_totalDev = total;
        Invalidate(TRUE);
    }
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

// Returns the position in logical units. Where y points up it is negative: 96 pixels down at 96
// per inch is -100 in MM_LOENGLISH. ScrollToPosition takes the same signs.
CPoint CScrollView::GetScrollPosition() const
{
    if (m_nMapMode == MM_SCALETOFIT)
        return CPoint(0, 0);
    CPoint point = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT)
    {
        MappingDC dc(m_nMapMode);
        dc->DPtoLP(&point);
    }
    return point;
}

// Gives the last position at which the page still lies inside the range. For 1000 pixels in a
// window of 300, the maximum is 999 and the page 300, so the limit is 999 - 299 = 700. A bar
// without information gives 0, which keeps that axis at its start.
int CScrollView::ScrollLimit(int bar) const
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, bar, &info))
        return 0;
    // Capped so that a huge page does not turn negative in the cast.
    const int page = static_cast<int>(std::min<UINT>(info.nPage, INT_MAX));
    return std::max(info.nMin, info.nMax - std::max(page - 1, 0));
}

void CScrollView::ScrollToPosition(POINT point)
{
    if (m_nMapMode == MM_SCALETOFIT)
        return;
    if (m_nMapMode != MM_TEXT)
    {
        MappingDC dc(m_nMapMode);
        dc->LPtoDP(&point);
    }
    point.x = std::clamp(static_cast<int>(point.x), 0, std::max(0, ScrollLimit(SB_HORZ)));
    point.y = std::clamp(static_cast<int>(point.y), 0, std::max(0, ScrollLimit(SB_VERT)));
    ScrollToDevicePosition(point);
}

void CScrollView::ScrollToDevicePosition(POINT point)
{
    const int xOrig = ::GetScrollPos(m_hWnd, SB_HORZ);
    const int yOrig = ::GetScrollPos(m_hWnd, SB_VERT);
    ::SetScrollPos(m_hWnd, SB_HORZ, point.x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, point.y, TRUE);
    // The bars may keep the position inside their range: scroll by what they took.
    const int x = ::GetScrollPos(m_hWnd, SB_HORZ);
    const int y = ::GetScrollPos(m_hWnd, SB_VERT);
    // The content moves against the position: going from 0 to 50 shifts the pixels by -50.
    if (x != xOrig || y != yOrig)
        ::ScrollWindow(m_hWnd, xOrig - x, yOrig - y, nullptr, nullptr);
}

void CScrollView::CenterOnPoint(CPoint center)
{
    CRect client;
    GetClientRect(&client);
    CPoint corner = GetDeviceScrollPosition();
    // The point is measured from the client area's corner, so the present position is added in. At
    // position 100 in a window 300 wide, a point at 200 gives 100 + 200 - 150 = 150.
    corner.x += center.x - client.Width() / 2;
    corner.y += center.y - client.Height() / 2;
    corner.x = std::clamp(static_cast<int>(corner.x), 0, std::max(0, ScrollLimit(SB_HORZ)));
    corner.y = std::clamp(static_cast<int>(corner.y), 0, std::max(0, ScrollLimit(SB_VERT)));
    ScrollToDevicePosition(corner);
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const
{
    mapMode = m_nMapMode;
    total = m_totalDev;
    page = m_pageDev;
    line = m_lineDev;
}

void CScrollView::FillOutsideRect(CDC* dc, CBrush* brush)
{
    if (!dc || !brush)
        return;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetDeviceScrollPosition();
    // The document's edge in device units of the client area.
    const int right = m_totalDev.cx - scroll.x;
    const int bottom = m_totalDev.cy - scroll.y;
    // The strips are in client pixels, so the caller's mapping mode and origins are set aside here
    // and restored at the end.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    // The right strip takes the full height and the bottom one stops at the document's right edge,
    // so they do not overlap. A document of 200 by 100 in a client area of 300 by 250 gives 200 to
    // 300 across the full height, then 0 to 200 from 100 down.
    if (right < client.right)
    {
        const CRect strip(std::max(right, 0), 0, client.right, client.bottom);
        dc->FillRect(&strip, brush);
    }
    if (bottom < client.bottom)
    {
        const CRect strip(0, std::max(bottom, 0), std::min(right, static_cast<int>(client.right)),
                          client.bottom);
        if (!strip.IsRectEmpty())
            dc->FillRect(&strip, brush);
    }
    dc->RestoreDC(saved);
}

void CScrollView::ResizeParentToFit(BOOL shrinkOnly)
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    CRect client;
    GetClientRect(&client);
    // What the frame must grow or shrink by for the whole document to show.
    CSize delta(m_totalDev.cx - client.Width(), m_totalDev.cy - client.Height());
    // With a document 400 wide, a client width of 600 gives -200 and one of 300 gives +100;
    // shrinking only turns the latter into 0.
    if (shrinkOnly)
    {
        delta.cx = std::min(delta.cx, static_cast<LONG>(0));
        delta.cy = std::min(delta.cy, static_cast<LONG>(0));
    }
    CRect window;
    frame->GetWindowRect(&window);
    if (CWnd* parent = frame->GetParent(); parent && (frame->GetStyle() & WS_CHILD))
        parent->ScreenToClient(&window);
    frame->SetWindowPos(nullptr, 0, 0, window.Width() + delta.cx, window.Height() + delta.cy,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (m_nMapMode == MM_SCALETOFIT)
    {
        // The mode comes first because GDI ignores extents set in a fixed mode. The two extents
        // then map the logical size onto the client area.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(m_totalLog);
        dc->SetViewportExt(m_totalDev);
    }
    else if (m_nMapMode != 0)
    {
        dc->SetMapMode(m_nMapMode);
    }
    CPoint origin(0, 0);
    // Printed pages do not depend on where the window is scrolled.
    if (!dc->IsPrinting())
    {
        // The viewport moves against the scroll position.
        const CPoint scroll = GetDeviceScrollPosition();
        origin = CPoint(-scroll.x, -scroll.y);
        // Centring replaces the offset only on an axis where the document is smaller: 200 pixels
        // in a client width of 300 start at 50.
        if (m_bCenter)
        {
            CRect client;
            GetClientRect(&client);
            if (m_totalDev.cx < client.Width())
                origin.x = (client.Width() - m_totalDev.cx) / 2;
            if (m_totalDev.cy < client.Height())
                origin.y = (client.Height() - m_totalDev.cy) / 2;
        }
    }
    dc->SetViewportOrg(origin);
    CView::OnPrepareDC(dc, info);
}

// Gives the client size as it would be without bars, plus the thickness of the bars. FALSE means
// the area is no larger than the bars themselves in some direction.
BOOL CScrollView::GetTrueClientSize(CSize& size, CSize& sizeSb)
{
    CRect client;
    GetClientRect(&client);
    size = client.Size();
    sizeSb = CSize(::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL));
    const DWORD style = GetStyle();
    // The bars that are on now take from the client area.
    if (style & WS_VSCROLL)
        size.cx += sizeSb.cx;
    if (style & WS_HSCROLL)
        size.cy += sizeSb.cy;
    return size.cx > sizeSb.cx && size.cy > sizeSb.cy;
}

// Works out the bars from the size without them, so the result does not depend on which are
// showing now. For a document of 295 by 400 in 300 by 300 with bars of 17, the height needs a
// vertical bar; that leaves 283 across, so a horizontal one is needed too, and the ranges become
// 12 and 117.
void CScrollView::UpdateBars()
{
    if (m_bInsideUpdate || m_nMapMode == MM_SCALETOFIT || !m_hWnd)
        return;
    // Showing or hiding a bar resizes the client area and brings WM_SIZE back here through OnSize;
    // the flag stops that nested call, so each way out below must clear it.
    m_bInsideUpdate = TRUE;
    CSize client;
    CSize sizeSb;
    if (!GetTrueClientSize(client, sizeSb))
    {
        // No room for bars (a window of no size yet).
        CRect rect;
        GetClientRect(&rect);
        if (rect.right > 0 && rect.bottom > 0)
            ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
        m_bInsideUpdate = FALSE;
        return;
    }
    // Which bars are needed: one bar's room may make the other needed.
    CSize range(m_totalDev.cx - client.cx, m_totalDev.cy - client.cy);
    CPoint move = GetDeviceScrollPosition();
    bool needH = range.cx > 0;
    if (!needH)
        move.x = 0;
    else
        range.cy += sizeSb.cy;
    const bool needV = range.cy > 0;
    if (!needV)
        move.y = 0;
    else
        range.cx += sizeSb.cx;
    if (needV && !needH && range.cx > 0)
    {
        needH = true;
        range.cy += sizeSb.cy;
    }
    // A position beyond the new range is pulled back to its end, as happens when the window grows
    // while scrolled to the bottom.
    if (range.cx > 0 && move.x >= range.cx)
        move.x = range.cx;
    if (range.cy > 0 && move.y >= range.cy)
        move.y = range.cy;
    if (needH)
        client.cy -= sizeSb.cy;
    if (needV)
        client.cx -= sizeSb.cx;
    // Done before the ranges change: a bar given a smaller range corrects its own position without
    // moving the window's pixels.
    ScrollToDevicePosition(move);
    ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
    if (needH)
    {
        // SIF_POS is left out, so the position just set is kept. The maximum is the total less one
        // because the range includes it, and the page is the client size left beside the bars.
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_PAGE | SIF_RANGE,
                        0,
                        static_cast<int>(m_totalDev.cx) - 1,
                        static_cast<UINT>(std::max<LONG>(client.cx, 0)),
                        0,
                        0};
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    }
    ::ShowScrollBar(m_hWnd, SB_VERT, needV);
    if (needV)
    {
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_PAGE | SIF_RANGE,
                        0,
                        static_cast<int>(m_totalDev.cy) - 1,
                        static_cast<UINT>(std::max<LONG>(client.cy, 0)),
                        0,
                        0};
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnSize(UINT, int, int)
{
    if (m_nMapMode == MM_SCALETOFIT)
        SetScaleToFitSize(m_totalLog);
    else
        UpdateBars();
}

void CScrollView::OnHScroll(UINT sbCode, UINT position, CScrollBar* scrollBar)
{
    // Only the window's own bar scrolls the view.
    if (scrollBar)
        return;
    // 0xFF fills the other axis's byte; it matches no case in OnScroll, so that axis stays where
    // it is.
    OnScroll(MAKEWORD(sbCode, 0xFF), position);
}

void CScrollView::OnVScroll(UINT sbCode, UINT position, CScrollBar* scrollBar)
{
    if (scrollBar)
        return;
    OnScroll(MAKEWORD(0xFF, sbCode), position);
}

BOOL CScrollView::OnScroll(UINT scrollCode, UINT position, BOOL doScroll)
{
    // Computes where one bar would go, without limits. Codes that have no case keep the current
    // position.
    auto target = [this, position](int bar, UINT code, int lineStep, int pageStep) {
        int value = ::GetScrollPos(m_hWnd, bar);
        switch (code)
        {
        case SB_TOP:
            value = 0;
            break;
        case SB_BOTTOM:
            // Stands for "as far as possible"; OnScrollBy cuts it to the real limit.
            value = INT_MAX;
            break;
        case SB_LINEUP:
            value -= lineStep;
            break;
        case SB_LINEDOWN:
            value += lineStep;
            break;
        case SB_PAGEUP:
            value -= pageStep;
            break;
        case SB_PAGEDOWN:
            value += pageStep;
            break;
        case SB_THUMBTRACK: {
            // The whole 32-bit position, not the message's 16 bits.
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            value = ::GetScrollInfo(m_hWnd, bar, &info) ? info.nTrackPos : static_cast<int>(position);
            break;
        }
        default:
            break;
        }
        return value;
    };
    const int xOrig = ::GetScrollPos(m_hWnd, SB_HORZ);
    const int yOrig = ::GetScrollPos(m_hWnd, SB_VERT);
    const int x = target(SB_HORZ, LOBYTE(scrollCode), m_lineDev.cx, m_pageDev.cx);
    const int y = target(SB_VERT, HIBYTE(scrollCode), m_lineDev.cy, m_pageDev.cy);
    const BOOL result = OnScrollBy(CSize(static_cast<int>(static_cast<long long>(x) - xOrig),
                                         static_cast<int>(static_cast<long long>(y) - yOrig)),
                                   doScroll);
    // Paints the uncovered strip at once, so the view keeps up with a dragged thumb.
    if (result && doScroll)
        UpdateWindow();
    return result;
}

// Moves by device pixels and returns whether the position changes; with doScroll FALSE it only
// tests that. At 690 with a limit of 700, a step of 100 moves 10, and a second one returns FALSE.
BOOL CScrollView::OnScrollBy(CSize size, BOOL doScroll)
{
    const DWORD style = GetStyle();
    // An axis without a visible bar does not scroll.
    if (!(style & WS_VSCROLL))
        size.cy = 0;
    if (!(style & WS_HSCROLL))
        size.cx = 0;
    const int xOrig = ::GetScrollPos(m_hWnd, SB_HORZ);
    const int yOrig = ::GetScrollPos(m_hWnd, SB_VERT);
    // Added in 64 bits so that a large step cannot overflow before it is limited.
    const int x = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(xOrig) + size.cx, 0, std::max(0, ScrollLimit(SB_HORZ))));
    const int y = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(yOrig) + size.cy, 0, std::max(0, ScrollLimit(SB_VERT))));
    if (x == xOrig && y == yOrig)
        return FALSE;
    if (doScroll)
    {
        ::ScrollWindow(m_hWnd, -(x - xOrig), -(y - yOrig), nullptr, nullptr);
        if (x != xOrig)
            ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
        if (y != yOrig)
            ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
    }
    return TRUE;
}

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint)
{
    const DWORD style = GetStyle();
    // Turning the wheel forward gives a positive delta and must lower the position: 120 becomes -3
    // lines.
    const int lines = -delta * kWheelLines / WHEEL_DELTA;
    if (lines == 0 || !(style & (WS_VSCROLL | WS_HSCROLL)))
        return FALSE;
    // Vertical when there is a vertical bar and Shift is not held, else horizontal.
    const bool vertical = (style & WS_VSCROLL) && !(flags & MK_SHIFT);
    // The line step can be 0 for a small document (a total of 50 gives a page of 5 and a line of
    // 0), so at least one pixel per line is used.
    const CSize size = vertical ? CSize(0, lines * std::max<LONG>(m_lineDev.cy, 1))
                                : CSize(lines * std::max<LONG>(m_lineDev.cx, 1), 0);
    const BOOL result = OnScrollBy(size, TRUE);
    if (result)
        UpdateWindow();
    return result;
}
