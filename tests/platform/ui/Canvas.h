// A memory device context over a colour bitmap for drawing tests, and pixel probes that
// turn rows of pixels into short strings, so that an expectation shows the pixels it wants.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace korvo::test
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Canvas
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* original = nullptr;
    int width;
    int height;

    Canvas(int w, int h, COLORREF fill = kWhite) : width(w), height(h)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, nullptr));
        original = dc.SelectObject(&bitmap);
        EXPECT_NE(original, nullptr);
        Clear(fill);
    }
    ~Canvas()
    {
        if (original)
            dc.SelectObject(original);
    }
    void Clear(COLORREF fill)
    {
        std::vector<BYTE> bits(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < bits.size(); i += 4)
        {
            bits[i] = GetBValue(fill);
            bits[i + 1] = GetGValue(fill);
            bits[i + 2] = GetRValue(fill);
        }
        bitmap.SetBitmapBits(static_cast<DWORD>(bits.size()), bits.data());
    }
    // The pixel at bitmap position (x, y), whatever the mapping and clip of dc;
    // CLR_INVALID outside the bitmap.
    COLORREF At(int x, int y) const { return At(Bits(), x, y); }
    COLORREF At(const std::vector<BYTE>& bits, int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return CLR_INVALID;
        const BYTE* p = bits.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }

    // One character per pixel: '.' white, '#' black, 'r' 'g' 'b' pure colours, '?' others.
    std::string Row(int y, int x0, int x1) const
    {
        const std::vector<BYTE> bits = Bits();
        std::string out;
        for (int x = x0; x <= x1; ++x)
            out += Symbol(At(bits, x, y));
        return out;
    }
    std::string Column(int x, int y0, int y1) const
    {
        const std::vector<BYTE> bits = Bits();
        std::string out;
        for (int y = y0; y <= y1; ++y)
            out += Symbol(At(bits, x, y));
        return out;
    }
    static char Symbol(COLORREF c)
    {
        switch (c)
        {
        case kWhite:
            return '.';
        case kBlack:
            return '#';
        case kRed:
            return 'r';
        case kGreen:
            return 'g';
        case kBlue:
            return 'b';
        default:
            return '?';
        }
    }
    // The bounding box of every pixel that is not the colour background.
    RECT Ink(COLORREF background = kWhite) const
    {
        const std::vector<BYTE> bits = Bits();
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                if (At(bits, x, y) != background)
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
    bool HasInk(COLORREF background = kWhite) const { return Ink(background).right >= 0; }
    // Every pixel, for comparing whole images.
    std::vector<BYTE> Bits() const
    {
        BITMAP bm{};
        bitmap.GetBitmap(&bm);
        std::vector<BYTE> bits(static_cast<std::size_t>(bm.bmWidthBytes) * bm.bmHeight);
        bitmap.GetBitmapBits(static_cast<DWORD>(bits.size()), bits.data());
        return bits;
    }
};
} // namespace korvo::test
