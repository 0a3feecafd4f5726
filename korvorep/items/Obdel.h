// CObdel: the rectangle, a static item filled with a solid colour or a hatch, optionally with
// rounded corners and a one-pixel outline in the same colour. A transparent solid rectangle
// darkens what lies below (the colour ANDed in); a transparent hatch leaves its gaps unpainted.
#pragma once

#include "korvorep/core/KisRect.h"

class CObdel : public CKisRect
{
    DECLARE_SERIAL(CObdel)
public:
    CObdel();
    CObdel(const CObdel& other);
    CObdel& operator=(const CObdel&) = delete;
    ~CObdel() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return FALSE; }
    COLORREF GetTextColor() const override { return m_colour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int) const override { return m_transparent != 0; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    WORD GetGroupMode() const override { return m_groupMode; }

    static constexpr int kTypeId = 2005;
    // The hatch of a solid fill; 0..5 are the hatch styles.
    static constexpr WORD kSolid = 255;

    COLORREF m_colour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LONG m_outline = 1;
    LONG m_rounded = 0;
    WORD m_hatch = kSolid;
    WORD m_groupMode = 0;
};
