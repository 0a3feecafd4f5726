// The page editor's arrangement commands (one table of selections, commands and the rectangles
// they leave), their enable rules, select all and end selection, the selection of one item
// from outside, the search mark and the view's background.
#include "lang/Resource.h"
#include "tests/korvo/screens/EditorFixture.h"

#include "platform/ui/Menu.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/res/MenuFlags.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace page_view_test
{
namespace
{
// Runs the page editor's commands on small pages and compares the items' rectangles, written as
// text in page order, with expected ones. A table row lists its items as Placed values, OpenWith
// builds a page and a view from them, and the test sets the selection before asking Update whether
// the command is enabled and letting Command carry it out. The selection lives in several members
// of the view (indexes, mode, frame and flags) that have to agree, so tests fill it through Select
// or repeat the same steps.
struct Placed
{
    RECT rect;
    bool line = false;
};

class KorvolibViewArrangeTest : public EditorTest
{
protected:
    // A page of the given items (named by index) on a page of `size`, all selected in order.
    CKorvolibView* OpenWith(const std::vector<Placed>& placed, RECT size = {0, 0, 620, 400})
    {
        COnePage* page = doc.AddPage("Arrange", size);
        for (std::size_t i = 0; i < placed.size(); ++i)
        {
            const Placed& p = placed[i];
            COneItem* item =
                p.line ? MakeLine(POINT{p.rect.left, p.rect.top}, POINT{p.rect.right, p.rect.bottom})
                       : MakeStoredItem(p.rect, std::to_string(i).c_str());
            page->AddItem(item);
        }
        // The view comes back idle with nothing selected by this method; the tests make the
        // selection themselves. OpenLast opens the last page of doc, so the page has to be added
        // before it.
        return OpenLast();
    }

    static std::string Rects(CKorvolibView* view)
    {
        std::string text;
        for (int i = 0; i < view->m_pItems->GetSize(); ++i)
            text += (i ? " " : "") + RectText(*ItemOf(view, i)->GetRect());
        return text;
    }
};
} // namespace

// Each command on a selection of all the page's items: the rectangles it leaves; then one undo
// gives the first rectangles back.
TEST_F(KorvolibViewArrangeTest, CommandsMoveAndSizeTheSelectionAndUndoPutsItBack)
{
    struct Case
    {
        const char* name;
        std::vector<Placed> items;
        UINT command;
        const char* after;
        int records;
    };
    // The box around these is 40, 10, 141, 60, which gives the four edges to align to. Its centre
    // is 90.5 across, cut to 90, and 35 down: the item 71 wide has a half width of 35 and so goes
    // to 55..126.
    const std::vector<Placed> three = {{{40, 10, 60, 20}}, {{70, 30, 141, 40}}, {{50, 50, 80, 60}}};
    // Distributing works in order of position, not page order: 0..10, 50..60 and 80..100 span 100
    // with 40 of it covered, so two gaps of 30 put the middle item at 40. Centring moves the group
    // as one: a box 100 wide on a page of 620 starts at 260, and both items shift by 250. A common
    // size is the rounded average: widths 10, 20 and 31 give 61 / 3, so 20; heights 5, 7 and 20
    // give 32 / 3, so 11.
    const Case cases[] = {
        {"align left at 40", three, ID_ALIGN_LEFT, "40,10,60,20 40,30,111,40 40,50,70,60", 1},
        {"align right at 141", three, ID_ALIGN_RIGHT, "121,10,141,20 70,30,141,40 111,50,141,60", 1},
        {"align top at 10", three, ID_ALIGN_TOP, "40,10,60,20 70,10,141,20 50,10,80,20", 1},
        {"align bottom at 60", three, ID_ALIGN_BOTTOM, "40,50,60,60 70,50,141,60 50,50,80,60", 1},
        {"centres on a vertical line at 90", three, ID_ALIGN_CENTRES_VERT_LINE,
         "80,10,100,20 55,30,126,40 75,50,105,60", 1},
        {"centres on a horizontal line at 35", three, ID_ALIGN_CENTRES_HORZ_LINE,
         "40,30,60,40 70,30,141,40 50,30,80,40", 1},
        {"distribute across",
         {{{80, 0, 100, 5}}, {{0, 0, 10, 5}}, {{50, 0, 60, 5}}},
         ID_SPACE_ACROSS,
         "80,0,100,5 0,0,10,5 40,0,50,5",
         1},
        {"distribute down",
         {{{0, 0, 5, 10}}, {{0, 50, 5, 60}}, {{0, 80, 5, 100}}},
         ID_SPACE_DOWN,
         "0,0,5,10 0,40,5,50 0,80,5,100",
         1},
        {"distribute with a wide item left of the first",
         {{{0, 0, 10, 5}}, {{50, 0, 60, 5}}, {{-20, 0, 200, 5}}},
         ID_SPACE_ACROSS,
         "0,0,10,5 50,0,60,5 -20,0,200,5",
         1},
        {"centre horizontally on a 620 page",
         {{{10, 0, 60, 5}}, {{60, 20, 110, 30}}},
         ID_CENTRE_HORZ,
         "260,0,310,5 310,20,360,30",
         1},
        {"centre vertically on a 400 page",
         {{{0, 10, 5, 20}}, {{0, 30, 5, 50}}},
         ID_CENTRE_VERT,
         "0,180,5,190 0,200,5,220",
         1},
        {"same width of 10, 20, 31",
         {{{0, 0, 10, 5}}, {{0, 10, 20, 17}}, {{0, 20, 31, 40}}},
         ID_SAME_WIDTH,
         "0,0,20,5 0,10,20,17 0,20,20,40",
         1},
        {"same height",
         {{{0, 0, 10, 5}}, {{0, 10, 20, 17}}, {{0, 20, 31, 40}}},
         ID_SAME_HEIGHT,
         "0,0,10,11 0,10,20,21 0,20,31,31",
         1},
        // The line's rectangle is its end points' box grown by its margin (-1, 9, 31, 11): it
        // counts for the width (62 / 3 gives 21) and not for the height ((5 + 10) / 2 gives 8).
        {"same size with a horizontal line",
         {{{0, 0, 10, 5}}, {{0, 10, 30, 10}, true}, {{0, 20, 20, 30}}},
         ID_SAME_SIZE,
         "0,0,21,8 -1,9,20,11 0,20,21,28",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvolibView* view = OpenWith(c.items);
        ASSERT_NE(view, nullptr);
        view->m_selItems.RemoveAll();
        for (int i = 0; i < view->m_pItems->GetSize(); ++i)
            view->m_selItems.Add(static_cast<WORD>(i));
        // Has to follow the filling of the indexes and precede the copy to m_rcSelStart, which
        // takes the frame as this call leaves it.
        view->UpdateSelectionState(TRUE);
        view->m_nMode = CKorvolibView::kModeItemsSelected;
        view->m_rcSelStart = view->m_rcSel;
        for (int i = 0; i < view->m_pItems->GetSize(); ++i)
            ItemOf(view, i)->SetResizable(TRUE);
        const std::string before = Rects(view);
        // Building the page may have set the flag, so it is cleared to let the check below show
        // that the command sets it.
        doc.SetModifiedFlag(FALSE);
        ASSERT_EQ(Update(view, c.command).enabled, TRUE);
        Command(view, c.command);
        EXPECT_EQ(Rects(view), c.after);
        // One record covers the whole selection, however many items moved. The row with the wide
        // item expects a record too, although its rectangles stay the same.
        EXPECT_EQ(view->m_undo.GetCount(), c.records);
        EXPECT_TRUE(doc.IsModified());
        Command(view, ID_EDIT_UNDO);
        EXPECT_EQ(Rects(view), before);
        // Closes this row's view before the next one opens. The page stays in doc, which does no
        // harm to the next row because OpenWith opens the page it has just added.
        FrameOf(view)->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// Overlapping items (a negative gap) distributed twice: the gap is the nearest whole number
// (half away from zero), and a second distribute leaves evenly spaced items where they are.
TEST_F(KorvolibViewArrangeTest, OverlappingItemsDistributedAgainStayWhereTheyAre)
{
    struct Case
    {
        const char* name;
        std::vector<Placed> items;
        UINT command;
        const char* after;
    };
    // The gap is the span less the sum of the widths, divided by the number of gaps. For four
    // items 40 wide over 0..72 it is (72 - 160) / 3 = -29.33, rounded to -29, so the left edges
    // become 0, 11, 22 and 33. The last item is placed by the gap too and its right edge moves
    // from 72 to 73; the second round then finds (73 - 160) / 3 = -29 exactly. Cutting -29.5 to
    // -29 instead of rounding to -30 would give 11 and 22 in the last row.
    const Case cases[] = {
        {"gap -30 across",
         {{{0, 0, 40, 5}}, {{10, 0, 50, 5}}, {{20, 0, 60, 5}}},
         ID_SPACE_ACROSS,
         "0,0,40,5 10,0,50,5 20,0,60,5"},
        {"gap -30 down",
         {{{0, 0, 5, 40}}, {{0, 10, 5, 50}}, {{0, 20, 5, 60}}},
         ID_SPACE_DOWN,
         "0,0,5,40 0,10,5,50 0,20,5,60"},
        {"gap -29.33 becomes -29",
         {{{0, 0, 40, 5}}, {{5, 0, 45, 5}}, {{20, 0, 60, 5}}, {{32, 0, 72, 5}}},
         ID_SPACE_ACROSS,
         "0,0,40,5 11,0,51,5 22,0,62,5 33,0,73,5"},
        {"gap -29.5 becomes -30",
         {{{0, 0, 40, 5}}, {{10, 0, 50, 5}}, {{21, 0, 61, 5}}},
         ID_SPACE_ACROSS,
         "0,0,40,5 10,0,50,5 20,0,60,5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvolibView* view = OpenWith(c.items);
        ASSERT_NE(view, nullptr);
        // Both rounds expect the same text: the first may move items, the second starts from the
        // moved ones and must not shift them further.
        for (int round = 1; round <= 2; ++round)
        {
            SCOPED_TRACE(round);
            view->m_selItems.RemoveAll();
            for (int i = 0; i < view->m_pItems->GetSize(); ++i)
                view->m_selItems.Add(static_cast<WORD>(i));
            view->UpdateSelectionState(TRUE);
            view->m_nMode = CKorvolibView::kModeItemsSelected;
            view->m_rcSelStart = view->m_rcSel;
            ASSERT_EQ(Update(view, c.command).enabled, TRUE);
            Command(view, c.command);
            EXPECT_EQ(Rects(view), c.after);
        }
        FrameOf(view)->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// A single item centred in the page: its frame follows it.
TEST_F(KorvolibViewArrangeTest, OneItemCentredInThePageKeepsItsFrame)
{
    CKorvolibView* view = OpenWith({{{10, 10, 110, 30}}});
    ASSERT_NE(view, nullptr);
    Select(view, {0});
    Command(view, ID_CENTRE_HORZ);
    EXPECT_EQ(RectText(*ItemOf(view, 0)->GetRect()), "260,10,360,30");
    // Select copied the item's rectangle into m_rcSel, so the command has to move that copy as
    // well: (620 - 100) / 2 = 260 for both.
    EXPECT_EQ(RectText(view->m_rcSel), "260,10,360,30");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
}

TEST_F(KorvolibViewArrangeTest, FixAndUnfixRecordThePreviousFlags)
{
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    // With one fixed item among three the selection is mixed, which is why both fixing and
    // unfixing are enabled below.
    ItemOf(view, 1)->SetFixed(TRUE);
    Select(view, {0, 1, 2});
    EXPECT_EQ(Update(view, ID_ITEMS_FIX).enabled, TRUE);
    EXPECT_EQ(Update(view, ID_ITEMS_UNFIX).enabled, TRUE);
    Command(view, ID_ITEMS_FIX);
    EXPECT_TRUE(view->m_bSelFixed);
    EXPECT_EQ(Update(view, ID_ITEMS_FIX).enabled, FALSE);
    EXPECT_EQ(Update(view, ID_ALIGN_LEFT).enabled, FALSE);
    Command(view, ID_ITEMS_UNFIX);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ItemOf(view, i)->IsFixed()) << i;
    Command(view, ID_EDIT_UNDO);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ItemOf(view, i)->IsFixed()) << i;
    // The second undo reaches the record of the fixing. It restores a flag for each item, so item
    // 1, fixed beforehand, stays fixed while 0 and 2 are released.
    Command(view, ID_EDIT_UNDO);
    EXPECT_FALSE(ItemOf(view, 0)->IsFixed());
    EXPECT_TRUE(ItemOf(view, 1)->IsFixed());
    EXPECT_FALSE(ItemOf(view, 2)->IsFixed());
}

// Who may use the commands: counts, fixed and resizable selections, rights, read-only projects
// and a run start under way.
TEST_F(KorvolibViewArrangeTest, TheEnableRules)
{
    struct Case
    {
        const char* name;
        std::vector<int> selection;
        // Called after the selection is made, so it can change items or state under an existing
        // selection; null means nothing to prepare.
        std::function<void(CKorvolibView*)> prepare;
        UINT command;
        BOOL enabled;
    };
    // Aligning needs two items, distributing three and centring one. The row that makes an item
    // not resizable calls UpdateSelectionState again, because the view keeps its own flags about
    // the selection. A read-only project blocks aligning but not ending the selection, which
    // changes no item.
    const Case cases[] = {
        {"align with one item", {0}, nullptr, ID_ALIGN_LEFT, FALSE},
        {"align with two", {0, 1}, nullptr, ID_ALIGN_TOP, TRUE},
        {"distribute with two", {0, 1}, nullptr, ID_SPACE_ACROSS, FALSE},
        {"distribute with three", {0, 1, 2}, nullptr, ID_SPACE_DOWN, TRUE},
        {"centre with one", {0}, nullptr, ID_CENTRE_VERT, TRUE},
        {"same size with one not resizable",
         {0, 1},
         [](CKorvolibView* v) {
             ItemOf(v, 1)->SetResizable(FALSE);
             v->UpdateSelectionState(TRUE);
         },
         ID_SAME_WIDTH,
         FALSE},
        {"same size", {0, 1}, nullptr, ID_SAME_SIZE, TRUE},
        {"align in a read-only project",
         {0, 1},
         [this](CKorvolibView*) { doc.changeAllowed = FALSE; },
         ID_ALIGN_LEFT,
         FALSE},
        {"end selection in a read-only project",
         {0, 1},
         [this](CKorvolibView*) { doc.changeAllowed = FALSE; },
         ID_END_SELECTION,
         TRUE},
        {"align below the right to edit pages",
         {0, 1},
         [](CKorvolibView*) { GetMainFrameState().m_accessLevel = 2; },
         ID_ALIGN_LEFT,
         FALSE},
        {"align while run start is under way",
         {0, 1},
         [](CKorvolibView*) { GetMainFrameState().m_runStarting = 1; },
         ID_ALIGN_LEFT,
         FALSE},
        {"select all with some selected", {0}, nullptr, ID_SELECT_ALL_ITEMS, TRUE},
        {"select all with every item selected", {0, 1, 2}, nullptr, ID_SELECT_ALL_ITEMS, FALSE},
        {"end selection without one", {}, nullptr, ID_END_SELECTION, FALSE},
    };
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All rows share one view and the global state, so whatever an earlier prepare changed is
        // put back before the next row.
        for (int i = 0; i < 3; ++i)
            ItemOf(view, i)->SetResizable(TRUE);
        doc.changeAllowed = TRUE;
        GetMainFrameState().m_accessLevel = 0;
        GetMainFrameState().m_runStarting = 0;
        view->m_selItems.RemoveAll();
        view->m_nMode = CKorvolibView::kModeIdle;
        // Select takes an initializer list, whose length is fixed in the source, so each selection
        // size has its own call. An empty selection keeps the idle mode set above.
        if (c.selection.size() == 1)
            Select(view, {c.selection[0]});
        else if (c.selection.size() == 2)
            Select(view, {c.selection[0], c.selection[1]});
        else if (c.selection.size() == 3)
            Select(view, {c.selection[0], c.selection[1], c.selection[2]});
        if (c.prepare)
            c.prepare(view);
        EXPECT_EQ(Update(view, c.command).enabled, c.enabled);
    }
    // The state is global and outlives the test, and EditorTest's own TearDown puts back just the
    // access level.
    GetMainFrameState().m_runStarting = 0;
}

// Asked for the menu entry that opens the align submenu, the update answers for that entry and
// every command of the submenu (separators left as they are).
TEST_F(KorvolibViewArrangeTest, TheAlignSubmenuIsEnabledAsAWhole)
{
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu align;
    ASSERT_TRUE(align.CreatePopupMenu());
    align.AppendMenu(MF_STRING, ID_ALIGN_LEFT, "Left");
    align.AppendMenu(MF_SEPARATOR);
    align.AppendMenu(MF_STRING, ID_ALIGN_RIGHT, "Right");
    // Detach hands the popup over to the bar, which destroys it with itself; otherwise the
    // destructor of align would destroy a menu the bar still uses.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(align.Detach()), "Align");
    CMenu* sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    for (BOOL selected : {FALSE, TRUE})
    {
        SCOPED_TRACE(selected);
        view->m_selItems.RemoveAll();
        view->m_nMode = CKorvolibView::kModeIdle;
        if (selected)
            Select(view, {0, 1});
        RecordingCmdUI ui(ID_ALIGN_LEFT);
        // These three members describe a popup entry the way the framework does: the bar, the
        // entry's position in it and the submenu it opens, while the id is that of the submenu's
        // first command.
        ui.m_pMenu = &bar;
        ui.m_nIndex = 0;
        ui.m_pSubMenu = sub;
        ui.DoUpdate(view, TRUE);
        const UINT grey = selected ? 0u : static_cast<UINT>(MF_GRAYED);
        EXPECT_EQ(bar.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, grey);
        EXPECT_EQ(sub->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, grey);
        // Position 2 is Right, as the separator takes position 1. Its own id was never asked for,
        // so its state shows that the answer reached the whole submenu.
        EXPECT_EQ(sub->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, grey);
        EXPECT_NE(sub->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    }
    bar.DestroyMenu();
}

// Select all: one line gives the line's selection, several items the group's; end selection
// empties it.
TEST_F(KorvolibViewArrangeTest, SelectAllAndEndSelection)
{
    CKorvolibView* line = OpenWith({{{10, 10, 110, 10}, true}});
    ASSERT_NE(line, nullptr);
    Command(line, ID_SELECT_ALL_ITEMS);
    EXPECT_EQ(line->m_nMode, CKorvolibView::kModeLineSelected);
    EXPECT_TRUE(line->m_bSelIsLine);
    EXPECT_EQ(SelectionText(line), "0");

    CKorvolibView* row = OpenRow(2);
    ASSERT_NE(row, nullptr);
    Command(row, ID_SELECT_ALL_ITEMS);
    EXPECT_EQ(row->m_nMode, CKorvolibView::kModeItemsSelected);
    EXPECT_EQ(SelectionText(row), "0 1");
    // The frame is the box around both items, 10..30 and 40..60 across.
    EXPECT_EQ(RectText(row->m_rcSel), "10,10,60,30");
    Command(row, ID_END_SELECTION);
    EXPECT_EQ(row->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_EQ(row->m_selItems.GetSize(), 0);
}

// An item selected from the item list: a fixed one starts a band at its centre.
TEST_F(KorvolibViewArrangeTest, SelectItemOfAFixedItemStartsABandAtItsCentre)
{
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    ItemOf(view, 2)->SetFixed(TRUE);
    // Set to a value other than 0, so that the check below shows SelectItem clearing it.
    frameLink.searchPagesWithHits = 4;
    view->SelectItem(1);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
    EXPECT_EQ(SelectionText(view), "1");
    EXPECT_EQ(frameLink.searchPagesWithHits, 0);
    view->SelectItem(2);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeRubberBand);
    // Item 2 covers 70, 10, 90, 30, so the band starts empty at its centre, 80, 20.
    EXPECT_EQ(RectText(view->m_rcTrack), "80,20,80,20");
    EXPECT_EQ(view->m_nGrabHandle, 5);
}

// A search hit is marked in its view (the mark of the previous view ends) and the mark ends
// with the mode that was before it.
TEST_F(KorvolibViewArrangeTest, TheSearchMarkComesAndGoes)
{
    CKorvolibView* first = OpenRow(3);
    ASSERT_NE(first, nullptr);
    COnePage* page = doc.Page(0);
    // Hits are kept in two parallel arrays, so an item and its object have to be added together.
    // An object of -1 stands for the item as a whole, and hit 0 therefore marks the rectangle of
    // item 1.
    page->m_hitItems.Add(1);
    page->m_hitObjects.Add(static_cast<DWORD>(-1));
    page->m_hitItems.Add(2);
    page->m_hitObjects.Add(0);
    first->MarkFoundObject(nullptr, 0);
    EXPECT_EQ(first->m_nMode, CKorvolibView::kModeSearchMark);
    EXPECT_EQ(RectText(first->m_rcMark), "40,10,60,30");
    EXPECT_EQ(frameLink.searchMarkView, first);

    CKorvolibView* second = OpenRow(3);
    ASSERT_NE(second, nullptr);
    COnePage* secondPage = doc.Page(1);
    secondPage->m_hitItems.Add(2);
    secondPage->m_hitObjects.Add(0);
    // The view passed first is the one that held the mark; it returns to idle, the mode it had
    // before. On the first call there was none, hence the null.
    second->MarkFoundObject(first, 0);
    EXPECT_EQ(first->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_EQ(second->m_nMode, CKorvolibView::kModeSearchMark);
    // The object's rectangle offset by its item's corner.
    EXPECT_EQ(RectText(second->m_rcMark), "70,10,90,30");
    second->UnmarkFoundObject(TRUE);
    EXPECT_EQ(second->m_nMode, CKorvolibView::kModeIdle);
}

// The background outside the page's items takes the page's colour.
TEST_F(KorvolibViewArrangeTest, TheBackgroundIsThePagesColour)
{
    COnePage* page = doc.AddPage("Coloured", RECT{0, 0, 100, 80});
    page->m_crBack = RGB(10, 120, 200);
    CKorvolibView* view = OpenLast();
    ASSERT_NE(view, nullptr);
    view->Invalidate(TRUE);
    Paint(view);
    // The page is 100 by 80 and has no items, so the point 300, 300 lies outside it and can show
    // the background alone.
    EXPECT_EQ(PixelAt(view, 300, 300), static_cast<COLORREF>(RGB(10, 120, 200)));
}
} // namespace page_view_test
