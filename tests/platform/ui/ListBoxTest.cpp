// List boxes: single and multiple selection by message, sorted insertion, item data, and the
// notifications that only LBS_NOTIFY lists send, for what the user does.
#include "platform/ui/ListBox.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace korvo::test;

namespace list_box_test
{
struct ListFixture
{
    CNotifyLog parent;
    CListBox list;

    explicit ListFixture(DWORD style)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(
            list.Create(style | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 10, 160, 150), &parent, 70));
        for (const char* text : {"north", "South", "east", "west"})
            list.AddString(text);
        list.SetFocus();
        parent.entries.clear();
    }
};

TEST(ListBoxTest, SingleSelectionListByMessages)
{
    ListFixture f(LBS_NOTIFY);
    EXPECT_EQ(f.list.GetCount(), 4);
    EXPECT_EQ(f.list.GetCurSel(), LB_ERR);
    EXPECT_EQ(f.list.SetCurSel(2), 2);
    EXPECT_EQ(f.list.GetCurSel(), 2);
    EXPECT_EQ(f.list.GetSel(2), 1);
    EXPECT_EQ(f.list.SetSel(1), LB_ERR); // a multiple-selection message
    EXPECT_EQ(f.list.SelectString(-1, "s"), 1);
    EXPECT_EQ(f.list.GetCurSel(), 1);
    EXPECT_EQ(f.list.FindStringExact(-1, "EAST"), 2);
    EXPECT_EQ(f.list.FindString(1, "n"), 0);
    CString text;
    f.list.GetText(3, text);
    EXPECT_EQ(text, "west");
    EXPECT_EQ(f.list.GetTextLen(9), LB_ERR);
    EXPECT_EQ(f.list.SetItemData(3, 77), LB_OKAY);
    EXPECT_EQ(f.list.GetItemData(3), 77u);
    EXPECT_EQ(f.list.DeleteString(0), 3);
    EXPECT_EQ(f.list.GetItemData(2), 77u);
    EXPECT_TRUE(f.parent.Codes(WM_COMMAND, 70).empty());
    // The user: arrows and a double click.
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.list.GetCurSel(), 1);
    auto* widget = static_cast<QListWidget*>(InnerOf(f.list.m_hWnd));
    DoubleClick(widget->viewport(), widget->visualItemRect(widget->item(2)).center());
    EXPECT_EQ(f.list.GetCurSel(), 2);
    const std::vector<UINT> codes = f.parent.Codes(WM_COMMAND, 70);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), LBN_SELCHANGE);
    EXPECT_EQ(codes.back(), LBN_DBLCLK);
}

TEST(ListBoxTest, MultipleSelectionAndSortedLists)
{
    ListFixture f(LBS_MULTIPLESEL | LBS_SORT);
    EXPECT_EQ(f.list.FindStringExact(-1, "east"), 0);
    EXPECT_EQ(f.list.FindStringExact(-1, "South"), 2);
    EXPECT_EQ(f.list.AddString("middle"), 1);
    EXPECT_EQ(f.list.SetSel(0), LB_OKAY);
    EXPECT_EQ(f.list.SetSel(3), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 2);
    int selected[4] = {};
    EXPECT_EQ(f.list.GetSelItems(4, selected), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 3);
    EXPECT_EQ(f.list.SetSel(-1, FALSE), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 0);
    EXPECT_EQ(f.list.SelItemRange(TRUE, 1, 2), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 2);
    // Without LBS_NOTIFY the user's clicks tell nothing.
    auto* widget = static_cast<QListWidget*>(InnerOf(f.list.m_hWnd));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                      widget->visualItemRect(widget->item(4)).center());
    EXPECT_EQ(f.list.GetSel(4), 1);
    EXPECT_TRUE(f.parent.Codes(WM_COMMAND, 70).empty());
}
} // namespace list_box_test
