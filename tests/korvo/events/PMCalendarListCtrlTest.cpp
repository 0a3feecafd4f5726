// The schedule lists over a real tree: rows of the working copy (all, or one variable's), an
// edit that changes other cells of its row, the pop-up menu's day-name switch, and the edit
// row that follows the item list's column widths and sideways scrolling.
#include "korvo/events/detail/PMCalendarListCtrl.h"

#include "korvo/events/detail/PMCalendarColumn.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/MapWeekDayNameToIndex.h"

#include "tests/korvo/tools/MultiTabFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::MakeItem;

namespace
{
TEST(PMCalendarListCtrlTest, TheEditRowOffsetFollowsTheScrollBar)
{
    struct Case
    {
        int columns, window, position, minimum, limit, offset;
    } cases[] = {
        {300, 400, 0, 0, 0, 0},      {400, 400, 50, 0, 100, 0},    {600, 400, 0, 0, 100, 0},
        {600, 400, 50, 0, 100, 100}, {600, 400, 100, 0, 100, 200}, {600, 400, 7, 7, 7, 0},
        {601, 400, 1, 0, 3, 67},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPMCalendarListCtrl::EditRowOffset(c.columns, c.window, c.position, c.minimum, c.limit),
                  c.offset)
            << c.columns << " " << c.window << " " << c.position;
}

class PMCalendarListsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 1;
        m_variables.Add("TANK");
        m_variables.Add("FLOW");
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Name>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Comment>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginOffset>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_End>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginPeriod>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Enable>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Type>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Hardness>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Start>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_TimePeriod>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_NTimes>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Value>());
        CListCtrlColumnArray columns;
        for (auto& column : m_columns)
            columns.Add(column.get());

        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "Schedules", WS_POPUP | WS_VISIBLE, 50, 50, 520, 260,
                                     nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(LVS_REPORT | WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(5, 5, 505, 185),
                                  &m_owner, 3066));
        ASSERT_TRUE(m_edit.Create(LVS_REPORT | LVS_NOCOLUMNHEADER | WS_CHILD | WS_VISIBLE | WS_BORDER,
                                  CRect(5, 190, 505, 235), &m_owner, 3067));
        m_list.SetColumns(columns);
        m_edit.SetColumns(columns);
        m_list.SetEditRow(&m_edit);
        m_edit.SetItemList(&m_list);

        m_root.AddItem(MakeItem(
            m_root.Names(), {.variable = "TANK", .begin = "6:00:00", .values = "1/2/3", .repeatCount = 3}));
        m_root.AddItem(MakeItem(
            m_root.Names(), {.variable = "TANK", .begin = "6:00:00", .period = "0:30:00", .values = "7"}));
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "FLOW", .values = "12.5"}));
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "GONE", .values = "0"}));
        m_root.BindVariables(FALSE, FALSE, nullptr);
        m_edit.InsertItemRow(&m_new);
    }
    void TearDown() override
    {
        CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kTwoLetterNames);
        m_owner.DestroyWindow();
    }

    CString Cell(CListCtrl& list, int row, int column) { return list.GetItemText(row, column); }

    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_root;
    CPMCalendarItem m_new;
    std::vector<std::unique_ptr<CPMCalendarColumn>> m_columns;
    CWnd m_owner;
    CPMCalendarListCtrl m_list;
    CPMCalendarListCtrlEdit m_edit;
};

TEST_F(PMCalendarListsTest, RowsOfTheWholeCopyOrOfOneVariable)
{
    EXPECT_FALSE(m_list.IsEditRow());
    EXPECT_TRUE(m_edit.IsEditRow());
    EXPECT_TRUE(m_list.m_bEditCells);
    EXPECT_TRUE(m_edit.GetStyle() & LVS_OWNERDRAWFIXED);

    m_list.Refill(m_root, nullptr);
    ASSERT_EQ(m_list.CListCtrl::GetItemCount(), 4);
    EXPECT_EQ(Cell(m_list, 0, 0), "TANK");
    EXPECT_EQ(Cell(m_list, 0, 1), "comment of TANK");
    EXPECT_EQ(Cell(m_list, 0, 11), "1/2/3");
    EXPECT_EQ(Cell(m_list, 1, 11), "7");
    EXPECT_EQ(Cell(m_list, 2, 0), "FLOW");
    EXPECT_EQ(Cell(m_list, 3, 0), "GONE");

    struct Case
    {
        const char* filter;
        int rows;
    } cases[] = {{"TANK", 2}, {"FLOW", 1}, {"NONE", 0}, {"tank", 0}};
    for (const Case& c : cases)
    {
        m_list.Refill(m_root, c.filter);
        EXPECT_EQ(m_list.CListCtrl::GetItemCount(), c.rows) << c.filter;
    }

    // The menu's refill uses the source the dialog gave.
    CString filter("FLOW");
    m_list.SetSource(&m_root, &filter);
    m_list.SendMessage(WM_COMMAND, ID_PMCAL_REFRESH_LIST, 0);
    EXPECT_EQ(m_list.CListCtrl::GetItemCount(), 1);
    filter.Empty();
    m_list.SendMessage(WM_COMMAND, ID_PMCAL_REFRESH_LIST, 0);
    EXPECT_EQ(m_list.CListCtrl::GetItemCount(), 4);
}

TEST_F(PMCalendarListsTest, AnEditRefreshesTheWholeRow)
{
    m_list.Refill(m_root, nullptr);
    EXPECT_TRUE(m_list.SetCellText(0, 6, "Once", 0));
    EXPECT_FALSE(CPMCalendarListCtrl::s_bEditInProgress);
    EXPECT_EQ(Cell(m_list, 0, 6), "Once");
    EXPECT_EQ(Cell(m_list, 0, 11), "1");
    EXPECT_EQ(Cell(m_list, 0, 10), "");
    EXPECT_FALSE(m_list.SetCellText(2, 10, "3x", 0));
    EXPECT_EQ(Cell(m_list, 2, 10), "");
}

TEST_F(PMCalendarListsTest, TheDayNameCommandSwitchesBetweenTwoLettersAndFullNames)
{
    struct Case
    {
        int before, after;
    } cases[] = {{CMapWeekDayNameToIndex::kTwoLetterNames, CMapWeekDayNameToIndex::kFullNames},
                 {CMapWeekDayNameToIndex::kFullNames, CMapWeekDayNameToIndex::kTwoLetterNames},
                 {CMapWeekDayNameToIndex::kResourceNames, CMapWeekDayNameToIndex::kTwoLetterNames}};
    for (const Case& c : cases)
    {
        CMapWeekDayNameToIndex::SetNameSet(c.before);
        m_list.SendMessage(WM_COMMAND, ID_PMCAL_FULL_DAY_NAMES, 0);
        EXPECT_EQ(CMapWeekDayNameToIndex::GetNameSet(), c.after) << c.before;
    }
}

TEST_F(PMCalendarListsTest, TheEditRowFollowsWidthsAndScrolling)
{
    m_list.Refill(m_root, nullptr);
    // Column widths sum to 740 pixels in a list about 500 wide.
    m_edit.Align();
    EXPECT_EQ(m_edit.m_nOffset, 0); // the item list is at its left edge
    m_edit.MirrorWidth(9, 140);
    EXPECT_EQ(m_edit.GetColumnWidth(9), 140);
    // A width the item list's header reports reaches the edit row.
    m_list.SetColumnWidth(3, 77);
    EXPECT_EQ(m_edit.GetColumnWidth(3), 77);
    // The edit row's own width change does not travel back.
    m_edit.SetColumnWidth(4, 33);
    EXPECT_EQ(m_list.GetColumnWidth(4), 50);

    // Fully to the right: the edit row is shifted by S - W.
    m_list.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    int sum = 0;
    for (int i = 0; i < m_edit.GetColumnCount(); ++i)
        sum += m_edit.GetColumnWidth(i);
    CRect client;
    m_edit.GetClientRect(&client);
    ASSERT_GT(m_list.GetScrollLimit(SB_HORZ), 0);
    EXPECT_EQ(m_edit.m_nOffset, sum - client.Width());
    // Hit tests count the shift.
    EXPECT_EQ(m_edit.GetColumnAtX(0), m_list.CListCtrlSorted::GetColumnAtX(m_edit.m_nOffset));
    m_list.SendMessage(WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(m_edit.m_nOffset, 0);
    korvo::test::SavePicture(m_owner.m_hWnd, "schedule-lists.png");
    // The edit row draws its cells shifted by the offset.
    m_edit.m_nOffset = 100;
    m_edit.Invalidate();
    m_edit.UpdateWindow();
    korvo::test::SavePicture(m_owner.m_hWnd, "schedule-lists-shifted.png");
}
// The edit row's editors open where the shifted row shows the cell: an edit box and a combo
// box at the widths before the column less the shift; a cell left of the row's window shifts
// the row to it first.
TEST_F(PMCalendarListsTest, TheEditRowsEditorsOpenOverTheShiftedCell)
{
    const auto before = [this](int column) {
        int sum = 0;
        for (int i = 0; i < column; ++i)
            sum += m_edit.GetColumnWidth(i);
        return sum;
    };
    const auto placeOf = [this](UINT id) {
        CRect rect;
        CWnd* editor = m_edit.GetDlgItem(id);
        if (!editor)
            return CRect();
        editor->GetWindowRect(&rect);
        m_edit.ScreenToClient(&rect);
        return rect;
    };
    const struct
    {
        int column;
        UINT editorId;
        int inset;
        int offset;         // the shift before the edit
        int expectedOffset; // the shift while the editor is open
    } cases[] = {
        {9, kInPlaceEditId, 4, 100, 100},  // time period: an edit box
        {6, kInPlaceComboId, 1, 100, 100}, // type: a combo box
        {2, kInPlaceEditId, 4, 200, 100},  // begin offset, left of the window: shifted to its 100
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        m_edit.m_nOffset = c.offset;
        ASSERT_TRUE(m_edit.EditCell(0, m_columns[static_cast<std::size_t>(c.column)].get()));
        EXPECT_EQ(m_edit.m_nOffset, c.expectedOffset);
        const CRect place = placeOf(c.editorId);
        EXPECT_EQ(place.left, before(c.column) - m_edit.m_nOffset + c.inset);
        if (CWnd* editor = m_edit.GetDlgItem(c.editorId))
            editor->DestroyWindow();
        m_edit.SetFocus();
    }
}
} // namespace
