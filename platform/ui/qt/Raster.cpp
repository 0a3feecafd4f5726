// Raster operations, pen styles, brush tiles, mask compositing and bitmap decoding.
#include "platform/ui/qt/Raster.h"

#include <cstring>

namespace korvo::ui
{
// Paints brushes into 32-bit images pixel by pixel and turns the rows of a device-independent
// bitmap into such an image. A brush is first made a BrushSampler, from one colour or from a tile
// such as HatchTile draws, and may be reduced to black and white; CompositeMask then asks it for a
// colour at each covered pixel and joins that with the image through the raster operation.
// DecodeDib stands apart: it checks the header and the byte count before it reads a pixel, then
// fills the image row by row. ClipTester notes at construction whether its bounds alone decide
// membership.
ClipTester::ClipTester(const QRegion& region)
    : m_region(region), m_bounds(region.boundingRect()), m_single(region.rectCount() <= 1)
{}

// The runs alternate, drawn first and then skipped: {9, 6, 3, 6} draws 9 pixels, skips 6, draws 3
// and skips 6 before it repeats.
std::vector<int> PenStyleRuns(UINT style)
{
    switch (style & PS_STYLE_MASK)
    {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
        return {1, 1};
    default:
        return {};
    }
}

BrushSampler BrushSampler::Solid(QRgb colour)
{
    BrushSampler b;
    b.m_null = false;
    b.m_solid = true;
    // Forced opaque, since CompositeMask writes the colour unchanged for R2_COPYPEN.
    b.m_colour = colour | 0xFF000000u;
    return b;
}

BrushSampler BrushSampler::Tile(QImage tile, QPoint origin)
{
    BrushSampler b;
    // A null tile leaves the brush null, which CompositeMask checks before it samples; Sample
    // would otherwise take a remainder by a width of 0.
    if (tile.isNull())
        return b;
    b.m_null = false;
    // Sample and ToMono read the rows as QRgb values and need the alpha, so the tile is held in
    // this one format.
    b.m_tile = tile.convertToFormat(QImage::Format_ARGB32);
    b.m_origin = origin;
    return b;
}

void BrushSampler::ToMono()
{
    if (m_null)
        return;
    if (m_solid)
    {
        m_colour = ToMonoPixelInline(m_colour);
        return;
    }
    for (int y = 0; y < m_tile.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(m_tile.scanLine(y));
        for (int x = 0; x < m_tile.width(); ++x)
        {
            // Transparent pixels stay as they are: a black or white value is opaque and would fill
            // the gaps of a hatch.
            if (qAlpha(line[x]) != 0)
                line[x] = ToMonoPixelInline(line[x]);
        }
    }
}

QImage HatchTile(int hatchStyle, QRgb colour, QRgb background, bool opaque)
{
    QImage tile(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < 8; ++x)
        {
            bool on = false;
            switch (hatchStyle)
            {
            case HS_HORIZONTAL:
                on = y == 0;
                break;
            case HS_VERTICAL:
                on = x == 0;
                break;
            case HS_FDIAGONAL:
                on = x == y;
                break;
            // From the lower left (0, 7) to the upper right (7, 0); repeated tiles join into
            // unbroken diagonals.
            case HS_BDIAGONAL:
                on = x + y == 7;
                break;
            case HS_CROSS:
                on = x == 0 || y == 0;
                break;
            case HS_DIAGCROSS:
                on = x == y || x + y == 7;
                break;
            default:
                break;
            }
            // A gap of 0 has alpha 0, which Sample reports as a pixel to leave alone.
            line[x] = on ? (colour | 0xFF000000u) : (opaque ? (background | 0xFF000000u) : 0u);
        }
    }
    return tile;
}

void CompositeMask(QImage& image, const QImage& mask, QPoint maskOrigin, const BrushSampler& brush, int rop2)
{
    if (brush.IsNull() || rop2 == R2_NOP)
        return;
    for (int my = 0; my < mask.height(); ++my)
    {
        const int y = maskOrigin.y() + my;
        // Mask rows and columns outside the image are skipped, so maskOrigin may be negative.
        if (y < 0 || y >= image.height())
            continue;
        const uchar* coverage = mask.constScanLine(my);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int mx = 0; mx < mask.width(); ++mx)
        {
            if (!coverage[mx])
                continue;
            const int x = maskOrigin.x() + mx;
            if (x < 0 || x >= image.width())
                continue;
            QRgb colour;
            if (!brush.Sample(x, y, &colour))
                continue;
            // The copy case skips the bit arithmetic; the sampled colour is already opaque.
            line[x] = rop2 == R2_COPYPEN ? colour : ApplyRop2(rop2, colour, line[x]);
        }
    }
}

// Up to 8 bits a biClrUsed of 0 means a full table: 4 bits give 16 entries. Above 8 bits the table
// is optional and 0 means none.
int DibColourCount(const BITMAPINFOHEADER& header)
{
    if (header.biBitCount <= 8)
    {
        const DWORD full = 1u << header.biBitCount;
        return static_cast<int>(header.biClrUsed == 0 ? full : header.biClrUsed);
    }
    return static_cast<int>(header.biClrUsed);
}

namespace
{
// One colour channel of a 16- or 32-bit pixel: Set finds where the mask starts and its largest
// value, Value scales a pixel's bits to 0 to 255.
struct MaskChannel
{
    DWORD mask = 0;
    int shift = 0;
    DWORD max = 0;
    void Set(DWORD m)
    {
        mask = m;
        shift = 0;
        max = 0;
        if (!m)
            return;
        // Ends only because a zero mask has returned above. 0x7C00 gives shift 10 and max 31.
        while (!((m >> shift) & 1u))
            ++shift;
        max = m >> shift;
    }
    int Value(DWORD pixel) const
    {
        if (!max)
            return 0;
        // Adding half of max rounds to the nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31
        // gives 255. The product is 64-bit because a wide mask times 255 would overflow a DWORD.
        return static_cast<int>((static_cast<unsigned long long>((pixel & mask) >> shift) * 255u + max / 2) /
                                max);
    }
};
} // namespace

QImage DecodeDib(const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount, const DWORD* masks,
                 const BYTE* bits, std::size_t bitsSize, const char** error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return QImage();
    };
    const long long width = header.biWidth;
    // Widened before the sign is changed, as the lowest 32-bit value has no positive counterpart.
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    const WORD bpp = header.biBitCount;
    if (width <= 0 || height <= 0)
        return fail("the bitmap has no width or height");
    if (width > 65535 || height > 65535 || width * height > (64LL << 20))
        return fail("the bitmap is too large");
    if (header.biPlanes != 1)
        return fail("the bitmap does not have one plane");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail("the bit count is not 1, 4, 8, 16, 24 or 32");
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4)
        return fail("run-length compressed bitmaps are not supported");
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return fail("the compression is not one this reader knows");
    if (header.biCompression == BI_BITFIELDS && !masks)
        return fail("the bit-field masks are missing");
    if (bpp <= 8 && (!colours || colourCount <= 0))
        return fail("the colour table is missing");
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    // Divides rather than multiplies, so a large height cannot overflow the test. The last row
    // needs its padding too.
    if (!bits || bitsSize / stride < static_cast<std::size_t>(height))
        return fail("the pixel rows are shorter than the bitmap's size");

    MaskChannel red, green, blue;
    if (bpp == 16 || bpp == 32)
    {
        if (header.biCompression == BI_BITFIELDS)
        {
            red.Set(masks[0]);
            green.Set(masks[1]);
            blue.Set(masks[2]);
        }
        else if (bpp == 16)
        {
            // Without masks a 16-bit pixel holds 5 bits for each channel, red highest.
            red.Set(0x7C00);
            green.Set(0x03E0);
            blue.Set(0x001F);
        }
        else
        {
            red.Set(0x00FF0000);
            green.Set(0x0000FF00);
            blue.Set(0x000000FF);
        }
    }

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return fail("there is not enough memory for the bitmap");
    const bool topDown = header.biHeight < 0;
    auto paletteColour = [&](unsigned index) -> QRgb {
        // An index past the table given by the caller becomes black instead of a read beyond its
        // end.
        if (static_cast<int>(index) >= colourCount)
            return 0xFF000000u;
        const RGBQUAD& q = colours[index];
        return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    for (long long row = 0; row < height; ++row)
    {
        const BYTE* src = bits + static_cast<std::size_t>(row) * stride;
        const int y = static_cast<int>(topDown ? row : height - 1 - row);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < static_cast<int>(width); ++x)
        {
            switch (bpp)
            {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                line[x] = paletteColour((src[x / 8] >> (7 - x % 8)) & 1u);
                break;
            case 4:
                // An even x takes the upper half of the byte, an odd x the lower.
                line[x] = paletteColour((x % 2 ? src[x / 2] : src[x / 2] >> 4) & 0x0Fu);
                break;
            case 8:
                line[x] = paletteColour(src[x]);
                break;
            case 16: {
                const DWORD p = static_cast<DWORD>(src[x * 2] | (src[x * 2 + 1] << 8));
                line[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                break;
            }
            case 24:
                line[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                break;
            case 32: {
                // Each byte is widened before its shift, so the top one does not run into the sign
                // bit of an int. With the default masks that byte is ignored.
                const DWORD p = static_cast<DWORD>(src[x * 4]) | (static_cast<DWORD>(src[x * 4 + 1]) << 8) |
                                (static_cast<DWORD>(src[x * 4 + 2]) << 16) |
                                (static_cast<DWORD>(src[x * 4 + 3]) << 24);
                line[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                break;
            }
            default:
                break;
            }
        }
    }
    return image;
}
} // namespace korvo::ui
