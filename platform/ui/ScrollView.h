// CScrollView: a view of a document larger than the window, with the window's own scroll
// bars: the total size in a mapping mode's logical units, the page and line steps, the
// scroll position (kept in device units by the scroll bars), and the drawing context moved
// by the position (OnPrepareDC).
#pragma once

#include "platform/ui/View.h"

// SetScaleToFitSize's mode: the whole document is scaled into the window, without bars.
constexpr int MM_SCALETOFIT = -1;

class CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)
public:
    // Page and line steps that ask for the defaults: a tenth of the total for a page, a
    // tenth of the page for a line.
    static const SIZE sizeDefault;

    CScrollView() = default;
    ~CScrollView() override = default;

    // total, page and line are in the mapping mode's logical units.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                        const SIZE& line = sizeDefault);
    void SetScaleToFitSize(SIZE total);
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    // Scrolls to a logical point (the top left corner of what is shown).
    void ScrollToPosition(POINT point);
    void CenterOnPoint(CPoint center);
    void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
    CSize GetTotalSize() const { return m_totalLog; }
    // Fills the part of the window outside the document with the brush.
    void FillOutsideRect(CDC* dc, CBrush* brush);
    // Makes the parent frame as large as the document (up to the screen).
    void ResizeParentToFit(BOOL shrinkOnly = TRUE);

    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

    // ---- Scrolling ----
    // A scroll bar action (low byte horizontal code, high byte vertical code, 0xFF: none).
    virtual BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);

    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    void OnVScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

    int m_nMapMode = 0;
    CSize m_totalLog{0, 0};
    CSize m_totalDev{0, 0};
    CSize m_pageDev{0, 0};
    CSize m_lineDev{0, 0};
    BOOL m_bCenter = FALSE;
    BOOL m_bInsideUpdate = FALSE;

protected:
    // Shows or hides the bars and sets their ranges for the client size now.
    void UpdateBars();
    // The client size without bars, and the bars' sizes.
    BOOL GetTrueClientSize(CSize& size, CSize& sizeSb);
    void ScrollToDevicePosition(POINT point);
    // The largest scroll position of a bar.
    int ScrollLimit(int bar) const;

    DECLARE_MESSAGE_MAP()
};
