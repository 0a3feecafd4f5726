// Buttons: what a click does to each kind (automatic ones change their own state, plain ones
// wait for the program), the notifications, BM_CLICK, the default look and group boxes.
#include "platform/ui/Button.h"

#include "platform/base/Path.h"
#include "platform/ui/Paint.h"

#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>

using namespace korvo::test;

namespace button_test
{
TEST(ButtonTest, AClickChangesAutomaticButtonsOnlyAndAlwaysTellsTheParent)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    struct Case
    {
        DWORD style;
        std::vector<int> checks; // after each of three clicks
    };
    const Case cases[] = {
        {BS_CHECKBOX, {0, 0, 0}},   {BS_AUTOCHECKBOX, {1, 0, 1}}, {BS_3STATE, {0, 0, 0}},
        {BS_AUTO3STATE, {1, 2, 0}}, {BS_RADIOBUTTON, {0, 0, 0}},  {BS_AUTORADIOBUTTON, {1, 1, 1}},
        {BS_PUSHBUTTON, {0, 0, 0}},
    };
    UINT id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        CButton button;
        ASSERT_TRUE(
            button.Create("&Test", c.style | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 30), &parent, ++id));
        parent.entries.clear();
        std::vector<int> seen;
        for (int i = 0; i < 3; ++i)
        {
            ClickControl(button.m_hWnd);
            seen.push_back(button.GetCheck());
        }
        EXPECT_EQ(seen, c.checks);
        EXPECT_EQ(parent.Codes(WM_COMMAND, id), (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
        // The program sets any state the kind has.
        button.SetCheck(BST_CHECKED);
        EXPECT_EQ(button.GetCheck(), (c.style == BS_PUSHBUTTON) ? BST_UNCHECKED : BST_CHECKED);
        button.DestroyWindow();
    }
}

TEST(ButtonTest, StateStyleAndProgramClicks)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CButton box;
    ASSERT_TRUE(box.Create("Valid", BS_AUTO3STATE | WS_VISIBLE, CRect(10, 10, 110, 30), &parent, 1001));
    box.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
    EXPECT_EQ(static_cast<QCheckBox*>(InnerOf(box.m_hWnd))->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(::SendMessage(box.m_hWnd, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    box.Click();
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(parent.Codes(WM_COMMAND, 1001), std::vector<UINT>{BN_CLICKED});
    // A disabled button is not clicked by the program either.
    box.EnableWindow(FALSE);
    box.Click();
    EXPECT_EQ(parent.Codes(WM_COMMAND, 1001).size(), 1u);

    CButton push;
    ASSERT_TRUE(
        push.Create("OK", BS_PUSHBUTTON | WS_VISIBLE | BS_NOTIFY, CRect(10, 40, 110, 60), &parent, IDOK));
    auto* widget = static_cast<QPushButton*>(InnerOf(push.m_hWnd));
    EXPECT_FALSE(widget->isDefault());
    push.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_TRUE(widget->isDefault());
    EXPECT_EQ(push.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_DEFPUSHBUTTON));
    push.SetState(TRUE);
    EXPECT_TRUE(push.GetState() & BST_PUSHED);
    push.SetState(FALSE);
    parent.entries.clear();
    push.SetFocus();
    box.EnableWindow(TRUE);
    box.SetFocus();
    EXPECT_EQ(parent.Codes(WM_COMMAND, IDOK), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS}));
    // Its text keeps the mnemonic for the dialog; the toolkit's own shortcut is gone.
    push.SetWindowText("&Apply");
    EXPECT_EQ(WindowText(push.m_hWnd), "&Apply");
    EXPECT_TRUE(widget->shortcut().isEmpty());
}

TEST(ButtonTest, GroupBoxShowsItsTitleAndLetsClicksThroughToWhatItFrames)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CButton group;
    ASSERT_TRUE(group.Create("Limits", BS_GROUPBOX | WS_VISIBLE, CRect(5, 5, 200, 100), &parent, 10));
    CButton inside;
    ASSERT_TRUE(inside.Create("In", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(20, 30, 120, 50), &parent, 11));
    EXPECT_EQ(static_cast<QGroupBox*>(InnerOf(group.m_hWnd))->title(), "Limits");
    EXPECT_EQ(::SendMessage(group.m_hWnd, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // The group box was made first and lies above; the click still reaches the check box.
    QWidget* parentWidget = korvo::ui::FindWindowRecord(parent.m_hWnd)->widget;
    QTest::mouseClick(parentWidget->childAt(QPoint(40, 40)), Qt::LeftButton);
    EXPECT_EQ(inside.GetCheck(), BST_CHECKED);
}
} // namespace button_test

namespace button_test
{
// The checked radio button becomes its group's tab stop, also when the program checks a
// disabled one (the walk through the group never comes back to a disabled button).
TEST(ButtonTest, CheckingADisabledRadioButtonMovesTheGroupsTabStop)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CButton first;
    CButton second;
    CButton third;
    ASSERT_TRUE(first.Create("A", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP | WS_TABSTOP,
                             CRect(10, 10, 110, 30), &parent, 201));
    ASSERT_TRUE(second.Create("B", BS_AUTORADIOBUTTON | WS_VISIBLE, CRect(10, 40, 110, 60), &parent, 202));
    ASSERT_TRUE(third.Create("C", BS_AUTORADIOBUTTON | WS_VISIBLE, CRect(10, 70, 110, 90), &parent, 203));
    second.EnableWindow(FALSE);
    second.SetCheck(BST_CHECKED);
    EXPECT_EQ(second.GetCheck(), BST_CHECKED);
    EXPECT_NE(second.GetStyle() & WS_TABSTOP, 0u);
    EXPECT_EQ(first.GetStyle() & WS_TABSTOP, 0u);
}
} // namespace button_test

namespace button_test
{
// A parent that draws its owner-drawn buttons: red when pressed, grey when disabled, green
// otherwise, and keeps the item states it was asked with.
class COwnerDrawParent : public CNotifyLog
{
public:
    std::vector<UINT> states;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRAWITEM)
        {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            EXPECT_EQ(item->CtlType, ODT_BUTTON);
            EXPECT_EQ(item->CtlID, static_cast<UINT>(wParam));
            states.push_back(item->itemState);
            CDC* dc = CDC::FromHandle(item->hDC);
            const COLORREF colour = (item->itemState & ODS_DISABLED)   ? RGB(128, 128, 128)
                                    : (item->itemState & ODS_SELECTED) ? RGB(255, 0, 0)
                                                                       : RGB(0, 255, 0);
            dc->FillSolidRect(&item->rcItem, colour);
            return TRUE;
        }
        return CNotifyLog::WindowProc(message, wParam, lParam);
    }
};

TEST(ButtonTest, AnOwnerDrawnButtonAsksItsParentToDrawEachState)
{
    COwnerDrawParent parent;
    ASSERT_TRUE(parent.Make());
    CButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 40, 30), &parent, 77));
    AfxPumpWaitingMessages();
    const auto pixelAfter = [&](const char* name) {
        const std::string path = NewTestFolder() + "/" + name;
        EXPECT_TRUE(SaveWindowToPng(parent.m_hWnd, SystemPath(path)));
        return static_cast<unsigned>(QImage(QString::fromStdString(path)).pixel(20, 20) & 0xFFFFFF);
    };
    EXPECT_EQ(pixelAfter("owner-drawn-up.png"), 0x00FF00u);
    ASSERT_FALSE(parent.states.empty());
    EXPECT_EQ(parent.states.back() & (ODS_SELECTED | ODS_DISABLED), 0u);

    button.SetState(TRUE);
    EXPECT_EQ(pixelAfter("owner-drawn-pressed.png"), 0xFF0000u);
    EXPECT_NE(parent.states.back() & ODS_SELECTED, 0u);
    button.SetState(FALSE);

    button.EnableWindow(FALSE);
    EXPECT_EQ(pixelAfter("owner-drawn-disabled.png"), 0x808080u);
    EXPECT_EQ(parent.states.back(), ODS_DISABLED);

    // Its click tells the parent as any push button's does.
    button.EnableWindow(TRUE);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
}
} // namespace button_test
