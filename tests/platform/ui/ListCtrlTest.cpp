// The list control in report view: columns, items and subitems, states with LVN_ITEMCHANGED
// for the program's and the user's changes, walking, finding and sorting, notifications of
// clicks, keys, column clicks and deletions, label editing that the parent may refuse, texts
// the parent gives when asked, and tool tips per row.
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScrollBar.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>
#include <map>

using namespace korvo::test;

namespace list_ctrl_test
{
// A logging parent with a report list of two columns and four rows. Row i holds the data 10 * (i +
// 1) and the value i * 3, so row 2 is "tank" with data 30 and value "6". The parent is declared
// first so that it outlives the list.
struct ListFixture
{
    CNotifyLog parent;
    CListCtrl list;
    std::vector<NMLISTVIEW> changes;

    explicit ListFixture(DWORD style = 0)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(list.Create(style | LVS_REPORT | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                                CRect(5, 5, 395, 295), &parent, 80));
        // The structure is copied because the pointer is good only during the notification. The
        // vector is not emptied after the rows are filled in; tests that count from the start rely
        // on the filling to report no item change.
        parent.seeNotify = [this](NMHDR* header) {
            if (header->code == LVN_ITEMCHANGED)
                changes.push_back(*reinterpret_cast<NMLISTVIEW*>(header));
        };
        // The columns come before the items, since a text for a subitem without a column is
        // refused.
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
        const char* names[] = {"pump", "valve", "tank", "motor"};
        for (int i = 0; i < 4; ++i)
        {
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, names[i], 0, 0, 0, 10 * (i + 1));
            list.SetItemText(i, 1, std::to_string(i * 3).c_str());
        }
        // Drops what the setup caused, so that a test sees only the notifications of its own
        // steps.
        parent.entries.clear();
    }

    // The cast is unchecked and holds as long as the inner widget of a report list is a
    // QTreeWidget.
    QTreeWidget* Widget() const { return static_cast<QTreeWidget*>(InnerOf(list.m_hWnd)); }

    // The rows of the list are the top-level items of the tree, under the same index. The click
    // goes to the viewport because visualItemRect gives its coordinates, so the row has to be
    // scrolled into view.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeWidget* tree = Widget();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers,
                          tree->visualItemRect(tree->topLevelItem(row)).center());
    }
};

TEST(ListCtrlTest, ColumnsItemsAndSubitems)
{
    ListFixture f;
    EXPECT_EQ(f.list.GetItemCount(), 4);
    EXPECT_EQ(f.list.GetColumnWidth(0), 150);
    EXPECT_EQ(f.list.GetColumnWidth(1), 80);
    EXPECT_EQ(f.list.GetItemText(1, 0), "valve");
    EXPECT_EQ(f.list.GetItemText(2, 1), "6");
    EXPECT_EQ(f.list.GetItemData(3), 40u);
    EXPECT_EQ(f.Widget()->topLevelItem(0)->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(f.Widget()->headerItem()->text(1), "Value");
    LVCOLUMN column{};
    char heading[16] = {};
    // The mask names the fields that GetColumn is to fill. The text is written to the caller's
    // buffer, whose size goes in cchTextMax.
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.pszText = heading;
    column.cchTextMax = sizeof heading;
    ASSERT_TRUE(f.list.GetColumn(1, &column));
    EXPECT_STREQ(heading, "Value");
    EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(column.cx, 80);
    // A column in between moves the texts after it along.
    EXPECT_EQ(f.list.InsertColumn(1, "Unit", LVCFMT_CENTER, 40), 1);
    // The value "6" of "tank" moves from column 1 to column 2 and the new column starts empty;
    // deleting that column brings text and width back to index 1.
    EXPECT_EQ(f.list.GetItemText(2, 2), "6");
    EXPECT_EQ(f.list.GetItemText(2, 1), "");
    EXPECT_TRUE(f.list.DeleteColumn(1));
    EXPECT_EQ(f.list.GetItemText(2, 1), "6");
    EXPECT_EQ(f.list.GetColumnWidth(1), 80);
    // Beyond the end an item is appended; a subitem beyond the columns is refused.
    EXPECT_EQ(f.list.InsertItem(99, "heater"), 4);
    // Row 4 exists, as "heater" was just appended there, so the refusal is due to column 5 alone.
    EXPECT_FALSE(f.list.SetItemText(4, 5, "x"));
    // The width now follows the contents: the short names need less than the 150 pixels set
    // before, while the lower bound catches a column that collapsed.
    f.list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    EXPECT_LT(f.list.GetColumnWidth(0), 150);
    EXPECT_GT(f.list.GetColumnWidth(0), 20);
    RECT row{};
    ASSERT_TRUE(f.list.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(f.list.HitTest(CPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2)), 1);
    // The list is 290 pixels high, so y = 280 is still inside it but below the five rows, and no
    // row is hit.
    EXPECT_EQ(f.list.HitTest(CPoint(5, 280)), -1);
}

TEST(ListCtrlTest, StatesChangeByProgramAndUserAndAreToldOnce)
{
    ListFixture f(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    // The second argument gives the new bits and the third says which bits to change. Both bits
    // change in one call, so one notification reports them together.
    f.list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0].iItem, 1);
    EXPECT_EQ(f.changes[0].uOldState, 0u);
    EXPECT_EQ(f.changes[0].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(f.changes[0].uChanged, LVIF_STATE);
    // The notification carries the data of the item, 20 for row 1, not only its index.
    EXPECT_EQ(f.changes[0].lParam, 20);
    EXPECT_EQ(f.list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_FOCUSED), 1);
    EXPECT_EQ(f.list.GetSelectedCount(), 1u);
    f.changes.clear();
    // The user clicks another row: the old one loses its states before the new one gains them.
    f.ClickRow(3);
    // Stops on a wrong count because both entries are indexed below.
    ASSERT_EQ(f.changes.size(), 2u);
    EXPECT_EQ(f.changes[0].iItem, 1);
    EXPECT_EQ(f.changes[0].uNewState, 0u);
    EXPECT_EQ(f.changes[1].iItem, 3);
    EXPECT_EQ(f.changes[1].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, NM_CLICK), 1);
    // Arrow keys move it; LVN_KEYDOWN comes first.
    f.changes.clear();
    // Up starts from row 3, which the click made the focused one, and so selects row 2.
    PressKey(Qt::Key_Up);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, LVN_KEYDOWN), 1);
    // Other state bits are kept beside the selection.
    f.list.SetItemState(0, LVIS_CUT, LVIS_CUT);
    // Row 2 is the selected one at this point. Row 0 is asked for both bits and returns only
    // LVIS_CUT, so marking a row as cut does not select it.
    EXPECT_EQ(f.list.GetItemState(0, LVIS_CUT | LVIS_SELECTED), LVIS_CUT);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_CUT), 0);
    // Selecting another row by program keeps one selection too, and tells the old row's loss.
    f.changes.clear();
    f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetSelectedCount(), 1u);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(f.list.GetItemState(2, LVIS_SELECTED), 0u);
    // The changes are searched instead of indexed, so the test fixes neither their number nor
    // their order, only that row 2 was reported going from selected to not selected.
    bool toldLoss = false;
    for (const NMLISTVIEW& change : f.changes)
        toldLoss = toldLoss || (change.iItem == 2 && (change.uOldState & LVIS_SELECTED) &&
                                !(change.uNewState & LVIS_SELECTED));
    EXPECT_TRUE(toldLoss);
    // All items at once, with index -1.
    f.list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetSelectedCount(), 0u);
}

// A positive result places a after b, so larger data come first: 10 against 40 gives 1 and the 40
// goes ahead. The third parameter is the value given to SortItems, checked at each comparison.
int CALLBACK_ByDataDescending(LPARAM a, LPARAM b, LPARAM sort)
{
    EXPECT_EQ(sort, 7);
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST(ListCtrlTest, SortingFindingAndDeleting)
{
    ListFixture f;
    f.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    f.changes.clear();
    // The data 10, 20, 30, 40 end up as 40, 30, 20, 10, which turns the order of the names round.
    ASSERT_TRUE(f.list.SortItems(CALLBACK_ByDataDescending, 7));
    std::vector<std::string> order;
    for (int i = 0; i < f.list.GetItemCount(); ++i)
        order.push_back(f.list.GetItemText(i, 0).Str());
    EXPECT_EQ(order, (std::vector<std::string>{"motor", "tank", "valve", "pump"}));
    // The selection went along with its item, and sorting told nothing.
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_TRUE(f.changes.empty());

    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = 10;
    // The data 10 belong to "pump", which is the last row after sorting.
    EXPECT_EQ(f.list.FindItem(&find), 3);
    find.flags = LVFI_STRING;
    find.psz = "TANK";
    // A plain string search compares the whole text without regard to case, so "TANK" finds
    // "tank".
    EXPECT_EQ(f.list.FindItem(&find), 1);
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = "m";
    EXPECT_EQ(f.list.FindItem(&find), 0);
    // The search begins after the given row. "motor" in row 0 is the only name starting with "m",
    // so starting from 0 finds nothing until LVFI_WRAP lets the search come round to row 0 again.
    EXPECT_EQ(f.list.FindItem(&find, 0), -1);
    find.flags |= LVFI_WRAP;
    EXPECT_EQ(f.list.FindItem(&find, 0), 0);

    f.parent.entries.clear();
    EXPECT_TRUE(f.list.DeleteItem(0));
    EXPECT_FALSE(f.list.DeleteItem(9));
    // One notification for two calls: the failed deletion of row 9 tells the parent nothing.
    EXPECT_EQ(f.parent.Codes(WM_NOTIFY, 80), std::vector<UINT>{LVN_DELETEITEM});
    f.parent.entries.clear();
    // The parent that answers TRUE to LVN_DELETEALLITEMS is told of no single item.
    f.parent.answer = [](NMHDR* header) { return header->code == LVN_DELETEALLITEMS ? 1 : 0; };
    EXPECT_TRUE(f.list.DeleteAllItems());
    EXPECT_EQ(f.list.GetItemCount(), 0);
    // Three rows were left, yet the parent hears only the one question about all of them.
    EXPECT_EQ(f.parent.Codes(WM_NOTIFY, 80), std::vector<UINT>{LVN_DELETEALLITEMS});
}

TEST(ListCtrlTest, ColumnClicksAndDoubleClicksAreTold)
{
    ListFixture f;
    std::vector<int> columns;
    std::vector<int> activated;
    // Replaces the observer set by the fixture, so its list of changes is not filled in this test.
    f.parent.seeNotify = [&](NMHDR* header) {
        if (header->code == LVN_COLUMNCLICK)
            columns.push_back(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        if (header->code == NM_DBLCLK)
            activated.push_back(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
    };
    QHeaderView* header = f.Widget()->header();
    // The point lies 10 pixels inside the second section, away from the divider, where a press
    // would start resizing the column instead of clicking it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(columns, std::vector<int>{1});
    QTreeWidget* tree = f.Widget();
    DoubleClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(2)).center());
    EXPECT_EQ(activated, std::vector<int>{2});
}

TEST(ListCtrlTest, LabelEditingAsksTheParentBeforeAndAfter)
{
    ListFixture f(LVS_EDITLABELS);
    // The two answers have opposite senses: a nonzero answer to LVN_BEGINLABELEDIT forbids the
    // edit, while a nonzero answer to LVN_ENDLABELEDIT accepts the text.
    struct Case
    {
        bool refuseBegin;
        bool acceptEnd;
        const char* typed;
        const char* result;
    };
    // All cases edit row 0 of the same list, so their order matters: the accepted one must come
    // last because it changes "pump" to "pumps" for good.
    const Case cases[] = {
        {true, true, "x", "pump"},
        {false, false, "pumps", "pump"},
        {false, true, "pumps", "pumps"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CString ended;
        bool endSeen = false;
        // Set anew in each round because it refers to that round's case and local variables.
        f.parent.answer = [&](NMHDR* header) -> LRESULT {
            // The cast comes before the code is known, so info may be used only in the label edit
            // branches, where the header really belongs to such a structure.
            auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
            if (header->code == LVN_BEGINLABELEDIT)
                return c.refuseBegin ? 1 : 0;
            if (header->code == LVN_ENDLABELEDIT)
            {
                endSeen = true;
                ended = info->item.pszText ? info->item.pszText : "(cancelled)";
                return c.acceptEnd ? 1 : 0;
            }
            return 0;
        };
        f.list.EditLabel(0);
        // The editor is looked for without running the message loop first, so EditLabel has to
        // open it before returning.
        auto* editor = f.Widget()->findChild<QLineEdit*>();
        if (c.refuseBegin)
        {
            EXPECT_EQ(editor, nullptr);
        }
        else
        {
            ASSERT_NE(editor, nullptr);
            // The old text is selected so that typing replaces it; otherwise the result could mix
            // both.
            editor->selectAll();
            QTest::keyClicks(editor, c.typed);
            QTest::keyClick(editor, Qt::Key_Return);
            AfxPumpWaitingMessages();
            EXPECT_TRUE(endSeen);
            EXPECT_EQ(ended, c.typed);
        }
        // A refused text still reaches the parent, as the check above shows, but the item keeps
        // its old label.
        EXPECT_EQ(f.list.GetItemText(0, 0), c.result);
    }
}
// Ascending order: a negative difference puts a first. The difference is narrowed to int, which is
// enough for the data 10 to 30 used here.
int CALLBACK_ByData(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(a - b);
}

TEST(ListCtrlTest, CallbackTextsAreAskedForWhenReadAndSortingKeepsTheSelection)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_SINGLESEL | WS_VISIBLE, CRect(5, 5, 300, 200), &parent, 81));
    list.InsertColumn(0, "Values", LVCFMT_LEFT, 100);
    // Keyed by item data and not by row, so that a text is still found after sorting has moved its
    // item.
    std::map<LPARAM, std::string> names{{30, "thirty"}, {10, "ten"}, {20, "twenty"}};
    int asks = 0;
    parent.answer = [&](NMHDR* header) -> LRESULT {
        if (header->code == LVN_GETDISPINFO)
        {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
            ++asks;
            // The text is written into the buffer that the notification brings along, cut to
            // cchTextMax, so no pointer into the map leaves this function.
            std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax), "%s",
                          names[info->item.lParam].c_str());
        }
        return 0;
    };
    // Each item goes to the end, so the rows hold 30, 10 and 20. LPSTR_TEXTCALLBACK in place of a
    // text makes the list ask the parent for it.
    for (LPARAM key : {30, 10, 20})
        list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), LPSTR_TEXTCALLBACK, 0, 0, 0, key);
    // Inserting asks for nothing; the first read below causes exactly one question.
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(list.GetItemText(0, 0), "thirty");
    EXPECT_EQ(asks, 1);
    // Changing the map alone must change what the list returns, so a text once given may not be
    // kept by the list.
    names[30] = "changed";
    EXPECT_EQ(list.GetItemText(0, 0), "changed");

    // Row 2 holds the data 20. After the ascending sort that item is row 1, and both selection and
    // focus must be found there.
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(list.SortItems(CALLBACK_ByData, 0));
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 20u);
    EXPECT_EQ(list.GetItemText(1, 0), "twenty");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
    EXPECT_EQ(list.GetSelectedCount(), 1u);

    // Gaining the focus makes no row the focused one.
    CListCtrl fresh;
    ASSERT_TRUE(fresh.Create(LVS_REPORT | WS_VISIBLE, CRect(5, 205, 300, 290), &parent, 83));
    fresh.InsertColumn(0, "Values", LVCFMT_LEFT, 100);
    fresh.InsertItem(0, "row");
    fresh.SetFocus();
    EXPECT_EQ(fresh.GetNextItem(-1, LVNI_FOCUSED), -1);
}

// A list whose rows are its tools: the row's label rectangle and a copy of its text.
class CTipList : public CListCtrl
{
public:
    // Returns the row as the tool's number, or -1 where there is no row, in which case info is
    // left untouched. Otherwise it fills in the window, the number, the rectangle and the text.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const override
    {
        // This method is const and HitTest is called on a non-const object, hence the cast.
        const int row = const_cast<CTipList*>(this)->HitTest(point);
        if (row < 0)
            return -1;
        CRect rect;
        GetItemRect(row, &rect, LVIR_LABEL);
        info->hwnd = m_hWnd;
        info->uId = static_cast<UINT_PTR>(row);
        info->rect = rect;
        const CString text = GetItemText(row, 0);
        // One byte more than the length for the closing zero, which the copy below includes. The
        // block is not released here; it passes to the caller together with info.
        info->lpszText = static_cast<LPSTR>(std::malloc(static_cast<std::size_t>(text.GetLength()) + 1));
        std::memcpy(info->lpszText, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
        return row;
    }
};

TEST(ListCtrlTest, ToolTipsShowTheRowUnderThePointer)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CTipList list;
    ASSERT_TRUE(
        list.Create(LVS_REPORT | LVS_NOCOLUMNHEADER | WS_VISIBLE, CRect(5, 5, 300, 200), &parent, 82));
    list.InsertColumn(0, "Values", LVCFMT_LEFT, 100);
    list.InsertItem(0, "pump");
    list.InsertItem(1, "valve with a long name");
    auto* tree = static_cast<QTreeWidget*>(InnerOf(list.m_hWnd));
    // Sends the tool tip event straight to the viewport, so the test need not wait for the pointer
    // to rest there.
    const auto hover = [tree](QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
    };
    // Without tool tips switched on the list shows none of its own.
    hover(tree->visualItemRect(tree->topLevelItem(1)).center());
    EXPECT_FALSE(QToolTip::isVisible());
    list.EnableToolTips(TRUE);
    // Three pixels above the lower edge lies below both rows, so OnToolHitTest returns -1 and no
    // tip may appear, even with tips switched on.
    hover(QPoint(10, tree->viewport()->height() - 3));
    EXPECT_FALSE(QToolTip::isVisible());
    hover(tree->visualItemRect(tree->topLevelItem(1)).center());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "valve with a long name");
    // The tip of row 1 is still showing, so this also checks that moving to another row replaces
    // the text.
    hover(tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(QToolTip::text().toStdString(), "pump");
    // The tip belongs to the application, not to the list, and would otherwise stay for the tests
    // that follow.
    QToolTip::hideText();
}

// A list that hears of scrolling as its subclass would.
class CScrollHeardList : public CListCtrl
{
public:
    std::vector<WPARAM> heard;

protected:
    // Notes the message before passing it on. Every message still goes to the base class, so the
    // list behaves as it would without this override.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL)
            heard.push_back(wParam);
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
};

// The widget's own sideways bar stands for the window's: its state comes through
// GetScrollInfo, and the user's moves (not the program's) reach the list as WM_HSCROLL with the
// position already taken.
TEST(ListCtrlTest, SidewaysScrollingIsReportedAsTheWindowsOwnBar)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CScrollHeardList list;
    ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(5, 5, 305, 205), &parent, 83));
    // Five columns of 200 pixels need 1000 in a list 300 wide, which gives the bar a range to move
    // in.
    for (int i = 0; i < 5; ++i)
        list.InsertColumn(i, "Column", LVCFMT_LEFT, 200);
    list.InsertItem(0, "pump");
    auto* tree = static_cast<QTreeWidget*>(InnerOf(list.m_hWnd));
    QScrollBar* bar = tree->horizontalScrollBar();
    // The range of the bar is brought up to date by the layout, which may still be waiting in the
    // event queue.
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);

    SCROLLINFO info{};
    ASSERT_TRUE(list.GetScrollInfo(SB_HORZ, &info, SIF_ALL));
    EXPECT_EQ(info.nPos, 0);
    EXPECT_EQ(info.nMin, bar->minimum());
    EXPECT_EQ(static_cast<int>(info.nPage), bar->pageStep());
    // The limit is compared instead of nMax: in SCROLLINFO the maximum covers the page as well, so
    // the furthest position is nMax - nPage + 1, while Qt's maximum is that position itself.
    EXPECT_EQ(list.GetScrollLimit(SB_HORZ), bar->maximum());

    // The program scrolls: the position follows, nothing is told.
    list.Scroll(CSize(120, 0));
    ASSERT_TRUE(list.GetScrollInfo(SB_HORZ, &info, SIF_POS));
    // The move is counted in pixels, not in columns: 120 lies within the first column.
    EXPECT_EQ(info.nPos, 120);
    EXPECT_TRUE(list.heard.empty());

    // The user pages right and drags to the end.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // triggerAction moves the bar the way a user's action does, so exactly one message must
    // arrive, unlike for the scroll by program above.
    ASSERT_EQ(list.heard.size(), 1u);
    EXPECT_EQ(LOWORD(list.heard[0]), SB_PAGERIGHT);
    // The low word of wParam holds the kind of move and the high word the position. The bar
    // already stands there when the message comes, so a handler may read either.
    EXPECT_EQ(static_cast<int>(HIWORD(list.heard[0])), bar->value());
    ASSERT_TRUE(list.GetScrollInfo(SB_HORZ, &info, SIF_POS));
    EXPECT_EQ(info.nPos, bar->value());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(list.heard.size(), 2u);
    EXPECT_EQ(LOWORD(list.heard[1]), SB_RIGHT);
    EXPECT_EQ(static_cast<int>(HIWORD(list.heard[1])), list.GetScrollLimit(SB_HORZ));
}
} // namespace list_ctrl_test
