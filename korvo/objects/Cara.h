// CCara, the line object: one straight segment between two corners of its rectangle, which
// is the end points' bounding box grown by a margin of half the width plus one. The page
// editor selects and resizes it by its end points. Static.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Rect.h"

class CCara : public CKisRect
{
    DECLARE_SERIAL(CCara)
public:
    static constexpr int kTypeId = 2007;
    // The width byte: the width and the transparent bit (the gaps of a dashed line show what
    // lies below).
    static constexpr BYTE kWidthMask = 0x7F;
    static constexpr BYTE kTransparent = 0x80;
    // The style byte: the pen style and the direction (which corner the line starts from:
    // 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right; it ends at the opposite one).
    static constexpr BYTE kStyleMask = 0x3F;
    static constexpr int kDirectionShift = 6;
    // The widths the dialog accepts.
    static constexpr int kMaxLineWidth = 30;

    // A black one-pixel solid line with a transparent background, top-left to bottom-right.
    CCara();
    CCara(const CCara& other) = default;
    ~CCara() override;

    // After the base fields: the line colour with the width byte in the top byte, the
    // background colour with the style byte. Old files hold the two end points as the screen
    // rectangle.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    // A page point on the line, within the margin of the full width.
    BOOL HitTest(int x, int y) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    BOOL IsLine() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The end points laid out by the layout flags; the rectangle follows them, the design
    // rectangle stays.
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;

    int GetLineWidth() const { return m_nWidth & kWidthMask; }
    int GetPenStyle() const { return m_nStyle & kStyleMask; }
    int GetDirection() const { return m_nStyle >> kDirectionShift; }
    int GetMargin() const { return GetLineWidth() / 2 + 1; }
    // The end points inside the screen rectangle, each inset by the margin.
    void GetLineEnds(CPoint& start, CPoint& end) const;
    // The direction from the two points; both rectangles become their bounding box grown by
    // the margin.
    void SetLineEnds(const CPoint& start, const CPoint& end);

    COLORREF m_crLine = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    BYTE m_nWidth = kTransparent | 1;
    BYTE m_nStyle = 0;

private:
    void SetBoundingRect(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2);
};
