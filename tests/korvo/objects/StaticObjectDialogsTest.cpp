// The property dialogs of the line, the connector and the rectangle: what they enable, the
// edits they take into the working copy and what OK hands back to the object.
#include "korvo/objects/Text.h"
#include "korvo/objects/detail/CaraPropDlg.h"
#include "korvo/objects/detail/ObdelPropDlg.h"
#include "korvo/objects/detail/PropojPropDlg.h"
#include "korvo/objects/detail/ReceiptTextPropDlg.h"
#include "korvo/objects/detail/StaBitPropDlg.h"
#include "korvo/objects/detail/TextPropDlg.h"

#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace korvo::test;

namespace
{
// Gives the tests below their fixed colour choice, RGB(10, 20, 30), through the base class and
// adds nothing of its own.
class StaticObjectDialogsTest : public ColourPickingDialogTest
{};

// Which of the ids are enabled, as '1' and '0'.
std::string Enabled(CWnd& dialog, std::initializer_list<int> ids)
{
    // The digits follow the order of the ids, so a failed comparison shows at once which control
    // is wrong: "10" means the first is enabled and the second is not.
    std::string out;
    for (int id : ids)
        out += IsItemEnabled(dialog, id) ? '1' : '0';
    return out;
}
} // namespace

// The same line goes through three dialogs: one built directly to reach its working copy, one
// through EditProperties closed with OK, and one cancelled. The last one relies on the width 3
// left by the second.
TEST_F(StaticObjectDialogsTest, LineWidthKeepsTheEndsAndStylesFollowTheWidth)
{
    CCara line;
    // The line rises from left to right, with a start y of 40 and an end y of 20, so ends that
    // were swapped or sorted along the way would be noticed.
    line.SetLineEnds(CPoint(10, 40), CPoint(90, 20));
    CCaraPropDlg dialog(line, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CCara& copy = *dialog.GetLine();
        SaveScreenshot(dialog.m_hWnd, "line_object_dialog.png");
        EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), "1");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_SOLID));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        // Solid: no gaps to speak of.
        EXPECT_EQ(
            Enabled(dialog, {IDC_LINE_SOLID, IDC_LINE_DASH, IDC_LINE_TRANSPARENT_GAPS, IDC_LINE_GAP_COLOR}),
            "1100");
        // Dashing is chosen first because a solid line offers neither of the two gap controls.
        Click(dialog, IDC_LINE_DASH);
        EXPECT_EQ(copy.GetPenStyle(), 1);
        // Dashed with transparent gaps: no gap colour; opaque gaps: the colour.
        EXPECT_EQ(Enabled(dialog, {IDC_LINE_TRANSPARENT_GAPS, IDC_LINE_GAP_COLOR}), "10");
        Click(dialog, IDC_LINE_TRANSPARENT_GAPS);
        // The transparency of the gaps is a bit inside the width word, which is why the plain
        // width is read with GetLineWidth and not from the member.
        EXPECT_EQ(copy.m_nWidth & CCara::kTransparent, 0);
        EXPECT_EQ(Enabled(dialog, {IDC_LINE_TRANSPARENT_GAPS, IDC_LINE_GAP_COLOR}), "11");
        Click(dialog, IDC_LINE_GAP_COLOR);
        EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));

        struct Entry
        {
            const char* text;
            int width;
        };
        // Widths are kept within 1 to 30, so "0" gives 1 and "31" gives 30. Text without a number
        // counts as 1 and does not keep the previous 30. The closing 9 leaves a wide line for the
        // style check after the loop.
        const Entry entries[] = {{"5", 5}, {"0", 1}, {"", 1}, {"31", 30}, {"abc", 1}, {"9", 9}};
        for (const Entry& e : entries)
        {
            SCOPED_TRACE(e.text);
            TypeAndLeave(dialog, IDC_LINE_WIDTH, e.text);
            EXPECT_EQ(copy.GetLineWidth(), e.width);
            // The field shows the width that was accepted, not the text that was typed.
            EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), std::to_string(e.width).c_str());
            // The ends stay where they were.
            CPoint start;
            CPoint end;
            copy.GetLineEnds(start, end);
            EXPECT_EQ(start.x, 10);
            EXPECT_EQ(start.y, 40);
            EXPECT_EQ(end.x, 90);
            EXPECT_EQ(end.y, 20);
            // The rectangle reaches half the width plus one pixel beyond the ends, in whole
            // numbers: width 9 gives 9 / 2 + 1 = 5 and a left edge of 5, width 30 gives 16 and a
            // left edge of -6. The ends have to be carried through each change of width because
            // this margin moves.
            EXPECT_EQ(copy.m_rect.left, 10 - (e.width / 2 + 1));
        }
        // Wide: no styles, no gaps.
        EXPECT_EQ(
            Enabled(dialog, {IDC_LINE_SOLID, IDC_LINE_DOT, IDC_LINE_TRANSPARENT_GAPS, IDC_LINE_GAP_COLOR}),
            "0000");
        Click(dialog, IDC_LINE_COLOR);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    // Through the object in mode 1: the layout button off; OK hands the copy back.
    DialogSteps again;
    // EditProperties makes its own dialog, so the step takes the active window instead of a dialog
    // known beforehand.
    again.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(IsItemEnabled(*shown, IDC_LAYOUT_FLAGS));
        TypeAndLeave(*shown, IDC_LINE_WIDTH, "3");
        Click(*shown, IDC_LINE_COLOR);
        Click(*shown, IDOK);
    });
    EXPECT_EQ(line.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(line.GetLineWidth(), 3);
    EXPECT_EQ(line.m_crLine, RGB(10, 20, 30));
    CPoint start;
    CPoint end;
    // The ends are read back from the object itself, since the margin changed with the width there
    // too.
    line.GetLineEnds(start, end);
    EXPECT_EQ(start.x, 10);
    EXPECT_EQ(end.y, 20);

    // Cancel leaves the object as it was.
    DialogSteps cancelled;
    cancelled.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        // The 7 gets as far as the working copy of this dialog; the object must still have its 3
        // afterwards.
        TypeAndLeave(*shown, IDC_LINE_WIDTH, "7");
        Click(*shown, IDCANCEL);
    });
    EXPECT_EQ(line.EditProperties(nullptr, 2), 0);
    EXPECT_EQ(line.GetLineWidth(), 3);
}

// Checks that the size stays odd and within 3 to 11 and that the connector grows from its top left
// corner. Mode 1 then shows that the colour can be changed where the size cannot.
TEST_F(StaticObjectDialogsTest, ConnectorSizesAreOdd)
{
    CPropoj connector;
    // The square is 5 pixels wide and high, which is where the size 5 in the dialog comes from.
    connector.SetRect(RECT{30, 40, 35, 45});
    CPropojPropDlg dialog(connector, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CPropoj& copy = *dialog.GetConnector();
        SaveScreenshot(dialog.m_hWnd, "connector_dialog.png");
        EXPECT_EQ(ItemText(dialog, IDC_CONNECTOR_SIZE), "5");
        struct Entry
        {
            const char* text;
            int size;
        };
        // Not a number: unchanged.
        const Entry entries[] = {{"8", 7}, {"1", 3}, {"20", 11}, {"abc", 11}, {"4", 3}, {"9", 9}};
        // Even numbers go down to the next odd one, 8 to 7 and 4 to 3. Below the range 1 becomes
        // 3, above it 20 becomes 11. "abc" has to follow "20", as it is expected to keep the 11
        // set there.
        for (const Entry& e : entries)
        {
            SCOPED_TRACE(e.text);
            TypeAndLeave(dialog, IDC_CONNECTOR_SIZE, e.text);
            EXPECT_EQ(copy.m_nSize, e.size);
            EXPECT_EQ(ItemText(dialog, IDC_CONNECTOR_SIZE), std::to_string(e.size).c_str());
            EXPECT_EQ(copy.m_rect.left, 30);
            // The left edge stays at 30 and the right one moves: size 11 gives 41.
            EXPECT_EQ(copy.m_rect.right, 30 + e.size);
            // The design rectangle has to change along with the shown one; for size 11 its bottom
            // is 40 + 11 = 51.
            EXPECT_EQ(copy.m_rcDesign.bottom, 40 + e.size);
        }
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_crColor, RGB(10, 20, 30));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    DialogSteps modeOne;
    modeOne.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        // Mode 1 locks what would change the geometry, the size and the layout, and leaves the
        // colour open.
        EXPECT_FALSE(IsItemEnabled(*shown, IDC_CONNECTOR_SIZE));
        EXPECT_FALSE(IsItemEnabled(*shown, IDC_LAYOUT_FLAGS));
        Click(*shown, IDC_FOREGROUND_COLOR);
        Click(*shown, IDOK);
    });
    EXPECT_EQ(connector.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(modeOne.Done());
    EXPECT_EQ(connector.m_crColor, RGB(10, 20, 30));
}

// Walks through one chain of clicks in which each enabling check depends on the shape, outline and
// border chosen before it, so steps cannot be reordered without new expected strings.
TEST_F(StaticObjectDialogsTest, RectangleFillsBordersAndTheirEnabling)
{
    CObdel shape;
    CObdelPropDlg dialog(shape, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CObdel& copy = *dialog.GetShape();
        SaveScreenshot(dialog.m_hWnd, "rectangle_dialog.png");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FILL_SOLID));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_NO_BACKGROUND));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SHAPE_OUTLINE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SHAPE_RECTANGLE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_BORDER_NONE));
        // See-through: no fill colour.
        EXPECT_EQ(Enabled(dialog, {IDC_FILL_SOLID, IDC_NO_BACKGROUND, IDC_FOREGROUND_COLOR,
                                   IDC_BACKGROUND_COLOR, IDC_SHAPE_ROUNDED}),
                  "11101");
        // The pattern buttons in their order: the two diagonals are crossed.
        struct Pattern
        {
            int id;
            WORD pattern;
        };
        // The values 0 to 5 equal the GDI hatch styles from HS_HORIZONTAL to HS_DIAGCROSS; 255
        // lies outside them and means a solid fill.
        const Pattern patterns[] = {{IDC_FILL_HORIZONTAL, 0}, {IDC_FILL_VERTICAL, 1}, {IDC_FILL_FDIAGONAL, 2},
                                    {IDC_FILL_BDIAGONAL, 3},  {IDC_FILL_CROSS, 4},    {IDC_FILL_DIAGCROSS, 5},
                                    {IDC_FILL_SOLID, 255}};
        // Pins the number behind the name. The other checks use the name alone and would not
        // notice a renumbered id.
        EXPECT_EQ(IDC_FILL_BDIAGONAL, 2112);
        for (const Pattern& p : patterns)
        {
            Click(dialog, p.id);
            // The id is added to the message so that a failure names the button of its row.
            EXPECT_EQ(copy.m_nPattern, p.pattern) << p.id;
            EXPECT_TRUE(IsItemChecked(dialog, p.id));
        }
        // See-through is switched off first, because the fill colour button is disabled as long as
        // it is on.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(copy.m_nFlags & CObdel::kSeeThrough, 0);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        Click(dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(copy.m_crFill, RGB(10, 20, 30));
        Click(dialog, IDC_SHAPE_ELLIPSE);
        EXPECT_NE(copy.m_nFlags & CObdel::kEllipse, 0);
        // A sunken border (with the outline): colours, patterns and see-through off, rounded
        // corners off.
        Click(dialog, IDC_BORDER_SUNKEN);
        // The border choice reads as a number: 1 for sunken here and 2 for raised further down.
        EXPECT_EQ(copy.GetBorder(), 1);
        EXPECT_EQ(Enabled(dialog, {IDC_FILL_SOLID, IDC_FILL_CROSS, IDC_NO_BACKGROUND, IDC_FOREGROUND_COLOR,
                                   IDC_BACKGROUND_COLOR, IDC_SHAPE_ROUNDED}),
                  "000000");
        // Without the outline the border is not drawn: everything comes back but rounding.
        Click(dialog, IDC_SHAPE_OUTLINE);
        EXPECT_EQ(Enabled(dialog, {IDC_FILL_SOLID, IDC_NO_BACKGROUND, IDC_FOREGROUND_COLOR,
                                   IDC_BACKGROUND_COLOR, IDC_SHAPE_ROUNDED}),
                  "11110");
        // The outline is put back before the raised border is chosen, since a border is drawn only
        // together with it.
        Click(dialog, IDC_SHAPE_OUTLINE);
        Click(dialog, IDC_BORDER_RAISED);
        EXPECT_EQ(copy.GetBorder(), 2);
        SaveScreenshot(dialog.m_hWnd, "rectangle_dialog_raised.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    DialogSteps modeOne;
    modeOne.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        // Mode 1 locks the border choices, the outline and the layout; a pattern can still be
        // chosen, which the click below uses.
        EXPECT_EQ(Enabled(*shown, {IDC_BORDER_NONE, IDC_BORDER_SUNKEN, IDC_BORDER_RAISED, IDC_SHAPE_OUTLINE,
                                   IDC_LAYOUT_FLAGS, IDC_FILL_CROSS}),
                  "000001");
        Click(*shown, IDC_FILL_CROSS);
        Click(*shown, IDOK);
    });
    EXPECT_EQ(shape.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(modeOne.Done());
    // The cross is pattern 4, as in the table above, and has now reached the object itself.
    EXPECT_EQ(shape.m_nPattern, 4);
}

// Follows the bitmap file from the browse button or the typed name to its slot in the
// application's tables, then the transparency switch. The second half goes through EditProperties
// to show what the object takes over.
TEST_F(StaticObjectDialogsTest, StaticBitmapFileTransparencyAndPreview)
{
    const std::string folder = NewTestFolder();
    const CString redFile = WriteBitmap(folder, "red.bmp", 12, 12, [](int, int) { return RGB(255, 0, 0); });
    const CString blueFile = WriteBitmap(folder, "blue.bmp", 6, 6, [](int, int) { return RGB(0, 0, 255); });
    // The browse button gets the red file from this hook, while the blue one is typed into the
    // field; both ways of naming a bitmap are covered.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(redFile.View())};
        return TRUE;
    });
    CStaBit bitmap;
    CStaBitPropDlg dialog(bitmap, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CStaBit& copy = *dialog.GetBitmapObject();
        EXPECT_TRUE(IsItemChecked(dialog, IDC_BITMAP_TRANSPARENT));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        Click(dialog, IDC_BROWSE_BITMAP);
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), redFile);
        // The slot number is kept to compare with later ones. It is nonzero, as 0 stands for no
        // bitmap.
        const WORD red = copy.m_nBitmap;
        EXPECT_NE(red, 0);
        // The preview: the bitmap at the pane's corner.
        CClientDC pane(dialog.GetDlgItem(IDC_PREVIEW));
        // The red bitmap is 12 pixels square, so the point (3, 3) lies well inside it when it
        // starts at the corner of the pane.
        EXPECT_EQ(pane.GetPixel(3, 3), RGB(255, 0, 0));
        SaveScreenshot(dialog.m_hWnd, "static_bitmap_dialog.png");
        // The same name again changes nothing; another name takes its own slot.
        const int slots = application.tables.GetBitmapCount();
        TypeAndLeave(dialog, IDC_BITMAP_FILE, redFile);
        EXPECT_EQ(copy.m_nBitmap, red);
        // The count would grow by one if the same name were entered a second time instead of being
        // found.
        EXPECT_EQ(application.tables.GetBitmapCount(), slots);
        TypeAndLeave(dialog, IDC_BITMAP_FILE, blueFile);
        EXPECT_NE(copy.m_nBitmap, red);
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), blueFile);
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        EXPECT_EQ(copy.m_bTransparent, 0u);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BITMAP_TRANSPARENT_COLOR));
        // Transparency has to be switched on again before the colour can be chosen, because its
        // button was just disabled.
        Click(dialog, IDC_BITMAP_TRANSPARENT);
        Click(dialog, IDC_BITMAP_TRANSPARENT_COLOR);
        EXPECT_EQ(copy.m_crKey, RGB(10, 20, 30));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    // Browse cancelled changes nothing; OK through the object takes the copy.
    SetFileDialogHook([](FileDialogRequest&) { return FALSE; });
    DialogSteps again;
    again.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(IsItemEnabled(*shown, IDC_LAYOUT_FLAGS));
        Click(*shown, IDC_BROWSE_BITMAP);
        // The field is empty although the first dialog was closed with OK: DoModal changes the
        // working copy alone, and it is EditProperties that hands the copy back to the object.
        // With browsing cancelled, the name stays empty.
        EXPECT_EQ(ItemText(*shown, IDC_BITMAP_FILE), "");
        TypeAndLeave(*shown, IDC_BITMAP_FILE, blueFile);
        Click(*shown, IDOK);
    });
    EXPECT_EQ(bitmap.EditProperties(nullptr, 2), 1);
    EXPECT_TRUE(again.Done());
    // The name is compared and not the slot number, which depends on what was entered in the
    // tables before.
    EXPECT_STREQ(GetAppBitmapName(bitmap.m_nBitmap), blueFile);
}

// Clicks through the options one after another on the same working copy, then opens the dialog in
// modes 1 and 2, where the layout choices are locked but the choice of the name is not.
TEST_F(StaticObjectDialogsTest, RecipeTextFlagsNameChoiceAndModes)
{
    CReceiptText text;
    CReceiptTextPropDlg dialog(text, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CReceiptText& copy = *dialog.GetText();
        SaveScreenshot(dialog.m_hWnd, "recipe_text_dialog.png");
        // The defaults: centred, middle, one line, the recipe's name, following the layout by
        // the height.
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_CENTER));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_MIDDLE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SINGLE_LINE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_RECIPE_NAME));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FONT_FOLLOWS_ZOOM));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ZOOM_BY_HEIGHT));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_NO_BACKGROUND));
        EXPECT_EQ(
            Enabled(dialog, {IDC_ALIGN_TOP, IDC_BACKGROUND_COLOR, IDC_FONT_FOLLOWS_ZOOM, IDC_LAYOUT_FLAGS}),
            "1111");
        struct Toggle
        {
            int id;
            BYTE flags;
            BYTE choice;
        };
        // The flags build up from row to row. The low two bits hold the horizontal alignment, 0
        // for left and 1 for right; 0x08 is middle, 0x04 bottom, and top has neither. No
        // background adds 0x10 (0xE5 to 0xF5). The last switches clear 0x40, 0x20 and 0x80 in
        // turn: 0xB5, 0x95, 0x15. The name choice is kept apart from the flags.
        const Toggle toggles[] = {
            {IDC_ALIGN_LEFT, 0xE8, 1},        {IDC_ALIGN_RIGHT, 0xE9, 1},   {IDC_ALIGN_TOP, 0xE1, 1},
            {IDC_ALIGN_BOTTOM, 0xE5, 1},      {IDC_NO_BACKGROUND, 0xF5, 1}, {IDC_ZOOM_BY_HEIGHT, 0xB5, 1},
            {IDC_FONT_FOLLOWS_ZOOM, 0x95, 1}, {IDC_SINGLE_LINE, 0x15, 1},   {IDC_RECIPE_NAME, 0x15, 0},
        };
        // The rows depend on their order. Switching off the single line comes after the vertical
        // alignments, as it disables their buttons.
        for (const Toggle& t : toggles)
        {
            Click(dialog, t.id);
            EXPECT_EQ(copy.m_nFlags, t.flags) << t.id;
            EXPECT_EQ(copy.m_nNameChoice, t.choice) << t.id;
        }
        // Several lines: no vertical alignment; transparent: no background colour.
        EXPECT_EQ(Enabled(dialog, {IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE, IDC_BACKGROUND_COLOR}), "000");
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_crText, RGB(10, 20, 30));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    for (const int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        DialogSteps modal;
        modal.Add([&] {
            CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(Enabled(*shown,
                              {IDC_LAYOUT_FLAGS, IDC_FONT_FOLLOWS_ZOOM, IDC_ZOOM_BY_HEIGHT, IDC_RECIPE_NAME}),
                      "0001");
            Click(*shown, IDC_RECIPE_NAME);
            Click(*shown, IDOK);
        });
        // Both rounds edit the same object, so the second starts from the name choice that the
        // first handed back.
        EXPECT_EQ(text.EditProperties(nullptr, mode), 1);
        EXPECT_TRUE(modal.Done());
    }
    // Twice toggled: the recipe's name again.
    EXPECT_EQ(text.m_nNameChoice, 1);
}

namespace
{
// Selects a rotation as a user would. A step is 45 degrees: the tests expect step 2 to give an
// escapement of 900 and step 6 to give 2700, in tenths of a degree.
void ChooseRotation(CWnd& dialog, int step)
{
    CWnd* list = dialog.GetDlgItem(IDC_TEXT_ROTATION);
    ASSERT_NE(list, nullptr);
    static_cast<CComboBox*>(list)->SetCurSel(step);
    // SetCurSel changes the selection without notifying the parent, so the message is sent by
    // hand. It carries the control's id in the low word, the notification in the high word and the
    // list's handle, as Windows would send it.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEXT_ROTATION, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list->m_hWnd));
}
} // namespace

// Begins with a font that cannot be turned and goes on with one that can. The second dialog then
// takes the caption, rotation, minimum height and text index in turn on one working copy.
TEST_F(StaticObjectDialogsTest, TextRotationIndexAndMinimumHeight)
{
    // The default font is drawn as strings, which turn no escapement: no rotation offered.
    {
        CText plain;
        plain.m_nFont = static_cast<WORD>(application.AddFont("Arial", -14));
        CTextPropDlg dialog(plain, 0, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_TEXT_ROTATION));
            Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
    }
    LOGFONT turnable;
    SetDefaultLogFont(&turnable);
    std::strcpy(turnable.lfFaceName, "Arial");
    turnable.lfHeight = -14;
    // Output precision 0 leaves the choice of font open, so it can be turned; precision 1, the
    // string precision, is the case in which the dialog offers no rotation.
    turnable.lfOutPrecision = 0;
    const int font = application.tables.AddFont(turnable);
    CText text;
    text.m_strText = "Tank";
    text.m_nFont = static_cast<WORD>(font);
    text.m_nFlags = 0x6A; // several lines
    CTextPropDlg dialog(text, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CText& copy = *dialog.GetText();
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "Tank");
        EXPECT_FALSE(IsItemChecked(dialog, IDC_SINGLE_LINE));
        // Read in order: no vertical alignment with several lines, the single line switch on
        // offer, no index number until the index is switched on, then the caption and the rotation
        // available.
        EXPECT_EQ(
            Enabled(dialog, {IDC_ALIGN_TOP, IDC_SINGLE_LINE, IDC_TEXT_INDEX, IDC_CAPTION, IDC_TEXT_ROTATION}),
            "01011");
        TypeAndLeave(dialog, IDC_CAPTION, "Level tank");
        EXPECT_STREQ(copy.m_strText, "Level tank");

        // 90 degrees: the font turns, the text becomes one line and may not be several.
        ChooseRotation(dialog, 2);
        EXPECT_EQ(dialog.GetRotationStep(), 2);
        EXPECT_EQ(GetAppLogFont(copy.m_nFont)->lfEscapement, 900);
        // Turning the text makes another font entry, in which the height of the original has to
        // survive.
        EXPECT_EQ(GetAppLogFont(copy.m_nFont)->lfHeight, -14);
        EXPECT_NE(copy.m_nFlags & CText::kSingleLine, 0);
        // The turned text is held to one line, so that switch is locked, and with one line the
        // vertical alignment is available again.
        EXPECT_EQ(Enabled(dialog, {IDC_SINGLE_LINE, IDC_ALIGN_TOP}), "01");
        SaveScreenshot(dialog.m_hWnd, "text_dialog_rotated.png");
        ChooseRotation(dialog, 0);
        EXPECT_EQ(GetAppLogFont(copy.m_nFont)->lfEscapement, 0);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_SINGLE_LINE));

        // The minimum height: numbers within 0 to 255; other text leaves it.
        struct Entry
        {
            const char* text;
            int height;
        };
        // Numbers are limited and other text is ignored: 300 gives 255, "abc" keeps that 255 from
        // the row before, and -5 gives 0.
        for (const Entry& e :
             {Entry{"12", 12}, Entry{"300", 255}, Entry{"abc", 255}, Entry{"-5", 0}, Entry{"7", 7}})
        {
            SCOPED_TRACE(e.text);
            TypeAndLeave(dialog, IDC_TEXT_MIN_HEIGHT, e.text);
            EXPECT_EQ(copy.m_nMinHeight, e.height);
        }

        // The template text index: on shows T000, the number within 0 to 1000.
        Click(dialog, IDC_TEXT_INDEX_ON);
        EXPECT_EQ(copy.m_nTextIndex, 0);
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "T000");
        // The caption now follows from the index, so it is locked and the number field is opened
        // in its place.
        EXPECT_EQ(Enabled(dialog, {IDC_TEXT_INDEX, IDC_CAPTION}), "10");
        TypeAndLeave(dialog, IDC_TEXT_INDEX, "5");
        EXPECT_EQ(copy.m_nTextIndex, 5);
        // The number is padded to three digits behind the T, so 5 reads T005.
        EXPECT_STREQ(copy.m_strText, "T005");
        TypeAndLeave(dialog, IDC_TEXT_INDEX, "5000");
        // 5000 is cut to the upper end, 1000; the "x" typed next leaves that number standing.
        EXPECT_EQ(copy.m_nTextIndex, 1000);
        TypeAndLeave(dialog, IDC_TEXT_INDEX, "x");
        EXPECT_EQ(copy.m_nTextIndex, 1000);
        TypeAndLeave(dialog, IDC_TEXT_INDEX, "5");
        SaveScreenshot(dialog.m_hWnd, "text_dialog.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());

    // Through the object: OK takes the copy; modes 1 and 2 keep the zoom choices and the
    // layout off.
    DialogSteps modal;
    modal.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Enabled(*shown, {IDC_LAYOUT_FLAGS, IDC_FONT_FOLLOWS_ZOOM, IDC_ZOOM_BY_HEIGHT}), "000");
        ChooseRotation(*shown, 6);
        TypeAndLeave(*shown, IDC_TEXT_INDEX, "5");
        Click(*shown, IDOK);
    });
    EXPECT_EQ(text.EditProperties(nullptr, 2), 1);
    EXPECT_TRUE(modal.Done());
    EXPECT_EQ(text.m_nTextIndex, 5);
    EXPECT_STREQ(text.m_strText, "T005");
    // Step 6 is 6 * 45 = 270 degrees, or 2700 tenths.
    EXPECT_EQ(GetAppLogFont(text.m_nFont)->lfEscapement, 2700);
}

TEST_F(StaticObjectDialogsTest, AChosenFontKeepsTheRotationUnlessDrawnAsStrings)
{
    LOGFONT turnable;
    SetDefaultLogFont(&turnable);
    std::strcpy(turnable.lfFaceName, "Arial");
    turnable.lfHeight = -14;
    turnable.lfOutPrecision = 0;
    // The text starts out turned by 90 degrees, which the dialog has to recognise as step 2 from
    // the font alone.
    turnable.lfEscapement = 900;
    CText text;
    text.m_nFont = static_cast<WORD>(application.tables.AddFont(turnable));
    struct Case
    {
        BYTE precision;
        LONG escapement;
        bool listEnabled;
    };
    // A font with precision 0 keeps the 900 the text had. One with precision 1 is drawn as strings
    // and cannot be turned, so the escapement drops to 0 and the list is disabled.
    for (const Case c : {Case{0, 900, true}, Case{1, 0, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.precision));
        SetFontDialogHook([&](FontDialogRequest& request) {
            request.chosen = request.initial;
            request.chosen.lfHeight = -20;
            // The choice comes back without a rotation, so a 900 found afterwards must have been
            // put in by the property dialog and not carried over from the font dialog.
            request.chosen.lfEscapement = 0;
            request.chosen.lfOutPrecision = c.precision;
            return TRUE;
        });
        CTextPropDlg dialog(text, 0, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_EQ(dialog.GetRotationStep(), 2);
            Click(dialog, IDC_FONT);
            const LOGFONT* chosen = GetAppLogFont(dialog.GetText()->m_nFont);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->lfEscapement, c.escapement);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_TEXT_ROTATION), c.listEnabled);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_TRUE(steps.Done());
    }
}

// The recipe text's font button: the font dialog starts at the design size of the text's font;
// the choice becomes the design size, and the font entered in the tables is zoomed as the text
// follows the layout (by the height alone, by the smaller factor, not at all). A cancelled
// dialog changes nothing.
TEST_F(StaticObjectDialogsTest, RecipeTextFontFollowsTheLayoutAsItsFlagsSay)
{
    LOGFONT arial;
    SetDefaultLogFont(&arial);
    std::strcpy(arial.lfFaceName, "Arial");
    arial.lfHeight = -14;
    // The four cases share this font slot as their starting point, so a newly chosen font must get
    // a slot of its own.
    const WORD start = static_cast<WORD>(application.tables.AddFont(arial));
    struct Case
    {
        const char* name;
        BYTE flags;
        BOOL chosen;
        SHORT designHeight;
        LONG fontHeight;
    };
    // The text is shown at factor 1.5 in width and 2 in height. The chosen design height -20
    // becomes -40 by the height, -30 by the smaller factor and stays -20 without following. The
    // flags differ in the same two bits as in the recipe text test: 0xAA lacks 0x40 and 0xCA lacks
    // 0x20.
    const Case cases[] = {
        {"by the height", 0xEA, TRUE, -20, -40},
        {"by the smaller factor", 0xAA, TRUE, -20, -30},
        {"not following", 0xCA, TRUE, -20, -20},
        {"cancelled", 0xEA, FALSE, -14, -14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CReceiptText text;
        text.m_nFlags = c.flags;
        text.m_nFont = start;
        // The design height is kept in the text itself, apart from the font in the tables, whose
        // height may already be zoomed.
        text.m_nFontHeight = -14;
        // Shown twice as high and one and a half times as wide as designed.
        text.m_rcDesign = MakeDesignRect(RECT{0, 0, 100, 20});
        text.m_rect = RECT{0, 0, 150, 40};
        // Lives outside the hook so that what the font dialog was offered can be checked after
        // both dialogs are closed.
        LOGFONT offered{};
        SetFontDialogHook([&](FontDialogRequest& request) {
            offered = request.initial;
            request.chosen = request.initial;
            request.chosen.lfHeight = -20;
            request.chosen.lfWeight = FW_BOLD;
            // A new height and weight are filled in for the cancelled case as well, so the result
            // has to depend on the returned value and not on whether the choice differs.
            return c.chosen;
        });
        // Through the object, which takes the working copy back on OK.
        DialogSteps steps;
        steps.Add([&] {
            CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(shown, nullptr);
            Click(*shown, IDC_FONT);
            Click(*shown, IDOK);
        });
        // The result is 1 in the cancelled case too: only the font dialog is cancelled there,
        // while the property dialog is still closed with OK.
        EXPECT_EQ(text.EditProperties(nullptr, 0), 1);
        EXPECT_TRUE(steps.Done());
        // The font dialog starts at the design height -14 even where the text is shown larger;
        // starting at a zoomed height would apply the zoom twice.
        EXPECT_EQ(offered.lfHeight, -14);
        EXPECT_STREQ(offered.lfFaceName, "Arial");
        EXPECT_EQ(text.m_nFontHeight, c.designHeight);
        const LOGFONT* font = GetAppLogFont(text.m_nFont);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->lfHeight, c.fontHeight);
        EXPECT_EQ(font->lfWeight, c.chosen ? FW_BOLD : arial.lfWeight);
        // A chosen font has to end up in another slot, and a cancelled choice has to leave the
        // text on the slot it began with.
        EXPECT_EQ(text.m_nFont == start, !c.chosen);
    }
}
