// The control chart's layout (the value axis, the subgroup axis and the plot area inside the
// item, for the screen and for the printer) and its drawing: backgrounds, axes, grid, frames,
// the centre line and control limits of its chart and the curve.
#include "korvorep/items/CtrlGraph.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/ItemText.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Divides the item into a band for the value labels at the left, a band for the subgroup labels
// along the bottom and the plot beside them, then paints into that division. RecalcMetrics starts
// this for the screen and ScaleRect for a printer or another resolution; both end in Layout, which
// stores the rectangles and whether the axes fit. Draw relies on these fields without measuring
// again, so a layout has to run before it and after a change of rectangle or fonts. Series and
// limits come from the item that Results() returns, colours and chart kind from this one.
enum Margin
{
    m5 = 0,
    m10 = 1,
    m15 = 2,
    m50 = 3
};
constexpr LONG kMargins[4] = {5, 10, 15, 50};

// (average character width, height) of a font of the document on dc; 7 x 13 without one.
SIZE CharSize(CDC* dc, int index)
{
    // These figures stand without a DC or font, and also when the metrics cannot be read, so
    // Layout gets a usable character size in those cases too.
    SIZE size{7, 13};
    CFont* font = index != -1 ? GetReportFont(index) : nullptr;
    if (!dc || !font)
        return size;
    CFont* old = dc->SelectObject(font);
    TEXTMETRIC metrics{};
    if (dc->GetTextMetrics(&metrics))
        size = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
    // The previous font goes back so that the report's font is not left selected when
    // RecalcMetrics deletes its DC.
    if (old)
        dc->SelectObject(old);
    return size;
}
} // namespace

void CCtrlGraph::RecalcMetrics()
{
    // The screen's layout is drawn with the screen's margins, not with those a printer or
    // another resolution's layout left behind.
    std::copy(std::begin(kMargins), std::end(kMargins), std::begin(m_marginX));
    std::copy(std::begin(kMargins), std::end(kMargins), std::begin(m_marginY));
    CDC measure;
    // A null argument gives a memory DC that matches the screen. If it cannot be made, Layout runs
    // with a null DC and the 7 x 13 size.
    const BOOL made = measure.CreateCompatibleDC(nullptr);
    CDC* dc = made ? &measure : nullptr;
    Layout(dc, CharSize(dc, AddReportFont(&m_pXAxis->m_logFont)), m_marginX, m_marginY, FALSE);
    if (made)
        measure.DeleteDC();
}

void CCtrlGraph::ScaleRect(float sx, float sy)
{
    CKisRect::ScaleRect(sx, sy);
    for (int i = 0; i < 4; ++i)
    {
        // Scaled from the constants, not from the current margins, so repeated scaling does not
        // add up. The 0.5 rounds to the nearest unit: 15 at 1.25 is 18.75 and becomes 19.
        m_marginX[i] = static_cast<LONG>(std::trunc(static_cast<float>(kMargins[i]) * sx + 0.5f));
        m_marginY[i] = static_cast<LONG>(std::trunc(static_cast<float>(kMargins[i]) * sy + 0.5f));
    }
    // Text is measured on the DC that SetPrinterDC stored, so it has to be set before scaling for
    // a printer.
    CDC* printer = m_printerDC ? CDC::FromHandle(m_printerDC) : nullptr;
    Layout(printer, CharSize(printer, m_pXAxis->m_fontIndex), m_marginX, m_marginY, TRUE);
}

void CCtrlGraph::Layout(CDC* dc, SIZE subgroupChars, const LONG mx[4], const LONG my[4], BOOL useIndex)
{
    const RECT& r = m_rect;
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    CYAxis& valueAxis = *m_pYAxis;
    CXAxisCtrl& subgroupAxis = *m_pXAxis;

    POINT a{};
    POINT b{};
    LONG halfHeight = 0;
    valueAxis.CalcLabelSize(dc, a, b, halfHeight, mx[m15], useIndex);
    const LONG valueWidth = b.x;
    const LONG valueHeight = b.y;

    const LONG w = subgroupChars.cx;
    const LONG h = subgroupChars.cy;
    // Twice the character height, taken up to the next multiple of 10: a height of 13 gives 10 *
    // (26 / 10 + 1) = 30, and 15 gives 40, as an exact multiple moves on too.
    subgroupAxis.m_labelSpacing = 10 * ((2 * h) / 10 + 1);
    subgroupAxis.m_labelHalfHeight = h / 2;
    // The labels run upwards, so their length sets the depth of the band, with a tenth to spare: 3
    // digits of width 7 and a margin of 15 give 15 + 23 = 38.
    const LONG band = my[m15] + static_cast<LONG>(std::trunc(1.1 * subgroupAxis.m_labelDigits * w));
    const LONG needed = h + 2 * subgroupAxis.m_labelSpacing;

    // Both axes have to fit. Otherwise the rectangles and the curve mode below keep their former
    // values, which is why Draw tests both flags before using them.
    m_yAxisFits = valueHeight <= height - band - my[m15] && valueWidth <= width - mx[m50] ? 1 : 0;
    m_xAxisFits = needed <= width - valueWidth - mx[m15] && band <= height - my[m50] ? 1 : 0;
    if (!m_yAxisFits || !m_xAxisFits)
        return;

    // A chart showing an earlier chart's results takes its ranges from them, for its own kind.
    const CCtrlGraph& results = Results();
    if (&results != this)
        SetAxisRanges(results);
    // Half a label's height stays free above for the topmost label. The margins of 10 against 5
    // leave a gap of 5 between each axis and the plot at scale 1.
    valueAxis.m_rect = RECT{r.left + mx[m5], r.top + halfHeight + my[m5], r.left + valueWidth + mx[m5],
                            r.bottom - my[m10] - band};
    valueAxis.CalcScale();
    // Half a character height stays free at the right because the turned labels are centred on
    // their divisions.
    subgroupAxis.m_rect =
        RECT{r.left + mx[m10] + valueWidth, r.bottom - band - my[m5], r.right - h / 2 - mx[m5], r.bottom - my[m5]};
    subgroupAxis.CalcScale();
    // Sides from the subgroup axis, top and bottom from the value axis: this keeps the curve and
    // the grid in line with both scales.
    m_plot = RECT{subgroupAxis.m_rect.left, valueAxis.m_rect.top, subgroupAxis.m_rect.right,
                  valueAxis.m_rect.bottom};

    // Several slots on one pixel column are drawn as columns.
    const float scale = subgroupAxis.m_scaleHigh - subgroupAxis.m_scaleLow;
    const float pixels = scale != 0 ? (subgroupAxis.m_maximum - subgroupAxis.m_minimum) *
                                          static_cast<float>(m_plot.right - m_plot.left) / scale
                                    : 0.0f;
    const long long p = std::isfinite(pixels) ? static_cast<long long>(std::trunc(pixels)) : 0;
    // Whole slots per pixel: on 400 pixels, 300 slots give 301 / 400 = 0 and mode 0, 1000 give 2
    // and mode 1, 2000 give 5 and mode 2.
    const long long perPixel = p > 0 ? static_cast<long long>(results.m_validity.size() + 1) / p : 0;
    subgroupAxis.m_curveMode = perPixel == 0 ? 0 : perPixel <= 3 ? 1 : 2;
}

void CCtrlGraph::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc)
        return;
    if (divisor < 1)
        divisor = 1;
    CPen framePen(PS_SOLID, 1, m_plotFrameColour);
    CPen gridPen(m_dottedGrid ? PS_DOT : PS_SOLID, 1, m_gridColour);
    CPen outlinePen(PS_SOLID, 1, m_outlineColour);
    // The DC's own pen is kept for the end: the pens here are locals, and GDI does not properly
    // delete one that is still selected.
    CPen* oldPen = dc->SelectObject(&gridPen);
    const RECT area = DivideRect(m_rect, divisor);
    if (!m_transparent)
    {
        CBrush background(m_bkColour);
        dc->FillRect(&area, &background);
    }
    const CCtrlGraph& results = Results();
    if (results.m_intervalEnded && !results.m_hasData)
    {
        // Limits of 0 and a value axis of the default range would look like a chart of data.
        RECT place = area;
        // Without a fitting layout m_plot does not belong to this rectangle, so the text takes the
        // whole item.
        if (m_yAxisFits && m_xAxisFits)
        {
            place = DivideRect(m_plot, divisor);
            if (!m_transparent)
            {
                CBrush plotBackground(m_plotBkColour);
                dc->FillRect(&place, &plotBackground);
            }
            if (m_plotFrame)
            {
                dc->SelectObject(&framePen);
                DrawRectFrame(dc, &place);
            }
        }
        DrawNoSubgroup(dc, place);
    }
    else if (m_yAxisFits && m_xAxisFits)
    {
        const CYAxis& valueAxis = *m_pYAxis;
        const CXAxisCtrl& subgroupAxis = *m_pXAxis;
        m_pYAxis->Draw(dc, m_marginX[m10], m_marginX[m15], divisor);
        m_pXAxis->Draw(dc, m_marginY[m10], m_marginY[m15], divisor);
        const RECT plot = DivideRect(m_plot, divisor);
        if (!m_transparent)
        {
            CBrush plotBackground(m_plotBkColour);
            dc->FillRect(&plot, &plotBackground);
        }
        // In opaque mode the gaps of the dotted pen would be filled with the DC's background
        // colour.
        dc->SetBkMode(TRANSPARENT);
        if (m_grid)
        {
            dc->SelectObject(&gridPen);
            for (LONG i = 1; i < valueAxis.m_nDivisions; ++i)
            {
                const LONG y = valueAxis.GetDivisionPos(i, divisor);
                dc->MoveTo(plot.left, y);
                dc->LineTo(plot.right, y);
            }
            for (LONG i = 1; i < subgroupAxis.m_nDivisions; ++i)
            {
                const LONG x = ((subgroupAxis.m_nLength * i) / subgroupAxis.m_nDivisions) / divisor +
                               subgroupAxis.m_rect.left / divisor;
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
        // Low minus high is negative for a rising scale, which turns values into distances down
        // from the top: with 0 to 100 over 200 pixels the factor is -2, and 75 lands at (75 - 100)
        // * -2 = 50.
        const float valueSpan = valueAxis.m_scaleLow - valueAxis.m_scaleHigh;
        // Without a complete subgroup there are no lines to draw: limits of 0 would mean nothing.
        if (results.m_slotCount != 0 && results.m_hasData && valueSpan != 0)
        {
            const std::vector<float>& series = m_outputKind == 0   ? results.m_means
                                               : m_outputKind == 1 ? results.m_ranges
                                                                   : results.m_deviations;
            float lines[3] = {};
            results.GetChartLines(m_outputKind, lines[0], lines[1], lines[2]);
            CPen linePen(PS_SOLID, 1, m_curveColour);
            dc->SelectObject(&linePen);
            const float factor = static_cast<float>(valueAxis.m_nLength / divisor) / valueSpan;
            for (const float v : lines)
            {
                // An offset that is not finite or is too large would not survive the cast to LONG,
                // so that line is left out.
                const float offset = std::trunc((v - valueAxis.m_scaleHigh) * factor);
                if (!std::isfinite(offset) || std::fabs(offset) > 1e9f)
                    continue;
                const LONG y = plot.top + static_cast<LONG>(offset);
                dc->MoveTo(plot.left, y);
                dc->LineTo(plot.right, y);
            }
            // linePen ends with this block and must not be the selected pen by then.
            dc->SelectObject(&gridPen);
            // The shortest of the three lengths, so that DrawCurve is not told of more slots than
            // the arrays hold.
            const auto count = static_cast<int>(std::min<std::size_t>(
                {static_cast<std::size_t>(results.m_slotCount), series.size(), results.m_validity.size()}));
            subgroupAxis.DrawCurve(dc, valueAxis, count, m_curveColour, plot, series.data(),
                                   results.m_validity.data(), m_lineWidth, divisor);
        }
    }
    if (m_outline)
    {
        dc->SelectObject(&outlinePen);
        DrawRectFrame(dc, &area);
    }
    dc->SelectObject(oldPen);
}

void CCtrlGraph::DrawNoSubgroup(CDC* dc, const RECT& place) const
{
    CString text;
    text.LoadString(IDS_REP_CHART_NO_SUBGROUP);
    // The chart's text font, else its value axis's: a chart item holds both.
    const int font =
        m_textFontIndex != -1 ? static_cast<int>(m_textFontIndex) : static_cast<int>(m_pYAxis->m_fontIndex);
    DrawItemText(dc, place, text, font, DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER | DT_VCENTER,
                 m_textColour, m_plotBkColour, TRUE);
}
