// The sortable list: its columns, header-click sorting with each column's own alternation and
// the arrow, selection and focus with the parent's notifications, keys, rows and the redraw
// lock, hit tests, text export and the owner drawing of rows (highlight modes, cell styles).
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "tests/korvo/util/ListFixture.h"
#include "tests/support/PngPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace list_fixture;
using Pixels = korvo::test::PngPicture;

namespace list_ctrl_sorted_test
{
// The item numbers 0 to count - 1, the order a freshly filled list has.
std::vector<int> Ascending(int count)
{
    std::vector<int> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(ListCtrlSortedTest, SetColumnsMakesOneIndexForEveryColumnAndKeepsTheLaterIdInTheMap)
{
    ListFixture f(5);
    EXPECT_EQ(f.list.GetColumnCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Each column object learns its own place from SetColumns, and ColumnAt finds the object
        // back from that place; a place outside the columns gives null.
        EXPECT_EQ(f.columns[i]->m_nPosition, i);
        EXPECT_EQ(f.list.ColumnAt(i), f.columns[i]);
    }
    EXPECT_EQ(f.list.GetItemText(2, 1), "row 0002");
    EXPECT_EQ(f.list.GetItemText(2, 2), "2");
    EXPECT_TRUE(f.list.GetStyle() & LVS_SHOWSELALWAYS);
    EXPECT_EQ(f.list.m_header.GetItemCount(), 3);
    EXPECT_EQ(f.list.ColumnAt(3), nullptr);
    EXPECT_EQ(f.list.ColumnAt(-1), nullptr);

    // Two columns with id 1: both shown, the later one answers for the id; setting columns
    // again removes the rows.
    NumberColumn again(1, false);
    CListCtrlColumnArray doubled;
    doubled.Add(&f.number);
    doubled.Add(&again);
    f.list.SetColumns(doubled);
    EXPECT_EQ(f.list.GetColumnCount(), 2);
    EXPECT_EQ(f.list.m_header.GetItemCount(), 2);
    // Columns are kept by place and also by id. The map has one entry for an id, so the later
    // column replaces the earlier one there, while both keep their place in the header.
    EXPECT_EQ(f.list.m_mapColumns.at(1), &again);
    EXPECT_EQ(f.list.CListCtrl::GetItemCount(), 0);
    // Puts the places back to -1, the mark of a column that belongs to no list.
    CListCtrlSorted::ResetColumnPositions(doubled);
    EXPECT_EQ(f.number.m_nPosition, -1);
    EXPECT_EQ(again.m_nPosition, -1);
}

TEST(ListCtrlSortedTest, HeaderClicksSortWithEachColumnsOwnAlternation)
{
    ListFixture f(6);
    // Texts in reverse of the numbers, so the two keys give opposite orders.
    for (Row& row : f.rows)
        row.text = std::string(1, static_cast<char>('z' - row.number));
    struct Case
    {
        int column;
        int direction; // 0: nothing sorted
        std::vector<int> order;
    };
    const std::vector<int> up = Ascending(6);
    const std::vector<int> down(up.rbegin(), up.rend());
    // The clicks build on each other. Column 0 goes up, down, up; column 1 then starts with up and
    // not with the turn column 0 had reached. The click on column 2 leaves direction and order
    // alone, and column 0 goes on with down. The last click sorts the texts downward, which is the
    // upward order of the numbers.
    const Case cases[] = {
        {0, 1, up},    // first click: ascending
        {0, -1, down}, // second: descending
        {0, 1, up},    // third: ascending again
        {1, 1, down},  // the text column starts its own alternation (texts run backwards)
        {2, 1, down},  // not sortable: nothing changes
        {0, -1, down}, // back to the numbers: continues where it was
        {1, -1, up},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("column " + std::to_string(c.column));
        CRect item;
        f.list.m_header.GetItemRect(c.column, &item);
        CRect header;
        f.list.m_header.GetWindowRect(&header);
        // The header's rectangle is brought into the list's client coordinates, because the click
        // is aimed at the list window. The item's rectangle is relative to the header, so the
        // header's top is added to its height.
        f.list.ScreenToClient(&header);
        ASSERT_TRUE(
            SimulateClick(f.list.m_hWnd, CPoint(item.CenterPoint().x, header.top + item.Height() / 2)));
        ListFixture::Pump();
        EXPECT_EQ(f.list.m_nSortDirection, c.direction);
        EXPECT_EQ(f.Order(), c.order);
    }
    EXPECT_EQ(f.list.m_mapSortDirection.size(), 2u) << "the unsortable column left no direction";
    EXPECT_EQ(f.list.m_mapSortDirection.count(3), 0u);
}

TEST(ListCtrlSortedTest, BaseComparisonLeavesRowsAsTheyWere)
{
    ListFixture f(5);
    class CPlainList : public CListCtrlSorted
    {};
    // The base compares every pair as equal: the order stays.
    f.list.SortByColumn(1);
    EXPECT_EQ(f.Order(), Ascending(5)) << "fixture compares the text column; all texts ascend already";
    CListCtrlSorted& base = f.list;
    // The qualified name goes past the fixture's own comparison to the one of the base class,
    // which answers 0, equal, even for different items.
    EXPECT_EQ(base.CListCtrlSorted::CompareItemData(1, 2, 1), 0);
}

TEST(ListCtrlSortedTest, SortArrowPointsUpAndDown)
{
    ListFixture f(4);
    // The call returns the column that had the arrow before, -1 if there was none. TRUE gives the
    // up arrow, FALSE the down arrow.
    EXPECT_EQ(f.list.m_header.SetSortColumn(1, TRUE), -1);
    HDITEM item{};
    item.mask = HDI_FORMAT;
    ASSERT_TRUE(f.list.m_header.GetItem(1, &item));
    EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);
    CRect rect;
    f.list.m_header.GetItemRect(1, &rect);
    CRect header;
    f.list.m_header.GetWindowRect(&header);
    f.list.ScreenToClient(&header);
    // The picture has its own origin, so the header goes from screen to client to picture
    // coordinates. The column's rectangle is moved sideways only; its heights stay relative to the
    // header, and header.top is added where they are used.
    header.OffsetRect(ClientOrigin(f.list.m_hWnd));
    rect.OffsetRect(header.left, 0);
    // The arrow is measured in quarters of the header's height. At a height of 20, q is 5: the up
    // arrow's bottom edge is 14 pixels below the header's top, and the two points tested lie 10
    // and 16 pixels left of the column's right edge.
    const int q = rect.Height() / 4;
    const COLORREF light = ::GetSysColor(COLOR_3DHILIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_3DSHADOW);
    // A COLORREF has red in its lowest byte, while a picture's pixel has blue there, so the bytes
    // are put in the picture's order before comparing.
    const auto rgb = [](COLORREF c) {
        return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    {
        const Pixels up(Picture(f.list.m_hWnd, "list-arrow-up.png"));
        // Bottom edge of the up arrow, highlight; its left flank, shadow.
        const int y = header.top + rect.bottom - q - 1;
        EXPECT_EQ(up.Pixel(rect.right - 2 * q, y), rgb(light));
        EXPECT_EQ(up.Pixel(rect.right - 3 * q - 1, y), rgb(shadow));
    }
    EXPECT_EQ(f.list.m_header.SetSortColumn(1, FALSE), 1);
    {
        const Pixels down(Picture(f.list.m_hWnd, "list-arrow-down.png"));
        // Top edge of the down arrow is shadow, from r-3q-1 to r-q-1 at y = q.
        EXPECT_EQ(down.Pixel(rect.right - 2 * q, header.top + q), rgb(shadow));
    }
    // Moving the arrow to another column: the old one keeps owner drawing without the arrow.
    EXPECT_EQ(f.list.m_header.SetSortColumn(0, TRUE), 1);
    ASSERT_TRUE(f.list.m_header.GetItem(1, &item));
    EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);
}

TEST(ListCtrlSortedTest, SelectionNotifiesOncePerChangedRowAndOnlyOnChange)
{
    ListFixture f(6);
    struct Step
    {
        const char* what;
        std::function<void(CListCtrlSorted&)> act;
        int notifies; // WM_NOTIFY 1 (each followed by WM_COMMAND 1)
        int single;
    };
    // The steps share one list, and each row whose state changes counts once. Single 3 comes after
    // 2 and 4: two rows go off and one on, three notifications. Single 5 after 3 makes two.
    // Selecting a selected row, or clearing an empty selection, makes none.
    const Step steps[] = {
        {"select 2", [](CListCtrlSorted& l) { l.SetItemSelected(2, TRUE); }, 1, 2},
        {"select 2 again", [](CListCtrlSorted& l) { l.SetItemSelected(2, TRUE); }, 0, 2},
        {"select 4 as well", [](CListCtrlSorted& l) { l.SetItemSelected(4, TRUE); }, 1, -1},
        {"single 3", [](CListCtrlSorted& l) { l.SelectSingleItem(3); }, 3, 3},
        {"single 5 after 3", [](CListCtrlSorted& l) { l.SelectSingleItem(5); }, 2, 5},
        {"deselect all", [](CListCtrlSorted& l) { l.DeselectAll(); }, 1, -1},
        {"single none", [](CListCtrlSorted& l) { l.SelectSingleItem(-1); }, 0, -1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // Cleared before each step, so the counts belong to that step alone.
        f.parent.entries.clear();
        s.act(f.list);
        EXPECT_EQ(f.parent.Count(WM_NOTIFY, 1), s.notifies);
        EXPECT_EQ(f.parent.Count(WM_COMMAND, 1), s.notifies);
        // The answer is -1 both when nothing is selected and when several rows are.
        EXPECT_EQ(f.list.GetSingleSelectedItem(), s.single);
    }
    f.list.SelectSingleItem(4);
    EXPECT_EQ(f.list.GetFocusedItem(), 4);
    f.list.SetItemSelected(1, TRUE);
    CDWordArray selected;
    EXPECT_EQ(f.list.GetSelectedItems(selected), 2);
    EXPECT_EQ(selected[0], 1u);
    EXPECT_EQ(selected[1], 4u);
    // The notification order: WM_NOTIFY, then WM_COMMAND.
    f.parent.entries.clear();
    f.list.SetItemSelected(0, TRUE);
    std::vector<UINT> order;
    // Other messages may be in the log as well, so only those with code 1 are compared.
    for (const auto& e : f.parent.entries)
        if (e.code == 1)
            order.push_back(e.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_NOTIFY, WM_COMMAND}));
}

TEST(ListCtrlSortedTest, VisibleRangeAndHitTests)
{
    {
        ListFixture empty(0);
        // Start values that are not a valid answer show that both are written. The range 0 to -1
        // makes a loop from first to last run not even once.
        int first = 7;
        int last = 7;
        empty.list.GetVisibleRange(&first, &last);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, -1);
    }
    ListFixture f(60);
    int first = 0;
    int last = 0;
    f.list.GetVisibleRange(&first, &last);
    const int perPage = f.list.GetCountPerPage();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, perPage - 1);
    CRect partly;
    // Row perPage is the first one after the full rows. The visible range ends before it, but the
    // hit test below must still find it.
    ASSERT_TRUE(f.list.GetItemRect(perPage, &partly, LVIR_BOUNDS));
    CRect client;
    f.list.GetClientRect(&client);
    ASSERT_LT(partly.top, client.bottom) << "the fixture's height leaves a partly visible row";
    struct Case
    {
        const char* what;
        CPoint point;
        int item;
        int column;
    };
    CRect row3;
    f.list.GetItemRect(3, &row3, LVIR_BOUNDS);
    // The columns are 80, 120 and 80 wide, so x = 210 is in the third and x = 300 is past the last
    // one, which ends at 280. Beside the columns there is no item, even at the height of a row.
    const Case cases[] = {
        {"first column of row 3", CPoint(10, row3.CenterPoint().y), 3, 0},
        {"third column of row 3", CPoint(80 + 120 + 10, row3.CenterPoint().y), 3, 2},
        {"right of the columns", CPoint(80 + 120 + 80 + 20, row3.CenterPoint().y), -1, 0},
        {"partly visible last row", CPoint(90, std::min<int>(partly.top + 2, client.bottom - 1)), perPage, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start value 9 is no column, so a miss has to set the column to 0 for the check to
        // pass.
        int column = 9;
        EXPECT_EQ(f.list.HitTestCell(c.point, &column), c.item);
        EXPECT_EQ(column, c.column);
    }
    ListFixture few(3);
    CRect below;
    few.list.GetItemRect(2, &below, LVIR_BOUNDS);
    int column = 9;
    EXPECT_EQ(few.list.HitTestCell(CPoint(10, below.bottom + 20), &column), -1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(few.list.HitTestItem(CPoint(10, below.bottom + 20)), -1);
    EXPECT_EQ(few.list.GetColumnAtX(81), 1);
    EXPECT_EQ(few.list.GetColumnAtX(1000), -1);
    RECT extent{};
    EXPECT_TRUE(few.list.GetColumnExtent(2, &extent));
    // 80 + 120 = 200 is the left edge of the third column, and its own 80 bring the right edge to
    // 280.
    EXPECT_EQ(extent.left, 200);
    EXPECT_EQ(extent.right, 280);
    EXPECT_FALSE(few.list.GetColumnExtent(3, &extent));
    EXPECT_FALSE(few.list.GetColumnExtent(-1, &extent));
}

TEST(ListCtrlSortedTest, TextExportScopes)
{
    ListFixture f(4);
    f.list.SetItemSelected(3, TRUE);
    f.list.SetItemSelected(1, TRUE);
    struct Case
    {
        int scope;
        const char* text;
    };
    // Scope 0 takes all rows, 1 the selected ones in list order although 3 was selected before 1,
    // and 2 the visible ones, here all four. Each row ends with the line end, the last one too.
    const Case cases[] = {
        {0, "0\trow 0000\t0\r\n1\trow 0001\t1\r\n2\trow 0002\t2\r\n3\trow 0003\t3\r\n"},
        {1, "1\trow 0001\t1\r\n3\trow 0003\t3\r\n"},
        {2, "0\trow 0000\t0\r\n1\trow 0001\t1\r\n2\trow 0002\t2\r\n3\trow 0003\t3\r\n"},
        {3, ""},
    };
    for (const Case& c : cases)
    {
        // Old text in the string shows that it is replaced and not added to; for scope 3, which
        // has no rows, it must come back empty.
        CString text = "old";
        f.list.GetText(text, c.scope, "\r\n", '\t');
        EXPECT_EQ(text, c.text) << "scope " << c.scope;
    }
}

TEST(ListCtrlSortedTest, KeysReachTheirHooks)
{
    ListFixture f(4, LCS_OWNERDRAW);
    f.list.SetFocus();
    f.list.SelectSingleItem(2);
    ASSERT_TRUE(SimulateKey(f.list.m_hWnd, VK_SPACE));
    ASSERT_TRUE(SimulateKey(f.list.m_hWnd, VK_INSERT));
    ASSERT_TRUE(SimulateKey(f.list.m_hWnd, VK_DELETE));
    ListFixture::Pump();
    // The space key hands over the item with the focus, 2; for Insert and Delete just the number
    // of calls is checked.
    EXPECT_EQ(f.list.spaceKeys, std::vector<int>{2});
    EXPECT_EQ(f.list.insertKeys, 1);
    EXPECT_EQ(f.list.deleteKeys, 1);
}

TEST(ListCtrlSortedTest, RowsInsertRefreshDeleteAndTheLockRedrawsOnce)
{
    ListFixture f(3);
    // Building the fixture may have switched redrawing already, so the counters start again here.
    f.list.redrawOff = f.list.redrawOn = 0;
    {
        // The lock counts in the list's own field. The outer one switches redrawing off and, at
        // the end of the block, on again; the locks inside it only raise and lower the count, so
        // each switch happens once.
        CRedrawLock outer(&f.list, &f.list.m_nRedrawLock);
        f.list.filling = true;
        // Items 0 to 2 go in after the existing rows, -1 standing for the end, so the list then
        // holds them twice.
        f.list.InsertRows(0, 2, -1); // nested locks inside
        f.list.filling = false;
        CRedrawLock inner(&f.list, &f.list.m_nRedrawLock);
        // Two and not more: the locks taken inside InsertRows have been let go by now.
        EXPECT_EQ(f.list.m_nRedrawLock, 2);
    }
    EXPECT_EQ(f.list.redrawOff, 1);
    EXPECT_EQ(f.list.redrawOn, 1);
    EXPECT_EQ(f.Order(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    f.rows[1].text = "changed";
    f.list.RefreshRow(1);
    EXPECT_EQ(f.list.GetItemText(1, 1), "changed");
    // Both ends are included, so the three rows added above go and the first three stay.
    f.list.DeleteItems(3, 5);
    EXPECT_EQ(f.Order(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(f.list.DeleteItem(0));
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2}));
    // Without columns nothing is inserted.
    CListCtrlColumnArray none;
    f.list.SetColumns(none);
    f.list.filling = true;
    EXPECT_EQ(f.list.InsertRow(0, 0), -1);
}

TEST(ListCtrlSortedTest, HeaderEndTrackTellsTheParent)
{
    ListFixture f(3);
    NMHEADER info{};
    info.hdr.hwndFrom = f.list.m_header.m_hWnd;
    // A notification made by hand, with no real dragging. The wide end of tracking and the narrow
    // double click on a divider both reach the parent under one code, HDN_ENDTRACKA, hence the
    // count of two.
    info.hdr.code = HDN_ENDTRACKW;
    info.iItem = 1;
    f.list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    info.hdr.code = HDN_DIVIDERDBLCLICKA;
    f.list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, static_cast<int>(HDN_ENDTRACKA)), 2);
    // A command code has 16 bits, and -307 cut to 16 bits is 65536 - 307 = 65229, or 0xFECD.
    EXPECT_EQ(f.parent.Count(WM_COMMAND, 0xFECD), 2);
    EXPECT_EQ(static_cast<int>(HDN_ENDTRACKA), -307);
}

// Rows drawn by the list: the three highlight modes and the cell styles.
TEST(ListCtrlSortedTest, OwnerDrawnRowsShowHighlightModesAndCellStyles)
{
    struct Case
    {
        int mode;
        const char* picture;
        bool lastColumnHighlighted;
        bool beyondColumnsHighlighted;
    };
    // The highlight covers the first column alone, the columns up to the last, or the whole width
    // of the row. One point in the third column and one to the right of it tell the three modes
    // apart.
    const Case cases[] = {
        {HIGHLIGHT_LABEL, "list-highlight-label.png", false, false},
        {HIGHLIGHT_ALLCOLUMNS, "list-highlight-allcolumns.png", true, false},
        {HIGHLIGHT_ROW, "list-highlight-row.png", true, true},
    };
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t hl =
        (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picture);
        ListFixture f(6);
        CFont bold;
        bold.CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        f.text.boldFont = &bold;
        f.rows[3].colour = RGB(200, 0, 0);
        f.rows[4].bold = true;
        f.rows[4].colour = RGB(0, 128, 0);
        f.list.filling = true;
        // The rows were inserted with their old data, so they are refreshed after the change of
        // colour and font.
        f.list.RefreshRow(3);
        f.list.RefreshRow(4);
        f.list.filling = false;
        f.list.m_nHighlight = c.mode;
        f.list.SetFocus();
        f.list.SelectSingleItem(1);
        f.list.Invalidate();
        const Pixels picture(Picture(f.list.m_hWnd, c.picture));
        CRect row;
        f.list.GetItemRect(1, &row, LVIR_BOUNDS);
        row.OffsetRect(ClientOrigin(f.list.m_hWnd));
        // Close to the top edge of the row, where the point is more likely to meet background than
        // text.
        const int y = row.top + 2;
        EXPECT_EQ(picture.Pixel(row.left + 3, y), hl) << "first column";
        // x = 240 is the middle of the third column, 200 to 280; x = 320 is past the last column.
        EXPECT_EQ(picture.Pixel(80 + 120 + 40, y) == hl, c.lastColumnHighlighted);
        EXPECT_EQ(picture.Pixel(80 + 120 + 80 + 40, y) == hl, c.beyondColumnsHighlighted);
        // A coloured cell has pixels of its colour.
        CRect coloured;
        f.list.GetItemRect(3, &coloured, LVIR_BOUNDS);
        bool red = false;
        // Searches the text column of row 3 and stops at the first pixel of exactly RGB(200, 0,
        // 0), written 0xC80000 in the picture's byte order. One is enough, since the edges of
        // letters may be blended with the background.
        for (int x = 80; x < 200 && !red; ++x)
            for (int yy = coloured.top; yy < coloured.bottom && !red; ++yy)
                red = picture.Pixel(x, yy) == 0xC80000u;
        EXPECT_TRUE(red);
    }
}
} // namespace list_ctrl_sorted_test
