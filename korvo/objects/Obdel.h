// CObdel, the rectangle: a filled rectangle, rounded rectangle or ellipse, solid or hatched,
// opaque or see-through, with an outline or a sunken or raised three-dimensional border.
// Static.
#pragma once

#include "korvo/objects/KisRect.h"

class CObdel : public CKisRect
{
    DECLARE_SERIAL(CObdel)
public:
    static constexpr int kTypeId = 2002;
    // Shape flags: the border (0 none, 1 sunken, 2 raised), see-through, outline, rounded
    // corners, ellipse.
    static constexpr BYTE kBorderMask = 0x03;
    static constexpr BYTE kBorderSunken = 1;
    static constexpr BYTE kBorderRaised = 2;
    static constexpr BYTE kSeeThrough = 0x04;
    static constexpr BYTE kOutline = 0x08;
    static constexpr BYTE kRounded = 0x10;
    static constexpr BYTE kEllipse = 0x20;
    // The fill pattern: 0 to 5 the hatch styles, 255 solid.
    static constexpr WORD kSolid = 255;
    static constexpr int kLastHatch = 5;

    // An outlined see-through rectangle with a white solid fill.
    CObdel();
    CObdel(const CObdel& other) = default;
    ~CObdel() override;

    // After the base fields: the line colour with the shape flags in the top byte, the fill
    // colour with the fill pattern's low byte. Files before the solid fill had its own colour
    // take it from the line colour (light grey with a border).
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    int GetBorder() const { return m_nFlags & kBorderMask; }
    // A border drawn in three dimensions needs the outline bit as well.
    bool IsThreeDimensional() const { return (m_nFlags & kOutline) && GetBorder() != 0; }
    bool IsSolid() const { return m_nPattern > kLastHatch; }

    COLORREF m_crLine = 0;
    COLORREF m_crFill = 0xFFFFFF;
    BYTE m_nFlags = kSeeThrough | kOutline;
    WORD m_nPattern = kSolid;
};
