// Blits: ternary raster operations, stretching and mirroring, monochrome and colour
// conversions, transparent and masked copies, and device-independent bitmaps from memory.
#include "platform/ui/DC.h"

#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <functional>

using korvo::test::Canvas;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kGreen;
using korvo::test::kRed;
using korvo::test::kWhite;

namespace
{
// A device-independent bitmap block in memory: header, colour table, rows.
struct DibBlock
{
    std::vector<DWORD> storage;
    std::vector<BYTE> bits;
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(storage.data()); }
};

// 24-bit rows of colours given top row first, stored bottom-up (or top-down).
DibBlock Dib24(const std::vector<std::vector<COLORREF>>& rows, bool topDown)
{
    DibBlock dib;
    dib.storage.assign(16, 0);
    BITMAPINFOHEADER& h = dib.Info()->bmiHeader;
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = topDown ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    const std::size_t stride = ((width * 3 + 3) / 4) * 4;
    dib.bits.assign(stride * height, 0);
    for (int r = 0; r < height; ++r)
    {
        const int memoryRow = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; ++x)
        {
            BYTE* p = dib.bits.data() + memoryRow * stride + x * 3;
            p[0] = GetBValue(rows[r][x]);
            p[1] = GetGValue(rows[r][x]);
            p[2] = GetRValue(rows[r][x]);
        }
    }
    return dib;
}
} // namespace

TEST(DCBlitTest, TernaryRasterOperationsCombinePatternSourceAndDestination)
{
    const COLORREF p = RGB(0x99, 0xF0, 0x3C);
    const COLORREF s = RGB(0x5A, 0x0F, 0xC3);
    const COLORREF d = RGB(0xC3, 0x5A, 0x66);
    auto c24 = [](unsigned v) -> COLORREF { return v & 0xFFFFFF; };
    const std::pair<DWORD, std::function<COLORREF(unsigned, unsigned, unsigned)>> ops[] = {
        {SRCCOPY, [&](unsigned, unsigned S, unsigned) { return c24(S); }},
        {SRCPAINT, [&](unsigned, unsigned S, unsigned D) { return c24(S | D); }},
        {SRCAND, [&](unsigned, unsigned S, unsigned D) { return c24(S & D); }},
        {SRCINVERT, [&](unsigned, unsigned S, unsigned D) { return c24(S ^ D); }},
        {SRCERASE, [&](unsigned, unsigned S, unsigned D) { return c24(S & ~D); }},
        {NOTSRCCOPY, [&](unsigned, unsigned S, unsigned) { return c24(~S); }},
        {NOTSRCERASE, [&](unsigned, unsigned S, unsigned D) { return c24(~(S | D)); }},
        {MERGECOPY, [&](unsigned P, unsigned S, unsigned) { return c24(P & S); }},
        {MERGEPAINT, [&](unsigned, unsigned S, unsigned D) { return c24(~S | D); }},
        {PATCOPY, [&](unsigned P, unsigned, unsigned) { return c24(P); }},
        {PATPAINT, [&](unsigned P, unsigned S, unsigned D) { return c24(P | ~S | D); }},
        {PATINVERT, [&](unsigned P, unsigned, unsigned D) { return c24(P ^ D); }},
        {DSTINVERT, [&](unsigned, unsigned, unsigned D) { return c24(~D); }},
        {BLACKNESS, [&](unsigned, unsigned, unsigned) { return c24(0); }},
        {WHITENESS, [&](unsigned, unsigned, unsigned) { return c24(0xFFFFFF); }},
    };
    for (const auto& [rop, expected] : ops)
    {
        SCOPED_TRACE(testing::Message() << std::hex << rop);
        Canvas source(4, 4, s);
        Canvas target(6, 6, d);
        CBrush brush(p);
        target.dc.SelectObject(&brush);
        ASSERT_TRUE(target.dc.BitBlt(1, 1, 3, 3, &source.dc, 0, 0, rop));
        EXPECT_EQ(target.At(2, 2), expected(p, s, d));
        EXPECT_EQ(target.At(0, 0), d);
        EXPECT_EQ(target.At(4, 4), d);
    }
    // Without a source only the source-free operations work.
    Canvas target(4, 4, d);
    EXPECT_FALSE(target.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(target.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(target.At(1, 1), c24(~d));
    EXPECT_TRUE(target.dc.PatBlt(0, 0, 2, 2, DSTINVERT));
    EXPECT_EQ(target.At(1, 1), d);
    EXPECT_FALSE(target.dc.PatBlt(0, 0, 2, 2, SRCCOPY));
}

TEST(DCBlitTest, PatternBlitsUseTheBrushGridAndUndoThemselves)
{
    Canvas c(16, 8, kRed);
    CBrush hatch(HS_VERTICAL, kBlack);
    c.dc.SelectObject(&hatch);
    c.dc.SetBkColor(kWhite);
    ASSERT_TRUE(c.dc.PatBlt(0, 0, 16, 8, PATCOPY));
    EXPECT_EQ(c.Row(3, 0, 15), "#.......#.......");
    const std::vector<BYTE> before = c.Bits();
    c.dc.PatBlt(2, 2, 9, 4, PATINVERT);
    EXPECT_NE(c.Bits(), before);
    c.dc.PatBlt(2, 2, 9, 4, PATINVERT);
    EXPECT_EQ(c.Bits(), before);
}

TEST(DCBlitTest, StretchingAndMirroring)
{
    Canvas source(2, 2);
    source.dc.SetPixel(0, 0, kRed);
    source.dc.SetPixel(1, 0, kGreen);
    source.dc.SetPixel(0, 1, kBlue);
    source.dc.SetPixel(1, 1, kBlack);
    Canvas c(6, 6);
    ASSERT_TRUE(c.dc.StretchBlt(1, 1, 4, 4, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(c.Row(1, 0, 5), ".rrgg.");
    EXPECT_EQ(c.Row(2, 0, 5), ".rrgg.");
    EXPECT_EQ(c.Row(3, 0, 5), ".bb##.");
    EXPECT_EQ(c.Row(5, 0, 5), "......");
    // A negative width mirrors.
    Canvas m(4, 2);
    ASSERT_TRUE(m.dc.StretchBlt(2, 0, -2, 2, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(m.Row(0, 0, 3), "gr..");
    // Shrinking picks pixels.
    Canvas s(1, 1);
    ASSERT_TRUE(s.dc.StretchBlt(0, 0, 1, 1, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_NE(s.At(0, 0), kWhite);
}

TEST(DCBlitTest, BlitsStopAtTheSourceEdgeAndMayOverlapThemselves)
{
    Canvas source(3, 3, kRed);
    Canvas c(6, 6);
    ASSERT_TRUE(c.dc.BitBlt(0, 0, 6, 6, &source.dc, 1, 1, SRCCOPY));
    EXPECT_EQ(c.Row(0, 0, 5), "rr....");
    EXPECT_EQ(c.Row(2, 0, 5), "......");

    // Scrolling a row within one image.
    Canvas row(6, 1);
    row.dc.SetPixel(0, 0, kRed);
    row.dc.SetPixel(1, 0, kGreen);
    row.dc.SetPixel(2, 0, kBlue);
    ASSERT_TRUE(row.dc.BitBlt(1, 0, 4, 1, &row.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(row.Row(0, 0, 5), "rrgb..");
}

TEST(DCBlitTest, MonochromeAndColourConvertTheGdiWay)
{
    // Monochrome to colour: black takes the destination's text colour, white its background.
    const BYTE bits[2] = {0xA5, 0x00}; // 1010 0101
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(8, 1, 1, 1, bits));
    CDC monoDC;
    monoDC.CreateCompatibleDC(nullptr);
    CBitmap* old = monoDC.SelectObject(&mono);
    Canvas c(8, 1);
    c.dc.SetTextColor(kRed);
    c.dc.SetBkColor(kBlue);
    ASSERT_TRUE(c.dc.BitBlt(0, 0, 8, 1, &monoDC, 0, 0, SRCCOPY));
    EXPECT_EQ(c.Row(0, 0, 7), "brbrrbrb");

    // Colour to monochrome: the source's background colour becomes white, all else black.
    Canvas colour(4, 1, kGreen);
    colour.dc.SetPixel(1, 0, kRed);
    colour.dc.SetPixel(3, 0, RGB(0, 254, 0));
    colour.dc.SetBkColor(kGreen);
    ASSERT_TRUE(monoDC.BitBlt(0, 0, 4, 1, &colour.dc, 0, 0, SRCCOPY));
    BYTE out[2] = {};
    mono.GetBitmapBits(2, out);
    EXPECT_EQ(out[0] & 0xF0, 0xA0); // white, black, white, black
    monoDC.SelectObject(old);
}

TEST(DCBlitTest, TransparentBlitLeavesTheKeyColourUnpainted)
{
    const COLORREF key = RGB(255, 0, 255);
    Canvas sprite(4, 2, key);
    sprite.dc.SetPixel(1, 0, kRed);
    sprite.dc.SetPixel(2, 1, kBlue);
    sprite.dc.SetPixel(3, 1, RGB(254, 0, 255)); // near the key, but not it
    Canvas c(6, 4, kGreen);
    c.dc.SetPixel(1, 1, kBlack);
    ASSERT_TRUE(c.dc.TransparentBlt(1, 1, 4, 2, &sprite.dc, 0, 0, 4, 2, key));
    EXPECT_EQ(c.Row(1, 0, 5), "g#rggg");
    EXPECT_EQ(c.At(1, 1), kBlack); // key pixel: the black below shows
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(3, 1), kGreen);
    EXPECT_EQ(c.At(3, 2), kBlue);
    EXPECT_EQ(c.At(4, 2), RGB(254, 0, 255));
    EXPECT_EQ(c.At(0, 0), kGreen);
    // Stretched copies keep the rule.
    Canvas big(8, 4, kGreen);
    ASSERT_TRUE(big.dc.TransparentBlt(0, 0, 8, 4, &sprite.dc, 0, 0, 4, 2, key));
    EXPECT_EQ(big.Row(0, 0, 7), "ggrrgggg");
}

TEST(DCBlitTest, MaskBlitChoosesTheOperationByTheMask)
{
    Canvas source(4, 1, kRed);
    const BYTE maskBits[2] = {0x50, 0x00}; // 0101: white at 1 and 3
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1, maskBits));
    Canvas c(4, 1, kBlue);
    // Copy where the mask is white, keep the destination where it is black.
    ASSERT_TRUE(c.dc.MaskBlt(0, 0, 4, 1, &source.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_EQ(c.Row(0, 0, 3), "brbr");
    CBitmap colour;
    colour.CreateBitmap(4, 1, 1, 32, nullptr);
    EXPECT_FALSE(c.dc.MaskBlt(0, 0, 4, 1, &source.dc, 0, 0, colour, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
}

// Both ways round: the source where the mask is white (the destination kept elsewhere), and the
// destination kept where it is white (the source copied where it is black and beyond the mask,
// as transparent bitmaps are drawn); also with the mask taken from an offset.
TEST(DCBlitTest, MaskBlitEitherWayRoundCopiesWhereTheMaskSaysAndBeyondIt)
{
    Canvas source(6, 2, kRed);
    const BYTE maskBits[2] = {0x50, 0x00}; // 0101: white at 1 and 3; the mask is 4 x 1
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1, maskBits));
    const DWORD keep = 0x00AA0029;
    struct Case
    {
        DWORD rop;
        int maskX;
        const char* row0;
        const char* row1;
    };
    const Case cases[] = {
        {MAKEROP4(SRCCOPY, keep), 0, "brbrbb", "bbbbbb"},
        {MAKEROP4(keep, SRCCOPY), 0, "rbrbrr", "rrrrrr"},
        {MAKEROP4(SRCCOPY, keep), 1, "rbrbbb", "bbbbbb"},
        {MAKEROP4(keep, SRCCOPY), 1, "brbrrr", "rrrrrr"},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << t.rop << " mask at " << t.maskX);
        Canvas c(6, 2, kBlue);
        ASSERT_TRUE(c.dc.MaskBlt(0, 0, 6, 2, &source.dc, 0, 0, mask, t.maskX, 0, t.rop));
        EXPECT_EQ(c.Row(0, 0, 5), t.row0);
        EXPECT_EQ(c.Row(1, 0, 5), t.row1);
    }
}

TEST(DCBlitTest, StretchDibitsCountsSourceRowsInMemoryOrder)
{
    const std::vector<std::vector<COLORREF>> rows = {{kRed, kRed}, {kGreen, kGreen}, {kBlue, kBlue}};
    for (bool topDown : {false, true})
    {
        SCOPED_TRACE(topDown);
        DibBlock dib = Dib24(rows, topDown);
        Canvas c(4, 4);
        // The whole bitmap lands upright.
        EXPECT_EQ(StretchDIBits(c.dc.m_hDC, 0, 0, 2, 3, 0, 0, 2, 3, dib.bits.data(), dib.Info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  3);
        EXPECT_EQ(c.Column(0, 0, 3), "rgb.");
        // One source row at y 0: the bottom row of a bottom-up bitmap, the top of a top-down one.
        Canvas one(2, 1);
        StretchDIBits(one.dc.m_hDC, 0, 0, 2, 1, 0, 0, 2, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(one.At(0, 0), topDown ? kRed : kBlue);
        // Stretched to twice the size.
        Canvas big(4, 6);
        StretchDIBits(big.dc.m_hDC, 0, 0, 4, 6, 0, 0, 2, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(big.Column(3, 0, 5), "rrggbb");
    }
    Canvas c(2, 2);
    DibBlock dib = Dib24(rows, false);
    EXPECT_EQ(StretchDIBits(c.dc.m_hDC, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_PAL_COLORS,
                            SRCCOPY),
              0);
    EXPECT_EQ(
        StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
        0);
}

TEST(DCBlitTest, SetDibitsToDeviceDrawsABandOfRows)
{
    const std::vector<std::vector<COLORREF>> rows = {{kRed}, {kGreen}, {kBlue}, {kBlack}};
    DibBlock dib = Dib24(rows, false); // memory order from the bottom: black, blue, green, red
    Canvas c(1, 4);
    EXPECT_EQ(
        SetDIBitsToDevice(c.dc.m_hDC, 0, 0, 1, 4, 0, 0, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
        4);
    EXPECT_EQ(c.Column(0, 0, 3), "rgb#");
    // A band of the two bottom rows (memory rows 0 and 1) lands at the bottom of the picture.
    Canvas band(1, 4);
    EXPECT_EQ(
        SetDIBitsToDevice(band.dc.m_hDC, 0, 0, 1, 4, 0, 0, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
        2);
    EXPECT_EQ(band.Column(0, 0, 3), "..b#");
}

TEST(DCBlitTest, CreateDibitmapTakesTheContextsFormat)
{
    const std::vector<std::vector<COLORREF>> rows = {{kRed, kWhite}};
    DibBlock dib = Dib24(rows, false);
    Canvas colour(2, 1);
    HBITMAP h = CreateDIBitmap(colour.dc.m_hDC, &dib.Info()->bmiHeader, CBM_INIT, dib.bits.data(), dib.Info(),
                               DIB_RGB_COLORS);
    ASSERT_NE(h, nullptr);
    CBitmap bitmap;
    bitmap.Attach(h);
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, 2);
    Canvas c(2, 1);
    CDC source;
    source.CreateCompatibleDC(nullptr);
    CBitmap* old = source.SelectObject(&bitmap);
    c.dc.BitBlt(0, 0, 2, 1, &source, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Row(0, 0, 1), "r.");
    source.SelectObject(old);

    // A fresh memory context makes monochrome bitmaps.
    HBITMAP m = CreateDIBitmap(source.m_hDC, &dib.Info()->bmiHeader, CBM_INIT, dib.bits.data(), dib.Info(),
                               DIB_RGB_COLORS);
    ASSERT_NE(m, nullptr);
    CBitmap monoBitmap;
    monoBitmap.Attach(m);
    monoBitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(CreateDIBitmap(colour.dc.m_hDC, &dib.Info()->bmiHeader, CBM_INIT, dib.bits.data(), dib.Info(),
                             DIB_PAL_COLORS),
              nullptr);
}
