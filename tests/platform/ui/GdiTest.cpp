// System colours, stock objects, handle-level object functions and the little-endian
// bitmap file records.
#include "platform/ui/Gdi.h"

#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GdiTest, SystemColoursAreTheClassicScheme)
{
    // Each pair is checked as a plain colour and as the colour inside the matching system brush,
    // so the two lookups must agree.
    const std::pair<int, COLORREF> cases[] = {
        {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DDKSHADOW, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_BACKGROUND, RGB(0, 128, 128)},     {COLOR_APPWORKSPACE, RGB(128, 128, 128)},
        {COLOR_INFOBK, RGB(255, 255, 225)},       {COLOR_GRAYTEXT, RGB(128, 128, 128)},
    };
    for (const auto& [index, colour] : cases)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(GetSysColor(index), colour);
        LOGBRUSH lb{};
        // GetObject returns the number of bytes it copied, so sizeof(lb) shows that the handle is
        // a brush with a whole record behind it.
        ASSERT_EQ(GetObject(GetSysColorBrush(index), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
        EXPECT_EQ(lb.lbColor, colour);
    }
    // An unknown index gives 0, the same value as the black of COLOR_WINDOWTEXT, so only the null
    // brush below tells the two apart.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(99), 0u);
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST(GdiTest, StockObjectsAndTheirRecords)
{
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    // The same lb is filled again: a call that copied nothing would leave BS_SOLID in it and fail
    // the next check.
    GetObject(GetStockObject(NULL_BRUSH), sizeof(lb), &lb);
    EXPECT_EQ(lb.lbStyle, BS_NULL);
    LOGPEN lp{};
    GetObject(GetStockObject(NULL_PEN), sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnStyle, PS_NULL);
    GetObject(GetStockObject(WHITE_PEN), sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnColor, RGB(255, 255, 255));
    LOGFONT lf{};
    // The 60 bytes are five 4-byte numbers, eight single bytes and a face name of 32: 20 + 8 + 32.
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf), 60);
    EXPECT_STREQ(lf.lfFaceName, "System");
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    EXPECT_LT(lf.lfHeight, 0);
    GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), static_cast<DWORD>(OBJ_PAL));
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));

    // Deleting a stock object does nothing.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    // The stock numbers have a gap at 9, between NULL_PEN at 8 and OEM_FIXED_FONT at 10, so a
    // range check alone would not refuse it.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(STOCK_LAST + 1), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObjectType(nullptr), 0u);
}

TEST(GdiTest, GetObjectCopiesAtMostTheBufferAndTellsTheSizeNeeded)
{
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    EXPECT_EQ(GetObject(font, 0, nullptr), 60);
    LOGFONT lf{};
    // Four bytes hold just lfHeight, so 16 arrives and lfWidth keeps the zero of its initialiser.
    EXPECT_EQ(GetObject(font, 4, &lf), 4);
    EXPECT_EQ(lf.lfHeight, 16);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(GetObject(reinterpret_cast<HGDIOBJ>(0x7777), sizeof(lf), &lf), 0);
    EXPECT_EQ(sizeof(LOGFONT), 60u);
}

TEST(GdiTest, BitmapFileRecordsAreLittleEndianFieldByField)
{
    const BITMAPFILEHEADER file{0x4D42, 0x11223344, 0, 0x0102, 0x36};
    BYTE bytes[kBitmapFileHeaderSize] = {};
    WriteBitmapFileHeader(file, bytes);
    // The fields take 2 + 4 + 2 + 2 + 4 = 14 bytes with no padding, so bfSize starts at byte 2 and
    // its lowest byte, 0x44, comes first.
    const BYTE expected[] = {0x42, 0x4D, 0x44, 0x33, 0x22, 0x11, 0x00,
                             0x00, 0x02, 0x01, 0x36, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    BITMAPFILEHEADER back{};
    ASSERT_TRUE(ReadBitmapFileHeader(bytes, sizeof(bytes), &back));
    EXPECT_EQ(back.bfSize, 0x11223344u);
    EXPECT_EQ(back.bfReserved2, 0x0102);
    EXPECT_EQ(back.bfOffBits, 0x36u);
    EXPECT_FALSE(ReadBitmapFileHeader(bytes, 13, &back));

    // The values exercise byte order and sign: 300 is 0x012C and becomes 2C 01 00 00, -2 becomes
    // FE FF FF FF, and 1800 is 0x0708, stored as 08 07 00 00.
    BITMAPINFOHEADER info{40, 300, -2, 1, 24, BI_RGB, 1800, 3780, -1, 0, 0};
    BYTE infoBytes[kBitmapInfoHeaderSize] = {};
    WriteBitmapInfoHeader(info, infoBytes);
    const BYTE expectedInfo[] = {40,   0,    0,    0,    0x2C, 0x01, 0,    0,    0xFE, 0xFF, 0xFF, 0xFF, 1, 0,
                                 24,   0,    0,    0,    0,    0,    0x08, 0x07, 0,    0,    0xC4, 0x0E, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(infoBytes, expectedInfo, sizeof(expectedInfo)), 0);
    BITMAPINFOHEADER infoBack{};
    ASSERT_TRUE(ReadBitmapInfoHeader(infoBytes, sizeof(infoBytes), &infoBack));
    EXPECT_EQ(infoBack.biHeight, -2);
    EXPECT_EQ(infoBack.biYPelsPerMeter, -1);
    EXPECT_FALSE(ReadBitmapInfoHeader(infoBytes, 39, &infoBack));

    // The 12-byte core header widens to the information header.
    const BYTE core[] = {12, 0, 0, 0, 5, 0, 3, 0, 1, 0, 8, 0};
    // After the 4-byte size the core header has 16-bit fields: width 5, height 3, one plane, 8
    // bits. biSize stays 12, which still tells a caller which layout was read.
    ASSERT_TRUE(ReadBitmapInfoHeader(core, sizeof(core), &infoBack));
    EXPECT_EQ(infoBack.biSize, 12u);
    EXPECT_EQ(infoBack.biWidth, 5);
    EXPECT_EQ(infoBack.biHeight, 3);
    EXPECT_EQ(infoBack.biBitCount, 8);
    // Only the size field differs from the core header above; a claimed 20 bytes is refused.
    const BYTE unknown[] = {20, 0, 0, 0, 5, 0, 3, 0, 1, 0, 8, 0};
    EXPECT_FALSE(ReadBitmapInfoHeader(unknown, sizeof(unknown), &infoBack));
}

TEST(GdiTest, DibRowsArePaddedToFourBytes)
{
    // A row is width times bits, rounded up to a multiple of 32 bits: 33 x 1 gives 33 bits, so 64
    // bits or 8 bytes, and 3 x 24 gives 72 bits, so 96 bits or 12 bytes.
    const std::tuple<LONG, WORD, std::size_t> cases[] = {{1, 1, 4},  {32, 1, 4},  {33, 1, 8}, {5, 4, 4},
                                                         {9, 4, 8},  {3, 8, 4},   {5, 8, 8},  {3, 24, 12},
                                                         {2, 16, 4}, {7, 32, 28}, {0, 8, 0}};
    for (const auto& [width, bits, bytes] : cases)
        EXPECT_EQ(DibRowBytes(width, bits), bytes) << width << " x " << bits;
}
