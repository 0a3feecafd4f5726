// The list page: where AddItem puts a row, the neighbour of a deleted row, selecting by
// object, the column across the page's width, the rows' tool tips, and the clipboard keys
// (the selected row's record; a paste without one record beeps).
#include "korvo/tools/ListPage.h"

#include "tests/korvo/tools/MultiTabFixture.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace list_page_test
{
using korvo::test::CNamedTab;
using korvo::test::CNotifyRecorder;

// MessageBeep heard while the object lives.
class BeepRecorder
{
public:
    BeepRecorder() : m_previous(SetMessageBeepHook([this](UINT type) { beeps.push_back(type); })) {}
    ~BeepRecorder() { SetMessageBeepHook(m_previous); }
    BeepRecorder(const BeepRecorder&) = delete;
    BeepRecorder& operator=(const BeepRecorder&) = delete;
    std::vector<UINT> beeps;

private:
    MessageBeepHook m_previous;
};

class ListPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Make());
        ASSERT_TRUE(tab.CreatePages(&window, 10, 10, 410, 310, &window, 42, 7));
        tab.SetCurFocus(1);
        list = tab.GetListPage();
        list->SetFocus();
    }
    std::string Names() const
    {
        std::string names;
        for (int row = 0; row < list->GetItemCount(); ++row)
            names += CNamedTab::NodeOf(list->GetItemData(row))->name;
        return names;
    }

    CNotifyRecorder window;
    CNamedTab tab;
    CListPage* list = nullptr;
};

TEST_F(ListPageTest, RowsGoWhereTheFirstValueSaysOrAtTheEnd)
{
    const DWORD_PTR a = tab.Make("a");
    const DWORD_PTR b = tab.Make("b");
    const DWORD_PTR c = tab.Make("c");
    const DWORD_PTR d = tab.Make("d");
    const DWORD_PTR e = tab.Make("e");
    EXPECT_EQ(list->AddItem(0, a), a);
    EXPECT_EQ(list->AddItem(0, b), b);                                 // at the top
    EXPECT_EQ(list->AddItem(1, c), c);                                 // between
    EXPECT_EQ(list->AddItem(CTabChild::kNotAdded, d), d);              // -1 appends
    EXPECT_EQ(list->AddItem(reinterpret_cast<DWORD_PTR>(&tab), e), e); // an object appends
    EXPECT_EQ(Names(), "bcade");

    // Neighbours: the row above, for the first row the row below, none for the only one.
    EXPECT_EQ(list->DeleteItem(a), c);
    EXPECT_EQ(list->DeleteItem(b), c);
    EXPECT_EQ(list->DeleteItem(tab.Make("nowhere")), 0u);
    list->ForgetItem(e);
    EXPECT_EQ(Names(), "cd");
    EXPECT_EQ(list->DeleteItem(c), d);
    EXPECT_EQ(list->DeleteItem(d), 0u);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ListPageTest, SelectingByObjectTheColumnAndTheToolTips)
{
    const DWORD_PTR pump = tab.Make("pump");
    const DWORD_PTR valve = tab.Make("valve");
    tab.AddItem(0, pump);
    tab.AddItem(0, valve);
    list->SelectItem(pump, TRUE);
    EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    list->SelectItem(tab.Make("none"), FALSE);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
    // Nobody is told of the program's selection.
    EXPECT_TRUE(window.commands.empty());

    // The column follows the page's width.
    tab.MoveWindow(10, 10, 300, 200);
    CRect client;
    list->GetClientRect(&client);
    EXPECT_EQ(list->GetColumnWidth(0), client.Width());

    // A row is a tool: its label rectangle, its index, a copy of its text.
    CRect label;
    list->GetItemRect(1, &label, LVIR_LABEL);
    TOOLINFO info{};
    EXPECT_EQ(list->OnToolHitTest(label.CenterPoint(), &info), 1);
    EXPECT_EQ(CRect(info.rect), label);
    EXPECT_EQ(info.uId, 1u);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "list pump");
    std::free(info.lpszText);
    TOOLINFO none{};
    EXPECT_EQ(list->OnToolHitTest(CPoint(5, client.bottom - 2), &none), -1);
    EXPECT_EQ(none.lpszText, nullptr);
}

TEST_F(ListPageTest, TheClipboardKeysHandTheSelectedRowToTheControl)
{
    BeepRecorder beeps;
    // Nothing selected: a paste has no record and beeps.
    ASSERT_TRUE(SimulateKey(list->m_hWnd, 'V', MK_CONTROL));
    ASSERT_TRUE(SimulateKey(list->m_hWnd, VK_INSERT, MK_SHIFT));
    EXPECT_TRUE(tab.calls.empty());
    EXPECT_EQ(beeps.beeps, (std::vector<UINT>{MB_ICONASTERISK, MB_ICONASTERISK}));

    for (const char* name : {"a", "b", "c"})
        tab.AddItem(0, tab.Make(name));
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(SimulateKey(list->m_hWnd, VK_DELETE));
    ASSERT_EQ(tab.calls.size(), 1u);
    EXPECT_EQ(tab.calls[0].action, "delete");
    EXPECT_EQ(tab.calls[0].flag, 1);
    ASSERT_EQ(tab.calls[0].records.size(), 1u);
    EXPECT_EQ(tab.calls[0].records[0].first, CItemRecord::kListRow);
    EXPECT_EQ(tab.calls[0].records[0].second, 1u);
    ASSERT_TRUE(SimulateKey(list->m_hWnd, 'V', MK_CONTROL));
    ASSERT_EQ(tab.calls.size(), 2u);
    EXPECT_EQ(tab.calls[1].action, "paste");
    EXPECT_EQ(beeps.beeps.size(), 2u);
}
} // namespace list_page_test
