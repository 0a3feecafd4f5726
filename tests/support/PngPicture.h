// Pixel checks of pictures the tests save (a window written to PNG): the picture as the user
// would see it, read back for probes of single pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::test
{
class PngPicture
{
public:
    // Reads a PNG file; an unreadable file gives an empty canvas.
    explicit PngPicture(const std::string& pngPath);

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The colour at (x, y) as 0xRRGGBB; 0 outside the picture.
    std::uint32_t Pixel(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};
} // namespace korvo::test
