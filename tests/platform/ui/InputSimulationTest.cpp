// Simulated input: a click and a key take the user's road, through the window's messages with
// the modifier keys held, to the widgets of a control.
#include "platform/ui/InputSimulation.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

namespace input_simulation_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

// Shift and Control are sampled inside the window's callback because a handler can only rely on
// them while the message is being delivered. Each press overwrites both flags, so the checks after
// a call speak of that call's press alone.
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
    // Only Shift is asked for, so the Control flag staying false shows that no other modifier is
    // held along with it.
    ASSERT_TRUE(SimulateClick(window.m_hWnd, POINT{20, 30}, MK_SHIFT));
    EXPECT_TRUE(shiftHeld);
    EXPECT_FALSE(controlHeld);
    // The exact list proves one press and one release; a stray double click would show up because
    // its message is in the filter too.
    const auto downs = CLoggingWnd::Messages(log, "window", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const LoggedMessage& m : log)
    {
        if (m.message == WM_LBUTTONDOWN)
        {
            // The point travels packed in lParam, x in the low word and y in the high word, so
            // (20, 30) must come out again unchanged.
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 20);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 30);
            EXPECT_TRUE(m.wParam & MK_SHIFT);
        }
    }
    // The key comes after a click with Shift, so the Shift flag being false here shows that the
    // click's modifier was released again.
    ASSERT_TRUE(SimulateKey(window.m_hWnd, 'C', MK_CONTROL));
    EXPECT_TRUE(controlHeld);
    EXPECT_FALSE(shiftHeld);
    // A key code that cannot be simulated must be reported as a failure to the caller.
    EXPECT_FALSE(SimulateKey(window.m_hWnd, 0xE8));
    // Destroyed by hand while the captured flags still live; they are declared after the window
    // and so end before its destructor runs.
    window.DestroyWindow();
    EXPECT_FALSE(SimulateClick(window.m_hWnd, POINT{1, 1}));
}

// A drag, the other buttons, a double click with Alt and a held key, each as the messages and
// flags the window gets.
TEST(InputSimulationTest, DragsOtherButtonsAndHeldKeysArriveAsTheUserMakesThem)
{
    // Declared before the window, which keeps a pointer to it, so that the log outlives the
    // window.
    std::vector<LoggedMessage> log;
    CLoggingWnd window(&log, "window");
    bool altAtDoubleClick = false;
    int keyDownsWithRepeat = 0;
    window.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        // The wParam of a mouse message has no bit for Alt, so a handler can learn of it only
        // through the key state.
        if (message == WM_LBUTTONDBLCLK)
            altAtDoubleClick = ::GetKeyState(VK_MENU) < 0;
        if (message == WM_KEYDOWN && (lParam & KF_REPEAT_BIT))
            ++keyDownsWithRepeat;
        return false;
    };
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "input", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    // Creating the window has already logged messages; they must not count in the lists compared
    // below.
    log.clear();
    ASSERT_TRUE(SimulateMouse(window.m_hWnd, WM_LBUTTONDOWN, POINT{10, 10}));
    ASSERT_TRUE(SimulateMouse(window.m_hWnd, WM_MOUSEMOVE, POINT{15, 12}, MK_LBUTTON | MK_CONTROL));
    ASSERT_TRUE(SimulateMouse(window.m_hWnd, WM_LBUTTONUP, POINT{16, 13}));
    ASSERT_TRUE(SimulateMouse(window.m_hWnd, WM_MBUTTONDOWN, POINT{1, 2}));
    ASSERT_TRUE(SimulateMouse(window.m_hWnd, WM_RBUTTONDOWN, POINT{3, 4}));
    // A message that is no mouse message is refused, and so adds nothing to the sequence compared
    // below.
    EXPECT_FALSE(SimulateMouse(window.m_hWnd, WM_PAINT, POINT{3, 4}));
    struct Expected
    {
        UINT message;
        int x;
        int y;
        WPARAM flags;
    };
    // A press carries its own button's flag although the calls above pass none, and the release no
    // longer has it. The right press shows MK_RBUTTON alone although the middle button was never
    // released: buttons are not carried over from one call to the next.
    const Expected expected[] = {
        {WM_LBUTTONDOWN, 10, 10, MK_LBUTTON},
        {WM_MOUSEMOVE, 15, 12, MK_LBUTTON | MK_CONTROL},
        {WM_LBUTTONUP, 16, 13, 0},
        {WM_MBUTTONDOWN, 1, 2, MK_MBUTTON},
        {WM_RBUTTONDOWN, 3, 4, MK_RBUTTON},
    };
    std::vector<LoggedMessage> mouse;
    for (const LoggedMessage& m : log)
    {
        // The button messages of the left, right and middle buttons have consecutive numbers, so
        // one range covers them; WM_MOUSEMOVE lies just below it and is named separately.
        if (m.window == "window" &&
            (m.message == WM_MOUSEMOVE || (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK)))
            mouse.push_back(m);
    }
    // This has to stop the test on a mismatch, since the loop below indexes the expected table by
    // the size of the logged list.
    ASSERT_EQ(mouse.size(), std::size(expected));
    for (size_t i = 0; i < mouse.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(mouse[i].message, expected[i].message);
        EXPECT_EQ(GET_X_LPARAM(mouse[i].lParam), expected[i].x);
        EXPECT_EQ(GET_Y_LPARAM(mouse[i].lParam), expected[i].y);
        EXPECT_EQ(mouse[i].wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON | MK_CONTROL | MK_SHIFT),
                  expected[i].flags);
    }

    log.clear();
    ASSERT_TRUE(SimulateDoubleClick(window.m_hWnd, POINT{5, 5}, MK_SIMULATED_ALT));
    // The second press arrives as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, and each
    // press has its own release.
    EXPECT_EQ(CLoggingWnd::Messages(log, "window", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_TRUE(altAtDoubleClick);

    log.clear();
    ASSERT_TRUE(SimulateKeyDown(window.m_hWnd, VK_RIGHT));
    EXPECT_LT(::GetKeyState(VK_RIGHT), 0);
    // The last argument marks this press as a repeat of the held key. Of the two WM_KEYDOWN
    // messages only this one may carry the repeat bit, which is why the count below is 1.
    ASSERT_TRUE(SimulateKeyDown(window.m_hWnd, VK_RIGHT, 0, TRUE));
    EXPECT_LT(::GetKeyState(VK_RIGHT), 0);
    ASSERT_TRUE(SimulateKeyUp(window.m_hWnd, VK_RIGHT));
    EXPECT_GE(::GetKeyState(VK_RIGHT), 0);
    EXPECT_EQ(CLoggingWnd::Messages(log, "window", {WM_KEYDOWN, WM_KEYUP}),
              (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(keyDownsWithRepeat, 1);
    EXPECT_FALSE(SimulateKeyDown(window.m_hWnd, 0xE8));
    window.DestroyWindow();
    EXPECT_FALSE(SimulateMouse(window.m_hWnd, WM_MOUSEMOVE, POINT{1, 1}));
}

// Nothing here selects an item by program: the selection can only come from the tree's own
// handling of the input. Up leads from the second item to the first because the items are inserted
// in that order.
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

// Keys given to a list that edits a label in place go to the label's editor, as the user's do;
// once the edit ended they go to the list again.
TEST(InputSimulationTest, KeysReachALabelEditedInPlace)
{
    korvo::test::CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL,
                            CRect(0, 0, 200, 200), &parent, 1));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertItem(0, "first");
    list.InsertItem(1, "second");
    // Three outcomes stay distinguishable: this start value means that no edit ended,
    // "(cancelled)" that one ended without a text, and anything else is the text entered.
    CString ended = "(none)";
    parent.answer = [&](NMHDR* header) -> LRESULT {
        if (header->code != LVN_ENDLABELEDIT)
            return 0;
        const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
        ended = info->item.pszText ? info->item.pszText : "(cancelled)";
        // A nonzero answer accepts the new label; with 0 the item would keep "first".
        return 1;
    };
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EditLabel(0);
    AfxPumpWaitingMessages();
    // Control+A selects the old label so that the typed letters replace it. The keys are addressed
    // to the list's handle, not to the editor's.
    ASSERT_TRUE(SimulateKey(list.m_hWnd, 'A', MK_CONTROL));
    // The letters are sent without Shift, so the key codes N, E and W produce "new" in small
    // letters.
    for (UINT key : {'N', 'E', 'W'})
        ASSERT_TRUE(SimulateKey(list.m_hWnd, key));
    ASSERT_TRUE(SimulateKey(list.m_hWnd, VK_RETURN));
    AfxPumpWaitingMessages();
    EXPECT_EQ(ended, "new");
    EXPECT_EQ(list.GetItemText(0, 0), "new");
    // With the edit over, Down moves the selection from row 0 to row 1, which shows that the list
    // has the keys again.
    ASSERT_TRUE(SimulateKey(list.m_hWnd, VK_DOWN));
    AfxPumpWaitingMessages();
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
}
} // namespace input_simulation_test
