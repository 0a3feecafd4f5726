// CRamec: the frame, a static item that outlines its rectangle with a pen of a width, style and
// colour; the gaps of a styled thin pen show a background colour unless transparent. The wide
// pen stays inside the item.
#pragma once

#include "korvorep/core/KisRect.h"

class CRamec : public CKisRect
{
    DECLARE_SERIAL(CRamec)
public:
    CRamec();
    CRamec(const CRamec& other);
    CRamec& operator=(const CRamec&) = delete;
    ~CRamec() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return FALSE; }
    COLORREF GetTextColor() const override { return m_lineColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int) const override { return m_transparent != 0; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    WORD GetGroupMode() const override { return m_groupMode; }

    // The pen width drawn at the divisor and the rectangle its middle runs along.
    int DrawnWidth(int divisor, RECT& outline) const;

    static constexpr int kTypeId = 2004;
    static constexpr int kMaxWidth = 30;

    COLORREF m_lineColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 1;
    WORD m_width = 1;
    WORD m_style = 0;
    WORD m_groupMode = 0;
};
