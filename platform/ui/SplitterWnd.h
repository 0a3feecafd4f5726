// CSplitterWnd: a static splitter of one column and up to 16 rows. The panes are its children
// with the ids IdFromRowCol gives; it lays them out row by row (every row but the last at its
// ideal height, the last taking the rest, earlier rows giving way down to their minimum so that
// the last keeps its own) and lets the user drag the bars between the rows with the mouse.
#pragma once

#include "platform/ui/StandardIds.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CSplitterWnd : public CWnd
{
public:
    static constexpr int kMaxRows = 16;
    // Height of the bar between two rows, in pixels.
    static constexpr int kBarHeight = 4;

    CSplitterWnd() = default;

    // Only one column is supported: any other column count, or rows outside 1 to 16, fail.
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return m_rows.empty() ? 0 : 1; }
    int IdFromRowCol(int row, int col) const;
    CWnd* GetPane(int row, int col) const;

    // The height a row takes when there is room for it, and the least it gives way to.
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    // The row's current height (as laid out) and its minimum.
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;

    // Places the panes and bars in the client area.
    virtual void RecalcLayout();

    // The row above the bar at the client point, or -1 when the point is on no bar.
    int HitTestBar(CPoint point) const;

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* wnd);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    struct Row
    {
        int ideal = 0;
        int minimum = 0;
        int current = 0;
    };

    void ComputeHeights(int total);
    void DragBarTo(int y);
    int RowTop(int row) const;

    std::vector<Row> m_rows;
    int m_nTrackBar = -1;  // the row above the bar being dragged
    int m_nGrabOffset = 0; // where on the bar the drag took hold
};
