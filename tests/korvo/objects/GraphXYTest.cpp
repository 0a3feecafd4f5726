// The XY graph over real process variables: defaults, slot numbering and its lines, preview
// data, value types, coordinates from the index and as running sums, visibility and colour
// rules, clipping, the run-time refresh and validity, copies, and the stored record with the
// counts a damaged file may not pass.
#include "korvo/objects/GraphXY.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/MsvcRand.h"
#include "platform/base/Rect.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Canvas;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::kBlue;
using korvo::test::kWhite;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Fixture of the graph tests. GoogleTest builds a new one for each test, so the application object
// exists before SetUp and lives until the test body has ended, and no test sees another's preview
// numbers.
class GraphXYTest : public testing::Test
{
protected:
    // A new graph draws its preview points from a shared random sequence. Restarting it here makes
    // those points the same whichever tests ran before.
    void SetUp() override { ResetGraphPreviewRandom(); }
    ObjectApplication application;
};

// A graph of n segments on 100 x 50 pixels, white without frame, blue lines, ranges 0 … 100.
std::unique_ptr<CGraphXY> Plain(int n)
{
    // With ranges 0 … 100 on 100 x 50 pixels an x value is its pixel column and a y value counts
    // half a pixel from the bottom. A y of 50 is thus row 50 - 25 = 25, and a y of 30 is row 50 -
    // 15 = 35; the drawing tests rely on this.
    auto graph = std::make_unique<CGraphXY>();
    graph->SetRect(RECT{0, 0, 100, 50});
    // The complement is an int, so it is cut back to the width of the option word before the bits
    // are masked.
    graph->m_nOptions &= static_cast<WORD>(~CGraphXY::kFrame);
    graph->m_background = kWhite;
    graph->m_lineColour = kBlue;
    // n segments join n + 1 points: the X and Y groups get n + 1 entries, a colour or visibility
    // group in use gets n.
    graph->SetSegmentCount(n, TRUE);
    return graph;
}

// Writes the first entries of a group and marks them valid; later entries stay as they are. The
// group must already hold at least as many entries as the list, because the indexing does not grow
// it. The numbers go in as the bit patterns of longs, so -3 becomes 0xFFFFFFFD, which suits only a
// graph whose value type is long.
void SetValues(CGraphXY::VarGroup& group, std::initializer_list<LONG> values)
{
    int i = 0;
    for (LONG v : values)
    {
        group.values[static_cast<std::size_t>(i)] = static_cast<DWORD>(v);
        group.valid[static_cast<std::size_t>(i)] = 1;
        ++i;
    }
}

// The inked columns of one row, as first and last.
std::pair<int, int> InkOfRow(const Canvas& canvas, int y)
{
    const std::vector<BYTE> bits = canvas.Bits();
    // A row without ink returns -1 for both columns, which no drawn row can give.
    int first = -1;
    int last = -1;
    for (int x = 0; x < canvas.width; ++x)
        if (canvas.At(bits, x, y) != kWhite)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// Lets the graph fill a real combo box and reads the lines back, so a test sees the slot names in
// the order a user would choose from.
std::vector<std::string> SlotLines(CGraphXY& graph)
{
    CWnd parent;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    CComboBox combo;
    // Without CBS_SORT the list keeps the order in which lines are added, so a line's index can be
    // compared with its slot number.
    EXPECT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VSCROLL, CRect(0, 0, 150, 100), &parent, 1));
    graph.FillVarNames(&combo);
    std::vector<std::string> lines;
    for (int i = 0; i < combo.GetCount(); ++i)
    {
        CString line;
        combo.GetLBText(i, line);
        lines.push_back(line.GetString());
    }
    combo.DestroyWindow();
    parent.DestroyWindow();
    return lines;
}
} // namespace

TEST_F(GraphXYTest, Defaults)
{
    CGraphXY graph;
    EXPECT_EQ(graph.GetTypeId(), 2034);
    EXPECT_EQ(graph.GetTypeName(), "XY graph");
    EXPECT_EQ(graph.m_nSegments, 1);
    EXPECT_EQ(graph.m_nOptions, 0x0DB1);
    EXPECT_EQ(graph.GetValueType(), CGraphXY::kTypeLong);
    // With both ranges fixed the range group holds nothing but the enable variable, which is slot
    // 0.
    EXPECT_EQ(graph.m_groups[CGraphXY::kRangeGroup].Size(), 1);
    EXPECT_EQ(graph.m_groups[CGraphXY::kXGroup].Size(), 2);
    EXPECT_EQ(graph.m_groups[CGraphXY::kYGroup].Size(), 2);
    EXPECT_EQ(graph.m_groups[CGraphXY::kVisibilityGroup].Size(), 0);
    EXPECT_EQ(graph.m_groups[CGraphXY::kColourGroup].Size(), 0);
    ASSERT_EQ(graph.m_colours.GetSize(), 1);
    EXPECT_EQ(graph.m_colours[0], 0x00FF00u);
    EXPECT_EQ(graph.m_lineColour, 0x000080u);
    EXPECT_EQ(graph.m_background, 0x808080u);
    EXPECT_EQ(graph.m_frameColour, 0u);
    EXPECT_EQ(graph.m_nPenStyle, 0);
    EXPECT_EQ(graph.m_nLineWidth, 1);
    EXPECT_EQ(graph.m_minX, 0u);
    EXPECT_EQ(graph.m_maxX, 100u);
    EXPECT_EQ(graph.m_maxY, 100u);
    // The enable variable, two X and two Y entries: 1 + 2 + 2 = 5. The main variable is slot 1,
    // the first X entry.
    EXPECT_EQ(graph.GetVarCount(), 5);
    EXPECT_EQ(graph.GetMainVarIndex(POINT{}), 1);
    EXPECT_EQ(graph.HasEnableVar(), 1);
    EXPECT_EQ(graph.GetValueState(), 0);
    EXPECT_TRUE(graph.IsDynamic());
    EXPECT_FALSE(graph.IsOperable());
    EXPECT_EQ(graph.GetCursorId(POINT{}), 1);
    // Preview points within the ranges, valid and unbound.
    for (int g : {CGraphXY::kXGroup, CGraphXY::kYGroup})
        for (int i = 0; i < 2; ++i)
        {
            // The values are raw DWORDs. Read as LONG, a negative preview point fails the lower
            // bound instead of looking like a huge positive number.
            EXPECT_EQ(graph.m_groups[g].valid[i], 1);
            EXPECT_LE(static_cast<LONG>(graph.m_groups[g].values[i]), 100);
            EXPECT_GE(static_cast<LONG>(graph.m_groups[g].values[i]), 0);
        }
    // The plot rectangle grows with the line width.
    graph.SetRect(RECT{10, 10, 60, 40});
    // Assigning the width directly leaves the rectangle as it was, so RecalcPlotRect has to
    // follow. Each side moves out by the width less 1: with 3, the left edge goes from 10 to 8 and
    // the right from 60 to 62.
    graph.m_nLineWidth = 3;
    graph.RecalcPlotRect();
    EXPECT_EQ(CRect(*graph.GetRect()), CRect(8, 8, 62, 42));
    // This compares the pointers: the area to repaint is the grown plot rectangle itself, not an
    // equal copy.
    EXPECT_EQ(graph.GetRepaintRect(), graph.GetRect());
}

// Slot numbers are not fixed: they count through the groups in use, while names and variables are
// held in the groups. Each step switches a group on or off and checks that a name set through one
// slot number is found again under its new one.
TEST_F(GraphXYTest, SlotsFollowTheGroupsInUse)
{
    CGraphXY graph;
    graph.SetSegmentCount(2, TRUE);
    EXPECT_EQ(SlotLines(graph),
              (std::vector<std::string>{"Enable variable", "X_0", "X_1", "X_2", "Y_0", "Y_1", "Y_2"}));
    // X takes slots 1 to 3 with two segments, so slot 4 is the first Y entry.
    graph.SetVarName(4, "LEVEL");
    EXPECT_STREQ(graph.m_groups[CGraphXY::kYGroup].names[0].GetString(), "LEVEL");
    // X from the index: the Y group follows the enable variable at once.
    graph.SetXFromIndex(TRUE);
    // Without the X group 1 + 3 slots remain, and the name given through slot 4 is now reached
    // through slot 1.
    EXPECT_EQ(graph.GetVarCount(), 4);
    EXPECT_STREQ(graph.GetVarName(1), "LEVEL");
    // Colours, visibility and ranges from variables, in that order after Y.
    graph.SetSingleColour(FALSE);
    graph.SetNoVisibility(FALSE);
    // The first argument is for X and the second for Y; FALSE takes that range from variables and
    // adds its two slots at the end.
    graph.SetFixedRanges(FALSE, FALSE);
    EXPECT_EQ(SlotLines(graph),
              (std::vector<std::string>{"Enable variable", "Y_0", "Y_1", "Y_2", "Col_0", "Col_1", "Vis_0",
                                        "Vis_1", "MinX", "MaxX", "MinY", "MaxY"}));
    // The enable variable, three Y, two colour, two visibility and four range entries: 1 + 3 + 2 +
    // 2 + 4 = 12.
    EXPECT_EQ(graph.GetVarCount(), 12);
    // The range slots start at 1 + 3 + 2 + 2 = 8, so MinX is 8, MaxX is 9 and MinY is 10.
    graph.SetVarName(10, "BOTTOM");
    EXPECT_STREQ(graph.m_groups[CGraphXY::kRangeGroup].names[CGraphXY::kMinYEntry].GetString(), "BOTTOM");
    // Only Y from variables: MinY and MaxY follow the groups.
    graph.SetFixedRanges(TRUE, FALSE);
    // The two X range slots are gone, which moves MinY from slot 10 to slot 8 without touching its
    // name.
    EXPECT_EQ(graph.GetVarCount(), 10);
    EXPECT_STREQ(graph.GetVarName(8), "BOTTOM");
    // X back from variables: three new preview entries, the names kept.
    graph.SetXFromIndex(FALSE);
    EXPECT_EQ(graph.GetVarCount(), 13);
    EXPECT_STREQ(graph.GetVarName(4), "LEVEL");
    // With 13 slots the last valid number is 12. Numbers past either end give a null pointer.
    EXPECT_EQ(graph.GetVarName(13), nullptr);
    EXPECT_EQ(graph.GetVar(-1), nullptr);
    auto variable = MakeVariable();
    graph.SetVar(1, variable.get());
    EXPECT_EQ(graph.GetMainVar(POINT{}), variable.get());
}

TEST_F(GraphXYTest, PreviewDataRepeatsAndFollowsTheRules)
{
    // Each call restarts the sequence and builds its own graph; the values are copied out because
    // that graph ends with the lambda.
    auto fill = [] {
        ResetGraphPreviewRandom();
        CGraphXY graph;
        graph.SetSegmentCount(4, TRUE);
        return std::vector<DWORD>(graph.m_groups[CGraphXY::kXGroup].values);
    };
    EXPECT_EQ(fill(), fill());
    ResetGraphPreviewRandom();
    // A second generator follows the preview sequence in step, so the expected values come from
    // the same numbers. Any additional draw in the constructor or in a fill would put the two out
    // of step and fail the checks below.
    MsvcRand same;
    CGraphXY graph;
    // The constructor's four numbers for X and Y, then X of the first entry: min + r × span / 32767.
    for (int i = 0; i < 4; ++i)
        same.Next();
    graph.m_minX = static_cast<DWORD>(-50);
    graph.m_maxX = 50;
    // The two arguments are the first and the last entry to fill. Filling one entry takes one
    // number from the sequence.
    graph.FillRandomX(0, 0);
    // The span is 100 here, and the division drops the fraction: a number of 16384 gives 1638400 /
    // 32767 = 50 and so a value of -50 + 50 = 0.
    EXPECT_EQ(static_cast<LONG>(graph.m_groups[CGraphXY::kXGroup].values[0]),
              -50 + same.Next() * 100 / 32767);
    // Cumulative: steps in both directions for every entry but the first.
    graph.m_nOptions |= CGraphXY::kXCumulative;
    // As a running sum an entry is a step, not a position, so it may go either way by up to the
    // whole span: 0 gives -100 and 32767 gives 200 - 100 = 100.
    graph.FillRandomX(1, 1);
    EXPECT_EQ(static_cast<LONG>(graph.m_groups[CGraphXY::kXGroup].values[1]),
              same.Next() * 2 * 100 / 32767 - 100);
    // Colours from the table are its first entry; otherwise any RGB value.
    graph.SetSingleColour(FALSE);
    for (DWORD value : graph.m_groups[CGraphXY::kColourGroup].values)
        EXPECT_EQ(value, 0u);
    // Clearing the bit alone changes no stored entry; the new count on the next line is what
    // brings in colours made under the other rule.
    graph.m_nOptions &= static_cast<WORD>(~CGraphXY::kColourIndex);
    graph.SetSegmentCount(50, TRUE);
    bool coloured = false;
    for (DWORD value : graph.m_groups[CGraphXY::kColourGroup].values)
    {
        EXPECT_LE(value, 0xFFFFFFu);
        // A value above 255 has green or blue in it, so it cannot be a small table index or a
        // shade of red alone.
        coloured = coloured || value > 255;
    }
    EXPECT_TRUE(coloured);
    // A new count keeps what the remaining entries held; only new entries are filled.
    auto& xs = graph.m_groups[CGraphXY::kXGroup];
    xs.names.SetAt(3, "FLOW");
    // Entry 3 is remembered because it exists both before and after the growth to 60 segments.
    const DWORD kept = xs.values[3];
    graph.SetSegmentCount(60, FALSE);
    EXPECT_EQ(xs.Size(), 61);
    EXPECT_EQ(xs.values[3], kept);
    EXPECT_STREQ(xs.names[3].GetString(), "FLOW");
    graph.SetSegmentCount(2, FALSE);
    // Shrinking cuts both kinds of group by their own rule: three points, but two colours, for two
    // segments.
    EXPECT_EQ(xs.Size(), 3);
    EXPECT_EQ(graph.m_groups[CGraphXY::kColourGroup].Size(), 2);
    // Counts outside 1 … 10000 are held to them.
    graph.SetSegmentCount(0, FALSE);
    EXPECT_EQ(graph.m_nSegments, 1);
    graph.SetSegmentCount(20000, FALSE);
    EXPECT_EQ(graph.m_nSegments, 10000);
}

// Ranges and entries are kept as raw 32-bit patterns whose meaning depends on the value type, so
// changing the type has to convert each number rather than only set an option.
TEST_F(GraphXYTest, ValueTypesConvertRangesAndValues)
{
    CGraphXY graph;
    SetValues(graph.m_groups[CGraphXY::kXGroup], {7, -3});
    graph.SetValueType(CGraphXY::kTypeFloat);
    EXPECT_EQ(std::bit_cast<float>(graph.m_maxX), 100.0f);
    EXPECT_EQ(std::bit_cast<float>(graph.m_groups[CGraphXY::kXGroup].values[1]), -3.0f);
    EXPECT_EQ(graph.GetValueType(), CGraphXY::kTypeFloat);
    struct Case
    {
        float value;
        LONG expected;
    };
    // Going from float to long cuts towards zero, holds values beyond the range of a long to its
    // ends, and turns NaN into 0. A plain cast would be undefined for the last four cases.
    const Case cases[] = {{2.9f, 2},
                          {-2.9f, -2},
                          {3e9f, 2147483647},
                          {-3e9f, -2147483647 - 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 2147483647}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The type must be float before the bits are written. Written earlier, they would be taken
        // for a long and converted once more.
        graph.SetValueType(CGraphXY::kTypeFloat);
        graph.m_groups[CGraphXY::kXGroup].values[0] = std::bit_cast<DWORD>(c.value);
        graph.SetValueType(CGraphXY::kTypeLong);
        EXPECT_EQ(static_cast<LONG>(graph.m_groups[CGraphXY::kXGroup].values[0]), c.expected);
    }
    // The range ends went through the conversion in each round as well, and 100 comes back
    // unchanged.
    EXPECT_EQ(graph.m_maxX, 100u);
}

TEST_F(GraphXYTest, CoordinatesFromTheIndexAndAsRunningSums)
{
    // X from the index with 3 points: x = 0, W / 2, W. The second segment is hidden.
    auto graph = Plain(2);
    graph->SetXFromIndex(TRUE);
    graph->SetNoVisibility(FALSE);
    SetValues(graph->m_groups[CGraphXY::kYGroup], {50, 50, 50});
    SetValues(graph->m_groups[CGraphXY::kVisibilityGroup], {1, 0});
    Canvas canvas(100, 50);
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    // The visible segment runs from x = 0 to x = 50. GDI leaves out the end pixel of a line, so
    // the ink stops at column 49.
    EXPECT_EQ(InkOfRow(canvas, 25), std::make_pair(0, 49));
    // Visible again: the whole width.
    SetValues(graph->m_groups[CGraphXY::kVisibilityGroup], {1, 2});
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_EQ(InkOfRow(canvas, 25), std::make_pair(0, 99));
    // An entry that is not valid hides its segment as well.
    graph->m_groups[CGraphXY::kVisibilityGroup].valid[0] = 0;
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    // Only the second half has ink although the same canvas was fully inked before: Draw paints
    // the background first, so nothing of an earlier picture remains.
    EXPECT_EQ(InkOfRow(canvas, 25), std::make_pair(50, 99));

    // X as running sums: 10, 5, −3 are the points 10, 15, 12; without the sums 10, 5, −3.
    auto sums = Plain(2);
    SetValues(sums->m_groups[CGraphXY::kXGroup], {10, 5, -3});
    SetValues(sums->m_groups[CGraphXY::kYGroup], {30, 30, 30});
    Canvas plain(100, 50);
    sums->Draw(&plain.dc, nullptr, nullptr, 1.0f);
    // The line from 10 to 5 inks columns 10 to 6. The next, from 5 to -3, is clipped at 0 and inks
    // 5 to 1, its end pixel being left out.
    EXPECT_EQ(InkOfRow(plain, 35), std::make_pair(1, 10));
    sums->m_nOptions |= CGraphXY::kXCumulative;
    Canvas summed(100, 50);
    sums->Draw(&summed.dc, nullptr, nullptr, 1.0f);
    // The sums are 10, 10 + 5 = 15 and 15 - 3 = 12. The line to 15 inks columns 10 to 14, and the
    // line back to 12 inks 15 to 13.
    EXPECT_EQ(InkOfRow(summed, 35), std::make_pair(10, 15));
    // A running sum ends at an invalid value; without sums only its two segments go.
    sums->m_groups[CGraphXY::kXGroup].valid[1] = 0;
    Canvas ended(100, 50);
    sums->Draw(&ended.dc, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(ended.HasInk());
}

// Checks how SegmentColour turns an entry into a colour, by table index or as the colour itself,
// and then that Draw uses the same colours.
TEST_F(GraphXYTest, SegmentColoursFromTheTable)
{
    auto graph = Plain(4);
    graph->SetSingleColour(FALSE);
    graph->m_colours.RemoveAll();
    graph->m_colours.Add(RGB(255, 0, 0));
    graph->m_colours.Add(RGB(0, 255, 0));
    graph->m_colours.Add(RGB(0, 0, 255));
    // An index outside the table is held to its ends: -5 takes entry 0 and 7 takes entry 2, the
    // last of three.
    SetValues(graph->m_groups[CGraphXY::kColourGroup], {-5, 1, 7, 2});
    EXPECT_EQ(graph->SegmentColour(0), RGB(255, 0, 0));
    EXPECT_EQ(graph->SegmentColour(1), RGB(0, 255, 0));
    EXPECT_EQ(graph->SegmentColour(2), RGB(0, 0, 255));
    graph->SetValueType(CGraphXY::kTypeFloat);
    graph->m_groups[CGraphXY::kColourGroup].values[3] =
        std::bit_cast<DWORD>(std::numeric_limits<float>::quiet_NaN());
    // NaN counts as index 0, and below 1.9 is cut to index 1 and not rounded to 2.
    EXPECT_EQ(graph->SegmentColour(3), RGB(255, 0, 0));
    graph->m_groups[CGraphXY::kColourGroup].values[3] = std::bit_cast<DWORD>(1.9f);
    EXPECT_EQ(graph->SegmentColour(3), RGB(0, 255, 0));
    // Without the table the value is the colour; no number is black, beyond 24 bits white.
    graph->m_nOptions &= static_cast<WORD>(~CGraphXY::kColourIndex);
    graph->m_groups[CGraphXY::kColourGroup].values[3] = std::bit_cast<DWORD>(255.5f);
    // The fraction is dropped here too: 255.5 becomes 255, which is full red, as COLORREF has red
    // in its low byte.
    EXPECT_EQ(graph->SegmentColour(3), 255u);
    graph->m_groups[CGraphXY::kColourGroup].values[3] =
        std::bit_cast<DWORD>(std::numeric_limits<float>::infinity());
    // Infinity is treated as no number and gives black, unlike the finite 1e9 below, which is held
    // to white.
    EXPECT_EQ(graph->SegmentColour(3), 0u);
    graph->m_groups[CGraphXY::kColourGroup].values[3] = std::bit_cast<DWORD>(1e9f);
    EXPECT_EQ(graph->SegmentColour(3), 0xFFFFFFu);

    // Drawn: each segment in its own colour; a colour entry not valid hides its segment.
    graph->SetValueType(CGraphXY::kTypeLong);
    graph->m_nOptions |= CGraphXY::kColourIndex;
    // Five points from the index lie at x = 0, 25, 50, 75 and 100, so each segment covers 25
    // columns. A shared column such as 25 belongs to the segment that starts there.
    graph->SetXFromIndex(TRUE);
    SetValues(graph->m_groups[CGraphXY::kYGroup], {50, 50, 50, 50, 50});
    SetValues(graph->m_groups[CGraphXY::kColourGroup], {0, 1, 2, 0});
    graph->m_groups[CGraphXY::kColourGroup].valid[3] = 0;
    Canvas canvas(100, 50);
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_EQ(canvas.Row(25, 0, 99),
              std::string(25, 'r') + std::string(25, 'g') + std::string(25, 'b') + std::string(25, '.'));
}

// ClipSegment works in plot coordinates with y counting upwards from the bottom edge, limits 0 …
// 100 and 0 … 50 inclusive. It clips in doubles and rounds only the resulting ends, and it keeps
// the direction of the segment.
TEST_F(GraphXYTest, ClipSegmentTable)
{
    struct Case
    {
        const char* name;
        double x1, y1, x2, y2;
        bool drawn;
        POINT a, b;
    };
    // For "corner to corner" the line climbs 70 over 120. It meets y = 0 at x = -10 + 120 × 10 /
    // 70 = 7.14 and y = 50 at x = -10 + 120 × 60 / 70 = 92.86, which round to 7 and 93. "touches a
    // corner" meets the plot only at (0, 50), and a single point is not drawn. In "rounding" the
    // exact half 20.5 goes to 20, so adding 0.5 and cutting would not do.
    const Case cases[] = {
        {"inside", 10, 10, 20, 20, true, {10, 10}, {20, 20}},
        {"both above", 10, 60, 20, 70, false, {}, {}},
        {"both left", -1, 10, -5, 40, false, {}, {}},
        {"leaves through the top", 10, 40, 10, 60, true, {10, 40}, {10, 50}},
        {"across", -10, 25, 110, 25, true, {0, 25}, {100, 25}},
        {"corner to corner", -10, -10, 110, 60, true, {7, 0}, {93, 50}},
        {"backwards", 110, 60, -10, -10, true, {93, 50}, {7, 0}},
        {"on the bottom edge", -10, 0, 50, 0, true, {0, 0}, {50, 0}},
        {"touches a corner", -10, 40, 20, 70, false, {}, {}},
        {"from the border", 0, 25, 50, 25, true, {0, 25}, {50, 25}},
        {"rounding", 10.5001, 10.49, 20.5, 20.2, true, {11, 10}, {20, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        POINT a{-1, -1};
        POINT b{-1, -1};
        EXPECT_EQ(CGraphXY::ClipSegment(c.x1, c.y1, c.x2, c.y2, 100, 50, a, b) != FALSE, c.drawn);
        // The end points have a meaning only when the function reports something to draw, so they
        // are not compared otherwise.
        if (!c.drawn)
            continue;
        EXPECT_EQ(a.x, c.a.x);
        EXPECT_EQ(a.y, c.a.y);
        EXPECT_EQ(b.x, c.b.x);
        EXPECT_EQ(b.y, c.b.y);
    }
}

TEST_F(GraphXYTest, RangesAndValidityDecideWhatIsDrawn)
{
    // Equal range ends: background only, not even the overlay.
    auto graph = Plain(1);
    // A range without extent gives no scale to divide by. Setting the validity to 0 as well would
    // bring the overlay if Draw went on past the ranges.
    graph->m_maxY = graph->m_minY;
    graph->m_nValidity = 0;
    Canvas canvas(100, 50);
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(canvas.HasInk());
    // Ranges from variables that have no valid value yet.
    graph->m_maxY = 100;
    graph->SetFixedRanges(FALSE, TRUE);
    // The reset withdraws the validity of the range entries, and without valid limits there is
    // nothing to place the points against.
    graph->ResetRuntimeState(nullptr);
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(canvas.HasInk());
    // Valid again: the chain and, over it, the invalid overlay of an object not valid.
    graph->InvalidateCache();
    graph->Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_TRUE(canvas.HasInk());
    // A point that is no finite number drops its segments.
    auto floats = Plain(1);
    // This graph keeps its default validity, so no overlay is laid over it. Its only segment ends
    // at the infinite point, and an empty canvas therefore proves that the segment was dropped.
    floats->SetValueType(CGraphXY::kTypeFloat);
    floats->m_groups[CGraphXY::kXGroup].values[1] =
        std::bit_cast<DWORD>(std::numeric_limits<float>::infinity());
    Canvas none(100, 50);
    floats->Draw(&none.dc, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(none.HasInk());
}

// Follows values from the variables into the groups. With one segment and the X range from
// variables the slots are 0 enable, 1 and 2 X, 3 and 4 Y, 5 MinX and 6 MaxX.
TEST_F(GraphXYTest, RefreshReadsTheVariables)
{
    auto graph = Plain(1);
    graph->SetFixedRanges(FALSE, TRUE);
    auto x0 = MakeVariable();
    auto x1 = MakeVariable();
    auto y0 = MakeVariable();
    auto minX = MakeVariable();
    auto maxX = MakeVariable();
    graph->SetVar(1, x0.get());
    graph->SetVar(2, x1.get());
    graph->SetVar(3, y0.get());
    // Slot 4 (Y_1) stays unbound.
    graph->SetVar(5, minX.get());
    graph->SetVar(6, maxX.get());
    // Clears the validity that the preview data had, so what is valid afterwards comes from the
    // deliveries below.
    graph->ResetRuntimeState(nullptr);
    Deliver(*x0, 10);
    Deliver(*x1, 90);
    Deliver(*y0, 40);
    Deliver(*minX, -20);
    // A value of bad quality is not taken over: the upper limit stays at 100 instead of becoming
    // 0, and only its entry is marked as not valid.
    Deliver(*maxX, 0, CPMaker::kQualityBad);
    EXPECT_TRUE(graph->Refresh());
    const auto& xs = graph->m_groups[CGraphXY::kXGroup];
    const auto& ys = graph->m_groups[CGraphXY::kYGroup];
    EXPECT_EQ(xs.values[1], 90u);
    EXPECT_EQ(xs.valid[1], 1);
    EXPECT_EQ(ys.valid[0], 1);
    // An unbound entry of a group in use has no value.
    EXPECT_EQ(ys.valid[1], 0);
    EXPECT_EQ(static_cast<LONG>(graph->m_minX), -20);
    EXPECT_EQ(graph->m_maxX, 100u);
    EXPECT_EQ(graph->m_groups[CGraphXY::kRangeGroup].valid[CGraphXY::kMaxXEntry], 0);
    // Nothing new: no repaint; a new value or validity: repaint.
    EXPECT_FALSE(graph->Refresh());
    Deliver(*maxX, 200);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(graph->m_maxX, 200u);
    // The value is 10 as before. The change of validity alone has to cause a repaint, because it
    // makes the segment disappear.
    Deliver(*x0, 10, CPMaker::kQualityBad);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(xs.valid[0], 0);
    // Float graphs read floats.
    graph->SetValueType(CGraphXY::kTypeFloat);
    auto f = MakeVariable(kValueFloat);
    // Binding the float variable to slot 1 replaces x0 there. That is why the graph gives text for
    // the new variable and an empty text for x0 below.
    graph->SetVar(1, f.get());
    DeliverFloat(*f, 2.5f);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(std::bit_cast<float>(xs.values[0]), 2.5f);
    CString text;
    graph->GetValueText(f.get(), text);
    EXPECT_EQ(text, "2.5");
    graph->GetValueText(x0.get(), text);
    EXPECT_EQ(text, "");

    // The enable variable.
    EXPECT_TRUE(graph->IsEnabled());
    auto enable = MakeVariable();
    graph->SetVar(0, enable.get());
    Deliver(*enable, 0);
    EXPECT_FALSE(graph->IsEnabled());
    Deliver(*enable, 1);
    EXPECT_TRUE(graph->IsEnabled());
}

// Clone and CopyFrom both take over the pointer to the same variable, not a copy of the variable.
// The graph does not own it: the test holds it and must keep it alive.
TEST_F(GraphXYTest, CopiesKeepTheVariables)
{
    auto graph = Plain(3);
    auto variable = MakeVariable();
    graph->SetVar(2, variable.get());
    graph->SetVarName(2, "FLOW");
    graph->m_nLineWidth = 4;
    graph->RecalcPlotRect();
    std::unique_ptr<CKisRect> clone(graph->Clone());
    // The cast fails if Clone makes only the base object and loses the graph's own part.
    auto* copy = dynamic_cast<CGraphXY*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVar(2), variable.get());
    EXPECT_STREQ(copy->GetVarName(2), "FLOW");
    EXPECT_EQ(copy->m_groups[CGraphXY::kXGroup].values, graph->m_groups[CGraphXY::kXGroup].values);
    CGraphXY other;
    other.CopyFrom(graph.get());
    EXPECT_EQ(other.GetVar(2), variable.get());
    EXPECT_EQ(other.m_nSegments, 3);
    // The plot rectangle is grown by 4 - 1 = 3 on each side, while the rectangle that was set,
    // checked next, stays at 100 x 50. Growing that one instead would add the margin again with
    // each recalculation.
    EXPECT_EQ(CRect(*other.GetRect()), CRect(-3, -3, 103, 53));
    EXPECT_EQ(CRect(other.m_rect), CRect(0, 0, 100, 50));
}

// Builds the expected record by hand and compares it byte by byte, so a change in the order or
// size of a field shows up even if writing and reading still agree with each other.
TEST_F(GraphXYTest, StoredRecord)
{
    auto graph = Plain(2);
    graph->SetVarName(1, "X0");
    graph->SetFixedRanges(TRUE, FALSE);
    // Slot 7 is the first after 1 + 3 + 3. As the X range is fixed, it stands for MinY, which is
    // entry 3 of the range group and not entry 1.
    graph->SetVarName(7, "TOP");
    graph->m_colours.Add(0x0000FF);
    graph->m_nPenStyle = 2;
    graph->m_maxY = 250;
    // The base part as a plain object of the same rectangles writes it.
    CKisRect plainBase;
    plainBase.SetRect(RECT{0, 0, 100, 50});
    const Bytes base = korvo::test::StoredBytes(plainBase);
    ArchiveBytes golden;
    golden.Raw(Bytes(base.begin(), base.end()));
    // As soon as one range comes from variables the group is stored with five entries: the enable
    // variable and four limits, including the unused X ones.
    golden.U16(5).Str("").Str("").Str("").Str("TOP").Str("");
    golden.U16(3).Str("X0").Str("").Str("");
    golden.U16(3).Str("").Str("").Str("");
    // The visibility and colour groups are not in use and are stored as empty lists.
    golden.U16(0).U16(0);
    golden.U16(2).U32(0x00FF00).U32(0x0000FF);
    // Line, background and frame colour, then pen style 2, line width 1 and 2 segments.
    golden.U32(0xFF0000).U32(0xFFFFFF).U32(0).I32(2).I32(1).I32(2);
    // The default options 0x0DB1 without the two bits for the frame and the fixed Y range are
    // 0x04B1. The two lower limits come before the upper ones.
    golden.U16(0x04B1).U32(0).U32(0).U32(100).U32(250);
    const Bytes bytes = korvo::test::StoredBytes(*graph);
    // Stops the test on a difference in length, since the loop below indexes both arrays by the
    // same position.
    ASSERT_EQ(bytes.size(), golden.Get().size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], golden.Get()[i]) << i;

    CGraphXY read;
    korvo::test::LoadBytes(read, bytes);
    EXPECT_EQ(read.m_nSegments, 2);
    EXPECT_EQ(read.m_nOptions, 0x04B1);
    EXPECT_STREQ(read.GetVarName(1), "X0");
    EXPECT_STREQ(read.GetVarName(7), "TOP");
    EXPECT_EQ(read.GetVarCount(), 9);
    EXPECT_EQ(read.m_maxY, 250u);
    EXPECT_EQ(read.m_nPenStyle, 2);
    EXPECT_EQ(read.m_colours.GetSize(), 2);
    // The record holds names but no point values, so the entries must be usable again after
    // loading without any variable having delivered.
    EXPECT_EQ(read.m_groups[CGraphXY::kXGroup].valid[2], 1);
    EXPECT_EQ(CRect(*read.GetRect()), CRect(0, 0, 100, 50));

    // Counts a damaged file may not pass: they leave the graph as it was.
    struct Damage
    {
        const char* name;
        int segments;
        int colours;
    };
    for (const Damage& d : {Damage{"no segment", 0, 1}, Damage{"too many segments", 10001, 1},
                            Damage{"no colour", 1, 0}, Damage{"too many colours", 1, 1001}})
    {
        SCOPED_TRACE(d.name);
        ArchiveBytes damaged;
        damaged.Raw(Bytes(base.begin(), base.end()));
        // The name lists fit a graph of one segment in every case, so apart from the two counts
        // under test the record is well formed.
        damaged.U16(1).Str("").U16(2).Str("").Str("").U16(2).Str("").Str("").U16(0).U16(0);
        damaged.U16(static_cast<unsigned>(d.colours));
        for (int i = 0; i < d.colours; ++i)
            damaged.U32(0);
        damaged.U32(0)
            .U32(0)
            .U32(0)
            .I32(0)
            .I32(1)
            .I32(d.segments)
            .U16(0x0DB1)
            .U32(0)
            .U32(0)
            .U32(100)
            .U32(100);
        CGraphXY target;
        // The exception must come before the counts are taken over, as the next check finds the
        // segment count of a new graph.
        EXPECT_THROW(korvo::test::LoadBytes(target, damaged.Get(), false), CArchiveException);
        EXPECT_EQ(target.m_nSegments, 1);
    }
}

TEST_F(GraphXYTest, Pictures)
{
    Canvas canvas(560, 180);
    // A spiral of running sums in table colours, a zigzag from the index with hidden segments, a
    // wide dashed chain beyond its range, and an invalid graph.
    CGraphXY spiral;
    spiral.SetRect(RECT{0, 0, 160, 160});
    spiral.m_background = RGB(240, 240, 240);
    spiral.SetSingleColour(FALSE);
    spiral.m_colours.RemoveAll();
    for (COLORREF c : {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(200, 120, 0)})
        spiral.m_colours.Add(c);
    spiral.m_nOptions |= CGraphXY::kXCumulative | CGraphXY::kYCumulative;
    // The count comes before the entries are written, because it sets the size of the groups.
    spiral.SetSegmentCount(40, TRUE);
    auto& xs = spiral.m_groups[CGraphXY::kXGroup].values;
    auto& ys = spiral.m_groups[CGraphXY::kYGroup].values;
    xs[0] = 50;
    ys[0] = 50;
    static const int dx[] = {1, 0, -1, 0};
    static const int dy[] = {0, 1, 0, -1};
    for (int i = 1; i <= 40; ++i)
    {
        // Steps grow in pairs, 2, 2, 4, 4, 6, 6 and so on up to 40, while the direction turns
        // right, up, left and down. The sums swing at most 20 to either side of the start at 50,
        // so the spiral stays within its range.
        const int step = (i + 1) / 2 * 2;
        xs[i] = static_cast<DWORD>(dx[(i - 1) % 4] * step);
        ys[i] = static_cast<DWORD>(dy[(i - 1) % 4] * step);
        // The segment that ends at point i has index i - 1, so each of the four directions gets
        // its own table colour.
        spiral.m_groups[CGraphXY::kColourGroup].values[i - 1] = static_cast<DWORD>((i - 1) % 4);
    }
    const POINT at0{10, 10};
    spiral.Draw(&canvas.dc, &at0, nullptr, 1.0f);

    CGraphXY zigzag;
    zigzag.SetRect(RECT{0, 0, 160, 160});
    zigzag.SetXFromIndex(TRUE);
    zigzag.SetNoVisibility(FALSE);
    zigzag.SetSegmentCount(12, TRUE);
    for (int i = 0; i <= 12; ++i)
        zigzag.m_groups[CGraphXY::kYGroup].values[i] = static_cast<DWORD>(i % 2 ? 80 : 20);
    for (int i = 0; i < 12; ++i)
        zigzag.m_groups[CGraphXY::kVisibilityGroup].values[i] = i % 4 == 3 ? 0 : 1;
    zigzag.m_nLineWidth = 2;
    zigzag.m_lineColour = RGB(255, 255, 0);
    const POINT at1{190, 10};
    zigzag.Draw(&canvas.dc, &at1, nullptr, 1.0f);

    auto wide = Plain(6);
    wide->SetRect(RECT{0, 0, 160, 160});
    wide->m_nOptions |= CGraphXY::kFrame;
    wide->m_nPenStyle = 1;
    SetValues(wide->m_groups[CGraphXY::kXGroup], {-20, 10, 40, 70, 100, 130, 60});
    SetValues(wide->m_groups[CGraphXY::kYGroup], {50, 120, -30, 90, 10, 50, 50});
    wide->m_nValidity = 0;
    const POINT at2{370, 10};
    wide->Draw(&canvas.dc, &at2, nullptr, 1.0f);
    const std::string path = korvo::test::NewTestFolder() + "/xy_graphs.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    // Setting this variable keeps a copy of the picture for viewing; the test's result does not
    // depend on that second save.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/xy_graphs.png").c_str());
    // Clipped to each graph's rectangle.
    for (int y = 0; y < 180; ++y)
    {
        // The graphs span columns 10 to 170, 190 to 350 and 370 to 530. Columns 175 and 355 lie in
        // the gaps between them, so ink there would mean a line had left its graph.
        EXPECT_EQ(canvas.At(175, y), kWhite);
        EXPECT_EQ(canvas.At(355, y), kWhite);
    }
}

// Draws the same points in two ways and compares each pixel. This guards the clipping, the colour
// changes and the breaks of the polylines, whose joints must look like those of single lines.
TEST_F(GraphXYTest, AnUnbrokenStretchIsDrawnAsItsSegmentsAre)
{
    // A walk in and out of the plot in two table colours, drawn as one polyline per stretch,
    // beside each clipped segment drawn with its own move and line.
    auto graph = Plain(60);
    graph->SetValueType(CGraphXY::kTypeFloat);
    graph->SetSingleColour(FALSE);
    graph->m_colours.RemoveAll();
    graph->m_colours.Add(RGB(255, 0, 0));
    graph->m_colours.Add(RGB(0, 0, 255));
    auto& xs = graph->m_groups[CGraphXY::kXGroup];
    auto& ys = graph->m_groups[CGraphXY::kYGroup];
    auto& colours = graph->m_groups[CGraphXY::kColourGroup];
    for (int i = 0; i <= 60; ++i)
    {
        // x swings between -10 and 110 and y between -20 and 120, so the walk crosses the borders
        // of the 0 … 100 ranges. The colour changes after every seven segments, which splits
        // stretches inside the plot as well.
        xs.values[i] = std::bit_cast<DWORD>(static_cast<float>(50 + 60 * std::sin(i * 0.21)));
        ys.values[i] = std::bit_cast<DWORD>(static_cast<float>(50 + 70 * std::cos(i * 0.33)));
        if (i < 60)
            colours.values[i] = std::bit_cast<DWORD>(static_cast<float>((i / 7) % 2));
    }
    // A point that is not valid breaks the chain in the middle: both segments that meet at point
    // 30 go.
    ys.valid[30] = 0;
    Canvas drawn(100, 50);
    graph->Draw(&drawn.dc, nullptr, nullptr, 1.0f);
    Canvas expected(100, 50);
    for (int i = 1; i <= 60; ++i)
    {
        if (!ys.valid[i - 1] || !ys.valid[i])
            continue;
        // The scales are pixels per unit: 100 / 100 = 1.0 for x and 50 / 100 = 0.5 for y.
        auto coordinate = [&](const CGraphXY::VarGroup& group, int k, double scale) {
            return std::bit_cast<float>(group.values[k]) * scale;
        };
        POINT a{};
        POINT b{};
        if (!CGraphXY::ClipSegment(coordinate(xs, i - 1, 1.0), coordinate(ys, i - 1, 0.5),
                                   coordinate(xs, i, 1.0), coordinate(ys, i, 0.5), 100, 50, a, b))
            continue;
        CPen pen(PS_SOLID, 1, graph->SegmentColour(i - 1));
        CPen* old = expected.dc.SelectObject(&pen);
        // Clipped points count y from the bottom and the device context from the top, hence 50 -
        // y.
        expected.dc.MoveTo(a.x, 50 - a.y);
        expected.dc.LineTo(b.x, 50 - b.y);
        // The pen is taken out of the device context before it goes out of scope, since GDI must
        // not delete a selected object.
        expected.dc.SelectObject(old);
    }
    // Two empty canvases would be equal too, so the graph must have drawn something for the
    // comparison to count.
    EXPECT_TRUE(drawn.HasInk());
    EXPECT_EQ(drawn.Bits(), expected.Bits());
}
