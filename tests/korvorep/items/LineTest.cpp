// The line: its stored form (golden bytes, the end points of files before the direction was
// stored), its geometry by end points and direction, its hit test (also at printer scale, where
// 32-bit products overflow), its scaling by end points and its drawing.
#include "korvorep/items/Cara.h"

#include "tests/korvorep/items/ItemBytes.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
// Three colours that differ from one another, so that a test for an exact pixel value tells the
// paper, the gaps and the ink apart.
constexpr COLORREF kPaper = RGB(0, 255, 0);
constexpr COLORREF kGap = RGB(255, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 255);

// The expected bytes of a line: the item base as the given version writes it, two 32-bit words and
// the 16-bit group mode. The caller packs the words, so the tests spell out each bit themselves.
Bytes LineBytes(const BaseRecord& base, DWORD first, DWORD second, unsigned groupMode, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(first).U32(second).U16(groupMode);
    return bytes.Get();
}

// The width is set first, because the rectangle is the end points widened by an inset that depends
// on it. With width 5 the inset is 3, and 10,10 to 110,60 gives 7,7,113,63.
CCara LineFrom(POINT first, POINT second, int width)
{
    CCara line;
    line.m_width = static_cast<BYTE>(width);
    line.SetEndPointsAndDesign(first, second);
    return line;
}

struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture()
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(240, 120, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 240, 120);
        dc.FillSolidRect(&all, kPaper);
    }
    // Puts the old bitmap back before the members are destroyed, as the bitmap goes before the DC.
    ~Picture() { dc.SelectObject(old); }
    int CountInRow(int y, COLORREF colour)
    {
        int count = 0;
        for (int x = 0; x < 240; ++x)
            count += dc.GetPixel(x, y) == colour ? 1 : 0;
        return count;
    }
};
} // namespace

TEST(LineTest, TheStoredFormPacksWidthStyleAndDirectionIntoTheColours)
{
    CCara line = LineFrom(POINT{110, 60}, POINT{10, 10}, 5);
    line.m_lineColour = RGB(1, 2, 3);
    line.m_bkColour = RGB(4, 5, 6);
    line.m_transparent = 0;
    line.m_style = 3;
    line.m_groupMode = 1;
    line.m_wGroup = 4;
    ASSERT_EQ(line.m_direction, 2);
    // The first word is 0x05030201: the colour in the low 24 bits and the width above it. The
    // second is 0x83060504: the background colour, the style 3 from bit 24 and the direction 2 in
    // the top two bits. Being transparent adds bit 31 to the first word, which a width of up to 30
    // never reaches.
    const Bytes golden = LineBytes(BaseRecord{"", 4, 7, 7, 113, 63, 0}, RGB(1, 2, 3) | (5u << 24),
                                   RGB(4, 5, 6) | (3u << 24) | (2u << 30), 1, 323);
    EXPECT_EQ(StoredBytes(line), golden);
    line.m_transparent = 1;
    EXPECT_EQ(StoredBytes(line),
              LineBytes(BaseRecord{"", 4, 7, 7, 113, 63, 0}, RGB(1, 2, 3) | (5u << 24) | 0x80000000u,
                        RGB(4, 5, 6) | (3u << 24) | (2u << 30), 1, 323));

    CCara read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_lineColour, RGB(1, 2, 3));
    EXPECT_EQ(read.m_width, 5);
    EXPECT_EQ(read.m_transparent, 0);
    EXPECT_EQ(read.m_style, 3);
    EXPECT_EQ(read.m_direction, 2);
    EXPECT_EQ(read.m_groupMode, 1);
    POINT a{}, b{};
    read.GetEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(110, 60));
    EXPECT_EQ(CPoint(b), CPoint(10, 10));
    EXPECT_EQ(StoredBytes(read), golden);
}

TEST(LineTest, FilesBeforeTheDirectionHoldTheEndPointsInTheRectangle)
{
    const struct
    {
        int version;
        POINT first;
        POINT second;
        BYTE direction;
    } cases[] = {
        {221, {100, 50}, {20, 80}, 3}, {221, {100, 80}, {20, 50}, 2}, {221, {20, 80}, {100, 50}, 1},
        {221, {20, 50}, {100, 80}, 0}, {207, {100, 50}, {20, 80}, 3}, {221, {40, 10}, {40, 90}, 0},
    };
    // The left and top of the stored rectangle are the first end point, even where they exceed the
    // right and bottom, and the direction follows from comparing the points. From 100,50 to 20,80
    // runs left and down, which is 3. Equal coordinates count as running right or down, so the
    // vertical line gets 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.first.x << "," << c.first.y);
        // Direction bits set in the file are not read before the direction was stored.
        const Bytes bytes = LineBytes(BaseRecord{"", 0, c.first.x, c.first.y, c.second.x, c.second.y, 0},
                                      RGB(0, 0, 0) | (1u << 24), 0xFFFFFFu | (3u << 30), 0, c.version);
        CCara read;
        LoadAtVersion(read, bytes, c.version);
        EXPECT_EQ(read.m_direction, c.direction);
        POINT a{}, b{};
        read.GetEndPoints(a, b);
        EXPECT_EQ(CPoint(a), CPoint(c.first));
        EXPECT_EQ(CPoint(b), CPoint(c.second));
        read.GetDesignEndPoints(a, b);
        EXPECT_EQ(CPoint(a), CPoint(c.first)) << "the design rectangle is rebuilt too";
        // The rectangle is put in order and widened by the inset of 1 that width 1 has: ends at x
        // 100 and 20 give a left side of 19.
        EXPECT_EQ(CRect(*read.GetRect()).left, std::min(c.first.x, c.second.x) - 1);
    }
    // From the version with the direction, the rectangle is kept as stored.
    const Bytes bytes = LineBytes(BaseRecord{"", 0, 19, 49, 101, 81, 0}, 1u << 24, 3u << 30, 0, 222);
    CCara read;
    LoadAtVersion(read, bytes, 222);
    // Taken for end points and widened once more, it would be 18,48,102,82.
    EXPECT_EQ(CRect(*read.GetRect()), CRect(19, 49, 101, 81));
    EXPECT_EQ(read.m_direction, 3);
}

TEST(LineTest, EndPointsDirectionAndWidthKeepTheLineInPlace)
{
    CCara line = LineFrom(POINT{10, 10}, POINT{110, 60}, 5);
    EXPECT_EQ(line.Inset(), 3);
    EXPECT_EQ(line.m_direction, 0);
    EXPECT_EQ(CRect(*line.GetRect()), CRect(7, 7, 113, 63));
    // The end points stay and the rectangle shrinks around them, since the inset goes from 3 to 1.
    line.SetWidth(1);
    EXPECT_EQ(CRect(*line.GetRect()), CRect(9, 9, 111, 61));
    POINT a{}, b{};
    line.GetDesignEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(10, 10));
    EXPECT_EQ(CPoint(b), CPoint(110, 60));
    line.SetWidth(99);
    EXPECT_EQ(line.m_width, 30) << "held to 30";
    line.SetWidth(0);
    EXPECT_EQ(line.m_width, 1);

    const struct
    {
        POINT first;
        POINT second;
        BYTE direction;
    } directions[] = {{{10, 10}, {110, 60}, 0},
                      {{10, 60}, {110, 10}, 1},
                      {{110, 60}, {10, 10}, 2},
                      {{110, 10}, {10, 60}, 3}};
    for (const auto& c : directions)
    {
        const CCara drawn = LineFrom(c.first, c.second, 4);
        EXPECT_EQ(drawn.m_direction, c.direction);
        drawn.GetEndPoints(a, b);
        EXPECT_EQ(CPoint(a), CPoint(c.first)) << "the first end point stays where it was drawn";
        EXPECT_EQ(CPoint(b), CPoint(c.second));
    }
}

TEST(LineTest, ScalingMovesTheEndPointsOfTheDesign)
{
    CCara line = LineFrom(POINT{10, 60}, POINT{110, 10}, 3);
    // The end points are scaled and then widened by the unscaled inset of 2. Scaling the rectangle
    // 8,8,112,62 itself would give 16,12,224,93.
    line.ScaleRect(2.0f, 1.5f);
    POINT a{}, b{};
    line.GetEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(20, 90));
    EXPECT_EQ(CPoint(b), CPoint(220, 15));
    EXPECT_EQ(line.m_direction, 1);
    EXPECT_EQ(CRect(*line.GetRect()), CRect(18, 13, 222, 92)) << "widened by the inset, not scaled with it";
    line.GetDesignEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(10, 60)) << "the design is left";
    // Rescaling makes the result the design.
    line.RescaleDesignRect(0.5f, 1.0f);
    // The factors apply to the design and not to the scaled ends: 10 times 0.5 is 5, whereas the
    // scaled 20 would have given 10.
    line.GetDesignEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(5, 60));
    EXPECT_EQ(CPoint(b), CPoint(55, 10));
}

TEST(LineTest, TheHitTestFollowsTheLineWithinTheInset)
{
    const CCara horizontal = LineFrom(POINT{10, 50}, POINT{110, 50}, 1);
    const CCara slanted = LineFrom(POINT{10, 10}, POINT{110, 60}, 5);
    const CCara backwards = LineFrom(POINT{110, 60}, POINT{10, 10}, 5);
    const CCara steep = LineFrom(POINT{10, 10}, POINT{30, 110}, 1);
    // At printer scale the products of the coordinates pass 32 bits.
    const CCara printed = LineFrom(POINT{0, 0}, POINT{100000, 90000}, 1);
    const struct
    {
        const CCara* line;
        int x;
        int y;
        bool hit;
    } cases[] = {
        {&horizontal, 60, 50, true},    {&horizontal, 60, 51, true},     {&horizontal, 60, 52, false},
        {&horizontal, 9, 50, true},     {&horizontal, 8, 50, false},     {&horizontal, 111, 49, true},
        {&slanted, 60, 35, true},       {&slanted, 60, 38, true},        {&slanted, 60, 39, false},
        {&slanted, 60, 31, false},      {&slanted, 7, 7, true},          {&slanted, 110, 10, false},
        {&backwards, 60, 38, true},     {&backwards, 60, 39, false},     {&steep, 20, 60, true},
        {&steep, 22, 60, false},        {&steep, 19, 60, true},          {&printed, 50000, 45000, true},
        {&printed, 50000, 45001, true}, {&printed, 50000, 45003, false}, {&printed, 90000, 81000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line->HitTest(c.x, c.y) != FALSE, c.hit) << c.x << "," << c.y;
}

TEST(LineTest, ThePenHasTheWidthAtEveryZoomAndFillsGapsUnlessTransparent)
{
    {
        Picture picture;
        CCara line = LineFrom(POINT{20, 40}, POINT{200, 40}, 3);
        line.m_lineColour = kInk;
        line.Draw(&picture.dc, nullptr, 2);
        // The line is 90 pixels long at this zoom; the lower bound leaves room for how the pen
        // ends it.
        EXPECT_GT(picture.CountInRow(20, kInk), 80) << "from (10, 20) to (100, 20) at 1:2";
        EXPECT_EQ(picture.dc.GetPixel(110, 20), kPaper);
        EXPECT_EQ(picture.dc.GetPixel(50, 21), kInk) << "the width is not divided";
        EXPECT_EQ(picture.dc.GetPixel(50, 19), kInk);
        EXPECT_EQ(picture.dc.GetPixel(50, 23), kPaper);
    }
    {
        // A dashed line fills its gaps with the background unless transparent.
        Picture picture;
        CCara line = LineFrom(POINT{10, 30}, POINT{200, 30}, 1);
        line.m_lineColour = kInk;
        line.m_bkColour = kGap;
        line.m_style = PS_DASH;
        line.m_transparent = 0;
        line.Draw(&picture.dc, nullptr, 1);
        EXPECT_GT(picture.CountInRow(30, kInk), 0);
        EXPECT_GT(picture.CountInRow(30, kGap), 0);
        line.m_transparent = 1;
        // Moves the line to row 60, onto fresh paper, as the gaps filled by the first drawing are
        // still in row 30.
        line.MoveBy(0, 30);
        line.Draw(&picture.dc, nullptr, 1);
        EXPECT_GT(picture.CountInRow(60, kInk), 0);
        EXPECT_EQ(picture.CountInRow(60, kGap), 0);
    }
    {
        // A pen never wider than the rectangle's smaller side: 10 here, not 30.
        Picture picture;
        CCara line;
        line.m_width = 30;
        line.m_lineColour = kInk;
        const RECT flat{0, 0, 200, 10};
        line.SetRect(&flat);
        line.Draw(&picture.dc, nullptr, 1);
        EXPECT_EQ(picture.dc.GetPixel(100, 5), kInk);
        // The line runs along y 5. A pen 30 wide would reach about 15 pixels down from there and
        // cover this point.
        EXPECT_EQ(picture.dc.GetPixel(100, 16), kPaper);
    }
    {
        // A stored style that no pen has draws nothing (and throws nothing).
        Picture picture;
        CCara line = LineFrom(POINT{10, 30}, POINT{200, 30}, 1);
        line.m_lineColour = kInk;
        // The largest value that fits the six bits the style has in the file, so a stored line can
        // carry it.
        line.m_style = 63;
        line.Draw(&picture.dc, nullptr, 1);
        EXPECT_EQ(picture.CountInRow(30, kInk), 0);
    }
}
