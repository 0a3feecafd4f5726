// The scales: rows of tick marks without numbers, placed beside bars and graphs. A number of
// major intervals, each divided into equal minor steps; long marks at the major divisions and
// shorter ones between them, hanging from one edge, standing on the other or centred, on an
// optional background with an optional frame. CMarkScaleH (2012) runs along the width,
// CMarkScaleV (2013) up the height; both keep the same data and stored form.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"

class CMarkScale : public CKisRect
{
    DECLARE_DYNAMIC(CMarkScale)
public:
    // Flags: bits 0-1 the alignment of the marks, then the options.
    static constexpr BYTE kAlignMask = 0x03;
    static constexpr BYTE kAlignCentred = 0x00;
    // From the top (horizontal) or the left (vertical) edge.
    static constexpr BYTE kAlignFirst = 0x01;
    // To the bottom or the right edge.
    static constexpr BYTE kAlignSecond = 0x02;
    static constexpr BYTE kTransparent = 0x04;
    static constexpr BYTE kFrame = 0x08;
    static constexpr BYTE kDefaultFlags = 0x0B;
    // What the stored form keeps of each count.
    static constexpr int kMaxStoredCount = 255;

    ~CMarkScale() override;

    // After the base fields: the line colour with the major count's low byte in the top byte,
    // the background colour with the minor count's low byte, the flags.
    void Serialize(CArchive& ar) override;
    // Every field of another scale (its marks too), then the base fields.
    void CopyFrom(const CKisRect* other) override;
    // Background unless transparent, the marks in the line colour, the frame.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    BOOL IsDynamic() override;
    BOOL NeedsRecalcMetrics() const override;

    // The settings, both units and the marks of another scale.
    void CopySettings(const CMarkScale& other);
    int GetMarkCount() const { return m_markStartX.GetSize(); }
    // Mark i's start and end in screen coordinates.
    POINT GetMarkStart(int i) const;
    POINT GetMarkEnd(int i) const;

    COLORREF m_crLine = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    LONG m_nMajor = 5;
    LONG m_nMinor = 4;
    // Pixels per hundredth of the length and per tenth of the breadth.
    float m_fUnitAlong = 0;
    float m_fUnitAcross = 0;
    CWordArray m_markStartX;
    CWordArray m_markStartY;
    CWordArray m_markEndX;
    CWordArray m_markEndY;
    BYTE m_nFlags = kDefaultFlags;

protected:
    CMarkScale() = default;
    CMarkScale(const CMarkScale& other);

    // Empties the mark lists and makes them anew: `vertical` runs the marks up the height.
    void BuildMarks(bool vertical);
};

class CMarkScaleH : public CMarkScale
{
    DECLARE_SERIAL(CMarkScaleH)
public:
    static constexpr int kTypeId = 2012;
    // 100 x 10.
    CMarkScaleH();
    CMarkScaleH(const CMarkScaleH& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void RecalcMetrics() override;
};

class CMarkScaleV : public CMarkScale
{
    DECLARE_SERIAL(CMarkScaleV)
public:
    static constexpr int kTypeId = 2013;
    // 10 x 100.
    CMarkScaleV();
    CMarkScaleV(const CMarkScaleV& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // As the horizontal scale with the axes exchanged; mark 0 lies on the bottom edge.
    void RecalcMetrics() override;
};
