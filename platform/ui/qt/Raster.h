// Pixel-level work on RGB32 images that QPainter does not do the GDI way: the 16 binary
// and 256 ternary raster operations, thin lines that leave their end point, styled pens,
// brush patterns sampled from the brush origin, compositing a coverage mask through a
// raster operation, and decoding device-independent bitmaps.
#pragma once

#include "platform/ui/Gdi.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace korvo::ui
{
// Black or white, whichever is nearer.
inline QRgb ToMonoPixelInline(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 382 ? 0xFFFFFFFFu : 0xFF000000u;
}

// dst combined with pen by a binary raster operation (R2_*); alpha stays opaque.
inline QRgb ApplyRop2(int rop2, QRgb pen, QRgb dst)
{
    // The code minus one is the truth table over pen (0b1100) and destination (0b1010).
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 15u;
    QRgb r = 0;
    if (table & 8u)
        r |= pen & dst;
    if (table & 4u)
        r |= pen & ~dst;
    if (table & 2u)
        r |= ~pen & dst;
    if (table & 1u)
        r |= ~pen & ~dst;
    return r | 0xFF000000u;
}

// A ternary raster operation's result; index is bits 16-23 of the raster code.
inline QRgb ApplyRop3(unsigned index, QRgb p, QRgb s, QRgb d)
{
    QRgb r = 0;
    if (index & 0x80u)
        r |= p & s & d;
    if (index & 0x40u)
        r |= p & s & ~d;
    if (index & 0x20u)
        r |= p & ~s & d;
    if (index & 0x10u)
        r |= p & ~s & ~d;
    if (index & 0x08u)
        r |= ~p & s & d;
    if (index & 0x04u)
        r |= ~p & s & ~d;
    if (index & 0x02u)
        r |= ~p & ~s & d;
    if (index & 0x01u)
        r |= ~p & ~s & ~d;
    return r | 0xFF000000u;
}

inline unsigned Rop3Index(DWORD rop)
{
    return (rop >> 16) & 0xFFu;
}
inline bool Rop3UsesSource(DWORD rop)
{
    const unsigned i = Rop3Index(rop);
    return ((i >> 2) ^ i) & 0x33u;
}
inline bool Rop3UsesPattern(DWORD rop)
{
    const unsigned i = Rop3Index(rop);
    return ((i >> 4) ^ i) & 0x0Fu;
}

// Point membership in a clip region, fast for the usual single rectangle.
class ClipTester
{
public:
    explicit ClipTester(const QRegion& region);
    // Asked for every pixel of a line: the bounds are compared inline.
    bool Contains(int x, int y) const
    {
        if (x < m_bounds.left() || x > m_bounds.right() || y < m_bounds.top() || y > m_bounds.bottom())
            return false;
        return m_single || m_region.contains(QPoint(x, y));
    }
    const QRect& Bounds() const { return m_bounds; }
    // One rectangle (or none): the bounds are the whole test.
    bool Single() const { return m_single; }

private:
    QRegion m_region;
    QRect m_bounds;
    bool m_single;
};

// The pixels of a thin line from a to b, end point excluded, in drawing order, as far as
// they can fall inside bounds: visit(x, y, step) gets each pixel with its step number along
// the line, so that pen styles keep their phase where the line enters the bounds. The work
// is limited by the bounds, not by the line's length.
template <class Visit> void ForEachLinePixel(QPoint a, QPoint b, const QRect& bounds, Visit&& visit)
{
    const long long dx = std::llabs(static_cast<long long>(b.x()) - a.x());
    const long long dy = std::llabs(static_cast<long long>(b.y()) - a.y());
    const int sx = b.x() > a.x() ? 1 : -1;
    const int sy = b.y() > a.y() ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    if (major == 0 || bounds.isEmpty())
        return;
    // The steps whose major coordinate lies within the bounds (one pixel of slack).
    const long long m0 = xMajor ? a.x() : a.y();
    const int sm = xMajor ? sx : sy;
    const long long lo = (xMajor ? bounds.left() : bounds.top()) - 1;
    const long long hi = (xMajor ? bounds.right() : bounds.bottom()) + 1;
    long long first = sm > 0 ? lo - m0 : m0 - hi;
    long long last = sm > 0 ? hi - m0 : m0 - lo;
    // And those whose minor coordinate can lie within them.
    if (minor > 0)
    {
        const long long n0 = xMajor ? a.y() : a.x();
        const int sn = xMajor ? sy : sx;
        const long long nlo = (xMajor ? bounds.top() : bounds.left()) - 1;
        const long long nhi = (xMajor ? bounds.bottom() : bounds.right()) + 1;
        const double from = static_cast<double>(sn > 0 ? nlo - n0 : n0 - nhi) * major / minor - 2;
        const double to = static_cast<double>(sn > 0 ? nhi - n0 : n0 - nlo) * major / minor + 2;
        first = std::max<long long>(first, static_cast<long long>(std::floor(from)));
        last = std::min<long long>(last, static_cast<long long>(std::ceil(to)));
    }
    first = std::max<long long>(first, 0);
    last = std::min<long long>(last, major - 1);
    if (first > last)
        return;
    // The midpoint rule in closed form at the first step: the minor offset rounds the ideal
    // line to the nearest pixel, a tie staying behind.
    const __int128 twoMinor = static_cast<__int128>(2) * minor;
    const __int128 twoMajor = static_cast<__int128>(2) * major;
    const long long k = static_cast<long long>((twoMinor * first + major - 1) / twoMajor);
    __int128 err = twoMinor - major + twoMinor * first - twoMajor * k;
    long long pm = m0 + sm * first;
    long long pn = (xMajor ? a.y() : a.x()) + (xMajor ? sy : sx) * k;
    const int sn = xMajor ? sy : sx;
    for (long long i = first; i <= last; ++i)
    {
        if (xMajor)
            visit(static_cast<int>(pm), static_cast<int>(pn), i);
        else
            visit(static_cast<int>(pn), static_cast<int>(pm), i);
        if (err > 0)
        {
            pn += sn;
            err -= twoMajor;
        }
        err += twoMinor;
        pm += sm;
    }
}

// The on/off runs of a cosmetic pen style, in pixels; empty for solid.
std::vector<int> PenStyleRuns(UINT style);

// What a brush paints at each pixel: a tile repeated from the brush origin. Pixels with
// alpha 0 in the tile are left alone (hatch gaps in TRANSPARENT mode).
class BrushSampler
{
public:
    BrushSampler() = default;
    static BrushSampler Solid(QRgb colour);
    static BrushSampler Tile(QImage tile, QPoint origin);

    bool IsNull() const { return m_null; }
    bool IsSolid() const { return m_solid; }
    QRgb SolidColour() const { return m_colour; }
    // A tiled brush's tile (ARGB32, transparent where the brush leaves the pixel) and where its
    // first tile starts, in device pixels.
    const QImage& TileImage() const { return m_tile; }
    QPoint TileOrigin() const { return m_origin; }
    // A hatch brush's style (-1: none), line colour, background and whether the background is
    // painted: a device without an image draws the hatch as lines.
    int Hatch() const { return m_hatch; }
    QRgb HatchColour() const { return m_hatchColour; }
    QRgb HatchBackground() const { return m_hatchBackground; }
    bool HatchOpaque() const { return m_hatchOpaque; }
    void SetHatch(int style, QRgb colour, QRgb background, bool opaque)
    {
        m_hatch = style;
        m_hatchColour = colour;
        m_hatchBackground = background;
        m_hatchOpaque = opaque;
    }
    // Returns false where the brush leaves the pixel alone.
    bool Sample(int x, int y, QRgb* colour) const
    {
        if (m_solid)
        {
            *colour = m_colour;
            return true;
        }
        int tx = (x - m_origin.x()) % m_tile.width();
        int ty = (y - m_origin.y()) % m_tile.height();
        if (tx < 0)
            tx += m_tile.width();
        if (ty < 0)
            ty += m_tile.height();
        const QRgb p = reinterpret_cast<const QRgb*>(m_tile.constScanLine(ty))[tx];
        if (qAlpha(p) == 0)
            return false;
        *colour = p | 0xFF000000u;
        return true;
    }
    // Makes every colour black or white (drawing into a monochrome bitmap).
    void ToMono();

private:
    bool m_null = true;
    bool m_solid = false;
    QRgb m_colour = 0;
    QImage m_tile; // Format_ARGB32
    QPoint m_origin;
    int m_hatch = -1;
    QRgb m_hatchColour = 0;
    QRgb m_hatchBackground = 0;
    bool m_hatchOpaque = false;
};

// The 8 x 8 tile of a hatch style: lines in colour, gaps in background or transparent.
QImage HatchTile(int hatchStyle, QRgb colour, QRgb background, bool opaque);

// Paints every pixel set in mask (Format_Alpha8, any non-zero value) whose mask position
// plus maskOrigin lies inside the image, with the brush through the binary raster
// operation.
void CompositeMask(QImage& image, const QImage& mask, QPoint maskOrigin, const BrushSampler& brush, int rop2);

// Decodes rows of a device-independent bitmap into Format_RGB32, top row first. colours
// holds colourCount entries; masks are the three BI_BITFIELDS masks (red, green, blue).
// Returns a null image (and why in error) for a form it cannot read or too few bytes.
QImage DecodeDib(const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount, const DWORD* masks,
                 const BYTE* bits, std::size_t bitsSize, const char** error);

// The colour table and bit-field masks that follow a header in a BITMAPINFO block.
int DibColourCount(const BITMAPINFOHEADER& header);
} // namespace korvo::ui
