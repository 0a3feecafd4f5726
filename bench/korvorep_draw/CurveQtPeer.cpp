// Qt's own drawing of the control chart's curve as one polyline.
#include "bench/korvorep_draw/CurveQtPeer.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QVector>

// Draw clears the one image kept here, pairs the flat numbers into points and strokes them in a
// single call, so no picture carries over into the next.
struct QtCurvePeer::State
{
    QImage image;
    State(int width, int height) : image(width, height, QImage::Format_RGB32) {}
};

QtCurvePeer::QtCurvePeer(int width, int height) : m_state(std::make_unique<State>(width, height)) {}

// Defined here because unique_ptr can delete State only where its type is complete.
QtCurvePeer::~QtCurvePeer() = default;

void QtCurvePeer::Draw(const std::vector<int>& points, int width, unsigned colour)
{
    m_state->image.fill(Qt::white);
    QPainter p(&m_state->image);
    p.setPen(QPen(QColor(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                         static_cast<int>(colour & 0xFF)),
                  width));
    QVector<QPoint> line;
    line.reserve(static_cast<int>(points.size() / 2));
    // An odd last number is dropped: 5 numbers give 2 points.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        line.push_back(QPoint(points[i], points[i + 1]));
    p.drawPolyline(line.constData(), static_cast<int>(line.size()));
}
