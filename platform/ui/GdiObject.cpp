// Pens, brushes, fonts, bitmaps, regions and palettes over the handle table.
#include "platform/ui/GdiObject.h"

#include "platform/ui/res/Resource.h"

#include "platform/base/Exception.h"
#include "platform/base/LastError.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dib.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/Raster.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace korvo::ui;

// Creates, looks up, reads and deletes drawing objects, which live as shared records in a handle
// table and are reached through the m_hObject of a wrapper class. A typical Create method checks
// its arguments, fills a new record, registers it and attaches the resulting handle to the
// wrapper, which must be empty. Later calls look the record up again from the handle, so a handle
// that has been deleted shows up as a failed lookup. A record's permanent field points back at its
// owning wrapper, and FromHandle prefers that owner to a temporary wrapper. Destroying a wrapper
// deletes its object unless Detach was called first. The replaceable bitmap loader is shared by
// all bitmaps and guarded by a mutex.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace
{
// Looks up the record behind a wrapper, giving null for a null wrapper or a handle that does not
// yield a T. The returned shared pointer keeps the record alive for the whole calling method, even
// if the handle is unregistered meanwhile.
template <class T> std::shared_ptr<T> DataOf(const CGdiObject* object)
{
    return object ? FindGdiObjectAs<T>(object->m_hObject) : nullptr;
}

// The typed object of a handle: its owner when the owner is of that class, else the
// temporary one.
template <class T> T* TypedWrapper(HGDIOBJ handle, int type)
{
    auto data = FindGdiObject(handle);
    if (!data || data->type != type)
        return nullptr;
    if (data->permanent)
    {
        // The owner may be a plain CGdiObject or another class attached to the same handle, so its
        // class is tested at run time before it is handed out as a T.
        if (auto* typed = dynamic_cast<T*>(data->permanent))
            return typed;
    }
    // This cast is unchecked; it relies on the type comparison above having matched the handle's
    // kind to T.
    return static_cast<T*>(TemporaryWrapperOf(data));
}

// Classifies a region for the methods that return a region type: no area, exactly one rectangle,
// or several rectangles.
int RegionType(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Turns edges in either order into a QRect whose right and bottom edges are excluded. QRect's
// corner constructor takes the last included pixel, hence the minus one: left 10 and right 20
// cover columns 10 to 19, a width of 10. Equal edges give a width of 0, an empty rectangle.
QRect RectFromEdges(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Bitmaps come from the current resource module unless something else is installed.
BitmapResourceLoader& ResourceLoader()
{
    // The loader is built on first use and handed out by reference, so callers hold g_loaderMutex
    // while they read or replace it.
    static BitmapResourceLoader loader = [](LPCTSTR name, UINT id, std::vector<BYTE>& packedDib) {
        return ::LoadBitmapResource(name, id, packedDib);
    };
    return loader;
}
std::mutex g_loaderMutex;

// Row bytes of a device-dependent bitmap: rows are padded to 2 bytes.
std::size_t DdbRowBytes(int width, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 16-bit words and counts two bytes for each. A 17-pixel row
    // at 1 bit gives (17 + 15) / 16 = 2 words, 4 bytes; a 3-pixel row at 24 bits gives (72 + 15) /
    // 16 = 5 words, 10 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 15) / 16) * 2;
}

// True only for a memory context whose selected bitmap is monochrome. A null dc, a context without
// a device and a non-memory context all count as colour.
bool BitmapFormatOfDC(CDC* dc)
{
    if (!dc || !dc->GetDeviceContext())
        return false;
    DeviceContext* device = dc->GetDeviceContext();
    return device->IsMemory() && device->state.bitmap && device->state.bitmap->mono;
}
} // namespace

// ---------------------------------------------------------------------------------------
// CGdiObject

CGdiObject::~CGdiObject()
{
    // The wrapper takes its object with it. Code that wants the handle to outlive the wrapper must
    // call Detach first.
    DeleteObject();
}

// Returns a wrapper without checking the object's kind; the FromHandle of the derived classes goes
// through TypedWrapper, which does check it.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    return WrapperOf(FindGdiObject(handle));
}

// Binds an existing handle to an empty wrapper. It fails for a null or unknown handle and when
// this wrapper already holds one, so a held object is never silently dropped.
BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle || m_hObject)
        return FALSE;
    auto data = FindGdiObject(handle);
    if (!data)
        return FALSE;
    m_hObject = handle;
    // The first wrapper attached stays the registered owner. A later one still stores the handle,
    // and its destructor will still try to delete the object unless it is detached.
    if (!data->permanent)
        data->permanent = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    if (handle)
    {
        // The back pointer is cleared only if it names this wrapper; another wrapper may be the
        // registered owner of the same handle. Leaving it set would make FromHandle return a
        // wrapper that has let go of the handle or has been destroyed.
        if (auto data = FindGdiObject(handle); data && data->permanent == this)
            data->permanent = nullptr;
    }
    m_hObject = nullptr;
    return handle;
}

// Empties the wrapper first and then removes the record from the table. The wrapper ends up
// without a handle even when the removal fails.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detaching first clears the record's back pointer and leaves the handle in a local variable,
    // so nothing below has to read a member of this.
    HGDIOBJ handle = Detach();
    // Held until the end: when this is the temporary object of the handle, it dies with the
    // record, after the last use of this.
    auto keep = FindGdiObject(handle);
    if (!keep)
        return FALSE;
    return UnregisterGdiObject(handle) ? TRUE : FALSE;
}

// Attaches a handle that was just registered for this wrapper. If the wrapper is already in use,
// the new handle is deleted, because nobody else knows of it and it would stay in the table.
BOOL CGdiObject::AttachNew(HGDIOBJ handle)
{
    if (!handle)
        return FALSE;
    if (m_hObject)
    {
        ::DeleteObject(handle);
        return FALSE;
    }
    return Attach(handle);
}

int CGdiObject::GetObject(int count, LPVOID buffer) const
{
    return ::GetObject(m_hObject, count, buffer);
}

UINT CGdiObject::GetObjectType() const
{
    return ::GetObjectType(m_hObject);
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ handle = ::GetStockObject(index);
    // Stock handles are shared, so this uses Attach and not AttachNew, which would call
    // DeleteObject on the handle if the wrapper were already in use.
    return handle ? Attach(handle) : FALSE;
}

BOOL CGdiObject::UnrealizeObject()
{
    // Nothing is reset here; the result only tells whether the wrapper holds a handle.
    return m_hObject ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// CPen

CPen::CPen(int style, int width, COLORREF colour)
{
    // A constructor cannot return FALSE, so a refused style or width is reported by throwing. The
    // other constructors that create an object follow the same rule.
    if (!CreatePen(style, width, colour))
        AfxThrowResourceException();
}

CPen::CPen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    if (!CreatePen(style, width, brush, styleCount, styles))
        AfxThrowResourceException();
}

CPen* CPen::FromHandle(HPEN handle)
{
    return TypedWrapper<CPen>(handle, OBJ_PEN);
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    const UINT kind = static_cast<UINT>(style) & PS_STYLE_MASK;
    // This form takes a bare style from PS_SOLID to PS_INSIDEFRAME. Any end cap, join or type bit
    // makes it fail; those need the overload that takes a LOGBRUSH.
    if (style < 0 || kind > PS_INSIDEFRAME || (static_cast<UINT>(style) & ~PS_STYLE_MASK) || width < 0)
        return FALSE;
    auto pen = std::make_shared<PenData>();
    pen->logPen.lopnStyle = kind;
    pen->logPen.lopnWidth = {width, 0};
    pen->logPen.lopnColor = colour;
    pen->fullStyle = kind;
    return AttachNew(RegisterGdiObject(pen));
}

// Builds an extended pen from a style with type, cap and join bits. Of the brush it keeps the
// colour, and a BS_NULL brush turns the result into a PS_NULL pen.
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    const UINT s = static_cast<UINT>(style);
    const UINT kind = s & PS_STYLE_MASK;
    if (!brush || width < 0 || (kind > PS_INSIDEFRAME && kind != PS_USERSTYLE && kind != PS_ALTERNATE))
        return FALSE;
    // PS_COSMETIC is 0, so a style without type bits counts as cosmetic and must have width 1. A
    // wider pen has to include PS_GEOMETRIC.
    if ((s & PS_TYPE_MASK) == PS_COSMETIC && width != 1)
        return FALSE;
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_HATCHED && brush->lbStyle != BS_NULL)
        return FALSE;
    (void)styleCount;
    (void)styles;
    auto pen = std::make_shared<PenData>();
    // User styles are drawn solid.
    pen->logPen.lopnStyle = brush->lbStyle == BS_NULL ? PS_NULL : (kind == PS_USERSTYLE ? PS_SOLID : kind);
    pen->logPen.lopnWidth = {width, 0};
    pen->logPen.lopnColor = brush->lbColor;
    // The flag bits are kept while the low four bits take the style really used. For example,
    // PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE is 0x10207 and is stored as 0x10200, since the
    // user style became PS_SOLID.
    pen->fullStyle = (s & ~PS_STYLE_MASK) | pen->logPen.lopnStyle;
    return AttachNew(RegisterGdiObject(pen));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen)
{
    if (!logPen)
        return FALSE;
    // Goes through the plain form, so a LOGPEN style carrying geometric, cap or join bits is
    // refused.
    return CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor);
}

int CPen::GetLogPen(LOGPEN* logPen) const
{
    return GetObject(static_cast<int>(sizeof(LOGPEN)), logPen);
}

// ---------------------------------------------------------------------------------------
// CBrush

CBrush::CBrush(COLORREF colour)
{
    if (!CreateSolidBrush(colour))
        AfxThrowResourceException();
}

CBrush::CBrush(int hatchStyle, COLORREF colour)
{
    if (!CreateHatchBrush(hatchStyle, colour))
        AfxThrowResourceException();
}

CBrush::CBrush(CBitmap* pattern)
{
    if (!CreatePatternBrush(pattern))
        AfxThrowResourceException();
}

CBrush* CBrush::FromHandle(HBRUSH handle)
{
    return TypedWrapper<CBrush>(handle, OBJ_BRUSH);
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    LOGBRUSH lb{BS_SOLID, colour, 0};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateHatchBrush(int hatchStyle, COLORREF colour)
{
    // A negative hatch style becomes a very large unsigned value here and is then refused by the
    // upper bound check in CreateBrushIndirect.
    LOGBRUSH lb{BS_HATCHED, colour, static_cast<ULONG_PTR>(hatchStyle)};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    if (!bitmap)
        return FALSE;
    LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap->m_hObject)};
    return CreateBrushIndirect(&lb);
}

// All brushes made from a colour, a hatch or a pattern pass through here. Each style is validated
// and its unused fields are reset, so the stored LOGBRUSH has one form per style; unsupported
// styles fail before anything is registered.
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    if (!logBrush)
        return FALSE;
    auto brush = std::make_shared<BrushData>();
    brush->logBrush = *logBrush;
    switch (logBrush->lbStyle)
    {
    case BS_SOLID:
    case BS_NULL:
        brush->logBrush.lbHatch = 0;
        break;
    case BS_HATCHED:
        if (logBrush->lbHatch > static_cast<ULONG_PTR>(HS_DIAGCROSS))
            return FALSE;
        break;
    case BS_PATTERN:
    case BS_PATTERN8X8: {
        auto bitmap = FindGdiObjectAs<BitmapData>(reinterpret_cast<HGDIOBJ>(logBrush->lbHatch));
        if (!bitmap || bitmap->image.isNull())
            return FALSE;
        // The brush takes its own copy of the pixels, so the bitmap may be changed or deleted
        // afterwards without altering the brush. lbHatch still holds the bitmap's handle value.
        brush->pattern = bitmap->image.copy();
        brush->monoPattern = bitmap->mono;
        // An 8x8 pattern is stored as an ordinary BS_PATTERN, so a caller reading the record back
        // sees that style.
        brush->logBrush.lbStyle = BS_PATTERN;
        brush->logBrush.lbColor = 0;
        break;
    }
    default:
        return FALSE;
    }
    return AttachNew(RegisterGdiObject(brush));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    // The brush belongs to the system, so it is attached with Attach: a failed AttachNew would
    // call DeleteObject on the shared handle.
    HBRUSH handle = SysColorBrushHandle(index);
    return handle ? Attach(handle) : FALSE;
}

int CBrush::GetLogBrush(LOGBRUSH* logBrush) const
{
    return GetObject(static_cast<int>(sizeof(LOGBRUSH)), logBrush);
}

// ---------------------------------------------------------------------------------------
// CFont

CFont* CFont::FromHandle(HFONT handle)
{
    return TypedWrapper<CFont>(handle, OBJ_FONT);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont)
        return FALSE;
    // A face name that fills its field without a terminator is refused, never cut.
    if (!std::memchr(logFont->lfFaceName, '\0', LF_FACESIZE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto font = std::make_shared<FontData>();
    font->logFont = *logFont;
    return AttachNew(RegisterGdiObject(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName)
{
    // Zeroing the record first leaves an empty face name when faceName is null.
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName)
    {
        // The field needs room for the terminator, so the longest accepted name is 31 characters.
        if (std::strlen(faceName) >= static_cast<std::size_t>(LF_FACESIZE))
            return FALSE; // a face name is never cut to fit
        std::strcpy(lf.lfFaceName, faceName);
    }
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // For now lfHeight carries tenths of a point, which is the unit CreatePointFontIndirect
    // expects; 120 stands for 12 points.
    lf.lfHeight = pointSize;
    if (faceName)
    {
        if (std::strlen(faceName) >= static_cast<std::size_t>(LF_FACESIZE))
            return FALSE;
        std::strcpy(lf.lfFaceName, faceName);
    }
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc)
{
    if (!logFont)
        return FALSE;
    LOGFONT lf = *logFont;
    // Tenths of a point to device pixels, then to the logical units of dc.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // There are 720 tenths of a point in an inch. A height of 120 at 96 dots per inch gives 120 *
    // 96 / 720 = 16 pixels.
    POINT height{0, ScaleRound(lf.lfHeight, dpi, 720)};
    POINT origin{0, 0};
    if (dc && dc->GetSafeHdc())
    {
        // DPtoLP converts positions, not lengths, so the origin is converted too and subtracted
        // below. Without that, a shifted window or viewport origin would be added to the font
        // height.
        dc->DPtoLP(&height);
        dc->DPtoLP(&origin);
    }
    // The absolute value covers mapping modes whose y axis points up, and the minus sign asks for
    // character height and not cell height. The 16 pixels above become -16 when one logical unit
    // is one pixel.
    lf.lfHeight = -std::abs(height.y - origin.y);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    return GetObject(static_cast<int>(sizeof(LOGFONT)), logFont);
}

// ---------------------------------------------------------------------------------------
// CBitmap

CBitmap* CBitmap::FromHandle(HBITMAP handle)
{
    return TypedWrapper<CBitmap>(handle, OBJ_BITMAP);
}

void SetBitmapResourceLoader(BitmapResourceLoader loader)
{
    std::lock_guard lock(g_loaderMutex);
    ResourceLoader() = std::move(loader);
}

BitmapResourceLoader GetBitmapResourceLoader()
{
    std::lock_guard lock(g_loaderMutex);
    return ResourceLoader();
}

// Runs the installed loader to get a packed bitmap, parses it with CDib and creates the bitmap
// from it. An empty loader, a loader that returns false and data that cannot be parsed all give
// FALSE and leave the wrapper as it was.
static BOOL LoadBitmapResource(CBitmap& bitmap, LPCTSTR name, UINT id)
{
    BitmapResourceLoader loader;
    {
        std::lock_guard lock(g_loaderMutex);
        // The loader is copied under the lock and called after it is released. The mutex is not
        // recursive, so a loader that called SetBitmapResourceLoader with the lock held would
        // block itself.
        loader = ResourceLoader();
    }
    std::vector<BYTE> bytes;
    if (!loader || !loader(name, id, bytes))
        return FALSE;
    CDib dib;
    if (!dib.ReadPacked(bytes.data(), bytes.size()))
        return FALSE;
    return bitmap.CreateFromDib(dib, nullptr);
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    return LoadBitmapResource(*this, nullptr, id);
}

BOOL CBitmap::LoadBitmap(LPCTSTR resourceName)
{
    return resourceName ? LoadBitmapResource(*this, resourceName, 0) : FALSE;
}

BOOL CBitmap::LoadBitmapFile(LPCTSTR path)
{
    CDib dib;
    if (!path || !dib.ReadFile(path))
        return FALSE;
    return CreateFromDib(dib, nullptr);
}

BOOL CBitmap::CreateFromDib(const CDib& dib, CDC* dc)
{
    if (dib.IsEmpty())
        return FALSE;
    // dc only decides between a monochrome and a colour bitmap; a null dc gives colour.
    auto data = MakeBitmapFromDib(dib.GetInfo(), dib.GetBits(), dib.GetBitsSize(), BitmapFormatOfDC(dc));
    return data ? AttachNew(RegisterGdiObject(data)) : FALSE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || planes != 1)
        return FALSE;
    // An empty size yields the shared default bitmap. Attach is used because a failed AttachNew
    // would call DeleteObject on a handle that others use.
    if (width == 0 || height == 0)
        return Attach(DefaultBitmap()->handle);
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
        bitsPerPixel != 24 && bitsPerPixel != 32)
        return FALSE;
    if (bits && bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return FALSE; // palette-indexed and 16-bit device bits are not a form this device has
    auto data = std::make_shared<BitmapData>();
    data->image = NewBitmapImage(width, height);
    if (data->image.isNull())
        return FALSE;
    // Only the monochrome case is remembered here. SetBitmapBits and GetBitmapBits treat every
    // other bitmap as 32 bits per pixel, even one created from 24-bit data.
    data->mono = bitsPerPixel == 1;
    if (bits)
    {
        const std::size_t row = DdbRowBytes(width, static_cast<int>(bitsPerPixel));
        const BYTE* src = static_cast<const BYTE*>(bits);
        for (int y = 0; y < height; ++y, src += row)
        {
            auto* line = reinterpret_cast<QRgb*>(data->image.scanLine(y));
            for (int x = 0; x < width; ++x)
            {
                // The highest bit of a byte is its leftmost pixel. Pixel 10 is in byte 1 under
                // mask 0x80 >> 2 = 0x20; a set bit becomes opaque white and a clear one opaque
                // black.
                if (bitsPerPixel == 1)
                    line[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
                else
                {
                    const BYTE* p = src + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
                    // The source bytes are in blue, green, red order. A fourth byte at 32 bits is
                    // skipped, and qRgb makes the pixel opaque.
                    line[x] = qRgb(p[2], p[1], p[0]);
                }
            }
        }
    }
    return AttachNew(RegisterGdiObject(data));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap)
{
    if (!bitmap)
        return FALSE;
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        bitmap->bmBits);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (width < 0 || height < 0)
        return FALSE;
    // A memory context that still holds its first bitmap makes monochrome bitmaps.
    return CreateBitmap(width, height, 1, BitmapFormatOfDC(dc) ? 1 : 32, nullptr);
}

BOOL CBitmap::CreateDiscardableBitmap(CDC* dc, int width, int height)
{
    return CreateCompatibleBitmap(dc, width, height);
}

int CBitmap::GetBitmap(BITMAP* bitmap) const
{
    return GetObject(static_cast<int>(sizeof(BITMAP)), bitmap);
}

SIZE CBitmap::SetBitmapDimension(int width, int height)
{
    auto data = DataOf<BitmapData>(this);
    if (!data)
        return {0, 0};
    // The dimension is a note kept for the caller; setting it changes no pixels.
    const SIZE old = data->dimension;
    data->dimension = {width, height};
    return old;
}

SIZE CBitmap::GetBitmapDimension() const
{
    auto data = DataOf<BitmapData>(this);
    return data ? data->dimension : SIZE{0, 0};
}

// Overwrites the bitmap from its top row down and returns the bytes used. Stock bitmaps are
// refused because they are shared.
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits)
{
    auto data = DataOf<BitmapData>(this);
    if (!data || !bits || data->stock)
        return 0;
    QImage& image = data->image;
    const int bpp = data->mono ? 1 : 32;
    const std::size_t row = DdbRowBytes(image.width(), bpp);
    const BYTE* src = static_cast<const BYTE*>(bits);
    // Only whole rows are taken, and no more than the image has. A colour bitmap 100 pixels wide
    // has 400-byte rows, so a count of 1000 writes 2 rows and returns 800.
    const int rows =
        static_cast<int>(std::min<std::size_t>(count / row, static_cast<std::size_t>(image.height())));
    for (int y = 0; y < rows; ++y, src += row)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            if (data->mono)
                line[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
            else
                line[x] = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
        }
    }
    return static_cast<DWORD>(static_cast<std::size_t>(rows) * row);
}

DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const
{
    auto data = DataOf<BitmapData>(this);
    if (!data || !bits)
        return 0;
    const QImage& image = data->image;
    const int bpp = data->mono ? 1 : 32;
    const std::size_t row = DdbRowBytes(image.width(), bpp);
    BYTE* out = static_cast<BYTE*>(bits);
    const int rows =
        static_cast<int>(std::min<std::size_t>(count / row, static_cast<std::size_t>(image.height())));
    for (int y = 0; y < rows; ++y, out += row)
    {
        // Clearing the row first zeroes the padding and the fourth byte of each colour pixel, and
        // lets the monochrome branch only set bits.
        std::memset(out, 0, row);
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            if (data->mono)
            {
                // Only pure white becomes a 1 bit; every other colour reads back as black. Alpha
                // is masked off before the comparison.
                if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                    out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
            else
            {
                out[x * 4] = static_cast<BYTE>(qBlue(line[x]));
                out[x * 4 + 1] = static_cast<BYTE>(qGreen(line[x]));
                out[x * 4 + 2] = static_cast<BYTE>(qRed(line[x]));
            }
        }
    }
    return static_cast<DWORD>(static_cast<std::size_t>(rows) * row);
}

// ---------------------------------------------------------------------------------------
// CRgn

CRgn* CRgn::FromHandle(HRGN handle)
{
    return TypedWrapper<CRgn>(handle, OBJ_REGION);
}

// Registers a region and attaches it under the same rule as AttachNew: a wrapper already in use
// keeps its old region, and the new handle is deleted.
static BOOL AttachRegion(CRgn& rgn, QRegion region)
{
    auto data = std::make_shared<RegionData>();
    data->region = std::move(region);
    HGDIOBJ handle = RegisterGdiObject(data);
    if (rgn.m_hObject)
    {
        ::DeleteObject(handle);
        return FALSE;
    }
    return rgn.Attach(handle);
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return AttachRegion(*this, QRegion(RectFromEdges(left, top, right, bottom)));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return AttachRegion(*this, QRegion(RectFromEdges(left, top, right, bottom), QRegion::Ellipse));
}

BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // A single polygon is passed on as a list of one, with the address of count serving as the
    // array of counts.
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

BOOL CRgn::CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygonCount, int fillMode)
{
    if (!points || !counts || polygonCount < 1)
        return FALSE;
    // One outline for all polygons: each is reached from the first point and left back to
    // it along the same spoke, which cancels out under both fill rules.
    QPolygon outline;
    const QPoint hub(points[0].x, points[0].y);
    const POINT* p = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        // One polygon with fewer than two points fails the whole call. No region has been
        // registered yet, so there is nothing to undo.
        if (counts[i] < 2)
            return FALSE;
        const QPoint first(p->x, p->y);
        // For a polygon A, B, C this adds hub, A, B, C, A, hub. The edges hub to A and A to hub
        // run in opposite directions, so only the triangle contributes area.
        outline << hub;
        for (int k = 0; k < counts[i]; ++k, ++p)
            outline << QPoint(p->x, p->y);
        outline << first << hub;
    }
    // Sampled at pixel centres: a polygon's right and bottom edges stay outside.
    return AttachRegion(*this, QRegion(outline, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    const QRect rect = RectFromEdges(left, top, right, bottom);
    QPainterPath path;
    // The ellipse sizes are full diameters while addRoundedRect wants radii, so a width of 20
    // gives a corner radius of 10. Signs are ignored.
    path.addRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height()), std::abs(ellipseWidth) / 2.0,
                        std::abs(ellipseHeight) / 2.0);
    return AttachRegion(*this, QRegion(path.toFillPolygon().toPolygon()));
}

// Stores the combination of the sources in this region, which must already exist. The target may
// also be one of the sources, since each operation builds its result before it is assigned.
int CRgn::CombineRgn(const CRgn* source1, const CRgn* source2, int mode)
{
    auto target = DataOf<RegionData>(this);
    auto a = DataOf<RegionData>(source1);
    auto b = DataOf<RegionData>(source2);
    // RGN_COPY uses only the first source, which is why CopyRgn can pass null for the second.
    if (!target || !a || (mode != RGN_COPY && !b))
        return ERROR;
    switch (mode)
    {
    case RGN_AND:
        target->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        target->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        target->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        target->region = a->region.subtracted(b->region);
        break;
    case RGN_COPY:
        target->region = a->region;
        break;
    default:
        // An unknown mode leaves the target's old region in place.
        return ERROR;
    }
    return RegionType(target->region);
}

int CRgn::CopyRgn(const CRgn* source)
{
    return CombineRgn(source, nullptr, RGN_COPY);
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    if (auto data = DataOf<RegionData>(this))
        data->region = QRegion(RectFromEdges(left, top, right, bottom));
}

void CRgn::SetRectRgn(LPCRECT rect)
{
    if (rect)
        SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    auto a = DataOf<RegionData>(this);
    auto b = DataOf<RegionData>(other);
    // Two wrappers without a valid region do not compare equal; both records must exist.
    return a && b && a->region == b->region;
}

int CRgn::OffsetRgn(int x, int y)
{
    auto data = DataOf<RegionData>(this);
    if (!data)
        return ERROR;
    data->region.translate(x, y);
    return RegionType(data->region);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    auto data = DataOf<RegionData>(this);
    if (!data || !rect)
        return ERROR;
    // QRect's right and bottom are the last pixels inside, so one is added below to give excluded
    // edges. Columns 10 to 19 come back as left 10, right 20, matching what CreateRectRgn takes.
    const QRect box = data->region.boundingRect();
    if (box.isEmpty())
        *rect = {0, 0, 0, 0};
    else
        *rect = {box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return RegionType(data->region);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    auto data = DataOf<RegionData>(this);
    return data && data->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    auto data = DataOf<RegionData>(this);
    if (!data || !rect)
        return FALSE;
    const QRect r = RectFromEdges(rect->left, rect->top, rect->right, rect->bottom);
    // Touching any part of the region is enough. An empty rectangle never counts as inside.
    return !r.isEmpty() && data->region.intersects(r);
}

// ---------------------------------------------------------------------------------------
// CPalette

CPalette* CPalette::FromHandle(HPALETTE handle)
{
    return TypedWrapper<CPalette>(handle, OBJ_PAL);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette)
{
    if (!logPalette || logPalette->palNumEntries == 0)
        return FALSE;
    auto data = std::make_shared<PaletteData>();
    const PALETTEENTRY* entries = &logPalette->palPalEntry[0];
    // Reads palNumEntries entries starting at palPalEntry, so the caller's block must really hold
    // that many. They are copied and the block may be freed afterwards.
    data->entries.assign(entries, entries + logPalette->palNumEntries);
    return AttachNew(RegisterGdiObject(data));
}

int CPalette::GetEntryCount() const
{
    auto data = DataOf<PaletteData>(this);
    return data ? static_cast<int>(data->entries.size()) : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const
{
    auto data = DataOf<PaletteData>(this);
    if (!data || start >= data->entries.size())
        return 0;
    // The count is clipped to the entries left after start: with 16 entries, start 10 and count 20
    // gives 6. The check above keeps the subtraction from wrapping around.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(data->entries.size()) - start);
    // With a null buffer nothing is copied, but the result still tells how many entries would have
    // been.
    if (entries)
        std::copy_n(data->entries.begin() + start, n, entries);
    return n;
}

UINT CPalette::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries)
{
    auto data = DataOf<PaletteData>(this);
    if (!data || !entries || start >= data->entries.size() || data->stock)
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(data->entries.size()) - start);
    std::copy_n(entries, n, data->entries.begin() + start);
    return n;
}

void CPalette::AnimatePalette(UINT start, UINT count, const PALETTEENTRY* entries)
{
    // The entries are simply replaced, with the same clipping and the same refusal of stock
    // palettes; no redraw is started here.
    SetPaletteEntries(start, count, entries);
}

// Searches the whole palette for the smallest squared distance in red, green and blue. For pure
// red against the entries black and (200, 0, 0), the distances are 65025 and 3025, so the result
// is index 1.
UINT CPalette::GetNearestPaletteIndex(COLORREF colour) const
{
    auto data = DataOf<PaletteData>(this);
    if (!data || data->entries.empty())
        return CLR_INVALID;
    const QRgb c = ToPixel(colour);
    UINT best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < data->entries.size(); ++i)
    {
        const auto& e = data->entries[i];
        const long dr = e.peRed - qRed(c);
        const long dg = e.peGreen - qGreen(c);
        const long db = e.peBlue - qBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        // A negative distance means that no entry has been examined yet. The strict comparison
        // makes the lowest index win when several entries are equally near.
        if (bestDistance < 0 || d < bestDistance)
        {
            bestDistance = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

BOOL CPalette::ResizePalette(UINT count)
{
    auto data = DataOf<PaletteData>(this);
    if (!data || data->stock || count == 0 || count > 0xFFFF)
        return FALSE;
    // Growing adds black entries at the end and shrinking drops the last ones; entries below the
    // new size keep their index and colour. The accepted range, 1 to 65535, fits the WORD in which
    // GetObject reports the count.
    data->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}
