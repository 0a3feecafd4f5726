// The time axis: its division by the step table (ties to the finer step, a span of 0, too
// short an axis), label room for horizontal and vertical fonts, the sample-pixel mapping both
// ways, copies, drawing and the stored record.
#include "korvo/objects/XAxis.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::ObjectApplication;

namespace
{
class XAxisTest : public korvo::test::ProjectFileVersionTest
{};

// Places the axis at the origin and runs CalcScale before returning, so step, lowest, highest and
// length are ready to read. A test that then changes the range or the rectangle has to call
// CalcScale itself. With the default spacing of 40, a width of 400 leaves room for at most 10
// divisions, the limit behind most rows of the tables below.
CXAxis Axis(DWORD begin, DWORD end, int width, int spacing = 40)
{
    CXAxis axis;
    axis.m_rect = RECT{0, 0, width, 30};
    axis.m_nBegin = begin;
    axis.m_nEnd = end;
    axis.m_nSpacing = spacing;
    axis.CalcScale();
    return axis;
}
} // namespace

TEST_F(XAxisTest, Defaults)
{
    CXAxis axis;
    EXPECT_EQ(axis.m_nBegin, 90000u);
    EXPECT_EQ(axis.m_nEnd, 100000u);
    EXPECT_EQ(axis.m_color, 0xFF00FFu);
    EXPECT_EQ(axis.m_nOptions, 0x03);
    EXPECT_EQ(axis.m_nSampleWidth, 1);
    // No divisions and a highest of 1 show that construction fills in the range 90000 to 100000
    // but does not divide it; that takes a call of CalcScale.
    EXPECT_EQ(axis.m_nDivisions, 0);
    EXPECT_EQ(axis.m_nHighest, 1u);
    EXPECT_EQ(CXAxis::kSteps[0], 1u);
    // 43200000 s is 500 days.
    EXPECT_EQ(CXAxis::kSteps[CXAxis::kStepCount - 1], 43200000u);
}

// Runs CalcScale over spans from ten seconds to beyond the table. The bounds are the range widened
// outwards to multiples of the step: with 1800 s, 90000 is already the 50th multiple and stays,
// while 100000 moves up to 100800, the 56th, which gives 6 divisions. The row of ten seconds uses
// the limit of 10 divisions in full.
TEST_F(XAxisTest, DivisionTable)
{
    struct Case
    {
        const char* name;
        DWORD begin, end;
        int width;
        int divisions;
        DWORD step, lowest, highest;
    };
    const Case cases[] = {
        // 1800 s ties with 3600 s on the ratio and wins as the finer step; 900 s needs 12.
        {"90000..100000", 90000, 100000, 400, 6, 1800, 90000, 100800},
        {"one day", 0, 86400, 400, 8, 10800, 0, 86400},
        {"one minute", 1000, 1060, 400, 6, 10, 1000, 1060},
        {"ten seconds", 7, 17, 400, 10, 1, 7, 17},
        // The largest step of the table for a span larger than every step.
        {"years", 0, 0xF0000000, 400, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CXAxis axis = Axis(c.begin, c.end, c.width);
        // A highest of 0 marks the row that has no bounds to compare. It checks the step and that
        // the division count went past the limit of 10, then goes on to the next row.
        if (c.highest == 0)
        {
            // 94 steps of 500 days would be needed: the first candidate, too many, stays.
            EXPECT_EQ(axis.m_nStep, 43200000u);
            EXPECT_GT(axis.m_nDivisions, 10);
            continue;
        }
        EXPECT_EQ(axis.m_nDivisions, c.divisions);
        EXPECT_EQ(axis.m_nStep, c.step);
        EXPECT_EQ(axis.m_nLowest, c.lowest);
        EXPECT_EQ(axis.m_nHighest, c.highest);
        EXPECT_EQ(axis.m_nLength, c.width);
    }

    // A span of 0 and too short an axis keep the division there was.
    CXAxis axis = Axis(90000, 100000, 400);
    axis.m_nEnd = axis.m_nBegin;
    axis.CalcScale();
    EXPECT_EQ(axis.m_nStep, 1800u);
    // The new end makes the check on the step meaningful: 1800 s over 110000 s would take 62
    // divisions, so the step can still be 1800 only if it was left alone. A width of 39 is one
    // pixel short of the spacing of 40, so not even one division fits, and the length falls to 1.
    axis.m_nEnd = 200000;
    axis.m_rect.right = 39;
    axis.CalcScale();
    EXPECT_EQ(axis.m_nLength, 1);
    EXPECT_EQ(axis.m_nStep, 1800u);
}

// Covers the cell used without a device context and then one measured from a font that runs
// upwards. The same sums hold for both: the minimum height is text plus 15 pixels (13 + 15 = 28),
// and the margin is half the cell's width, truncated (7 / 2 = 3).
TEST_F(XAxisTest, LabelRoomHorizontalAndVertical)
{
    CXAxis axis;
    SIZE cell{};
    axis.GetCharCell(&cell, nullptr);
    EXPECT_EQ(cell.cx, 7);
    EXPECT_EQ(cell.cy, 13);
    SIZE minSize{};
    SIZE fullSize{};
    int margin = 0;
    axis.CalcLabelSize(nullptr, &minSize, &fullSize, &margin);
    // CalcLabelSize also writes m_nSpacing, so a caller that wants a spacing of its own must set
    // it after this call.
    EXPECT_EQ(axis.m_nSpacing, 100);
    EXPECT_EQ(minSize.cx, 200);
    EXPECT_EQ(minSize.cy, 28);
    EXPECT_EQ(fullSize.cx, 207);
    EXPECT_EQ(margin, 3);

    ObjectApplication app;
    LOGFONT upward;
    SetDefaultLogFont(&upward);
    std::strcpy(upward.lfFaceName, "Arial");
    upward.lfHeight = -12;
    // Escapement is in tenths of a degree, so 900 turns the text to run upwards. Height and
    // average width then change places in the cell, as the two checks after GetCharCell expect.
    upward.lfEscapement = 900;
    axis.m_nFont = static_cast<WORD>(app.tables.AddFont(upward));
    korvo::test::Canvas canvas(10, 10);
    TEXTMETRIC metrics{};
    CFont* old = canvas.dc.SelectObject(GetAppFont(axis.m_nFont));
    canvas.dc.GetTextMetrics(&metrics);
    canvas.dc.SelectObject(old);
    axis.GetCharCell(&cell, &canvas.dc);
    EXPECT_EQ(cell.cx, metrics.tmHeight);
    EXPECT_EQ(cell.cy, metrics.tmAveCharWidth);
    axis.CalcLabelSize(&canvas.dc, &minSize, &fullSize, &margin);
    // Twice the text height goes up to the next multiple of ten, and a value that is already one
    // still moves up: 30 becomes 40, as does 34.
    EXPECT_EQ(axis.m_nSpacing, ((2 * metrics.tmHeight) / 10 + 1) * 10);
    EXPECT_EQ(minSize.cy, 8 * metrics.tmAveCharWidth + 15);
    EXPECT_EQ(margin, metrics.tmHeight / 2);
}

// Maps every 13th sample to its pixel and back. 997 pixels is among the widths so that the
// division leaves remainders, and since the range is 1000 intervals long, the last sample is
// number 1000 for each interval.
TEST_F(XAxisTest, SamplesAndPixelsAreInverseWithinAPixel)
{
    for (int width : {400, 997, 1000})
        for (unsigned interval : {1u, 7u, 60u})
        {
            SCOPED_TRACE(std::to_string(width) + " px, " + std::to_string(interval) + " s");
            CXAxis axis = Axis(90000, 90000 + 1000 * interval, width);
            const int last = static_cast<int>((axis.m_nEnd - axis.m_nBegin) / interval);
            for (int n = 0; n <= last; n += 13)
            {
                const int pixel = axis.TimeToPixel(n, interval);
                const int back = axis.PixelToSample(pixel, static_cast<int>(interval), last);
                // A pixel holds span / width seconds of samples.
                const double perPixel = double(axis.m_nHighest - axis.m_nLowest) / width / interval;
                // The allowance uses the widened range from lowest to highest, because that is
                // what the pixels cover, not begin to end. The extra 1 leaves room for rounding on
                // the two conversions.
                EXPECT_LE(std::abs(back - n), perPixel + 1) << n;
            }
        }
    CXAxis axis = Axis(90000, 100000, 400);
    // Before the range begin, past the last sample, without length or interval.
    EXPECT_EQ(axis.TimeToPixel(-5, 60), axis.TimeToPixel(0, 60));
    EXPECT_EQ(axis.PixelToSample(-50, 60, 100), 0);
    // Pixel 399 stands for 399 × 10800 / 400 = 10773 s, which would be sample 179 at 60 s; the
    // result is held to the last sample, 100.
    EXPECT_EQ(axis.PixelToSample(399, 60, 100), 100);
    EXPECT_EQ(axis.PixelToSample(10, 0, 100), 0);
    // With no length both directions give 0 instead of dividing by it, just as an interval of 0
    // does above.
    axis.m_nLength = 0;
    EXPECT_EQ(axis.TimeToPixel(5, 60), 0);
    EXPECT_EQ(axis.PixelToSample(10, 60, 100), 0);
    // A range that begins after its first tick: sample 0 lies at the begin's pixel.
    CXAxis shifted = Axis(90100, 100000, 400);
    EXPECT_EQ(shifted.m_nLowest, 90000u);
    // The 100 s between the first tick and the begin are 3.7 pixels, and adding half the divisor,
    // 5400, rounds that to 4. Pixel 0 therefore lies before the first sample, and going back it
    // still gives sample 0, not a negative one.
    EXPECT_EQ(shifted.TimeToPixel(0, 60), (100 * 400 + 5400) / 10800);
    EXPECT_EQ(shifted.PixelToSample(0, 60, 100), 0);
}

// The form of a label depends on the step, on the span and on whether the time is a midnight.
// Steps below a minute show seconds and steps below an hour show minutes. A midnight turns into
// day and month when the axis spans days, while steps of days use that form for any time, even
// 01:30:15.
TEST_F(XAxisTest, LabelsByStepClassAndDayBoundary)
{
    BuildLocaleFormats();
    const CLocaleTime sample(static_cast<LONGLONG>(86400 * 3));
    const std::string dayMonth = sample.FormatDayMonth().GetString();
    struct Case
    {
        const char* name;
        DWORD begin, end;
        DWORD time;
        bool withSeconds, withMinutes, isDayMonth;
        int width = 400;
    };
    // 3 days + 01:30:15 is no midnight; 3 days is one.
    const DWORD day3 = 86400 * 3;
    const Case cases[] = {
        {"seconds", day3, day3 + 50, day3 + 5415, true, true, false},
        {"minutes", day3, day3 + 3000, day3 + 5415, false, true, false},
        {"minutes, a midnight within a day", day3 - 3000, day3 + 3000, day3, false, true, false},
        // 30-minute steps over two days on a wide axis.
        {"minutes, a midnight over days", day3 - 86400, day3 + 86400, day3, false, false, true, 4000},
        {"hours", day3, day3 + 40000, day3 + 5415, false, false, false},
        {"hours, a midnight over days", day3 - 90000, day3 + 90000, day3, false, false, true},
        {"days", 0, 86400 * 30, day3 + 5415, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CXAxis axis = Axis(c.begin, c.end, c.width);
        // Makes sure the wide row really tests minute steps. Two days in 30-minute steps are 96
        // divisions, which fit in 4000 / 40 = 100; at 400 pixels the step would be hours long and
        // the row would repeat a later one.
        if (c.width > 400)
        {
            EXPECT_GE(axis.m_nStep, 60u);
            EXPECT_LT(axis.m_nStep, 3600u);
        }
        const CLocaleTime time(static_cast<LONGLONG>(c.time));
        std::string expected;
        if (c.isDayMonth)
            expected = time.FormatDayMonth().GetString();
        else
            expected = time.FormatTime(c.withMinutes, c.withSeconds, FALSE, FALSE).GetString();
        EXPECT_EQ(axis.LabelText(c.time).GetString(), expected);
    }
    // The three clock forms differ, so the table tells them apart.
    const CLocaleTime t(static_cast<LONGLONG>(day3 + 5415));
    EXPECT_NE(t.FormatTime(TRUE, TRUE, FALSE, FALSE), t.FormatTime(TRUE, FALSE, FALSE, FALSE));
    EXPECT_NE(t.FormatTime(TRUE, FALSE, FALSE, FALSE), t.FormatTime(FALSE, FALSE, FALSE, FALSE));
    EXPECT_NE(t.FormatTime(FALSE, FALSE, FALSE, FALSE).GetString(), dayMonth);
}

TEST_F(XAxisTest, CopyAndStoredRecord)
{
    CXAxis source = Axis(90000, 100000, 400);
    // All bits are set in the source to show that CopyFrom carries over just the low two, giving
    // 0x03. The end margin differs on both sides, 9 against 2, to show that the target keeps its
    // own, while sample width and computed step are copied.
    source.m_nOptions = 0xFF;
    source.m_nEndMargin = 9;
    source.m_nSampleWidth = 4;
    CXAxis copy;
    copy.m_nOptions = 0x00;
    copy.m_nEndMargin = 2;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.m_nOptions, 0x03);
    EXPECT_EQ(copy.m_nEndMargin, 2);
    EXPECT_EQ(copy.m_nSampleWidth, 4);
    EXPECT_EQ(copy.m_nStep, 1800u);

    CXAxis axis;
    axis.m_color = 0x00404040;
    axis.m_nFont = 2;
    axis.m_nOptions = 0x01;
    // Options and colour share one 32-bit word: the options 0x01 in the top byte, the colour
    // 0x404040 in the lower three. The font index follows in two bytes.
    const Bytes golden = ArchiveBytes().U32(0x01404040).U16(2).Get();
    EXPECT_EQ(korvo::test::StoredBytes(axis), golden);
    CXAxis read;
    korvo::test::LoadBytes(read, golden);
    EXPECT_EQ(read.m_color, 0x404040u);
    EXPECT_EQ(read.m_nOptions, 0x01);
    EXPECT_EQ(read.m_nFont, 2);

    // An inline 60-byte font of version 250 and later goes to the document's fonts.
    korvo::test::RecordingDocument document;
    ObjectApplication app(&document);
    ArchiveBytes withFont;
    // The font index 0xFFFF announces that the font itself follows. Its 60 bytes are five 32-bit
    // numbers, eight single bytes and a face name padded with zeros to 32 bytes, so the padding
    // must stay exact.
    withFont.U32(0x02000000).U16(0xFFFF);
    withFont.I32(-11).I32(0).I32(900).I32(0).I32(400).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    std::string face = "Arial";
    face.resize(32, '\0');
    for (char ch : face)
        withFont.U8(static_cast<BYTE>(ch));
    korvo::test::LoadBytes(read, withFont.Get());
    ASSERT_EQ(document.fonts.size(), 1u);
    EXPECT_EQ(document.fonts[0].lfEscapement, 900);
    EXPECT_EQ(read.m_nFont, 40);
    // The same object held options 0x01 from the load before; 0x02 rather than 0x03 shows that
    // loading replaces the bits and does not add to them.
    EXPECT_EQ(read.m_nOptions, 0x02);
}

// Draws a horizontal and an upward axis on one canvas in different colours, so that each can be
// probed without picking up the other's ink.
TEST_F(XAxisTest, DrawsTicksLabelsAndLine)
{
    BuildLocaleFormats();
    ObjectApplication app;
    korvo::test::Canvas canvas(460, 140);
    CXAxis axis;
    axis.m_nFont = static_cast<WORD>(app.AddFont("Arial", -12));
    axis.m_rect = RECT{20, 10, 420, 60};
    axis.m_nBegin = 90000;
    axis.m_nEnd = 100000;
    axis.m_color = korvo::test::kBlue;
    int margin = 0;
    axis.CalcLabelSize(&canvas.dc, nullptr, nullptr, &margin);
    axis.m_nEndMargin = margin;
    // Has to come after CalcLabelSize, which overwrites the spacing, and before CalcScale, which
    // reads it; the seven ticks probed below depend on 40.
    axis.m_nSpacing = 40;
    axis.CalcScale();
    axis.Draw(&canvas.dc, nullptr);

    LOGFONT upward;
    SetDefaultLogFont(&upward);
    std::strcpy(upward.lfFaceName, "Arial");
    upward.lfHeight = -12;
    upward.lfEscapement = 900;
    CXAxis vertical;
    vertical.m_nFont = static_cast<WORD>(app.tables.AddFont(upward));
    vertical.m_rect = RECT{0, 0, 400, 60};
    vertical.m_nBegin = 86400 * 3 + 3600 * 20;
    vertical.m_nEnd = 86400 * 5;
    vertical.m_color = korvo::test::kRed;
    vertical.CalcLabelSize(&canvas.dc, nullptr, nullptr, nullptr);
    vertical.CalcScale();
    // The second axis has its rectangle at (0, 0), and this origin moves it to (20, 50). The first
    // is drawn with a null origin and appears where its own rectangle lies.
    const POINT origin{20, 50};
    vertical.Draw(&canvas.dc, &origin);
    const std::string path = korvo::test::NewTestFolder() + "/time_axes.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/time_axes.png").c_str());

    // Line from 20 to 420 inclusive, ticks 10 pixels down every 400 / 6 pixels.
    EXPECT_EQ(canvas.Row(10, 19, 421), "." + std::string(401, 'b') + ".");
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(canvas.Column(20 + 400 * i / 6, 10, 21), std::string(11, 'b') + ".") << i;
    EXPECT_GE(vertical.m_nDivisions, 4);
    EXPECT_EQ(canvas.Row(50, 19, 421), "." + std::string(401, 'r') + ".");
    // Horizontal labels below the upper axis's ticks; the first begins within the end margin
    // left of its tick, the last ends within it right of its tick.
    const std::vector<BYTE> bits = canvas.Bits();
    const RECT upperLabels = [&] {
        // Starts inside out so that the first blue pixel sets both sides. If no label were drawn,
        // left would stay at 1000 and fail the check against 22. Rows 25 to 44 lie below the upper
        // ticks, which end at 20, and above the lower axis at 50.
        RECT box{1000, 1000, -1, -1};
        for (int y = 25; y < 45; ++y)
            for (int x = 0; x < 460; ++x)
                if (canvas.At(bits, x, y) == korvo::test::kBlue)
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.right = std::max<LONG>(box.right, x);
                }
        return box;
    }();
    EXPECT_GE(upperLabels.left, 20 - margin);
    EXPECT_LE(upperLabels.left, 22);
    EXPECT_LE(upperLabels.right, 420 + margin);
    EXPECT_GE(upperLabels.right, 408);
    // Upward labels reach from 15 pixels below the lower axis downwards.
    bool upwardInk = false;
    for (int y = 66; y < 140; ++y)
        for (int x = 10; x < 30; ++x)
            upwardInk = upwardInk || canvas.At(bits, x, y) == korvo::test::kRed;
    EXPECT_TRUE(upwardInk);
}
