// The step button's dialog: the state count that grows and shrinks the looks (never below one
// state), two looks a state on and off, the pressed look edited apart, the current state (typed
// or by the up-down control) choosing the look the face controls edit, the stepping switches,
// and what OK and Cancel give the object back.
#include "korvo/objects/detail/StepButtonPropDlg.h"

#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/CommCtrl.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace korvo::test;

namespace
{
class StepButtonPropDlgTest : public ObjectDialogTest
{};
} // namespace

TEST_F(StepButtonPropDlgTest, StatesLooksAndTheLookBeingEditedReadBackFromTheButton)
{
    CStepButton button;
    button.SetRect(RECT{0, 0, 100, 30});
    EXPECT_EQ(Edit(button, 0,
                   [&](CWnd& dialog) {
                       EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), CString("1"));
                       EXPECT_TRUE(IsItemChecked(dialog, IDC_STEPS_UP));
                       EXPECT_TRUE(IsItemChecked(dialog, IDC_WRAP_AROUND));
                       EXPECT_FALSE(IsItemChecked(dialog, IDC_TWO_LOOKS));
                       EXPECT_FALSE(IsItemEnabled(dialog, IDC_PRESSED));
                       EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
                       // Three states, each captioned through the look the state selects.
                       TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
                       EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
                       const char* names[] = {"Off", "Manual", "Auto"};
                       for (int state = 0; state < 3; ++state)
                       {
                           TypeAndLeave(dialog, IDC_TEST_VALUE, std::to_string(state).c_str());
                           TypeAndLeave(dialog, IDC_CAPTION, names[state]);
                       }
                       // The up-down control moves the state within 0 to 2.
                       StepStateSpin(dialog, -5);
                       EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), CString("0"));
                       EXPECT_EQ(ItemText(dialog, IDC_CAPTION), CString("Off"));
                       StepStateSpin(dialog, 1);
                       EXPECT_EQ(ItemText(dialog, IDC_CAPTION), CString("Manual"));
                       // Two looks a state: the pressed look is edited apart.
                       Click(dialog, IDC_TWO_LOOKS);
                       EXPECT_TRUE(IsItemEnabled(dialog, IDC_PRESSED));
                       Click(dialog, IDC_PRESSED);
                       EXPECT_EQ(ItemText(dialog, IDC_CAPTION), CString("Manual"));
                       TypeAndLeave(dialog, IDC_CAPTION, "Manual!");
                       SaveScreenshot(dialog.m_hWnd, "step_button_dialog.png");
                       Click(dialog, IDC_PRESSED);
                       EXPECT_EQ(ItemText(dialog, IDC_CAPTION), CString("Manual"));
                       Click(dialog, IDC_STEPS_UP);
                       Click(dialog, IDC_WRAP_AROUND);
                       // Left on the pressed look: OK clears the switch.
                       Click(dialog, IDC_PRESSED);
                   }),
              1);
    ASSERT_EQ(button.GetStateCount(), 3);
    ASSERT_EQ(button.GetLookCount(), 6);
    const char* captions[] = {"Off", "Off", "Manual!", "Manual", "Auto", "Auto"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(button.m_captions.GetAt(i), captions[i]) << i;
    EXPECT_EQ(button.m_nState, 1);
    // OK clears the pressed switch; the stepping switches were turned off.
    EXPECT_EQ(button.m_nFlags, 0x0B);

    // Fewer states cut the looks, none is kept at one; two looks off keeps the released ones.
    EXPECT_EQ(Edit(button, 1,
                   [&](CWnd& dialog) {
                       EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
                       TypeAndLeave(dialog, IDC_STATE_COUNT, "0");
                       EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), CString("1"));
                       TypeAndLeave(dialog, IDC_STATE_COUNT, "2");
                       Click(dialog, IDC_TWO_LOOKS);
                   }),
              1);
    EXPECT_EQ(button.GetStateCount(), 2);
    ASSERT_EQ(button.GetLookCount(), 2);
    EXPECT_EQ(button.m_captions.GetAt(0), "Off");
    EXPECT_EQ(button.m_captions.GetAt(1), "Off");

    // Cancel keeps the button as it was.
    EXPECT_EQ(Edit(
                  button, 0, [&](CWnd& dialog) { TypeAndLeave(dialog, IDC_STATE_COUNT, "7"); }, IDCANCEL),
              0);
    EXPECT_EQ(button.GetStateCount(), 2);
}
