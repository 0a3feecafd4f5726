// The choice button: stepping by its arrow, the drop-down list, the index rule, mnemonics kept
// on the button and left out of the list.
#include "korvo/tools/ButtonChg.h"

#include "tests/korvo/tools/MultiTabFixture.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

namespace button_chg_test
{
// Creates the choice button on a visible popup window and works it the way a user does, with
// simulated clicks on its arrow, or through its own calls. Two views of the choice are compared
// throughout: the text on the button and the entry selected in the hidden list. SetItems fills
// both, a click on the arrow steps to the next choice, and in drop-down mode the click opens the
// list instead.
class ButtonChgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200, nullptr,
                                     nullptr));
        ASSERT_TRUE(m_button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 170, 34),
                                    &m_owner, 1000));
        // The arrow and the list are children of the button, so its window has to exist first.
        ASSERT_TRUE(m_button.CreateControls());
    }
    // Destroying the owner also destroys the button and its children.
    void TearDown() override { m_owner.DestroyWindow(); }

    CString ButtonText() const
    {
        CString text;
        m_button.GetWindowText(text);
        return text;
    }
    void ClickArrow()
    {
        CRect rect;
        m_button.GetArrow().GetClientRect(&rect);
        // Being an ASSERT inside a helper, a failed click ends this function but not the test that
        // called it.
        ASSERT_TRUE(SimulateClick(m_button.GetArrow().m_hWnd, rect.CenterPoint()));
    }

    CWnd m_owner;
    CButtonChg m_button;
};

TEST_F(ButtonChgTest, ChildrenSitAtTheRightEdgeAndTheListIsHidden)
{
    CRect client;
    m_button.GetClientRect(&client);
    CRect arrow;
    m_button.GetArrow().GetWindowRect(&arrow);
    // GetWindowRect gives screen coordinates; they are converted so that the edge can be compared
    // with the button's client area.
    m_button.ScreenToClient(&arrow);
    EXPECT_EQ(arrow.right, client.right);
    EXPECT_EQ(arrow.Width(), CButtonChg::kArrowWidth);
    EXPECT_EQ(m_button.GetArrow().GetDlgCtrlID(), 0xFFFF);
    EXPECT_TRUE(m_button.GetArrow().IsWindowVisible());
    EXPECT_EQ(m_button.GetCombo().GetDlgCtrlID(), 101);
    EXPECT_FALSE(m_button.GetCombo().IsWindowVisible());
    // Keeps the button's own painting from drawing over the arrow and the list.
    EXPECT_TRUE(m_button.GetStyle() & WS_CLIPCHILDREN);
}

TEST_F(ButtonChgTest, ThreeClicksOnTheArrowComeBackToTheFirstChoice)
{
    // Starts at 0, so the clicks go to 1, 2 and, past the last choice, back to 0.
    m_button.SetItems("Hour|Day|Week", 0, '|');
    const char* expected[] = {"Day", "Week", "Hour"};
    for (const char* text : expected)
    {
        ClickArrow();
        EXPECT_EQ(ButtonText(), text);
    }
    EXPECT_EQ(m_button.GetSelection(), 0);
}

TEST_F(ButtonChgTest, TheIndexRuleOfSetItemsAndSetSelection)
{
    // An index outside the list falls back to 0: for "a,b,c" both 3 and -1 show "a". Empty parts
    // count as choices, so "a,,c," has four and index 1 shows an empty text, and an empty string
    // still gives one choice.
    struct Case
    {
        const char* text;
        int index;
        int selected;
        const char* shown;
        int count;
    } cases[] = {
        {"a,b,c", 2, 2, "c", 3}, {"a,b,c", 3, 0, "a", 3}, {"a,b,c", -1, 0, "a", 3},
        {"one", 0, 0, "one", 1}, {"a,,c,", 1, 1, "", 4},  {"", 5, 0, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_button.SetItems(c.text, c.index, ',');
        EXPECT_EQ(m_button.GetItemCount(), c.count);
        EXPECT_EQ(m_button.GetSelection(), c.selected);
        EXPECT_EQ(ButtonText(), c.shown);
        EXPECT_EQ(m_button.GetCombo().GetCount(), c.count);
        EXPECT_EQ(m_button.GetCombo().GetCurSel(), c.selected);
    }
    m_button.SetItems("a,b,c", 0, ',');
    m_button.SetSelection(1, FALSE);
    EXPECT_EQ(ButtonText(), "b");
    EXPECT_EQ(m_button.GetCombo().GetCurSel(), 0); // only when asked
    m_button.SetSelection(7, TRUE);
    EXPECT_EQ(ButtonText(), "a");
    EXPECT_EQ(m_button.GetCombo().GetCurSel(), 0);
}

TEST_F(ButtonChgTest, MnemonicsStayOnTheButtonAndLeaveTheList)
{
    // A single & marks the mnemonic and a double one stands for the character itself. "&&&Pause"
    // is therefore a literal & followed by a marked P, and is listed as "&Pause".
    m_button.SetItems("&Start|Stop && go|&&&Pause", 0, '|');
    EXPECT_EQ(ButtonText(), "&Start");
    const char* listed[] = {"Start", "Stop & go", "&Pause"};
    for (int i = 0; i < 3; ++i)
    {
        CString text;
        m_button.GetCombo().GetLBText(i, text);
        EXPECT_EQ(text, listed[i]);
        // Each list entry carries the index of its choice as item data.
        EXPECT_EQ(m_button.GetCombo().GetItemData(i), static_cast<DWORD_PTR>(i));
    }
}

TEST_F(ButtonChgTest, TheDropDownListChoosesOrIsCancelled)
{
    // Starts in the middle, so a wrong step to 2 and a wrong reset to 0 would both be noticed.
    m_button.SetItems("Hour|Day|Week", 1, '|');
    m_button.SetDropDownMode(TRUE);
    ClickArrow();
    EXPECT_EQ(m_button.GetSelection(), 1); // a click in drop-down mode does not step
    EXPECT_TRUE(m_button.GetCombo().IsWindowVisible());
    EXPECT_TRUE(m_button.GetCombo().GetDroppedState());
    EXPECT_FALSE(m_button.GetArrow().IsWindowVisible());
    EXPECT_FALSE(m_button.GetArrow().IsWindowEnabled());
    korvo::test::SavePicture(m_owner.m_hWnd, "button-chg-dropped.png");

    // Closed without a choice: the choice stays and the arrow is back.
    m_button.GetCombo().ShowDropDown(FALSE);
    EXPECT_EQ(m_button.GetSelection(), 1);
    EXPECT_EQ(ButtonText(), "Day");
    EXPECT_FALSE(m_button.GetCombo().IsWindowVisible());
    EXPECT_TRUE(m_button.GetArrow().IsWindowVisible());
    EXPECT_TRUE(m_button.GetArrow().IsWindowEnabled());

    // A choice in the list becomes the button's.
    ClickArrow();
    // SetCurSel sends no CBN_SELCHANGE, so the notification is sent by hand in the form the list
    // would use: identifier and code in wParam, window handle in lParam.
    m_button.GetCombo().SetCurSel(2);
    m_button.SendMessage(WM_COMMAND, MAKEWPARAM(CButtonChg::kComboId, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(m_button.GetCombo().m_hWnd));
    EXPECT_EQ(m_button.GetSelection(), 2);
    EXPECT_EQ(ButtonText(), "Week");
    EXPECT_FALSE(m_button.GetCombo().IsWindowVisible());
    EXPECT_TRUE(m_button.GetArrow().IsWindowVisible());
    korvo::test::SavePicture(m_owner.m_hWnd, "button-chg.png");
}
} // namespace button_chg_test
