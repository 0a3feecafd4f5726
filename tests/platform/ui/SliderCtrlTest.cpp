// The trackbar: range, position and sizes, the program's changes silent, the user's told
// with the TB_* code after the position moved, then TB_ENDTRACK.
#include "platform/ui/SliderCtrl.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace slider_ctrl_test
{
TEST(SliderCtrlTest, ProgramAndUserMoves)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, CRect(10, 10, 310, 40), &parent, 40));
    int low = -1;
    int high = -1;
    slider.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(slider.GetPageSize(), 20);
    EXPECT_EQ(slider.GetLineSize(), 1);
    slider.SetRange(-10, 10);
    slider.SetPos(5);
    EXPECT_EQ(slider.GetPos(), 5);
    slider.SetTicFreq(5);
    EXPECT_EQ(slider.GetNumTics(), 5u);
    EXPECT_TRUE(parent.entries.empty());
    slider.SetFocus();
    PressKey(Qt::Key_Right);
    EXPECT_EQ(slider.GetPos(), 6);
    PressKey(Qt::Key_PageUp);
    EXPECT_EQ(slider.GetPos(), 10);
    EXPECT_EQ(parent.Codes(WM_HSCROLL, 40),
              (std::vector<UINT>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK}));
}
} // namespace slider_ctrl_test
