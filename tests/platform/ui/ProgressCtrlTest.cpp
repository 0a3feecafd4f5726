// The progress bar: range, position, offsets and steps that start over past the end.
#include "platform/ui/ProgressCtrl.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QProgressBar>

using namespace korvo::test;

namespace progress_ctrl_test
{
TEST(ProgressCtrlTest, RangePositionAndSteps)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(10, 10, 210, 30), &parent, 30));
    int lower = -1;
    int upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(bar.SetPos(150), 0);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetRange32(10, 50);
    EXPECT_EQ(bar.GetPos(), 50);
    EXPECT_EQ(bar.SetPos(10), 50);
    EXPECT_EQ(bar.SetStep(15), 10);
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(bar.StepIt(), 25);
    EXPECT_EQ(bar.StepIt(), 40);
    // Past the upper limit it starts over.
    EXPECT_EQ(bar.GetPos(), 15);
    EXPECT_EQ(bar.OffsetPos(-100), 15);
    EXPECT_EQ(bar.GetPos(), 10);
    auto* widget = static_cast<QProgressBar*>(InnerOf(bar.m_hWnd));
    EXPECT_EQ(widget->value(), 10);
    EXPECT_FALSE(widget->isTextVisible());
    // An empty range is no busy indicator.
    bar.SetRange(5, 5);
    EXPECT_EQ(widget->maximum(), 1);
    EXPECT_EQ(bar.SetBarColor(RGB(0, 128, 0)), CLR_DEFAULT);
}
} // namespace progress_ctrl_test
