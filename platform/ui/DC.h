// CDC: a device context with GDI's rules, drawing into an image: a memory context draws
// into the bitmap selected in it, a surface context into the backing image of a window
// (CDrawSurface), which it tells what changed so that the window repaints. Coordinates are
// logical units mapped by the mapping mode; a line's end point is not painted and shapes
// exclude their right and bottom edges.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Printing.h"

#include <memory>

namespace korvo::ui
{
class DeviceContext;
}

// What a window gives the drawing layer: its backing image and a way to hear that part of
// it changed. The window layer implements it; CClientDC, CWindowDC and CPaintDC are device
// contexts made on it with CDC::CreateSurfaceDC.
class CDrawSurface
{
public:
    virtual ~CDrawSurface();
    // The backing image, a colour bitmap that the surface owns and sizes; null while there
    // is none (drawing is then dropped). Asked again for every drawing call, so the surface
    // may replace it when the window's size changes.
    virtual CBitmap* GetSurfaceBitmap() = 0;
    // Pixels inside rect (image coordinates) were drawn: schedule a repaint of them.
    virtual void InvalidateSurface(const RECT& rect) = 0;

    // Cuts every device context still open on this surface loose (they draw nothing more);
    // a surface calls it before it goes away.
    void DetachDeviceContexts();
};

class CDC : public CObject
{
    DECLARE_DYNAMIC(CDC)
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // The object that owns the context, else a temporary one living as long as the context.
    static CDC* FromHandle(HDC handle);
    BOOL Attach(HDC handle);
    HDC Detach();
    BOOL DeleteDC();
    BOOL IsPrinting() const { return m_bPrinting; }

    // A memory context compatible with dc (or the screen); it starts with the 1 x 1
    // monochrome bitmap selected, as GDI's do.
    BOOL CreateCompatibleDC(CDC* dc);
    // A context on a window's backing image. area (image coordinates; null: the whole
    // image) becomes the device space: its top-left corner is device (0, 0) and nothing is
    // drawn outside it. visible (device coordinates), when given, limits drawing further
    // (the update region of a paint context).
    BOOL CreateSurfaceDC(CDrawSurface* surface, LPCRECT area = nullptr, const CRgn* visible = nullptr);
    // A printer information context (DCPrinter.cpp): driver "KorvoQt" (or none), a printer of
    // AvailablePrinterNames and optionally a DEVMODE (initData) of our layout for that printer.
    // GetDeviceCaps answers the page and resolution the DEVMODE gives (the printer's default
    // paper, 300 pixels per inch where it gives none); nothing can be drawn on it. The output
    // ("LPT1:", a file) is not looked at. FALSE for another driver, an unknown printer or a
    // DEVMODE of another layout or printer.
    BOOL CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
    // A printer device context (DCPrinter.cpp) on the same printers, with the same answers to
    // GetDeviceCaps: drawing between StartPage and EndPage goes onto the page as vector output
    // (the PDF printer's into the file of the job's output, else of `output`; another printer's
    // to the print service). It counts as printing (m_bPrinting).
    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
    // The job: positive on success, SP_* on failure (Printing.h).
    int StartDoc(const DOCINFO* docInfo);
    int StartDoc(LPCSTR docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    // Ends the job without finishing it: the PDF printer's file is removed.
    int AbortDoc();
    int SetAbortProc(ABORTPROC proc);

    int SaveDC();
    // level > 0: back to that saved level; < 0: that many levels back.
    BOOL RestoreDC(int savedLevel);

    // Objects. Each Select returns the previously selected object, null on failure. A
    // bitmap can be selected into one memory context at a time.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region); // as SelectClipRgn
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    CPalette* GetCurrentPalette() const;
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // True colour: nothing to map; 0 entries.
    UINT RealizePalette();

    // Colours and modes.
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int mode);
    int GetROP2() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const;
    POINT SetBrushOrg(int x, int y);
    POINT SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
    POINT GetBrushOrg() const;
    COLORREF GetNearestColor(COLORREF colour) const;

    // Mapping.
    int SetMapMode(int mode);
    int GetMapMode() const;
    POINT SetWindowOrg(int x, int y);
    POINT SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    POINT GetWindowOrg() const;
    POINT OffsetWindowOrg(int dx, int dy);
    SIZE SetWindowExt(int cx, int cy);
    SIZE SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    SIZE GetWindowExt() const;
    SIZE ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    POINT SetViewportOrg(int x, int y);
    POINT SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    POINT GetViewportOrg() const;
    POINT OffsetViewportOrg(int dx, int dy);
    SIZE SetViewportExt(int cx, int cy);
    SIZE SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    SIZE GetViewportExt() const;
    SIZE ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    void LPtoDP(LPPOINT points, int count = 1) const;
    void LPtoDP(LPRECT rect) const;
    void LPtoDP(LPSIZE size) const;
    void DPtoLP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPRECT rect) const;
    void DPtoLP(LPSIZE size) const;

    // Clipping. Regions given to SelectClipRgn are in device units.
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(LPCRECT rect);
    int OffsetClipRgn(int dx, int dy);
    int GetClipBox(LPRECT rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
    BOOL RectVisible(LPCRECT rect) const;

    // Lines: the end point is not painted.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    POINT GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count);
    // Several polylines in one stroke, each with its own ends (counts[i] points each).
    BOOL PolyPolyline(const POINT* points, const DWORD* counts, int count);
    // Counter-clockwise from the radial through (x3, y3) to the one through (x4, y4).
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT rect, POINT start, POINT end);

    // Filled shapes: outlined with the pen, filled with the brush; right and bottom edges
    // excluded (with the null pen one more pixel is left at the right and bottom).
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT rect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL RoundRect(LPCRECT rect, POINT corner);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT rect);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT rect, POINT start, POINT end);
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(LPCRECT rect, POINT start, POINT end);
    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolygon(const POINT* points, const INT* counts, int polygonCount);

    // Rectangles filled or framed without the pen; ROP2 does not apply.
    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void InvertRect(LPCRECT rect);
    // Sets the background colour to colour, as the class library's own does.
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // Inverts every other pixel of the frame: drawn twice, it is gone.
    void DrawFocusRect(LPCRECT rect);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    // DFC_SCROLL with DFCS_SCROLLSIZEGRIP: the size grip of a window's lower right corner, three
    // raised diagonal ridges on the face colour; other kinds are not drawn (FALSE).
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
    BOOL InvertRgn(CRgn* region);
    BOOL PaintRgn(CRgn* region);

    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF SetPixel(POINT point, COLORREF colour) { return SetPixel(point.x, point.y, colour); }
    BOOL SetPixelV(int x, int y, COLORREF colour);
    // CLR_INVALID outside the device or the clip region.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    // Fills with the brush from (x, y) up to the colour (FLOODFILLBORDER) or over it
    // (FLOODFILLSURFACE).
    BOOL FloodFill(int x, int y, COLORREF colour);
    BOOL ExtFloodFill(int x, int y, COLORREF colour, UINT fillType);

    // Text. Lengths are in bytes of UTF-8 text (-1: up to the terminating zero); a length
    // that ends inside a character drops that character.
    BOOL TextOut(int x, int y, LPCTSTR text, int length);
    BOOL TextOut(int x, int y, const CString& text);
    // widths (optional): the advance of each byte's character in logical units (the
    // advance of a character of several bytes is the sum of its bytes' entries).
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length, const INT* widths);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* widths);
    // Returns the height of the text (with DT_VCENTER or DT_BOTTOM: from rect's top to the
    // bottom of the text); DT_CALCRECT only measures and sets rect's right and bottom.
    int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    SIZE GetTextExtent(LPCTSTR text, int length) const;
    SIZE GetTextExtent(const CString& text) const;
    SIZE GetOutputTextExtent(LPCTSTR text, int length) const;
    SIZE GetOutputTextExtent(const CString& text) const;
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRIC metrics) const;
    // The face name of the selected font as given in its LOGFONT.
    int GetTextFace(int count, LPTSTR faceName) const;
    int GetTextFace(CString& faceName) const;
    BOOL GetCharWidth(UINT firstChar, UINT lastChar, LPINT widths) const;

    // Blits. Raster codes are the ternary ones (SRCCOPY, SRCAND, ...); stretching takes the
    // nearest source pixel whatever the stretch mode. Parts of the source rectangle outside
    // the source leave the destination alone. Between a colour and
    // a monochrome bitmap colours convert as GDI's do: into monochrome, the source's
    // background colour becomes white and every other colour black; out of monochrome,
    // black becomes the destination's text colour and white its background colour.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    // Copies, leaving every source pixel of the transparent colour's RGB unpainted.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, UINT transparent);
    // rop = MAKEROP4(fore, back): fore where the monochrome mask is white, back where black.
    BOOL MaskBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, CBitmap& mask,
                 int xMask, int yMask, DWORD rop);

    int GetDeviceCaps(int index) const;

    // The layer's own device context behind m_hDC (null without one).
    korvo::ui::DeviceContext* GetDeviceContext() const { return m_device; }

private:
    BOOL AttachContext(const std::shared_ptr<korvo::ui::DeviceContext>& device);

    korvo::ui::DeviceContext* m_device = nullptr;
    // Keeps the context alive for an object that attached it; a temporary object made by
    // FromHandle belongs to its context and holds no reference.
    std::shared_ptr<korvo::ui::DeviceContext> m_keep;
};

// The device context functions the class library leaves to the handle-based interface.
HDC CreateCompatibleDC(HDC dc);
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int GetDeviceCaps(HDC dc, int index);
// A printer information context as CDC::CreateIC makes it; null when it cannot be made.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// A device-dependent bitmap in dc's format (see CBitmap::CreateFromDib) from a device-
// independent one; with CBM_INIT the bits are copied in. Only DIB_RGB_COLORS.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Draws a device-independent bitmap. The source rectangle counts from the bitmap's first
// row in memory order: the bottom row of a bottom-up bitmap, the top row of a top-down one.
// Returns the rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// startScan and lines select the band of rows (counted in memory order) that bits holds.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
