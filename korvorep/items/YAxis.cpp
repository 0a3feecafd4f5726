// The value axis: its stored form, its division into round steps and its drawing.
#include "korvorep/items/YAxis.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Divides a range of values into round steps on a vertical axis and labels them in a common power
// of ten. The range comes from SetRange or from the limits the user set, and ShownLow and
// ShownHigh choose between them for CalcScale. CalcLabelSize sets the label spacing that CalcScale
// divides by, so where it is used it goes first. CalcScale leaves the divisions, scale ends and
// exponent, from which Draw, LabelText and GetDivisionPos work out positions and texts.
IMPLEMENT_SERIAL_EXPLICIT(CYAxis, CObject, 0)

namespace
{
constexpr double kSmallestSpan = 1e-34;
constexpr double kSmallestFloat = 1.1754943508222875e-38;
constexpr double kLargestFloat = 3.4028234663852886e38;
// More candidates than any range of floats needs: a range of NaNs must not loop for ever.
constexpr int kMaxCandidates = 400;
} // namespace

CYAxis::CYAxis()
{
    SetDefaultLogFont(&m_logFont);
    std::strncpy(m_logFont.lfFaceName, "Arial", LF_FACESIZE - 1);
}

CYAxis::~CYAxis() = default;

void CYAxis::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Three flags share the word with the 24-bit colour. The limits follow as raw float bits,
        // high before low, so they come back exactly.
        const DWORD first = (m_colour & 0xFFFFFF) | (m_threeStep ? 0x01000000u : 0) |
                            (m_engineering ? 0x02000000u : 0) | (m_spare ? 0x04000000u : 0);
        ar << first << static_cast<SHORT>(m_fontIndex) << std::bit_cast<DWORD>(m_fixedHigh)
           << std::bit_cast<DWORD>(m_fixedLow);
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        return;
    }
    DWORD first = 0;
    SHORT font = 0;
    DWORD high = 0;
    DWORD low = 0;
    ar >> first >> font >> high >> low;
    m_colour = first & 0xFFFFFF;
    m_threeStep = (first & 0x01000000u) ? 1 : 0;
    m_engineering = (first & 0x02000000u) ? 1 : 0;
    m_spare = (first & 0x04000000u) ? 1 : 0;
    m_fontIndex = font;
    m_fixedHigh = std::bit_cast<float>(high);
    m_fixedLow = std::bit_cast<float>(low);
    // The range of an earlier evaluation no longer counts after loading, so the stored limits are
    // shown if they differ.
    m_rangeEvaluated = 0;
    if (m_fontIndex == -1)
        m_logFont = ReadStoredLogFont(ar, GetReportFileVersion() >= kWideLogFontVersion);
}

// From here on the evaluated range takes precedence over the limits the user set.
void CYAxis::SetRange(float low, float high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
    m_rangeEvaluated = 1;
}

// A graph in the layout has not been evaluated: the range the user set is the one it will print
// at least, where the default range would show an axis that has nothing to do with the variable.
float CYAxis::ShownLow() const
{
    // Both ends test the same condition, so they come from the same source. Equal limits mean that
    // none were set, and the range fields apply.
    return !m_rangeEvaluated && m_fixedLow != m_fixedHigh ? m_fixedLow : m_rangeLow;
}

float CYAxis::ShownHigh() const
{
    return !m_rangeEvaluated && m_fixedLow != m_fixedHigh ? m_fixedHigh : m_rangeHigh;
}

void CYAxis::CalcScale()
{
    const double lo = ShownLow();
    double hi = ShownHigh();
    // A reversed range also has a difference below the smallest span and is reduced to one at its
    // low end. Next to a value such as 111 the addition is lost in rounding, and the range is then
    // treated as a single value.
    if (hi != lo && hi - lo < kSmallestSpan)
        hi = lo + kSmallestSpan;
    m_nLength = m_rect.bottom - m_rect.top;
    const LONG fit = m_labelSpacing > 0 ? m_nLength / m_labelSpacing : 0;
    // Without room for one division the earlier scale is kept, and the length of 1 leaves a later
    // division by it defined.
    if (fit <= 0)
    {
        m_nLength = 1;
        return;
    }
    double reference = 0;
    if (lo == hi)
    {
        reference = std::fabs(hi);
        if (reference < kSmallestFloat)
            reference = 1.0;
    }
    else
        reference = 2.0 * (hi - lo);
    // Doubling can exceed what a float holds, and the steps are stored as floats.
    reference = std::min(reference, kLargestFloat);
    // A range that is no number has no steps.
    if (!std::isfinite(reference))
        return;

    int exponent = static_cast<int>(std::floor(std::log10(reference)));
    int mantissa = 5;
    // Below any possible coverage, so the first step that fits is accepted even for a single
    // value, whose coverage is 0.
    double best = -1.0;
    // The step whose scale is best filled by the range wins. For 111 to 760 with room for 10
    // divisions, 1000 and 500 fill 0.65 of the scale, 200 fills 0.81 and 100 fills 0.93; 50 would
    // need 14 divisions and ends the search. The axis runs from 100 to 800 in 7 divisions.
    for (int candidate = 0; candidate < kMaxCandidates; ++candidate)
    {
        const double step = mantissa * std::pow(10.0, exponent);
        if (step <= reference)
        {
            const double low = std::floor(lo / step) * step;
            double high = std::floor(hi / step) * step;
            if (high < hi)
                high += step;
            if (high == low)
                high += step;
            const LONG divisions = static_cast<LONG>(std::trunc((high - low) / step + 0.0001));
            const double coverage = (hi - lo) / (high - low);
            if (divisions > fit)
                break;
            // A later, smaller step wins a tie.
            if (coverage >= best)
            {
                m_nDivisions = divisions;
                m_scaleLow = static_cast<float>(low);
                m_scaleHigh = static_cast<float>(high);
                m_step = static_cast<float>(step);
                best = coverage;
            }
            // Smaller steps around a single value bring nothing: 7 is shown between 5 and 10.
            if (lo == hi)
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

    const double largest =
        std::max(std::fabs(static_cast<double>(m_scaleLow)), std::fabs(static_cast<double>(m_scaleHigh)));
    // No magnitude at all (no division was ever found) has no logarithm: the labels stay unscaled.
    int power = largest > 0 && std::isfinite(largest)
                    ? static_cast<int>(std::trunc(std::floor(std::log10(largest))))
                    : 0;
    int reduction = 0;
    if (m_engineering)
    {
        // The exponent is lowered to a multiple of three; the extra addition keeps the remainder
        // positive below zero. For 800, power 2 becomes 0 with a reduction of 2; for 0.05, power
        // -2 becomes -3 with a reduction of 1.
        reduction = ((power % 3) + 3) % 3;
        power -= reduction;
    }
    m_exponent = power;
    m_decimalsReduction = reduction;
    m_scaleFactor = static_cast<float>(std::pow(10.0, power));
}

LONG CYAxis::GetDivisionPos(int division, int divisor) const
{
    if (divisor < 1)
        divisor = 1;
    // Rounded in the same two stages as the ticks in Draw, so that the results fall on the same
    // pixels.
    const LONG offset = m_nDivisions > 0 ? (m_nLength * division) / m_nDivisions : 0;
    return m_rect.top / divisor + offset / divisor;
}

CString CYAxis::LabelText(int division) const
{
    // From the lowest tick by whole steps: a running sum of float steps drifts, and the tick of
    // 0 printed as -0.0.
    const int decimals = static_cast<int>(3 - std::clamp<LONG>(m_decimalsReduction, 0, 2));
    const double value = static_cast<double>(m_scaleLow) +
                         static_cast<double>(m_nDivisions - division) * static_cast<double>(m_step);
    double shown = value / m_scaleFactor;
    // Anything that would round to zero becomes a plain zero, so no minus sign is left. With three
    // decimals the limit is 0.0005.
    if (std::fabs(shown) < 0.5 * std::pow(10.0, -decimals))
        shown = 0.0;
    CString format;
    format.Format("%%.%df", decimals);
    CString text;
    text.Format(format, shown);
    return text;
}

void CYAxis::Draw(CDC* dc, int tickLength, int labelOffset, int divisor)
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

    const LONG right = m_rect.right / divisor;
    const LONG labelRight = right - labelOffset / divisor;
    // Declared outside the loop because the exponent label is placed from the bottom tick, the
    // last one drawn.
    LONG y = 0;
    for (LONG i = 0; i <= m_nDivisions; ++i)
    {
        y = m_rect.top / divisor + ((m_nLength * i) / m_nDivisions) / divisor;
        dc->MoveTo(right - tickLength / divisor, y);
        dc->LineTo(right, y);
        if (font)
        {
            const CString text = LabelText(static_cast<int>(i));
            const SIZE extent = dc->GetTextExtent(text);
            dc->TextOut(labelRight - extent.cx, y - extent.cy / 2, text);
        }
    }
    if (font)
    {
        CString text;
        text.Format("[%d]", static_cast<int>(m_exponent));
        const SIZE extent = dc->GetTextExtent(text);
        dc->TextOut(labelRight - extent.cx, y + (m_labelSpacing / divisor) / 2 - extent.cy / 2, text);
    }
    dc->MoveTo(right, m_rect.top / divisor);
    dc->LineTo(right, m_rect.bottom / divisor + 1);
    dc->SelectObject(oldPen);
    if (oldFont)
        dc->SelectObject(oldFont);
}

SIZE CYAxis::GetLabelCharSize(CDC* dc, BOOL useIndex)
{
    SIZE size{7, 13};
    // Without useIndex the description is looked up on its own, and the axis's font number stays
    // as it is.
    const int index = useIndex ? m_fontIndex : AddReportFont(&m_logFont);
    CFont* font = index != -1 ? GetReportFont(index) : nullptr;
    if (!dc || !font)
        return size;
    // The metrics are those of the font selected at the time, so the label font goes in first and
    // the old one back afterwards.
    CFont* old = dc->SelectObject(font);
    TEXTMETRIC metrics{};
    if (dc->GetTextMetrics(&metrics))
        size = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
    if (old)
        dc->SelectObject(old);
    return size;
}

void CYAxis::CalcLabelSize(CDC* dc, POINT& a, POINT& b, LONG& halfHeight, LONG x, BOOL useIndex)
{
    const SIZE size = GetLabelCharSize(dc, useIndex);
    // The next multiple of ten above twice the character height: 13 gives 30, while 15 gives 40.
    // With 7 x 13 characters the width is 46, a lies at (x + 46, 60), b at (x + 46, 88), and the
    // half height is 6.
    m_labelSpacing = ((2 * size.cy) / 10 + 1) * 10;
    const LONG width = static_cast<LONG>(std::trunc(6.6 * size.cx));
    a = POINT{x + width, 2 * m_labelSpacing};
    b = POINT{x + width, (5 * m_labelSpacing) / 2 + size.cy};
    halfHeight = size.cy / 2;
}
