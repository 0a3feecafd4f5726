// The static splitter: row layout, the bars' painting and their dragging with the mouse.
#include "platform/ui/SplitterWnd.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Stacks panes in one column, with a horizontal bar between neighbours that the mouse can drag.
// SetRowInfo and dragging change a row's ideal height; RecalcLayout then derives the current
// heights from the ideals, moves the panes and repaints the bars. Painting, hit testing and
// dragging read those current heights, so they are right only after a layout. m_nTrackBar holds
// the dragged bar's row, or -1 when no drag is on.
BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    // Just one column is accepted, and a splitter that already has a window is refused, so its
    // rows are not overwritten.
    if (!parent || rows < 1 || rows > kMaxRows || cols != 1 || m_hWnd)
        return FALSE;
    // The rows are in place before the window is made, so a size message during creation finds
    // them.
    m_rows.assign(static_cast<std::size_t>(rows), Row{});
    RECT client{};
    parent->GetClientRect(&client);
    if (!CreateEx(0, nullptr, "", style | WS_CHILD, client, parent, id))
    {
        // Emptied again so that a failed creation leaves the row count as it is without a window.
        m_rows.clear();
        return FALSE;
    }
    return TRUE;
}

// Panes are found by this child id alone, so a pane must be created with it: row 2, column 0 gives
// AFX_IDW_PANE_FIRST + 32.
int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    return AFX_IDW_PANE_FIRST + row * 16 + col;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (!m_hWnd || row < 0 || row >= GetRowCount() || col != 0)
        return nullptr;
    return GetDlgItem(IdFromRowCol(row, col));
}

// Stores the wishes only; nothing moves until the next RecalcLayout. Negative heights become 0.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= GetRowCount())
        return;
    Row& r = m_rows[static_cast<std::size_t>(row)];
    r.minimum = std::max(cyMin, 0);
    r.ideal = std::max(cyIdeal, 0);
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = 0;
    cyMin = 0;
    if (row < 0 || row >= GetRowCount())
        return;
    cyCur = m_rows[static_cast<std::size_t>(row)].current;
    cyMin = m_rows[static_cast<std::size_t>(row)].minimum;
}

// Shares out the height left after the bars. With 100 to share, ideals 60 and 50, minimums 20 each
// and a last minimum of 30, the second row gives 30 and the first gives 10, which makes 50, 20 and
// 30. The ideals stay untouched, so the rows grow back when the window does.
void CSplitterWnd::ComputeHeights(int total)
{
    const int count = GetRowCount();
    int space = std::max(total - (count - 1) * kBarHeight, 0);
    int used = 0;
    for (int i = 0; i + 1 < count; ++i)
    {
        m_rows[static_cast<std::size_t>(i)].current = m_rows[static_cast<std::size_t>(i)].ideal;
        used += m_rows[static_cast<std::size_t>(i)].ideal;
    }
    // The last row keeps its minimum as long as the rows above can give way.
    const int lastMin = m_rows.back().minimum;
    for (int i = count - 2; i >= 0 && space - used < lastMin; --i)
    {
        Row& r = m_rows[static_cast<std::size_t>(i)];
        // The inner min covers a row whose ideal is already below its minimum: it gives 0 rather
        // than a negative amount.
        const int give = std::min(r.current - std::min(r.minimum, r.current), lastMin - (space - used));
        r.current -= give;
        used -= give;
    }
    // Too small for the minimums: the rows from the top take what there is.
    for (int i = 0; i + 1 < count; ++i)
    {
        Row& r = m_rows[static_cast<std::size_t>(i)];
        r.current = std::min(r.current, space);
        space -= r.current;
    }
    // The last row takes the remainder, so the heights add up to the shared space exactly.
    m_rows.back().current = space;
}

int CSplitterWnd::RowTop(int row) const
{
    int top = 0;
    for (int i = 0; i < row; ++i)
        top += m_rows[static_cast<std::size_t>(i)].current + kBarHeight;
    return top;
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || m_rows.empty())
        return;
    RECT client{};
    GetClientRect(&client);
    ComputeHeights(client.bottom - client.top);
    for (int row = 0; row < GetRowCount(); ++row)
    {
        // A row without a pane is skipped but still takes up its height.
        if (CWnd* pane = GetPane(row, 0))
            pane->MoveWindow(0, RowTop(row), client.right - client.left,
                             m_rows[static_cast<std::size_t>(row)].current);
    }
    Invalidate(FALSE);
}

// Bar number n lies directly under row n, so the last row has none. The top edge counts as a hit
// and the bottom edge does not.
int CSplitterWnd::HitTestBar(CPoint point) const
{
    if (!m_hWnd)
        return -1;
    for (int row = 0; row + 1 < GetRowCount(); ++row)
    {
        const int top = RowTop(row) + m_rows[static_cast<std::size_t>(row)].current;
        if (point.y >= top && point.y < top + kBarHeight)
            return row;
    }
    return -1;
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimized window has no useful client size, so the layout from before is kept.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    for (int row = 0; row + 1 < GetRowCount(); ++row)
    {
        const int top = RowTop(row) + m_rows[static_cast<std::size_t>(row)].current;
        const RECT bar{client.left, top, client.right, top + kBarHeight};
        dc.FillSolidRect(&bar, GetSysColor(COLOR_BTNFACE));
    }
}

void CSplitterWnd::OnLButtonDown(UINT flags, CPoint point)
{
    const int bar = HitTestBar(point);
    if (bar < 0)
    {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    m_nTrackBar = bar;
    // Remembers how far below the bar's top the mouse took hold, so the bar does not jump on the
    // first move.
    m_nGrabOffset = point.y - (RowTop(bar) + m_rows[static_cast<std::size_t>(bar)].current);
    // With the capture, moves keep arriving here while the mouse is over a pane or outside the
    // window.
    SetCapture();
}

// Turns the mouse position into an ideal height for the row above the bar. With that row's top at
// 0 and a grab offset of 2, y = 122 asks for 120, subject to the limits below.
void CSplitterWnd::DragBarTo(int y)
{
    const int bar = m_nTrackBar;
    RECT client{};
    GetClientRect(&client);
    // The rows below the bar keep at least their minimums; the row above keeps its own, which
    // wins when there is no room for both.
    int below = 0;
    for (int i = bar + 1; i < GetRowCount(); ++i)
        below += m_rows[static_cast<std::size_t>(i)].minimum + kBarHeight;
    const int top = RowTop(bar);
    const int highest = client.bottom - below - top;
    Row& row = m_rows[static_cast<std::size_t>(bar)];
    // The max is applied last, which is what lets the upper row's minimum win.
    row.ideal = std::max(std::min(y - m_nGrabOffset - top, highest), row.minimum);
    RecalcLayout();
}

void CSplitterWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_nTrackBar >= 0 && GetCapture() == this)
        DragBarTo(point.y);
    else
        CWnd::OnMouseMove(flags, point);
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_nTrackBar < 0)
    {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    if (GetCapture() == this)
        DragBarTo(point.y);
    // Cleared before the release, so the capture change that follows finds no drag in progress.
    m_nTrackBar = -1;
    ::ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd* wnd)
{
    // Another window took the mouse: the bar stays where the drag last put it.
    if (wnd != this)
        m_nTrackBar = -1;
    CWnd::OnCaptureChanged(wnd);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Messages that come from a pane go on to the base class, so the bar's cursor is not forced on
    // them.
    if (wnd == this && hitTest == HTCLIENT)
    {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // The message carries no position, so the screen position is fetched and converted to the
        // client coordinates that HitTestBar expects.
        ScreenToClient(&cursor);
        if (m_nTrackBar >= 0 || HitTestBar(CPoint(cursor.x, cursor.y)) >= 0)
        {
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
