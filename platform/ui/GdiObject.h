// The drawing objects: CGdiObject and its pens, brushes, fonts, bitmaps, regions and
// palettes. Each object holds a handle; the drawing data behind a handle lives in the
// user-interface layer, and FromHandle finds the object that owns a handle or a temporary
// one that lives as long as the handle.
#pragma once

#include "platform/base/Object.h"
#include "platform/ui/Gdi.h"

#include <functional>
#include <vector>

class CBitmap;
class CDC;
class CDib;

class CGdiObject : public CObject
{
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // The object that owns the handle, else a temporary one that lives as long as the
    // handle; null for an unknown handle.
    static CGdiObject* FromHandle(HGDIOBJ handle);
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    // Deletes the drawing object (a stock object is only let go); FALSE without one.
    BOOL DeleteObject();

    int GetObject(int count, LPVOID buffer) const;
    UINT GetObjectType() const;
    BOOL CreateStockObject(int index);
    // Resets a brush's origin or a palette's mapping: nothing to do here.
    BOOL UnrealizeObject();
    BOOL operator==(const CGdiObject& other) const { return m_hObject == other.m_hObject; }
    BOOL operator!=(const CGdiObject& other) const { return m_hObject != other.m_hObject; }

protected:
    // Takes over a new handle, which this object then owns; FALSE (and the handle deleted)
    // when this object already holds one.
    BOOL AttachNew(HGDIOBJ handle);
};

class CPen : public CGdiObject
{
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // Throw CResourceException when the pen cannot be made.
    CPen(int style, int width, COLORREF colour);
    CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);

    static CPen* FromHandle(HPEN handle);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }

    // Styles other than PS_SOLID, PS_NULL and PS_INSIDEFRAME are drawn only by pens one
    // pixel wide; wider pens draw them solid. Width 0 is one pixel at any scale.
    BOOL CreatePen(int style, int width, COLORREF colour);
    // The geometric form: end caps and joins from the style, colour from the brush.
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0,
                   const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(const LOGPEN* logPen);
    int GetLogPen(LOGPEN* logPen) const;
};

class CBrush : public CGdiObject
{
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // Throw CResourceException when the brush cannot be made.
    explicit CBrush(COLORREF colour);
    CBrush(int hatchStyle, COLORREF colour);
    explicit CBrush(CBitmap* pattern);

    static CBrush* FromHandle(HBRUSH handle);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF colour);
    // HS_HORIZONTAL .. HS_DIAGCROSS: lines in the colour on the 8-pixel grid of the brush
    // origin; the gaps take the background colour in OPAQUE mode and stay in TRANSPARENT.
    BOOL CreateHatchBrush(int hatchStyle, COLORREF colour);
    // A copy of the bitmap tiled from the brush origin; a monochrome bitmap draws its black
    // pixels in the text colour and its white ones in the background colour.
    BOOL CreatePatternBrush(CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
    BOOL CreateSysColorBrush(int index);
    int GetLogBrush(LOGBRUSH* logBrush) const;
};

class CFont : public CGdiObject
{
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT handle);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }

    // Faces map to the installed DejaVu families: fixed-pitch faces ("Courier New",
    // "Courier", "Fixedsys", "Terminal", "Lucida Console", "Consolas") and fixed pitch or
    // FF_MODERN to DejaVu Sans Mono; serif faces ("Times New Roman", "Times", "MS Serif",
    // "Georgia", "Garamond", "Book Antiqua") and FF_ROMAN to DejaVu Serif; everything else
    // ("System", "MS Sans Serif", "Arial", unknown faces) to DejaVu Sans.
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    // Size in tenths of a point, converted to the logical units of dc (the screen without).
    BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
    // lfHeight in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* logFont) const;
};

class CBitmap : public CGdiObject
{
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP handle);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // Bitmap resources of the current resource module (through the resource loader).
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCTSTR resourceName);
    // A bitmap file (the system's path form), colour whatever its bit count.
    BOOL LoadBitmapFile(LPCTSTR path);
    // A device-dependent bitmap from a device-independent one, in the format of dc (a
    // memory dc with a monochrome bitmap selected gives a monochrome one; null: colour).
    BOOL CreateFromDib(const CDib& dib, CDC* dc = nullptr);

    // 1 bit per pixel makes a monochrome bitmap, any other count a colour one; bits (rows
    // padded to 2 bytes; 1 bit: set is white; 24 and 32 bits: blue, green, red order) may be
    // null. A zero width or height gives the 1 x 1 monochrome bitmap.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bitmap);
    // In the format of the bitmap selected in dc (monochrome for a new memory dc), else colour.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateDiscardableBitmap(CDC* dc, int width, int height);

    int GetBitmap(BITMAP* bitmap) const;
    // The recorded size (in 0.1 mm by convention): only kept, never used for drawing.
    SIZE SetBitmapDimension(int width, int height);
    SIZE GetBitmapDimension() const;
    // Raw rows in the bitmap's own format (see CreateBitmap); return bytes copied.
    DWORD SetBitmapBits(DWORD count, const void* bits);
    DWORD GetBitmapBits(DWORD count, LPVOID bits) const;
};

// How LoadBitmap reaches bitmap resources: the resource layer installs a function that
// gives the packed bitmap bytes of a resource (by name, or by id when name is null) of the
// current resource module. Without it LoadBitmap fails.
using BitmapResourceLoader = std::function<BOOL(LPCTSTR name, UINT id, std::vector<BYTE>& packedDib)>;
void SetBitmapResourceLoader(BitmapResourceLoader loader);
BitmapResourceLoader GetBitmapResourceLoader();

class CRgn : public CGdiObject
{
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* FromHandle(HRGN handle);
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }

    // Rectangles exclude their right and bottom edges.
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(LPCRECT rect);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    BOOL CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygonCount, int fillMode);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

    // This region must exist already (create an empty one first); the result is
    // NULLREGION, SIMPLEREGION, COMPLEXREGION, or ERROR.
    int CombineRgn(const CRgn* source1, const CRgn* source2, int mode);
    int CopyRgn(const CRgn* source);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(LPCRECT rect);
    BOOL EqualRgn(const CRgn* other) const;
    int OffsetRgn(int x, int y);
    int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
    BOOL RectInRegion(LPCRECT rect) const;
};

// Palettes are kept and answered, but a true-colour device needs no mapping: selecting and
// realising one changes no colour.
class CPalette : public CGdiObject
{
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* FromHandle(HPALETTE handle);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

    BOOL CreatePalette(const LOGPALETTE* logPalette);
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const;
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries);
    void AnimatePalette(UINT start, UINT count, const PALETTEENTRY* entries);
    UINT GetNearestPaletteIndex(COLORREF colour) const;
    BOOL ResizePalette(UINT count);
};
