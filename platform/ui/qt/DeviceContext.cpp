// Device context state, mapping, clipping and the drawing primitives in device units.
#include "platform/ui/qt/DeviceContext.h"

#include "platform/ui/DC.h"
#include "platform/ui/qt/FontMapping.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace korvo::ui
{
namespace
{
// GDI samples shapes at pixel centres and counts the left and top edges in; Qt samples
// pixel centres at +0.5 and rounds edges up. Moving the geometry by a little less than
// half a pixel gives GDI's choice of pixels.
constexpr double kPixelShift = 0.4375;

struct ContextTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<DeviceContext>> contexts;
};

ContextTable& Contexts()
{
    static ContextTable* table = new ContextTable;
    return *table;
}
} // namespace

// ---------------------------------------------------------------------------------------
// The table

HDC RegisterDeviceContext(const std::shared_ptr<DeviceContext>& dc)
{
    const std::uintptr_t id = NewHandleNumber();
    auto& table = Contexts();
    std::lock_guard lock(table.mutex);
    dc->handle = reinterpret_cast<HDC>(id);
    table.contexts.emplace(id, dc);
    return dc->handle;
}

std::shared_ptr<DeviceContext> FindDeviceContext(HDC handle)
{
    if (!handle)
        return nullptr;
    auto& table = Contexts();
    std::lock_guard lock(table.mutex);
    auto it = table.contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.contexts.end() ? nullptr : it->second;
}

bool UnregisterDeviceContext(HDC handle)
{
    std::shared_ptr<DeviceContext> victim;
    {
        auto& table = Contexts();
        std::lock_guard lock(table.mutex);
        auto it = table.contexts.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.contexts.end())
            return false;
        victim = std::move(it->second);
        table.contexts.erase(it);
    }
    victim->ReleaseObjects();
    return true;
}

void DetachSurfaceContexts(CDrawSurface* surface)
{
    auto& table = Contexts();
    std::lock_guard lock(table.mutex);
    for (auto& entry : table.contexts)
    {
        if (auto* s = dynamic_cast<SurfaceContext*>(entry.second.get()); s && s->surface == surface)
            s->surface = nullptr;
    }
}

QSize ScreenSize()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry().size();
    }
    return QSize(1024, 768);
}

// ---------------------------------------------------------------------------------------
// Device context

DeviceContext::DeviceContext()
{
    state.pen = std::static_pointer_cast<PenData>(FindStockObject(BLACK_PEN));
    state.brush = std::static_pointer_cast<BrushData>(FindStockObject(WHITE_BRUSH));
    state.font = std::static_pointer_cast<FontData>(FindStockObject(SYSTEM_FONT));
    state.palette = DefaultPalette();
}

DeviceContext::~DeviceContext()
{
    ReleaseObjects();
}

void DeviceContext::ReleaseObjects()
{
    if (state.bitmap && state.bitmap->selectedInto == this)
        state.bitmap->selectedInto = nullptr;
    for (auto& s : saved)
    {
        if (s.bitmap && s.bitmap->selectedInto == this)
            s.bitmap->selectedInto = nullptr;
    }
    state.bitmap.reset();
    saved.clear();
}

QImage* DeviceContext::Image()
{
    // The shared 1 x 1 bitmap of new memory contexts is never drawn on.
    if (!state.bitmap || state.bitmap->stock || state.bitmap->image.isNull())
        return nullptr;
    return &state.bitmap->image;
}

QPaintDevice* DeviceContext::PaintDevice()
{
    return Image();
}

QRect DeviceContext::Area()
{
    return state.bitmap ? state.bitmap->image.rect() : QRect();
}

void DeviceContext::Changed(const QRect&) {}

const std::optional<QRegion>& DeviceContext::Visible() const
{
    static const std::optional<QRegion> none;
    return none;
}

bool DeviceContext::IsMono()
{
    return IsMemory() && state.bitmap && state.bitmap->mono;
}

bool DeviceContext::SelectBitmap(const std::shared_ptr<BitmapData>& bitmap)
{
    if (!bitmap)
        return false;
    if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != this)
        return false;
    if (state.bitmap && state.bitmap->selectedInto == this)
        state.bitmap->selectedInto = nullptr;
    state.bitmap = bitmap;
    if (!bitmap->stock)
        bitmap->selectedInto = this;
    return true;
}

// ---------------------------------------------------------------------------------------
// Mapping

QPoint DeviceContext::ToDevice(LONG x, LONG y) const
{
    const auto& s = state;
    return QPoint(ScaleRound(static_cast<long long>(x) - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) +
                      s.viewportOrg.x,
                  ScaleRound(static_cast<long long>(y) - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) +
                      s.viewportOrg.y);
}

POINT DeviceContext::ToLogical(int x, int y) const
{
    const auto& s = state;
    return POINT{ScaleRound(static_cast<long long>(x) - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) +
                     s.windowOrg.x,
                 ScaleRound(static_cast<long long>(y) - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) +
                     s.windowOrg.y};
}

QRect DeviceContext::ToDeviceRect(LONG left, LONG top, LONG right, LONG bottom) const
{
    QPoint a = ToDevice(left, top);
    QPoint b = ToDevice(right, bottom);
    const int l = std::min(a.x(), b.x());
    const int r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y());
    const int bm = std::max(a.y(), b.y());
    return QRect(l, t, r - l, bm - t);
}

double DeviceContext::ScaleX() const
{
    return state.windowExt.cx == 0 ? 1.0
                                   : std::abs(static_cast<double>(state.viewportExt.cx) / state.windowExt.cx);
}

double DeviceContext::ScaleY() const
{
    return state.windowExt.cy == 0 ? 1.0
                                   : std::abs(static_cast<double>(state.viewportExt.cy) / state.windowExt.cy);
}

void DeviceContext::SetMapMode(int mode)
{
    state.mapMode = mode;
    // The fixed modes at 96 pixels per inch, y growing upwards.
    auto fixed = [&](LONG unitsPerInch) {
        state.windowExt = {unitsPerInch, unitsPerInch};
        state.viewportExt = {96, -96};
    };
    switch (mode)
    {
    case MM_TEXT:
        state.windowExt = {1, 1};
        state.viewportExt = {1, 1};
        break;
    case MM_LOMETRIC:
        fixed(254);
        break;
    case MM_HIMETRIC:
        fixed(2540);
        break;
    case MM_LOENGLISH:
        fixed(100);
        break;
    case MM_HIENGLISH:
        fixed(1000);
        break;
    case MM_TWIPS:
        fixed(1440);
        break;
    case MM_ISOTROPIC:
        AdjustIsotropic();
        break;
    default:
        break;
    }
}

void DeviceContext::AdjustIsotropic()
{
    auto& s = state;
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy || !s.viewportExt.cx ||
        !s.viewportExt.cy)
        return;
    // Equal scales on both axes: the larger one shrinks to the smaller, signs kept.
    const long long wx = std::abs(static_cast<long long>(s.windowExt.cx));
    const long long wy = std::abs(static_cast<long long>(s.windowExt.cy));
    const long long vx = std::abs(static_cast<long long>(s.viewportExt.cx));
    const long long vy = std::abs(static_cast<long long>(s.viewportExt.cy));
    if (vx * wy < vy * wx)
    {
        const LONG ny = std::max<LONG>(1, ScaleRound(vx, wy, wx));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -ny : ny;
    }
    else if (vx * wy > vy * wx)
    {
        const LONG nx = std::max<LONG>(1, ScaleRound(vy, wx, wy));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -nx : nx;
    }
}

QRegion DeviceContext::EffectiveClip()
{
    const QRect area = Area();
    const QImage* image = Image();
    const QRect imageRect = image ? image->rect() : QRect();
    const auto& visible = Visible();
    // Regions compare by their shared data first, so an unchanged clip is recognised at once.
    if (m_clipCache && m_clipCache->area == area && m_clipCache->image == (image != nullptr) &&
        m_clipCache->imageRect == imageRect && m_clipCache->visible == visible &&
        m_clipCache->clip == state.clip)
        return m_clipCache->result;
    const QPoint origin = area.topLeft();
    QRegion region;
    // Clips are nearly always one rectangle each (a cell, an item): met as rectangles, the
    // result is made once instead of through a region for every step.
    const bool rectangles =
        (!visible || visible->rectCount() <= 1) && (!state.clip || state.clip->rectCount() <= 1);
    if (rectangles)
    {
        // An inverted area is empty, as a region made of it is (a rectangle's intersection
        // would turn it round).
        QRect rect = area.isEmpty() ? QRect() : area;
        if (image)
            rect &= imageRect;
        if (visible)
            rect &= visible->boundingRect().translated(origin);
        if (state.clip)
            rect &= state.clip->boundingRect().translated(origin);
        region = QRegion(rect);
    }
    else
    {
        region = QRegion(area);
        if (image)
            region &= imageRect;
        if (visible)
            region &= visible->translated(origin);
        if (state.clip)
            region &= state.clip->translated(origin);
    }
    m_clipCache = ClipCache{area, imageRect, image != nullptr, visible, state.clip, region};
    return region;
}

// ---------------------------------------------------------------------------------------
// Colours, pens and brushes

COLORREF DeviceContext::ResolvePaletteColour(COLORREF colour) const
{
    if ((colour >> 24) == 0x01 && state.palette)
    {
        const std::size_t index = colour & 0xFFFF;
        if (index < state.palette->entries.size())
        {
            const auto& e = state.palette->entries[index];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        return RGB(0, 0, 0);
    }
    return colour & 0x00FFFFFFu;
}

QRgb DeviceContext::DevicePixel(COLORREF colour)
{
    const QRgb pixel = ToPixel(ResolvePaletteColour(colour));
    return IsMono() ? ToMonoPixel(pixel) : pixel;
}

RealizedPen DeviceContext::RealizePen()
{
    RealizedPen pen;
    const PenData* data = state.pen.get();
    if (!data)
        return pen;
    const UINT style = data->logPen.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL)
        return pen;
    pen.null = false;
    pen.colour = DevicePixel(data->logPen.lopnColor);
    const LONG logicalWidth = std::abs(data->logPen.lopnWidth.x);
    double width = logicalWidth == 0 ? 1.0 : std::round(logicalWidth * ScaleX());
    pen.width = std::max(1.0, width);
    pen.thin = pen.width <= 1.0;
    // Styles belong to pens one unit wide; wider ones draw solid.
    if (pen.thin && logicalWidth <= 1)
        pen.runs = PenStyleRuns(style);
    pen.insideFrame = style == PS_INSIDEFRAME;
    if ((data->fullStyle & PS_TYPE_MASK) == PS_GEOMETRIC)
    {
        const UINT cap = data->fullStyle & PS_ENDCAP_MASK;
        pen.cap = cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                  : cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                                          : Qt::RoundCap;
        const UINT join = data->fullStyle & PS_JOIN_MASK;
        pen.join = join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                   : join == PS_JOIN_MITER ? Qt::MiterJoin
                                           : Qt::RoundJoin;
    }
    return pen;
}

BrushSampler DeviceContext::MakeBrush(const BrushData* brush, bool forBlit)
{
    BrushSampler sampler;
    if (!brush)
        return sampler;
    const QPoint origin = Origin() + QPoint(state.brushOrg.x, state.brushOrg.y);
    const QRgb text = ToPixel(ResolvePaletteColour(state.textColour));
    const QRgb bk = ToPixel(ResolvePaletteColour(state.bkColour));
    switch (brush->logBrush.lbStyle)
    {
    case BS_SOLID:
        sampler = BrushSampler::Solid(ToPixel(ResolvePaletteColour(brush->logBrush.lbColor)));
        break;
    case BS_HATCHED: {
        const int style = static_cast<int>(brush->logBrush.lbHatch);
        const QRgb colour = ToPixel(ResolvePaletteColour(brush->logBrush.lbColor));
        const bool opaque = forBlit || state.bkMode == OPAQUE;
        sampler = BrushSampler::Tile(HatchTile(style, colour, bk, opaque), origin);
        sampler.SetHatch(style, colour, bk, opaque);
        break;
    }
    case BS_PATTERN:
        if (brush->monoPattern)
        {
            // Black pixels take the text colour, white ones the background colour.
            QImage tile = brush->pattern.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < tile.height(); ++y)
            {
                auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
                for (int x = 0; x < tile.width(); ++x)
                    line[x] = (line[x] & 0xFFFFFFu) == 0xFFFFFFu ? bk : text;
            }
            sampler = BrushSampler::Tile(tile, origin);
        }
        else
            sampler = BrushSampler::Tile(brush->pattern, origin);
        break;
    default:
        break;
    }
    if (IsMono())
        sampler.ToMono();
    return sampler;
}

// ---------------------------------------------------------------------------------------
// Painting helpers

PaintLease::PaintLease(QPainter* shared) : m_shared(shared)
{
    if (m_shared)
        m_shared->save();
}

PaintLease::PaintLease(PaintLease&& other) noexcept
    : m_owned(std::move(other.m_owned)), m_shared(std::exchange(other.m_shared, nullptr))
{}

PaintLease::~PaintLease()
{
    End();
}

void PaintLease::End()
{
    if (m_owned)
    {
        m_owned->end();
        m_owned.reset();
    }
    if (m_shared)
    {
        m_shared->restore();
        m_shared = nullptr;
    }
}

PaintLease DeviceContext::BeginPaint(const QRegion& clip)
{
    QPaintDevice* device = PaintDevice();
    if (!device || clip.isEmpty())
        return PaintLease();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return PaintLease();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setClipRegion(clip);
    return PaintLease(std::move(painter));
}

void DeviceContext::NotifyChanged(const QRect& imageRect, const QRegion& clip)
{
    const QRect changed = imageRect & clip.boundingRect();
    if (!changed.isEmpty())
        Changed(changed);
}

namespace
{
// The brush as a painter on a device without an image (printer, PDF) fills with it: a tiled
// brush (hatch, pattern) tiles from its origin, its transparent pixels left unpainted.
QBrush VectorBrush(const BrushSampler& brush)
{
    if (brush.IsSolid())
        return QBrush(QColor::fromRgb(brush.SolidColour()));
    QBrush tiled(brush.TileImage());
    tiled.setTransform(QTransform::fromTranslate(brush.TileOrigin().x(), brush.TileOrigin().y()));
    return tiled;
}

// A hatch on a device without an image: the background (when opaque), then one-pixel lines on
// the brush's 8-pixel grid from its origin, clipped to the area (device pixels; the painter
// already moved by `shift`).
void PaintVectorHatch(QPainter& painter, const QPainterPath& area, const BrushSampler& brush, double shift)
{
    const QRect box = area.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty())
        return;
    painter.save();
    if (brush.HatchOpaque())
        painter.fillPath(area, QColor::fromRgb(brush.HatchBackground()));
    painter.setClipPath(area, Qt::IntersectClip);
    QPen pen{QColor::fromRgb(brush.HatchColour())};
    pen.setCosmetic(true);
    pen.setWidth(0);
    painter.setPen(pen);
    const int style = brush.Hatch();
    const QPoint o = brush.TileOrigin();
    const auto first = [](int from, int phase) { return from - (((from - phase) % 8) + 8) % 8; };
    const auto line = [&](double x1, double y1, double x2, double y2) {
        // Through the middle of the pixels.
        const double centre = 0.5 - shift;
        painter.drawLine(QPointF(x1 + centre, y1 + centre), QPointF(x2 + centre, y2 + centre));
    };
    if (style == HS_HORIZONTAL || style == HS_CROSS)
    {
        for (int y = first(box.top(), o.y()); y <= box.bottom(); y += 8)
            line(box.left(), y, box.right(), y);
    }
    if (style == HS_VERTICAL || style == HS_CROSS)
    {
        for (int x = first(box.left(), o.x()); x <= box.right(); x += 8)
            line(x, box.top(), x, box.bottom());
    }
    const int span = box.width() + box.height();
    if (style == HS_FDIAGONAL || style == HS_DIAGCROSS)
    {
        // Pixels with (x - o.x) - (y - o.y) a multiple of 8: down to the right.
        for (int c = first(box.left() - box.bottom(), o.x() - o.y()); c <= box.right() - box.top(); c += 8)
            line(box.top() + c, box.top(), box.top() + c + span, box.top() + span);
    }
    if (style == HS_BDIAGONAL || style == HS_DIAGCROSS)
    {
        // Pixels with (x - o.x) + (y - o.y) = 7 modulo 8: up to the right.
        for (int c = first(box.left() + box.top(), o.x() + o.y() + 7); c <= box.right() + box.bottom();
             c += 8)
            line(c - box.top(), box.top(), c - box.top() - span, box.top() + span);
    }
    painter.restore();
}

// A device without an image cannot read what lies below, and the PDF the printer writes
// carries no blend modes: R2_MASKPEN (a colour ANDed in, used to tint text and lines without
// hiding them) is drawn half transparent, so that what lies below stays readable. The other
// operations draw as R2_COPYPEN.
void SetVectorRop(QPainter& painter, int rop2)
{
    if (rop2 == R2_MASKPEN)
        painter.setOpacity(0.5);
}
} // namespace

namespace
{
// Renders the coverage of a path (filled, or stroked with pen) into an Alpha8 mask limited
// to clip. Returns false when nothing is covered.
bool RenderMask(const QPainterPath& path, const QPen* pen, const QRegion& clip, QImage* mask, QPoint* origin)
{
    const double margin = (pen ? pen->widthF() : 0.0) + 2.0;
    const QRect bounds = path.controlPointRect().adjusted(-margin, -margin, margin, margin).toAlignedRect() &
                         clip.boundingRect();
    if (bounds.isEmpty())
        return false;
    *mask = QImage(bounds.size(), QImage::Format_Alpha8);
    if (mask->isNull())
        return false;
    mask->fill(0);
    QPainter painter(mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRegion(clip.translated(-bounds.topLeft()));
    painter.translate(QPointF(-bounds.left() + kPixelShift, -bounds.top() + kPixelShift));
    if (pen)
    {
        QPen p(*pen);
        p.setColor(Qt::white);
        painter.setPen(p);
        painter.setBrush(Qt::NoBrush);
    }
    else
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
    }
    painter.drawPath(path);
    painter.end();
    *origin = bounds.topLeft();
    return true;
}

QPainterPath PolylinePath(const std::vector<std::vector<QPoint>>& lines, bool closed)
{
    QPainterPath path;
    for (const auto& line : lines)
    {
        if (line.empty())
            continue;
        path.moveTo(line.front());
        for (std::size_t i = 1; i < line.size(); ++i)
            path.lineTo(line[i]);
        if (closed)
            path.closeSubpath();
    }
    return path;
}

// The pixels a wide pen covers for one line from the origin to d, as runs of a row relative
// to the line's start, drawn once by the toolkit. The rasteriser works on fixed-point
// coordinates, so a line moved by whole pixels covers the same pixels moved alike: a chart of
// thousands of short lines finds most of its lines here instead of stroking their round ends.
struct LineRun
{
    int y;
    int left;
    int right; // inclusive
};

struct LineStampKey
{
    int dx;
    int dy;
    double width;
    int cap;
    int join;
    bool operator==(const LineStampKey&) const = default;
};

struct LineStampKeyHash
{
    std::size_t operator()(const LineStampKey& k) const noexcept
    {
        std::size_t h = std::hash<double>()(k.width);
        for (int v : {k.dx, k.dy, k.cap, k.join})
            h = h * 1000003u ^ std::hash<int>()(v);
        return h;
    }
};

// Lines longer than this are stroked whole: their stamps would be large and rarely met again.
constexpr int kLongestStampedLine = 512;
constexpr int kLongestStampedAxisLine = 8192;

const std::vector<LineRun>& LineStamp(QPoint d, const RealizedPen& pen)
{
    // User-interface thread only, as every drawing; bounded, cleared when full.
    static std::unordered_map<LineStampKey, std::vector<LineRun>, LineStampKeyHash> stamps;
    constexpr std::size_t kStampsKept = 4096;
    const LineStampKey key{d.x(), d.y(), pen.width, static_cast<int>(pen.cap), static_cast<int>(pen.join)};
    if (auto known = stamps.find(key); known != stamps.end())
        return known->second;
    if (stamps.size() >= kStampsKept)
        stamps.clear();
    const int margin = static_cast<int>(std::ceil(pen.width)) + 2;
    const QPoint start(margin + std::max(0, -d.x()), margin + std::max(0, -d.y()));
    QImage image(std::abs(d.x()) + 2 * margin + 1, std::abs(d.y()) + 2 * margin + 1, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(kPixelShift, kPixelShift);
        painter.setPen(QPen(QColor(Qt::white), pen.width, Qt::SolidLine, pen.cap, pen.join));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(PolylinePath({{start, start + d}}, false));
    }
    std::vector<LineRun> runs;
    for (int y = 0; y < image.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();)
        {
            if ((line[x] & 0xFFFFFFu) == 0)
            {
                ++x;
                continue;
            }
            const int left = x;
            while (x < image.width() && (line[x] & 0xFFFFFFu) != 0)
                ++x;
            runs.push_back({y - start.y(), left - start.x(), x - 1 - start.x()});
        }
    }
    return stamps.emplace(key, std::move(runs)).first->second;
}

QRect PointsBounds(const std::vector<std::vector<QPoint>>& lines, int margin)
{
    QRect bounds;
    for (const auto& line : lines)
    {
        for (const QPoint& p : line)
            bounds |= QRect(p, QSize(1, 1));
    }
    return bounds.adjusted(-margin, -margin, margin, margin);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Lines and fills

void DeviceContext::StrokePolyline(const std::vector<QPoint>& points, bool closed)
{
    StrokePolylines(std::span(&points, 1), closed);
}

void DeviceContext::StrokePolylines(std::span<const std::vector<QPoint>> lines, bool closed)
{
    if (state.rop2 == R2_NOP)
        return;
    const RealizedPen pen = RealizePen();
    if (pen.null)
        return;
    const QRegion clip = EffectiveClip();
    if (clip.isEmpty())
        return;
    const QPoint origin = Origin();
    std::vector<std::vector<QPoint>> image;
    image.reserve(lines.size());
    for (const auto& line : lines)
    {
        std::vector<QPoint> moved;
        moved.reserve(line.size());
        for (const QPoint& p : line)
            moved.push_back(p + origin);
        image.push_back(std::move(moved));
    }
    if (pen.thin)
    {
        for (const auto& line : image)
            StrokeThin(line, closed, pen, clip);
    }
    else
        StrokeWide(image, closed, pen, clip);
    NotifyChanged(PointsBounds(image, static_cast<int>(std::ceil(pen.width)) + 1), clip);
}

void DeviceContext::StrokeThin(const std::vector<QPoint>& points, bool closed, const RealizedPen& pen,
                               const QRegion& clip)
{
    if (points.size() < 2 && !(closed && points.size() == 1))
        return;
    QImage* image = Image();
    if (!image)
    {
        // A vector device: a cosmetic line; of the raster operations only R2_MASKPEN blends.
        if (auto painter = BeginPaint(clip))
        {
            SetVectorRop(*painter, state.rop2);
            QPolygon polygon;
            for (const QPoint& p : points)
                polygon << p;
            // The gaps of a styled pen take the background colour when the mode is opaque.
            if (!pen.runs.empty() && state.bkMode == OPAQUE)
            {
                QPen gaps{QColor::fromRgb(ToPixel(ResolvePaletteColour(state.bkColour)))};
                gaps.setCosmetic(true);
                gaps.setWidth(0);
                painter->setPen(gaps);
                if (closed)
                    painter->drawPolygon(polygon);
                else
                    painter->drawPolyline(polygon);
            }
            QPen qpen{QColor::fromRgb(pen.colour)};
            qpen.setCosmetic(true);
            qpen.setWidth(0);
            // A styled pen keeps its dashes and dots (in device pixels) on the device too.
            if (!pen.runs.empty())
            {
                QList<qreal> pattern;
                for (int run : pen.runs)
                    pattern.push_back(run);
                if (pattern.size() % 2 != 0)
                    pattern.push_back(pattern.back());
                qpen.setDashPattern(pattern);
            }
            painter->setPen(qpen);
            if (closed)
                painter->drawPolygon(polygon);
            else
                painter->drawPolyline(polygon);
        }
        return;
    }
    const ClipTester tester(clip);
    const int rop = state.rop2;
    const bool opaqueGaps = state.bkMode == OPAQUE;
    const QRgb gapColour = DevicePixel(state.bkColour);
    // The style as one flag per pixel of its period; odd runs are the gaps.
    std::vector<bool> gaps;
    for (std::size_t run = 0; run < pen.runs.size(); ++run)
        gaps.insert(gaps.end(), static_cast<std::size_t>(pen.runs[run]), run % 2 == 1);
    long long drawn = 0; // pixels of the figure before the current segment
    // The image's rows found once: asking the image for a row at every pixel checks each time
    // whether it is shared.
    uchar* const bits = image->bits();
    const qsizetype rowBytes = image->bytesPerLine();
    // A solid line along an axis inside one clip rectangle is a run of a row or a column: the
    // frames and separators of buttons and lists are mostly such lines.
    const bool plainRuns = gaps.empty() && tester.Single();
    auto axisRun = [&](QPoint from, QPoint to) {
        const QRect& bounds = tester.Bounds();
        const bool horizontal = from.y() == to.y();
        const long long a = horizontal ? from.x() : from.y();
        const long long b = horizontal ? to.x() : to.y();
        // The end point is left out, whichever way the line runs.
        long long lo = b > a ? a : b + 1;
        long long hi = b > a ? b - 1 : a;
        const int across = horizontal ? from.y() : from.x();
        if (horizontal ? across < bounds.top() || across > bounds.bottom()
                       : across < bounds.left() || across > bounds.right())
            return;
        lo = std::max<long long>(lo, horizontal ? bounds.left() : bounds.top());
        hi = std::min<long long>(hi, horizontal ? bounds.right() : bounds.bottom());
        if (lo > hi)
            return;
        const QRgb colour = pen.colour;
        if (horizontal)
        {
            QRgb* px = reinterpret_cast<QRgb*>(bits + across * rowBytes) + lo;
            if (rop == R2_COPYPEN)
                std::fill_n(px, hi - lo + 1, colour);
            else
                for (long long x = lo; x <= hi; ++x, ++px)
                    *px = ApplyRop2(rop, colour, *px);
            return;
        }
        for (long long y = lo; y <= hi; ++y)
        {
            QRgb* px = reinterpret_cast<QRgb*>(bits + y * rowBytes) + across;
            *px = rop == R2_COPYPEN ? colour : ApplyRop2(rop, colour, *px);
        }
    };
    auto segment = [&](QPoint from, QPoint to) {
        if (plainRuns && (from.x() == to.x()) != (from.y() == to.y()))
        {
            axisRun(from, to);
            return;
        }
        ForEachLinePixel(from, to, tester.Bounds(), [&](int x, int y, long long step) {
            QRgb colour = pen.colour;
            if (!gaps.empty() &&
                gaps[static_cast<std::size_t>((drawn + step) % static_cast<long long>(gaps.size()))])
            {
                if (!opaqueGaps)
                    return;
                colour = gapColour;
            }
            if (!tester.Contains(x, y))
                return;
            QRgb* px = reinterpret_cast<QRgb*>(bits + y * rowBytes) + x;
            *px = rop == R2_COPYPEN ? colour : ApplyRop2(rop, colour, *px);
        });
        drawn += std::max(std::llabs(static_cast<long long>(to.x()) - from.x()),
                          std::llabs(static_cast<long long>(to.y()) - from.y()));
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        segment(points[i], points[i + 1]);
    if (closed && points.front() != points.back())
        segment(points.back(), points.front());
}

void DeviceContext::InvertFrameDots(const QRect& rect)
{
    QImage* image = Image();
    const QRegion clip = EffectiveClip();
    const QRect box = rect.translated(Origin());
    if (!image || box.isEmpty() || clip.isEmpty())
        return;
    const ClipTester tester(clip);
    const QRect visible = box & tester.Bounds();
    if (visible.isEmpty())
        return;
    // Every other pixel of the frame, each once.
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0 && tester.Contains(x, y))
        {
            QRgb* px = reinterpret_cast<QRgb*>(image->scanLine(y)) + x;
            *px = ApplyRop2(R2_NOT, 0, *px);
        }
    };
    for (int x = visible.left(); x <= visible.right(); ++x)
    {
        dot(x, box.top());
        if (box.bottom() != box.top())
            dot(x, box.bottom());
    }
    for (int y = std::max(visible.top(), box.top() + 1); y <= std::min(visible.bottom(), box.bottom() - 1);
         ++y)
    {
        dot(box.left(), y);
        if (box.right() != box.left())
            dot(box.right(), y);
    }
    NotifyChanged(box, clip);
}

void DeviceContext::StrokeWide(const std::vector<std::vector<QPoint>>& lines, bool closed,
                               const RealizedPen& pen, const QRegion& clip)
{
    QImage* image = Image();
    // Round ends only: the toolkit strokes a lone line with flat or square ends by another
    // road, whose pixels depend on where the line lies on the device.
    if (image && state.rop2 == R2_COPYPEN && !closed && lines.size() > 1 && pen.cap == Qt::RoundCap &&
        std::all_of(lines.begin(), lines.end(), [](const std::vector<QPoint>& line) {
            return line.size() == 2 && std::abs(line[1].x() - line[0].x()) <= kLongestStampedLine &&
                   std::abs(line[1].y() - line[0].y()) <= kLongestStampedLine;
        }))
    {
        // Separate lines of one pen cover the pixels each covers alone (the test of the
        // chart's curve compares them with lines drawn one by one): stamped from their shapes.
        const ClipTester tester(clip);
        const QRect bounds = tester.Bounds() & image->rect();
        const bool single = clip.rectCount() == 1;
        const QRgb colour = pen.colour | 0xFF000000u;
        for (const auto& line : lines)
        {
            const QPoint a = line[0];
            for (const LineRun& run : LineStamp(line[1] - a, pen))
            {
                const int y = a.y() + run.y;
                if (y < bounds.top() || y > bounds.bottom())
                    continue;
                const int left = std::max(a.x() + run.left, bounds.left());
                const int right = std::min(a.x() + run.right, bounds.right());
                if (left > right)
                    continue;
                auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
                if (single)
                {
                    std::fill(row + left, row + right + 1, colour);
                    continue;
                }
                for (int x = left; x <= right; ++x)
                {
                    if (tester.Contains(x, y))
                        row[x] = colour;
                }
            }
        }
        return;
    }
    // A lone line with round ends in a raster operation (the editor's inverted frames and
    // handles at a zoom): the same stamp gives its pixels, each changed once, where the
    // toolkit's stroke of a mask cost a hundred times as much. A frame's sides are upright or
    // level and as long as a group's frame; their stamps are a few rows whatever the length.
    const auto stamped = [](QPoint d) {
        const int x = std::abs(d.x());
        const int y = std::abs(d.y());
        return (x <= kLongestStampedLine && y <= kLongestStampedLine) ||
               ((x == 0 || y == 0) && std::max(x, y) <= kLongestStampedAxisLine);
    };
    if (image && state.rop2 != R2_COPYPEN && state.rop2 != R2_NOP && !closed && lines.size() == 1 &&
        lines[0].size() == 2 && pen.cap == Qt::RoundCap && stamped(lines[0][1] - lines[0][0]))
    {
        QRgb colour;
        if (!BrushSampler::Solid(pen.colour).Sample(0, 0, &colour))
            return;
        const ClipTester tester(clip);
        const QRect bounds = tester.Bounds() & image->rect();
        const QPoint a = lines[0][0];
        for (const LineRun& run : LineStamp(lines[0][1] - a, pen))
        {
            const int y = a.y() + run.y;
            if (y < bounds.top() || y > bounds.bottom())
                continue;
            const int left = std::max(a.x() + run.left, bounds.left());
            const int right = std::min(a.x() + run.right, bounds.right());
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = left; x <= right; ++x)
            {
                if (tester.Single() || tester.Contains(x, y))
                    row[x] = ApplyRop2(state.rop2, colour, row[x]);
            }
        }
        return;
    }
    const QPainterPath path = PolylinePath(lines, closed);
    QPen qpen(QColor::fromRgb(pen.colour), pen.width, Qt::SolidLine, pen.cap, pen.join);
    if (state.rop2 == R2_COPYPEN || !image)
    {
        if (auto painter = BeginPaint(clip))
        {
            SetVectorRop(*painter, state.rop2);
            painter->translate(kPixelShift, kPixelShift);
            painter->setPen(qpen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
        return;
    }
    QImage mask;
    QPoint origin;
    if (RenderMask(path, &qpen, clip, &mask, &origin))
        CompositeMask(*image, mask, origin, BrushSampler::Solid(pen.colour), state.rop2);
}

void DeviceContext::FillPolygons(const std::vector<std::vector<QPoint>>& polygons, int fillMode,
                                 const BrushSampler& brush, int rop2)
{
    if (brush.IsNull() || rop2 == R2_NOP)
        return;
    const QRegion clip = EffectiveClip();
    if (clip.isEmpty())
        return;
    const QPoint origin = Origin();
    // One axis-aligned rectangle (every Rectangle call) is filled as a box: with the pixel shift no
    // pixel centre lies on an edge, so the rasteriser covers exactly the columns from the left
    // edge up to the one before the right edge, and likewise the rows.
    if (QImage* image = Image(); image && polygons.size() == 1 && polygons[0].size() == 4)
    {
        const auto& q = polygons[0];
        const bool box =
            (q[0].y() == q[1].y() && q[1].x() == q[2].x() && q[2].y() == q[3].y() && q[3].x() == q[0].x()) ||
            (q[0].x() == q[1].x() && q[1].y() == q[2].y() && q[2].x() == q[3].x() && q[3].y() == q[0].y());
        if (box)
        {
            const int left = std::min(q[0].x(), q[2].x());
            const int right = std::max(q[0].x(), q[2].x());
            const int top = std::min(q[0].y(), q[2].y());
            const int bottom = std::max(q[0].y(), q[2].y());
            if (left == right || top == bottom)
                return;
            // Far beyond any device (and any sum with the origin) the path below takes it.
            constexpr int kFar = 1 << 28;
            if (std::max({std::abs(left), std::abs(right), std::abs(top), std::abs(bottom)}) < kFar)
            {
                const QRect covered =
                    QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(origin);
                const QRegion target = clip & covered;
                for (const QRect& rect : target)
                {
                    for (int y = rect.top(); y <= rect.bottom(); ++y)
                    {
                        auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
                        if (brush.IsSolid() && rop2 == R2_COPYPEN)
                        {
                            std::fill(line + rect.left(), line + rect.right() + 1, brush.SolidColour());
                            continue;
                        }
                        for (int x = rect.left(); x <= rect.right(); ++x)
                        {
                            QRgb colour;
                            if (brush.Sample(x, y, &colour))
                                line[x] = rop2 == R2_COPYPEN ? colour : ApplyRop2(rop2, colour, line[x]);
                        }
                    }
                }
                if (!target.isEmpty())
                    NotifyChanged(target.boundingRect(), clip);
                return;
            }
        }
    }
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (const auto& polygon : polygons)
    {
        if (polygon.size() < 3)
            continue;
        QPolygonF p;
        for (const QPoint& point : polygon)
            p << QPointF(point + origin);
        p << p.first();
        path.addPolygon(p);
    }
    if (path.isEmpty())
        return;
    QImage* image = Image();
    if ((rop2 == R2_COPYPEN && brush.IsSolid()) || !image)
    {
        if (auto painter = BeginPaint(clip))
        {
            painter->translate(kPixelShift, kPixelShift);
            SetVectorRop(*painter, rop2);
            painter->setPen(Qt::NoPen);
            if (brush.Hatch() >= 0 && !image)
                PaintVectorHatch(*painter, path, brush, kPixelShift);
            else
            {
                painter->setBrush(VectorBrush(brush));
                painter->drawPath(path);
            }
        }
    }
    else
    {
        QImage mask;
        QPoint maskOrigin;
        if (RenderMask(path, nullptr, clip, &mask, &maskOrigin))
            CompositeMask(*image, mask, maskOrigin, brush, rop2);
    }
    NotifyChanged(path.controlPointRect().toAlignedRect().adjusted(-1, -1, 2, 2), clip);
}

void DeviceContext::FillDeviceRegion(const QRegion& region, const BrushSampler& brush, int rop2)
{
    if (brush.IsNull() || rop2 == R2_NOP)
        return;
    const QRegion clip = EffectiveClip();
    const QRegion target = region.translated(Origin()) & clip;
    if (target.isEmpty())
        return;
    QImage* image = Image();
    if (!image)
    {
        if (auto painter = BeginPaint(target))
        {
            SetVectorRop(*painter, rop2);
            if (brush.Hatch() >= 0)
            {
                QPainterPath area;
                area.addRegion(target);
                PaintVectorHatch(*painter, area, brush, 0.0);
            }
            else
                painter->fillRect(target.boundingRect(), VectorBrush(brush));
        }
        return;
    }
    // The rows found once: each row asked of the image checks whether it is shared.
    uchar* const bits = image->bits();
    const qsizetype rowBytes = image->bytesPerLine();
    for (const QRect& rect : target)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(bits + y * rowBytes);
            if (brush.IsSolid() && rop2 == R2_COPYPEN)
            {
                std::fill(line + rect.left(), line + rect.right() + 1, brush.SolidColour());
                continue;
            }
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                QRgb colour;
                if (brush.Sample(x, y, &colour))
                    line[x] = rop2 == R2_COPYPEN ? colour : ApplyRop2(rop2, colour, line[x]);
            }
        }
    }
    NotifyChanged(target.boundingRect(), clip);
}

void DeviceContext::PatternBlt(const QRect& rect, DWORD rop)
{
    const QRegion clip = EffectiveClip();
    const QRegion target = QRegion(rect.translated(Origin())) & clip;
    if (target.isEmpty())
        return;
    const unsigned index = Rop3Index(rop);
    const BrushSampler brush = MakeBrush(state.brush.get(), true);
    if (Rop3UsesPattern(rop) && brush.IsNull())
        return;
    QImage* image = Image();
    if (!image)
    {
        if (auto painter = BeginPaint(target))
            painter->fillRect(target.boundingRect(),
                              QColor::fromRgb(brush.IsSolid() ? brush.SolidColour() : 0xFF000000u));
        return;
    }
    const bool mono = IsMono();
    for (const QRect& r : target)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
            {
                QRgb p = 0xFF000000u;
                if (!brush.IsNull() && !brush.Sample(x, y, &p))
                    p = DevicePixel(state.bkColour);
                QRgb result = ApplyRop3(index, p, 0, line[x]);
                line[x] = mono ? ToMonoPixel(result) : result;
            }
        }
    }
    NotifyChanged(target.boundingRect(), clip);
}

// ---------------------------------------------------------------------------------------
// Text

std::shared_ptr<RealizedFont> DeviceContext::CurrentFont()
{
    if (!FontsAvailable())
        return nullptr;
    auto font = state.font ? state.font : std::static_pointer_cast<FontData>(FindStockObject(SYSTEM_FONT));
    const LOGFONT& lf = font->logFont;
    auto scaled = [](LONG value, double scale) {
        if (value == 0)
            return 0;
        const long r = std::max(1L, std::lround(std::abs(value) * scale));
        return static_cast<int>(value < 0 ? -r : r);
    };
    const std::pair<int, int> key{scaled(lf.lfHeight, ScaleY()), scaled(lf.lfWidth, ScaleX())};
    auto& slot = font->cache[key];
    if (!slot)
        slot = RealizeFont(lf, key.first, key.second);
    return slot;
}

namespace
{
// The glyph runs of a text in the painter's font, laid out on the first draw and kept with
// the font; null where the text is drawn from the string: on a device other than an image
// (a print job records text as text), with decorations (drawn from each run's own width),
// or with characters a single line lays out otherwise than the painter (tabs, breaks).
const QList<QGlyphRun>* LaidOutRuns(QPainter& painter, const QString& text, const QFont& face,
                                    const RealizedFont& font)
{
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster || text.isEmpty() ||
        face.underline() || face.strikeOut() || face.overline())
        return nullptr;
    RealizedFont::ShapedText& shaped = font.Shaped(text, face);
    if (!shaped.laidOut)
    {
        shaped.laidOut = true;
        const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
                   c.unicode() == 0x9C;
        });
        if (!plain)
            return nullptr;
        QTextLayout layout(text, face);
        QTextOption option;
        option.setTextDirection(painter.layoutDirection());
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid() || line.x() != 0 || line.textLength() != text.size() || layout.lineCount() != 1)
            return nullptr;
        // Positions relative to the baseline: the line's ascent is a fixed-point value, so the
        // subtraction is exact.
        const qreal ascent = line.y() + line.ascent();
        QList<QGlyphRun> runs = line.glyphRuns();
        for (QGlyphRun& run : runs)
        {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.ry() -= ascent;
            run.setPositions(positions);
        }
        shaped.runs = std::move(runs);
    }
    return shaped.runs.isEmpty() ? nullptr : &shaped.runs;
}

// The text's glyphs with the pen at (dx, baseline) of the painter's origin, as they are drawn
// without advances of their own: the kept runs, else the string.
void PaintGlyphs(QPainter& painter, const QString& text, const QFont& face, const RealizedFont& font,
                 double dx, double baseline)
{
    if (const QList<QGlyphRun>* runs = font.rotation == 0 ? LaidOutRuns(painter, text, face, font) : nullptr)
    {
        // The pen starts where the painter's own text drawing puts it: at dx in its fixed
        // point (1/64 pixel, cut toward zero), so that every glyph lands on the same pixel.
        const QPointF pen(static_cast<int>(dx * 64) / 64.0, baseline);
        for (const QGlyphRun& run : *runs)
            painter.drawGlyphRun(pen, run);
    }
    else
        painter.drawText(QPointF(dx, baseline), text);
}

// The pixels an opaque, unturned text gives on an image: its background box and glyphs,
// drawn once on a scratch image by the same painter calls as on the device. A whole-pixel
// move changes none of them, so a repaint at any anchor copies them. Null where they cannot
// stand for the drawing: the text's first drawing in these colours, glyphs reaching outside
// the box (they would blend with what lies under them), a box of no pixels, or the font's
// store of cells full.
const RealizedFont::ShapedText::OpaqueCell* OpaqueTextCell(const QString& text, const QFont& face,
                                                           const RealizedFont& font, QRgb textColour,
                                                           QRgb backColour, double dx, int baseline)
{
    RealizedFont::ShapedText& shaped = font.Shaped(text, face);
    auto& cell = shaped.cell;
    const bool same = cell && cell->text == textColour && cell->back == backColour && cell->dx == dx &&
                      cell->baseline == baseline;
    if (same && !cell->waiting)
        return cell->usable ? &*cell : nullptr;
    const int table = (face.styleStrategy() & QFont::NoAntialias) ? 1 : 0;
    if (!same)
    {
        // Made at the second drawing: a value shown once (a clock, a busy counter) is not
        // worth the scratch drawings.
        if (cell && cell->usable)
            font.cellPixels[table] -= cell->pixels.sizeInBytes() / 4;
        // Assigned, not emplaced: clang 14 refuses the defaulted constructor of a nested struct
        // with member initialisers before its enclosing class is complete.
        cell = RealizedFont::ShapedText::OpaqueCell{};
        cell->text = textColour;
        cell->back = backColour;
        cell->dx = dx;
        cell->baseline = baseline;
        cell->waiting = true;
        return nullptr;
    }
    cell->waiting = false;
    const QRectF box(dx, baseline - font.ascent, shaped.width, font.ascent + font.descent);
    // Room for glyphs reaching out of the box by up to a line height on every side.
    const int margin = font.ascent + font.descent + 4;
    const QPoint origin(margin - static_cast<int>(std::floor(dx)), margin - (baseline - font.ascent));
    const QSize size(static_cast<int>(std::ceil(shaped.width)) + 2 * margin + 2,
                     font.ascent + font.descent + 2 * margin + 2);
    if (size.width() * size.height() > 256 * 1024)
        return nullptr;
    auto paint = [&](QImage& image, QRgb fill, bool withBox, bool withGlyphs, QRgb glyphColour) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(fill);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(origin);
        if (withBox)
            painter.fillRect(box, QColor::fromRgb(backColour));
        if (withGlyphs)
        {
            painter.setFont(face);
            painter.setPen(QColor::fromRgb(glyphColour));
            PaintGlyphs(painter, text, face, font, dx, baseline);
        }
    };
    // The box's pixels (a whole-pixel rectangle: the fill is not antialiased), on a black
    // scratch unless the box is black and could not be told from it.
    QImage boxOnly;
    paint(boxOnly, (backColour & 0xFFFFFFu) == 0 ? 0xFFFFFFFFu : 0xFF000000u, true, false, 0);
    const QRgb boxMark = boxOnly.pixel(0, 0);
    QRect filled;
    for (int y = 0; y < size.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(boxOnly.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
        {
            if (line[x] != boxMark)
                filled |= QRect(x, y, 1, 1);
        }
    }
    if (filled.isEmpty())
        return nullptr;
    QImage glyphsOnly;
    paint(glyphsOnly, 0xFF000000u, false, true, 0xFFFFFFFFu);
    for (int y = 0; y < size.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(glyphsOnly.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
        {
            if ((line[x] & 0xFFFFFFu) != 0 && !filled.contains(x, y))
                return nullptr;
        }
    }
    const qsizetype pixels = static_cast<qsizetype>(filled.width()) * filled.height();
    if (font.cellPixels[table] + pixels > RealizedFont::kCellPixelsKept)
        return nullptr;
    QImage whole;
    paint(whole, backColour, true, true, textColour);
    cell->pixels = whole.copy(filled);
    cell->offset = filled.topLeft() - origin;
    cell->usable = true;
    font.cellPixels[table] += pixels;
    return &*cell;
}
} // namespace

void DeviceContext::DrawTextRun(QPointF anchor, const QString& text, const RealizedFont& font, UINT align,
                                const std::vector<double>* widths, bool opaque, const QRect* clipRect)
{
    QRegion clip = EffectiveClip();
    if (clipRect)
        clip &= clipRect->translated(Origin());
    if (clip.isEmpty())
        return;
    anchor += Origin();
    QFont qfont = font.font;
    if (IsMono())
        qfont.setStyleStrategy(QFont::NoAntialias);
    const QRgb textColour = DevicePixel(state.textColour);
    // A print job writes every change of its painter's state into the document: unturned text
    // is drawn where it stands on a painter that keeps its state, so that a page of lines in
    // one font and colour sets them once. Its width is measured (shaping the text once more)
    // only where the alignment or a background box needs it: a printer keeps no image to mark.
    QPainter* kept = font.rotation == 0 ? KeptStatePainter(clip, qfont, textColour) : nullptr;
    const bool measure = !kept || widths || opaque || (align & TA_RIGHT) != 0;
    double width = 0;
    if (!measure)
    {
        // Left-aligned without a box: the width changes nothing.
    }
    else if (widths)
    {
        for (double w : *widths)
            width += w;
    }
    else
        width = font.Shaped(text, qfont).width;
    double dx = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        dx = -width / 2;
    else if (align & TA_RIGHT)
        dx = -width;
    double baseline = font.ascent; // TA_TOP
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (align & TA_BOTTOM)
        baseline = -font.descent;

    if (kept)
    {
        const QRectF cell(anchor.x() + dx, anchor.y() + baseline - font.ascent, width,
                          font.ascent + font.descent);
        if (opaque)
            kept->fillRect(cell, QColor::fromRgb(DevicePixel(state.bkColour)));
        if (widths)
        {
            double x = anchor.x() + dx;
            for (int i = 0; i < text.size(); ++i)
            {
                const int units = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
                kept->drawText(QPointF(x, anchor.y() + baseline), text.mid(i, units));
                for (int k = 0; k < units; ++k)
                    x += (*widths)[static_cast<std::size_t>(i + k)];
                i += units - 1;
            }
        }
        else
            kept->drawText(QPointF(anchor.x() + dx, anchor.y() + baseline), text);
        NotifyChanged(kept->transform().mapRect(cell).toAlignedRect().adjusted(-2, -2, 2, 2), clip);
        return;
    }
    if (opaque && !widths && font.rotation == 0 && anchor.x() == std::floor(anchor.x()) &&
        anchor.y() == std::floor(anchor.y()) && !text.isEmpty() && !qfont.underline() && !qfont.strikeOut() &&
        !qfont.overline())
    {
        QImage* image = Image();
        if (image && image->format() == QImage::Format_RGB32 && PaintDevice() == image)
        {
            const QRgb back = QColor::fromRgb(DevicePixel(state.bkColour)).rgb();
            const QRgb fore = QColor::fromRgb(textColour).rgb();
            if (const auto* cell =
                    OpaqueTextCell(text, qfont, font, fore, back, dx, static_cast<int>(baseline)))
            {
                const QPoint at = anchor.toPoint() + cell->offset;
                const QRect target = QRect(at, cell->pixels.size()) & image->rect();
                // The lines by their strides: asking each line of the image checks its sharing
                // every time.
                uchar* const bits = image->bits();
                const qsizetype stride = image->bytesPerLine();
                const uchar* const cellBits = cell->pixels.constBits();
                const qsizetype cellStride = cell->pixels.bytesPerLine();
                for (const QRect& part : clip)
                {
                    const QRect r = part & target;
                    if (r.isEmpty())
                        continue;
                    for (int y = r.top(); y <= r.bottom(); ++y)
                    {
                        const auto* from =
                            reinterpret_cast<const QRgb*>(cellBits + (y - at.y()) * cellStride) +
                            (r.left() - at.x());
                        auto* to = reinterpret_cast<QRgb*>(bits + y * stride) + r.left();
                        std::copy(from, from + r.width(), to);
                    }
                }
                const QRectF drawn(anchor.x() + dx, anchor.y() + baseline - font.ascent, width,
                                   font.ascent + font.descent);
                NotifyChanged(drawn.toAlignedRect().adjusted(-2, -2, 2, 2), clip);
                return;
            }
        }
    }
    auto painter = BeginPaint(clip);
    if (!painter)
        return;
    painter->translate(anchor);
    painter->rotate(-font.rotation);
    const QRectF cell(dx, baseline - font.ascent, width, font.ascent + font.descent);
    if (opaque)
        painter->fillRect(cell, QColor::fromRgb(DevicePixel(state.bkColour)));
    painter->setFont(qfont);
    painter->setPen(QColor::fromRgb(textColour));
    if (widths)
    {
        double x = dx;
        for (int i = 0; i < text.size(); ++i)
        {
            // A surrogate pair is one character with the advance of its first unit.
            const int units = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            painter->drawText(QPointF(x, baseline), text.mid(i, units));
            for (int k = 0; k < units; ++k)
                x += (*widths)[static_cast<std::size_t>(i + k)];
            i += units - 1;
        }
    }
    else
        PaintGlyphs(*painter, text, qfont, font, dx, baseline);
    const QRect changed = painter->transform().mapRect(cell).toAlignedRect().adjusted(-2, -2, 2, 2);
    painter.End();
    NotifyChanged(changed, clip);
}

// ---------------------------------------------------------------------------------------
// Surface contexts

SurfaceContext::SurfaceContext(CDrawSurface* s, std::optional<QRect> area, std::optional<QRegion> visible)
    : surface(s), m_area(area), m_visible(std::move(visible))
{}

QImage* SurfaceContext::Image()
{
    if (!surface)
        return nullptr;
    CBitmap* bitmap = surface->GetSurfaceBitmap();
    if (!bitmap)
        return nullptr;
    // Handles are never used twice, so the same handle is the same bitmap: the table is asked
    // only when the surface has a new one.
    if (bitmap->m_hObject != m_imageHandle || !m_imageData)
    {
        m_imageData = FindGdiObjectAs<BitmapData>(bitmap->m_hObject);
        m_imageHandle = bitmap->m_hObject;
    }
    BitmapData* data = m_imageData.get();
    if (!data || data->stock || data->image.isNull())
        return nullptr;
    return &data->image;
}

QRect SurfaceContext::Area()
{
    QImage* image = Image();
    if (m_area)
        return *m_area;
    return image ? image->rect() : QRect();
}

void SurfaceContext::Changed(const QRect& rect)
{
    if (surface)
        surface->InvalidateSurface(RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
}
} // namespace korvo::ui
