// The property dialogs of the state bitmap (127) and the state colour (128): the selected
// state and its limits, the number of states, the bitmap and transparency of a state, the
// value type conversion, the colour table opened without the band mode, the test value, OK and
// Cancel on the working copy, and a picture of each dialog with its preview.
#include "korvo/objects/detail/StateBitmapPropDlg.h"
#include "korvo/objects/detail/StateColorPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <bit>

using namespace korvo::test;

namespace
{
// Adds nothing to its base, which supplies the colour choice: a click on a colour button in these
// tests ends with RGB(10, 20, 30), without a real colour dialog to answer.
class StateDialogsTest : public ColourPickingDialogTest
{};

// A state bitmap of long values with thresholds 10, 20, 30 (four states) showing 15.
CStateBitmap FourStates()
{
    CStateBitmap object;
    // The count comes first because four states are parted by three limits, stored at indexes 0 to
    // 2.
    object.SetStateCount(4);
    object.m_thresholds.SetAt(0, 10);
    object.m_thresholds.SetAt(1, 20);
    object.m_thresholds.SetAt(2, 30);
    // 15 lies between 10 and 20, so it belongs to state 1 counted from 0, which the first test
    // expects to find selected.
    object.m_value.SetLong(15);
    return object;
}
} // namespace

// The dialog is built here rather than through EditProperties, so that the step can read the
// selected state and the working copy directly. The checks build on one another: later expected
// limits contain the results of earlier edits.
TEST_F(StateDialogsTest, TheStateBitmapDialogEditsTheSelectedStateAndItsLimits)
{
    CStateBitmap object = FourStates();
    CStateBitmapPropDlg dialog(object, 0, nullptr);
    DialogSteps steps(&dialog);
    // The step is queued before DoModal and runs while the dialog is up. It has to end with a
    // click that closes the dialog, as DoModal returns only then.
    steps.Add([&] {
        CStateBitmap& copy = *dialog.GetObject();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "State bitmap Properties");
        // The state of the value is selected first.
        EXPECT_EQ(dialog.GetSelectedState(), 1);
        // The field counts states from 1 while GetSelectedState counts from 0, so state 1 reads
        // "2".
        EXPECT_EQ(ItemText(dialog, IDC_CURRENT_BAND), "2");
        EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "4");
        EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "10");
        EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "20");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FRAME));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));

        // Selecting a state: limited to 1..n, the preview value follows.
        struct Select
        {
            const char* typed;
            int state;
            const char* low;
            const char* high;
            LONG preview;
        };
        // The preview takes the upper limit of the selected state: "3" is state 2 from 20 to 30,
        // shown with 30. The last state has no upper limit and uses the largest LONG instead. "9"
        // is cut to 4 and "0" raised to 1; "x" leaves the state of the row before it, so the order
        // of the rows matters.
        for (const Select s : {Select{"4", 3, "30", "- - -", 0x7FFFFFFF},
                               Select{"9", 3, "30", "- - -", 0x7FFFFFFF}, Select{"0", 0, "- - -", "10", 10},
                               Select{"3", 2, "20", "30", 30}, Select{"x", 2, "20", "30", 30}})
        {
            SCOPED_TRACE(s.typed);
            TypeAndLeave(dialog, IDC_CURRENT_BAND, s.typed);
            EXPECT_EQ(dialog.GetSelectedState(), s.state);
            EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), s.low);
            EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), s.high);
            // The outer states are open on one side, and the limit that reads "- - -" there cannot
            // be edited.
            EXPECT_EQ(IsItemEnabled(dialog, IDC_BAND_LOW), s.state > 0);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_BAND_HIGH), s.state < 3);
            EXPECT_EQ(copy.m_value.Long(), s.preview);
            // An upper limit belongs to the state below it: the value 30 still gives state 2, not
            // 3.
            EXPECT_EQ(copy.GetState(), s.state);
        }
        // The arrows: a number typed and not yet taken counts first.
        HWND band = ::GetDlgItem(dialog.m_hWnd, IDC_CURRENT_BAND);
        ::SetFocus(band);
        ::SetWindowText(band, "1");
        // The typed 1 selects state 0 and the arrow then moves up to state 1. Counting from the
        // earlier state 2 would have ended at 3.
        ClickArrow(dialog, true);
        EXPECT_EQ(dialog.GetSelectedState(), 1);
        EXPECT_EQ(ItemText(dialog, IDC_CURRENT_BAND), "2");
        ClickArrow(dialog, false);
        // The first click down goes from state 1 to 0; the second finds no lower state and stays
        // there.
        ClickArrow(dialog, false);
        EXPECT_EQ(dialog.GetSelectedState(), 0);
        EXPECT_EQ(copy.m_value.Long(), 10);

        // Limits stay ascending: upper limit of state 2 to 50, then its lower limit to 5.
        TypeAndLeave(dialog, IDC_CURRENT_BAND, "2");
        // Field number 2 is state 1, whose upper limit is threshold 1. Raising it from 20 to 50
        // would pass threshold 2 at 30, so that one is pulled up to 50 as well.
        TypeAndLeave(dialog, IDC_BAND_HIGH, "50");
        EXPECT_EQ(Words(copy.m_thresholds), (std::vector<DWORD>{10, 50, 50}));
        TypeAndLeave(dialog, IDC_CURRENT_BAND, "3");
        // The lower limit of state 2 is threshold 1 again. Setting it to 5 drags threshold 0 down
        // from 10 to 5, while threshold 2 stays at 50.
        TypeAndLeave(dialog, IDC_BAND_LOW, "5");
        EXPECT_EQ(Words(copy.m_thresholds), (std::vector<DWORD>{5, 5, 50}));
        // Text that is no number leaves the limits alone, and the field goes back to the stored 5.
        TypeAndLeave(dialog, IDC_BAND_LOW, "not a number");
        EXPECT_EQ(Words(copy.m_thresholds), (std::vector<DWORD>{5, 5, 50}));
        EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "5");

        // The transparency of the selected state and its colour.
        EXPECT_FALSE(IsItemChecked(dialog, IDC_BITMAP_TRANSPARENT));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        // The colour word keeps the transparency mark in its high byte and the colour in the lower
        // three, so 0x01C0C0C0 is a transparent state with the grey key 0xC0C0C0.
        EXPECT_EQ(copy.m_colors.GetAt(2), 0x01C0C0C0u);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        Click(dialog, IDC_BITMAP_TRANSPARENT_COLOR);
        // Choosing a colour replaces the lower three bytes and must keep the mark; the
        // neighbouring state 1 stays untouched.
        EXPECT_EQ(copy.m_colors.GetAt(2), 0x01000000u | RGB(10, 20, 30));
        EXPECT_EQ(copy.m_colors.GetAt(1), 0xC0C0C0u);
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        // Switching transparency off clears the mark alone, so the chosen colour is still there
        // when it is switched on again.
        EXPECT_EQ(copy.m_colors.GetAt(2), RGB(10, 20, 30));

        // The number of states: fewer drop the last; below 1 is 1; more copy state 0.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2");
        EXPECT_EQ(copy.GetStateCount(), 2);
        // State 2 was selected and is gone, so the selection falls back to the new last state, 1.
        EXPECT_EQ(dialog.GetSelectedState(), 1);
        EXPECT_EQ(Words(copy.m_thresholds), (std::vector<DWORD>{5}));
        TypeAndLeave(dialog, IDC_STATE_COUNT, "0");
        EXPECT_EQ(copy.GetStateCount(), 1);
        // A single state has nothing to select and no limits on either side.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_CURRENT_BAND));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "- - -");
        EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "- - -");
        TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
        // One state had no threshold left, so going to three adds two thresholds, both 0.
        EXPECT_EQ(Words(copy.m_thresholds), (std::vector<DWORD>{0, 0}));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));

        // The value type converts the thresholds; the frame toggles.
        copy.m_thresholds.SetAt(0, static_cast<DWORD>(-2));
        // The stored word for -2 has to be read as signed. Read as unsigned it would become about
        // 4.29 billion instead of -2.0.
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetValueType(), kValueFloat);
        EXPECT_EQ(copy.m_thresholds.GetAt(0), std::bit_cast<DWORD>(-2.0f));
        TypeAndLeave(dialog, IDC_CURRENT_BAND, "2");
        TypeAndLeave(dialog, IDC_BAND_HIGH, "1.9");
        EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "1.9");
        Click(dialog, IDC_TYPE_LONG);
        // Going back to long cuts the fraction off: 1.9 becomes 1, not 2.
        EXPECT_EQ(copy.m_thresholds.GetAt(1), 1u);
        EXPECT_EQ(copy.m_thresholds.GetAt(0), static_cast<DWORD>(-2));
        Click(dialog, IDC_FRAME);
        EXPECT_EQ(copy.m_nFlags & CStateBitmap::kFrame, 0);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    // Without this a step that did not run to its end would go unnoticed, along with the checks in
    // it.
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(object.GetStateCount(), 4); // the dialog's caller copies the working copy back
}

TEST_F(StateDialogsTest, TheStateBitmapDialogNamesBitmapsAndShowsTheSelectedStateInItsPreview)
{
    const std::string folder = NewTestFolder();
    // The two bitmaps differ in both colour and size, so a pixel or the object's rectangle tells
    // which one was taken.
    const CString redFile = WriteBitmap(folder, "red.bmp", 24, 16, [](int, int) { return RGB(255, 0, 0); });
    const CString blueFile = WriteBitmap(folder, "blue.bmp", 40, 30, [](int, int) { return RGB(0, 0, 255); });
    // Stands in for the file dialog: a click on the browse button gets the blue file as if the
    // user had chosen it.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(blueFile.View())};
        return TRUE;
    });
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CStateBitmap object = FourStates();
        // The object is linked to a variable to show that the link is still the same one after the
        // dialog, whether the copy was taken or dropped.
        auto mine = MakeVariable();
        object.SetVar(0, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            // EditProperties creates the dialog itself, so the step has to look it up as the
            // active window and hand it to the steps before it works on the controls.
            CWnd* found = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(found, nullptr);
            steps.SetDialog(found);
            // The cast is unchecked; it holds because EditProperties of a state bitmap is what
            // opened this window.
            auto& dialog = *static_cast<CStateBitmapPropDlg*>(found);
            CStateBitmap& copy = *dialog.GetObject();
            // State 1 gets the red bitmap typed in; the object takes its size.
            TypeAndLeave(dialog, IDC_BITMAP_FILE, redFile);
            EXPECT_NE(copy.m_bitmaps.GetAt(1), 0);
            EXPECT_EQ(copy.m_rect.right - copy.m_rect.left, 24);
            EXPECT_EQ(copy.m_rect.bottom - copy.m_rect.top, 16);
            // State 2 picks the blue one.
            TypeAndLeave(dialog, IDC_CURRENT_BAND, "3");
            Click(dialog, IDC_BROWSE_BITMAP);
            EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), blueFile);
            EXPECT_EQ(copy.m_rect.right - copy.m_rect.left, 40);
            // The preview shows the selected state's bitmap, framed.
            EXPECT_EQ(PanePixel(dialog, 5, 5), RGB(0, 0, 255));
            EXPECT_EQ(PanePixel(dialog, 0, 0), RGB(0, 0, 0));
            TypeAndLeave(dialog, IDC_CURRENT_BAND, "2");
            EXPECT_EQ(PanePixel(dialog, 5, 5), RGB(255, 0, 0));
            if (ok)
                SaveScreenshot(dialog.m_hWnd, "state_bitmap_dialog.png");
            Click(dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(object.EditProperties(nullptr, 2), ok ? 1 : 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(object.GetVar(0), mine.get());
        // The bitmap of state 2 and the width of 40 reach the object on OK alone; after Cancel
        // both checks have to turn out false.
        EXPECT_EQ(object.m_bitmaps.GetAt(2) != 0, ok);
        EXPECT_EQ(object.m_rect.right == 40, ok);
    }
}

TEST_F(StateDialogsTest, TheStateColourDialogEditsFlagsTypeValueAndTable)
{
    CStateColor object;
    // The range limit is a raw word read according to the value type, so the negative long is
    // stored by its bits.
    object.m_table.m_rangeLow = static_cast<DWORD>(-20);
    object.m_value.SetLong(40);
    CStateColorPropDlg dialog(object, 1, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CStateColor& copy = *dialog.GetObject();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "State colour Properties");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS)); // mode 1
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FRAME));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_TRANSPARENT));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SHAPE_ELLIPSE));
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "40");
        struct Toggle
        {
            int id;
            BYTE bit;
        };
        for (const Toggle t :
             {Toggle{IDC_FRAME, CStateColor::kBlackOutline}, Toggle{IDC_TRANSPARENT, CStateColor::kMaskPen}})
        {
            SCOPED_TRACE(t.id);
            const BYTE before = copy.m_nFlags;
            Click(dialog, t.id);
            // The exclusive or demands that exactly one bit changes. The second click below
            // restores it, which the absolute flag values further down depend on.
            EXPECT_EQ(copy.m_nFlags, before ^ t.bit);
            EXPECT_EQ(IsItemChecked(dialog, t.id), (copy.m_nFlags & t.bit) != 0);
            Click(dialog, t.id);
        }
        Click(dialog, IDC_SHAPE_RECTANGLE);
        // Rectangle and ellipse differ by the bit 0x10: 0x15 loses it and gets it back.
        EXPECT_EQ(copy.m_nFlags, 0x05);
        Click(dialog, IDC_SHAPE_ELLIPSE);
        EXPECT_EQ(copy.m_nFlags, 0x15);
        TypeAndLeave(dialog, IDC_TEST_VALUE, "-3000000000");
        EXPECT_EQ(copy.m_value.Long(), 40); // beyond 32 bits: not taken
        TypeAndLeave(dialog, IDC_TEST_VALUE, "75");
        EXPECT_EQ(copy.m_value.Long(), 75);
        // Float: range and value converted, the value typed as "%g".
        Click(dialog, IDC_TYPE_FLOAT);
        // Only the type part moves, from 1 to 2; the ellipse and outline bits of 0x15 are kept.
        EXPECT_EQ(copy.m_nFlags, 0x16);
        EXPECT_EQ(copy.m_table.GetLow(kValueFloat), -20.0f);
        EXPECT_EQ(copy.m_value.Float(), 75.0f);
        TypeAndLeave(dialog, IDC_TEST_VALUE, "12.5");
        EXPECT_EQ(copy.m_value.Float(), 12.5f);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "12.5");

        // The colour table: the type as its kind, no band mode; taken on its OK.
        DialogSteps tableSteps;
        // The table is a second modal dialog opened from inside this step. Its own steps must be
        // queued before the click on the table button, because that click returns after the table
        // is closed.
        tableSteps.Add([&] {
            CWnd* table = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(table, nullptr);
            tableSteps.SetDialog(table);
            EXPECT_FALSE(IsItemEnabled(*table, IDC_COLOR_MODE_1));
            EXPECT_EQ(ItemText(*table, IDC_RANGE_LOW), "-20");
            // The fraction can be entered because the table works in the float type chosen in the
            // parent dialog.
            TypeAndLeave(*table, IDC_RANGE_HIGH, "50.5");
            TypeAndLeave(*table, IDC_STATE_COUNT, "2");
            Click(*table, IDOK);
        });
        Click(dialog, IDC_COLOR_TABLE);
        EXPECT_TRUE(tableSteps.Done());
        EXPECT_EQ(copy.m_table.GetBandCount(), 2);
        EXPECT_EQ(copy.m_table.GetHigh(kValueFloat), 50.5f);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

TEST_F(StateDialogsTest, APictureOfTheStateColourDialogAndOkOnlyTakesTheCopy)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CStateColor object;
        object.m_table.m_colors.SetAt(0, RGB(0, 160, 255));
        object.m_nFlags = 0x01; // a filled rectangle
        auto mine = MakeVariable();
        object.SetVar(0, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            RECT pane;
            // The pane is measured at run time, so the middle is found whatever size the preview
            // has.
            dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
            EXPECT_EQ(PanePixel(*dialog, pane.right / 2, pane.bottom / 2), RGB(0, 160, 255));
            EXPECT_EQ(PanePixel(*dialog, 0, 0), RGB(0, 160, 255));
            Click(*dialog, IDC_SHAPE_ELLIPSE);
            Click(*dialog, IDC_FRAME);
            // An ellipse with a black outline: the corner shows the pane, the middle the colour.
            EXPECT_EQ(PanePixel(*dialog, 0, 0), RGB(192, 192, 192));
            EXPECT_EQ(PanePixel(*dialog, pane.right / 2, 0), RGB(0, 0, 0));
            EXPECT_EQ(PanePixel(*dialog, pane.right / 2, pane.bottom / 2), RGB(0, 160, 255));
            if (ok)
                SaveScreenshot(dialog->m_hWnd, "state_colour_dialog.png");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(object.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_TRUE(steps.Done());
        // The ellipse adds 0x10 and the outline 0x04 to the initial 0x01, giving 0x15; Cancel
        // leaves 0x01.
        EXPECT_EQ(object.m_nFlags, ok ? 0x15 : 0x01);
        EXPECT_EQ(object.GetVar(0), mine.get());
    }
}
