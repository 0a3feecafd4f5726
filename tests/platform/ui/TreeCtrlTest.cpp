// The tree control: inserting first, last, sorted and after a sibling; walking the tree;
// children added when an item first opens; selection the parent may refuse; several items
// with the selected state beside the caret; deleting with TVN_DELETEITEM; sorting by text and
// by the program's comparison, keeping what was expanded; texts and images the parent gives
// when asked; item data and states.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageList.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTreeWidget>

#include <map>
#include <set>

using namespace korvo::test;

namespace tree_ctrl_test
{
// Drives a tree control, the child of a logging parent window, through the control's own calls and
// through key, mouse and expand actions on the QTreeWidget inside it. Each test builds a fixture,
// and those that follow notices install a handler on the parent: `answer` returns the reply the
// control acts on, while `seeNotify` returns nothing and just watches. Results are read back from
// the control as handles, states and texts, and in some tests from the widget as well, so that the
// two sides are held to agree.
struct TreeFixture
{
    // Declared before the tree because members are built in this order and destroyed in reverse:
    // the parent exists when the tree is created and outlives it.
    CNotifyLog parent;
    CTreeCtrl tree;

    explicit TreeFixture(DWORD style = TVS_HASBUTTONS | TVS_LINESATROOT)
    {
        EXPECT_TRUE(parent.Make());
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(
            tree.Create(style | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(5, 5, 395, 295), &parent, 90));
    }

    // Walks one level, first child and then sibling by sibling, so the result is in tree order and
    // empty for a leaf. The texts are read through the control, so an item with a callback text
    // makes the parent answer once per call.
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
    // The children are now Central, North, East, South, which is not sorted as a whole. The search
    // stops at North, the first that sorts after Middle, and never gets as far as East.
    f.tree.InsertItem("Middle", stations, TVI_SORT);
    // Sorted insertion goes before the first item that sorts after it.
    EXPECT_EQ(f.Children(stations),
              (std::vector<std::string>{"Central", "Middle", "North", "East", "South"}));
    EXPECT_EQ(f.tree.GetRootItem(), stations);
    EXPECT_EQ(f.tree.GetParentItem(south), stations);
    // Both sides must be East, which ties the backward and forward links together.
    EXPECT_EQ(f.tree.GetPrevSiblingItem(south), f.tree.GetNextSiblingItem(north));
    EXPECT_EQ(f.tree.GetNextSiblingItem(south), nullptr);
    EXPECT_EQ(f.tree.GetCount(), 6u);
    EXPECT_TRUE(f.tree.ItemHasChildren(stations));
    EXPECT_FALSE(f.tree.ItemHasChildren(south));
    // A made-up parent handle must be recognised as unknown and give null, with nothing inserted.
    EXPECT_EQ(f.tree.InsertItem("orphan", reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(12345))),
              nullptr);
    // Handles are never those of another item, even after deletion.
    f.tree.DeleteItem(south);
    // The same text under the same parent straight after the deletion is where a reused handle
    // would show. The old handle must then read as an empty text, not as the new item's.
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
    // The item claims children without having any: ItemHasChildren is true below while
    // GetChildItem still gives null.
    insert.item.cChildren = I_CHILDRENCALLBACK;
    insert.item.lParam = 5;
    const HTREEITEM folder = f.tree.InsertItem(&insert);
    int expanding = 0;
    int expanded = 0;
    // The header is the first member of NMTREEVIEW, so the cast holds for tree notices. The code
    // is tested before any further field is read, since other notices may carry another structure.
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        auto* info = reinterpret_cast<NMTREEVIEW*>(header);
        if (header->code == TVN_ITEMEXPANDING && info->action == TVE_EXPAND)
        {
            ++expanding;
            EXPECT_EQ(info->itemNew.lParam, 5);
            // Fills the item only while it is empty, so a repeated question would not double the
            // blocks.
            if (!f.tree.GetChildItem(info->itemNew.hItem))
            {
                f.tree.InsertItem("block 1", info->itemNew.hItem);
                f.tree.InsertItem("block 2", info->itemNew.hItem);
            }
        }
        // The action is not looked at, so a closing would count too; the number is checked after
        // the first opening only.
        if (header->code == TVN_ITEMEXPANDED)
            ++expanded;
        // Zero lets the item open; a nonzero reply to TVN_ITEMEXPANDING refuses.
        return 0;
    };
    EXPECT_TRUE(f.tree.ItemHasChildren(folder));
    EXPECT_EQ(f.tree.GetChildItem(folder), nullptr);
    // The user opens it.
    auto* widget = static_cast<QTreeWidget*>(InnerOf(f.tree.m_hWnd));
    // Opening through the widget takes the user's path. The blocks are inserted while the
    // expanding notice is handled, so they are present when the item opens.
    widget->topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(f.Children(folder), (std::vector<std::string>{"block 1", "block 2"}));
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // The program collapses and opens it again: once expanded, no more questions.
    f.tree.Expand(folder, TVE_COLLAPSE);
    // TVIS_EXPANDEDONCE survived the collapse, and that is why this opening sends no question and
    // the count stays at 1.
    f.tree.Expand(folder, TVE_EXPAND);
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED), TVIS_EXPANDED);
    // Refused: it stays closed.
    f.parent.answer = [](NMHDR* header) -> LRESULT { return header->code == TVN_ITEMEXPANDING ? 1 : 0; };
    // The item is open at this point, so it is the closing that is refused: the widget is told to
    // collapse, and the state must still say expanded.
    widget->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDED), TVIS_EXPANDED);
    // Collapse and reset: the children go and the next opening asks again.
    f.parent.answer = nullptr;
    f.tree.Expand(folder, TVE_COLLAPSE | TVE_COLLAPSERESET);
    EXPECT_EQ(f.tree.GetChildItem(folder), nullptr);
    // With this bit cleared the item counts as never opened, which is what brings the question
    // back.
    EXPECT_EQ(f.tree.GetItemState(folder, TVIS_EXPANDEDONCE), 0u);
}

TEST(TreeCtrlTest, SelectionIsAskedForToldAndMayBeRefused)
{
    TreeFixture f;
    const HTREEITEM a = f.tree.InsertItem("a");
    const HTREEITEM b = f.tree.InsertItem("b");
    std::vector<std::pair<UINT, UINT>> seen; // code, action
    bool refuse = false;
    // Records before replying, so a refused attempt is logged as well. `refuse` is captured by
    // reference and can be switched between steps without a new handler.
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
    // The key goes to the window with the focus, so the tree must have it before the key is
    // pressed.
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
    // Fatal, because back() on an empty vector is undefined. Only the last notice is checked; what
    // comes before it is left open.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, TVN_SELCHANGED);
}

// `sort` is the lParam of the TVSORTCB: 1 gives descending order, any other value ascending. The
// difference is narrowed to int, so the item data must stay small; here it is 0 to 3.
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
        // The data is the insertion index: delta 0, Alpha 1, charlie 2, bravo 3. Sorting it in
        // descending order therefore gives bravo, charlie, Alpha, delta.
        f.tree.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    f.tree.SortChildren(root);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    TVSORTCB sort{root, CompareByData, 1};
    f.tree.SortChildrenCB(&sort);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"bravo", "charlie", "Alpha", "delta"}));
    std::vector<LPARAM> deleted;
    f.parent.seeNotify = [&](NMHDR* header) {
        // In a deletion notice the item's data comes in itemOld, not in itemNew as when expanding.
        if (header->code == TVN_DELETEITEM)
            deleted.push_back(reinterpret_cast<NMTREEVIEW*>(header)->itemOld.lParam);
    };
    f.tree.DeleteAllItems();
    EXPECT_EQ(f.tree.GetCount(), 0u);
    // Children before their parent.
    ASSERT_EQ(deleted.size(), 5u);
    EXPECT_EQ(deleted.back(), 0);
}
// Gives the control's own view of the selected state, to be compared with what the widget shows.
// Sets make the order of the items irrelevant.
std::set<HTREEITEM> SelectedOf(const TreeFixture& f, std::initializer_list<HTREEITEM> items)
{
    std::set<HTREEITEM> selected;
    for (HTREEITEM item : items)
    {
        if (f.tree.GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED)
            selected.insert(item);
    }
    return selected;
}

// Gives the widget's view of the selection. Items are told apart by text, so the names in a test
// must be unique.
std::set<std::string> ShownSelected(const TreeFixture& f)
{
    std::set<std::string> shown;
    for (QTreeWidgetItem* item : static_cast<QTreeWidget*>(InnerOf(f.tree.m_hWnd))->selectedItems())
        shown.insert(item->text(0).toStdString());
    return shown;
}

TEST(TreeCtrlTest, SeveralItemsKeepTheSelectedStateWhileTheCaretMoves)
{
    TreeFixture f;
    const HTREEITEM a = f.tree.InsertItem("a");
    const HTREEITEM b = f.tree.InsertItem("b");
    const HTREEITEM c = f.tree.InsertItem("c");
    const HTREEITEM d = f.tree.InsertItem("d");
    ASSERT_TRUE(f.tree.SelectItem(a));
    // Setting the state directly adds c to the selection and leaves the caret on a.
    ASSERT_TRUE(f.tree.SetItemState(c, TVIS_SELECTED, TVIS_SELECTED));
    EXPECT_EQ(f.tree.GetSelectedItem(), a);
    EXPECT_EQ(SelectedOf(f, {a, b, c, d}), (std::set<HTREEITEM>{a, c}));
    EXPECT_EQ(ShownSelected(f), (std::set<std::string>{"a", "c"}));

    // The caret takes the state from the old caret only, by key and by mouse.
    f.tree.SetFocus();
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.tree.GetSelectedItem(), b);
    EXPECT_EQ(SelectedOf(f, {a, b, c, d}), (std::set<HTREEITEM>{b, c}));
    auto* widget = static_cast<QTreeWidget*>(InnerOf(f.tree.m_hWnd));
    // visualItemRect is in viewport coordinates, so the click must go to the viewport and not to
    // the widget itself.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                      widget->visualItemRect(widget->topLevelItem(3)).center());
    EXPECT_EQ(f.tree.GetSelectedItem(), d);
    EXPECT_EQ(SelectedOf(f, {a, b, c, d}), (std::set<HTREEITEM>{c, d}));
    EXPECT_EQ(ShownSelected(f), (std::set<std::string>{"c", "d"}));

    // The caret may lose the state and stay the caret.
    ASSERT_TRUE(f.tree.SetItemState(d, 0, TVIS_SELECTED));
    EXPECT_EQ(f.tree.GetSelectedItem(), d);
    EXPECT_EQ(SelectedOf(f, {a, b, c, d}), (std::set<HTREEITEM>{c}));
    EXPECT_EQ(ShownSelected(f), (std::set<std::string>{"c"}));

    // Gaining the focus makes no item the caret.
    ASSERT_TRUE(f.tree.Select(nullptr, TVGN_CARET));
    // The focus has to leave first, or the next call would be no gain of focus. Qt's item views
    // make an item current when they get the focus without one, and that must not turn into a
    // caret here.
    f.parent.SetFocus();
    f.tree.SetFocus();
    EXPECT_EQ(f.tree.GetSelectedItem(), nullptr);

    // No caret at all; a deleted item takes its state with it.
    ASSERT_TRUE(f.tree.Select(nullptr, TVGN_CARET));
    EXPECT_EQ(f.tree.GetSelectedItem(), nullptr);
    f.tree.DeleteItem(c);
    EXPECT_EQ(SelectedOf(f, {a, b, d}), (std::set<HTREEITEM>{}));
    EXPECT_TRUE(ShownSelected(f).empty());
}

// The items store no text or image, only a key in lParam that the parent looks up. Counting the
// questions shows when the control asks.
TEST(TreeCtrlTest, CallbackTextsAndImagesAreAskedForWhenNeeded)
{
    TreeFixture f;
    std::map<LPARAM, std::string> names{{1, "delta"}, {2, "Alpha"}, {3, "charlie"}, {4, "bravo"}};
    int textAsks = 0;
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        if (header->code != TVN_GETDISPINFO)
            return 0;
        auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
        // The mask says which fields are wanted, and one request may want several, so these are
        // separate tests and not alternatives.
        if (info->item.mask & TVIF_TEXT)
        {
            ++textAsks;
            std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax), "%s",
                          names[info->item.lParam].c_str());
        }
        if (info->item.mask & TVIF_IMAGE)
            info->item.iImage = 0;
        if (info->item.mask & TVIF_SELECTEDIMAGE)
            info->item.iSelectedImage = 1;
        return 0;
    };
    const HTREEITEM root = f.tree.InsertItem("root");
    std::map<LPARAM, HTREEITEM> items;
    for (LPARAM key = 1; key <= 4; ++key)
    {
        items[key] =
            f.tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                              I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0, key, root, TVI_LAST);
    }
    // Gives Alpha a child so that it can be open; a sort that rebuilt the items would lose that
    // state.
    f.tree.InsertItem("grandchild", items[2]);
    f.tree.Expand(root, TVE_EXPAND);
    f.tree.Expand(items[2], TVE_EXPAND);
    // Nothing is asked for at insertion; a read asks.
    textAsks = 0;
    EXPECT_EQ(f.tree.GetItemText(items[1]), "delta");
    EXPECT_EQ(textAsks, 1);
    f.tree.SortChildren(root);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    // Each text once per sort; what was open stays open.
    EXPECT_EQ(textAsks, 1 + 4 + 4);
    EXPECT_EQ(f.tree.GetItemState(items[2], TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(f.tree.GetItemState(root, TVIS_EXPANDED), TVIS_EXPANDED);
    // The tree is not told of the change; the next sort finds it by asking again. Putting aardvark
    // before Alpha also shows that case is ignored, as a plain byte order would put the capital
    // first.
    names[1] = "aardvark";
    f.tree.SortChildren(root);
    EXPECT_EQ(f.Children(root), (std::vector<std::string>{"aardvark", "Alpha", "bravo", "charlie"}));

    // Images come from the image list: the selected image for the selected item.
    CImageList images;
    ASSERT_TRUE(images.Create(18, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    CBitmap strip;
    std::vector<BYTE> bits(36 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 18; x < 36; ++x)
            bits[(static_cast<std::size_t>(y) * 36 + x) * 4 + 2] = 255; // image 1 red
    ASSERT_TRUE(strip.CreateBitmap(36, 16, 1, 32, bits.data()));
    // The strip is 36 wide and an image 18, so it is cut into two: image 0 black, image 1 red. Add
    // returns the index of the first.
    ASSERT_EQ(images.Add(&strip, CLR_NONE), 0);
    f.tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images.GetSafeHandle()));
    f.tree.SelectItem(items[3]);
    auto* widget = static_cast<QTreeWidget*>(InnerOf(f.tree.m_hWnd));
    QTreeWidgetItem* shown = widget->topLevelItem(0)->child(0);    // aardvark, not selected
    QTreeWidgetItem* selected = widget->topLevelItem(0)->child(3); // charlie
    const QImage plain = shown->data(0, Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage marked = selected->data(0, Qt::DecorationRole).value<QPixmap>().toImage();
    ASSERT_EQ(plain.size(), QSize(18, 16));
    // The mask drops the alpha byte, so only the colour is compared. The unselected item shows
    // image 0, the selected one image 1.
    EXPECT_EQ(plain.pixel(5, 5) & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(marked.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(widget->iconSize(), QSize(18, 16));
    f.tree.DeleteAllItems();
    // The image list is declared after the fixture and so is destroyed before it; detaching it
    // keeps the tree from holding a handle to a list that is gone.
    f.tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
}
} // namespace tree_ctrl_test
