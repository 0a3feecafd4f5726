// The status bar: panes from indicator ids (widths from their strings, a missing string
// refused), the first pane stretching and holding the window's text, pane widths and texts
// set by the program, and indicators shown only while their update handlers enable them.
#include "platform/ui/StatusBar.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/WinApp.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

namespace frame_test
{
namespace
{
TEST(StatusBarTest, PanesTakeTheirWidthsFromTheirStringsAndTheFirstStretches)
{
    TestApplication test;
    CStatusBar& bar = test.frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_NUM), 3);
    EXPECT_EQ(bar.GetItemID(1), static_cast<UINT>(ID_TEST_PANE));
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(width, 70);
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(style & SBPS_STRETCH, static_cast<UINT>(SBPS_STRETCH));
    CRect client;
    bar.GetClientRect(&client);
    RECT first;
    RECT second;
    RECT last;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(1, &second);
    bar.GetItemRect(3, &last);
    EXPECT_GT(first.right - first.left, client.Width() / 2);
    EXPECT_LT(first.right, second.left);
    EXPECT_LT(last.right, client.right);
    // A wider pane moves the stretchy one's end.
    bar.SetPaneInfo(1, ID_TEST_PANE, SBPS_NORMAL, 150);
    RECT firstAfter;
    bar.GetItemRect(0, &firstAfter);
    EXPECT_EQ(firstAfter.right, first.right - 80);

    // An indicator without a string cannot be made.
    CStatusBar other;
    ASSERT_TRUE(other.Create(test.frame));
    const UINT missing[] = {ID_SEPARATOR, 4711};
    EXPECT_FALSE(other.SetIndicators(missing, 2));
}

TEST(StatusBarTest, TextsOfPanesAndOfTheWindow)
{
    TestApplication test;
    CStatusBar& bar = test.frame->m_wndStatusBar;
    ASSERT_TRUE(bar.SetPaneText(1, "x=12"));
    EXPECT_EQ(bar.GetPaneText(1), "x=12");
    EXPECT_FALSE(bar.SetPaneText(9, "nowhere"));
    // The window's text is the first pane's.
    bar.SetWindowText("Copying");
    EXPECT_EQ(bar.GetPaneText(0), "Copying");
    CString text;
    bar.GetWindowText(text);
    EXPECT_EQ(text, "Copying");
    EXPECT_EQ(bar.GetWindowTextLength(), 7);
}

TEST(StatusBarTest, IndicatorsShowWhileTheirHandlersEnableThem)
{
    TestApplication test;
    CStatusBar& bar = test.frame->m_wndStatusBar;
    BYTE keys[256] = {};
    keys[VK_CAPITAL] = 0x01;
    SetKeyboardState(keys);
    test.Settle();
    EXPECT_EQ(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);
    EXPECT_NE(bar.GetPaneStyle(3) & SBPS_DISABLED, 0u);
    // A pane without a handler keeps its state.
    EXPECT_EQ(bar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
    keys[VK_CAPITAL] = 0;
    keys[VK_NUMLOCK] = 0x01;
    SetKeyboardState(keys);
    test.Settle();
    EXPECT_NE(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);
    EXPECT_EQ(bar.GetPaneStyle(3) & SBPS_DISABLED, 0u);
    keys[VK_NUMLOCK] = 0;
    SetKeyboardState(keys);
}
} // namespace
} // namespace frame_test
