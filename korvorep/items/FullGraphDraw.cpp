// The trend graph's layout (the axes and the plot area inside the item, for the screen and for
// the printer) and its drawing: backgrounds, axes, grid, frames and the curves.
#include "korvorep/items/FullGraph.h"

#include "korvorep/items/ItemText.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indices into the margin arrays, each named after its unscaled value: m15 is index 2, where
// kMargins holds 15.
enum Margin
{
    m5 = 0,
    m10 = 1,
    m15 = 2,
    m50 = 3
};
constexpr LONG kMargins[4] = {5, 10, 15, 50};
} // namespace

// The character sizes are measured on a memory DC compatible with the screen. If that DC can't be
// created, the default sizes go into Layout instead.
void CFullGraph::RecalcMetrics()
{
    // The screen's layout is drawn with the screen's margins, not with those a printer or
    // another resolution's layout left behind.
    std::copy(std::begin(kMargins), std::end(kMargins), std::begin(m_marginX));
    std::copy(std::begin(kMargins), std::end(kMargins), std::begin(m_marginY));
    CDC measure;
    SIZE valueChars{7, 13};
    SIZE timeChars{13, 7};
    if (measure.CreateCompatibleDC(nullptr))
    {
        valueChars = m_pYAxis->GetLabelCharSize(&measure, FALSE);
        timeChars = m_pXAxis->GetLabelCharSize(&measure, FALSE);
        measure.DeleteDC();
    }
    Layout(valueChars, timeChars, m_marginX, m_marginY, m_marginX[m15], m_marginY[m15]);
}

void CFullGraph::ScaleRect(float sx, float sy)
{
    // The base class scales m_rect first, because Layout works from the scaled rectangle.
    CKisRect::ScaleRect(sx, sy);
    for (int i = 0; i < 4; ++i)
    {
        // Adding 0.5 before truncating rounds a positive margin to the nearest unit: at a factor
        // of 1.5, 5 becomes 8 and 15 becomes 23. Starting from kMargins keeps the rounding of
        // repeated calls from adding up.
        m_marginX[i] = static_cast<LONG>(std::trunc(sx * kMargins[i] + 0.5f));
        m_marginY[i] = static_cast<LONG>(std::trunc(sy * kMargins[i] + 0.5f));
    }
    // Without a printer to measure on, the labels take the default character sizes.
    SIZE valueChars{7, 13};
    SIZE timeChars{13, 7};
    if (CDC* printer = m_printerDC ? CDC::FromHandle(m_printerDC) : nullptr)
    {
        valueChars = m_pYAxis->GetLabelCharSize(printer, TRUE);
        timeChars = m_pXAxis->GetLabelCharSize(printer, TRUE);
    }
    Layout(valueChars, timeChars, m_marginX, m_marginY, m_marginX[m15], m_marginY[m15]);
}

// Reserves a strip on the left for value labels and one at the bottom for time labels, tests
// whether both axes fit, then places them and takes the plot from their edges. m_rect and the time
// axis's m_labelLength must be set beforehand.
void CFullGraph::Layout(SIZE valueChars, SIZE timeChars, const LONG mx[4], const LONG my[4],
                        LONG labelMarginX, LONG labelMarginY)
{
    const RECT& r = m_rect;
    const LONG w = valueChars.cx;
    const LONG h = valueChars.cy;
    // The time label sizes are used crosswise: cx counts along the axis and cy is the room each
    // character takes in the strip's height. Hence the default is {13, 7} here and {7, 13} for
    // values.
    const LONG hT = timeChars.cx;
    const LONG wT = timeChars.cy;
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    CYAxis& valueAxis = *m_pYAxis;
    CXAxis& timeAxis = *m_pXAxis;

    // Twice the label height, raised to the next multiple of ten: 13 gives 30, while 15 gives 40
    // because an exact multiple also moves up.
    valueAxis.m_labelSpacing = ((2 * h) / 10 + 1) * 10;
    // Room for 6.6 characters plus the margin: at a width of 7 and a margin of 15 this is 46 + 15
    // = 61.
    const LONG labelWidth = labelMarginX + static_cast<LONG>(std::trunc(6.6 * w));
    timeAxis.m_labelSpacing = ((2 * hT) / 10 + 1) * 10;
    const LONG labelHeight = labelMarginY + static_cast<LONG>(std::trunc(timeAxis.m_labelLength * wT * 1.1));
    timeAxis.m_labelHalfHeight = hT / 2;

    // With h = 13 and a spacing of 30, the value axis needs 75 + 13 = 88 units of height besides
    // the time labels and a margin.
    m_yAxisFits = (5 * valueAxis.m_labelSpacing) / 2 + h <= height - labelHeight - my[m15] &&
                          labelWidth <= width - mx[m50]
                      ? 1
                      : 0;
    m_xAxisFits =
        hT + 2 * timeAxis.m_labelSpacing <= width - labelWidth - mx[m15] && labelHeight <= height - my[m50]
            ? 1
            : 0;
    // The axis rectangles, the plot and the drawing mode keep their earlier values here, so they
    // may be used only while both flags are set. Draw tests them for this reason.
    if (!m_yAxisFits || !m_xAxisFits)
        return;
    valueAxis.m_rect = RECT{r.left + mx[m5], r.top + h / 2 + my[m5], r.left + labelWidth + mx[m5],
                            r.bottom - my[m10] - labelHeight};
    valueAxis.CalcScale();
    timeAxis.m_rect = RECT{r.left + mx[m10] + labelWidth, r.bottom - labelHeight - my[m5],
                           r.right - hT / 2 - mx[m5], r.bottom - my[m5]};
    timeAxis.CalcScale();
    // The plot takes its sides from the time axis and its top and bottom from the value axis, so
    // grid lines computed from the axes land inside it.
    m_plot = RECT{timeAxis.m_rect.left, valueAxis.m_rect.top, timeAxis.m_rect.right, valueAxis.m_rect.bottom};
    ChooseDrawingMode();
}

void CFullGraph::ChooseDrawingMode()
{
    CXAxis& timeAxis = *m_pXAxis;
    const unsigned long long tickSpan = timeAxis.m_lastTick - timeAxis.m_firstTick;
    // The pixels the time range covers. Multiplying before dividing keeps the fraction: a range of
    // 3600 on a 400 pixel axis with a tick span of 4800 gives 300.
    const unsigned long long pixels =
        tickSpan == 0 ? 0
                      : static_cast<unsigned long long>(timeAxis.m_end - timeAxis.m_start) *
                            static_cast<unsigned long long>(
                                std::max<LONG>(timeAxis.m_rect.right - timeAxis.m_rect.left, 0)) /
                            tickSpan;
    // A time axis without a pixel span draws its few samples as a polyline.
    if (pixels == 0)
    {
        timeAxis.m_drawingMode = 0;
        return;
    }
    std::size_t longest = 0;
    for (const auto& validity : m_validity)
        longest = std::max(longest, validity.size());
    // The longest curve decides for all of them. At 300 pixels, 298 samples give 0 and mode 0, 899
    // give 3 and mode 1, and 1199 give 4 and mode 2.
    const unsigned long long perPixel = (longest + 1) / pixels;
    timeAxis.m_drawingMode = perPixel == 0 ? 0 : perPixel <= 3 ? 1 : 2;
}

void CFullGraph::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc)
        return;
    if (divisor < 1)
        divisor = 1;
    CPen framePen(PS_SOLID, 1, m_plotFrameColour);
    CPen gridPen(m_dottedGrid ? PS_DOT : PS_SOLID, 1, m_gridColour);
    CPen outlinePen(PS_SOLID, 1, m_outlineColour);
    // The DC's own pen is remembered only here; later selections return one of the local pens.
    CPen* oldPen = dc->SelectObject(&gridPen);
    const RECT area = DivideRect(m_rect, divisor);
    if (!m_transparent)
    {
        CBrush background(m_bkColour);
        dc->FillRect(&area, &background);
    }
    if (m_yAxisFits && m_xAxisFits)
    {
        const CYAxis& valueAxis = *m_pYAxis;
        const CXAxis& timeAxis = *m_pXAxis;
        m_pYAxis->Draw(dc, m_marginX[m10], m_marginX[m15], divisor);
        m_pXAxis->Draw(dc, m_marginY[m10], m_marginY[m15], divisor);
        const RECT plot = DivideRect(m_plot, divisor);
        if (!m_transparent)
        {
            CBrush plotBackground(m_plotBkColour);
            dc->FillRect(&plot, &plotBackground);
        }
        dc->SetBkMode(TRANSPARENT);
        if (m_grid)
        {
            dc->SelectObject(&gridPen);
            for (LONG i = 1; i < valueAxis.m_nDivisions; ++i)
            {
                const LONG y = ((valueAxis.m_nLength * i) / valueAxis.m_nDivisions) / divisor +
                               valueAxis.m_rect.top / divisor;
                dc->MoveTo(plot.left, y);
                dc->LineTo(plot.right, y);
            }
            for (LONG i = 1; i < timeAxis.m_nDivisions; ++i)
            {
                const LONG x = ((timeAxis.m_nLength * i) / timeAxis.m_nDivisions) / divisor +
                               timeAxis.m_rect.left / divisor;
                dc->MoveTo(x, plot.bottom);
                dc->LineTo(x, plot.top);
            }
        }
        if (m_plotFrame)
        {
            dc->SelectObject(&framePen);
            dc->MoveTo(plot.left, plot.top);
            dc->LineTo(plot.left, plot.bottom);
            dc->LineTo(plot.right, plot.bottom);
            dc->LineTo(plot.right, plot.top);
            dc->LineTo(plot.left, plot.top);
        }
        // Later curves are drawn over earlier ones. The validity, colour and width arrays need an
        // entry for every curve drawn.
        for (std::size_t c = 0; c < static_cast<std::size_t>(m_nCurves) && c < m_values.size(); ++c)
        {
            // The shorter array sets the count, so that DrawCurve is not given more samples than
            // either holds.
            const auto count = static_cast<int>(std::min(m_validity[c].size(), m_values[c].size()));
            timeAxis.DrawCurve(dc, valueAxis, count, m_period, m_curveColours[c], plot, m_values[c].data(),
                               m_validity[c].data(), m_penWidths[c], divisor);
        }
    }
    if (m_outline)
    {
        dc->SelectObject(&outlinePen);
        DrawRectFrame(dc, &area);
    }
    // The local pens are destroyed on return, so none of them may still be selected then.
    dc->SelectObject(oldPen);
}
