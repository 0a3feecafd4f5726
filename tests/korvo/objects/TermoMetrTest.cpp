// The thermometer: its drawing points, the column's height by range and value, the column by
// step, bands and gradient, the outline of an unknown mode, the stored form with its older
// layouts, refresh from the variable and the property dialog with its colour table.
#include "korvo/objects/TermoMetr.h"
#include "korvo/objects/detail/TermoMetrDlg.h"

#include "korvo/util/FileVersions.h"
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

#include <bit>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

using namespace korvo::test;

namespace
{
// NaN compares unequal to everything, itself included, so it shows whether the column and Refresh
// handle a value that is no number.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr COLORREF kGrey = RGB(192, 192, 192);

class TermoMetrTest : public ProjectFileVersionTest
{};

// The table holds its range as raw DWORDs, so the floats go in by bit pattern. A plain conversion
// would store the integer 100, which read back as a float is almost zero.
void SetRange(CTermoMetr& thermometer, float low, float high)
{
    thermometer.m_table.m_rangeLow = std::bit_cast<DWORD>(low);
    thermometer.m_table.m_rangeHigh = std::bit_cast<DWORD>(high);
}

// Limits 30 and 60, colours blue, green, red, in band mode.
void Bands(CTermoMetr& thermometer)
{
    thermometer.m_table.m_limits.RemoveAll();
    // Two limits cut the range into three bands, so three colours follow: blue up to 30, green up
    // to 60, red above. The table needs one colour more than it has limits; the damaged record in
    // the stored form test breaks exactly this.
    thermometer.m_table.m_limits.AddFloat(30);
    thermometer.m_table.m_limits.AddFloat(60);
    thermometer.m_table.m_colors.RemoveAll();
    thermometer.m_table.m_colors.Add(RGB(0, 0, 255));
    thermometer.m_table.m_colors.Add(RGB(0, 255, 0));
    thermometer.m_table.m_colors.Add(RGB(255, 0, 0));
    thermometer.m_table.m_nMode = CMezek::kModeBands;
}
} // namespace

TEST_F(TermoMetrTest, DefaultsAndTheDrawingPoints)
{
    CTermoMetr thermometer;
    EXPECT_EQ(thermometer.GetTypeId(), 2014);
    EXPECT_STREQ(thermometer.GetRuntimeClass()->m_lpszClassName, "CTermoMetr");
    EXPECT_EQ(CRect(thermometer.m_rect), CRect(0, 0, 16, 160));
    EXPECT_EQ(thermometer.m_nFlags, 2);
    EXPECT_EQ(thermometer.GetMax(), 100.0f);
    EXPECT_EQ(thermometer.GetMin(), 0.0f);
    // GetMax returns a float, but the field behind it keeps the float's bit pattern.
    EXPECT_EQ(thermometer.m_table.m_rangeHigh, std::bit_cast<DWORD>(100.0f));
    EXPECT_TRUE(thermometer.IsDynamic());
    EXPECT_TRUE(thermometer.NeedsRecalcMetrics());
    EXPECT_EQ(thermometer.GetVarCount(), 1);

    struct Case
    {
        RECT rect;
        // tube left, right, cap top, bottom, middle, tube bottom, bulb left, right, top,
        // bottom, neck top, bottom, neck bottom left, right
        std::vector<LONG> points;
    };
    // The points scale from a 16 x 160 drawing: the second rectangle is 32 x 320, so each unit is
    // 2, and the tube's bottom is 20 + 140 x 2 = 300. In the third, the neck's lower left is 1 x
    // 1.5, expected as 2, and the lower right is 24 - 2 = 22, the mirror of the left and not 22.5
    // rounded up.
    const Case cases[] = {
        {{0, 0, 16, 160}, {4, 12, 0, 8, 4, 140, 0, 16, 144, 160, 140, 148, 1, 15}},
        {{10, 20, 42, 340}, {18, 34, 20, 36, 28, 300, 10, 42, 308, 340, 300, 316, 12, 40}},
        // 24 x 200: units of 1.5 and 1.25, rounded half away from zero.
        {{0, 0, 24, 200}, {6, 18, 0, 10, 5, 175, 0, 24, 180, 200, 175, 185, 2, 22}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.right);
        thermometer.SetRect(c.rect);
        // One thermometer serves all the cases, so the points must be worked out again after each
        // SetRect; points left over from the previous rectangle would fail the comparison.
        thermometer.RecalcMetrics();
        const CTermoMetr::Points& p = thermometer.m_points;
        const std::vector<LONG> points = {p.tubeLeft,       p.tubeRight,      p.capTop,   p.capBottom,
                                          p.capMiddle,      p.tubeBottom,     p.bulbLeft, p.bulbRight,
                                          p.bulbTop,        p.bulbBottom,     p.neckTop,  p.neckBottom,
                                          p.neckBottomLeft, p.neckBottomRight};
        EXPECT_EQ(points, c.points);
    }
}

TEST_F(TermoMetrTest, TheColumnsTopByRangeAndValue)
{
    struct Case
    {
        const char* name;
        float low;
        float high;
        double value;
        LONG top;
    };
    // The column spans 140 - 4 = 136 pixels in the default rectangle. Value 30 of 0 to 100 fills
    // 40.8 of them, so its top is 140 - 40.8 = 99.2, rounded to 99; value 20 gives 112.8, rounded
    // to 113. A result of 140 is the tube's bottom and means an empty column.
    const Case cases[] = {
        {"value 50", 0, 100, 50, 72},
        {"minimum", 0, 100, 0, 140},
        {"maximum at the cap's middle", 0, 100, 100, 4},
        {"limit 30", 0, 100, 30, 99},
        {"limit 60", 0, 100, 60, 58},
        {"value 80", 0, 100, 80, 31},
        {"value 20", 0, 100, 20, 113},
        {"negative range", -50, -10, -30, 72},
        // Equal ends: one value per unit.
        {"equal ends", 20, 20, 21, 139},
        // No number: no column.
        {"value no number", 0, 100, kNaN, 140},
        {"range no number", kNaN, 100, 50, 140},
        {"infinite range", 0, std::numeric_limits<float>::infinity(), 50, 140},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTermoMetr thermometer;
        SetRange(thermometer, c.low, c.high);
        // The range is set before the metrics are worked out, and ColumnTop is asked last, so the
        // scale belongs to this case's range.
        thermometer.RecalcMetrics();
        EXPECT_EQ(thermometer.ColumnTop(c.value), c.top);
    }
    CTermoMetr equal;
    SetRange(equal, 5, 5);
    equal.RecalcMetrics();
    // With equal ends the difference is zero and cannot serve as a scale, so it falls back to 1.
    // That is why value 21 on a range of 20 to 20 stands one pixel above the bottom, at 139.
    EXPECT_EQ(equal.m_fValuePerUnit, 1.0f);
}

TEST_F(TermoMetrTest, ColumnsByStepBandsGradientAndUnknownMode)
{
    ObjectApplication application;
    Canvas canvas(200, 180, kGrey);
    struct Column
    {
        const char* name;
        int x; // of the origin
        BYTE mode;
        float value;
    };
    // The origins lie 30 pixels apart and the drawing is 16 wide, so no thermometer touches its
    // neighbour. The last value, -5, is below the range's low end of 0 and must look like the
    // minimum itself.
    const Column columns[] = {{"step 50", 10, CMezek::kModeStep, 50},
                              {"bands 80", 40, CMezek::kModeBands, 80},
                              {"bands 20", 70, CMezek::kModeBands, 20},
                              {"gradient 100", 100, CMezek::kModeGradient, 100},
                              {"mode 3", 130, 3, 50},
                              {"minimum", 160, CMezek::kModeStep, -5}};
    for (const Column& c : columns)
    {
        CTermoMetr thermometer;
        // Assigned, not added, so the frame that a new thermometer has by default goes too. The
        // grey canvas then shows wherever the thermometer draws nothing.
        thermometer.m_nFlags = CTermoMetr::kTransparent;
        if (c.mode == CMezek::kModeBands)
        {
            Bands(thermometer);
        }
        else
        {
            // No limits are set here. The step column at 50 takes the first colour, red, while the
            // gradient at its maximum has to arrive at the second, blue.
            thermometer.m_table.m_colors.RemoveAll();
            thermometer.m_table.m_colors.Add(RGB(255, 0, 0));
            thermometer.m_table.m_colors.Add(RGB(0, 0, 255));
            thermometer.m_table.m_nMode = c.mode;
        }
        thermometer.m_fValue = c.value;
        thermometer.RecalcMetrics();
        // Every thermometer starts at canvas row 10, so row y of the drawing is row 10 + y of the
        // canvas; the checks below add this offset.
        const POINT origin{c.x, 10};
        thermometer.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    }
    SavePicture(canvas.bitmap, "thermometers.png");
    // One character per pixel of the column's middle (x 9 of the drawing) from y 0 to 159,
    // cut into the parts that matter.
    auto column = [&](int x0, int from, int to) { return canvas.Column(x0 + 9, 10 + from, 10 + to); };
    // The column for value 50 fills rows 72 to 139, both included, and 140 - 72 = 68.
    const std::string red(68, 'r');
    // Step: red from 140 up to 72; grey above; the bulb red.
    EXPECT_EQ(column(10, 70, 72), "??r");
    EXPECT_EQ(column(10, 72, 139), red);
    EXPECT_EQ(column(10, 150, 155), "rrrrrr");
    // Bands 80: blue to 99, green to 58, red to 31; the bulb in the first band's colour.
    EXPECT_EQ(column(40, 99, 99) + column(40, 98, 98), "bg");
    // A limit's own row still has the colour of the band below it: row 99 is blue and row 98 the
    // first green one, and likewise 58 is green and 57 red.
    EXPECT_EQ(column(40, 139, 139) + column(40, 100, 100), "bb");
    EXPECT_EQ(column(40, 58, 58) + column(40, 57, 57), "gr");
    // Value 80 reaches 140 - 108.8 = 31.2, so row 31 is the last red one and row 30 shows the
    // canvas again.
    EXPECT_EQ(column(40, 31, 31) + column(40, 30, 30), "r?");
    EXPECT_EQ(column(40, 152, 152), "b");
    // Bands 20: only blue, up to 113.
    EXPECT_EQ(column(70, 113, 113) + column(70, 112, 112), "b?");
    EXPECT_EQ(column(70, 152, 152), "b");
    // Gradient at the maximum: the second colour up to the cap's middle.
    EXPECT_EQ(column(100, 5, 5) + column(100, 139, 139) + column(100, 152, 152), "bbb");
    // Unknown mode: the outline alone; neither column nor bulb.
    EXPECT_EQ(column(130, 100, 100) + column(130, 152, 152), "??");
    // The tube's left side is at x 4 of the drawing, so a black pixel here proves that the outline
    // was drawn even though the fill was left out.
    EXPECT_EQ(canvas.At(130 + 4, 10 + 100), RGB(0, 0, 0));
    // At the minimum: no column, the bulb and neck still coloured.
    EXPECT_EQ(column(160, 120, 120) + column(160, 139, 139), "??");
    EXPECT_EQ(column(160, 152, 152) + column(160, 145, 145), "rr");
    // The outline: sides black, the highlight white two pixels inside the left side.
    EXPECT_EQ(canvas.At(10 + 4, 10 + 100), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(10 + 12, 10 + 100), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(10 + 6, 10 + 100), RGB(255, 255, 255));
}

TEST_F(TermoMetrTest, FramedBackgroundAndInvalidOverlay)
{
    ObjectApplication application;
    Canvas canvas(80, 180, kGrey);
    CTermoMetr valid;
    // Twice the default width at the default height, so horizontal units are 2 pixels and vertical
    // units 1.
    valid.SetRect(RECT{0, 0, 32, 160});
    valid.m_crBackground = RGB(0, 255, 0);
    valid.m_fValue = 50;
    valid.RecalcMetrics();
    const POINT origin{5, 10};
    valid.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    CTermoMetr invalid;
    invalid.CopyFrom(&valid);
    // The rectangle is set after the copy, so nothing that CopyFrom brings over can replace it,
    // and the metrics are then worked out for the new place.
    invalid.SetRect(RECT{40, 0, 72, 160});
    invalid.RecalcMetrics();
    // The validity is the one drawing state in which the two thermometers differ apart from their
    // place, so the extra pixels counted below come from it.
    invalid.m_nValidity = 0;
    invalid.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    SavePicture(canvas.bitmap, "thermometer_invalid.png");
    EXPECT_EQ(canvas.At(5, 10), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(7, 12), RGB(0, 255, 0));
    int covered = 0;
    for (int y = 12; y < 168; ++y)
        covered += canvas.At(47, y) != RGB(0, 255, 0) ? 1 : 0;
    // Canvas x 47 is x 2 of the drawing, left of the tube at x 8. Of the 156 rows scanned, only
    // the neck and bulb, rows 150 to 167, could cover the background there, which is at most 18.
    // More than 20 therefore needs the invalid overlay.
    EXPECT_GT(covered, 20);
    EXPECT_EQ(canvas.At(45, 10), RGB(0, 0, 0));
    // The invalid thermometer covers canvas x 45 to 76, so this pixel lies just outside and shows
    // that the overlay does not spill over.
    EXPECT_EQ(canvas.At(78, 50), kGrey);
}

TEST_F(TermoMetrTest, StoredFormAndItsOlderLayouts)
{
    CTermoMetr thermometer;
    thermometer.SetVarName(0, "Level");
    thermometer.m_crBackground = 0x102030;
    thermometer.m_nFlags = 0x03;
    thermometer.m_fValue = 12; // not stored
    Bands(thermometer);
    ArchiveBytes golden;
    golden.U16(0).U16(0).U16(160).U16(16).I32(0).I32(0).I32(16).I32(160).U8(3);
    // Flags and background share one DWORD: the flags 0x03 sit in the top byte above the colour
    // 0x102030.
    golden.Str("Level").U32(0x03102030);
    // The high end of the range is written before the low end, both as float bit patterns.
    golden.U32(std::bit_cast<DWORD>(100.0f)).U32(0);
    golden.Count(2).U32(std::bit_cast<DWORD>(30.0f)).U32(std::bit_cast<DWORD>(60.0f));
    // A COLORREF has red in its lowest byte, so the blue of the first band is stored as 0xFF0000.
    // The closing byte is the mode.
    golden.Count(3).U32(0xFF0000).U32(0x00FF00).U32(0x0000FF).U8(1);
    EXPECT_EQ(StoredBytes(thermometer), golden.Get());

    // Version 250: the name in the base fields, the table inline.
    ArchiveBytes v250;
    // All flag bits are set here, to show that the top byte is taken whole as the flags and is
    // masked out of the colour.
    OldBase(v250, 250, "Level").U32(0xFF102030);
    v250.U32(std::bit_cast<DWORD>(100.0f)).U32(0);
    v250.Count(2).U32(std::bit_cast<DWORD>(30.0f)).U32(std::bit_cast<DWORD>(60.0f));
    v250.Count(3).U32(0xFF0000).U32(0x00FF00).U32(0x0000FF).U8(1);
    SetProjectFileVersion(250);
    CTermoMetr read250;
    LoadBytes(read250, v250.Get());
    EXPECT_STREQ(read250.GetVarName(0), "Level");
    EXPECT_EQ(read250.m_crBackground, 0x102030u);
    EXPECT_EQ(read250.m_nFlags, 0xFF);
    EXPECT_EQ(read250.m_table.m_limits.GetFloat(1), 60.0f);
    // Version 245: the table as an archived object with archived arrays.
    ArchiveBytes v245;
    OldBase(v245, 245, "Level").U32(0x03102030);
    v245.Object("CMezek").U32(std::bit_cast<DWORD>(100.0f)).U32(0);
    v245.Object("CFloatArray").Count(2).U32(std::bit_cast<DWORD>(30.0f)).U32(std::bit_cast<DWORD>(60.0f));
    v245.Object("CDWordArray").Count(3).U32(0xFF0000).U32(0x00FF00).U32(0x0000FF);
    v245.U8(1);
    SetProjectFileVersion(245);
    CTermoMetr read245;
    LoadBytes(read245, v245.Get());
    // The current version has to be back before StoredBytes compares the two, and before the
    // damaged record below is read as the current layout.
    SetProjectFileVersion(kProjectFileVersion);
    // The two records differ in their flags byte, 0xFF against 0x03. Once that is levelled, equal
    // bytes prove that both old layouts give the same thermometer.
    read250.m_nFlags = 0x03;
    EXPECT_EQ(StoredBytes(read245), StoredBytes(read250));
    EXPECT_EQ(read245.m_table.m_colors.GetAt(2), 0x0000FFu);
    // A damaged table (three colours for one limit) or a table of another class is refused;
    // the thermometer keeps what it had.
    ArchiveBytes damaged;
    DefaultBase(damaged)
        .Str("")
        .U32(0x02FFFFFF)
        .U32(0)
        .U32(0)
        .Count(1)
        .U32(0)
        .Count(3)
        .U32(0)
        .U32(0)
        .U32(0)
        .U8(1);
    CTermoMetr broken;
    EXPECT_THROW(LoadBytes(broken, damaged.Get()), CArchiveException);
    // The damaged record carries 0 for both ends of the range, so a maximum of 100 shows that the
    // table was not taken over in part before the refusal.
    EXPECT_EQ(broken.GetMax(), 100.0f);
    EXPECT_EQ(broken.m_table.m_limits.GetSize(), 0);
    ArchiveBytes wrongClass;
    // Version 245 expects an archived CMezek at this point; an array that is well formed but of
    // another class must not pass for the table.
    OldBase(wrongClass, 245, "").U32(0x02FFFFFF).Object("CFloatArray").Count(0);
    SetProjectFileVersion(245);
    CTermoMetr refused;
    EXPECT_THROW(LoadBytes(refused, wrongClass.Get()), CArchiveException);
    EXPECT_EQ(refused.m_nFlags, 2);
}

TEST_F(TermoMetrTest, RefreshAndCopies)
{
    CTermoMetr thermometer;
    EXPECT_FALSE(thermometer.Refresh());
    auto variable = MakeVariable(kValueFloat);
    thermometer.SetVar(0, variable.get());
    DeliverFloat(*variable, 0.0f);
    // The shown value starts at 0, so delivering 0 changes nothing and asks for no redraw.
    EXPECT_FALSE(thermometer.Refresh());
    DeliverFloat(*variable, 42.0f);
    EXPECT_TRUE(thermometer.Refresh());
    EXPECT_FALSE(thermometer.Refresh());
    EXPECT_EQ(thermometer.m_fValue, 42.0f);
    DeliverFloat(*variable, kNaN);
    EXPECT_TRUE(thermometer.Refresh());
    // A plain comparison would report a change at every call, since NaN differs from itself. The
    // second Refresh has to recognise that there is still no number.
    EXPECT_FALSE(thermometer.Refresh());
    EXPECT_EQ(thermometer.GetValueState(), 0);
    DeliverFloat(*variable, 1.0f, 0x00);
    // The number is fine this time, but the state delivered with it gives value state 2, distinct
    // from the 0 of a value that is no number.
    EXPECT_EQ(thermometer.GetValueState(), 2);
    EXPECT_TRUE(thermometer.Refresh());
    variable->Flags.Shownew = 1;
    EXPECT_TRUE(thermometer.BlinksOnChange());
    // Run start leaves the shown value as it was.
    thermometer.ResetRuntimeState(nullptr);
    EXPECT_EQ(thermometer.m_fValue, 1.0f);
    EXPECT_FALSE(thermometer.Refresh());
    // The thermometer has one variable, so the index is ignored: the name given for 7 is read back
    // at 0.
    thermometer.SetVarName(7, "Level");
    Bands(thermometer);
    std::unique_ptr<CKisRect> clone(thermometer.Clone());
    auto& copy = static_cast<CTermoMetr&>(*clone);
    // The clone keeps the variable's name but not the pointer to it, so it has to be connected
    // anew.
    EXPECT_EQ(copy.GetVar(0), nullptr);
    EXPECT_STREQ(copy.GetVarName(0), "Level");
    EXPECT_EQ(copy.m_table.m_nMode, CMezek::kModeBands);
    EXPECT_EQ(copy.m_fValue, 1.0f);
}

namespace
{
class TermoMetrDialogTest : public ColourPickingDialogTest
{};
} // namespace

TEST_F(TermoMetrDialogTest, FlagsTestValueAndTheColourTableInBandMode)
{
    CTermoMetr thermometer;
    auto variable = MakeVariable(kValueFloat);
    thermometer.SetVar(0, variable.get());
    DialogSteps steps;
    // This only queues the step. It runs while EditProperties, called at the end of the test, has
    // its dialog open.
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        steps.SetDialog(dialog);
        auto* d = dynamic_cast<CTermoMetrDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        // The dialog edits a copy. The checks in this step look at the copy; the thermometer
        // itself is checked after EditProperties returns.
        CTermoMetr& copy = *d->GetThermometer();
        EXPECT_TRUE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
        EXPECT_TRUE(IsItemChecked(*dialog, IDC_FRAME));
        EXPECT_EQ(ItemText(*dialog, IDC_TEST_VALUE), "0");
        TypeAndLeave(*dialog, IDC_TEST_VALUE, "65.5");
        EXPECT_EQ(copy.m_fValue, 65.5f);
        // Text that is no number is dropped on leaving the field, and the last good value comes
        // back.
        TypeAndLeave(*dialog, IDC_TEST_VALUE, "x");
        EXPECT_EQ(ItemText(*dialog, IDC_TEST_VALUE), "65.5");
        Click(*dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(copy.m_nFlags & CTermoMetr::kTransparent, CTermoMetr::kTransparent);
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_BACKGROUND_COLOR));
        // The second click takes the transparency back; the colour button is disabled while it is
        // set, so the next click would otherwise do nothing.
        Click(*dialog, IDC_NO_BACKGROUND);
        Click(*dialog, IDC_BACKGROUND_COLOR);
        EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
        Click(*dialog, IDC_FRAME);
        EXPECT_EQ(copy.m_nFlags & CTermoMetr::kFrame, 0);
        // The colour table on floats with bands allowed, taken on its OK.
        DialogSteps tableSteps;
        tableSteps.Add([&] {
            CWnd* table = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(table, nullptr);
            tableSteps.SetDialog(table);
            EXPECT_TRUE(IsItemEnabled(*table, IDC_COLOR_MODE_1));
            EXPECT_EQ(ItemText(*table, IDC_RANGE_HIGH), "100");
            // Two states in band mode make two bands, which GetBandCount confirms once the table
            // is closed.
            TypeAndLeave(*table, IDC_STATE_COUNT, "2");
            TypeAndLeave(*table, IDC_RANGE_HIGH, "200.5");
            Click(*table, IDC_COLOR_MODE_1);
            Click(*table, IDOK);
        });
        Click(*dialog, IDC_COLOR_TABLE);
        EXPECT_TRUE(tableSteps.Done());
        EXPECT_EQ(copy.m_table.m_nMode, CMezek::kModeBands);
        EXPECT_EQ(copy.m_table.GetBandCount(), 2);
        EXPECT_EQ(copy.GetMax(), 200.5f);
        SaveScreenshot(dialog->m_hWnd, "thermometer_dialog.png");
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(thermometer.EditProperties(nullptr, 0), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(thermometer.GetMax(), 200.5f);
    EXPECT_EQ(thermometer.m_fValue, 65.5f);
    // A new thermometer starts with 2, the frame flag. The transparency was switched on and off
    // again and the frame switched off, which leaves 0.
    EXPECT_EQ(thermometer.m_nFlags, 0);
    // Taking over the edited copy must not cut the thermometer off from its variable.
    EXPECT_EQ(thermometer.GetVar(0), variable.get());
}
