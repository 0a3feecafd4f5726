// The scales: their marks from counts, alignment and rectangle, the stored form with its count
// bytes, drawing with and without background and frame, and their property dialog.
#include "korvo/objects/MarkScale.h"
#include "korvo/objects/detail/MarkScaleDlg.h"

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
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// A mark as "x,y-x,y".
std::string Mark(const CMarkScale& scale, int i)
{
    // The index must be below GetMarkCount, which Marks keeps to. Index 0 is the mark at the left
    // end, or at the bottom end of a vertical scale.
    const POINT a = scale.GetMarkStart(i);
    const POINT b = scale.GetMarkEnd(i);
    return std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
           std::to_string(b.y);
}

// Comparing the whole list checks the number and the order of the marks as well as their places,
// and a failure prints readable coordinates.
std::vector<std::string> Marks(const CMarkScale& scale)
{
    std::vector<std::string> out;
    for (int i = 0; i < scale.GetMarkCount(); ++i)
        out.push_back(Mark(scale, i));
    return out;
}
} // namespace

TEST(MarkScaleTest, TheDefaultScalesAndTheirClasses)
{
    CMarkScaleH horizontal;
    CMarkScaleV vertical;
    EXPECT_EQ(horizontal.GetTypeId(), 2012);
    EXPECT_EQ(vertical.GetTypeId(), 2013);
    EXPECT_STREQ(horizontal.GetRuntimeClass()->m_lpszClassName, "CMarkScaleH");
    EXPECT_STREQ(vertical.GetRuntimeClass()->m_lpszClassName, "CMarkScaleV");
    EXPECT_EQ(CRect(horizontal.m_rect), CRect(0, 0, 100, 10));
    EXPECT_EQ(CRect(vertical.m_rect), CRect(0, 0, 10, 100));
    // 0x0B sets both alignment bits, 1 and 2, which together mean centred, and the frame bit 8.
    // The bit for no background, 4, is clear.
    EXPECT_EQ(horizontal.m_nFlags, 0x0B);
    EXPECT_EQ(horizontal.m_nMajor, 5);
    EXPECT_EQ(horizontal.m_nMinor, 4);
    EXPECT_EQ(horizontal.m_crLine, 0u);
    EXPECT_EQ(horizontal.m_crBackground, 0xFFFFFFu);
    EXPECT_FALSE(horizontal.IsDynamic());
    EXPECT_TRUE(horizontal.NeedsRecalcMetrics());
    EXPECT_TRUE(vertical.NeedsRecalcMetrics());
}

TEST(MarkScaleTest, MarksByCountsAlignmentAndRectangle)
{
    struct Case
    {
        const char* name;
        bool vertical;
        RECT rect;
        LONG major;
        LONG minor;
        BYTE flags;
        std::vector<std::string> marks; // all of them, or the first ones when `count` is set
        // -1 means that the list must match in full, its length included.
        int count = -1;
    };
    // A row has major * (minor + 1) + 1 marks, so 5 and 4 give 26, spaced 100 / 25 = 4 pixels. A
    // minor mark takes six tenths of the depth: for a depth of 10 from 5 it runs 5 to 11 at the
    // top, 9 to 15 at the bottom and 7 to 13 centred. In "vertical right" the spacing is 12.5, so
    // 77.5 and 52.5 round up to 78 and 53. The formula gives 1 for "major 0", -3 for "negative
    // minor" and more than 32 bits hold for "too many"; each must end with no marks.
    const Case cases[] = {
        // The default: 26 marks, the majors across, the minors every 4 pixels from 2 to 8.
        {"default",
         false,
         {0, 0, 100, 10},
         5,
         4,
         0x0B,
         {"0,0-0,10", "4,2-4,8", "8,2-8,8", "12,2-12,8", "16,2-16,8", "20,0-20,10", "24,2-24,8"},
         26},
        {"minor 0",
         false,
         {0, 0, 100, 10},
         5,
         0,
         0x0B,
         {"0,0-0,10", "20,0-20,10", "40,0-40,10", "60,0-60,10", "80,0-80,10", "100,0-100,10"}},
        {"from the top",
         false,
         {10, 5, 110, 15},
         2,
         1,
         0x09,
         {"10,5-10,15", "35,5-35,11", "60,5-60,15", "85,5-85,11", "110,5-110,15"}},
        {"to the bottom",
         false,
         {10, 5, 110, 15},
         2,
         1,
         0x0A,
         {"10,5-10,15", "35,9-35,15", "60,5-60,15", "85,9-85,15", "110,5-110,15"}},
        {"both bits centred",
         false,
         {10, 5, 110, 15},
         2,
         1,
         0x0B,
         {"10,5-10,15", "35,7-35,13", "60,5-60,15", "85,7-85,13", "110,5-110,15"}},
        // Thirds of 100 pixels: 33.33 and 66.67 round half away from zero.
        {"thirds",
         false,
         {0, 0, 100, 20},
         3,
         0,
         0x00,
         {"0,0-0,20", "33,0-33,20", "67,0-67,20", "100,0-100,20"}},
        // Vertical: mark 0 on the bottom edge, the offsets from the left.
        {"vertical",
         true,
         {0, 0, 10, 100},
         2,
         1,
         0x01,
         {"0,100-10,100", "0,75-6,75", "0,50-10,50", "0,25-6,25", "0,0-10,0"}},
        {"vertical right",
         true,
         {20, 40, 40, 90},
         2,
         1,
         0x02,
         {"20,90-40,90", "28,78-40,78", "20,65-40,65", "28,53-40,53", "20,40-40,40"}},
        {"vertical default", true, {0, 0, 10, 100}, 5, 4, 0x0B, {"0,100-10,100", "2,96-8,96"}, 26},
        // No marks for a major count of 0 (or anything that makes no row of marks).
        {"major 0", false, {0, 0, 100, 10}, 0, 4, 0x0B, {}},
        {"negative minor", false, {0, 0, 100, 10}, 2, -3, 0x0B, {}},
        {"too many", false, {0, 0, 100, 10}, 100000, 100000, 0x0B, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMarkScale> scale;
        if (c.vertical)
            scale = std::make_unique<CMarkScaleV>();
        else
            scale = std::make_unique<CMarkScaleH>();
        scale->SetRect(c.rect);
        scale->m_nMajor = c.major;
        scale->m_nMinor = c.minor;
        scale->m_nFlags = c.flags;
        // The marks are computed from the rectangle, counts and flags, so this has to follow all
        // four settings above.
        scale->RecalcMetrics();
        std::vector<std::string> marks = Marks(*scale);
        if (c.count >= 0)
        {
            EXPECT_EQ(static_cast<int>(marks.size()), c.count);
            // Cuts the row to the marks listed. The smaller size is used because a longer one
            // would fill the row up with empty strings.
            marks.resize(std::min(marks.size(), c.marks.size()));
        }
        EXPECT_EQ(marks, c.marks);
    }
    // The units follow the rectangle; a second recalculation starts afresh.
    CMarkScaleH scale;
    scale.SetRect(RECT{0, 0, 200, 30});
    scale.RecalcMetrics();
    // If the second call added to the first one's marks, the count below would be 52 instead of
    // 26.
    scale.RecalcMetrics();
    // The unit along is a hundredth of the length, 200 / 100, and the unit across a tenth of the
    // depth, 30 / 10.
    EXPECT_FLOAT_EQ(scale.m_fUnitAlong, 2.0f);
    EXPECT_FLOAT_EQ(scale.m_fUnitAcross, 3.0f);
    EXPECT_EQ(scale.GetMarkCount(), 26);
    // The last mark is a major one, since 25 is a multiple of minor + 1 = 5. It lies on the far
    // edge and spans the full depth.
    EXPECT_EQ(Mark(scale, 25), "200,0-200,30");
}

TEST(MarkScaleTest, CopiesCarryTheMarks)
{
    CMarkScaleV scale;
    scale.m_nMajor = 3;
    scale.m_nMinor = 1;
    scale.m_crLine = RGB(1, 2, 3);
    scale.RecalcMetrics();
    std::unique_ptr<CKisRect> clone(scale.Clone());
    auto* copy = dynamic_cast<CMarkScaleV*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The copy is not recalculated here, so the marks must have come over with the other fields.
    EXPECT_EQ(Marks(*copy), Marks(scale));
    EXPECT_EQ(copy->m_crLine, RGB(1, 2, 3));
    CMarkScaleV other;
    // The target first gets its own 26 default marks, which the copy has to replace with the
    // source's 3 * 2 + 1 = 7, not extend.
    other.RecalcMetrics();
    other.CopyFrom(&scale);
    EXPECT_EQ(Marks(other), Marks(scale));
    EXPECT_EQ(other.m_nMajor, 3);
    EXPECT_EQ(other.m_nValidity, CKisRect::VALID_SETTLED);
}

TEST(MarkScaleTest, StoredFormWithTheCountsInTheColourBytes)
{
    CMarkScaleH scale;
    scale.m_crLine = RGB(0x10, 0x20, 0x30);
    scale.m_crBackground = RGB(0x40, 0x50, 0x60);
    scale.m_nMajor = 200;
    scale.m_nMinor = 2;
    scale.m_nFlags = 0x06;
    ArchiveBytes golden;
    // The base part comes first: the design as top, left, bottom, right in 16 bits, the screen
    // rectangle in 32 bits and the layout byte.
    golden.U16(0).U16(0).U16(10).U16(100).I32(0).I32(0).I32(100).I32(10).U8(3);
    // RGB keeps red in the low byte, so the line colour is 0x302010. The major count 200 is 0xC8
    // in the unused high byte above it, and the minor count 2 sits above the background colour
    // 0x605040.
    golden.U32(0xC8302010).U32(0x02605040).U8(0x06);
    EXPECT_EQ(StoredBytes(scale), golden.Get());

    // Read back: colours masked, counts from the high bytes, the full range of a byte.
    ArchiveBytes stored;
    // The line field carries the count 0xFF over the colour 0x123456, and the background field the
    // count 0 over 0xABCDEF.
    DefaultBase(stored).U32(0xFF123456).U32(0x00ABCDEF).U8(0x0A);
    CMarkScaleV read;
    LoadBytes(read, stored.Get());
    EXPECT_EQ(read.m_crLine, 0x123456u);
    // The high byte is read as unsigned: with a sign it would come back as -1 and the scale would
    // have no marks.
    EXPECT_EQ(read.m_nMajor, 255);
    EXPECT_EQ(read.m_crBackground, 0xABCDEFu);
    EXPECT_EQ(read.m_nMinor, 0);
    EXPECT_EQ(read.m_nFlags, 0x0A);
    read.RecalcMetrics();
    // 255 * (0 + 1) + 1 marks: the largest stored major count still makes a complete row.
    EXPECT_EQ(read.GetMarkCount(), 256);
    // A count set beyond a byte keeps its low byte.
    CMarkScaleH wide;
    // 0x1FF loses its ninth bit and is stored as 0xFF. It must not spill into the colour or the
    // next field. The minor count 4 and the colours are the defaults.
    wide.m_nMajor = 0x1FF;
    ArchiveBytes cut;
    cut.U16(0).U16(0).U16(10).U16(100).I32(0).I32(0).I32(100).I32(10).U8(3);
    cut.U32(0xFF000000).U32(0x04FFFFFF).U8(0x0B);
    EXPECT_EQ(StoredBytes(wide), cut.Get());
    // A record cut short is an archive error.
    ArchiveBytes shortRecord;
    // The record stops halfway through the 32-bit background field, with the flags still to come.
    DefaultBase(shortRecord).U32(0x05000000).U16(0);
    CMarkScaleH broken;
    EXPECT_THROW(LoadBytes(broken, shortRecord.Get()), CArchiveException);
}

TEST(MarkScaleTest, DrawsBackgroundMarksAndFrame)
{
    ObjectApplication application;
    // The green ground shows which pixels were never painted; it differs from the line colour and
    // from the white background.
    Canvas canvas(140, 140, RGB(0, 255, 0));
    // Drawing is moved by this origin, so each canvas coordinate below is the scale's own plus 10
    // in both directions.
    const POINT origin{10, 10};
    auto draw = [&](CMarkScale& scale, RECT rect, BYTE flags) {
        scale.SetRect(rect);
        scale.m_nFlags = flags;
        scale.m_crBackground = RGB(255, 255, 255);
        // Draw uses the marks already computed, so they are recalculated after the rectangle and
        // flags are set.
        scale.RecalcMetrics();
        scale.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    };
    CMarkScaleH framed;
    draw(framed, RECT{0, 0, 100, 10}, 0x0B);
    CMarkScaleH transparent;
    draw(transparent, RECT{0, 20, 100, 30}, 0x05);
    CMarkScaleV vertical;
    draw(vertical, RECT{110, 0, 120, 100}, 0x0A);
    SavePicture(canvas.bitmap, "mark_scales.png");
    // Framed: the frame on every edge, the minor marks from 2 to 8 (end pixel left out).
    EXPECT_EQ(canvas.Row(10, 10, 20), "###########");
    // Canvas column 14 is the first minor mark, at x 4. The frame gives the first and last pixel,
    // the mark rows 2 to 7, and white background shows between them.
    EXPECT_EQ(canvas.Column(14, 10, 19), "#.######.#");
    // Column 30 is the major mark at x 20, which crosses the whole depth.
    EXPECT_EQ(canvas.Column(30, 10, 19), "##########");
    // The right edge of the rectangle is exclusive, so the frame's last column is 99, or 109 on
    // the canvas.
    EXPECT_EQ(canvas.Column(109, 10, 19), "##########");
    // Transparent from the top: no background, no frame, minor marks 0 to 6 hang.
    EXPECT_EQ(canvas.Column(14, 30, 40), "######ggggg");
    // Column 15 lies between two marks and stays green all the way down, which proves that neither
    // background nor frame was painted.
    EXPECT_EQ(canvas.Column(15, 30, 40), "ggggggggggg");
    EXPECT_EQ(canvas.Column(10, 30, 40), "##########g");
    // Vertical to the right: mark 0 on the bottom edge, its end pixel left out.
    EXPECT_EQ(canvas.Row(110, 120, 130), "##########g");
    // The first minor mark is 4 pixels above the bottom edge, at y 96. Aligned to the right it
    // covers x 4 to 9 and so runs into the right frame line, while the left one stands alone.
    EXPECT_EQ(canvas.Row(106, 120, 130), "#...######g");
    // One row further up there is no mark, only the two frame lines with the background between
    // them.
    EXPECT_EQ(canvas.Row(105, 120, 130), "#........#g");
}

namespace
{
class MarkScaleDialogTest : public ColourPickingDialogTest
{};
} // namespace

TEST_F(MarkScaleDialogTest, CountsAlignmentFlagsAndColours)
{
    struct Box
    {
        bool vertical;
        int first;
        int second;
        const char* picture;
    };
    for (const Box box : {Box{false, IDC_ALIGN_TOP, IDC_ALIGN_BOTTOM, "mark_scale_h_dialog.png"},
                          Box{true, IDC_ALIGN_LEFT, IDC_ALIGN_RIGHT, "mark_scale_v_dialog.png"}})
    {
        SCOPED_TRACE(box.picture);
        CMarkScaleH horizontal;
        CMarkScaleV vertical;
        // The cast to the base gives both branches one type, so the reference binds to the chosen
        // scale itself.
        CMarkScale& scale = box.vertical ? static_cast<CMarkScale&>(vertical) : horizontal;
        std::unique_ptr<CMarkScaleDlg> dialog;
        if (box.vertical)
            dialog = std::make_unique<CMarkScaleVDlg>(vertical, 2, nullptr);
        else
            dialog = std::make_unique<CMarkScaleHDlg>(horizontal, 2, nullptr);
        DialogSteps steps(dialog.get());
        // The step is only queued here. It runs while DoModal below has the dialog open, and
        // everything it captures by reference is still alive then.
        steps.Add([&] {
            CMarkScaleDlg& d = *dialog;
            // The settings are checked on the dialog's own scale, as the caller's must stay
            // unchanged until the end.
            CMarkScale& copy = *d.GetScale();
            SaveScreenshot(d.m_hWnd, box.picture);
            // The layout flags are not available when the dialog is opened with mode 2.
            EXPECT_FALSE(IsItemEnabled(d, IDC_LAYOUT_FLAGS));
            EXPECT_EQ(ItemText(d, IDC_MAJOR_COUNT), "5");
            EXPECT_EQ(ItemText(d, IDC_MINOR_COUNT), "4");
            EXPECT_TRUE(IsItemChecked(d, IDC_FRAME));
            EXPECT_FALSE(IsItemChecked(d, IDC_NO_BACKGROUND));
            // The default 0x0B aligns by bits 0 and 1 both set: centred, neither box ticked.
            EXPECT_FALSE(IsItemChecked(d, box.first));
            EXPECT_FALSE(IsItemChecked(d, box.second));
            struct Step
            {
                int click;
                BYTE alignment;
                bool first;
                bool second;
            };
            // The steps build on each other. From the centred start, a click on the first box
            // gives 1. A click on the second then makes both ticked, which is stored as 0 and
            // clears both boxes, so the next click on the second gives 2.
            const Step alignment[] = {{box.first, 1, true, false},
                                      {box.second, 0, false, false}, // both ticked: centred, shown as neither
                                      {box.second, 2, false, true},
                                      {box.second, 0, false, false},
                                      {box.first, 1, true, false},
                                      {box.first, 0, false, false}};
            for (const Step& s : alignment)
            {
                Click(d, s.click);
                EXPECT_EQ(copy.m_nFlags & CMarkScale::kAlignMask, s.alignment);
                EXPECT_EQ(IsItemChecked(d, box.first), s.first);
                EXPECT_EQ(IsItemChecked(d, box.second), s.second);
            }
            // Counts: each within a byte, their product within 500; a refused entry shows the
            // count it keeps.
            struct Entry
            {
                int id;
                const char* text;
                LONG major;
                LONG minor;
            };
            // The order matters, as each entry is judged against the count the other field holds
            // by then. 250 * 2 = 500 passes and 251 * 2 = 502 does not, but with a minor count of
            // 0 the major count may reach 255. A major count of 1 is refused, and so are a
            // negative number and text. At the end 10 * 50 = 500 passes and 10 * 51 = 510 does
            // not.
            const Entry entries[] = {
                {IDC_MINOR_COUNT, "2", 5, 2},     {IDC_MAJOR_COUNT, "300", 5, 2},
                {IDC_MAJOR_COUNT, "250", 250, 2}, {IDC_MAJOR_COUNT, "251", 250, 2},
                {IDC_MINOR_COUNT, "0", 250, 0},   {IDC_MAJOR_COUNT, "255", 255, 0},
                {IDC_MAJOR_COUNT, "256", 255, 0}, {IDC_MINOR_COUNT, "1", 255, 1},
                {IDC_MAJOR_COUNT, "1", 255, 1},   {IDC_MAJOR_COUNT, "-4", 255, 1},
                {IDC_MINOR_COUNT, "x", 255, 1},   {IDC_MAJOR_COUNT, "10", 10, 1},
                {IDC_MINOR_COUNT, "50", 10, 50},  {IDC_MINOR_COUNT, "51", 10, 50},
                {IDC_MINOR_COUNT, "256", 10, 50},
            };
            for (const Entry& e : entries)
            {
                SCOPED_TRACE(e.text);
                // A count is taken when its field loses the focus, so typing alone would not be
                // enough.
                TypeAndLeave(d, e.id, e.text);
                EXPECT_EQ(copy.m_nMajor, e.major);
                EXPECT_EQ(copy.m_nMinor, e.minor);
                EXPECT_EQ(ItemText(d, IDC_MAJOR_COUNT), std::to_string(e.major).c_str());
                EXPECT_EQ(ItemText(d, IDC_MINOR_COUNT), std::to_string(e.minor).c_str());
            }
            Click(d, IDC_NO_BACKGROUND);
            EXPECT_EQ(copy.m_nFlags & CMarkScale::kTransparent, CMarkScale::kTransparent);
            EXPECT_FALSE(IsItemEnabled(d, IDC_BACKGROUND_COLOR));
            // The second click turns the background on again. This has to come before the colour
            // is picked further down, because its button is disabled without a background.
            Click(d, IDC_NO_BACKGROUND);
            EXPECT_TRUE(IsItemEnabled(d, IDC_BACKGROUND_COLOR));
            // The frame is on by default, so one click clears its bit.
            Click(d, IDC_FRAME);
            EXPECT_EQ(copy.m_nFlags & CMarkScale::kFrame, 0);
            Click(d, IDC_BACKGROUND_COLOR);
            EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
            Click(d, IDC_MARK_COLOR);
            EXPECT_EQ(copy.m_crLine, RGB(10, 20, 30));
            Click(d, IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), 1);
        // Guards against a dialog that closed without running the step, in which case none of the
        // checks inside it would have counted.
        EXPECT_TRUE(steps.Done());
        // The dialog worked on a copy; OK is taken by EditProperties, not by the dialog.
        EXPECT_EQ(scale.m_nMajor, 5);
    }
}

TEST_F(MarkScaleDialogTest, OkTakesTheWorkingCopyAndThePreviewShowsTheMarks)
{
    CMarkScaleH scale;
    DialogSteps steps;
    // EditProperties does not return until its dialog is closed, so the step has to be queued
    // before the call.
    steps.Add([&] {
        // The dialog is created inside EditProperties and no pointer to it comes out, so it is
        // looked up as the active window.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
        // Without minor marks the majors stand a fifth of the width apart, which leaves a wide gap
        // for the pixel test.
        TypeAndLeave(*dialog, IDC_MINOR_COUNT, "0");
        CClientDC pane(dialog->GetDlgItem(IDC_PREVIEW));
        RECT r;
        dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&r);
        // The scale fills the pane: its frame on the left edge, the middle of the pane white
        // between two major marks.
        EXPECT_EQ(pane.GetPixel(0, r.bottom / 2), RGB(0, 0, 0));
        // A tenth of the width is midway between the major marks at 0 and at a fifth, so only
        // background can be there.
        EXPECT_EQ(pane.GetPixel(r.right / 10, r.bottom / 2), RGB(255, 255, 255));
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(scale.EditProperties(nullptr, 0), 1);
    EXPECT_TRUE(steps.Done());
    // The count typed into the dialog has reached the caller's scale, which happens here through
    // EditProperties taking the copy after OK.
    EXPECT_EQ(scale.m_nMinor, 0);
}
