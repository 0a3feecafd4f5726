// The data behind GDI handles, Qt side: pens, brushes, fonts, bitmaps, regions and
// palettes as records reached by handle through one process-wide table. Handles are
// numbers that are never reused, so a stale handle finds nothing instead of another object.
// Only the user-interface layer includes this header.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QImage>
#include <QRegion>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvo::ui
{
class DeviceContext;

struct GdiObjectData
{
    explicit GdiObjectData(int objectType) : type(objectType) {}
    virtual ~GdiObjectData();
    GdiObjectData(const GdiObjectData&) = delete;
    GdiObjectData& operator=(const GdiObjectData&) = delete;

    const int type; // OBJ_PEN, OBJ_BRUSH, ...
    HGDIOBJ handle = nullptr;
    bool stock = false;
    // The object that created or attached the handle; else a temporary one made by
    // FromHandle, which dies with this record.
    CGdiObject* permanent = nullptr;
    std::unique_ptr<CGdiObject> temporary;
};

struct PenData : GdiObjectData
{
    static constexpr int kType = OBJ_PEN;
    PenData() : GdiObjectData(kType) {}
    LOGPEN logPen{};
    UINT fullStyle = 0; // style with end cap, join and type bits
};

struct BrushData : GdiObjectData
{
    static constexpr int kType = OBJ_BRUSH;
    BrushData() : GdiObjectData(kType) {}
    LOGBRUSH logBrush{};
    // BS_PATTERN: a copy of the bitmap; monochrome ones take the DC's colours when drawn.
    QImage pattern;
    bool monoPattern = false;
};

// A LOGFONT turned into a Qt font at one device size.
struct RealizedFont
{
    QFont font;
    int ascent = 0;
    int descent = 0;
    int emHeight = 0; // the character height (pixel size)
    int externalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    double rotation = 0; // degrees, counter-clockwise
    bool fixedPitch = false;

    // A text as this font shapes it: the same captions and values are drawn again at every
    // repaint, and measuring or drawing from the string lays the text out anew each time.
    struct ShapedText
    {
        double width = 0; // the advance in device pixels
        // The glyphs at their offsets from the pen on the baseline; made on the first draw.
        // Empty with laidOut set: the text is drawn from the string (see DeviceContext).
        QList<QGlyphRun> runs;
        bool laidOut = false;
        // The pixels of the text drawn opaque in one pair of colours at one pen offset: a
        // repaint of the same value copies them instead of drawing the glyphs again. `usable`
        // false: the glyphs reach outside the background box, so they blend with what is
        // under them and are drawn each time.
        struct OpaqueCell
        {
            QRgb text = 0;
            QRgb back = 0;
            double dx = 0;
            int baseline = 0;
            bool waiting = false; // drawn once in these colours; the pixels come at the next
            bool usable = false;
            QPoint offset; // of the pixels' top left from the anchor
            QImage pixels;
        };
        std::optional<OpaqueCell> cell;
    };
    // Bounded so that a stream of ever new values (a clock, a counter) cannot grow it without
    // end; a page of a few thousand texts still finds all of its own. User-interface thread only.
    static constexpr int kTextsKept = 4096;
    // face is `font`, or its unantialiased form for a monochrome device (kept apart: its
    // glyphs differ).
    ShapedText& Shaped(const QString& text, const QFont& face) const;
    mutable QHash<QString, ShapedText> shaped[2];
    // The opaque cells' pixels held in each table, bounded apart from the count of texts.
    static constexpr qsizetype kCellPixelsKept = 1 << 20;
    mutable qsizetype cellPixels[2] = {0, 0};
};

struct FontData : GdiObjectData
{
    static constexpr int kType = OBJ_FONT;
    FontData() : GdiObjectData(kType) {}
    LOGFONT logFont{};
    // Keyed by the height and width in device pixels; one DC mapping rarely changes.
    std::map<std::pair<int, int>, std::shared_ptr<RealizedFont>> cache;
};

struct BitmapData : GdiObjectData
{
    static constexpr int kType = OBJ_BITMAP;
    BitmapData() : GdiObjectData(kType) {}
    QImage image;      // Format_RGB32 (monochrome bitmaps hold only black and white)
    bool mono = false; // 1 bit per pixel
    SIZE dimension{0, 0};
    DeviceContext* selectedInto = nullptr;
};

struct RegionData : GdiObjectData
{
    static constexpr int kType = OBJ_REGION;
    RegionData() : GdiObjectData(kType) {}
    QRegion region;
};

struct PaletteData : GdiObjectData
{
    static constexpr int kType = OBJ_PAL;
    PaletteData() : GdiObjectData(kType) {}
    std::vector<PALETTEENTRY> entries;
};

// The table of handles. Device contexts draw their handle numbers from the same count,
// so no handle of one kind is ever taken for another.
std::uintptr_t NewHandleNumber();
HGDIOBJ RegisterGdiObject(const std::shared_ptr<GdiObjectData>& data);
std::shared_ptr<GdiObjectData> FindGdiObject(HGDIOBJ handle);
// Removes a handle from the table (stock objects stay); false for an unknown handle.
bool UnregisterGdiObject(HGDIOBJ handle);

template <class T> std::shared_ptr<T> FindGdiObjectAs(HGDIOBJ handle)
{
    auto data = FindGdiObject(handle);
    if (data && data->type == T::kType)
        return std::static_pointer_cast<T>(data);
    return nullptr;
}

std::shared_ptr<GdiObjectData> FindStockObject(int index);
// The 1 x 1 monochrome bitmap that every new memory context starts with.
std::shared_ptr<BitmapData> DefaultBitmap();
std::shared_ptr<PaletteData> DefaultPalette();
// The system's brush of a system colour (GetSysColorBrush).
HBRUSH SysColorBrushHandle(int index);

// The owning object of a handle, or the temporary one (made on first use).
CGdiObject* WrapperOf(const std::shared_ptr<GdiObjectData>& data);
// The temporary object of a handle, of the class of its kind (CPen for a pen, ...).
CGdiObject* TemporaryWrapperOf(const std::shared_ptr<GdiObjectData>& data);

// A bitmap from a device-independent one (header, colour table or masks, then bitsSize
// bytes of rows), colour or monochrome; null when the form cannot be read.
std::shared_ptr<BitmapData> MakeBitmapFromDib(const BITMAPINFO* info, const void* bits, std::size_t bitsSize,
                                              bool mono, const char** error = nullptr);

// Colours: COLORREF (0x00BBGGRR, palette forms allowed) to the image's 0xFFRRGGBB.
QRgb ToPixel(COLORREF colour);
COLORREF ToColorRef(QRgb pixel);
// Black or white, whichever is nearer: how colours reach a monochrome bitmap.
QRgb ToMonoPixel(QRgb pixel);

// A new colour or monochrome bitmap image of the given size, cleared to black (GDI leaves
// new bitmaps undefined; black is what a reader expects). Null image when it cannot be had.
QImage NewBitmapImage(int width, int height);
} // namespace korvo::ui
