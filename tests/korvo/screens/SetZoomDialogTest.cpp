// The zoom dialog, run from the English language library: the factor typed is held between
// the zoom limits, text that is no number keeps the factor, and the options enable each other.
#include "korvo/screens/SetZoomDialog.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
// Runs the dialog; `steps` acts on it once it waits for input, then it ends with `end`.
INT_PTR RunDialog(CSetZoomDialog& dialog, const std::function<void()>& steps, UINT end)
{
    // The message loop can block more than once during a run, so this flag lets the steps and the
    // closing click happen a single time.
    bool done = false;
    SetMessageLoopBlockHook([&] {
        if (done || !::IsWindow(dialog.m_hWnd))
            return;
        // Set before the steps run: if a step makes the loop wait again, the hook returns at once
        // instead of starting the steps a second time.
        done = true;
        steps();
        // The click is sent as the button's notification to the dialog. It ends the modal loop,
        // and DoModal returns the id.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
    });
    const INT_PTR result = dialog.DoModal();
    // The hook holds references to this function's locals and arguments, so it must be gone before
    // they are.
    SetMessageLoopBlockHook({});
    return result;
}

void TypeFactor(CSetZoomDialog& dialog, const char* text)
{
    // Setting the text from code does not move the focus, so the field's notification has to be
    // sent by hand.
    dialog.SetDlgItemText(IDC_ZOOM_FACTOR, text);
    // Leaving the field takes its text.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_FACTOR, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_ZOOM_FACTOR)->m_hWnd));
}

class SetZoomDialogTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
};

TEST_F(SetZoomDialogTest, TheFactorTypedIsHeldBetweenTheLimitsAndTextKeepsIt)
{
    // Values under 0.0625 (0.01, -3) rise to it and values over 8 (20) drop to it. "inf" counts as
    // a number and is held at 8, while "nan", letters and an empty field leave 1.5. The expected
    // factors are exact in binary, so plain equality is enough.
    const struct
    {
        const char* typed;
        float factor;
        const char* shown;
    } cases[] = {
        {"0.01", 0.0625f, "0.0625"}, {"20", 8.0f, "8"},    {"2.5", 2.5f, "2.5"}, {"abc", 1.5f, "1.5"},
        {"", 1.5f, "1.5"},           {"nan", 1.5f, "1.5"}, {"inf", 8.0f, "8"},   {"-3", 0.0625f, "0.0625"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CSetZoomDialog dialog;
        dialog.m_bZoom = TRUE;
        // Lies inside the limits and equals neither, so a kept factor can't be mistaken for a
        // clamped one.
        dialog.m_fFactor = 1.5f;
        CString shown;
        EXPECT_EQ(RunDialog(
                      dialog,
                      [&] {
                          TypeFactor(dialog, c.typed);
                          // Read while the dialog is still open and before OK, so it shows what
                          // leaving the field alone wrote back.
                          dialog.GetDlgItemText(IDC_ZOOM_FACTOR, shown);
                      },
                      IDOK),
                  IDOK);
        EXPECT_EQ(dialog.m_fFactor, c.factor);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(SetZoomDialogTest, ATypedFactorCountsWhenOkComesFirst)
{
    CSetZoomDialog dialog;
    dialog.m_bZoom = TRUE;
    // No focus notification is sent here, so OK itself has to take the text from the field.
    EXPECT_EQ(RunDialog(
                  dialog, [&] { dialog.SetDlgItemText(IDC_ZOOM_FACTOR, "4"); }, IDOK),
              IDOK);
    EXPECT_EQ(dialog.m_fFactor, 4.0f);
}

TEST_F(SetZoomDialogTest, TheFitAndTheFactorAreOfferedOnlyWithZoomOn)
{
    CSetZoomDialog dialog;
    dialog.m_fFactor = 2.0f;
    // Both lambdas look the control up when called, so they can be defined before the window
    // exists, but are of use only inside the steps.
    auto enabled = [&](int id) { return ::IsWindowEnabled(dialog.GetDlgItem(id)->m_hWnd) != FALSE; };
    auto checked = [&](int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; };
    EXPECT_EQ(RunDialog(
                  dialog,
                  [&] {
                      CString text;
                      dialog.GetDlgItemText(IDC_ZOOM_FACTOR, text);
                      EXPECT_EQ(text, "2");
                      EXPECT_FALSE(checked(IDC_ZOOM_ON));
                      // The option shows its check mark even while zoom is off and the control is
                      // disabled.
                      EXPECT_TRUE(checked(IDC_ZOOM_OPTION));
                      EXPECT_FALSE(enabled(IDC_ZOOM_FIT_WINDOW));
                      EXPECT_FALSE(enabled(IDC_ZOOM_OPTION));
                      EXPECT_FALSE(enabled(IDC_ZOOM_FACTOR));
                      // The message goes to the dialog, not to the button, so the check mark
                      // tested next is set by the dialog's handler.
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_ON, BN_CLICKED), 0);
                      EXPECT_TRUE(checked(IDC_ZOOM_ON));
                      EXPECT_TRUE(enabled(IDC_ZOOM_FIT_WINDOW));
                      EXPECT_TRUE(enabled(IDC_ZOOM_OPTION));
                      EXPECT_TRUE(enabled(IDC_ZOOM_FACTOR));
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_FIT_WINDOW, BN_CLICKED), 0);
                      // The fit stays enabled so that it can be switched off again.
                      EXPECT_TRUE(enabled(IDC_ZOOM_FIT_WINDOW));
                      EXPECT_FALSE(enabled(IDC_ZOOM_OPTION));
                      EXPECT_FALSE(enabled(IDC_ZOOM_FACTOR));
                      // The option is disabled by now, but a message sent straight to the dialog
                      // still reaches it.
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_OPTION, BN_CLICKED), 0);
                      const std::string path = korvo::test::NewTestFolder() + "/zoom_dialog.png";
                      EXPECT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(path)));
                      if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
                          SaveWindowToPng(dialog.m_hWnd,
                                          SystemPath(std::string(folder) + "/zoom_dialog.png"));
                  },
                  IDOK),
              IDOK);
    EXPECT_TRUE(dialog.m_bZoom);
    EXPECT_TRUE(dialog.m_bFit);
    EXPECT_FALSE(dialog.m_bOption);
}

TEST_F(SetZoomDialogTest, CancelEndsWithItsOwnId)
{
    CSetZoomDialog dialog;
    // With no steps, the hook goes directly to the Cancel click.
    EXPECT_EQ(RunDialog(
                  dialog, [] {}, IDCANCEL),
              IDCANCEL);
}
} // namespace
