// The editor options dialog, run from the English language library: the mark radios set both
// mark options, "scale sizes" is enabled only with "resize together", Cancel keeps nothing.
#include "korvo/screens/EditOption.h"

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
#include <string>
#include <vector>

namespace
{
// Runs the editor options dialog and operates it from the message loop's block hook, which gives
// the test control while DoModal has not yet returned. RunDialog carries out the given steps once
// and then sends the command that ends the dialog. Click is used inside those steps and works on
// the real controls, so their automatic check marks change as well. The chosen options are read
// from the dialog's members after DoModal has returned.
INT_PTR RunDialog(CEditOption& dialog, const std::function<void()>& steps, UINT end)
{
    bool done = false;
    SetMessageLoopBlockHook([&] {
        // The hook can be called before the window exists and again after the steps have run; in
        // both cases there is nothing to do.
        if (done || !::IsWindow(dialog.m_hWnd))
            return;
        // Set before the steps run, because Click pumps messages and the hook could otherwise
        // start the steps a second time from within themselves.
        done = true;
        steps();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
    });
    const INT_PTR result = dialog.DoModal();
    // The hook refers to local variables of this function, so it must be gone before they are.
    SetMessageLoopBlockHook({});
    return result;
}

// A click as the user makes it: the automatic control changes its check, then tells the dialog.
void Click(CEditOption& dialog, UINT id)
{
    CWnd* control = dialog.GetDlgItem(id);
    ASSERT_NE(control, nullptr);
    control->SendMessage(BM_CLICK, 0, 0);
    // Handles the messages still waiting, so that the next click or check sees the finished state.
    AfxPumpWaitingMessages();
}

class EditOptionTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
};
} // namespace

TEST_F(EditOptionTest, TheControlsSetTheFourOptions)
{
    struct Case
    {
        const char* name;
        std::vector<UINT> clicks;
        UINT end;
        // dotted, together, scale, thick
        BOOL expected[4];
    };
    // Each case starts from dotted, together and scale on and thick off, so the expected values
    // show what the clicks changed. Switching "resize together" off leaves the scale option at
    // TRUE: it is disabled, not cleared.
    const Case cases[] = {
        {"thick clears dotted", {IDC_MARKS_THICK}, IDOK, {FALSE, TRUE, TRUE, TRUE}},
        {"solid clears both", {IDC_MARKS_THICK, IDC_MARKS_SOLID}, IDOK, {FALSE, TRUE, TRUE, FALSE}},
        {"dotted again", {IDC_MARKS_THICK, IDC_MARKS_DOTTED}, IDOK, {TRUE, TRUE, TRUE, FALSE}},
        {"resize together off", {IDC_RESIZE_TOGETHER}, IDOK, {TRUE, FALSE, TRUE, FALSE}},
        {"scale sizes off", {IDC_SCALE_SIZES}, IDOK, {TRUE, TRUE, FALSE, FALSE}},
        {"cancel", {IDC_MARKS_THICK, IDC_RESIZE_TOGETHER}, IDCANCEL, {TRUE, TRUE, TRUE, FALSE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEditOption dialog(nullptr, TRUE, TRUE, TRUE, FALSE);
        EXPECT_EQ(dialog.m_nIDHelp, 1154u);
        const INT_PTR result = RunDialog(
            dialog,
            [&] {
                for (UINT id : c.clicks)
                    Click(dialog, id);
            },
            c.end);
        EXPECT_EQ(result, static_cast<INT_PTR>(c.end));
        if (c.end != IDOK)
            continue;
        EXPECT_EQ(dialog.m_bDottedMarks, c.expected[0]);
        EXPECT_EQ(dialog.m_bResizeTogether, c.expected[1]);
        EXPECT_EQ(dialog.m_bScaleSizes, c.expected[2]);
        EXPECT_EQ(dialog.m_bThickMarks, c.expected[3]);
    }
}

TEST_F(EditOptionTest, ScaleSizesOnlyWithResizeTogether)
{
    CEditOption dialog(nullptr, FALSE, FALSE, TRUE, TRUE);
    // The start values are the opposite of what is expected, and -1 is no check state. If the
    // steps never ran, the checks at the end would fail.
    BOOL scaleEnabled[2] = {TRUE, FALSE};
    int thickChecked = -1;
    RunDialog(
        dialog,
        [&] {
            scaleEnabled[0] = dialog.GetDlgItem(IDC_SCALE_SIZES)->IsWindowEnabled();
            thickChecked = dialog.IsDlgButtonChecked(IDC_MARKS_THICK);
            Click(dialog, IDC_RESIZE_TOGETHER);
            scaleEnabled[1] = dialog.GetDlgItem(IDC_SCALE_SIZES)->IsWindowEnabled();
            // A picture is saved only if the environment names a folder for it.
            if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
                SaveWindowToPng(dialog.m_hWnd, SystemPath(std::string(folder) + "/edit_option_631.png"));
        },
        IDOK);
    // The scale option was passed as TRUE, yet its control starts disabled because "resize
    // together" is off. The click on that option enables it.
    EXPECT_FALSE(scaleEnabled[0]);
    EXPECT_TRUE(scaleEnabled[1]);
    EXPECT_EQ(thickChecked, BST_CHECKED);
}
