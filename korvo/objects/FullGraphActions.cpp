// The operator's mouse on the trend graph at run time: the cursor dragged through the samples,
// the selected curve switched on the value axis, the scale toggled above it, and the five
// buttons of the tool strip paging through history (the middle one opens the run-time dialog).
#include "korvo/objects/FullGraph.h"

#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/MyArrays.h"

#include "platform/base/Rect.h"

#include <algorithm>
#include <climits>

namespace
{
// All four edges count as inside, and grow widens the rectangle by that many pixels on each side:
// with grow 5 a left edge at 100 accepts x from 95.
BOOL Within(const RECT& r, int x, int y, int grow = 0)
{
    return x >= r.left - grow && x <= r.right + grow && y >= r.top - grow && y <= r.bottom + grow;
}

// Edges that merely touch do not count as overlap, so columns 94..107 and 107..120 stay separate.
BOOL Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
} // namespace

// The result is an offset from the plot's left edge, measured with the selected curve's own
// period. A negative index, as an empty ring gives, is taken as sample 0.
int CFullGraph::CursorPixel(int index) const
{
    if (m_periods.empty())
        return 0;
    return m_pXAxis->TimeToPixel(std::max(index, 0),
                                 static_cast<unsigned>(m_periods[static_cast<std::size_t>(m_selected)]));
}

// While the button is held the running operation decides the cursor, wherever the point is.
// Otherwise the zones are tested in the same order as in OnClick, so the cursor shown announces
// what a click will do.
int CFullGraph::GetCursorId(POINT point)
{
    const CYAxis& axis = *m_pYAxis;
    const BOOL fixed = (axis.m_nState & CYAxis::kStateOwner1) != 0;
    // Curve c has slot c + 1, so three names mean two curves, the fewest between which a switch
    // changes anything.
    const int slots = m_names.GetSize();
    if (m_runFlags & kPressed)
    {
        switch (m_operation)
        {
        case kOpCursor:
            return kCursorMove;
        case kOpSwitchCurve:
            return (m_viewOptions & kAllCurves) || slots < 3 ? -1 : kCursorSwitch;
        case kOpScale:
            // OnClick has already toggled the fixed bit by now, so the choice is the reverse of
            // the hovering one below. The cursor thus stays the same through the press: hovering
            // over an unfixed axis shows zoom in, and so does the press that fixes it.
            return fixed ? kCursorZoomIn : kCursorZoomOut;
        default:
            return m_operation >= kOpFirstButton && m_operation <= kOpLastButton ? kCursorHand : -1;
        }
    }
    const RECT& yRect = axis.m_rect;
    // The scale zone reaches from the object's top down to the axis. It shares the row y ==
    // yRect.top with the axis rectangle, and being tested first it wins there.
    if ((axis.m_nState & CYAxis::kStateOwner0) && point.x >= yRect.left && point.x <= yRect.right &&
        point.y >= m_rect.top && point.y <= yRect.top)
        return fixed ? kCursorZoomOut : kCursorZoomIn;
    if (!(m_viewOptions & kAllCurves) && Within(yRect, point.x, point.y))
        return slots >= 3 ? kCursorSwitch : -1;
    if (Within(m_plot, point.x, point.y))
        return kCursorMove;
    if ((m_viewOptions & kToolStrip) && (m_layoutFlags & kToolStripShown) &&
        Within(m_toolStrip, point.x, point.y))
        return kCursorHand;
    return -1;
}

void CFullGraph::OnClick(int x, int y)
{
    CYAxis& axis = *m_pYAxis;
    const RECT& yRect = axis.m_rect;
    if ((axis.m_nState & CYAxis::kStateOwner0) && x >= yRect.left && x <= yRect.right && y >= m_rect.top &&
        y <= yRect.top)
    {
        // The click toggles between the home range, held fixed, and a range fitted to the data.
        // Without buffers there is nothing to fit, so releasing the axis leaves its present range
        // standing.
        if (!(axis.m_nState & CYAxis::kStateOwner1))
        {
            axis.m_fMin = axis.m_fHomeMin;
            axis.m_fMax = axis.m_fHomeMax;
            axis.m_nState |= CYAxis::kStateOwner1;
        }
        else
        {
            axis.m_nState &= static_cast<BYTE>(~CYAxis::kStateOwner1);
            if (HasBuffers())
            {
                RebuildExtremes(FALSE);
                WidenByLimits();
            }
        }
        axis.CalcScale();
        // The strip covers the object's full width because a new scale moves the axis figures as
        // well as the curves. It therefore replaces a waiting strip instead of being merged with
        // it.
        m_stripLeft = m_rect.left;
        m_stripRight = m_rect.right;
        m_operation = kOpScale;
        m_runFlags |= kPressed | kStripRepaint;
        return;
    }
    if (!(m_viewOptions & kAllCurves) && Within(yRect, x, y))
    {
        if (m_names.GetSize() >= 2 && HasBuffers())
        {
            // The old pixel must be taken before m_selected changes, since CursorPixel reads the
            // selected curve's period.
            const int oldPixel = CursorPixel(m_cursorIndex);
            m_selected = (m_selected + 1) % GetCurveCount();
            SampleWidthForSelected();
            const auto s = static_cast<std::size_t>(m_selected);
            // This is -1 for an empty ring. The conversion below is given at least 0, and the
            // outer min then brings the index back to -1.
            const int newest = m_sampleCount[s] - 1;
            // A cursor that follows the newest sample jumps to the new curve's newest. Any other
            // keeps its place in time: curves may have different periods, so the same pixel can be
            // another index.
            if (m_runFlags & kFollowNewest)
                m_cursorIndex = newest;
            else
                m_cursorIndex =
                    std::min(m_pXAxis->PixelToSample(oldPixel, m_periods[s], std::max(newest, 0)), newest);
            m_cursorOffset = CursorPixel(m_cursorIndex);
            // The strip spans both cursor positions with 6 pixels to spare: plot left 50, old 100
            // and new 130 give 144..186. It is then united with a strip still waiting to be
            // painted.
            const LONG left = m_plot.left + std::min(oldPixel, m_cursorOffset) - 6;
            const LONG right = m_plot.left + std::max(oldPixel, m_cursorOffset) + 6;
            m_stripLeft = m_stripLeft == kNoStrip ? left : std::min(m_stripLeft, left);
            m_stripRight =
                m_stripRight == static_cast<LONG>(0x80000000u) ? right : std::max(m_stripRight, right);
            m_runFlags |= kStripRepaint;
        }
        m_operation = kOpSwitchCurve;
        m_runFlags |= kPressed;
        return;
    }
    if (Within(m_plot, x, y))
    {
        // Samples queued in an earlier drag are dropped. The second argument of SetSize is the
        // growth step, so the queues grow by a whole drag's allowance at a time.
        for (std::size_t c = 0; c < m_pendingValues.size(); ++c)
        {
            m_pendingValues[c]->RemoveAll();
            m_pendingValues[c]->SetSize(0, kMaxPending);
            m_pendingValidity[c]->RemoveAll();
            m_pendingValidity[c]->SetSize(0, kMaxPending);
        }
        m_pendingTimes.RemoveAll();
        m_pendingTimes.SetSize(0, kMaxPending);
        // MouseHit puts the cursor back here when the mouse leaves the plot during the drag.
        m_savedCursorIndex = m_cursorIndex;
        m_savedCursorOffset = m_cursorOffset;
        m_operation = kOpCursor;
        m_runFlags |= kPressed;
        return;
    }
    if ((m_viewOptions & kToolStrip) && (m_layoutFlags & kToolStripShown) && Within(m_toolStrip, x, y))
    {
        m_runFlags |= kPressed;
        const LONG left = m_toolStrip.left;
        // With the strip at 100, buttons 20 wide and the middle one 40, the operations change at x
        // = 120, 140, 180 and 200. The last button takes whatever remains, the strip's right edge
        // included.
        if (x < left + m_buttonWidth)
            m_operation = 4;
        else if (x < left + 2 * m_buttonWidth)
            m_operation = 5;
        else if (x < left + 2 * m_buttonWidth + m_middleButtonWidth)
            m_operation = 6;
        else if (x < left + 3 * m_buttonWidth + m_middleButtonWidth)
            m_operation = 7;
        else
            m_operation = 8;
        RequestRepaint();
    }
}

// Prepares the repaint rectangles for a cursor move: one column at the old place and one at the
// new, both clamped to the plot.
void CFullGraph::RepaintAroundCursor(int oldOffset, int newOffset)
{
    const int w = std::max(m_pXAxis->m_nSampleWidth, 6);
    auto column = [&](int offset) {
        return RECT{std::clamp<LONG>(m_plot.left + offset - w, m_plot.left, m_plot.right + 1), m_plot.top,
                    std::clamp<LONG>(m_plot.left + offset + w + 1, m_plot.left, m_plot.right + 1),
                    m_plot.bottom};
    };
    m_repaint = column(oldOffset);
    m_repaintClip = column(newOffset);
    // Overlapping columns become one and the second is emptied: with plot left 0 and w = 6,
    // offsets 100 and 104 give 94..107 and 98..111, merged to 94..111.
    if (Overlap(m_repaint, m_repaintClip))
    {
        m_repaint.left = std::min(m_repaint.left, m_repaintClip.left);
        m_repaint.right = std::max(m_repaint.right, m_repaintClip.right);
        m_repaintClip = RECT{0, 0, 0, 0};
    }
    // A waiting strip absorbs both columns. An emptied second column has left 0, which would drag
    // the strip's left edge to 0, so it is left out of the minimum.
    if (m_stripLeft != kNoStrip)
    {
        m_stripLeft =
            std::min<LONG>({m_stripLeft, m_repaint.left,
                            m_repaintClip.right > m_repaintClip.left ? m_repaintClip.left : m_repaint.left});
        m_stripRight = std::max<LONG>({m_stripRight, m_repaint.right, m_repaintClip.right});
        m_repaint.left = m_stripLeft;
        m_repaint.right = m_stripRight;
        m_repaintClip = RECT{0, 0, 0, 0};
    }
}

// The library manager's build has its own hit rule (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
BOOL CFullGraph::MouseHit(int x, int y)
{
    if (m_operation == kOpCursor)
    {
        if (!HasBuffers())
            return m_runFlags & kPressed ? TRUE : FALSE;
        if (Within(m_plot, x, y, 5))
        {
            // The mouse has come back after leaving the plot, which ended the press; the place to
            // return to is recorded anew.
            if (!(m_runFlags & kPressed))
            {
                m_savedCursorIndex = m_cursorIndex;
                m_savedCursorOffset = m_cursorOffset;
            }
            const auto s = static_cast<std::size_t>(m_selected);
            const int newest = std::max(m_sampleCount[s] - 1, 0);
            const int index = m_pXAxis->PixelToSample(x - m_plot.left, m_periods[s], newest);
            const int pixel = std::clamp<int>(CursorPixel(index), 0, m_plot.right - m_plot.left);
            // Movement within one sample needs no new cursor, but a waiting strip must still be
            // handed over for painting.
            if (pixel == m_cursorOffset && (m_runFlags & kPressed))
            {
                if (m_stripLeft != kNoStrip)
                {
                    m_repaint = RECT{m_stripLeft, m_plot.top, m_stripRight, m_plot.bottom};
                    m_repaintClip = RECT{0, 0, 0, 0};
                }
                else
                {
                    m_repaint = RECT{0, 0, 0, 0};
                    m_repaintClip = RECT{0, 0, 0, 0};
                }
                return TRUE;
            }
            m_runFlags |= kPressed;
            const int old = m_cursorOffset;
            m_cursorIndex = index;
            m_cursorOffset = pixel;
            RepaintAroundCursor(old, pixel);
            return TRUE;
        }
        // Leaving the plot by more than 5 pixels restores the cursor once and suspends the drag.
        // m_operation stays, so coming back resumes it, while a release outside changes nothing.
        if (m_runFlags & kPressed)
        {
            const int old = m_cursorOffset;
            m_cursorIndex = m_savedCursorIndex;
            m_cursorOffset = m_savedCursorOffset;
            m_runFlags &= static_cast<BYTE>(~kPressed);
            RepaintAroundCursor(old, m_cursorOffset);
        }
        return FALSE;
    }
    if (m_operation >= kOpFirstButton && m_operation <= kOpLastButton)
    {
        // The whole strip is tested, not the single button: sliding to a neighbour keeps the
        // operation chosen at the click.
        const BOOL over = Within(m_toolStrip, x, y, 5);
        const BOOL pressed = (m_runFlags & kPressed) != 0;
        if (over != pressed)
        {
            m_runFlags = static_cast<BYTE>(over ? (m_runFlags | kPressed) : (m_runFlags & ~kPressed));
            RequestRepaint();
        }
        return TRUE;
    }
    return (m_runFlags & kPressed) ? TRUE : FALSE;
}
#endif

// A window that ends before now is shown frozen; one that would reach now or beyond is moved back
// to end at now and runs live. With span 300 and now 10000, start 9600 stays frozen, while 9800
// becomes 9700, live.
void CFullGraph::MoveThroughHistory(LONG start)
{
    const LONGLONG now = m_pTimeSource ? m_pTimeSource->GetGraphTime() : 0;
    // A window before the calendar's start begins at its start.
    m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(start, 0));
    if (static_cast<LONGLONG>(m_historyStart) + m_span < now)
    {
        ShowHistoryAt(FALSE);
    }
    else
    {
        m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(now - m_span, 0));
        ShowHistoryAt(TRUE);
    }
}

void CFullGraph::OnRelease(int, int)
{
    const BOOL pressed = (m_runFlags & kPressed) != 0;
    const BYTE operation = m_operation;
    // Press and operation are cleared before the action runs, so the code it calls finds the graph
    // idle.
    m_runFlags &= static_cast<BYTE>(~kPressed);
    m_operation = kOpNone;
    // Signed 64-bit values let the subtractions below go negative and be clamped: begin 100 less
    // span 300 gives start 0 instead of wrapping round.
    const LONGLONG begin = m_pXAxis->m_nBegin;
    const LONGLONG span = m_span;
    switch (operation)
    {
    case kOpCursor:
        if (pressed && HasBuffers())
        {
            const int count = m_sampleCount[static_cast<std::size_t>(m_selected)];
            // Leaving the cursor on the newest sample, or on an empty ring, makes it follow new
            // samples; anywhere else it stops following.
            if (count == 0 || m_cursorIndex == count - 1)
                m_runFlags |= kFollowNewest;
            else
                m_runFlags &= static_cast<BYTE>(~kFollowNewest);
        }
        break;
    case 4:
        if (pressed)
        {
            m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(begin - span, 0));
            ShowHistoryAt(FALSE);
        }
        break;
    case 5:
        if (pressed)
        {
            m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(begin - span / 2, 0));
            ShowHistoryAt(FALSE);
        }
        break;
    case 6:
        if (pressed)
            RunTimeDialog();
        break;
    case 7:
    case 8:
        if (pressed)
        {
            // Without history copies there is no later window to page to, so the button is merely
            // redrawn as released. Otherwise 7 moves on by half a span and 8 by a whole one.
            if (!(m_runFlags & kHistoryCopies))
                RequestRepaint();
            else
                MoveThroughHistory(static_cast<LONG>(begin + (operation == 7 ? span / 2 : span)));
        }
        break;
    default:
        break;
    }
}
