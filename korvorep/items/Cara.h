// CCara: a straight line from one corner of its rectangle to the opposite one, with a pen
// colour, width and style. Its rectangle is the bounding box of its two end points widened on
// every side by the inset width / 2 + 1; the direction says which corners, moved inwards by the
// inset, the end points are. The layout editor moves and stretches it by its end points.
#pragma once

#include "korvorep/core/KisRect.h"

class CCara : public CKisRect
{
    DECLARE_SERIAL(CCara)
public:
    CCara();
    CCara(const CCara& other);
    CCara& operator=(const CCara&) = delete;
    ~CCara() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    // On the line within the inset (products in 64 bits: printer coordinates overflow 32).
    BOOL HitTest(int x, int y) const override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return FALSE; }
    COLORREF GetTextColor() const override { return m_lineColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int) const override { return m_transparent != 0; }
    BOOL IsLine() const override { return TRUE; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    // The end points of the design rectangle scaled, each coordinate rounded.
    void ScaleRect(float sx, float sy) override;
    WORD GetGroupMode() const override { return m_groupMode; }

    // The inset of the rectangle around the end points.
    int Inset() const { return m_width / 2 + 1; }
    void GetEndPoints(POINT& first, POINT& second) const;
    void GetDesignEndPoints(POINT& first, POINT& second) const;
    // The direction from the points' relative position and the rectangle from their bounding
    // box (the design rectangle is left).
    void SetEndPoints(const POINT& first, const POINT& second);
    void SetEndPointsAndDesign(const POINT& first, const POINT& second);
    // Width held to 1..30; the end points are kept, both rectangles rebuilt.
    void SetWidth(int width);

    // The direction of a line from `first` to `second`.
    static BYTE DirectionOf(const POINT& first, const POINT& second);

    static constexpr int kTypeId = 2001;
    static constexpr int kMaxWidth = 30;

    COLORREF m_lineColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    BYTE m_transparent = 1;
    BYTE m_width = 1;
    BYTE m_style = 0;
    BYTE m_direction = 0;
    WORD m_groupMode = 0;
};
