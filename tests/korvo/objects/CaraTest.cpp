// The line object: its stored form and the end points of old files, drawing with the width
// held to the rectangle and dashed gaps opaque or left, the hit test and the layout of its
// end points.
#include "korvo/objects/Cara.h"

#include "korvo/util/FileVersions.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace korvo::test;

namespace
{
// The tests set a line by its end points or its rectangle and read back what it derives from them.
// The end points have no fields of their own: they follow from m_rect, from a margin of half the
// width plus one, and from a direction in the top two bits of m_nStyle. The low seven bits of
// m_nWidth are the width and its top bit leaves dashed gaps transparent. Since SetLineEnds builds
// the margin into the rectangle, the width has to be set before it.
void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}
} // namespace

TEST(CaraTest, TheNewLineAndItsClass)
{
    CCara line;
    EXPECT_EQ(line.GetTypeId(), 2007);
    EXPECT_STREQ(line.GetRuntimeClass()->m_lpszClassName, "CCara");
    EXPECT_EQ(line.GetRuntimeClass()->m_wSchema, 0u);
    // 0x81 is width 1 with the top bit set, so a new line leaves its gaps transparent.
    EXPECT_EQ(line.m_nWidth, 0x81);
    EXPECT_EQ(line.m_nStyle, 0);
    EXPECT_EQ(line.m_crBackground, 0xFFFFFFu);
    EXPECT_TRUE(line.IsLine());
    EXPECT_FALSE(line.IsDynamic());
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CCara")->CreateObject());
    EXPECT_NE(dynamic_cast<CCara*>(made.get()), nullptr);
}

TEST(CaraTest, EndPointsSetAndTakenBack)
{
    struct Case
    {
        POINT start;
        POINT end;
        int direction;
    };
    // Directions 0 and 1 run to the right, down and up; 2 and 3 are the same two lines with their
    // ends swapped. Where a coordinate is equal the lower number wins: a level line to the right
    // is 0, an upright one going up is 1.
    const Case cases[] = {
        {{10, 10}, {40, 30}, 0}, {{10, 30}, {40, 10}, 1}, {{40, 30}, {10, 10}, 2},
        {{40, 10}, {10, 30}, 3}, {{10, 20}, {40, 20}, 0}, {{10, 30}, {10, 10}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        CCara line;
        line.m_nWidth = 5; // margin 3
        line.SetLineEnds(CPoint(c.start), CPoint(c.end));
        EXPECT_EQ(line.GetDirection(), c.direction);
        // For the first case the margin of 3 turns (10, 10) to (40, 30) into the rectangle 7, 7,
        // 43, 33. GetLineEnds has to take the same margin off again.
        ExpectRect(line.m_rect, std::min(c.start.x, c.end.x) - 3, std::min(c.start.y, c.end.y) - 3,
                   std::max(c.start.x, c.end.x) + 3, std::max(c.start.y, c.end.y) + 3);
        EXPECT_EQ(line.m_rcDesign.left, line.m_rect.left);
        EXPECT_EQ(line.m_rcDesign.bottom, line.m_rect.bottom);
        CPoint start;
        CPoint end;
        line.GetLineEnds(start, end);
        EXPECT_EQ(start.x, c.start.x);
        EXPECT_EQ(start.y, c.start.y);
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
    }
}

TEST(CaraTest, StoredFormAndTheEndPointsOfOldFiles)
{
    CCara line;
    line.m_crLine = RGB(1, 2, 3);
    line.m_crBackground = RGB(4, 5, 6);
    line.m_nWidth = 0x05;
    line.m_nStyle = 0xC2;
    ArchiveBytes golden;
    // Each colour shares a DWORD with one byte of settings in its top byte: width 0x05 over RGB(1,
    // 2, 3) gives 0x05030201, and style 0xC2 over RGB(4, 5, 6) gives 0xC2060504.
    DefaultBase(golden).U32(0x05030201).U32(0xC2060504);
    EXPECT_EQ(StoredBytes(line), golden.Get());

    ArchiveBytes stored;
    // Every settings bit but one is set here to show where the fields divide. Width byte 0xFF
    // reads as 127 plus the transparent bit; style byte 0x7F splits into pen style 0x3F and
    // direction 1.
    DefaultBase(stored).U32(0xFF123456).U32(0x7FABCDEF);
    CCara read;
    LoadBytes(read, stored.Get());
    EXPECT_EQ(read.m_crLine, 0x123456u);
    EXPECT_EQ(read.GetLineWidth(), 127);
    EXPECT_EQ(read.m_crBackground, 0xABCDEFu);
    EXPECT_EQ(read.GetPenStyle(), 0x3F);
    EXPECT_EQ(read.GetDirection(), 1);
    EXPECT_EQ(StoredBytes(read), stored.Get()); // a newer file's rectangle is read as stored
    CCara copy;
    copy.CopyFrom(&read);
    EXPECT_EQ(StoredBytes(copy), stored.Get());
    std::unique_ptr<CKisRect> clone(read.Clone());
    EXPECT_EQ(StoredBytes(*static_cast<CCara*>(clone.get())), stored.Get());

    {
        // Version 221: the screen rectangle runs from the start (50, 10) to the end (10, 40).
        CProjectFileVersionScope version(221);
        ArchiveBytes old;
        old.U16(50).U16(10).U16(10).U16(40).Str("").U16(50).U16(10).U16(10).U16(40).U8(3);
        // The style byte carries no direction in this record. It comes from the order of the
        // corners: the start lies right of and above the end, hence 3. The corners are then sorted
        // and grown by the margin, so 10 to 50 becomes 8 to 52 and 10 to 40 becomes 8 to 42.
        old.U32(0x03000000).U32(0x00FFFFFF); // width 3, margin 2
        CCara oldLine;
        LoadBytes(oldLine, old.Get());
        EXPECT_EQ(oldLine.GetDirection(), 3);
        ExpectRect(oldLine.m_rect, 8, 8, 52, 42);
        EXPECT_EQ(oldLine.m_rcDesign.left, 8);
        EXPECT_EQ(oldLine.m_rcDesign.bottom, 42);
    }

    ArchiveBytes cut;
    // The second DWORD is cut after two bytes, and the load has to report this as an archive
    // error.
    DefaultBase(cut).U32(0x81000000).U16(0);
    CCara broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);
}

TEST(CaraTest, WidthHeldToTheRectangleAndDashedGaps)
{
    ObjectApplication application;
    {
        // Width 30 in a rectangle 10 pixels high is drawn 10 wide.
        Canvas canvas(60, 20, kGreen);
        CCara line;
        line.m_nWidth = 30;
        // The rectangle is set directly instead of through SetLineEnds, which would have made it
        // high enough for the width.
        line.SetRect(RECT{5, 5, 55, 15});
        line.m_nStyle = 0; // top-left to bottom-right of the inset
        line.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        SavePicture(canvas.bitmap, "cara-wide.png");
        // Across the middle of the line, ten pixels of ink (not thirty).
        const std::string column = canvas.Column(30, 0, 19);
        EXPECT_EQ(std::count(column.begin(), column.end(), '#'), 10) << column;
    }
    struct Case
    {
        const char* name;
        BYTE width;
        char gap;
    };
    // The two widths differ only in the top bit. With it clear the gaps are filled with the red
    // background colour, with it set the green canvas stays visible.
    const Case cases[] = {{"cara-dash-opaque", 0x01, 'r'}, {"cara-dash-transparent", 0x81, 'g'}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(60, 12, kGreen);
        CCara line;
        line.m_nWidth = c.width;
        line.m_nStyle = 1; // dash
        line.m_crBackground = kRed;
        line.SetLineEnds(CPoint(2, 6), CPoint(57, 6));
        line.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        SavePicture(canvas.bitmap, (std::string(c.name) + ".png").c_str());
        const std::string row = canvas.Row(6, 2, 56);
        EXPECT_NE(row.find('#'), std::string::npos) << row;
        EXPECT_NE(row.find(c.gap), std::string::npos) << row;
        // The other gap colour must not turn up at all, so a line that mixes both ways of drawing
        // fails.
        EXPECT_EQ(row.find(c.gap == 'r' ? 'g' : 'r'), std::string::npos) << row;
        // Three pixels above the line nothing may be painted, which shows that the opaque
        // background fills only the gaps and not a wider area.
        EXPECT_EQ(canvas.Row(3, 0, 59), std::string(60, 'g'));
    }
}

TEST(CaraTest, HitTest)
{
    struct Case
    {
        const char* name;
        POINT start;
        POINT end;
        BYTE width;
        POINT probe;
        BOOL hit;
    };
    // Width 1 gives a margin of 1. On the diagonal to (40, 20) the point (20, 11) is about 0.9
    // from the line and hits, while (20, 13) is about 2.7 away and misses. In the far case a
    // product such as 100000 * 45000 is 4.5 billion, more than 32 bits hold.
    const Case cases[] = {
        // A horizontal line: every point of the grown box hits.
        {"horizontal corner", {10, 20}, {50, 20}, 1, {9, 19}, TRUE},
        {"horizontal far corner", {10, 20}, {50, 20}, 1, {51, 21}, TRUE},
        {"horizontal outside", {10, 20}, {50, 20}, 1, {52, 20}, FALSE},
        {"vertical", {10, 10}, {10, 50}, 1, {11, 49}, TRUE},
        // A diagonal: on it, within the margin, beside it.
        {"on the diagonal", {0, 0}, {40, 20}, 1, {20, 10}, TRUE},
        {"within the margin", {0, 0}, {40, 20}, 1, {20, 11}, TRUE},
        {"beside the diagonal", {0, 0}, {40, 20}, 1, {20, 13}, FALSE},
        {"in the box, off the line", {0, 0}, {40, 20}, 1, {1, 20}, FALSE},
        {"steep, other way", {20, 0}, {0, 40}, 1, {10, 20}, TRUE},
        {"steep, beside", {20, 0}, {0, 40}, 1, {14, 20}, FALSE},
        // Width 30: margin 16.
        {"wide", {0, 0}, {100, 0}, 30, {50, 16}, TRUE},
        {"wide beyond", {0, 0}, {100, 0}, 30, {50, 17}, FALSE},
        // Far page coordinates: the products need 64 bits.
        {"far", {1000000, 0}, {1100000, 90000}, 1, {1050000, 45000}, TRUE},
        {"far beside", {1000000, 0}, {1100000, 90000}, 1, {1050000, 45010}, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCara line;
        line.m_nWidth = c.width;
        line.SetLineEnds(CPoint(c.start), CPoint(c.end));
        EXPECT_EQ(line.HitTest(c.probe.x, c.probe.y), c.hit);
    }
    // Width 30 in a rectangle 10 pixels high still hits with the margin of width 30.
    CCara squeezed;
    squeezed.m_nWidth = 30;
    squeezed.SetRect(RECT{0, 0, 100, 10});
    // Drawing narrows this line to 10 pixels, but the hit test does not: its margin stays 16, more
    // than the whole height of the rectangle.
    EXPECT_TRUE(squeezed.HitTest(50, 0));
}

// The container's design rectangle is written with its bottom before its right, so it is 200 wide
// and 100 high. It grows by 200 and 50, which makes the factors 2 and 1.5.
TEST(CaraTest, LayoutOfTheEndPoints)
{
    // The container doubles in width and grows from 100 to 150 in height.
    const DESIGNRECT parentDesign{0, 0, 100, 200};
    const RECT parent{0, 0, 400, 150};
    struct Case
    {
        const char* name;
        BYTE layout;
        POINT start;
        POINT end;
        POINT newStart;
        POINT newEnd;
    };
    // Scaling maps (10, 10) to (20, 15). With 0x02 only the centre is scaled, from (30, 20) to
    // (60, 30), and the line keeps its size around it. With 0x19 the left end stays at 10 and the
    // right one moves from 50 to 250, while the height is still scaled. The reversed case shows
    // that the rule goes by the side an end lies on, not by which end is the start.
    const Case cases[] = {
        {"scaled", 0x03, {10, 10}, {50, 30}, {20, 15}, {100, 45}},
        {"centre moves", 0x02, {10, 10}, {50, 30}, {40, 20}, {80, 40}},
        // Bit 0 with bits 3 and 4: the left end stays, the right one moves by 200.
        {"left kept right moved", 0x19, {10, 10}, {50, 30}, {10, 15}, {250, 45}},
        {"left kept right moved, reversed", 0x19, {50, 30}, {10, 10}, {250, 45}, {10, 15}},
        {"top kept bottom moved", 0x61, {10, 30}, {50, 10}, {20, 80}, {100, 10}},
        {"unscaled, moved right and down", 0x50, {10, 10}, {50, 30}, {210, 60}, {250, 80}},
        {"unscaled, still", 0x00, {10, 10}, {50, 30}, {10, 10}, {50, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCara line;
        // The margin shows whether the end points or the rectangle are laid out. Scaling the
        // rectangle from 8 to 52 would give 16 to 104 and, less the margin, ends at 18 and 102
        // instead of 20 and 100.
        line.m_nWidth = 3; // margin 2
        line.SetLineEnds(CPoint(c.start), CPoint(c.end));
        line.m_nLayout = c.layout;
        const DESIGNRECT design = line.m_rcDesign;
        line.Layout(parentDesign, parent);
        CPoint start;
        CPoint end;
        line.GetLineEnds(start, end);
        EXPECT_EQ(start.x, c.newStart.x);
        EXPECT_EQ(start.y, c.newStart.y);
        EXPECT_EQ(end.x, c.newEnd.x);
        EXPECT_EQ(end.y, c.newEnd.y);
        // The design rectangle stays as it was.
        EXPECT_EQ(line.m_rcDesign.left, design.left);
        EXPECT_EQ(line.m_rcDesign.bottom, design.bottom);
    }
}
