// The toolkit's input as window messages: mouse buttons and moves with client coordinates and
// MK_* flags (and the hit test and cursor question before them), double clicks as the class
// asks, the context menu after the right button, the capture, the wheel, keys with their
// virtual-key codes and characters, system keys, and the close box. Input is fed through the
// toolkit's own window-system path, as the desktop delivers it.
#include "platform/ui/qt/WindowWidget.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/WindowRecord.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QWindow>

namespace window_widget_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

const std::vector<UINT> kMouse{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                               WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEMOVE,     WM_CONTEXTMENU, WM_MOUSEWHEEL};
const std::vector<UINT> kKeys{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};

class WindowWidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(20, 10, 120, 60), &top, 5));
        // Clicks that other tests give widgets directly can leave the toolkit believing a
        // button is still held; input through the window system starts with none.
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        {
            if (QGuiApplication::mouseButtons() & button)
                QTest::mouseRelease(Window(), button, Qt::NoModifier, QPoint(1, 1));
        }
        AfxPumpWaitingMessages();
        log.clear();
    }
    void TearDown() override
    {
        ::ReleaseCapture();
        top.DestroyWindow();
        AfxPumpWaitingMessages();
    }
    QWindow* Window() const { return korvo::ui::FindWindowRecord(top.m_hWnd)->widget->windowHandle(); }

    std::vector<LoggedMessage> log;
    CLoggingWnd top{&log, "top"};
    CLoggingWnd child{&log, "child"};
};

TEST_F(WindowWidgetTest, ButtonsArriveWithClientCoordinatesAndFlags)
{
    QTest::mousePress(Window(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 25));
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 25));
    std::vector<LoggedMessage> got;
    for (const LoggedMessage& m : log)
    {
        if (m.window == "child")
            got.push_back(m);
    }
    auto down = std::find_if(got.begin(), got.end(),
                             [](const LoggedMessage& m) { return m.message == WM_LBUTTONDOWN; });
    ASSERT_NE(down, got.end());
    ASSERT_GE(down - got.begin(), 2);
    EXPECT_EQ(down->wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(down->lParam, MAKELPARAM(10, 15));
    // The hit test (screen coordinates) and the cursor question come first.
    EXPECT_EQ((down - 2)->message, WM_NCHITTEST);
    EXPECT_EQ((down - 2)->lParam, MAKELPARAM(130, 75));
    EXPECT_EQ((down - 1)->message, WM_SETCURSOR);
    EXPECT_EQ((down - 1)->wParam, reinterpret_cast<WPARAM>(child.m_hWnd));
    EXPECT_EQ((down - 1)->lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(CLoggingWnd::Messages(log, "child", {WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONUP}));
    EXPECT_EQ(log.back().wParam, MK_SHIFT);
    EXPECT_EQ(log.back().lParam, MAKELPARAM(10, 15));
    // The parent had nothing of it.
    EXPECT_TRUE(CLoggingWnd::Messages(log, "top", kMouse).empty());
    // Where the mouse was, for the message last taken.
    EXPECT_EQ(::GetMessagePos(), static_cast<DWORD>(MAKELONG(130, 75)));
}

TEST_F(WindowWidgetTest, DoubleClicksOnlyForClassesThatAskForThem)
{
    WNDCLASS plain{};
    plain.lpfnWndProc = ::DefWindowProc;
    plain.lpszClassName = "NoDoubleClicks";
    ::RegisterClass(&plain);
    CLoggingWnd single(&log, "single");
    ASSERT_TRUE(single.Create("NoDoubleClicks", "single", WS_VISIBLE, CRect(130, 10, 190, 60), &top, 6));
    QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(140, 20));
    const std::vector<UINT> buttons{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    EXPECT_EQ(CLoggingWnd::Messages(log, "child", buttons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(CLoggingWnd::Messages(log, "single", buttons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(WindowWidgetTest, TheRightButtonAsksForTheContextMenuWhichGoesToTheParent)
{
    QTest::mouseClick(Window(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_EQ(CLoggingWnd::Messages(log, "child", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}),
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}));
    // Not handled by the child: its parent gets it, with the window and screen point.
    ASSERT_EQ(CLoggingWnd::Messages(log, "top", {WM_CONTEXTMENU}), (std::vector<UINT>{WM_CONTEXTMENU}));
    EXPECT_EQ(log.back().wParam, reinterpret_cast<WPARAM>(child.m_hWnd));
    EXPECT_EQ(log.back().lParam, MAKELPARAM(140, 80));
}

TEST_F(WindowWidgetTest, MovesAndTheCapture)
{
    // The toolkit drops a move to where the pointer already is (an earlier test may have left
    // it there): start from another point.
    QTest::mouseMove(Window(), QPoint(2, 2));
    log.clear();
    QTest::mouseMove(Window(), QPoint(25, 15));
    ASSERT_EQ(CLoggingWnd::Messages(log, "child", {WM_MOUSEMOVE}), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_EQ(log.back().lParam, MAKELPARAM(5, 5));
    EXPECT_EQ(log.back().wParam, 0u);

    // Captured, the child hears the mouse outside itself, in its own coordinates.
    child.SetCapture();
    log.clear();
    QTest::mouseMove(Window(), QPoint(5, 70));
    ASSERT_EQ(CLoggingWnd::Messages(log, "child", {WM_MOUSEMOVE}), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_EQ(GET_X_LPARAM(log.back().lParam), -15);
    EXPECT_EQ(GET_Y_LPARAM(log.back().lParam), 60);
    EXPECT_TRUE(CLoggingWnd::Messages(log, "top", {WM_MOUSEMOVE}).empty());
    // No cursor question while captured.
    EXPECT_TRUE(CLoggingWnd::Messages(log, "child", {WM_SETCURSOR}).empty());
    ::ReleaseCapture();
}

TEST_F(WindowWidgetTest, TheWheelGoesUpToTheParentWhenTheChildLeavesIt)
{
    const QPoint local(10, 10);
    QWidget* widget = korvo::ui::FindWindowRecord(child.m_hWnd)->widget;
    QWheelEvent wheel(QPointF(local), QPointF(widget->mapToGlobal(local)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
    ASSERT_EQ(CLoggingWnd::Messages(log, "child", {WM_MOUSEWHEEL}), (std::vector<UINT>{WM_MOUSEWHEEL}));
    ASSERT_EQ(CLoggingWnd::Messages(log, "top", {WM_MOUSEWHEEL}), (std::vector<UINT>{WM_MOUSEWHEEL}));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(log.back().wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(log.back().wParam), MK_CONTROL);
    EXPECT_EQ(log.back().lParam, MAKELPARAM(130, 70));
}

TEST_F(WindowWidgetTest, KeysArriveWithVirtualKeyCodesAndCharacters)
{
    CLoggingWnd keys(&log, "keys");
    ASSERT_TRUE(keys.CreateEx(0, nullptr, "keys", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    QWindow* window = korvo::ui::FindWindowRecord(keys.m_hWnd)->widget->windowHandle();
    SHORT shiftWhileHandled = 0;
    keys.answer = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_CHAR)
            shiftWhileHandled = ::GetKeyState(VK_SHIFT);
        return false;
    };
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<UINT> messages;
        WPARAM vk;
        WPARAM character;           // 0: none
        const char* text = nullptr; // what the keyboard types, when not the key's own
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'A', 'a'},
        {Qt::Key_A, Qt::ShiftModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'A', 'A', "A"},
        {Qt::Key_Adiaeresis, Qt::NoModifier, {WM_CHAR}, 0, 0xE4, "\xC3\xA4"},
        {Qt::Key_C, Qt::ControlModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'C', 3},
        {Qt::Key_F, Qt::AltModifier, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}, 'F', 'f'},
        {Qt::Key_Return, Qt::NoModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_RETURN, 13},
        {Qt::Key_Escape, Qt::NoModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_ESCAPE, 27},
        {Qt::Key_Tab, Qt::NoModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_TAB, 9},
        {Qt::Key_Delete, Qt::NoModifier, {WM_KEYDOWN, WM_KEYUP}, VK_DELETE, 0},
        {Qt::Key_Left, Qt::NoModifier, {WM_KEYDOWN, WM_KEYUP}, VK_LEFT, 0},
        {Qt::Key_F10, Qt::NoModifier, {WM_SYSKEYDOWN, WM_SYSKEYUP}, VK_F10, 0},
        {Qt::Key_PageDown, Qt::NoModifier, {WM_KEYDOWN, WM_KEYUP}, VK_NEXT, 0},
        {Qt::Key_5, Qt::KeypadModifier, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_NUMPAD5, '5'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.key));
        log.clear();
        if (c.text)
        {
            QTest::sendKeyEvent(QTest::Press, window, c.key, QString::fromUtf8(c.text), c.modifiers);
            QTest::sendKeyEvent(QTest::Release, window, c.key, QString::fromUtf8(c.text), c.modifiers);
        }
        else
        {
            QTest::keyClick(window, c.key, c.modifiers);
        }
        // Modifier keys of their own (Shift, Ctrl, Alt) are left out here.
        std::vector<LoggedMessage> got;
        for (const LoggedMessage& m : log)
        {
            if (std::find(kKeys.begin(), kKeys.end(), m.message) == kKeys.end())
                continue;
            if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN ||
                 m.message == WM_SYSKEYUP) &&
                (m.wParam == VK_SHIFT || m.wParam == VK_CONTROL || m.wParam == VK_MENU))
                continue;
            got.push_back(m);
        }
        std::vector<UINT> messages;
        for (const LoggedMessage& m : got)
            messages.push_back(m.message);
        EXPECT_EQ(messages, c.messages);
        if (got.empty())
            continue;
        if (!c.vk)
        {
            // A key without a code of its own still types its character.
            EXPECT_EQ(got.front().wParam, c.character);
            continue;
        }
        EXPECT_EQ(got.front().wParam, c.vk);
        // A first press: repeat count 1, no previous state; the release has both top bits.
        EXPECT_EQ(LOWORD(got.front().lParam), 1);
        EXPECT_EQ(got.front().lParam & KF_UP_BIT, 0);
        EXPECT_NE(got.back().lParam & KF_UP_BIT, 0);
        EXPECT_EQ(got.front().lParam & KF_EXTENDED_BIT,
                  (c.key == Qt::Key_Left || c.key == Qt::Key_Delete || c.key == Qt::Key_PageDown)
                      ? KF_EXTENDED_BIT
                      : 0);
        if (c.character)
        {
            EXPECT_EQ(got[1].wParam, c.character);
        }
    }
    // The key state during a handler is that of the message.
    log.clear();
    QTest::keyClick(window, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_LT(shiftWhileHandled, 0);
    EXPECT_GE(::GetKeyState(VK_SHIFT), 0);
    BYTE state[256];
    ASSERT_TRUE(::GetKeyboardState(state));
    EXPECT_EQ(state['B'] & 0x80, 0);
    keys.DestroyWindow();
}

TEST_F(WindowWidgetTest, AltF4AndTheCloseBoxAskTheWindowToClose)
{
    CLoggingWnd keys(&log, "keys");
    ASSERT_TRUE(
        keys.CreateEx(0, nullptr, "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr));
    // A window that keeps itself open.
    keys.answer = [](UINT message, WPARAM, LPARAM, LRESULT&) { return message == WM_CLOSE; };
    QWidget* widget = korvo::ui::FindWindowRecord(keys.m_hWnd)->widget;
    EXPECT_FALSE(widget->close());
    EXPECT_TRUE(::IsWindow(keys.m_hWnd));
    QTest::keyClick(widget->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(CLoggingWnd::Messages(log, "keys", {WM_SYSCOMMAND, WM_CLOSE}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_TRUE(::IsWindow(keys.m_hWnd));
    // With the default processing the window goes.
    keys.answer = nullptr;
    const HWND hwnd = keys.m_hWnd;
    widget->close();
    EXPECT_FALSE(::IsWindow(hwnd));
}
} // namespace window_widget_test
