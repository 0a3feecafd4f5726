// The trend graph's layout (axes, plot, tool strip, time box, legend) and its painting, with
// the number format of the legend and the text of the time box.
#include "korvo/objects/FullGraph.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/MyArrays.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// Layout rectangles stay in object coordinates; painting shifts a copy by the origin, so the
// members never pick up a drawing position.
RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The frame of a legend line or the time box by the frame style.
void DrawBoxFrame(CDC* dc, const RECT& r, int style, CPen* boxPen)
{
    // Only style 1 uses the box pen. Styles 2 and 3 bring their own colours, and 0 or an unknown
    // style draws nothing.
    if (style == 1)
    {
        CPen* old = dc->SelectObject(boxPen);
        DrawRectFrame(dc, &r);
        dc->SelectObject(old);
    }
    else if (style == 2)
    {
        Draw3dFrame(dc, &r, 0x808080, 0xFFFFFF);
    }
    else if (style == 3)
    {
        DrawRaisedButtonFrame(dc, &r);
    }
}

// Chevrons of a tool button: count triangles pointing left (dir -1) or right (dir 1), each as
// high as (button width - 7) / 2, the first 4 pixels from the edge they point away from and
// the second 2 pixels further.
void DrawArrowGlyphs(CDC* dc, const RECT& button, int count, int dir, int buttonWidth)
{
    // h is both the depth and the half height of a triangle. A 21 pixel button gives h = 7, so two
    // right-pointing chevrons start at left + 4 and left + 13. The floor of 1 keeps a glyph on
    // very narrow buttons.
    const int h = std::max(1, (buttonWidth - 7) / 2);
    const int midY = (button.top + button.bottom) / 2;
    CShareBrush black(0x000000);
    CSharePen pen(PS_SOLID, 1, 0x000000);
    CBrush* oldBrush = dc->SelectObject(&black);
    CPen* oldPen = dc->SelectObject(&pen);
    for (int k = 0; k < count; ++k)
    {
        const int shift = k * (h + 2);
        POINT p[3];
        if (dir > 0)
        {
            const int back = button.left + 4 + shift;
            p[0] = POINT{back, midY - h};
            p[1] = POINT{back + h, midY};
            p[2] = POINT{back, midY + h};
        }
        else
        {
            // The right edge is exclusive, so 5 here leaves the same 4 pixel gap as left + 4 in
            // the other branch.
            const int back = button.right - 5 - shift;
            p[0] = POINT{back, midY - h};
            p[1] = POINT{back - h, midY};
            p[2] = POINT{back, midY + h};
        }
        dc->Polygon(p, 3);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// The format must consume exactly one double. Longer results are cut to 127 characters by
// snprintf.
CString FormatNumber(const char* format, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return CString(buffer);
}
} // namespace

// ---- Layout ----

void CFullGraph::RecalcMetrics()
{
    // Lays out the graph with a memory DC, so no paint has to be in progress. The order matters:
    // text and axis labels are measured first, the fit flags follow from them, then the boxes fix
    // the plot's top, and only then can the axes get their rectangles and scales.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = GetAppFont(m_nFont);
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    // Fallbacks for a missing font or failed metrics; 234 is 18 times the fallback width of 13.
    int charWidth = 13;
    int lineHeight = 7;
    m_legendWidth = 234;
    TEXTMETRIC metrics{};
    if (font && dc.GetTextMetrics(&metrics))
    {
        charWidth = metrics.tmAveCharWidth;
        lineHeight = metrics.tmHeight;
        m_legendWidth = 18 * charWidth;
    }
    // The library manager has no variables to measure the legend by: 18 average widths.
#ifndef KORVO_LIBRARY_BUILD
    if (m_layoutFlags & kMeasureLegend)
    {
        // Curve i has its name in slot i + 1, so slot 0 is passed over. The sample text built here
        // has to follow the composition in LegendText, or the lines will not fit their boxes.
        for (int slot = 1; slot < m_names.GetSize(); ++slot)
        {
            CPMaker* variable = CurveVariable(slot - 1);
            if (!variable)
                continue;
            CString text;
            if (m_options & kLegendName)
                text = CString(variable->GetNameText()) + ": ";
            // The description is assigned, not appended, so it replaces the name if both options
            // are set.
            if (m_options & kLegendDescription)
            {
                const char* description = variable->GetText(kTextComment);
                text = CString(description && *description ? description : variable->GetNameText()) + ": ";
            }
            // Sample numbers made of wide digits. With an axis width of 5 the second form is
            // "-88888-88", which leaves room for a sign and an exponent.
            if (m_options & kLegendGeneral)
                text += "-8.888888-e008";
            else
                text += "-" + CString('8', std::max<int>(m_pYAxis->m_nWidth, 0)) + "-88";
            if (!(m_options & kLegendNoUnit))
                text += " " + (m_unitText.IsEmpty() ? CString(variable->GetText(kPhysicalUnit)) : m_unitText);
            const SIZE size = dc.GetTextExtent(text);
            // The widest curve decides, and the width never drops below the 18 average characters
            // set above. The 20 pixels are the 10 that DrawLegend keeps free on either side of the
            // text.
            m_legendWidth = std::max<int>(m_legendWidth, size.cx + 20);
        }
    }
#endif
    if (oldFont)
        dc.SelectObject(oldFont);

    SIZE yFull{}, xMin{}, xFull{};
    int yHalf = 0, margin = 0;
    m_pYAxis->CalcLabelSize(&dc, nullptr, &yFull, &yHalf);
    m_pXAxis->CalcLabelSize(&dc, &xMin, &xFull, &margin);
    m_pXAxis->m_nEndMargin = margin;
    const LONG W = m_rect.right - m_rect.left;
    const LONG H = m_rect.bottom - m_rect.top;
    // Only the measuring option is carried over; the fit and visibility flags are worked out
    // afresh from the current size.
    BYTE flags = static_cast<BYTE>(m_layoutFlags & kMeasureLegend);
    // Each axis needs its labels plus a margin, and at least 50 pixels left over in the other
    // direction. If either axis fails, no rectangles are set below and Draw stops after the
    // background.
    if (yFull.cy <= H - xFull.cy - 15 && yFull.cx <= W - 50)
        flags |= kValueAxisFits;
    if (xFull.cx <= W - yFull.cx - 15 && xFull.cy <= H - 50)
        flags |= kTimeAxisFits;
    if ((flags & kValueAxisFits) && (flags & kTimeAxisFits))
    {
        // The boxes above the plot need a further text line of height and the width of one legend
        // line; otherwise the graph shows just axes and plot.
        if (yFull.cy <= H - xFull.cy - lineHeight - 15 && yFull.cx <= W - m_legendWidth - 20)
        {
            if (m_viewOptions & kToolStrip)
                flags |= kToolStripShown;
            // The time box is the first to go when width is short. With W = 500, 8 pixel
            // characters and a legend width of 144 the limit is 500 - 128 - 144 - 25 = 203: value
            // labels wider than that keep the legend but drop the time box.
            if (yFull.cx > W - 16 * charWidth - m_legendWidth - 25)
                flags |= kLegendShown;
            else
                flags |= kTimeBoxShown | kLegendShown;
        }
        // The 10 pixels are split into 5 outside the value axis and 5 between axis and plot, so
        // the axis rectangle set further down is exactly yFull.cx wide.
        m_plot.left = m_rect.left + yFull.cx + 10;
        m_plot.right = m_rect.right - margin - 5;
        m_plot.bottom = m_rect.bottom - xFull.cy - 10;
        // With no boxes the plot's top is known at once; otherwise it waits until the lowest box
        // has been found.
        if (!(flags & (kLegendShown | kToolStripShown)))
            m_plot.top = m_rect.top + yHalf + 5;
        if (flags & kLegendShown)
        {
            const LONG y0 = m_rect.top + yHalf + 3;
            LONG x = m_plot.left;
            const LONG boxWidth = 16 * charWidth + 2;
            const LONG boxHeight = lineHeight + 2;
            LONG lowest = y0;
            if ((flags & kToolStripShown) && !(m_viewOptions & kToolStripBelow))
            {
                m_toolStrip = RECT{x, y0, x + boxWidth, y0 + boxHeight};
                x = m_toolStrip.right + 5;
                lowest = std::max(lowest, m_toolStrip.bottom);
            }
            if (flags & kTimeBoxShown)
            {
                m_timeBox = RECT{x, y0, x + boxWidth, y0 + boxHeight};
                x = m_timeBox.right + 5;
                lowest = std::max(lowest, m_timeBox.bottom);
            }
            // Wrapped or stacked legend lines return to this column, not to the plot's left edge,
            // so they stay clear of the boxes placed before them.
            const LONG rowStart = x;
            if ((flags & kToolStripShown) && (m_viewOptions & kToolStripBelow))
            {
                m_toolStrip =
                    RECT{m_plot.left, y0 + lineHeight + 2, m_plot.left + boxWidth, y0 + 2 * (lineHeight + 2)};
                lowest = std::max(lowest, m_toolStrip.bottom);
            }
            // At least one line is laid out even without curves; DrawLegend then shows it with
            // dashes in place of a value.
            const int count = (m_viewOptions & kAllCurves) ? std::max(1, m_names.GetSize() - 1) : 1;
            m_legend.assign(static_cast<std::size_t>(count), RECT{0, 0, 0, 0});
            LONG y = y0;
            for (int i = 0; i < count; ++i)
            {
                RECT r{x, y, x + m_legendWidth + 2, y + boxHeight};
                if (i > 0 && (m_viewOptions & kAllCurves))
                {
                    // Lines run left to right and wrap once they pass the plot's right edge. With
                    // rowStart 100, boxes 150 wide and plot.right 400, the second box would span
                    // 255 to 405, so it moves to 100 on the next row. Without kLegendRows every
                    // further line goes below the last.
                    if (m_viewOptions & kLegendRows)
                    {
                        if (r.right > m_plot.right)
                        {
                            y += boxHeight;
                            x = rowStart;
                            r = RECT{x, y, x + m_legendWidth + 2, y + boxHeight};
                        }
                    }
                    else
                    {
                        y += boxHeight;
                        r = RECT{rowStart, y, rowStart + m_legendWidth + 2, y + boxHeight};
                    }
                }
                m_legend[static_cast<std::size_t>(i)] = r;
                x = r.right + 5;
                lowest = std::max(lowest, r.bottom);
            }
            m_plot.top = lowest + 5;
        }
        // Both axis rectangles are derived from m_plot, so they are set only after its top is
        // final, and each scale is calculated after its rectangle.
        m_pYAxis->m_rect = RECT{m_rect.left + 5, m_plot.top, m_plot.left - 5, m_plot.bottom};
        m_pYAxis->CalcScale();
        m_pXAxis->m_rect = RECT{m_plot.left, m_rect.bottom - xMin.cy - 5, m_plot.right, m_rect.bottom - 5};
        m_pXAxis->CalcScale();
        if (flags & kToolStripShown)
        {
            const LONG width = m_toolStrip.right - m_toolStrip.left;
            // The outer buttons take 18 percent each, rounded down, and the middle one absorbs the
            // rest so that no gap remains: a 130 pixel strip gives 23 for each of four and 38 for
            // the middle.
            m_buttonWidth = static_cast<int>(width * 0.18);
            m_middleButtonWidth = width - 4 * m_buttonWidth;
        }
        m_cursorOffset = 0;
    }
    // Stored last and in one go. Boxes that are not shown may keep rectangles from an earlier
    // layout, so painting must ask these flags before using them.
    m_layoutFlags = flags;
    m_runFlags &= static_cast<BYTE>(~kStripRepaint);
}

// ---- Texts ----

CString CFullGraph::FormatValue(float value) const
{
    // Without the axis's fixed format, or with the general option, seven significant digits are
    // used and the axis's digits and width are ignored.
    if ((m_options & kLegendGeneral) || !(m_pYAxis->m_nOptions & CYAxis::kFixedFormat))
        return FormatNumber("%.7g", value);
    const int digits = m_pYAxis->m_nDigits;
    const int width = m_pYAxis->m_nWidth;
    char format[32];
    // Infinities, NaN and, below, zero are handled before the logarithm, which has no usable
    // result for them.
    if (!std::isfinite(value))
        return FormatNumber("%.7g", value);
    if (value == 0.0f)
    {
        std::snprintf(format, sizeof format, "%%.%df", std::max(digits, 0));
        return FormatNumber(format, value);
    }
    // The decimal exponent of the value: 3 for 1250 and -2 for 0.05.
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(value)))));
    int x = e;
    int intDigits = 0;
    if (m_pYAxis->m_nOptions & CYAxis::kEngineering)
    {
        // Values that fit the width are written without an exponent; others get a multiple of
        // three. With 4 digits and width 5, 123.4 stays "123.4", while 1234567 has e = 6 and one
        // digit before the point, which leaves three decimals: "1.235e6".
        x = (digits - width < e && e < width) ? 0 : 3 * (e / 3);
        intDigits = std::min(e - x + 1, digits);
    }
    // Without the engineering option x is still e, so the mantissa has one digit before the point
    // and all digits follow it: 1250 with 2 digits becomes "1.25e3".
    const double shown = static_cast<double>(value) / std::pow(10.0, x);
    const int decimals = std::max(digits - intDigits, 0);
    char buffer[128];
    if (x != 0)
    {
        // Formatted in two steps: the first call turns 2 decimals into the format "%.2fe%d", the
        // second prints mantissa and exponent with it.
        std::snprintf(format, sizeof format, "%%.%dfe%%d", decimals);
        std::snprintf(buffer, sizeof buffer, format, shown, x);
    }
    else
    {
        std::snprintf(format, sizeof format, "%%.%df", decimals);
        std::snprintf(buffer, sizeof buffer, format, shown);
    }
    return CString(buffer);
}

CString CFullGraph::TimeBoxText() const
{
    // The cursor index counts samples of the selected curve, so that curve's period turns it into
    // seconds; m_interval serves when there are no buffers.
    const int period =
        HasBuffers() && m_selected < static_cast<int>(m_periods.size()) ? m_periods[m_selected] : m_interval;
    // Index 10 at a period of 60 gives 600 seconds after the axis begin. A negative index counts
    // as 0, and the product is formed in 64 bits so that it cannot overflow an int.
    const LONGLONG t = static_cast<LONGLONG>(m_pXAxis->m_nBegin) +
                       static_cast<LONGLONG>(std::max(m_cursorIndex, 0)) * period;
    const CLocaleTime time(t);
    CString text;
    // A time of day is ambiguous once the axis covers more than one day of 86400 seconds, so the
    // date goes in front; it is also shown while history copies are displayed.
    if (m_pXAxis->m_nHighest - m_pXAxis->m_nLowest > 86400 || (m_runFlags & kHistoryCopies))
        text = time.FormatDayMonth() + " ";
    // The interval sets how fine the time is: 7200 passes no flag, 300 the first one, 15 the first
    // two.
    if (m_interval % 3600 == 0)
        text += time.FormatTime(FALSE, FALSE, FALSE, FALSE);
    else if (m_interval % 60 == 0)
        text += time.FormatTime(TRUE, FALSE, FALSE, FALSE);
    else
        text += time.FormatTime(TRUE, TRUE, FALSE, FALSE);
    return text;
}

// Finds the value of any curve under the cursor, although the index belongs to the selected curve.
// Callers must test the result before using value: it is left alone on most failures, but a stored
// infinity or NaN is written and still reported as FALSE.
BOOL CFullGraph::SampleAtCursor(int curve, float& value) const
{
    if (!HasBuffers() || curve < 0 || curve >= static_cast<int>(m_values.size()) || m_selected < 0 ||
        m_selected >= static_cast<int>(m_values.size()))
        return FALSE;
    const auto c = static_cast<std::size_t>(curve);
    const int size = m_values[c]->GetSize();
    if (size <= 0 || m_periods[c] <= 0)
        return FALSE;
    // The cursor's time, then curve c's own sample at that time.
    const LONGLONG offset =
        static_cast<LONGLONG>(std::max(m_cursorIndex, 0)) * m_periods[static_cast<std::size_t>(m_selected)];
    // Rounds down to the sample at or before the cursor. Index 10 of a 60 second curve is offset
    // 600, which is sample 2 of a 300 second curve.
    const LONGLONG k = offset / m_periods[c];
    if (curve != m_selected && k >= m_sampleCount[c])
        return FALSE;
    // The samples lie in a ring, oldest at m_ringStart: start 95 in a ring of 100 puts sample 10
    // at position 5.
    const int position = static_cast<int>((m_ringStart[c] + k) % size);
    if (!m_validity[c]->GetAt(position))
        return FALSE;
    // The buffer holds the float's raw bits, so they are reinterpreted and not converted as a
    // number.
    value = std::bit_cast<float>(m_values[c]->GetAt(position));
    return std::isfinite(value);
}

CString CFullGraph::LegendText(int curve)
{
    CPMaker* variable = CurveVariable(curve);
    // The name stored in the slot stands in when the curve's variable cannot be found.
    const CString slotName = curve + 1 < m_names.GetSize() ? m_names.GetAt(curve + 1) : CString();
    CString text;
    if (m_options & kLegendName)
        text = (variable ? CString(variable->GetNameText()) : slotName) + ": ";
    if (m_options & kLegendDescription)
    {
        const char* description = variable ? variable->GetText(kTextComment) : "";
        text = CString(description && *description
                           ? description
                           : (variable ? variable->GetNameText() : slotName.GetString())) +
               ": ";
    }
    float value = 0.0f;
    // Text variables are sorted out first, since their contents are not to be read as floats.
    // Dashes mean that there is no variable or no valid sample at the cursor.
    if (variable && variable->IsTextType())
        text += "STRING";
    else if (variable && SampleAtCursor(curve, value))
        text += FormatValue(value);
    else
        text += "- - -";
    if (!(m_options & kLegendNoUnit))
    {
        // A unit text set on the graph overrides the unit of every variable.
        const CString unit = !m_unitText.IsEmpty() ? m_unitText
                             : variable            ? CString(variable->GetText(kPhysicalUnit))
                                                   : CString();
        text += " " + unit;
    }
    return text;
}

// ---- Painting ----

BOOL CFullGraph::ClipToPaintRegion(CDC* dc, const POINT& at, const POINT& scroll, float zoom,
                                   PaintParts& parts)
{
    // Limits painting to the part of the object that needs it and notes which parts that touches.
    // FALSE means nothing is to be painted and the DC is unchanged; on TRUE the caller has to
    // restore parts.savedDC, as Draw does in finish.
    const RECT object = Offset(m_rect, at.x, at.y);
    const RECT plot = Offset(m_plot, at.x, at.y);
    const double factor = zoom > 0.0f ? zoom : 1.0;
    // The paint region is in view pixels: scale first, then take off the scroll. With zoom 2 and
    // scroll 50, 100 becomes 150, and the way back below is (150 + 50) / 2 = 100.
    auto toView = [&](const RECT& r) {
        return RECT{
            static_cast<LONG>(r.left * factor) - scroll.x, static_cast<LONG>(r.top * factor) - scroll.y,
            static_cast<LONG>(r.right * factor) - scroll.x, static_cast<LONG>(r.bottom * factor) - scroll.y};
    };
    const RECT objectView = toView(object);
    const RECT plotView = toView(plot);
    CRgn region;
    region.CreateRectRgnIndirect(&objectView);
    // Without a paint region the whole object is redrawn.
    if (CRgn* paint = GetPaintClipRegion())
        region.CombineRgn(&region, paint, RGN_AND);
    RECT box{};
    if (region.GetRgnBox(&box) == NULLREGION || box.right <= box.left || box.bottom <= box.top)
        return FALSE;
    parts.savedDC = dc->SaveDC();
    dc->SelectClipRgn(&region);
    // The box back in the object's coordinates.
    const RECT redraw{static_cast<LONG>((box.left + scroll.x) / factor) - at.x,
                      static_cast<LONG>((box.top + scroll.y) / factor) - at.y,
                      static_cast<LONG>((box.right + scroll.x) / factor) - at.x,
                      static_cast<LONG>((box.bottom + scroll.y) / factor) - at.y};
    // The slack of 2 pixels keeps an update that merely grazes the plot's edge from repainting the
    // labels and boxes.
    parts.valueAxis = redraw.left < m_plot.left - 2;
    parts.timeAxis = redraw.bottom > m_plot.bottom + 2;
    parts.boxes = redraw.top < m_plot.top - 2;
    parts.plot = region.RectInRegion(&plotView);
    // Plot columns to redraw, one wider on either side and held to the axis length; DrawCurves
    // turns them into a sample range.
    parts.fromColumn = std::clamp<int>(redraw.left - 1 - m_plot.left, 0, m_pXAxis->m_nLength);
    parts.toColumn = std::clamp<int>(redraw.right + 1 - m_plot.left, 0, m_pXAxis->m_nLength);
    // A pending strip is dropped only if this redraw covers it completely; a partly covered one
    // stays on record.
    if (parts.plot && m_stripLeft != kNoStrip && parts.fromColumn <= m_stripLeft - m_plot.left &&
        parts.toColumn >= m_stripRight - m_plot.left)
    {
        m_stripLeft = kNoStrip;
        // The smallest LONG, so that any real right edge compares greater.
        m_stripRight = static_cast<LONG>(0x80000000u);
    }
    return TRUE;
}

void CFullGraph::DrawLegend(CDC* dc, const POINT& at, CPen* boxPen)
{
    for (std::size_t i = 0; i < m_legend.size(); ++i)
    {
        // With all curves shown, line i belongs to curve i; otherwise the single line follows the
        // selection.
        const int curve = (m_viewOptions & kAllCurves) ? static_cast<int>(i) : m_selected;
        const RECT line = Offset(m_legend[i], at.x, at.y);
        if (!(m_options & kNoBoxFill))
            dc->FillSolidRect(&line, m_boxColour & 0xFFFFFF);
        if (curve >= 0 && curve < static_cast<int>(m_values.size()) &&
            m_values[static_cast<std::size_t>(curve)]->GetSize() > 0)
        {
            // Moves the colour mark inside the frame: 3 pixels for the raised button, 1 for the
            // thinner frames. Even at 3 the 5 pixel mark ends at 8, short of the text at 10.
            const int inset = m_boxFrameStyle == 3 ? 3 : (m_boxFrameStyle != 0 ? 1 : 0);
            RECT mark{line.left + inset, line.top + inset, line.left + inset + 5, line.bottom - inset};
            if (!(m_options & kTransparent))
                dc->FillSolidRect(&mark, m_plotColour & 0xFFFFFF);
            const RECT inner{mark.left + 1, mark.top + 1, mark.right - 1, mark.bottom - 1};
            if (inner.right > inner.left && inner.bottom > inner.top)
                dc->FillSolidRect(&inner, m_curves.GetAt(curve) & kCurveColour);
        }
        const CString text = LegendText(curve);
        const RECT textRect{line.left + 10, line.top, line.right - 10, line.bottom};
        DrawTextInRect(dc, &textRect, TRUE, 0, 2, TRUE, 0, text, -1);
        // The frame goes on last so that the fills above cannot cover it.
        DrawBoxFrame(dc, line, m_boxFrameStyle, boxPen);
    }
}

void CFullGraph::DrawToolStrip(CDC* dc, const POINT& at) const
{
    const RECT strip = Offset(m_toolStrip, at.x, at.y);
    CSharePen black(PS_SOLID, 1, 0x000000);
    CPen* previous = dc->SelectObject(&black);
    if (m_runFlags & kHistoryCopies)
        dc->FillSolidRect(&strip, 0x0000FF);
    LONG x = strip.left;
    for (int button = kOpFirstButton; button <= kOpLastButton; ++button)
    {
        // The button numbers are the operation codes that m_operation holds. 6 is the wide middle
        // button without a glyph, lower ones point left, higher ones right, and 4 and 8 carry
        // double chevrons.
        const int width = button == 6 ? m_middleButtonWidth : m_buttonWidth;
        const RECT r{x, strip.top, x + width, strip.bottom};
        if (m_operation == button && (m_runFlags & kPressed))
            DrawPressedButtonFrame(dc, &r);
        else
            DrawRaisedButtonFrame(dc, &r);
        if (button != 6)
            DrawArrowGlyphs(dc, r, (button == 4 || button == 8) ? 2 : 1, button < 6 ? -1 : 1, m_buttonWidth);
        x += width;
    }
    dc->SelectObject(previous);
}

// Draws the inner division lines and then the frame, which appears even with both grids off.
// Divisions start at 1 and stop before the last because the frame covers the edges.
void CFullGraph::DrawGrid(CDC* dc, const POINT& at, const RECT& plot, CPen* gridPen, CPen* framePen) const
{
    CPen* previous = dc->SelectObject(gridPen);
    if (m_pYAxis->m_nOptions & CYAxis::kGrid)
        for (int d = 1; d < m_pYAxis->m_nDivisions; ++d)
        {
            const int y = at.y + m_pYAxis->GetDivisionPos(d);
            dc->MoveTo(plot.left, y);
            dc->LineTo(plot.right, y);
        }
    if (m_pXAxis->m_nOptions & CXAxis::kGrid)
        for (int d = 1; d < m_pXAxis->m_nDivisions; ++d)
        {
            const int x = at.x + m_pXAxis->GetDivisionPos(d);
            dc->MoveTo(x, plot.top);
            dc->LineTo(x, plot.bottom);
        }
    dc->SelectObject(framePen);
    DrawRectFrame(dc, &plot);
    dc->SelectObject(previous);
}

void CFullGraph::DrawLimits(CDC* dc, const RECT& plot) const
{
    if (!m_limitsPresent)
        return;
    const double highest = m_pYAxis->m_fHighest;
    const double lowest = m_pYAxis->m_fLowest;
    // An empty value range would make the scale below divide by zero.
    if (lowest == highest)
        return;
    // The scale is negative, as pixels grow downwards from the highest value. For a range of 0 to
    // 100 on 200 pixels, limit 75 gives an offset of 50. The factor 1.00001 keeps a product that
    // lands just below a whole pixel from being truncated to the one before.
    const double scale = m_pYAxis->m_nLength * 1.00001 / (lowest - highest);
    LONG pixel[4] = {};
    BOOL shown[4] = {};
    for (int j = 0; j < 4; ++j)
    {
        if (!(m_limitSwitches[j] & kLimitValid))
            continue;
        const double offset = std::trunc((m_limits[j] - highest) * scale);
        // Checked while still a double, because a far-off limit might not fit a LONG. Limits
        // outside the plot are simply not shown.
        if (!std::isfinite(offset) || offset < 0 || offset > plot.bottom - plot.top)
            continue;
        pixel[j] = plot.top + static_cast<LONG>(offset);
        shown[j] = TRUE;
    }
    if (m_limitZones)
    {
        CShareBrush inner(m_innerLimitColour & 0xFFFFFF);
        CShareBrush outer(m_outerLimitColour & 0xFFFFFF);
        auto zone = [&](LONG top, LONG bottom, CBrush* brush) {
            const RECT r{plot.left, top, plot.right + 1, bottom};
            if (r.bottom > r.top)
                dc->FillRect(&r, brush);
        };
        // Limits 1 and 2 bound the inner zones, 0 and 3 the outer ones. An inner zone reaches to
        // the outer limit beyond it, or to the plot's edge if that limit is not shown. FillRect
        // leaves out the right and bottom edges, hence the + 1. The outer zones come last and win
        // where they overlap.
        if (shown[1])
            zone(pixel[1], shown[0] && pixel[0] > pixel[1] ? pixel[0] + 1 : plot.bottom + 1, &inner);
        if (shown[2])
            zone(shown[3] && pixel[3] < pixel[2] ? pixel[3] : plot.top, pixel[2] + 1, &inner);
        if (shown[0])
            zone(pixel[0], plot.bottom + 1, &outer);
        if (shown[3])
            zone(plot.top, pixel[3] + 1, &outer);
        return;
    }
    for (int j = 0; j < 4; ++j)
    {
        if (!shown[j])
            continue;
        CSharePen dotted(PS_DOT, 1, (j == 1 || j == 2 ? m_innerLimitColour : m_outerLimitColour) & 0xFFFFFF);
        CPen* previous = dc->SelectObject(&dotted);
        dc->MoveTo(plot.left, pixel[j]);
        dc->LineTo(plot.right, pixel[j]);
        dc->SelectObject(previous);
    }
}

void CFullGraph::DrawCurves(CDC* dc, const POINT& at, const RECT& plot, BOOL scrolled,
                            const PaintParts& parts, CPen* gridPen, CPen* framePen) const
{
    const int n = static_cast<int>(m_values.size());
    if (n == 0)
    {
        DrawGrid(dc, at, plot, gridPen, framePen);
        return;
    }
    // The grid and the limits each lie below the curve of their layer.
    for (int i = 0; i <= n; ++i)
    {
        const BOOL gridHere = m_gridLayer == i;
        const BOOL limitsHere = m_limitLayer == i;
        if (gridHere && limitsHere && !m_gridFirst)
            DrawLimits(dc, plot);
        if (gridHere)
            DrawGrid(dc, at, plot, gridPen, framePen);
        if (limitsHere && (!gridHere || m_gridFirst))
            DrawLimits(dc, plot);
        if (i == n)
            break;
        const auto c = static_cast<std::size_t>(i);
        int first = 0;
        int end = m_sampleCount[c];
        if (scrolled && m_periods[c] > 0)
        {
            // Only the samples of the redrawn columns, one more on each side.
            first = std::max(0, m_pXAxis->PixelToSample(parts.fromColumn, m_periods[c], end) - 1);
            // end is exclusive, so + 2 is what brings in one sample beyond the last column.
            end = std::min(end, m_pXAxis->PixelToSample(parts.toColumn, m_periods[c], end) + 2);
        }
        const DWORD word = m_curves.GetAt(i);
        m_pXAxis->DrawCurve(dc, m_pYAxis, first, m_ringStart[c], end, static_cast<unsigned>(m_periods[c]),
                            word & kCurveColour, &plot, m_values[c].get(), m_validity[c].get(),
                            m_densities[c], static_cast<int>((word & kCurveStyle) >> kCurveStyleShift) & 3,
                            (word & kCurveFill) != 0, TRUE);
    }
}

void CFullGraph::DrawCursor(CDC* dc, const RECT& plot, CPen* framePen) const
{
    // A dashed line that ends at the plot's bottom, and a cross at the selected curve's sample.
    const int oldRop = dc->SetROP2(R2_NOT);
    CPen* previous = dc->SelectObject(framePen);
    const LONG x = plot.left + m_cursorOffset;
    // Steps of 8 pixels with 6 drawn leave gaps of 2. R2_NOT inverts what is on the surface, so
    // the line shows on any background and the pen's colour plays no part; drawing it twice would
    // remove it.
    for (LONG y = plot.bottom; y > plot.top; y -= 8)
    {
        dc->MoveTo(x, y);
        dc->LineTo(x, std::max<LONG>(y - 6, plot.top));
    }
    float value = 0.0f;
    if (!m_values.empty() && !(m_viewOptions & kAllCurves) && SampleAtCursor(m_selected, value) &&
        value >= m_pYAxis->m_fLowest && value <= m_pYAxis->m_fHighest &&
        m_pYAxis->m_fHighest != m_pYAxis->m_fLowest)
    {
        const double scale = m_pYAxis->m_nLength * 1.00001 / (m_pYAxis->m_fLowest - m_pYAxis->m_fHighest);
        const LONG y = plot.top + static_cast<LONG>(std::trunc((value - m_pYAxis->m_fHighest) * scale));
        // The arms shrink near an edge so that the cross stays within the plot: 3 pixels from the
        // left they are 3 long, and on the edge itself no cross is drawn. LineTo omits its end
        // point, hence the extra pixel in the lines below.
        const LONG arm =
            std::min<LONG>({5, x - plot.left, plot.right - 1 - x, y - plot.top, plot.bottom - 1 - y});
        if (arm > 0)
        {
            dc->MoveTo(x - arm, y - arm);
            dc->LineTo(x + arm + 1, y + arm + 1);
            dc->MoveTo(x - arm, y + arm);
            dc->LineTo(x + arm + 1, y - arm - 1);
        }
    }
    dc->SelectObject(previous);
    dc->SetROP2(oldRop);
}

// Paints from back to front: background, axes, plot area, boxes, curves, cursor. With a scroll
// position it redraws only what the paint region touches; without one it paints the whole graph
// unclipped.
void CFullGraph::Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom)
{
    if (!dc)
        return;
    const POINT at = origin ? *origin : POINT{0, 0};
    const RECT object = Offset(m_rect, at.x, at.y);
    const RECT plot = Offset(m_plot, at.x, at.y);
    PaintParts parts;
    parts.toColumn = m_pXAxis->m_nLength;
    if (scroll)
    {
        // Returning directly is fine here, since nothing has been selected or saved yet.
        if (!ClipToPaintRegion(dc, at, *scroll, zoom, parts))
            return;
    }
    else
    {
        // A full paint covers any pending strip as well.
        m_stripLeft = kNoStrip;
        m_stripRight = static_cast<LONG>(0x80000000u);
    }

    CSharePen framePen(PS_SOLID, 1, m_frameColour & 0xFFFFFF);
    CSharePen gridPen(PS_SOLID, 1, m_gridColour & 0xFFFFFF);
    CSharePen boxPen(PS_SOLID, 1, m_boxFrameColour & 0xFFFFFF);
    CPen* oldPen = dc->SelectObject(&framePen);
    CFont* font = GetAppFont(m_nFont);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    // Every exit from here on must go through finish. It takes the local pens off the DC before
    // they go out of scope and then undoes the clipping.
    auto finish = [&]() {
        dc->SelectObject(oldPen);
        if (oldFont)
            dc->SelectObject(oldFont);
        if (parts.savedDC)
            dc->RestoreDC(parts.savedDC);
    };

    if (!(m_options & kTransparent))
        dc->FillSolidRect(&object, m_backColour & 0xFFFFFF);
    if (!(m_layoutFlags & kValueAxisFits) || !(m_layoutFlags & kTimeAxisFits))
    {
        finish();
        return;
    }
    if (parts.valueAxis)
        m_pYAxis->Draw(dc, &at);
    if (parts.timeAxis)
        m_pXAxis->Draw(dc, &at);
    // The axes have drawn on the same DC in between, so the graph's font is selected again for the
    // boxes.
    if (oldFont)
        dc->SelectObject(font);
    if (!(m_options & kTransparent) && parts.plot)
        dc->FillSolidRect(&plot, m_plotColour & 0xFFFFFF);
    const int oldBkMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_textColour & 0xFFFFFF);

    if (parts.boxes)
    {
        if (m_layoutFlags & kTimeBoxShown)
        {
            const RECT box = Offset(m_timeBox, at.x, at.y);
            if (!(m_options & kNoBoxFill))
                dc->FillSolidRect(&box, m_boxColour & 0xFFFFFF);
            const CString text = TimeBoxText();
            DrawTextInRect(dc, &box, TRUE, 2, 2, TRUE, 0, text, -1);
            DrawBoxFrame(dc, box, m_boxFrameStyle, &boxPen);
        }
        if (m_layoutFlags & kLegendShown)
            DrawLegend(dc, at, &boxPen);
        if (m_layoutFlags & kToolStripShown)
            DrawToolStrip(dc, at);
    }
    if (parts.plot)
    {
        DrawCurves(dc, at, plot, scroll != nullptr, parts, &gridPen, &framePen);
        // Drawn last because it inverts the finished picture beneath it.
        DrawCursor(dc, plot, &framePen);
    }
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldBkMode);
    finish();
}
