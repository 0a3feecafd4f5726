// PngPixels.
#include "tests/support/PngPixels.h"

#include <QImage>

namespace korvo::test
{
// Copies a decoded picture into a row-by-row array with the top byte masked off, which Pixel reads
// after checking bounds; when decoding fails the size stays 0 by 0 and every probe gives 0.
PngPixels::PngPixels(const std::string& path)
{
    const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return;
    m_width = image.width();
    m_height = image.height();
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_pixels[static_cast<std::size_t>(y) * m_width + x] = image.pixel(x, y) & 0xFFFFFFu;
}

std::uint32_t PngPixels::Pixel(int x, int y) const
{
    // Checked first because x equal to the width would otherwise read the next row.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}
} // namespace korvo::test
