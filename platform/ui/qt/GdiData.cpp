// The handle table of GDI objects, the stock objects and colour conversions.
#include "platform/ui/qt/GdiData.h"

#include "platform/ui/GdiObject.h"
#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/Raster.h"

#include <QFontMetricsF>

#include <array>
#include <atomic>
#include <unordered_map>

namespace korvo::ui
{
namespace
{
// Keeps GDI objects as shared records, reached through a mutex-guarded map from handle number to
// record. Registering gives a record its number and puts it in the map; finding hands out a shared
// pointer, so a record outlives its removal while someone still holds it. The stock objects are
// built on first use, registered in the same map and never taken out. On top of this sit the
// wrapper objects made on demand, the text measurements kept per font, and the conversions of
// colours and device-independent bitmaps.
struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObjectData>> objects;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // outlives every static object that deletes
    return *table;
}

// The stock flag is what makes UnregisterGdiObject leave the record in the table. The index has no
// effect on the result.
template <class T> std::shared_ptr<T> MakeStock(int index)
{
    auto data = std::make_shared<T>();
    data->stock = true;
    (void)index;
    return data;
}

std::shared_ptr<PenData> StockPen(COLORREF colour, UINT style)
{
    auto pen = MakeStock<PenData>(0);
    pen->logPen.lopnStyle = style;
    // Width 0 is GDI's one-pixel pen, whatever the mapping.
    pen->logPen.lopnWidth = {0, 0};
    pen->logPen.lopnColor = colour;
    pen->fullStyle = style;
    return pen;
}

std::shared_ptr<BrushData> StockBrush(COLORREF colour, UINT style)
{
    auto brush = MakeStock<BrushData>(0);
    brush->logBrush.lbStyle = style;
    brush->logBrush.lbColor = colour;
    return brush;
}

std::shared_ptr<FontData> StockFont(int index)
{
    auto font = MakeStock<FontData>(index);
    font->logFont = StockLogFont(index);
    return font;
}

struct StockObjects
{
    // Indexed by the stock constants. A slot that the constructor does not fill stays null, and
    // FindStockObject then answers null for it.
    std::array<std::shared_ptr<GdiObjectData>, STOCK_LAST + 1> objects;
    std::shared_ptr<BitmapData> bitmap;
    std::array<std::shared_ptr<BrushData>, COLOR_MENUBAR + 1> sysBrushes;

    // Fills the slots first and registers them at the end, which gives each record its handle.
    // Nothing called from here may come back to Stock(): its static is still being initialised at
    // this point.
    StockObjects()
    {
        objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
        objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
        objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
        objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
        objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
        objects[NULL_BRUSH] = StockBrush(0, BS_NULL);
        objects[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
        objects[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
        objects[NULL_PEN] = StockPen(0, PS_NULL);
        for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                          SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
            objects[index] = StockFont(index);
        auto palette = MakeStock<PaletteData>(DEFAULT_PALETTE);
        // The 20 reserved colours of the system palette.
        static const BYTE kColours[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : kColours)
            palette->entries.push_back({c[0], c[1], c[2], 0});
        objects[DEFAULT_PALETTE] = palette;
        objects[DC_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
        objects[DC_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);

        bitmap = MakeStock<BitmapData>(0);
        bitmap->image = QImage(1, 1, QImage::Format_RGB32);
        bitmap->image.fill(0xFF000000u);
        bitmap->mono = true;

        for (int i = 0; i <= COLOR_MENUBAR; ++i)
        {
            // The slot stays null, so SysColorBrushHandle(25) answers a null handle.
            if (i == 25)
                continue; // no such index
            sysBrushes[static_cast<std::size_t>(i)] = StockBrush(GetSysColor(i), BS_SOLID);
        }

        for (auto& object : objects)
        {
            if (object)
                RegisterGdiObject(object);
        }
        RegisterGdiObject(bitmap);
        for (auto& brush : sysBrushes)
        {
            if (brush)
                RegisterGdiObject(brush);
        }
    }
};

StockObjects& Stock()
{
    static StockObjects* stock = new StockObjects; // never destroyed: handles stay valid to the end
    return *stock;
}
} // namespace

// Looks the text up in the table for the face's antialiasing and measures it only when it is new;
// the glyph runs and the opaque cell stay empty for the drawing code. The reference points into
// the table, so use it before the next call, which may clear or rehash that table.
RealizedFont::ShapedText& RealizedFont::Shaped(const QString& text, const QFont& face) const
{
    auto& texts = shaped[(face.styleStrategy() & QFont::NoAntialias) ? 1 : 0];
    if (auto known = texts.find(text); known != texts.end())
        return *known;
    // A full table is emptied as a whole: with 4096 texts held, the next new one clears them and
    // becomes the only entry. The cells go with their texts, so the pixel count for this table
    // restarts at 0.
    if (texts.size() >= kTextsKept)
    {
        texts.clear();
        cellPixels[(face.styleStrategy() & QFont::NoAntialias) ? 1 : 0] = 0;
    }
    ShapedText entry;
    entry.width = QFontMetricsF(face).horizontalAdvance(text);
    return *texts.insert(text, std::move(entry));
}

GdiObjectData::~GdiObjectData()
{
    if (temporary)
        temporary->m_hObject = nullptr; // a temporary object never deletes what it wraps
}

// The first number is 0x10000, the next 0x10004. The counter is atomic, so callers need no lock.
std::uintptr_t NewHandleNumber()
{
    static std::atomic<std::uintptr_t> next{0x10000};
    return next.fetch_add(4);
}

// The table shares ownership until UnregisterGdiObject. Register a record once only: a second call
// would overwrite its handle while the first number still led to it.
HGDIOBJ RegisterGdiObject(const std::shared_ptr<GdiObjectData>& data)
{
    const std::uintptr_t id = NewHandleNumber();
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    data->handle = reinterpret_cast<HGDIOBJ>(id);
    table.objects.emplace(id, data);
    return data->handle;
}

std::shared_ptr<GdiObjectData> FindGdiObject(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    Stock(); // stock handles exist before anyone can ask for one
    // The lock comes after Stock(), because building the stock objects registers them and takes
    // this same non-recursive mutex.
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool UnregisterGdiObject(HGDIOBJ handle)
{
    std::shared_ptr<GdiObjectData> victim; // destroyed after the lock is released
    {
        auto& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.objects.end())
            return false;
        // Success for the caller, although the handle stays valid.
        if (it->second->stock)
            return true;
        // Moving the reference out first keeps erase from dropping the last one, and so running
        // the record's destructor, while the mutex is held.
        victim = std::move(it->second);
        table.objects.erase(it);
    }
    // A context may keep drawing with it, but no object owns the dead handle any more.
    victim->permanent = nullptr;
    return true;
}

std::shared_ptr<GdiObjectData> FindStockObject(int index)
{
    if (index < 0 || index > STOCK_LAST)
        return nullptr;
    return Stock().objects[static_cast<std::size_t>(index)];
}

std::shared_ptr<BitmapData> DefaultBitmap()
{
    return Stock().bitmap;
}

std::shared_ptr<PaletteData> DefaultPalette()
{
    // The cast holds because the StockObjects constructor puts a PaletteData in this slot.
    return std::static_pointer_cast<PaletteData>(Stock().objects[DEFAULT_PALETTE]);
}

HBRUSH SysColorBrushHandle(int index)
{
    if (index < 0 || index > COLOR_MENUBAR)
        return nullptr;
    auto& brush = Stock().sysBrushes[static_cast<std::size_t>(index)];
    return brush ? static_cast<HBRUSH>(brush->handle) : nullptr;
}

CGdiObject* WrapperOf(const std::shared_ptr<GdiObjectData>& data)
{
    if (!data)
        return nullptr;
    // An owner always wins; the temporary wrapper serves only handles that no object owns.
    return data->permanent ? data->permanent : TemporaryWrapperOf(data);
}

// The wrapper is made once and kept in the record, so repeated calls give the same pointer. It
// dies with the record, so callers must neither delete it nor keep it longer.
CGdiObject* TemporaryWrapperOf(const std::shared_ptr<GdiObjectData>& data)
{
    if (!data)
        return nullptr;
    if (!data->temporary)
    {
        std::unique_ptr<CGdiObject> object;
        switch (data->type)
        {
        case OBJ_PEN:
            object = std::make_unique<CPen>();
            break;
        case OBJ_BRUSH:
            object = std::make_unique<CBrush>();
            break;
        case OBJ_FONT:
            object = std::make_unique<CFont>();
            break;
        case OBJ_BITMAP:
            object = std::make_unique<CBitmap>();
            break;
        case OBJ_REGION:
            object = std::make_unique<CRgn>();
            break;
        case OBJ_PAL:
            object = std::make_unique<CPalette>();
            break;
        default:
            object = std::make_unique<CGdiObject>();
            break;
        }
        // Only the wrapper learns the handle. data->permanent is left alone, so the wrapper does
        // not count as the owner.
        object->m_hObject = data->handle;
        data->temporary = std::move(object);
    }
    return data->temporary.get();
}

QRgb ToPixel(COLORREF colour)
{
    // Only a high byte of 1 selects the palette: 0x01000001 takes entry 1, {128, 0, 0}, and gives
    // 0xFF800000. Other high bytes are ignored, so 0x020000FF is plain red, 0xFFFF0000.
    if ((colour >> 24) == 0x01)
    {
        // PALETTEINDEX: an entry of the default palette (true colour keeps no other mapping).
        const auto palette = DefaultPalette();
        const std::size_t index = colour & 0xFFFF;
        if (index < palette->entries.size())
        {
            const auto& e = palette->entries[index];
            return qRgb(e.peRed, e.peGreen, e.peBlue);
        }
        // An index past the end of the palette gives opaque black.
        return 0xFF000000u;
    }
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF ToColorRef(QRgb pixel)
{
    // Red and blue change places and alpha is dropped: 0xFF112233 becomes 0x00332211.
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QRgb ToMonoPixel(QRgb pixel)
{
    return ToMonoPixelInline(pixel);
}

std::shared_ptr<BitmapData> MakeBitmapFromDib(const BITMAPINFO* info, const void* bits, std::size_t bitsSize,
                                              bool mono, const char** error)
{
    if (!info)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // What follows the header is read in one of two ways: as the colour table for depths up to 8
    // bits, or as the channel masks when the compression is BI_BITFIELDS.
    const RGBQUAD* table = &info->bmiColors[0];
    const DWORD* masks =
        header.biCompression == BI_BITFIELDS ? reinterpret_cast<const DWORD*>(table) : nullptr;
    QImage image = DecodeDib(header, header.biBitCount <= 8 ? table : nullptr, DibColourCount(header), masks,
                             static_cast<const BYTE*>(bits), bitsSize, error);
    if (image.isNull())
        return nullptr;
    if (mono)
    {
        for (int y = 0; y < image.height(); ++y)
        {
            // The cast needs 32 bits per pixel, so this loop depends on DecodeDib returning an
            // image of that depth.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = ToMonoPixelInline(line[x]);
        }
    }
    auto data = std::make_shared<BitmapData>();
    data->image = std::move(image);
    data->mono = mono;
    return data;
}

QImage NewBitmapImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // QImage is null for a width or height of 0 or less, or when memory runs out; the caller gets
    // that null image back.
    if (!image.isNull())
        image.fill(0xFF000000u);
    return image;
}
} // namespace korvo::ui
