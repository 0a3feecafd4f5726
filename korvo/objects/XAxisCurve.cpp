// Drawing one sample series of a trend through the two axes: a line (three ways to treat many
// samples per pixel), steps, or round or square markers, each optionally filled down to the
// plot's bottom. The line merges runs of equal values, the column forms compute a value's
// pixel only when the value changes, and the densest form one sample boundary per pixel.
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"

#include "korvo/util/NumberText.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace
{
// Pixels a coordinate may lie outside the plot: far enough that every crossing with the plot's
// edges is found where the unbounded line crosses, near enough that no arithmetic overflows.
constexpr LONGLONG kOutside = 16384;

struct CurveContext
{
    CDC* dc;
    const RECT& plot;
    CBrush* brush;
    BOOL fill;

    void Fill(LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom) const
    {
        if (right <= left || bottom <= top)
            return;
        const RECT r{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                     static_cast<LONG>(bottom)};
        dc->FillRect(&r, brush);
    }
    void PolygonOf(std::initializer_list<POINT> points) const
    {
        dc->Polygon(points.begin(), static_cast<int>(points.size()));
    }
};

POINT Pt(LONGLONG x, LONGLONG y)
{
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// Where the segment from (px, py) to (x, y) crosses the horizontal line b.
LONGLONG Crossing(LONGLONG px, LONGLONG py, LONGLONG x, LONGLONG y, LONGLONG b)
{
    if (x == px || y == py)
        return x;
    return px + (x - px) * (b - py) / (y - py);
}

// The line's pen moves, gathered into one polyline per connected stretch: the same pixels as
// the moves and lines one by one, drawn in one call.
class PenPath
{
public:
    explicit PenPath(CDC* dc) : m_dc(dc) {}
    ~PenPath() { Flush(); }
    PenPath(const PenPath&) = delete;
    PenPath& operator=(const PenPath&) = delete;

    void MoveTo(LONGLONG x, LONGLONG y)
    {
        Flush();
        m_current = Pt(x, y);
        m_points.push_back(m_current);
    }
    void LineTo(LONGLONG x, LONGLONG y)
    {
        if (m_points.empty())
            m_points.push_back(m_current);
        m_current = Pt(x, y);
        m_points.push_back(m_current);
    }
    void Flush()
    {
        if (m_points.size() >= 2)
            m_dc->Polyline(m_points.data(), static_cast<int>(m_points.size()));
        m_points.clear();
        if (m_dc)
            m_dc->MoveTo(m_current);
    }

private:
    CDC* m_dc;
    POINT m_current{0, 0};
    std::vector<POINT> m_points;
};

// One column of the column forms: its pixel and the span of its samples' pixels.
struct Column
{
    bool open = false;
    LONGLONG x = 0;
    LONGLONG top = 0;
    LONGLONG bottom = 0;

    void Start(LONGLONG column, LONGLONG y1, LONGLONG y2)
    {
        open = true;
        x = column;
        top = std::min(y1, y2);
        bottom = std::max(y1, y2);
    }
    void Extend(LONGLONG y)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void Draw(const CurveContext& c)
    {
        if (!open)
            return;
        open = false;
        const LONGLONG t = c.plot.top;
        const LONGLONG b = c.plot.bottom;
        if (top > b)
            return;
        if (bottom < t && !c.fill)
            return;
        const LONGLONG lower = c.fill ? b + 1 : std::min(bottom + 1, b + 1);
        c.Fill(x, std::max(top, t), x + 1, lower);
    }
};
// One walk over a ring of samples: where a sample's time and value lie on the plot, and the
// ring's next sample.
struct CurveWalk
{
    const CurveContext& c;
    LONGLONG top;
    LONGLONG bottom;
    LONGLONG innerTop;
    LONGLONG innerBottom;
    double high;
    double scale;
    BOOL holdInside;
    unsigned lx;
    DWORD span;
    unsigned rangeOffset;
    unsigned interval;
    // The time of the sample the walk stands at.
    unsigned tau;
    int first;
    int end;
    const CDWordArray* values;
    const CByteArray* validity;
    int size;
    int index;

    LONGLONG YOf(float v) const
    {
        const double offset = std::trunc((static_cast<double>(v) - high) * scale);
        const LONGLONG y =
            top + static_cast<LONGLONG>(std::clamp(offset, -static_cast<double>(kOutside),
                                                   static_cast<double>(bottom - top + kOutside)));
        return holdInside && y >= top && y <= bottom ? std::clamp(y, innerTop, innerBottom) : y;
    }
    LONGLONG XOf(unsigned t) const
    {
        return c.plot.left +
               std::min<LONGLONG>(MulDivUnsigned(t, lx, span), c.plot.right - c.plot.left + kOutside);
    }
    void Next(BYTE& valid, float& value)
    {
        valid = validity->GetAt(index);
        value = std::bit_cast<float>(values->GetAt(index));
        // A value that is no number has no place on the axis: it counts as absent.
        if (std::isnan(value))
            valid = 0;
        if (++index == size)
            index = 0;
    }
    bool Above(LONGLONG y) const { return y < top; }
    bool Below(LONGLONG y) const { return y > bottom; }
};

// The pen's part of the line from (px, py) to (x, y), of which some lies inside the rows.
void StrokeSegment(const CurveWalk& w, PenPath& path, LONGLONG px, LONGLONG py, LONGLONG x, LONGLONG y)
{
    const LONGLONG top = w.top;
    const LONGLONG bottom = w.bottom;
    const bool pa = w.Above(py);
    const bool pb = w.Below(py);
    const bool qa = w.Above(y);
    const bool qb = w.Below(y);
    if (!pa && !pb)
    {
        if (qa)
            path.LineTo(static_cast<int>(Crossing(px, py, x, y, top)), static_cast<int>(top - 1));
        else if (qb)
            path.LineTo(static_cast<int>(Crossing(px, py, x, y, bottom)), static_cast<int>(bottom + 1));
        else
            path.LineTo(static_cast<int>(x), static_cast<int>(y));
    }
    else if (!qa && !qb)
    {
        const LONGLONG edge = pa ? top : bottom;
        path.MoveTo(static_cast<int>(Crossing(px, py, x, y, edge)), static_cast<int>(edge));
        path.LineTo(static_cast<int>(x), static_cast<int>(y));
    }
    else
    {
        const LONGLONG from = pa ? top : bottom;
        const LONGLONG to = pa ? bottom : top;
        path.MoveTo(static_cast<int>(Crossing(px, py, x, y, from)), static_cast<int>(from));
        path.LineTo(static_cast<int>(Crossing(px, py, x, y, to)), static_cast<int>(to));
    }
}

// The filled area under the line from (px, py) to (x, y), of which some lies inside the rows.
void FillSegment(const CurveWalk& w, LONGLONG px, LONGLONG py, LONGLONG x, LONGLONG y)
{
    const CurveContext& c = w.c;
    const LONGLONG top = w.top;
    const LONGLONG bottom = w.bottom;
    const bool pa = w.Above(py);
    const bool pb = w.Below(py);
    const bool qa = w.Above(y);
    const bool qb = w.Below(y);
    const LONGLONG base = bottom + 1;
    if (!pa && !pb && !qa && !qb)
        c.PolygonOf({Pt(px, py), Pt(x, y), Pt(x, base), Pt(px, base)});
    else if (!pa && !pb && qa)
    {
        const LONGLONG ct = Crossing(px, py, x, y, top);
        c.PolygonOf({Pt(px, py), Pt(ct, top), Pt(ct, base), Pt(px, base)});
        c.Fill(ct, top, x + 1, base);
    }
    else if (!pa && !pb && qb)
    {
        const LONGLONG cb = Crossing(px, py, x, y, bottom);
        c.PolygonOf({Pt(px, py), Pt(cb, base), Pt(px, base)});
    }
    else if (pa && !qa && !qb)
    {
        const LONGLONG ct = Crossing(px, py, x, y, top);
        c.Fill(px, top, ct + 1, base);
        c.PolygonOf({Pt(ct, top), Pt(x, y), Pt(x, base), Pt(ct, base)});
    }
    else if (pb && !qa && !qb)
    {
        const LONGLONG cb = Crossing(px, py, x, y, bottom);
        c.PolygonOf({Pt(cb, base), Pt(x, y), Pt(x, base)});
    }
    else if (pa && qb)
    {
        const LONGLONG ct = Crossing(px, py, x, y, top);
        const LONGLONG cb = Crossing(px, py, x, y, bottom);
        c.Fill(px, top, ct + 1, base);
        c.PolygonOf({Pt(ct, top), Pt(cb, base), Pt(ct, base)});
    }
    else
    {
        const LONGLONG cb = Crossing(px, py, x, y, bottom);
        const LONGLONG ct = Crossing(px, py, x, y, top);
        c.PolygonOf({Pt(cb, base), Pt(ct, top), Pt(ct, base)});
        c.Fill(ct, top, x + 1, base);
    }
}

// The line through every sample: a run of equal values is one stroke to its last sample.
void DrawLine(CurveWalk& w)
{
    const CurveContext& c = w.c;
    const BOOL fill = c.fill;
    const LONGLONG top = w.top;
    const LONGLONG bottom = w.bottom;
    PenPath path(c.dc);
    bool havePrev = false;
    bool runPending = false;
    LONGLONG px = 0;
    LONGLONG py = 0;
    DWORD pValue = 0;
    LONGLONG prevX = 0;
    auto finishRun = [&](LONGLONG xr) {
        if (!fill)
        {
            if (!w.Above(py) && !w.Below(py))
                path.LineTo(static_cast<int>(xr), static_cast<int>(py));
        }
        else if (!w.Below(py))
            c.Fill(px, std::max(py, top), xr + 1, bottom + 1);
        px = xr;
    };
    for (int k = w.first; k < w.end; ++k, w.tau += w.interval)
    {
        const LONGLONG x = w.XOf(w.tau);
        BYTE valid = 0;
        float v = 0.0f;
        w.Next(valid, v);
        const bool last = k == w.end - 1;
        if (!(valid & CXAxis::kSamplePresent))
        {
            if (runPending)
                finishRun(prevX);
            runPending = false;
            havePrev = false;
        }
        else if (havePrev && std::bit_cast<DWORD>(v) == pValue && !last)
            runPending = true;
        else
        {
            const LONGLONG y = w.YOf(v);
            if (!havePrev)
            {
                px = x;
                py = y;
                pValue = std::bit_cast<DWORD>(v);
                havePrev = true;
                if (!fill && !w.Above(y) && !w.Below(y))
                    path.MoveTo(static_cast<int>(x), static_cast<int>(y));
            }
            else
            {
                if (runPending)
                    finishRun(prevX);
                runPending = false;
                const bool pa = w.Above(py);
                if ((pa && w.Above(y)) || (w.Below(py) && w.Below(y)))
                {
                    // Nothing shows; the point moves on but keeps what it was compared with.
                    if (fill && pa)
                        c.Fill(px, top, x + 1, bottom + 1);
                    px = x;
                    py = y;
                }
                else
                {
                    if (!fill)
                        StrokeSegment(w, path, px, py, x, y);
                    else
                        FillSegment(w, px, py, x, y);
                    px = x;
                    py = y;
                    pValue = std::bit_cast<DWORD>(v);
                }
            }
        }
        prevX = x;
    }
}

// The line of many samples per pixel as columns: density 1 a column per sample's pixel,
// density 2 one sample boundary per pixel.
void DrawLineColumns(CurveWalk& w, int density)
{
    const CurveContext& c = w.c;
    const RECT& r = c.plot;
    Column column;
    bool haveY = false;
    DWORD lastBits = 0;
    LONGLONG yPrev = 0;
    // Density 2 steps its column one pixel at a time, with one sample boundary per pixel.
    LONGLONG stepColumn = w.XOf(w.tau) - 1;
    LONGLONG boundary = w.first;
    const LONGLONG columnLimit = r.right + 2;
    for (int k = w.first; k < w.end; ++k, w.tau += w.interval)
    {
        LONGLONG x = 0;
        if (density == 1)
            x = w.XOf(w.tau);
        else
        {
            while (k >= boundary && stepColumn < columnLimit)
            {
                ++stepColumn;
                const LONGLONG time =
                    MulDivUnsigned(static_cast<unsigned>(stepColumn - r.left + 1), w.span, w.lx);
                boundary = (time - static_cast<LONGLONG>(w.rangeOffset)) / static_cast<LONGLONG>(w.interval);
            }
            x = stepColumn;
        }
        BYTE valid = 0;
        float v = 0.0f;
        w.Next(valid, v);
        const bool last = k == w.end - 1;
        if (!(valid & CXAxis::kSamplePresent))
        {
            column.Draw(c);
            haveY = false;
            continue;
        }
        const DWORD bits = std::bit_cast<DWORD>(v);
        const LONGLONG y = haveY && bits == lastBits ? yPrev : w.YOf(v);
        lastBits = bits;
        if (!column.open)
        {
            if (!last)
                column.Start(x, y, y);
        }
        else if (x == column.x)
        {
            if (last)
                column.Draw(c);
            else
                column.Extend(y);
        }
        else
        {
            const bool next = x == column.x + 1;
            LONGLONG startFrom = y;
            if (next)
            {
                const LONGLONG half = (y - yPrev) / 2;
                const LONGLONG mid = yPrev + half;
                column.Extend(yPrev);
                column.Extend(mid);
                startFrom = half == 0 ? mid : mid + (y > yPrev ? 1 : -1);
            }
            column.Draw(c);
            if (!last || next)
                column.Start(x, startFrom, y);
            if (last)
                column.Draw(c);
        }
        yPrev = y;
        haveY = true;
    }
    column.Draw(c);
}

// Steps: each value held until the next sample's time, a riser between connected samples.
void DrawSteps(CurveWalk& w)
{
    const CurveContext& c = w.c;
    const LONGLONG top = w.top;
    const LONGLONG bottom = w.bottom;
    LONGLONG xPrev = w.XOf(w.tau);
    LONGLONG yPrev = 0;
    bool connected = false;
    for (int k = w.first; k < w.end; ++k, w.tau += w.interval)
    {
        const LONGLONG x = w.XOf(w.tau);
        BYTE valid = 0;
        float v = 0.0f;
        w.Next(valid, v);
        if (!(valid & CXAxis::kSamplePresent))
            connected = false;
        else if (c.fill || !(valid & CXAxis::kSampleLeftOut))
        {
            const LONGLONG y = w.YOf(v);
            if (c.fill)
            {
                if (y <= bottom)
                    c.Fill(xPrev, std::max(y, top), x + 1, bottom + 1);
            }
            else
            {
                const LONGLONG lo = std::min(yPrev, y);
                const LONGLONG hi = std::max(yPrev, y);
                if (connected && hi >= top && lo <= bottom)
                    c.Fill(xPrev, std::max(lo, top), xPrev + 1, std::min(hi, bottom) + 1);
                if (y >= top && y <= bottom)
                    c.Fill(xPrev, y, x + 1, y + 1);
            }
            yPrev = y;
            connected = true;
        }
        xPrev = x;
    }
}

// A round or square marker on each sample inside the rows, held to the plot.
void DrawMarkers(CurveWalk& w, int style)
{
    const CurveContext& c = w.c;
    const RECT& r = c.plot;
    CDC* dc = c.dc;
    auto cx = [&](LONGLONG x) { return std::clamp<LONGLONG>(x, r.left, r.right); };
    auto cy = [&](LONGLONG y) { return std::clamp<LONGLONG>(y, w.top, w.bottom); };
    for (int k = w.first; k < w.end; ++k, w.tau += w.interval)
    {
        const LONGLONG x = w.XOf(w.tau);
        BYTE valid = 0;
        float v = 0.0f;
        w.Next(valid, v);
        if (!(valid & CXAxis::kSamplePresent) || (valid & CXAxis::kSampleLeftOut))
            continue;
        const LONGLONG y = w.YOf(v);
        if (y < w.top || y > w.bottom)
            continue;
        if (style == CXAxis::kStyleRoundMarkers)
        {
            const POINT points[9] = {
                Pt(cx(x - 1), cy(y - 3)), Pt(cx(x - 3), cy(y - 1)), Pt(cx(x - 3), cy(y + 1)),
                Pt(cx(x - 1), cy(y + 3)), Pt(cx(x + 1), cy(y + 3)), Pt(cx(x + 3), cy(y + 1)),
                Pt(cx(x + 3), cy(y - 1)), Pt(cx(x + 1), cy(y - 3)), Pt(cx(x - 1), cy(y - 3))};
            if (c.fill)
                dc->Polygon(points, 9);
            else
                dc->Polyline(points, 9);
        }
        else
        {
            const POINT points[5] = {Pt(cx(x - 3), cy(y - 3)), Pt(cx(x - 3), cy(y + 3)),
                                     Pt(cx(x + 3), cy(y + 3)), Pt(cx(x + 3), cy(y - 3)),
                                     Pt(cx(x - 3), cy(y - 3))};
            if (c.fill)
                dc->Polygon(points, 5);
            else
                dc->Polyline(points, 5);
        }
    }
}
} // namespace

void CXAxis::DrawCurve(CDC* dc, const CYAxis* valueAxis, int first, int ringStart, int end, unsigned interval,
                       COLORREF colour, const RECT* plot, const CDWordArray* values,
                       const CByteArray* validity, int density, int style, BOOL fill, BOOL holdInside) const
{
    if (!dc || !valueAxis || !plot || !values || !validity)
        return;
    // The two rings are one buffer; a shorter value ring bounds both.
    const int size = std::min(validity->GetSize(), values->GetSize());
    if (size <= 0 || style < 0 || style > kStyleSquareMarkers)
        return;
    const DWORD span = m_nHighest - m_nLowest;
    if (span == 0 || interval == 0 || m_nLength <= 0)
        return;
    first = std::max(first, 0);
    // A ring holds size samples: no walk goes round it twice.
    end = static_cast<int>(std::min<LONGLONG>(end, static_cast<LONGLONG>(first) + size));
    if (end <= first)
        return;
    const double high = valueAxis->m_fHighest;
    const double low = valueAxis->m_fLowest;
    if (low == high || !std::isfinite(high) || !std::isfinite(low))
        return;

    const RECT& r = *plot;
    const LONGLONG top = r.top;
    const LONGLONG bottom = r.bottom;
    CSharePen pen(PS_SOLID, 1, colour & 0xFFFFFF);
    CShareBrush brush(colour & 0xFFFFFF);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const int oldFillMode = dc->SetPolyFillMode(WINDING);
    const CurveContext c{dc, r, &brush, fill};

    const auto lx = static_cast<unsigned>(m_nLength);
    const unsigned rangeOffset = m_nBegin - m_nLowest;
    // With holdInside (the trend graph object, whose frame covers the plot's first and last rows
    // while the row below lies outside) a value on either end of the range is held on the
    // nearest row inside, so that it is seen.
    const LONGLONG innerTop = top + 1;
    CurveWalk walk{.c = c,
                   .top = top,
                   .bottom = bottom,
                   .innerTop = innerTop,
                   .innerBottom = std::max(innerTop, bottom - 2),
                   .high = high,
                   .scale = (valueAxis->m_nLength * 1.00001) / (low - high),
                   .holdInside = holdInside,
                   .lx = lx,
                   .span = span,
                   .rangeOffset = rangeOffset,
                   .interval = interval,
                   .tau = span / (2 * lx) + static_cast<unsigned>(first) * interval + rangeOffset,
                   .first = first,
                   .end = end,
                   .values = values,
                   .validity = validity,
                   .size = size,
                   .index =
                       static_cast<int>((static_cast<LONGLONG>(ringStart % size + size) + first) % size)};

    if (style == kStyleLine && density == 0)
        DrawLine(walk);
    else if (style == kStyleLine)
        DrawLineColumns(walk, density);
    else if (style == kStyleSteps)
        DrawSteps(walk);
    else
        DrawMarkers(walk, style);

    dc->SetPolyFillMode(oldFillMode);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}
