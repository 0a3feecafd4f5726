// The property dialogs of the moving bitmaps: the places and index of the moving bitmap
// (126) with its arrows; the range, margins, overhangs, direction and alignment of the
// one-axis bitmaps (124, 125); the bitmap, flags and colour; OK and Cancel on the working
// copy; and a picture of each dialog with its preview.
#include "korvo/objects/detail/AxisMoveBitmapPropDlg.h"
#include "korvo/objects/detail/MoveBitmapPropDlg.h"
#include "korvo/objects/detail/XYMoveBitmapPropDlg.h"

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

using namespace korvo::test;

namespace
{
// Drives the property dialogs through their controls and compares the edited object, the field
// texts and preview pixels with expected results. Each test queues its step before the modal call,
// because that call does not return until the dialog closes; the step therefore ends by clicking
// OK or Cancel, and Done() is checked afterwards. The tests of single fields build the dialog
// themselves and read its working copy through GetObject(), while the picture tests go through
// EditProperties() and pick up the active window. Order matters within a step: an entry starts
// from whatever the earlier entries left in the copy.
class MovingBitmapDialogsTest : public ColourPickingDialogTest
{};
} // namespace

// Walks one dialog through place editing, the arrows, the place count and the flags. The index is
// deliberately out of range at first, so the stored number and the place shown for it can differ.
TEST_F(MovingBitmapDialogsTest, TheMovingBitmapDialogEditsPlacesIndexAndFlags)
{
    CMoveBitmap object;
    object.SetPlaceCount(3);
    object.m_places.SetAt(1, CMoveBitmap::MakePlace(10, 20));
    object.m_places.SetAt(2, CMoveBitmap::MakePlace(30, 40));
    object.m_nIndex = 7;
    CMoveBitmapPropDlg dialog(object, 0, nullptr);
    DialogSteps steps(&dialog);
    // Capturing by reference is sound here because the step runs inside DoModal() below, while the
    // object and the dialog are still alive.
    steps.Add([&] {
        CMoveBitmap& copy = *dialog.GetObject();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Moving bitmap Properties");
        // Index 7 of 3 shows place 2; the field keeps the number typed.
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "7");
        EXPECT_EQ(ItemText(dialog, IDC_PLACE_X), "30");
        EXPECT_EQ(ItemText(dialog, IDC_PLACE_Y), "40");
        EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "3");
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FRAME));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_OPERABLE));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        // An index below the list is stored as typed but shows place 0, so the place entries that
        // follow change element 0.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "-4");
        EXPECT_EQ(copy.m_nIndex, -4);
        EXPECT_EQ(ItemText(dialog, IDC_PLACE_X), "0");
        // -1 for x keeps its low 16 bits in the high half.
        TypeAndLeave(dialog, IDC_PLACE_X, "-1");
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 0));
        // 65541 is 65536 + 5, so the low half becomes 5, and the 0xFFFF already held for x must
        // survive the change.
        TypeAndLeave(dialog, IDC_PLACE_Y, "65541"); // low 16 bits: 5
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 5));
        // Text that is not a number leaves the place at (0xFFFF, 5) instead of turning y into 0.
        TypeAndLeave(dialog, IDC_PLACE_Y, "y");
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 5));

        // The arrows move the index within the list; a number typed counts first.
        HWND index = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE);
        ::SetFocus(index);
        ::SetWindowText(index, "1");
        ClickArrow(dialog, true);
        EXPECT_EQ(copy.m_nIndex, 2);
        // Place 2 is the last of three, so a second step up stays there instead of wrapping round
        // or running past the end.
        ClickArrow(dialog, true);
        EXPECT_EQ(copy.m_nIndex, 2);
        EXPECT_EQ(ItemText(dialog, IDC_PLACE_X), "30");
        ClickArrow(dialog, false);
        EXPECT_EQ(copy.m_nIndex, 1);

        // The number of places: below 1 is 1, more append (0, 0).
        TypeAndLeave(dialog, IDC_STATE_COUNT, "5");
        EXPECT_EQ(copy.GetPlaceCount(), 5);
        EXPECT_EQ(copy.m_places.GetAt(4), 0u);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2");
        EXPECT_EQ(copy.GetPlaceCount(), 2);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "0");
        EXPECT_EQ(copy.GetPlaceCount(), 1);
        // With a single place there is nothing to step through, so the arrows are disabled.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // A huge count is cut to kMaxPlaces rather than refused. The entry of 2 after it brings
        // the list back to a small size for the rest of the step.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "999999999");
        EXPECT_EQ(copy.GetPlaceCount(), CMoveBitmapPropDlg::kMaxPlaces);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2");

        // Flags and the transparent colour, which needs the transparent box.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        // Frame was set from the start, so the expected flags are the old bit plus the new one.
        // This click must come before the colour button, which is disabled until then.
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        EXPECT_EQ(copy.m_nFlags, CMoveBitmap::kFrame | CMoveBitmap::kTransparent);
        Click(dialog, IDC_BITMAP_TRANSPARENT_COLOR);
        EXPECT_EQ(copy.m_crTransparent, RGB(10, 20, 30));
        Click(dialog, IDC_OPERABLE);
        Click(dialog, IDC_FRAME);
        // Operable was off and frame was on; one click on each swaps them, and the transparent bit
        // between the two clicks stays untouched.
        EXPECT_EQ(copy.m_nFlags, CMoveBitmap::kOperable | CMoveBitmap::kTransparent);
        Click(dialog, IDOK);
    });
    // DoModal() returns 1, the value of IDOK, because the step closed the dialog with OK.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// Runs the same edits twice, closed once with OK and once with Cancel, so that the object's final
// state depends on the closing button alone.
TEST_F(MovingBitmapDialogsTest, TheMovingBitmapPreviewAndOkOnlyTakesTheCopy)
{
    const std::string folder = NewTestFolder();
    const CString redFile = WriteBitmap(folder, "red.bmp", 12, 12, [](int, int) { return RGB(255, 0, 0); });
    // The hook answers the file request itself, so the browse button receives the bitmap's path
    // without a person choosing a file.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(redFile.View())};
        return TRUE;
    });
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CMoveBitmap object;
        object.SetPlaceCount(2);
        // Place 1 lies far enough from place 0 that the 12-pixel bitmap cannot cover both test
        // points: it spans x 40 to 51 and y 20 to 31 there, and 0 to 11 both ways at place 0.
        object.m_places.SetAt(1, CMoveBitmap::MakePlace(40, 20));
        auto mine = MakeVariable();
        object.SetVar(1, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            // EditProperties() creates the dialog internally, so the step has to find it as the
            // active window and hand it to the steps object before using it.
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            // The layout flags are disabled for mode 2, whereas the test above, which passes 0,
            // finds them enabled.
            EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS)); // mode 2
            Click(*dialog, IDC_BROWSE_BITMAP);
            EXPECT_EQ(ItemText(*dialog, IDC_BITMAP_FILE), redFile);
            // Place 0 at the pane's corner, inside the frame.
            EXPECT_EQ(PanePixel(*dialog, 0, 0), RGB(0, 0, 0));
            EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(255, 0, 0));
            TypeAndLeave(*dialog, IDC_TEST_VALUE, "1");
            // The old position must return to the grey background, which shows that the preview is
            // redrawn and the bitmap not merely added at its new place.
            EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(192, 192, 192));
            EXPECT_EQ(PanePixel(*dialog, 45, 25), RGB(255, 0, 0));
            if (ok)
                SaveScreenshot(dialog->m_hWnd, "moving_bitmap_dialog.png");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(object.EditProperties(nullptr, 2), ok ? 1 : 0);
        EXPECT_TRUE(steps.Done());
        // After Cancel the object still has no bitmap and index 0, although the dialog had shown
        // both changes.
        EXPECT_EQ(object.m_nBitmap != 0, ok);
        EXPECT_EQ(object.m_nIndex, ok ? 1 : 0);
        // The variable binding has to be the same pointer in both runs: taking over the edited
        // copy must not replace or drop it.
        EXPECT_EQ(object.GetVar(1), mine.get());
    }
}

// Checks that a refused entry leaves the last valid value in the copy. The object is 20 pixels
// wide, which is the bound for both overhangs and margins.
TEST_F(MovingBitmapDialogsTest, TheOneAxisDialogKeepsRangeMarginsAndOverhangsValid)
{
    CXMoveBitmap object;
    object.SetRect(RECT{0, 0, 20, 10});
    object.m_value.SetLong(40);
    CXMoveBitmapPropDlg dialog(object, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CAxisMoveBitmap& copy = *dialog.GetObject();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Bitmap moving horizontally Properties");
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "0");
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), "100");
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "40");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LIMITED_X));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_DIRECTION_FORWARD));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_TOP));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_MARGIN_1));

        // Long range: a minimum below the maximum, a maximum above the minimum.
        TypeAndLeave(dialog, IDC_RANGE_LOW, "100");
        EXPECT_EQ(copy.m_min.Long(), 0);
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "0");
        TypeAndLeave(dialog, IDC_RANGE_LOW, "-5");
        // Equal ends are refused from the other side too: the minimum is now -5, so a maximum of
        // -5 leaves 100 in place.
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "-5");
        EXPECT_EQ(copy.m_max.Long(), 100);
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "95");
        EXPECT_EQ(copy.m_min.Long(), -5);
        EXPECT_EQ(copy.m_max.Long(), 95);

        // Overhangs against a 20-pixel-wide object and their 16 stored bits.
        struct Overhang
        {
            int id;
            const char* typed;
            LONG nearOverhang;
            LONG farOverhang;
        };
        // The rows build on each other. Near -30 with far 0 sums to -30, beyond the 20 pixels, and
        // is refused; 30 with -55 gives -25 and is refused; 30 with -15 gives 15 and fits. The
        // pair 30 and 0 stands although it exceeds 20, as neither part is negative. 40000 and
        // -32769 lie outside the signed 16-bit range and are dropped, not wrapped.
        for (const Overhang o :
             {Overhang{IDC_OVERHANG_NEAR, "-30", 0, 0}, Overhang{IDC_OVERHANG_NEAR, "30", 30, 0},
              Overhang{IDC_OVERHANG_FAR, "-55", 30, 0}, Overhang{IDC_OVERHANG_FAR, "-15", 30, -15},
              Overhang{IDC_OVERHANG_NEAR, "40000", 30, -15}, Overhang{IDC_OVERHANG_NEAR, "-32769", 30, -15}})
        {
            SCOPED_TRACE(o.typed);
            TypeAndLeave(dialog, o.id, o.typed);
            EXPECT_EQ(copy.m_nNearOverhang, o.nearOverhang);
            EXPECT_EQ(copy.m_nFarOverhang, o.farOverhang);
            // The field is read back after each row, so a refused near overhang must also vanish
            // from the screen and not just from the copy.
            EXPECT_EQ(ItemText(dialog, IDC_OVERHANG_NEAR), CString(std::to_string(o.nearOverhang).c_str()));
        }
        // Without limited travel the overhangs show 0 and cannot be edited; they stay kept.
        // The option follows the box's state after a real click.
        HWND limited = ::GetDlgItem(dialog.m_hWnd, IDC_LIMITED_X);
        SimulateClick(limited, POINT{4, 4});
        EXPECT_EQ(copy.m_nOptions, 0);
        EXPECT_EQ(ItemText(dialog, IDC_OVERHANG_NEAR), "0");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_OVERHANG_FAR));
        EXPECT_EQ(copy.m_nNearOverhang, 30);
        SimulateClick(limited, POINT{4, 4});
        EXPECT_EQ(copy.m_nOptions, 1);

        // Margins while operable: the other margin plus the new one must stay below the width.
        Click(dialog, IDC_OPERABLE);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_MARGIN_1));
        // The field numbers and member letters are crossed: IDC_MARGIN_1 writes m_nMarginB and
        // IDC_MARGIN_2 writes m_nMarginA.
        TypeAndLeave(dialog, IDC_MARGIN_1, "12");
        EXPECT_EQ(copy.m_nMarginB, 12);
        // 12 + 8 is exactly the width of 20 and is refused; 12 + 7 = 19 is the largest sum that
        // fits.
        TypeAndLeave(dialog, IDC_MARGIN_2, "8");
        EXPECT_EQ(copy.m_nMarginA, 0);
        TypeAndLeave(dialog, IDC_MARGIN_2, "7");
        EXPECT_EQ(copy.m_nMarginA, 7);
        // Switching operable off clears both margins for good, unlike the overhangs, which were
        // kept while hidden; switching it on again shows 0.
        Click(dialog, IDC_OPERABLE);
        EXPECT_EQ(copy.m_nMarginA, 0);
        EXPECT_EQ(copy.m_nMarginB, 0);
        Click(dialog, IDC_OPERABLE);
        EXPECT_EQ(ItemText(dialog, IDC_MARGIN_1), "0");

        // Direction and alignment.
        Click(dialog, IDC_DIRECTION_BACKWARD);
        EXPECT_EQ(copy.m_nFlags & CAxisMoveBitmap::kForward, 0);
        Click(dialog, IDC_ALIGN_MIDDLE);
        EXPECT_EQ(copy.m_nFlags & CAxisMoveBitmap::kAlignMask, 2);
        Click(dialog, IDC_DIRECTION_FORWARD);

        // Float: the range converted; equal ends refused; a gap below 1e-34 widened.
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetValueType(), kValueFloat);
        EXPECT_EQ(copy.m_min.Float(), -5.0f);
        EXPECT_EQ(copy.m_value.Float(), 40.0f);
        TypeAndLeave(dialog, IDC_RANGE_LOW, "5");
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "5");
        EXPECT_EQ(copy.m_max.Float(), 95.0f);
        TypeAndLeave(dialog, IDC_RANGE_LOW, "0");
        // The gap from 0 to 1e-35 is too small, so the maximum just typed is pushed out to 0 +
        // 1e-34.
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "1e-35");
        EXPECT_EQ(copy.m_max.Float(), 1e-34f);
        // Here the minimum is the end being typed, so it is the one that moves: 5e-35 is too close
        // to 1e-34, and the result is the maximum minus 1e-34, which is 0.
        TypeAndLeave(dialog, IDC_RANGE_LOW, "5e-35");
        EXPECT_EQ(copy.m_min.Float(), 1e-34f - 1e-34f);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// Runs one test body over both orientations through the common base class, choosing the check box,
// pixels and picture name by orientation.
TEST_F(MovingBitmapDialogsTest, PicturesOfTheOneAxisDialogsWithTheirPreview)
{
    const std::string folder = NewTestFolder();
    const CString redFile = WriteBitmap(folder, "red.bmp", 10, 10, [](int, int) { return RGB(255, 0, 0); });
    for (const bool vertical : {false, true})
    {
        SCOPED_TRACE(vertical);
        CXMoveBitmap horizontal;
        CYMoveBitmap upright;
        // The cast gives both branches the common base type; the two sibling classes could not
        // otherwise meet in one conditional expression bound to a reference.
        CAxisMoveBitmap& object = vertical ? static_cast<CAxisMoveBitmap&>(upright) : horizontal;
        object.m_value.SetLong(100);
        auto mine = MakeVariable();
        object.SetVar(1, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            EXPECT_TRUE(IsItemVisible(*dialog, vertical ? IDC_LIMITED_Y : IDC_LIMITED_X));
            TypeAndLeave(*dialog, IDC_BITMAP_FILE, redFile);
            // The value 100 of 0..100 puts the bitmap at the far end of the pane.
            RECT pane;
            // The pane is measured rather than assumed. The bitmap is 10 pixels long, so a point 5
            // pixels in from the far edge falls in its middle.
            dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
            if (vertical)
            {
                EXPECT_EQ(PanePixel(*dialog, 5, pane.bottom - 5), RGB(255, 0, 0));
                // Background near the origin shows that the bitmap has really travelled and does
                // not fill the pane.
                EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(192, 192, 192));
            }
            else
            {
                EXPECT_EQ(PanePixel(*dialog, pane.right - 5, 5), RGB(255, 0, 0));
                EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(192, 192, 192));
            }
            SaveScreenshot(dialog->m_hWnd,
                           vertical ? "y_moving_bitmap_dialog.png" : "x_moving_bitmap_dialog.png");
            Click(*dialog, IDOK);
        });
        EXPECT_EQ(object.EditProperties(nullptr, 0), 1);
        EXPECT_TRUE(steps.Done());
        EXPECT_NE(object.m_nBitmap, 0);
        EXPECT_EQ(object.GetVar(1), mine.get());
    }
}

// Gives the two axes different sizes, values and edits, so that a field wired to the wrong axis
// would show up.
TEST_F(MovingBitmapDialogsTest, TheTwoAxisDialogEditsEachAxis)
{
    CXYMoveBitmap object;
    object.SetRect(RECT{0, 0, 200, 15});
    object.m_xValue.SetLong(10);
    object.m_yValue.SetLong(20);
    CXYMoveBitmapPropDlg dialog(object, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CXYMoveBitmap& copy = *dialog.GetObject();
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Bitmap moving in two axes Properties");
        EXPECT_EQ(ItemText(dialog, IDC_X_VALUE), "10");
        EXPECT_EQ(ItemText(dialog, IDC_Y_VALUE), "20");
        EXPECT_EQ(ItemText(dialog, IDC_X_MAXIMUM), "100");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LIMITED_X));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LIMITED_Y));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_DIRECTION_FORWARD));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_Y_DIRECTION_FORWARD));
        // The Y pair (-20, 0) does not fit 15 pixels of height, however wide the object is.
        TypeAndLeave(dialog, IDC_Y_OVERHANG_NEAR, "-20");
        EXPECT_EQ(copy.m_nYNearOverhang, 0);
        EXPECT_EQ(ItemText(dialog, IDC_Y_OVERHANG_NEAR), "0");
        TypeAndLeave(dialog, IDC_Y_OVERHANG_NEAR, "-14");
        EXPECT_EQ(copy.m_nYNearOverhang, -14);
        // X overhangs of 32 bits stay as typed.
        TypeAndLeave(dialog, IDC_OVERHANG_FAR, "40000");
        EXPECT_EQ(copy.m_nXFarOverhang, 40000);
        // With it, -150 makes a pair of 39850, more than the 200 pixels of width.
        TypeAndLeave(dialog, IDC_OVERHANG_NEAR, "-150");
        EXPECT_EQ(copy.m_nXNearOverhang, 0);
        // Ranges per axis.
        TypeAndLeave(dialog, IDC_Y_MINIMUM, "100");
        EXPECT_EQ(copy.m_yMin.Long(), 0);
        TypeAndLeave(dialog, IDC_Y_MAXIMUM, "50");
        EXPECT_EQ(copy.m_yMax.Long(), 50);
        TypeAndLeave(dialog, IDC_X_MINIMUM, "-7");
        EXPECT_EQ(copy.m_xMin.Long(), -7);
        TypeAndLeave(dialog, IDC_Y_VALUE, "33");
        EXPECT_EQ(copy.m_yValue.Long(), 33);
        // Directions.
        Click(dialog, IDC_Y_DIRECTION_BACKWARD);
        EXPECT_EQ(copy.m_nFlags & CXYMoveBitmap::kYForward, 0);
        Click(dialog, IDC_DIRECTION_BACKWARD);
        EXPECT_EQ(copy.m_nFlags & CXYMoveBitmap::kXForward, 0);
        Click(dialog, IDC_DIRECTION_FORWARD);
        // Limited travel of Y off: its overhangs show 0, disabled.
        SimulateClick(::GetDlgItem(dialog.m_hWnd, IDC_LIMITED_Y), POINT{4, 4});
        // Just the X bit remains, so switching off one axis leaves the other one limited.
        EXPECT_EQ(copy.m_nOptions, CXYMoveBitmap::kLimitedX);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_Y_OVERHANG_FAR));
        EXPECT_EQ(ItemText(dialog, IDC_Y_OVERHANG_NEAR), "0");
        // Float: all six values converted.
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.m_nFlags & CXYMoveBitmap::kValueTypeMask, kValueFloat);
        // The expected numbers are those left by the entries above: X minimum -7, Y maximum 50, Y
        // value 33, and the X value 10 set before the dialog opened.
        EXPECT_EQ(copy.m_xMin.Float(), -7.0f);
        EXPECT_EQ(copy.m_yMax.Float(), 50.0f);
        EXPECT_EQ(copy.m_yValue.Float(), 33.0f);
        EXPECT_EQ(copy.m_xValue.Float(), 10.0f);
        // A fraction can be entered now that the values are floats.
        TypeAndLeave(dialog, IDC_X_VALUE, "2.5");
        EXPECT_EQ(copy.m_xValue.Float(), 2.5f);
        Click(dialog, IDC_FRAME);
        EXPECT_EQ(copy.m_nFlags & CXYMoveBitmap::kFrame, 0);
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        Click(dialog, IDC_BITMAP_TRANSPARENT_COLOR);
        EXPECT_EQ(copy.m_crTransparent, RGB(10, 20, 30));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// Puts X at its maximum and Y at its minimum. If the axes were swapped, the bitmap would appear at
// the bottom left and the pixel checks would fail.
TEST_F(MovingBitmapDialogsTest, APictureOfTheTwoAxisDialog)
{
    const std::string folder = NewTestFolder();
    const CString blueFile = WriteBitmap(folder, "blue.bmp", 10, 10, [](int, int) { return RGB(0, 0, 255); });
    CXYMoveBitmap object;
    object.m_xValue.SetLong(100);
    object.m_yValue.SetLong(0);
    DialogSteps steps;
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        steps.SetDialog(dialog);
        TypeAndLeave(*dialog, IDC_BITMAP_FILE, blueFile);
        RECT pane;
        dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
        // (100, 0): the top-right corner of the pane.
        EXPECT_EQ(PanePixel(*dialog, pane.right - 5, 5), RGB(0, 0, 255));
        EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(192, 192, 192));
        SaveScreenshot(dialog->m_hWnd, "xy_moving_bitmap_dialog.png");
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(object.EditProperties(nullptr, 0), 1);
    EXPECT_TRUE(steps.Done());
}
