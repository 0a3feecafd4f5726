/*
 * Draws all pages through one QPainter that stays open on the writer, so the font is set just once
 * and the PDF is complete when the painter ends.
 */
#include "bench/korvo_printing/PdfQtPeer.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

void WriteLinesWithQPdfWriter(const std::string& file, int pages, int lines, int resolution, int fontHeight)
{
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(fontHeight);
    painter.setFont(font);
    // Four spare steps leave room for the top offset; 60 lines at 300 dots per inch give a step of
    // 54.
    const int step = writer.height() / (lines + 4);
    for (int page = 1; page <= pages; ++page)
    {
        // The writer starts on its first page.
        if (page > 1)
            writer.newPage();
        for (int line = 0; line < lines; ++line)
            painter.drawText(150, 100 + line * step + fontHeight,
                             QStringLiteral("Page %1, line %2").arg(page).arg(line + 1));
    }
    painter.end();
}
