// The extended print dialog: the margins as typed (a table), the added group at its pixels
// with 15 mm and portrait to start, the orientation buttons acting as the mouse goes down and
// swapping the pictures, and OK refusing a margin that is not a number with a beep and the
// focus on it.
#include "korvo/tools/detail/PrintDialogEx.h"

#include "lang/Resource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace print_dialog_ex_test
{
// The value column counts only for accepted texts. Blank text is accepted as 0, a sign is refused
// even when it is a plus, and blanks may surround the digits but not split them.
TEST(PrintDialogExTest, MarginsAreWholeNumbersWithBlanksAroundThemOnly)
{
    struct Case
    {
        const char* text;
        bool accepted;
        LONG value;
    };
    // 2147483647 is the largest LONG, so the next number up is refused instead of wrapping to a
    // negative one. The twenty nines exceed 64 bits as well, which covers overflow in a wider
    // intermediate value.
    const Case cases[] = {
        {"12", true, 12},
        {"  12 ", true, 12},
        {"", true, 0},
        {"   ", true, 0},
        {"0", true, 0},
        {"1 2", false, 0},
        {"-3", false, 0},
        {"12mm", false, 0},
        {"+5", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at -1, which no case expects, so an accepted text that left the value unwritten
        // would show up.
        LONG value = -1;
        EXPECT_EQ(CPrintDialogEx::ReadMargin(c.text, value) != FALSE, c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

// A margin below 1 reaches the list printing as 1.
TEST(PrintDialogExTest, MarginsAreGivenAsAtLeastOne)
{
    CPrintDialogEx dialog(FALSE);
    int l = 0, r = 0, t = 0, b = 0;
    // The arguments come back in the order left, right, top, bottom. Without the dialog having
    // been shown they are the starting 15 mm each.
    dialog.GetMargins(l, r, t, b);
    EXPECT_EQ(std::vector<int>({l, r, t, b}), std::vector<int>({15, 15, 15, 15}));
    dialog.m_nMarginLeft = 0;
    dialog.m_nMarginBottom = -4;
    dialog.GetMargins(l, r, t, b);
    // 0 and -4 both come back as 1, while the untouched right and top stay 15. The limit is
    // applied to each margin by itself.
    EXPECT_EQ(std::vector<int>({l, r, t, b}), std::vector<int>({1, 15, 15, 1}));
    EXPECT_FALSE(dialog.IsLandscape());
}

// Gives each window test its own English resources and application object, set up before the
// dialog is constructed in the test body.
class PrintDialogExWindowTest : public ::testing::Test
{
protected:
    korvo::test::EnglishResources resources;
    CWinApp app{"PrintTest"};

    static CString Text(CWnd& control)
    {
        CString text;
        control.GetWindowText(text);
        return text;
    }
    // The mouse button going down in a button's middle.
    static void PressDown(CWnd& button)
    {
        // Mouse messages carry client coordinates, so the middle is taken from the client
        // rectangle. They are sent, not posted, so the button has handled both by the time this
        // returns and the caller can check at once.
        CRect client;
        button.GetClientRect(&client);
        ::SendMessage(button.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON,
                      MAKELPARAM(client.CenterPoint().x, client.CenterPoint().y));
        ::SendMessage(button.m_hWnd, WM_LBUTTONUP, 0,
                      MAKELPARAM(client.CenterPoint().x, client.CenterPoint().y));
    }
};

TEST_F(PrintDialogExWindowTest, TheAddedGroupChoosesMarginsAndOrientation)
{
    CPrintDialogEx dialog(FALSE, PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION);
    std::vector<UINT> beeps;
    // Records the beeps in place of the hook set before. The lambda refers to the local vector, so
    // the previous hook must be put back before the test returns.
    const MessageBeepHook previous = SetMessageBeepHook([&](UINT type) { beeps.push_back(type); });
    korvo::test::DialogSteps steps(&dialog);
    // DoModal does not return until the dialog closes, so the checks on the open window are queued
    // here first and run while it is up.
    steps.Add([&] {
        // The group below the print dialog's own controls, at its pixels.
        CRect client;
        dialog.GetClientRect(&client);
        EXPECT_EQ(dialog.m_rectAddedClient.Height(), 64);
        // The added area ends flush with the dialog's client area, so the group fills its lowest
        // 64 pixels.
        EXPECT_EQ(dialog.m_rectAddedClient.bottom, client.bottom);
        // Positions are relative to the top left corner of the added area. The left label, for
        // example, covers (10, 12) to (45, 26) from there. The group box starts at -6 and is 66
        // high, so it reaches 6 pixels above the area and ends at 60.
        const struct
        {
            CWnd& control;
            int x;
            int y;
            int cx;
            int cy;
        } placed[] = {{dialog.m_staticLeft, 10, 12, 35, 14},      {dialog.m_staticBottom, 116, 36, 35, 14},
                      {dialog.m_editLeft, 51, 10, 50, 18},        {dialog.m_editBottom, 157, 34, 50, 18},
                      {dialog.m_group, 4, -6, 209, 66},           {dialog.m_radioPortrait, 311, 10, 80, 14},
                      {dialog.m_radioLandscape, 311, 34, 80, 14}, {dialog.m_iconPortrait, 263, 13, 32, 32}};
        for (const auto& p : placed)
        {
            CRect rect;
            p.control.GetWindowRect(&rect);
            // GetWindowRect gives screen coordinates; they are converted to the dialog's client
            // coordinates, in which the added area is measured.
            dialog.ScreenToClient(&rect);
            EXPECT_EQ(rect, CRect(p.x, p.y, p.x + p.cx, p.y + p.cy) + dialog.m_rectAddedClient.TopLeft())
                << p.control.GetDlgCtrlID();
        }
        EXPECT_EQ(dialog.m_radioPortrait.GetDlgCtrlID(), IDC_PRINT_PORTRAIT);
        EXPECT_EQ(dialog.m_iconLandscape.GetDlgCtrlID(), IDC_PRINT_LANDSCAPE_ICON);
        EXPECT_EQ(Text(dialog.m_staticLeft), "&Levý:");
        EXPECT_EQ(Text(dialog.m_group), " Margins (mm) ");
        for (CEdit* edit : {&dialog.m_editLeft, &dialog.m_editRight, &dialog.m_editTop, &dialog.m_editBottom})
            EXPECT_EQ(Text(*edit), "15");
        EXPECT_EQ(dialog.m_radioPortrait.GetCheck(), BST_CHECKED);
        EXPECT_TRUE(dialog.m_iconPortrait.IsWindowVisible());
        EXPECT_FALSE(dialog.m_iconLandscape.IsWindowVisible());

        // Landscape twice: the second changes nothing.
        for (int time = 0; time < 2; ++time)
        {
            PressDown(dialog.m_radioLandscape);
            EXPECT_EQ(dialog.m_nLandscape, 1);
            EXPECT_EQ(dialog.m_radioLandscape.GetCheck(), BST_CHECKED);
            EXPECT_EQ(dialog.m_radioPortrait.GetCheck(), BST_UNCHECKED);
            EXPECT_TRUE(dialog.m_iconLandscape.IsWindowVisible());
            EXPECT_FALSE(dialog.m_iconPortrait.IsWindowVisible());
        }
        korvo::test::SaveScreenshot(dialog.m_hWnd, "print-dialog-ex.png");

        // A margin that is not a number keeps the dialog open with the focus on it.
        dialog.m_editLeft.SetWindowText(" 12 ");
        // The blank inside makes this text invalid, while the " 12 " before it is fine. The bottom
        // edit is emptied to show later that blank text is accepted.
        dialog.m_editRight.SetWindowText("1 0");
        dialog.m_editBottom.SetWindowText("");
        ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(::GetFocus(), dialog.m_editRight.m_hWnd);
        // Exactly one beep, from the one refused OK.
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        EXPECT_EQ(dialog.m_nMarginLeft, 12) << "the edits before the refused one are taken";
        // With the only invalid text replaced, the second OK is accepted and closes the dialog,
        // which lets DoModal return.
        dialog.m_editRight.SetWindowText("20");
        ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    SetMessageBeepHook(previous);
    // Confirms that the queued step really ran; otherwise its checks could be skipped unnoticed.
    EXPECT_TRUE(steps.Done());
    int l = 0, r = 0, t = 0, b = 0;
    dialog.GetMargins(l, r, t, b);
    // Left is 12 from " 12 ", right is the corrected 20, top was never edited and stays 15, and
    // the emptied bottom is read as 0 and given out as 1.
    EXPECT_EQ(std::vector<int>({l, r, t, b}), std::vector<int>({12, 20, 15, 1}));
    EXPECT_TRUE(dialog.IsLandscape());
    // The printer's settings and context take the orientation chosen.
    PrinterSetup chosen;
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(dialog.m_pd.hDevMode, chosen));
    EXPECT_EQ(chosen.orientation, DMORIENT_LANDSCAPE);
    ASSERT_NE(dialog.m_pd.hDC, nullptr);
    // The context is checked as well as the settings block: a printable width greater than its
    // height shows that it was made or reset with landscape in force.
    EXPECT_GT(::GetDeviceCaps(dialog.m_pd.hDC, HORZRES), ::GetDeviceCaps(dialog.m_pd.hDC, VERTRES));
    int size = 0;
    // The byte count comes back through the reference argument, so it is checked only after this
    // call.
    EXPECT_NE(dialog.GetDevModeBytes(size), nullptr);
    EXPECT_GT(size, 0);
    // The blocks are the caller's (the application keeps them as its printer).
    ::GlobalFree(dialog.m_pd.hDevMode);
    ::GlobalFree(dialog.m_pd.hDevNames);
}

// Portrait back from landscape; Cancel hands nothing back.
TEST_F(PrintDialogExWindowTest, PortraitSwapsThePicturesBackAndCancelEndsTheDialog)
{
    CPrintDialogEx dialog(FALSE);
    // Set before DoModal, so the dialog must open with the landscape button checked and its
    // picture showing, not with the portrait default.
    dialog.m_nLandscape = 1;
    korvo::test::DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_EQ(dialog.m_radioLandscape.GetCheck(), BST_CHECKED);
        EXPECT_TRUE(dialog.m_iconLandscape.IsWindowVisible());
        // Covers the way back: the press has to clear the landscape value and show one picture
        // while hiding the other.
        PressDown(dialog.m_radioPortrait);
        EXPECT_EQ(dialog.m_nLandscape, 0);
        EXPECT_TRUE(dialog.m_iconPortrait.IsWindowVisible());
        EXPECT_FALSE(dialog.m_iconLandscape.IsWindowVisible());
        ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel was sent from inside the step, so a completed step shows that the dialog ended by
    // that route.
    EXPECT_TRUE(steps.Done());
}
} // namespace print_dialog_ex_test
