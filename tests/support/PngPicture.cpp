// PngPicture reads pictures through Qt's image reader; the tests that probe pixels see no Qt.
#include "tests/support/PngPicture.h"

#include <QImage>
#include <QString>

namespace korvo::test
{
// Decodes the whole picture once into a row-by-row array of 0xRRGGBB values, dropping the alpha
// byte, and Pixel then answers from that array; a file that cannot be decoded leaves the size at
// 0, so every probe returns 0.
PngPicture::PngPicture(const std::string& pngPath)
{
    const QImage image = QImage(QString::fromStdString(pngPath)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return;
    m_width = image.width();
    m_height = image.height();
    m_pixels.reserve(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
    {
        for (int x = 0; x < m_width; ++x)
            m_pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
    }
}

std::uint32_t PngPicture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // In a picture 10 wide, (3, 2) is element 23.
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
}
} // namespace korvo::test
