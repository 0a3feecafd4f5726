// The meters: their marks and needle by form, range and rectangle, the safe needle for ranges
// and values that are no numbers, the stored form with its older layout, refresh from the
// variable, drawing (shadow, invalid overlay) and the property dialog.
#include "korvo/objects/Meas.h"
#include "korvo/objects/detail/MeasProperDlg.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleFormats.h"
#include "lang/ids/Objects.h"

#include "platform/base/Rect.h"
#include "platform/base/Registry.h"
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
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

using namespace korvo::test;

namespace
{
// Gives a point as "x,y", so that an expected position can be written as a short string in a table
// and a failed comparison prints both points in readable form.
std::string Text(POINT p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Joins both ends of a mark into "inner-outer", so one string comparison checks four coordinates.
// The index must lie below GetMarkCount(); callers check the count first.
std::string Mark(const CMeter& meter, int i)
{
    return Text(meter.GetMarkInner(i)) + "-" + Text(meter.GetMarkOuter(i));
}

class MeasTest : public ProjectFileVersionTest
{};

// A NaN is unequal to itself, so results that may hold this value have to be compared by their
// bits or through what they lead to, not with a plain float comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(MeasTest, DefaultsOfBothForms)
{
    CMeas quarter;
    CMeas4 round;
    EXPECT_EQ(quarter.GetTypeId(), 2009);
    EXPECT_EQ(round.GetTypeId(), 2010);
    EXPECT_STREQ(quarter.GetRuntimeClass()->m_lpszClassName, "CMeas");
    EXPECT_STREQ(round.GetRuntimeClass()->m_lpszClassName, "CMeas4");
    EXPECT_EQ(CRect(quarter.m_rect), CRect(0, 0, 100, 80));
    EXPECT_EQ(CRect(round.m_rect), CRect(0, 0, 100, 100));
    EXPECT_EQ(quarter.m_fMin, -10.0f);
    EXPECT_EQ(quarter.m_fMax, 10.0f);
    // A COLORREF keeps red in its lowest byte, so 0x80 is RGB(128, 0, 0), the dark red that the
    // drawing test looks for as the needle colour.
    EXPECT_EQ(quarter.m_crNeedle, 0x80u);
    EXPECT_EQ(quarter.m_crBackground, 0xFFFFFFu);
    EXPECT_EQ(quarter.m_nFlags, 2);
    EXPECT_EQ(quarter.m_nMajor, 5);
    EXPECT_EQ(quarter.m_nMinor, 4);
    EXPECT_TRUE(quarter.IsDynamic());
    // A new meter has no mark or needle positions worked out yet. The tests below therefore call
    // RecalcMetrics() before they read any.
    EXPECT_TRUE(quarter.NeedsRecalcMetrics());
    EXPECT_EQ(quarter.GetVarCount(), 1);
    EXPECT_EQ(quarter.GetMainVarIndex(POINT{}), 0);
}

TEST_F(MeasTest, MarksAndNeedleByFormRangeAndRectangle)
{
    // One meter per row. Positions are compared as whole pixels, so the strings hold the rounding
    // as well as the angle and the radius.
    struct Case
    {
        const char* name;
        bool round;
        RECT rect;
        BYTE major;
        BYTE minor;
        float min;
        float max;
        float value;
        // The count is major * (minor + 1) + 1, the last one closing the scale: 5 * 5 + 1 = 26,
        // and 2 * 1 + 1 = 3 for the 2:1 row. With a major count of 0 it is 0, without the closing
        // mark.
        int marks;
        const char* first; // inner-outer of mark 0
        const char* last;  // inner-outer of the last mark
        // The quarter meter's pivot is drawn at y 79, while its marks and tip are measured from y
        // 80, the bottom of the rectangle. The round meter uses its middle for both.
        const char* pivot;
        const char* tip;
    };
    // Traced for the quarter meter of 100 x 80: mark 0 at 135 degrees has inner radius 64, so x =
    // 50 - 64 * 0.7071 = 4.7, which gives 5, and y = 80 - 45.3 = 34.7, which gives 35. The needle
    // has radius 68: value 5 is three quarters of -10 to 10, so it stands at 135 - 67.5 = 67.5
    // degrees, and its tip is 50 + 26.0 = 76 and 80 - 62.8 = 17. Values beyond the range are held
    // at its ends.
    const Case cases[] = {
        // 26 marks from 135 to 45 degrees; 0 straight up.
        {"quarter default",
         false,
         {0, 0, 100, 80},
         5,
         4,
         -10,
         10,
         0,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "50,12"},
        {"quarter above the maximum",
         false,
         {0, 0, 100, 80},
         5,
         4,
         -10,
         10,
         11,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "98,32"},
        {"quarter below the minimum",
         false,
         {0, 0, 100, 80},
         5,
         4,
         -10,
         10,
         -50,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "2,32"},
        {"quarter between",
         false,
         {0, 0, 100, 80},
         5,
         4,
         -10,
         10,
         5,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "76,17"},
        // Middle straight up, the minimum at 225 degrees.
        {"round middle",
         true,
         {0, 0, 100, 100},
         5,
         4,
         -10,
         10,
         0,
         26,
         "20,80-16,84",
         "80,80-84,84",
         "50,50",
         "50,4"},
        {"round minimum",
         true,
         {0, 0, 100, 100},
         5,
         4,
         -10,
         10,
         -10,
         26,
         "20,80-16,84",
         "80,80-84,84",
         "50,50",
         "17,83"},
        // Twice as wide as high: an ellipse.
        {"round 2:1",
         true,
         {0, 0, 200, 100},
         2,
         0,
         0,
         1,
         0.5f,
         3,
         "39,80-32,84",
         "161,80-168,84",
         "100,50",
         "100,4"},
        // Ranges and values that are no numbers, or no range: the needle on the minimum mark.
        {"max equals min",
         false,
         {0, 0, 100, 80},
         5,
         4,
         3,
         3,
         3,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "2,32"},
        {"value no number",
         false,
         {0, 0, 100, 80},
         5,
         4,
         -10,
         10,
         kNaN,
         26,
         "5,35-1,31",
         "95,35-99,31",
         "50,79",
         "2,32"},
        {"infinite range",
         true,
         {0, 0, 100, 100},
         5,
         4,
         -10,
         kInf,
         0,
         26,
         "20,80-16,84",
         "80,80-84,84",
         "50,50",
         "17,83"},
        {"range no number",
         true,
         {0, 0, 100, 100},
         5,
         4,
         kNaN,
         10,
         0,
         26,
         "20,80-16,84",
         "80,80-84,84",
         "50,50",
         "17,83"},
        // A stored major count of 0: no marks, the needle still drawn.
        {"major 0", false, {0, 0, 100, 80}, 0, 4, -10, 10, 0, 0, "", "", "50,79", "50,12"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMeter> meter;
        if (c.round)
            meter = std::make_unique<CMeas4>();
        else
            meter = std::make_unique<CMeas>();
        // The rectangle, the counts, the range and the value all go into the positions, so each of
        // them has to be set before RecalcMetrics(). The fields are plain members, and writing
        // them moves nothing by itself.
        meter->SetRect(c.rect);
        meter->m_nMajor = c.major;
        meter->m_nMinor = c.minor;
        meter->m_fMin = c.min;
        meter->m_fMax = c.max;
        meter->m_fValue = c.value;
        meter->RecalcMetrics();
        // This stops the test on a wrong count, because the index of the last mark is taken from
        // the expected number and could otherwise lie outside the meter's marks.
        ASSERT_EQ(meter->GetMarkCount(), c.marks);
        // Without marks there is no mark 0, and the last index would be -1. The needle is still
        // compared below.
        if (c.marks > 0)
        {
            EXPECT_EQ(Mark(*meter, 0), c.first);
            EXPECT_EQ(Mark(*meter, c.marks - 1), c.last);
        }
        EXPECT_EQ(Text(meter->GetNeedlePivot()), c.pivot);
        EXPECT_EQ(Text(meter->GetNeedleTip()), c.tip);
    }
    // Minor marks are shorter: mark 1 of the default quarter meter ends at radius 68.
    CMeas quarter;
    quarter.RecalcMetrics();
    // Mark 1 is one step of 90 / 25 = 3.6 degrees on from 135, at 131.4 degrees. Radius 64 gives
    // 8,32 and radius 68 gives 5,29; a major mark would reach radius 70.
    EXPECT_EQ(Mark(quarter, 1), "8,32-5,29");
    // The factor is 2 / pi: the range of 20 spread over the quarter meter's sweep of pi / 2 comes
    // to about 12.73 units per radian.
    EXPECT_FLOAT_EQ(quarter.m_fValuePerRadian, 20 * 0.63661975f);
}

// The marks' sines and cosines are turned on from mark to mark; across counts and rectangles
// every mark must still lie where the angle itself puts it.
TEST_F(MeasTest, EveryMarkWhereItsAngleIs)
{
    // The rectangles mix even and odd sizes, some away from the origin, so that centres between
    // two pixels and scales that are not whole numbers are met too.
    const RECT rects[] = {{0, 0, 100, 80}, {3, 7, 104, 88}, {10, 10, 343, 260}, {0, 0, 1000, 1000}};
    // Pairs of major and minor counts. An error carried from mark to mark grows with the number of
    // steps, so 255 x 7 matters most: 255 * 8 = 2040 steps in a row. The other pairs reach down to
    // 2 steps and include minor counts of 0.
    const int counts[][2] = {{2, 0}, {5, 4}, {74, 1}, {149, 0}, {33, 3}, {255, 7}};
    int compared = 0;
    for (const bool round : {false, true})
    {
        for (const RECT& rect : rects)
        {
            for (const auto& count : counts)
            {
                std::unique_ptr<CMeter> meter;
                if (round)
                    meter = std::make_unique<CMeas4>();
                else
                    meter = std::make_unique<CMeas>();
                meter->SetRect(rect);
                meter->m_nMajor = static_cast<BYTE>(count[0]);
                meter->m_nMinor = static_cast<BYTE>(count[1]);
                meter->RecalcMetrics();
                // The number of steps between marks, one fewer than the number of marks. It is
                // never 0 here, as every major count in the table is at least 2, so the division
                // for the step is sound.
                const int n = count[0] * (count[1] + 1);
                ASSERT_EQ(meter->GetMarkCount(), n + 1);
                // Angles run anticlockwise from the right, so the scale starts at the upper left
                // (135 degrees) on the quarter meter and at the lower left (225 degrees) on the
                // round one. It then falls clockwise over 90 or 270 degrees.
                const double start = round ? 5 * M_PI / 4 : 3 * M_PI / 4;
                const double step = (round ? 3 * M_PI / 2 : M_PI / 2) / n;
                // Radii are in units that m_fUnitX and m_fUnitY turn into pixels separately for
                // each axis. This is how a rectangle that is not square gives an ellipse.
                const double outerMajor = round ? 48 : 70;
                const double outerMinor = round ? 46 : 68;
                const double inner = round ? 43 : 64;
                // On an axis the sine and cosine count as 0 and 1 exactly (a point on a half
                // pixel then rounds away from zero).
                auto axis = [](double v) {
                    // In floating point cos(pi / 2) is not 0 but about 6e-17. With a centre at
                    // 53.5 such a remainder could decide between pixel 53 and 54, so values this
                    // close to 0 or 1 are snapped before they are scaled.
                    if (std::fabs(v) < 1e-9)
                        return 0.0;
                    return std::fabs(std::fabs(v) - 1) < 1e-9 ? (v < 0 ? -1.0 : 1.0) : v;
                };
                auto at = [&](double radius, double angle) {
                    const double x = meter->m_fCentreX + radius * (axis(std::cos(angle)) * meter->m_fUnitX);
                    // The sine is subtracted because y grows downwards on the screen while the
                    // angle turns upwards.
                    const double y = meter->m_fCentreY - radius * (axis(std::sin(angle)) * meter->m_fUnitY);
                    // The cast cuts towards zero, so half a pixel is added away from zero first:
                    // 53.5 becomes 54 and -2.5 becomes -3.
                    auto half = [](double v) { return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5); };
                    return Text(POINT{half(x), half(y)});
                };
                for (int i = 0; i <= n; ++i)
                {
                    // The reference takes each angle straight from the index, with no sum carried
                    // along, so it can't drift in the way that marks turned on from one another
                    // might.
                    const double angle = start - i * step;
                    // Every (minor + 1)th mark is a major one. For 5 x 4 these are marks 0, 5, 10,
                    // 15, 20 and 25, so both ends of the scale are major.
                    const double outer = i % (count[1] + 1) == 0 ? outerMajor : outerMinor;
                    ASSERT_EQ(Mark(*meter, i), at(inner, angle) + "-" + at(outer, angle))
                        << (round ? "round " : "quarter ") << rect.right << " " << count[0] << "x" << count[1]
                        << " mark " << i;
                    ++compared;
                }
            }
        }
    }
    // Guards against loops that run empty. The six count pairs give 2502 marks for one rectangle,
    // and four rectangles in two forms make 20016.
    EXPECT_GT(compared, 10000);
}

TEST_F(MeasTest, StoredFormAndTheOlderLayout)
{
    // Every stored setting gets a value of its own, so two fields swapped in the record would show
    // up as different bytes.
    CMeas4 meter;
    meter.SetVarName(0, "Flow");
    meter.m_crScale = 0x010203;
    meter.m_nFlags = 0x07;
    meter.m_crBackground = 0x040506;
    meter.m_nMajor = 12;
    meter.m_crNeedle = 0x070809;
    meter.m_nMinor = 3;
    meter.m_fMax = 250.0f;
    meter.m_fMin = -0.5f;
    meter.m_fValue = 42.0f; // not stored
    ArchiveBytes golden;
    golden.U16(0).U16(0).U16(100).U16(100).I32(0).I32(0).I32(100).I32(100).U8(3);
    // Each colour shares its 32-bit number with one byte-sized setting in the top byte: the flags
    // with the scale colour, the major count with the background, the minor count with the needle.
    // A major count of 12 over 0x040506 is written as 0x0C040506.
    golden.Str("Flow").U32(0x07010203).U32(0x0C040506).U32(0x03070809);
    // The maximum is stored before the minimum, and the two are kept as raw float bits. Nothing
    // follows for m_fValue.
    golden.U32(std::bit_cast<DWORD>(250.0f)).U32(std::bit_cast<DWORD>(-0.5f));
    EXPECT_EQ(StoredBytes(meter), golden.Get());

    // Version 250: the name in the base fields; the colours masked.
    ArchiveBytes old;
    // The flags 4 and the minor count 2 differ from the defaults 2 and 4, so these two can only
    // come from the record. The top byte must not leak into the colours: 0x04FFFFFF has to yield
    // the scale colour 0xFFFFFF.
    OldBase(old, 250, "Inflow").U32(0x04FFFFFF).U32(0x05FF0000).U32(0x02000080);
    old.U32(std::bit_cast<DWORD>(10.0f)).U32(std::bit_cast<DWORD>(-10.0f));
    // The file version is shared state that loading looks at, so it has to be set before
    // LoadBytes() and put back before the records in the current layout are read.
    SetProjectFileVersion(250);
    CMeas read;
    LoadBytes(read, old.Get());
    EXPECT_STREQ(read.GetVarName(0), "Inflow");
    EXPECT_EQ(read.m_nFlags, 0x04);
    EXPECT_EQ(read.m_crScale, 0xFFFFFFu);
    EXPECT_EQ(read.m_nMajor, 5);
    EXPECT_EQ(read.m_crBackground, 0xFF0000u);
    EXPECT_EQ(read.m_nMinor, 2);
    EXPECT_EQ(read.m_crNeedle, 0x80u);
    EXPECT_EQ(read.m_fMax, 10.0f);
    SetProjectFileVersion(kProjectFileVersion);
    // A record cut short, or a name that is no stored text, is refused; the meter keeps its
    // settings.
    ArchiveBytes cut;
    // The record ends after two of its five numbers. The second would set the major count to 0, so
    // a meter that still has 5 shows that nothing is taken over until the whole record has been
    // read.
    DefaultBase(cut).Str("Flow").U32(0).U32(0);
    CMeas broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);
    EXPECT_EQ(broken.m_nMajor, 5);
    EXPECT_STREQ(broken.GetVarName(0), "");
    ArchiveBytes badName;
    // All five numbers are there, so the name alone is the reason for the exception. The maximum
    // stays 10 although the record holds 0.
    DefaultBase(badName).Str("\xff\xfe").U32(0).U32(0).U32(0).U32(0).U32(0);
    CMeas refused;
    EXPECT_THROW(LoadBytes(refused, badName.Get()), CArchiveException);
    EXPECT_EQ(refused.m_fMax, 10.0f);
}

TEST_F(MeasTest, RefreshFromTheVariable)
{
    CMeas meter;
    // With no variable bound there is nothing to repaint, and the state is 2, the same as for a
    // value of quality 0x00 in the steps below.
    EXPECT_FALSE(meter.Refresh());
    EXPECT_EQ(meter.GetValueState(), 2);
    auto variable = MakeVariable(kValueFloat);
    meter.SetVar(0, variable.get());
    // A meter has a single variable and gives it out for index 3 too.
    EXPECT_EQ(meter.GetVar(3), variable.get());
    EXPECT_EQ(meter.GetMainVar(POINT{}), variable.get());
    struct Step
    {
        float value;
        WORD quality;
        BOOL repaint;
        int state;
    };
    // The steps build on each other, as a repaint is reported only when the value differs from the
    // one shown. The first 0 equals the starting value; a lost quality alone changes the state but
    // asks for no repaint. The second NaN must count as unchanged, which an ordinary comparison
    // would not do, or the meter would repaint at every refresh.
    const Step steps[] = {{0.0f, CPMaker::kQualityGood, FALSE, 0}, {2.5f, CPMaker::kQualityGood, TRUE, 0},
                          {2.5f, CPMaker::kQualityGood, FALSE, 0}, {2.5f, 0x00, FALSE, 2},
                          {kNaN, CPMaker::kQualityGood, TRUE, 0},  {kNaN, CPMaker::kQualityGood, FALSE, 0},
                          {-1.0f, CPMaker::kQualityGood, TRUE, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.value);
        DeliverFloat(*variable, s.value, s.quality);
        EXPECT_EQ(meter.Refresh(), s.repaint);
        // The bits are compared because NaN == NaN is false, so a plain check would fail on the
        // NaN steps even with the right value.
        EXPECT_EQ(std::bit_cast<DWORD>(meter.m_fValue), std::bit_cast<DWORD>(s.value));
        EXPECT_EQ(meter.GetValueState(), s.state);
    }
    // A long variable is read as a float.
    auto counter = MakeVariable(kValueLong);
    Deliver(*counter, 7);
    meter.SetVar(0, counter.get());
    EXPECT_TRUE(meter.Refresh());
    EXPECT_EQ(meter.m_fValue, 7.0f);
    EXPECT_FALSE(meter.BlinksOnChange());
    // The answer comes from the variable's own flag: nothing on the meter is changed between the
    // two checks.
    counter->Flags.Shownew = 1;
    EXPECT_TRUE(meter.BlinksOnChange());
    // Run start leaves the shown value as it was.
    meter.ResetRuntimeState(nullptr);
    EXPECT_EQ(meter.m_fValue, 7.0f);
    // The variable still holds 7 and so does the meter. Had the reset put the shown value back to
    // 0, this refresh would report a repaint.
    EXPECT_FALSE(meter.Refresh());
    // Copies keep the name and the shown value, never the binding.
    meter.SetVarName(0, "Counter");
    // The caller owns the clone.
    std::unique_ptr<CKisRect> clone(meter.Clone());
    EXPECT_EQ(clone->GetVar(0), nullptr);
    EXPECT_STREQ(clone->GetVarName(0), "Counter");
    EXPECT_EQ(static_cast<CMeas*>(clone.get())->m_fValue, 7.0f);
    CMeas other;
    other.SetVar(0, variable.get());
    other.CopyFrom(&meter);
    // CopyFrom() leaves the target's own binding alone: the other meter stays on the float
    // variable, though the source is bound to the counter and its name is taken over.
    EXPECT_EQ(other.GetVar(0), variable.get());
    EXPECT_STREQ(other.GetVarName(0), "Counter");
}

TEST_F(MeasTest, DrawsScaleNeedleShadowAndInvalidOverlay)
{
    ObjectApplication application;
    Canvas canvas(340, 120, RGB(0, 255, 0));
    // Sets up one meter and draws it on the shared canvas. RecalcMetrics() comes after the
    // rectangle and the value, since both decide where the needle lies.
    auto place = [&](CMeter& meter, RECT rect, float value, BYTE flags) {
        meter.SetRect(rect);
        meter.m_fValue = value;
        meter.m_nFlags = flags;
        meter.RecalcMetrics();
        const POINT origin{0, 0};
        meter.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    };
    CMeas upright;
    place(upright, RECT{10, 10, 110, 90}, 0, CMeter::kFrame | CMeter::kShadow);
    CMeas slanted;
    place(slanted, RECT{120, 10, 220, 90}, 10, CMeter::kShadow | CMeter::kTransparent);
    CMeas4 invalid;
    invalid.m_nValidity = 0;
    place(invalid, RECT{230, 10, 330, 110}, 0, CMeter::kFrame);
    SavePicture(canvas.bitmap, "meters.png");
    const COLORREF needle = RGB(128, 0, 0);
    // Half of full brightness in each channel: white turns into 127, 127, 127, while on pure green
    // only the green channel has anything left, which gives 0, 127, 0.
    const COLORREF shadow = RGB(127, 127, 127);
    // Upright: needle from the pivot one pixel above the bottom to the tip, its shadow three
    // pixels to the right; the frame in the scale colour.
    EXPECT_EQ(canvas.At(60, 88), needle);
    EXPECT_EQ(canvas.At(60, 23), needle);
    // The tip lies at y = 90 - 68 = 22, so y 23 is still needle and y 21 is background again.
    EXPECT_EQ(canvas.At(60, 21), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(63, 50), shadow);
    // The column next to the shadow has to stay white, which pins down the offset and shows that
    // needle and shadow are separate lines.
    EXPECT_EQ(canvas.At(62, 50), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(10, 50), RGB(0, 0, 0));
    // Slanted at 45 degrees on no background: the shadow four pixels right, masked on green.
    const POINT pivot = slanted.GetNeedlePivot();
    // The value 10 is the maximum, at 45 degrees, so the needle goes one pixel up for each pixel
    // to the right and can be checked at equal distances from the pivot.
    EXPECT_EQ(canvas.At(pivot.x + 10, pivot.y - 10), needle);
    EXPECT_EQ(canvas.At(pivot.x + 14, pivot.y - 10), RGB(0, 127, 0));
    EXPECT_EQ(canvas.At(121, 50), RGB(0, 255, 0));
    // The invalid meter is drawn whole, then hatched: the frame's corner is still there and
    // some of the white background is covered.
    EXPECT_EQ(canvas.At(230, 10), RGB(0, 0, 0));
    // Row 30 also crosses the upright needle near x 280, so a few covered pixels would prove
    // nothing about the hatching. The limit of 10 leaves room for that.
    int covered = 0;
    for (int x = 232; x < 328; ++x)
        covered += canvas.At(x, 30) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(covered, 10);
    // Five pixels right of the meter's rectangle the canvas is still green, so the hatching stays
    // inside the meter.
    EXPECT_EQ(canvas.At(335, 30), RGB(0, 255, 0));
}

namespace
{
class MeasDialogTest : public ColourPickingDialogTest
{};
} // namespace

TEST_F(MeasDialogTest, RangeCountsFlagsAndColoursByForm)
{
    struct Entry
    {
        int id;
        const char* text;
        const char* shown; // what the edit shows after it
    };
    struct Form
    {
        bool round;
        const char* picture;
        // Typed in this order into one dialog, so each entry meets the counts left by those before
        // it. A refused entry shows the last accepted number again.
        std::vector<Entry> counts;
        BYTE major;
        BYTE minor;
    };
    // Beyond a lowest major count of 2 and a lowest minor count of 1, the product of both counts
    // is limited, by form. The quarter meter takes 20 x 5 = 100 and 2 x 50 = 100 but refuses 20 x
    // 6 = 120; the round one takes 149 x 1 and 2 x 74 = 148 but refuses 2 x 75 = 150. Lowering one
    // count therefore makes room for the other.
    const Form forms[] = {
        {false,
         "quarter_meter_dialog.png",
         {{IDC_MAJOR_COUNT, "20", "20"},
          {IDC_MINOR_COUNT, "5", "5"},
          {IDC_MINOR_COUNT, "6", "5"},
          {IDC_MAJOR_COUNT, "100", "20"},
          {IDC_MAJOR_COUNT, "1", "20"},
          {IDC_MINOR_COUNT, "0", "5"},
          {IDC_MAJOR_COUNT, "2", "2"},
          {IDC_MINOR_COUNT, "50", "50"},
          {IDC_MINOR_COUNT, "99", "50"}},
         2,
         50},
        {true,
         "round_meter_dialog.png",
         {{IDC_MAJOR_COUNT, "149", "5"}, // 149 x 4 is beyond 149
          {IDC_MINOR_COUNT, "1", "1"},
          {IDC_MAJOR_COUNT, "149", "149"},
          {IDC_MAJOR_COUNT, "150", "149"},
          {IDC_MAJOR_COUNT, "2", "2"},
          {IDC_MINOR_COUNT, "74", "74"},
          {IDC_MINOR_COUNT, "75", "74"},
          {IDC_MINOR_COUNT, "x", "74"}},
         2,
         74},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.picture);
        // Both meters are declared before the dialog and so outlive it, as locals are destroyed in
        // reverse order. Only the one of the tested form is used.
        CMeas quarter;
        CMeas4 round;
        std::unique_ptr<CMeterProperDlg> dialog;
        if (form.round)
            dialog = std::make_unique<CMeas4ProperDlg>(round, 2, nullptr);
        else
            dialog = std::make_unique<CMeasProperDlg>(quarter, 2, nullptr);
        DialogSteps steps(dialog.get());
        // The step runs while DoModal() below is holding the test, so its references to locals
        // stay valid. It has to end by closing the dialog, or DoModal() would not return.
        steps.Add([&] {
            CMeterProperDlg& d = *dialog;
            CMeter& copy = *d.GetMeter();
            TypeAndLeave(d, IDC_TEST_VALUE, "2.5");
            EXPECT_EQ(copy.m_fValue, 2.5f);
            SaveScreenshot(d.m_hWnd, form.picture);
            // Opened with 2 the dialog has this item disabled; the next test goes through
            // EditProperties() with 0 and finds it enabled.
            EXPECT_FALSE(IsItemEnabled(d, IDC_LAYOUT_FLAGS));
            EXPECT_EQ(ItemText(d, IDC_RANGE_LOW), "-10");
            EXPECT_EQ(ItemText(d, IDC_RANGE_HIGH), "10");
            EXPECT_TRUE(IsItemChecked(d, IDC_FRAME));
            for (const Entry& e : form.counts)
            {
                SCOPED_TRACE(e.text);
                TypeAndLeave(d, e.id, e.text);
                EXPECT_EQ(ItemText(d, e.id), e.shown);
            }
            EXPECT_EQ(copy.m_nMajor, form.major);
            EXPECT_EQ(copy.m_nMinor, form.minor);
            // The range: each end strictly beyond the other; no numbers that are none.
            const Entry range[] = {{IDC_RANGE_LOW, "10", "-10"},    {IDC_RANGE_HIGH, "-10", "10"},
                                   {IDC_RANGE_LOW, "0.5", "0.5"},   {IDC_RANGE_HIGH, "0.5", "10"},
                                   {IDC_RANGE_HIGH, "inf", "10"},   {IDC_RANGE_LOW, "nan", "0.5"},
                                   {IDC_RANGE_HIGH, "1e3", "1000"}, {IDC_TEST_VALUE, "abc", "2.5"}};
            for (const Entry& e : range)
            {
                SCOPED_TRACE(e.text);
                TypeAndLeave(d, e.id, e.text);
                EXPECT_EQ(ItemText(d, e.id), e.shown);
            }
            EXPECT_EQ(copy.m_fMin, 0.5f);
            EXPECT_EQ(copy.m_fMax, 1000.0f);
            struct Toggle
            {
                int id;
                BYTE bit;
            };
            for (const Toggle t :
                 {Toggle{IDC_NO_BACKGROUND, CMeter::kTransparent}, Toggle{IDC_FRAME, CMeter::kFrame},
                  Toggle{IDC_NEEDLE_SHADOW, CMeter::kShadow}})
            {
                const BYTE before = copy.m_nFlags;
                Click(d, t.id);
                // The exclusive or expects exactly this bit to turn over and all other flags to
                // stay, whichever way the box stood before.
                EXPECT_EQ(copy.m_nFlags, before ^ t.bit);
                EXPECT_EQ(IsItemChecked(d, t.id), (copy.m_nFlags & t.bit) != 0);
            }
            EXPECT_FALSE(IsItemEnabled(d, IDC_BACKGROUND_COLOR));
            // The toggles above left the meter without a background, which disables its colour
            // button. The box is cleared again so that the button can be clicked.
            Click(d, IDC_NO_BACKGROUND);
            EXPECT_TRUE(IsItemEnabled(d, IDC_BACKGROUND_COLOR));
            Click(d, IDC_BACKGROUND_COLOR);
            Click(d, IDC_NEEDLE_COLOR);
            Click(d, IDC_MARK_COLOR);
            EXPECT_EQ(copy.m_crBackground, RGB(10, 20, 30));
            EXPECT_EQ(copy.m_crNeedle, RGB(10, 20, 30));
            EXPECT_EQ(copy.m_crScale, RGB(10, 20, 30));
            Click(d, IDCANCEL);
        });
        EXPECT_EQ(dialog->DoModal(), 0);
        // The checks live inside the step, so if it had not run to its end they would be missing
        // without any failure; this makes that visible.
        EXPECT_TRUE(steps.Done());
    }
}

TEST_F(MeasDialogTest, OkTakesTheCopyAndThePreviewShowsTheNeedle)
{
    CMeas meter;
    auto variable = MakeVariable(kValueFloat);
    meter.SetVar(0, variable.get());
    // EditProperties() creates the dialog itself, so there is none to hand over here and the step
    // looks it up as the active window.
    DialogSteps steps;
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
        // The range becomes 0 to 10 before the value is typed. At the default value 0 in -10 to 10
        // the needle stood upright; at the maximum it leans 45 degrees to the right and frees the
        // column that is read below.
        TypeAndLeave(*dialog, IDC_RANGE_LOW, "0");
        TypeAndLeave(*dialog, IDC_TEST_VALUE, "10");
        RECT r;
        dialog->GetDlgItem(IDC_PREVIEW)->GetClientRect(&r);
        CClientDC pane(dialog->GetDlgItem(IDC_PREVIEW));
        // Value 10 of 0 to 10 is the maximum: the needle upright is gone, the pane's middle
        // column above the pivot is background.
        EXPECT_EQ(pane.GetPixel(r.right / 2, r.bottom / 2), RGB(255, 255, 255));
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(meter.EditProperties(nullptr, 0), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(meter.m_fMin, 0.0f);
    // The test value is taken over with the copy on OK, even though it is not part of the stored
    // form.
    EXPECT_EQ(meter.m_fValue, 10.0f);
    // OK keeps the binding of the object itself.
    EXPECT_EQ(meter.GetVar(0), variable.get());
}

TEST_F(MeasDialogTest, NumbersInTheUsersDecimalSeparator)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of 2 bytes counts the comma and the closing null, as REG_SZ data includes its
    // terminator.
    RegSetValueEx(key, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(","), 2);
    // The separator has to be read after the registry value is written and before the dialog fills
    // its fields.
    ReadDecimalSeparator(TRUE);
    CMeas meter;
    meter.m_fMin = -0.5f;
    CMeasProperDlg dialog(meter, 2, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        // Numbers are shown with the comma as well as read with it, so a field that is left
        // unchanged can be read back. The values used are exact in binary, which allows plain
        // comparisons.
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "-0,5");
        TypeAndLeave(dialog, IDC_TEST_VALUE, "2,25");
        EXPECT_EQ(dialog.GetMeter()->m_fValue, 2.25f);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "2,25");
        TypeAndLeave(dialog, IDC_RANGE_HIGH, "12,5");
        EXPECT_EQ(dialog.GetMeter()->m_fMax, 12.5f);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
    // The registry value and the formats read from it outlast this test, so both are put back;
    // otherwise later tests would expect a point and meet a comma.
    RegDeleteValue(key, "sDecimal");
    RegCloseKey(key);
    ResetLocaleFormats();
}
