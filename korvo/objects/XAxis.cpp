// The time axis: its step table and division, label room and drawing, the mapping of samples
// to pixels, and its stored form. Drawing a series is in XAxisCurve.cpp.
#include "korvo/objects/XAxis.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <climits>

// Turns a time range and a pixel width into ticks on whole multiples of a table step, then labels
// them and converts between samples and pixels. CalcLabelSize measures the font into m_nSpacing,
// and CalcScale divides the width by it to choose the step, the division count and the rounded
// bounds m_nLowest and m_nHighest. Draw and both mappings only read these results, so a new font,
// rectangle or range takes effect once the two have run again in that order.
IMPLEMENT_SERIAL_EXPLICIT(CXAxis, CObject, 0)

const DWORD CXAxis::kSteps[kStepCount] = {
    1,      2,      3,       5,       10,      15,      30,       60,       120,     180,    300,
    600,    900,    1800,    3600,    7200,    10800,   21600,    43200,    86400,   172800, 259200,
    432000, 864000, 1728000, 2592000, 4320000, 8640000, 17280000, 25920000, 43200000};

namespace
{
constexpr WORD kInlineFont = 0xFFFF;
// lfEscapement counts tenths of a degree, so this is a quarter turn.
constexpr LONG kUpwards = 900;
} // namespace

CXAxis::CXAxis() = default;

void CXAxis::CopyFrom(const CXAxis& other)
{
    if (&other == this)
        return;
    m_pOwner = other.m_pOwner;
    m_rect = other.m_rect;
    m_nDivisions = other.m_nDivisions;
    m_nLength = other.m_nLength;
    m_nLowest = other.m_nLowest;
    m_nHighest = other.m_nHighest;
    m_nStep = other.m_nStep;
    m_nBegin = other.m_nBegin;
    m_nEnd = other.m_nEnd;
    m_color = other.m_color;
    m_nFont = other.m_nFont;
    m_nSpacing = other.m_nSpacing;
    m_nSampleWidth = other.m_nSampleWidth;
    constexpr BYTE kCopied = kOwnerOption0 | kGrid;
    // The target keeps its other option bits: 0x05 copied from 0x02 becomes 0x04 | 0x02 = 0x06.
    m_nOptions = static_cast<BYTE>((m_nOptions & ~kCopied) | (other.m_nOptions & kCopied));
}

void CXAxis::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Options 0x03 with colour 0xFF00FF are stored as 0x03FF00FF.
        ar << static_cast<DWORD>((m_color & 0xFFFFFF) | (static_cast<DWORD>(m_nOptions) << 24));
        // An id of 0xFFFF would make the reader expect a font record that is not written here.
        ar << static_cast<WORD>(m_nFont == kInlineFont ? 0 : m_nFont);
        return;
    }
    DWORD colourWord = 0;
    WORD font = 0;
    ar >> colourWord >> font;
    LOGFONT inlineFont{};
    // The record directly follows the id, so it must be consumed here to leave the archive at the
    // next object's data.
    if (font == kInlineFont)
        inlineFont = ReadInlineFontRecord(ar, GetProjectFileVersion());
    m_color = colourWord & 0xFFFFFF;
    m_nOptions = static_cast<BYTE>(colourWord >> 24);
    m_nFont = font == kInlineFont ? static_cast<WORD>(AddDocFont(inlineFont)) : font;
}

BOOL CXAxis::HasVerticalLabels() const
{
    const LOGFONT* font = GetAppLogFont(m_nFont);
    return font && GetAppFont(m_nFont) && font->lfEscapement == kUpwards;
}

void CXAxis::GetCharCell(SIZE* cell, CDC* dc) const
{
    SIZE result{7, 13};
    CFont* font = dc ? GetAppFont(m_nFont) : nullptr;
    if (font)
    {
        CFont* old = dc->SelectObject(font);
        TEXTMETRIC metrics{};
        if (dc->GetTextMetrics(&metrics))
            result = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
        dc->SelectObject(old);
        // Callers take cx as the extent along the axis, which for upward text is the line height.
        if (HasVerticalLabels())
            std::swap(result.cx, result.cy);
    }
    if (cell)
        *cell = result;
}

void CXAxis::CalcLabelSize(CDC* dc, SIZE* minSize, SIZE* fullSize, int* margin)
{
    SIZE cell{};
    GetCharCell(&cell, dc);
    int depth = 0;
    if (HasVerticalLabels())
    {
        // Upward labels need two line heights each, raised to the next multiple of ten: a height
        // of 13 gives 26 / 10 + 1 = 3, so 30 pixels.
        m_nSpacing = ((2 * cell.cx) / 10 + 1) * 10;
        depth = 8 * cell.cy + 15;
    }
    else
    {
        // Level labels get 1.3 character widths times ten: a width of 7 gives 91 / 10 + 1 = 10, so
        // 100 pixels.
        m_nSpacing = ((13 * cell.cx) / 10 + 1) * 10;
        depth = cell.cy + 15;
    }
    if (minSize)
        *minSize = SIZE{2 * m_nSpacing, depth};
    if (fullSize)
        *fullSize = SIZE{cell.cx + 2 * m_nSpacing, depth};
    if (margin)
        *margin = cell.cx / 2;
}

// Tries the steps from the longest down and keeps the one whose rounded range is filled best by
// the real one. For 90000 to 100000 with room for 5 divisions, 7200 fills 10000 / 14400, 3600
// fills 10000 / 10800 with 3 divisions, and 1800 needs 6 and ends the search, so 3600 stays.
void CXAxis::CalcScale()
{
    m_nLength = m_rect.right - m_rect.left;
    const int maxDivisions = m_nSpacing > 0 ? m_nLength / m_nSpacing : 0;
    // Without room for one division the earlier step and bounds stay; a length of 1 keeps later
    // divisions by it defined.
    if (maxDivisions <= 0)
    {
        m_nLength = 1;
        return;
    }
    const DWORD span = m_nEnd - m_nBegin;
    double bestRatio = -1.0;
    bool taken = false;
    for (int i = kStepCount - 1; i >= 0; --i)
    {
        const DWORD step = kSteps[i];
        if (step > span)
            continue;
        // Rounded down to a multiple of the step, and the end up, in 64 bits because the added
        // step may pass the 32-bit range.
        const ULONGLONG lo = static_cast<ULONGLONG>(m_nBegin / step) * step;
        ULONGLONG hi = static_cast<ULONGLONG>(m_nEnd / step) * step;
        if (hi < m_nEnd)
            hi += step;
        const ULONGLONG count = (hi - lo) / step;
        const double ratio = static_cast<double>(span) / static_cast<double>(hi - lo);
        const bool tooMany = count > static_cast<ULONGLONG>(maxDivisions);
        // The first step that fits the span is taken even if it is too dense, so that a scale
        // exists. On equal ratios the later, finer step wins.
        if ((tooMany && !taken) || (!tooMany && ratio >= bestRatio))
        {
            m_nDivisions = static_cast<int>(count);
            m_nStep = step;
            m_nLowest = static_cast<DWORD>(lo);
            // The tick after the last time of the 32-bit range stays at its end.
            m_nHighest = static_cast<DWORD>(std::min<ULONGLONG>(hi, 0xFFFFFFFFull));
            taken = true;
            if (!tooMany)
                bestRatio = ratio;
        }
        if (tooMany)
            break;
    }
}

int CXAxis::GetDivisionPos(int i) const
{
    if (m_nDivisions == 0)
        return m_rect.left;
    // Computed from i each time, so rounding does not add up: 500 pixels in 3 divisions give 0,
    // 166, 333 and 500.
    return m_rect.left + static_cast<int>(static_cast<LONGLONG>(m_nLength) * i / m_nDivisions);
}

int CXAxis::TimeToPixel(int n, unsigned interval) const
{
    const DWORD span = m_nHighest - m_nLowest;
    if (m_nLength <= 0 || span == 0)
        return 0;
    const auto length = static_cast<unsigned>(m_nLength);
    // Half a pixel's time is added before scaling. With bounds 90000 to 100800 on 500 pixels and a
    // begin of 90000, sample 10 at 60 s is 10 + 600 = 610, about pixel 28.
    const unsigned offset =
        span / (2 * length) + static_cast<unsigned>(std::max(n, 0)) * interval + m_nBegin - m_nLowest;
    return static_cast<int>(std::min<unsigned>(MulDivUnsigned(offset, length, span), INT_MAX));
}

int CXAxis::PixelToSample(int x, int interval, int lastIndex) const
{
    // Without a pixel length or a sample interval no sample can be found.
    if (m_nLength <= 0 || interval <= 0)
        return 0;
    const DWORD span = m_nHighest - m_nLowest;
    // The reverse of TimeToPixel: in that example pixel 28 is about 604 s, and 604 / 60 gives
    // sample 10 again.
    const unsigned time = MulDivUnsigned(static_cast<unsigned>(m_nSampleWidth / 2 + std::max(x, 0)), span,
                                         static_cast<unsigned>(m_nLength));
    // Left of the range begin is sample 0, not a wrapped-round time far to the right.
    const LONGLONG offset = static_cast<LONGLONG>(time) - (static_cast<LONGLONG>(m_nBegin) - m_nLowest);
    const LONGLONG sample = std::max<LONGLONG>(offset, 0) / interval;
    // The upper bound comes last, so a lastIndex of -1 returns -1.
    return static_cast<int>(std::min<LONGLONG>(sample, lastIndex));
}

CString CXAxis::LabelText(DWORD t) const
{
    const CLocaleTime time(static_cast<LONGLONG>(t));
    // A range of exactly 86400 seconds does not count; steps below a minute ignore this flag.
    const bool dayBoundary = m_nHighest - m_nLowest > 86400 && t % 86400 == 0;
    if (m_nStep < 60)
        return time.FormatTime(TRUE, TRUE, FALSE, FALSE);
    if (m_nStep < 3600)
        return dayBoundary ? time.FormatDayMonth() : time.FormatTime(TRUE, FALSE, FALSE, FALSE);
    if (m_nStep < 86400)
        return dayBoundary ? time.FormatDayMonth() : time.FormatTime(FALSE, FALSE, FALSE, FALSE);
    return time.FormatDayMonth();
}

void CXAxis::Draw(CDC* dc, const POINT* origin)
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
    CFont* font = GetAppFont(m_nFont);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const bool vertical = HasVerticalLabels();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_color & 0xFFFFFF);
    // The loop draws one tick per division: a count the pixels cannot show is cut.
    const int count = std::min(m_nDivisions, std::max(m_nLength, 1));
    // Runs to count inclusive, since n divisions have n + 1 ticks.
    for (int i = 0; i <= count; ++i)
    {
        const int x = r.left + static_cast<int>(static_cast<LONGLONG>(m_nLength) * i / count);
        dc->MoveTo(x, r.top + 10);
        dc->LineTo(x, r.top);
        if (!font)
            continue;
        const CString text = LabelText(m_nLowest + static_cast<DWORD>(i) * m_nStep);
        const SIZE size = dc->GetTextExtent(text);
        // Upward text grows from its start point, so it starts a full text length lower and is
        // centred by its height.
        if (vertical)
            dc->TextOut(x - size.cy / 2, r.top + 15 + size.cx, text);
        else
        {
            // Inner labels are centred; the end ones reach only m_nEndMargin past their ticks.
            // With a width of 40 and a margin of 3, the first starts at x - 3 and the last ends at
            // x + 3.
            int left = x - size.cx / 2;
            if (i == 0)
                left = x - m_nEndMargin;
            else if (i == count)
                left = x - (size.cx - m_nEndMargin);
            dc->TextOut(left, r.top + 15, text);
        }
    }
    dc->MoveTo(r.left, r.top);
    // LineTo leaves out its end point, so one more pixel is needed to cover the last tick.
    dc->LineTo(r.right + 1, r.top);

    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    if (font)
        dc->SelectObject(oldFont);
    // The pen is local, so the DC must not keep it selected after return.
    dc->SelectObject(oldPen);
}
