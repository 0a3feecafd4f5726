// The dynamic text's property dialog (109), run offscreen from the English library: every
// control and its enable rule, the limits that must stay ordered, the clamped small numbers,
// the mask, the preview, OK and Cancel, and a picture.
#include "korvo/objects/detail/DynTextPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
class DynTextPropDlgTest : public ObjectDialogTest
{};
} // namespace

TEST_F(DynTextPropDlgTest, NumbersTypesAndTheirEnableRules)
{
    CDynText text;
    text.SetRect(RECT{0, 0, 120, 30});
    // Built on the stack but not shown yet. The step added below runs inside DoModal, where the
    // test can reach the live controls. It captures the dialog by reference, so both must outlive
    // the modal loop.
    CDynTextPropDlg dialog(text, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        // GetText gives the text the dialog edits, not the one passed in. Typed values therefore
        // show up in copy at once, while the caller's text waits for OK.
        CDynText& copy = *dialog.GetText();
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "0");
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), "100");
        // Limits only while they stay ordered.
        TypeAndLeave(dialog, IDC_RANGE_LOW, "150");
        // 150 would lie above the upper limit of 100, so the number is refused and the field goes
        // back to the stored 0.
        EXPECT_EQ(copy.m_lower.Long(), 0);
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "0");
        TypeAndLeave(dialog, IDC_RANGE_LOW, "-20");
        EXPECT_EQ(copy.m_lower.Long(), -20);
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "-20");
        // Equal limits are refused too: the lower one is now -20, so an upper one of -20 leaves
        // 100 in place.
        EXPECT_EQ(copy.m_upper.Long(), 100);
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "letters");
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), "100");
        // Digits for longs without mask, held to 0..32.
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_DIGITS));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_DECIMALS));
        TypeAndLeave(dialog, IDC_DIGITS, "40");
        EXPECT_EQ(copy.m_nDigits, 32);
        EXPECT_EQ(ItemText(dialog, IDC_DIGITS), "32");
        TypeAndLeave(dialog, IDC_DIGITS, "-3");
        EXPECT_EQ(copy.m_nDigits, 0);
        TypeAndLeave(dialog, IDC_DIGITS, "4");
        // The preview value in hexadecimal.
        Click(dialog, IDC_HEX_OR_GENERAL);
        // Hexadecimal entry is read without regard to case and rewritten in capitals. The four
        // digits set just before do not pad this field, which shows FF and not 00FF.
        TypeAndLeave(dialog, IDC_CAPTION, "ff");
        EXPECT_EQ(copy.m_value.Long(), 255);
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "FF");
        // Float: decimals held to 0..20, limits converted.
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetValueType(), CDynText::kTypeFloat);
        EXPECT_EQ(copy.m_lower.Float(), -20.0f);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_DIGITS));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_DECIMALS));
        TypeAndLeave(dialog, IDC_DECIMALS, "25");
        EXPECT_EQ(copy.m_nDecimals, 20);
        TypeAndLeave(dialog, IDC_DECIMALS, "2");
        // A decimal comma is accepted. 12.5 lies above the converted lower limit of -20, so the
        // order rule lets it pass.
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "12,5");
        EXPECT_EQ(copy.m_upper.Float(), 12.5f);
        // The mask: its switch enables it and disables the decimals; it marks the cache stale.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_MASK));
        Click(dialog, IDC_USE_MASK);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_MASK));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_DECIMALS));
        // Set by hand, because nothing has formatted through the mask in this step. Without the
        // bit, the check that leaving the field clears it would prove nothing.
        copy.m_nRuntime |= CDynText::kMaskPrepared;
        TypeAndLeave(dialog, IDC_MASK, std::string(600, '#').c_str());
        EXPECT_EQ(copy.m_mask.GetLength(), 512);
        EXPECT_FALSE(copy.m_nRuntime & CDynText::kMaskPrepared);
        // Text: limits empty and off, the hexadecimal and mask switches off.
        Click(dialog, IDC_TYPE_TEXT);
        EXPECT_EQ(copy.GetValueType(), CDynText::kTypeText);
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_RANGE_LOW));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_RANGE_HIGH));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_HEX_OR_GENERAL));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_USE_MASK));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_USE_MASK));
        TypeAndLeave(dialog, IDC_CAPTION, "Pump 3");
        EXPECT_EQ(copy.m_text, "Pump 3");
        // OK ends the modal loop, so it has to come after the last look at a control.
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    // The expectations live in the step, so a dialog that closed without running it would
    // otherwise pass unnoticed.
    EXPECT_TRUE(steps.Done());
}

TEST_F(DynTextPropDlgTest, TheFormatDecidesWhichTypesAreOffered)
{
    // One format for each kind of offer: 0 takes numbers and text, 5 and 17 numbers only, 14 text
    // only. The two number types go together, hence a single flag for them.
    const struct
    {
        int format;
        bool numbers;
        bool text;
    } cases[] = {{0, true, true}, {5, true, false}, {14, false, true}, {17, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        CDynText text;
        text.SetValueFormat(0, c.format);
        CDynTextPropDlg dialog(text, 0, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_EQ(IsItemEnabled(dialog, IDC_TYPE_LONG), c.numbers);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_TYPE_FLOAT), c.numbers);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_TYPE_TEXT), c.text);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), 0);
    }
}

TEST_F(DynTextPropDlgTest, FlagsColoursAlignmentAndFont)
{
    CDynText text;
    // Stands in for the user picking a colour: it fills in the choice and returns TRUE as if
    // confirmed. It stays installed until replaced, which is why the test ends by setting empty
    // hooks.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(0x12, 0x34, 0x56);
        return TRUE;
    });
    SetFontDialogHook([](FontDialogRequest& request) {
        // Starting from the initial font means that only the face and the height differ from what
        // the text had.
        request.chosen = request.initial;
        std::strcpy(request.chosen.lfFaceName, "Courier New");
        request.chosen.lfHeight = -20;
        return TRUE;
    });
    CDynTextPropDlg dialog(text, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CDynText& copy = *dialog.GetText();
        for (const auto& [id, bit] :
             {std::pair{IDC_NO_BACKGROUND, 0x04}, std::pair{IDC_FONT_FOLLOWS_ZOOM, 0x08},
              std::pair{IDC_ZOOM_BY_HEIGHT, 0x10}, std::pair{IDC_OPERABLE, 0x20},
              std::pair{IDC_HEX_OR_GENERAL, 0x40}})
        {
            SCOPED_TRACE(id);
            const BYTE before = copy.m_nValueFlags;
            Click(dialog, id);
            // The exclusive or demands that exactly this bit flips and the others stay. It suits
            // both starting states: 0x08 and 0x10 are set in the default 0x19, the other three are
            // clear.
            EXPECT_EQ(copy.m_nValueFlags, before ^ bit);
            EXPECT_EQ(IsItemChecked(dialog, id), (copy.m_nValueFlags & bit) != 0);
            // The second click restores the bit, so each round starts from the default flags.
            Click(dialog, id);
        }
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        // The colour button is off while the background is transparent, so the switch is turned
        // back before the button is clicked.
        Click(dialog, IDC_NO_BACKGROUND);
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(copy.m_bkColor, RGB(0x12, 0x34, 0x56));
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_textColor, RGB(0x12, 0x34, 0x56));
        Click(dialog, IDC_ALIGN_RIGHT);
        Click(dialog, IDC_ALIGN_BOTTOM);
        // The low four bits hold the alignment and start as 0x0A, centred both ways. Right and
        // bottom must replace those bits: merely adding 0x05 would give 0x0F.
        EXPECT_EQ(copy.m_nTextFlags & 0x0F, 0x05);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_BOTTOM));
        Click(dialog, IDC_FONT);
        EXPECT_EQ(copy.m_nFontHeight, -20);
        ASSERT_NE(GetAppLogFont(copy.m_nFont), nullptr);
        EXPECT_STREQ(GetAppLogFont(copy.m_nFont)->lfFaceName, "Courier New");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    SetColorDialogHook({});
    SetFontDialogHook({});
    // The copy took the new colour above, yet after Cancel the caller's text still has the default
    // white.
    EXPECT_EQ(text.m_bkColor, 0xFFFFFFu);
}

TEST_F(DynTextPropDlgTest, OutsideModeZeroTheZoomAndLayoutControlsAreOff)
{
    CDynText text;
    // The second argument is the mode. With 1 instead of 0 the layout button and both zoom
    // switches must be off.
    CDynTextPropDlg dialog(text, 1, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_FONT_FOLLOWS_ZOOM));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ZOOM_BY_HEIGHT));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(DynTextPropDlgTest, EditPropertiesTakesTheCopyOnlyOnOkAndAPicture)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CDynText text;
        text.m_nFont = static_cast<WORD>(application.AddFont("Arial", -16));
        text.m_bkColor = RGB(255, 255, 0);
        text.m_textColor = RGB(200, 0, 0);
        text.m_nDigits = 3;
        text.m_value = LongOrFloat::FromLong(42);
        auto mine = MakeVariable();
        text.SetVar(1, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            // EditProperties creates its dialog itself, so the step has no object to capture. It
            // finds the dialog as the active window and hands it to the steps.
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            CString title;
            dialog->GetWindowText(title);
            EXPECT_EQ(title, "Dynamic text Properties");
            if (ok)
            {
                SaveScreenshot(dialog->m_hWnd, "dynamic_text_dialog.png");
                // The preview: the yellow background over the pane, the red text in it.
                CWnd* pane = dialog->GetDlgItem(IDC_PREVIEW);
                RECT client;
                pane->GetClientRect(&client);
                CClientDC dc(pane);
                // The text is centred by default, so a point this near the corner shows plain
                // background.
                EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 0));
                // Only pixels of the exact text colour count. Blended edges of the letters do not,
                // so the test asks for more than ten and not for an exact number.
                int red = 0;
                for (int x = 0; x < client.right; ++x)
                    for (int y = 0; y < client.bottom; ++y)
                        red += dc.GetPixel(x, y) == RGB(200, 0, 0) ? 1 : 0;
                EXPECT_GT(red, 10);
            }
            TypeAndLeave(*dialog, IDC_DIGITS, "5");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(text.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_EQ(text.m_nDigits, ok ? 5 : 3);
        // The bound variable survives both ways out: taking over the edited copy on OK must not
        // replace the binding of the original.
        EXPECT_EQ(text.GetVar(1), mine.get());
    }
}
