// The backing image of a window, over a colour bitmap of the drawing layer.
#include "platform/ui/qt/WindowSurface.h"

#include "platform/ui/GdiObject.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QPainter>

#include <utility>

namespace korvo::ui
{
WindowSurface::WindowSurface(WindowRecord& record) : m_record(record) {}

namespace
{
// The pixels of the last window surface let go, kept for the next window of the same size: a
// page window opened again (a template instance, a dialog shown once more) takes them instead
// of fresh memory, whose first touch costs more than painting the page. One image at most, of
// a bounded size; user-interface thread only.
constexpr qsizetype kSpareBytesKept = 32 * 1024 * 1024;

QImage& SpareImage()
{
    static QImage spare;
    return spare;
}

void KeepAsSpare(QImage pixels)
{
    // Only pixels nobody else holds: a copy still in use would be written to by its holder.
    if (!pixels.isNull() && pixels.isDetached() && pixels.sizeInBytes() <= kSpareBytesKept)
        SpareImage() = std::move(pixels);
}

// An image of the size for a new surface: the spare one when it fits, else a new one.
QImage SurfaceImage(QSize size)
{
    QImage& spare = SpareImage();
    if (spare.size() == size && spare.format() == QImage::Format_RGB32)
        return std::exchange(spare, QImage());
    return QImage(size, QImage::Format_RGB32);
}
} // namespace

namespace
{
// The surfaces whose widgets were not told all that changed (user-interface thread only, as
// every drawing on a window). Never destroyed: a window may go after the statics.
std::vector<WindowSurface*>& PendingSurfaces()
{
    static auto* pending = new std::vector<WindowSurface*>;
    return *pending;
}
} // namespace

WindowSurface::~WindowSurface()
{
    if (!m_invalidated.empty())
        std::erase(PendingSurfaces(), this);
    DetachDeviceContexts();
    QImage pixels = m_data ? m_data->image : QImage();
    m_bitmap.reset();
    m_data.reset();
    KeepAsSpare(std::move(pixels));
}

QImage* WindowSurface::MutableImage() const
{
    return m_bitmap && m_data ? &m_data->image : nullptr;
}

const QImage* WindowSurface::Image() const
{
    return MutableImage();
}

CBitmap* WindowSurface::GetSurfaceBitmap()
{
    if (!m_record.widget)
        return nullptr;
    const QSize size = ClientSize(m_record);
    if (size.isEmpty())
        return nullptr;
    const QImage* image = Image();
    if (!image || image->size() != size)
    {
        QColor fill(Qt::white);
        WindowBackgroundColour(m_record, fill);
        Resize(size, fill);
    }
    return m_bitmap.get();
}

void WindowSurface::InvalidateSurface(const RECT& rect)
{
    if (!m_record.widget)
        return;
    const QRect changed(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    if (changed.isEmpty())
        return;
    if (m_invalidated.empty())
    {
        m_invalidated.push_back(changed);
        PendingSurfaces().push_back(this);
        return;
    }
    for (const QRect& known : m_invalidated)
    {
        if (known.contains(changed))
            return;
    }
    // Drawing lands next to what was drawn before: a rectangle that meets one held, or lies
    // within a few pixels of it, widens it.
    constexpr int kNear = 8;
    for (QRect& known : m_invalidated)
    {
        if (known.adjusted(-kNear, -kNear, kNear, kNear).intersects(changed))
        {
            known |= changed;
            return;
        }
    }
    constexpr std::size_t kKept = 8;
    if (m_invalidated.size() < kKept)
    {
        m_invalidated.push_back(changed);
        return;
    }
    // The one that grows least takes it in.
    const auto area = [](const QRect& r) { return static_cast<long long>(r.width()) * r.height(); };
    QRect* best = &m_invalidated.front();
    long long growth = area(*best | changed) - area(*best);
    for (QRect& known : m_invalidated)
    {
        const long long more = area(known | changed) - area(known);
        if (more < growth)
        {
            best = &known;
            growth = more;
        }
    }
    *best |= changed;
}

void WindowSurface::FlushInvalidated()
{
    if (m_invalidated.empty())
        return;
    std::vector<QRect> changed;
    changed.swap(m_invalidated);
    std::erase(PendingSurfaces(), this);
    if (!m_record.widget)
        return;
    const QPoint offset = ClientOffset(m_record);
    for (const QRect& rect : changed)
        m_record.widget->update(rect.translated(offset));
}

void FlushWindowSurfaces()
{
    std::vector<WindowSurface*> surfaces;
    surfaces.swap(PendingSurfaces());
    for (WindowSurface* surface : surfaces)
        surface->FlushInvalidated();
}

void WindowSurface::Resize(QSize size, QColor fill)
{
    const QImage* old = Image();
    if (old && old->size() == size)
        return;
    if (size.isEmpty())
    {
        // Nothing to draw on; the old pixels are of no use to a window of no size.
        DetachDeviceContexts();
        m_bitmap.reset();
        m_data.reset();
        return;
    }
    auto data = std::make_shared<BitmapData>();
    data->image = SurfaceImage(size);
    if (data->image.isNull())
        return;
    data->image.fill(fill.rgb());
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->Attach(RegisterGdiObject(data)))
        return;
    if (old && !old->isNull())
    {
        QPainter painter(&data->image);
        painter.drawImage(0, 0, *old);
    }
    // Contexts made on the surface ask for the bitmap at every drawing call, so they follow.
    m_bitmap = std::move(bitmap);
    m_data = std::move(data);
}

bool WindowBackgroundColour(const WindowRecord& record, QColor& colour)
{
    const HBRUSH brush = WindowBackgroundBrush(record);
    if (!brush)
        return false;
    auto data = FindGdiObjectAs<BrushData>(brush);
    if (!data || data->logBrush.lbStyle == BS_NULL)
        return false;
    colour = QColor::fromRgb(ToPixel(data->logBrush.lbColor));
    return true;
}

HBRUSH WindowBackgroundBrush(const WindowRecord& record)
{
    if (!record.windowClass)
        return nullptr;
    const HBRUSH brush = record.windowClass->wc.hbrBackground;
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // The classic form: a system colour index plus one.
    if (value > 0 && value <= static_cast<std::uintptr_t>(COLOR_MENUBAR) + 1)
        return ::GetSysColorBrush(static_cast<int>(value) - 1);
    return brush;
}

WindowSurface& SurfaceOf(WindowRecord& record)
{
    if (!record.surface)
        record.surface = std::make_unique<WindowSurface>(record);
    return *record.surface;
}
} // namespace korvo::ui
