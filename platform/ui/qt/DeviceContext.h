// The device context behind an HDC, Qt side: the state that SaveDC keeps, the mapping from
// logical to device units, the clip, and the drawing primitives in device units that CDC
// builds on. A context draws on a raster image (a memory bitmap or a window surface); a
// printer context can subclass it with Image() null and PaintDevice() its device, where the
// pixel-level operations fall back to plain QPainter drawing (raster operations other than
// R2_COPYPEN then draw as R2_COPYPEN).
#pragma once

#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/Raster.h"

#include <QPainter>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class CDC;
class CDrawSurface;

namespace korvo::ui
{
struct DCState
{
    std::shared_ptr<PenData> pen;
    std::shared_ptr<BrushData> brush;
    std::shared_ptr<FontData> font;
    std::shared_ptr<BitmapData> bitmap; // memory contexts
    std::shared_ptr<PaletteData> palette;
    std::optional<QRegion> clip; // device units; none: the whole device
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT current{0, 0}; // logical
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    POINT brushOrg{0, 0}; // device
};

// A pen as it draws on this device.
// A painter lent for one drawing call: a painter of its own on a raster target, or the one
// painter a printing device keeps for its whole job (saved on lending and restored when the
// lease ends, so that one call's clip and transformation never reach the next).
class PaintLease
{
public:
    PaintLease() = default;
    explicit PaintLease(std::unique_ptr<QPainter> owned) : m_owned(std::move(owned)) {}
    // The painter's state is saved here and restored when the lease ends.
    explicit PaintLease(QPainter* shared);
    PaintLease(PaintLease&& other) noexcept;
    PaintLease& operator=(PaintLease&&) = delete;
    PaintLease(const PaintLease&) = delete;
    ~PaintLease();

    QPainter* operator->() const { return Get(); }
    QPainter& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    QPainter* Get() const { return m_owned ? m_owned.get() : m_shared; }
    // Ends the drawing call now: an own painter ends, a shared one gets its state back.
    void End();

private:
    std::unique_ptr<QPainter> m_owned;
    QPainter* m_shared = nullptr;
};

struct RealizedPen
{
    bool null = true;
    bool thin = true; // one pixel wide: drawn by the line rasteriser
    double width = 1; // device pixels
    QRgb colour = 0xFF000000u;
    std::vector<int> runs; // style runs of a thin pen
    bool insideFrame = false;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

class DeviceContext
{
public:
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    HDC handle = nullptr;
    CDC* permanent = nullptr;
    std::unique_ptr<CDC> temporary;
    DCState state;
    std::vector<DCState> saved;

    // What the context draws on. Image() is the raster target (null on a vector device);
    // Area() is the device space in image coordinates.
    virtual QImage* Image();
    virtual QPaintDevice* PaintDevice();
    virtual QRect Area();
    virtual bool IsMemory() const { return true; }
    // A printer's context with a job (a CDC attached to it counts as printing).
    virtual bool IsPrinting() const { return false; }
    // A device with capabilities of its own (a printer) answers GetDeviceCaps here; false
    // leaves the index to the screen's answers.
    virtual bool DeviceCaps(int index, int& value) const
    {
        (void)index;
        (void)value;
        return false;
    }
    // Drawing changed pixels inside rect (image coordinates).
    virtual void Changed(const QRect& rect);
    // The limit a paint context puts on drawing, device units.
    virtual const std::optional<QRegion>& Visible() const;
    bool IsMono();

    // Selects a bitmap into a memory context; false when it is selected elsewhere.
    bool SelectBitmap(const std::shared_ptr<BitmapData>& bitmap);
    // Lets go of every object before the context goes away.
    void ReleaseObjects();

    // Mapping.
    QPoint ToDevice(LONG x, LONG y) const;
    QPoint ToDevice(const POINT& p) const { return ToDevice(p.x, p.y); }
    POINT ToLogical(int x, int y) const;
    // Device rectangle of a logical one, normalised (right and bottom exclusive).
    QRect ToDeviceRect(LONG left, LONG top, LONG right, LONG bottom) const;
    double ScaleX() const;
    double ScaleY() const;
    void SetMapMode(int mode);
    void AdjustIsotropic();

    // Device units to image coordinates and back.
    QPoint Origin() { return Area().topLeft(); }
    // Where drawing may land, image coordinates.
    QRegion EffectiveClip();

    // Colours as this device holds them (black or white on a monochrome bitmap).
    QRgb DevicePixel(COLORREF colour);
    COLORREF ResolvePaletteColour(COLORREF colour) const;

    RealizedPen RealizePen();
    // The selected brush, or another; a null brush gives a null sampler.
    BrushSampler MakeBrush(const BrushData* brush, bool forBlit = false);

    // Primitives in device units.
    void StrokePolyline(const std::vector<QPoint>& points, bool closed);
    void StrokePolylines(std::span<const std::vector<QPoint>> lines, bool closed);
    void FillPolygons(const std::vector<std::vector<QPoint>>& polygons, int fillMode,
                      const BrushSampler& brush, int rop2);
    void FillDeviceRegion(const QRegion& region, const BrushSampler& brush, int rop2);
    // Ternary raster operation with the brush over a device rectangle, no source.
    void PatternBlt(const QRect& rect, DWORD rop);
    // Inverts every other pixel of a rectangle's frame (the focus rectangle).
    void InvertFrameDots(const QRect& rect);

    // Text in device units. anchor is the reference point; alignment TA_* is applied in the
    // font's rotated frame. widths (optional) are device advances per UTF-16 unit. opaque
    // fills the text cell with the background colour. clip (optional) limits the text.
    void DrawTextRun(QPointF anchor, const QString& text, const RealizedFont& font, UINT align,
                     const std::vector<double>* widths, bool opaque, const QRect* clip);
    std::shared_ptr<RealizedFont> CurrentFont();

    // A painter on the target with the effective clip, antialiasing off, translated so that
    // device points are pixel centres as GDI's are. Empty when nothing can be drawn.
    virtual PaintLease BeginPaint(const QRegion& clip);
    // A painter that keeps its clip, font and pen from one drawing call to the next (the one
    // painter of a print job), set to these only where they differ, in the device's own
    // transformation. Null where each call has a painter of its own state (BeginPaint).
    virtual QPainter* KeptStatePainter(const QRegion& /*clip*/, const QFont& /*font*/, QRgb /*pen*/)
    {
        return nullptr;
    }
    void NotifyChanged(const QRect& imageRect, const QRegion& clip);

private:
    // The last effective clip with what it was made of: a paint draws thousands of lines and
    // shapes under one clip.
    struct ClipCache
    {
        QRect area;
        QRect imageRect;
        bool image = false;
        std::optional<QRegion> visible;
        std::optional<QRegion> clip;
        QRegion result;
    };
    std::optional<ClipCache> m_clipCache;

    void StrokeThin(const std::vector<QPoint>& points, bool closed, const RealizedPen& pen,
                    const QRegion& clip);
    void StrokeWide(const std::vector<std::vector<QPoint>>& lines, bool closed, const RealizedPen& pen,
                    const QRegion& clip);
};

// A context on a window's backing image.
class SurfaceContext : public DeviceContext
{
public:
    SurfaceContext(CDrawSurface* surface, std::optional<QRect> area, std::optional<QRegion> visible);
    QImage* Image() override;
    QPaintDevice* PaintDevice() override { return Image(); }
    QRect Area() override;
    bool IsMemory() const override { return false; }
    void Changed(const QRect& rect) override;
    const std::optional<QRegion>& Visible() const override { return m_visible; }

    CDrawSurface* surface;

private:
    std::optional<QRect> m_area;
    std::optional<QRegion> m_visible;
    HGDIOBJ m_imageHandle = nullptr;
    std::shared_ptr<BitmapData> m_imageData;
};

// The table of device contexts.
HDC RegisterDeviceContext(const std::shared_ptr<DeviceContext>& dc);
std::shared_ptr<DeviceContext> FindDeviceContext(HDC handle);
bool UnregisterDeviceContext(HDC handle);
void DetachSurfaceContexts(CDrawSurface* surface);

// The screen's size as the drawing layer reports it (the primary screen, else 1024 x 768).
QSize ScreenSize();

// Rounds a * b / c half away from zero, as GDI's scaling does.
inline LONG ScaleRound(long long a, long long b, long long c)
{
    if (c == 0)
        return 0;
    long long n = a * b;
    const bool negative = (n < 0) != (c < 0);
    n = n < 0 ? -n : n;
    const long long d = c < 0 ? -c : c;
    const long long q = (n + d / 2) / d;
    return static_cast<LONG>(negative ? -q : q);
}
} // namespace korvo::ui
