// The time axis: its stored form, its division, its drawing with turned labels, and the
// drawing of curves along it.
#include "korvorep/items/XAxis.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/YAxis.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/NumberText.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL_EXPLICIT(CXAxis, CObject, 0)

const DWORD CXAxis::kSteps[31] = {1,       2,       3,       5,       10,       15,       30,      60,
                                  120,     180,     300,     600,     900,      1800,     3600,    7200,
                                  10800,   21600,   43200,   86400,   172800,   259200,   432000,  864000,
                                  1728000, 2592000, 4320000, 8640000, 17280000, 25920000, 43200000};

namespace
{
constexpr DWORD kSecondsPerDay = 86400;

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
    return 1;
}
} // namespace

// The escapement counts tenths of a degree, so 900 turns the label font by 90 degrees to write
// upwards; Draw places its characters on that assumption.
CXAxis::CXAxis()
{
    SetDefaultLogFont(&m_logFont);
    std::strncpy(m_logFont.lfFaceName, "Arial", LF_FACESIZE - 1);
    m_logFont.lfEscapement = 900;
}

CXAxis::~CXAxis() = default;

void CXAxis::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The colour takes the low 24 bits and the two spare flags bits 24 and 25, so any nonzero
        // flag comes back as 1. The log font follows only for font index -1, and reading must test
        // the same index to stay in step with the archive.
        const DWORD first =
            (m_colour & 0xFFFFFF) | (m_spare1 ? 0x01000000u : 0) | (m_spare2 ? 0x02000000u : 0);
        ar << first << static_cast<SHORT>(m_fontIndex);
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        return;
    }
    DWORD first = 0;
    SHORT font = 0;
    ar >> first >> font;
    m_colour = first & 0xFFFFFF;
    m_spare1 = (first & 0x01000000u) ? 1 : 0;
    m_spare2 = (first & 0x02000000u) ? 1 : 0;
    m_fontIndex = font;
    if (m_fontIndex == -1)
        m_logFont = ReadStoredLogFont(ar, GetReportFileVersion() >= kWideLogFontVersion);
}

// Picks the step whose whole ticks enclose the start and end times most tightly without more
// divisions than labels fit. For times 90000 to 100000 and room for 10, step 7200 covers 10000 of
// 14400 seconds, 3600 covers 10000 of 10800, and 1800 covers the same with 6 divisions; 900 would
// need 12 and ends the search. The result is step 1800 with ticks from 90000 to 100800.
void CXAxis::CalcScale()
{
    m_nLength = m_rect.right - m_rect.left;
    const LONG fit = m_labelSpacing > 0 ? m_nLength / m_labelSpacing : 0;
    if (fit <= 0)
    {
        m_nLength = 1;
        return;
    }
    const DWORD span = m_end - m_start;
    float best = -1.0f;
    for (int i = static_cast<int>(std::size(kSteps)) - 1; i >= 0; --i)
    {
        const unsigned long long step = kSteps[i];
        // A step longer than the span is no candidate, which also keeps `last` above `first` in
        // the divisions below.
        if (step > span)
            continue;
        // The first tick is rounded down and the last one up to a multiple of the step, so both
        // may lie outside the times to show.
        const unsigned long long first = (m_start / step) * step;
        unsigned long long last = (m_end / step) * step;
        if (last < m_end)
            last += step;
        const unsigned long long divisions = (last - first) / step;
        const float coverage = static_cast<float>(span) / static_cast<float>(last - first);
        // The steps run from long to short, so the shorter ones left would not need fewer
        // divisions.
        if (divisions > static_cast<unsigned long long>(fit))
            break;
        // With equal coverage the later, shorter step wins and gives the finer division.
        if (coverage >= best)
        {
            m_nDivisions = static_cast<LONG>(divisions);
            m_step = static_cast<DWORD>(step);
            m_firstTick = static_cast<DWORD>(first);
            m_lastTick = static_cast<DWORD>(last);
            best = coverage;
        }
    }
}

CString CXAxis::LabelOf(DWORD time) const
{
    const CLocaleTime when(static_cast<LONGLONG>(time));
    // Only an axis longer than a day marks its day boundaries with the date; on a shorter one
    // midnight keeps its time label. Steps under a minute show the time in either case.
    const bool dayBoundary = m_lastTick - m_firstTick > kSecondsPerDay && time % kSecondsPerDay == 0;
    if (m_step < 60)
        return when.FormatTime(TRUE, TRUE, FALSE, FALSE);
    if (m_step < 3600)
        return dayBoundary ? when.FormatDayMonth() : when.FormatTime(TRUE, FALSE, FALSE, FALSE);
    if (m_step < kSecondsPerDay)
        return dayBoundary ? when.FormatDayMonth() : when.Format("%H");
    return when.FormatDayMonth();
}

void CXAxis::Draw(CDC* dc, int tickLength, int labelOffset, int divisor)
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
    const LONG top = m_rect.top / divisor;
    for (LONG i = 0; i <= m_nDivisions; ++i)
    {
        const DWORD t = m_firstTick + static_cast<DWORD>(i) * m_step;
        // Each tick is reckoned from the whole length, so rounding does not add up: with length
        // 400 and 6 divisions the first tick lies at 66 and the last exactly at 400.
        const LONG x = m_rect.left / divisor + ((i * m_nLength) / m_nDivisions) / divisor;
        dc->MoveTo(x, top + tickLength / divisor);
        dc->LineTo(x, top);
        // Without a report font the ticks are still drawn, only unlabelled.
        if (!font)
            continue;
        // The turned font writes upwards: the characters go down from the axis, last first, so
        // that the label reads from bottom to top centred on its tick.
        const CString label = LabelOf(t);
        const LONG xText = x - m_labelHalfHeight / divisor;
        LONG y = top + labelOffset / divisor;
        std::vector<CString> characters;
        for (int at = 0; at < label.GetLength();)
        {
            // Multi-byte characters are kept whole for measuring and output; the min stops a
            // cut-off character at the end of the label.
            const int length =
                std::min(CharacterLength(static_cast<unsigned char>(label[at])), label.GetLength() - at);
            characters.push_back(label.Mid(at, length));
            at += length;
        }
        for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        {
            // The text runs upwards from its origin, so y moves down by the character's extent
            // before the output, not after it.
            y += dc->GetTextExtent(*it).cx;
            dc->TextOut(xText, y, *it);
        }
    }
    dc->MoveTo(m_rect.left / divisor, top);
    // LineTo leaves out its end point, hence the extra pixel.
    dc->LineTo(m_rect.right / divisor + 1, top);
    dc->SelectObject(oldPen);
    if (oldFont)
        dc->SelectObject(oldFont);
}

SIZE CXAxis::GetLabelCharSize(CDC* dc, BOOL useIndex)
{
    SIZE size{13, 7};
    // With useIndex the font already chosen by m_fontIndex is measured; otherwise the axis's own
    // log font is added to the report fonts first.
    const int index = useIndex ? m_fontIndex : AddReportFont(&m_logFont);
    CFont* font = index != -1 ? GetReportFont(index) : nullptr;
    if (!dc || !font)
        return size;
    CFont* old = dc->SelectObject(font);
    TEXTMETRIC metrics{};
    if (dc->GetTextMetrics(&metrics))
    {
        LONG width = metrics.tmAveCharWidth;
        LONG height = metrics.tmHeight;
        if (metrics.tmDigitizedAspectX != metrics.tmDigitizedAspectY && metrics.tmDigitizedAspectX != 0 &&
            metrics.tmDigitizedAspectY != 0)
        {
            width = metrics.tmDigitizedAspectX * metrics.tmAveCharWidth / metrics.tmDigitizedAspectY;
            height = metrics.tmDigitizedAspectY * metrics.tmHeight / metrics.tmDigitizedAspectX;
        }
        // The height goes into cx and the width into cy, because the turned text takes up its
        // height along the axis.
        size = SIZE{height, width};
    }
    if (old)
        dc->SelectObject(old);
    return size;
}

void CXAxis::DrawCurve(CDC* dc, const CYAxis& valueAxis, int count, DWORD period, COLORREF colour,
                       const RECT& plot, const float* values, const BYTE* validity, int penWidth,
                       int divisor) const
{
    if (!dc || count <= 0 || !values || !validity)
        return;
    if (divisor < 1)
        divisor = 1;
    // Held to at least one pixel, as the half pixel below divides by it.
    const DWORD length = static_cast<DWORD>(std::max<LONG>(m_nLength / divisor, 1));
    const DWORD tickSpan = m_lastTick - m_firstTick;
    const double valueLength = static_cast<double>(valueAxis.m_nLength / divisor);
    // Taken as low minus high and therefore negative on a rising scale, which turns larger values
    // towards the top of the plot.
    const double valueSpan = static_cast<double>(valueAxis.m_scaleLow) - valueAxis.m_scaleHigh;
    // Without a time or value scale the samples have no place.
    if (tickSpan == 0 || valueSpan == 0)
        return;
    // The samples begin at the start time but pixels count from the first tick, which may be
    // earlier.
    const DWORD offset = m_start - m_firstTick;
    // Half a pixel's time is added to each sample so that the scaling to pixels rounds to the
    // nearest one.
    const DWORD halfPixel = tickSpan / (2 * length);
    auto xOf = [&](int i) {
        return static_cast<LONG>(
                   MulDivUnsigned(halfPixel + static_cast<DWORD>(i) * period + offset, length, tickSpan)) +
               plot.left;
    };
    const double factor = (m_drawingMode == 0 ? valueLength * 1.00001 : valueLength) / valueSpan;
    // The high end of the scale falls on plot.top. On a scale of 0 to 100 over 200 pixels, 75
    // gives (75 - 100) * (200 / -100), 50 pixels below the top.
    auto yOf = [&](float v) {
        return static_cast<LONG>(std::trunc((static_cast<double>(v) - valueAxis.m_scaleHigh) * factor)) +
               plot.top;
    };

    if (m_drawingMode == 0)
    {
        CPen pen(PS_SOLID, penWidth, colour);
        CPen* old = dc->SelectObject(&pen);
        bool previous = false;
        bool pending = false;
        DWORD previousBits = 0;
        LONG previousY = 0;
        for (int i = 0; i < count; ++i)
        {
            if (!validity[i])
            {
                // A gap ends a flat run that has not been drawn yet, so its line is brought up to
                // the last valid sample first.
                if (pending && previous)
                    dc->LineTo(xOf(i - 1), previousY);
                pending = false;
                previous = false;
                continue;
            }
            const DWORD bits = std::bit_cast<DWORD>(values[i]);
            // A flat run is drawn as one line from its first to its last sample.
            if (previous && bits == previousBits && i != count - 1)
            {
                pending = true;
                continue;
            }
            const LONG y = yOf(values[i]);
            if (previous)
            {
                // The held-back run is finished at its last sample before the line turns to the
                // new value. For 5, 5, 5, 8 one line goes from sample 0 to 2 and another from 2 to
                // 3; without the first, the flat part would become a slope.
                if (pending)
                    dc->LineTo(xOf(i - 1), previousY);
                dc->LineTo(xOf(i), y);
            }
            else
                dc->MoveTo(xOf(i), y);
            pending = false;
            previous = true;
            previousBits = bits;
            previousY = y;
        }
        dc->SelectObject(old);
        return;
    }

    // Pixel columns: one vertical line per column from the lowest to the highest value that
    // falls on it, neighbouring columns joined at their midpoint.
    CPen pen(PS_SOLID, std::max(1, penWidth / 2), colour);
    CPen* old = dc->SelectObject(&pen);
    // top and bottom are pixel rows, low and high the sample values they came from. lastY is the
    // row of the sample that last set a new extreme, and the join to the next column starts there.
    struct Column
    {
        LONG x = 0;
        LONG top = 0;
        LONG bottom = 0;
        LONG lastY = 0;
        float low = 0;
        float high = 0;
        float last = 0;
    };
    // Clips the rows to the plot. The extra row makes up for the end point LineTo leaves out, so a
    // column with a single value still shows one pixel.
    auto drawColumn = [&](const Column& column) {
        if (column.bottom < plot.top || column.top > plot.bottom)
            return;
        const LONG from = std::max(column.top, plot.top);
        const LONG to = std::min(column.bottom, plot.bottom);
        dc->MoveTo(column.x, from);
        dc->LineTo(column.x, to + 1);
    };
    // Mode 2 walks the columns: column p takes the samples below its bound.
    LONG walkColumn = xOf(0);
    long long bound = 0;
    // Turns a column's right edge into the index of the first sample beyond it. With 10800 seconds
    // over 400 pixels, a period of 10 and no offset, column 0 ends at 27 seconds and takes samples
    // 0 and 1; column 1 ends at 54 and takes 2 to 4. A period of 0 counts as 1 to keep the
    // division valid.
    auto boundOf = [&](LONG column) {
        const long long p = column - plot.left;
        const long long time = static_cast<long long>(MulDivUnsigned(
                                   static_cast<DWORD>(std::max<long long>(p + 1, 0)), tickSpan, length)) -
                               static_cast<long long>(offset);
        return time < 0 ? 0 : time / static_cast<long long>(period ? period : 1);
    };
    if (m_drawingMode == 2)
        bound = boundOf(walkColumn);
    bool open = false;
    Column column;
    for (int i = 0; i < count; ++i)
    {
        LONG x = 0;
        if (m_drawingMode == 2)
        {
            // Columns without samples are stepped over. The limit at the plot's right edge ends
            // the walk, and samples beyond it gather in that last column.
            while (i >= bound && walkColumn < plot.right + 1)
            {
                ++walkColumn;
                bound = boundOf(walkColumn);
            }
            x = walkColumn;
        }
        else
            x = xOf(i);
        // Closing the column at a gap also keeps the next valid sample from being joined to it.
        if (!validity[i])
        {
            if (open)
                drawColumn(column);
            open = false;
            continue;
        }
        const float v = values[i];
        const LONG y = yOf(v);
        // Samples on the open column only widen its range; one within low and high changes
        // nothing.
        if (open && x == column.x)
        {
            if (v < column.low)
            {
                column.low = v;
                column.top = std::min(column.top, y);
                column.bottom = std::max(column.bottom, y);
                column.lastY = y;
            }
            else if (v > column.high)
            {
                column.high = v;
                column.top = std::min(column.top, y);
                column.bottom = std::max(column.bottom, y);
                column.lastY = y;
            }
            continue;
        }
        Column next;
        next.x = x;
        next.low = next.high = next.last = v;
        next.lastY = y;
        next.top = next.bottom = y;
        // Only direct neighbours are joined, both reaching the same middle row. From lastY 10 to y
        // 20 the half is 5 and the middle 16 after the one-pixel push: the old column extends down
        // to 16 and the new one covers 16 to 20.
        if (open && x == column.x + 1)
        {
            const LONG half = (y - column.lastY) / 2;
            LONG middle = column.lastY + half;
            if (half != 0)
                middle += y - column.lastY > 0 ? 1 : -1;
            column.top = std::min(column.top, middle);
            column.bottom = std::max(column.bottom, middle);
            next.top = std::min(middle, y);
            next.bottom = std::max(middle, y);
        }
        // A column is drawn only once its successor is known, because the join may still lengthen
        // it.
        if (open)
            drawColumn(column);
        column = next;
        open = true;
    }
    // The last column has no successor to trigger its drawing.
    if (open)
        drawColumn(column);
    dc->SelectObject(old);
}
