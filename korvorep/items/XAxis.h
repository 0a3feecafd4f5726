// CXAxis: the time axis of a trend graph: the times it must show, divided by one of 31 round
// steps (a second to 500 days), labels of the time of day, the hour or the date turned upright
// below the ticks, and the drawing of a curve along it (a polyline, or one vertical line per
// pixel column where many samples fall on one pixel). Stored inside the graph as an object of
// the report's archive.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CDC;
class CKisRect;
class CYAxis;

class CXAxis : public CObject
{
    DECLARE_SERIAL(CXAxis)
public:
    CXAxis();
    CXAxis(const CXAxis&) = default;
    CXAxis& operator=(const CXAxis&) = default;
    ~CXAxis() override;

    void Serialize(CArchive& ar) override;

    void CalcScale();
    void Draw(CDC* dc, int tickLength, int labelOffset, int divisor);
    // (character height, character width) of the turned label font as the layout needs them
    // along the axis, the digitized aspect applied; 13 x 7 without a font.
    SIZE GetLabelCharSize(CDC* dc, BOOL useIndex);
    // The label of a tick time by the step.
    CString LabelOf(DWORD time) const;
    // One curve: `count` samples `period` seconds apart from the start time, validity 1 for a
    // value and 0 for a gap, drawn into the plot rectangle (already divided by the zoom divisor,
    // which divides the axes' lengths too) in the drawing mode.
    void DrawCurve(CDC* dc, const CYAxis& valueAxis, int count, DWORD period, COLORREF colour,
                   const RECT& plot, const float* values, const BYTE* validity, int penWidth,
                   int divisor) const;

    CKisRect* m_pOwner = nullptr;
    RECT m_rect{0, 0, 0, 0};
    LONG m_nDivisions = 0;
    LONG m_nLength = 1;
    DWORD m_firstTick = 0;
    DWORD m_lastTick = 1;
    DWORD m_step = 0;
    DWORD m_start = 90000;
    DWORD m_end = 100000;
    LOGFONT m_logFont{};
    COLORREF m_colour = 0;
    LONG m_spare1 = 1;
    LONG m_spare2 = 1;
    LONG m_fontIndex = -1;
    LONG m_labelSpacing = 40;
    // 0 polyline, 1 and 2 pixel columns; the graph's layout chooses it.
    LONG m_drawingMode = 0;
    LONG m_labelHalfHeight = 0;
    LONG m_labelLength = 8;

    // The candidate steps in seconds, from a second to 500 days.
    static const DWORD kSteps[31];
};
