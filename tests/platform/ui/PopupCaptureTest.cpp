// A pop-up window of a registered class that holds the mouse capture gets every mouse
// message of the thread in its own client coordinates, also for clicks on other windows and
// their controls; once it lets go, the clicks reach what lies under the pointer again.
#include "platform/ui/Button.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace popup_capture_test
{
// A window that keeps the mouse messages it gets.
class CMouseLog : public CWnd
{
public:
    struct Entry
    {
        UINT message;
        int x;
        int y;
    };
    std::vector<Entry> entries;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            entries.push_back({message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(PopupCaptureTest, TheCapturingPopupGetsTheClicksOfOtherWindowsInItsOwnCoordinates)
{
    CMouseLog owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    CButton button;
    ASSERT_TRUE(
        button.Create("Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 150, 280, 180), &owner, 5));
    CMouseLog popup;
    ASSERT_TRUE(popup.CreateEx(0, AfxRegisterWndClass(0), "Calendar", WS_POPUP, 150, 120, 100, 60,
                               owner.m_hWnd, nullptr));
    char className[64] = {};
    ::GetClassName(popup.m_hWnd, className, sizeof className);
    EXPECT_NE(std::string(className), "");
    popup.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    popup.SetCapture();
    ASSERT_EQ(::GetCapture(), popup.m_hWnd);

    // A click on the owner at (10, 20) is at (-40, 0) in the pop-up's client area.
    ASSERT_TRUE(SimulateClick(owner.m_hWnd, POINT{10, 20}));
    AfxPumpWaitingMessages();
    ASSERT_EQ(popup.entries.size(), 2u);
    EXPECT_EQ(popup.entries[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(popup.entries[0].x, -40);
    EXPECT_EQ(popup.entries[0].y, 0);
    EXPECT_TRUE(owner.entries.empty());
    // A click on a control of the owner goes there too, and the button is not pressed.
    ASSERT_TRUE(SimulateClick(button.m_hWnd, POINT{5, 5}));
    AfxPumpWaitingMessages();
    ASSERT_EQ(popup.entries.size(), 4u);
    EXPECT_EQ(popup.entries[2].x, 205 - 50);
    EXPECT_EQ(popup.entries[2].y, 155 - 20);

    ::ReleaseCapture();
    ASSERT_TRUE(SimulateClick(owner.m_hWnd, POINT{10, 20}));
    AfxPumpWaitingMessages();
    EXPECT_EQ(popup.entries.size(), 4u);
    ASSERT_EQ(owner.entries.size(), 2u);
    EXPECT_EQ(owner.entries[0].x, 10);
    EXPECT_EQ(owner.entries[0].y, 20);
    // Keeping the owner's caption looking active and letting it go again.
    owner.FlashWindow(TRUE);
    owner.FlashWindow(FALSE);
    popup.DestroyWindow();
    owner.DestroyWindow();
}
} // namespace popup_capture_test
