// Simulated input: a click and a key take the user's road, through the window's messages with
// the modifier keys held, to the widgets of a control.
#include "platform/ui/InputSimulation.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

namespace input_simulation_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

TEST(InputSimulationTest, ClicksAndKeysArriveAsMessagesWithTheirModifiers)
{
    std::vector<LoggedMessage> log;
    CLoggingWnd window(&log, "window");
    bool shiftHeld = false;
    bool controlHeld = false;
    window.answer = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_LBUTTONDOWN || message == WM_KEYDOWN)
        {
            shiftHeld = ::GetKeyState(VK_SHIFT) < 0;
            controlHeld = ::GetKeyState(VK_CONTROL) < 0;
        }
        return false;
    };
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "input", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    ASSERT_TRUE(SimulateClick(window.m_hWnd, POINT{20, 30}, MK_SHIFT));
    EXPECT_TRUE(shiftHeld);
    EXPECT_FALSE(controlHeld);
    const auto downs = CLoggingWnd::Messages(log, "window", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const LoggedMessage& m : log)
    {
        if (m.message == WM_LBUTTONDOWN)
        {
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 20);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 30);
            EXPECT_TRUE(m.wParam & MK_SHIFT);
        }
    }
    ASSERT_TRUE(SimulateKey(window.m_hWnd, 'C', MK_CONTROL));
    EXPECT_TRUE(controlHeld);
    EXPECT_FALSE(shiftHeld);
    EXPECT_FALSE(SimulateKey(window.m_hWnd, 0xE8));
    window.DestroyWindow();
    EXPECT_FALSE(SimulateClick(window.m_hWnd, POINT{1, 1}));
}

TEST(InputSimulationTest, AControlActsOnTheInputItsMessagesPassOn)
{
    korvo::test::CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER, CRect(0, 0, 200, 200), &parent, 1));
    const HTREEITEM first = tree.InsertItem("first");
    const HTREEITEM second = tree.InsertItem("second");
    CRect rect;
    ASSERT_TRUE(tree.GetItemRect(second, &rect, TRUE));
    ASSERT_TRUE(SimulateClick(tree.m_hWnd, rect.CenterPoint()));
    EXPECT_EQ(tree.GetSelectedItem(), second);
    ASSERT_TRUE(SimulateKey(tree.m_hWnd, VK_UP));
    EXPECT_EQ(tree.GetSelectedItem(), first);
}
} // namespace input_simulation_test
