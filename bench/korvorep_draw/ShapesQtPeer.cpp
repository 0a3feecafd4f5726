// Qt's own drawing of the printed shapes page.
#include "bench/korvorep_draw/ShapesQtPeer.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

// Draws the shapes page with QPainter straight into a PDF file. The constructor fixes the
// resolution, page size and margins and starts the painter; each DrawPage call adds one page of
// frames, then fills, then pictures; the destructor ends the painter, which completes the file.
// One painter serves all pages, so its pen, brush and opacity carry over from one page to the
// next.
struct QtPdfShapesPeer::State
{
    // Declared before the painter so that it is destroyed after it; the painter must not outlive
    // the device it paints on.
    QPdfWriter writer;
    QPainter painter;
    bool first = true;
    explicit State(const std::string& path) : writer(QString::fromStdString(path)) {}
};

QtPdfShapesPeer::QtPdfShapesPeer(const std::string& pdfPath, int dpi)
    : m_state(std::make_unique<State>(pdfPath))
{
    // The layout has to be set before the painter begins, since beginning opens the first page.
    // Zero margins put the origin at the corner of the sheet.
    m_state->writer.setResolution(dpi);
    m_state->writer.setPageSize(QPageSize(QPageSize::A4));
    m_state->writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    m_state->painter.begin(&m_state->writer);
}

QtPdfShapesPeer::~QtPdfShapesPeer()
{
    m_state->painter.end();
}

namespace
{
QColor Colour(unsigned rgb)
{
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}
} // namespace

void QtPdfShapesPeer::DrawPage(const std::vector<PeerFrame>& frames, const std::vector<PeerFill>& fills,
                               const std::vector<PeerPicture>& pictures)
{
    QPainter& p = m_state->painter;
    // The writer already has its first page, so a new one is asked for only from the second call
    // on.
    if (!m_state->first)
        m_state->writer.newPage();
    m_state->first = false;
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // Without this, the brush of the previous page's last fill would fill the frames.
    p.setBrush(Qt::NoBrush);
    for (const PeerFrame& f : frames)
    {
        QPen pen(Colour(f.colour), f.width, styles[f.style % 5]);
        p.setPen(pen);
        // Moves the outline inwards by half the pen so that a wide frame stays within its
        // rectangle. Left 40, right 260 and width 5 give edges at 42 and 257; the 1 is taken off
        // because right and bottom are exclusive.
        const int inset = f.width / 2;
        p.drawRect(
            QRect(QPoint(f.left + inset, f.top + inset), QPoint(f.right - 1 - inset, f.bottom - 1 - inset)));
    }
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    for (const PeerFill& f : fills)
    {
        p.setPen(QPen(Colour(f.colour), 0));
        p.setBrush(f.hatch == 255 ? QBrush(Colour(f.colour))
                                  : QBrush(Colour(f.colour), hatches[f.hatch % 6]));
        p.setOpacity(f.masked ? 0.5 : 1.0);
        const QRect r(QPoint(f.left, f.top), QPoint(f.right - 1, f.bottom - 1));
        // The corner radii are a tenth of each side: 22 and 9 for a rectangle of 220 x 90.
        if (f.rounded)
            p.drawRoundedRect(r, (f.right - f.left) / 10.0, (f.bottom - f.top) / 10.0);
        else
            p.drawRect(r);
    }
    // A masked last fill would otherwise leave the pictures half transparent.
    p.setOpacity(1.0);
    for (const PeerPicture& picture : pictures)
    {
        // Loaded anew for each page, so reading the file is part of the time measured.
        const QImage image(QString::fromStdString(picture.file));
        p.drawImage(QRect(QPoint(picture.left, picture.top), QPoint(picture.right - 1, picture.bottom - 1)),
                    image);
    }
}
