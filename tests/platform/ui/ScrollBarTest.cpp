// Scroll bar controls: range, page and position kept by the program; the user's actions told
// to the parent while the bar stays where the program puts it.
#include "platform/ui/ScrollBar.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace korvo::test;

namespace scroll_bar_test
{
TEST(ScrollBarTest, TheBarStaysWhereTheProgramPutsIt)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(10, 10, 26, 210), &parent, 50));
    bar.SetScrollRange(0, 99);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE | SIF_POS;
    info.nPage = 10;
    info.nPos = 95;
    bar.SetScrollInfo(&info);
    // The position stops where the last page starts.
    EXPECT_EQ(bar.GetScrollPos(), 90);
    EXPECT_EQ(bar.GetScrollLimit(), 90);
    int low = -1;
    int high = -1;
    bar.GetScrollRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 99);
    EXPECT_EQ(bar.SetScrollPos(20), 90);
    auto* widget = static_cast<QScrollBar*>(InnerOf(bar.m_hWnd));
    widget->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    widget->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar.GetScrollPos(), 20);
    EXPECT_EQ(widget->value(), 20);
    EXPECT_EQ(parent.Codes(WM_VSCROLL, 50),
              (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
    SCROLLINFO back{};
    back.cbSize = sizeof back;
    ASSERT_TRUE(bar.GetScrollInfo(&back));
    EXPECT_EQ(back.nMin, 0);
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 10u);
    EXPECT_EQ(back.nPos, 20);
}
} // namespace scroll_bar_test
