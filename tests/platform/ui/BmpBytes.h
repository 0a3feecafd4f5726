// Bitmap file bytes built by hand for the tests, little-endian field by field, so that the
// readers are checked against bytes they did not write themselves.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <vector>

namespace korvo::test
{
// Writes only the low 16 bits, low byte first, so 0x1234 becomes 34 12.
inline void Put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
// Drops anything above 32 bits, so a negative number converted to unsigned long still comes out as
// 32-bit two's complement: -2 gives FE FF FF FF.
inline void Put32(std::vector<unsigned char>& out, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A bitmap file of 1, 4, 8 or 24 bits per pixel. pixel(x, y) (y from the top) gives a palette
// index, or the colour itself for 24 bits.
inline std::vector<unsigned char> BmpFile(int width, int height, int bpp, bool topDown,
                                          const std::vector<COLORREF>& palette,
                                          const std::function<unsigned long(int x, int y)>& pixel)
{
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits need 72 bits, and (72 + 31) /
    // 32 * 4 gives 12 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    const std::size_t tableBytes = bpp <= 8 ? palette.size() * 4 : 0;
    // The pixels follow the two headers and the colour table; with two palette entries they start
    // at byte 62.
    const std::size_t offset = 14 + 40 + tableBytes;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * height);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<unsigned long>(width));
    // A negative height tells readers that the first stored row is the top one, so it must agree
    // with the row order below.
    Put32(out, static_cast<unsigned long>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bpp));
    Put32(out, 0); // BI_RGB
    Put32(out, stride * height);
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, bpp <= 8 ? palette.size() : 0);
    Put32(out, 0);
    if (bpp <= 8)
    {
        // Table entries are stored blue, green, red and a zero byte, the reverse of COLORREF's
        // order.
        for (COLORREF c : palette)
        {
            out.push_back(GetBValue(c));
            out.push_back(GetGValue(c));
            out.push_back(GetRValue(c));
            out.push_back(0);
        }
    }
    for (int row = 0; row < height; ++row)
    {
        const int y = topDown ? row : height - 1 - row;
        // Starting from zero lets the 1 and 4 bit cases OR their pixels in, and leaves the padding
        // zero.
        std::vector<unsigned char> line(stride, 0);
        for (int x = 0; x < width; ++x)
        {
            const unsigned long v = pixel(x, y);
            switch (bpp)
            {
            case 1:
                // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, bit 5.
                line[x / 8] |= static_cast<unsigned char>((v & 1) << (7 - x % 8));
                break;
            case 4:
                line[x / 2] |= static_cast<unsigned char>((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                line[x] = static_cast<unsigned char>(v);
                break;
            case 24:
                line[x * 3] = GetBValue(v);
                line[x * 3 + 1] = GetGValue(v);
                line[x * 3 + 2] = GetRValue(v);
                break;
            default:
                break;
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}
} // namespace korvo::test
