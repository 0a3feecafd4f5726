// The subgroup axis: its stored form, its division, its drawing with turned labels, and the
// drawing of a series along it.
#include "korvorep/items/XAxisCtrl.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/YAxis.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Turns a range of slot numbers into a divided horizontal axis and plots series against it.
// CalcScale needs the rectangle, the label spacing and the range in place; it leaves the length,
// division count, step and scale ends that Draw and DrawCurve read without changing them.
// DrawCurve takes horizontal positions from this scale and vertical ones from the value axis, so
// both axes must be divided first. The stored form holds neither range nor divisions, so CalcScale
// has to run again after loading.
IMPLEMENT_SERIAL_EXPLICIT(CXAxisCtrl, CObject, 0)

namespace
{
// More candidates than any range needs: a range below 1 never reaches the step of 1 that ends
// the search, and a range that is no number never fits.
constexpr int kMaxCandidates = 400;

// The length of a UTF-8 character that starts with this byte.
int CharacterLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A continuation byte or an invalid lead counts as one byte, so a loop that advances by this
    // length still moves on.
    return 1;
}
} // namespace

CXAxisCtrl::CXAxisCtrl()
{
    SetDefaultLogFont(&m_logFont);
    std::strncpy(m_logFont.lfFaceName, "Arial", LF_FACESIZE - 1);
    // Escapement is in tenths of a degree: 900 runs the text straight up.
    m_logFont.lfEscapement = 900;
}

CXAxisCtrl::~CXAxisCtrl() = default;

void CXAxisCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The colour takes the low 24 bits and the flags sit above it. The value axis keeps a
        // third flag at 0x02000000, which stays clear here.
        const DWORD first =
            (m_colour & 0xFFFFFF) | (m_threeStep ? 0x01000000u : 0) | (m_spareFlag ? 0x04000000u : 0);
        // The second spare goes before the first, and loading reads them in that order. The font
        // number is narrowed to 16 bits, which keeps -1 intact as the mark that a font description
        // follows.
        ar << first << static_cast<SHORT>(m_fontIndex) << static_cast<DWORD>(m_spare2)
           << static_cast<DWORD>(m_spare1);
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        return;
    }
    // Everything is read into locals first, so a read that throws leaves the axis as it was.
    DWORD first = 0;
    SHORT font = 0;
    DWORD spare2 = 0;
    DWORD spare1 = 0;
    ar >> first >> font >> spare2 >> spare1;
    LOGFONT logFont = m_logFont;
    if (font == -1)
        logFont = ReadStoredLogFont(ar, GetReportFileVersion() >= kWideLogFontVersion);
    m_colour = first & 0xFFFFFF;
    m_threeStep = (first & 0x01000000u) ? 1 : 0;
    m_spareFlag = (first & 0x04000000u) ? 1 : 0;
    m_fontIndex = font;
    m_spare2 = static_cast<LONG>(spare2);
    m_spare1 = static_cast<LONG>(spare1);
    m_logFont = logFont;
}

void CXAxisCtrl::CopyFrom(const CXAxisCtrl& other)
{
    if (&other == this)
        return;
    // The assignment below overwrites all fields, so the three that belong to this axis's own
    // place in its chart are set aside and put back.
    const LONG halfHeight = m_labelHalfHeight;
    const LONG mode = m_curveMode;
    CKisRect* owner = m_pOwner;
    *this = other;
    m_pOwner = owner;
    m_labelHalfHeight = halfHeight;
    m_curveMode = mode;
}

void CXAxisCtrl::CalcScale()
{
    m_nLength = m_rect.right - m_rect.left;
    // The most divisions the width has room for. At 0 no candidate fits, and the previous
    // divisions stay while the length is already the new one.
    const LONG fit = m_labelSpacing > 0 ? m_nLength / m_labelSpacing : 0;
    const double lo = m_minimum;
    const double hi = m_maximum;
    double span = 0;
    // Doubling the range lets the search start with a step wider than the range itself. A single
    // value has no width, so its magnitude stands in, or 1 for zero.
    if (lo == hi)
    {
        span = std::fabs(hi);
        if (span == 0)
            span = 1.0;
    }
    else
        span = 2.0 * (hi - lo);
    // A reversed range gives a negative span and ends here too, with the earlier divisions kept.
    if (!std::isfinite(span) || span <= 0)
        return;
    int exponent = static_cast<int>(std::floor(std::log10(span)));
    int mantissa = 5;
    // Steps shrink until the labels would get too close, and the last one that fitted stays. For 1
    // to 25 with room for 10 divisions, span is 48: 50 is too wide, 20 gives 2 divisions, 10 gives
    // 3, 5 gives 5, and 2 would need 13, so the axis runs from 0 to 25 in steps of 5.
    for (int candidate = 0; candidate < kMaxCandidates; ++candidate)
    {
        const double step = mantissa * std::pow(10.0, exponent);
        if (step <= span)
        {
            // Both ends move outwards to multiples of the step. A value lying exactly on a
            // multiple would give an empty scale, so the high end then moves one step up.
            const double low = std::floor(lo / step) * step;
            double high = std::floor(hi / step) * step;
            if (high < hi)
                high += step;
            if (high == low)
                high += step;
            // The small addition keeps a quotient such as 2.9999999 from being cut to 2.
            const double count = std::trunc((high - low) / step + 0.0001);
            if (count > fit)
                break;
            m_nDivisions = static_cast<LONG>(count);
            m_step = static_cast<float>(step);
            m_scaleLow = static_cast<float>(low);
            m_scaleHigh = static_cast<float>(high);
            // No smaller step can help once the room is used up or the step is 1, as slots are
            // whole numbers. A single value takes the first step that fits.
            if (count == fit || lo == hi || (mantissa == 1 && exponent == 0))
                break;
        }
        if (mantissa == 5)
            mantissa = m_threeStep ? 3 : 2;
        else if (mantissa == 3)
            mantissa = 2;
        else if (mantissa == 2)
            mantissa = 1;
        else
        {
            mantissa = 5;
            --exponent;
        }
    }
}

void CXAxisCtrl::Draw(CDC* dc, int tickLength, int labelOffset, int divisor) const
{
    if (!dc || m_nDivisions == 0)
        return;
    if (divisor < 1)
        divisor = 1;
    CPen pen(PS_SOLID, 1, m_colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CFont* font = m_fontIndex != -1 ? GetReportFont(m_fontIndex) : nullptr;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_colour);
    const LONG left = m_rect.left / divisor;
    const LONG top = m_rect.top / divisor;
    const LONG tickEnd = top + tickLength / divisor;
    const LONG labelStart = top + labelOffset / divisor;
    const LONG shift = m_labelHalfHeight / divisor;
    for (LONG i = 0; i <= m_nDivisions; ++i)
    {
        // Taken from the whole length for each tick, so rounding does not add up along the axis.
        const LONG x = ((i * m_nLength) / m_nDivisions) / divisor + left;
        dc->MoveTo(x, tickEnd);
        dc->LineTo(x, top);
        if (!font)
            continue;
        // The turned font writes upwards: the characters go down from the axis, last first, so
        // that the label reads from bottom to top and ends at the label start.
        CString label;
        label.Format("%.0f", static_cast<double>(m_scaleLow + static_cast<float>(i) * m_step));
        std::vector<CString> characters;
        for (int at = 0; at < label.GetLength();)
        {
            // The limit to what is left of the label covers a character cut off at its end.
            const int length =
                std::min(CharacterLength(static_cast<unsigned char>(label[at])), label.GetLength() - at);
            characters.push_back(label.Mid(at, length));
            at += length;
        }
        LONG y = labelStart;
        for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        {
            // Text at 900 extends upwards from its origin, so y moves down by the character's
            // width before it is drawn. The sideways shift by half the label height centres the
            // label on its tick.
            y += dc->GetTextExtent(*it).cx;
            dc->TextOut(x - shift, y, *it);
        }
    }
    dc->MoveTo(left, top);
    // LineTo leaves out its end point: the extra pixel closes the line on the right, and this line
    // also fills the top pixel that the ticks left open.
    dc->LineTo(m_rect.right / divisor + 1, top);
    // The pen must leave the device context before it is destroyed at the end of the method.
    dc->SelectObject(oldPen);
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CXAxisCtrl::DrawCurve(CDC* dc, const CYAxis& valueAxis, int count, COLORREF colour, const RECT& plot,
                           const float* values, const BYTE* validity, int lineWidth, int divisor) const
{
    if (!dc || count <= 0 || !values || !validity)
        return;
    if (divisor < 1)
        divisor = 1;
    const long long length = m_nLength / divisor;
    const long long range = static_cast<long long>(std::trunc(m_scaleHigh - m_scaleLow));
    const float valueSpan = valueAxis.m_scaleLow - valueAxis.m_scaleHigh;
    // A scale less than one slot wide, or a value axis without a scale, places no slot.
    if (range <= 0 || length <= 0 || valueSpan == 0)
        return;
    // Half the number of slots that share a pixel, added so that slots round to the nearest pixel.
    // It is 0 while the range is below twice the length.
    const long long halfPixel = range / (2 * length);
    const long long first = static_cast<long long>(std::trunc(static_cast<float>(halfPixel) + m_minimum - m_scaleLow));
    // With a minimum of 1, a scale from 0 to 25 and 250 pixels, first is 1, so slot 0 lies 10
    // pixels from the left and slot 24 at 250.
    const auto xOf = [&](int i) {
        return static_cast<LONG>(plot.left + (length * (first + i)) / range);
    };
    // The span is low minus high, so the factor is negative and larger values lie higher. On a
    // scale from 0 to 10 over 100 pixels the factor is -10, and 7 lands 30 pixels below the top.
    const float factor = static_cast<float>(valueAxis.m_nLength / divisor) / valueSpan;
    const auto yOf = [&](float v) {
        return static_cast<LONG>(plot.top + static_cast<long long>(std::trunc((v - valueAxis.m_scaleHigh) * factor)));
    };

    if (m_curveMode == 0)
    {
        CPen pen(PS_SOLID, lineWidth, colour);
        CPen* oldPen = dc->SelectObject(&pen);
        // The lines between slots go out a few dozen to a stroke, each with its own ends so that
        // the pixels are those of the lines one by one; one stroke per line costs more than the
        // line. The pen ends where the last line ended.
        constexpr std::size_t kLinesPerStroke = 32;
        std::vector<POINT> ends;
        ends.reserve(2 * kLinesPerStroke);
        // PolyPolyline wants a point count for each line, and here that is 2 throughout.
        const std::vector<DWORD> pairs(kLinesPerStroke, 2);
        POINT at{};
        bool moved = false;
        const auto flush = [&] {
            if (!ends.empty())
                dc->PolyPolyline(ends.data(), pairs.data(), static_cast<int>(ends.size() / 2));
            ends.clear();
        };
        const auto lineTo = [&](LONG x, LONG y) {
            ends.push_back(at);
            at = {x, y};
            ends.push_back(at);
            if (ends.size() == 2 * kLinesPerStroke)
                flush();
        };
        bool open = false;
        bool pending = false;
        float previousValue = 0;
        LONG previousY = 0;
        for (int i = 0; i < count; ++i)
        {
            // A gap ends the line. A run of equal values still waiting has to be drawn up to the
            // slot before the gap first.
            if (!validity[i])
            {
                if (open && pending)
                    lineTo(xOf(i - 1), previousY);
                open = false;
                pending = false;
                continue;
            }
            const float v = values[i];
            // Runs of equal values are one segment.
            if (open && v == previousValue && i != count - 1)
            {
                pending = true;
                continue;
            }
            const LONG x = xOf(i);
            const LONG y = yOf(v);
            if (open)
            {
                if (pending)
                    lineTo(xOf(i - 1), previousY);
                lineTo(x, y);
            }
            else
            {
                at = {x, y};
                moved = true;
                open = true;
            }
            previousValue = v;
            previousY = y;
            pending = false;
        }
        // The unfinished batch must go out while the curve's pen is still selected.
        flush();
        if (moved)
            dc->MoveTo(at);
        dc->SelectObject(oldPen);
        return;
    }

    CPen pen(PS_SOLID, std::max(lineWidth / 2, 1), colour);
    CPen* oldPen = dc->SelectObject(&pen);
    const auto drawColumn = [&](LONG column, LONG top, LONG bottom) {
        if (top > plot.bottom || bottom < plot.top)
            return;
        // Clipped to the plot, with one pixel more because LineTo leaves out its end.
        dc->MoveTo(column, std::max(top, plot.top));
        dc->LineTo(column, std::min(bottom, plot.bottom) + 1);
    };
    // Mode 2 counts the columns: a new one begins at each slot where the next pixel starts.
    const long long shift = static_cast<long long>(std::trunc(m_minimum - m_scaleLow));
    // The pixel of slot 0, scaled back to slot units. With 100 pixels for a range of 1000, minimum
    // 1 and scale low 0, first is 6 and base is 0, so new columns begin at slots 9, 19, 29 and so
    // on.
    const long long base = ((length * first) / range) * range;
    long long nextColumnCount = 1;
    long long nextColumnAt = (base + range) / length - shift;
    LONG countedColumn = xOf(0);

    bool open = false;
    LONG column = 0;
    LONG top = 0;
    LONG bottom = 0;
    LONG extremeY = 0;
    float previousValue = 0;
    for (int i = 0; i < count; ++i)
    {
        LONG at = 0;
        if (m_curveMode == 1)
            at = xOf(i);
        else
        {
            // One slot may pass several pixels when the range is smaller than the length. Gaps are
            // counted too, since this runs before the validity test and later columns must keep
            // their place.
            while (i >= nextColumnAt && nextColumnCount < (1LL << 40))
            {
                ++countedColumn;
                ++nextColumnCount;
                nextColumnAt = (base + nextColumnCount * range) / length - shift;
            }
            at = countedColumn;
        }
        if (!validity[i])
        {
            if (open)
                drawColumn(column, top, bottom);
            open = false;
            continue;
        }
        const float v = values[i];
        const LONG y = yOf(v);
        const bool last = i == count - 1;
        if (!open)
        {
            open = true;
            column = at;
            top = bottom = extremeY = y;
        }
        else if (at == column)
        {
            // An equal value cannot widen the column. The extreme remembers the side last
            // extended, and the join to the next column starts from there.
            if (v != previousValue)
            {
                if (y < top)
                {
                    top = y;
                    extremeY = y;
                }
                if (y > bottom)
                {
                    bottom = y;
                    extremeY = y;
                }
            }
        }
        else
        {
            LONG newTop = y;
            LONG newBottom = y;
            if (at == column + 1)
            {
                // Joined at the middle between the columns' values.
                const LONG d = (y - extremeY) / 2;
                const LONG middle = extremeY + d;
                top = std::min(top, middle);
                bottom = std::max(bottom, middle);
                const LONG start = middle + (d > 0 ? 1 : d < 0 ? -1 : 0);
                newTop = std::min(start, y);
                newBottom = std::max(start, y);
            }
            drawColumn(column, top, bottom);
            column = at;
            top = newTop;
            bottom = newBottom;
            extremeY = y;
        }
        // No later slot will close this column. If the last slot is invalid, the gap branch has
        // already drawn it.
        if (last)
            drawColumn(column, top, bottom);
        previousValue = v;
    }
    dc->SelectObject(oldPen);
}
