// The multi-tab control: creation and its pages (styles, tabs with images at the bottom, the
// page rectangle in both placeholder modes, disabled pages, pages a derived control presets),
// switching tabs, the notifications and when they are sent, the current object, SelectByPath,
// texts cut for the pages, DeleteItem's neighbours and what leaves the pages with an item,
// sorting, refreshing, destruction through PostNcDestroy, and pictures of both pages.
#include "korvo/tools/MultiTab.h"

#include "tests/korvo/tools/MultiTabFixture.h"

#include "platform/base/String.h"
#include "platform/ui/Static.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

#include <map>

namespace multi_tab_test
{
using korvo::test::CNamedTab;
using korvo::test::CNotifyRecorder;
using korvo::test::KindBitmap;

// The id handed to every CreatePages call here. TheNotificationRules checks that each recorded
// notification brings it back unchanged, next to the code and the object.
constexpr WORD kNotifyId = 42;
// The code a selection is told with. A double-click has its own fixed code, 0xFFFD, so the two can
// be told apart in the recorder, and this value must stay different from it.
constexpr UINT kSelectCode = 7;
// Shared by the KindBitmap object and m_nBitmapId. The two must agree for the images to be found;
// a test that leaves m_nBitmapId alone gets a control without an image list.
constexpr UINT kBitmapId = 300;

// Rectangles are compared as text so that a failed check prints both sets of coordinates. CRect(2,
// 2, 298, 200) becomes "(2,2)-(298,200)".
std::string R(const CRect& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

// GetWindowRect answers in screen coordinates. Converting them to the parent's client area makes
// the result comparable with the numbers passed at creation, wherever the test window lies on the
// screen.
CRect RectIn(CWnd& window, CWnd& parent)
{
    CRect rect;
    window.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

class MultiTabTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // parent window that was not made.
    void SetUp() override { ASSERT_TRUE(window.Make()); }

    // The control lies at (10,10)-(410,310), which is 400 wide and 300 high; the page rectangles
    // expected below are worked out from that size. A null notify falls back to the test window,
    // so a test that wants no notify window at all has to call CreatePages itself.
    BOOL Create(CNamedTab& control, UINT code = kSelectCode, CWnd* notify = nullptr)
    {
        return control.CreatePages(&window, 10, 10, 410, 310, notify ? notify : &window, kNotifyId, code);
    }

    // Plant: A (X (Deep), Y), B; the tree open down to A.
    struct Plant
    {
        // The values that Make returned. They identify an object in both pages: the tree finds its
        // item and the list its row by them.
        DWORD_PTR plant, a, b, x, y, deep;
    };
    // Adds each parent before its children, because a child is placed under the item found for its
    // parent. Every object also gets a row in the list, so the list holds six rows afterwards, and
    // the tree six items on four levels.
    Plant Fill(CNamedTab& control)
    {
        Plant p{};
        p.plant = control.Make("Plant");
        p.a = control.Make("A");
        p.b = control.Make("B");
        p.x = control.Make("X");
        p.y = control.Make("Y");
        p.deep = control.Make("Deep");
        control.AddItem(0, p.plant);
        control.AddItem(p.plant, p.a);
        control.AddItem(p.plant, p.b);
        control.AddItem(p.a, p.x);
        control.AddItem(p.a, p.y);
        control.AddItem(p.x, p.deep);
        return p;
    }

    // Looks the handle up afresh on each call instead of keeping it, so it stays right after items
    // were sorted or deleted. The result is null for an object that has no item.
    HTREEITEM ItemOf(CNamedTab& control, DWORD_PTR object) { return control.GetTreePage()->FindItem(object); }

    // Declared before the control, so it is destroyed after it: the parent and notify window
    // outlives the control that refers to it.
    CNotifyRecorder window;
    CNamedTab tab;
};

TEST_F(MultiTabTest, CreationMakesBothPagesWithTabsAtTheBottom)
{
    KindBitmap bitmap(kBitmapId);
    // The bitmap id and the two tab images have to be set before Create, which builds the tabs and
    // the image lists from them.
    tab.m_nBitmapId = kBitmapId;
    tab.m_nTreeTabImage = 3;
    tab.m_nListTabImage = 6;
    ASSERT_TRUE(Create(tab));
    CTreePage* tree = tab.GetTreePage();
    CListPage* list = tab.GetListPage();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);

    CString text;
    tab.GetWindowText(text);
    EXPECT_EQ(text, "Multi Tab");
    // Masking with the expected value itself requires each of these bits to be set and leaves any
    // further style bits open.
    EXPECT_EQ(tab.GetStyle() & 0x50030002u, 0x50030002u);
    EXPECT_TRUE(tab.GetStyle() & TCS_BOTTOM);
    // Two tabs without text, with their images, each holding its page.
    ASSERT_EQ(tab.GetItemCount(), 2);
    // The expected contents in tab order: the tree is tab 0 and the list tab 1.
    const struct
    {
        int image;
        CWnd* page;
    } tabs[] = {{3, tree}, {6, list}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        TCITEM item{};
        // Starts as "x", so the empty text checked below must have been written by GetItem and is
        // not just an untouched buffer.
        char label[16] = "x";
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        item.pszText = label;
        item.cchTextMax = sizeof label;
        ASSERT_TRUE(tab.GetItem(i, &item));
        EXPECT_STREQ(label, "");
        EXPECT_EQ(item.iImage, tabs[i].image);
        // The tab's parameter is the page pointer itself, which ties a tab to its page without
        // relying on the tab's index.
        EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(tabs[i].page));
    }
    // The control, the tree and the list must each offer all 12 images, since an image index is
    // used unchanged in any of them. The highest index that GetKindImageIndex gives in the test
    // further down is 11, the last of the 12.
    EXPECT_EQ(ImageList_GetImageCount(tab.GetImageList()), 12);
    EXPECT_EQ(ImageList_GetImageCount(tree->GetImageList(TVSIL_NORMAL)), 12);
    EXPECT_EQ(ImageList_GetImageCount(list->GetImageList(LVSIL_SMALL)), 12);

    // The page styles, the list's single headerless column across its width.
    EXPECT_EQ(tree->GetStyle() & ~WS_VISIBLE, 0x40030027u);
    EXPECT_EQ(tree->GetExStyle() & 0x10200, 0x10200u);
    // WS_VISIBLE is masked out because it depends on which page is current. The remaining bits
    // must match exactly, so an extra style fails here too.
    EXPECT_EQ(list->GetStyle() & ~WS_VISIBLE, 0x4003404Du);
    EXPECT_TRUE(list->GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    LVCOLUMN column{};
    char heading[16] = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = heading;
    column.cchTextMax = sizeof heading;
    ASSERT_TRUE(list->GetColumn(0, &column));
    EXPECT_STREQ(heading, "Values");
    EXPECT_EQ(column.fmt, LVCFMT_LEFT);
    // Asking for a second column must fail; this is what proves that the list has exactly one.
    EXPECT_FALSE(list->GetColumn(1, &column));
    CRect listClient;
    list->GetClientRect(&listClient);
    EXPECT_EQ(list->GetColumnWidth(0), listClient.Width());

    // The tree page shows; both lie on the page rectangle.
    EXPECT_EQ(tab.GetCurrentPage(), tree);
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_FALSE(list->IsWindowVisible());
    CRect tab0;
    tab.GetItemRect(0, &tab0);
    // The pages keep 2 pixels from the left, top and right edges. At the bottom they end above the
    // tab strip, whose height depends on the font and is therefore measured: with tabs 20 high the
    // bottom would be 300 - 20 - 5 = 275.
    const CRect expected(2, 2, 400 - 2, 300 - tab0.Height() - 5);
    EXPECT_EQ(R(RectIn(*tree, tab)), R(expected));
    // The hidden list is laid out as well, not only the page on show.
    EXPECT_EQ(R(RectIn(*list, tab)), R(expected));
    // Outside placeholder mode the control goes back to its rectangle.
    tab.MoveWindow(30, 30, 200, 200);
    EXPECT_EQ(R(RectIn(tab, window)), R(CRect(10, 10, 410, 310)));
}

TEST_F(MultiTabTest, OverAPlaceholderTheControlFollowsItsOwnWindow)
{
    CStatic placeholder;
    // Only the id and the rectangle of this static matter to the control; it is never made
    // visible.
    ASSERT_TRUE(placeholder.Create("", WS_CHILD, CRect(20, 30, 260, 230), &window, 77));
    ASSERT_TRUE(tab.CreateFromPlaceholder(&window, 77, &window, kNotifyId, kSelectCode));
    EXPECT_TRUE(tab.m_bFollowsPlaceholder);
    EXPECT_EQ(R(RectIn(tab, window)), R(CRect(20, 30, 260, 230)));
    // Moved (as a resizing dialog moves it), it stays and its pages follow its size.
    tab.MoveWindow(40, 40, 300, 250);
    EXPECT_EQ(R(RectIn(tab, window)), R(CRect(40, 40, 340, 290)));
    CRect tab0;
    tab.GetItemRect(0, &tab0);
    // The same rule as for the fixed rectangle, now with the new size of 300 by 250: the right
    // edge is 300 - 2 = 298 and the bottom is 250 less the tab height and 5.
    EXPECT_EQ(R(RectIn(*tab.GetTreePage(), tab)), R(CRect(2, 2, 298, 250 - tab0.Height() - 5)));
    // A fresh control is needed, as the first one already has its window. No child of the test
    // window has the id 78, so there is no rectangle to take and the creation reports FALSE.
    CNamedTab other;
    EXPECT_FALSE(other.CreateFromPlaceholder(&window, 78, &window, kNotifyId, kSelectCode));
}

// A tree page of a derived control, put in before the pages are made.
class COwnTreePage : public CTreePage
{};

TEST_F(MultiTabTest, ADisabledPageHasNoTabAndAPresetPageIsTaken)
{
    // Both the flag and the preset page must be in place before Create, because that is when the
    // pages and tabs are made.
    tab.m_bTreeEnabled = 0;
    // Allocated with new and never deleted here: the control takes the page over together with its
    // window.
    auto* own = new COwnTreePage;
    tab.m_pTreePage = own;
    ASSERT_TRUE(Create(tab));
    // The same pointer comes back, so the control used the page it was given and did not make one
    // of its own.
    EXPECT_EQ(tab.GetTreePage(), own);
    ASSERT_EQ(tab.GetItemCount(), 1);
    ASSERT_EQ(tab.GetPageCount(), 1);
    // Page numbers count only the pages that have a tab. With the tree disabled the list moves up
    // to index 0 and is current from the start.
    EXPECT_EQ(tab.GetPage(0), tab.GetListPage());
    EXPECT_EQ(tab.GetCurrentPage(), tab.GetListPage());
    // A disabled page still gets a window; it is merely hidden and has no tab. Calls made through
    // GetTreePage therefore keep working for such a control.
    EXPECT_TRUE(::IsWindow(own->m_hWnd));
    EXPECT_FALSE(own->IsWindowVisible());
    EXPECT_TRUE(tab.GetListPage()->IsWindowVisible());
    // Without a bitmap there are no images.
    EXPECT_EQ(tab.GetImageList(), nullptr);
}

TEST_F(MultiTabTest, ASwitchOfTabsSelectsTheCurrentObjectAndSpaceFocusesThePage)
{
    ASSERT_TRUE(Create(tab));
    const Plant p = Fill(tab);
    // FALSE holds the notification back: the tree's selection moves to Y while the recorder stays
    // empty.
    tab.SelectObjectItem(p.y, FALSE);
    EXPECT_EQ(tab.GetTreePage()->GetSelectedItem(), ItemOf(tab, p.y));
    EXPECT_TRUE(window.commands.empty());
    // The user picks the list's tab.
    tab.SetCurFocus(1);
    EXPECT_EQ(tab.GetCurrentPage(), tab.GetListPage());
    EXPECT_TRUE(tab.GetListPage()->IsWindowVisible());
    EXPECT_FALSE(tab.GetTreePage()->IsWindowVisible());
    // Searching from -1 finds the first selected row, or gives -1 if there is none. The check
    // after it keeps that -1 from being used as a row number.
    const int row = tab.GetListPage()->GetNextItem(-1, LVNI_SELECTED);
    ASSERT_GE(row, 0);
    EXPECT_EQ(tab.GetListPage()->GetItemData(row), p.y);
    // Selecting the current object in the page that comes up is no new choice by the user, so a
    // switch of tabs tells nobody.
    EXPECT_TRUE(window.commands.empty());

    tab.SetFocus();
    // The key goes to the tab control itself. It moves the focus into the page on show, which is
    // the list after the switch above.
    ASSERT_TRUE(SimulateKey(tab.m_hWnd, VK_SPACE));
    EXPECT_EQ(CWnd::GetFocus(), tab.GetListPage());
}

// Each case clicks the second of two root items while the first is selected. A selection uses the
// code given at creation and a double-click uses 0xFFFD, whatever that code is. A missing notify
// window or an object of 0 silences both.
TEST_F(MultiTabTest, TheNotificationRules)
{
    struct Case
    {
        const char* what;
        bool notifyWindow;
        UINT code;
        bool doubleClick;
        bool zeroObject;
        std::vector<WORD> expectedCodes;
    };
    // The first click of a double-click already selects, hence the pair 7, 0xFFFD in that order.
    // With kNoNotification only the selection's part falls away and 0xFFFD remains.
    const Case cases[] = {
        {"a selection", true, kSelectCode, false, false, {kSelectCode}},
        {"a selection without a code", true, CMultiTab::kNoNotification, false, false, {}},
        {"a selection without a notify window", false, kSelectCode, false, false, {}},
        {"a selection of object 0", true, kSelectCode, false, true, {}},
        {"a double-click without a code", true, CMultiTab::kNoNotification, true, false, {0xFFFD}},
        {"a double-click", true, kSelectCode, true, false, {kSelectCode, 0xFFFD}},
        {"a double-click without a notify window", false, kSelectCode, true, false, {}},
        {"a double-click of object 0", true, kSelectCode, true, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new recorder and control for each case keep one row's commands and current object out
        // of the next. The recorder is declared first and so outlives the control.
        CNotifyRecorder notify;
        ASSERT_TRUE(notify.Make(50, 50));
        CNamedTab control;
        // The parent and the notify window differ here, which shows that notifications go to the
        // window passed in and not to the parent.
        ASSERT_TRUE(control.CreatePages(&window, 10, 10, 410, 310, c.notifyWindow ? &notify : nullptr,
                                        kNotifyId, c.code));
        const DWORD_PTR first = control.Make("first");
        const DWORD_PTR object = c.zeroObject ? 0 : control.Make("second");
        control.AddItem(0, first);
        control.AddItem(0, object);
        // Selects the first item quietly, so that the click on the second is a real change and
        // only the click's own commands are recorded.
        control.SelectObjectItem(first, FALSE);
        CTreePage* tree = control.GetTreePage();
        // The target is found by its place, as the second root item, because its object may be 0
        // in this table.
        HTREEITEM target = tree->GetNextSiblingItem(tree->GetRootItem());
        ASSERT_TRUE(SimulateClick(tree->m_hWnd, korvo::test::CentreOf(*tree, target), 0, c.doubleClick));
        // The current object follows the click in every case, also where nobody is told.
        EXPECT_EQ(control.GetCurrentObject(), object);
        std::vector<WORD> codes;
        for (const auto& command : notify.commands)
        {
            codes.push_back(command.code);
            EXPECT_EQ(command.id, kNotifyId);
            EXPECT_EQ(command.object, object);
        }
        EXPECT_EQ(codes, c.expectedCodes);
    }
}

TEST_F(MultiTabTest, CanSelectFalseKeepsTheCurrentObjectAndTheListActsOnANewStateOnly)
{
    ASSERT_TRUE(Create(tab));
    const Plant p = Fill(tab);
    CTreePage* tree = tab.GetTreePage();
    // B must be shown before its centre can be clicked, so its parent is opened first.
    tree->Expand(ItemOf(tab, p.plant), TVE_EXPAND);
    tab.SelectObjectItem(p.a, FALSE);
    tab.allowSelect = FALSE;
    ASSERT_TRUE(SimulateClick(tree->m_hWnd, korvo::test::CentreOf(*tree, ItemOf(tab, p.b))));
    EXPECT_EQ(tree->GetSelectedItem(), ItemOf(tab, p.a));
    EXPECT_EQ(tab.GetCurrentObject(), p.a);
    // A refused double-click is silent as a whole: neither the selection's code nor 0xFFFD is
    // sent.
    ASSERT_TRUE(SimulateClick(tree->m_hWnd, korvo::test::CentreOf(*tree, ItemOf(tab, p.b)), 0, TRUE));
    EXPECT_EQ(tab.GetCurrentObject(), p.a);
    EXPECT_TRUE(window.commands.empty());

    // On the list one click tells once: the row that lost the selection says nothing.
    tab.allowSelect = TRUE;
    // The switch selects A's row, the current object. The click on B therefore changes two rows, A
    // losing the selection and B gaining it, and only the second may count.
    tab.SetCurFocus(1);
    CListPage* list = tab.GetListPage();
    // The row is looked up by its object, so the test does not depend on the order of the list.
    const int rowB = list->FindRow(p.b);
    CRect rect;
    list->GetItemRect(rowB, &rect, LVIR_BOUNDS);
    ASSERT_TRUE(SimulateClick(list->m_hWnd, rect.CenterPoint()));
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(window.commands[0].object, p.b);
    EXPECT_EQ(tab.GetCurrentObject(), p.b);
    window.commands.clear();
    ASSERT_TRUE(SimulateClick(list->m_hWnd, rect.CenterPoint(), 0, TRUE));
    ASSERT_FALSE(window.commands.empty());
    // Only the last command is checked: the double-click code must close the sequence, whatever a
    // click on the already selected row may send before it.
    EXPECT_EQ(window.commands.back().code, 0xFFFD);
}

TEST_F(MultiTabTest, SetCurrentItemTellsWithoutSelectingAndSelectByPathNeverTells)
{
    ASSERT_TRUE(Create(tab));
    const Plant p = Fill(tab);
    CTreePage* tree = tab.GetTreePage();
    tab.SelectObjectItem(p.plant, FALSE);
    // Changes the current object and tells the notify window, but leaves the tree's selection on
    // Plant. Callers must not expect the selected item and the current object to agree after this
    // call.
    tab.SetCurrentItem(p.b);
    EXPECT_EQ(tab.GetCurrentItem(), p.b);
    EXPECT_EQ(tree->GetSelectedItem(), ItemOf(tab, p.plant));
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(window.commands[0].code, kSelectCode);
    EXPECT_EQ(window.commands[0].object, p.b);
    window.commands.clear();

    struct Case
    {
        const char* path;
        DWORD_PTR selected;
        bool expanded;
    };
    // A path starts below the first root item, so "\A" names a child of Plant and the empty path
    // Plant itself. In "\A\Z" the search stops at A, the last part found, while "\B\Z" ends at
    // Plant because B has no children to search.
    const Case cases[] = {
        {"\\A", p.a, true},         // no separator: expanded
        {"\\A\\Z", p.a, false},     // A has children, none named Z; one separator
        {"\\B\\Z", p.plant, false}, // B has no children: back to the first root item
        {"\\A\\X", p.x, false},     // one separator
        {"\\A\\X\\Deep", p.deep, true},
        {"", p.plant, true},
        {"\\a", p.plant, true}, // names match exactly
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Closes the items again before each path, since what the previous case opened would
        // otherwise pass for the result of this one.
        for (DWORD_PTR object : {p.plant, p.a, p.x})
            tree->Expand(ItemOf(tab, object), TVE_COLLAPSE);
        // The result is TRUE even when the path is not found and another item is selected, as for
        // "\B\Z" or "\a". It cannot be used to tell whether the path exists.
        EXPECT_TRUE(tab.SelectByPath(c.path));
        EXPECT_EQ(tab.GetCurrentItem(), c.selected);
        const HTREEITEM item = ItemOf(tab, c.selected);
        EXPECT_EQ(tree->GetSelectedItem(), item);
        // An item without children has no open state worth comparing, so the expanded value in the
        // row for Deep is not used.
        if (tree->ItemHasChildren(item))
        {
            EXPECT_EQ((tree->GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, c.expanded);
        }
    }
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(MultiTabTest, TextsAreCutForThePagesNeverInsideACharacter)
{
    ASSERT_TRUE(Create(tab));
    // 254 letters, then a two-byte letter that would end at byte 256.
    const std::string name = std::string(254, 'a') + "\xC3\xA9" + "tail";
    const DWORD_PTR object = tab.Make(name);
    tab.AddItem(0, object);
    // A cut at 255 bytes would keep the 254 letters and the first byte of the two-byte letter.
    // That half character has to go as well, which leaves 254 bytes.
    const CString shown = tab.GetTreePage()->GetItemText(ItemOf(tab, object));
    EXPECT_EQ(shown, CString(std::string(254, 'a').c_str()));
    // The list's text ("list " and the name) is cut at 255 bytes, within the letters.
    const CString listed = tab.GetListPage()->GetItemText(0, 0);
    // The prefix takes 5 bytes and 250 of the letters fill the rest. The cut falls between
    // one-byte letters here, so the full 255 bytes remain.
    EXPECT_EQ(listed.GetLength(), 255);
    // A short text that ends in a two-byte letter must pass unchanged; the check for half
    // characters may not eat a whole one.
    const DWORD_PTR short_ = tab.Make("Pump \xC3\xA9");
    tab.AddItem(0, short_);
    EXPECT_EQ(tab.GetTreePage()->GetItemText(ItemOf(tab, short_)), "Pump \xC3\xA9");
}

TEST_F(MultiTabTest, DeleteItemNeighboursAndWhatLeavesThePages)
{
    struct Case
    {
        const char* what;
        const char* deleted;
        const char* neighbour; // null: none
    };
    // The rows follow the order of choice: the previous sibling, then the next one, then the
    // parent, then nothing. B has A before it; A is the first child and gives B; Deep has no
    // siblings and gives X.
    const Case cases[] = {
        {"the previous sibling", "B", "A"},
        {"the next sibling of a first child", "A", "B"},
        {"the item above an only child", "Deep", "X"},
        {"the only item", "Plant", nullptr},
        {"an object without an item", "Lost", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CNotifyRecorder notify;
        ASSERT_TRUE(notify.Make(50, 50));
        CNamedTab control;
        ASSERT_TRUE(control.CreatePages(&window, 10, 10, 410, 310, &notify, kNotifyId, kSelectCode));
        const Plant p = Fill(control);
        const DWORD_PTR lost = control.Make("Lost");
        CTreePage* tree = control.GetTreePage();
        for (DWORD_PTR object : {p.plant, p.a, p.x})
            tree->Expand(ItemOf(control, object), TVE_EXPAND);
        // Lets the table name the objects by text, because each case makes its objects anew and
        // their values are not known beforehand.
        std::map<std::string, DWORD_PTR> byName{{"Plant", p.plant}, {"A", p.a},       {"B", p.b},
                                                {"X", p.x},         {"Deep", p.deep}, {"Lost", lost}};
        control.SetCurrentObject(byName[c.deleted]);
        // The argument is the object that goes, not the one to be selected. Afterwards its
        // neighbour is current, selected in the tree and told once.
        control.SelectItemAndNotify(byName[c.deleted]);
        // Without a neighbour the current object becomes 0, and as with any object of 0 no
        // notification is sent.
        const DWORD_PTR expected = c.neighbour ? byName[c.neighbour] : 0;
        EXPECT_EQ(control.GetCurrentObject(), expected);
        if (expected)
        {
            ASSERT_EQ(notify.commands.size(), 1u);
            EXPECT_EQ(notify.commands[0].object, expected);
            EXPECT_EQ(tree->GetSelectedItem(), ItemOf(control, expected));
        }
        else
        {
            EXPECT_TRUE(notify.commands.empty());
        }
    }

    // Everything below a deleted item leaves both pages, however deep.
    ASSERT_TRUE(Create(tab));
    const Plant p = Fill(tab);
    EXPECT_EQ(tab.GetListPage()->GetItemCount(), 6);
    // The call goes to the tree page and returns the neighbour's object, B, as A is a first child.
    // The list loses its rows too: A, X, Y and Deep leave, so 6 - 4 = 2 remain, Plant and B.
    EXPECT_EQ(tab.GetTreePage()->DeleteItem(p.a), p.b);
    for (DWORD_PTR gone : {p.a, p.x, p.y, p.deep})
    {
        EXPECT_EQ(tab.GetTreePage()->FindItem(gone), nullptr);
        EXPECT_EQ(tab.GetListPage()->FindRow(gone), -1);
    }
    EXPECT_EQ(tab.GetListPage()->GetItemCount(), 2);
    EXPECT_EQ(tab.GetTreePage()->GetCount(), 2u);
}

// Reads one level only, in the order shown. A null parent means the root level, which the tree
// control reaches through GetRootItem and not through GetChildItem.
std::vector<std::string> ChildNames(CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<std::string> names;
    for (HTREEITEM child = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); child;
         child = tree.GetNextSiblingItem(child))
        names.push_back(tree.GetItemText(child).Str());
    return names;
}

std::vector<std::string> ListNames(CListCtrl& list)
{
    std::vector<std::string> names;
    for (int row = 0; row < list.GetItemCount(); ++row)
        names.push_back(list.GetItemText(row, 0).Str());
    return names;
}

TEST_F(MultiTabTest, SortingTheTreeTheListAndAfterAChange)
{
    ASSERT_TRUE(Create(tab));
    const DWORD_PTR zeta = tab.Make("Zeta");
    const DWORD_PTR alpha = tab.Make("Alpha");
    tab.AddItem(0, zeta);
    tab.AddItem(0, alpha);
    const DWORD_PTR b = tab.Make("b");
    const DWORD_PTR a = tab.Make("a");
    const DWORD_PTR d = tab.Make("d");
    const DWORD_PTR c = tab.Make("c");
    tab.AddItem(zeta, b);
    tab.AddItem(zeta, a);
    tab.AddItem(alpha, d);
    tab.AddItem(alpha, c);
    CTreePage* tree = tab.GetTreePage();
    // Only the first root item's subtree; the root level stays.
    tab.SortPages();
    EXPECT_EQ(ChildNames(*tree, nullptr), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(ChildNames(*tree, tree->FindItem(zeta)), (std::vector<std::string>{"a", "b"}));
    // Alpha is the second root item, so its children keep the order they were added in, d before
    // c.
    EXPECT_EQ(ChildNames(*tree, tree->FindItem(alpha)), (std::vector<std::string>{"d", "c"}));
    // The list by the tree's texts, without regard to case.
    EXPECT_EQ(ListNames(*tab.GetListPage()),
              (std::vector<std::string>{"list a", "list Alpha", "list b", "list c", "list d", "list Zeta"}));

    // Sorted in: the new item takes its place among its siblings; the list sorts again.
    const DWORD_PTR bb = tab.Make("B2");
    // The returned object says that the tree accepted the item; the refused case below gives
    // kNotAdded instead.
    EXPECT_EQ(tab.NotifyPages(zeta, bb), bb);
    EXPECT_EQ(ChildNames(*tree, tree->FindItem(zeta)), (std::vector<std::string>{"a", "b", "B2"}));
    // Ignoring case, the list now runs a, Alpha, b, B2, c and so on, which puts the new row at
    // index 3.
    EXPECT_EQ(tab.GetListPage()->GetItemText(3, 0), "list B2");
    // An unknown parent: the tree refuses, the list takes it.
    const DWORD_PTR orphan = tab.Make("0 orphan");
    // The result reflects the tree's refusal only. The list page still adds its row, so kNotAdded
    // does not mean that both pages are unchanged.
    EXPECT_EQ(tab.NotifyPages(tab.Make("nowhere"), orphan), CTabChild::kNotAdded);
    EXPECT_EQ(tree->FindItem(orphan), nullptr);
    EXPECT_GE(tab.GetListPage()->FindRow(orphan), 0);
    // The root for a sorted insertion.
    const DWORD_PTR beta = tab.Make("Beta");
    // A sorted insertion sorts the whole level it adds to: Zeta and Alpha, left in the order of
    // insertion until now, change places as well.
    EXPECT_EQ(tree->AddItemSorted(CTabChild::kRoot, beta), beta);
    EXPECT_EQ(ChildNames(*tree, nullptr), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));

    // A changed name: its level and the list sort again.
    CNamedTab::NodeOf(a)->name = "zz";
    // Changing the node's name does not touch the pages. The broadcast makes them read the texts
    // again and sort, which moves the renamed item from first to last among its siblings.
    tab.BroadcastToPages(a, "");
    EXPECT_EQ(ChildNames(*tree, tree->FindItem(zeta)), (std::vector<std::string>{"b", "B2", "zz"}));
    EXPECT_EQ(tab.GetListPage()->GetItemText(tab.GetListPage()->GetItemCount() - 1, 0), "list zz");

    tab.RefreshPages();
    // Refreshing leaves both pages empty here, so items have to be added again before anything
    // shows.
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(tab.GetListPage()->GetItemCount(), 0);
}

// A tree page that fills an item's children when the item first opens, in no order.
class CLazyTreePage : public CTreePage
{
public:
    // Set by the test before the page opens anything; the handler needs it to make the new
    // objects.
    CNamedTab* owner = nullptr;
    int expanding = 0;
    void OnItemExpanding(NMTREEVIEW* info, LRESULT* result) override
    {
        ++expanding;
        const HTREEITEM item = info->itemNew.hItem;
        // Fills only on opening and only while the item has no child, so opening it again does not
        // add the same three children twice.
        if (info->action == TVE_EXPAND && !GetChildItem(item))
        {
            for (const char* name : {"delta", "Bravo", "charlie"})
                AddItem(GetItemData(item), owner->Make(name));
        }
        // Called after the filling, so the control's own handling of the event meets an item that
        // already has its children.
        CTreePage::OnItemExpanding(info, result);
    }
};

TEST_F(MultiTabTest, ChildrenFilledWhenAnItemOpensAreSortedAfterIt)
{
    auto* lazy = new CLazyTreePage;
    lazy->owner = &tab;
    tab.m_pTreePage = lazy;
    ASSERT_TRUE(Create(tab));
    const DWORD_PTR folder = tab.Make("folder");
    tab.AddItem(0, folder);
    TVITEM item{};
    // Claims a child that does not exist yet. The tree control does not open an item it believes
    // to be childless, so without this the handler would not run and nothing would be filled.
    item.mask = TVIF_CHILDREN;
    item.hItem = lazy->FindItem(folder);
    item.cChildren = 1;
    lazy->SetItem(&item);
    lazy->Expand(lazy->FindItem(folder), TVE_EXPAND);
    EXPECT_EQ(lazy->expanding, 1);
    EXPECT_EQ(ChildNames(*lazy, lazy->FindItem(folder)),
              (std::vector<std::string>{"Bravo", "charlie", "delta"}));
}

TEST_F(MultiTabTest, KindImagesAndTheBaseTexts)
{
    // Kinds 0 to 3 give 11 - 3 * kind, so kind 2 gives 5. Kind 4 and the negative kind lie outside
    // that range and fall back to image 0.
    const std::pair<int, int> kinds[] = {{0, 11}, {1, 8}, {2, 5}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& [kind, image] : kinds)
        EXPECT_EQ(CMultiTab::GetKindImageIndex(kind), image) << kind;
    // The bare base class is used without a window, so only its default answers are tested. The
    // texts and images start with other values to show that the call overwrites them.
    CMultiTab base;
    CString tree = "x";
    CString list = "y";
    int images[3] = {5, 5, 5};
    base.GetItemViewData(1, tree, images[0], images[1], list, images[2]);
    EXPECT_EQ(tree, " Overwrite CMultiTab::GetItemViewData! ");
    EXPECT_EQ(list, tree);
    EXPECT_EQ(images[0] + images[1] + images[2], 0);
    EXPECT_TRUE(base.CanSelect());
}

// A control that deletes itself when its window goes.
class CSelfDeletingTab : public CNamedTab
{
public:
    explicit CSelfDeletingTab(int* deletions) : m_deletions(deletions) {}
    ~CSelfDeletingTab() override { ++*m_deletions; }
    // PostNcDestroy is the last call a window object gets, when its handle is already gone, so the
    // object may delete itself here. That requires it to have been allocated with new.
    void PostNcDestroy() override { delete this; }

private:
    // Points to a counter in the test, because the object no longer exists when the count is read.
    int* m_deletions;
};

TEST_F(MultiTabTest, DestructionDeletesThePagesAndCallsPostNcDestroy)
{
    int deletions = 0;
    auto* control = new CSelfDeletingTab(&deletions);
    ASSERT_TRUE(Create(*control));
    Fill(*control);
    // The handles are copied beforehand, since the control pointer is dangling once DestroyWindow
    // returns.
    const HWND tree = control->GetTreePage()->m_hWnd;
    const HWND list = control->GetListPage()->m_hWnd;
    const HWND hwnd = control->m_hWnd;
    ::DestroyWindow(hwnd);
    // Exactly one deletion: the object was neither left behind nor deleted twice.
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(::IsWindow(tree));
    EXPECT_FALSE(::IsWindow(list));
}

TEST_F(MultiTabTest, PicturesOfBothPages)
{
    KindBitmap bitmap(kBitmapId);
    tab.m_nBitmapId = kBitmapId;
    tab.m_nTreeTabImage = 1;
    tab.m_nListTabImage = 4;
    ASSERT_TRUE(Create(tab));
    const Plant p = Fill(tab);
    // The image goes with the depth in the tree, three further per level: Plant 0, A and B 3, X
    // and Y 6, Deep 9.
    const std::pair<DWORD_PTR, int> images[] = {{p.plant, 0}, {p.a, 3}, {p.b, 3},
                                                {p.x, 6},     {p.y, 6}, {p.deep, 9}};
    for (const auto& [object, image] : images)
        CNamedTab::NodeOf(object)->image = image;
    CTreePage* tree = tab.GetTreePage();
    for (DWORD_PTR object : {p.plant, p.a, p.x})
        tree->Expand(ItemOf(tab, object), TVE_EXPAND);
    tab.SortPages();
    tab.SelectObjectItem(p.x, FALSE);
    // Lets waiting paint messages run first; otherwise the picture could show the window before
    // the changes above were drawn.
    AfxPumpWaitingMessages();
    korvo::test::SavePicture(window.m_hWnd, "multitab_tree.png");
    tab.SetCurFocus(1);
    AfxPumpWaitingMessages();
    const std::string list = korvo::test::SavePicture(window.m_hWnd, "multitab_list.png");
    // Checks only that a picture was written. What it shows is not compared with anything.
    EXPECT_FALSE(list.empty());
}
} // namespace multi_tab_test
