// The bars' property dialogs (139, 138 for the newer bars, 113, 114 for the older ones): every
// control's command, what is shown and enabled by colour mode and mode, the colour table
// opened from the older bars' dialog, the value type conversion, the test value, OK and Cancel
// on the working copy, and a picture of each dialog.
#include "korvo/objects/detail/NewBarDlg.h"
#include "korvo/objects/detail/OldBarDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <bit>

using namespace korvo::test;

namespace
{
// Each test sets up a bar, queues a step that runs while its dialog is modal, and lets that step
// press controls and end with OK or Cancel. In the tests that build the dialog themselves, the
// step reads the working copy through GetBar, and the bar must still be unchanged after OK. The
// last test goes through EditProperties instead, which does take the copy over on OK. A colour
// button answers with RGB(10, 20, 30) without showing a picker, so that value in a colour field
// proves which field the button writes.
class BarDialogsTest : public ColourPickingDialogTest
{};
} // namespace

TEST_F(BarDialogsTest, TheNewerBarsDialogEditsItsFlagsColoursAndLimits)
{
    CHorizontalBarNew bar;
    // The value has to be set before the dialog is built, because the dialog works on a copy: the
    // 50 in the test value field comes from here.
    bar.m_value.SetLong(50);
    CHorizontalBarNewDlg dialog(bar, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CNewBar& copy = *dialog.GetBar();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Horizontal bar Properties");
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "50");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_BOTTOM));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FRAME));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_COLOR_MODE_0));
        struct Toggle
        {
            int id;
            DWORD bit;
        };
        for (const Toggle t :
             {Toggle{IDC_NO_BACKGROUND, CNewBar::kNoBackground}, Toggle{IDC_FRAME, CNewBar::kFrame},
              Toggle{IDC_OPERABLE, CNewBar::kOperable}, Toggle{IDC_TRANSPARENT, CNewBar::kTransparent}})
        {
            SCOPED_TRACE(t.id);
            // Comparing the whole flag word with its earlier value XOR one bit also proves that no
            // neighbouring flag changed. The second click puts the bit back, so later steps start
            // from the original flags.
            const DWORD before = copy.m_nFlagsA;
            Click(dialog, t.id);
            EXPECT_EQ(copy.m_nFlagsA, before ^ t.bit);
            EXPECT_EQ(IsItemChecked(dialog, t.id), (copy.m_nFlagsA & t.bit) != 0);
            Click(dialog, t.id);
        }
        Click(dialog, IDC_ALIGN_TOP);
        EXPECT_NE(copy.m_nFlagsA & CNewBar::kReversed, 0u);
        Click(dialog, IDC_ALIGN_BOTTOM);
        EXPECT_EQ(copy.m_nFlagsA & CNewBar::kReversed, 0u);
        // The background colour only with a background.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        // The background must be on again before the next click, since its colour button is
        // disabled without it.
        Click(dialog, IDC_NO_BACKGROUND);
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_colors[0], RGB(10, 20, 30));
        // Limits: each box shows its limit, each colour button follows its box.
        const int boxes[] = {IDC_SHOW_LIMIT_0, IDC_SHOW_LIMIT_1, IDC_SHOW_LIMIT_2, IDC_SHOW_LIMIT_3};
        // The button numbers run against the limits, and so do the colour slots: limit 0 uses
        // IDC_LIMIT_COLOR_4 and m_colors[4], limit 3 uses IDC_LIMIT_COLOR_1 and m_colors[1]. Slot
        // 0 is the bar's own colour.
        const int colours[] = {IDC_LIMIT_COLOR_4, IDC_LIMIT_COLOR_3, IDC_LIMIT_COLOR_2, IDC_LIMIT_COLOR_1};
        for (int limit = 0; limit < 4; ++limit)
        {
            SCOPED_TRACE(limit);
            EXPECT_TRUE(IsItemChecked(dialog, boxes[limit]));
            Click(dialog, boxes[limit]);
            EXPECT_FALSE(copy.IsLimitShown(limit));
            EXPECT_FALSE(IsItemEnabled(dialog, colours[limit]));
            Click(dialog, boxes[limit]);
            EXPECT_TRUE(IsItemEnabled(dialog, colours[limit]));
            // The slot is cleared first so that the expected colour can only come from this click,
            // not from an earlier one.
            copy.m_colors[4 - limit] = 0;
            Click(dialog, colours[limit]);
            EXPECT_EQ(copy.m_colors[4 - limit], RGB(10, 20, 30));
            EXPECT_TRUE(IsItemVisible(dialog, boxes[limit]));
        }
        EXPECT_FALSE(IsItemVisible(dialog, IDC_GRADIENT_START));
        // The gradient: the limits give way to its two colours; the bar colour is off.
        Click(dialog, IDC_COLOR_MODE_2);
        EXPECT_EQ(copy.GetColorMode(), CNewBar::kModeGradient);
        for (int limit = 0; limit < 4; ++limit)
        {
            EXPECT_FALSE(IsItemVisible(dialog, boxes[limit]));
            EXPECT_FALSE(IsItemVisible(dialog, colours[limit]));
        }
        EXPECT_TRUE(IsItemVisible(dialog, IDC_GRADIENT_START));
        EXPECT_TRUE(IsItemVisible(dialog, IDC_GRADIENT_END));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_FOREGROUND_COLOR));
        // The gradient shares slots 1 and 2 with limits 3 and 2. The limit loop has already left
        // the picked colour in both, so without this reset the two checks below would pass even if
        // the buttons wrote nothing.
        copy.m_colors[1] = copy.m_colors[2] = 0;
        Click(dialog, IDC_GRADIENT_END);
        EXPECT_EQ(copy.m_colors[1], RGB(10, 20, 30));
        Click(dialog, IDC_GRADIENT_START);
        EXPECT_EQ(copy.m_colors[2], RGB(10, 20, 30));
        Click(dialog, IDC_COLOR_MODE_1);
        EXPECT_EQ(copy.GetColorMode(), CNewBar::kModeBands);
        // The test value: one long number, or nothing changes.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "75");
        EXPECT_EQ(copy.m_value.Long(), 75);
        // Text that is no number leaves the value at 75 and the field is written back from it, so
        // the display can't drift from the copy.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "x");
        EXPECT_EQ(copy.m_value.Long(), 75);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "75");
        Click(dialog, IDOK);
    });
    // DoModal returns 1 for OK but does not write to the bar. The copy held 75 and the band mode
    // at that point, while the bar still has 50 and mode 0; taking the copy is left to the caller.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(bar.m_value.Long(), 50);
    EXPECT_EQ(bar.GetColorMode(), 0);
}

TEST_F(BarDialogsTest, PicturesOfTheNewerBarsDialogs)
{
    for (const bool vertical : {false, true})
    {
        SCOPED_TRACE(vertical);
        std::unique_ptr<CNewBarDlg> dialog;
        CHorizontalBarNew horizontal;
        CVerticalBarNew upright;
        // Both bars get the same values although each pass shows only one, so the two pictures
        // differ in direction alone.
        for (CNewBar* bar : {static_cast<CNewBar*>(&horizontal), static_cast<CNewBar*>(&upright)})
        {
            bar->m_value.SetLong(60);
            bar->m_nFlagsB = 0x3C | CNewBar::kModeBands;
            // The limits rise from 10 to 90 and the value 60 lies between limits 1 and 2. The
            // start edge therefore falls in the band below 10, and the far edge lies beyond the
            // filled part.
            bar->m_limits[0].SetLong(10);
            bar->m_limits[1].SetLong(30);
            bar->m_limits[2].SetLong(70);
            bar->m_limits[3].SetLong(90);
        }
        if (vertical)
            dialog = std::make_unique<CVerticalBarNewDlg>(upright, 2, nullptr);
        else
            dialog = std::make_unique<CHorizontalBarNewDlg>(horizontal, 2, nullptr);
        DialogSteps steps(dialog.get());
        steps.Add([&] {
            // With 2 as the constructor's second argument the layout button is disabled.
            EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
            SaveScreenshot(dialog->m_hWnd,
                           vertical ? "vertical_bar_dialog.png" : "horizontal_bar_dialog.png");
            // The preview: the bar of 60 in bands, laid out in the pane (the bars' own
            // metrics): red below limit 0 at the start edge.
            RECT pane;
            dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
            if (vertical)
            {
                // A vertical bar starts at the bottom, so its first band is looked for three
                // pixels above the lower edge and the unfilled part three pixels below the top.
                // The horizontal bar is probed in the same way from left to right.
                EXPECT_EQ(PanePixel(*dialog, pane.right / 2, pane.bottom - 3), RGB(255, 0, 0));
                EXPECT_EQ(PanePixel(*dialog, pane.right / 2, 3), RGB(0, 0, 0));
            }
            else
            {
                EXPECT_EQ(PanePixel(*dialog, 3, pane.bottom / 2), RGB(255, 0, 0));
                EXPECT_EQ(PanePixel(*dialog, pane.right - 3, pane.bottom / 2), RGB(0, 0, 0));
            }
            Click(*dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog->DoModal(), 0);
    }
}

TEST_F(BarDialogsTest, TheOlderBarsDialogOpensTheColourTableAndConvertsTheType)
{
    CHorizontalBar bar;
    bar.m_value.SetLong(40);
    // The range limits are kept as raw DWORDs, so -20 is stored as 0xFFFFFFEC. The conversion to
    // float has to read it as signed: taken as unsigned, the minimum would become 4294967276
    // instead of -20.
    bar.m_table.m_rangeLow = static_cast<DWORD>(-20);
    CHorizontalBarDlg dialog(bar, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        COldBar& copy = *dialog.GetBar();
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        struct Toggle
        {
            int id;
            BYTE bit;
        };
        for (const Toggle t :
             {Toggle{IDC_NO_BACKGROUND, COldBar::kNoBackground}, Toggle{IDC_FRAME, COldBar::kFrame},
              Toggle{IDC_OPERABLE, COldBar::kOperable}, Toggle{IDC_TRANSPARENT, COldBar::kTransparent}})
        {
            SCOPED_TRACE(t.id);
            const BYTE before = copy.m_nFlags;
            Click(dialog, t.id);
            EXPECT_EQ(copy.m_nFlags, before ^ t.bit);
            Click(dialog, t.id);
        }
        Click(dialog, IDC_ALIGN_TOP);
        EXPECT_NE(copy.m_nFlags & COldBar::kReversed, 0);
        Click(dialog, IDC_ALIGN_BOTTOM);
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
        // Float: range and value converted.
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetBarValueType(), kValueFloat);
        EXPECT_EQ(copy.m_value.Float(), 40.0f);
        EXPECT_EQ(copy.GetMin(), -20.0);
        EXPECT_EQ(copy.GetMax(), 100.0);
        // 12.5 is exact in binary, so plain equality works, and it could not survive in a long
        // value, which shows the field now parses floats.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "12.5");
        EXPECT_EQ(copy.m_value.Float(), 12.5f);
        Click(dialog, IDC_TYPE_LONG);
        EXPECT_EQ(copy.GetBarValueType(), kValueLong);
        // Going back to long must restore the same bit pattern, not the bits of the float -20.0.
        EXPECT_EQ(copy.m_table.m_rangeLow, static_cast<DWORD>(-20));

        // The colour table in its own dialog, the band mode allowed: taken on its OK.
        DialogSteps tableSteps;
        // This step has to be queued before the colour table button is clicked, because that click
        // does not return until the nested dialog has closed. The dialog doesn't exist yet either,
        // so the step finds it as the active window and hands it to tableSteps.
        tableSteps.Add([&] {
            CWnd* table = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(table, nullptr);
            tableSteps.SetDialog(table);
            EXPECT_TRUE(IsItemEnabled(*table, IDC_COLOR_MODE_1));
            SaveScreenshot(table->m_hWnd, "old_bar_color_table.png");
            TypeAndLeave(*table, IDC_STATE_COUNT, "2");
            TypeAndLeave(*table, IDC_RANGE_HIGH, "200");
            Click(*table, IDC_COLOR_MODE_1);
            Click(*table, IDOK);
        });
        Click(dialog, IDC_COLOR_TABLE);
        EXPECT_TRUE(tableSteps.Done());
        EXPECT_EQ(copy.m_table.GetBandCount(), 2);
        EXPECT_EQ(copy.m_table.m_nMode, CMezek::kModeBands);
        EXPECT_EQ(copy.GetMax(), 200.0);
        // The new range runs from -20 to 200, which is 220 units over 160 pixels, about 0.727
        // pixels per unit. The scale must be recomputed when the table is taken, or it would still
        // belong to the old maximum of 100.
        EXPECT_FLOAT_EQ(copy.m_fPixelsPerUnit, 160.0f / 220.0f);
        SaveScreenshot(dialog.m_hWnd, "old_horizontal_bar_dialog.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
    // The bar keeps its single band: the table's OK changed only the dialog's copy, and the
    // dialog's own OK did not pass that on.
    EXPECT_EQ(bar.m_table.GetBandCount(), 1);
}

TEST_F(BarDialogsTest, APictureOfTheOlderVerticalBarsDialogAndOkOnlyTakesTheCopy)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CVerticalBar bar;
        auto mine = MakeVariable();
        bar.SetVar(1, mine.get());
        bar.m_value.SetLong(70);
        bar.m_table.m_colors.SetAt(0, RGB(0, 160, 255));
        DialogSteps steps;
        // EditProperties creates the dialog itself, so there is no object to give to the steps
        // beforehand and the window is looked up once it is active.
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            if (ok)
                SaveScreenshot(dialog->m_hWnd, "old_vertical_bar_dialog.png");
            RECT pane;
            dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
            EXPECT_EQ(PanePixel(*dialog, pane.right / 2, pane.bottom - 3), RGB(0, 160, 255));
            EXPECT_EQ(PanePixel(*dialog, pane.right / 2, 3), RGB(0, 0, 0));
            // The flag is switched on in both passes. Only the way the dialog is closed decides
            // whether it reaches the bar.
            Click(*dialog, IDC_NO_BACKGROUND);
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(bar.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_EQ((bar.m_nFlags & COldBar::kNoBackground) != 0, ok);
        // The binding to the variable must survive both ways out; taking over the copy must not
        // replace it.
        EXPECT_EQ(bar.GetVar(1), mine.get());
    }
}
