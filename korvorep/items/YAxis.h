// CYAxis: the value axis of a trend graph (and of the control chart): the range it must show,
// divided into round steps (mantissas 5, 2, 1 or 5, 3, 2, 1), the labels scaled by a power of
// ten shown as "[e]", its ticks and line on the right edge of its rectangle. Stored inside the
// graph as an object of the report's archive.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CDC;
class CKisRect;

class CYAxis : public CObject
{
    DECLARE_SERIAL(CYAxis)
public:
    CYAxis();
    CYAxis(const CYAxis&) = default;
    CYAxis& operator=(const CYAxis&) = default;
    ~CYAxis() override;

    void Serialize(CArchive& ar) override;

    // Divides the axis from its rectangle, label spacing and range.
    void CalcScale();
    // The range an evaluation found for the axis to show.
    void SetRange(float low, float high);
    // The range the axis divides: an evaluation's once it set one, else the range the user set,
    // else the default.
    float ShownLow() const;
    float ShownHigh() const;
    // Ticks, labels, exponent label and line; coordinates divided by the zoom divisor.
    void Draw(CDC* dc, int tickLength, int labelOffset, int divisor);
    // (average character width, height) of the label font on dc: with useIndex the axis's font
    // number, else the document font of its description; 7 x 13 without a font.
    SIZE GetLabelCharSize(CDC* dc, BOOL useIndex);
    // The label spacing from the character height, and the two corners and half height the
    // control chart lays out with.
    void CalcLabelSize(CDC* dc, POINT& a, POINT& b, LONG& halfHeight, LONG x, BOOL useIndex);
    // The y of division i.
    LONG GetDivisionPos(int division, int divisor) const;
    // The label of division i, counted from the top tick down.
    CString LabelText(int division) const;

    CKisRect* m_pOwner = nullptr;
    RECT m_rect{0, 0, 0, 0};
    LONG m_nDivisions = 0;
    LONG m_nLength = 0;
    float m_scaleLow = 0.0f;
    float m_scaleHigh = 0.0f;
    float m_step = 0.0f;
    float m_rangeLow = 111.0f;
    float m_rangeHigh = 760.0f;
    // An evaluation set the range (not stored: a loaded axis waits for its next evaluation).
    LONG m_rangeEvaluated = 0;
    // Equal limits: the range is automatic.
    float m_fixedLow = 0.0f;
    float m_fixedHigh = 0.0f;
    float m_scaleFactor = 1.0f;
    LONG m_threeStep = 0;
    LONG m_engineering = 1;
    LONG m_spare = 1;
    LOGFONT m_logFont{};
    COLORREF m_colour = 0;
    LONG m_fontIndex = -1;
    LONG m_labelSpacing = 40;
    LONG m_decimalsReduction = 0;
    LONG m_exponent = 0;
};
