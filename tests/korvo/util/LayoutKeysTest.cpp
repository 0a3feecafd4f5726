// The movement keys the three layout editors share.
#include "korvo/util/LayoutKeys.h"

#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

// Feeds plain key codes, rectangles and points to the three functions behind keyboard movement, so
// no window is needed. One decides whether a key moves at all, one gives the offset for a
// selection in design units, and one gives the new pointer position in the client area. The offset
// is relative, while the pointer position is absolute.
TEST(LayoutKeysTest, OnlyTheArrowsAndPagingKeysMove)
{
    // Every code from 0 to 255 is tried, so a key wrongly added to the set fails as surely as a
    // missing one.
    for (UINT key = 0; key < 0x100; ++key)
    {
        const bool movement = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
                              key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
        EXPECT_EQ(IsLayoutMovementKey(key), movement) << key;
    }
}

TEST(LayoutKeysTest, ASelectionStepsOneUnitWithinTheVisibleArea)
{
    // The visible area is in design units: the page editor at zoom 2 shows a 400 x 300 client
    // scrolled to (100, 60) as (50, 30)-(250, 180); the report editor at zoom 3 the same client
    // scrolled to (10, 20) as (30, 60)-(1230, 960); the item editor, whose items sit 20 pixels in,
    // the client (0, 0)-(400, 300) as (-20, -20)-(380, 280).
    struct Case
    {
        const char* what;
        RECT visible;
        RECT selection;
        UINT key;
        LONG dx, dy;
    };
    const RECT page{50, 30, 250, 180};
    const RECT report{30, 60, 1230, 960};
    const RECT item{-20, -20, 380, 280};
    // The edges are not treated alike. Left and up stop on the near edge, but right and down may
    // go one unit past the far edge: a right edge at 250 still steps to 251, and one at 251 stays.
    // End follows the same rule, 250 - 120 + 1 = 131, and so does page down, 180 - 110 + 1 = 71. A
    // selection wider than the view gets a negative End step, 250 - 400 + 1 = -149.
    const Case cases[] = {
        {"inside, left", page, {100, 100, 120, 110}, VK_LEFT, -1, 0},
        {"on the left edge", page, {50, 100, 70, 110}, VK_LEFT, 0, 0},
        {"right edge one out", page, {230, 100, 251, 110}, VK_RIGHT, 0, 0},
        {"on the right edge", page, {230, 100, 250, 110}, VK_RIGHT, 1, 0},
        {"on the top edge", page, {100, 30, 120, 40}, VK_UP, 0, 0},
        {"one below the top", page, {100, 31, 120, 40}, VK_UP, 0, -1},
        {"on the bottom edge", page, {100, 170, 120, 180}, VK_DOWN, 0, 1},
        {"bottom edge one out", page, {100, 171, 120, 181}, VK_DOWN, 0, 0},
        {"home", page, {100, 100, 120, 110}, VK_HOME, -50, 0},
        {"end", page, {100, 100, 120, 110}, VK_END, 131, 0},
        {"page up", page, {100, 100, 120, 110}, VK_PRIOR, 0, -70},
        {"page down", page, {100, 100, 120, 110}, VK_NEXT, 0, 71},
        {"zoomed out, right", report, {1200, 100, 1231, 110}, VK_RIGHT, 0, 0},
        {"zoomed out, a unit is a unit", report, {1200, 100, 1230, 110}, VK_RIGHT, 1, 0},
        {"zoomed out, end", report, {0, 100, 30, 110}, VK_END, 1201, 0},
        {"item origin, left", item, {-19, 0, 10, 10}, VK_LEFT, -1, 0},
        {"item origin, left edge", item, {-20, 0, 10, 10}, VK_LEFT, 0, 0},
        {"item origin, home", item, {5, 0, 10, 10}, VK_HOME, -25, 0},
        {"item origin, page down", item, {0, 0, 10, 10}, VK_NEXT, 0, 271},
        {"selection wider than the view", page, {0, 100, 400, 110}, VK_END, -149, 0},
        {"not a movement key", page, {100, 100, 120, 110}, VK_TAB, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SIZE d = NudgeStep(c.key, c.selection, c.visible);
        EXPECT_EQ(d.cx, c.dx);
        EXPECT_EQ(d.cy, c.dy);
    }
}

TEST(LayoutKeysTest, ThePointerStaysInsideTheClientArea)
{
    struct Case
    {
        const char* what;
        POINT from;
        SIZE client;
        UINT key;
        LONG x, y;
    };
    // The last position is one less than the size, 99 and 49 here. The key acts first and the
    // result is then brought inside: -5 steps right to -4 and ends at 0, where limiting first
    // would give 1. With an empty client area the lower limit wins, giving 0 and not -1.
    const Case cases[] = {
        {"left", {10, 10}, {100, 50}, VK_LEFT, 9, 10},
        {"left at the edge", {0, 10}, {100, 50}, VK_LEFT, 0, 10},
        {"right at the edge", {99, 10}, {100, 50}, VK_RIGHT, 99, 10},
        {"up at the edge", {10, 0}, {100, 50}, VK_UP, 10, 0},
        {"down", {10, 48}, {100, 50}, VK_DOWN, 10, 49},
        {"down at the edge", {10, 49}, {100, 50}, VK_DOWN, 10, 49},
        {"home", {10, 10}, {100, 50}, VK_HOME, 0, 10},
        {"end", {10, 10}, {100, 50}, VK_END, 99, 10},
        {"page up", {10, 10}, {100, 50}, VK_PRIOR, 10, 0},
        {"page down", {10, 10}, {100, 50}, VK_NEXT, 10, 49},
        {"outside, brought in", {-5, 80}, {100, 50}, VK_RIGHT, 0, 49},
        {"another key only brings it in", {150, 20}, {100, 50}, VK_DELETE, 99, 20},
        {"no client area", {3, 4}, {0, 0}, VK_RIGHT, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const POINT p = PointerAfterKey(c.key, c.from, c.client);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}
