// The value axis: its division of ranges (the step table, ties, equal and reversed ends, too
// short an axis, ranges that are no number), the label format and exponent, the label room,
// copies, drawing and the stored record with its older forms.
#include "korvo/objects/YAxis.h"

#include "korvo/util/FileVersions.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::ObjectApplication;

namespace
{
class YAxisTest : public korvo::test::ProjectFileVersionTest
{};

CYAxis Axis(float min, float max, int height, BYTE options = CYAxis().m_nOptions)
{
    CYAxis axis;
    axis.m_rect = RECT{0, 0, 60, height};
    axis.m_fMin = min;
    axis.m_fMax = max;
    axis.m_nOptions = options;
    axis.CalcScale();
    return axis;
}

// The label texts from the top tick down, as the axis prints them.
std::vector<std::string> Labels(const CYAxis& axis)
{
    std::vector<std::string> out;
    for (int i = 0; i <= axis.m_nDivisions; ++i)
        out.emplace_back(axis.LabelText(i).GetString());
    return out;
}
} // namespace

TEST_F(YAxisTest, DefaultsAndNewAxesPrintInTheFixedFormat)
{
    CYAxis axis;
    EXPECT_EQ(axis.m_nDivisions, 0);
    EXPECT_EQ(axis.m_nLength, 1);
    EXPECT_EQ(axis.m_fMin, 111.0f);
    EXPECT_EQ(axis.m_fMax, 760.0f);
    EXPECT_EQ(axis.m_fHighest, 1.0f);
    EXPECT_EQ(axis.m_nDigits, 4);
    EXPECT_EQ(axis.m_nWidth, 5);
    EXPECT_EQ(axis.m_color, 0xFF0000u);
    EXPECT_EQ(axis.m_nSpacing, 40);
    EXPECT_EQ(axis.m_fScaleDivisor, 1.0f);
    // Engineering exponent, grid and (for new axes) the fixed format; the line on the right.
    EXPECT_EQ(axis.m_nOptions, 0x26);
    EXPECT_EQ(axis.m_nState, 0x04);
}

TEST_F(YAxisTest, DivisionTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float min, max;
        int height;
        BYTE options;
        int divisions;
        float step, lowest, highest;
        int exponent, intDigits;
        bool exponentShown;
    };
    const Case cases[] = {
        {"0..100", 0, 100, 200, 0x26, 5, 20, 0, 100, 0, 3, false},
        // 30 is tried between 50 and 20 but covers 0..120: a worse ratio.
        {"0..100 with 3", 0, 100, 200, 0x27, 5, 20, 0, 100, 0, 3, false},
        {"equal ends", 5, 5, 200, 0x26, 1, 5, 5, 10, 0, 2, false},
        {"0.2..0.7", 0.2f, 0.7f, 200, 0x26, 5, 0.1f, 0.2f, 0.7f, -3, 3, true},
        // Reversed ends are widened to 1e-34 above the minimum, which leaves 10 equal ends.
        {"reversed", 10, 5, 200, 0x26, 1, 10, 10, 20, 0, 2, false},
        {"general format", 0, 1000, 200, 0x06, 5, 200, 0, 1000, 0, 0, true},
        // Without the engineering exponent every label is divided by the power of the largest.
        {"plain exponent", 0, 1000, 200, 0x24, 5, 200, 0, 1000, 3, 0, true},
        {"negative", -7, 3, 100, 0x26, 2, 10, -10, 10, 0, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CYAxis axis = Axis(c.min, c.max, c.height, c.options);
        EXPECT_EQ(axis.m_nDivisions, c.divisions);
        EXPECT_FLOAT_EQ(axis.m_fStep, c.step);
        EXPECT_FLOAT_EQ(axis.m_fLowest, c.lowest);
        EXPECT_FLOAT_EQ(axis.m_fHighest, c.highest);
        EXPECT_EQ(axis.m_nExponent, c.exponent);
        EXPECT_EQ(axis.m_nIntDigits, c.intDigits);
        EXPECT_EQ((axis.m_nState & CYAxis::kStateExponent) != 0, c.exponentShown);
        EXPECT_EQ(axis.m_nLength, c.height);
    }

    // Too short an axis and a range that is no number keep the division there was.
    CYAxis axis = Axis(0, 100, 200);
    axis.m_rect.bottom = 39;
    axis.m_fMax = 1000;
    axis.CalcScale();
    EXPECT_EQ(axis.m_nLength, 1);
    EXPECT_EQ(axis.m_fHighest, 100.0f);
    axis.m_rect.bottom = 200;
    for (float bad : {nan, std::numeric_limits<float>::infinity()})
    {
        axis.m_fMax = bad;
        axis.CalcScale();
        EXPECT_EQ(axis.m_nDivisions, 5);
        EXPECT_EQ(axis.m_fHighest, 100.0f);
    }
    // The whole float range and the tiniest one end with a division.
    for (auto [lo, hi] : {std::pair{-3.4e38f, 3.4e38f}, std::pair{0.0f, 1e-37f}, std::pair{1e-40f, 2e-40f}})
    {
        const CYAxis wide = Axis(lo, hi, 400);
        EXPECT_GE(wide.m_nDivisions, 1);
        EXPECT_LE(wide.m_nDivisions, 10);
    }
}

TEST_F(YAxisTest, LabelTexts)
{
    EXPECT_EQ(Labels(Axis(0, 100, 200)),
              (std::vector<std::string>{"100.0", "80.0", "60.0", "40.0", "20.0", "0.0"}));
    const CYAxis small = Axis(0.2f, 0.7f, 200);
    EXPECT_EQ(Labels(small),
              (std::vector<std::string>{"700.0", "600.0", "500.0", "400.0", "300.0", "200.0"}));
    EXPECT_EQ(Labels(Axis(0, 1000, 200, 0x06)),
              (std::vector<std::string>{"1000", "800", "600", "400", "200", "0"}));
    EXPECT_EQ(Labels(Axis(0, 1000, 200, 0x24)),
              (std::vector<std::string>{"1.0000", "0.8000", "0.6000", "0.4000", "0.2000", "0.0000"}));
}

TEST_F(YAxisTest, EveryLabelIsItsDivisionsValueAndZeroReadsZero)
{
    using Texts = std::vector<std::string>;
    struct Case
    {
        const char* name;
        float min, max;
        int height;
        BYTE options;
        Texts labels;
    };
    const Case cases[] = {
        {"0..1 general", 0, 1, 200, 0x06, Texts{"1", "0.8", "0.6", "0.4", "0.2", "0"}},
        {"0..1 fixed", 0, 1, 200, 0x26, Texts{"1.000", "0.800", "0.600", "0.400", "0.200", "0.000"}},
        {"-1..1 general", -1, 1, 200, 0x06, Texts{"1", "0.5", "0", "-0.5", "-1"}},
        {"-1..1 fixed", -1, 1, 200, 0x26, Texts{"1.000", "0.500", "0.000", "-0.500", "-1.000"}},
        // The float 0.3 lies just above 6 x 0.05: the top tick is 0.35.
        {"0..0.3 general", 0, 0.3f, 280, 0x06,
         Texts{"0.35", "0.3", "0.25", "0.2", "0.15", "0.1", "0.05", "0"}},
        {"0..0.3 fixed", 0, 0.3f, 280, 0x26,
         Texts{"350.0", "300.0", "250.0", "200.0", "150.0", "100.0", "50.0", "0.0"}},
        {"0..100 general", 0, 100, 200, 0x06, Texts{"100", "80", "60", "40", "20", "0"}},
        {"0..100 fixed", 0, 100, 200, 0x26, Texts{"100.0", "80.0", "60.0", "40.0", "20.0", "0.0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Labels(Axis(c.min, c.max, c.height, c.options)), c.labels);
    }
}

TEST_F(YAxisTest, PictureOfAZeroToOneAxis)
{
    // Labels drawn in both formats; a stray "e-08" would make the bottom label far wider than
    // the "0" beside the top label's "1".
    ObjectApplication app;
    korvo::test::Canvas canvas(240, 260);
    const WORD font = static_cast<WORD>(app.AddFont("Arial", -12));
    int x = 0;
    for (BYTE options : {BYTE{0x06}, BYTE{0x26}})
    {
        CYAxis axis = Axis(0, 1, 200, options);
        axis.m_nFont = font;
        axis.m_rect = RECT{x, 20, x + 100, 220};
        axis.CalcLabelSize(&canvas.dc, nullptr, nullptr, nullptr);
        axis.CalcScale();
        ASSERT_EQ(axis.m_nDivisions, 5);
        axis.Draw(&canvas.dc, nullptr);
        x += 120;
    }
    korvo::test::SavePicture(canvas.bitmap, "value_axis_0_to_1.png");
    // The general format's bottom label ("0") is no wider than its top one ("1").
    const std::vector<BYTE> bits = canvas.Bits();
    auto leftmostInk = [&](int y0, int y1) {
        for (int xx = 0; xx < 100; ++xx)
            for (int y = y0; y <= y1; ++y)
                if (canvas.At(bits, xx, y) != korvo::test::kWhite)
                    return xx;
        return 100;
    };
    EXPECT_GE(leftmostInk(212, 228), leftmostInk(12, 28) - 4);
}

TEST_F(YAxisTest, LabelRoomWithAndWithoutFont)
{
    CYAxis axis;
    SIZE minSize{};
    SIZE fullSize{};
    int half = 0;
    axis.CalcLabelSize(nullptr, &minSize, &fullSize, &half);
    // 7 x 13 without a font: spacing 30, band (5 + 1) x 7 + 15.
    EXPECT_EQ(axis.m_nSpacing, 30);
    EXPECT_EQ(minSize.cx, 57);
    EXPECT_EQ(minSize.cy, 60);
    EXPECT_EQ(fullSize.cx, 57);
    EXPECT_EQ(fullSize.cy, 75 + 13);
    EXPECT_EQ(half, 6);
    axis.m_nOptions &= static_cast<BYTE>(~CYAxis::kFixedFormat);
    axis.CalcLabelSize(nullptr, &minSize, nullptr, nullptr);
    EXPECT_EQ(minSize.cx, 14 * 7 + 15);

    ObjectApplication app;
    axis.m_nFont = static_cast<WORD>(app.AddFont("Arial", -20));
    korvo::test::Canvas canvas(10, 10);
    axis.CalcLabelSize(&canvas.dc, &minSize, &fullSize, &half);
    TEXTMETRIC metrics{};
    CFont* old = canvas.dc.SelectObject(GetAppFont(axis.m_nFont));
    canvas.dc.GetTextMetrics(&metrics);
    canvas.dc.SelectObject(old);
    EXPECT_EQ(axis.m_nSpacing, ((2 * metrics.tmHeight) / 10 + 1) * 10);
    EXPECT_EQ(half, metrics.tmHeight / 2);
    EXPECT_EQ(minSize.cx, 14 * metrics.tmAveCharWidth + 15);
}

TEST_F(YAxisTest, CopyKeepsTheOwnersMarksAndRanges)
{
    CYAxis source = Axis(0.2f, 0.7f, 200, 0x3F);
    source.m_nState = 0x0F;
    source.m_fHomeMin = 1;
    source.m_fDataMax = 2;
    source.m_color = 0x123456;
    CYAxis copy;
    copy.m_nState = 0x01;
    copy.m_fHomeMin = 7;
    copy.m_fDataMax = 8;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.m_nDivisions, source.m_nDivisions);
    EXPECT_EQ(copy.m_fScaleDivisor, source.m_fScaleDivisor);
    EXPECT_EQ(copy.m_nOptions, 0x3F);
    EXPECT_EQ(copy.m_color, 0x123456u);
    // State bits 1 and 2 come over; 0 and 3 and the home and data ranges stay.
    EXPECT_EQ(copy.m_nState, 0x07);
    EXPECT_EQ(copy.m_fHomeMin, 7.0f);
    EXPECT_EQ(copy.m_fDataMax, 8.0f);
}

TEST_F(YAxisTest, StoredRecordAndOlderForms)
{
    CYAxis axis;
    axis.m_color = 0xAB123456; // only the colour's 24 bits are stored
    axis.m_nFont = 3;
    axis.m_fStoredMax = 250.0f;
    axis.m_fStoredMin = -5.0f;
    axis.m_nDigits = 6;
    axis.m_nWidth = 7;
    const Bytes golden = ArchiveBytes().U32(0x26123456).U16(3).F32(250.0f).F32(-5.0f).U8(6).U8(7).Get();
    EXPECT_EQ(korvo::test::StoredBytes(axis), golden);
    CYAxis read;
    korvo::test::LoadBytes(read, golden);
    EXPECT_EQ(read.m_color, 0x123456u);
    EXPECT_EQ(read.m_nOptions, 0x26);
    EXPECT_EQ(read.m_nFont, 3);
    EXPECT_EQ(read.m_fStoredMax, 250.0f);
    EXPECT_EQ(read.m_fStoredMin, -5.0f);
    EXPECT_EQ(read.m_nDigits, 6);
    EXPECT_EQ(read.m_nWidth, 7);

    // An inline font is never written.
    axis.m_nFont = 0xFFFF;
    EXPECT_EQ(korvo::test::StoredBytes(axis)[4], 0);
    EXPECT_EQ(korvo::test::StoredBytes(axis)[5], 0);

    korvo::test::RecordingDocument document;
    ObjectApplication app(&document);
    // Version 337: no digits and width; the general format becomes the fixed one.
    SetProjectFileVersion(337);
    CYAxis old;
    korvo::test::LoadBytes(old, ArchiveBytes().U32(0x02000080).U16(1).F32(10).F32(0).Get());
    EXPECT_EQ(old.m_nOptions, 0x22);
    EXPECT_EQ(old.m_nDigits, 4);
    EXPECT_EQ(old.m_nWidth, 5);
    EXPECT_EQ(old.m_color, 0x80u);

    // Version 249: an inline font of the older 50-byte form, added to the document's fonts.
    SetProjectFileVersion(249);
    ArchiveBytes older;
    older.U32(0x00FF0000).U16(0xFFFF);
    older.U16(static_cast<WORD>(-14))
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(700)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0);
    std::string face = "Arial";
    face.resize(32, '\0');
    for (char ch : face)
        older.U8(static_cast<BYTE>(ch));
    older.F32(1).F32(0);
    CYAxis withFont;
    korvo::test::LoadBytes(withFont, older.Get());
    ASSERT_EQ(document.fonts.size(), 1u);
    EXPECT_EQ(withFont.m_nFont, 40);
    EXPECT_EQ(document.fonts[0].lfHeight, -14);
    EXPECT_EQ(document.fonts[0].lfWeight, 700);
    EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
    EXPECT_EQ(withFont.m_nOptions, 0x20);

    // Digits and width from a damaged file are held to what labels can show.
    SetProjectFileVersion(338);
    CYAxis held;
    korvo::test::LoadBytes(held, ArchiveBytes().U32(0).U16(0).F32(1).F32(0).U8(0x80).U8(100).Get());
    EXPECT_EQ(held.m_nDigits, CYAxis::kMinDigits);
    EXPECT_EQ(held.m_nWidth, CYAxis::kMaxWidth);
}

TEST_F(YAxisTest, DrawsTicksLabelsAndLineOnEitherSide)
{
    ObjectApplication app;
    korvo::test::Canvas canvas(200, 260);
    CYAxis right = Axis(0.2f, 0.7f, 200);
    right.m_nFont = static_cast<WORD>(app.AddFont("Arial", -12));
    right.m_rect = RECT{0, 20, 80, 220};
    right.CalcLabelSize(&canvas.dc, nullptr, nullptr, nullptr);
    right.CalcScale();
    right.m_color = korvo::test::kBlue;
    right.Draw(&canvas.dc, nullptr);
    CYAxis left = Axis(0, 100, 200);
    left.m_nState = 0;
    left.m_color = korvo::test::kRed;
    const POINT origin{110, 20};
    left.m_rect = RECT{0, 0, 80, 200};
    left.CalcScale();
    left.Draw(&canvas.dc, &origin);
    const std::string path = korvo::test::NewTestFolder() + "/value_axes.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/value_axes.png").c_str());

    // The right axis: its line at x 80 from 20 to 220, ticks from 70; the left one at x 110
    // with ticks to 120.
    EXPECT_EQ(canvas.Column(80, 19, 221), "." + std::string(201, 'b') + ".");
    EXPECT_EQ(canvas.Row(20, 69, 80), ".bbbbbbbbbbb");
    EXPECT_EQ(canvas.Row(60, 69, 80), ".bbbbbbbbbbb");
    EXPECT_EQ(canvas.Column(110, 19, 221), "." + std::string(201, 'r') + ".");
    EXPECT_EQ(canvas.Row(100, 109, 121), "." + std::string(11, 'r') + ".");
    // Labels end 15 pixels left of the right axis's line and begin 15 right of the left one's.
    const std::vector<BYTE> bits = canvas.Bits();
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (canvas.At(bits, x, y) != korvo::test::kWhite)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(0, 65, 14, 26));
    EXPECT_FALSE(inkIn(66, 69, 0, 259));
    EXPECT_TRUE(inkIn(125, 199, 94, 106));
    EXPECT_FALSE(inkIn(121, 124, 0, 259));
}
