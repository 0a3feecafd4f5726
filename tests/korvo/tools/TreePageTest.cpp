// The tree page: multi-selection by Ctrl-click, Shift-click and Shift+Up/Down beside the
// tree's caret (with the marks and the anchor), which keys keep the marks, range selection,
// and the records of the clipboard keys handed to the control.
#include "korvo/tools/TreePage.h"

#include "tests/korvo/tools/MultiTabFixture.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace tree_page_test
{
using korvo::test::CentreOf;
using korvo::test::CNamedTab;
using korvo::test::CNotifyRecorder;

class TreePageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Make());
        ASSERT_TRUE(tab.CreatePages(&window, 10, 10, 410, 310, &window, 42, 7));
        tree = tab.GetTreePage();
        tree->SetMultiSelect(TRUE);
        plant = tab.Make("Plant");
        tab.AddItem(0, plant);
        for (const char* name : {"A", "B", "C", "D", "E"})
        {
            const DWORD_PTR object = tab.Make(name);
            tab.AddItem(plant, object);
            items[name] = tree->FindItem(object);
        }
        items["Plant"] = tree->FindItem(plant);
        tree->Expand(items["Plant"], TVE_EXPAND);
        tree->SetFocus();
    }

    void Click(const char* name, UINT keys = 0)
    {
        ASSERT_TRUE(SimulateClick(tree->m_hWnd, CentreOf(*tree, items[name]), keys));
    }
    void Key(UINT vk, UINT keys = 0) { ASSERT_TRUE(SimulateKey(tree->m_hWnd, vk, keys)); }

    // The names of the items with the selected state, in display order.
    std::string Selected() const
    {
        std::string names;
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextVisibleItem(item))
        {
            if (tree->GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED)
                names += tree->GetItemText(item).Str();
        }
        return names;
    }
    std::string Caret() const
    {
        const HTREEITEM caret = tree->GetSelectedItem();
        return caret ? tree->GetItemText(caret).Str() : "";
    }

    CNotifyRecorder window;
    CNamedTab tab;
    CTreePage* tree = nullptr;
    DWORD_PTR plant = 0;
    std::map<std::string, HTREEITEM> items;
};

TEST_F(TreePageTest, CtrlClickTogglesAndTheOldCaretKeepsItsState)
{
    Click("A");
    EXPECT_EQ(Selected(), "A");
    Click("C", MK_CONTROL);
    EXPECT_EQ(Caret(), "C");
    EXPECT_EQ(Selected(), "AC");
    Click("D", MK_CONTROL);
    EXPECT_EQ(Selected(), "ACD");
    // Ctrl-click on a selected item that is not the caret deselects it; the caret keeps its state.
    Click("C", MK_CONTROL);
    EXPECT_EQ(Caret(), "C");
    EXPECT_EQ(Selected(), "AD");
    // Ctrl-click on the selected caret deselects it though it stays the caret.
    Click("D", MK_CONTROL);
    EXPECT_EQ(Caret(), "D");
    EXPECT_EQ(Selected(), "A");
    Click("D", MK_CONTROL);
    EXPECT_EQ(Selected(), "AD");
    Click("D", MK_CONTROL);
    EXPECT_EQ(Caret(), "D");
    EXPECT_EQ(Selected(), "A");
    EXPECT_EQ(tree->GetAnchor(), nullptr);
    // A plain click clears the marks.
    Click("B");
    EXPECT_EQ(Selected(), "B");
    EXPECT_EQ(tree->GetMarkCount(), 0);
}

TEST_F(TreePageTest, ShiftClickSelectsARangeFromTheAnchor)
{
    Click("B");
    Click("D", MK_SHIFT);
    EXPECT_EQ(Caret(), "D");
    EXPECT_EQ(Selected(), "BCD");
    EXPECT_EQ(tree->GetAnchor(), items["B"]);
    // Back towards the anchor: what lies beyond the new end loses the state.
    Click("A", MK_SHIFT);
    EXPECT_EQ(Selected(), "AB");
    // Below the last item: from the anchor to the last visible item.
    CRect last;
    tree->GetItemRect(items["E"], &last, FALSE);
    ASSERT_TRUE(SimulateClick(tree->m_hWnd, POINT{last.left + 5, last.bottom + 8}, MK_SHIFT));
    EXPECT_EQ(Selected(), "BCDE");
    // Ends that are not visible change nothing.
    tree->Expand(items["Plant"], TVE_COLLAPSE);
    EXPECT_FALSE(tree->SelectRange(items["A"], items["B"]));
    tree->Expand(items["Plant"], TVE_EXPAND);
    EXPECT_EQ(Selected(), "BCDE");
}

TEST_F(TreePageTest, ShiftArrowsGrowAndShrinkTheRange)
{
    Click("B");
    Key(VK_DOWN, MK_SHIFT);
    Key(VK_DOWN, MK_SHIFT);
    EXPECT_EQ(Caret(), "D");
    EXPECT_EQ(Selected(), "BCD");
    Key(VK_UP, MK_SHIFT);
    EXPECT_EQ(Caret(), "C");
    EXPECT_EQ(Selected(), "BC");
    EXPECT_EQ(tree->GetAnchor(), items["B"]);
    // Shift and Ctrl alone keep the marks; an arrow without Shift clears them.
    Key(VK_SHIFT, MK_SHIFT);
    Key(VK_CONTROL, MK_CONTROL);
    EXPECT_EQ(Selected(), "BC");
    Key(VK_DOWN);
    EXPECT_EQ(Caret(), "D");
    EXPECT_EQ(Selected(), "D");
    EXPECT_EQ(tree->GetAnchor(), nullptr);
    // With no item beyond the caret the key is dropped.
    tree->SelectItem(tab.GetCurrentObject(), FALSE);
    Click("Plant");
    Key(VK_UP, MK_SHIFT);
    EXPECT_EQ(Caret(), "Plant");
    EXPECT_EQ(Selected(), "Plant");
}

TEST_F(TreePageTest, TheClipboardKeysHandTheCaretToTheControl)
{
    // Five marked items: the record is the caret alone.
    Click("A");
    Click("E", MK_SHIFT);
    EXPECT_EQ(Selected(), "ABCDE");
    tab.calls.clear();
    Key('C', MK_CONTROL);
    ASSERT_EQ(tab.calls.size(), 1u);
    EXPECT_EQ(tab.calls[0].action, "copy");
    ASSERT_EQ(tab.calls[0].records.size(), 1u);
    EXPECT_EQ(tab.calls[0].records[0].first, CItemRecord::kTreeItem);
    EXPECT_EQ(tab.calls[0].records[0].second, reinterpret_cast<DWORD_PTR>(items["E"]));
    // A key of 0x20 or above (here C) clears the marks, the caret's state among them.
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Caret(), "E");

    struct Case
    {
        UINT vk;
        UINT keys;
        const char* action; // empty: nothing
        int flag;
    };
    const Case cases[] = {
        {VK_INSERT, MK_SHIFT, "paste", 0},
        {VK_INSERT, MK_CONTROL, "copy", 0},
        {VK_INSERT, MK_SHIFT | MK_CONTROL, "paste", 0},
        {VK_INSERT, 0, "", 0},
        {VK_DELETE, MK_SHIFT, "cut", 0},
        {VK_DELETE, 0, "delete", 1},
        {VK_DELETE, MK_CONTROL, "delete", 1},
        {'C', MK_CONTROL, "copy", 0},
        {'V', MK_CONTROL, "paste", 0},
        {'X', MK_CONTROL, "cut", 0},
        {'X', 0, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vk << " " << c.keys);
        tab.calls.clear();
        Key(c.vk, c.keys);
        if (!*c.action)
        {
            EXPECT_TRUE(tab.calls.empty());
            continue;
        }
        ASSERT_EQ(tab.calls.size(), 1u);
        EXPECT_EQ(tab.calls[0].action, c.action);
        EXPECT_EQ(tab.calls[0].flag, c.flag);
        ASSERT_EQ(tab.calls[0].records.size(), 1u);
        EXPECT_EQ(tab.calls[0].records[0].second, reinterpret_cast<DWORD_PTR>(tree->GetSelectedItem()));
    }

    // Without a caret the tree still hands one record, of no item.
    tree->Select(nullptr, TVGN_CARET);
    tab.calls.clear();
    Key('V', MK_CONTROL);
    ASSERT_EQ(tab.calls.size(), 1u);
    EXPECT_EQ(tab.calls[0].records[0].second, 0u);
}
} // namespace tree_page_test
