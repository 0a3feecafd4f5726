// The control windows' input: keys and clicks reach the control's window object as messages
// before its widget acts on them, so a subclass can filter them; a control's notifications
// come back to its own object first (reflection); a dialog item taken by handle is an object
// of its control class; a control goes with its window.
#include "platform/ui/qt/ControlHost.h"

#include "platform/ui/Button.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

using namespace korvo::test;

namespace control_host_test
{
// An edit that takes digits only, as programs write them: it swallows other characters.
class CDigitsEdit : public CEdit
{
public:
    std::vector<UINT> keys;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags)
    {
        if ((ch >= '0' && ch <= '9') || ch < 0x20)
            CEdit::OnChar(ch, repeat, flags);
    }
    void OnKeyDown(UINT key, UINT repeat, UINT flags)
    {
        keys.push_back(key);
        CEdit::OnKeyDown(key, repeat, flags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDigitsEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A button that ignores the mouse.
class CDeafButton : public CButton
{
protected:
    void OnLButtonDown(UINT, CPoint) {}
    void OnLButtonUp(UINT, CPoint) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDeafButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(ControlHostTest, ASubclassedControlSeesKeysAndClicksBeforeItsWidget)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CDigitsEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 32), &parent, 1));
    edit.SetFocus();
    TypeText("a1b2");
    EXPECT_EQ(WindowText(edit.m_hWnd), "12");
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(WindowText(edit.m_hWnd), "1");
    PressKey(Qt::Key_Home);
    TypeText("9");
    EXPECT_EQ(WindowText(edit.m_hWnd), "91");
    EXPECT_EQ(edit.keys, (std::vector<UINT>{'A', '1', 'B', '2', VK_BACK, VK_HOME, '9'}));

    CDeafButton deaf;
    ASSERT_TRUE(deaf.Create("deaf", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(10, 40, 200, 60), &parent, 2));
    ClickControl(deaf.m_hWnd);
    EXPECT_EQ(deaf.GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(parent.Codes(WM_COMMAND, 2).empty());
    // The keyboard still works it.
    deaf.SetFocus();
    PressKey(Qt::Key_Space);
    EXPECT_EQ(deaf.GetCheck(), BST_CHECKED);
}

// A button that keeps the key flags of the mouse moves it sees.
class CMoveWatchingButton : public CButton
{
public:
    std::vector<UINT> flags;

protected:
    void OnMouseMove(UINT keyFlags, CPoint point)
    {
        flags.push_back(keyFlags);
        CButton::OnMouseMove(keyFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMoveWatchingButton, CButton)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

// A control's mouse messages carry the same key flags as any window's, the side buttons
// included.
TEST(ControlHostTest, AControlsMouseMessagesCarryEveryButtonHeld)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CMoveWatchingButton button;
    ASSERT_TRUE(button.Create("watch", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 200, 40), &parent, 3));
    QWidget* inner = InnerOf(button.m_hWnd);
    ASSERT_NE(inner, nullptr);
    const struct
    {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        UINT expected;
    } cases[] = {
        {Qt::XButton1, Qt::NoModifier, MK_XBUTTON1},
        {Qt::XButton2 | Qt::LeftButton, Qt::ShiftModifier, MK_XBUTTON2 | MK_LBUTTON | MK_SHIFT},
        {Qt::MiddleButton, Qt::ControlModifier, MK_MBUTTON | MK_CONTROL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        button.flags.clear();
        const QPointF at(inner->rect().center());
        QMouseEvent move(QEvent::MouseMove, at, inner->mapToGlobal(at), Qt::NoButton, c.buttons, c.modifiers);
        QApplication::sendEvent(inner, &move);
        ASSERT_FALSE(button.flags.empty());
        EXPECT_EQ(button.flags.back(), c.expected);
    }
}

// A list that sorts itself when its column is clicked, as the sortable lists of the
// programs do through reflection; the parent hears of the click only when it says so.
class CSortingList : public CListCtrl
{
public:
    int sorted = 0;
    bool passOn = false;

protected:
    BOOL OnColumnClick(NMHDR*, LRESULT* result)
    {
        ++sorted;
        *result = 0;
        return passOn ? FALSE : TRUE;
    }
    void OnChanged() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSortingList, CListCtrl)
ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

class CReflectingEdit : public CEdit
{
public:
    int changes = 0;

protected:
    void OnChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

TEST(ControlHostTest, NotificationsComeBackToTheControlsOwnObjectFirst)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CSortingList list;
    ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10, 300, 200), &parent, 3));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    NMLISTVIEW click{};
    click.hdr = NMHDR{list.m_hWnd, 3, LVN_COLUMNCLICK};
    parent.SendMessage(WM_NOTIFY, 3, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(list.sorted, 1);
    // A control's command notification, reflected.
    CReflectingEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 210, 200, 230), &parent, 4));
    edit.SetWindowText("x");
    EXPECT_EQ(edit.changes, 1);
}

TEST(ControlHostTest, DialogItemsTakenByHandleAreOfTheirControlClass)
{
    DialogTemplate t = MakeDialogTemplate(100, 60, "items", WS_POPUP | WS_VISIBLE);
    AddItem(t, WC_EDIT, "", 10, WS_BORDER, 5, 5, 60, 12);
    AddItem(t, WC_BUTTON, "b", 11, BS_PUSHBUTTON, 5, 20, 60, 12);
    AddItem(t, WC_LISTVIEW, "", 12, LVS_REPORT, 5, 35, 60, 20);
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, t, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    CWnd* wnd = CWnd::FromHandle(dialog);
    EXPECT_NE(dynamic_cast<CDialog*>(wnd), nullptr);
    EXPECT_NE(dynamic_cast<CEdit*>(wnd->GetDlgItem(10)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(wnd->GetDlgItem(11)), nullptr);
    auto* list = dynamic_cast<CListCtrl*>(wnd->GetDlgItem(12));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->InsertItem(0, "works"), 0);
    // The widget goes with the window.
    QPointer<QWidget> widget = InnerOf(::GetDlgItem(dialog, 10));
    ASSERT_FALSE(widget.isNull());
    ::DestroyWindow(dialog);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(korvo::ui::FindControl(::GetDlgItem(dialog, 10)), nullptr);
}
} // namespace control_host_test
