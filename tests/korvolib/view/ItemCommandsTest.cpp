// The item window's commands on the real view: their enabling rules (with a whole submenu greyed
// together), align, centre in the item, same size and distribute, select all, fix and unfix,
// insertion of prototypes, five undo steps, copy, cut and paste through the real clipboard
// (placement at the pointer and in the visible area, a newer version and damaged data refused),
// and the first view taking the first item of a library read again.
#include "tests/korvolib/view/ItemViewFixture.h"

#include "korvolib/core/PartPage.h"

#include "platform/base/Archive.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/res/MenuFlags.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace korvolib_view_test;

namespace
{
// Shares a document built from a list of frames, one string for all rectangles, and control of the
// clipboard and the pointer. Tests send commands and read the effect from the view's mode,
// selection and undo list and from the objects.
class ItemCommandsTest : public ItemViewTest
{
protected:
    // Object(i) is the i-th rectangle of the list, as the frames are added in order before the
    // view opens. A failing ASSERT leaves just this helper; the calling test runs on with the
    // failure recorded.
    void Open(const std::vector<RECT>& frames)
    {
        MakeDocument();
        for (const RECT& r : frames)
            AddFrame(r);
        ASSERT_NE(OpenView(), nullptr);
    }

    std::string Rects() const
    {
        std::string text;
        for (int i = 0; i < Count(); ++i)
            text += (i ? " " : "") + Describe(RectOf(i));
        return text;
    }

    // Puts raw bytes on the clipboard under the part-page format.
    void PutOnClipboard(const std::vector<BYTE>& bytes)
    {
        ASSERT_TRUE(::OpenClipboard(view->m_hWnd));
        ::EmptyClipboard();
        // SetClipboardData wants a movable block and takes it over when it succeeds, so the block
        // is unlocked first and not freed here.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ::SetClipboardData(CKorvolibView::PartPageFormat(), block);
        ::CloseClipboard();
    }

    // The pointer at a client point of the view (may lie outside it).
    void PointerAt(LONG x, LONG y)
    {
        POINT screen{x, y};
        ::ClientToScreen(view->m_hWnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
    }

    void SelectAll() { Command(ID_LIB_SELECT_ALL); }
};
} // namespace

// Each row puts the view into a state and asks one command for its enabling. Aligning takes two
// objects, distributing three and centring one; a fixed object in the selection refuses aligning
// and centring; Select all goes grey once everything is selected.
TEST_F(ItemCommandsTest, CommandsAreEnabledByModeSelectionAndFixing)
{
    Open({{10, 10, 60, 50}, {100, 10, 150, 50}, {200, 10, 250, 50}});
    struct Case
    {
        const char* state;
        std::function<void()> make;
        UINT id;
        BOOL enabled;
    };
    const auto none = [this] { Command(ID_LIB_DESELECT); };
    const auto single = [this] { Play(Click(120, 30)); };
    // Fixed through the command, not by SetFixed, so that a step is left for the row that expects
    // Undo to be enabled.
    const auto fixedSingle = [this] {
        Play(Click(120, 30));
        Command(ID_LIB_FIX);
    };
    const auto two = [this] {
        Play(Click(20, 30));
        Play(Click(120, 30, MK_SHIFT));
    };
    const auto three = [this] { SelectAll(); };
    // Object 0 is fixed before it joins the free object 1 by Shift. With one of each kind
    // selected, Fix and Unfix are both enabled.
    const auto twoOneFixed = [this] {
        Object(0)->SetFixed(1);
        Play(Click(120, 30));
        Play(Click(20, 30, MK_SHIFT));
    };
    const std::vector<Case> cases = {
        {"nothing", none, ID_LIB_TOOL_NONE, TRUE},
        {"nothing", none, ID_LIB_ALIGN_LEFT, FALSE},
        {"nothing", none, ID_LIB_CENTRE_HORZ, FALSE},
        {"nothing", none, ID_LIB_SELECT_ALL, TRUE},
        {"nothing", none, ID_LIB_FIX, FALSE},
        {"nothing", none, ID_LIB_DESELECT, FALSE},
        {"nothing", none, ID_EDIT_COPY, FALSE},
        {"one", single, ID_LIB_ALIGN_RIGHT, FALSE},
        {"one", single, ID_LIB_CENTRE_VERT, TRUE},
        {"one", single, ID_LIB_SAME_SIZE, FALSE},
        {"one", single, ID_LIB_SELECT_ALL, TRUE},
        {"one", single, ID_LIB_FIX, TRUE},
        {"one", single, ID_LIB_UNFIX, FALSE},
        {"one", single, ID_LIB_DESELECT, TRUE},
        {"one", single, ID_EDIT_COPY, TRUE},
        {"one", single, ID_EDIT_CUT, TRUE},
        {"one fixed", fixedSingle, ID_LIB_CENTRE_HORZ, FALSE},
        {"one fixed", fixedSingle, ID_LIB_FIX, FALSE},
        {"one fixed", fixedSingle, ID_LIB_UNFIX, TRUE},
        {"one fixed", fixedSingle, ID_EDIT_UNDO, TRUE},
        {"two", two, ID_LIB_ALIGN_TOP, TRUE},
        {"two", two, ID_LIB_SAME_WIDTH, TRUE},
        {"two", two, ID_LIB_DISTRIBUTE_HORZ, FALSE},
        {"three", three, ID_LIB_DISTRIBUTE_VERT, TRUE},
        {"three", three, ID_LIB_SELECT_ALL, FALSE},
        {"two, one fixed", twoOneFixed, ID_LIB_ALIGN_LEFT, FALSE},
        {"two, one fixed", twoOneFixed, ID_LIB_CENTRE_HORZ, FALSE},
        {"two, one fixed", twoOneFixed, ID_LIB_FIX, TRUE},
        {"two, one fixed", twoOneFixed, ID_LIB_UNFIX, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.id));
        // Rows must not inherit a selection or a fixed flag, so both are cleared before the state
        // is made. These lines do not clear undo steps, so a row about Undo depends on its place
        // in the table.
        Command(ID_LIB_DESELECT);
        for (int i = 0; i < Count(); ++i)
            Object(i)->SetFixed(0);
        c.make();
        EXPECT_EQ(Update(c.id).enabled, c.enabled);
    }
    // The tools are checked in their modes.
    Command(ID_LIB_DESELECT);
    Command(ID_LIB_TOOL_LINE);
    EXPECT_EQ(Update(ID_LIB_TOOL_LINE).checked, 1);
    EXPECT_EQ(Update(ID_LIB_TOOL_ELBOW).checked, 0);
    EXPECT_EQ(Update(ID_EDIT_PASTE).enabled, FALSE) << "not while a tool is armed";
    // Choosing another tool while the line tool is armed switches straight over; choosing the
    // armed tool a second time disarms it.
    Command(ID_LIB_TOOL_ORDER);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeOrderTool);
    Command(ID_LIB_TOOL_ORDER);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
}

// An update request that carries a submenu stands for the popup entry in the parent menu. The view
// answers it by setting the entry and the commands inside together, greyed without a group and
// enabled with one.
TEST_F(ItemCommandsTest, ASubmenuIsGreyedAsAWhole)
{
    Open({{10, 10, 60, 50}});
    CMenu bar;
    CMenu arrange;
    ASSERT_TRUE(bar.CreatePopupMenu());
    ASSERT_TRUE(arrange.CreatePopupMenu());
    arrange.AppendMenu(MF_STRING, ID_LIB_ALIGN_LEFT, "Left");
    arrange.AppendMenu(MF_SEPARATOR);
    arrange.AppendMenu(MF_STRING, ID_LIB_ALIGN_RIGHT, "Right");
    bar.AppendMenu(MF_STRING, ID_LIB_SELECT_ALL, "Select all");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(arrange.m_hMenu), "Align");
    for (const BOOL group : {FALSE, TRUE})
    {
        SCOPED_TRACE(group);
        if (group)
        {
            AddFrame({100, 10, 150, 50});
            SelectAll();
        }
        RecordedCmdUI state;
        state.m_nID = ID_LIB_ALIGN_LEFT;
        state.m_pMenu = &bar;
        state.m_pSubMenu = &arrange;
        // The index is the popup's place in the parent: entry 0 is Select all, entry 1 the
        // submenu.
        state.m_nIndex = 1;
        view->OnCmdMsg(ID_LIB_ALIGN_LEFT, CN_UPDATE_COMMAND_UI, &state, nullptr);
        const UINT greyed = MF_GRAYED;
        EXPECT_EQ((bar.GetMenuState(1, MF_BYPOSITION) & greyed) != 0, !group);
        EXPECT_EQ((arrange.GetMenuState(0, MF_BYPOSITION) & greyed) != 0, !group);
        // Position 2, because position 1 is the separator. This command was not asked about
        // itself, so its state shows that one request handled the whole submenu.
        EXPECT_EQ((arrange.GetMenuState(2, MF_BYPOSITION) & greyed) != 0, !group);
        EXPECT_EQ((bar.GetMenuState(0, MF_BYPOSITION) & greyed) != 0, FALSE) << "the others stay";
    }
    // Appending the popup handed its handle to the parent menu, which destroys it together with
    // itself. Without the detach both CMenu objects would destroy the same handle.
    arrange.Detach();
}

TEST_F(ItemCommandsTest, AlignCentreAndDistributeMoveTheSelection)
{
    struct Case
    {
        UINT id;
        std::vector<RECT> frames;
        const char* after;
    };
    // The frames are 50 x 40, 30 x 50 and 20 x 10, so a command that changed a size as well as a
    // position would show. Aligning takes the edges of the union: with the right at 220, the first
    // frame begins at 220 - 50 = 170.
    const std::vector<RECT> three = {{10, 10, 60, 50}, {100, 30, 130, 80}, {200, 5, 220, 15}};
    // Centring shifts the members by one common amount. Across, the union's left goes from 10 to
    // 45, so each moves by 35; down, its top goes from 5 to 63, so each moves by 58. The vertical
    // distribution spans 90 with 30 filled: two gaps of 30 put the middle frame at 10 + 30 = 40.
    // With the rounded gap of 35 the last frame begins at 56 + 35 = 91, not at its former 90.
    const std::vector<Case> cases = {
        {ID_LIB_ALIGN_LEFT, three, "10,10,60,50 10,30,40,80 10,5,30,15"},
        {ID_LIB_ALIGN_RIGHT, three, "170,10,220,50 190,30,220,80 200,5,220,15"},
        {ID_LIB_ALIGN_TOP, three, "10,5,60,45 100,5,130,55 200,5,220,15"},
        {ID_LIB_ALIGN_BOTTOM, three, "10,40,60,80 100,30,130,80 200,70,220,80"},
        // The union (10,5)-(220,80): centre 115 across, 42 down.
        {ID_LIB_ALIGN_HORZ_CENTRES, three, "90,10,140,50 100,30,130,80 105,5,125,15"},
        {ID_LIB_ALIGN_VERT_CENTRES, three, "10,22,60,62 100,17,130,67 200,37,220,47"},
        // The item is 300 x 200: the union 210 wide comes to 150 - 105, 75 high to 100 - 37.
        {ID_LIB_CENTRE_HORZ, three, "45,10,95,50 135,30,165,80 235,5,255,15"},
        {ID_LIB_CENTRE_VERT, three, "10,68,60,108 100,88,130,138 200,63,220,73"},
        // Widths 10 + 10 + 10 over 100: gaps of 35.
        {ID_LIB_DISTRIBUTE_HORZ,
         {{0, 0, 10, 10}, {15, 0, 25, 10}, {90, 0, 100, 10}},
         "0,0,10,10 45,0,55,10 90,0,100,10"},
        {ID_LIB_DISTRIBUTE_VERT,
         {{0, 0, 10, 10}, {0, 80, 10, 90}, {0, 15, 10, 25}},
         "0,0,10,10 0,80,10,90 0,40,10,50"},
        // A gap of 34.5 is 35; the order follows the centres, not the selection; the last one
        // moves too.
        {ID_LIB_DISTRIBUTE_HORZ,
         {{90, 0, 100, 10}, {0, 0, 10, 10}, {30, 0, 41, 10}},
         "91,0,101,10 0,0,10,10 45,0,56,10"},
        // The middle one sticks out left of the first: nothing moves.
        {ID_LIB_DISTRIBUTE_HORZ,
         {{50, 0, 60, 10}, {0, 20, 200, 30}, {250, 0, 260, 10}},
         "50,0,60,10 0,20,200,30 250,0,260,10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.after);
        // The document and window of the previous row go first, so that rectangles and steps start
        // afresh. A frame window deletes its own object when it is destroyed, so its pointer is
        // just cleared afterwards.
        delete document;
        document = nullptr;
        if (frame)
            frame->DestroyWindow();
        frame = nullptr;
        Open(c.frames);
        const std::string before = Rects();
        SelectAll();
        ASSERT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
        document->m_bContentChanged = 0;
        Command(c.id);
        EXPECT_EQ(Rects(), c.after);
        // A row whose expected text equals the start describes a refused command: neither the
        // change flag nor a step may appear.
        const BOOL moved = before != c.after;
        EXPECT_EQ(document->m_bContentChanged, moved ? 1 : 0);
        EXPECT_EQ(view->m_undo.GetCount(), moved ? 1 : 0) << "a refused distribute leaves no step";
        if (moved)
        {
            EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
            EXPECT_EQ(Describe(view->m_rcPrevUnion), Describe(view->m_rcSel));
            Command(ID_EDIT_UNDO);
            EXPECT_EQ(Rects(), before);
        }
    }
}

// The average is (102 + 40) / 2 = 71, so the frame ends at 200 + 71 = 271 and the line's rectangle
// becomes 71 wide as well. The line does not count in the height, which leaves the frame its own
// 30.
TEST_F(ItemCommandsTest, SameSizeGivesALineAndARectangleTheAverageWidth)
{
    MakeDocument();
    AddLine({10, 100}, {110, 100}); // rectangle (9,99)-(111,101): 102 wide
    AddFrame({200, 100, 240, 130}); // 40 wide, 30 high
    ASSERT_NE(OpenView(), nullptr);
    SelectAll();
    Command(ID_LIB_SAME_SIZE);
    EXPECT_EQ(Describe(RectOf(1)), "200,100,271,130") << "the average of 102 and 40; the height kept";
    CPoint start;
    CPoint end;
    static_cast<CCara*>(Object(0))->GetLineEnds(start, end);
    EXPECT_EQ(RectOf(0).right - RectOf(0).left, 71);
    EXPECT_EQ(start.y, end.y) << "the line stays horizontal";
    EXPECT_EQ(start.y, 100);
    Command(ID_EDIT_UNDO);
    Play(Click(210, 110));
    Play(Click(50, 100, MK_SHIFT));
    // Were the line's rectangle of height 2 counted, the average would be (30 + 2) / 2 = 16 and
    // the frame would end at 116 instead of 130.
    Command(ID_LIB_SAME_HEIGHT);
    EXPECT_EQ(Describe(RectOf(1)), "200,100,240,130") << "only the rectangle counts for the height";
}

TEST_F(ItemCommandsTest, SelectAllFixAndUnfixWithTheirUndo)
{
    Open({{10, 10, 60, 50}, {100, 10, 150, 50}});
    SelectAll();
    EXPECT_EQ(Selection(), "0 1");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
    EXPECT_EQ(link.panes[500], "  10,  10");
    // The size counts both edges: the union (10,10)-(150,50) is 140 x 40 by subtraction and shows
    // as 141 x 41.
    EXPECT_EQ(link.panes[501], " 141,  41");
    Command(ID_LIB_FIX);
    EXPECT_TRUE(Object(0)->IsFixed());
    EXPECT_TRUE(Object(1)->IsFixed());
    EXPECT_TRUE(view->m_bFixed);
    Play(Drag(20, 30, 40, 40));
    EXPECT_EQ(Rects(), "10,10,60,50 100,10,150,50") << "a fixed group does not move";
    // This single undo lifts the fixing of both objects, which also shows that the refused drag
    // before it left no step.
    Command(ID_EDIT_UNDO);
    EXPECT_FALSE(Object(0)->IsFixed());
    EXPECT_FALSE(Object(1)->IsFixed());
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    // One object alone is a single selection.
    delete Object(1);
    // The list does not delete what it holds, so the object is deleted first and its pointer taken
    // out right after, before anything walks the list. Undo has already emptied the selection.
    Item().m_pObjects->RemoveAt(1);
    SelectAll();
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
}

TEST_F(ItemCommandsTest, FiveStepsAreUndoneAndASixthIsForgotten)
{
    Open({{100, 10, 150, 50}});
    for (int step = 0; step < 6; ++step)
    {
        // The frame has moved by one for each earlier pass, and the click follows it. The clicks
        // themselves must leave no step, or five undos would not reach back to 101.
        Play(Click(110 + step, 30));
        Play(Key(VK_RIGHT));
    }
    EXPECT_EQ(RectOf(0).left, 106);
    for (int undo = 0; undo < 6; ++undo)
        Command(ID_EDIT_UNDO);
    EXPECT_EQ(RectOf(0).left, 101) << "the first move's step was forgotten";
    EXPECT_FALSE(Update(ID_EDIT_UNDO).enabled);
}

TEST_F(ItemCommandsTest, UndoPutsANegativePositionBack)
{
    // With the item's origin at (20,20) of the client area this frame lies left of the window, out
    // of a click's reach, so it is selected by command. Undo has to restore its negative
    // coordinates unchanged.
    Open({{-30, -10, -20, 0}});
    SelectAll();
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
    Play(Key(VK_RIGHT));
    EXPECT_EQ(Describe(RectOf(0)), "-29,-10,-19,0");
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Describe(RectOf(0)), "-30,-10,-20,0");
}

TEST_F(ItemCommandsTest, PrototypesAreInsertedAtTheScrollPositionAndSelected)
{
    Open({{100, 10, 150, 50}});
    Play(Click(120, 30));
    // The view is not scrolled, so the new object lands at (0,0) with the prototype's size.
    view->InsertPrototypeAtScroll(2);
    ASSERT_EQ(Count(), 2);
    const RECT* prototype = document->GetPrototype(2)->GetRect();
    EXPECT_EQ(Describe(RectOf(1)),
              Describe(RECT{0, 0, prototype->right - prototype->left, prototype->bottom - prototype->top}));
    EXPECT_EQ(Selection(), "1");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected);
    EXPECT_EQ(document->m_bContentChanged, 1);
    // Selecting a line has a mode of its own. Each insertion is a step, so two undos return to the
    // one original frame.
    view->InsertPrototype(document->GetPrototype(0), 40, 60);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected) << "the line prototype";
    EXPECT_EQ(Selection(), "2");
    Command(ID_EDIT_UNDO);
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), 1);
}

// A new object takes the size of its kind: buttons fit a caption, graphs a plot; a kind with a
// size of its own keeps it.
TEST_F(ItemCommandsTest, ANewObjectTakesItsKindsSize)
{
    Open({});
    const struct
    {
        const char* className;
        const char* rect;
    } cases[] = {
        {"CSetValue", "0,0,80,30"},   {"C2StButton", "0,0,80,30"},   {"CSwitchPage", "0,0,80,30"},
        {"CDynText", "0,0,80,20"},    {"CFullGraph", "0,0,320,200"}, {"CHorizontalBarNew", "0,0,160,20"},
        {"CTermoMetr", "0,0,16,160"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        // The prototype is found by its class name, so the table does not depend on the order of
        // the prototypes. A null slot is skipped; a name that is not found leaves -1 and ends the
        // test.
        int prototype = -1;
        for (int i = 0; i < CKorvolibDoc::kPrototypeCount; ++i)
        {
            CKisRect* candidate = document->GetPrototype(i);
            if (candidate && std::strcmp(candidate->GetRuntimeClass()->m_lpszClassName, c.className) == 0)
                prototype = i;
        }
        ASSERT_GE(prototype, 0);
        view->InsertPrototypeAtScroll(prototype);
        EXPECT_EQ(Describe(RectOf(Count() - 1)), c.rect);
    }
}

TEST_F(ItemCommandsTest, CopyAndPastePlaceTheObjectsAtThePointerInsideTheVisibleArea)
{
    Open({{10, 10, 60, 50}, {100, 10, 150, 50}});
    CRect client;
    view->GetClientRect(&client);
    SelectAll();
    Command(ID_EDIT_COPY);
    EXPECT_TRUE(::IsClipboardFormatAvailable(CKorvolibView::PartPageFormat()));
    struct Case
    {
        const char* name;
        POINT pointer; // client
        RECT first;    // the first pasted object, item coordinates
    };
    // The block is (10,10)-(150,50); the item's origin is (20,20).
    const Case cases[] = {
        {"at the pointer", {100, 100}, {80, 80, 130, 120}},
        {"beyond the right and bottom edges",
         {client.right + 500, client.bottom + 500},
         {client.right - 140 - 20, client.bottom - 40 - 20, client.right - 90 - 20, client.bottom - 20}},
        {"beyond the left and top edges", {-300, -300}, {-20, -20, 30, 20}},
    };
    int expectedCount = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PointerAt(c.pointer.x, c.pointer.y);
        Command(ID_EDIT_PASTE);
        expectedCount += 2;
        ASSERT_EQ(Count(), expectedCount);
        EXPECT_EQ(Describe(RectOf(expectedCount - 2)), Describe(c.first));
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeGroup);
        EXPECT_EQ(Selection(), std::to_string(expectedCount - 2) + " " + std::to_string(expectedCount - 1));
    }
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), expectedCount - 2) << "a paste is one step";
    EXPECT_TRUE(boxes.empty());
}

// The pointer would put the corner at (180,130), but 2000 x 1500 does not fit in the window. The
// limit on the left and top wins over that on the right and bottom, so the corner comes to client
// (0,0), (-20,-20) in the item.
TEST_F(ItemCommandsTest, ABlockLargerThanTheWindowKeepsItsTopLeftCornerVisible)
{
    Open({{0, 0, 2000, 1500}});
    SelectAll();
    Command(ID_EDIT_COPY);
    PointerAt(200, 150);
    Command(ID_EDIT_PASTE);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Describe(RectOf(1)), "-20,-20,1980,1480");
}

TEST_F(ItemCommandsTest, CutRemovesAndAPastedLineBecomesTheLineStyle)
{
    MakeDocument();
    AddFrame({10, 10, 60, 50});
    AddLine({10, 100}, {110, 100}, 7);
    ASSERT_NE(OpenView(), nullptr);
    Play(Click(50, 100));
    // Set to 1 after the click has selected the line, so that the 7 found after the paste has to
    // come from the cut line.
    static_cast<CCara*>(document->GetPrototype(0))->m_nWidth = 1;
    Command(ID_EDIT_CUT);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    PointerAt(200, 200);
    Command(ID_EDIT_PASTE);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    EXPECT_EQ(static_cast<CCara*>(document->GetPrototype(0))->GetLineWidth(), 7);
    // The first undo takes out the pasted line, the second puts the cut one back at its old index
    // 1.
    Command(ID_EDIT_UNDO);
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), 2) << "the cut object is back";
    EXPECT_NE(dynamic_cast<CCara*>(Object(1)), nullptr);
}

TEST_F(ItemCommandsTest, NewerAndDamagedClipboardDataPasteNothing)
{
    Open({{10, 10, 60, 50}});
    CString newer;
    newer.LoadString(IDP_LIB_PART_PAGE_TOO_NEW);
    CString failed;
    failed.LoadString(AFX_IDP_COMMAND_FAILURE);
    ASSERT_FALSE(newer.IsEmpty());
    std::vector<BYTE> good = WritePartPage(*Item().m_pObjects, {0});
    struct Case
    {
        const char* name;
        std::vector<BYTE> bytes;
        std::string box;
    };
    std::vector<BYTE> newerBytes = good;
    // The data opens with its version, low byte first. 339 is 0x153, so changing this byte relies
    // on the next one being 0x01 already.
    newerBytes[0] = 0x53; // 339
    std::vector<BYTE> cutShort(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<BYTE> foreignCount = good;
    foreignCount[4] = 0xFF; // a font count beyond the bytes left
    foreignCount[5] = 0xFF;
    const Case cases[] = {
        {"a newer version", newerBytes, newer.Str()},
        {"cut short", cutShort, failed.Str()},
        {"a count beyond the data", foreignCount, failed.Str()},
    };
    // An object is selected beforehand so that the last check can show that a failed paste leaves
    // the selection alone.
    Play(Click(20, 30));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.clear();
        PutOnClipboard(c.bytes);
        Command(ID_EDIT_PASTE);
        EXPECT_EQ(Count(), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSelected) << "the selection stays";
    }
}

TEST_F(ItemCommandsTest, TheFirstViewShowsTheFirstItemOfALibraryReadAgain)
{
    Open({{10, 10, 60, 50}, {100, 10, 150, 50}});
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        document->Serialize(ar);
        ar.Close();
    }
    // The view is given a selection and an undo step after the library was stored. Both refer to
    // objects that the load replaces, so both have to be gone afterwards.
    SelectAll();
    Play(Click(20, 30));
    Play(Key(VK_RIGHT));
    ASSERT_EQ(view->m_undo.GetCount(), 1);
    COneItem* before = view->m_pItem;
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        document->Serialize(ar);
        ar.Close();
    }
    EXPECT_NE(view->m_pItem, before);
    EXPECT_EQ(view->m_pItem, &Item());
    EXPECT_EQ(view->m_strItemName, Item().m_strName);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeNone);
    EXPECT_TRUE(view->m_selection.empty());
    EXPECT_TRUE(view->m_undo.IsEmpty()) << "the steps named objects of the old library";
    EXPECT_EQ(Count(), 2);
    ASSERT_FALSE(link.posted.empty());
    EXPECT_EQ(link.posted.front(), CLibraryFrameLink::kRestoreLayoutCommand);
    // The stored frames are the ones from before the key move, and this click shows that hit tests
    // run against the new item's objects.
    Play(Click(120, 30));
    EXPECT_EQ(Selection(), "1") << "the view edits the new item";
}

TEST_F(ItemCommandsTest, AnotherViewTakesItsOwnItemAgainOrShowsNothing)
{
    Open({{10, 10, 60, 50}});
    auto* second = new COneItem;
    second->m_strName = "SECOND";
    second->m_rect = RECT{20, 20, 120, 120};
    document->GetGroup(0)->AddItem(second);
    CFrameWnd* other = new CFrameWnd;
    CCreateContext context;
    // The context makes the new frame create a second view on the same document. The fixture's own
    // frame is a different one, so the test destroys this frame itself at the end.
    context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
    context.m_pCurrentDoc = document;
    ASSERT_TRUE(other->Create(nullptr, "second", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, nullptr,
                              0, &context));
    other->InitialUpdateFrame(document, TRUE);
    auto* otherView = dynamic_cast<CKorvolibView*>(other->GetActiveView());
    ASSERT_NE(otherView, nullptr);
    otherView->BindItem(0, 1);
    ASSERT_EQ(otherView->m_pItem, second);
    // The library as it is now, read again: both items are there.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        document->Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        document->Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(document->GetGroup(0)->GetItemCount(), 2);
    EXPECT_EQ(view->m_pItem, document->GetGroup(0)->GetItem(0));
    EXPECT_EQ(otherView->m_pItem, document->GetGroup(0)->GetItem(1));
    EXPECT_EQ(otherView->m_strItemName, "SECOND");
    // A library of one item: the other view has nothing to show and paints and edits nothing.
    CKorvolibDoc small;
    // The document lives on the stack, so it must not delete itself.
    small.m_bAutoDelete = FALSE;
    CMemFile smallFile;
    {
        CArchive ar(&smallFile, CArchive::store);
        small.Serialize(ar);
        ar.Close();
    }
    smallFile.SeekToBegin();
    {
        CArchive ar(&smallFile, CArchive::load);
        document->Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(otherView->m_pItem, nullptr);
    ::InvalidateRect(otherView->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(otherView->m_hWnd);
    // With no item bound, a click, Select all and Paste still reach the view and must leave it
    // without a mode.
    SimulateClick(otherView->m_hWnd, POINT{40, 40});
    otherView->SendMessage(WM_COMMAND, ID_LIB_SELECT_ALL, 0);
    otherView->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(otherView->m_nMode, CKorvolibView::kModeNone);
    other->DestroyWindow();
}
