// Helpers of the resource tests: small bitmap, icon and cursor files made in memory, and
// resource modules compiled from script text into a test's own folder.
#pragma once

#include "platform/base/Path.h"
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/rc/RcParser.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
using Bytes = std::vector<unsigned char>;
// 0xAARRGGBB of a pixel at (x, y), top row 0.
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

inline void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

inline void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A packed bitmap (information header, no colour table) of 24 or 32 bits, bottom-up.
inline Bytes MakePackedDib(int width, int height, int bitCount, const PixelFunction& pixel)
{
    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    const int stride = ((width * bitCount + 31) / 32) * 4;
    for (int row = height - 1; row >= 0; --row)
    {
        int written = 0;
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t p = pixel(x, row);
            out.push_back(static_cast<unsigned char>(p & 0xFF));
            out.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
            out.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
            written += 3;
            if (bitCount == 32)
            {
                out.push_back(static_cast<unsigned char>(p >> 24));
                ++written;
            }
        }
        for (; written < stride; ++written)
            out.push_back(0);
    }
    return out;
}

// A bitmap file: the 14-byte file header and the packed bitmap.
inline Bytes MakeBitmapFile(int width, int height, const PixelFunction& pixel)
{
    const Bytes dib = MakePackedDib(width, height, 24, pixel);
    Bytes out = {'B', 'M'};
    Put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(out, 0);
    Put32(out, 14 + 40);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// An icon (kind 1) or cursor (kind 2) file with one 32-bit image per size; the mask marks
// the pixels `transparent` names, by default every pixel whose alpha is 0.
inline Bytes MakeIconFile(unsigned kind, const std::vector<int>& sizes, const PixelFunction& pixel,
                          int hotX = 0, int hotY = 0, std::function<bool(int x, int y)> transparent = nullptr)
{
    if (!transparent)
        transparent = [&pixel](int x, int y) { return (pixel(x, y) >> 24) == 0; };
    std::vector<Bytes> images;
    for (int size : sizes)
    {
        Bytes image;
        Put32(image, 40);
        Put32(image, static_cast<std::uint32_t>(size));
        Put32(image, static_cast<std::uint32_t>(size * 2));
        Put16(image, 1);
        Put16(image, 32);
        for (int i = 0; i < 6; ++i)
            Put32(image, 0);
        for (int row = size - 1; row >= 0; --row)
        {
            for (int x = 0; x < size; ++x)
                Put32(image, pixel(x, row));
        }
        const int maskStride = ((size + 31) / 32) * 4;
        for (int row = size - 1; row >= 0; --row)
        {
            Bytes line(static_cast<std::size_t>(maskStride), 0);
            for (int x = 0; x < size; ++x)
            {
                if (transparent(x, row))
                    line[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
            image.insert(image.end(), line.begin(), line.end());
        }
        images.push_back(std::move(image));
    }
    Bytes out;
    Put16(out, 0);
    Put16(out, kind);
    Put16(out, static_cast<unsigned>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        out.push_back(static_cast<unsigned char>(sizes[i] & 0xFF));
        out.push_back(static_cast<unsigned char>(sizes[i] & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, kind == 2 ? static_cast<unsigned>(hotX) : 1);
        Put16(out, kind == 2 ? static_cast<unsigned>(hotY) : 32);
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Compiles `script` as <folder>/<name>.rc (headers from the source tree) into
// <folder>/<name>.res and returns the resource file's host path.
inline std::string CompileModule(const std::string& folder, const std::string& name,
                                 const std::string& script)
{
    const std::string rc = folder + "/" + name + ".rc";
    WriteText(rc, script);
    const RcCompilation result = CompileResourceScript(rc, {KORVO_SOURCE_DIR});
    const std::string res = folder + "/" + name + ".res";
    WriteBytes(res, WriteResourceFile(result.entries));
    return res;
}

// The system's form of a host path.
inline CString SystemForm(const std::string& hostPath)
{
    return *PosixToWin(hostPath);
}
} // namespace korvo::test
