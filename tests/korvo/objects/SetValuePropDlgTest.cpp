// The set-value button's property dialog (141), run offscreen from the English library: the
// preset and source choice, the value types and the preset read again in them, the face
// controls and their enable rules, OK and Cancel, and a picture.
#include "korvo/objects/detail/SetValuePropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// Runs the property dialog modally and drives it from scripted steps. The steps are queued before
// the dialog opens, run while it is up, work its controls as a user would and check the working
// copy of the button that the dialog edits. A script has to end by closing the dialog; after that
// the tests check the result and that the script got to its end. The later tests then look at the
// button itself, which takes the edits on OK and keeps its own state on Cancel.
class SetValuePropDlgTest : public ObjectDialogTest
{};
} // namespace

TEST_F(SetValuePropDlgTest, PresetSourceAndValueTypes)
{
    CSetValue button;
    button.m_preset = LongOrFloat::FromLong(12);
    button.SetRect(RECT{0, 0, 100, 30});
    CSetValuePropDlg dialog(button, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        // This is the dialog's working copy, not the button above, so each click can be checked
        // before OK or Cancel.
        CSetValue& copy = *dialog.GetButton();
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FROM_PRESET));
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "12");
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TEST_VALUE));
        // Text is not offered for a preset, which holds a long or a float.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TYPE_TEXT));
        // Float: the field is read again as a float.
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE), "2.5");
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetValueType(), CSetValue::kTypeFloat);
        EXPECT_EQ(copy.m_preset.Float(), 2.5f);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "2.5");
        // Back to long: "2.5" reads as 2.
        Click(dialog, IDC_TYPE_LONG);
        EXPECT_EQ(copy.m_preset.Long(), 2);
        // Input that is no number leaves the preset at 2, and the field is written back to show
        // that value.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "letters");
        EXPECT_EQ(copy.m_preset.Long(), 2);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "2");
        // The source: a third slot, the preset off, text offered.
        Click(dialog, IDC_FROM_SOURCE);
        EXPECT_EQ(copy.GetVarCount(), 3);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TEST_VALUE));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TYPE_TEXT));
        Click(dialog, IDC_TYPE_TEXT);
        EXPECT_EQ(copy.GetValueType(), CSetValue::kTypeText);
        // Back to the preset with text selected: long, two slots.
        Click(dialog, IDC_FROM_PRESET);
        // A preset cannot be text, so the type falls back to long and the third slot goes with the
        // source.
        EXPECT_EQ(copy.GetValueType(), CSetValue::kTypeLong);
        EXPECT_EQ(copy.GetVarCount(), 2);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        // Closing has to come last: it lets DoModal return, and the checks after it depend on
        // that.
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

TEST_F(SetValuePropDlgTest, TheFaceControls)
{
    CSetValue button;
    const std::string folder = NewTestFolder();
    const CString bitmapFile = WriteBitmap(folder, "face.bmp", 8, 8, [](int, int) { return RGB(0, 0, 255); });
    // The hooks answer in place of the system's colour and file dialogs, which would otherwise
    // wait for a user. Both colour buttons get the same colour.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(0x12, 0x34, 0x56);
        return TRUE;
    });
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(bitmapFile.View())};
        return TRUE;
    });
    CSetValuePropDlg dialog(button, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CSetValue& copy = *dialog.GetButton();
        // A reference, so every later check reads the word as the latest click left it.
        DWORD& word = copy.m_faceWord;
        for (const auto& [id, bit] :
             {std::pair{IDC_NO_BACKGROUND, 0x20000000u}, std::pair{IDC_SINGLE_LINE, 0x10000000u},
              std::pair{IDC_ALIGN_BITMAP, 0x80000000u}})
        {
            SCOPED_TRACE(id);
            const DWORD before = word;
            Click(dialog, id);
            // The exclusive or shows that the click flips its own bit and leaves the colour, the
            // alignment and the other options alone.
            EXPECT_EQ(word, before ^ bit);
            // The second click puts the bit back. The steps below start from the default word
            // 0x15C0C0C0, with a single line and a filled background.
            Click(dialog, id);
        }
        for (const auto& [id, bit] : {std::pair{IDC_FONT_FOLLOWS_ZOOM, 0x01},
                                      std::pair{IDC_ZOOM_BY_HEIGHT, 0x02}, std::pair{IDC_BUTTON_FRAME, 0x08}})
        {
            SCOPED_TRACE(id);
            const BYTE before = copy.m_nFlags;
            Click(dialog, id);
            // The default flags 0x2B contain 0x01, 0x02 and 0x08, so the first click clears the
            // bit and the second sets it again.
            EXPECT_EQ(copy.m_nFlags, before ^ bit);
            Click(dialog, id);
        }
        Click(dialog, IDC_ALIGN_CENTER);
        // Bits 24 and 25 hold the horizontal alignment, bits 26 and 27 the vertical one; 2 is the
        // centre in both.
        EXPECT_EQ((word >> 24) & 3, 2u);
        // Vertical alignment only with a single line.
        Click(dialog, IDC_ALIGN_MIDDLE);
        EXPECT_EQ((word >> 26) & 3, 2u);
        Click(dialog, IDC_SINGLE_LINE);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_SINGLE_LINE);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(word & 0xFFFFFF, RGB(0x12, 0x34, 0x56));
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_textColor, RGB(0x12, 0x34, 0x56));
        // Transparent bitmap and its colour only without fill.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TRANSPARENT_BITMAP));
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TRANSPARENT_BITMAP));
        // The colour waits for the transparent box itself to be ticked; having no fill is not
        // enough.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TRANSPARENT_COLOR));
        Click(dialog, IDC_TRANSPARENT_BITMAP);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TRANSPARENT_COLOR));
        // Filling the background again also unticks the transparent bitmap, so the two cannot stay
        // set together.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_TRANSPARENT_BITMAP));
        // Caption and bitmap file.
        TypeAndLeave(dialog, IDC_CAPTION, "Start");
        EXPECT_EQ(copy.m_caption, "Start");
        Click(dialog, IDC_BROWSE_BITMAP);
        EXPECT_EQ(GetAppBitmapName(copy.m_nBitmap), bitmapFile);
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), bitmapFile);
        TypeAndLeave(dialog, IDC_BITMAP_FILE, "");
        EXPECT_EQ(GetAppBitmapName(copy.m_nBitmap), "");
        Click(dialog, IDCANCEL);
    });
    // Cancel answers 0 here, not the value of IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
    SetColorDialogHook({});
    // The file hook holds a reference to the local bitmapFile, so it must be removed before this
    // test returns.
    SetFileDialogHook({});
    // The clicks changed colour and alignment in the copy; the button still has its default word.
    EXPECT_EQ(button.m_faceWord, 0x15C0C0C0u);
}

TEST_F(SetValuePropDlgTest, EditPropertiesTakesTheCopyOnlyOnOkAndAPicture)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CSetValue button;
        button.m_nFont = static_cast<WORD>(application.AddFont("Arial", -14));
        button.m_caption = "Fill tank";
        // 0x1A is a single line (0x10) with both alignments at 2, so the caption sits in the
        // middle, away from the pixels probed near the left edge.
        button.m_faceWord = RGB(0, 200, 0) | 0x1A000000u;
        auto mine = MakeVariable();
        button.SetVar(1, mine.get());
        DialogSteps steps;
        steps.Add([&] {
            // EditProperties creates the dialog itself, so the step has to find it as the active
            // window and hand it to the script.
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            CString title;
            dialog->GetWindowText(title);
            EXPECT_EQ(title, "Set-value button Properties");
            if (ok)
            {
                SaveScreenshot(dialog->m_hWnd, "set_value_dialog.png");
                CWnd* pane = dialog->GetDlgItem(IDC_PREVIEW);
                RECT client;
                pane->GetClientRect(&client);
                CClientDC dc(pane);
                // Along row 10 the preview shows a raised face: black outline, white highlight,
                // then the fill, with the grey shadow one pixel inside the right edge.
                EXPECT_EQ(dc.GetPixel(0, 10), RGB(0, 0, 0));
                EXPECT_EQ(dc.GetPixel(1, 10), RGB(255, 255, 255));
                EXPECT_EQ(dc.GetPixel(client.right - 2, 10), RGB(128, 128, 128));
                EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 200, 0));
            }
            TypeAndLeave(*dialog, IDC_TEST_VALUE, "7");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(button.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_EQ(button.m_preset.Long(), ok ? 7 : 0);
        // The bound variable stays with the button either way; taking over the edited copy must
        // not unbind it.
        EXPECT_EQ(button.GetVar(1), mine.get());
    }
}
