// The backing image of a window, over a colour bitmap of the drawing layer.
#include "platform/ui/qt/WindowSurface.h"

#include "platform/ui/GdiObject.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QPainter>

namespace korvo::ui
{
WindowSurface::WindowSurface(WindowRecord& record) : m_record(record) {}

WindowSurface::~WindowSurface()
{
    DetachDeviceContexts();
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
    if (m_record.widget)
        m_record.widget->update(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1))
                                    .translated(ClientOffset(m_record)));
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
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->CreateBitmap(size.width(), size.height(), 1, 32, nullptr))
        return;
    auto data = FindGdiObjectAs<BitmapData>(bitmap->m_hObject);
    if (!data)
        return;
    data->image.fill(fill.rgb());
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
