// The alignment the three layout editors share.
#include "korvo/util/Alignment.h"

#include <gtest/gtest.h>

#include <array>

TEST(AlignmentTest, EachLineMovesTheItemOntoTheFramesLine)
{
    // A frame of odd width and height and an item of odd size, partly at negative coordinates:
    // the centres halve each width toward zero, the frame's and the item's apart.
    const RECT frame{-11, 4, 20, 37}; // 31 wide, 33 high
    const RECT item{3, -6, 10, 3};    // 7 wide, 9 high
    struct Case
    {
        AlignLine line;
        LONG dx, dy;
    };
    const Case cases[] = {
        {AlignLine::Left, -14, 0},      {AlignLine::Right, 10, 0},      {AlignLine::Top, 0, 10},
        {AlignLine::Bottom, 0, 34},     {AlignLine::HorzCentre, -2, 0}, // -11 + 15 - 3 - 3
        {AlignLine::VertCentre, 0, 22},                                 // 4 + 16 - 4 + 6
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(static_cast<int>(k.line));
        const SIZE d = AlignmentOffset(k.line, frame, item);
        EXPECT_EQ(d.cx, k.dx);
        EXPECT_EQ(d.cy, k.dy);
    }
    // An item already on the line stays.
    EXPECT_EQ(AlignmentOffset(AlignLine::Left, frame, RECT{-11, 0, 5, 5}).cx, 0);
}

TEST(AlignmentTest, AnEditorsCommandNamesItsLineByItsPlaceInTheList)
{
    const std::array<UINT, 6> commands{701, 702, 703, 704, 706, 705};
    EXPECT_EQ(AlignLineOfCommand(701, commands), AlignLine::Left);
    EXPECT_EQ(AlignLineOfCommand(704, commands), AlignLine::Bottom);
    EXPECT_EQ(AlignLineOfCommand(706, commands), AlignLine::HorzCentre);
    EXPECT_EQ(AlignLineOfCommand(705, commands), AlignLine::VertCentre);
    EXPECT_EQ(AlignLineOfCommand(700, commands), std::nullopt);
}
