// The property dialogs of the moving bitmaps: the places and index of the moving bitmap
// (126) with its arrows, the bitmap, flags and colour, OK and Cancel on the working copy, and
// a picture of each dialog with its preview.
#include "korvo/objects/MoveBitmapPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
class MovingBitmapDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetColorDialogHook([](ColorDialogRequest& request) {
            request.chosen = RGB(10, 20, 30);
            return TRUE;
        });
    }
    void TearDown() override
    {
        SetColorDialogHook({});
        SetFileDialogHook({});
    }
    RecordingDocument document;
    ObjectApplication application{&document};
    EnglishResources resources;
};

COLORREF PanePixel(CWnd& dialog, int x, int y)
{
    CClientDC dc(dialog.GetDlgItem(IDC_PREVIEW));
    return dc.GetPixel(x, y);
}

void ClickArrow(CWnd& dialog, bool up)
{
    HWND spin = ::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN);
    RECT arrows;
    ::GetClientRect(spin, &arrows);
    SimulateClick(spin, POINT{arrows.right / 2, up ? 2 : arrows.bottom - 2});
}
} // namespace

TEST_F(MovingBitmapDialogsTest, TheMovingBitmapDialogEditsPlacesIndexAndFlags)
{
    CMoveBitmap object;
    object.SetPlaceCount(3);
    object.m_places.SetAt(1, CMoveBitmap::MakePlace(10, 20));
    object.m_places.SetAt(2, CMoveBitmap::MakePlace(30, 40));
    object.m_nIndex = 7;
    CMoveBitmapPropDlg dialog(object, 0, nullptr);
    DialogSteps steps(&dialog);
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
        TypeAndLeave(dialog, IDC_TEST_VALUE, "-4");
        EXPECT_EQ(copy.m_nIndex, -4);
        EXPECT_EQ(ItemText(dialog, IDC_PLACE_X), "0");
        // -1 for x keeps its low 16 bits in the high half.
        TypeAndLeave(dialog, IDC_PLACE_X, "-1");
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 0));
        TypeAndLeave(dialog, IDC_PLACE_Y, "65541"); // low 16 bits: 5
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 5));
        TypeAndLeave(dialog, IDC_PLACE_Y, "y");
        EXPECT_EQ(copy.m_places.GetAt(0), CMoveBitmap::MakePlace(0xFFFF, 5));

        // The arrows move the index within the list; a number typed counts first.
        HWND index = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE);
        ::SetFocus(index);
        ::SetWindowText(index, "1");
        ClickArrow(dialog, true);
        EXPECT_EQ(copy.m_nIndex, 2);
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
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        TypeAndLeave(dialog, IDC_STATE_COUNT, "999999999");
        EXPECT_EQ(copy.GetPlaceCount(), CMoveBitmapPropDlg::kMaxPlaces);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2");

        // Flags and the transparent colour, which needs the transparent box.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        EXPECT_EQ(copy.m_nFlags, CMoveBitmap::kFrame | CMoveBitmap::kTransparent);
        Click(dialog, IDC_BITMAP_TRANSPARENT_COLOR);
        EXPECT_EQ(copy.m_crTransparent, RGB(10, 20, 30));
        Click(dialog, IDC_OPERABLE);
        Click(dialog, IDC_FRAME);
        EXPECT_EQ(copy.m_nFlags, CMoveBitmap::kOperable | CMoveBitmap::kTransparent);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

TEST_F(MovingBitmapDialogsTest, TheMovingBitmapPreviewAndOkOnlyTakesTheCopy)
{
    const std::string folder = NewTestFolder();
    const CString redFile = WriteBitmap(folder, "red.bmp", 12, 12, [](int, int) { return RGB(255, 0, 0); });
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(redFile.View())};
        return TRUE;
    });
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CMoveBitmap object;
        object.SetPlaceCount(2);
        object.m_places.SetAt(1, CMoveBitmap::MakePlace(40, 20));
        auto mine = MakeVariable();
        object.SetVar(1, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS)); // mode 2
            Click(*dialog, IDC_BROWSE_BITMAP);
            EXPECT_EQ(ItemText(*dialog, IDC_BITMAP_FILE), redFile);
            // Place 0 at the pane's corner, inside the frame.
            EXPECT_EQ(PanePixel(*dialog, 0, 0), RGB(0, 0, 0));
            EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(255, 0, 0));
            TypeAndLeave(*dialog, IDC_TEST_VALUE, "1");
            EXPECT_EQ(PanePixel(*dialog, 5, 5), RGB(192, 192, 192));
            EXPECT_EQ(PanePixel(*dialog, 45, 25), RGB(255, 0, 0));
            if (ok)
                SaveScreenshot(dialog->m_hWnd, "moving_bitmap_dialog.png");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(object.EditProperties(nullptr, 2), ok ? 1 : 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(object.m_nBitmap != 0, ok);
        EXPECT_EQ(object.m_nIndex, ok ? 1 : 0);
        EXPECT_EQ(object.GetVar(1), mine.get());
    }
}
