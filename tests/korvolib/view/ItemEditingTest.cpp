// The item window edited with simulated mouse and keys: hit tests and the pick by weight, the
// presses by mode with Ctrl and Shift, the rubber band, dragging frames by their handles within
// their bounds, line ends, group drags with and without scaling, the two line tools with the
// elbow rule, keys that move within their bounds, delete and step, the panes and context help,
// and pictures of the marks.
#include "tests/korvolib/view/ItemViewFixture.h"

#include "korvo/objects/Cara.h"
#include "tests/support/DialogSteps.h"

#include <functional>
#include <string>
#include <vector>

using namespace korvolib_view_test;

namespace
{
// Frames A (10,10)-(60,50), B (100,10)-(150,50), C (30,20)-(40,30) inside A, and a horizontal
// line L from (10,100) to (110,100).
class ItemEditingTest : public ItemViewTest
{
protected:
    // The indices follow the order here: 0 is A, 1 is B, 2 is C and 3 is L, so objects that a test
    // adds start at 4. The tests name them by these numbers.
    void SetUp() override
    {
        ItemViewTest::SetUp();
        MakeDocument();
        AddFrame({10, 10, 60, 50});
        AddFrame({100, 10, 150, 50});
        AddFrame({30, 20, 40, 30});
        AddLine({10, 100}, {110, 100});
        ASSERT_NE(OpenView(), nullptr);
    }

    // The cast is unchecked, so the index must belong to a line. The text reads "10,100-110,100",
    // start first, so a line drawn the other way round differs.
    std::string LineEnds(int index) const
    {
        CPoint start;
        CPoint end;
        static_cast<CCara*>(Object(index))->GetLineEnds(start, end);
        return std::to_string(start.x) + "," + std::to_string(start.y) + "-" + std::to_string(end.x) + "," +
               std::to_string(end.y);
    }
};
} // namespace

// Zones count down the columns: 1 to 3 on the left from top to bottom, 4 to 6 in the middle, 7 to
// 9 on the right, with 5 inside and 0 for a miss. The strips are 5 wide: on the left x = 5 still
// hits and 4 does not; on the right 65 hits and 66 does not. The right and bottom edges belong to
// the inside. A frame that is not resizable has just zone 5.
TEST_F(ItemEditingTest, FrameZonesCountEdgesAndStrips)
{
    struct Case
    {
        POINT point;
        BOOL resizable;
        int zone;
    };
    const RECT r{10, 10, 60, 50};
    const Case cases[] = {
        {{5, 5}, TRUE, 1},   {{5, 30}, TRUE, 2},  {{5, 55}, TRUE, 3},   {{30, 5}, TRUE, 4},
        {{30, 30}, TRUE, 5}, {{10, 10}, TRUE, 5}, {{60, 50}, TRUE, 5},  {{30, 55}, TRUE, 6},
        {{65, 5}, TRUE, 7},  {{61, 30}, TRUE, 8}, {{65, 55}, TRUE, 9},  {{66, 30}, TRUE, 0},
        {{4, 30}, TRUE, 0},  {{30, 56}, TRUE, 0}, {{10, 10}, FALSE, 5}, {{60, 50}, FALSE, 5},
        {{9, 30}, FALSE, 0}, {{5, 5}, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        view->m_bResizable = c.resizable;
        EXPECT_EQ(view->FrameZone(c.point, r), c.zone) << c.point.x << "," << c.point.y << " " << c.resizable;
    }
}

// Zone 1 is the start, 8 the end and 5 the line between. Away from the ends the distance is taken
// across the line's main direction: at x = 50 the line to (100,50) has y = 25, so 26 hits and 27
// misses; at y = 50 the line to (20,100) has x = 10, so 11 hits and 12 misses.
TEST_F(ItemEditingTest, LineZonesFollowTheIntegerOnTheLineRule)
{
    struct Case
    {
        POINT start;
        POINT end;
        POINT point;
        int zone;
    };
    const Case cases[] = {
        {{10, 100}, {110, 100}, {11, 101}, 1}, // within 2 of the start
        {{10, 100}, {110, 100}, {108, 99}, 8}, // within 2 of the end
        {{10, 100}, {110, 100}, {50, 101}, 5}, // on the box grown by 1
        {{10, 100}, {110, 100}, {50, 102}, 0}, // outside it
        {{10, 100}, {110, 100}, {13, 100}, 5}, // 3 from the start: the line, not the handle
        {{0, 0}, {100, 50}, {50, 26}, 5},      // flat: vertical distance 1
        {{0, 0}, {100, 50}, {50, 27}, 0},      // vertical distance 2
        {{0, 0}, {20, 100}, {11, 50}, 5},      // steep: horizontal distance 1
        {{0, 0}, {20, 100}, {12, 50}, 0},      // horizontal distance 2
        {{0, 0}, {-100, -50}, {-50, -26}, 5},  // negative coordinates, integer division toward zero
        {{0, 0}, {-100, -50}, {-50, -28}, 0},
    };
    for (const Case& c : cases)
    {
        view->m_ptLineStart = c.start;
        view->m_ptLineEnd = c.end;
        EXPECT_EQ(view->LineZone(c.point), c.zone) << c.start.x << "," << c.start.y << "-" << c.end.x << ","
                                                   << c.end.y << " at " << c.point.x << "," << c.point.y;
    }
}

TEST_F(ItemEditingTest, PickTakesTheLightestObjectAndTheFirstOnATie)
{
    // A thick line over frame B weighs its length times its width.
    AddLine({100, 30}, {150, 30}, 20); // 4: (50 + 22) x 20 = 1440 < 2000
    AddFrame({100, 10, 150, 50});      // 5: the same area as B
    struct Case
    {
        POINT point;
        int skip;
        int found;
    };
    // C weighs 10 x 10 = 100 against 50 x 40 = 2000 for A, so it wins where both are hit. At
    // (120,45) the thick line is out of reach and frames 1 and 5 tie; skipping 1 is the way to
    // reach its twin.
    const Case cases[] = {
        {{35, 25}, -1, 2},  // C inside A
        {{35, 25}, 2, 0},   // skipping C leaves A
        {{20, 40}, -1, 0},  // A alone
        {{120, 30}, -1, 4}, // the line is lighter than B
        {{120, 45}, -1, 1}, // B and its twin: the first
        {{120, 45}, 1, 5},  {{250, 150}, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Reset before each pick, so that an index left by the previous one cannot pass for a hit.
        view->m_nHitIndex = -1;
        const BOOL found = view->PickObject(c.point, c.skip, FALSE);
        EXPECT_EQ(found ? view->m_nHitIndex : -1, c.found) << c.point.x << "," << c.point.y;
    }
    // With TRUE the pick also selects what it finds; the loop above passed FALSE.
    EXPECT_TRUE(view->PickObject({35, 25}, -1, TRUE));
    EXPECT_EQ(Selection(), "2");
}

TEST_F(ItemEditingTest, PressesFollowTheModeAndTheModifiers)
{
    struct Case
    {
        const char* name;
        // This sets up the selection, and the inputs after it are the gesture under test.
        // Selections list objects in the order in which clicks added them, so "1 0" means B first;
        // a band lists its objects by index, whichever way it is drawn.
        std::vector<Input> before;
        std::vector<Input> inputs;
        int mode;
        const char* selection;
    };
    const std::vector<Case> cases = {
        {"a click selects and releases into mode 2", {}, Click(120, 30), CKorvolibView::kModeSelected, "1"},
        {"a click on the line", {}, Click(50, 100), CKorvolibView::kModeLineSelected, "3"},
        {"a click on empty space", {}, Click(250, 150), CKorvolibView::kModeNone, ""},
        {"a click inside A picks the smaller C", {}, Click(35, 25), CKorvolibView::kModeSelected, "2"},
        {"Shift adds another object", Click(120, 30), Click(20, 40, MK_SHIFT), CKorvolibView::kModeGroup,
         "1 0"},
        {"Ctrl adds another object", Click(120, 30), Click(20, 40, MK_CONTROL), CKorvolibView::kModeGroup,
         "1 0"},
        {"Shift on the selected object deselects", Click(120, 30), Click(120, 30, MK_SHIFT),
         CKorvolibView::kModeNone, ""},
        {"Ctrl on the selected object does nothing", Click(120, 30), Click(120, 30, MK_CONTROL),
         CKorvolibView::kModeSelected, "1"},
        {"Shift on empty space deselects", Click(120, 30), Click(250, 150, MK_SHIFT),
         CKorvolibView::kModeNone, ""},
        {"Ctrl on empty space keeps the selection", Click(120, 30), Click(250, 150, MK_CONTROL),
         CKorvolibView::kModeSelected, "1"},
        {"a click beside the selection selects anew", Click(120, 30), Click(20, 40),
         CKorvolibView::kModeSelected, "0"},
        {"inside the selection on a smaller object", Click(20, 40), Click(35, 25),
         CKorvolibView::kModeSelected, "2"},
        {"a group loses one by Shift: a single selection", Click(120, 30),
         [] {
             // Shift takes a member out of a group as well as adding one: with B and A selected, a
             // second click on B leaves A alone and turns the group into a single selection.
             std::vector<Input> v = Click(20, 40, MK_SHIFT);
             const std::vector<Input> more = Click(120, 30, MK_SHIFT);
             v.insert(v.end(), more.begin(), more.end());
             return v;
         }(),
         CKorvolibView::kModeSelected, "0"},
        {"a group gains one by Shift", Click(120, 30),
         [] {
             std::vector<Input> v = Click(20, 40, MK_SHIFT);
             const std::vector<Input> more = Click(50, 100, MK_SHIFT);
             v.insert(v.end(), more.begin(), more.end());
             return v;
         }(),
         CKorvolibView::kModeGroup, "1 0 3"},
        {"a band of 3 x 8 selects nothing", {}, Drag(200, 120, 203, 128), CKorvolibView::kModeNone, ""},
        {"a band of 2 x 12 selects nothing", {}, Drag(200, 120, 202, 132), CKorvolibView::kModeNone, ""},
        {"a band around A and C", {}, Drag(5, 5, 65, 55), CKorvolibView::kModeGroup, "0 2"},
        {"a band drawn up and left", {}, Drag(65, 55, 5, 5), CKorvolibView::kModeGroup, "0 2"},
        {"a band around one object", {}, Drag(95, 5, 155, 55), CKorvolibView::kModeSelected, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(c.before);
        Play(c.inputs);
        EXPECT_EQ(view->m_nMode, c.mode);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(::GetCapture(), nullptr) << "the pointer is let go";
        Command(ID_LIB_DESELECT);
        // Should a row end in a state that the command leaves in place, clearing it by hand keeps
        // that row from spoiling those after it.
        if (view->m_nMode != CKorvolibView::kModeNone)
        {
            view->m_selection.clear();
            view->m_nMode = CKorvolibView::kModeNone;
        }
    }
    EXPECT_EQ(RectOf(0).left, 10) << "nothing was moved by clicks";
    EXPECT_EQ(RectOf(1).left, 100);
}

TEST_F(ItemEditingTest, AFixedObjectIsSelectedAndABandStartsAtTheClick)
{
    Object(0)->SetFixed(1);
    // On a fixed object the press does two things at once: it selects the object and starts a
    // band, since there is nothing to drag.
    Play({{'D', 20, 40}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeBand);
    EXPECT_EQ(Selection(), "0");
    EXPECT_TRUE(view->m_bFixed);
    Play({{'M', 30, 45}, {'U', 30, 45}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected) << "a band of 10 x 5 is a click";
    EXPECT_EQ(Selection(), "0");
    EXPECT_EQ(Describe(RectOf(0)), "10,10,60,50") << "a fixed object does not move";
    // Dragging on it again draws a band that selects what lies inside.
    Play(Drag(25, 45, 45, 15));
    // The band covers (25,15)-(45,45), which encloses C but just a part of A. An object has to lie
    // wholly inside to be taken, so the fixed A gives way to C.
    EXPECT_EQ(Selection(), "2");
    EXPECT_EQ(Describe(RectOf(0)), "10,10,60,50");
}

// The grip decides which edges follow: a drag of 20 across and 10 down on the right edge moves 150
// to 170 and ignores the 10. An edge stops one short of its opposite, so the left edge ends at 150
// - 1 = 149 however far the pointer goes.
TEST_F(ItemEditingTest, FramesAreDraggedByTheirHandlesWithinTheirBounds)
{
    struct Case
    {
        const char* name;
        std::vector<Input> drag;
        const char* rect;
    };
    // B is (100,10)-(150,50); its handles lie outside the rectangle shrunk by 1.
    const Case cases[] = {
        {"the right edge", Drag(152, 30, 172, 40), "100,10,170,50"},
        {"the top-left corner", Drag(98, 8, 88, 0), "90,2,150,50"},
        {"the bottom edge", Drag(125, 52, 125, 80), "100,10,150,78"},
        {"the whole frame", Drag(125, 30, 135, 35), "110,15,160,55"},
        {"the left edge stops short of the right one", Drag(98, 30, 300, 30), "149,10,150,50"},
        {"the top edge stops short of the bottom one", Drag(125, 8, 125, 200), "100,49,150,50"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(Click(120, 30));
        ASSERT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
        document->m_bContentChanged = 0;
        Play(c.drag);
        EXPECT_EQ(Describe(RectOf(1)), c.rect);
        EXPECT_EQ(Describe(view->m_rcSel), c.rect);
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
        EXPECT_EQ(document->m_bContentChanged, 1);
        // Undo also drops the selection, which is why each case starts with a click.
        Command(ID_EDIT_UNDO);
        EXPECT_EQ(Describe(RectOf(1)), "100,10,150,50");
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    }
}

TEST_F(ItemEditingTest, LineEndsJumpToThePointerAndFollowIt)
{
    Play(Click(50, 100));
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    EXPECT_EQ(link.panes[500], "  10, 100");
    // A line shows its two ends in the panes, not a corner and a size; the comma at the end is
    // part of the text.
    EXPECT_EQ(link.panes[501], " 110, 100,");
    // The grab is one off the end in both directions, yet the end comes to exactly (110,140): it
    // jumps to the pointer instead of keeping the offset, which would give (111,139).
    Play(Drag(109, 101, 110, 140));
    EXPECT_EQ(LineEnds(3), "10,100-110,140");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    // At x = 60 the line now runs through y = 100 + 50 * 40 / 100 = 120, so this press takes the
    // line between its ends and moves both by 10.
    Play(Drag(60, 120, 70, 130));
    EXPECT_EQ(LineEnds(3), "20,110-120,150") << "the line as a whole";
    auto* prototype = static_cast<CCara*>(document->GetPrototype(0));
    EXPECT_EQ(prototype->m_nWidth, static_cast<CCara*>(Object(3))->m_nWidth);
}

// Both options multiply distances from the union's left, 9, by 281/141 and round. Scaled, A's left
// goes from 1 to 2 and its right from 51 to 102, giving 11 and 111. Unscaled, the centre is placed
// instead: A's centre lies 26 in, comes to 52 and so to 61, and with the width of 50 kept the
// frame begins at 36. The line's ends follow the same two rules.
TEST_F(ItemEditingTest, GroupReleaseScalesOrPlacesItsMembers)
{
    struct Case
    {
        LONG scale;
        const char* a;
        const char* b;
        const char* line;
    };
    // The union (9,10)-(150,101) (the line's rectangle has a margin of 1) dragged by its right
    // edge from 141 to 281 wide.
    const Case cases[] = {
        {1, "11,10,111,50", "190,10,290,50", "11,100-210,100"},
        {0, "36,10,86,50", "215,10,265,50", "61,100-161,100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        link.options[CKorvolibView::kOptionScaleMembers] = c.scale;
        Play(Click(20, 40));
        Play(Click(120, 30, MK_SHIFT));
        Play(Click(50, 100, MK_SHIFT));
        ASSERT_EQ(Selection(), "0 1 3");
        EXPECT_EQ(Describe(view->m_rcSel), "9,10,150,101");
        Play(Drag(152, 60, 292, 60));
        EXPECT_EQ(Describe(RectOf(0)), c.a);
        EXPECT_EQ(Describe(RectOf(1)), c.b);
        EXPECT_EQ(LineEnds(3), c.line);
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
        EXPECT_EQ(Describe(view->m_rcPrevUnion), Describe(view->m_rcSel));
        Command(ID_EDIT_UNDO);
        EXPECT_EQ(Describe(RectOf(0)), "10,10,60,50");
        EXPECT_EQ(LineEnds(3), "10,100-110,100");
    }
    // Moved as a whole, nothing is scaled.
    Play(Click(20, 40));
    Play(Click(120, 30, MK_CONTROL));
    Play(Drag(120, 30, 130, 50));
    EXPECT_EQ(Describe(RectOf(0)), "20,30,70,70");
    EXPECT_EQ(Describe(RectOf(1)), "110,30,160,70");
}

TEST_F(ItemEditingTest, TheElbowToolDrawsTwoLegsAndTurnsByTheRule)
{
    Command(ID_LIB_TOOL_ELBOW);
    EXPECT_EQ(Update(ID_LIB_TOOL_ELBOW).checked, 1);
    // The orientation as the pointer moves away from the start at (200, 100).
    struct Step
    {
        POINT to;
        BOOL horizontalFirst;
    };
    // Each move is compared with the one before, so the rows depend on their order. A side means
    // left or right of the start, or above or below it: from (240,120) to (180,130) the pointer
    // crosses from right to left but stays below, and the vertical leg comes first.
    const Step steps[] = {
        {{250, 110}, TRUE},  // first move: the larger component
        {{240, 120}, TRUE},  // no side changed
        {{180, 130}, FALSE}, // dx changed side alone
        {{170, 90}, TRUE},   // dy changed side alone
        {{230, 140}, FALSE}, // both changed: the larger component (30 against 40)
    };
    Play({{'D', 200, 100}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeElbowDrawn);
    int i = 0;
    for (const Step& step : steps)
    {
        Play({{'M', step.to.x, step.to.y}});
        EXPECT_EQ(view->m_bHorzFirst, step.horizontalFirst) << "step " << i++;
    }
    // (250,130) is still right of and below the start, as (230,140) was, so the larger component,
    // now 50 across, does not decide. The button is still down, so the picture shows the elbow
    // being drawn.
    Play({{'M', 250, 130}});
    Picture("item-elbow.png");
    Play({{'U', 250, 130}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeElbowTool);
    ASSERT_EQ(Count(), 6) << "two legs";
    // The last move changed no side: still vertical first, the corner below the start.
    EXPECT_EQ(LineEnds(4), "200,100-200,130");
    EXPECT_EQ(LineEnds(5), "200,130-250,130");
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), 5) << "one leg per step";
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeElbowTool) << "the tool stays armed";
    Command(ID_LIB_TOOL_ELBOW);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
}

TEST_F(ItemEditingTest, AShortMiddleClickAddsNothingButRestartsTheLine)
{
    Command(ID_LIB_TOOL_LINE);
    // The middle click, 'C', ends one line and starts the next while the left button stays down. A
    // move of 1 by 2 is too short for a line, but the start still goes to (201,152), from where
    // the next one is drawn.
    Play({{'D', 200, 150}, {'M', 201, 152}, {'C', 201, 152}});
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(view->m_ptToolStart.x, 201);
    EXPECT_EQ(view->m_ptToolStart.y, 152);
    Play({{'M', 240, 150}, {'C', 240, 150}});
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(LineEnds(4), "201,152-240,150");
    Play({{'M', 240, 190}, {'U', 240, 190}});
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(LineEnds(5), "240,150-240,190");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool) << "undo keeps the line tool armed";
}

TEST_F(ItemEditingTest, MoveKeysStepWithinTheirBoundsAndMoveOnRelease)
{
    CRect client;
    view->GetClientRect(&client);
    struct Case
    {
        UINT key;
        int repeat;
        RECT expected;
    };
    // Each arrow press is a step of 1. Up stops at -20, so 30 of the 40 presses count. Home, End
    // and the page keys go straight to a bound and keep the size: End sets the right edge to
    // client.right - 19 and the left one 50 before it.
    const Case cases[] = {
        {VK_LEFT, 1, {99, 10, 149, 50}},
        {VK_RIGHT, 3, {103, 10, 153, 50}},
        {VK_UP, 40, {100, -20, 150, 20}},
        {VK_HOME, 1, {-20, 10, 30, 50}},
        {VK_END, 1, {client.right - 19 - 50, 10, client.right - 19, 50}},
        {VK_PRIOR, 1, {100, -20, 150, 20}},
        {VK_NEXT, 1, {100, client.bottom - 19 - 40, 150, client.bottom - 19}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        Play(Click(120, 30));
        std::vector<Input> keys;
        for (int i = 0; i < c.repeat; ++i)
            keys.push_back({'K', static_cast<LONG>(c.key), 0});
        Play(keys);
        EXPECT_EQ(Describe(RectOf(1)), "100,10,150,50") << "the object waits for the key's release";
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeKeyMoved);
        // The release hands the moved rectangle to the object as one step, whatever the number of
        // presses, so a single undo is enough.
        Play({{'k', static_cast<LONG>(c.key), 0}});
        EXPECT_EQ(Describe(RectOf(1)), Describe(c.expected));
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
        Command(ID_EDIT_UNDO);
        EXPECT_EQ(Describe(RectOf(1)), "100,10,150,50");
    }
    // Left stops 20 to the left of the visible area.
    Play(Click(20, 40));
    // 40 steps from 10 would give -30; the bound holds the frame at -20.
    std::vector<Input> many(40, Input{'K', VK_LEFT, 0});
    Play(many);
    Play({{'k', VK_LEFT, 0}});
    EXPECT_EQ(RectOf(0).left, -20);
    // A fixed selection does not move.
    Object(1)->SetFixed(1);
    Play(Click(120, 30));
    Play(Key(VK_RIGHT));
    EXPECT_EQ(Describe(RectOf(1)), "100,10,150,50");
}

TEST_F(ItemEditingTest, DeleteTabEscapeAndHelp)
{
    AddFrame({200, 10, 210, 20}); // 4
    AddFrame({220, 10, 230, 20}); // 5
    // Objects 2 and 5, selected in that order, deleted and put back.
    Play(Click(35, 25));
    Play(Click(225, 15, MK_CONTROL));
    ASSERT_EQ(Selection(), "2 5");
    // Taking out index 2 moves the old 5 down to 4, so the deletion has to allow for the shift. A,
    // B, the line and the first added frame remain, and undo must put both objects back at their
    // old indices.
    Play(Key(VK_DELETE));
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    EXPECT_NE(dynamic_cast<CCara*>(Object(2)), nullptr) << "the line moved down to index 2";
    Command(ID_EDIT_UNDO);
    ASSERT_EQ(Count(), 6);
    EXPECT_EQ(Describe(RectOf(2)), "30,20,40,30");
    EXPECT_EQ(Describe(RectOf(5)), "220,10,230,20");
    // Tab and Shift+Tab wrap.
    Play(Click(225, 15));
    ASSERT_EQ(Selection(), "5");
    Play(Key(VK_TAB));
    EXPECT_EQ(Selection(), "0");
    Play(Key(VK_TAB, MK_SHIFT));
    EXPECT_EQ(Selection(), "5");
    Play(Key(VK_ESCAPE));
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    // Escape lets a line go as well.
    Play(Click(50, 100));
    Play(Key(VK_ESCAPE));
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    // Context help: over empty space, one more over an object.
    const POINT empty = ToClient(250, 150);
    // The help message carries client coordinates, while the test's points are item coordinates,
    // hence the conversion.
    const POINT onA = ToClient(20, 40);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(empty.x, empty.y)), 131972);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(onA.x, onA.y)), 131973);
}

TEST_F(ItemEditingTest, PanesShowThePointerTheFrameAndTheObjectUnderIt)
{
    Play({{'H', 20, 40}});
    EXPECT_EQ(link.panes[500], "  20,  40");
    EXPECT_EQ(link.panes[501], std::string(Object(0)->GetTypeName()));
    // Guards the check above: without it, a type name and a pane that are both empty would agree.
    EXPECT_FALSE(link.panes[501].empty());
    Play({{'H', 250, 150}});
    EXPECT_EQ(link.panes[501], "");
    Play(Click(120, 30));
    EXPECT_EQ(link.panes[500], " 100,  10");
    // The size counts both edges: 150 - 100 + 1 = 51 and 50 - 10 + 1 = 41.
    EXPECT_EQ(link.panes[501], "  51,  41");
    EXPECT_EQ(link.registered, view);
}

TEST_F(ItemEditingTest, PicturesOfASelectionAndOfGroupMarks)
{
    Play(Click(120, 30));
    const std::string single = Picture("item-selection.png");
    Play(Click(20, 40, MK_SHIFT));
    Play(Click(50, 100, MK_SHIFT));
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
    view->Invalidate(TRUE);
    const std::string group = Picture("item-group-marks.png");
    EXPECT_FALSE(single.empty());
    EXPECT_FALSE(group.empty());
}

TEST_F(ItemEditingTest, TheOrderToolExchangesTwoObjectsUnderThePointer)
{
    Command(ID_LIB_TOOL_ORDER);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeOrderTool);
    // Kept as pointers, since the tool exchanges places in the list and not positions on the item.
    CKisRect* a = Object(0);
    CKisRect* c = Object(2);
    Play(Click(35, 25));
    EXPECT_EQ(Object(0), c);
    EXPECT_EQ(Object(2), a);
    EXPECT_EQ(document->m_bContentChanged, 1);
    // B lies alone under the pointer, so nothing is exchanged and no step is left: the undo below
    // reverts the exchange of A and C.
    Play(Click(120, 30));
    EXPECT_EQ(Object(1)->GetRect()->left, 100) << "one object alone stays";
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Object(0), a);
    EXPECT_EQ(Object(2), c);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeOrderTool) << "the tool stays armed";
}

TEST_F(ItemEditingTest, AGroupMovesByKeysAsAWhole)
{
    Play(Click(20, 40));
    Play(Click(120, 30, MK_SHIFT));
    // The three presses collect in m_rcSel, 1 across and 2 down. Releasing the last key passes
    // them all to the objects as one step.
    Play({{'K', VK_DOWN, 0}, {'K', VK_DOWN, 0}, {'K', VK_RIGHT, 0}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroupKeyMoved);
    EXPECT_EQ(Describe(view->m_rcSel), "11,12,151,52");
    Play({{'k', VK_RIGHT, 0}});
    EXPECT_EQ(Describe(RectOf(0)), "11,12,61,52");
    EXPECT_EQ(Describe(RectOf(1)), "101,12,151,52");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
    EXPECT_EQ(Describe(view->m_rcPrevUnion), "11,12,151,52");
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Describe(RectOf(0)), "10,10,60,50");
    EXPECT_EQ(Describe(RectOf(1)), "100,10,150,50");
}

TEST_F(ItemEditingTest, TheDoubleClickOpensThePropertiesAndConfirmingForgetsTheSteps)
{
    Play(Click(120, 30));
    Play(Key(VK_RIGHT));
    ASSERT_EQ(view->m_undo.GetCount(), 1);
    {
        // No steps: the dialog is cancelled.
        korvo::test::DialogSteps steps;
        Play({{'2', 121, 30}});
    }
    EXPECT_EQ(view->m_undo.GetCount(), 1) << "a cancelled dialog keeps the steps";
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
    {
        korvo::test::DialogSteps steps;
        // The step is queued before the key is sent, because the key opens the dialog and the step
        // has to confirm it while it is the active window.
        steps.Add([] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, IDOK, 0); });
        Play(Key(VK_RETURN));
    }
    EXPECT_TRUE(view->m_undo.IsEmpty()) << "the steps could no longer be applied to the changed object";
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
    EXPECT_EQ(document->m_bContentChanged, 1);
}

TEST_F(ItemEditingTest, ALineSelectionIsDroppedLikeAnyOther)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        int mode;
    };
    // The insertion stands last: it leaves a further object in the item and ends with that object
    // selected.
    const Case cases[] = {
        {"Escape", [this] { Play(Key(VK_ESCAPE)); }, CKorvolibView::kModeNone},
        {"the line tool", [this] { Command(ID_LIB_TOOL_LINE); }, CKorvolibView::kModeLineTool},
        {"the elbow tool", [this] { Command(ID_LIB_TOOL_ELBOW); }, CKorvolibView::kModeElbowTool},
        {"the order tool", [this] { Command(ID_LIB_TOOL_ORDER); }, CKorvolibView::kModeOrderTool},
        {"an insertion", [this] { view->InsertPrototype(document->GetPrototype(2), 200, 120); },
         CKorvolibView::kModeSelected},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(Click(50, 100));
        ASSERT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
        c.action();
        EXPECT_EQ(view->m_nMode, c.mode);
        EXPECT_NE(Selection(), "3");
        // Choosing an armed tool again disarms it, so the case's own tool is sent a second time.
        // The modes left out here have no tool to put away.
        if (view->m_nMode != CKorvolibView::kModeSelected && view->m_nMode != CKorvolibView::kModeNone)
            Command(c.mode == CKorvolibView::kModeLineTool    ? ID_LIB_TOOL_LINE
                    : c.mode == CKorvolibView::kModeElbowTool ? ID_LIB_TOOL_ELBOW
                                                              : ID_LIB_TOOL_ORDER);
        Command(ID_LIB_DESELECT);
    }
}
