// Editing the layout with the mouse and keys, driven by simulated input on the real view:
// selecting with clicks, Ctrl, Shift and the rubber band, dragging and resizing single items and
// groups (with and without scaled members), keys that move, delete and step through the items,
// and undoing the moves. Pictures of the feedback are kept for looking at.
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/items/Cara.h"
#include "korvorep/view/ItemBlock.h"
#include "korvorep/view/UndoDelete.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/PngPicture.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/res/MenuFlags.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// One input of a sequence: a press ('D'), a move with the button held ('M'), a release ('U'),
// a move without buttons ('H'), a key down ('K') or up ('k') (x: the key).
struct Input
{
    // Decides how Play reads the other fields. A letter that Play does not know is skipped without
    // a failure, so a mistyped kind makes a sequence one input shorter.
    char kind;
    LONG x;
    // For a key down, y is not a coordinate: non-zero is handed to SimulateKeyDown as its last
    // argument. The tables use 1 for a key that goes down again without having come up, as in
    // {'K', VK_RIGHT, 0} followed by {'K', VK_RIGHT, 1}.
    LONG y;
    // The MK_ flags that go with the input, such as MK_CONTROL or MK_SHIFT. MK_LBUTTON need not be
    // given for a move of kind 'M', as Play adds it.
    UINT keys = 0;
};

// Rectangles are compared as text throughout these tests, so a mismatch prints the four
// coordinates of both sides instead of raw bytes.
std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// Adds to the view fixture what the editing tests share: reading an item's rectangle, two small
// neighbouring items, playing inputs and asking whether undo is available. Its methods use view
// and document without checking them, so OpenView must have succeeded before they are called.
class LayoutEditingTest : public LayoutViewTest
{
protected:
    // Returns a copy, so the value stays usable after the item has moved or been deleted. The
    // index is not checked; it has to be that of an existing item of report 0.
    RECT ItemRect(int index) const
    {
        return *document->GetReport(0)->m_items[static_cast<std::size_t>(index)]->GetRect();
    }

    // Two 10 x 10 items at (500, 500) and (530, 500), appended as items 6 and 7.
    void AddTwins()
    {
        // The indexes 6 and 7 hold only while the report has the fixture's six items. A test that
        // adds items of its own first would shift the twins.
        auto& items = document->GetReport(0)->m_items;
        for (LONG left : {500, 530})
        {
            // The list stores plain pointers. A test that takes an item out of the list by hand
            // therefore has to delete it as well.
            auto* twin = new CValue;
            const RECT rect{left, 500, left + 10, 510};
            twin->SetRect(&rect);
            items.push_back(twin);
        }
    }

    // Sends the inputs one after the other to the view's window. Nothing is reset before or after,
    // so a sequence may end with the button still down and a later call may go on from there; the
    // tests of a lost capture and of the band's picture depend on this.
    void Play(const std::vector<Input>& inputs)
    {
        const HWND hwnd = view->m_hWnd;
        for (const Input& in : inputs)
        {
            const POINT at{in.x, in.y};
            switch (in.kind)
            {
            case 'D':
                SimulateMouse(hwnd, WM_LBUTTONDOWN, at, in.keys);
                break;
            case 'M':
                // The held button is part of the message's flags, so it is added here. Without it
                // the move would be the same input as kind 'H'.
                SimulateMouse(hwnd, WM_MOUSEMOVE, at, in.keys | MK_LBUTTON);
                break;
            case 'U':
                SimulateMouse(hwnd, WM_LBUTTONUP, at, in.keys);
                break;
            case 'H':
                SimulateMouse(hwnd, WM_MOUSEMOVE, at, in.keys);
                break;
            case 'K':
                // For keys, x carries the virtual key code and y the repeat mark, so neither is a
                // position and the point built above is not used.
                SimulateKeyDown(hwnd, static_cast<UINT>(in.x), in.keys, in.y != 0);
                break;
            case 'k':
                SimulateKeyUp(hwnd, static_cast<UINT>(in.x), in.keys);
                break;
            default:
                break;
            }
        }
    }

    // Asks by the route a menu or toolbar takes: an update notification sent through the view's
    // command routing, with an object that records the answer. This tests the update handler
    // itself and needs no menu.
    BOOL UndoEnabled()
    {
        RecordedCmdUI state;
        state.m_nID = ID_EDIT_UNDO;
        view->OnCmdMsg(ID_EDIT_UNDO, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.enabled;
    }
};

// A click on an item (client coordinates = page units at zoom 1).
std::vector<Input> Click(LONG x, LONG y, UINT keys = 0)
{
    // There is no move between press and release, so a click can never pass for a drag.
    return {{'D', x, y, keys}, {'U', x, y, keys}};
}

// Two moves, one to the midpoint and one to the end, so the view sees an intermediate position and
// has to measure from the start and not add up wrongly. Drag(150, 150, 170, 160) goes through
// (160, 155) and must move an item by (20, 10) in total.
std::vector<Input> Drag(LONG x0, LONG y0, LONG x1, LONG y1)
{
    return {{'D', x0, y0}, {'M', (x0 + x1) / 2, (y0 + y1) / 2}, {'M', x1, y1}, {'U', x1, y1}};
}

// Takes the first sequence by value and appends to that copy, so sequences kept in variables, such
// as the band of the repaint test, can be used again in other cases.
std::vector<Input> Then(std::vector<Input> first, const std::vector<Input>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
} // namespace

// The handles of a 200 x 100 selection by zoom: 5 pixels, so 5 page units at 1:1 and 10 at 1:2.
TEST_F(LayoutEditingTest, HandlesAreFivePixelsAtEveryZoom)
{
    ASSERT_NE(OpenView(), nullptr);
    // The selection's rectangle is written directly with no item selected, as the hit test is
    // asked about this rectangle alone.
    view->m_rectSelection = RECT{100, 100, 300, 200};
    view->m_bHandlesResizable = TRUE;
    struct Case
    {
        LONG zoom;
        LONG x;
        LONG y;
        // The codes count down the columns, from left to right: 3 * column + row + 1, with 0 to 2
        // for left, middle, right and for top, middle, bottom. (301, 99) is right of the rectangle
        // and above it, so 3 * 2 + 0 + 1 = 7; the inside is 3 * 1 + 1 + 1 = 5. Zero means that
        // nothing was hit.
        int code;
    } cases[] = {
        {1, 95, 95, 1},   {1, 94, 150, 0}, {1, 99, 150, 2},  {1, 100, 150, 5}, {1, 305, 205, 9},
        {1, 306, 150, 0}, {1, 200, 96, 4}, {1, 200, 201, 6}, {1, 301, 99, 7},  {1, 99, 201, 3},
        {2, 90, 150, 2},  {2, 89, 150, 0}, {2, 310, 210, 9}, {2, 311, 150, 0}, {2, 200, 200, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.zoom) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y));
        // The zoom is set as a bare field because the points are already page units and must not
        // be scaled. Only the reach of the handles changes: left of the edge at 100 it ends at 95
        // for zoom 1 and at 90 for zoom 2, so 94 and 89 miss.
        view->m_nZoom = c.zoom;
        EXPECT_EQ(view->HitTestHandles(POINT{c.x, c.y}), c.code);
    }
    view->m_nZoom = 1;
    view->m_bHandlesResizable = FALSE;
    EXPECT_EQ(view->HitTestHandles(POINT{99, 150}), 0) << "without resizing only the inside";
    EXPECT_EQ(view->HitTestHandles(POINT{300, 200}), 5) << "edges count as inside";

    // Lines: a diagonal's body within 2 units of its y, a horizontal one within one unit.
    view->m_bHandlesResizable = TRUE;
    const LONG diagonal[4] = {0, 0, 100, 50};
    // The four numbers are x and y of the first end, then x and y of the second.
    std::copy(diagonal, diagonal + 4, view->m_lineEnds);
    // At x = 50 this line's y is 25. The point at 26 is one unit off and counts as on the line;
    // the one at 27 is two units off and does not, so the limit itself is outside.
    EXPECT_TRUE(view->IsPointOnLine(POINT{50, 26}));
    EXPECT_FALSE(view->IsPointOnLine(POINT{50, 27}));
    // A line has two handles instead of eight: code 1 at the first end, 8 at the second, and 5 for
    // the body between them. (60, 30) lies exactly on the line, while (60, 40) is ten units below
    // it and gives 0.
    EXPECT_EQ(view->HitTestLineHandles(POINT{2, 2}), 1);
    EXPECT_EQ(view->HitTestLineHandles(POINT{98, 48}), 8);
    EXPECT_EQ(view->HitTestLineHandles(POINT{60, 30}), 5);
    EXPECT_EQ(view->HitTestLineHandles(POINT{60, 40}), 0);
    const LONG horizontal[4] = {10, 300, 200, 300};
    std::copy(horizontal, horizontal + 4, view->m_lineEnds);
    EXPECT_TRUE(view->IsPointOnLine(POINT{100, 299}));
    EXPECT_TRUE(view->IsPointOnLine(POINT{100, 301}));
    EXPECT_FALSE(view->IsPointOnLine(POINT{100, 302}));
}

// Input sequences on the fixture's items (0: 100,100-300,200; 3: 400,100-700,160) and two small
// twins (6: 500,500-510,510; 7: 530,500-540,510): the mode, the selection, the rectangles and the
// undo records afterwards, at zoom 1 and 2.
TEST_F(LayoutEditingTest, InputSequencesSelectMoveAndResize)
{
    // One row of the table: what the editor is set to, the inputs, and the state they must leave.
    // Every case opens a view of its own, so the rows do not depend on their order.
    struct Case
    {
        const char* name;
        // The inputs are client pixels, the expected rectangles page units. At zoom 2 a drag from
        // (75, 75) to (85, 80) is 10 by 5 pixels and so moves the item by 20 by 10 units, from
        // 100, 100 to 120, 110.
        LONG zoom;
        // Whether resizing a group also resizes its members. The twins span 500 to 540, and
        // drawing the right edge out by 40 doubles that width. With 1, the lefts 500 and 530
        // become 500 and 560 and the widths 10 become 20. With 0, the centres 505 and 535 move to
        // 510 and 570 and the widths stay 10, giving lefts of 505 and 565.
        LONG scaleMembers;
        std::vector<Input> inputs;
        // The view's state after the last input: 1 with nothing selected, 2 with a single item, 23
        // with a group. The tests further down also meet 3 during a drag, 5 for a selected line,
        // and 22 while the band is drawn.
        int mode;
        std::vector<int> selection;
        // Pairs of an item's index and its expected rectangle. Items that are not listed are not
        // checked, so an empty list says nothing about positions.
        std::vector<std::pair<int, RECT>> rects;
        // How many steps can be undone afterwards. Several key downs without a release between
        // them make one step, and so does a drag however many moves it had.
        std::size_t undoRecords;
    };
    // A resize applies the pointer's movement to the edge and does not put the edge under the
    // pointer. In the corner case the press is at (302, 202), two units outside; the movement of
    // (50, 20) takes the corner from (300, 200) to (350, 220). Edges stop at the opposite one:
    // moving the left edge by 301 would give 401, so it stays at 300 and the item has no width. A
    // scaled group stops earlier, at a height of one unit.
    const std::vector<Case> cases = {
        {"click selects without a record", 1, 1, Click(150, 150), 2, {0}, {{0, {100, 100, 300, 200}}}, 0},
        {"smaller of overlapping items", 1, 1, Click(505, 505), 2, {6}, {}, 0},
        {"empty space selects nothing", 1, 1, Click(50, 400), 1, {}, {}, 0},
        {"drag moves by the whole movement",
         1,
         1,
         Drag(150, 150, 170, 160),
         2,
         {0},
         {{0, {120, 110, 320, 210}}},
         1},
        {"left edge stops at the right one",
         1,
         1,
         Then(Click(150, 150), Drag(99, 150, 400, 150)),
         2,
         {0},
         {{0, {300, 100, 300, 200}}},
         1},
        {"corner handle resizes",
         1,
         1,
         Then(Click(150, 150), Drag(302, 202, 352, 222)),
         2,
         {0},
         {{0, {100, 100, 350, 220}}},
         1},
        {"click outside drops the selection", 1, 1, Then(Click(150, 150), Click(50, 400)), 1, {}, {}, 0},
        {"ctrl click makes a group",
         1,
         1,
         Then(Click(150, 150), Click(450, 130, MK_CONTROL)),
         23,
         {0, 3},
         {},
         0},
        {"ctrl click on the selected does nothing",
         1,
         1,
         Then(Click(150, 150), Click(160, 160, MK_CONTROL)),
         2,
         {0},
         {},
         0},
        {"shift click on empty space deselects",
         1,
         1,
         Then(Click(150, 150), Click(50, 400, MK_SHIFT)),
         1,
         {},
         {},
         0},
        {"shift click leaves the other one",
         1,
         1,
         Then(Then(Click(150, 150), Click(450, 130, MK_CONTROL)), Click(450, 130, MK_SHIFT)),
         2,
         {0},
         {},
         0},
        {"band selects the items inside", 1, 1, Drag(50, 50, 750, 250), 23, {0, 3}, {}, 0},
        {"band drawn up and right", 1, 1, Drag(50, 250, 750, 50), 23, {0, 3}, {}, 0},
        {"band of one unit is a click", 1, 1, Drag(50, 50, 51, 250), 1, {}, {}, 0},
        {"band of 4 x 6 is a click", 1, 1, Drag(50, 50, 54, 56), 1, {}, {}, 0},
        {"band around one item", 1, 1, Drag(490, 490, 520, 520), 2, {6}, {}, 0},
        {"group moves only",
         1,
         0,
         Then(Drag(490, 490, 560, 520), Drag(505, 505, 525, 515)),
         23,
         {6, 7},
         {{6, {520, 510, 530, 520}}, {7, {550, 510, 560, 520}}},
         1},
        {"group resize keeps sizes",
         1,
         0,
         Then(Drag(490, 490, 560, 520), Drag(541, 505, 581, 505)),
         23,
         {6, 7},
         {{6, {505, 500, 515, 510}}, {7, {565, 500, 575, 510}}},
         1},
        {"group resize scales sizes",
         1,
         1,
         Then(Drag(490, 490, 560, 520), Drag(541, 505, 581, 505)),
         23,
         {6, 7},
         {{6, {500, 500, 520, 510}}, {7, {560, 500, 580, 510}}},
         1},
        {"group squeezed flat keeps one unit",
         1,
         1,
         Then(Drag(490, 490, 560, 520), Drag(520, 511, 520, 480)),
         23,
         {6, 7},
         {{6, {500, 500, 510, 501}}, {7, {530, 500, 540, 501}}},
         1},
        {"zoom 2 drags in page units", 2, 1, Drag(75, 75, 85, 80), 2, {0}, {{0, {120, 110, 320, 210}}}, 1},
        {"zoom 2 handle band is 10 units",
         2,
         1,
         Then(Click(75, 75), Drag(46, 75, 56, 75)),
         2,
         {0},
         {{0, {120, 100, 300, 200}}},
         1},
        {"keys move by one unit, one record",
         1,
         1,
         Then(Click(150, 150),
              {{'K', VK_RIGHT, 0}, {'K', VK_RIGHT, 1}, {'K', VK_DOWN, 0}, {'k', VK_DOWN, 0}}),
         2,
         {0},
         {{0, {102, 101, 302, 201}}},
         1},
        {"home goes to the visible left edge",
         1,
         1,
         Then(Click(150, 150), {{'K', VK_HOME, 0}, {'k', VK_HOME, 0}}),
         2,
         {0},
         {{0, {0, 100, 200, 200}}},
         1},
        {"left at the edge does nothing",
         1,
         1,
         Then(Click(150, 150), {{'K', VK_HOME, 0}, {'k', VK_HOME, 0}, {'K', VK_LEFT, 0}, {'k', VK_LEFT, 0}}),
         2,
         {0},
         {{0, {0, 100, 200, 200}}},
         1},
        {"group keys move every member",
         1,
         1,
         Then(Drag(490, 490, 560, 520), {{'K', VK_UP, 0}, {'K', VK_UP, 1}, {'k', VK_UP, 0}}),
         23,
         {6, 7},
         {{6, {500, 498, 510, 508}}, {7, {530, 498, 540, 508}}},
         1},
        {"escape drops the selection",
         1,
         1,
         Then(Click(150, 150), {{'K', VK_ESCAPE, 0}, {'k', VK_ESCAPE, 0}}),
         1,
         {},
         {},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenView(), nullptr);
        AddTwins();
        // Option 2 is the setting the view consults for scaling a group's members. It is set
        // before the inputs are played, as each case has its own value.
        link.editorOptions[2] = c.scaleMembers;
        view->SetZoom(c.zoom);
        document->m_nLayoutModified = 0;
        Play(c.inputs);
        EXPECT_EQ(view->m_nMode, c.mode);
        EXPECT_EQ(view->m_selection, c.selection);
        for (const auto& [index, rect] : c.rects)
            EXPECT_EQ(Describe(ItemRect(index)), Describe(rect)) << "item " << index;
        EXPECT_EQ(view->m_undo.Kinds().size(), c.undoRecords);
        // Kind 1 is the record of a changed rectangle, left by drags, resizing, keys and the
        // arrangement commands. The tests below find 2 for a deletion, 3 for an insertion, 4 for a
        // swap of the order and 5 for fixing.
        EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>(c.undoRecords, 1));
        // The capture belongs to the whole thread and not to this view. If a sequence left it set,
        // the mouse input of the next case could go to the wrong window.
        EXPECT_EQ(::GetCapture(), nullptr) << "no capture left behind";
        EXPECT_FALSE(view->m_bButtonDown);
        // The application's pointer to the main window is cleared before the window goes, and the
        // fixture's own pointer afterwards, so that neither refers to a destroyed frame when the
        // next case opens one.
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

// A press on an item followed by a release in the same place counts as a change of the layout,
// although no rectangle changed and there is nothing to undo. The mark and the undo list are thus
// separate and must not be derived from each other.
TEST_F(LayoutEditingTest, APressWithoutMoveMarksTheLayoutOnly)
{
    ASSERT_NE(OpenView(), nullptr);
    // Set to zero after opening, so that the 1 expected below can come from the click alone.
    document->m_nLayoutModified = 0;
    Play(Click(150, 150));
    EXPECT_EQ(document->m_nLayoutModified, 1);
    EXPECT_TRUE(view->m_undo.IsEmpty());
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{100, 100, 300, 200}));
}

TEST_F(LayoutEditingTest, AFixedItemIsSelectedButNotDraggedAndKeysDoNotMoveIt)
{
    ASSERT_NE(OpenView(), nullptr);
    document->GetReport(0)->m_items[0]->SetFixed(TRUE);
    // The movement of 50 by 30 units is far beyond what counts as a click, so an item that could
    // be moved would end at 150, 130.
    Play(Drag(150, 150, 200, 180));
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{100, 100, 300, 200}));
    EXPECT_EQ(view->m_nMode, 2) << "the band that followed was a click within the item";
    EXPECT_EQ(view->m_selection, std::vector<int>{0});
    // The view keeps this flag for the selection as a whole. The update rules and the cursor
    // depend on it, so selecting an item by mouse has to refresh it.
    EXPECT_TRUE(view->m_bContainsFixed);
    const PngPicture fixed(Picture(view->m_hWnd, "LayoutEditing-fixed.png"));
    // A cross handle: its diagonal passes the handle's corner, but not the middle of its top row.
    EXPECT_EQ(fixed.Pixel(95, 95), 0x000000u);
    // The handle covers 95 to 99 in both directions, just outside the corner at (100, 100). A
    // filled handle would be dark at this point too, so the white pixel is what tells the cross
    // from it.
    EXPECT_EQ(fixed.Pixel(97, 95), 0xFFFFFFu);
    Play({{'K', VK_RIGHT, 0}, {'k', VK_RIGHT, 0}});
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{100, 100, 300, 200}));
    EXPECT_TRUE(view->m_undo.IsEmpty());
}

TEST_F(LayoutEditingTest, ALineIsDraggedByItsEndsAndBody)
{
    ASSERT_NE(OpenView(), nullptr);
    auto* line = new CCara;
    line->SetEndPointsAndDesign(POINT{100, 400}, POINT{300, 400});
    document->GetReport(0)->m_items.push_back(line);
    line->SetWidth(3);
    // One unit below the line, which is still a hit on its body. A new line is two ends without an
    // area, so this tolerance is what makes it selectable at all.
    Play(Click(200, 401));
    ASSERT_EQ(view->m_nMode, 5);
    // Prototype 0 holds the style for lines drawn next. Selecting a line copies its width there,
    // which is why the value set on this one item shows up in the document.
    EXPECT_EQ(dynamic_cast<CCara*>(document->m_prototypes[0])->m_width, 3) << "the current line style";
    // The second end goes anywhere, even beyond the visible area's limit.
    Play(Drag(300, 400, 350, 450));
    POINT first{};
    POINT second{};
    // Both points are filled in by reference. The first end must not have moved, and the second
    // must have gone from (300, 400) by the drag's (50, 50) to (350, 450).
    line->GetEndPoints(first, second);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 400);
    EXPECT_EQ(second.x, 350);
    EXPECT_EQ(second.y, 450);
    // The body moves the whole line.
    Play(Drag(225, 425, 235, 435));
    // The press at (225, 425) was the midpoint between the ends (100, 400) and (350, 450), far
    // from both handles, so the drag's (10, 10) is added to each end and the slope is kept.
    line->GetEndPoints(first, second);
    EXPECT_EQ(first.x, 110);
    EXPECT_EQ(first.y, 410);
    EXPECT_EQ(second.x, 360);
    EXPECT_EQ(second.y, 460);
    EXPECT_EQ(view->m_nMode, 5);
    // One step for the end and one for the body. The click that selected the line left none.
    EXPECT_EQ(view->m_undo.Kinds().size(), 2u);
    Picture(view->m_hWnd, "LayoutEditing-line.png");
}

TEST_F(LayoutEditingTest, DeletingLowersTheLaterIndexes)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    auto& items = document->GetReport(0)->m_items;
    // The survivors are remembered by address, since their indexes are what the deletion changes.
    const CKisRect* sixth = items[6];
    const CKisRect* third = items[3];
    // A selection made by hand has to be completed in three parts that a click sets together: the
    // indexes, the state derived from them by UpdateSelectionState, and the mode, here 23 for a
    // group.
    view->m_selection = {2, 5};
    view->UpdateSelectionState(TRUE);
    view->m_nMode = 23;
    Play({{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}});
    ASSERT_EQ(items.size(), 6u);
    // Both deleted items, 2 and 5, stood before index 6, so that item moves down to 4. Only one of
    // them stood before index 3, so that one moves down to 2.
    EXPECT_EQ(items[4], sixth);
    EXPECT_EQ(items[2], third);
    EXPECT_EQ(view->m_nMode, 1);
    EXPECT_TRUE(view->m_selection.empty());
}

TEST_F(LayoutEditingTest, TabWrapsAroundTheItems)
{
    ASSERT_NE(OpenView(), nullptr);
    const int last = static_cast<int>(document->GetReport(0)->m_items.size()) - 1;
    Play(Click(150, 150));
    // The fourth value is the key flags, so this is Tab with Shift, which steps backwards: from
    // item 0 it has to go round to the last item and not to index -1.
    Play({{'K', VK_TAB, 0, MK_SHIFT}, {'k', VK_TAB, 0, MK_SHIFT}});
    EXPECT_EQ(view->m_selection, std::vector<int>{last});
    EXPECT_EQ(view->m_nMode, 2);
    EXPECT_GT(view->GetScrollPosition().y, 0) << "the last item on the third sheet is scrolled into view";
    // Forwards from the last item has to come out at 0 again.
    Play({{'K', VK_TAB, 0}, {'k', VK_TAB, 0}});
    EXPECT_EQ(view->m_selection, std::vector<int>{0});
}

TEST_F(LayoutEditingTest, UndoPutsMovesBackFiveTimes)
{
    ASSERT_NE(OpenView(), nullptr);
    EXPECT_FALSE(UndoEnabled());
    for (int move = 0; move < 6; ++move)
    {
        // The press follows the item, which has moved 10 units with every earlier drag, so it
        // takes hold of the same spot in the item each time.
        const LONG x = 150 + 10 * move;
        Play(Drag(x, 150, x + 10, 150));
    }
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{160, 100, 360, 200}));
    // Six drags have moved the item by 60 units, from 100 to 160, but the list keeps five steps.
    // The sixth record pushes out the oldest, not the newest.
    ASSERT_EQ(view->m_undo.Kinds().size(), 5u);
    for (int undo = 0; undo < 5; ++undo)
    {
        EXPECT_TRUE(UndoEnabled());
        frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    }
    // Five steps of 10 units take the left edge from 160 back to 110. The remaining 10 units are
    // the first drag, whose record is gone.
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{110, 100, 310, 200})) << "the first move stays";
    EXPECT_FALSE(UndoEnabled());
    EXPECT_EQ(view->m_nMode, 1);
}

// A move's record names its items by index. When the report has shrunk since, the step must be
// thrown away instead of reaching past the end of the list.
TEST_F(LayoutEditingTest, AnUndoStepForItemsNoLongerThereIsDropped)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    Play(Drag(505, 505, 515, 515));
    ASSERT_EQ(view->m_undo.Kinds().size(), 1u);
    auto& items = document->GetReport(0)->m_items;
    // The items are removed behind the view's back and not by the delete key, which would have
    // left a record of its own. The move's record then refers to index 6 in a list whose last
    // index is 5.
    delete items.back();
    items.pop_back();
    delete items.back();
    items.pop_back();
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_TRUE(view->m_undo.IsEmpty());
    EXPECT_EQ(items.size(), 6u);
}

TEST_F(LayoutEditingTest, LosingTheMouseEndsADragWithoutChange)
{
    ASSERT_NE(OpenView(), nullptr);
    // There is no release, so the drag is still going on: mode 3, with the item itself not yet
    // changed.
    Play({{'D', 150, 150}, {'M', 180, 170}});
    ASSERT_EQ(view->m_nMode, 3);
    ::ReleaseCapture();
    EXPECT_EQ(view->m_nMode, 2);
    EXPECT_FALSE(view->m_bButtonDown);
    // The selection's rectangle follows the pointer during a drag, so it has to be put back to the
    // item's own when the drag is broken off.
    EXPECT_EQ(Describe(view->m_rectSelection), Describe(RECT{100, 100, 300, 200}));
    // The button comes up after the capture was lost. This late release must not finish the
    // abandoned drag and apply the movement of (30, 20).
    Play({{'U', 180, 170}});
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{100, 100, 300, 200}));
    EXPECT_TRUE(view->m_undo.IsEmpty());
}

TEST_F(LayoutEditingTest, ACommandLineRunIgnoresMouseAndKeys)
{
    // Set before the view opens, so the view is in this state from its first message on.
    shell.commandLine = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    // In an ordinary run the drag would select item 0 and the key would then delete it. The mode,
    // the rectangle and the count of six below each rule out one part of that.
    Play(Then(Drag(150, 150, 170, 170), {{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}}));
    EXPECT_EQ(view->m_nMode, 1);
    EXPECT_EQ(Describe(ItemRect(0)), Describe(RECT{100, 100, 300, 200}));
    EXPECT_EQ(document->GetReport(0)->m_items.size(), 6u);
}

// The feedback as a user sees it: a single selection with eight handles, a group with its
// members' frames, and the band while it is drawn.
TEST_F(LayoutEditingTest, FeedbackPictures)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    Play(Click(150, 150));
    const PngPicture single(Picture(view->m_hWnd, "LayoutEditing-single.png"));
    // The handle is centred at x = 200, halfway between 100 and 300, and lies above the edge at y
    // = 100, so y = 97 is in its middle.
    EXPECT_EQ(single.Pixel(200, 97), 0x000000u) << "the top edge's middle handle";
    EXPECT_EQ(single.Pixel(150, 100), 0x00FFFFu) << "the frame inverts the red item";
    Play(Click(450, 130, MK_CONTROL));
    const PngPicture group(Picture(view->m_hWnd, "LayoutEditing-group.png"));
    // The group's rectangle is 100, 100 to 700, 200. The bottom is exclusive, so the edge's last
    // row is 199, and inverting white paper there gives black.
    EXPECT_EQ(group.Pixel(350, 199), 0x000000u) << "the group frame's bottom edge over white paper";
    EXPECT_EQ(group.Pixel(350, 130), 0xFFFFFFu) << "between the members, inside the group frame";
    // The release is held back, because the band exists only while the button is down and the
    // picture has to be taken before that.
    Play({{'D', 50, 450}, {'M', 600, 550}});
    const PngPicture band(Picture(view->m_hWnd, "LayoutEditing-band.png"));
    EXPECT_EQ(view->m_nMode, 22);
    // The band's top edge is 550 pixels long. Between 100 and 500 dark ones rules out both a
    // missing edge and a solid one, without fixing the pattern of the dots or where it begins.
    int dark = 0;
    for (int x = 50; x < 600; ++x)
        dark += band.Pixel(x, 450) == 0x000000u ? 1 : 0;
    EXPECT_GT(dark, 100) << "the dotted band's top edge";
    EXPECT_LT(dark, 500);
    Play({{'U', 600, 550}});
    EXPECT_EQ(view->m_selection, (std::vector<int>{6, 7}));
}

namespace
{
// An item of an arrangement case: a value field's rectangle, or a line's end points.
struct Placed
{
    RECT rect;
    bool line = false;
};
} // namespace

// The arrangement commands on a group of items appended to the fixture (selected in the order
// given, as indexes among the appended items): the rectangles afterwards, and one undo step that
// puts them back.
TEST_F(LayoutEditingTest, ArrangementCommandsMoveAndSizeTheGroup)
{
    // For spacing, the outer items stay and the free room is shared out. In the case "space
    // across" the group spans 0 to 60 and three widths of 10 leave 30, so each of the two gaps is
    // 15 and the middle item starts at 10 + 15 = 25. In the overrun case the widths 10, 95 and 10
    // make 115 in a span of 100; there is no room to share, so nothing moves.
    struct Case
    {
        const char* name;
        std::vector<Placed> items;
        std::vector<int> selection;
        UINT command;
        // In the order of items, not of selection, so the result of "lefts in any order" shows
        // that the order of selecting does not matter.
        std::vector<RECT> expected;
    };
    // The common width is the average, rounded. 10, 20 and 25 give 55 / 3 = 18.3 and so 18; 10 and
    // 13 give 11.5 and so 12. A vertical line is left out of the average: counted as zero or by
    // its rectangle's 2 units, it would pull the 12 down. For centres, the group's middle between
    // 0 and 101 is 50, and a width of 11 puts the left edge at 50 - 5 = 45.
    const std::vector<Case> cases = {
        {"lefts in any order",
         {{{10, 600, 30, 610}}, {{40, 620, 60, 630}}, {{70, 640, 90, 650}}},
         {2, 0, 1},
         ID_REP_ALIGN_LEFT,
         {{10, 600, 30, 610}, {10, 620, 30, 630}, {10, 640, 30, 650}}},
        {"horizontal centres",
         {{{0, 600, 101, 610}}, {{80, 620, 91, 630}}},
         {0, 1},
         ID_REP_ALIGN_HORZ_CENTRE,
         {{0, 600, 101, 610}, {45, 620, 56, 630}}},
        {"bottoms",
         {{{10, 600, 30, 610}}, {{40, 620, 60, 650}}},
         {0, 1},
         ID_REP_ALIGN_BOTTOM,
         {{10, 640, 30, 650}, {40, 620, 60, 650}}},
        {"same width rounds the average",
         {{{10, 600, 20, 610}}, {{40, 600, 60, 610}}, {{70, 600, 95, 610}}},
         {0, 1, 2},
         ID_REP_SAME_WIDTH,
         {{10, 600, 28, 610}, {40, 600, 58, 610}, {70, 600, 88, 610}}},
        {"same width rounds half up",
         {{{10, 600, 20, 610}}, {{40, 600, 53, 610}}},
         {0, 1},
         ID_REP_SAME_WIDTH,
         {{10, 600, 22, 610}, {40, 600, 52, 610}}},
        {"a vertical line has no width",
         {{{200, 600, 200, 700}, true}, {{10, 600, 20, 610}}, {{40, 600, 53, 610}}},
         {0, 1, 2},
         ID_REP_SAME_WIDTH,
         {{199, 599, 201, 701}, {10, 600, 22, 610}, {40, 600, 52, 610}}},
        {"space across",
         {{{0, 600, 10, 610}}, {{50, 600, 60, 610}}, {{12, 600, 22, 610}}},
         {0, 1, 2},
         ID_REP_SPACE_ACROSS,
         {{0, 600, 10, 610}, {50, 600, 60, 610}, {25, 600, 35, 610}}},
        {"space that would overrun keeps everything",
         {{{0, 600, 10, 610}}, {{5, 620, 100, 630}}, {{50, 640, 60, 650}}},
         {0, 1, 2},
         ID_REP_SPACE_ACROSS,
         {{0, 600, 10, 610}, {5, 620, 100, 630}, {50, 640, 60, 650}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenView(), nullptr);
        auto& items = document->GetReport(0)->m_items;
        // Where the appended items begin. The cases count from zero among their own items, so this
        // offset turns their numbers into indexes of the report.
        const int first = static_cast<int>(items.size());
        std::vector<RECT> before;
        for (const Placed& placed : c.items)
        {
            if (placed.line)
            {
                auto* line = new CCara;
                line->SetEndPointsAndDesign(POINT{placed.rect.left, placed.rect.top},
                                            POINT{placed.rect.right, placed.rect.bottom});
                items.push_back(line);
            }
            else
            {
                auto* value = new CValue;
                value->SetRect(&placed.rect);
                items.push_back(value);
            }
            // Read back from the item instead of copied from the case, because a line's rectangle
            // is not its end points: the line from (200, 600) to (200, 700) has the rectangle 199,
            // 599 to 201, 701.
            before.push_back(*items.back()->GetRect());
        }
        view->m_selection.clear();
        for (int index : c.selection)
            view->m_selection.push_back(first + index);
        view->UpdateSelectionState(TRUE);
        view->m_nMode = 23;
        // The selection was not made with the mouse, so the rectangle the group starts from has to
        // be brought in line with the selection's by hand.
        view->m_rectGroupStart = view->m_rectSelection;
        RecordedCmdUI state;
        state.m_nID = c.command;
        // The update rule is asked first, as a command that is greyed for this selection would
        // make the checks below meaningless.
        view->OnCmdMsg(c.command, CN_UPDATE_COMMAND_UI, &state, nullptr);
        EXPECT_TRUE(state.enabled);
        frame->SendMessage(WM_COMMAND, c.command, 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Describe(ItemRect(first + static_cast<int>(i))), Describe(c.expected[i]))
                << "item " << i;
        // One step for the whole group, however many items moved. The overrun case leaves one as
        // well, although its rectangles are unchanged.
        EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{1});
        EXPECT_EQ(view->m_nMode, 23);
        // The undo step finds the items by their indexes, so every rectangle must be back,
        // including that of an item the command had no need to move.
        frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(Describe(ItemRect(first + static_cast<int>(i))), Describe(before[i])) << "undone " << i;
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

TEST_F(LayoutEditingTest, CentringOnThePageTwiceStaysPut)
{
    ASSERT_NE(OpenView(), nullptr);
    auto* value = new CValue;
    const RECT rect{30, 600, 130, 640};
    value->SetRect(&rect);
    document->GetReport(0)->m_items.push_back(value);
    Play(Click(80, 620));
    ASSERT_EQ(view->m_nMode, 2);
    frame->SendMessage(WM_COMMAND, ID_REP_CENTRE_HORZ, 0);
    // The item is 100 units wide, so its left edge belongs 50 units left of the page's middle.
    const LONG left = kSheetWidth / 2 - 50;
    EXPECT_EQ(Describe(*value->GetRect()), Describe(RECT{left, 600, left + 100, 640}));
    // The second run starts from an item that is already centred. If its middle were rounded
    // differently from the page's, the item would creep by a unit with each command.
    frame->SendMessage(WM_COMMAND, ID_REP_CENTRE_HORZ, 0);
    EXPECT_EQ(Describe(*value->GetRect()), Describe(RECT{left, 600, left + 100, 640}));
    EXPECT_EQ(Describe(view->m_rectSelection), Describe(*value->GetRect()));
    Picture(view->m_hWnd, "LayoutEditing-centred.png");
}

// Which commands a selection allows, by mode and contents.
TEST_F(LayoutEditingTest, UpdateRulesFollowTheSelection)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    auto& items = document->GetReport(0)->m_items;
    // Asks the view's update handler for one command and returns the recorded answer, so a whole
    // row of the table can be checked without a menu.
    auto enabled = [this](UINT id) {
        RecordedCmdUI state;
        state.m_nID = id;
        view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.enabled;
    };
    // The order of these commands is the order of the columns in expected; the two must be changed
    // together.
    const UINT ids[] = {ID_REP_SELECT_ALL, ID_REP_DESELECT_ALL, ID_REP_FIX,       ID_REP_UNFIX,
                        ID_REP_ALIGN_LEFT, ID_REP_CENTRE_HORZ,  ID_REP_SAME_SIZE, ID_REP_SPACE_ACROSS};
    // The rules behind the rows: aligning and equal sizes need two items and spacing needs three;
    // one fixed member switches off whatever would move or size the group; Fix needs a member that
    // is not fixed and Unfix one that is; Select All is off once everything is selected. During a
    // drag, mode 3, all eight commands are off.
    struct Case
    {
        const char* name;
        std::vector<int> selection;
        int mode;
        std::vector<int> fixed;
        BOOL expected[8];
    } cases[] = {
        {"nothing", {}, 1, {}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"one item", {0}, 2, {}, {1, 1, 1, 0, 0, 1, 0, 0}},
        {"one fixed item", {0}, 2, {0}, {1, 1, 0, 1, 0, 0, 0, 0}},
        {"two items", {6, 7}, 23, {}, {1, 1, 1, 0, 1, 1, 1, 0}},
        {"three items", {0, 6, 7}, 23, {}, {1, 1, 1, 0, 1, 1, 1, 1}},
        {"a fixed one among three", {0, 6, 7}, 23, {6}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {"all items", {0, 1, 2, 3, 4, 5, 6, 7}, 23, {}, {0, 1, 1, 0, 1, 1, 1, 1}},
        {"while dragging", {0}, 3, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one view and its items, so the fixed marks of the case before have to go
        // first.
        for (CKisRect* item : items)
            item->SetFixed(FALSE);
        for (int index : c.fixed)
            items[static_cast<std::size_t>(index)]->SetFixed(TRUE);
        view->m_selection = c.selection;
        // The derived state is worked out after the fixed marks are set, since it includes whether
        // the selection contains a fixed item. With an empty selection there is nothing to derive
        // it from.
        if (!c.selection.empty())
            view->UpdateSelectionState(TRUE);
        view->m_nMode = c.mode;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(enabled(ids[i]), c.expected[i]) << "command " << ids[i];
    }
    // The last case ends in the middle of a pretended drag. The view is put back to having no
    // selection, so that closing it does not meet a state no input has led to.
    view->m_nMode = 1;
    view->m_selection.clear();
}

TEST_F(LayoutEditingTest, SelectAllFixAndUnfixWithUndo)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    frame->SendMessage(WM_COMMAND, ID_REP_SELECT_ALL, 0);
    EXPECT_EQ(view->m_nMode, 23);
    EXPECT_EQ(view->m_selection.size(), items.size());
    frame->SendMessage(WM_COMMAND, ID_REP_FIX, 0);
    for (const CKisRect* item : items)
        EXPECT_TRUE(item->IsFixed());
    EXPECT_TRUE(view->m_bContainsFixed);
    // Fixing has its own kind of record and makes a single one for the whole group, so one undo
    // below releases all the items.
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{5});
    Picture(view->m_hWnd, "LayoutEditing-fixed-group.png");
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    for (const CKisRect* item : items)
        EXPECT_FALSE(item->IsFixed());
    EXPECT_EQ(view->m_nMode, 1) << "undo drops the selection";
}

TEST_F(LayoutEditingTest, SelectAllOfASingleItemIsASingleSelection)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    while (items.size() > 1)
    {
        // Deleted before the pointer leaves the list, as the list does not do it.
        delete items.back();
        items.pop_back();
    }
    frame->SendMessage(WM_COMMAND, ID_REP_SELECT_ALL, 0);
    // Select All chooses the mode by the number of items, not by the command: one item gives mode
    // 2, with the handles and rules of a single selection, and not a group of one.
    EXPECT_EQ(view->m_nMode, 2);
    EXPECT_EQ(view->m_selection, std::vector<int>{0});
    RecordedCmdUI state;
    state.m_nID = ID_REP_SELECT_ALL;
    view->OnCmdMsg(ID_REP_SELECT_ALL, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // With its only item selected there is nothing left to select, so the command is greyed.
    EXPECT_FALSE(state.enabled);
}

TEST_F(LayoutEditingTest, UndoOfADeletionPutsTheItemsBackInTheirPlaces)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    auto& items = document->GetReport(0)->m_items;
    std::vector<std::string> before;
    // Rectangle and type name stand for an item here. Comparing pointers would require the very
    // same objects to return, which is more than the undo promises.
    for (const CKisRect* item : items)
        before.push_back(Describe(*item->GetRect()) + item->GetTypeName().Str());
    view->m_selection = {5, 2, 7};
    view->UpdateSelectionState(TRUE);
    view->m_nMode = 23;
    Play({{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}});
    ASSERT_EQ(items.size(), 5u);
    ASSERT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{2});
    const auto* record = dynamic_cast<const CUndoDelete*>(view->m_undo.RecordAt(0));
    ASSERT_NE(record, nullptr);
    // The indexes are those at the moment of each removal, in the order of selection. Item 5 goes
    // at 5 and item 2 at 2; item 7 has then lost two before it and goes at 5. Undo has to run
    // backwards: inserting at 5, then at 2, then at 5 pushes the first one on to 6 and then to 7,
    // its old place.
    EXPECT_EQ(record->m_indexes, (std::vector<int>{5, 2, 5}));
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    std::vector<std::string> after;
    for (const CKisRect* item : items)
        after.push_back(Describe(*item->GetRect()) + item->GetTypeName().Str());
    EXPECT_EQ(after, before) << "the drawing order is as before";
    EXPECT_EQ(view->m_nMode, 1);
    EXPECT_TRUE(view->m_undo.IsEmpty());
    // The restored value fields have their fonts again.
    EXPECT_NE(document->GetLogFont(items[5]->GetFont(0)), nullptr);
    Picture(view->m_hWnd, "LayoutEditing-undelete.png");
}

TEST_F(LayoutEditingTest, ANewItemGoesToTheVisibleTopLeftCornerAndUndoRemovesIt)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    const std::size_t count = items.size();
    Play(Click(150, 150));
    frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
    frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
    ASSERT_EQ(view->GetZoom(), 3);
    // Scroll positions are in client pixels at the current zoom, so at 1:3 the 20 pixels asked for
    // here are 60 page units.
    view->SetScrollPosition(POINT{0, 20});
    // Read back instead of assumed, because the view may limit the position to what can be
    // scrolled.
    const POINT scroll = view->GetScrollPosition();
    const int valuePrototype = 6;
    ASSERT_NE(document->m_prototypes[valuePrototype], nullptr);
    view->InsertNewItem(valuePrototype);
    ASSERT_EQ(items.size(), count + 1);
    EXPECT_EQ(items.back()->GetRect()->left, scroll.x * 3);
    EXPECT_EQ(items.back()->GetRect()->top, scroll.y * 3);
    EXPECT_EQ(view->m_nMode, 2);
    // The new item is appended, so its index is the former count. The earlier selection of item 0
    // must have been replaced and not extended.
    EXPECT_EQ(view->m_selection, std::vector<int>{static_cast<int>(count)});
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{3});
    EXPECT_EQ(document->m_nLayoutModified, 1);
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(items.size(), count);
    EXPECT_EQ(view->m_nMode, 1);
}

// What the report check says of the document, one line per fault.
std::vector<std::string> CheckLines(CKorvolibDoc& document)
{
    // Warnings from earlier work on the document would otherwise be taken for faults of this
    // check.
    document.m_layoutWarnings.clear();
    document.CheckBands(TRUE);
    // The groups are built anew between the two checks, so that CheckGroups judges the items as
    // they are now, including those just inserted.
    document.BuildGroups();
    document.CheckGroups(TRUE);
    std::vector<std::string> lines;
    for (const CString& line : document.m_layoutWarnings)
        lines.push_back(line.GetString());
    // Emptied again after copying, so the document goes on without the warnings this check made.
    document.m_layoutWarnings.clear();
    return lines;
}

// Every kind of the item chooser, inserted alone into an empty report below its header band,
// arrives big enough to show what it prints, selected, inside the page and with the group the
// report check asks of it.
TEST_F(LayoutEditingTest, EveryNewItemArrivesWithItsSizeSelectedAndPassesTheCheck)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    view->SetScrollPosition(POINT{0, 100});
    // The new item's expected corner, read back after scrolling. At zoom 1 client pixels and page
    // units are the same size, so it needs no conversion.
    const POINT scroll = view->GetScrollPosition();
    // A text line of the default font, and a graph that has room for its axes and curves.
    constexpr LONG kLineHeight = 20;
    constexpr LONG kFieldWidth = 75;
    // Starts at 1, because prototype 0 is the line, which is drawn with its tools and not inserted
    // by this route.
    for (int prototype = 1; prototype < static_cast<int>(document->m_prototypes.size()); ++prototype)
    {
        const CKisRect* model = document->m_prototypes[static_cast<std::size_t>(prototype)];
        ASSERT_NE(model, nullptr);
        SCOPED_TRACE(model->GetRuntimeClass()->m_lpszClassName);
        // The selection holds indexes of items, so it is dropped before the items are deleted;
        // otherwise the view would keep an index into an empty list.
        view->DeselectAll();
        for (CKisRect* item : items)
            delete item;
        items.clear();
        view->InsertNewItem(prototype);
        ASSERT_EQ(items.size(), 1u);
        CKisRect* item = items[0];
        const RECT r = *item->GetRect();
        EXPECT_EQ(r.left, scroll.x);
        EXPECT_EQ(r.top, scroll.y);
        // Graphs are recognised by their class name, so a new kind whose name contains "Graph" is
        // held to the larger minimum size of 450 by 250 without a change here.
        const bool graph =
            std::string(model->GetRuntimeClass()->m_lpszClassName).find("Graph") != std::string::npos;
        if (model->IsResizable())
        {
            EXPECT_GE(r.right - r.left, graph ? 450 : kFieldWidth) << Describe(r);
            EXPECT_GE(r.bottom - r.top, graph ? 250 : kLineHeight) << Describe(r);
        }
        else
        {
            // No handle resizes it (a picture takes its bitmap's size): it keeps its own size.
            EXPECT_EQ(Describe(r),
                      Describe(RECT{r.left, r.top, r.left + model->GetRect()->right - model->GetRect()->left,
                                    r.top + model->GetRect()->bottom - model->GetRect()->top}));
        }
        EXPECT_EQ(view->m_selection, std::vector<int>{0});
        EXPECT_EQ(view->m_nMode, 2);
        EXPECT_EQ(Describe(view->m_rectSelection), Describe(r));
        view->Invalidate();
        Picture(view->m_hWnd,
                std::string("LayoutEditing-new-") + model->GetRuntimeClass()->m_lpszClassName + ".png");
        // A user still has to name the variable. That step is done here, so the check is asked
        // about a finished item.
        if (item->IsDynamic())
            item->m_strVarName = "Plant.Level";
        // What is left to the user (a page number belongs in a band, a scan field in a report
        // evaluated by scans) is not the new item's doing.
        for (const std::string& line : CheckLines(*document))
        {
            // Only these phrases count as faults of the insertion. They are matched as parts of a
            // line, so a change of the check's wording would let this loop pass unnoticed.
            for (const char* fault : {"needs a group", "outside the page", "reaches", "Groups touch"})
                EXPECT_EQ(line.find(fault), std::string::npos) << line;
        }
    }
    // Two fields of one kind are two rows of no table: each has a group of its own.
    view->InsertNewItem(6);
    // Both fields arrive at the same corner, so the first is moved 200 units down before the
    // second comes. Item 0 is still the last kind of the loop above, which makes the new ones 1
    // and 2.
    Play(Drag(20, 10, 20, 210));
    view->InsertNewItem(6);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(items[1]->m_wGroup, 0);
    EXPECT_NE(items[2]->m_wGroup, 0);
    EXPECT_NE(items[1]->m_wGroup, items[2]->m_wGroup);
}

// A report made from empty as a user makes it: a value field, a minimum/maximum field and a
// trend graph inserted one after the other, each dragged aside before the next; pictured after
// each insertion. The report check then passes once the variables are named.
TEST_F(LayoutEditingTest, AReportMadeFromEmptyPicturedAfterEachInsertion)
{
    ASSERT_NE(OpenView(), nullptr);
    COneReport& report = *document->GetReport(0);
    for (CKisRect* item : report.m_items)
        delete item;
    report.m_items.clear();
    // No bands, so that the items may stand anywhere from the top of the page.
    report.m_nHeaderHeight = 0;
    report.m_nFooterHeight = 0;
    // The report was changed directly and not by a command, so the view has to take over its
    // contents before anything is inserted.
    view->SyncWithReport();
    view->Invalidate();
    const int value = 6;
    const int minMax = 8;
    const int trend = 18;
    // The prototype numbers are positions in a table. Checking the class names makes a changed
    // table stop the test here instead of failing later in a way that is hard to read.
    ASSERT_STREQ(document->m_prototypes[value]->GetRuntimeClass()->m_lpszClassName, "CValue");
    ASSERT_STREQ(document->m_prototypes[minMax]->GetRuntimeClass()->m_lpszClassName, "CMinMaxValue");
    ASSERT_STREQ(document->m_prototypes[trend]->GetRuntimeClass()->m_lpszClassName, "CFullGraph");
    view->InsertNewItem(value);
    Picture(view->m_hWnd, "LayoutEditing-new-value.png");
    // The new item is at the visible corner, so a press at (30, 10) takes hold of it. It moves by
    // (100, 100), which frees the corner for the next one; the second field goes 300 to the right
    // to stand beside the first.
    Play(Drag(30, 10, 130, 110));
    view->InsertNewItem(minMax);
    Picture(view->m_hWnd, "LayoutEditing-new-minmax.png");
    Play(Drag(30, 10, 330, 110));
    view->InsertNewItem(trend);
    Picture(view->m_hWnd, "LayoutEditing-new-trend.png");
    ASSERT_EQ(report.m_items.size(), 3u);
    EXPECT_EQ(view->m_selection, std::vector<int>{2});
    EXPECT_GT(report.m_items[2]->GetRect()->right, 400);
    Play(Drag(30, 200, 30, 400));
    Picture(view->m_hWnd, "LayoutEditing-new-report.png");
    for (CKisRect* item : report.m_items)
        item->m_strVarName = "Plant.Level";
    // Stricter than the test above: no warning of any sort is allowed, not just none of a few
    // known phrases.
    EXPECT_EQ(CheckLines(*document), std::vector<std::string>{});
    // The value field prints the rows the minimum/maximum field catches: they share a group.
    EXPECT_NE(report.m_items[0]->m_wGroup, 0);
    EXPECT_EQ(report.m_items[0]->m_wGroup, report.m_items[1]->m_wGroup);
}

// A value field prints only what a catching field of its group takes: new ones find each other
// whichever comes first, and a catching field already driving a value field is left to it.
TEST_F(LayoutEditingTest, ANewValueFieldAndANewCatchingFieldShareAGroup)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    const int value = 6;
    const int minMax = 8;
    ASSERT_STREQ(document->m_prototypes[value]->GetRuntimeClass()->m_lpszClassName, "CValue");
    ASSERT_STREQ(document->m_prototypes[minMax]->GetRuntimeClass()->m_lpszClassName, "CMinMaxValue");
    // Inserts an item, moves it out of the corner and returns its group. The distance grows with
    // the number of items: 30 units for the first, 60 for the second, 90 for the third, so they
    // come to rest at different heights and the next press meets the new item.
    const auto insert = [&](int prototype) {
        view->InsertNewItem(prototype);
        Play(Drag(30, 10, 30, 10 + 30 * static_cast<int>(items.size())));
        return items.back()->m_wGroup;
    };
    for (CKisRect* item : items)
        delete item;
    items.clear();
    const WORD first = insert(minMax);
    EXPECT_EQ(insert(value), first);
    EXPECT_EQ(insert(value), first);
    // The first catching field already has two value fields. The new one must not join that group,
    // where the values would have two fields to follow, so it starts its own.
    const WORD second = insert(minMax);
    EXPECT_NE(second, first) << "every value field is driven already";
    for (CKisRect* item : items)
        delete item;
    items.clear();
    // The other order: the value field comes first and is not driven by anything, so the catching
    // field inserted after it has to take over that group.
    const WORD valueFirst = insert(value);
    EXPECT_EQ(insert(minMax), valueFirst);
}

TEST_F(LayoutEditingTest, AViewTakingAnotherReportForgetsItsSteps)
{
    ASSERT_NE(OpenView(), nullptr);
    Play(Drag(150, 150, 160, 150));
    ASSERT_EQ(view->m_undo.Kinds().size(), 1u);
    // A second, empty report. The step from the drag names item 0 of the first report, and run
    // against this one it would reach for an item that is not there.
    document->m_reports.push_back(new COneReport);
    view->SetReportNumber(1);
    EXPECT_TRUE(view->m_undo.IsEmpty());
    EXPECT_TRUE(view->m_selection.empty());
    EXPECT_EQ(view->m_nMode, 1);
}

namespace
{
void PutOnClipboard(HWND owner, const std::vector<BYTE>& block)
{
    // A fatal assertion in a helper leaves only the helper; the calling test goes on and would
    // then find whatever the clipboard held before.
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // The clipboard takes movable memory only. Once SetClipboardData has accepted the handle, the
    // system owns it, so it is not freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(::GlobalLock(memory), block.data(), block.size());
    ::GlobalUnlock(memory);
    ::SetClipboardData(ItemClipboardFormat(), memory);
    ::CloseClipboard();
}

// The clipboard outlives the window and the test, so a block left there could be pasted by a later
// one. If it cannot be opened it is left as it is, without a failure.
void EmptyTheClipboard(HWND owner)
{
    if (::OpenClipboard(owner))
    {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

// Takes client coordinates, as the other helpers do, and converts its own copy to the screen
// coordinates SetCursorPos needs. It moves the real pointer, which paste reads when the command
// runs.
void PointerAt(HWND hwnd, POINT client)
{
    ::ClientToScreen(hwnd, &client);
    ::SetCursorPos(client.x, client.y);
}
} // namespace

TEST_F(LayoutEditingTest, CopyAndPasteAtThePointerThenUndo)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    auto& items = document->GetReport(0)->m_items;
    Play(Drag(490, 490, 560, 520));
    ASSERT_EQ(view->m_selection, (std::vector<int>{6, 7}));
    frame->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    PointerAt(view->m_hWnd, POINT{300, 300});
    RecordedCmdUI paste;
    paste.m_nID = ID_EDIT_PASTE;
    view->OnCmdMsg(ID_EDIT_PASTE, CN_UPDATE_COMMAND_UI, &paste, nullptr);
    EXPECT_TRUE(paste.enabled);
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_EQ(items.size(), 10u);
    // The group's top left corner goes to the pointer and the members keep their distances: the
    // twins stood at 500 and 530, so they arrive at 300 and 330.
    EXPECT_EQ(Describe(*items[8]->GetRect()), Describe(RECT{300, 300, 310, 310}));
    EXPECT_EQ(Describe(*items[9]->GetRect()), Describe(RECT{330, 300, 340, 310}));
    EXPECT_EQ(view->m_selection, (std::vector<int>{8, 9}));
    EXPECT_EQ(view->m_nMode, 23);
    // A paste is recorded as an insertion, with one record for both items.
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{3});
    EXPECT_TRUE(boxes.empty());
    Picture(view->m_hWnd, "LayoutEditing-pasted.png");
    // At zoom 2 the pointer's client position counts double; outside the view the group stays
    // at the nearest visible edge.
    view->SetZoom(2);
    PointerAt(view->m_hWnd, POINT{100, 50});
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(Describe(*items[10]->GetRect()), Describe(RECT{200, 100, 210, 110}));
    CRect client;
    view->GetClientRect(&client);
    // Left of the view and below it. Each direction is limited by itself: the left edge stops at
    // 0, and the group's bottom stops at the client height, which at zoom 2 is client.bottom * 2,
    // so its top is 10 units above that.
    PointerAt(view->m_hWnd, POINT{-300, client.bottom + 300});
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(Describe(*items[12]->GetRect()),
              Describe(RECT{0, client.bottom * 2 - 10, 10, client.bottom * 2}));
    // One undo for each of the three pastes takes the count from 14 to 12, 10 and 8. The steps
    // were made at different zooms, which must not matter.
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(items.size(), 8u) << "undo of a paste removes the pasted items";
    EmptyTheClipboard(view->m_hWnd);
}

TEST_F(LayoutEditingTest, CutPutsTheItemsOnTheClipboardAndTakesThemAway)
{
    ASSERT_NE(OpenView(), nullptr);
    auto* line = new CCara;
    line->SetWidth(4);
    line->SetEndPointsAndDesign(POINT{100, 400}, POINT{300, 450});
    auto& items = document->GetReport(0)->m_items;
    items.push_back(line);
    // The middle of the line from (100, 400) to (300, 450), away from both end handles.
    Play(Click(200, 425));
    ASSERT_EQ(view->m_nMode, 5);
    frame->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
    EXPECT_EQ(items.size(), 6u);
    EXPECT_EQ(view->m_nMode, 1);
    // Cutting is recorded as a deletion, so undo would bring the line back; the copy on the
    // clipboard is not part of the step.
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{2});
    PointerAt(view->m_hWnd, POINT{100, 400});
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_EQ(items.size(), 7u);
    auto* pasted = dynamic_cast<CCara*>(items.back());
    ASSERT_NE(pasted, nullptr);
    // The width has made the trip through the clipboard's bytes, as the line it came from is no
    // longer in the report.
    EXPECT_EQ(pasted->m_width, 4);
    EXPECT_EQ(view->m_nMode, 5);
    EXPECT_EQ(dynamic_cast<CCara*>(document->m_prototypes[0])->m_width, 4)
        << "a pasted line becomes the current line style";
    EmptyTheClipboard(view->m_hWnd);
}

// Blocks under the format that are not ours to paste: refused with a message, or nothing at all;
// nothing is inserted and nothing is left behind.
TEST_F(LayoutEditingTest, ForeignOrDamagedBlocksPasteNothing)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    std::vector<LOGFONT> fonts(1);
    fonts[0].lfHeight = -17;
    std::strcpy(fonts[0].lfFaceName, "Arial");
    auto* value = new CValue;
    // A sound block as the starting point for the damaged ones. Writing does not take the item
    // over, so it is deleted right after.
    const std::vector<BYTE> good = WriteItemBlock(fonts, {}, {value});
    delete value;
    // Guards the fixed positions used below: the patches at bytes 0 to 5 and the 12 bytes cut off
    // the end all need a block that is long enough.
    ASSERT_GT(good.size(), 80u);
    // The header is made of 16-bit words with the low byte first: 323 is 0x0143 and is stored as
    // 43 01.
    EXPECT_EQ(good[0], 0x43);
    EXPECT_EQ(good[1], 0x01) << "version 323";
    EXPECT_EQ(good[2], 0x01);
    EXPECT_EQ(good[3], 0x00) << "kind 1";
    // Returns a copy of the sound block with one word replaced, low byte first. The header's words
    // are the version at 0, the kind at 2 and the number of fonts at 4.
    auto patched = [&good](std::size_t at, WORD word) {
        std::vector<BYTE> block = good;
        block[at] = static_cast<BYTE>(word & 0xFF);
        block[at + 1] = static_cast<BYTE>(word >> 8);
        return block;
    };
    // A block with a correct header and a readable array, whose element is a report. It gets past
    // the checks of version and kind, so the refusal has to come from looking at the type of what
    // was read.
    std::vector<BYTE> foreign;
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar << kItemBlockVersion << kItemBlockKind << WORD{0} << WORD{0};
        CObArray array;
        COneReport report;
        array.Add(&report);
        ar << static_cast<const CObject*>(&array);
        // The array holds a pointer to a local object. It is emptied while the report still
        // exists, so no pointer to it is left behind; RemoveAll does not delete what the pointers
        // refer to.
        array.RemoveAll();
        // The archive buffers what is written. Closing it passes the rest to the file, so this has
        // to come before the bytes are copied out.
        ar.Close();
        foreign.assign(file.GetData(), file.GetData() + file.GetLength());
    }
    struct Case
    {
        const char* name;
        std::vector<BYTE> block;
        const char* message; // part of the message shown; null: none
    } cases[] = {
        {"version 324", patched(0, 324), "newer version"},
        {"version 98", patched(0, 98), "newer version"},
        {"another kind", patched(2, 2), nullptr},
        {"font count beyond the data", patched(4, 2000), "command failed"},
        {"cut short", std::vector<BYTE>(good.begin(), good.end() - 12), "command failed"},
        {"a report instead of items", foreign, "command failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Messages add up in this list, so it is emptied to let the count of one below speak for
        // this case alone.
        boxes.clear();
        PutOnClipboard(view->m_hWnd, c.block);
        frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        // Six items are the fixture's own. Together with the empty undo list this shows that a
        // refused block is dropped as a whole, even when its beginning could be read.
        EXPECT_EQ(items.size(), 6u);
        EXPECT_TRUE(view->m_undo.IsEmpty());
        if (!c.message)
            EXPECT_TRUE(boxes.empty());
        else
        {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
        }
    }
    // The good block itself pastes.
    PutOnClipboard(view->m_hWnd, good);
    // Shows that the refusals above came from the changed bytes and not from this way of filling
    // the clipboard.
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(items.size(), 7u);
    EmptyTheClipboard(view->m_hWnd);
}

namespace
{
// The ends as text in the order the line reports them, so the direction of drawing is checked too.
// Anything else gives a text that matches no expected line and explains itself in the failure.
std::string EndsOf(const CKisRect* item)
{
    const auto* line = dynamic_cast<const CCara*>(item);
    if (!line)
        return "not a line";
    POINT first{};
    POINT second{};
    line->GetEndPoints(first, second);
    return std::to_string(first.x) + "," + std::to_string(first.y) + "-" + std::to_string(second.x) + "," +
           std::to_string(second.y);
}
} // namespace

// The line tools by input sequence: the lines they leave (far point first), in the current line
// style.
TEST_F(LayoutEditingTest, LineToolsDrawSegments)
{
    struct Case
    {
        const char* name;
        UINT tool;
        std::vector<Input> inputs;
        std::vector<std::string> lines;
        int mode;
    };
    const UINT elbow = ID_REP_TOOL_ELBOW;
    const UINT free = ID_REP_TOOL_LINE;
    // The elbow goes along the longer direction first. From (100, 300) to (300, 350) it is 200
    // across and 50 down, so the corner is at (300, 300); to (120, 500) it is 20 across and 200
    // down, so the corner is at (100, 500). The free tool makes one line, but not from a movement
    // as short as 2 by 2.
    const std::vector<Case> cases = {
        {"elbow: two legs", elbow, Drag(100, 300, 300, 350), {"300,300-100,300", "300,350-300,300"}, 10},
        {"elbow: a click makes nothing", elbow, Click(100, 300), {}, 10},
        {"elbow: down first", elbow, Drag(100, 300, 120, 500), {"100,500-100,300", "120,500-100,500"}, 10},
        {"free: one line", free, Drag(100, 300, 200, 400), {"200,400-100,300"}, 15},
        {"free: 2 x 2 is too short", free, Drag(100, 300, 102, 302), {}, 15},
        {"free: 3 x 0 is long enough", free, Drag(100, 300, 103, 300), {"103,300-100,300"}, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenView(), nullptr);
        auto& items = document->GetReport(0)->m_items;
        auto* style = dynamic_cast<CCara*>(document->m_prototypes[0]);
        ASSERT_NE(style, nullptr);
        // The style is changed on prototype 0 and not on a line. The drawn lines must have picked
        // up both colour and width from there.
        style->m_lineColour = RGB(255, 0, 0);
        style->SetWidth(3);
        frame->SendMessage(WM_COMMAND, c.tool, 0);
        Play(c.inputs);
        ASSERT_EQ(items.size(), 6u + c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(EndsOf(items[6 + i]), c.lines[i]);
            EXPECT_EQ(dynamic_cast<CCara*>(items[6 + i])->m_width, 3);
            EXPECT_EQ(dynamic_cast<CCara*>(items[6 + i])->m_lineColour, RGB(255, 0, 0));
        }
        // The tool stays active after a line, 10 for the elbow and 15 for the free line, so
        // several can be drawn in a row.
        EXPECT_EQ(view->m_nMode, c.mode);
        // Each line is a step of its own, so undoing an elbow of two legs takes two undos.
        EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>(c.lines.size(), 3));
        EXPECT_EQ(::GetCapture(), nullptr);
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

TEST_F(LayoutEditingTest, AMiddleClickStartsTheNextFreeLine)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    frame->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    Play({{'D', 100, 300}, {'M', 200, 300}});
    // The middle button goes down while the left one is still held, which the flag says. This ends
    // the first line at (200, 300) and begins the next at the same point, so the two join without
    // a gap.
    SimulateMouse(view->m_hWnd, WM_MBUTTONDOWN, POINT{200, 300}, MK_LBUTTON);
    SimulateMouse(view->m_hWnd, WM_MBUTTONUP, POINT{200, 300}, MK_LBUTTON);
    Play({{'M', 250, 400}, {'U', 250, 400}});
    ASSERT_EQ(items.size(), 8u);
    // Lines report the far point first: the first runs back from (200, 300) to its start at (100,
    // 300).
    EXPECT_EQ(EndsOf(items[6]), "200,300-100,300");
    EXPECT_EQ(EndsOf(items[7]), "250,400-200,300");
    Picture(view->m_hWnd, "LayoutEditing-free-lines.png");
    // Undo keeps the tool waiting.
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(items.size(), 7u);
    EXPECT_EQ(view->m_nMode, 15);
    // The same command that chose the tool is sent a second time, and so returns the view to mode
    // 1.
    frame->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    EXPECT_EQ(view->m_nMode, 1) << "the command switches the tool off again";
}

TEST_F(LayoutEditingTest, TheOrderToolSwapsTwoItemsAndBack)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    auto* inner = new CValue;
    // Lies wholly inside item 0, so a click at (160, 130) has both items under it.
    const RECT innerRect{150, 120, 200, 170};
    inner->SetRect(&innerRect);
    items.push_back(inner);
    const CKisRect* outer = items[0];
    frame->SendMessage(WM_COMMAND, ID_REP_TOOL_ORDER, 0);
    RecordedCmdUI state;
    state.m_nID = ID_REP_TOOL_ORDER;
    view->OnCmdMsg(ID_REP_TOOL_ORDER, CN_UPDATE_COMMAND_UI, &state, nullptr);
    EXPECT_EQ(state.checked, 1);
    Play(Click(160, 130));
    // The two exchange their places in the list, 0 and 6, and with them their drawing order. The
    // items between them are not shifted.
    EXPECT_EQ(items[0], inner);
    EXPECT_EQ(items[6], outer);
    EXPECT_EQ(view->m_nMode, 20);
    EXPECT_TRUE(view->m_selection.empty());
    // The same pair is under the point again, so a second click restores the order. That makes two
    // records, of which the undo below takes back the last.
    Play(Click(160, 130));
    EXPECT_EQ(items[0], outer);
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(items[0], inner) << "undo swaps back";
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{4});
    Play(Click(50, 400));
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{4}) << "nothing under the point";
}

namespace
{
// A value field whose properties dialog answers at once, moving the field when confirmed.
class AnsweringValue : public CValue
{
public:
    // Stands in for a dialog, which would stop the test waiting for a user. The return value tells
    // the view whether anything was confirmed, and the field moves only in that case.
    BOOL EditProperties(CWnd*, int) override
    {
        ++asked;
        if (confirm)
        {
            const RECT moved{400, 600, 500, 650};
            SetRect(&moved);
        }
        return confirm;
    }
    // Counts how often the view has asked for the dialog, whatever the answer was.
    int asked = 0;
    BOOL confirm = TRUE;
};
} // namespace

TEST_F(LayoutEditingTest, DoubleClickAndEnterOpenTheSelectedItemsProperties)
{
    ASSERT_NE(OpenView(), nullptr);
    auto* item = new AnsweringValue;
    const RECT rect{400, 400, 500, 450};
    item->SetRect(&rect);
    document->GetReport(0)->m_items.push_back(item);
    // Makes one undo step on another item, so the test can see whether the steps survive the
    // dialog.
    Play(Drag(150, 150, 160, 150));
    ASSERT_EQ(view->m_undo.Kinds().size(), 1u);
    Play(Click(450, 420));
    ASSERT_EQ(view->m_selection, std::vector<int>{6});
    item->confirm = FALSE;
    Play({{'K', VK_RETURN, 0}, {'k', VK_RETURN, 0}});
    EXPECT_EQ(item->asked, 1);
    EXPECT_EQ(view->m_undo.Kinds().size(), 1u) << "a cancelled dialog keeps the steps";
    item->confirm = TRUE;
    SimulateDoubleClick(view->m_hWnd, POINT{450, 420});
    // One call came from the Enter key, so at least one more must have come from the double click.
    // The exact number is left open.
    EXPECT_GE(item->asked, 2);
    EXPECT_TRUE(view->m_undo.IsEmpty()) << "the older steps no longer apply";
    // The dialog may change the item's rectangle, so the view has to read it again; keeping the
    // old one would draw the frame and handles where the item no longer is.
    EXPECT_EQ(Describe(view->m_rectSelection), Describe(RECT{400, 600, 500, 650}));
    EXPECT_EQ(view->m_nMode, 2);
}

TEST_F(LayoutEditingTest, ArrowKeysWithoutASelectionMoveThePointer)
{
    ASSERT_NE(OpenView(), nullptr);
    PointerAt(view->m_hWnd, POINT{200, 200});
    Play({{'K', VK_RIGHT, 0}, {'k', VK_RIGHT, 0}, {'K', VK_DOWN, 0}, {'k', VK_DOWN, 0}});
    POINT pointer{};
    ::GetCursorPos(&pointer);
    ::ScreenToClient(view->m_hWnd, &pointer);
    // One unit per arrow key in each direction. The view is at zoom 1 and not scrolled, so the
    // client position is also the page position used for the pane's text below.
    EXPECT_EQ(pointer.x, 201);
    EXPECT_EQ(pointer.y, 201);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_POSITION], view->FormatPosition(201, 201).Str());
    Play({{'K', VK_HOME, 0}, {'k', VK_HOME, 0}});
    ::GetCursorPos(&pointer);
    ::ScreenToClient(view->m_hWnd, &pointer);
    EXPECT_EQ(pointer.x, 0);
    EXPECT_EQ(view->m_nMode, 1);
}

// The Arrange menu's submenus follow their first command: greyed with every entry in them while
// the command cannot run, enabled again with them when it can.
TEST_F(LayoutEditingTest, ArrangementSubmenusAreGreyedWithTheirEntries)
{
    ASSERT_NE(OpenView(), nullptr);
    AddTwins();
    CMenu arrange;
    ASSERT_TRUE(arrange.CreatePopupMenu());
    CMenu align;
    ASSERT_TRUE(align.CreatePopupMenu());
    align.AppendMenu(MF_STRING, ID_REP_ALIGN_LEFT, "Lefts");
    align.AppendMenu(MF_SEPARATOR);
    align.AppendMenu(MF_STRING, ID_REP_ALIGN_RIGHT, "Rights");
    // Detach hands the submenu's handle over to the parent menu. Without it the CMenu object and
    // the parent would both destroy the same menu.
    arrange.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(align.Detach()), "Align");
    arrange.AppendMenu(MF_STRING, ID_REP_FIX, "Fix");
    CMenu* submenu = arrange.GetSubMenu(0);
    ASSERT_NE(submenu, nullptr);
    // Does what a frame does when a popup is about to open: the update is addressed to the parent
    // entry at index 0, but carries the submenu and the number of its first command, so the
    // handler can treat the whole popup.
    auto update = [&] {
        CCmdUI state;
        state.m_pMenu = &arrange;
        state.m_pSubMenu = submenu;
        state.m_nIndex = 0;
        state.m_nIndexMax = arrange.GetMenuItemCount();
        state.m_nID = ID_REP_ALIGN_LEFT;
        state.DoUpdate(view, FALSE);
    };
    auto greyed = [](CMenu& menu, UINT position) {
        return (menu.GetMenuState(position, MF_BYPOSITION) & MF_GRAYED) != 0;
    };
    update();
    EXPECT_TRUE(greyed(arrange, 0)) << "nothing selected";
    EXPECT_TRUE(greyed(*submenu, 0));
    // Position 1 is the separator, so the submenu's second command is at 2.
    EXPECT_TRUE(greyed(*submenu, 2));
    EXPECT_FALSE(greyed(arrange, 1)) << "the next entry is not touched";
    view->m_selection = {6, 7};
    view->UpdateSelectionState(TRUE);
    view->m_nMode = 23;
    update();
    EXPECT_FALSE(greyed(arrange, 0));
    EXPECT_FALSE(greyed(*submenu, 0));
    EXPECT_FALSE(greyed(*submenu, 2));
    view->m_nMode = 1;
    view->m_selection.clear();
}

// The block of one line as other programs read it: the header words, no fonts or bitmaps, and
// the line in the report file's form. Pinned byte for byte, so that a change of the form shows.
TEST_F(LayoutEditingTest, TheClipboardBlockOfALineKeepsItsBytes)
{
    auto* line = new CCara;
    line->m_lineColour = RGB(255, 0, 0);
    line->SetWidth(2);
    line->SetEndPointsAndDesign(POINT{10, 20}, POINT{110, 20});
    // The line belongs to no report and no view is opened: the form of the block depends on the
    // items, fonts and bitmaps handed in. The line stays the caller's and is deleted at the end.
    const std::vector<BYTE> block = WriteItemBlock({}, {}, {line});
    std::string hex;
    for (BYTE b : block)
    {
        // Two hex digits and the terminating zero that snprintf writes.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    // 323, kind 1, no fonts, no bitmaps; a new class "CObArray" of one element; a new class
    // "CCara"; the line's own record.
    EXPECT_EQ(hex, "4301010000000000"
                   "ffff00000800434f624172726179"
                   "0100"
                   "ffff000005004343617261"
                   "000000120008001600700000ff000082ffffff000000");
    std::vector<CKisRect*> read;
    // The same bytes have to be readable again, so that the pinned form is also one that paste
    // accepts. The items read belong to the caller, hence the delete below.
    ASSERT_EQ(ReadItemBlock(block.data(), block.size(), read), ItemBlockRead::ok);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(EndsOf(read[0]), "10,20-110,20");
    EXPECT_EQ(dynamic_cast<CCara*>(read[0])->m_width, 2);
    delete read[0];
    delete line;
}

// The pointer's shape over a selection tells what a press would do there.
TEST_F(LayoutEditingTest, TheCursorFollowsTheHandleUnderThePointer)
{
    ASSERT_NE(OpenView(), nullptr);
    Play(Click(150, 150));
    struct Case
    {
        LONG x;
        LONG y;
        LPCSTR shape;
    } cases[] = {
        {97, 97, IDC_SIZENWSE}, {302, 202, IDC_SIZENWSE}, {302, 97, IDC_SIZENESW},
        {200, 97, IDC_SIZENS},  {97, 150, IDC_SIZEWE},    {50, 400, IDC_ARROW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Play({{'H', c.x, c.y}});
        // LoadCursor returns the shared handle of a system cursor, the same for each call, so
        // comparing handles compares the shapes.
        EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, c.shape));
    }
    Play({{'H', 150, 150}});
    EXPECT_NE(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW)) << "the move cursor inside";
    document->GetReport(0)->m_items[0]->SetFixed(TRUE);
    // The item was fixed directly after it had been selected, so the view's own flag is still from
    // before and is set by hand.
    view->m_bContainsFixed = TRUE;
    Play({{'H', 302, 202}});
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW)) << "a fixed item cannot be sized";
}

// After an edit the view repaints only the areas it changed and draws only the items meeting
// them; the window must then show what a repaint of the whole window shows: nothing left where
// an item was, nothing missing where an item reaches into a repainted area (a thick line's pen
// stands out of its rectangle at 1:2, as the pen is not divided by the zoom).
TEST_F(LayoutEditingTest, RepaintingTheChangedAreasShowsWhatAWholeRepaintShows)
{
    struct Case
    {
        const char* name;
        LONG zoom;
        std::vector<Input> inputs;
        std::vector<UINT> commands;
    };
    // Drawn round the twins, so it leaves them selected as a group. Several cases begin with it.
    const std::vector<Input> band = Drag(490, 490, 560, 520);
    const std::vector<Input> deleteKey = {{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}};
    const std::vector<Case> cases = {
        {"an item dragged off its place", 1, Drag(150, 150, 450, 350), {}},
        {"the drag undone", 1, Drag(150, 150, 450, 350), {ID_EDIT_UNDO}},
        {"a corner handle drawn out", 1, Then(Click(150, 150), Drag(302, 202, 352, 262)), {}},
        {"a group dragged", 1, Then(band, Drag(505, 505, 605, 655)), {}},
        {"a group moved by keys",
         1,
         Then(band, {{'K', VK_DOWN, 0}, {'K', VK_DOWN, 1}, {'k', VK_DOWN, 0}}),
         {}},
        {"a deletion", 1, Then(Click(150, 150), deleteKey), {}},
        {"a group's deletion undone", 1, Then(band, deleteKey), {ID_EDIT_UNDO}},
        {"a group pasted", 1, band, {ID_EDIT_COPY, ID_EDIT_PASTE}},
        {"a paste undone", 1, band, {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO}},
        {"an item dragged at 1:2", 2, Drag(75, 75, 200, 160), {}},
        {"a field beside a thick line deleted at 1:2", 2, Then(Click(77, 148), deleteKey), {}},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenView(), nullptr);
        AddTwins();
        // A horizontal line 30 units thick from (100, 260) to (300, 260), and a small field
        // below it whose repainted area meets the line's pen but not its rectangle at 1:2.
        auto& items = document->GetReport(0)->m_items;
        auto* line = new CCara;
        line->m_width = 30;
        line->SetEndPointsAndDesign(POINT{100, 260}, POINT{300, 260});
        items.push_back(line);
        // At 1:2 the line's middle is at y = 130 and its pen, still 30 pixels thick, reaches to
        // about 145. This field begins at 146, and its handles, 5 pixels wide, at 141. Removing
        // them repaints a strip that the pen covers, so the line has to be drawn again there.
        auto* small = new CValue;
        const RECT smallRect{150, 292, 160, 302};
        small->SetRect(&smallRect);
        items.push_back(small);
        document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
        // As the user zooms: the fonts are made again for the zoom.
        for (LONG zoom = 1; zoom < c.zoom; ++zoom)
            frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
        ::UpdateWindow(view->m_hWnd);
        // The paste cases put their items at the pointer, so it is given a fixed place inside the
        // view.
        PointerAt(view->m_hWnd, POINT{300, 300});
        Play(c.inputs);
        for (UINT command : c.commands)
            frame->SendMessage(WM_COMMAND, command, 0);
        const std::string name = "LayoutEditing-repaint-" + std::to_string(++number);
        // Must be taken before the Invalidate below: from then on the window shows a whole
        // repaint, and both pictures would agree whatever the edit had left behind.
        const PngPicture changed(Picture(view->m_hWnd, name + "-changed.png"));
        view->Invalidate(TRUE);
        const PngPicture whole(Picture(view->m_hWnd, name + "-whole.png"));
        ASSERT_FALSE(changed.IsEmpty());
        ASSERT_EQ(changed.Width(), whole.Width());
        ASSERT_EQ(changed.Height(), whole.Height());
        int differing = 0;
        std::string first;
        for (int y = 0; y < whole.Height(); ++y)
        {
            for (int x = 0; x < whole.Width(); ++x)
            {
                if (changed.Pixel(x, y) == whole.Pixel(x, y))
                    continue;
                // The count is raised after the comparison, so the text is made for the first
                // differing pixel alone while the others are still counted.
                if (differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        EXPECT_EQ(differing, 0) << "pixels unlike the whole repaint, the first at " << first;
        EmptyTheClipboard(view->m_hWnd);
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

// A deletion undone leaves the page as it was, pixel for pixel: the trend graph deleted after a
// field before it in the array comes back at its place with its plot laid out again (the graph
// was removed at index 3 but returns to 4).
TEST_F(LayoutEditingTest, APageAfterADeletionAndItsUndoLooksAsBefore)
{
    ASSERT_NE(OpenView(), nullptr);
    // Brings the second sheet to the top of the window. Both pictures are taken at this position,
    // as any scrolling between them would make nearly every pixel differ.
    view->SetScrollPosition(POINT{0, kSheetHeight});
    ::UpdateWindow(view->m_hWnd);
    const PngPicture before(Picture(view->m_hWnd, "LayoutEditing-before-deletion.png"));
    // Item 1 is removed first, which is what moves the graph from 4 to 3 before its own removal.
    // With the order reversed, the indexes would not shift and the test would show less.
    view->m_selection = {1, 4};
    view->UpdateSelectionState(TRUE);
    view->m_nMode = 23;
    Play({{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}});
    ASSERT_EQ(document->GetReport(0)->m_items.size(), 4u);
    Picture(view->m_hWnd, "LayoutEditing-deleted.png");
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    ASSERT_EQ(document->GetReport(0)->m_items.size(), 6u);
    // Undo leaves nothing selected, as in the first picture, so no frame or handles disturb the
    // comparison.
    const PngPicture after(Picture(view->m_hWnd, "LayoutEditing-deletion-undone.png"));
    ASSERT_FALSE(before.IsEmpty());
    ASSERT_EQ(after.Width(), before.Width());
    ASSERT_EQ(after.Height(), before.Height());
    int differing = 0;
    for (int y = 0; y < before.Height(); ++y)
    {
        for (int x = 0; x < before.Width(); ++x)
            differing += after.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

// Whatever the order the items were selected in, undoing their deletion puts each back at its
// own index, the others where they were.
TEST_F(LayoutEditingTest, UndoingADeletionRestoresTheOrderForEverySelectionOrder)
{
    // Ascending order shifts the indexes most: selecting 0 to 7 removes every item at index 0.
    // Descending order shifts none, each item going at its own index. The mixed orders lie
    // between, and {6} goes through the single selection instead of the group.
    const std::vector<std::vector<int>> selections = {
        {5, 2, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {3, 0, 7, 1}, {6}, {0, 7}, {4, 5, 0}};
    for (const std::vector<int>& selection : selections)
    {
        SCOPED_TRACE(::testing::PrintToString(selection));
        ASSERT_NE(OpenView(), nullptr);
        AddTwins();
        auto& items = document->GetReport(0)->m_items;
        std::vector<std::string> before;
        for (const CKisRect* item : items)
            before.push_back(Describe(*item->GetRect()) + item->GetTypeName().Str());
        view->m_selection = selection;
        view->UpdateSelectionState(TRUE);
        // The mode has to fit the size of a selection made by hand: 2 for one item and 23 for
        // more.
        view->m_nMode = selection.size() == 1 ? 2 : 23;
        Play({{'K', VK_DELETE, 0}, {'k', VK_DELETE, 0}});
        // Checked before undoing, since a deletion that did nothing would also leave the list as
        // it was and let the comparison pass.
        ASSERT_EQ(items.size(), 8u - selection.size());
        frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        std::vector<std::string> after;
        for (const CKisRect* item : items)
            after.push_back(Describe(*item->GetRect()) + item->GetTypeName().Str());
        EXPECT_EQ(after, before);
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}
