// The tree control: inserting first, last, sorted and after a sibling; walking the tree;
// children added when an item first opens; selection the parent may refuse; deleting with
// TVN_DELETEITEM; sorting by text and by the program's comparison; item data and states.
#include "platform/ui/TreeCtrl.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

using namespace korvo::test;

namespace tree_ctrl_test
{
struct TreeFixture
{
    CNotifyLog parent;
    CTreeCtrl tree;

    explicit TreeFixture(DWORD style = TVS_HASBUTTONS | TVS_LINESATROOT)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(
            tree.Create(style | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(5, 5, 395, 295), &parent, 90));
    }

    std::vector<std::string> Children(HTREEITEM item) const
    {
        std::vector<std::string> names;
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            names.push_back(tree.GetItemText(child).Str());
        return names;
    }
};

TEST(TreeCtrlTest, ItemsGoWhereTheyAreAskedToAndTheTreeCanBeWalked)
{
    TreeFixture f;
    const HTREEITEM stations = f.tree.InsertItem("Stations");
    const HTREEITEM north = f.tree.InsertItem("North", stations);
    const HTREEITEM south = f.tree.InsertItem("South", stations);
    f.tree.InsertItem("Central", stations, TVI_FIRST);
    f.tree.InsertItem("East", stations, north);
    f.tree.InsertItem("Middle", stations, TVI_SORT);
    // Sorted insertion goes before the first item that sorts after it.
    EXPECT_EQ(f.Children(stations),
              (std::vector<std::string>{"Central", "Middle", "North", "East", "South"}));
    EXPECT_EQ(f.tree.GetRootItem(), stations);
    EXPECT_EQ(f.tree.GetParentItem(south), stations);
    EXPECT_EQ(f.tree.GetPrevSiblingItem(south), f.tree.GetNextSiblingItem(north));
    EXPECT_EQ(f.tree.GetNextSiblingItem(south), nullptr);
    EXPECT_EQ(f.tree.GetCount(), 6u);
    EXPECT_TRUE(f.tree.ItemHasChildren(stations));
    EXPECT_FALSE(f.tree.ItemHasChildren(south));
    EXPECT_EQ(f.tree.InsertItem("orphan", reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(12345))),
              nullptr);
    // Handles are never those of another item, even after deletion.
    f.tree.DeleteItem(south);
    const HTREEITEM again = f.tree.InsertItem("South", stations);
    EXPECT_NE(again, south);
    EXPECT_EQ(f.tree.GetItemText(south), "");
    EXPECT_TRUE(f.tree.SetItemData(again, 99));
    EXPECT_EQ(f.tree.GetItemData(again), 99u);
    f.tree.SetItemState(again, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(f.tree.GetItemState(again, TVIS_BOLD), TVIS_BOLD);
}

TEST(TreeCtrlTest, AnItemThatSaysItHasChildrenGetsThemWhenItFirstOpens)
{
    TreeFixture f;
    TVINSERTSTRUCT insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>("Data blocks");
    insert.item.cChildren = I_CHILDRENCALLBACK;
    insert.item.lParam = 5;
    const HTREEITEM folder = f.tree.InsertItem(&insert);
    int expanding = 0;
    int expanded = 0;
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        auto* info = reinterpret_cast<NMTREEVIEW*>(header);
        if (header->code == TVN_ITEMEXPANDING && info->action == TVE_EXPAND)
        {
            ++expanding;
            EXPECT_EQ(info->itemNew.lParam, 5);
            if (!f.tree.GetChildItem(info->itemNew.hItem))
            {
                f.tree.InsertItem("block 1", info->itemNew.hItem);
                f.tree.InsertItem("block 2", info->itemNew.hItem);
            }
        }
        if (header->code == TVN_ITEMEXPANDED)
            ++expanded;
        return 0;
    };
    EXPECT_TRUE(f.tree.ItemHasChildren(folder));
    EXPECT_EQ(f.tree.GetChildItem(folder), nullptr);
    // The user opens it.
    auto* widget = static_cast<QTreeWidget*>(InnerOf(f.tree.m_hWnd));
    widget->topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(f.Children(folder), (std::vector<std::string>{"block 1", "block 2"}));
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // The program collapses and opens it again: once expanded, no more questions.
    f.tree.Expand(folder, TVE_COLLAPSE);
    f.tree.Expand(folder, TVE_EXPAND);
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED), TVIS_EXPANDED);
    // Refused: it stays closed.
    f.parent.answer = [](NMHDR* header) -> LRESULT { return header->code == TVN_ITEMEXPANDING ? 1 : 0; };
    widget->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED), TVIS_EXPANDED);
    // Collapse and reset: the children go and the next opening asks again.
    f.parent.answer = nullptr;
    f.tree.Expand(folder, TVE_COLLAPSE | TVE_COLLAPSERESET);
    EXPECT_EQ(f.tree.GetChildItem(folder), nullptr);
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDEDONCE), 0u);
}

TEST(TreeCtrlTest, SelectionIsAskedForToldAndMayBeRefused)
{
    TreeFixture f;
    const HTREEITEM a = f.tree.InsertItem("a");
    const HTREEITEM b = f.tree.InsertItem("b");
    std::vector<std::pair<UINT, UINT>> seen; // code, action
    bool refuse = false;
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        auto* info = reinterpret_cast<NMTREEVIEW*>(header);
        if (header->code == TVN_SELCHANGING || header->code == TVN_SELCHANGED)
            seen.push_back({header->code, info->action});
        return header->code == TVN_SELCHANGING && refuse ? 1 : 0;
    };
    EXPECT_TRUE(f.tree.SelectItem(a));
    EXPECT_EQ(f.tree.GetSelectedItem(), a);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(TVN_SELCHANGING, TVC_UNKNOWN));
    EXPECT_EQ(seen[1], std::make_pair(TVN_SELCHANGED, TVC_UNKNOWN));
    seen.clear();
    f.tree.SetFocus();
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.tree.GetSelectedItem(), b);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second, TVC_BYKEYBOARD);
    refuse = true;
    EXPECT_FALSE(f.tree.SelectItem(a));
    EXPECT_EQ(f.tree.GetSelectedItem(), b);
    refuse = false;
    // Deleting the selected item moves the selection and says so.
    seen.clear();
    f.tree.DeleteItem(b);
    EXPECT_EQ(f.tree.GetSelectedItem(), a);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, TVN_SELCHANGED);
}

int CompareByData(LPARAM a, LPARAM b, LPARAM sort)
{
    return sort == 1 ? static_cast<int>(b - a) : static_cast<int>(a - b);
}

TEST(TreeCtrlTest, SortingAndDeletionNotices)
{
    TreeFixture f;
    const HTREEITEM root = f.tree.InsertItem("root");
    const char* names[] = {"delta", "Alpha", "charlie", "bravo"};
    for (int i = 0; i < 4; ++i)
    {
        const HTREEITEM item = f.tree.InsertItem(names[i], root);
        f.tree.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    f.tree.SortChildren(root);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    TVSORTCB sort{root, CompareByData, 1};
    f.tree.SortChildrenCB(&sort);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"bravo", "charlie", "Alpha", "delta"}));
    std::vector<LPARAM> deleted;
    f.parent.seeNotify = [&](NMHDR* header) {
        if (header->code == TVN_DELETEITEM)
            deleted.push_back(reinterpret_cast<NMTREEVIEW*>(header)->itemOld.lParam);
    };
    f.tree.DeleteAllItems();
    EXPECT_EQ(f.tree.GetCount(), 0u);
    // Children before their parent.
    ASSERT_EQ(deleted.size(), 5u);
    EXPECT_EQ(deleted.back(), 0);
}
} // namespace tree_ctrl_test
