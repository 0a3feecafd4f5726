// CXAxisCtrl: the subgroup axis of the control chart: numbered by slot (slot 0 at 1), divided
// into round steps, drawn with turned number labels below its ticks, and the drawing of one
// series of the chart along it (a line, or one vertical line per pixel column where several
// slots fall on one pixel). Stored inside the chart as an object of the report's archive.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/ui/Gdi.h"

class CDC;
class CKisRect;
class CYAxis;

class CXAxisCtrl : public CObject
{
    DECLARE_SERIAL(CXAxisCtrl)
public:
    CXAxisCtrl();
    CXAxisCtrl(const CXAxisCtrl&) = default;
    CXAxisCtrl& operator=(const CXAxisCtrl&) = default;
    ~CXAxisCtrl() override;

    void Serialize(CArchive& ar) override;

    // Every field but the owner, the label half height and the curve mode.
    void CopyFrom(const CXAxisCtrl& other);
    // The divisions from the rectangle, the label spacing and the range to show.
    void CalcScale();
    // Ticks, turned labels (none without a font) and the line; coordinates divided by the zoom
    // divisor.
    void Draw(CDC* dc, int tickLength, int labelOffset, int divisor) const;
    // Slots 0 to count - 1 of a series (validity 1 for a complete subgroup) in the plot
    // rectangle (already divided by the zoom divisor, which divides the axes' lengths too), in
    // the curve mode.
    void DrawCurve(CDC* dc, const CYAxis& valueAxis, int count, COLORREF colour, const RECT& plot,
                   const float* values, const BYTE* validity, int lineWidth, int divisor = 1) const;

    CKisRect* m_pOwner = nullptr;
    RECT m_rect{0, 0, 0, 0};
    LONG m_nDivisions = 0;
    LONG m_nLength = 0;
    float m_scaleLow = 0.0f;
    float m_scaleHigh = 0.0f;
    float m_step = 0.0f;
    float m_minimum = 1.0f;
    float m_maximum = 25.0f;
    LONG m_spare1 = 0;
    LONG m_spare2 = 0;
    LONG m_threeStep = 0;
    LONG m_spareFlag = 1;
    LOGFONT m_logFont{};
    COLORREF m_colour = 0;
    LONG m_fontIndex = -1;
    LONG m_labelSpacing = 40;
    LONG m_labelHalfHeight = 0;
    LONG m_labelDigits = 3;
    // 0 line, 1 and 2 pixel columns; the chart's layout chooses it.
    LONG m_curveMode = 0;
};
