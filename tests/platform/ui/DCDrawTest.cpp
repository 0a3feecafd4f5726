// Lines, shapes, fills, raster operations and brushes, probed pixel by pixel.
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using korvo::test::Canvas;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kGreen;
using korvo::test::kRed;
using korvo::test::kWhite;

namespace
{
int CountInk(const Canvas& c, COLORREF background = kWhite)
{
    const std::vector<BYTE> bits = c.Bits();
    int n = 0;
    for (int y = 0; y < c.height; ++y)
    {
        for (int x = 0; x < c.width; ++x)
            n += c.At(bits, x, y) != background;
    }
    return n;
}

// A background that is neither black nor white nor uniform, for raster operations.
void Stripes(Canvas& c)
{
    for (int y = 0; y < c.height; ++y)
    {
        for (int x = 0; x < c.width; ++x)
            c.dc.SetPixel(x, y, RGB((x * 37) & 0xFF, (y * 59) & 0xFF, ((x + y) * 23) & 0xFF));
    }
}
} // namespace

TEST(DCDrawTest, LineLeavesItsEndPoint)
{
    Canvas c(20, 20);
    c.dc.MoveTo(2, 5);
    c.dc.LineTo(10, 5);
    EXPECT_EQ(c.Row(5, 0, 12), "..########...");
    c.dc.MoveTo(3, 8);
    c.dc.LineTo(3, 12);
    EXPECT_EQ(c.Column(3, 7, 13), ".####..");
    EXPECT_EQ(c.dc.GetCurrentPosition().x, 3);
    EXPECT_EQ(c.dc.GetCurrentPosition().y, 12);
}

TEST(DCDrawTest, LinesInEveryDirectionPaintTheirStartAndNotTheirEnd)
{
    struct Case
    {
        POINT from, to;
    };
    const Case cases[] = {
        {{5, 5}, {15, 5}},  {{15, 6}, {5, 6}},  {{5, 2}, {5, 14}},  {{6, 14}, {6, 2}}, // horizontal, vertical
        {{2, 2}, {12, 12}}, {{12, 2}, {2, 12}}, {{12, 12}, {2, 2}},                    // 45 degrees
        {{1, 1}, {15, 4}},  {{15, 13}, {1, 9}}, {{3, 1}, {7, 15}},  {{9, 15}, {4, 2}}, // other slopes
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y);
        Canvas c(18, 18);
        c.dc.MoveTo(k.from.x, k.from.y);
        c.dc.LineTo(k.to.x, k.to.y);
        EXPECT_EQ(c.At(k.from.x, k.from.y), kBlack);
        EXPECT_EQ(c.At(k.to.x, k.to.y), kWhite);
        // One pixel per step along the longer axis.
        const int steps = std::max(std::abs(k.to.x - k.from.x), std::abs(k.to.y - k.from.y));
        EXPECT_EQ(CountInk(c), steps);
        if (std::abs(k.to.x - k.from.x) == std::abs(k.to.y - k.from.y))
        {
            const int sx = k.to.x > k.from.x ? 1 : -1;
            const int sy = k.to.y > k.from.y ? 1 : -1;
            for (int i = 0; i < steps; ++i)
                EXPECT_EQ(c.At(k.from.x + i * sx, k.from.y + i * sy), kBlack) << "diagonal pixel " << i;
        }
    }
}

TEST(DCDrawTest, LinesAlongAnAxisStopAtTheClipWhicheverWayTheyRun)
{
    // A clip rectangle over columns and rows 4..9, drawn forwards and backwards: the end point
    // stays out and the clip cuts both ends. The same with the pixel (7, 7) cut out of the
    // clip, a region of several rectangles.
    struct Case
    {
        POINT from, to;
        const char* pixels; // 0..13 along the line
    };
    const Case cases[] = {
        {{1, 7}, {12, 7}, "....######...."}, {{12, 7}, {1, 7}, "....######...."},
        {{7, 5}, {7, 8}, ".....###......"},  {{7, 8}, {7, 5}, "......###....."},
        {{2, 7}, {5, 7}, "....#........."},  {{11, 7}, {8, 7}, ".........#...."},
        {{3, 2}, {3, 12}, ".............."}, // beside the clip
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y);
        for (bool holed : {false, true})
        {
            Canvas c(14, 14);
            CRgn clip;
            clip.CreateRectRgn(4, 4, 10, 10);
            if (holed)
            {
                CRgn hole;
                hole.CreateRectRgn(7, 7, 8, 8);
                clip.CombineRgn(&clip, &hole, RGN_DIFF);
            }
            c.dc.SelectClipRgn(&clip);
            c.dc.MoveTo(k.from.x, k.from.y);
            c.dc.LineTo(k.to.x, k.to.y);
            const bool horizontal = k.from.y == k.to.y;
            std::string expected = k.pixels;
            if (holed && (horizontal ? k.from.y : k.from.x) == 7)
                expected[7] = '.';
            EXPECT_EQ(horizontal ? c.Row(k.from.y, 0, 13) : c.Column(k.from.x, 0, 13), expected)
                << (holed ? "holed clip" : "one rectangle");
        }
    }
}

TEST(DCDrawTest, PolylineAndClosedOutlinesPaintEveryVertexOnce)
{
    Canvas c(20, 20, kBlack);
    c.dc.SetROP2(R2_NOT);
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}};
    c.dc.Polyline(pts, 5);
    // Inverted once each: a corner drawn twice would be black again.
    for (const POINT& p : pts)
        EXPECT_EQ(c.At(p.x, p.y), kWhite);
    EXPECT_EQ(c.Row(2, 1, 11), "#.........#");
    EXPECT_EQ(c.Row(5, 1, 11), "#.#######.#");
}

// Many separate wide lines (a chart's curve) are drawn from the shapes of lines met before,
// moved: the pixels must stay those of the lines drawn one by one, in every direction and
// length, for each width, near the image's edges and inside a clip of two
// rectangles.
TEST(DCDrawTest, ManySeparateWideLinesCoverThePixelsOfTheLinesOneByOne)
{
    std::vector<POINT> ends;
    unsigned seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < 300; ++i)
    {
        const POINT a{next(140) - 10, next(100) - 10};
        // Short steps as in a chart, some long, some of no length.
        const int reach = i % 10 == 0 ? 120 : i % 10 == 1 ? 1 : 9;
        ends.push_back(a);
        ends.push_back(POINT{a.x + next(2 * reach + 1) - reach, a.y + next(2 * reach + 1) - reach});
    }
    ends.push_back(ends[0]); // the same line twice
    ends.push_back(ends[1]);
    const std::vector<DWORD> counts(ends.size() / 2, 2);
    struct Style
    {
        int style;
        const char* name;
    };
    const Style styles[] = {{PS_SOLID, "round"},
                            {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_MITER, "round, mitred"}};
    for (const Style& style : styles)
        for (int width : {2, 3, 4, 5, 8})
            for (bool clipped : {false, true})
            {
                SCOPED_TRACE(testing::Message()
                             << style.name << " width " << width << (clipped ? " clipped" : ""));
                const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 255), 0};
                CPen pen;
                if (style.style == PS_SOLID)
                    pen.CreatePen(PS_SOLID, width, RGB(0, 0, 255));
                else
                    pen.CreatePen(style.style, width, &brush);
                auto clip = [&](Canvas& c, CRgn& region) {
                    if (!clipped)
                        return;
                    region.CreateRectRgn(10, 10, 60, 50);
                    CRgn second;
                    second.CreateRectRgn(40, 30, 110, 70);
                    region.CombineRgn(&region, &second, RGN_OR);
                    c.dc.SelectClipRgn(&region);
                };
                Canvas together(120, 80);
                CRgn togetherClip;
                clip(together, togetherClip);
                CPen* old = together.dc.SelectObject(&pen);
                EXPECT_TRUE(
                    together.dc.PolyPolyline(ends.data(), counts.data(), static_cast<int>(counts.size())));
                together.dc.SelectObject(old);
                Canvas apart(120, 80);
                CRgn apartClip;
                clip(apart, apartClip);
                old = apart.dc.SelectObject(&pen);
                for (std::size_t i = 0; i < ends.size(); i += 2)
                    apart.dc.Polyline(&ends[i], 2);
                apart.dc.SelectObject(old);
                EXPECT_TRUE(together.Bits() == apart.Bits());
                EXPECT_GT(CountInk(together), 500);
            }
}

// Each polyline keeps its own ends: nothing joins the end of one to the start of the next, and
// the pixels are those of the polylines drawn one at a time, for thin and wide pens alike.
TEST(DCDrawTest, PolyPolylineDrawsEachPolylineApart)
{
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 8}, {14, 12}, {4, 16}};
    const DWORD counts[] = {3, 2};
    for (int width : {1, 3})
    {
        SCOPED_TRACE(width);
        CPen pen(PS_SOLID, width, RGB(0, 0, 0));
        Canvas together(20, 20);
        CPen* old = together.dc.SelectObject(&pen);
        EXPECT_TRUE(together.dc.PolyPolyline(pts, counts, 2));
        together.dc.SelectObject(old);
        Canvas apart(20, 20);
        old = apart.dc.SelectObject(&pen);
        apart.dc.Polyline(pts, 3);
        apart.dc.Polyline(pts + 3, 2);
        apart.dc.SelectObject(old);
        EXPECT_EQ(together.Bits(), apart.Bits());
        EXPECT_EQ(together.At(12, 10), kWhite) << "nothing joins the two";
        EXPECT_GT(CountInk(together), 0);
    }
    // A polyline of one point is refused, and nothing is drawn.
    Canvas c(20, 20);
    const DWORD bad[] = {2, 1};
    EXPECT_FALSE(c.dc.PolyPolyline(pts, bad, 2));
    EXPECT_EQ(CountInk(c), 0);
}

TEST(DCDrawTest, RectangleExcludesRightAndBottomEdges)
{
    Canvas c(12, 10, kRed);
    c.dc.Rectangle(2, 2, 8, 6); // black pen, white brush
    EXPECT_EQ(c.Row(2, 0, 9), "rr######rr");
    EXPECT_EQ(c.Row(3, 0, 9), "rr#....#rr");
    EXPECT_EQ(c.Row(5, 0, 9), "rr######rr");
    EXPECT_EQ(c.Row(6, 0, 9), "rrrrrrrrrr");

    // With the null pen the brush alone leaves one more pixel at the right and bottom.
    Canvas n(12, 10, kRed);
    n.dc.SelectStockObject(NULL_PEN);
    n.dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(n.Row(2, 0, 9), "rr.....rrr");
    EXPECT_EQ(n.Row(4, 0, 9), "rr.....rrr");
    EXPECT_EQ(n.Row(5, 0, 9), "rrrrrrrrrr");

    // Reversed corners give the same rectangle.
    Canvas r(12, 10, kRed);
    r.dc.Rectangle(8, 6, 2, 2);
    EXPECT_EQ(r.Bits(), c.Bits());
}

// A rectangle's fill covers exactly what the same outline given as a polygon covers, with any
// brush, raster operation, origin and clip (the rectangle is filled as a box, the polygon
// through the rasteriser).
TEST(DCDrawTest, RectangleFillsCoverWhatTheSamePolygonCovers)
{
    struct Case
    {
        RECT box;
        int rop;
        int hatch; // -1: solid
        POINT origin;
        bool clipped;
    };
    const Case cases[] = {
        {{2, 2, 8, 6}, R2_COPYPEN, -1, {0, 0}, false},
        {{2, 2, 4, 4}, R2_COPYPEN, -1, {0, 0}, false},
        {{1, 1, 3, 9}, R2_MASKPEN, -1, {0, 0}, false},
        {{0, 0, 16, 12}, R2_XORPEN, -1, {0, 0}, false},
        {{-3, -2, 5, 4}, R2_MASKPEN, -1, {0, 0}, false},
        {{3, 1, 13, 11}, R2_NOTXORPEN, HS_CROSS, {0, 0}, false},
        {{3, 1, 13, 11}, R2_COPYPEN, HS_DIAGCROSS, {-2, 3}, false},
        {{2, 2, 14, 10}, R2_MASKPEN, -1, {1, -1}, true},
        {{2, 2, 14, 10}, R2_COPYPEN, HS_BDIAGONAL, {0, 0}, true},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(testing::Message() << t.box.left << "," << t.box.top << "," << t.box.right << ","
                                        << t.box.bottom << " rop " << t.rop << " hatch " << t.hatch);
        auto draw = [&](Canvas& c, bool asPolygon) {
            Stripes(c);
            c.dc.SelectStockObject(NULL_PEN);
            CBrush brush;
            if (t.hatch < 0)
                brush.CreateSolidBrush(RGB(40, 200, 90));
            else
                brush.CreateHatchBrush(t.hatch, RGB(200, 30, 60));
            c.dc.SelectObject(&brush);
            c.dc.SetROP2(t.rop);
            c.dc.SetViewportOrg(t.origin.x, t.origin.y);
            CRgn clip;
            if (t.clipped)
            {
                clip.CreateRectRgn(4, 3, 9, 8);
                c.dc.SelectClipRgn(&clip);
            }
            if (asPolygon)
            {
                // The outline the rectangle fills: its right and bottom edges excluded.
                const POINT points[5] = {{t.box.left, t.box.top},
                                         {t.box.right - 1, t.box.top},
                                         {t.box.right - 1, t.box.bottom - 1},
                                         {t.box.left, t.box.bottom - 1},
                                         {t.box.left, t.box.top}};
                c.dc.Polygon(points, 5);
            }
            else
                c.dc.Rectangle(&t.box);
            c.dc.SelectStockObject(WHITE_BRUSH);
        };
        Canvas rectangle(16, 12, kWhite);
        Canvas polygon(16, 12, kWhite);
        draw(rectangle, false);
        draw(polygon, true);
        EXPECT_EQ(rectangle.Bits(), polygon.Bits());
        EXPECT_NE(rectangle.Bits(), [] {
            Canvas plain(16, 12, kWhite);
            Stripes(plain);
            return plain.Bits();
        }()) << "something was drawn";
    }
}

TEST(DCDrawTest, EllipseRoundRectPieAndChordStayInsideTheirBox)
{
    const std::function<void(CDC&)> shapes[] = {
        [](CDC& dc) { dc.Ellipse(3, 4, 23, 18); },
        [](CDC& dc) { dc.RoundRect(3, 4, 23, 18, 8, 6); },
        [](CDC& dc) { dc.Pie(3, 4, 23, 18, 23, 11, 3, 11); },
        [](CDC& dc) { dc.Chord(3, 4, 23, 18, 3, 11, 23, 11); },
    };
    int index = 0;
    for (const auto& draw : shapes)
    {
        SCOPED_TRACE(index++);
        Canvas c(30, 24);
        draw(c.dc);
        const RECT ink = c.Ink();
        EXPECT_GE(ink.left, 3);
        EXPECT_GE(ink.top, 4);
        EXPECT_LE(ink.right, 23);
        EXPECT_LE(ink.bottom, 18);
    }
    // A full ellipse touches all four sides of its box, right and bottom edges excluded.
    Canvas c(30, 24);
    c.dc.Ellipse(3, 4, 23, 18);
    const RECT ink = c.Ink();
    EXPECT_EQ(ink.left, 3);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 23);
    EXPECT_EQ(ink.bottom, 18);
}

TEST(DCDrawTest, ArcRunsCounterClockwiseFromStartToEndRadial)
{
    // From the right radial to the top one: the upper right quarter.
    Canvas q(22, 22);
    q.dc.Arc(0, 0, 21, 21, 21, 10, 10, 0);
    RECT ink = q.Ink();
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.bottom, 12);
    EXPECT_EQ(ink.right, 21);
    EXPECT_EQ(ink.top, 0);
    // Swapped radials: the other three quarters, reaching the left and bottom edges.
    Canvas r(22, 22);
    r.dc.Arc(0, 0, 21, 21, 10, 0, 21, 10);
    ink = r.Ink();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.bottom, 21);
    EXPECT_EQ(r.At(20, 3), kWhite); // the upper right quarter stays empty
    // Equal radials draw the whole ellipse.
    Canvas full(22, 22);
    full.dc.Arc(0, 0, 21, 21, 21, 10, 21, 10);
    ink = full.Ink();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
    EXPECT_EQ(ink.right, 21);
    EXPECT_EQ(ink.bottom, 21);
}

TEST(DCDrawTest, PolygonFillModesDifferInsideAStar)
{
    const POINT star[] = {{20, 2}, {32, 38}, {2, 15}, {38, 15}, {8, 38}};
    for (int mode : {ALTERNATE, WINDING})
    {
        SCOPED_TRACE(mode);
        Canvas c(40, 40);
        CBrush red(kRed);
        c.dc.SelectObject(&red);
        c.dc.SelectStockObject(NULL_PEN);
        c.dc.SetPolyFillMode(mode);
        c.dc.Polygon(star, 5);
        EXPECT_EQ(c.At(20, 22), mode == WINDING ? kRed : kWhite); // the centre pentagon
        EXPECT_EQ(c.At(20, 8), kRed);                             // a point of the star
    }
}

TEST(DCDrawTest, EveryBinaryRasterOperationCombinesPenAndDestination)
{
    const COLORREF d = RGB(0xC3, 0x5A, 0x0F);
    const COLORREF p = RGB(0x99, 0xF0, 0x3C);
    auto rgb = [](unsigned v) -> COLORREF { return v & 0xFFFFFF; };
    const std::pair<int, std::function<COLORREF(unsigned, unsigned)>> ops[] = {
        {R2_BLACK, [&](unsigned, unsigned) { return rgb(0); }},
        {R2_NOTMERGEPEN, [&](unsigned P, unsigned D) { return rgb(~(P | D)); }},
        {R2_MASKNOTPEN, [&](unsigned P, unsigned D) { return rgb(~P & D); }},
        {R2_NOTCOPYPEN, [&](unsigned P, unsigned) { return rgb(~P); }},
        {R2_MASKPENNOT, [&](unsigned P, unsigned D) { return rgb(P & ~D); }},
        {R2_NOT, [&](unsigned, unsigned D) { return rgb(~D); }},
        {R2_XORPEN, [&](unsigned P, unsigned D) { return rgb(P ^ D); }},
        {R2_NOTMASKPEN, [&](unsigned P, unsigned D) { return rgb(~(P & D)); }},
        {R2_MASKPEN, [&](unsigned P, unsigned D) { return rgb(P & D); }},
        {R2_NOTXORPEN, [&](unsigned P, unsigned D) { return rgb(~(P ^ D)); }},
        {R2_NOP, [&](unsigned, unsigned D) { return rgb(D); }},
        {R2_MERGENOTPEN, [&](unsigned P, unsigned D) { return rgb(~P | D); }},
        {R2_COPYPEN, [&](unsigned P, unsigned) { return rgb(P); }},
        {R2_MERGEPENNOT, [&](unsigned P, unsigned D) { return rgb(P | ~D); }},
        {R2_MERGEPEN, [&](unsigned P, unsigned D) { return rgb(P | D); }},
        {R2_WHITE, [&](unsigned, unsigned) { return rgb(0xFFFFFF); }},
    };
    for (const auto& [rop, expected] : ops)
    {
        SCOPED_TRACE(rop);
        for (int width : {1, 3})
        {
            SCOPED_TRACE(width);
            Canvas c(12, 12, d);
            CPen pen(PS_SOLID, width, p);
            c.dc.SelectObject(&pen);
            EXPECT_EQ(c.dc.SetROP2(rop), R2_COPYPEN);
            c.dc.MoveTo(1, 5);
            c.dc.LineTo(10, 5);
            EXPECT_EQ(c.At(5, 5), expected(p, d));
            // Filled shapes go through the same operation.
            CBrush brush(p);
            c.dc.SelectObject(&brush);
            c.dc.SelectStockObject(NULL_PEN);
            c.Clear(d);
            c.dc.Rectangle(2, 7, 9, 11);
            EXPECT_EQ(c.At(4, 8), expected(p, d));
            c.dc.SelectStockObject(BLACK_PEN);
        }
    }
}

TEST(DCDrawTest, XorOverlayDrawnTwiceLeavesTheImageAsItWas)
{
    for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN})
    {
        SCOPED_TRACE(rop);
        Canvas c(60, 50);
        Stripes(c);
        const std::vector<BYTE> before = c.Bits();
        auto overlay = [&] {
            c.dc.SetROP2(rop);
            CPen thin(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x81));
            CPen wide(PS_SOLID, 5, RGB(0x12, 0x34, 0x56));
            CBrush brush(RGB(0xF0, 0x0F, 0x66));
            c.dc.SelectObject(&thin);
            c.dc.SelectObject(&brush);
            c.dc.MoveTo(3, 3);
            c.dc.LineTo(55, 40);
            c.dc.Rectangle(10, 10, 30, 25);
            c.dc.Ellipse(20, 5, 50, 35);
            const POINT tri[] = {{5, 45}, {25, 30}, {40, 48}};
            c.dc.Polygon(tri, 3);
            c.dc.SelectObject(&wide);
            c.dc.MoveTo(50, 5);
            c.dc.LineTo(10, 45);
            c.dc.SelectStockObject(BLACK_PEN);
            c.dc.SelectStockObject(WHITE_BRUSH);
        };
        overlay();
        EXPECT_NE(c.Bits(), before);
        overlay();
        EXPECT_EQ(c.Bits(), before);
    }
}

// A lone wide line drawn in an inverting operation (the editor's frames and handles at a zoom)
// changes exactly the pixels the same line covers when drawn plainly, each once, within the
// clip: short lines in every direction and upright and level ones far longer than the short.
TEST(DCDrawTest, LoneWideLinesInARasterOperationChangeThePixelsTheLineCovers)
{
    struct Line
    {
        POINT a;
        POINT b;
    };
    const Line lines[] = {{{5, 5}, {30, 5}},    {{30, 8}, {5, 8}},    {{6, 4}, {6, 40}},
                          {{9, 40}, {9, 3}},    {{4, 4}, {40, 30}},   {{40, 4}, {7, 33}},
                          {{5, 12}, {905, 12}}, {{905, 20}, {5, 20}}, {{12, 5}, {12, 705}},
                          {{20, 705}, {20, 5}}};
    const COLORREF colour = RGB(0x12, 0x34, 0x56);
    for (const Line& line : lines)
        for (int width : {2, 3, 5})
            for (int rop : {R2_NOT, R2_XORPEN})
                for (bool clipped : {false, true})
                {
                    SCOPED_TRACE(testing::Message()
                                 << "(" << line.a.x << "," << line.a.y << ")-(" << line.b.x << "," << line.b.y
                                 << ") width " << width << " rop " << rop << (clipped ? " clipped" : ""));
                    const int w = std::max(line.a.x, line.b.x) + 12;
                    const int h = std::max(line.a.y, line.b.y) + 12;
                    auto draw = [&](Canvas& c, int operation) {
                        CRgn region;
                        if (clipped)
                        {
                            region.CreateRectRgn(0, 0, w / 2, h / 2 + 2);
                            CRgn second;
                            second.CreateRectRgn(w / 3, 10, w, h);
                            region.CombineRgn(&region, &second, RGN_OR);
                            c.dc.SelectClipRgn(&region);
                        }
                        CPen pen(PS_SOLID, width, colour);
                        CPen* old = c.dc.SelectObject(&pen);
                        c.dc.SetROP2(operation);
                        c.dc.MoveTo(line.a);
                        c.dc.LineTo(line.b);
                        c.dc.SelectObject(old);
                    };
                    Canvas plain(w, h);
                    draw(plain, R2_COPYPEN);
                    Canvas inverted(w, h);
                    Stripes(inverted);
                    const std::vector<BYTE> before = inverted.Bits();
                    draw(inverted, rop);
                    const std::vector<BYTE> covered = plain.Bits();
                    const std::vector<BYTE> after = inverted.Bits();
                    int wrong = 0;
                    int changed = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                        {
                            const COLORREF d = inverted.At(before, x, y);
                            const bool ink = plain.At(covered, x, y) != kWhite;
                            const COLORREF expected =
                                !ink ? d : (rop == R2_NOT ? (~d & 0xFFFFFFu) : ((d ^ colour) & 0xFFFFFFu));
                            wrong += inverted.At(after, x, y) != expected;
                            changed += ink;
                        }
                    EXPECT_EQ(wrong, 0);
                    EXPECT_GT(changed, 0);
                }
}

TEST(DCDrawTest, StyledPensAreDashedOnlyAtOnePixel)
{
    Canvas c(60, 12);
    CPen dot(PS_DOT, 1, kBlack);
    c.dc.SelectObject(&dot);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.MoveTo(0, 2);
    c.dc.LineTo(12, 2);
    EXPECT_EQ(c.Row(2, 0, 12), "###...###....");
    // Gaps take the background colour in OPAQUE mode.
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(kRed);
    c.dc.MoveTo(0, 4);
    c.dc.LineTo(12, 4);
    EXPECT_EQ(c.Row(4, 0, 12), "###rrr###rrr.");
    // A dash is longer than its gap.
    CPen dash(PS_DASH, 1, kBlack);
    c.dc.SelectObject(&dash);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.MoveTo(0, 6);
    c.dc.LineTo(60, 6);
    const std::string dashes = c.Row(6, 0, 59);
    EXPECT_EQ(dashes.find('.'), dashes.find_first_not_of('#'));
    EXPECT_GT(dashes.find('.'), 6u);
    // Wider styled pens draw solid.
    CPen wideDash(PS_DASH, 3, kBlack);
    c.dc.SelectObject(&wideDash);
    c.dc.MoveTo(2, 9);
    c.dc.LineTo(55, 9);
    EXPECT_EQ(c.Row(9, 2, 55), std::string(54, '#'));
    // The null pen draws nothing.
    Canvas n(10, 10);
    n.dc.SelectStockObject(NULL_PEN);
    n.dc.MoveTo(0, 5);
    n.dc.LineTo(9, 5);
    EXPECT_FALSE(n.HasInk());
}

TEST(DCDrawTest, WidePenIsCentredOnTheLine)
{
    Canvas c(20, 12);
    CPen pen(PS_SOLID, 3, kBlack);
    c.dc.SelectObject(&pen);
    c.dc.MoveTo(5, 5);
    c.dc.LineTo(14, 5);
    EXPECT_EQ(c.Column(9, 2, 8), "..###..");
    const RECT ink = c.Ink();
    // Round ends reach past both end points.
    EXPECT_LT(ink.left, 5);
    EXPECT_GT(ink.right, 15);
}

TEST(DCDrawTest, InsideFramePenStaysInsideTheBox)
{
    Canvas c(30, 30);
    CPen pen(PS_INSIDEFRAME, 6, kBlack);
    c.dc.SelectObject(&pen);
    c.dc.Rectangle(5, 5, 25, 25);
    const RECT ink = c.Ink();
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 25);
    EXPECT_EQ(ink.bottom, 25);
}

TEST(DCDrawTest, HatchBrushesDrawTheirLinesOnTheBrushGrid)
{
    // Predicates that say where a style's lines are, in terms of its direction only.
    struct Case
    {
        int style;
        const char* name;
        std::function<bool(const Canvas&, int, int)> holds;
    };
    auto ink = [](const Canvas& c, int x, int y) { return c.At(x, y) == kBlack; };
    const Case cases[] = {
        {HS_HORIZONTAL, "horizontal",
         [&](const Canvas& c, int x, int y) { return ink(c, x, y) == ink(c, x + 1, y); }},
        {HS_VERTICAL, "vertical",
         [&](const Canvas& c, int x, int y) { return ink(c, x, y) == ink(c, x, y + 1); }},
        {HS_FDIAGONAL, "down to the right",
         [&](const Canvas& c, int x, int y) { return ink(c, x, y) == ink(c, x + 1, y + 1); }},
        {HS_BDIAGONAL, "up to the right",
         [&](const Canvas& c, int x, int y) { return ink(c, x + 1, y) == ink(c, x, y + 1); }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Canvas c(24, 24);
        CBrush hatch(k.style, kBlack);
        c.dc.SetBkMode(TRANSPARENT);
        RECT all{0, 0, 24, 24};
        c.dc.FillRect(&all, &hatch);
        int lines = 0;
        for (int y = 0; y < 16; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                EXPECT_TRUE(k.holds(c, x, y)) << x << "," << y;
                EXPECT_EQ(ink(c, x, y), ink(c, x + 8, y + 8)) << "period 8 at " << x << "," << y;
                lines += ink(c, x, y);
            }
        }
        EXPECT_EQ(lines, 2 * 16); // one line of eight pixels per 8 x 8 cell
    }
    // Crosses are both directions at once.
    Canvas cross(16, 16);
    CBrush crossHatch(HS_CROSS, kBlack);
    RECT all{0, 0, 16, 16};
    cross.dc.FillRect(&all, &crossHatch);
    EXPECT_EQ(CountInk(cross), 4 * 15);
    Canvas diag(16, 16);
    CBrush diagHatch(HS_DIAGCROSS, kBlack);
    diag.dc.FillRect(&all, &diagHatch);
    EXPECT_EQ(CountInk(diag), 4 * 16);
}

TEST(DCDrawTest, HatchGapsFollowTheBackgroundModeAndTheGridFollowsTheBrushOrigin)
{
    CBrush hatch(HS_VERTICAL, kBlack);
    RECT all{0, 0, 16, 4};
    Canvas opaque(16, 4, kGreen);
    opaque.dc.SetBkColor(kRed);
    opaque.dc.FillRect(&all, &hatch);
    EXPECT_EQ(opaque.Row(1, 0, 15), "#rrrrrrr#rrrrrrr");
    Canvas transparent(16, 4, kGreen);
    transparent.dc.SetBkMode(TRANSPARENT);
    transparent.dc.FillRect(&all, &hatch);
    EXPECT_EQ(transparent.Row(1, 0, 15), "#ggggggg#ggggggg");
    transparent.dc.SetBrushOrg(3, 0);
    transparent.Clear(kGreen);
    transparent.dc.FillRect(&all, &hatch);
    EXPECT_EQ(transparent.Row(1, 0, 15), "ggg#ggggggg#gggg");
}

TEST(DCDrawTest, MonochromePatternBrushTakesTextAndBackgroundColours)
{
    // 8 x 1 pattern: black, white, black, white ...
    const BYTE row[2] = {0x55, 0x00};
    CBitmap pattern;
    ASSERT_TRUE(pattern.CreateBitmap(8, 1, 1, 1, row));
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&pattern));
    Canvas c(8, 2);
    c.dc.SetTextColor(kRed);
    c.dc.SetBkColor(kBlue);
    RECT all{0, 0, 8, 2};
    c.dc.FillRect(&all, &brush);
    EXPECT_EQ(c.Row(0, 0, 7), "rbrbrbrb");
    // A colour pattern keeps its own colours.
    Canvas source(2, 1);
    source.dc.SetPixel(0, 0, kGreen);
    CBrush colour;
    ASSERT_TRUE(colour.CreatePatternBrush(&source.bitmap));
    c.dc.FillRect(&all, &colour);
    EXPECT_EQ(c.Row(1, 0, 7), "g.g.g.g.");

    // The overlay of an invalid value: a black and white pattern masked onto the picture
    // darkens every other pixel and leaves the rest as they were.
    Canvas overlay(8, 3, kBlue);
    overlay.dc.SetTextColor(kBlack);
    overlay.dc.SetBkColor(kWhite);
    overlay.dc.SelectObject(&brush);
    overlay.dc.SelectStockObject(NULL_PEN);
    overlay.dc.SetROP2(R2_MASKPEN);
    overlay.dc.Rectangle(0, 0, 9, 4);
    EXPECT_EQ(overlay.Row(1, 0, 7), "#b#b#b#b");
    overlay.dc.SelectStockObject(WHITE_BRUSH);
}

TEST(DCDrawTest, RectangleFillsIgnoreTheRasterOperation)
{
    Canvas c(10, 6, kRed);
    c.dc.SetROP2(R2_NOT);
    RECT r{2, 1, 6, 4};
    CBrush black(kBlack);
    c.dc.FillRect(&r, &black);
    EXPECT_EQ(c.Row(1, 0, 7), "rr####rr");
    EXPECT_EQ(c.Column(3, 0, 5), "r###rr");
    // FillSolidRect leaves the background colour set to its colour.
    c.dc.SetBkColor(kWhite);
    c.dc.FillSolidRect(0, 5, 3, 1, kBlue);
    EXPECT_EQ(c.Row(5, 0, 4), "bbbrr");
    EXPECT_EQ(c.dc.GetBkColor(), kBlue);
    // FrameRect draws one unit on each side.
    Canvas f(8, 6);
    RECT fr{1, 1, 7, 5};
    f.dc.FrameRect(&fr, &black);
    EXPECT_EQ(f.Row(1, 0, 7), ".######.");
    EXPECT_EQ(f.Row(2, 0, 7), ".#....#.");
    EXPECT_EQ(f.Row(4, 0, 7), ".######.");
}

TEST(DCDrawTest, ThreeDimensionalFramesAndEdges)
{
    Canvas c(8, 6);
    c.dc.Draw3dRect(1, 1, 6, 4, kRed, kBlue);
    EXPECT_EQ(c.Row(1, 0, 7), ".rrrrrb.");
    EXPECT_EQ(c.Row(2, 0, 7), ".r....b.");
    EXPECT_EQ(c.Row(4, 0, 7), ".bbbbbb.");

    Canvas e(10, 10, kRed);
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(e.dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(e.At(0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(e.At(9, 9), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(e.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(e.At(8, 8), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(e.At(5, 5), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
}

TEST(DCDrawTest, FocusRectangleAndInversionUndoThemselves)
{
    Canvas c(20, 12);
    Stripes(c);
    const std::vector<BYTE> before = c.Bits();
    RECT r{2, 2, 15, 10};
    const COLORREF inside = c.At(7, 5);
    const COLORREF corner = c.At(2, 2);
    const COLORREF next = c.At(3, 2);
    c.dc.DrawFocusRect(&r);
    EXPECT_NE(c.Bits(), before);
    EXPECT_EQ(c.At(7, 5), inside);            // only the frame changes
    EXPECT_EQ(c.At(2, 2), corner ^ 0xFFFFFF); // every other pixel of it, inverted
    EXPECT_EQ(c.At(3, 2), next);
    c.dc.DrawFocusRect(&r);
    EXPECT_EQ(c.Bits(), before);
    c.dc.InvertRect(&r);
    EXPECT_EQ(c.At(7, 5), inside ^ 0xFFFFFF);
    c.dc.InvertRect(&r);
    EXPECT_EQ(c.Bits(), before);

    Canvas w(6, 4);
    RECT inv{1, 1, 4, 3};
    w.dc.InvertRect(&inv);
    EXPECT_EQ(w.Row(1, 0, 5), ".###..");
    EXPECT_EQ(w.Row(3, 0, 5), "......");
}

TEST(DCDrawTest, PixelsAndFloodFill)
{
    Canvas c(12, 10);
    EXPECT_EQ(c.dc.SetPixel(3, 3, kRed), kRed);
    EXPECT_EQ(c.At(3, 3), kRed);
    EXPECT_EQ(c.dc.GetPixel(12, 0), CLR_INVALID);
    EXPECT_EQ(c.dc.GetPixel(-1, 0), CLR_INVALID);
    EXPECT_EQ(c.dc.SetPixel(40, 0, kRed), CLR_INVALID);

    // A black frame; the inside is filled up to it, the outside stays white.
    c.Clear(kWhite);
    c.dc.SelectStockObject(NULL_BRUSH);
    c.dc.Rectangle(2, 2, 9, 8);
    CBrush red(kRed);
    c.dc.SelectObject(&red);
    ASSERT_TRUE(c.dc.FloodFill(5, 5, kBlack));
    EXPECT_EQ(c.Row(4, 0, 10), "..#rrrrr#..");
    EXPECT_EQ(c.Row(0, 0, 10), "...........");
    // Filling over a surface colour.
    CBrush blue(kBlue);
    c.dc.SelectObject(&blue);
    ASSERT_TRUE(c.dc.ExtFloodFill(4, 4, kRed, FLOODFILLSURFACE));
    EXPECT_EQ(c.Row(4, 0, 10), "..#bbbbb#..");
    EXPECT_FALSE(c.dc.ExtFloodFill(0, 0, kRed, FLOODFILLSURFACE)); // not on that colour
}

TEST(DCDrawTest, DrawingIntoAMonochromeBitmapGivesBlackAndWhite)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap mono;
    ASSERT_TRUE(mono.CreateCompatibleBitmap(&dc, 8, 4)); // a new memory context is monochrome
    BITMAP bm{};
    mono.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    CBitmap* old = dc.SelectObject(&mono);
    dc.FillSolidRect(0, 0, 8, 4, RGB(250, 240, 230)); // near white
    CPen pen(PS_SOLID, 1, RGB(90, 10, 10));           // near black
    dc.SelectObject(&pen);
    dc.MoveTo(0, 1);
    dc.LineTo(8, 1);
    EXPECT_EQ(dc.GetPixel(3, 0), kWhite);
    EXPECT_EQ(dc.GetPixel(3, 1), kBlack);
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectObject(old);
}

TEST(DCDrawTest, DeletedPenStillDrawsWhileSelected)
{
    Canvas c(10, 4);
    auto* pen = new CPen(PS_SOLID, 1, kRed);
    CPen* old = c.dc.SelectObject(pen);
    HGDIOBJ handle = pen->m_hObject;
    delete pen; // deletes the pen object; the context keeps drawing with it
    EXPECT_EQ(CGdiObject::FromHandle(handle), nullptr);
    c.dc.MoveTo(0, 1);
    c.dc.LineTo(5, 1);
    EXPECT_EQ(c.At(2, 1), kRed);
    c.dc.SelectObject(old);
    c.dc.MoveTo(0, 2);
    c.dc.LineTo(5, 2);
    EXPECT_EQ(c.At(2, 2), kBlack);
}

TEST(DCDrawTest, FiguresFarLargerThanTheDeviceAreDrawnWhereTheyShow)
{
    // A line of two billion pixels only costs the pixels on the device.
    Canvas c(40, 30);
    c.dc.MoveTo(-1000000000, 5);
    c.dc.LineTo(1000000000, 5);
    EXPECT_EQ(c.Row(5, 0, 39), std::string(40, '#'));

    // A long slanted line keeps to the ideal line where it enters the device.
    Canvas s(40, 30);
    const long long x0 = -700001, y0 = -299997, x1 = 900005, y1 = 385720;
    s.dc.MoveTo(static_cast<int>(x0), static_cast<int>(y0));
    s.dc.LineTo(static_cast<int>(x1), static_cast<int>(y1));
    int columns = 0;
    for (int x = 0; x < 40; ++x)
    {
        const std::string column = s.Column(x, 0, 29);
        const auto y = column.find('#');
        if (y == std::string::npos)
            continue;
        ++columns;
        const double ideal = y0 + static_cast<double>(x - x0) * (y1 - y0) / (x1 - x0);
        EXPECT_LE(std::abs(static_cast<double>(y) - ideal), 0.5) << "column " << x;
        EXPECT_EQ(column.find('#', y + 1), std::string::npos);
    }
    EXPECT_EQ(columns, 40);

    // A dotted line keeps its phase where it enters: 1000 pixels before x = 0 is 4 pixels
    // into the 6-pixel dot period.
    Canvas d(14, 3);
    CPen dot(PS_DOT, 1, kBlack);
    d.dc.SelectObject(&dot);
    d.dc.SetBkMode(TRANSPARENT);
    d.dc.MoveTo(-1000, 1);
    d.dc.LineTo(100, 1);
    EXPECT_EQ(d.Row(1, 0, 13), "..###...###...");

    // A huge ellipse and focus rectangle finish and paint what shows.
    Canvas e(20, 20);
    CBrush red(kRed);
    e.dc.SelectObject(&red);
    e.dc.Ellipse(-100000000, -100000000, 100000000, 100000000);
    EXPECT_EQ(e.Row(10, 0, 19), std::string(20, 'r'));
    RECT huge{-1000000000, -1000000000, 1000000000, 5};
    e.dc.DrawFocusRect(&huge);
    EXPECT_EQ(e.Row(4, 0, 5), "?r?r?r"); // the dots where x + y is even
}

TEST(DCDrawTest, ThinOutlinesAreClosedOnePixelCurves)
{
    // Drawn with R2_NOT, a pixel painted twice would show as a gap; every pixel of a thin
    // closed curve has exactly two neighbours on it.
    const RECT boxes[] = {{2, 2, 9, 7}, {2, 2, 40, 30}, {1, 1, 60, 12}, {5, 3, 20, 40}};
    for (const RECT& box : boxes)
    {
        SCOPED_TRACE(testing::Message() << box.right << " x " << box.bottom);
        for (bool round : {false, true})
        {
            Canvas c(64, 44);
            c.dc.SelectStockObject(NULL_BRUSH);
            c.dc.SetROP2(R2_NOT);
            if (round)
                c.dc.RoundRect(&box, POINT{12, 8});
            else
                c.dc.Ellipse(&box);
            const std::vector<BYTE> bits = c.Bits();
            auto ink = [&](int x, int y) { return c.At(bits, x, y) == kBlack; };
            int pixels = 0;
            for (int y = 0; y < c.height; ++y)
            {
                for (int x = 0; x < c.width; ++x)
                {
                    if (!ink(x, y))
                        continue;
                    ++pixels;
                    int neighbours = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        for (int dx = -1; dx <= 1; ++dx)
                            neighbours += (dx || dy) && ink(x + dx, y + dy);
                    }
                    EXPECT_EQ(neighbours, 2) << (round ? "round rectangle " : "ellipse ") << x << "," << y;
                }
            }
            EXPECT_GT(pixels, 8);
        }
    }
}

TEST(DCDrawTest, TheSizeGripIsThreeRaisedRidgesInItsCorner)
{
    Canvas c(20, 20);
    RECT grip{3, 3, 20, 20};
    ASSERT_TRUE(c.dc.DrawFrameControl(&grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    // Along the bottom row from the corner leftwards: the corner, then light, shadow, shadow,
    // face, light, ... at distances 1, 2, 3, 4, 5, ... from it.
    const std::vector<COLORREF> expected{face,  light,  shadow, shadow, face,  light,  shadow, shadow, face,
                                         light, shadow, shadow, face,   light, shadow, shadow, face};
    for (int d = 0; d < 17; ++d)
    {
        SCOPED_TRACE(d);
        EXPECT_EQ(c.At(19 - d, 19), expected[static_cast<std::size_t>(d)]);
        // The ridges are diagonal: the same along the right edge.
        EXPECT_EQ(c.At(19, 19 - d), expected[static_cast<std::size_t>(d)]);
    }
    // Nothing outside the rectangle; other frame controls are not drawn here.
    EXPECT_EQ(c.At(2, 19), kWhite);
    EXPECT_FALSE(c.dc.DrawFrameControl(&grip, DFC_BUTTON, 0));
}
