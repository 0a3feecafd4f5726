// Placing a bitmap in a rectangle: narrower bitmaps move their rectangle's left (top) edge,
// wider ones keep it and show their right part or their middle; the vertical alignment only
// when asked for; alignment 0 changes nothing.
#include "korvo/objects/detail/AlignBitmapInRect.h"

#include <gtest/gtest.h>

TEST(AlignBitmapInRectTest, EachAlignmentAndSize)
{
    struct Case
    {
        BOOL vertical;
        int hAlign;
        int vAlign;
        SIZE bitmap;
        RECT rect;
        int sourceX;
        int sourceY;
    };
    const RECT r{10, 20, 40, 60}; // 30 x 40
    const Case cases[] = {
        {TRUE, 0, 0, {20, 20}, {10, 20, 40, 60}, 0, 0},
        {FALSE, 1, 1, {20, 20}, {20, 20, 40, 60}, 0, 0},  // right; no vertical without the flag
        {FALSE, 2, 2, {20, 20}, {15, 20, 40, 60}, 0, 0},  // centred: left + 5
        {FALSE, 2, 0, {21, 20}, {14, 20, 40, 60}, 0, 0},  // half the free 9 is 4
        {FALSE, 2, 0, {40, 20}, {10, 20, 40, 60}, 5, 0},  // 40 wide in 30, centred: source x 5
        {FALSE, 1, 0, {40, 20}, {10, 20, 40, 60}, 10, 0}, // right: the excess
        {TRUE, 0, 1, {20, 10}, {10, 50, 40, 60}, 0, 0},   // bottom
        {TRUE, 0, 2, {20, 10}, {10, 35, 40, 60}, 0, 0},   // middle
        {TRUE, 2, 2, {50, 51}, {10, 20, 40, 60}, 10, 5},  // wider and higher
        {TRUE, 3, 3, {50, 51}, {10, 20, 40, 60}, 0, 0},   // no such alignment: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.hAlign << "/" << c.vAlign << " " << c.bitmap.cx << "x" << c.bitmap.cy);
        RECT rect = r;
        int sourceX = 0;
        int sourceY = 0;
        AlignBitmapInRect(c.vertical, c.hAlign, c.vAlign, rect, c.bitmap, sourceX, sourceY);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
        EXPECT_EQ(sourceX, c.sourceX);
        EXPECT_EQ(sourceY, c.sourceY);
    }
}
