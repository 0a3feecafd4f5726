// The two-state button's property dialog (123), run offscreen from the English library: the
// look the test value and the pressed box select is the one edited, every control's command,
// the rules of what is enabled, OK and Cancel on the working copy, and a picture.
#include "korvo/objects/detail/2StButtonPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/Paint.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// Drives the property dialog through steps queued before DoModal, which run while the dialog is
// up. The dialog edits its own copy of the button, reached through GetButton, so the tests compare
// that copy with the controls and then check that the original has not changed. EditProperties is
// the way in that takes the copy over after OK. Each step list ends with OK or Cancel, since
// DoModal returns only when the dialog closes.
class TwoStateButtonPropDlgTest : public ObjectDialogTest
{};

// Gives two pairs, four looks in all. The index is 2 * pair + pressed, so "on pressed" is 2 * 1 +
// 1 = 3.
C2StButton TwoLooks()
{
    C2StButton button;
    button.SetLookCount(4);
    const char* names[] = {"off", "off pressed", "on", "on pressed"};
    for (int i = 0; i < 4; ++i)
        button.m_captions.SetAt(i, names[i]);
    button.SetRect(RECT{0, 0, 120, 40});
    return button;
}
} // namespace

TEST_F(TwoStateButtonPropDlgTest, TheTestValueAndThePressedBoxChooseTheLookEdited)
{
    C2StButton button = TwoLooks();
    C2StButtonPropDlg dialog(button, 0, nullptr);
    DialogSteps steps(&dialog);
    // The step captures by reference and runs inside DoModal, so the button and the dialog must
    // live until that call returns.
    steps.Add([&] {
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "off");
        EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "4");
        // Test value 1 selects pair 1, whose unpressed look has index 2; the pressed box then
        // moves on to index 3.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "1");
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "on");
        Click(dialog, IDC_PRESSED);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_PRESSED));
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "on pressed");
        TypeAndLeave(dialog, IDC_CAPTION, "Running");
        // Another notification of the field takes nothing.
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_CAPTION), "half typed");
        // The text is changed without leaving the field. EN_CHANGE alone must not store it, or
        // each keystroke would edit the caption.
        SendControlCommand(dialog, IDC_CAPTION, EN_CHANGE);
        EXPECT_EQ(dialog.GetButton()->m_captions.GetAt(3), "Running");
        // Brings the field and the stored caption together again before the next control is used.
        TypeAndLeave(dialog, IDC_CAPTION, "Running");
        // Text that is no number is refused: the value stays 1 and the field is written back from
        // it.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "letters");
        EXPECT_EQ(dialog.GetButton()->m_nValue, 1);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "1");
        // Fewer looks: the unpressed ones stay, the look edited is pair 1's.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2");
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "on");
        // Three is not a possible count and becomes four. Growing from two doubles each look, so
        // "off", "on" becomes "off", "off", "on", "on" and the caption "Running" is gone, as the
        // checks after OK show.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
        EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "4");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    // Shows that the queued steps ran; otherwise the checks inside them could be skipped
    // unnoticed.
    EXPECT_TRUE(steps.Done());
    // OK clears the pressed bits of the working copy; the object itself is untouched.
    EXPECT_FALSE(dialog.GetButton()->IsPressed());
    EXPECT_EQ(dialog.GetButton()->m_captions.GetAt(2), "on");
    EXPECT_EQ(dialog.GetButton()->m_captions.GetAt(3), "on");
    EXPECT_EQ(button.m_captions.GetAt(3), "on pressed");
}

TEST_F(TwoStateButtonPropDlgTest, EveryControlEditsTheWorkingCopy)
{
    C2StButton button = TwoLooks();
    // The low 24 bits are the colour, grey C0C0C0. The top byte 0x15 is single line (0x10),
    // vertical alignment 1 (0x04) and horizontal alignment 1 (0x01).
    button.m_backgrounds.SetAt(0, 0x15C0C0C0);
    const std::string folder = NewTestFolder();
    const CString bitmapFile = WriteBitmap(folder, "face.bmp", 8, 8, [](int, int) { return RGB(0, 0, 255); });
    // Answers with one colour, or with a second one if the dialog was opened on the first. The
    // answer therefore also tells which colour the dialog started from.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = request.initial == RGB(0x12, 0x34, 0x56) ? RGB(1, 2, 3) : RGB(0x12, 0x34, 0x56);
        return TRUE;
    });
    // This hook refers to the local bitmapFile, so it has to be removed before the test returns.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(bitmapFile.View())};
        return TRUE;
    });
    // Changes only face name and height; the rest of the font stays as the dialog proposed it.
    SetFontDialogHook([](FontDialogRequest& request) {
        request.chosen = request.initial;
        std::strcpy(request.chosen.lfFaceName, "Courier New");
        request.chosen.lfHeight = -20;
        return TRUE;
    });
    C2StButtonPropDlg dialog(button, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        C2StButton& copy = *dialog.GetButton();
        // Reads the word afresh on each call, so it can be compared before and after a click.
        auto word = [&] { return copy.m_backgrounds.GetAt(0); };
        struct Toggle
        {
            int id;
            DWORD bit;
        };
        // Each box owns one bit and must leave the others alone: the first click turns 0x15C0C0C0
        // into 0x35C0C0C0, the second turns it back.
        for (const Toggle t : {Toggle{IDC_NO_BACKGROUND, 0x20000000u}, Toggle{IDC_SINGLE_LINE, 0x10000000u},
                               Toggle{IDC_ALIGN_BITMAP, 0x80000000u}})
        {
            SCOPED_TRACE(t.id);
            const DWORD before = word();
            Click(dialog, t.id);
            EXPECT_EQ(word(), before ^ t.bit);
            Click(dialog, t.id);
            EXPECT_EQ(word(), before);
        }
        // Horizontal alignment sits in bits 24-25, vertical in bits 26-27. Both start at 1, so
        // each click here really changes its field.
        Click(dialog, IDC_ALIGN_LEFT);
        EXPECT_EQ((word() >> 24) & 3, 0u);
        Click(dialog, IDC_ALIGN_CENTER);
        EXPECT_EQ((word() >> 24) & 3, 2u);
        Click(dialog, IDC_ALIGN_MIDDLE);
        EXPECT_EQ((word() >> 26) & 3, 2u);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_MIDDLE));
        // The vertical alignment only for a single-line caption.
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_SINGLE_LINE);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_SINGLE_LINE);
        // The background colour keeps the upper bits.
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(word() & 0xFFFFFF, RGB(0x12, 0x34, 0x56));
        // 0x1A is what the clicks above left: single line (0x10), middle (2 << 2 = 0x08) and
        // centre (0x02).
        EXPECT_EQ(word() & 0xFF000000u, 0x1A000000u);
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_textColors.GetAt(0), RGB(0x12, 0x34, 0x56));
        // Transparent bitmaps only without fill; its colour button then too.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TRANSPARENT_BITMAP));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TRANSPARENT_COLOR));
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TRANSPARENT_BITMAP));
        Click(dialog, IDC_TRANSPARENT_BITMAP);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TRANSPARENT_BITMAP));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TRANSPARENT_COLOR));
        // The transparent colour shares the low 24 bits with the fill colour. The dialog opens on
        // 0x12, 0x34, 0x56 from the step before, so the hook gives its second colour.
        Click(dialog, IDC_TRANSPARENT_COLOR);
        EXPECT_EQ(word() & 0xFFFFFF, RGB(1, 2, 3));
        // Filled again: the transparent box shows unchecked although the bit stays.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_TRANSPARENT_BITMAP));
        EXPECT_NE(word() & 0x40000000u, 0u);
        // Flags.
        struct Flag
        {
            int id;
            BYTE bit;
        };
        // Each box is clicked twice, so every round starts from the same flags: 0x0F becomes 0x0E
        // for the first one and returns.
        for (const Flag f : {Flag{IDC_FONT_FOLLOWS_ZOOM, 0x01}, Flag{IDC_ZOOM_BY_HEIGHT, 0x02},
                             Flag{IDC_POLARITY, 0x04}, Flag{IDC_BUTTON_FRAME, 0x08}})
        {
            SCOPED_TRACE(f.id);
            const BYTE before = copy.m_nFlags;
            Click(dialog, f.id);
            EXPECT_EQ(copy.m_nFlags, before ^ f.bit);
            EXPECT_EQ(IsItemChecked(dialog, f.id), (copy.m_nFlags & f.bit) != 0);
            Click(dialog, f.id);
        }
        // The two choices set and clear bit 0x10, which makes -1 instead of 1 the on value.
        Click(dialog, IDC_ON_VALUE_MINUS_ONE);
        EXPECT_EQ(copy.m_nFlags & 0x10, 0x10);
        Click(dialog, IDC_ON_VALUE_ONE);
        EXPECT_EQ(copy.m_nFlags & 0x10, 0x00);
        // Value texts: made empty, edited per pair, removed.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_VALUE_TEXT));
        // Value texts exist for both pairs or not at all. Switching them on adds two entries; the
        // test value is 0, so the field edits entry 0, and switching them off drops both.
        Click(dialog, IDC_VALUE_TEXTS);
        EXPECT_EQ(copy.m_valueTexts.GetSize(), 2);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_VALUE_TEXT));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_VALUE_TEXT_LABEL));
        TypeAndLeave(dialog, IDC_VALUE_TEXT, "Stopped");
        EXPECT_EQ(copy.m_valueTexts.GetAt(0), "Stopped");
        Click(dialog, IDC_VALUE_TEXTS);
        EXPECT_EQ(copy.m_valueTexts.GetSize(), 0);
        // The bitmap by name (typed or browsed), the font from the font dialog.
        Click(dialog, IDC_BROWSE_BITMAP);
        // The look keeps only a number into the application's bitmap table, so name and image are
        // looked up through it.
        EXPECT_EQ(GetAppBitmapName(copy.m_bitmaps.GetAt(0)), bitmapFile);
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), bitmapFile);
        EXPECT_NE(GetAppBitmap(copy.m_bitmaps.GetAt(0)), nullptr);
        TypeAndLeave(dialog, IDC_BITMAP_FILE, "");
        EXPECT_EQ(GetAppBitmapName(copy.m_bitmaps.GetAt(0)), "");
        Click(dialog, IDC_FONT);
        // The chosen height is kept beside the font number, because zooming later works from this
        // design height.
        EXPECT_EQ(copy.m_nFontHeight, -20);
        ASSERT_NE(GetAppLogFont(copy.m_nFont), nullptr);
        EXPECT_STREQ(GetAppLogFont(copy.m_nFont)->lfFaceName, "Courier New");
        // The layout button does nothing here, and is there in mode 0.
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        Click(dialog, IDC_LAYOUT_FLAGS);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
    // The hooks are global and would otherwise answer the dialogs of later tests.
    SetColorDialogHook({});
    SetFileDialogHook({});
    SetFontDialogHook({});
    // Cancelled: the button is as it was.
    EXPECT_EQ(button.m_backgrounds.GetAt(0), 0x15C0C0C0u);
    EXPECT_EQ(button.m_nFontHeight, 10);
}

TEST_F(TwoStateButtonPropDlgTest, OutsideModeZeroTheZoomAndLayoutControlsAreOff)
{
    C2StButton button = TwoLooks();
    // The second argument is the mode. In mode 0 the layout button is enabled, as the test above
    // checks.
    C2StButtonPropDlg dialog(button, 2, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_FONT_FOLLOWS_ZOOM));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ZOOM_BY_HEIGHT));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(TwoStateButtonPropDlgTest, EditPropertiesTakesTheCopyOnlyOnOk)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        C2StButton button = TwoLooks();
        auto mine = MakeVariable();
        button.SetVar(1, mine.get());
        // EditProperties creates the dialog itself, so the steps start without one. The step finds
        // it as the active window and hands it over before using any control.
        DialogSteps steps;
        steps.Add([&] {
            HWND window = ::GetActiveWindow();
            CWnd* dialog = CWnd::FromHandle(window);
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            TypeAndLeave(*dialog, IDC_CAPTION, "changed");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(button.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_EQ(button.m_captions.GetAt(0), ok ? "changed" : "off");
        // Slot 1 keeps its variable either way: taking over the edited copy must not replace the
        // binding.
        EXPECT_EQ(button.GetVar(1), mine.get());
    }
}

TEST_F(TwoStateButtonPropDlgTest, TheTitleNamesTheClassAndAPictureOfTheDialog)
{
    C2StButton button = TwoLooks();
    button.m_nFont = static_cast<WORD>(application.AddFont("Arial", -14));
    button.m_nFlags |= C2StButton::kButtonFrame;
    button.m_backgrounds.SetAt(0, RGB(0, 200, 0) | 0x1A000000u); // centre, middle, single line
    C2StButtonPropDlg dialog(button, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Two-state button Properties");
        SaveScreenshot(dialog.m_hWnd, "two_state_button_dialog.png");
        // The preview pane shows the button at the pane's size: the raised frame at its edges,
        // the green face inside.
        CWnd* pane = dialog.GetDlgItem(IDC_PREVIEW);
        RECT client;
        pane->GetClientRect(&client);
        CClientDC dc(pane);
        EXPECT_EQ(dc.GetPixel(0, 10), RGB(0, 0, 0));
        EXPECT_EQ(dc.GetPixel(1, 10), RGB(255, 255, 255));
        // client.right lies one past the last column, so right - 2 is the column just inside the
        // edge, where the shadow runs.
        EXPECT_EQ(dc.GetPixel(client.right - 2, 10), RGB(128, 128, 128));
        EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 200, 0));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}
