// The pixels of a PNG file for probes in test programs that have a drawing canvas of their own
// (so the support Canvas's name is taken there): 0xRRGGBB per pixel, 0 outside the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::test
{
class PngPixels
{
public:
    explicit PngPixels(const std::string& path);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t Pixel(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};
} // namespace korvo::test
