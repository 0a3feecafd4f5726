// Drawing of the trend graph pane in steps (full or limited to a dirty area), its layout when
// it is resized, the inverted cursor line, the mouse with its hold mode, and the value column
// of the value list at the cursor.
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/GraphWnd.h"
#include "korvo/tools/TrendGraphDefinition.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <climits>
#include <cmath>

BEGIN_MESSAGE_MAP(CGraphWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

namespace
{
// The right and bottom edges do not belong to the rectangle, so two areas that share an edge never
// both claim a point, and a rectangle of zero width, such as a value axis in the bare layout,
// contains nothing.
BOOL ContainsPoint(const RECT& r, CPoint point)
{
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

// Without a registered host the call does nothing, so the window also works where no
// TrendGraphHost exists.
void RestartHostGraphPhase()
{
    if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
        host->RestartGraphPhase();
}
} // namespace

// ---- Drawing

void CGraphWnd::Draw(CDC* dc, BOOL full, int step)
{
    // With no rows, step 0 is still allowed, so an empty graph gets its background, axes and
    // frame.
    if (!dc || !m_pSettings || step < 0 || step >= std::max(m_nRows, 1))
        return;
    const TrendGraphSettings& s = *m_pSettings;
    if (step == 0)
    {
        if (full)
        {
            m_bDrawLeftAxes = m_bDrawRightAxes = m_bDrawTimeAxis = TRUE;
            m_bPlotTakesPart = TRUE;
            m_nDrawFirst = 0;
            m_nDrawCount = m_nCount;
            // INT_MAX and INT_MIN form an empty range: a full pass covers whatever was waiting,
            // and later std::min and std::max calls can widen the range from here without a
            // special case.
            m_nPendingLeft = INT_MAX;
            m_nPendingRight = INT_MIN;
        }
        else
        {
            // In a limited pass the clip box of the DC is the only description of the dirty area,
            // so callers must set their clip region before step 0.
            RECT box{};
            dc->GetClipBox(&box);
            m_bPlotTakesPart = FALSE;
            m_bDrawLeftAxes = m_bDrawRightAxes = m_bDrawTimeAxis = FALSE;
            m_nDrawFirst = 0;
            m_nDrawCount = 0;
            // A count of -1 differs from 0: it makes the later steps of this pass return at once,
            // whereas 0 merely means that no samples fall into the area.
            if (box.left >= box.right || box.top >= box.bottom)
            {
                // Nothing to draw in this whole pass.
                m_nDrawCount = -1;
                return;
            }
            // The plot is taken one pixel wider at the right and bottom because the frame lines at
            // m_plot.right and m_plot.bottom lie just outside the half-open rectangle.
            const RECT inside{std::max(box.left, m_plot.left), std::max(box.top, m_plot.top),
                              std::min(box.right, m_plot.right + 1), std::min(box.bottom, m_plot.bottom + 1)};
            if (inside.left < inside.right && inside.top < inside.bottom)
            {
                m_bPlotTakesPart = TRUE;
                // Judged by the clip box itself: after a whole-area redraw the pending edges lie
                // outside the plot, and the plot's part of the box would never reach them.
                if (box.left <= m_nPendingLeft && box.right >= m_nPendingRight)
                {
                    m_nPendingLeft = INT_MAX;
                    m_nPendingRight = INT_MIN;
                }
                const int length = m_timeAxis.m_nLength;
                // Both edges are turned into pixel columns of the time axis and clamped to it. The
                // left one starts a pixel early, so a curve segment that enters the area from the
                // left is included.
                const int x0 = std::clamp<int>(box.left - m_plot.left - 1, 0, std::max(length, 0));
                const int x1 = std::clamp<int>(box.right - m_plot.left, 0, std::max(length, 0));
                const LONGLONG span = static_cast<LONGLONG>(m_timeAxis.m_nHighest) - m_timeAxis.m_nLowest;
                if (x0 != x1 && length > 0 && span > 0)
                {
                    // Columns count from the start of the scale but samples from m_nBegin, so the
                    // distance between the two is taken off before dividing by the interval.
                    const LONGLONG startOffset =
                        static_cast<LONGLONG>(m_timeAxis.m_nBegin) - m_timeAxis.m_nLowest;
                    const LONGLONG t0 = static_cast<LONGLONG>(x0) * span / length - startOffset;
                    const LONGLONG t1 = static_cast<LONGLONG>(x1) * span / length - startOffset;
                    // One more sample on each side keeps the lines across the area's edges
                    // connected. With length 400, span 3600, no offset and interval 10, columns 99
                    // to 110 give times 891 and 990, so samples 88 to 100 and a count of 13,
                    // provided that many exist.
                    const LONGLONG first = std::max<LONGLONG>(t0 / m_nInterval - 1, 0);
                    const LONGLONG last = std::min<LONGLONG>(t1 / m_nInterval + 1, m_nCount - 1);
                    m_nDrawFirst = static_cast<int>(first);
                    m_nDrawCount = static_cast<int>(std::max<LONGLONG>(last - first + 1, 0));
                }
            }
            // A margin of two pixels keeps a redraw of the plot and its frame from also drawing
            // the axes; they take part only when the area really reaches into them.
            m_bDrawLeftAxes = box.left < m_plot.left - 2;
            m_bDrawRightAxes = box.right > m_plot.right + 2;
            m_bDrawTimeAxis = box.bottom > m_plot.bottom + 2;
        }
    }
    else if (!full && m_nDrawCount < 0)
        return;

    // The mask keeps the three colour bytes of the setting and clears the top byte, which a
    // COLORREF uses for other kinds of colour value.
    CSharePen gridPen(PS_SOLID, 1, s.m_crGrid & 0xFFFFFF);
    CPen* oldPen = dc->SelectObject(&gridPen);
    if (step == 0 && m_bSizeKnown)
    {
        // The background around the plot, then the plot: no pixel is filled twice.
        const COLORREF background = s.m_crBackground & 0xFFFFFF;
        const RECT around[4] = {{0, 0, m_nClientWidth, m_plot.top},
                                {0, m_plot.bottom, m_nClientWidth, m_nClientHeight},
                                {0, m_plot.top, m_plot.left, m_plot.bottom},
                                {m_plot.right, m_plot.top, m_nClientWidth, m_plot.bottom}};
        for (const RECT& r : around)
            if (r.left < r.right && r.top < r.bottom)
                dc->FillSolidRect(&r, background);
        dc->SetBkMode(TRANSPARENT);
        dc->FillSolidRect(&m_plot, s.m_crPlot & 0xFFFFFF);
        if (!m_bBare)
        {
            // Even axes stand left of the plot and odd ones right, as Layout places them, so the
            // parity of k tells which flag applies.
            for (int k = 0; k < AxisCount(); ++k)
                if ((k % 2 == 0 && m_bDrawLeftAxes) || (k % 2 == 1 && m_bDrawRightAxes))
                    m_axes[k]->Draw(dc, nullptr);
            if (m_bDrawTimeAxis)
                m_timeAxis.Draw(dc, nullptr);
            // Drawing the axes may leave another pen in the DC, so the grid pen is selected again
            // before the grid lines.
            dc->SelectObject(&gridPen);
            // Horizontal grid lines follow the divisions of the selected axis only; with nothing
            // selected there are none. The loops leave out the first and last division, so 5
            // divisions give 4 lines.
            const CYAxis* selected =
                m_nSelected >= 0 && m_nSelected < m_nRows ? GetRowAxis(m_nSelected) : nullptr;
            if (selected && selected->m_nDivisions > 1)
                for (int i = 1; i < selected->m_nDivisions; ++i)
                {
                    const int y = selected->GetDivisionPos(i);
                    dc->MoveTo(m_plot.left, y);
                    dc->LineTo(m_plot.right, y);
                }
            if ((m_timeAxis.m_nOptions & CXAxis::kGrid) && m_timeAxis.m_nDivisions > 1)
                for (int i = 1; i < m_timeAxis.m_nDivisions; ++i)
                {
                    const int x = m_timeAxis.GetDivisionPos(i);
                    dc->MoveTo(x, m_plot.bottom);
                    dc->LineTo(x, m_plot.top);
                }
            const POINT frame[5] = {{m_plot.left, m_plot.top},
                                    {m_plot.left, m_plot.bottom},
                                    {m_plot.right, m_plot.bottom},
                                    {m_plot.right, m_plot.top},
                                    {m_plot.left, m_plot.top}};
            dc->Polyline(frame, 5);
        }
    }

    // The narrower clip region holds only for limit lines and curves. RestoreDC brings back the
    // caller's region, which in a limited pass still confines the cursor line to the dirty area.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&m_plot);
    // Limit lines need one scale that holds for all curves, so they appear only with the common
    // axis and are placed by axis 0.
    if (step == 0 && m_bLimitsKnown && s.m_nCommonAxis && m_axes[0] && !m_bBare)
    {
        const CYAxis& axis = *m_axes[0];
        const double range = static_cast<double>(axis.m_fLowest) - axis.m_fHighest;
        if (range != 0.0)
        {
            CPen outer(PS_DOT, 1, m_pLimits->m_crOuter & 0xFFFFFF);
            CPen inner(PS_DOT, 1, m_pLimits->m_crInner & 0xFFFFFF);
            for (int k = 0; k < 4; ++k)
            {
                if (!(m_limitState[k] & kLimitKnown) || !(m_limitState[k] & kLimitShown))
                    continue;
                // The range is negative for an upright scale, which makes offsets count downward
                // from the top. With highest 100, lowest 0 and length 200, the value 75 gives
                // 50.0005 and so 50 pixels. The small factor keeps a quotient just below a whole
                // number from being cut to one pixel less.
                const double offset = std::trunc((m_limitValue[k] - static_cast<double>(axis.m_fHighest)) *
                                                 axis.m_nLength * 1.00001 / range);
                // Converting a non-finite or huge double to int is undefined, and a line that far
                // away would not be visible anyway.
                if (!std::isfinite(offset) || std::fabs(offset) > 1e6)
                    continue;
                const int y = m_plot.top + static_cast<int>(offset);
                dc->SelectObject(k == 0 || k == 3 ? &outer : &inner);
                dc->MoveTo(m_plot.left, y);
                dc->LineTo(m_plot.right, y);
            }
            // The two dotted pens are destroyed at the end of this block, so neither may still be
            // selected then.
            dc->SelectObject(&gridPen);
        }
    }
    if (step < m_nRows && m_bPlotTakesPart)
    {
        const int first = full ? 0 : m_nDrawFirst;
        // The end is exclusive. It counts samples from the oldest one; m_nStartIndex is passed
        // along because the slots are used as a ring.
        const int end = full ? m_nCount : m_nDrawFirst + m_nDrawCount;
        m_timeAxis.DrawCurve(dc, GetRowAxis(step), first, m_nStartIndex, end, m_nInterval,
                             s.m_curveColours[step] & 0xFFFFFF, &m_plot, &m_values[step], &m_valid[step],
                             m_nDensity, CXAxis::kStyleLine, FALSE);
    }
    dc->RestoreDC(saved);
    // The cursor inverts what lies beneath it, so it comes after the last curve. Drawn earlier, it
    // would be overpainted in places, and the next inversion would leave marks instead of removing
    // it.
    if (step == m_nRows - 1 && m_bCursorShown && !m_bBare && m_bPlotTakesPart)
        DrawCursor(dc);
    dc->SelectObject(oldPen);
}

// R2_NOT inverts the screen whatever the pen colour, so a second call at the same m_nCursorPixel
// removes the line. Whoever changes that pixel must therefore call this before and after the
// change.
void CGraphWnd::DrawCursor(CDC* dc)
{
    if (!dc || m_nCount <= 0)
        return;
    const int oldRop = dc->SetROP2(R2_NOT);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    const int x = m_plot.left + m_nCursorPixel;
    const int top = m_plot.top;
    const int bottom = m_plot.bottom;
    // Dashes of 6 every 8 pixels, aligned to the bottom: drawn twice they leave no trace.
    for (int end = top + (bottom - top) % 8; end <= bottom; end += 8)
    {
        const int start = std::max(end - 6, top);
        if (end <= start)
            continue;
        dc->MoveTo(x, start);
        dc->LineTo(x, end);
    }
    dc->SelectObject(oldPen);
    dc->SetROP2(R2_COPYPEN);
    (void)oldRop;
}

// Windows may ask for any part of the window, but every pass is a full one; the clip region of
// CPaintDC limits what reaches the screen.
void CGraphWnd::OnPaint()
{
    CPaintDC dc(this);
    for (int k = 0; k < std::max(m_nRows, 1); ++k)
        Draw(&dc, TRUE, k);
}

// Returning TRUE tells Windows that the background is done. White stands in until settings are
// present.
BOOL CGraphWnd::OnEraseBkgnd(CDC* dc)
{
    RECT box{};
    dc->GetClipBox(&box);
    dc->FillSolidRect(&box, m_pSettings ? m_pSettings->m_crBackground & 0xFFFFFF : RGB(255, 255, 255));
    return TRUE;
}

// ---- Layout

void CGraphWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout(type, cx, cy);
    if (cx > 0 && cy > 0 && m_hWnd)
    {
        // The new layout must be stored before the repaint is requested, since Draw works only
        // from the rectangles and scales that Layout leaves behind.
        RestartHostGraphPhase();
        Invalidate(TRUE);
    }
}

// Without a positive size or settings the previous layout stays in force. Otherwise the time axis
// is measured first, because its top edge and its sides determine where the value axes and the
// plot go.
void CGraphWnd::Layout(UINT type, int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !m_pSettings)
        return;
    m_nClientWidth = cx;
    m_nClientHeight = cy;
    m_bSizeKnown = TRUE;
    const int axes = AxisCount();
    if (type == SIZE_MINIMIZED)
    {
        // Bare: the curves over the whole client area.
        m_bBare = TRUE;
        // The axes get empty rectangles but keep their full length, so CalcScale still provides
        // the scales that the curves need.
        m_timeAxis.m_rect = RECT{0, cy, cx, cy};
        m_timeAxis.CalcScale();
        for (int k = 0; k < axes; ++k)
        {
            m_axes[k]->m_rect = RECT{0, 0, 0, cy};
            m_axes[k]->CalcScale();
        }
        m_plot = RECT{0, 0, cx, cy};
        m_bCursorShown = FALSE;
    }
    else
    {
        m_bBare = FALSE;
        // A memory DC is enough for measuring text, so the layout does not need a window DC.
        CDC measure;
        measure.CreateCompatibleDC(nullptr);
        SIZE timeMin{};
        int endMargin = 0;
        m_timeAxis.CalcLabelSize(&measure, &timeMin, nullptr, &endMargin);
        m_timeAxis.m_nEndMargin = endMargin;
        // With a height of 300 and labels 15 high the time axis runs from 280 to 295, leaving 5
        // pixels below it.
        const int timeTop = std::max(cy - 5 - timeMin.cy, 0);
        m_timeAxis.m_rect =
            RECT{m_nLeftMargin, timeTop, std::max(cx - m_nRightMargin, m_nLeftMargin + 1), cy - 5};
        m_timeAxis.CalcScale();
        RECT placed[kMaxCurves] = {};
        for (int k = 0; k < axes; ++k)
        {
            SIZE labels{};
            int half = 0;
            m_axes[k]->CalcLabelSize(&measure, &labels, nullptr, &half);
            // Axis 0 starts at the left edge and axis 1 right of the time axis; each further one
            // goes beside the axis two places before it. That is why the loop must run upward:
            // placed[k - 2] has to be filled already.
            int x = 5;
            if (k == 1)
                x = m_timeAxis.m_rect.right + 5;
            else if (k >= 2)
                x = placed[k - 2].right + 5;
            // The axis ends where the time axis begins: the plot sits above the time labels.
            placed[k] = RECT{x, 5 + half, x + labels.cx, std::max(timeTop, 6 + half)};
            m_axes[k]->m_rect = placed[k];
            m_axes[k]->CalcScale();
        }
        // The plot takes its height from the first value axis and its width from the time axis, so
        // curves and scales line up. Without value axes it reaches from 5 down to the time labels.
        const RECT& first = axes > 0 ? placed[0] : RECT{0, 5, 0, timeTop};
        m_plot = RECT{m_timeAxis.m_rect.left, first.top, m_timeAxis.m_rect.right, first.bottom};
        m_bCursorShown = TRUE;
    }
    // The density: how many samples share a pixel column.
    const LONGLONG period = static_cast<LONGLONG>(m_timeAxis.m_nEnd) - m_timeAxis.m_nBegin;
    const LONGLONG scaleSpan = static_cast<LONGLONG>(m_timeAxis.m_nHighest) - m_timeAxis.m_nLowest;
    // Only the columns that the period itself covers count, not the whole scale. With length 400,
    // scale span 4000 and period 3000 that is 300 columns: 899 slots give 3 per column and density
    // 1, 1199 slots give 4 and density 2.
    const LONGLONG columns =
        scaleSpan > 0 ? static_cast<LONGLONG>(m_timeAxis.m_nLength) * period / scaleSpan : 0;
    const LONGLONG perColumn = columns > 0 ? (m_nSlots + 1) / columns : 0;
    m_nDensity = perColumn == 0 ? 0 : (perColumn <= 3 ? 1 : 2);
    m_timeAxis.m_nSampleWidth = m_nSlots > 0 ? static_cast<int>(perColumn / m_nSlots + 1) : 1;
    // The sample under the cursor stays the same on a resize; only its pixel is worked out again
    // on the new scale.
    m_nCursorPixel = m_timeAxis.TimeToPixel(std::max(m_nCursorIndex, 0), m_nInterval);
}

// ---- Mouse

void CGraphWnd::InvertCursor()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    DrawCursor(&dc);
}

// Widens m_dirty by the extents that are still waiting and redraws that area over the full height
// of the plot. Step 0 of Draw empties the pending range, but only if the clip box covers it;
// otherwise it stays for a later pass.
void CGraphWnd::FlushPending()
{
    if (!HasPendingExtents() || !m_hWnd)
        return;
    m_dirty.left = std::min<int>(m_dirty.left, m_nPendingLeft);
    m_dirty.right = std::max<int>(m_dirty.right, m_nPendingRight);
    m_dirty.top = std::min<int>(m_dirty.top, m_plot.top);
    m_dirty.bottom = std::max<int>(m_dirty.bottom, m_plot.bottom + 1);
    CClientDC dc(this);
    dc.IntersectClipRect(&m_dirty);
    for (int k = 0; k < m_nRows; ++k)
        Draw(&dc, FALSE, k);
}

// The order of the tests matters: a graph that is not live takes in no samples, while a live one
// does so even without a window, and only the drawing is skipped.
void CGraphWnd::ProcessQueueNow()
{
    if (!IsLive() || !UpdateSamples() || !m_hWnd)
        return;
    CClientDC dc(this);
    dc.IntersectClipRect(&m_dirty);
    for (int k = 0; k < m_nRows; ++k)
        Draw(&dc, FALSE, k);
    if (CListCtrl* list = ValueList())
        FillValueColumn(list);
}

CListCtrl* CGraphWnd::ValueList() const
{
    return m_pFrame ? m_pFrame->GetValueListCtrl() : nullptr;
}

void CGraphWnd::MoveCursorTo(int x)
{
    // The pixel goes to a sample and back again, so the line snaps to a sample instead of standing
    // between two. A negative index becomes 0, and the clamp keeps the line within the plot.
    const int index = m_timeAxis.PixelToSample(x - m_plot.left, static_cast<int>(m_nInterval), m_nCount - 1);
    m_nCursorIndex = std::max(index, 0);
    m_nCursorPixel = std::clamp(m_timeAxis.TimeToPixel(m_nCursorIndex, m_nInterval), 0,
                                static_cast<int>(m_plot.right - m_plot.left));
    m_bCursorFollows = FALSE;
}

// Outside the plot a click toggles an axis selection or the time grid. Inside, it starts a drag
// that OnMouseMove continues and OnLButtonUp ends.
void CGraphWnd::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    if (!GetMainFrameState().CanUseTrendGraphs() || !m_pSettings)
        return;
    if (!ContainsPoint(m_plot, point) || m_bBare)
    {
        BOOL hit = FALSE;
        for (int k = 0; k < AxisCount() && !hit; ++k)
            if (ContainsPoint(m_axes[k]->m_rect, point))
            {
                // A second click on the selected axis sets -1, which means no selection and
                // removes the horizontal grid lines.
                m_nSelected = m_nSelected == k ? -1 : k;
                hit = TRUE;
            }
        if (!hit && ContainsPoint(m_timeAxis.m_rect, point))
        {
            m_timeAxis.m_nOptions ^= CXAxis::kGrid;
            hit = TRUE;
        }
        if (hit && m_hWnd)
            Invalidate(FALSE);
        return;
    }
    // Waiting samples are drawn before the hold begins, so the picture is up to date while the
    // user reads values from it.
    FlushPending();
    RestartHostGraphPhase();
    BeginHold();
    // This must be set before OnMouseMove is called, which otherwise only picks the pointer shape.
    // The saved position must also be taken first, because that call already moves the cursor.
    m_bCaptured = TRUE;
    m_nSavedPixel = m_nCursorPixel;
    m_nSavedIndex = m_nCursorIndex;
    m_bSavedFollows = m_bCursorFollows;
    OnMouseMove(0, point);
    if (m_hWnd)
        SetCapture();
}

void CGraphWnd::OnMouseMove(UINT /*flags*/, CPoint point)
{
    const BOOL allowed = GetMainFrameState().CanUseTrendGraphs();
    if (!allowed || !m_pSettings)
        return;
    if (!m_bCaptured)
    {
        ::SetCursor(::LoadCursor(nullptr, ContainsPoint(m_plot, point) ? IDC_SIZEWE : IDC_ARROW));
        return;
    }
    // Five pixels of tolerance around the plot keep a slightly unsteady drag from ending the hold.
    const BOOL near = point.x >= m_plot.left - 5 && point.x <= m_plot.right + 5 &&
                      point.y >= m_plot.top - 5 && point.y <= m_plot.bottom + 5;
    if (!near)
    {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        if (m_bHeld)
        {
            // Leaving the plot undoes the move: the line is erased at its present pixel, the saved
            // position is put back, and the line is drawn there. Only then does the queue run, so
            // that its redraw finds screen and members in agreement. The capture stays, so the
            // drag can resume.
            InvertCursor();
            m_nCursorIndex = m_nSavedIndex;
            m_nCursorPixel = m_nSavedPixel;
            m_bCursorFollows = m_bSavedFollows;
            if (CListCtrl* list = ValueList())
                FillValueColumn(list);
            InvertCursor();
            EndHold();
            ProcessQueueNow();
            RestartHostGraphPhase();
        }
        return;
    }
    if (!m_bHeld)
    {
        // The mouse came back: what arrived meanwhile goes to the screen first.
        FlushPending();
        // Samples that came in while the mouse was away may have moved the cursor, so the position
        // to return to is saved anew.
        m_nSavedPixel = m_nCursorPixel;
        m_nSavedIndex = m_nCursorIndex;
        m_bSavedFollows = m_bCursorFollows;
        RestartHostGraphPhase();
        BeginHold();
    }
    // The old line must be removed before MoveCursorTo changes m_nCursorPixel, or it would stay on
    // the screen.
    InvertCursor();
    MoveCursorTo(point.x);
    if (CListCtrl* list = ValueList())
        FillValueColumn(list);
    InvertCursor();
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
}

void CGraphWnd::OnLButtonUp(UINT /*flags*/, CPoint /*point*/)
{
    if (!GetMainFrameState().CanUseTrendGraphs())
        return;
    if (m_bCaptured && m_bHeld)
    {
        // Letting go on the newest sample makes the cursor follow new samples again, undoing what
        // MoveCursorTo switched off.
        if (m_nCount <= 0 || m_nCursorIndex == m_nCount - 1)
            m_bCursorFollows = TRUE;
        EndHold();
        ProcessQueueNow();
        RestartHostGraphPhase();
    }
    // Cleared even without a hold, as when the button is released outside the plot, where
    // OnMouseMove has already ended it.
    m_bCaptured = FALSE;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

BOOL CGraphWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Over the client area the mouse move handler chooses the shape.
    if (hitTest == HTCLIENT)
        return FALSE;
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

LRESULT CGraphWnd::OnCommandHelp(WPARAM, LPARAM lParam)
{
    // A context passed with the message takes precedence; zero selects the help topic of this
    // window.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(lParam ? static_cast<DWORD_PTR>(lParam) : kHelpContext, HELP_CONTEXT);
    return TRUE;
}

// ---- The value column

void CGraphWnd::FillValueColumn(CListCtrl* list)
{
    if (!list || !list->m_hWnd || !m_pSettings)
        return;
    const int cursor = std::max(m_nCursorIndex, 0);
    for (int row = 0; row < m_nRows; ++row)
    {
        CString text;
        if (m_nSlots > 0)
        {
            // The cursor counts from the oldest sample, while the arrays are a ring: start 95 and
            // cursor 10 in 100 slots give slot 5. The test above also keeps the remainder from
            // dividing by zero.
            const int slot = (m_nStartIndex + cursor) % m_nSlots;
            if (!m_valid[row][slot])
                text = "- - -";
            else if (row < m_nCurves && m_curves[row] && m_curves[row]->IsText())
                text = "STRING";
            else
                text.Format("%.7g", static_cast<double>(GetSlotValue(row, slot)));
        }
        list->SetItemText(row, 3, text);
    }
    const DWORD t = m_timeAxis.m_nBegin + static_cast<DWORD>(cursor) * m_nInterval;
    const CLocaleTime time(static_cast<LONGLONG>(t));
    CString header;
    const BOOL live = IsLive();
    // The date is left out only when the graph is live and its scale spans at most 86400 seconds,
    // one day.
    if (!(live && m_timeAxis.m_nHighest - m_timeAxis.m_nLowest <= 86400))
        header = (live ? time.FormatDayMonth() : time.FormatShortDate()) + " ";
    if (m_nInterval % 3600 == 0)
        header += time.FormatTime(FALSE, FALSE, FALSE, TRUE);
    else
        header += time.FormatTime(TRUE, m_nInterval < 60 || m_nInterval % 60 != 0, FALSE, TRUE);
    LVCOLUMN column{};
    // The mask limits the change to the caption, so the width of the column stays as the user left
    // it.
    column.mask = LVCF_TEXT;
    column.pszText = const_cast<LPSTR>(header.GetString());
    list->SetColumn(3, &column);
}
