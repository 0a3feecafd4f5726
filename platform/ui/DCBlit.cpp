// CDC: blits with ternary raster operations, stretching, transparent and masked copies,
// and drawing device-independent bitmaps from memory.
#include "platform/ui/DC.h"

#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/Raster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace korvo::ui;

namespace
{
// What Blit reads from, with the coordinate space it needs. The image is borrowed, so whoever
// fills this in keeps it alive until Blit returns. The defaults describe an ordinary colour image,
// which is why the bitmap-from-memory callers set only image and readable.
struct BlitSource
{
    const QImage* image = nullptr;
    // Source pixels outside this rectangle never reach the destination; the destination pixels
    // they would have covered keep their value.
    QRect readable; // image coordinates that may be read
    bool mono = false;
    QRgb background = 0; // the source's background colour (colour to monochrome)
};

// Chooses between two raster operations for each pixel: the one passed to Blit where the mask is
// white, backIndex where it is black. Positions outside the mask image count as black. The mask is
// never scaled.
struct BlitMask
{
    const QImage* image = nullptr; // monochrome bitmap image
    // Counted from the left and top of the normalised destination rectangle, before clipping, so a
    // clipped blit still lines up with its mask.
    QPoint offset;                 // mask position of the destination's first pixel
    unsigned backIndex = 0;        // raster operation where the mask is black
};

// The core of every blit: destination device corners p0, p1 (p1 exclusive, either order:
// a reversed pair mirrors), source image corners q0, q1 likewise; nearest-pixel sampling.
bool Blit(DeviceContext& dst, QPoint p0, QPoint p1, const BlitSource* source, QPointF q0, QPointF q1,
          DWORD rop, const BlitMask* mask, std::optional<QRgb> transparent)
{
    // Both are signed. A negative extent means a mirrored axis, and the sampling below relies on
    // that sign; only destRect is normalised.
    const int dw = p1.x() - p0.x();
    const int dh = p1.y() - p0.y();
    if (dw == 0 || dh == 0)
        return true;
    // Clip, target and the image's scan lines share image coordinates, while p0 and p1 are device
    // coordinates. Adding the origin takes device to image coordinates; subtracting it goes back.
    const QRegion clip = dst.EffectiveClip();
    const QPoint origin = dst.Origin();
    const QRect destRect =
        QRect(QPoint(std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y())), QSize(std::abs(dw), std::abs(dh)))
            .translated(origin);
    const QRegion target = clip & destRect;
    if (target.isEmpty())
        return true;
    // The index is the operation's 8-bit truth table over pattern, source and destination: 0xCC
    // yields the source, 0xAA the destination, 0xF0 the pattern.
    const unsigned foreIndex = Rop3Index(rop);
    // The high four bits of the table are the results with the pattern bit set, the low four with
    // it clear; the pattern matters only if they differ. For 0xF0, 0xF ^ 0x0 is not zero, so it is
    // read; for 0xAA, 0xA ^ 0xA is zero, so it is not. The mask's operation needs its own test
    // because Rop3UsesPattern sees only rop.
    const bool usesPattern =
        Rop3UsesPattern(rop) || (mask && (((mask->backIndex >> 4) ^ mask->backIndex) & 0x0Fu));
    // Made only when the operation reads it: a hatch or pattern brush builds its tile.
    const BrushSampler brush = usesPattern ? dst.MakeBrush(dst.state.brush.get(), true) : BrushSampler();
    // With a null brush an operation that needs the pattern paints nothing, yet counts as success.
    if (usesPattern && brush.IsNull())
        return true;
    QImage* image = dst.Image();
    if (!image)
    {
        // A vector device: the source drawn as it is.
        if (source && source->image)
        {
            if (auto painter = dst.BeginPaint(target))
            {
                const QRectF from(QPointF(std::min(q0.x(), q1.x()), std::min(q0.y(), q1.y())),
                                  QPointF(std::max(q0.x(), q1.x()), std::max(q0.y(), q1.y())));
                painter->drawImage(QRectF(destRect), *source->image, from);
            }
        }
        return true;
    }
    // Reading and writing the same image: read from a copy.
    QImage sourceCopy;
    const QImage* sourceImage = source ? source->image : nullptr;
    // Equal data pointers mean both contexts draw on the same pixels. Without the copy, an
    // overlapping move would read pixels it had just written: shifting a row right by one would
    // smear its first pixel along the whole row.
    if (sourceImage && sourceImage->constBits() == image->constBits())
    {
        sourceCopy = sourceImage->copy();
        sourceImage = &sourceCopy;
    }
    const bool destMono = dst.IsMono();
    const QRgb destText = dst.DevicePixel(dst.state.textColour);
    const QRgb destBk = dst.DevicePixel(dst.state.bkColour);
    const double sw = q1.x() - q0.x();
    const double sh = q1.y() - q0.y();
    // A copy at the same size (SRCCOPY, alone, with a transparent colour or through a mask
    // that keeps the destination where it is black): rows straight, no sampling and no brush.
    // This is how buttons and icons are drawn, many times per screen.
    const bool sameSize =
        sourceImage && sw == dw && sh == dh && q0.x() == std::floor(q0.x()) && q0.y() == std::floor(q0.y());
    // The mask's other way round (the destination kept where the mask is white, the source
    // copied where it is black or outside the mask) is how transparent bitmaps are drawn.
    const bool keepWhereWhite = mask && foreIndex == 0xAA && mask->backIndex == 0xCC;
    // Only the source (0xCC) and keep-destination (0xAA) operations get in here, so neither the
    // brush nor ApplyRop3 is needed in this branch.
    if (sameSize && ((foreIndex == 0xCC && (!mask || mask->backIndex == 0xAA)) || keepWhereWhite))
    {
        // Added to a destination image coordinate, these give the source coordinate. With q0.x =
        // 3, origin.x = 100 and p0.x = 10 the offset is -107, so destination column 110 reads
        // source column 3.
        const int offsetX = static_cast<int>(q0.x()) - origin.x() - p0.x();
        const int offsetY = static_cast<int>(q0.y()) - origin.y() - p0.y();
        const QRect& readable = source->readable;
        // Only when no pixel is skipped and both sides have the same kind of pixel can whole rows
        // be copied unchanged.
        const bool plain = !mask && !transparent && source->mono == destMono;
        const QRect maskRect = mask ? mask->image->rect() : QRect();
        for (const QRect& r : target)
        {
            // Trims the row to columns whose source pixel may be read. QRect's right() is the last
            // column inside, so both ends are inclusive: readable columns 0 to 15 with offset -107
            // allow destination columns 107 to 122.
            const int left = std::max(r.left(), readable.left() - offsetX);
            const int right = std::min(r.right(), readable.right() - offsetX);
            if (left > right)
                continue;
            for (int y = r.top(); y <= r.bottom(); ++y)
            {
                const int sy = y + offsetY;
                if (sy < readable.top() || sy > readable.bottom())
                    continue;
                // Both row pointers are advanced to the first copied column, so from[i] and to[i]
                // belong together for i from 0 to right - left.
                const auto* from =
                    reinterpret_cast<const QRgb*>(sourceImage->constScanLine(sy)) + left + offsetX;
                auto* to = reinterpret_cast<QRgb*>(image->scanLine(y)) + left;
                if (plain)
                {
                    std::copy(from, from + (right - left + 1), to);
                    continue;
                }
                // Stays null for a row outside the mask. Such a row counts as black: it is skipped
                // when black keeps the destination, and copied in full when only white does.
                const QRgb* maskRow = nullptr;
                int maskX = 0;
                if (mask)
                {
                    const int my = mask->offset.y() + (y - destRect.top());
                    if (my >= maskRect.top() && my <= maskRect.bottom())
                        maskRow = reinterpret_cast<const QRgb*>(mask->image->constScanLine(my));
                    else if (!keepWhereWhite)
                        continue; // black outside the mask: the destination stays
                    // The mask column that belongs to i = 0; it may lie outside the mask, so it is
                    // range-checked before maskRow is read.
                    maskX = mask->offset.x() + (left - destRect.left());
                }
                if (source->mono == destMono && !destMono)
                {
                    // Colour to colour: the pixels kept by the mask and the transparent colour
                    // go across in runs.
                    const int n = right - left + 1;
                    // The mask's column range expressed in values of i. A mask 16 wide with maskX
                    // = 4 covers i from -4 to 11; beyond that the pixel counts as black.
                    const int maskLeft = maskRect.left() - maskX;
                    const int maskRight = maskRect.right() - maskX;
                    const QRgb key = transparent ? (*transparent & 0xFFFFFFu) : 0;
                    auto copied = [&](int i) {
                        if (maskRow)
                        {
                            const bool white =
                                i >= maskLeft && i <= maskRight && (maskRow[maskX + i] & 0xFFFFFFu) == 0xFFFFFFu;
                            // One test serves both mask directions: normally a pixel that is not
                            // white is kept, with keepWhereWhite a white one is.
                            if (white == keepWhereWhite)
                                return false;
                        }
                        // The key is compared without the alpha byte, so only red, green and blue
                        // decide.
                        return !transparent || (from[i] & 0xFFFFFFu) != key;
                    };
                    for (int i = 0; i < n;)
                    {
                        while (i < n && !copied(i))
                            ++i;
                        const int start = i;
                        while (i < n && copied(i))
                            ++i;
                        // Setting the alpha byte keeps every written pixel opaque, whatever the
                        // source held there.
                        std::transform(from + start, from + i, to + start,
                                       [](QRgb v) { return v | 0xFF000000u; });
                    }
                    continue;
                }
                // The mixed cases, with monochrome on at least one side. The mask and transparent
                // tests match the run version above, and the transparent colour is compared before
                // conversion, so it refers to the source's own colours.
                for (int i = 0; i <= right - left; ++i)
                {
                    if (maskRow)
                    {
                        const int mx = maskX + i;
                        const bool white = mx >= maskRect.left() && mx <= maskRect.right() &&
                                           (maskRow[mx] & 0xFFFFFFu) == 0xFFFFFFu;
                        if (white == keepWhereWhite)
                            continue;
                    }
                    QRgb v = from[i] | 0xFF000000u;
                    if (transparent && (v & 0xFFFFFFu) == (*transparent & 0xFFFFFFu))
                        continue;
                    if (source->mono && !destMono)
                        v = (v & 0xFFFFFFu) == 0xFFFFFFu ? destBk : destText;
                    else if (!source->mono && destMono)
                        v = (v & 0xFFFFFFu) == (source->background & 0xFFFFFFu) ? 0xFFFFFFFFu : 0xFF000000u;
                    // A monochrome bitmap is held as 32-bit pixels too, so every value written to
                    // one passes through ToMonoPixel.
                    to[i] = destMono ? ToMonoPixel(v) : v;
                }
            }
        }
        dst.NotifyChanged(target.boundingRect(), clip);
        return true;
    }
    std::vector<int> columns;
    for (const QRect& r : target)
    {
        // The source column of each destination column, once per rectangle.
        columns.resize(static_cast<std::size_t>(r.width()));
        for (int x = r.left(); x <= r.right(); ++x)
        {
            // Samples at the centre of the destination pixel. Stretching 2 source columns to 4
            // gives 0.25, 0.75, 1.25 and 1.75, hence columns 0, 0, 1, 1. When mirrored, the
            // distance from p0 and dw are both negative, so tx still runs from 0 to 1.
            const double tx = ((x - origin.x()) + 0.5 - p0.x()) / dw;
            // floor and not a plain cast: a cast would turn -0.5 into column 0 and paint a pixel
            // that lies outside the source.
            columns[static_cast<std::size_t>(x - r.left())] = static_cast<int>(std::floor(q0.x() + tx * sw));
        }
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
            const double ty = ((y - origin.y()) + 0.5 - p0.y()) / dh;
            const int sy = static_cast<int>(std::floor(q0.y() + ty * sh));
            for (int x = r.left(); x <= r.right(); ++x)
            {
                // Stands in when there is no source; the callers pass none only after checking
                // that the operations do not read it.
                QRgb s = 0xFF000000u;
                if (sourceImage)
                {
                    const int sx = columns[static_cast<std::size_t>(x - r.left())];
                    if (!source->readable.contains(sx, sy))
                        continue; // outside the source: left alone
                    s = reinterpret_cast<const QRgb*>(sourceImage->constScanLine(sy))[sx] | 0xFF000000u;
                    if (transparent && (s & 0xFFFFFFu) == (*transparent & 0xFFFFFFu))
                        continue;
                    // Colour and monochrome meet as GDI has them meet.
                    if (source->mono && !destMono)
                        s = (s & 0xFFFFFFu) == 0xFFFFFFu ? destBk : destText;
                    else if (!source->mono && destMono)
                        s = (s & 0xFFFFFFu) == (source->background & 0xFFFFFFu) ? 0xFFFFFFFFu : 0xFF000000u;
                }
                unsigned index = foreIndex;
                if (mask)
                {
                    // Mask positions follow the destination pixel, not the sampled source pixel,
                    // so stretching or mirroring the source leaves the mask unscaled.
                    const int mx = mask->offset.x() + (x - destRect.left());
                    const int my = mask->offset.y() + (y - destRect.top());
                    const bool white = mask->image->rect().contains(mx, my) &&
                                       (reinterpret_cast<const QRgb*>(mask->image->constScanLine(my))[mx] &
                                        0xFFFFFFu) == 0xFFFFFFu;
                    if (!white)
                        index = mask->backIndex;
                }
                QRgb p = 0xFF000000u;
                if (!brush.IsNull() && !brush.Sample(x, y, &p))
                    p = destBk; // hatch gaps take the background colour
                // A plain source copy skips the bitwise combination; other operations also read
                // the destination pixel, so line[x] must still hold its old value here.
                QRgb result = index == 0xCC ? s : ApplyRop3(index, p, s, line[x]);
                line[x] = destMono ? ToMonoPixel(result) : result;
            }
        }
    }
    dst.NotifyChanged(target.boundingRect(), clip);
    return true;
}

// The source side of a blit from a device context: its image and the device corners of the
// source rectangle in image coordinates.
bool SourceOf(CDC* sourceDC, int xSrc, int ySrc, int srcWidth, int srcHeight, BlitSource* source, QPointF* q0,
              QPointF* q1)
{
    // A missing source context makes the blit fail. Callers therefore ask for the source only when
    // the operation reads it.
    DeviceContext* src = sourceDC ? sourceDC->GetDeviceContext() : nullptr;
    if (!src)
        return false;
    QImage* image = src->Image();
    if (!image)
    {
        // The 1 x 1 bitmap of a new memory context reads as black.
        if (src->state.bitmap && src->state.bitmap->stock)
        {
            static const QImage black = [] {
                QImage i(1, 1, QImage::Format_RGB32);
                i.fill(0xFF000000u);
                return i;
            }();
            image = const_cast<QImage*>(&black);
        }
        else
            return false;
    }
    source->image = image;
    // Limits reading to the part of the image that the source context covers, so a blit from a
    // context on part of a window does not pick up pixels from outside that part.
    source->readable = src->Area() & image->rect();
    source->mono = src->IsMono();
    source->background = ToPixel(src->ResolvePaletteColour(src->state.bkColour));
    // The corners are mapped with the source's own mapping mode and moved into image coordinates,
    // the space of readable. A negative srcWidth or srcHeight puts q1 before q0, which Blit takes
    // as mirroring.
    const QPoint origin = src->Origin();
    *q0 = src->ToDevice(xSrc, ySrc) + origin;
    *q1 = src->ToDevice(xSrc + srcWidth, ySrc + srcHeight) + origin;
    return true;
}

// Decodes the rows of a device-independent bitmap given by pointers alone; the caller
// vouches for the size, as GDI's callers do.
QImage DecodeUnsized(const BITMAPINFO* info, const void* bits, LONG rows)
{
    if (!info || !bits)
        return QImage();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header is copied because bits may hold only a band of the bitmap: the height becomes the
    // number of rows really present, keeping the sign that tells top-down from bottom-up.
    BITMAPINFOHEADER band = h;
    band.biHeight = h.biHeight < 0 ? -rows : rows;
    // The byte count is worked out from the header and not supplied by the caller, so bits must
    // really hold that many full rows.
    const std::size_t size = DibRowBytes(h.biWidth, h.biBitCount) * static_cast<std::size_t>(rows);
    // What follows the header is either a colour table or, with BI_BITFIELDS, the channel masks,
    // at the same address. The table is passed on only for 8 bits per pixel or fewer.
    const RGBQUAD* table = &info->bmiColors[0];
    const DWORD* masks = h.biCompression == BI_BITFIELDS ? reinterpret_cast<const DWORD*>(table) : nullptr;
    return DecodeDib(band, h.biBitCount <= 8 ? table : nullptr, DibColourCount(h), masks,
                     static_cast<const BYTE*>(bits), size, nullptr);
}
} // namespace

// The size is given in logical units of both contexts. If their mapping modes differ, the device
// sizes differ too and the copy stretches.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const QPoint p0 = dc->ToDevice(x, y);
    // The far corner is mapped as a point, not as a width, so two blits that share a logical edge
    // also share the device edge, without a gap or overlap from rounding.
    const QPoint p1 = dc->ToDevice(x + width, y + height);
    // An operation that does not read the source ignores the source context entirely, so it may be
    // null here.
    if (!Rop3UsesSource(rop))
        return Blit(*dc, p0, p1, nullptr, {}, {}, rop, nullptr, std::nullopt);
    BlitSource src;
    QPointF q0, q1;
    if (!SourceOf(source, xSrc, ySrc, srcWidth, srcHeight, &src, &q0, &q1))
        return FALSE;
    return Blit(*dc, p0, p1, &src, q0, q1, rop, nullptr, std::nullopt);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    DeviceContext* dc = GetDeviceContext();
    // There is no source to read, so codes such as SRCCOPY are refused, while PATCOPY or DSTINVERT
    // go through.
    if (!dc || Rop3UsesSource(rop))
        return FALSE;
    return Blit(*dc, dc->ToDevice(x, y), dc->ToDevice(x + width, y + height), nullptr, {}, {}, rop, nullptr,
                std::nullopt);
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, UINT transparent)
{
    DeviceContext* dc = GetDeviceContext();
    // Unlike StretchBlt, this does not mirror: negative sizes on either side fail.
    if (!dc || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0)
        return FALSE;
    BlitSource src;
    QPointF q0, q1;
    if (!SourceOf(source, xSrc, ySrc, srcWidth, srcHeight, &src, &q0, &q1))
        return FALSE;
    // The top byte of the colour is dropped so that only its RGB counts, and ToPixel brings it
    // into the pixel format that Blit compares with.
    return Blit(*dc, dc->ToDevice(x, y), dc->ToDevice(x + width, y + height), &src, q0, q1, SRCCOPY, nullptr,
                ToPixel(transparent & 0xFFFFFFu));
}

BOOL CDC::MaskBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, CBitmap& mask,
                  int xMask, int yMask, DWORD rop)
{
    DeviceContext* dc = GetDeviceContext();
    auto maskData = FindGdiObjectAs<BitmapData>(mask.m_hObject);
    if (!dc || !maskData || !maskData->mono)
        return FALSE;
    // MAKEROP4 packs the background operation's index into the top byte. MAKEROP4(SRCCOPY,
    // 0x00AA0029) is 0xAACC0020, which splits into fore 0x00CC0020 and backIndex 0xAA: copy where
    // white, keep where black.
    const DWORD fore = rop & 0x00FFFFFFu;
    BlitMask m;
    m.image = &maskData->image;
    m.offset = QPoint(xMask, yMask);
    m.backIndex = (rop >> 24) & 0xFFu;
    const QPoint p0 = dc->ToDevice(x, y);
    const QPoint p1 = p0 + (dc->ToDevice(x + width, y + height) - dc->ToDevice(x, y));
    // Bits 2, 3, 6 and 7 of the table are the results with the source bit set, and shifting by two
    // lines them up with those where it is clear. For 0xCC the masked difference is 0x33, so the
    // source is read; for 0xAA it is 0. Either operation needing the source is enough.
    const bool needsSource = Rop3UsesSource(fore) || (((m.backIndex >> 2) ^ m.backIndex) & 0x33u);
    if (!needsSource)
        return Blit(*dc, p0, p1, nullptr, {}, {}, fore, &m, std::nullopt);
    BlitSource src;
    QPointF q0, q1;
    if (!SourceOf(source, xSrc, ySrc, width, height, &src, &q0, &q1))
        return FALSE;
    // No stretching: the source rectangle has the destination's device size.
    q1 = q0 + QPointF(p1 - p0);
    return Blit(*dc, p0, p1, &src, q0, q1, fore, &m, std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Device-independent bitmaps

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header || usage != DIB_RGB_COLORS)
        return nullptr;
    auto device = FindDeviceContext(dc);
    // The selected bitmap decides the format. A new memory context still holds its 1 x 1
    // monochrome bitmap, so a bitmap created for it is monochrome until a colour one is selected;
    // without a context the result is colour.
    const bool mono = device && device->IsMemory() && device->state.bitmap && device->state.bitmap->mono;
    const LONG width = header->biWidth;
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    std::shared_ptr<BitmapData> data;
    if ((init & CBM_INIT) && bits && info)
    {
        // The row count comes from header but the width, depth and row direction from info, so the
        // two must describe the same bitmap.
        QImage image = DecodeUnsized(info, bits, height);
        if (image.isNull())
            return nullptr;
        data = std::make_shared<BitmapData>();
        data->image = std::move(image);
        if (mono)
        {
            // The decoded rows are full colour; each pixel is reduced here because the rest of the
            // layer expects a bitmap marked mono to hold monochrome pixels.
            for (int y = 0; y < data->image.height(); ++y)
            {
                auto* line = reinterpret_cast<QRgb*>(data->image.scanLine(y));
                for (int x = 0; x < data->image.width(); ++x)
                    line[x] = ToMonoPixel(line[x]);
            }
        }
    }
    else
    {
        // Without initial bits the size comes from header alone, so empty and oversized dimensions
        // are refused before an image is allocated.
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
            return nullptr;
        data = std::make_shared<BitmapData>();
        data->image = NewBitmapImage(width, height);
        if (data->image.isNull())
            return nullptr;
    }
    data->mono = mono;
    return static_cast<HBITMAP>(RegisterGdiObject(data));
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto device = FindDeviceContext(dc);
    if (!device || !info || !bits || usage != DIB_RGB_COLORS)
        return 0;
    const LONG rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    const QImage image = DecodeUnsized(info, bits, rows);
    if (image.isNull())
        return 0;
    // The source rectangle counts rows in memory order: from the bottom of a bottom-up bitmap.
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    // Converts a memory-order row to a row of the decoded image, whose row 0 is the top. For a
    // bottom-up bitmap of 100 rows, ySrc = 10 and srcHeight = 20 give 100 - 10 - 20 = 70, so image
    // rows 70 to 89 are drawn.
    const double top = bottomUp ? rows - ySrc - srcHeight : ySrc;
    BlitSource src;
    src.image = &image;
    src.readable = image.rect();
    const QPointF q0(xSrc, top);
    const QPointF q1(xSrc + srcWidth, top + srcHeight);
    if (!Blit(*device, device->ToDevice(x, y), device->ToDevice(x + width, y + height), &src, q0, q1, rop,
              nullptr, std::nullopt))
        return 0;
    // The requested source rows are reported, even if clipping left some or all of them undrawn.
    return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto device = FindDeviceContext(dc);
    // The limits of 65535 bound the row sums and the decoded band; lines = 0 has nothing to
    // decode.
    if (!device || !info || !bits || usage != DIB_RGB_COLORS || lines == 0 || width > 65535 ||
        height > 65535 || lines > 65535 || startScan > 65535)
        return 0;
    const QImage band = DecodeUnsized(info, bits, static_cast<LONG>(lines));
    if (band.isNull())
        return 0;
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const long long h = height;
    // Rows (memory order) that are both asked for and present in the band.
    const long long r0 = std::max<long long>(ySrc, startScan);
    // With ySrc = 0, height = 100, startScan = 0 and lines = 20, the common rows are 0 up to but
    // not including 20, so n is 20. A band wholly outside the requested rows returns 0.
    const long long r1 = std::min<long long>(ySrc + h, static_cast<long long>(startScan) + lines);
    if (r1 <= r0)
        return 0;
    const int n = static_cast<int>(r1 - r0);
    // Only the position is in logical units. Width and height are device pixels, so they are added
    // after the mapping.
    const QPoint origin = device->ToDevice(x, y);
    int bandTop;
    int destTop;
    if (bottomUp)
    {
        // Bottom-up, the highest memory row is the topmost on screen, so both tops are measured
        // from r1. A request for 100 rows with a band of rows 0 to 19 gives bandTop 0 and destTop
        // 80 below the origin. If only 10 rows are wanted from that band, r1 is 10 and bandTop
        // becomes 10.
        bandTop = static_cast<int>(static_cast<long long>(startScan) + lines - r1);
        destTop = static_cast<int>(origin.y() + (ySrc + h - r1));
    }
    else
    {
        // Top-down, memory order is screen order, so both tops are measured from r0: the band
        // starting at row 40 of a request from row 0 lands 40 pixels below the origin.
        bandTop = static_cast<int>(r0 - startScan);
        destTop = static_cast<int>(origin.y() + (r0 - ySrc));
    }
    BlitSource src;
    src.image = &band;
    src.readable = band.rect();
    const QPoint p0(origin.x(), destTop);
    const QPoint p1(origin.x() + static_cast<int>(width), destTop + n);
    // Source and destination have the same size, so this always takes the unscaled path. Columns
    // beyond the band's width are left as they were.
    Blit(*device, p0, p1, &src, QPointF(xSrc, bandTop),
         QPointF(xSrc + static_cast<double>(width), bandTop + n), SRCCOPY, nullptr, std::nullopt);
    return n;
}
