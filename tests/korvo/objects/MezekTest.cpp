// The threshold colour table: colours by step and by gradient (with equal range ends and
// values that are no number), the range ends by value type, copies, and the stored form in
// both layouts, with tables that break its rules refused whole.
#include "korvo/objects/Mezek.h"

#include "korvo/util/FileVersions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
class MezekTest : public testing::Test
{
protected:
    void TearDown() override { SetProjectFileVersion(kProjectFileVersion); }
};

DWORD Float(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Limits 10 and 20 with red, green and blue.
void Steps(CMezek& table)
{
    table.m_limits.AddFloat(10);
    table.m_limits.AddFloat(20);
    table.m_colors.RemoveAll();
    table.m_colors.Add(RGB(255, 0, 0));
    table.m_colors.Add(RGB(0, 255, 0));
    table.m_colors.Add(RGB(0, 0, 255));
}

void Gradient(CMezek& table, COLORREF from, COLORREF to)
{
    table.m_nMode = CMezek::kModeGradient;
    table.m_colors.RemoveAll();
    table.m_colors.Add(from);
    table.m_colors.Add(to);
}
} // namespace

TEST_F(MezekTest, StepsGiveTheColourOfTheBandTheValueLiesIn)
{
    CMezek table;
    for (const BYTE mode : {CMezek::kModeStep, CMezek::kModeBands})
    {
        table.m_nMode = mode;
        for (const float value : {-1e30f, 0.0f, 50.0f})
            EXPECT_EQ(table.GetColor(1, value), 0xFFFFFFu) << value;
    }
    Steps(table);
    struct Case
    {
        float value;
        COLORREF colour;
    };
    const Case cases[] = {{10.0f, RGB(255, 0, 0)}, {10.5f, RGB(0, 255, 0)},
                          {20.0f, RGB(0, 255, 0)}, {25.0f, RGB(0, 0, 255)},
                          {-5.0f, RGB(255, 0, 0)}, {std::numeric_limits<float>::quiet_NaN(), RGB(255, 0, 0)}};
    for (const BYTE mode : {CMezek::kModeStep, CMezek::kModeBands})
    {
        table.m_nMode = mode;
        for (const Case& c : cases)
            EXPECT_EQ(table.GetColor(2, c.value), c.colour) << c.value;
    }
    table.m_nMode = 3;
    EXPECT_EQ(table.GetColor(1, 25.0f), 0u);
}

TEST_F(MezekTest, TheGradientInterpolatesEachChannelOnItsOwnBits)
{
    CMezek table;
    Gradient(table, RGB(0, 0, 0), RGB(255, 255, 255));
    struct Case
    {
        float value;
        COLORREF colour;
    };
    // 50: 127.5 cut to 127; 150: 382 and its own bits (0x17E, 0x17E80, 0x17E8000) kept.
    const Case cases[] = {{0.0f, 0x000000},   {100.0f, 0xFFFFFF}, {50.0f, 0x7F7F7F},
                          {150.0f, 0x7E7E7E}, {25.0f, 0x3F3F3F},  {-10.0f, 0xE6E6E7}};
    for (const Case& c : cases)
        EXPECT_EQ(table.GetColor(1, c.value), c.colour) << c.value;

    // The range by value type: a float range, a 16-bit range in the low half.
    table.m_rangeLow = Float(-1.0f);
    table.m_rangeHigh = Float(1.0f);
    EXPECT_EQ(table.GetColor(2, 0.0f), 0x7F7F7Fu);
    table.m_rangeLow = 0xABCD0000u | static_cast<WORD>(-100);
    table.m_rangeHigh = 0xFFFF0064u; // 100 below garbage in the high half
    EXPECT_EQ(table.GetColor(0, 0.0f), 0x7F7F7Fu);
    // Another value type takes the value itself as the place in the range.
    EXPECT_EQ(table.GetColor(7, 0.5f), 0x7F7F7Fu);

    // Equal ends, and values that are no number, give the first colour; so do values far
    // beyond any channel.
    Gradient(table, RGB(10, 20, 30), RGB(200, 200, 200));
    table.m_rangeLow = 5;
    table.m_rangeHigh = 5;
    EXPECT_EQ(table.GetColor(1, 5.0f), RGB(10, 20, 30));
    EXPECT_EQ(table.GetColor(1, 99.0f), RGB(10, 20, 30));
    table.m_rangeHigh = 10;
    EXPECT_EQ(table.GetColor(1, std::numeric_limits<float>::quiet_NaN()), RGB(10, 20, 30));
    EXPECT_EQ(table.GetColor(1, std::numeric_limits<float>::infinity()), RGB(10, 20, 30));
    EXPECT_EQ(table.GetColor(1, 1e30f), 0u);
    // A gradient with one colour has nothing to interpolate.
    table.m_colors.SetSize(1);
    EXPECT_EQ(table.GetColor(1, 7.0f), 0u);
}

TEST_F(MezekTest, CopyFromTakesEverything)
{
    CMezek source;
    Steps(source);
    source.m_rangeLow = 3;
    source.m_rangeHigh = 33;
    source.m_nMode = CMezek::kModeBands;
    CMezek copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.m_limits.GetSize(), 2);
    EXPECT_EQ(copy.m_limits.GetFloat(1), 20.0f);
    EXPECT_EQ(copy.m_colors.GetAt(2), RGB(0, 0, 255));
    EXPECT_EQ(copy.m_rangeLow, 3u);
    EXPECT_EQ(copy.m_rangeHigh, 33u);
    EXPECT_EQ(copy.m_nMode, CMezek::kModeBands);
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.m_colors.GetSize(), 3);
}

TEST_F(MezekTest, StoredFormsOfBothLayouts)
{
    CMezek table;
    EXPECT_EQ(korvo::test::StoredBytes(table),
              ArchiveBytes().U32(100).U32(0).Count(0).Count(1).U32(0xFFFFFF).U8(0).Get());
    Steps(table);
    table.m_nMode = CMezek::kModeBands;
    const Bytes newest = ArchiveBytes()
                             .U32(100)
                             .U32(0)
                             .Count(2)
                             .U32(Float(10))
                             .U32(Float(20))
                             .Count(3)
                             .U32(RGB(255, 0, 0))
                             .U32(RGB(0, 255, 0))
                             .U32(RGB(0, 0, 255))
                             .U8(1)
                             .Get();
    EXPECT_EQ(korvo::test::StoredBytes(table), newest);

    // Before version 250 the two arrays are archived objects; the table is the same.
    ArchiveBytes old;
    old.U32(100).U32(0);
    old.Object("CFloatArray").Count(2).U32(Float(10)).U32(Float(20));
    old.Object("CDWordArray").Count(3).U32(RGB(255, 0, 0)).U32(RGB(0, 255, 0)).U32(RGB(0, 0, 255));
    old.U8(1);
    SetProjectFileVersion(249);
    CMezek read;
    korvo::test::LoadBytes(read, old.Get());
    EXPECT_EQ(korvo::test::StoredBytes(read), newest);
    SetProjectFileVersion(250);
    CMezek again;
    korvo::test::LoadBytes(again, newest);
    EXPECT_EQ(korvo::test::StoredBytes(again), newest);
}

TEST_F(MezekTest, TablesThatBreakTheirRulesAreRefusedWhole)
{
    auto table = [](unsigned limits, unsigned colours, unsigned mode) {
        ArchiveBytes bytes;
        bytes.U32(50).U32(5).Count(limits);
        for (unsigned i = 0; i < limits; ++i)
            bytes.U32(Float(static_cast<float>(i)));
        bytes.Count(colours);
        for (unsigned i = 0; i < colours; ++i)
            bytes.U32(i);
        return bytes.U8(mode).Get();
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
        int version;
    };
    ArchiveBytes wrongClass;
    wrongClass.U32(100).U32(0).Object("CStringArray").Count(0).Object("CDWordArray").Count(1).U32(0).U8(0);
    const Case cases[] = {
        {"no colour", table(0, 0, 0), 338},
        {"seventeen bands", table(16, 17, 0), 338},
        {"a limit too many", table(2, 2, 1), 338},
        {"a limit too few", table(0, 3, 0), 338},
        {"a gradient of one colour", table(0, 1, 2), 338},
        {"a gradient of three colours", table(0, 3, 2), 338},
        {"old: an array of another class", wrongClass.Get(), 249},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetProjectFileVersion(c.version);
        CMezek read;
        Steps(read);
        EXPECT_THROW(korvo::test::LoadBytes(read, c.bytes), CArchiveException);
        EXPECT_EQ(read.m_limits.GetSize(), 2);
        EXPECT_EQ(read.m_colors.GetSize(), 3);
        EXPECT_EQ(read.m_rangeHigh, 100u);
    }
    // What the rules allow: 16 bands, a gradient of two colours.
    SetProjectFileVersion(kProjectFileVersion);
    CMezek read;
    korvo::test::LoadBytes(read, table(15, 16, 0));
    EXPECT_EQ(read.GetBandCount(), 16);
    korvo::test::LoadBytes(read, table(0, 2, 2));
    EXPECT_EQ(read.m_nMode, CMezek::kModeGradient);
}

TEST_F(MezekTest, RangeEndsByValueType)
{
    EXPECT_EQ(RangeEndAsFloat(0x0000FFFFu, 0), -1.0f);
    EXPECT_EQ(RangeEndAsFloat(0x0000FFFFu, 1), 65535.0f);
    EXPECT_EQ(RangeEndAsFloat(0xFFFFFFFFu, 1), -1.0f);
    EXPECT_EQ(RangeEndAsFloat(Float(2.5f), 2), 2.5f);
}
