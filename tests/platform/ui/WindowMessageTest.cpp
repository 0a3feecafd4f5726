// Sending, posting and dispatching to windows, and what the default window procedure does
// with the messages a window leaves to it.
#include "platform/ui/WindowMessage.h"

#include "platform/base/LastError.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

namespace window_message_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

// Checks how sent, posted and broadcast messages reach window procedures, and what default
// processing makes of those a window leaves unanswered. Tests start with a visible pop-up at (100,
// 100) holding a child at (10, 10), both writing what they receive into one shared log. Creation
// fills the queue and the log, so the fixture pumps and then clears, and a test sees just what it
// causes itself. The log is declared before the windows that hold its address, so it outlives
// them.
class WindowMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(10, 10, 60, 60), &top, 3));
        AfxPumpWaitingMessages();
        log.clear();
    }
    // Destroying top takes child with it. In the test that sends Alt+F4 the window has already
    // gone by the time this runs.
    void TearDown() override { top.DestroyWindow(); }
    std::vector<LoggedMessage> log;
    CLoggingWnd top{&log, "top"};
    CLoggingWnd child{&log, "child"};
};

TEST_F(WindowMessageTest, DeadWindowsAndThreadMessages)
{
    // A made-up value that was not returned by a window creation, so both calls below must refuse
    // it.
    const HWND dead = reinterpret_cast<HWND>(0x777);
    EXPECT_EQ(::SendMessage(dead, WM_NULL, 0, 0), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(::PostMessage(dead, WM_NULL, 0, 0));
    // No window: a thread message of the calling thread.
    ASSERT_TRUE(::PostMessage(nullptr, WM_APP, 5, 6));
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(::DispatchMessage(&msg), 0);
    // A message for a window that died while it waited goes nowhere.
    CLoggingWnd doomed(&log, "doomed");
    ASSERT_TRUE(doomed.CreateEx(0, nullptr, "doomed", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
    // Post first, destroy second: the message is still queued when its window dies. The log is
    // then cleared of the destruction messages, so an entry after pumping could come only from the
    // stale message.
    doomed.PostMessage(WM_APP);
    doomed.DestroyWindow();
    log.clear();
    AfxPumpWaitingMessages();
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowMessageTest, DefaultProcessingOfTheMessagesWindowsLeaveToIt)
{
    // The right button's release asks for the context menu, which goes up to the parent.
    child.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(CLoggingWnd::Messages(log, "top", {WM_CONTEXTMENU}), (std::vector<UINT>{WM_CONTEXTMENU}));
    // The release came in client coordinates and the menu request leaves in screen coordinates:
    // 100 + 10 + 5 = 115 and 100 + 10 + 6 = 116.
    EXPECT_EQ(log.back().lParam, MAKELPARAM(115, 116));
    log.clear();
    EXPECT_EQ(child.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(115, 116)), HTCLIENT);
    // The position is a screen point. The child covers 110 to 160 both ways, so (115, 116) hits it
    // and (5, 6) does not.
    EXPECT_EQ(child.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(5, 6)), HTNOWHERE);

    // The system menu's commands.
    child.SendMessage(WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN_BIT);
    // The key went to the child, yet top receives the close command and then WM_CLOSE. Nobody
    // answers WM_CLOSE, so top is destroyed and the child with it.
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_SYSCOMMAND, WM_CLOSE}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_FALSE(::IsWindow(child.m_hWnd));
}

TEST_F(WindowMessageTest, TheCursorQuestionGoesToTheParentFirstThenTheClassCursorIsSet)
{
    const HCURSOR cross = ::LoadCursor(nullptr, IDC_CROSS);
    CLoggingWnd pane(&log, "pane");
    ASSERT_TRUE(
        pane.Create(AfxRegisterWndClass(0, cross), "pane", WS_VISIBLE, CRect(100, 10, 150, 60), &top, 4));
    ::SetCursor(nullptr);
    pane.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pane.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_SETCURSOR}), (std::vector<UINT>{WM_SETCURSOR}));
    EXPECT_EQ(::GetCursor(), cross);
    // A parent that answers TRUE keeps the class cursor from being set.
    top.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        // The result is written for whatever message comes, but the return value claims
        // WM_SETCURSOR alone.
        result = TRUE;
        return message == WM_SETCURSOR;
    };
    ::SetCursor(nullptr);
    EXPECT_EQ(pane.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pane.m_hWnd),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(::GetCursor(), nullptr);
}

TEST_F(WindowMessageTest, SystemCommandsMinimiseMaximiseRestoreAndClose)
{
    CLoggingWnd main(&log, "main");
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr));
    main.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(main.IsZoomed());
    main.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(main.IsZoomed());
    main.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(main.IsIconic());
    // Kept aside because destruction clears m_hWnd, and the dead handle is what has to be tested.
    const HWND hwnd = main.m_hWnd;
    main.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(WindowMessageTest, BroadcastReachesTopLevelWindowsOnly)
{
    CLoggingWnd second(&log, "second");
    ASSERT_TRUE(second.CreateEx(0, nullptr, "second", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
    log.clear();
    const UINT message = ::RegisterWindowMessage("Korvo broadcast");
    ::SendMessage(HWND_BROADCAST, message, 1, 2);
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {message}).size(), 1u);
    EXPECT_EQ(CLoggingWnd::Messages(log, "second", {message}).size(), 1u);
    EXPECT_TRUE(CLoggingWnd::Messages(log, "child", {message}).empty());
    log.clear();
    // Unlike the sent broadcast above, this one waits in the queue, so the pump must run before
    // the log is read.
    ASSERT_TRUE(::PostMessage(HWND_BROADCAST, message, 3, 4));
    AfxPumpWaitingMessages();
    EXPECT_EQ(CLoggingWnd::Messages(log, "second", {message}).size(), 1u);
}
} // namespace window_message_test
