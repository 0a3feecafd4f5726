// The shared drawing functions, probed pixel by pixel on memory device contexts, the widening
// of the 16-bit records, bitmap files in memory, and a picture of every primitive for a
// person to look at (kept with KORVO_KEEP_TEST_FOLDER=1).
#include "korvo/util/DrawPrimitives.h"

#include "korvo/util/PenBrushCache.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageFile.h"
#include "tests/platform/ui/BmpBytes.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using korvo::test::Canvas;

namespace
{
// Grey is the shadow tone of the button frames and the sunken ellipse. Blue is drawn by none of
// the frames and ellipses tested on it, so a blue pixel there is one that nothing touched.
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBackground = RGB(0, 0, 255);

// One character per pixel: '.' the blue background, 'w' white, '#' black, '+' grey, 'r' red,
// 'g' green, '?' anything else.
char Symbol(COLORREF c)
{
    // An unexpected colour becomes '?', which no expected picture contains, so it fails the
    // comparison instead of passing for a neighbouring shade.
    switch (c)
    {
    case kBackground:
        return '.';
    case RGB(255, 255, 255):
        return 'w';
    case RGB(0, 0, 0):
        return '#';
    case kGrey:
        return '+';
    case RGB(255, 0, 0):
        return 'r';
    case RGB(0, 255, 0):
        return 'g';
    default:
        return '?';
    }
}

// The canvas bits are fetched once and every pixel is read from that copy. The result is indexed
// row first, top row at 0: rows[y][x].
std::vector<std::string> Picture(const Canvas& canvas)
{
    const std::vector<BYTE> bits = canvas.Bits();
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height; ++y)
    {
        std::string row;
        for (int x = 0; x < canvas.width; ++x)
            row += Symbol(canvas.At(bits, x, y));
        rows.push_back(row);
    }
    return rows;
}

// Pens that are alive among the handles made between two probes.
int LivePensBetween(HGDIOBJ before, HGDIOBJ after)
{
    // Handles are treated as plain numbers, so the count holds only while new handles get
    // ascending values. Both probes are left out: between 10 and 14 the values 11, 12 and 13 are
    // tried. A deleted pen no longer reports OBJ_PEN and does not count.
    int count = 0;
    for (auto h = reinterpret_cast<std::uintptr_t>(before) + 1; h < reinterpret_cast<std::uintptr_t>(after);
         ++h)
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(h)) == OBJ_PEN ? 1 : 0;
    return count;
}

// The pen is destroyed on return, so the result is a dead handle, good only as a marker in the
// handle numbering. Take one probe before and one after the call under test, with no other pens
// made in between.
HGDIOBJ ProbeHandle()
{
    CPen probe(PS_SOLID, 1, RGB(1, 1, 1));
    return probe.m_hObject;
}

class DrawPrimitivesTest : public ::testing::Test
{
protected:
    // The pen and brush caches are shared by the whole process. Filling the keys here and emptying
    // everything in TearDown keeps a pen cached by one test from satisfying Cached in the next.
    void SetUp() override { FillSharedCacheKeys(); }
    void TearDown() override
    {
        // The objects are destroyed before the caches are emptied: the caches hold pointers, and
        // after RemoveAll the objects could no longer be reached through them.
        DestroySharedObjects();
        GetSharedBrushCache().RemoveAll();
        GetSharedPenCache().RemoveAll();
    }
    // Finding the key is not enough: an entry may hold a null pointer, and such a colour counts as
    // not cached.
    static bool Cached(COLORREF colour)
    {
        CPen* pen = nullptr;
        return GetSharedPenCache().Lookup(colour, pen) && pen;
    }
};

// The block is returned unlocked, and ownership goes to whoever receives it. The lock is needed
// only to get an address for the copy.
HGLOBAL BlockOf(const std::vector<unsigned char>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The vector is sized from the palette's own count first, so one call fetches all the entries.
std::vector<PALETTEENTRY> EntriesOf(const CPalette& palette)
{
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(palette.GetEntryCount()));
    palette.GetPaletteEntries(0, static_cast<UINT>(entries.size()), entries.data());
    return entries;
}

// The escapement is in tenths of a degree, 900 being a quarter turn anticlockwise, and the
// orientation follows it so that the letters turn with their baseline. The caller owns the font
// and must select the returned one back before the font is destroyed. The check is EXPECT because
// ASSERT cannot be used in a function that returns a value.
CFont* SelectFont(CDC& dc, CFont& font, int escapement)
{
    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    std::strcpy(lf.lfFaceName, "Arial");
    EXPECT_TRUE(font.CreateFontIndirect(&lf));
    return dc.SelectObject(&font);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Frames

TEST_F(DrawPrimitivesTest, RectFrameLeavesOutTheRightAndBottomEdges)
{
    // The rectangle ends at 10, so the last frame column and row are 9. The canvas has two more of
    // each, which would show a frame drawn too far.
    Canvas canvas(12, 12, kBackground);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previous = canvas.dc.SelectObject(&black);
    const RECT rect{0, 0, 10, 10};
    DrawRectFrame(&canvas.dc, &rect);
    canvas.dc.SelectObject(previous);
    const std::vector<std::string> expected = {
        "##########..", "#........#..", "#........#..", "#........#..", "#........#..", "#........#..",
        "#........#..", "#........#..", "#........#..", "##########..", "............", "............",
    };
    EXPECT_EQ(Picture(canvas), expected);
}

TEST_F(DrawPrimitivesTest, RaisedButtonFrameWithSharedPensOnly)
{
    Canvas canvas(11, 11, kBackground);
    // The caller's pen has a colour that the frame does not use: red in the picture would mean
    // that the frame drew with it. It is made before the first probe, so it is not among the pens
    // counted below.
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* callers = canvas.dc.SelectObject(&red);
    const HGDIOBJ before = ProbeHandle();
    const RECT rect{0, 0, 10, 10};
    DrawRaisedButtonFrame(&canvas.dc, &rect);
    const HGDIOBJ after = ProbeHandle();
    // Inside the black outline the white and grey edges are two pixels thick. They meet on the
    // diagonal without covering it: (8, 1), (7, 2), (2, 7) and (1, 8) keep the background, as does
    // the middle.
    const std::vector<std::string> expected = {
        "##########.", "#wwwwwww.#.", "#wwwwww.+#.", "#ww....++#.", "#ww....++#.", "#ww....++#.",
        "#ww....++#.", "#w.++++++#.", "#.+++++++#.", "##########.", "...........",
    };
    EXPECT_EQ(Picture(canvas), expected);
    // The frame has to select the caller's pen back, not merely some pen.
    EXPECT_EQ(canvas.dc.GetCurrentPen(), &red);
    canvas.dc.SelectObject(callers);
    // The three pens it made are the cached ones, alive after the call.
    EXPECT_TRUE(Cached(kGrey));
    EXPECT_TRUE(Cached(RGB(255, 255, 255)));
    EXPECT_TRUE(Cached(RGB(0, 0, 0)));
    EXPECT_EQ(LivePensBetween(before, after), 3);
}

TEST_F(DrawPrimitivesTest, PressedButtonFrame)
{
    Canvas canvas(11, 11, kBackground);
    const RECT rect{0, 0, 10, 10};
    DrawPressedButtonFrame(&canvas.dc, &rect);
    // The edges are one pixel thick here and leave no gaps: the top right inner corner (8, 1) goes
    // to the grey, the bottom left one (1, 8) to the white.
    const std::vector<std::string> expected = {
        "##########.", "#++++++++#.", "#+......w#.", "#+......w#.", "#+......w#.", "#+......w#.",
        "#+......w#.", "#+......w#.", "#wwwwwwww#.", "##########.", "...........",
    };
    EXPECT_EQ(Picture(canvas), expected);
}

TEST_F(DrawPrimitivesTest, ThreeDimensionalFrameAndCross)
{
    Canvas canvas(11, 11, kBackground);
    const RECT frame{0, 0, 10, 10};
    Draw3dFrame(&canvas.dc, &frame, RGB(255, 0, 0), RGB(0, 255, 0));
    // The second colour is drawn over both shared corners, (9, 0) and (0, 9), so the first one
    // covers only pixels 0 to 8 of the top row and left column.
    const std::vector<std::string> expected = {
        "rrrrrrrrrg.", "r........g.", "r........g.", "r........g.", "r........g.", "r........g.",
        "r........g.", "r........g.", "r........g.", "gggggggggg.", "...........",
    };
    EXPECT_EQ(Picture(canvas), expected);

    Canvas small(6, 6, kBackground);
    const RECT cross{0, 0, 5, 5};
    DrawCross(&small.dc, &cross, RGB(1, 2, 3)); // a private pen
    // A new device context starts with the stock black pen. Finding it again shows that the
    // private pen was deselected before it was destroyed.
    const HGDIOBJ current = small.dc.GetCurrentPen()->m_hObject;
    EXPECT_EQ(current, GetStockObject(BLACK_PEN));
    // The red cross goes over the first one. It must cover exactly the same pixels, or a '?' of
    // the first colour would be left.
    DrawCross(&small.dc, &cross, RGB(255, 0, 0));
    // Both diagonals lack their right-hand ends, (4, 0) and (4, 4), because a line does not draw
    // its last point.
    const std::vector<std::string> crossExpected = {
        "r.....", ".r.r..", "..r...", ".r.r..", "r.....", "......",
    };
    EXPECT_EQ(Picture(small), crossExpected);
}

TEST_F(DrawPrimitivesTest, SelectionHandlesByLookAndInvertedAway)
{
    struct Case
    {
        SelectionHandleLook look;
        std::vector<std::string> expected; // the handle at (1, 1)
    };
    // Each handle covers five by five pixels, from (1, 1) to (5, 5), and the 7 x 7 canvas leaves a
    // one-pixel margin to catch overshoot. Unlike DrawCross, the Fixed look has all four of its
    // ends.
    const Case cases[] = {
        {SelectionHandleLook::Fixed,
         {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}},
        {SelectionHandleLook::Resizable,
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {SelectionHandleLook::Plain,
         {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(static_cast<int>(k.look));
        Canvas canvas(7, 7, kBackground);
        CPen black(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* previous = canvas.dc.SelectObject(&black);
        DrawSelectionHandle(&canvas.dc, 1, 1, k.look);
        EXPECT_EQ(Picture(canvas), k.expected);
        // Every pixel once: the editors' inverted second drawing leaves the page as it was.
        Canvas inverted(7, 7, kBackground);
        // R2_NOT flips what is on the canvas whatever the pen's colour, so no pen needs to be
        // selected for this one.
        inverted.dc.SetROP2(R2_NOT);
        DrawSelectionHandle(&inverted.dc, 1, 1, k.look);
        DrawSelectionHandle(&inverted.dc, 1, 1, k.look);
        EXPECT_EQ(Picture(inverted), std::vector<std::string>(7, "......."));
        canvas.dc.SelectObject(previous);
    }
}

// ---------------------------------------------------------------------------------------
// Ellipses

TEST_F(DrawPrimitivesTest, SunkenAndRaisedEllipsesUseThreePrivateTwoPixelPens)
{
    // The outer colours are those along the middle row: the sunken look has grey on the left and
    // white on the right, the raised one white on the left and black on the right.
    const struct
    {
        bool raised;
        char outerLeft;
        char outerRight;
    } cases[] = {{false, '+', 'w'}, {true, 'w', '#'}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raised ? "raised" : "sunken");
        Canvas canvas(44, 44, kBackground);
        // The middle ellipse is filled with whatever brush the caller selected, so green marks its
        // inside, and the same brush must still be selected afterwards.
        CBrush green(RGB(0, 255, 0));
        CBrush* previousBrush = canvas.dc.SelectObject(&green);
        const HGDIOBJ before = ProbeHandle();
        const RECT rect{0, 0, 40, 40};
        // The first colour passed, RGB(1, 2, 3), is expected nowhere in the row; if it were drawn
        // it would show as '?'.
        if (c.raised)
            DrawRaisedEllipse(&canvas.dc, &rect, RGB(1, 2, 3), RGB(255, 0, 0));
        else
            DrawSunkenEllipse(&canvas.dc, &rect, RGB(1, 2, 3), RGB(255, 0, 0));
        const HGDIOBJ after = ProbeHandle();
        EXPECT_EQ(canvas.dc.GetCurrentBrush(), &green);
        canvas.dc.SelectObject(previousBrush);
        // All the pens made during the call are gone again, and red, the one colour taken from the
        // caller, has not entered the shared cache.
        EXPECT_EQ(LivePensBetween(before, after), 0);
        EXPECT_FALSE(Cached(RGB(255, 0, 0)));

        // Along the middle row: a two-pixel pen is centred on the outline, so the first
        // ellipse shows one pixel at the left edge (the other lies outside), then the middle
        // ellipse's two red pixels, its green inside, red again, and the second ellipse's two
        // on the right, ending at the rectangle's right edge.
        const std::string row = Picture(canvas)[19];
        // Traced for the sunken case: '+' at 0, red at 1 and 2, green from 3 to 35, red at 36 and
        // 37, white at 38 and 39, background from 40 to 43, which makes the 44 pixels of the row.
        EXPECT_EQ(row.substr(0, 3), std::string(1, c.outerLeft) + "rr") << row;
        EXPECT_EQ(row.substr(3, 33), std::string(33, 'g')) << row;
        EXPECT_EQ(row.substr(36, 8), std::string("rr") + std::string(2, c.outerRight) + "....") << row;
        // The ink's right and bottom are exclusive: 40 means that column 39 is the last one drawn.
        const RECT ink = canvas.Ink(kBackground);
        EXPECT_EQ(ink.left, 0);
        EXPECT_EQ(ink.top, 0);
        EXPECT_EQ(ink.right, 40);
        EXPECT_EQ(ink.bottom, 40);
    }
}

TEST_F(DrawPrimitivesTest, ThreeDimensionalEllipseHasItsSecondColourMovedDownAndRight)
{
    // The inverted form is expected to look like the plain one with its two colours exchanged, the
    // geometry staying the same.
    const struct
    {
        bool inverted;
        char upperLeft;
        char lowerRight;
    } cases[] = {{false, 'r', 'g'}, {true, 'g', 'r'}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        Canvas canvas(44, 44, kBackground);
        const RECT rect{0, 0, 40, 40};
        if (c.inverted)
            Draw3dEllipseInverted(&canvas.dc, &rect, RGB(255, 0, 0), RGB(0, 255, 0), 1);
        else
            Draw3dEllipse(&canvas.dc, &rect, RGB(255, 0, 0), RGB(0, 255, 0), 1);
        const std::vector<std::string> rows = Picture(canvas);
        // The first outline in (0,0,39,39), the second in (1,1,40,40) over it.
        EXPECT_EQ(rows[19][0], c.upperLeft);
        EXPECT_EQ(rows[0][19], c.upperLeft);
        EXPECT_EQ(rows[20][39], c.lowerRight);
        EXPECT_EQ(rows[39][20], c.lowerRight);
        EXPECT_EQ(rows[20][20], '.'); // outlines only
        const RECT ink = canvas.Ink(kBackground);
        EXPECT_EQ(ink.right, 40);
        EXPECT_EQ(ink.bottom, 40);
    }

    // A wider pen is private and gone afterwards.
    Canvas canvas(44, 44, kBackground);
    const HGDIOBJ before = ProbeHandle();
    const RECT rect{0, 0, 40, 40};
    Draw3dEllipse(&canvas.dc, &rect, RGB(255, 0, 0), RGB(0, 255, 0), 3);
    EXPECT_EQ(LivePensBetween(before, ProbeHandle()), 0);
    // Three pixels centred on each outline: on the left the second outline covers the first,
    // on the right the first shows one pixel left of the second.
    const std::string row = Picture(canvas)[20];
    // On the left the outlines lie at 0 and 1, so the second pen covers columns 0 to 2 and hides
    // all that is visible of the first. On the right they lie at 38 and 39: the first covers 37 to
    // 39, the second 38 to 40, and only column 37 stays red.
    EXPECT_EQ(row.substr(0, 4), "ggg.") << row;
    EXPECT_EQ(row.substr(36, 8), ".rggg...") << row;
}

// ---------------------------------------------------------------------------------------
// Text

TEST_F(DrawPrimitivesTest, SingleLineTextCentredBothWays)
{
    Canvas canvas(120, 40);
    CFont font;
    CFont* previousFont = SelectFont(canvas.dc, font, 0);
    // The mode and alignment set here conflict with the call below, which draws transparently and
    // centred. The function must override both while drawing and put them back.
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetTextAlign(TA_BASELINE | TA_RIGHT);
    const RECT rect{0, 0, 120, 40};
    // After the rectangle come the single-line flag, the horizontal and vertical alignment (2 is
    // centred), the transparent flag, the rotation anchor, the text and its length. A length of -1
    // takes the text up to its terminating zero.
    DrawTextInRect(&canvas.dc, &rect, TRUE, 2, 2, TRUE, 0, "Korvo", -1);
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(canvas.dc.GetTextAlign(), TA_BASELINE | TA_RIGHT);
    const RECT ink = canvas.Ink();
    ASSERT_GE(ink.right, 0);
    // The ink is not the text's full cell: side bearings and the unused space for descenders shift
    // its centre, more so vertically, hence the wider tolerance there.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 3);
    const std::vector<BYTE> measured = canvas.Bits();

    // The same with the length given.
    canvas.Clear(korvo::test::kWhite);
    // Only the first five characters may be drawn, so the pixels must equal those of the plain
    // "Korvo" exactly.
    DrawTextInRect(&canvas.dc, &rect, TRUE, 2, 2, TRUE, 0, "Korvo and more", 5);
    EXPECT_EQ(canvas.Bits(), measured);
    canvas.dc.SelectObject(previousFont);
}

TEST_F(DrawPrimitivesTest, SingleLineTextByAlignmentAndBackground)
{
    const RECT rect{10, 10, 110, 50};
    // The bounds are boxes of 40 x 20 or 60 x 20 within the rectangle, large enough for the word
    // but too small for ink aligned to another side to fit in.
    const struct
    {
        int hAlign;
        int vAlign;
        int anchor;
        LONG left, top, right, bottom; // where the ink must lie
    } cases[] = {
        {0, 0, 0, 10, 10, 50, 30},  // left, top
        {1, 1, 0, 70, 30, 110, 50}, // right, bottom
        {2, 2, 0, 30, 20, 90, 40},  // centred
        {7, 9, 42, 10, 10, 50, 30}, // unknown values: left and top
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hAlign << "/" << c.vAlign << "/" << c.anchor);
        Canvas canvas(120, 60);
        CFont font;
        CFont* previousFont = SelectFont(canvas.dc, font, 0);
        DrawTextInRect(&canvas.dc, &rect, TRUE, c.hAlign, c.vAlign, TRUE, c.anchor, "Abc", -1);
        const RECT ink = canvas.Ink();
        EXPECT_GE(ink.left, c.left);
        EXPECT_GE(ink.top, c.top);
        EXPECT_LE(ink.right, c.right);
        EXPECT_LE(ink.bottom, c.bottom);
        // A blank canvas must not pass the bounds above, so some ink is required as well.
        EXPECT_LT(ink.left, ink.right);
        canvas.dc.SelectObject(previousFont);
    }

    // Opaque: the background colour fills the rectangle; transparent leaves it.
    for (BOOL transparent : {FALSE, TRUE})
    {
        SCOPED_TRACE(transparent);
        Canvas canvas(120, 60);
        canvas.dc.SetBkColor(RGB(255, 0, 0));
        DrawTextInRect(&canvas.dc, &rect, TRUE, 0, 0, transparent, 0, "Abc", -1);
        // (100, 45) lies inside the rectangle but far from the word at its top left, so it shows
        // the background fill and not a letter.
        EXPECT_EQ(canvas.At(100, 45), transparent ? korvo::test::kWhite : korvo::test::kRed);
        EXPECT_EQ(canvas.At(5, 5), korvo::test::kWhite); // outside the rectangle
    }
}

TEST_F(DrawPrimitivesTest, RotatedTextStartsWhereItsAnchorSays)
{
    const RECT rect{0, 0, 160, 160};
    // Positive anchors stand for the middle of an edge, negative ones for a corner. Text at 900
    // from the bottom centre starts at (80, 160) and runs upwards, so its ink is centred above
    // that point, near (80, 130).
    const struct
    {
        int anchor;
        int escapement;
        LONG centreX, centreY; // the ink's centre, within a third of the rectangle
    } cases[] = {
        {2, 900, 80, 130},    // upwards from the bottom centre
        {4, 1800, 130, 80},   // leftwards from the right middle
        {6, 2700, 80, 30},    // downwards from the top centre
        {-1, 900, 10, 130},   // upwards from the bottom-left corner
        {-2, 1800, 130, 150}, // leftwards from the bottom-right corner
        {-3, 2700, 150, 30},  // downwards from the top-right corner
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        Canvas canvas(160, 160);
        CFont font;
        CFont* previousFont = SelectFont(canvas.dc, font, c.escapement);
        DrawTextInRect(&canvas.dc, &rect, TRUE, 0, 0, TRUE, c.anchor, "Korvo", -1);
        const RECT ink = canvas.Ink();
        ASSERT_GE(ink.right, 0);
        // A sixth of the rectangle, about 27 pixels, is allowed to either side. That leaves room
        // for different font metrics but still tells opposite edges apart.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, c.centreX, 160 / 6.0);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, c.centreY, 160 / 6.0);
        canvas.dc.SelectObject(previousFont);
    }
}

TEST_F(DrawPrimitivesTest, WrappedTextAlignedInTheRectangle)
{
    const RECT rect{0, 0, 100, 80};
    const char* text = "alpha beta gamma delta epsilon";
    RECT inks[3];
    for (int hAlign = 0; hAlign < 3; ++hAlign)
    {
        Canvas canvas(100, 80);
        CFont font;
        CFont* previousFont = SelectFont(canvas.dc, font, 0);
        // FALSE asks for wrapping. The five words are too long for one line of 100 pixels at this
        // font size.
        DrawTextInRect(&canvas.dc, &rect, FALSE, hAlign, 2, TRUE, 5, text, -1);
        inks[hAlign] = canvas.Ink();
        canvas.dc.SelectObject(previousFont);
        // More than one line; vAlign and the anchor do not count: the text starts at the top.
        EXPECT_GT(inks[hAlign].bottom - inks[hAlign].top, 30) << hAlign;
        EXPECT_LT(inks[hAlign].top, 8) << hAlign;
    }
    // Left and right aligned text must nearly touch their own edges. The longest centred line must
    // stay clear of both, which is tested against the other two results instead of fixed
    // positions.
    EXPECT_LT(inks[0].left, 3);
    EXPECT_GT(inks[1].right, 96);
    EXPECT_GT(inks[2].left, inks[0].left);
    EXPECT_LT(inks[2].right, inks[1].right);
}

// ---------------------------------------------------------------------------------------
// Records

TEST(DrawPrimitivesRecordsTest, SixteenBitGeometryWidensWithItsSign)
{
    const POINT16 p16{-3, 32767};
    POINT p{};
    Point16ToPoint(&p16, &p);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 32767);
    const RECT16 r16{-32768, -1, 100, 200};
    RECT r{};
    Rect16ToRect(&r16, &r);
    EXPECT_EQ(r.left, -32768);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 200);

    // The same bits widen differently by position. 0xFFFF becomes 65535 in the first place but -1
    // in the fourth, and 0x8000 becomes 32768 in the second but -32768 in the fifth, so the
    // leading values are unsigned and the later ones signed.
    const WORD values[kRecord16Values] = {0xFFFF, 0x8000, 1, 0xFFFF, 0x8000, 0x7FFF, 0, 1, 2, 0xFFFE, 5};
    LONG wide[kRecord16Values] = {};
    WidenRecord16(values, wide);
    const LONG expected[kRecord16Values] = {65535, 32768, 1, -1, -32768, 32767, 0, 1, 2, -2, 5};
    for (int i = 0; i < kRecord16Values; ++i)
        EXPECT_EQ(wide[i], expected[i]) << i;
}

TEST(DrawPrimitivesRecordsTest, SixteenBitFontsWiden)
{
    LOGFONT16 f16{};
    f16.lfHeight = -13;
    f16.lfWidth = 7;
    f16.lfEscapement = -900;
    f16.lfOrientation = 900;
    f16.lfWeight = 700;
    f16.lfItalic = 1;
    f16.lfUnderline = 1;
    f16.lfStrikeOut = 0;
    f16.lfCharSet = 238;
    f16.lfOutPrecision = 3;
    f16.lfClipPrecision = 2;
    f16.lfQuality = 1;
    f16.lfPitchAndFamily = 0x22;
    std::strcpy(f16.lfFaceName, "Arial");
    LOGFONT font{};
    ASSERT_TRUE(LogFont16ToLogFont(&f16, &font));
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWidth, 7);
    EXPECT_EQ(font.lfEscapement, -900);
    EXPECT_EQ(font.lfOrientation, 900);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfCharSet, 238);
    EXPECT_EQ(font.lfOutPrecision, 3);
    EXPECT_EQ(font.lfClipPrecision, 2);
    EXPECT_EQ(font.lfQuality, 1);
    EXPECT_EQ(font.lfPitchAndFamily, 0x22);
    EXPECT_STREQ(font.lfFaceName, "Arial");

    // A face name that fills its field has no end: refused, never cut.
    std::memset(f16.lfFaceName, 'A', sizeof f16.lfFaceName);
    LOGFONT untouched{};
    // The 99 is a marker: a refused conversion must leave the whole target as it was, so even a
    // height written before the name was checked would show.
    untouched.lfHeight = 99;
    EXPECT_FALSE(LogFont16ToLogFont(&f16, &untouched));
    EXPECT_EQ(untouched.lfHeight, 99);
}

TEST(DrawPrimitivesRecordsTest, WideFontsTakeTheirFaceNameAsUtf8)
{
    LOGFONTW wide{};
    wide.lfHeight = -20;
    wide.lfWeight = 400;
    wide.lfCharSet = 204;
    wide.lfPitchAndFamily = 0x12;
    // Twelve characters become 14 bytes, since two of them take two bytes each in UTF-8. The copy
    // brings no terminator; the zeros of the initialised record end the name.
    const std::u16string face = u"Čeština Sans";
    std::memcpy(wide.lfFaceName, face.data(), face.size() * sizeof(char16_t));
    LOGFONT font{};
    ASSERT_TRUE(LogFontWToLogFont(&wide, &font));
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 204);
    EXPECT_EQ(font.lfPitchAndFamily, 0x12);
    EXPECT_STREQ(font.lfFaceName, "Čeština Sans");

    // The target holds 32 bytes with the terminating zero. One two-byte letter and 30 single ones
    // make 32 bytes and leave no room for it. A name of 32 units overwrites every zero of its
    // source field, and a high surrogate followed by 'x' has no UTF-8 form.
    const struct
    {
        const char* why;
        std::u16string face;
    } refused[] = {
        {"31 characters, 32 bytes", u"Ä" + std::u16string(30, u'a')},
        {"no terminating zero", std::u16string(32, u'a')},
        {"a lone surrogate", std::u16string(1, char16_t(0xD800)) + u"x"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.why);
        LOGFONTW w{};
        std::memcpy(w.lfFaceName, r.face.data(), r.face.size() * sizeof(char16_t));
        LOGFONT untouched{};
        untouched.lfHeight = 99;
        EXPECT_FALSE(LogFontWToLogFont(&w, &untouched));
        EXPECT_EQ(untouched.lfHeight, 99);
    }
    // 31 one-byte characters fit exactly.
    LOGFONTW fits{};
    const std::u16string longest(31, u'a');
    std::memcpy(fits.lfFaceName, longest.data(), longest.size() * sizeof(char16_t));
    EXPECT_TRUE(LogFontWToLogFont(&fits, &font));
    EXPECT_EQ(std::strlen(font.lfFaceName), 31u);
}

TEST(DrawPrimitivesRecordsTest, DefaultFont)
{
    LOGFONT font;
    // The junk shows any byte the function fails to set. As the comparison covers the whole
    // record, the rest of the face name field after "System" must be zero too.
    std::memset(&font, 0x5A, sizeof font);
    SetDefaultLogFont(&font);
    LOGFONT expected{};
    expected.lfHeight = -13;
    expected.lfOutPrecision = 1;
    expected.lfClipPrecision = 2;
    expected.lfQuality = 1;
    expected.lfPitchAndFamily = 0x22;
    std::strcpy(expected.lfFaceName, "System");
    EXPECT_EQ(std::memcmp(&font, &expected, sizeof font), 0);
}

// ---------------------------------------------------------------------------------------
// Bitmaps

TEST_F(DrawPrimitivesTest, FilesLoadWholeIntoMemoryUnlessSomeoneHoldsThem)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The loader does not look at the contents, so this need not be a real bitmap. The zero and
    // 0xFF bytes show that it is read as binary data to its full length.
    const std::vector<unsigned char> bytes = {'B', 'M', 0, 1, 2, 0xFF, 7};
    korvo::test::WriteBytes(folder + "/a.bmp", bytes);
    HGLOBAL block = LoadFileToMemory(SystemPath(folder + "/a.bmp"));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalSize(block), bytes.size());
    EXPECT_EQ(std::memcmp(GlobalLock(block), bytes.data(), bytes.size()), 0);
    GlobalUnlock(block);
    // The loaded block belongs to the caller, who has to free it.
    GlobalFree(block);

    EXPECT_EQ(LoadFileToMemory(SystemPath(folder + "/missing.bmp")), nullptr);
    EXPECT_EQ(LoadFileToMemory(nullptr), nullptr);
    // Opened without sharing: a file someone else has open is refused.
    CFile other(SystemPath(folder + "/a.bmp"), CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(LoadFileToMemory(SystemPath(folder + "/a.bmp")), nullptr);
}

TEST_F(DrawPrimitivesTest, BitmapsFromFileImagesWithTheirPalettes)
{
    Canvas screen(4, 4);
    const struct
    {
        int bpp;
        std::vector<COLORREF> table;
        std::size_t paletteEntries;
    } cases[] = {
        {24, {}, 1},                                              // no colour table: the extra colour alone
        {8, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, 4}, // the used colours, then the extra one
        {1, {RGB(0, 0, 0), RGB(255, 255, 255)}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bpp);
        // The callback gives a colour at 24 bits per pixel and an index into the table at the
        // smaller depths, where (x + y) modulo the table size makes neighbouring pixels differ.
        const auto file =
            korvo::test::BmpFile(3, 2, c.bpp, false, c.table, [&](int x, int y) -> unsigned long {
                return c.bpp == 24 ? RGB(10 * x, 20 * y, 30)
                                   : static_cast<unsigned long>((x + y) % c.table.size());
            });
        CPalette palette;
        CPalette* given = &palette;
        // The image block is consumed by the call. The palette goes in through a pointer to a
        // pointer, and the last argument is the extra colour expected as its final entry.
        HBITMAP handle = CreateBitmapFromDib(screen.dc.GetSafeHdc(), BlockOf(file), &given, RGB(1, 2, 3));
        ASSERT_NE(handle, nullptr);
        CBitmap bitmap;
        // Attaching hands the handle to the object, which deletes it at the end of each round.
        bitmap.Attach(handle);
        BITMAP info{};
        bitmap.GetBitmap(&info);
        EXPECT_EQ(info.bmWidth, 3);
        EXPECT_EQ(info.bmHeight, 2);
        // The separately stored dimension has to be set to the size in pixels as well.
        EXPECT_EQ(bitmap.GetBitmapDimension().cx, 3);
        EXPECT_EQ(bitmap.GetBitmapDimension().cy, 2);
        const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
        ASSERT_EQ(entries.size(), c.paletteEntries);
        for (std::size_t i = 0; i < c.table.size(); ++i)
        {
            EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), c.table[i]) << i;
        }
        EXPECT_EQ(RGB(entries.back().peRed, entries.back().peGreen, entries.back().peBlue), RGB(1, 2, 3));

        // The pixels came along.
        CDC memory;
        memory.CreateCompatibleDC(&screen.dc);
        CBitmap* previous = memory.SelectObject(&bitmap);
        // At 24 bits, pixel (2, 1) is RGB(10 * 2, 20 * 1, 30), that is RGB(20, 20, 30). At the
        // other depths pixel (1, 0) has index 1: green in the 8-bit table, white in the 1-bit one.
        if (c.bpp == 24)
            EXPECT_EQ(memory.GetPixel(2, 1), RGB(20, 20, 30));
        else
            EXPECT_EQ(memory.GetPixel(1, 0), c.table[1]);
        // The bitmap must be deselected before its object is destroyed at the end of the round.
        memory.SelectObject(previous);
    }

    // Without a palette object none is made; a damaged image gives nothing. The blocks are
    // freed either way (the leak checker would say otherwise).
    const auto file = korvo::test::BmpFile(2, 2, 24, false, {}, [](int, int) { return 0ul; });
    HBITMAP plain = CreateBitmapFromDib(screen.dc.GetSafeHdc(), BlockOf(file), nullptr, 0);
    ASSERT_NE(plain, nullptr);
    DeleteObject(plain);
    // Two rows of two 24-bit pixels take 8 bytes each with padding. Cutting five bytes leaves 11
    // of the 16, so the header is intact but the last row is incomplete.
    std::vector<unsigned char> damaged(file.begin(), file.end() - 5);
    EXPECT_EQ(CreateBitmapFromDib(screen.dc.GetSafeHdc(), BlockOf(damaged), nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmapFromDib(screen.dc.GetSafeHdc(), BlockOf({'x'}), nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmapFromDib(screen.dc.GetSafeHdc(), nullptr, nullptr, 0), nullptr);
}

TEST_F(DrawPrimitivesTest, TransparentBitmapLeavesOutItsTransparentColour)
{
    Canvas source(6, 6, RGB(255, 0, 0));
    RECT square{2, 2, 4, 4};
    source.dc.FillSolidRect(&square, RGB(0, 0, 255));
    // Green plays no part in the drawing. It is there to show that the source's background colour
    // is the same after the call.
    source.dc.SetBkColor(RGB(0, 255, 0));
    Canvas destination(8, 8, RGB(255, 255, 255));
    // The source lands one pixel right and down, so the blue square from (2, 2) to (3, 3) appears
    // from (3, 3) to (4, 4). All the red around it must leave the destination white.
    DrawTransparentBitmap(&destination.dc, 1, 1, 6, 6, &source.dc, 0, 0, RGB(255, 0, 0));
    EXPECT_EQ(destination.Row(0, 0, 7), "........");
    EXPECT_EQ(destination.Row(2, 0, 7), "........");
    EXPECT_EQ(destination.Row(3, 0, 7), "...bb...");
    EXPECT_EQ(destination.Row(4, 0, 7), "...bb...");
    EXPECT_EQ(destination.Row(5, 0, 7), "........");
    EXPECT_EQ(source.dc.GetBkColor(), RGB(0, 255, 0));
}

// ---------------------------------------------------------------------------------------
// A picture of everything, for a person to look at.

TEST_F(DrawPrimitivesTest, PictureOfThePrimitives)
{
    Canvas canvas(420, 260, RGB(192, 192, 192));
    CDC& dc = canvas.dc;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previousPen = dc.SelectObject(&black);
    const RECT frame{10, 10, 90, 50};
    DrawRectFrame(&dc, &frame);
    const RECT raised{100, 10, 180, 50};
    DrawRaisedButtonFrame(&dc, &raised);
    const RECT pressed{190, 10, 270, 50};
    DrawPressedButtonFrame(&dc, &pressed);
    const RECT threeD{280, 10, 360, 50};
    Draw3dFrame(&dc, &threeD, RGB(255, 255, 255), RGB(128, 128, 128));

    CBrush yellow(RGB(255, 255, 0));
    CBrush* previousBrush = dc.SelectObject(&yellow);
    const RECT sunken{10, 70, 70, 130};
    DrawSunkenEllipse(&dc, &sunken, 0, RGB(255, 0, 0));
    const RECT raisedEllipse{90, 70, 150, 130};
    DrawRaisedEllipse(&dc, &raisedEllipse, 0, RGB(0, 128, 0));
    dc.SelectObject(previousBrush);
    const RECT e3d{170, 70, 230, 130};
    Draw3dEllipse(&dc, &e3d, RGB(255, 255, 255), RGB(0, 0, 128), 2);
    const RECT e3dInverted{250, 70, 310, 130};
    Draw3dEllipseInverted(&dc, &e3dInverted, RGB(255, 255, 255), RGB(0, 0, 128), 2);
    const RECT cross{330, 70, 390, 130};
    DrawCross(&dc, &cross, RGB(0, 0, 255));

    CFont font;
    CFont* previousFont = SelectFont(dc, font, 0);
    const RECT textBox{10, 150, 200, 190};
    DrawRectFrame(&dc, &textBox);
    dc.SetBkColor(RGB(255, 255, 200));
    DrawTextInRect(&dc, &textBox, TRUE, 2, 2, FALSE, 0, "Centred, opaque", -1);
    const RECT wrapBox{210, 150, 410, 250};
    DrawRectFrame(&dc, &wrapBox);
    DrawTextInRect(&dc, &wrapBox, FALSE, 1, 0, TRUE, 0, "Wrapped text aligned to the right of its box", -1);
    // The fonts and pens here are declared after the canvas and so are destroyed before it. Each
    // must be deselected first, or the context would still hold a deleted object.
    dc.SelectObject(previousFont);
    CFont upward;
    previousFont = SelectFont(dc, upward, 900);
    const RECT upBox{10, 195, 200, 255};
    DrawRectFrame(&dc, &upBox);
    // Anchor 2 starts the text at the bottom centre, which suits the font's quarter turn upwards.
    DrawTextInRect(&dc, &upBox, TRUE, 0, 0, TRUE, 2, "Up", -1);
    dc.SelectObject(previousFont);
    dc.SelectObject(previousPen);

    const std::string path = korvo::test::NewTestFolder() + "/primitives.png";
    ASSERT_TRUE(SaveDCToPng(dc, SystemPath(path)));
    std::printf("picture: %s\n", path.c_str());
    // A few probes keep the picture from being blank or shifted without anyone looking: the centre
    // of the sunken ellipse must have the brush's colour, and column 90 lies just outside the
    // frame that ends there.
    EXPECT_EQ(canvas.At(40, 100), RGB(255, 255, 0));  // inside the sunken ellipse
    EXPECT_EQ(canvas.At(10, 30), RGB(0, 0, 0));       // the frame's left edge
    EXPECT_EQ(canvas.At(90, 30), RGB(192, 192, 192)); // not its right edge
}

TEST(ColumnFormatAlignmentTest, EachJustificationWhateverTheOtherBits)
{
    // Only the justification bits may count. Right with 0x0800 added is still right, 0x0800 alone
    // has none of them and falls back to left, and so does the full mask, which is right (1) and
    // centre (2) together.
    const struct
    {
        int format;
        UINT alignment;
    } cases[] = {
        {LVCFMT_LEFT, DT_LEFT},
        {LVCFMT_RIGHT, DT_RIGHT},
        {LVCFMT_CENTER, DT_CENTER},
        {LVCFMT_RIGHT | 0x0800, DT_RIGHT},
        {LVCFMT_CENTER | 0x1000, DT_CENTER},
        {0x0800, DT_LEFT},
        {LVCFMT_JUSTIFYMASK, DT_LEFT}, // both bits: no justification of its own
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ColumnFormatAlignment(c.format), c.alignment);
    }
}
