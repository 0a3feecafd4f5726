// The spin control's dialog: the direction, the range whose ends cannot cross, the step, the
// value type converting every number, the layout button by mode, Cancel, and what OK gives the
// object back.
#include "korvo/objects/detail/SpinDlg.h"

#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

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
class SpinDlgTest : public ObjectDialogTest
{};
} // namespace

TEST_F(SpinDlgTest, DirectionRangeStepAndTypeReadBackFromTheSpin)
{
    CSpin spin;
    spin.SetRect(RECT{0, 0, 20, 20});
    spin.RecalcMetrics();
    EXPECT_EQ(Edit(spin, 0,
                   [&](CWnd& dialog) {
                       SaveScreenshot(dialog.m_hWnd, "spin_dialog.png");
                       EXPECT_TRUE(IsItemChecked(dialog, IDC_DIRECTION_UP));
                       EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
                       EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), CString("0"));
                       EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), CString("100"));
                       EXPECT_EQ(ItemText(dialog, IDC_SPIN_STEP), CString("1"));
                       EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
                       Click(dialog, IDC_DIRECTION_LEFT);
                       // The ends cannot cross: each entry is taken only on its side of the
                       // other end; what is not taken is shown back.
                       struct Entry
                       {
                           int id;
                           const char* text;
                           const char* low;
                           const char* high;
                       };
                       const Entry entries[] = {
                           {IDC_RANGE_LOW, "100", "0", "100"},    {IDC_RANGE_LOW, "-20", "-20", "100"},
                           {IDC_RANGE_HIGH, "-20", "-20", "100"}, {IDC_RANGE_HIGH, "250", "-20", "250"},
                           {IDC_RANGE_LOW, "abc", "-20", "250"},  {IDC_RANGE_HIGH, "-21", "-20", "250"},
                       };
                       for (const Entry& e : entries)
                       {
                           SCOPED_TRACE(testing::Message() << e.id << " " << e.text);
                           TypeAndLeave(dialog, e.id, e.text);
                           EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), CString(e.low));
                           EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), CString(e.high));
                       }
                       TypeAndLeave(dialog, IDC_SPIN_STEP, "-5");
                       SaveScreenshot(dialog.m_hWnd, "spin_dialog_left.png");
                   }),
              1);
    EXPECT_EQ(spin.GetDirection(), CSpin::kLeft);
    EXPECT_EQ(spin.m_min.Long(), -20);
    EXPECT_EQ(spin.m_max.Long(), 250);
    EXPECT_EQ(spin.m_step.Long(), -5);
    // The arrow was recomputed for the new direction.
    EXPECT_EQ(CPoint(spin.m_arrow[2]), CPoint(8, 10));

    // The float type converts every number; back to long the fractions are cut off.
    spin.m_current.SetLong(42);
    EXPECT_EQ(Edit(spin, 1,
                   [&](CWnd& dialog) {
                       EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
                       Click(dialog, IDC_TYPE_FLOAT);
                       EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), CString("250"));
                       TypeAndLeave(dialog, IDC_SPIN_STEP, "0.25");
                       TypeAndLeave(dialog, IDC_RANGE_HIGH, "99.5");
                   }),
              1);
    EXPECT_FALSE(spin.IsLong());
    EXPECT_EQ(spin.m_min.Float(), -20.0f);
    EXPECT_EQ(spin.m_max.Float(), 99.5f);
    EXPECT_EQ(spin.m_step.Float(), 0.25f);
    EXPECT_EQ(spin.m_current.Float(), 42.0f);
    EXPECT_EQ(Edit(spin, 0, [&](CWnd& dialog) { Click(dialog, IDC_TYPE_LONG); }), 1);
    EXPECT_TRUE(spin.IsLong());
    EXPECT_EQ(spin.m_max.Long(), 99);
    EXPECT_EQ(spin.m_min.Long(), -20);
    EXPECT_EQ(spin.m_step.Long(), 0);

    // Cancel keeps the spin as it was.
    EXPECT_EQ(Edit(
                  spin, 0,
                  [&](CWnd& dialog) {
                      Click(dialog, IDC_DIRECTION_DOWN);
                      TypeAndLeave(dialog, IDC_SPIN_STEP, "9");
                  },
                  IDCANCEL),
              0);
    EXPECT_EQ(spin.GetDirection(), CSpin::kLeft);
}
