// The older bar indicators: their range from the colour table, operator setting within the
// table's range, the value type conversion, the stored form with its table (an archived table
// in files before version 235, 16-bit values widened), and drawing by step, bands and
// gradient.
#include "korvo/objects/detail/OldBar.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Rect.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Drives the horizontal and vertical bars through metrics, presses, type conversion, storage and
// drawing. Most tests fill a bar's colour table directly and then recompute its pixels per unit,
// the scale that ties positions to values. Range ends are raw 32-bit words, read as long or float
// according to the bar's value type, so float tests write them as bit patterns. The storage test
// switches the global file version between loads, and the base fixture restores it even when a
// test stops early.
class OldBarTest : public korvo::test::ProjectFileVersionTest
{};

// Fills the table with one colour more than there are limits: red below the first limit, then
// green, blue and yellow after each further one. The colour list covers at most three limits. The
// range is stored as long bits, so a float bar has to set its range itself.
void Table(COldBar& bar, LONG low, LONG high, std::initializer_list<float> limits, BYTE mode)
{
    bar.m_table.m_rangeLow = static_cast<DWORD>(low);
    bar.m_table.m_rangeHigh = static_cast<DWORD>(high);
    bar.m_table.m_limits.RemoveAll();
    bar.m_table.m_colors.RemoveAll();
    bar.m_table.m_colors.Add(RGB(255, 0, 0));
    const COLORREF more[] = {RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    int i = 0;
    for (const float limit : limits)
    {
        bar.m_table.m_limits.AddFloat(limit);
        bar.m_table.m_colors.Add(more[i++]);
    }
    bar.m_table.m_nMode = mode;
    // The fields were written directly, so the pixels per unit must be recomputed or it would
    // still belong to the earlier range.
    bar.RecalcMetrics();
}
} // namespace

TEST_F(OldBarTest, DefaultsAndMetricsFromTheTable)
{
    CHorizontalBar horizontal;
    CVerticalBar vertical;
    EXPECT_EQ(horizontal.GetTypeId(), 2027);
    EXPECT_EQ(vertical.GetTypeId(), 2026);
    EXPECT_EQ(CRect(horizontal.m_rect), CRect(0, 0, 160, 20));
    EXPECT_EQ(CRect(vertical.m_rect), CRect(0, 0, 20, 160));
    EXPECT_EQ(horizontal.GetCursorId(POINT{}), 1);
    EXPECT_EQ(vertical.GetCursorId(POINT{}), 2);
    EXPECT_EQ(horizontal.m_nFlags, 0x09);
    EXPECT_EQ(horizontal.GetBarValueType(), kValueLong);
    EXPECT_EQ(horizontal.GetMax(), 100);
    EXPECT_FALSE(horizontal.IsOperable());
    horizontal.RecalcMetrics();
    // 160 pixels over a range of 0 to 100 gives 1.6.
    EXPECT_FLOAT_EQ(horizontal.m_fPixelsPerUnit, 1.6f);
    Table(horizontal, 40, 40, {}, 0);
    // An empty range must not divide by zero; the scale becomes the whole length, as if the range
    // were one unit.
    EXPECT_FLOAT_EQ(horizontal.m_fPixelsPerUnit, 160.0f);
    // A float table.
    horizontal.m_nFlags = 0x0A;
    horizontal.m_table.m_rangeLow = std::bit_cast<DWORD>(-1.0f);
    horizontal.m_table.m_rangeHigh = std::bit_cast<DWORD>(1.0f);
    horizontal.RecalcMetrics();
    // 160 pixels over a range of 2 gives 80.
    EXPECT_FLOAT_EQ(horizontal.m_fPixelsPerUnit, 80.0f);
}

TEST_F(OldBarTest, APressSetsAValueWithinTheTablesRange)
{
    struct Case
    {
        bool reversed;
        int x;
        BOOL hit;
        LONG value;
    };
    // 160 pixels over 20 to 100 is 2 pixels a unit, so x 80 gives 20 + 80 / 2 = 60. A press up to
    // 20 pixels past either end still counts and is clamped to the range; one pixel further misses
    // and leaves the delivered 50. Reversed, x 1 lies 159 pixels from the right end, which is 99.5
    // and rounds to 100.
    const Case cases[] = {{false, -20, TRUE, 20},  {false, -21, FALSE, 50}, {false, 80, TRUE, 60},
                          {false, 180, TRUE, 100}, {false, 181, FALSE, 50}, {true, 0, TRUE, 100},
                          {true, 1, TRUE, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << (c.reversed ? " reversed" : ""));
        auto variable = MakeVariable();
        Deliver(*variable, 50);
        CHorizontalBar bar;
        Table(bar, 20, 100, {}, 0);
        bar.SetVar(1, variable.get());
        // Brings the delivered 50 into the bar, so that a miss can be seen to leave both the bar
        // and the variable unchanged.
        bar.Refresh();
        if (c.reversed)
            bar.m_nFlags |= COldBar::kReversed;
        EXPECT_EQ(bar.MouseHit(c.x, 10), c.hit);
        EXPECT_EQ(bar.m_value.Long(), c.value);
        EXPECT_EQ(variable->GetLong(), c.value);
    }
    // A float bar writes floats.
    auto variable = MakeVariable(kValueFloat);
    CHorizontalBar bar;
    bar.m_nFlags = 0x0A;
    bar.m_table.m_rangeLow = std::bit_cast<DWORD>(0.0f);
    bar.m_table.m_rangeHigh = std::bit_cast<DWORD>(1.0f);
    bar.RecalcMetrics();
    bar.SetVar(1, variable.get());
    // 40 of 160 pixels over a range of 0 to 1 is 0.25.
    EXPECT_TRUE(bar.MouseHit(40, 10));
    EXPECT_FLOAT_EQ(variable->GetFloat(), 0.25f);
    // Unbound: nothing.
    CHorizontalBar unbound;
    EXPECT_FALSE(unbound.MouseHit(10, 10));
    EXPECT_FALSE(unbound.Refresh());
    EXPECT_EQ(unbound.GetValueState(), 2);
}

TEST_F(OldBarTest, ChangingTheValueTypeConvertsRangeAndValue)
{
    CHorizontalBar bar;
    // The upper end does not fit in 16 bits and the lower one is negative, so the conversion has
    // to keep the full signed 32-bit range.
    Table(bar, -10, 70000, {}, 0);
    bar.m_value.SetLong(5);
    bar.ChangeValueType(kValueFloat);
    EXPECT_EQ(bar.GetBarValueType(), kValueFloat);
    EXPECT_EQ(bar.GetMin(), -10.0);
    EXPECT_EQ(bar.GetMax(), 70000.0);
    EXPECT_EQ(bar.m_value.Float(), 5.0f);
    // The scale follows the converted range without a separate call: 70000 - (-10) = 70010 units.
    EXPECT_FLOAT_EQ(bar.m_fPixelsPerUnit, 160.0f / 70010.0f);
    bar.m_value.SetFloat(2.5f);
    bar.ChangeValueType(kValueLong);
    EXPECT_EQ(bar.GetMax(), 70000.0);
    // The fraction of 2.5 is lost on the way back to long, so changing the type there and back can
    // alter a value.
    EXPECT_EQ(bar.m_value.Long(), 2);
}

TEST_F(OldBarTest, StoredFormAndItsOlderLayouts)
{
    CHorizontalBar bar;
    bar.SetVarName(1, "Level");
    bar.m_crBackground = 0x102030;
    bar.m_nFlags = 0x2D;
    ArchiveBytes golden;
    // The 16-bit design rectangle stores 20 before 160, while the 32-bit screen rectangle stores
    // 160 before 20. After the layout rule come the two names, then one word with the flags in the
    // top byte over the colour: 0x2D and 0x102030 make 0x2D102030. The table follows with its high
    // end before its low end, then the limits, the colours and the mode byte.
    const Bytes expected = golden.U16(0)
                               .U16(0)
                               .U16(20)
                               .U16(160)
                               .I32(0)
                               .I32(0)
                               .I32(160)
                               .I32(20)
                               .U8(3)
                               .Count(2)
                               .Str("")
                               .Str("Level")
                               .U32(0x2D102030)
                               .U32(100)
                               .U32(0)
                               .Count(0)
                               .Count(1)
                               .U32(0xFFFFFF)
                               .U8(0)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(bar), expected);

    // Version 234: no names of its own (the main variable's name in the base fields), the
    // table as an archived object with archived arrays, 16-bit values widened to long.
    ArchiveBytes old;
    old.U16(0).U16(0).U16(160).U16(20).Str("Level").U16(0).U16(0).U16(160).U16(20).U8(3);
    // Loading turns type 0 into long, so flags 0x2C are read back as 0x2D.
    old.U32(0x2C102030);                                  // value type 0
    // Just the low 16 bits count and they are signed: 0xFFF6 is 65526 - 65536 = -10, and 0xFF9C is
    // -100. Widening without the sign would give 65526 and 65436.
    old.Object("CMezek").U32(0x0000FFF6).U32(0x0000FF9C); // high -10, low -100
    old.Object("CFloatArray").Count(1).U32(std::bit_cast<DWORD>(-50.0f));
    old.Object("CDWordArray").Count(2).U32(1).U32(2);
    old.U8(1);
    // The version is global and selects the layout the next load expects, so it is set before
    // reading.
    SetProjectFileVersion(234);
    CVerticalBar read;
    korvo::test::LoadBytes(read, old.Get());
    EXPECT_STREQ(read.GetVarName(1), "Level");
    EXPECT_STREQ(read.GetVarName(0), "");
    EXPECT_EQ(read.m_nFlags, 0x2D);
    EXPECT_EQ(read.m_crBackground, 0x102030u);
    EXPECT_EQ(read.m_table.m_rangeLow, static_cast<DWORD>(-100));
    EXPECT_EQ(read.m_table.m_rangeHigh, static_cast<DWORD>(-10));
    EXPECT_EQ(read.m_table.m_limits.GetFloat(0), -50.0f);
    EXPECT_EQ(read.m_table.m_nMode, 1);
    // The same bar in a file of version 250 holds its table inline.
    ArchiveBytes newer;
    newer.I32(0).I32(0).I32(160).I32(20).Str("Level").I32(0).I32(0).I32(160).I32(20).U8(3);
    newer.U32(0x2C102030);
    // The same words as in the older table, but without class records around the table and its
    // arrays; the 16-bit values are still widened.
    newer.U32(0x0000FFF6)
        .U32(0x0000FF9C)
        .Count(1)
        .U32(std::bit_cast<DWORD>(-50.0f))
        .Count(2)
        .U32(1)
        .U32(2)
        .U8(1);
    SetProjectFileVersion(250);
    CVerticalBar same;
    korvo::test::LoadBytes(same, newer.Get());
    // Storing uses the global version too, so it goes back to the current one before both bars are
    // written and compared.
    SetProjectFileVersion(kProjectFileVersion);
    EXPECT_EQ(korvo::test::StoredBytes(same), korvo::test::StoredBytes(read));
    // A damaged table is an archive error.
    ArchiveBytes damaged;
    damaged.U16(0).U16(0).U16(20).U16(160).I32(0).I32(0).I32(160).I32(20).U8(3).Count(2).Str("").Str("");
    // One limit comes with a single colour, where the table with one limit above carries two.
    damaged.U32(0x09000000).U32(100).U32(0).Count(1).U32(0).Count(1).U32(0).U8(0);
    CHorizontalBar broken;
    EXPECT_THROW(korvo::test::LoadBytes(broken, damaged.Get()), CArchiveException);
}

TEST_F(OldBarTest, BarsByStepBandsAndGradient)
{
    ObjectApplication application;
    korvo::test::Canvas canvas(240, 170, RGB(255, 255, 255));
    CDC& dc = canvas.dc;
    // The rectangle is set before the table, whose recalculation then gives 200 / 100 = 2 pixels a
    // unit. The limits 25, 50 and 75 therefore lie 50, 100 and 150 pixels into the bar.
    auto bar = [](BYTE mode, LONG value) {
        auto horizontal = std::make_unique<CHorizontalBar>();
        horizontal->SetRect(RECT{0, 0, 200, 20});
        Table(*horizontal, 0, 100, {25, 50, 75}, mode);
        horizontal->m_value.SetLong(value);
        return horizontal;
    };
    const POINT row0{10, 10};
    // The point shifts the bar by 10, so a value of 60 ends at x = 10 + 60 * 2 = 130, the first
    // background pixel. 60 lies between the limits 50 and 75, which selects blue.
    bar(CMezek::kModeStep, 60)->Draw(&dc, &row0, nullptr, 1.0f);
    const POINT row1{10, 40};
    bar(CMezek::kModeBands, 60)->Draw(&dc, &row1, nullptr, 1.0f);
    const POINT row2{10, 70};
    bar(CMezek::kModeBands, 90)->Draw(&dc, &row2, nullptr, 1.0f);
    const POINT row3{10, 100};
    auto gradient = bar(CMezek::kModeGradient, 50);
    // The gradient runs between two colours with no limits, so the three limits and the two
    // surplus colours from the helper are removed.
    gradient->m_table.m_limits.RemoveAll();
    gradient->m_table.m_colors.SetSize(2);
    gradient->m_table.m_colors.SetAt(0, RGB(0, 0, 0));
    gradient->m_table.m_colors.SetAt(1, RGB(255, 255, 255));
    gradient->Draw(&dc, &row3, nullptr, 1.0f);
    const POINT row4{10, 130};
    // 150 is above the range's 100, so the fill has to stop at the bar's full 200 pixels.
    auto reversed = bar(CMezek::kModeStep, 150);
    reversed->m_nFlags |= COldBar::kReversed;
    reversed->Draw(&dc, &row4, nullptr, 1.0f);

    const std::string path = korvo::test::NewTestFolder() + "/old_bars.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/old_bars.png").c_str());
    // Copies the pixels once, so that the many lookups below share them.
    const std::vector<BYTE> bits = canvas.Bits();
    auto at = [&](int x, int y) { return canvas.At(bits, x, y); };
    // Step: the colour of the band of 60 over the bar; the black background after it.
    EXPECT_EQ(at(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(at(129, 20), RGB(0, 0, 255));
    EXPECT_EQ(at(130, 20), RGB(0, 0, 0));
    // Bands: band k in colour k up to each limit below the value, then the value's band.
    EXPECT_EQ(at(59, 50), RGB(255, 0, 0));
    // The first limit falls at x = 10 + 25 * 2 = 60, so red ends at 59 and green starts here.
    EXPECT_EQ(at(60, 50), RGB(0, 255, 0));
    EXPECT_EQ(at(110, 50), RGB(0, 0, 255));
    EXPECT_EQ(at(129, 50), RGB(0, 0, 255));
    EXPECT_EQ(at(130, 50), RGB(0, 0, 0));
    // Beyond every limit: the colour after the last.
    EXPECT_EQ(at(170, 80), RGB(255, 255, 0));
    // 90 ends at x = 10 + 90 * 2 = 190, which makes this the last filled pixel.
    EXPECT_EQ(at(189, 80), RGB(255, 255, 0));
    // The gradient of 50 between black and white.
    EXPECT_EQ(at(50, 110), RGB(127, 127, 127));
    // Reversed, a value beyond the range: the whole bar from the right.
    EXPECT_EQ(at(11, 140), RGB(255, 255, 0));
    EXPECT_EQ(at(208, 140), RGB(255, 255, 0));
}
