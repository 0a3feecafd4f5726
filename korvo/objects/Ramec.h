// CRamec, the frame: the outline of its rectangle or of the ellipse inscribed in it, with a
// plain pen (any width, solid or dashed) or in one of three raised or sunken looks. Static and
// never filled.
#pragma once

#include "korvo/objects/KisRect.h"

class CRamec : public CKisRect
{
    DECLARE_SERIAL(CRamec)
public:
    static constexpr int kTypeId = 2006;
    // The width byte: the line width and the transparent bit (the gaps of a dashed outline
    // show what lies below).
    static constexpr BYTE kWidthMask = 0x7F;
    static constexpr BYTE kTransparent = 0x80;
    // The style byte: the pen style, the look and the round bit.
    static constexpr BYTE kPenStyleMask = 0x0F;
    static constexpr BYTE kLookMask = 0x30;
    static constexpr int kLookShift = 4;
    static constexpr BYTE kRound = 0x40;
    enum Look
    {
        kLookPlain = 0,
        kLookSunken = 1,
        kLookRaised = 2,
        kLookTwoColour = 3,
    };
    // The widths the dialog accepts.
    static constexpr int kMaxLineWidth = 30;

    // A black, one-pixel, solid rectangle outline with a transparent background.
    CRamec();
    CRamec(const CRamec& other) = default;
    ~CRamec() override;

    // After the base fields: the line colour with the width byte in the top byte, the
    // background colour with the style byte.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    // Static: no variables to bind, nothing to refresh.
    BOOL IsDynamic() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    int GetLineWidth() const { return m_nWidth & kWidthMask; }
    int GetPenStyle() const { return m_nStyle & kPenStyleMask; }
    int GetLook() const { return (m_nStyle & kLookMask) >> kLookShift; }

    COLORREF m_crLine = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    BYTE m_nWidth = kTransparent | 1;
    BYTE m_nStyle = 0;
};
