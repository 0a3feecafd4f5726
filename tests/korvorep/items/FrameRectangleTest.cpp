// The frame and the rectangle: their stored forms (golden bytes), their drawing by pixel probes
// (the wide pen kept inside, dashed gaps, zoom; the mask darkening what lies below, hatch gaps,
// rounded corners, no outline) and their property dialogs.
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"

#include "korvorep/core/KorvolibDoc.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The pixels are compared for exact equality, so a blended or dithered shade counts as none of
// these colours.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kGap = RGB(255, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 255);

// The frame and the rectangle share this layout: the base, two words that each hold a colour with
// packed fields in the high byte, then 16 bits of group mode. Only the meaning of the high bytes
// differs.
Bytes ItemBytes(const BaseRecord& base, DWORD first, DWORD second, unsigned groupMode)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, 323);
    bytes.U32(first).U32(second).U16(groupMode);
    return bytes.Get();
}

// A canvas in memory of 240 x 120 pixels, painted with kPaper. At 32 bits a pixel the colours are
// kept exactly, which the probes rely on.
struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture()
    {
        // Checked with EXPECT because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(240, 120, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 240, 120);
        dc.FillSolidRect(&all, kPaper);
    }
    // The bitmap member is destroyed before the DC, being declared after it, and a bitmap cannot
    // be deleted while it is selected. The old one must therefore go back first.
    ~Picture() { dc.SelectObject(old); }
    // Counts the columns from `from` up to but not including `to`; the defaults cover the whole
    // row.
    int CountInRow(int y, COLORREF colour, int from = 0, int to = 240)
    {
        int count = 0;
        for (int x = from; x < to; ++x)
            count += dc.GetPixel(x, y) == colour ? 1 : 0;
        return count;
    }
};

void Place(CKisRect& item, const CRect& rect)
{
    item.SetRect(&rect);
}

// Works a modal dialog once it waits for the user (the dialog holding `probe`).
void WithDialog(int probe, std::function<void(CWnd&)> act)
{
    // Shared and not captured by value, because std::function may be copied and every copy of the
    // hook has to see the same flag.
    auto done = std::make_shared<bool>(false);
    // Only installs the hook. It must be called before EditProperties, which does not return until
    // the dialog closes; `act` then runs from inside that call, so what it collects can be checked
    // only afterwards.
    SetMessageLoopBlockHook([act = std::move(act), done, probe] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // The loop can block before the dialog is up or while another window is active. The probe
        // control tells the right dialog, and until it is found the hook does nothing and waits
        // for the next block.
        if (*done || !dialog || !dialog->GetDlgItem(probe))
            return;
        *done = true;
        // The flag is already set at this point, so a message loop that blocks while `act` is
        // running does not start it a second time.
        act(*dialog);
    });
}

// Setting the text moves no focus, so the loss of focus on which the dialog corrects its input is
// sent by hand. The returned text is the corrected one: "40" typed as a line width comes back as
// "30".
std::string Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown.Str();
}

// Sends the dialog the notification a pressed button would send. The control must exist, since its
// window is read without a check.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Gives text and not a bool so that the states of several controls can be joined into one string
// and compared at once.
std::string State(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() ? "on" : "off";
}

class FrameRectangleDialogsTest : public testing::Test
{
protected:
    void SetUp() override { LoadReportEnglishLanguageLibrary(); }
    // The message loop hook may hold references to locals of the test body, which are gone by now,
    // so it must not outlive the test. The colour hook would otherwise answer in the next test
    // too.
    void TearDown() override
    {
        SetMessageLoopBlockHook({});
        SetColorDialogHook({});
    }
    CKorvolibDoc m_document;
};
} // namespace

TEST(FrameTest, TheStoredFormPacksWidthTransparencyAndStyleIntoTheColours)
{
    CRamec frame;
    Place(frame, CRect(10, 20, 110, 70));
    frame.m_wGroup = 3;
    frame.m_lineColour = RGB(1, 2, 3);
    frame.m_bkColour = RGB(4, 5, 6);
    frame.m_width = 30;
    frame.m_style = 4;
    frame.m_groupMode = 2;
    frame.m_transparent = 0;
    // The first word is 0x1E030201, with the width 30 = 0x1E above the line colour; the second is
    // 0x04060504, with the style 4 above the background colour.
    const Bytes golden = ItemBytes(BaseRecord{"", 3, 10, 20, 110, 70, 0}, RGB(1, 2, 3) | (30u << 24),
                                   RGB(4, 5, 6) | (4u << 24), 2);
    EXPECT_EQ(StoredBytes(frame), golden);
    // Width 1 together with the transparent bit gives the high byte 0x81.
    frame.m_transparent = 1;
    frame.m_width = 1;
    EXPECT_EQ(StoredBytes(frame),
              ItemBytes(BaseRecord{"", 3, 10, 20, 110, 70, 0}, RGB(1, 2, 3) | (1u << 24) | 0x80000000u,
                        RGB(4, 5, 6) | (4u << 24), 2));

    CRamec read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_lineColour, RGB(1, 2, 3));
    EXPECT_EQ(read.m_bkColour, RGB(4, 5, 6));
    EXPECT_EQ(read.m_width, 30);
    EXPECT_EQ(read.m_style, 4);
    EXPECT_EQ(read.m_transparent, 0);
    EXPECT_EQ(read.m_groupMode, 2);
    EXPECT_EQ(read.m_wGroup, 3);
    EXPECT_EQ(CRect(*read.GetRect()), CRect(10, 20, 110, 70));
    // Storing what was read must give the same bytes again, which also covers fields not checked
    // one by one above.
    EXPECT_EQ(StoredBytes(read), golden);
    // Seven bits of width: the transparent bit is not part of it.
    CRamec wide;
    LoadAtVersion(wide, ItemBytes(BaseRecord{}, 0xFF000000u, 0xFFFFFFu, 0), 323);
    // The high byte 0xFF splits into 0x80 for transparent and 0x7F = 127 for the width. Loading
    // keeps 127, although the dialog holds typed widths to 30.
    EXPECT_EQ(wide.m_width, 127);
    EXPECT_EQ(wide.m_transparent, 1);
}

TEST(FrameTest, TheWidePenStaysInsideTheFrame)
{
    struct Case
    {
        CRect rect;
        WORD width;
        int divisor;
        int drawn;
        CRect outline;
    };
    // The outline is the zoomed rectangle drawn in by half the pen, rounded down. A pen of 5 gives
    // 2, so 20..30 becomes 22..28. For 10 x 4 with width 8 the narrow side makes the pen 5 and the
    // low side then makes it 2, inset 1. At zoom 2 the 200 pixels become 100 and width 6 becomes
    // 3, inset 1. A pen of 1 has inset 0.
    const Case cases[] = {
        // 10 wide, width 8: half the width, inset 2.
        {CRect(20, 10, 30, 100), 8, 1, 5, CRect(22, 12, 28, 98)},
        // Low: half the height.
        {CRect(0, 0, 100, 6), 8, 1, 3, CRect(1, 1, 99, 5)},
        // Narrow first, then low.
        {CRect(0, 0, 10, 4), 8, 1, 2, CRect(1, 1, 9, 3)},
        {CRect(0, 0, 100, 100), 8, 1, 8, CRect(4, 4, 96, 96)},
        // The width divided by the zoom, at least 1.
        {CRect(0, 0, 200, 200), 6, 2, 3, CRect(1, 1, 99, 99)},
        {CRect(0, 0, 200, 200), 1, 4, 1, CRect(0, 0, 50, 50)},
        {CRect(0, 0, 1, 1), 5, 1, 1, CRect(0, 0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.Width() << "x" << c.rect.Height() << " width " << c.width
                                        << " zoom " << c.divisor);
        CRamec frame;
        Place(frame, c.rect);
        frame.m_width = c.width;
        RECT outline{};
        EXPECT_EQ(frame.DrawnWidth(c.divisor, outline), c.drawn);
        EXPECT_EQ(CRect(outline), c.outline);
    }
    // The pixels of the 10-wide frame: its pen fills the item from edge to edge, nothing beyond.
    Picture picture;
    CRamec frame;
    Place(frame, CRect(20, 10, 30, 100));
    frame.m_width = 8;
    frame.m_lineColour = kInk;
    // The pen of 5 runs along columns 22 and 27, the right edge 28 being exclusive. It covers
    // 20..24 and 25..29, so the ten pixels of row 50 are all ink and columns 19 and 30 stay paper.
    frame.Draw(&picture.dc, nullptr, 1);
    EXPECT_EQ(picture.dc.GetPixel(19, 50), kPaper);
    EXPECT_EQ(picture.CountInRow(50, kInk, 20, 30), 10);
    EXPECT_EQ(picture.dc.GetPixel(30, 50), kPaper);
    EXPECT_EQ(picture.dc.GetPixel(25, 9), kPaper);
}

TEST(FrameTest, TheGapsOfADashedFrameTakeTheBackgroundUnlessTransparent)
{
    for (LONG transparent : {0, 1})
    {
        SCOPED_TRACE(transparent);
        Picture picture;
        CRamec frame;
        Place(frame, CRect(10, 10, 210, 60));
        frame.m_style = PS_DASH;
        frame.m_lineColour = kInk;
        frame.m_bkColour = kGap;
        frame.m_transparent = transparent;
        frame.Draw(&picture.dc, nullptr, 1);
        // Row 10 is the top line. The count stops before column 209, the last one inside the item,
        // because the right side's line runs there.
        EXPECT_GT(picture.CountInRow(10, kInk, 10, 209), 50);
        // Comparing the two conditions checks both ways in one line: more than 20 gap pixels when
        // opaque, and no more than 20 when transparent. The next line does the same with the paper
        // showing through.
        EXPECT_EQ(picture.CountInRow(10, kGap, 10, 209) > 20, transparent == 0);
        EXPECT_EQ(picture.CountInRow(10, kPaper, 10, 209) > 20, transparent != 0);
        EXPECT_GT(picture.CountInRow(59, kInk, 10, 209), 50) << "the bottom line on the last row inside";
        // The bottom edge 60 is exclusive, so the line lies on row 59 and the row below must be
        // untouched.
        EXPECT_EQ(picture.CountInRow(60, kInk), 0);
        EXPECT_EQ(picture.dc.GetPixel(100, 35), kPaper) << "a frame fills nothing";
    }
}

TEST(RectangleTest, TheStoredFormPacksTheFlagsAndTheHatch)
{
    CObdel solid;
    Place(solid, CRect(0, 0, 40, 30));
    solid.m_colour = RGB(10, 20, 30);
    solid.m_bkColour = RGB(40, 50, 60);
    solid.m_groupMode = 1;
    // A new rectangle is solid with an outline. The 0x02000000 is the outline's bit, and the high
    // byte 0xFF of the second word is the solid fill.
    EXPECT_EQ(StoredBytes(solid), ItemBytes(BaseRecord{"", 0, 0, 0, 40, 30, 0}, RGB(10, 20, 30) | 0x02000000u,
                                            RGB(40, 50, 60) | 0xFF000000u, 1));
    CObdel hatched;
    Place(hatched, CRect(0, 0, 40, 30));
    hatched.m_hatch = HS_BDIAGONAL;
    hatched.m_transparent = 1;
    hatched.m_outline = 0;
    hatched.m_rounded = 1;
    // Without an outline the bit 0x02 is gone, while transparent and rounded together make 0x05.
    // The hatch HS_BDIAGONAL is 3 in the high byte of the second word; both colours are those of a
    // new rectangle.
    const Bytes golden =
        ItemBytes(BaseRecord{"", 0, 0, 0, 40, 30, 0}, 0x05000000u, 0xFFFFFFu | (3u << 24), 0);
    EXPECT_EQ(StoredBytes(hatched), golden);
    CObdel read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_hatch, HS_BDIAGONAL);
    EXPECT_EQ(read.m_transparent, 1);
    EXPECT_EQ(read.m_outline, 0);
    EXPECT_EQ(read.m_rounded, 1);
    EXPECT_EQ(read.m_bkColour, 0xFFFFFFu);
    EXPECT_EQ(StoredBytes(read), golden);
    // A hatch of 0xFFFF is written as a solid fill, and so it stays.
    CObdel wide;
    // The file has eight bits for the hatch. Of 0xFFFF they can hold 0xFF, so it reads back as
    // kSolid and not as 0xFFFF.
    wide.m_hatch = 0xFFFF;
    CObdel again;
    LoadAtVersion(again, StoredBytes(wide), 323);
    EXPECT_EQ(again.m_hatch, CObdel::kSolid);
}

TEST(RectangleTest, FillsByTable)
{
    // A transparent solid fill combines with what is below by a bitwise and of each channel.
    // Yellow (255, 255, 0) over this (0, 128, 255) gives (0, 128, 0), and over white it gives
    // yellow itself.
    constexpr COLORREF kUnder = RGB(0, 128, 255);
    constexpr COLORREF kYellow = RGB(255, 255, 0);
    struct Case
    {
        const char* what;
        WORD hatch;
        LONG transparent;
        LONG outline;
        // Inside the rectangle: the probed pixels and what each holds.
        std::vector<std::pair<CPoint, COLORREF>> probes;
    };
    // The rectangle (20,20)-(120,80) in yellow over a stripe of kUnder on rows 40..49.
    const std::vector<Case> cases = {
        {"solid opaque hides the stripe", CObdel::kSolid, 0, 1, {{{60, 45}, kYellow}, {{60, 30}, kYellow}}},
        {"solid transparent masks: the stripe darkens, white takes the colour",
         CObdel::kSolid,
         1,
         1,
         {{{60, 45}, RGB(0, 128, 0)}, {{60, 30}, kYellow}, {{130, 45}, kUnder}}},
        {"no outline: nothing but the fill",
         CObdel::kSolid,
         0,
         0,
         {{{20, 30}, kYellow}, {{60, 20}, kYellow}}},
        {"an opaque hatch shows the background between its lines",
         HS_HORIZONTAL,
         0,
         0,
         {{{60, 24}, kYellow}, {{60, 25}, kGap}, {{60, 45}, kGap}}},
        {"a transparent hatch leaves its gaps",
         HS_HORIZONTAL,
         1,
         0,
         {{{60, 25}, kPaper}, {{60, 46}, kUnder}}},
        {"a transparent hatch with an outline",
         HS_HORIZONTAL,
         1,
         1,
         {{{20, 30}, kYellow}, {{119, 30}, kYellow}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Picture picture;
        // Painted before the rectangle and across the full width, so the probe at (130, 45) shows
        // that the stripe beyond the right edge 120 keeps its colour.
        const CRect stripe(0, 40, 240, 50);
        picture.dc.FillSolidRect(&stripe, kUnder);
        CObdel rectangle;
        Place(rectangle, CRect(20, 20, 120, 80));
        rectangle.m_colour = kYellow;
        rectangle.m_bkColour = kGap;
        rectangle.m_hatch = c.hatch;
        rectangle.m_transparent = c.transparent;
        rectangle.m_outline = c.outline;
        rectangle.Draw(&picture.dc, nullptr, 1);
        for (const auto& [at, colour] : c.probes)
            EXPECT_EQ(picture.dc.GetPixel(at.x, at.y), colour) << at.x << "," << at.y;
        // The three probes lie just outside the left, right and bottom edges; 120 and 80 are
        // exclusive and must remain paper.
        EXPECT_EQ(picture.dc.GetPixel(19, 30), kPaper);
        EXPECT_EQ(picture.dc.GetPixel(120, 30), kPaper);
        EXPECT_EQ(picture.dc.GetPixel(60, 80), kPaper);
        // The masking fill needs another drawing mode. If it stayed set on the DC, whatever is
        // drawn next would mix with the background.
        EXPECT_EQ(picture.dc.GetROP2(), R2_COPYPEN) << "the copy mode restored";
    }
}

TEST(RectangleTest, RoundedCornersAreAFifthOfEachSide)
{
    Picture picture;
    CObdel rectangle;
    // The sides are 100 and 50, so the corner ellipse is 20 x 10 with half axes 10 and 5 and, at
    // the top left, its centre at (30, 25).
    Place(rectangle, CRect(20, 20, 120, 70));
    rectangle.m_colour = kInk;
    rectangle.m_outline = 0;
    rectangle.m_rounded = 1;
    rectangle.Draw(&picture.dc, nullptr, 1);
    // A 20 x 10 corner: its very corner is empty, a point inside its quarter ellipse is filled
    // (a 40 x 20 corner would leave it empty).
    EXPECT_EQ(picture.dc.GetPixel(21, 21), kPaper);
    // Measured from the pixel's middle, (6.5 / 10)² + (2.5 / 5)² is about 0.67, inside the
    // ellipse. For (21, 21) the sum is about 1.21, outside.
    EXPECT_EQ(picture.dc.GetPixel(23, 22), kInk);
    // This point and the next are where the arc meets the top and the left edge, so the straight
    // parts begin there.
    EXPECT_EQ(picture.dc.GetPixel(30, 20), kInk);
    EXPECT_EQ(picture.dc.GetPixel(20, 25), kInk);
    // The mirror image of (21, 21) in the opposite corner, which must be just as empty.
    EXPECT_EQ(picture.dc.GetPixel(118, 68), kPaper);
    EXPECT_EQ(picture.dc.GetPixel(70, 45), kInk);
}

TEST_F(FrameRectangleDialogsTest, TheFramesDialogHoldsTheWidthAndOffersStylesOnlyWhenThin)
{
    CRamec frame;
    Place(frame, CRect(0, 0, 100, 60));
    // Answers the colour choice in place of a user; TRUE stands for a confirmed choice. Both
    // colour buttons get the same red, so both fields are expected to hold it.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(200, 0, 0);
        return TRUE;
    });
    std::vector<std::string> seen;
    CString caption;
    WithDialog(IDC_REP_LINE_WIDTH, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        // One string for each call, in the order dot style, transparent, background colour, line
        // colour: "onoffoffon" means that only the first and the last are enabled.
        const auto states = [&] {
            seen.push_back(State(dialog, IDC_REP_STYLE_DOT) + State(dialog, IDC_REP_TRANSPARENT) +
                           State(dialog, IDC_REP_BK_COLOUR) + State(dialog, IDC_REP_TEXT_COLOUR));
        };
        states();
        // A dashed line has gaps, so the transparent switch becomes available. The background
        // button stays off, as a new frame is transparent.
        Click(dialog, IDC_REP_STYLE_DASH);
        states();
        // Switches transparency off, and only now is there a background to choose: "onononon".
        Click(dialog, IDC_REP_TRANSPARENT);
        states();
        Click(dialog, IDC_REP_BK_COLOUR);
        // The width is held to 1..30. "40" becomes 30; "0", "x" and "-3" become 1; "2" stays and
        // leaves the line too thick for a style.
        for (const char* typed : {"40", "0", "x", "-3", "2"})
            seen.push_back(Edit(dialog, IDC_REP_LINE_WIDTH, typed));
        // At width 2 the style, transparent and background controls are all off, and only the line
        // colour can still be chosen.
        states();
        // A negative group is raised to 0, while the 4 that follows is accepted as it is.
        seen.push_back(Edit(dialog, IDC_REP_GROUP, "-7"));
        seen.push_back(Edit(dialog, IDC_REP_GROUP, "4"));
        Click(dialog, IDC_REP_GROUP_MODE_THIRD);
        Click(dialog, IDC_REP_TEXT_COLOUR);
        // Carries out the painting still pending, so that the screenshot shows the final state of
        // the controls.
        dialog.UpdateWindow();
        SaveScreenshot(dialog.m_hWnd, "k88-frame-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The steps given to WithDialog run inside this call. Everything compared below exists only
    // once it has returned.
    ASSERT_TRUE(frame.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Frame Properties");
    EXPECT_EQ(seen, (std::vector<std::string>{"onoffoffon", "ononoffon", "onononon", "30", "1", "1", "1", "2",
                                              "offoffoffon", "0", "4"}));
    EXPECT_EQ(frame.m_width, 2);
    // The dash chosen while the line was thin is kept, although width 2 disabled the style buttons
    // afterwards. The background colour is kept likewise.
    EXPECT_EQ(frame.m_style, 1);
    EXPECT_EQ(frame.m_transparent, 0);
    EXPECT_EQ(frame.m_bkColour, RGB(200, 0, 0));
    EXPECT_EQ(frame.m_lineColour, RGB(200, 0, 0));
    EXPECT_EQ(frame.m_wGroup, 4);
    // The third choice is stored as 2: the group modes count from 0.
    EXPECT_EQ(frame.m_groupMode, 2);

    // Installs a new hook with a fresh flag; the one from the first round has done its work and
    // would not act again.
    WithDialog(IDC_REP_LINE_WIDTH, [](CWnd& dialog) {
        Edit(dialog, IDC_REP_LINE_WIDTH, "9");
        Click(dialog, IDC_REP_STYLE_SOLID);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // After a cancel the frame must not have taken 9 or the solid style, so the dialog may not
    // write to the item before OK.
    EXPECT_FALSE(frame.EditProperties(nullptr, 0));
    EXPECT_EQ(frame.m_width, 2);
    EXPECT_EQ(frame.m_style, 1);
}

TEST_F(FrameRectangleDialogsTest, TheRectanglesDialogMapsItsButtonsToTheHatches)
{
    struct Case
    {
        int button;
        WORD hatch;
    };
    // The buttons are not in the order of the values: the backward diagonal is 3 and the forward
    // one 2. The same numbers go into the file, so a changed mapping would also change what is
    // stored.
    const Case cases[] = {{IDC_REP_HATCH_HORIZONTAL, 0}, {IDC_REP_HATCH_VERTICAL, 1},
                          {IDC_REP_HATCH_BDIAGONAL, 3},  {IDC_REP_HATCH_FDIAGONAL, 2},
                          {IDC_REP_HATCH_CROSS, 4},      {IDC_REP_HATCH_DIAGCROSS, 5},
                          {IDC_REP_FILL_SOLID, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        // A new rectangle for each button, so that no choice is left over from the button before.
        CObdel rectangle;
        WithDialog(IDC_REP_ROUNDED, [&](CWnd& dialog) {
            Click(dialog, c.button);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(rectangle.EditProperties(nullptr, 0));
        EXPECT_EQ(rectangle.m_hatch, c.hatch);
    }

    CObdel rectangle;
    Place(rectangle, CRect(0, 0, 100, 60));
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(0, 120, 0);
        return TRUE;
    });
    std::vector<std::string> seen;
    CString caption;
    WithDialog(IDC_REP_ROUNDED, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        // A solid fill has no gaps, so there is no background colour to choose. An opaque hatch
        // enables the button and a transparent one disables it again.
        seen.push_back(State(dialog, IDC_REP_BK_COLOUR)); // solid
        Click(dialog, IDC_REP_HATCH_CROSS);
        seen.push_back(State(dialog, IDC_REP_BK_COLOUR)); // opaque hatch
        Click(dialog, IDC_REP_BK_COLOUR);
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(State(dialog, IDC_REP_BK_COLOUR)); // transparent hatch
        // The second click takes transparency back, so m_transparent ends at 0 and the colour
        // chosen before it counts.
        Click(dialog, IDC_REP_TRANSPARENT);
        // A new rectangle has its outline and square corners, so one click on each leaves the
        // outline 0 and the rounding 1.
        Click(dialog, IDC_REP_OUTLINE_FLAG);
        Click(dialog, IDC_REP_ROUNDED);
        seen.push_back(Edit(dialog, IDC_REP_GROUP, "-2"));
        Click(dialog, IDC_REP_GROUP_MODE_EVERY);
        dialog.UpdateWindow();
        SaveScreenshot(dialog.m_hWnd, "k88-rectangle-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(rectangle.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Rectangle Properties");
    EXPECT_EQ(seen, (std::vector<std::string>{"off", "on", "off", "0"}));
    EXPECT_EQ(rectangle.m_hatch, HS_CROSS);
    EXPECT_EQ(rectangle.m_bkColour, RGB(0, 120, 0));
    EXPECT_EQ(rectangle.m_transparent, 0);
    EXPECT_EQ(rectangle.m_outline, 0);
    EXPECT_EQ(rectangle.m_rounded, 1);
    EXPECT_EQ(rectangle.m_groupMode, 1);

    WithDialog(IDC_REP_ROUNDED, [](CWnd& dialog) {
        Click(dialog, IDC_REP_FILL_SOLID);
        Click(dialog, IDC_REP_ROUNDED);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // Both clicks before the cancel would have changed the item, to a solid fill and to square
    // corners. The cross hatch and the rounding show that neither was taken over.
    EXPECT_FALSE(rectangle.EditProperties(nullptr, 0));
    EXPECT_EQ(rectangle.m_hatch, HS_CROSS);
    EXPECT_EQ(rectangle.m_rounded, 1);
}
