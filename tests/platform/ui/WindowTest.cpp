// Windows by handle: the messages of creation and destruction in their order, failures with
// their error codes, geometry and the size and move messages, showing and its states,
// enabling, text, relations and z-order, focus and capture, window data, and finding
// windows by class, text and point.
#include "platform/ui/Window.h"

#include "platform/base/LastError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <cstring>
#include <thread>

namespace window_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

// Exercises the window calls through logging windows, comparing both the results and the messages
// sent along the way. The tests create their own windows, which write into the fixture's one log
// in order of arrival, so order between windows can be checked as well as within one. Where a test
// needs a window to step in, it sets an answer function that can change a message's data or reply
// in place of the normal processing. The log is cleared before a step whose messages are counted.
// Teardown runs after the test's local windows have gone and pumps what they left queued.
class WindowTest : public testing::Test
{
protected:
    void TearDown() override { AfxPumpWaitingMessages(); }
    std::vector<LoggedMessage> log;
};

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200, nullptr,
                             nullptr));
    // The filter also names destruction and parent messages, so the comparison proves that none of
    // them arrived during creation.
    const std::vector<UINT> lifecycle{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE,    WM_SIZE,        WM_MOVE,
                                      WM_SHOWWINDOW,    WM_DESTROY,  WM_NCDESTROY, WM_PARENTNOTIFY};
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", lifecycle),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    // The window rectangle is what was asked for; the frame comes out of it.
    CRect rect;
    top.GetWindowRect(&rect);
    // The arguments were a place and a size, the rectangle holds edges: 10 + 300 = 310 and 20 +
    // 200 = 220.
    EXPECT_EQ(rect, CRect(10, 20, 310, 220));
    // WM_SIZE tells the client size, WM_MOVE the client area's place.
    for (const LoggedMessage& m : log)
    {
        if (m.message == WM_SIZE)
        {
            EXPECT_EQ(m.wParam, SIZE_RESTORED);
            CRect client;
            top.GetClientRect(&client);
            // Compared with the client rectangle and not with 300 by 200, because the frame takes
            // its share of the window.
            EXPECT_EQ(LOWORD(m.lParam), client.Width());
            EXPECT_EQ(HIWORD(m.lParam), client.Height());
        }
    }

    CLoggingWnd child(&log, "child");
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(1, 2, 41, 32), &top, 7));
    CLoggingWnd grandchild(&log, "grandchild");
    ASSERT_TRUE(grandchild.Create(nullptr, "grandchild", 0, CRect(0, 0, 5, 5), &child, 8));
    // Two windows were made below top, but it hears one WM_PARENTNOTIFY: creation is not reported
    // to it once for every descendant.
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_PARENTNOTIFY}), (std::vector<UINT>{WM_PARENTNOTIFY}));

    log.clear();
    // Destruction resets child.m_hWnd, so the handle is saved to ask about the dead window
    // afterwards.
    const HWND childHandle = child.m_hWnd;
    ASSERT_TRUE(top.DestroyWindow());
    // WM_DESTROY from the top down, WM_NCDESTROY from the bottom up.
    std::vector<std::string> order;
    for (const LoggedMessage& m : log)
    {
        if (m.message == WM_DESTROY)
            order.push_back("destroy " + m.window);
        else if (m.message == WM_NCDESTROY)
            order.push_back("ncdestroy " + m.window);
    }
    // The log is shared by the three windows, so their messages interleave here just as they were
    // received.
    const std::vector<std::string> expected{"destroy top",          "destroy child",   "destroy grandchild",
                                            "ncdestroy grandchild", "ncdestroy child", "ncdestroy top"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(::IsWindow(childHandle));
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(top.m_hWnd, nullptr);
    // A second destruction of the same handle fails with an error instead of being ignored.
    EXPECT_FALSE(::DestroyWindow(childHandle));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, CreationFailuresGiveTheirErrors)
{
    EXPECT_EQ(
        ::CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // WS_CHILD demands a parent and none is given. The next case gives one, but its handle names
    // no window, which is a different error.
    EXPECT_EQ(::CreateWindowEx(0, kDefaultWindowClassName, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                               nullptr, nullptr),
              nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    // The handle is an invented value, so the parent check fails before a window can be made.
    EXPECT_EQ(::CreateWindowEx(0, kDefaultWindowClassName, "", WS_CHILD, 0, 0, 1, 1,
                               reinterpret_cast<HWND>(0x4242), nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // Windows belong to the user-interface thread.
    std::thread([] {
        // The class and the arguments are good, so the thread is the sole reason to refuse. The
        // error is read on the thread that made the call, and join() keeps the checks inside this
        // test.
        EXPECT_EQ(::CreateWindowEx(0, kDefaultWindowClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }).join();

    // A window that refuses WM_CREATE is destroyed and never given out.
    CLoggingWnd refusing(&log, "refusing");
    // A result of -1 for WM_CREATE is how a window refuses to be created. The other messages are
    // not claimed, so they run their normal course.
    refusing.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = -1;
        return message == WM_CREATE;
    };
    EXPECT_FALSE(refusing.CreateEx(0, nullptr, "no", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(refusing.m_hWnd, nullptr);
    // The window had got as far as WM_CREATE, so it is taken down with the usual pair of messages,
    // and the object is left without a handle.
    EXPECT_EQ(CLoggingWnd::Messages(log, "refusing", {WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, GeometryAndTheSizeAndMoveMessages)
{
    CLoggingWnd top(&log, "top");
    // A pop-up without a border: its client area starts at its corner, (100, 50), which keeps the
    // sums below simple.
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr));
    CLoggingWnd child(&log, "child");
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(10, 20, 110, 70), &top, 1));
    CRect rect;
    child.GetClientRect(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 100, 50));
    child.GetWindowRect(&rect);
    // The child's place is relative to its parent's client area: 100 + 10 = 110 and 50 + 20 = 70,
    // then its size of 100 by 50 is added.
    EXPECT_EQ(rect, CRect(110, 70, 210, 120));
    CPoint point(5, 6);
    child.ClientToScreen(&point);
    // 110 + 5 = 115 and 70 + 6 = 76. Going back through the parent takes off 100 and 50, which
    // leaves (15, 26).
    EXPECT_EQ(point, CPoint(115, 76));
    top.ScreenToClient(&point);
    EXPECT_EQ(point, CPoint(15, 26));
    POINT points[2] = {{0, 0}, {1, 1}};
    ::MapWindowPoints(child.m_hWnd, top.m_hWnd, points, 2);
    // From child to parent the points shift by the child's place, (10, 20), so (1, 1) becomes (11,
    // 21).
    EXPECT_EQ(CPoint(points[1]), CPoint(11, 21));

    log.clear();
    child.MoveWindow(30, 40, 60, 25);
    // WM_WINDOWPOSCHANGED's default processing tells the new size and place.
    ASSERT_EQ(
        CLoggingWnd::Messages(log, "child", {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
        (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    for (const LoggedMessage& m : log)
    {
        if (m.message == WM_SIZE)
        {
            // The child has no frame, so its client size equals the 60 by 25 it was given.
            EXPECT_EQ(m.lParam, MAKELPARAM(60, 25));
        }
        if (m.message == WM_MOVE)
        {
            // For a child the place is told in the parent's client coordinates, not in screen
            // coordinates.
            EXPECT_EQ(m.lParam, MAKELPARAM(30, 40));
        }
    }

    // Only moved: no WM_SIZE. Nothing changed: nothing said.
    log.clear();
    // The zero size is ignored because of SWP_NOSIZE; x alone changes, from 30 to 31.
    child.SetWindowPos(nullptr, 31, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(CLoggingWnd::Messages(log, "child", {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_MOVE}));
    log.clear();
    // Exactly the rectangle the window already has, so the change is dropped before
    // WM_WINDOWPOSCHANGED.
    child.MoveWindow(31, 40, 60, 25);
    EXPECT_TRUE(CLoggingWnd::Messages(log, "child", {WM_WINDOWPOSCHANGED}).empty());

    // The window may change what it is given while it changes.
    child.answer = [](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(lParam)->cx = 77;
        // Returning false lets normal processing go on, now with the altered structure. That is
        // how the width becomes 77 although 10 was asked for.
        return false;
    };
    child.MoveWindow(0, 0, 10, 10);
    child.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 77);
}

TEST_F(WindowTest, SizableWindowsKeepToTheirTrackingLimits)
{
    CLoggingWnd top(&log, "top");
    // Set before the window is created, because WM_GETMINMAXINFO is sent during creation too. The
    // 200 by 200 asked for there lies inside both limits.
    top.answer = [](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_GETMINMAXINFO)
        {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{150, 100};
            info->ptMaxTrackSize = POINT{400, 300};
        }
        return false;
    };
    ASSERT_TRUE(top.CreateEx(0, nullptr, "sizable", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    CRect rect;
    top.MoveWindow(0, 0, 50, 500);
    top.GetWindowRect(&rect);
    // The two directions are limited separately: the width of 50 rises to 150 and the height of
    // 500 drops to 300.
    EXPECT_EQ(rect.Size(), CSize(150, 300));
}

TEST_F(WindowTest, WithoutASizingBorderOnlyTheProgramSizesAWindow)
{
    CLoggingWnd fixed(&log, "fixed");
    ASSERT_TRUE(fixed.CreateEx(0, nullptr, "fixed", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0,
                               200, 120, nullptr, nullptr));
    QWidget* widget = korvo::ui::FindWindowRecord(fixed.m_hWnd)->widget;
    // Equal minimum and maximum sizes on the Qt widget are what stops the desktop from resizing a
    // window without WS_THICKFRAME.
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
    // The program's own resize has to get past that lock, and the lock must then close around the
    // new size, as the checks below ask.
    fixed.MoveWindow(0, 0, 260, 150);
    CRect rect;
    fixed.GetWindowRect(&rect);
    EXPECT_EQ(rect.Size(), CSize(260, 150));
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
    // With a sizing border the desktop may size it within its limits.
    fixed.ModifyStyle(DS_MODALFRAME, WS_THICKFRAME);
    EXPECT_NE(widget->minimumSize(), widget->maximumSize());

    // The system menu: the window's own copy, greyed where the style says no, changeable.
    CMenu* menu = fixed.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // The style has WS_SYSMENU but no maximise box, so closing is available and maximising is
    // greyed.
    EXPECT_EQ(menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(menu->DeleteMenu(SC_SIZE, MF_BYCOMMAND));
    // 0xFFFFFFFF is the answer for an item that is not in the menu. The deletion shows through a
    // second call, so both calls reach the same copy.
    EXPECT_EQ(fixed.GetSystemMenu(FALSE)->GetMenuState(SC_SIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
    // The raw handle is saved because the reset below destroys this menu, after which the menu
    // pointer must not be used.
    const HMENU handle = menu->GetSafeHmenu();
    // TRUE throws the window's copy away and returns nothing. The next call with FALSE makes a new
    // one, which has SC_SIZE again.
    EXPECT_EQ(fixed.GetSystemMenu(TRUE), nullptr);
    EXPECT_FALSE(::IsMenu(handle));
    EXPECT_NE(fixed.GetSystemMenu(FALSE)->GetMenuState(SC_SIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
    // The window owns this copy, so destroying the window must destroy the menu as well.
    const HMENU last = fixed.GetSystemMenu(FALSE)->GetSafeHmenu();
    fixed.DestroyWindow();
    EXPECT_FALSE(::IsMenu(last));
}

TEST_F(WindowTest, APressWhereTheWindowSaysSizingEdgeSizesInsteadOfClicking)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(
        top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
    CRect client;
    top.GetClientRect(&client);
    // The lower right corner of the client area is a grip.
    top.answer = [&top](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NCHITTEST)
            return false;
        // WM_NCHITTEST carries screen coordinates. The macros read them as signed values, as
        // needed on a screen to the left of or above the primary one.
        CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        top.ScreenToClient(&point);
        CRect client;
        top.GetClientRect(&client);
        // A point in the last 10 pixels both ways counts as the grip, and the rest is answered as
        // client area, even where the frame is.
        result = point.x >= client.right - 10 && point.y >= client.bottom - 10 ? HTBOTTOMRIGHT : HTCLIENT;
        return true;
    };
    QWidget* widget = korvo::ui::FindWindowRecord(top.m_hWnd)->widget;
    // Three pixels in from the corner, well within the grip of 10.
    CPoint corner(client.right - 3, client.bottom - 3);
    top.ClientToScreen(&corner);
    log.clear();
    // QTest takes positions relative to the widget, so the screen point is mapped back first.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier,
                      widget->mapFromGlobal(QPoint(corner.x, corner.y)));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier,
                        widget->mapFromGlobal(QPoint(corner.x, corner.y)));
    // Both kinds of press are in the filter, so the result shows that the non-client one came and
    // that the client one did not.
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_NCLBUTTONDOWN, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_NCLBUTTONDOWN}));
    log.clear();
    // Far from the lower right corner, so the same answer function says HTCLIENT and the press
    // arrives as an ordinary click.
    CPoint inside(20, 20);
    top.ClientToScreen(&inside);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier,
                      widget->mapFromGlobal(QPoint(inside.x, inside.y)));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier,
                        widget->mapFromGlobal(QPoint(inside.x, inside.y)));
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_NCLBUTTONDOWN, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_LBUTTONDOWN}));
}

TEST_F(WindowTest, AWindowThatShowsItselfWhenToldKeepsItsOwnState)
{
    CLoggingWnd top(&log, "top");
    bool told = false;
    top.answer = [&top, &told](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        // wParam is nonzero when the window is being shown. The flag is set before the nested
        // ShowWindow, so that a further WM_SHOWWINDOW cannot start the same thing again.
        if (message == WM_SHOWWINDOW && wParam && !told)
        {
            told = true;
            top.ShowWindow(SW_SHOWMAXIMIZED);
        }
        return false;
    };
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    // ShowWindow returns whether the window was visible before, hence false. The outer call asks
    // for the normal state but must not undo the maximising done inside it.
    EXPECT_FALSE(top.ShowWindow(SW_SHOWNORMAL));
    EXPECT_TRUE(top.IsWindowVisible());
    EXPECT_TRUE(top.IsZoomed());
}

TEST_F(WindowTest, ShowingAndItsStates)
{
    CLoggingWnd top(&log, "top");
    // Created without WS_VISIBLE, so that the child can be visible by its own style while its
    // parent is still hidden.
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    CLoggingWnd child(&log, "child");
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
    // Visible only when its parent is.
    EXPECT_TRUE(child.GetStyle() & WS_VISIBLE);
    // The style bit speaks for the child alone, while IsWindowVisible also takes the parents into
    // account. Showing top is enough to change the answer.
    EXPECT_FALSE(child.IsWindowVisible());
    EXPECT_FALSE(top.ShowWindow(SW_SHOW));
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_TRUE(top.ShowWindow(SW_SHOW));
    // Top was shown twice but told once: the second call found it visible and changed nothing.
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_SHOWWINDOW}), (std::vector<UINT>{WM_SHOWWINDOW}));

    log.clear();
    top.ShowWindow(SW_MAXIMIZE);
    EXPECT_TRUE(top.IsZoomed());
    bool maximized = false;
    // Parent and child share the log, so the window's name is checked too. One matching entry is
    // enough, however many WM_SIZE messages the change brings.
    for (const LoggedMessage& m : log)
        maximized |= m.window == "top" && m.message == WM_SIZE && m.wParam == SIZE_MAXIMIZED;
    EXPECT_TRUE(maximized);
    top.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(top.IsZoomed());
    top.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(top.IsIconic());
    top.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(top.IsIconic());

    // Again the state before the call: true for the first hide, false for the second.
    EXPECT_TRUE(top.ShowWindow(SW_HIDE));
    EXPECT_FALSE(top.IsWindowVisible());
    EXPECT_FALSE(top.ShowWindow(SW_HIDE));
}

TEST_F(WindowTest, EnablingSendsWmEnableOnAChange)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(top.IsWindowEnabled());
    EXPECT_FALSE(top.EnableWindow(FALSE)); // was enabled
    EXPECT_FALSE(top.IsWindowEnabled());
    EXPECT_TRUE(top.GetStyle() & WS_DISABLED);
    EXPECT_TRUE(top.EnableWindow(FALSE)); // was disabled; no change
    EXPECT_TRUE(top.EnableWindow(TRUE));
    // Three calls but two changes, since disabling a disabled window sends nothing.
    EXPECT_EQ(CLoggingWnd::Messages(log, "top", {WM_ENABLE}), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));
}

TEST_F(WindowTest, TextIsKeptByTheDefaultProcedureAndCutAtAWholeCharacter)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "Start", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    char buffer[16];
    EXPECT_EQ(top.GetWindowText(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Start");
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // the C after \xB0 would be read as one of them.
    top.SetWindowText("Kessel \xC3\x84 \xC2\xB0"
                      "C");
    // The length counts bytes, not letters: 7 for the word and its space, 2 for the first special
    // letter, 1 for the space, 2 for the degree sign and 1 for the C.
    EXPECT_EQ(top.GetWindowTextLength(), 13);
    struct Case
    {
        // The buffer size includes the terminator. With 9 there is room for 8 bytes, which would
        // take in half of the two-byte letter, so 7 are copied; with 10 the letter fits; with 1
        // there is room for the terminator alone.
        int size;
        const char* expected;
    };
    // "Kessel " then a two-byte letter: a buffer that would split it stops before it.
    const Case cases[] = {{9, "Kessel "}, {10, "Kessel \xC3\x84"}, {1, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(::GetWindowText(top.m_hWnd, buffer, c.size), static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(buffer, c.expected);
    }
    CString text;
    // The CString form needs no size from the caller and returns the text uncut.
    top.GetWindowText(text);
    EXPECT_EQ(text, CString("Kessel \xC3\x84 \xC2\xB0"
                            "C"));
}

TEST_F(WindowTest, RelationsAndZOrder)
{
    CLoggingWnd owner(&log, "owner");
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr));
    CLoggingWnd popup(&log, "popup");
    // For a window without WS_CHILD the handle passed as parent becomes its owner. The next window
    // is owned in the same way but is not a pop-up, and this makes the difference for GetParent
    // below.
    ASSERT_TRUE(popup.CreateEx(0, nullptr, "popup", WS_POPUP, 0, 0, 10, 10, owner.m_hWnd, nullptr));
    CLoggingWnd owned(&log, "owned");
    ASSERT_TRUE(owned.CreateEx(0, nullptr, "owned", WS_OVERLAPPED, 0, 0, 10, 10, owner.m_hWnd, nullptr));
    CLoggingWnd first(&log, "first"), second(&log, "second"), inner(&log, "inner");
    ASSERT_TRUE(first.Create(nullptr, "first", WS_VISIBLE, CRect(0, 0, 50, 50), &owner, 101));
    ASSERT_TRUE(second.Create(nullptr, "second", WS_VISIBLE, CRect(60, 0, 110, 50), &owner, 102));
    ASSERT_TRUE(inner.Create(nullptr, "inner", WS_VISIBLE, CRect(0, 0, 5, 5), &first, 103));

    EXPECT_EQ(::GetParent(first.m_hWnd), owner.m_hWnd);
    EXPECT_EQ(::GetParent(popup.m_hWnd), owner.m_hWnd); // a pop-up's parent is its owner
    // GetParent reports an owner only for a pop-up. For this owned overlapped window the owner has
    // to be asked for with GW_OWNER.
    EXPECT_EQ(::GetParent(owned.m_hWnd), nullptr);
    EXPECT_EQ(::GetWindow(owned.m_hWnd, GW_OWNER), owner.m_hWnd);
    EXPECT_EQ(owned.GetOwner(), &owner);
    // Children in z-order: the first made is first; owned windows are not children.
    EXPECT_EQ(::GetWindow(owner.m_hWnd, GW_CHILD), first.m_hWnd);
    EXPECT_EQ(::GetWindow(first.m_hWnd, GW_HWNDNEXT), second.m_hWnd);
    EXPECT_EQ(::GetWindow(second.m_hWnd, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(::GetWindow(second.m_hWnd, GW_HWNDPREV), first.m_hWnd);
    ::SetWindowPos(second.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // HWND_TOP moved second ahead of first. The enumeration further down relies on this new order.
    EXPECT_EQ(::GetWindow(owner.m_hWnd, GW_CHILD), second.m_hWnd);
    // IsChild looks through several levels, so a grandchild counts. A pop-up does not, because it
    // is owned and not contained.
    EXPECT_TRUE(::IsChild(owner.m_hWnd, inner.m_hWnd));
    EXPECT_FALSE(::IsChild(owner.m_hWnd, popup.m_hWnd));
    EXPECT_EQ(inner.GetTopLevelParent(), &owner);

    // A pop-up's top-level parent is the owner it belongs to, also from a child within it.
    CLoggingWnd inPopup(&log, "inPopup");
    ASSERT_TRUE(inPopup.Create(nullptr, "inPopup", WS_VISIBLE, CRect(0, 0, 5, 5), &popup, 105));
    const struct
    {
        const char* name;
        HWND window;
        // GA_PARENT goes up one step and ignores owners, GA_ROOT climbs parents until there are
        // none left, and GA_ROOTOWNER carries on through owners. From inPopup the root is
        // therefore popup, while the root owner is owner.
        UINT flags;
        HWND expected;
    } ancestors[] = {
        {"child's parent", inner.m_hWnd, GA_PARENT, first.m_hWnd},
        {"pop-up has no parent", popup.m_hWnd, GA_PARENT, nullptr},
        {"child's root", inner.m_hWnd, GA_ROOT, owner.m_hWnd},
        {"pop-up is its own root", inPopup.m_hWnd, GA_ROOT, popup.m_hWnd},
        {"owned is its own root", owned.m_hWnd, GA_ROOT, owned.m_hWnd},
        {"pop-up's root owner", inPopup.m_hWnd, GA_ROOTOWNER, owner.m_hWnd},
        {"owned window's root owner", owned.m_hWnd, GA_ROOTOWNER, owner.m_hWnd},
        {"no window", nullptr, GA_ROOT, nullptr},
    };
    for (const auto& c : ancestors)
    {
        // Names the row in a failure message, since the rows share one check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::GetAncestor(c.window, c.flags), c.expected);
    }
    EXPECT_EQ(popup.GetTopLevelParent(), &owner);
    EXPECT_EQ(inPopup.GetTopLevelParent(), &owner);
    // The owned window is followed to its owner here, although GetParent gives nothing for it.
    EXPECT_EQ(owned.GetTopLevelParent(), &owner);
    EXPECT_EQ(owner.GetTopLevelParent(), &owner);
    inPopup.DestroyWindow();

    EXPECT_EQ(owner.GetDlgItem(102), &second);
    EXPECT_EQ(owner.GetDlgItem(103), nullptr); // not a direct child
    EXPECT_EQ(second.GetDlgCtrlID(), 102);
    // Lookup goes by the id the window has now, so the new number finds it at once.
    second.SetDlgCtrlID(104);
    EXPECT_EQ(owner.GetDlgItem(104), &second);

    std::vector<HWND> all;
    ::EnumChildWindows(
        owner.m_hWnd,
        [](HWND hwnd, LPARAM lParam) {
            // The callback is a plain function pointer and the lambda cannot capture, so the list
            // travels through lParam. Returning TRUE keeps the enumeration going.
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    // Children come in z-order, with a window's own children straight after it: second is on top,
    // then first, then inner inside first.
    EXPECT_EQ(all, (std::vector<HWND>{second.m_hWnd, first.m_hWnd, inner.m_hWnd}));

    // A child moved to another parent.
    inner.SetParent(&second);
    EXPECT_EQ(::GetParent(inner.m_hWnd), second.m_hWnd);
    // Changing the parent must not cost the window its visible style.
    EXPECT_TRUE(inner.GetStyle() & WS_VISIBLE);

    // The owner's end takes its owned windows first.
    log.clear();
    owner.DestroyWindow();
    EXPECT_EQ(popup.m_hWnd, nullptr);
    EXPECT_EQ(owned.m_hWnd, nullptr);
    ASSERT_FALSE(log.empty());
    // The first message of the whole teardown goes to another window, so the owned ones are dealt
    // with before the owner hears of its end.
    EXPECT_NE(log.front().window, "owner");
}

TEST_F(WindowTest, FocusMovesWithItsMessages)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(
        top.CreateEx(0, nullptr, "top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CLoggingWnd a(&log, "a"), b(&log, "b");
    ASSERT_TRUE(a.Create(nullptr, "a", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, "b", WS_VISIBLE, CRect(60, 0, 110, 50), &top, 2));
    // Showing the windows may leave activation and focus messages waiting. They are handled now,
    // so that they cannot turn up among the entries counted below.
    AfxPumpWaitingMessages();
    a.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &a);
    log.clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(b.SetFocus(), &a);
    EXPECT_EQ(::GetFocus(), b.m_hWnd);
    // An exact count: nothing else may be logged. It also guards the reads by index that follow.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].window, "a");
    EXPECT_EQ(log[0].message, WM_KILLFOCUS);
    // The message to the losing window names the one that gains the focus; the message to the
    // gaining window names the one that lost it.
    EXPECT_EQ(log[0].wParam, reinterpret_cast<WPARAM>(b.m_hWnd));
    EXPECT_EQ(log[1].window, "b");
    EXPECT_EQ(log[1].message, WM_SETFOCUS);
    EXPECT_EQ(log[1].wParam, reinterpret_cast<WPARAM>(a.m_hWnd));
    // The same window again: nothing.
    log.clear();
    b.SetFocus();
    EXPECT_TRUE(log.empty());
    // A destroyed focus window leaves the focus with its parent.
    b.DestroyWindow();
    // The focus goes to the parent, not to the sibling a, which had it before b.
    EXPECT_EQ(::GetFocus(), top.m_hWnd);
}

TEST_F(WindowTest, CaptureTellsTheWindowThatLosesIt)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    CLoggingWnd child(&log, "child");
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
    // Nothing held the capture yet, so there is no previous window to return.
    EXPECT_EQ(top.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &top);
    log.clear();
    EXPECT_EQ(child.SetCapture(), &top);
    ASSERT_EQ(CLoggingWnd::Messages(log, "top", {WM_CAPTURECHANGED}), (std::vector<UINT>{WM_CAPTURECHANGED}));
    // lParam names the new holder. Reading the last entry also shows that nothing was logged after
    // top was told.
    EXPECT_EQ(log.back().lParam, reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_TRUE(::ReleaseCapture());
    EXPECT_EQ(::GetCapture(), nullptr);
    // Letting go tells the holder with the same message as a takeover by another window does.
    EXPECT_EQ(CLoggingWnd::Messages(log, "child", {WM_CAPTURECHANGED}),
              (std::vector<UINT>{WM_CAPTURECHANGED}));
    // Releasing when nobody holds the capture still counts as success.
    EXPECT_TRUE(::ReleaseCapture());
}

TEST_F(WindowTest, WindowDataAndStyles)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(WS_EX_TOOLWINDOW, nullptr, "top", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                             nullptr));
    EXPECT_EQ(top.GetStyle() & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(top.GetExStyle(), WS_EX_TOOLWINDOW);
    ::SetWindowLongPtr(top.m_hWnd, GWLP_USERDATA, 0x1234);
    EXPECT_EQ(::GetWindowLongPtr(top.m_hWnd, GWLP_USERDATA), 0x1234);
    // A window made through CWnd has the shared AfxWndProc as its procedure, whichever class it
    // was created from.
    EXPECT_EQ(::GetWindowLongPtr(top.m_hWnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
    EXPECT_TRUE(top.ModifyStyle(0, WS_CAPTION));
    EXPECT_TRUE(top.GetStyle() & WS_CAPTION);
    // ModifyStyle reports whether the style changed. The bit is already set, so the second call
    // returns false.
    EXPECT_FALSE(top.ModifyStyle(0, WS_CAPTION));
    // Visibility follows ShowWindow, not the style bits.
    ::SetWindowLong(top.m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    // The style written above lacks WS_VISIBLE, yet the window stays on the screen.
    EXPECT_TRUE(top.IsWindowVisible());
    // 99 is no known index. Zero could also be a genuine value, so the error code tells the two
    // apart.
    EXPECT_EQ(::GetWindowLong(top.m_hWnd, 99), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, FindingWindowsByClassTextAndPoint)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "KorvoWndClass";
    ::RegisterClass(&wc);
    // The class exists now but has no window yet, and it is windows that are searched.
    EXPECT_EQ(::FindWindow("KorvoWndClass", nullptr), nullptr);
    CLoggingWnd main(&log, "main");
    ASSERT_TRUE(main.CreateEx(0, "KorvoWndClass", "Korvo", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 200, 150,
                              nullptr, nullptr));
    CLoggingWnd child(&log, "child");
    ASSERT_TRUE(child.Create(nullptr, "pane", WS_VISIBLE, CRect(10, 10, 60, 60), &main, 1));
    EXPECT_EQ(::FindWindow("korvowndclass", nullptr), main.m_hWnd);
    // A null class or text matches whatever a window has, and the comparison ignores case for
    // both. When both are given, both must match, as the next check shows.
    EXPECT_EQ(::FindWindow(nullptr, "KORVO"), main.m_hWnd);
    EXPECT_EQ(::FindWindow("KorvoWndClass", "other"), nullptr);
    EXPECT_EQ(CWnd::FindWindow("KorvoWndClass", nullptr), &main);
    // With a parent given, its children are searched instead of the top-level windows.
    EXPECT_EQ(::FindWindowEx(main.m_hWnd, nullptr, nullptr, "pane"), child.m_hWnd);

    // Lets the windows finish appearing before they are looked up by their place on the screen.
    AfxPumpWaitingMessages();
    POINT inChild{100 + 20, 100 + 20};
    EXPECT_EQ(::WindowFromPoint(inChild), child.m_hWnd);
    // 150 to the right of the window's corner is past the child, which ends at 60, so the point
    // belongs to main.
    EXPECT_EQ(::WindowFromPoint(POINT{100 + 150, 100 + 20}), main.m_hWnd);
    EXPECT_EQ(::ChildWindowFromPoint(main.m_hWnd, POINT{20, 20}), child.m_hWnd);
    // ChildWindowFromPoint takes client coordinates. A point inside the parent that hits no child
    // gives the parent itself, and a point outside gives nothing.
    EXPECT_EQ(::ChildWindowFromPoint(main.m_hWnd, POINT{150, 20}), main.m_hWnd);
    EXPECT_EQ(::ChildWindowFromPoint(main.m_hWnd, POINT{500, 20}), nullptr);

    // The desktop is the screen.
    CRect screen;
    CWnd::GetDesktopWindow()->GetWindowRect(&screen);
    EXPECT_GT(screen.Width(), 0);
    EXPECT_EQ(::GetParent(::GetDesktopWindow()), nullptr);
}

TEST_F(WindowTest, PlacementRoundTrip)
{
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 220, 130, nullptr,
                             nullptr));
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(top.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // Edges again, not sizes: 20 + 220 = 240 and 30 + 130 = 160.
    EXPECT_EQ(CRect(placement.rcNormalPosition), CRect(20, 30, 240, 160));
    // One call changes both the normal rectangle and the state. Maximised, the window no longer
    // occupies this rectangle but has to remember it.
    placement.rcNormalPosition = RECT{40, 50, 340, 250};
    placement.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(top.SetWindowPlacement(&placement));
    EXPECT_TRUE(top.IsZoomed());
    WINDOWPLACEMENT again{};
    top.GetWindowPlacement(&again);
    EXPECT_EQ(again.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The rectangle set above comes back, not the one the maximised window fills.
    EXPECT_EQ(CRect(again.rcNormalPosition), CRect(40, 50, 340, 250));
    // Hidden, it still tells the state it comes back in.
    top.ShowWindow(SW_RESTORE);
    // The order matters: the window is first restored and then hidden, so the state to come back
    // to is the normal one, and SW_HIDE itself is not reported.
    top.ShowWindow(SW_HIDE);
    top.GetWindowPlacement(&again);
    EXPECT_EQ(again.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}
} // namespace window_test
