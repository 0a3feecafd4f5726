// Rectangle arithmetic: edges, empty results and the cases the window code relies on.
#include "platform/base/Rect.h"

#include <gtest/gtest.h>

// Checks rectangle and point arithmetic against coordinates worked out by hand. The left and top
// edges belong to a rectangle and the right and bottom ones do not, and the tables of the later
// tests build on that rule.
TEST(RectTest, EdgesAreHalfOpen)
{
    const CRect r(10, 20, 30, 40);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(10, 40)));
    EXPECT_TRUE(CRect(0, 0, 0, 5).IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 1, 1).IsRectEmpty());
}

TEST(RectTest, IntersectionUnionAndSubtraction)
{
    // A subtraction has to leave a rectangle, so it cuts only where b spans a completely in one
    // direction. In the third row b covers columns 0 to 4 at full height and leaves {4, 0, 10,
    // 10}; in the first it covers a corner and a stays whole.
    const struct
    {
        RECT a, b;
        BOOL intersects;
        RECT intersection, unionRect, difference;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {0, 0, 4, 10}, TRUE, {0, 0, 4, 10}, {0, 0, 10, 10}, {4, 0, 10, 10}},
        {{0, 0, 10, 10}, {0, 6, 10, 12}, TRUE, {0, 6, 10, 10}, {0, 0, 10, 12}, {0, 0, 10, 6}},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom);
        CRect out;
        EXPECT_EQ(out.IntersectRect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(out, CRect(c.intersection));
        out.UnionRect(&c.a, &c.b);
        EXPECT_EQ(out, CRect(c.unionRect));
        out.SubtractRect(&c.a, &c.b);
        EXPECT_EQ(out, CRect(c.difference));
    }
}

TEST(RectTest, CornersAliasTheFields)
{
    CRect r(1, 2, 3, 4);
    r.TopLeft() = CPoint(-1, -2);
    // Changes the rectangle through the returned reference: (3, 4) moves to (13, 14). The centre
    // is then (-1 + 13) / 2 = 6 and (-2 + 14) / 2 = 6.
    r.BottomRight().Offset(10, 10);
    EXPECT_EQ(r, CRect(-1, -2, 13, 14));
    EXPECT_EQ(r.CenterPoint(), CPoint(6, 6));
    r.NormalizeRect();
    CRect flipped(5, 5, 1, 1);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(1, 1, 5, 5));
    EXPECT_EQ(CPoint(5, 7) - CPoint(2, 3), CSize(3, 4));
    EXPECT_EQ(CRect(0, 0, 2, 2) + CPoint(3, 4), CRect(3, 4, 5, 6));
}
