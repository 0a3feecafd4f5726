// The frame: its stored form, the width held to the rectangle, dashed gaps opaque or left,
// the looks square and round, and its property dialog with its enabling rules.
#include "korvo/objects/Ramec.h"
#include "korvo/objects/detail/RamecPropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/ids/Objects.h"

#include "platform/base/Rect.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

using namespace korvo::test;

namespace
{
// The symbols of a row's pixels, each once.
std::set<char> Symbols(const std::string& row)
{
    // A set drops the order and number of the pixels, so a check on a dashed line does not depend
    // on how long the dashes and gaps are.
    return {row.begin(), row.end()};
}
} // namespace

// Checks the defaults a new frame starts with, then draws that same frame, so the expected pixels
// follow from the default values and not from any setting made here.
TEST(RamecTest, TheNewFrameAndItsClass)
{
    CRamec frame;
    EXPECT_EQ(frame.GetTypeId(), 2006);
    EXPECT_STREQ(frame.GetRuntimeClass()->m_lpszClassName, "CRamec");
    EXPECT_EQ(frame.GetRuntimeClass()->m_wSchema, 0u);
    EXPECT_EQ(frame.m_crLine, 0u);
    EXPECT_EQ(frame.m_crBackground, 0xFFFFFFu);
    // One byte holds two things: the top bit says that gaps are transparent and the lower seven
    // bits are the line width. 0x81 is therefore transparent with width 1, which is what
    // GetLineWidth returns below.
    EXPECT_EQ(frame.m_nWidth, 0x81);
    EXPECT_EQ(frame.m_nStyle, 0);
    EXPECT_EQ(frame.GetLineWidth(), 1);
    EXPECT_TRUE(frame.IsResizable());
    EXPECT_FALSE(frame.IsDynamic());
    EXPECT_EQ(frame.GetVarCount(), 0);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CRamec")->CreateObject());
    EXPECT_NE(dynamic_cast<CRamec*>(made.get()), nullptr);

    // A black one-pixel outline, nothing inside.
    ObjectApplication application;
    Canvas canvas(20, 20, kGreen);
    // Right and bottom are exclusive: the outline covers x 2 to 11 and y 2 to 7, and row 8 stays
    // green. Each row is read from x 1 to 12 to include one untouched pixel on either side.
    frame.SetRect(RECT{2, 2, 12, 8});
    frame.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_EQ(canvas.Row(2, 1, 12), "g##########g");
    EXPECT_EQ(canvas.Row(4, 1, 12), "g#gggggggg#g");
    EXPECT_EQ(canvas.Row(7, 1, 12), "g##########g");
    EXPECT_EQ(canvas.Row(8, 1, 12), "gggggggggggg");
}

TEST(RamecTest, StoredFormWithTheWidthAndStyleBytes)
{
    CRamec frame;
    frame.m_crLine = RGB(1, 2, 3);
    frame.m_crBackground = RGB(4, 5, 6);
    frame.m_nWidth = 0x05;
    frame.m_nStyle = 0x52;
    ArchiveBytes golden;
    // Both colours use only three bytes of their words, and the free top bytes carry the width
    // (0x05) and the style (0x52).
    DefaultBase(golden).U32(0x05030201).U32(0x52060504);
    EXPECT_EQ(StoredBytes(frame), golden.Get());

    ArchiveBytes stored;
    // Extreme bytes: width 0xFF splits into the transparent bit and 127, and style 0x3F into pen
    // style 15 (the low four bits) and look 3 (the two bits above).
    DefaultBase(stored).U32(0xFF123456).U32(0x3FABCDEF);
    CRamec read;
    LoadBytes(read, stored.Get());
    EXPECT_EQ(read.m_crLine, 0x123456u);
    EXPECT_EQ(read.m_nWidth, 0xFF);
    EXPECT_EQ(read.GetLineWidth(), 127);
    EXPECT_EQ(read.m_crBackground, 0xABCDEFu);
    EXPECT_EQ(read.GetPenStyle(), 15);
    EXPECT_EQ(read.GetLook(), 3);
    // The load keeps values no dialog would produce, such as width 127 and pen style 15, and
    // stores them back unchanged. Limits are applied when drawing, so opening and saving a file
    // does not alter it.
    EXPECT_EQ(StoredBytes(read), stored.Get());

    CRamec copy;
    copy.CopyFrom(&read);
    EXPECT_EQ(StoredBytes(copy), stored.Get());
    std::unique_ptr<CKisRect> clone(read.Clone());
    EXPECT_EQ(StoredBytes(*static_cast<CRamec*>(clone.get())), stored.Get());

    ArchiveBytes cut;
    // The first word is whole and the second is cut after two bytes, so the failure comes in the
    // middle of the frame's own data.
    DefaultBase(cut).U32(0x81000000).U16(0);
    CRamec broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);
}

TEST(RamecTest, TheWidthIsHeldToHalfTheRectangle)
{
    ObjectApplication application;
    // Width 10 on 40 x 12 is drawn with 6, Q 3 inside the rectangle.
    Canvas drawn(60, 30);
    CRamec frame;
    // The member is set directly, which leaves the transparent bit clear and passes by the limits
    // of the dialog.
    frame.m_nWidth = 10;
    frame.SetRect(RECT{0, 0, 40, 12});
    const POINT origin{10, 10};
    frame.Draw(&drawn.dc, &origin, nullptr, 1.0f);
    Canvas expected(60, 30);
    {
        CSharePen pen(PS_SOLID, 6, kBlack);
        // The old pen goes back before the block ends, because a GDI pen must not be destroyed
        // while it is still selected into a device context.
        CPen* previous = expected.dc.SelectObject(&pen);
        // The pen is centred on its path, so the path lies half its width inside: 10 + 3 = 13 on
        // the left and top, 10 + 40 - 3 = 47 on the right, 10 + 12 - 3 = 19 at the bottom.
        const RECT q{13, 13, 47, 19};
        DrawRectFrame(&expected.dc, &q);
        expected.dc.SelectObject(previous);
    }
    EXPECT_EQ(drawn.Bits(), expected.Bits());
    // Two blank canvases would also be equal; this makes sure that something was drawn.
    EXPECT_TRUE(drawn.HasInk());

    // A pen style from a file that no pen has draws solid instead of failing the paint.
    Canvas odd(60, 30);
    CRamec unknownStyle;
    unknownStyle.m_nStyle = 0x0F;
    unknownStyle.m_nWidth = 1;
    unknownStyle.SetRect(RECT{0, 0, 40, 12});
    EXPECT_NO_THROW(unknownStyle.Draw(&odd.dc, &origin, nullptr, 1.0f));
    // Forty black pixels from x 10 to 49 without a gap: the line really is solid.
    EXPECT_EQ(odd.Row(10, 10, 49), std::string(40, '#'));

    // The widest a file can hold, on a rectangle of nothing or of one pixel: one pixel, no
    // division by zero.
    for (const RECT r : {RECT{0, 0, 0, 0}, RECT{0, 0, 1, 1}, RECT{0, 0, 3, 40}})
    {
        CRamec wide;
        wide.m_nWidth = 0xFF;
        wide.m_nStyle = CRamec::kRound;
        wide.SetRect(r);
        // No pixels are compared here; the draw only has to return. It paints over the canvas used
        // above, so it has to come after that comparison.
        wide.Draw(&drawn.dc, &origin, nullptr, 1.0f);
    }
}

TEST(RamecTest, DashedGapsOpaqueOrLeft)
{
    ObjectApplication application;
    struct Case
    {
        BYTE width;
        // The symbols expected along the top edge: the black of the dashes and whatever shows in
        // the gaps.
        std::set<char> topEdge;
    };
    // Width 1, dashed, red background: the gaps red while the transparent bit is clear, the
    // green below them while it is set.
    const Case cases[] = {{0x01, {'#', 'r'}}, {0x81, {'#', 'g'}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        Canvas canvas(80, 20, kGreen);
        CRamec frame;
        frame.m_nWidth = c.width;
        // Assigning the whole byte also clears the look and the round bit, which leaves a plain
        // square frame.
        frame.m_nStyle = PS_DASH;
        frame.m_crBackground = kRed;
        frame.SetRect(RECT{5, 5, 75, 15});
        frame.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        EXPECT_EQ(Symbols(canvas.Row(5, 5, 74)), c.topEdge);
        // Nothing inside: the frame does not fill.
        EXPECT_EQ(canvas.Row(10, 6, 73), std::string(68, 'g'));
        // The background mode and colour come back.
        EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
        // Opaque and white are the defaults of a fresh device context. GDI fills the gaps of a
        // dashed pen with the background colour, so a red left behind would leak into whatever is
        // drawn next on the same context.
        EXPECT_EQ(canvas.dc.GetBkColor(), kWhite);
    }
}

TEST(RamecTest, EveryLookSquareAndRound)
{
    ObjectApplication application;
    Canvas canvas(250, 110, RGB(192, 192, 192));
    // Each look gets a column 60 pixels wide, with the square frame in the upper row and the round
    // one 50 pixels below it. Every frame is 50 x 40.
    for (int look = 0; look < 4; ++look)
    {
        for (int round = 0; round < 2; ++round)
        {
            CRamec frame;
            frame.m_crLine = RGB(0, 0, 160);
            frame.m_crBackground = RGB(255, 255, 0);
            frame.m_nWidth = look == 0 ? 3 : 2;
            // The look is shifted into its bits and the round bit added; the pen style bits stay
            // 0, which is PS_SOLID.
            frame.m_nStyle = static_cast<BYTE>((look << CRamec::kLookShift) | (round ? CRamec::kRound : 0));
            frame.SetRect(RECT{10 + 60 * look, 10 + 50 * round, 60 + 60 * look, 50 + 50 * round});
            frame.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        }
    }
    SavePicture(canvas.bitmap, "frames.png");
    // The square looks (Q one pixel inside at width 2): plain in the line colour; sunken grey on top, white
    // at the bottom; raised with its black outline; two-colour yellow on top, blue at the bottom.
    EXPECT_EQ(canvas.At(35, 11), RGB(0, 0, 160));
    // The sample points are the middle of a frame's top or bottom edge: x is 35 + 60 * look, so 95
    // is look 1 and 215 is look 3. Rows 11 and 48 lie within the two-pixel edges of a frame that
    // spans y 10 to 49.
    EXPECT_EQ(canvas.At(95, 11), RGB(128, 128, 128));
    EXPECT_EQ(canvas.At(95, 48), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(215, 11), RGB(255, 255, 0));
    EXPECT_EQ(canvas.At(215, 48), RGB(0, 0, 160));
    // Nothing is filled, square or round.
    for (int look = 0; look < 4; ++look)
    {
        // The centre of each frame, y 30 for the square row and 80 for the round one. The
        // transparent bit is clear in all of them, so this also shows that an opaque background
        // concerns the line and not the inside.
        EXPECT_EQ(canvas.At(35 + 60 * look, 30), RGB(192, 192, 192)) << look;
        EXPECT_EQ(canvas.At(35 + 60 * look, 80), RGB(192, 192, 192)) << look;
    }
}

namespace
{
class RamecDialogTest : public ColourPickingDialogTest
{};
} // namespace

// Walks one open dialog through the combinations of look, width and style, then through its single
// controls. The steps are queued before DoModal and run while it is open; order matters in the
// second half, where each click relies on the state left by the one before.
TEST_F(RamecDialogTest, EnablingByLookWidthStyleAndGaps)
{
    CRamec frame;
    CRamecPropDlg dialog(frame, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        // The controls edit this working copy and not the frame given to the constructor, so
        // changes are read here. The reference is used only while the dialog is open.
        CRamec& copy = *dialog.GetFrame();
        SaveScreenshot(dialog.m_hWnd, "frame_dialog.png");
        EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), "1");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_PEN_SOLID));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_NO_BACKGROUND));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SHAPE_RECTANGLE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LOOK_PLAIN));
        struct Case
        {
            const char* name;
            int look;
            BYTE width;
            int style;
            // Enabled: solid radio, the four other styles, transparent check, background
            // colour, line colour.
            const char* enabled;
        };
        // The rules form a chain. Only the plain look at width 1 offers pen styles; a style other
        // than solid then frees the transparent check; and opaque gaps then free the background
        // colour. At width 2 the chain breaks at once, even with a dash style and opaque gaps,
        // leaving the line colour. Sunken and raised take no colour from the user, while
        // two-colour takes both.
        const Case cases[] = {
            {"plain, 1, solid", 0, 0x81, PS_SOLID, "11001"},
            {"plain, 1, dash, transparent", 0, 0x81, PS_DASH, "11101"},
            {"plain, 1, dash, opaque", 0, 0x01, PS_DASH, "11111"},
            {"plain, 2", 0, 0x02, PS_DASH, "00001"},
            {"sunken", 1, 0x01, PS_DASH, "00000"},
            {"raised", 2, 0x01, PS_SOLID, "00000"},
            {"two-colour", 3, 0x01, PS_DOT, "00011"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Written behind the dialog's back, so the controls may still show the old state until
            // UpdateControls is called below.
            copy.m_nWidth = c.width;
            Click(dialog, IDC_LOOK_PLAIN + c.look);
            // Adding the style to the first id works because the radio ids follow the order of the
            // GDI pen styles: solid 0, dash 1, dot 2.
            Click(dialog, IDC_PEN_SOLID + c.style);
            // A disabled radio sends no click in use; the test sets the style itself.
            copy.m_nStyle = static_cast<BYTE>((copy.m_nStyle & ~CRamec::kPenStyleMask) | c.style);
            dialog.UpdateControls();
            // Replacing the pen style must leave the look bits of the same byte alone.
            EXPECT_EQ(copy.GetLook(), c.look);
            std::string enabled;
            enabled += IsItemEnabled(dialog, IDC_PEN_SOLID) ? '1' : '0';
            bool others = IsItemEnabled(dialog, IDC_PEN_DASH);
            // The other styles have to agree with dash, so that a single digit can stand for all
            // four.
            for (int id = IDC_PEN_DOT; id <= IDC_PEN_DASH_DOT_DOT; ++id)
                EXPECT_EQ(IsItemEnabled(dialog, id), others);
            enabled += others ? '1' : '0';
            enabled += IsItemEnabled(dialog, IDC_NO_BACKGROUND) ? '1' : '0';
            enabled += IsItemEnabled(dialog, IDC_BACKGROUND_COLOR) ? '1' : '0';
            enabled += IsItemEnabled(dialog, IDC_FOREGROUND_COLOR) ? '1' : '0';
            EXPECT_EQ(enabled, c.enabled);
            for (int id = IDC_LOOK_PLAIN; id <= IDC_LOOK_TWO_COLOUR; ++id)
                EXPECT_TRUE(IsItemEnabled(dialog, id));
        }
        // The last case left the two-colour look with width 1 and opaque gaps. Going back to plain
        // is what enables the pen styles again for the next click.
        Click(dialog, IDC_LOOK_PLAIN);
        Click(dialog, IDC_PEN_DASH_DOT);
        EXPECT_EQ(copy.GetPenStyle(), PS_DASHDOT);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_PEN_DASH_DOT));
        // The bit is clear at this point, so the first click sets it and the second clears it. It
        // has to end up clear, since the background colour button clicked further down is disabled
        // while gaps are transparent.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(copy.m_nWidth & CRamec::kTransparent, CRamec::kTransparent);
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(copy.m_nWidth & CRamec::kTransparent, 0);
        Click(dialog, IDC_SHAPE_ROUND);
        EXPECT_EQ(copy.m_nStyle & CRamec::kRound, CRamec::kRound);
        Click(dialog, IDC_SHAPE_RECTANGLE);
        EXPECT_EQ(copy.m_nStyle & CRamec::kRound, 0);
        Click(dialog, IDC_BACKGROUND_COLOR);
        // The test never names this colour before, so it is the one the fixture has the colour
        // dialog return. Both buttons get the same answer and differ only in the member they
        // change.
        EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_crLine, RGB(10, 20, 30));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    // Without this, a dialog that closed before its steps had run could pass with none of the
    // checks made.
    EXPECT_TRUE(steps.Done());
}

// A new frame has the transparent bit set, and the width shares its byte. Each entry must
// therefore change the lower seven bits only.
TEST_F(RamecDialogTest, WidthEntriesKeepTheTransparentBit)
{
    CRamec frame;
    CRamecPropDlg dialog(frame, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CRamec& copy = *dialog.GetFrame();
        struct Entry
        {
            const char* text;
            int width;
        };
        // No number counts as 0, which becomes 1; above 30 is 30; no sign.
        const Entry entries[] = {{"7", 7},   {"", 1},   {"31", 30}, {"abc", 1},
                                 {"30", 30}, {"-4", 1}, {"0", 1},   {"12", 12}};
        for (const Entry& e : entries)
        {
            SCOPED_TRACE(e.text);
            // The entry is taken when the field loses the focus, so typing alone would not change
            // the copy.
            TypeAndLeave(dialog, IDC_LINE_WIDTH, e.text);
            EXPECT_EQ(copy.GetLineWidth(), e.width);
            EXPECT_EQ(copy.m_nWidth & CRamec::kTransparent, CRamec::kTransparent);
            // The field is rewritten with the accepted width, so after "31" or "abc" the user sees
            // 30 or 1 and not the rejected text.
            EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), std::to_string(e.width).c_str());
        }
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// Goes through EditProperties, which creates the dialog itself, so the whole path from opening to
// the changed frame is covered.
TEST_F(RamecDialogTest, ModeOneDisablesThreeLooksAndOkTakesTheCopy)
{
    CRamec frame;
    DialogSteps steps;
    steps.Add([&] {
        // The test holds no dialog object here, so the steps start without one and the window is
        // found as the active one.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LOOK_PLAIN));
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LOOK_SUNKEN));
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LOOK_RAISED));
        EXPECT_TRUE(IsItemEnabled(*dialog, IDC_LOOK_TWO_COLOUR));
        TypeAndLeave(*dialog, IDC_LINE_WIDTH, "4");
        // The preview fills the pane: a four-pixel outline on its left edge, the inside left.
        CClientDC pane(dialog->GetDlgItem(IDC_PREVIEW));
        RECT r;
        dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&r);
        // At width 4 the outline covers x 0 to 3, so x 1 is well within it. The pane already shows
        // the new width before OK, which means that leaving the field repaints the preview.
        EXPECT_EQ(pane.GetPixel(1, r.bottom / 2), RGB(0, 0, 0));
        EXPECT_NE(pane.GetPixel(r.right / 2, r.bottom / 2), RGB(0, 0, 0));
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(frame.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(steps.Done());
    // The frame itself takes the width only through OK; until then the entry lived in the dialog's
    // copy.
    EXPECT_EQ(frame.GetLineWidth(), 4);
}
