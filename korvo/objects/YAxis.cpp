// The value axis: its division into steps, its label format and room, its drawing and its
// stored form.
#include "korvo/objects/YAxis.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <array>
#include <cmath>

// Divides a value range into round steps and draws it as a vertical axis with ticks and labels.
// CalcLabelSize must come first, since it derives the label spacing from the font; CalcScale then
// fits the steps into the rectangle's height and leaves step, ends, exponent and divisor in
// members, which LabelText and Draw read. Index 0 is the top tick and the highest value. Serialize
// covers the settings and the stored range, not the division.
IMPLEMENT_SERIAL_EXPLICIT(CYAxis, CObject, 0)

namespace
{
constexpr WORD kInlineFont = 0xFFFF;
constexpr int kDigitsVersion = 338;
constexpr double kSmallestNormal = 1.1754943508222875e-38;
constexpr double kLargestFloat = 3.4028234663852886e38;
// Far more than the steps from the largest float down to the finest step any axis shows; the
// loop leaves long before unless a range defeats the arithmetic.
constexpr int kMaxCandidates = 400;

// Powers of ten from 10^-kLowestPower on, as std::pow gives them, so that the candidate loop
// looks them up instead of computing one per candidate.
constexpr int kLowestPower = 400;
constexpr int kHighestPower = 40;
// The table holds 441 entries and 10^0 sits at index 400. Near its start the powers underflow to 0
// in a double, which is why CalcScale also tests that the step is above 0.
double PowerOfTen(int e)
{
    static const auto table = [] {
        std::array<double, kLowestPower + kHighestPower + 1> powers{};
        for (int i = 0; i < static_cast<int>(powers.size()); ++i)
            powers[static_cast<std::size_t>(i)] = std::pow(10.0, i - kLowestPower);
        return powers;
    }();
    if (e < -kLowestPower || e > kHighestPower)
        return std::pow(10.0, e);
    return table[static_cast<std::size_t>(e + kLowestPower)];
}

// The axis font selected into a context for a scope; nothing when the table has none.
class SelectedFont
{
public:
    SelectedFont(CDC* dc, WORD id) : m_dc(dc), m_font(dc ? GetAppFont(id) : nullptr)
    {
        if (m_font)
            m_old = m_dc->SelectObject(m_font);
    }
    ~SelectedFont()
    {
        if (m_font)
            m_dc->SelectObject(m_old);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    bool Has() const { return m_font != nullptr; }

private:
    CDC* m_dc;
    CFont* m_font;
    CFont* m_old = nullptr;
};
} // namespace

CYAxis::CYAxis() = default;

void CYAxis::CopyFrom(const CYAxis& other)
{
    if (&other == this)
        return;
    m_pOwner = other.m_pOwner;
    m_rect = other.m_rect;
    m_nDivisions = other.m_nDivisions;
    m_nLength = other.m_nLength;
    m_fLowest = other.m_fLowest;
    m_fHighest = other.m_fHighest;
    m_fStep = other.m_fStep;
    m_fMin = other.m_fMin;
    m_fMax = other.m_fMax;
    m_fStoredMin = other.m_fStoredMin;
    m_fStoredMax = other.m_fStoredMax;
    m_nDigits = other.m_nDigits;
    m_nWidth = other.m_nWidth;
    m_fScaleDivisor = other.m_fScaleDivisor;
    m_color = other.m_color;
    m_nFont = other.m_nFont;
    m_nSpacing = other.m_nSpacing;
    m_nIntDigits = other.m_nIntDigits;
    m_nExponent = other.m_nExponent;
    m_nOptions = other.m_nOptions;
    constexpr BYTE kCopied = kStateOwner1 | kStateRight;
    m_nState = static_cast<BYTE>((m_nState & ~kCopied) | (other.m_nState & kCopied));
}

// ---- Stored form ----

void CYAxis::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>((m_color & 0xFFFFFF) | (static_cast<DWORD>(m_nOptions) << 24));
        // A real font id: the inline form is only read.
        ar << static_cast<WORD>(m_nFont == kInlineFont ? 0 : m_nFont);
        ar << m_fStoredMax << m_fStoredMin;
        // Signed members travel as raw bytes: -1 is written as 0xFF, and reading goes through
        // signed char to get -1 back before the clamp.
        ar << static_cast<BYTE>(m_nDigits) << static_cast<BYTE>(m_nWidth);
        return;
    }
    const int version = GetProjectFileVersion();
    DWORD colourWord = 0;
    WORD font = 0;
    ar >> colourWord >> font;
    LOGFONT inlineFont{};
    if (font == kInlineFont)
        inlineFont = ReadInlineFontRecord(ar, version);
    float storedMax = 0.0f;
    float storedMin = 0.0f;
    ar >> storedMax >> storedMin;
    BYTE options = static_cast<BYTE>(colourWord >> 24);
    int digits = m_nDigits;
    int width = m_nWidth;
    if (version >= kDigitsVersion)
    {
        BYTE d = 0;
        BYTE w = 0;
        ar >> d >> w;
        // Digits and width size label texts and bands: a damaged file may not make them absurd.
        digits = std::clamp(static_cast<int>(static_cast<signed char>(d)), kMinDigits, kMaxDigits);
        width = std::clamp(static_cast<int>(static_cast<signed char>(w)), kMinWidth, kMaxWidth);
    }
    else
        options |= kFixedFormat;
    // Members change after the last read, so an archive exception leaves the axis as it was and
    // adds no font.
    m_color = colourWord & 0xFFFFFF;
    m_nOptions = options;
    m_nFont = font == kInlineFont ? static_cast<WORD>(AddDocFont(inlineFont)) : font;
    m_fStoredMax = storedMax;
    m_fStoredMin = storedMin;
    m_nDigits = static_cast<signed char>(digits);
    m_nWidth = static_cast<signed char>(width);
}

// ---- Layout ----

void CYAxis::CalcLabelSize(CDC* dc, SIZE* minSize, SIZE* fullSize, int* halfHeight)
{
    int h = 13;
    int c = 7;
    SelectedFont font(dc, m_nFont);
    TEXTMETRIC metrics{};
    if (font.Has() && dc->GetTextMetrics(&metrics))
    {
        h = metrics.tmHeight;
        c = metrics.tmAveCharWidth;
    }
    // Twice the text height, raised to the next multiple of ten: height 13 gives 30 and height 15
    // gives 40.
    m_nSpacing = ((2 * h) / 10 + 1) * 10;
    // The 15 matches the distance Draw leaves between edge and label. With width 6 and characters
    // 7 wide, the fixed format needs 7 * 7 + 15 = 64.
    const int band = (m_nOptions & kFixedFormat) ? (m_nWidth + 1) * c + 15 : 14 * c + 15;
    if (minSize)
        *minSize = SIZE{band, 2 * m_nSpacing};
    if (fullSize)
        *fullSize = SIZE{band, 5 * m_nSpacing / 2 + h};
    if (halfHeight)
        *halfHeight = h / 2;
}

void CYAxis::CalcScale()
{
    m_nLength = m_rect.bottom - m_rect.top;
    // Spacing 30 in a height of 200 allows 6 divisions. If not even one fits, the earlier division
    // stays.
    const int maxDivisions = m_nSpacing > 0 ? m_nLength / m_nSpacing : 0;
    if (maxDivisions <= 0)
    {
        m_nLength = 1;
        return;
    }
    const double min = m_fMin;
    double max = m_fMax;
    // A range that is no number cannot be divided: the previous division stays.
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    // A reversed range lands here too and becomes nearly flat. Around larger numbers the addition
    // is lost: 100 + 1e-34 is 100 again, and the range counts as flat below.
    if (max != min && max - min < 1e-34)
        max = min + 1e-34;
    // Steps above twice the range are not tried. A flat range takes its size from the value
    // itself, and one flat at 0 falls back to 1, giving an axis from 0 to 1.
    double w = max != min ? 2.0 * (max - min) : std::fabs(max);
    if (w < kSmallestNormal)
        w = 1.0;
    if (w > kLargestFloat)
        w = kLargestFloat;

    int e = static_cast<int>(std::floor(std::log10(w)));
    int m = 5;
    double bestRatio = -1.0;
    bool taken = false;
    // Candidates run downwards as 500, 200, 100, 50 and so on, with 300 between when kStepThree is
    // set. For 0 to 87 and at most 6 divisions, 100, 50 and 20 all give 0 to 100 and a ratio of
    // 0.87, so the finest, 20, wins with 5 divisions; 10 would need 9 and ends the search.
    for (int round = 0; round < kMaxCandidates; ++round)
    {
        const double step = PowerOfTen(e) * m;
        if (step <= w && step > 0.0)
        {
            const double lo = std::floor(min / step) * step;
            double hi = std::floor(max / step) * step;
            if (hi < max)
                hi += step;
            // A flat range on a step would have no height, and the ratio below would divide by 0.
            if (hi == lo)
                hi += step;
            const double count = std::trunc((hi - lo) / step + 0.0001);
            const double ratio = (max - min) / (hi - lo);
            const bool tooMany = count > maxDivisions;
            // A step with too many divisions is taken if nothing else has been, so that some
            // division exists; equal ratios go to the finer step.
            if ((tooMany && !taken) || (!tooMany && ratio >= bestRatio))
            {
                m_nDivisions = static_cast<int>(std::min(count, 1e9));
                m_fStep = static_cast<float>(step);
                m_fLowest = static_cast<float>(lo);
                m_fHighest = static_cast<float>(hi);
                taken = true;
                if (!tooMany)
                    bestRatio = ratio;
            }
            if (tooMany || max == min)
                break;
        }
        if (m == 5)
            m = (m_nOptions & kStepThree) ? 3 : 2;
        else if (m == 3)
            m = 2;
        else if (m == 2)
            m = 1;
        else
        {
            m = 5;
            --e;
        }
    }

    m_nState |= kStateExponent;
    if (!(m_nOptions & kFixedFormat))
    {
        m_nExponent = 0;
        m_fScaleDivisor = 1.0f;
        return;
    }
    const double magnitude =
        std::max(std::fabs(static_cast<double>(m_fHighest)), std::fabs(static_cast<double>(m_fLowest)));
    // A division around 0 alone has no power of ten: it prints as it is.
    const int exponent =
        magnitude > 0.0 && std::isfinite(magnitude) ? static_cast<int>(std::floor(std::log10(magnitude))) : 0;
    m_nExponent = exponent;
    if (!(m_nOptions & kEngineering))
    {
        // All digits become decimals here: a top of 100 gives divisor 100, label 1 and the caption
        // [2].
        m_nIntDigits = 0;
        m_fScaleDivisor = static_cast<float>(PowerOfTen(exponent));
        return;
    }
    const int d = m_nDigits;
    const int k = m_nWidth;
    // Plain numbers are kept while they fit: with 4 digits and width 6, exponents -1 to 5 print
    // without a power of ten. Exponent 2 then has 3 integer digits and leaves 1 decimal.
    if (d - k < exponent && exponent < k)
    {
        m_nExponent = 0;
        m_nState &= static_cast<BYTE>(~kStateExponent);
    }
    else
        m_nExponent = 3 * static_cast<int>(std::floor(exponent / 3.0));
    // Outside the plain range the exponent has dropped to a multiple of three: 7 becomes 6 with 2
    // integer digits, and -4 becomes -6 with 3, because floor rounds down where integer division
    // would go towards 0.
    m_nIntDigits = std::min(exponent - m_nExponent + 1, d);
    m_fScaleDivisor = static_cast<float>(PowerOfTen(m_nExponent));
}

int CYAxis::GetDivisionPos(int i) const
{
    if (m_nDivisions == 0)
        return m_rect.top;
    // The product is formed in 64 bits before dividing: tick 3 of 5 on 200 pixels lands 120 below
    // the top.
    return m_rect.top + static_cast<int>(static_cast<LONGLONG>(m_nLength) * i / m_nDivisions);
}

CString CYAxis::LabelFormat() const
{
    CString format;
    if (m_nOptions & kFixedFormat)
        format.Format("%%.%df", std::clamp(m_nDigits - m_nIntDigits, 0, 20));
    else
        format.Format("%%.7g");
    return format;
}

CString CYAxis::LabelText(int i) const
{
    // From the lowest tick by whole steps: a running sum of float steps drifts, and the tick of
    // 0 printed as 2.980232e-08 or -0.0.
    const double value =
        static_cast<double>(m_fLowest) + static_cast<double>(m_nDivisions - i) * static_cast<double>(m_fStep);
    double shown = value / m_fScaleDivisor;
    double halfDigit = 0.0;
    if (m_nOptions & kFixedFormat)
        halfDigit = 0.5 * PowerOfTen(-std::clamp(m_nDigits - m_nIntDigits, 0, 20));
    else
    {
        // Seven significant digits of the largest label.
        const double largest =
            std::max(std::fabs(static_cast<double>(m_fHighest)), std::fabs(static_cast<double>(m_fLowest))) /
            m_fScaleDivisor;
        if (largest > 0.0 && std::isfinite(largest))
            halfDigit = 0.5 * PowerOfTen(static_cast<int>(std::floor(std::log10(largest))) - 6);
    }
    // Anything that would round to zero becomes 0 itself: with one decimal the bound is 0.05, so
    // -0.04 prints as 0.0 and not -0.0.
    if (std::fabs(shown) < halfDigit)
        shown = 0.0;
    CString text;
    text.Format(LabelFormat().GetString(), shown);
    return text;
}

// ---- Drawing ----

void CYAxis::Draw(CDC* dc, const POINT* origin)
{
    if (m_nDivisions == 0 || !dc)
        return;
    RECT r = m_rect;
    if (origin)
    {
        r.left += origin->x;
        r.right += origin->x;
        r.top += origin->y;
        r.bottom += origin->y;
    }
    CSharePen pen(PS_SOLID, 1, m_color & 0xFFFFFF);
    CPen* oldPen = dc->SelectObject(&pen);
    SelectedFont font(dc, m_nFont);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_color & 0xFFFFFF);
    const bool right = (m_nState & kStateRight) != 0;

    // Labels stop 15 pixels from the edge, 5 beyond the tick's 10, and are centred on y; without a
    // font there are ticks alone.
    auto label = [&](int y, const CString& text) {
        if (!font.Has() || text.IsEmpty())
            return;
        const SIZE size = dc->GetTextExtent(text);
        const int x = right ? r.right - 15 - size.cx : r.left + 15;
        dc->TextOut(x, y - size.cy / 2, text);
    };

    int y = r.top;
    // A division count from a range the arithmetic could not narrow would draw for ever.
    const int count = std::min(m_nDivisions, std::max(m_nLength, 1));
    for (int i = 0; i <= count; ++i)
    {
        y = r.top + static_cast<int>(static_cast<LONGLONG>(m_nLength) * i / count);
        if (right)
        {
            dc->MoveTo(r.right - 10, y);
            dc->LineTo(r.right, y);
        }
        else
        {
            dc->MoveTo(r.left + 10, y);
            dc->LineTo(r.left, y);
        }
        label(y, LabelText(i));
    }
    // y still holds the bottom tick, so the caption goes half a spacing below it.
    if ((m_nOptions & kFixedFormat) && (m_nState & kStateExponent))
    {
        CString text;
        text.Format("[%d]", m_nExponent);
        label(y + m_nSpacing / 2, text);
    }
    const int edge = right ? r.right : r.left;
    dc->MoveTo(edge, r.top);
    // LineTo leaves out its end point, hence the extra pixel to cover the lowest tick.
    dc->LineTo(edge, r.bottom + 1);

    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldPen);
}
