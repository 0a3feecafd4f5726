// CXAxis: the time axis of the trend graphs. It divides a range of calendar seconds into steps
// of a fixed table (1 s to 500 days), measures and draws its labels along the top edge of its
// rectangle, maps samples to pixels and back, and draws the sample series of a trend, since
// every mapping a series needs lives in the two axes.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CDC;
class CYAxis;

class CXAxis : public CObject
{
    DECLARE_SERIAL(CXAxis)
public:
    static constexpr BYTE kOwnerOption0 = 0x01;
    static constexpr BYTE kGrid = 0x02;
    static constexpr int kStepCount = 31;
    static const DWORD kSteps[kStepCount];

    // Curve styles and densities.
    static constexpr int kStyleLine = 0;
    static constexpr int kStyleSteps = 1;
    static constexpr int kStyleRoundMarkers = 2;
    static constexpr int kStyleSquareMarkers = 3;
    // Validity byte of a sample: a value is present; present values the steps without fill and
    // the markers leave out.
    static constexpr BYTE kSamplePresent = 0x01;
    static constexpr BYTE kSampleLeftOut = 0x06;

    CXAxis();

    // Everything but the end label margin; of the options only bits 0 and 1.
    void CopyFrom(const CXAxis& other);
    // Colour with the options in the top byte, then the font id (an inline font when 0xFFFF).
    void Serialize(CArchive& ar) override;

    // The character cell along the axis: average width and height of the axis font, swapped
    // for vertical labels; 7 x 13 without a font.
    void GetCharCell(SIZE* cell, CDC* dc) const;
    // Sets the label spacing; margin is how far the end labels may reach past their ticks.
    void CalcLabelSize(CDC* dc, SIZE* minSize, SIZE* fullSize, int* margin);
    void CalcScale();
    int GetDivisionPos(int i) const;
    // Pixel offset from the left edge of sample n of a series that starts at the range begin.
    int TimeToPixel(int n, unsigned interval) const;
    // The sample under a pixel offset, at most lastIndex.
    int PixelToSample(int x, int interval, int lastIndex) const;
    void Draw(CDC* dc, const POINT* origin);
    // Draws samples first … end − 1 of a ring whose oldest sample sits at ringStart; the values
    // are the bit patterns of 32-bit floats. With holdInside a value on either end of the value
    // range is drawn on the plot's second or last but two row, inside a frame on its edges.
    void DrawCurve(CDC* dc, const CYAxis* valueAxis, int first, int ringStart, int end, unsigned interval,
                   COLORREF colour, const RECT* plot, const CDWordArray* values, const CByteArray* validity,
                   int density, int style, BOOL fill, BOOL holdInside = FALSE) const;

    // The label of a tick time by the division step: the time of day to the second below a
    // minute's step, to the minute below an hour's, the hour below a day's, the day and month
    // from a day's step on and, over a range of more than a day, at every midnight.
    CString LabelText(DWORD time) const;
    // Whether the axis font writes upwards.
    BOOL HasVerticalLabels() const;

    CObject* m_pOwner = nullptr;
    RECT m_rect = {0, 0, 0, 0};
    int m_nDivisions = 0;
    int m_nLength = 1;
    DWORD m_nLowest = 0;
    DWORD m_nHighest = 1;
    DWORD m_nStep = 0;
    DWORD m_nBegin = 90000;
    DWORD m_nEnd = 100000;
    COLORREF m_color = 0xFF00FF;
    WORD m_nFont = 0;
    int m_nSpacing = 40;
    int m_nEndMargin = 0;
    int m_nSampleWidth = 1;
    BYTE m_nOptions = kOwnerOption0 | kGrid;
};
