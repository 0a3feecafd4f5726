// The XY graph's colour table dialog (145): the length 1 … 1000 with black new entries, the
// current index held to the table, the arrows (a typed index taken first), the colour picked,
// Cancel, and a picture.
#include "korvo/objects/detail/ColorsPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/InputSimulation.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
class ColorsPropDlgTest : public testing::Test
{
protected:
    void TearDown() override { SetColorDialogHook({}); }
    EnglishResources resources;
};
} // namespace

TEST_F(ColorsPropDlgTest, LengthIndexArrowsAndColour)
{
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(200, 0, 0);
        return TRUE;
    });
    CDWordArray colours;
    colours.Add(RGB(0, 255, 0));
    CColorsPropDlg dialog(nullptr, colours);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_EQ(ItemText(dialog, IDC_COLOR_COUNT), "1");
        EXPECT_EQ(ItemText(dialog, IDC_COLOR_CURRENT), "0");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        struct Case
        {
            const char* typed;
            int count;
        };
        for (const Case& c : {Case{"0", 1}, Case{"1500", 1000}, Case{"4", 4}, Case{"x", 4}})
        {
            SCOPED_TRACE(c.typed);
            TypeAndLeave(dialog, IDC_COLOR_COUNT, c.typed);
            EXPECT_EQ(dialog.m_colours.GetSize(), c.count);
        }
        EXPECT_EQ(dialog.m_colours[0], RGB(0, 255, 0));
        EXPECT_EQ(dialog.m_colours[3], 0u);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        TypeAndLeave(dialog, IDC_COLOR_CURRENT, "9");
        EXPECT_EQ(dialog.m_nCurrent, 3);
        TypeAndLeave(dialog, IDC_COLOR_CURRENT, "-1");
        EXPECT_EQ(dialog.m_nCurrent, 0);
        // An index typed is taken before the arrow moves on from it.
        HWND current = ::GetDlgItem(dialog.m_hWnd, IDC_COLOR_CURRENT);
        ::SetFocus(current);
        ::SetWindowText(current, "2");
        RECT arrows;
        HWND spin = ::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN);
        ::GetClientRect(spin, &arrows);
        SimulateClick(spin, POINT{arrows.right / 2, 2});
        EXPECT_EQ(dialog.m_nCurrent, 3);
        SimulateClick(spin, POINT{arrows.right / 2, 2});
        EXPECT_EQ(dialog.m_nCurrent, 3);
        SimulateClick(spin, POINT{arrows.right / 2, arrows.bottom - 2});
        EXPECT_EQ(dialog.m_nCurrent, 2);
        EXPECT_EQ(ItemText(dialog, IDC_COLOR_CURRENT), "2");
        Click(dialog, IDC_COLORS);
        EXPECT_EQ(dialog.m_colours[2], RGB(200, 0, 0));
        // Shrinking below the current index moves it to the last entry.
        TypeAndLeave(dialog, IDC_COLOR_COUNT, "2");
        EXPECT_EQ(dialog.m_nCurrent, 1);
        SaveScreenshot(dialog.m_hWnd, "xy_colour_table_dialog.png");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
}
