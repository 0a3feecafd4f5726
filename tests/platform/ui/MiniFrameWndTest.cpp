// The frame of a floating bar: its caption is the bar's text, its size follows the bar,
// closing it hides the bar (the frame's bar command shows it again), and the bar's commands
// reach the frame it belongs to.
#include "platform/ui/MiniFrameWnd.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

namespace frame_test
{
namespace
{
TEST(MiniFrameWndTest, AFloatingBarsFrameFollowsItsBar)
{
    TestApplication test;
    CTestMainFrame& frame = *test.frame;
    CToolBar& bar = frame.m_wndToolBar;
    frame.FloatControlBar(&bar, CPoint(30, 500));
    test.Settle();
    auto* floating = dynamic_cast<CMiniDockFrameWnd*>(bar.GetParentFrame());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(::GetWindow(floating->m_hWnd, GW_OWNER), frame.m_hWnd);
    CString caption;
    floating->GetWindowText(caption);
    EXPECT_EQ(caption, "Main");
    CRect client;
    floating->GetClientRect(&client);
    const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(client.Size(), size);

    // Its buttons follow the main frame's handlers and send their commands there.
    test.NewDrawing();
    test.Settle();
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_SAVE)) & TBBS_DISABLED, 0u);
    RouteLog().clear();
    floating->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_ROUTE_MAIN, 0), 0);
    EXPECT_EQ(RouteLog(), std::vector<std::string>{"main frame"});

    // Closing hides the bar; the bar's command brings it back in its frame.
    floating->SendMessage(WM_CLOSE);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(floating->IsWindowVisible());
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(AFX_IDW_TOOLBAR, 0), 0);
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_TRUE(floating->IsWindowVisible());
}
} // namespace
} // namespace frame_test
