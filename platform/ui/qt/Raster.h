// Pixel-level work on RGB32 images that QPainter does not do the GDI way: the 16 binary
// and 256 ternary raster operations, thin lines that leave their end point, styled pens,
// brush patterns sampled from the brush origin, compositing a coverage mask through a
// raster operation, and decoding device-independent bitmaps.
#pragma once

#include "platform/ui/Gdi.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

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
    bool Contains(int x, int y) const
    {
        if (!m_bounds.contains(x, y))
            return false;
        return m_single || m_region.contains(QPoint(x, y));
    }
    const QRect& Bounds() const { return m_bounds; }

private:
    QRegion m_region;
    QRect m_bounds;
    bool m_single;
};

// The pixels of a thin line from a to b, end point excluded, in drawing order.
template <class Visit> void ForEachLinePixel(QPoint a, QPoint b, Visit&& visit)
{
    int x = a.x();
    int y = a.y();
    const int dx = std::abs(b.x() - x);
    const int dy = std::abs(b.y() - y);
    const int sx = b.x() > x ? 1 : -1;
    const int sy = b.y() > y ? 1 : -1;
    if (dx >= dy)
    {
        // x-major: one pixel per column; the error term picks the row nearest the ideal line.
        long long err = 2LL * dy - dx;
        for (int i = 0; i < dx; ++i)
        {
            visit(x, y);
            if (err > 0)
            {
                y += sy;
                err -= 2LL * dx;
            }
            err += 2LL * dy;
            x += sx;
        }
    }
    else
    {
        long long err = 2LL * dx - dy;
        for (int i = 0; i < dy; ++i)
        {
            visit(x, y);
            if (err > 0)
            {
                x += sx;
                err -= 2LL * dy;
            }
            err += 2LL * dx;
            y += sy;
        }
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
