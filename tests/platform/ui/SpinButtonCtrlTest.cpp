// The up-down control: range and position, the buddy it sits on and writes into, a step
// asked (UDN_DELTAPOS, refusable) and told (WM_VSCROLL), wrapping, and the buddy's arrow keys.
#include "platform/ui/SpinButtonCtrl.h"

#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBar.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QToolButton>

using namespace korvo::test;

namespace spin_button_test
{
struct SpinFixture
{
    CNotifyLog parent;
    CEdit buddy;
    CSpinButtonCtrl spin;

    explicit SpinFixture(DWORD style)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(
            buddy.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 110, 32), &parent, 20));
        EXPECT_TRUE(spin.Create(style | WS_VISIBLE, CRect(0, 0, 16, 22), &parent, 21));
        parent.entries.clear();
    }

    void Click(bool up)
    {
        QWidget* box = InnerOf(spin.m_hWnd);
        const auto buttons = box->findChildren<QToolButton*>();
        for (QToolButton* button : buttons)
        {
            const bool isUp = button->arrowType() == Qt::UpArrow || button->arrowType() == Qt::RightArrow;
            if (isUp == up)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
};

TEST(SpinButtonCtrlTest, SitsOnItsBuddyAndWritesThePositionIntoIt)
{
    SpinFixture f(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    EXPECT_EQ(f.spin.GetBuddy(), &f.buddy);
    // The buddy narrows by the control's width; the control takes its place and height.
    const RECT buddy = WindowRectIn(f.buddy.m_hWnd, f.parent.m_hWnd);
    const RECT spin = WindowRectIn(f.spin.m_hWnd, f.parent.m_hWnd);
    EXPECT_EQ(buddy.right, 94);
    EXPECT_EQ(spin.left, 94);
    EXPECT_EQ(spin.right, 110);
    EXPECT_EQ(spin.bottom - spin.top, 22);
    // The default range runs from 100 down to 0.
    int lower = 0;
    int upper = 0;
    f.spin.GetRange(lower, upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 0);
    f.spin.SetRange(0, 1500);
    EXPECT_EQ(f.spin.SetPos(1200), 0);
    EXPECT_EQ(WindowText(f.buddy.m_hWnd), "1,200");
    EXPECT_EQ(f.spin.SetPos(9999), 1200);
    EXPECT_EQ(LOWORD(f.spin.GetPos()), 1500);
    // The buddy's text is the position when asked for it; no number is an error.
    f.buddy.SetWindowText("17");
    EXPECT_EQ(f.spin.GetPos(), 17);
    f.buddy.SetWindowText("x");
    EXPECT_NE(HIWORD(static_cast<DWORD>(f.spin.GetPos())), 0);
    BOOL error = FALSE;
    f.spin.GetPos32(&error);
    EXPECT_TRUE(error);
    // Arrow keys in the buddy step the control.
    f.buddy.SetWindowText("5");
    f.buddy.SetFocus();
    PressKey(Qt::Key_Up);
    EXPECT_EQ(WindowText(f.buddy.m_hWnd), "6");
}

TEST(SpinButtonCtrlTest, AStepIsAskedForAndToldAndMayBeRefused)
{
    SpinFixture f(0);
    f.spin.SetBuddy(&f.buddy);
    f.spin.SetRange32(0, 3);
    f.spin.SetPos32(2);
    std::vector<std::pair<int, int>> asked;
    bool refuse = false;
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        auto* info = reinterpret_cast<NMUPDOWN*>(header);
        asked.push_back({info->iPos, info->iDelta});
        return refuse ? 1 : 0;
    };
    f.Click(true);
    EXPECT_EQ(f.spin.GetPos32(), 3);
    f.Click(true);
    EXPECT_EQ(f.spin.GetPos32(), 3); // at the limit without UDS_WRAP
    refuse = true;
    f.Click(false);
    EXPECT_EQ(f.spin.GetPos32(), 3);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {3, -1}}));
    // Told with the new position, then the end of scrolling; nothing for a refused step.
    EXPECT_EQ(
        f.parent.Codes(WM_VSCROLL, 21),
        (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL, SB_THUMBPOSITION, SB_ENDSCROLL, SB_ENDSCROLL}));
    // Without UDS_SETBUDDYINT the buddy is left alone.
    EXPECT_EQ(WindowText(f.buddy.m_hWnd), "");
}

TEST(SpinButtonCtrlTest, WrapsAroundWithUdsWrap)
{
    SpinFixture f(UDS_WRAP);
    f.spin.SetRange(1, 3);
    f.spin.SetPos(3);
    f.Click(true);
    EXPECT_EQ(LOWORD(f.spin.GetPos()), 1);
    f.Click(false);
    EXPECT_EQ(LOWORD(f.spin.GetPos()), 3);
}
} // namespace spin_button_test
