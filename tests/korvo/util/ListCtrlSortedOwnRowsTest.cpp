// The sortable list in own-row mode: the page built from a wished top row, the own scroll bar,
// every scroll code exchanging only the rows that change, keys and clicks with Shift, Ctrl and
// single selection, and a list of 100,000 items scrolled to its end and back.
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/KeyState.h"
#include "tests/korvo/util/ListFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace list_fixture;

namespace list_ctrl_sorted_own_rows_test
{
// The own-row flags each list in this test file is made with; the single-selection test adds
// LCS_SINGLESEL to them.
constexpr UINT kOwn = LCS_OWNERDRAW | LCS_OWNROWS;

// The item numbers the control holds, in order.
std::vector<int> Page(ListFixture& f)
{
    // In own-row mode the control holds no more than a page of rows, so the fixture's order is the
    // page itself and not the whole list.
    return f.Order();
}

// Both ends are included. A last below first gives an empty vector, which the empty list needs:
// its page is Range(0, -1).
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Sends WM_VSCROLL straight to the list, without a scroll bar handle, so the handler has finished
// when this returns.
void Scroll(ListFixture& f, UINT code, int position = 0)
{
    // The code sits in the low word. An SB_OWNROWPOS position goes into the upper 32 bits, which
    // needs a 64-bit WPARAM; for the other codes it is cut to the 16 bits of the high word. The
    // cast through DWORD keeps a negative position from spreading its sign.
    WPARAM wParam = code;
    if (code == SB_OWNROWPOS)
        wParam |= static_cast<WPARAM>(static_cast<DWORD>(position)) << 32;
    else
        wParam |= static_cast<WPARAM>(static_cast<WORD>(position)) << 16;
    f.list.SendMessage(WM_VSCROLL, wParam, 0);
}

// Rows whose texts change while painting is held are drawn again when it is let go, though
// the list's own scroll bar lies over their right ends; nothing else is, not even the other
// cells of those rows.
TEST(ListCtrlSortedOwnRowsTest, RowsChangedWhileRedrawIsOffAreDrawnAgainBesideTheScrollBar)
{
    ListFixture f(100, kOwn);
    ASSERT_TRUE(f.list.m_scrollBar.IsWindowVisible());
    ASSERT_GE(f.list.m_nRowsPerPage, 5);
    // Painting still due from building the list has to happen before the counters are cleared, or
    // it would be counted as the result of the text changes.
    f.Pump();
    f.list.drawnRows.clear();
    f.text.stylesAsked = 0;
    f.list.SendMessage(WM_SETREDRAW, FALSE, 0);
    // The changed cells are in column 2, while styles are counted for the text column, column 1. A
    // count that stays at zero therefore shows that the neighbouring cells were left alone.
    f.list.SetItemText(1, 2, "changed");
    f.Pump();
    f.list.SetItemText(3, 2, "changed too");
    f.Pump();
    f.list.SendMessage(WM_SETREDRAW, TRUE, 0);
    f.Pump();
    std::set<UINT> drawn(f.list.drawnRows.begin(), f.list.drawnRows.end());
    // Row 2 is expected too, although its text did not change: it lies between the two changed
    // rows.
    EXPECT_EQ(drawn, (std::set<UINT>{1, 2, 3}));
    EXPECT_EQ(f.text.stylesAsked, 0);
    // A whole picture draws the text column's cells.
    Picture(f.list.m_hWnd, "own-rows-whole.png");
    EXPECT_GE(f.text.stylesAsked, f.list.m_nRowsPerPage);
}

TEST(ListCtrlSortedOwnRowsTest, SetTopRowBuildsAFullPage)
{
    // Rows per page are read from a first list instead of being written down as a number. The
    // cases below use that number for lists of other lengths, so the fixture has to give each list
    // the same height.
    ListFixture probe(100, kOwn);
    const int perPage = probe.list.m_nRowsPerPage;
    // With five rows or more, a wished top of 95 in 100 items lies at or beyond the last possible
    // top, and the list of three fits on one page.
    ASSERT_GE(perPage, 5);
    struct Case
    {
        int count;
        int wished;
        int top;
        int last;
        bool barShown;
    };
    // The wished top is held between 0 and count - perPage. With 20 rows a page, 95 of 100 becomes
    // 80 and the page ends at 99; -3 becomes 0. Three items fit entirely, so the top is 0 whatever
    // was wished and the bar is hidden. The empty list has last row -1.
    const Case cases[] = {
        {100, 0, 0, perPage - 1, true},
        {100, 95, 100 - perPage, 99, true},
        {100, 40, 40, 40 + perPage - 1, true},
        {100, -3, 0, perPage - 1, true},
        {3, 2, 0, 2, false},
        {0, 0, 0, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " items, wished " + std::to_string(c.wished));
        ListFixture f(c.count, kOwn);
        f.list.SetTopRow(c.wished, 1);
        EXPECT_EQ(f.list.m_nTopRow, c.top);
        EXPECT_EQ(f.list.m_nLastRow, c.last);
        // Building a page puts the focus on its top row and forgets the anchor, -1 standing for
        // none. The Shift click after a rebuild further down depends on both.
        EXPECT_EQ(f.list.m_nFocusItem, c.top);
        EXPECT_EQ(f.list.m_nAnchorItem, -1);
        EXPECT_EQ(Page(f), Range(c.top, c.last));
        EXPECT_EQ(f.list.m_scrollBar.IsWindowVisible() != FALSE, c.barShown);
        EXPECT_EQ(f.list.m_scrollBar.GetScrollPos(), c.top);
    }
}

TEST(ListCtrlSortedOwnRowsTest, ScrollCodesExchangeOnlyTheRowsThatChange)
{
    ListFixture f(100, kOwn);
    const int page = f.list.m_nRowsPerPage;
    struct Case
    {
        const char* what;
        UINT code;
        int position;
        int top;
        int inserted;
    };
    // The cases share one list, so each starts from the top row the previous one left and their
    // order matters. The inserted count is the distance moved, at most one page: from 10 to 12 two
    // rows are new. Thumb to 10 needs a page of at least 10 rows, and the jump from 12 to 100 -
    // page inserts a full page only while a page has at most 44.
    const Case cases[] = {
        {"line up at the top", SB_LINEUP, 0, 0, 0},
        {"line down", SB_LINEDOWN, 0, 1, 1},
        {"line up", SB_LINEUP, 0, 0, 1},
        {"page down", SB_PAGEDOWN, 0, page, page},
        {"page up", SB_PAGEUP, 0, 0, page},
        {"thumb to 10", SB_THUMBTRACK, 10, 10, 10},
        {"thumb to the same top", SB_THUMBPOSITION, 10, 10, 0},
        {"own position 12", SB_OWNROWPOS, 12, 12, 2},
        {"own position beyond the end", SB_OWNROWPOS, 1000, 100 - page, page},
        {"line down at the end", SB_LINEDOWN, 0, 100 - page, 0},
        {"page down at the end", SB_PAGEDOWN, 0, 100 - page, 0},
        {"unknown code", 99, 0, 100 - page, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.list.insertedRows = 0;
        // For the thumb codes the bar itself is set first, since the message has room for just 16
        // bits of the position.
        if (c.code == SB_THUMBTRACK || c.code == SB_THUMBPOSITION)
            f.list.m_scrollBar.SetScrollPos(c.position);
        Scroll(f, c.code, c.position);
        EXPECT_EQ(f.list.m_nTopRow, c.top);
        EXPECT_EQ(f.list.insertedRows, c.inserted);
        EXPECT_EQ(Page(f), Range(c.top, c.top + page - 1));
        EXPECT_EQ(f.list.m_scrollBar.GetScrollPos(), c.top);
    }
}

TEST(ListCtrlSortedOwnRowsTest, SelectionSurvivesScrollingAndDeletingRowsTellsNothing)
{
    ListFixture f(100, kOwn);
    f.list.SetItemSelected(2, TRUE);
    f.list.SetItemSelected(70, TRUE); // off the page: only remembered
    EXPECT_EQ(f.list.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    // Ten lines down make item 10 the top row, so item 2 no longer has a row in the control.
    for (int i = 0; i < 10; ++i)
        Scroll(f, SB_LINEDOWN);
    EXPECT_EQ(f.list.ItemToRow(2), -1);
    EXPECT_TRUE(f.list.IsItemSelected(2)) << "scrolled out";
    // The log is cleared so that only the deletion can add to it. Removing rows from the control
    // must not look like a deselection: the parent gets no notification with code 1, and the
    // remembered selection stays.
    f.parent.entries.clear();
    f.list.DeleteAllItems();
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, 1), 0);
    // Building the page again has to give the new row of item 2 its selected state from the
    // remembered selection.
    f.list.SetTopRow(0, 1);
    EXPECT_EQ(f.list.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED)) << "back in";
    CDWordArray items;
    EXPECT_EQ(f.list.GetSelectedItems(items), 2);
    EXPECT_EQ(items[0], 2u);
    EXPECT_EQ(items[1], 70u);
    // Two items are selected, so there is no single one and the answer is -1.
    EXPECT_EQ(f.list.GetSingleSelectedItem(), -1);
    f.list.DeselectAll();
    EXPECT_TRUE(f.list.m_mapSelection.empty());
}

TEST(ListCtrlSortedOwnRowsTest, KeysMoveFocusAndSelection)
{
    ListFixture f(100, kOwn);
    f.list.SetFocus();
    const int page = f.list.m_nRowsPerPage;
    struct Step
    {
        const char* what;
        UINT key;
        UINT keys;
        int focus;
        int top;
        std::vector<int> selected;
    };
    // The steps run on one list, each from where the last one ended. With 10 rows a page, the
    // focus goes 0, 1, 2, 9, 18, 27, 28, 19 and the top row 0, 0, 0, 0, 9, 18, 19, 19. Page down
    // goes to the last row first and scrolls only from there, keeping the old last row as the new
    // top. The focus reaches 3 * page - 2, so a page may have at most 33 rows.
    const std::vector<Step> steps = {
        {"up on the first item", VK_UP, 0, 0, 0, {}},
        {"down", VK_DOWN, 0, 1, 0, {1}},
        {"shift down (anchor 1)", VK_DOWN, MK_SHIFT, 2, 0, {1, 2}},
        {"page down to the page's last row", VK_NEXT, 0, page - 1, 0, {page - 1}},
        {"page down again scrolls", VK_NEXT, 0, 2 * page - 2, page - 1, {2 * page - 2}},
        {"ctrl page down leaves it unselected",
         VK_NEXT,
         MK_CONTROL,
         3 * page - 3,
         2 * page - 2,
         {2 * page - 2}},
        {"ctrl down keeps the selection", VK_DOWN, MK_CONTROL, 3 * page - 2, 2 * page - 1, {2 * page - 2}},
        {"page up to the top row", VK_PRIOR, 0, 2 * page - 1, 2 * page - 1, {2 * page - 1}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(SimulateKey(f.list.m_hWnd, s.key, s.keys));
        ListFixture::Pump();
        EXPECT_EQ(f.list.m_nFocusItem, s.focus);
        EXPECT_EQ(f.list.m_nTopRow, s.top);
        CDWordArray items;
        f.list.GetSelectedItems(items);
        std::vector<int> selected;
        for (int i = 0; i < items.GetSize(); ++i)
            selected.push_back(static_cast<int>(items[i]));
        EXPECT_EQ(selected, s.selected);
        // A move marks the focus row (the page as built has no mark yet).
        if (&s != &steps.front())
        {
            // The control knows rows of the page and not items, so the item is turned into its row
            // before its state is asked.
            EXPECT_EQ(f.list.GetItemState(f.list.ItemToRow(s.focus), LVIS_FOCUSED),
                      static_cast<UINT>(LVIS_FOCUSED));
        }
    }
    // Down on the last item changes nothing.
    f.list.SetTopRow(99, 1);
    // The focus is set by hand because SetTopRow leaves it on the top row, 100 - page. The move
    // still answers TRUE at the end of the list.
    f.list.m_nFocusItem = 99;
    EXPECT_TRUE(f.list.MoveFocusLine(+1, FALSE, FALSE));
    EXPECT_EQ(f.list.m_nFocusItem, 99);
}

TEST(ListCtrlSortedOwnRowsTest, ClicksSelectAndShiftAfterRebuildAnchorsAtTheFocus)
{
    ListFixture f(100, kOwn);
    f.list.SetTopRow(20, 1);
    // Finds the item's row on the present page and clicks the middle of its height, at x = 30
    // inside the first column. The assertion leaves just this lambda when it fails, not the test.
    const auto clickRow = [&f](int item, UINT keys) {
        CRect r;
        f.list.GetItemRect(f.list.ItemToRow(item), &r, LVIR_BOUNDS);
        ASSERT_TRUE(SimulateClick(f.list.m_hWnd, CPoint(30, r.CenterPoint().y), keys));
        ListFixture::Pump();
    };
    // No anchor yet: Shift selects from the focus item (the top row) to the click.
    clickRow(23, MK_SHIFT);
    CDWordArray items;
    // Items 20 to 23, both ends included.
    EXPECT_EQ(f.list.GetSelectedItems(items), 4);
    EXPECT_EQ(items[0], 20u);
    clickRow(25, 0);
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 25);
    clickRow(27, MK_CONTROL);
    EXPECT_EQ(f.list.GetSelectedItems(items), 2);
    // A second Ctrl click takes 27 out again but leaves the focus there, so focus and selection
    // end on different items.
    clickRow(27, MK_CONTROL);
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 25);
    EXPECT_EQ(f.list.m_nFocusItem, 27);
}

TEST(ListCtrlSortedOwnRowsTest, SingleSelectionKeepsSeveralSelectedOnAClickAmongThem)
{
    ListFixture f(50, kOwn | LCS_SINGLESEL);
    // The call selects three items in spite of LCS_SINGLESEL; a click on one of them keeps all
    // three, while a click outside them leaves just the clicked one.
    f.list.SetItemsSelected(3, 5, TRUE);
    const auto clickRow = [&f](int item) {
        CRect r;
        f.list.GetItemRect(f.list.ItemToRow(item), &r, LVIR_BOUNDS);
        ASSERT_TRUE(SimulateClick(f.list.m_hWnd, CPoint(30, r.CenterPoint().y)));
        ListFixture::Pump();
    };
    clickRow(4);
    CDWordArray items;
    EXPECT_EQ(f.list.GetSelectedItems(items), 3);
    clickRow(8);
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 8);
}

TEST(ListCtrlSortedOwnRowsTest, HundredThousandItemsScrollToTheEndAndBack)
{
    ListFixture f(100000, kOwn);
    const int page = f.list.m_nRowsPerPage;
    f.list.SelectSingleItem(99999);
    ListFixture::Pump(); // the posted scroll
    EXPECT_EQ(f.list.m_nTopRow, 100000 - page);
    EXPECT_EQ(f.list.m_nLastRow, 99999);
    EXPECT_EQ(Page(f), Range(100000 - page, 99999));
    // The last item stands in the last row of the page, row page - 1, and carries both selection
    // and focus there.
    EXPECT_EQ(f.list.GetItemState(page - 1, LVIS_SELECTED | LVIS_FOCUSED),
              static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    // The thumb's full position, beyond 16 bits.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = 70000;
    f.list.m_scrollBar.SetScrollInfo(&info);
    // The message carries 70000 & 0xFFFF = 4464. Reaching 70000 shows that the list takes the
    // position from its scroll bar and not from the message.
    f.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF),
                       reinterpret_cast<LPARAM>(f.list.m_scrollBar.m_hWnd));
    EXPECT_EQ(f.list.m_nTopRow, 70000);
    f.list.PostScrollTo(0);
    ListFixture::Pump();
    EXPECT_EQ(Page(f), Range(0, page - 1));
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 99999);
    // The qualified call counts the rows the control holds, not the items of the list.
    EXPECT_LE(f.list.CListCtrl::GetItemCount(), page) << "never more than a page";
    CString text;
    // Scope 1 exports the selected items. Item 99999 has no row on the page at the top, so its
    // text cannot come from the control's rows.
    f.list.GetText(text, 1, "\n", ';');
    EXPECT_EQ(text, "99999;row 99999;99999\n");
    Picture(f.list.m_hWnd, "list-ownrows-top.png");
}

TEST(ListCtrlSortedOwnRowsTest, ColumnResizePostsRecalculation)
{
    ListFixture f(100, kOwn);
    NMHEADER info{};
    info.hdr.hwndFrom = f.list.m_header.m_hWnd;
    info.hdr.code = HDN_ENDTRACKA;
    f.list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    MSG msg{};
    // PM_NOREMOVE leaves the message in the queue, so the Pump that follows still delivers it.
    EXPECT_TRUE(::PeekMessage(&msg, f.list.m_hWnd, WM_LIST_RECALCROWS, WM_LIST_RECALCROWS, PM_NOREMOVE));
    ListFixture::Pump();
    // A smaller list holds fewer rows: the page is rebuilt from the same top.
    Scroll(f, SB_OWNROWPOS, 30);
    f.list.SetWindowPos(nullptr, 0, 0, 500, 150, SWP_NOMOVE | SWP_NOZORDER);
    // Sent and not posted, so the page has been rebuilt for the new height before the checks
    // below.
    f.list.SendMessage(WM_LIST_RECALCROWS, 1, 0);
    EXPECT_EQ(f.list.m_nTopRow, 30);
    EXPECT_EQ(f.list.m_nRowsPerPage, f.list.GetCountPerPage());
    EXPECT_EQ(Page(f), Range(30, 30 + f.list.m_nRowsPerPage - 1));
}
} // namespace list_ctrl_sorted_own_rows_test
