// The colour dialog: the initial colour asked with, the answer taken, a cancel keeping the
// colour, the custom colours of the process.
#include "platform/ui/ColorDialog.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

namespace color_dialog_test
{
TEST(ColorDialogTest, TheAnswerBecomesTheColour)
{
    std::vector<ColorDialogRequest> seen;
    BOOL answer = TRUE;
    SetColorDialogHook([&](ColorDialogRequest& request) {
        seen.push_back(request);
        request.chosen = RGB(10, 20, 30);
        return answer;
    });
    CColorDialog dialog(RGB(200, 100, 0), CC_FULLOPEN);
    EXPECT_TRUE(dialog.m_cc.Flags & CC_RGBINIT);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].initial, RGB(200, 100, 0));
    EXPECT_TRUE(seen[0].flags & CC_FULLOPEN);
    EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
    answer = FALSE;
    dialog.SetCurrentColor(RGB(1, 2, 3));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(dialog.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
    SetColorDialogHook({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
} // namespace color_dialog_test
