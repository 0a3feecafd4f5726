// Qt's calendar widget painted into an image, as the month sheet paints into its own.
#include "bench/korvo_controls/CalendarQtPeer.h"

#include <QCalendarWidget>
#include <QDate>
#include <QImage>

struct CalendarQtPeer::Impl
{
    QCalendarWidget widget;
    QImage image;
    int year = 0;
    int month = 0;
};

CalendarQtPeer::CalendarQtPeer(int width, int height, int year, int month) : m_impl(std::make_unique<Impl>())
{
    m_impl->year = year;
    m_impl->month = month;
    m_impl->widget.resize(width, height);
    m_impl->widget.setSelectedDate(QDate(year, month, 15));
    m_impl->widget.setCurrentPage(year, month);
    m_impl->image = QImage(width, height, QImage::Format_RGB32);
    m_impl->widget.ensurePolished();
    // The first painting lays the widget out; the benchmark measures the ones after it.
    m_impl->widget.render(&m_impl->image);
}

CalendarQtPeer::~CalendarQtPeer() = default;

void CalendarQtPeer::Paint()
{
    m_impl->widget.render(&m_impl->image);
}

void CalendarQtPeer::Select(int day)
{
    m_impl->widget.setSelectedDate(QDate(m_impl->year, m_impl->month, day));
    m_impl->widget.render(&m_impl->image);
}
