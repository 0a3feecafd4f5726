// The page editor's mouse and keys in development mode, driven by simulated input: one table
// of input sequences with the mode, selection, rectangles and editor records they end in, and
// the cases that need more than a table row (lines, the elbow, zoom, rights, double click).
#include "korvo/model/MainFrameState.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/EnterString.h"
#include "lang/Resource.h"
#include "tests/korvo/screens/PageViewFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace page_view_test
{
// A view that tells which undo records and order changes the editor asked for.
class CRecordingView : public CKorvolibView
{
    // Lets MFC create the view by its runtime class: OpenEditor hands
    // RUNTIME_CLASS(CRecordingView) to the frame, and the frame makes the view itself. It needs
    // the IMPLEMENT_DYNCREATE line below the class.
    DECLARE_DYNCREATE(CRecordingView)
public:
    // The five overrides note the call and do not pass it on to CKorvolibView, so the base
    // versions do not run. The tests see what the editor asked for, not what the base class would
    // have done with it.
    void RecordMove() override { Note("move"); }
    void RecordDelete() override { Note("delete"); }
    void RecordAdd() override
    {
        // The index comes from the first selected item, so the editor has to select a new item
        // before it asks for this record. With nothing selected the note reads "add -1".
        Note("add " + std::to_string(m_selItems.GetSize() > 0 ? m_selItems[0] : -1));
    }
    void RecordSwap(int first, int second) override
    {
        Note("swap " + std::to_string(first) + " " + std::to_string(second));
    }
    // As the base version is not called, the items keep their order here. Ctrl+Page Down, for
    // instance, leaves just the text "order backward all".
    void ChangeOrder(BOOL forward, BOOL allTheWay) override
    {
        Note(std::string("order ") + (forward ? "forward" : "backward") + (allTheWay ? " all" : ""));
    }
    // Grows for the whole life of the view, joined by "; ". A test that looks at one later step
    // clears it first, while the table rows start empty because they open a new view.
    std::string calls;

private:
    void Note(const std::string& call) { calls += (calls.empty() ? "" : "; ") + call; }
};
IMPLEMENT_DYNCREATE(CRecordingView, CKorvolibView)

namespace
{
// Gives left, top, right, bottom without spaces, the form in which the tables spell their expected
// rectangles.
std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

// Lists the indices in the order in which they were selected, without sorting, so a row can also
// check that order. An empty selection gives an empty string.
std::string Selection(const CKorvolibView& view)
{
    std::string text;
    for (int i = 0; i < view.m_selItems.GetSize(); ++i)
        text += (i ? " " : "") + std::to_string(view.m_selItems[i]);
    return text;
}

// One input: D press, M move with the left button held, U release, C click, W double click,
// K key down (x the key, y 1 for a repetition), k key up, X a command (x its id).
struct Input
{
    char kind;
    // Client coordinates for the mouse kinds; for K and k a virtual key code, for X a command id.
    // The y of k and X is not read.
    int x;
    int y;
    // The modifier flags, such as MK_CONTROL or MK_SHIFT, are used for mouse and key input alike.
    // It comes last with a default so that plain input can leave it out.
    UINT keys = 0;
};

// These indices follow the order of the made table in ResetPage and must change with it. Text B,
// index 4, has no constant and is written as a number.
constexpr int kPump = 0;
constexpr int kValve = 1;
constexpr int kFixed = 2;
constexpr int kTextA = 3;
constexpr int kTextC = 5;
constexpr int kDot = 6;
constexpr int kBack = 7;
constexpr int kFront = 8;
// The number of standard items and so also the index that the first item added after ResetPage
// gets: 9.
constexpr int kItemCount = 9;
} // namespace

class KorvolibViewEditTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        // The main frame state is shared by the tests, so the values that permit editing are set
        // before each one. TearDown puts the access level back.
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 0;
        doc.AddPage("Overview", RECT{0, 0, 400, 300});
        ResetPage();
    }

    // The page's standard items, as they were first.
    void ResetPage()
    {
        // Empties the page from the front: the object at index 0 is deleted first and its pointer
        // then taken out, which moves the next item to index 0. The other way round, GetItem(0)
        // would already give the next item.
        COnePage* page = doc.Page(0);
        while (page->GetItemCount() > 0)
        {
            delete page->GetItem(0);
            page->m_pItems->RemoveAt(0);
        }
        doc.SetModifiedFlag(FALSE);
        struct Made
        {
            RECT rect;
            const char* name;
            bool fixed;
        };
        // The positions are part of the tests. The three texts stand in one row with gaps of 10,
        // so one band can catch two or three; Dot is 3 x 3 for the smallest bands; Front lies
        // wholly inside Back and comes after it, so a click at 340,190 meets both.
        const Made made[] = {
            {{20, 20, 60, 60}, "Pump", false},      {{100, 20, 140, 60}, "Valve", false},
            {{200, 20, 240, 60}, "Fixed", true},    {{20, 120, 50, 140}, "Text A", false},
            {{60, 120, 90, 140}, "Text B", false},  {{100, 120, 130, 140}, "Text C", false},
            {{150, 100, 153, 103}, "Dot", false},   {{300, 150, 380, 250}, "Back", false},
            {{320, 170, 360, 210}, "Front", false},
        };
        for (const Made& m : made)
        {
            COneItem* item = MakeItem(m.rect, RGB(0, 128, 0), m.name);
            // The handle cases drag edges and corners, so the items are made resizable; whether an
            // item may be moved is the separate fixed flag.
            item->SetResizable(TRUE);
            item->SetFixed(m.fixed ? TRUE : FALSE);
            // The page holds the pointer from here on, and the loop above deletes the item at the
            // next reset.
            page->AddItem(item);
        }
    }

    void TearDown() override
    {
        PageViewTest::TearDown();
        GetMainFrameState().m_accessLevel = CMainFrameState::kLevelAfterStart;
    }

    // Opens page 0 in a new MDI child window and returns its view, or nullptr when the window
    // cannot be created. The caller closes it with DestroyWindow on the view's parent frame; the
    // frame pointer is not kept.
    CRecordingView* OpenEditor()
    {
        doc.m_nPageToOpen = 0;
        doc.m_bNextWindowMdi = TRUE;
        auto* child = new CKorvoMDIChildWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CRecordingView);
        context.m_pCurrentDoc = &doc;
        if (!child->Create(nullptr, "Page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CRect(0, 0, 440, 360), main, &context))
            return nullptr;
        // Makes the view do its initial update; the messages this leaves in the queue are then
        // handled before a test sends input.
        child->InitialUpdateFrame(&doc, TRUE);
        AfxPumpWaitingMessages();
        // The cast holds because the context above named CRecordingView as the class to create.
        auto* view = static_cast<CRecordingView*>(child->m_pView);
        // Set by hand so that the sequences start from the same mode, whatever opening the window
        // has left.
        view->m_nMode = CKorvolibView::kModeIdle;
        return view;
    }

    // Plays the inputs in order and pumps the queue once after the last one. Mode, selection and a
    // held button live on in the view, so a sequence may be split over several calls with checks
    // in between.
    static void Give(CKorvolibView* view, const std::vector<Input>& inputs)
    {
        const HWND h = view->m_hWnd;
        for (const Input& in : inputs)
        {
            const POINT p{in.x, in.y};
            switch (in.kind)
            {
            case 'D':
                SimulateMouse(h, WM_LBUTTONDOWN, p, in.keys);
                break;
            case 'M':
                // MK_LBUTTON is added here, so a move in the tables is a drag without having to
                // say so.
                SimulateMouse(h, WM_MOUSEMOVE, p, in.keys | MK_LBUTTON);
                break;
            case 'U':
                SimulateMouse(h, WM_LBUTTONUP, p, in.keys);
                break;
            case 'C':
                // Press and release at the same point with no move between them, which is what
                // separates a click from a drag.
                SimulateMouse(h, WM_LBUTTONDOWN, p, in.keys);
                SimulateMouse(h, WM_LBUTTONUP, p, in.keys);
                break;
            case 'W':
                SimulateDoubleClick(h, p, in.keys);
                break;
            case 'K':
                SimulateKeyDown(h, static_cast<UINT>(in.x), in.keys, in.y != 0);
                break;
            case 'k':
                SimulateKeyUp(h, static_cast<UINT>(in.x), in.keys);
                break;
            case 'X':
                // Goes straight to the view, in the form of a menu command (no control handle),
                // and returns when the command is done.
                view->SendMessage(WM_COMMAND, static_cast<WPARAM>(in.x), 0);
                break;
            default:
                // A mistyped letter fails the test instead of quietly shortening the sequence.
                ADD_FAILURE() << "unknown input " << in.kind;
            }
        }
        AfxPumpWaitingMessages();
    }

    // Looks the item up anew at each call, because deleting and swapping change which item stands
    // at an index.
    COneItem* Item(int index) { return doc.Page(0)->GetItem(index); }
    std::string RectOf(int index) { return Text(*Item(index)->GetRect()); }
};

// Sequences of input and what the page and the editor are left with. Client and page
// coordinates are the same here (no zoom, no scrolling).
TEST_F(KorvolibViewEditTest, InputSequencesEndInTheirModesSelectionsRectanglesAndRecords)
{
    // One row: the input, then the state it must end in. Mode, selection and record text are
    // checked for each row, the rectangle where an item index is given.
    struct Case
    {
        const char* name;
        std::vector<Input> inputs;
        // Size decides whether a band counts. Bands of 1 x 30 and 4 x 6 end in the idle mode,
        // while the one from 149,99 to 154,104 is 5 x 5, encloses Dot (150,100 to 153,103) and
        // ends with it selected.
        int mode;
        std::string selection;
        // item index and its rectangle afterwards ("" for no check)
        int item;
        // Compared when item is 0 or more; an index of -1 skips the check, whatever the string
        // holds.
        std::string rect;
        // An empty string is a check too: the row then demands that no undo record or order change
        // was asked for.
        std::string calls;
        // With it on, Text A and B span 20 to 90, and dragging the right handle from 92 to 162
        // doubles that width of 70: Text B goes from 60..90 to 100..160. With it off, Text B keeps
        // its width of 30 around the same centre, 130, and gets 115..145.
        BOOL scale = TRUE;
    };
    using V = CKorvolibView;
    // Handles lie just outside the rectangle and move its edge by the pointer's way, not to the
    // pointer: from 62,62 to 72,82 is 10 and 20, so the corner 60,60 goes to 70,80. A left handle
    // stops at the right edge, which leaves a single item with no width (60..60) but group items
    // one wide (90..91). Three presses of Right, two of them repetitions, and one of Down give 3
    // and 1 units and a single record.
    const Case cases[] = {
        {"a click selects without moving: no record",
         {{'C', 30, 30}},
         V::kModeItemSelected,
         "0",
         kPump,
         "20,20,60,60",
         ""},
        {"a drag moves the item by the pointer's way",
         {{'D', 30, 30}, {'M', 35, 32}, {'M', 40, 35}, {'U', 40, 35}},
         V::kModeItemSelected,
         "0",
         kPump,
         "30,25,70,65",
         "move"},
        {"a fixed item is selected and starts a band, not a move",
         {{'D', 210, 30}, {'M', 220, 40}, {'U', 220, 40}},
         V::kModeItemSelected,
         "2",
         kFixed,
         "200,20,240,60",
         ""},
        {"a band of 1 x 30 selects nothing",
         {{'D', 10, 100}, {'M', 11, 130}, {'U', 11, 130}},
         V::kModeIdle,
         "",
         -1,
         "",
         ""},
        {"a band of 4 x 6 selects nothing",
         {{'D', 148, 98}, {'M', 152, 104}, {'U', 152, 104}},
         V::kModeIdle,
         "",
         -1,
         "",
         ""},
        {"a band of 5 x 5 selects the item inside",
         {{'D', 149, 99}, {'M', 154, 104}, {'U', 154, 104}},
         V::kModeItemSelected,
         "6",
         kDot,
         "150,100,153,103",
         ""},
        {"a band over three texts selects them",
         {{'D', 15, 115}, {'M', 135, 145}, {'U', 135, 145}},
         V::kModeItemsSelected,
         "3 4 5",
         -1,
         "",
         ""},
        {"the left handle dragged past the right edge stops there",
         {{'C', 30, 30}, {'D', 17, 40}, {'M', 100, 40}, {'M', 200, 40}, {'U', 200, 40}},
         V::kModeItemSelected,
         "0",
         kPump,
         "60,20,60,60",
         "move"},
        {"the bottom-right handle sizes the item",
         {{'C', 30, 30}, {'D', 62, 62}, {'M', 72, 82}, {'U', 72, 82}},
         V::kModeItemSelected,
         "0",
         kPump,
         "20,20,70,80",
         "move"},
        {"Ctrl adds an item",
         {{'C', 30, 30}, {'C', 120, 40, MK_CONTROL}},
         V::kModeItemsSelected,
         "0 1",
         -1,
         "",
         ""},
        {"Shift takes one of two away",
         {{'C', 30, 30}, {'C', 120, 40, MK_CONTROL}, {'C', 30, 30, MK_SHIFT}},
         V::kModeItemSelected,
         "1",
         -1,
         "",
         ""},
        {"Shift on the only selected item deselects it",
         {{'C', 30, 30}, {'C', 30, 30, MK_SHIFT}},
         V::kModeIdle,
         "",
         -1,
         "",
         ""},
        {"a press beside the selection starts again",
         {{'C', 30, 30}, {'C', 120, 40}},
         V::kModeItemSelected,
         "1",
         -1,
         "",
         ""},
        {"a group drag moves every item",
         {{'D', 15, 115}, {'M', 95, 145}, {'U', 95, 145}, {'D', 30, 130}, {'M', 40, 150}, {'U', 40, 150}},
         V::kModeItemsSelected,
         "3 4",
         kTextA,
         "30,140,60,160",
         "move"},
        {"a group resized with scale sizes on scales the items",
         {{'D', 15, 115}, {'M', 95, 145}, {'U', 95, 145}, {'D', 92, 130}, {'M', 162, 130}, {'U', 162, 130}},
         V::kModeItemsSelected,
         "3 4",
         4,
         "100,120,160,140",
         "move"},
        {"a group resized with scale sizes off keeps the sizes",
         {{'D', 15, 115}, {'M', 95, 145}, {'U', 95, 145}, {'D', 92, 130}, {'M', 162, 130}, {'U', 162, 130}},
         V::kModeItemsSelected,
         "3 4",
         4,
         "115,120,145,140",
         "move",
         FALSE},
        {"a group's left handle past its right edge leaves items one wide",
         {{'D', 15, 115}, {'M', 95, 145}, {'U', 95, 145}, {'D', 17, 130}, {'M', 300, 130}, {'U', 300, 130}},
         V::kModeItemsSelected,
         "3 4",
         kTextA,
         "90,120,91,140",
         "move"},
        {"arrows held move one unit a step with one record at the end",
         {{'C', 30, 30},
          {'K', VK_RIGHT, 0},
          {'K', VK_RIGHT, 1},
          {'K', VK_RIGHT, 1},
          {'K', VK_DOWN, 0},
          {'k', VK_DOWN},
          {'k', VK_RIGHT}},
         V::kModeItemSelected,
         "0",
         kPump,
         "23,21,63,61",
         "move"},
        {"a press while an arrow is held is ignored",
         {{'C', 30, 30}, {'K', VK_RIGHT, 0}, {'C', 120, 40}, {'k', VK_RIGHT}},
         V::kModeItemSelected,
         "0",
         kPump,
         "21,20,61,60",
         "move"},
        {"Home aligns with the visible left edge",
         {{'C', 30, 30}, {'K', VK_HOME, 0}, {'k', VK_HOME}},
         V::kModeItemSelected,
         "0",
         kPump,
         "0,20,40,60",
         "move"},
        {"Left stops at the visible edge",
         {{'C', 30, 30}, {'K', VK_HOME, 0}, {'k', VK_HOME}, {'K', VK_LEFT, 0}, {'k', VK_LEFT}},
         V::kModeItemSelected,
         "0",
         kPump,
         "0,20,40,60",
         "move"},
        {"Shift+Page Up changes the drawing order and moves nothing",
         {{'C', 30, 30}, {'K', VK_PRIOR, 0, MK_SHIFT}, {'k', VK_PRIOR, 0, MK_SHIFT}},
         V::kModeItemSelected,
         "0",
         kPump,
         "20,20,60,60",
         "order forward"},
        {"Ctrl+Page Down sends the selection to the back",
         {{'C', 30, 30}, {'K', VK_NEXT, 0, MK_CONTROL}, {'k', VK_NEXT, 0, MK_CONTROL}},
         V::kModeItemSelected,
         "0",
         kPump,
         "20,20,60,60",
         "order backward all"},
        {"a fixed item does not move by keys",
         {{'C', 210, 30}, {'K', VK_RIGHT, 0}, {'k', VK_RIGHT}},
         V::kModeItemSelected,
         "2",
         kFixed,
         "200,20,240,60",
         ""},
        {"Tab on the last item wraps to the first",
         {{'C', 340, 190}, {'K', VK_TAB, 0}, {'k', VK_TAB}},
         V::kModeItemSelected,
         "0",
         -1,
         "",
         ""},
        {"Shift+Tab on the first item wraps to the last",
         {{'C', 30, 30}, {'K', VK_TAB, 0, MK_SHIFT}, {'k', VK_TAB, 0, MK_SHIFT}},
         V::kModeItemSelected,
         "8",
         -1,
         "",
         ""},
        {"Escape ends the selection", {{'C', 30, 30}, {'K', VK_ESCAPE, 0}}, V::kModeIdle, "", -1, "", ""},
        {"the swap tool on two overlapping items swaps them",
         {{'X', ID_TOOL_STACKING_ORDER, 0}, {'C', 340, 190}},
         V::kModeSwapTool,
         "",
         kBack,
         "320,170,360,210",
         "swap 8 7"},
        {"the swap tool on one item does nothing",
         {{'X', ID_TOOL_STACKING_ORDER, 0}, {'C', 30, 30}},
         V::kModeSwapTool,
         "",
         kPump,
         "20,20,60,60",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scale setting lives in the fixture, outside the view, so it is set for each row;
        // otherwise the one row with FALSE would pass it on to those after it.
        frameLink.scale = c.scale;
        // The items are replaced while no editor is open: the window of the row before was
        // destroyed at the end of the loop.
        ResetPage();
        CRecordingView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        Give(view, c.inputs);
        EXPECT_EQ(view->m_nMode, c.mode);
        EXPECT_EQ(Selection(*view), c.selection);
        if (c.item >= 0)
        {
            EXPECT_EQ(RectOf(c.item), c.rect);
        }
        EXPECT_EQ(view->calls, c.calls);
        // Whatever the sequence did, a captured mouse must have been let go, also when a tool
        // stays active.
        EXPECT_EQ(::GetCapture(), nullptr);
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// A click on an item marks the document as changed although nothing moved and no record was asked
// for. The second part deletes two items chosen against their index order.
TEST_F(KorvolibViewEditTest, AReleaseWithoutMoveMarksTheProjectChangedAndADeleteRemovesInSelectionOrder)
{
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    Give(view, {{'C', 30, 30}});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(view->calls, "");

    // Selected as Text C, then Text A: deleting C first lowers nothing, A stays index 3.
    Give(view, {{'C', 110, 130}, {'C', 30, 130, MK_CONTROL}, {'K', VK_DELETE, 0}, {'k', VK_DELETE}});
    EXPECT_EQ(view->calls, "delete");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    // Indices 5 and 3 go, in that order. Had 3 gone first with 5 left uncorrected, index 5 would
    // by then have been Dot. What remains at 3 and 4 is Text B and Dot.
    ASSERT_EQ(doc.Page(0)->GetItemCount(), kItemCount - 2);
    EXPECT_EQ(Item(kTextA)->m_strName, "Text B");
    EXPECT_EQ(Item(4)->m_strName, "Dot");
    // At least one, since the test leaves open whether the search is reset once for the deletion
    // or once for each item.
    EXPECT_GE(frameLink.findResultClears, 1);
    EXPECT_GE(frameLink.searchHitResets, 1);
}

TEST_F(KorvolibViewEditTest, LinesAreDraggedByTheirEndsAndDrawnByTheTools)
{
    // Added before the window opens, behind the standard items, so its index is 9.
    doc.Page(0)->AddItem(MakeLine(POINT{20, 250}, POINT{120, 250}));
    const int line = kItemCount;
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);

    Give(view, {{'C', 70, 250}});
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    // Grabs the second end at 120,250. That end follows the pointer to 130,270 while the first
    // stays put, unlike a drag of the whole item.
    Give(view, {{'D', 120, 250}, {'M', 130, 270}, {'U', 130, 270}});
    CPoint first;
    CPoint second;
    static_cast<CCaraGl*>(Item(line))->GetEndPoints(first, second);
    EXPECT_EQ(first, CPoint(20, 250));
    EXPECT_EQ(second, CPoint(130, 270));
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    EXPECT_EQ(view->calls, "move");

    // The elbow: one item per leg; a leg shorter than 3 units both ways is skipped.
    view->calls.clear();
    // New lines take the document's default line; the colour is set to red here so that the check
    // on the second leg can recognise it.
    doc.defaultLine.m_crLine = RGB(255, 0, 0);
    // The elbow from 200,200 to 260,230 runs across first, to 260,200, and then down to 260,230.
    Give(view, {{'X', ID_TOOL_ELBOW_LINE, 0}, {'D', 200, 200}, {'M', 260, 230}, {'U', 260, 230}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeElbowTool);
    // The nine standard items, the first line and the two legs make 12, with the legs at indices
    // 10 and 11.
    ASSERT_EQ(doc.Page(0)->GetItemCount(), kItemCount + 3);
    EXPECT_EQ(view->calls, "add 10; add 11");
    static_cast<CCaraGl*>(Item(line + 1))->GetEndPoints(first, second);
    EXPECT_EQ(first, CPoint(200, 200));
    EXPECT_EQ(second, CPoint(260, 200));
    static_cast<CCaraGl*>(Item(line + 2))->GetEndPoints(first, second);
    EXPECT_EQ(first, CPoint(260, 200));
    EXPECT_EQ(second, CPoint(260, 230));
    EXPECT_EQ(static_cast<CCaraGl*>(Item(line + 2))->m_crLine, RGB(255, 0, 0));

    view->calls.clear();
    // No command is needed, since the elbow tool stayed active. The second leg would be just 1
    // unit long, so one item is added, at index 12.
    Give(view, {{'D', 200, 280}, {'M', 260, 281}, {'U', 260, 281}});
    EXPECT_EQ(view->calls, "add 12");
    EXPECT_EQ(doc.Page(0)->GetItemCount(), kItemCount + 4);

    // The straight line with a middle press in between: two segments.
    view->calls.clear();
    Give(view, {{'X', ID_TOOL_LINE, 0}, {'D', 10, 280}, {'M', 50, 280}});
    // Give has no letter for the middle button, so it is sent directly, with MK_LBUTTON because
    // the left one is still down. It ends the first segment at 50,280 and starts the next there,
    // which the release at 50,290 finishes.
    SimulateMouse(view->m_hWnd, WM_MBUTTONDOWN, POINT{50, 280}, MK_LBUTTON);
    Give(view, {{'M', 50, 290}, {'U', 50, 290}});
    EXPECT_EQ(view->calls, "add 13; add 14");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);
}

TEST_F(KorvolibViewEditTest, TheZoomRectangleZoomsAtMostEightTimesAndAlwaysEndsTheTool)
{
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    view->m_bZoom = TRUE;
    // A rectangle this small ends the tool but leaves the zoom at 1.
    Give(view, {{'X', ID_ZOOM_TOOL, 0}, {'D', 10, 10}, {'M', 11, 11}, {'U', 11, 11}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_FLOAT_EQ(view->m_fZoom, 1.0f);
    // Filling the window with such a small rectangle would take far more than eight times, so the
    // result is held at 8.
    Give(view, {{'X', ID_ZOOM_TOOL, 0}, {'D', 10, 10}, {'M', 14, 14}, {'U', 14, 14}});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_FLOAT_EQ(view->m_fZoom, 8.0f);
    Give(view, {{'X', ID_ZOOM_TOOL, 0}, {'D', 0, 0}, {'M', 199, 149}, {'U', 199, 149}});
    CRect client;
    view->GetClientRect(&client);
    // From 0 to 199 and 0 to 149 counts as 200 x 150 pixels, both ends included. The smaller ratio
    // lets the whole rectangle fit, and it multiplies the zoom of 8 already set. With a client
    // area larger than 200 x 150 the product passes 8 and the limit below applies.
    const float expected =
        8.0f * static_cast<float>(std::min(client.Width() / 200.0, client.Height() / 150.0));
    EXPECT_NEAR(view->m_fZoom, std::min(expected, 8.0f), 0.001f);
}

TEST_F(KorvolibViewEditTest, WithoutTheRightToEditOrTheLockOnScreensNothingChanges)
{
    struct Case
    {
        const char* name;
        int level;
        BOOL lock;
    };
    // Each row withholds one condition and grants the other, so either of them alone must stop the
    // editing.
    for (const Case& c : {Case{"level 2", 2, TRUE}, Case{"bound project without the lock", 0, FALSE}})
    {
        SCOPED_TRACE(c.name);
        GetMainFrameState().m_accessLevel = static_cast<WORD>(c.level);
        doc.changeAllowed = c.lock;
        CRecordingView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        // Tries a drag, an arrow key and Delete in one go. The page is not reset between the rows,
        // as the checks below demand that it is unchanged.
        Give(view, {{'D', 30, 30},
                    {'M', 50, 50},
                    {'U', 50, 50},
                    {'K', VK_RIGHT, 0},
                    {'k', VK_RIGHT},
                    {'K', VK_DELETE, 0},
                    {'k', VK_DELETE}});
        EXPECT_EQ(RectOf(kPump), "20,20,60,60");
        EXPECT_EQ(doc.Page(0)->GetItemCount(), kItemCount);
        EXPECT_EQ(view->calls, "");
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

TEST_F(KorvolibViewEditTest, CtrlDoubleClickRenamesAndTheCaptureEndsWhenADragCannotFinish)
{
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    korvo::test::LoadEnglishLanguageLibrary();
    korvo::test::ModalSteps steps;
    std::string shown;
    // Queued before the double click, because that opens a modal dialog and control comes back
    // here after the dialog has closed.
    steps.Add([&] {
        const HWND dialog = ::GetActiveWindow();
        char text[64] = {};
        ::GetDlgItemText(dialog, CEnterString::kTextId, text, sizeof text);
        // Copied out so that the text the dialog opened with can be checked after the dialog is
        // gone.
        shown = text;
        ::SetDlgItemText(dialog, CEnterString::kTextId, "Main pump");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Give(view, {{'C', 30, 30}, {'W', 30, 30, MK_CONTROL}});
    // Shows that the dialog really came up and the step ran; the name checks would say little
    // without it.
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(shown, "Pump");
    EXPECT_EQ(Item(kPump)->m_strName, "Main pump");
    EXPECT_TRUE(doc.IsModified());

    // A drag that a tool command interrupts leaves the item where it was and the mouse free.
    Give(view, {{'D', 30, 30}, {'M', 60, 60}});
    // The drag must really be under way, with the mouse captured, or the release checked after the
    // command would prove nothing.
    ASSERT_EQ(::GetCapture(), view->m_hWnd);
    Give(view, {{'X', ID_TOOL_LINE, 0}});
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);
    EXPECT_EQ(RectOf(kPump), "20,20,60,60");
}
} // namespace page_view_test

namespace page_view_test
{
namespace
{
// An object that answers its dialogs as told and notes how it was asked.
class CDialogObject : public CShapeObject
{
public:
    CDialogObject() : CShapeObject(RECT{0, 0, 40, 40}) {}
    int EditProperties(CWnd*, int mode) override
    {
        // Appended rather than assigned, so a dialog opened twice shows up as a doubled text and
        // fails the comparison.
        asked += "properties " + std::to_string(mode);
        return result;
    }
    int LinkVariables(CWnd*, COnePage*, int flag) override
    {
        asked += "variables " + std::to_string(flag);
        // Widens the object from 40 to 60. The row then expects the item around it to have grown
        // to 60 as well. Results 0 and 2 leave the size alone.
        if (result == 1)
            m_rcDesign.right = 60; // the dialog made the object wider
        return result;
    }
    int GetFontCount() const override { return 1; }
    std::string asked;
    // What both dialogs return: 0 for cancelled, 1 for changed and, from the variable dialog, 2
    // when just the binding changed.
    int result = 0;
};
} // namespace

// A double click (or Enter) on one object: its variable dialog when it is dynamic (flag 0 with
// Alt), else its property dialog; a change empties the undo list and marks the pages changed.
TEST_F(KorvolibViewEditTest, ADoubleClickOpensTheObjectsDialogAndAChangeEmptiesTheUndoList)
{
    struct Case
    {
        const char* name;
        BOOL dynamic;
        UINT keys;
        int result;
        const char* asked;
        // Independent of undoEmptied. A changed binding alone marks the pages but keeps the undo
        // list; a changed static object empties the list but does not mark the pages.
        BOOL pagesChanged;
        bool undoEmptied;
        int width;
    };
    const Case cases[] = {
        {"dynamic, changed", TRUE, 0, 1, "variables 1", TRUE, true, 60},
        {"dynamic with Alt", TRUE, MK_SIMULATED_ALT, 1, "variables 0", TRUE, true, 60},
        {"dynamic, only the binding changed", TRUE, 0, 2, "variables 1", TRUE, false, 40},
        {"dynamic, cancelled", TRUE, 0, 0, "variables 1", FALSE, false, 40},
        {"static, changed", FALSE, 0, 1, "properties 2", FALSE, true, 40},
        {"static, cancelled", FALSE, 0, 0, "properties 2", FALSE, false, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetPage();
        // The flag and the list of purges outlive the window, so they are cleared for each row; a
        // TRUE left by one row would hide a missing change in the next.
        frameLink.pagesChanged = FALSE;
        doc.purges.clear();
        auto* item = new COneItem;
        item->m_strName = "Gauge";
        // A free spot left of Back, so the click at 260,210 meets this item alone. Both rectangles
        // start out equal, 40 x 40, the size of the object.
        item->m_rect = RECT{250, 200, 290, 240};
        item->m_rcDesign = DESIGNRECT{250, 200, 290, 240};
        auto* object = new CDialogObject;
        object->dynamic = c.dynamic;
        object->result = c.result;
        item->AddObject(object);
        doc.Page(0)->AddItem(item);
        CRecordingView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        // One entry is put in so that an emptied list (0) differs from an untouched one (1). The
        // recording overrides do not reach the base class, so its versions add nothing to this
        // count.
        view->m_undo.Push(1, std::make_unique<COneItem>());
        Give(view, {{'C', 260, 210}, {'W', 260, 210, c.keys}});
        EXPECT_EQ(object->asked, c.asked);
        EXPECT_EQ(frameLink.pagesChanged, c.pagesChanged);
        EXPECT_EQ(view->m_undo.GetCount(), c.undoEmptied ? 0 : 1);
        EXPECT_EQ(doc.purges, c.undoEmptied ? std::vector<std::string>{"fonts"} : std::vector<std::string>{});
        EXPECT_EQ(item->GetRect()->right - item->GetRect()->left, c.width);
        if (c.undoEmptied)
        {
            // After a change the selection frame must follow the item's new size; for the widened
            // object that is 60 instead of 40.
            EXPECT_EQ(Text(view->m_rcSel), Text(*item->GetRect()));
        }
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// Swapping or deleting items renumbers them: a search walk over the old numbers ends.
TEST_F(KorvolibViewEditTest, SwappingItemsEndsTheSearchWalk)
{
    // Puts Front, index 8, among the search hits before the swap moves it to index 7, where the
    // stored number would no longer mean the same item.
    doc.Page(0)->m_hitItems.Add(kFront);
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    Give(view, {{'X', ID_TOOL_STACKING_ORDER, 0}, {'C', 340, 190}});
    EXPECT_EQ(Item(kBack)->m_strName, "Front");
    EXPECT_EQ(doc.Page(0)->m_hitItems.GetSize(), 0);
    EXPECT_EQ(frameLink.findResultClears, 1);
    EXPECT_EQ(frameLink.searchHitResets, 1);
    EXPECT_TRUE(doc.IsModified());
}
} // namespace page_view_test

namespace page_view_test
{
// The search mark ends with a right press (not while the left button is down) and with
// Escape, which also leaves the search no hits to walk; the mode before it comes back.
TEST_F(KorvolibViewEditTest, TheSearchMarkEndsWithTheRightButtonOrEscape)
{
    struct Case
    {
        const char* name;
        std::vector<Input> inputs;
        bool ends;
    };
    // An empty input list stands for the right press that is sent after Give. The press at 380,290
    // lies below Back, on no item, and keeps the left button down.
    const Case cases[] = {
        {"right press", {}, true},
        {"right press with the left button down", {{'D', 380, 290}}, false},
        {"Escape", {{'K', VK_ESCAPE, 0}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        // The mark is set up by hand, as a search would not be part of this test. The saved mode
        // is the one that has to come back when the mark ends.
        view->m_nMarkSavedMode = CKorvolibView::kModeIdle;
        view->m_rcMark = RECT{20, 20, 60, 60};
        view->m_nMode = CKorvolibView::kModeSearchMark;
        // The counter runs on from row to row, so the Escape row compares it with its value just
        // before the input.
        const int resets = frameLink.searchHitResets;
        Give(view, c.inputs);
        // The Escape row sends no right press. In the row with the left button down, MK_LBUTTON
        // goes along so that the message itself says so.
        if (c.inputs.empty() || c.inputs[0].kind == 'D')
            SimulateMouse(view->m_hWnd, WM_RBUTTONDOWN, POINT{200, 200}, c.inputs.empty() ? 0 : MK_LBUTTON);
        EXPECT_EQ(view->m_nMode, c.ends ? CKorvolibView::kModeIdle : CKorvolibView::kModeSearchMark);
        if (c.inputs.size() == 1 && c.inputs[0].kind == 'K')
        {
            EXPECT_EQ(frameLink.searchHitResets, resets + 1);
        }
        // Lets go of the left button that one row still holds, before its window is destroyed; in
        // the other rows it is a release without a press.
        Give(view, {{'U', 380, 290}});
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}
} // namespace page_view_test

namespace page_view_test
{
// Without a selection the step keys move the mouse pointer one pixel and the move handler
// follows it, so a line tool can be driven by keys.
TEST_F(KorvolibViewEditTest, WithoutASelectionTheArrowKeysMoveThePointerAndDriveALineTool)
{
    CRecordingView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    Give(view, {{'X', ID_TOOL_LINE, 0}});
    // The key steps start from the real pointer position, so it is put where the line will begin.
    // It is then read back, since the expected end of 160 depends on it.
    view->SetCursorClientPos(POINT{150, 200});
    POINT start{};
    view->GetCursorClientPos(&start);
    ASSERT_EQ(start.x, 150);
    Give(view, {{'D', 150, 200}});
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeLineDrawn);
    // The first Right is a new press and the nine after it are repetitions: ten steps of one
    // pixel, from 150 to 160. The end of the drawn line must have come along without any simulated
    // mouse move.
    for (int i = 0; i < 10; ++i)
        Give(view, {{'K', VK_RIGHT, i > 0 ? 1 : 0}});
    Give(view, {{'k', VK_RIGHT}});
    POINT now{};
    view->GetCursorClientPos(&now);
    EXPECT_EQ(now.x, 160);
    EXPECT_EQ(view->m_ptDrawEnd.x, 160);
    EXPECT_EQ(view->m_ptDrawEnd.y, 200);
    // Releasing where the keys have brought the pointer finishes the line as one new item, index
    // 9.
    Give(view, {{'U', 160, 200}});
    EXPECT_EQ(view->calls, "add 9");
    EXPECT_EQ(doc.Page(0)->GetItemCount(), kItemCount + 1);
}
} // namespace page_view_test
