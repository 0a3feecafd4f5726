// Combo boxes: the item list with sorting, searching and item data, the selection by the
// program (silent) and by the user (CBN_SELCHANGE), the edit field of a drop-down, the
// closed height, and a simple combo box.
#include "platform/ui/ComboBox.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QComboBox>

using namespace korvo::test;

namespace combo_box_test
{
// Builds a combo box with id 60 inside a parent that logs its messages, so that a test can tell
// the program's silent changes from the user's reported ones. The tests pass a style, change the
// list through the combo's own methods or send keys to the focused control, then compare the
// combo's state with the parent's log. The combo is declared after the parent, so it is destroyed
// first.
struct ComboFixture
{
    CNotifyLog parent;
    CComboBox combo;

    // The checks are EXPECT ones because a constructor cannot hold gtest's ASSERT macros; a failed
    // creation is therefore reported without stopping the test.
    explicit ComboFixture(DWORD style)
    {
        EXPECT_TRUE(parent.Make());
        // The rectangle is 150 wide and 140 high; for the drop-down styles that height is the
        // dropped list's, not the closed window's.
        EXPECT_TRUE(
            combo.Create(style | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, CRect(10, 10, 160, 150), &parent, 60));
        combo.SetFocus();
        // Cleared last, so that whatever creation and the focus change logged does not count in
        // the tests.
        parent.entries.clear();
    }
};

TEST(ComboBoxTest, ItemsAreAddedInsertedFoundAndRemoved)
{
    ComboFixture f(CBS_DROPDOWNLIST);
    EXPECT_EQ(f.combo.AddString("float"), 0);
    EXPECT_EQ(f.combo.AddString("long"), 1);
    EXPECT_EQ(f.combo.InsertString(0, "string"), 0);
    // Index -1 appends, giving string, float, long, Longer; index 9 lies past the end and adds
    // nothing, so the count stays 4.
    EXPECT_EQ(f.combo.InsertString(-1, "Longer"), 3);
    EXPECT_EQ(f.combo.InsertString(9, "bad"), CB_ERR);
    EXPECT_EQ(f.combo.GetCount(), 4);
    CString text;
    f.combo.GetLBText(2, text);
    EXPECT_EQ(text, "long");
    EXPECT_EQ(f.combo.GetLBTextLen(3), 6);
    EXPECT_EQ(f.combo.GetLBTextLen(4), CB_ERR);
    struct Find
    {
        int start;
        const char* text;
        bool exact;
        int found;
    };
    // The search starts after the given index and wraps round, without regard to case: "lo" after
    // 2 finds Longer at 3, and after 3 it comes back to long at 2. An exact search refuses the
    // mere prefix "lon".
    const Find finds[] = {
        {-1, "LO", false, 2},  {2, "lo", false, 3},       {3, "lo", false, 2},      {-1, "long", true, 2},
        {-1, "LONG", true, 2}, {-1, "lon", true, CB_ERR}, {-1, "x", false, CB_ERR},
    };
    for (const Find& find : finds)
    {
        SCOPED_TRACE(find.text);
        EXPECT_EQ(find.exact ? f.combo.FindStringExact(find.start, find.text)
                             : f.combo.FindString(find.start, find.text),
                  find.found);
    }
    EXPECT_EQ(f.combo.SetItemData(1, 0x1234), CB_OKAY);
    EXPECT_EQ(f.combo.GetItemData(1), 0x1234u);
    EXPECT_EQ(f.combo.SetItemData(7, 1), CB_ERR);
    // The selection follows the items around it.
    EXPECT_EQ(f.combo.SetCurSel(2), 2);
    // An item put in before the selected "long" moves the selection from 2 to 3, and deleting it
    // moves it back. Deleting the selected item itself leaves no selection.
    f.combo.InsertString(0, "first");
    EXPECT_EQ(f.combo.GetCurSel(), 3);
    EXPECT_EQ(f.combo.DeleteString(0), 4);
    EXPECT_EQ(f.combo.GetCurSel(), 2);
    EXPECT_EQ(f.combo.DeleteString(2), 3);
    EXPECT_EQ(f.combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(f.combo.SelectString(-1, "Lo"), 2);
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "Longer");
    // An index out of range fails and also clears the selection that SelectString made.
    EXPECT_EQ(f.combo.SetCurSel(9), CB_ERR);
    EXPECT_EQ(f.combo.GetCurSel(), CB_ERR);
    f.combo.ResetContent();
    EXPECT_EQ(f.combo.GetCount(), 0);
    // The program's changes told nobody.
    EXPECT_TRUE(f.parent.Codes(WM_COMMAND, 60).empty());
}

TEST(ComboBoxTest, SortedComboPutsItemsInOrderWithoutRegardToCase)
{
    ComboFixture f(CBS_DROPDOWNLIST | CBS_SORT);
    for (const char* text : {"pump", "Alarm", "valve", "alarm", "Tank"})
        f.combo.AddString(text);
    std::vector<std::string> order;
    for (int i = 0; i < f.combo.GetCount(); ++i)
    {
        CString text;
        f.combo.GetLBText(i, text);
        order.push_back(text.Str());
    }
    // Items equal but for case keep the order they were added in, so "Alarm" stays before "alarm".
    // An order by character codes would put "Tank" ahead of "alarm".
    EXPECT_EQ(order, (std::vector<std::string>{"Alarm", "alarm", "pump", "Tank", "valve"}));
}

TEST(ComboBoxTest, UserChoosingWithTheKeysTellsTheParent)
{
    ComboFixture f(CBS_DROPDOWNLIST);
    for (const char* text : {"long", "float"})
        f.combo.AddString(text);
    f.combo.SetCurSel(0);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.combo.GetCurSel(), 1);
    // The whole list of codes is compared, so the earlier SetCurSel must have sent nothing and the
    // key exactly one notification.
    EXPECT_EQ(f.parent.Codes(WM_COMMAND, 60), std::vector<UINT>{CBN_SELCHANGE});
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "float");
    // The window is as high as the closed list; the list drops as far as asked.
    RECT window{};
    f.combo.GetWindowRect(&window);
    EXPECT_LT(window.bottom - window.top, 30);
    RECT dropped{};
    f.combo.GetDroppedControlRect(&dropped);
    EXPECT_EQ(dropped.bottom - dropped.top, 140);
    // The new height of 200 goes to the dropped list; the closed window stays under 30.
    f.combo.MoveWindow(10, 10, 150, 200);
    f.combo.GetWindowRect(&window);
    EXPECT_LT(window.bottom - window.top, 30);
    f.combo.GetDroppedControlRect(&dropped);
    EXPECT_EQ(dropped.bottom - dropped.top, 200);
}

TEST(ComboBoxTest, DropDownHasAnEditFieldThatTellsItsChanges)
{
    ComboFixture f(CBS_DROPDOWN);
    f.combo.AddString("alpha");
    f.combo.AddString("beta");
    TypeText("gam");
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "gam");
    EXPECT_EQ(f.combo.GetCurSel(), CB_ERR);
    // One notification for each typed letter, counted before the program sets the text itself.
    EXPECT_EQ(f.parent.Count(WM_COMMAND, CBN_EDITCHANGE), 3);
    f.combo.SetEditSel(0, 1);
    // The start is in the low word and the end in the high word.
    EXPECT_EQ(f.combo.GetEditSel(), static_cast<DWORD>(MAKELONG(0, 1)));
    f.combo.SetWindowText("delta");
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "delta");
    f.combo.LimitText(3);
    // Selecting everything lets the typing replace "delta"; the limit then stops "omega" after
    // three letters.
    f.combo.SetEditSel(0, -1);
    TypeText("omega");
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "ome");
    f.combo.SetCurSel(1);
    // The limit of 3 binds typing only: choosing an item still puts all four letters of "beta" in
    // the field.
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "beta");
}

TEST(ComboBoxTest, SimpleComboShowsItsListAndCopiesTheChoiceIntoTheEditField)
{
    ComboFixture f(CBS_SIMPLE);
    f.combo.AddString("one");
    f.combo.AddString("two");
    f.combo.SetCurSel(1);
    EXPECT_EQ(WindowText(f.combo.m_hWnd), "two");
    RECT window{};
    f.combo.GetWindowRect(&window);
    // The list is part of the window here, so the window keeps the full 140, and nothing counts as
    // dropped.
    EXPECT_EQ(window.bottom - window.top, 140);
    EXPECT_EQ(f.combo.GetDroppedState(), FALSE);
}
} // namespace combo_box_test
