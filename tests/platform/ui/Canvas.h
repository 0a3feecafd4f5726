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
        const COLORREF bk = dc.GetBkColor();
        dc.FillSolidRect(0, 0, width, height, fill);
        dc.SetBkColor(bk);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }

    // One character per pixel: '.' white, '#' black, 'r' 'g' 'b' pure colours, '?' others.
    std::string Row(int y, int x0, int x1) const
    {
        std::string out;
        for (int x = x0; x <= x1; ++x)
            out += Symbol(At(x, y));
        return out;
    }
    std::string Column(int x, int y0, int y1) const
    {
        std::string out;
        for (int y = y0; y <= y1; ++y)
            out += Symbol(At(x, y));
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
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                if (At(x, y) != background)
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
