// Qt's own drawing of the page's texts and lines.
#include "bench/korvorep_draw/QtPeer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

// Paints coloured text cells and then lines with QPainter into an in-memory image that the
// constructor sizes, so Draw must run before Pixel reads anything meaningful back.
struct QtPagePeer::Impl
{
    QImage image;
    QFont font;
};

QtPagePeer::QtPagePeer(int width, int height, int fontPixels) : m_impl(std::make_unique<Impl>())
{
    m_impl->image = QImage(width, height, QImage::Format_RGB32);
    m_impl->font = QFont(QStringLiteral("DejaVu Sans"));
    m_impl->font.setPixelSize(fontPixels);
}

QtPagePeer::~QtPagePeer() = default;

void QtPagePeer::Draw(const std::vector<PeerText>& texts, const std::vector<PeerLine>& lines)
{
    m_impl->image.fill(Qt::white);
    QPainter painter(&m_impl->image);
    painter.setFont(m_impl->font);
    for (const PeerText& text : texts)
    {
        // QRect takes a width and a height, so right and bottom are exclusive: left 10 and right
        // 110 give a cell 100 pixels wide.
        const QRect cell(text.left, text.top, text.right - text.left, text.bottom - text.top);
        painter.fillRect(cell, QColor::fromRgb(text.background));
        painter.setPen(QColor::fromRgb(text.colour));
        const int flags = text.wrap ? Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap
                                    : Qt::AlignCenter | Qt::TextSingleLine;
        painter.drawText(cell, flags, QString::fromStdString(text.text));
    }
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    for (const PeerLine& line : lines)
    {
        // The remainder keeps a style above 4 inside the table: 7 picks index 2, the dotted line.
        painter.setPen(QPen(QColor::fromRgb(line.colour), line.width, styles[line.style % 5]));
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
}

unsigned QtPagePeer::Pixel(int x, int y) const
{
    // Format_RGB32 keeps 0xFF in the top byte; the mask drops it so that the result compares
    // directly with a 0xRRGGBB colour.
    return m_impl->image.pixel(x, y) & 0xFFFFFFu;
}
