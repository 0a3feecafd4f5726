// Drawing a series through the axes, probed pixel by pixel on tiny fixtures: absent samples,
// one sample, a line crossing the whole plot, runs of equal values, fills, the two column
// forms, steps and markers, the ring's wrap, and bounds a damaged ring or axis may not pass.
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

using korvo::test::Canvas;
using korvo::test::kBlue;
using korvo::test::kWhite;

namespace
{
constexpr RECT kPlot{10, 10, 110, 60};

// A time axis of 100 s over 100 pixels (sample k of interval I at x = 10 + k × I) and a value
// axis of 100 … 0 over 50 pixels (y = 10 + (100 − v) / 2, truncated).
struct Curve
{
    CXAxis time;
    CYAxis value;
    CDWordArray values;
    CByteArray validity;

    explicit Curve(std::initializer_list<std::optional<float>> samples, int timeLength = 100)
    {
        time.m_nLowest = 0;
        time.m_nHighest = 100;
        time.m_nBegin = 0;
        time.m_nEnd = 100;
        time.m_nLength = timeLength;
        value.m_fHighest = 100;
        value.m_fLowest = 0;
        value.m_nLength = 50;
        for (const auto& s : samples)
        {
            values.Add(std::bit_cast<DWORD>(s.value_or(0.0f)));
            validity.Add(s ? 1 : 0);
        }
    }
    void Draw(Canvas& canvas, unsigned interval, int density, int style, BOOL fill, int first = 0,
              int ringStart = 0, int end = -1) const
    {
        time.DrawCurve(&canvas.dc, &value, first, ringStart, end < 0 ? values.GetSize() : end, interval,
                       kBlue, &kPlot, &values, &validity, density, style, fill);
    }
};

std::string Blue(int n)
{
    return std::string(static_cast<std::size_t>(n), 'b');
}
} // namespace

TEST(XAxisCurveTest, AbsentSamplesDrawNothingInAnyForm)
{
    korvo::test::ObjectApplication app;
    const std::optional<float> none;
    const Curve curve({none, none, none, none});
    for (int style = 0; style <= 3; ++style)
        for (int density = 0; density <= 2; ++density)
            for (BOOL fill : {FALSE, TRUE})
            {
                SCOPED_TRACE(std::to_string(style) + "/" + std::to_string(density) + "/" +
                             std::to_string(fill));
                Canvas canvas(130, 80);
                curve.Draw(canvas, 10, density, style, fill);
                EXPECT_FALSE(canvas.HasInk());
            }
}

TEST(XAxisCurveTest, OneSampleIsOnlyAMarker)
{
    korvo::test::ObjectApplication app;
    const Curve curve({50.0f});
    for (int density = 0; density <= 2; ++density)
        for (BOOL fill : {FALSE, TRUE})
        {
            Canvas canvas(130, 80);
            curve.Draw(canvas, 10, density, CXAxis::kStyleLine, fill);
            EXPECT_FALSE(canvas.HasInk()) << density << fill;
        }
    // At x 10, y 35: the marker's left half is held to the plot's left edge.
    for (int style : {CXAxis::kStyleRoundMarkers, CXAxis::kStyleSquareMarkers})
    {
        Canvas canvas(130, 80);
        curve.Draw(canvas, 10, 0, style, FALSE);
        const RECT ink = canvas.Ink();
        EXPECT_EQ(ink.left, 10) << style;
        EXPECT_EQ(ink.right, 14) << style;
        EXPECT_EQ(ink.top, 32) << style;
        EXPECT_EQ(ink.bottom, 39) << style;
    }
    Canvas square(130, 80);
    const Curve middle({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 50.0f});
    middle.Draw(square, 10, 0, CXAxis::kStyleSquareMarkers, FALSE);
    EXPECT_EQ(square.Row(32, 56, 64), "." + Blue(7) + ".");
    EXPECT_EQ(square.Row(35, 56, 64), ".b.....b.");
    Canvas filled(130, 80);
    middle.Draw(filled, 10, 0, CXAxis::kStyleSquareMarkers, TRUE);
    EXPECT_EQ(filled.Row(35, 56, 64), "." + Blue(7) + ".");
}

TEST(XAxisCurveTest, LineFromAboveToBelowIsDrawnBetweenItsCrossings)
{
    korvo::test::ObjectApplication app;
    // (10, -40) to (20, 110): it crosses the top (y 10) at x 13 and the bottom (60) at x 16.
    const Curve curve({200.0f, -100.0f});
    Canvas canvas(130, 130);
    curve.Draw(canvas, 10, 0, CXAxis::kStyleLine, FALSE);
    const RECT ink = canvas.Ink();
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.bottom, 60);
    EXPECT_EQ(ink.left, 13);
    EXPECT_LE(ink.right, 17);
    EXPECT_EQ(canvas.At(13, 10), kBlue);

    // Leaving through the top ends at the row above it; entering starts on the border.
    Canvas leaving(130, 130);
    Curve({50.0f, 300.0f, 50.0f}).Draw(leaving, 10, 0, CXAxis::kStyleLine, FALSE);
    const RECT out = leaving.Ink();
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.bottom, 36);
    EXPECT_EQ(out.left, 10);
    EXPECT_LE(out.right, 31);

    // Both ends above the plot: nothing without fill, the whole height with it.
    Canvas above(130, 130);
    Curve({300.0f, 400.0f}).Draw(above, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_FALSE(above.HasInk());
    Curve({300.0f, 400.0f}).Draw(above, 10, 0, CXAxis::kStyleLine, TRUE);
    EXPECT_EQ(above.Column(15, 9, 61), "." + Blue(51) + ".");
    EXPECT_EQ(above.Row(30, 9, 21), "." + Blue(11) + ".");
}

TEST(XAxisCurveTest, EqualValuesMergeIntoOneRun)
{
    korvo::test::ObjectApplication app;
    // A run of 50 from x 10 to 40, then up to 80 at x 50.
    Canvas canvas(130, 80);
    Curve({50.0f, 50.0f, 50.0f, 50.0f, 80.0f}).Draw(canvas, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_EQ(canvas.Row(35, 9, 41), "." + Blue(31) + ".");
    EXPECT_EQ(canvas.At(49, 21), kBlue);
    EXPECT_EQ(canvas.Ink().top, 21);
    // The last sample is always a point: a run that ends the series is drawn to its end.
    Canvas last(130, 80);
    Curve({50.0f, 50.0f, 50.0f}).Draw(last, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_EQ(last.Row(35, 9, 31), "." + Blue(20) + "..");
    // A gap ends the run at the sample before it; the next line starts afresh.
    Canvas gap(130, 80);
    Curve({50.0f, 50.0f, 50.0f, std::nullopt, 80.0f, 80.0f}).Draw(gap, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_EQ(gap.Row(35, 9, 31), "." + Blue(20) + "..");
    EXPECT_EQ(gap.Row(20, 49, 61), "." + Blue(10) + "..");
    EXPECT_EQ(gap.At(45, 27), kWhite);
}

TEST(XAxisCurveTest, FillReachesThePlotBottom)
{
    korvo::test::ObjectApplication app;
    Canvas canvas(130, 80);
    Curve({50.0f, 50.0f, 50.0f, 80.0f}).Draw(canvas, 10, 0, CXAxis::kStyleLine, TRUE);
    // The run of 50 as a rectangle from x 10 to 30, the slope up to (40, 20) as a polygon.
    EXPECT_EQ(canvas.Column(15, 34, 60), "." + Blue(26));
    EXPECT_EQ(canvas.Column(25, 34, 60), "." + Blue(26));
    EXPECT_EQ(canvas.Column(35, 26, 60), "." + Blue(34));
    EXPECT_EQ(canvas.At(35, 24), kWhite);
    EXPECT_EQ(canvas.At(9, 50), kWhite);
    EXPECT_EQ(canvas.At(42, 50), kWhite);
    // Below the plot nothing is painted.
    Canvas below(130, 80);
    Curve({-50.0f, -60.0f}).Draw(below, 10, 0, CXAxis::kStyleLine, TRUE);
    EXPECT_FALSE(below.HasInk());
}

TEST(XAxisCurveTest, ColumnsJoinThroughTheirMidPoints)
{
    korvo::test::ObjectApplication app;
    // Ten samples a pixel (the axis is 10 pixels long over the 100 s): density 1 puts samples
    // 0 to 4 in column 10, 5 to 14 in 11, 15 on in 12.
    Curve step({}, 10);
    for (auto [count, v] : {std::pair{5, 50.0f}, std::pair{12, 80.0f}})
        for (int i = 0; i < count; ++i)
        {
            step.values.Add(std::bit_cast<DWORD>(v));
            step.validity.Add(1);
        }
    Canvas one(130, 80);
    step.Draw(one, 1, 1, CXAxis::kStyleLine, FALSE);
    // y 35 then y 20: mid 28; column 10 from 28 to 35, column 11 from 27 to 20 and column 12
    // (the last sample's own column) without it: y 20.
    EXPECT_EQ(one.Column(10, 19, 36), std::string(9, '.') + Blue(8) + ".");
    EXPECT_EQ(one.Column(11, 19, 36), "." + Blue(8) + std::string(9, '.'));
    EXPECT_EQ(one.Column(12, 19, 21), ".b.");
    EXPECT_FALSE(one.At(13, 20) == kBlue);

    // Alternating ends fill whole columns; density 2 steps ten samples a column from x 10.
    Curve alternating({}, 10);
    for (int i = 0; i < 30; ++i)
    {
        alternating.values.Add(std::bit_cast<DWORD>(i % 2 ? 0.0f : 100.0f));
        alternating.validity.Add(1);
    }
    for (int density : {1, 2})
    {
        SCOPED_TRACE(density);
        Canvas canvas(130, 80);
        alternating.Draw(canvas, 1, density, CXAxis::kStyleLine, FALSE);
        EXPECT_EQ(canvas.Column(10, 9, 61), "." + Blue(51) + ".");
        EXPECT_EQ(canvas.Column(11, 9, 61), "." + Blue(51) + ".");
        EXPECT_EQ(canvas.Column(12, 9, 61), "." + Blue(51) + ".");
        EXPECT_FALSE(canvas.Column(14, 9, 61).find('b') != std::string::npos);
        EXPECT_EQ(canvas.At(9, 30), kWhite);
    }
    // With fill a column reaches the bottom; a gap ends the column.
    Canvas filled(130, 80);
    step.Draw(filled, 1, 2, CXAxis::kStyleLine, TRUE);
    EXPECT_EQ(filled.Column(10, 27, 61).back(), '.');
    EXPECT_EQ(filled.Column(10, 35, 60), Blue(26));
}

TEST(XAxisCurveTest, StepsHoldEachValueToItsSample)
{
    korvo::test::ObjectApplication app;
    Canvas canvas(130, 80);
    Curve({50.0f, 80.0f, 80.0f}).Draw(canvas, 10, 0, CXAxis::kStyleSteps, FALSE);
    // 80 holds from x 10 to 30 at y 20, after a riser at x 10 from 20 to 35.
    EXPECT_EQ(canvas.Row(20, 9, 31), "." + Blue(21) + ".");
    EXPECT_EQ(canvas.Column(10, 19, 36), "." + Blue(16) + ".");
    EXPECT_EQ(canvas.Row(35, 9, 12), ".b..");
    Canvas filled(130, 80);
    Curve({50.0f, 80.0f}).Draw(filled, 10, 0, CXAxis::kStyleSteps, TRUE);
    EXPECT_EQ(filled.Column(15, 19, 61), "." + Blue(41) + ".");
    // A sample marked left out is skipped without fill; an absent one breaks the riser.
    Curve marked({50.0f, 80.0f, 20.0f});
    marked.validity[1] = 3;
    Canvas skipped(130, 80);
    marked.Draw(skipped, 10, 0, CXAxis::kStyleSteps, FALSE);
    EXPECT_EQ(skipped.Row(20, 9, 31), std::string(23, '.'));
    EXPECT_EQ(skipped.Row(50, 19, 31), "." + Blue(11) + ".");
    Curve broken({50.0f, std::nullopt, 20.0f});
    Canvas apart(130, 80);
    broken.Draw(apart, 10, 0, CXAxis::kStyleSteps, FALSE);
    EXPECT_EQ(apart.Column(20, 34, 51), std::string(16, '.') + "b.");
}

TEST(XAxisCurveTest, RingWrapAndBounds)
{
    korvo::test::ObjectApplication app;
    // Ring [0, 100, 50, 80] read from position 2: 50, 80, 0, 100 at x 10, 30, 50, 70.
    const Curve ring({0.0f, 100.0f, 50.0f, 80.0f});
    Canvas canvas(130, 80);
    ring.Draw(canvas, 20, 0, CXAxis::kStyleSquareMarkers, TRUE, 0, 2);
    EXPECT_EQ(canvas.At(11, 35), kBlue);
    EXPECT_EQ(canvas.At(30, 20), kBlue);
    EXPECT_EQ(canvas.At(50, 57), kBlue);
    EXPECT_EQ(canvas.At(70, 13), kBlue);
    // Asked for more samples than the ring holds: each is visited once.
    Canvas once(130, 80);
    ring.Draw(once, 20, 0, CXAxis::kStyleSquareMarkers, TRUE, 0, 2, 1000);
    EXPECT_EQ(canvas.Bits(), once.Bits());
    // A value ring shorter than its validity ring, no interval, no value span: nothing breaks.
    Curve shorter({50.0f, 50.0f});
    shorter.validity.Add(1);
    shorter.validity.Add(1);
    Canvas bounded(130, 80);
    shorter.Draw(bounded, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_EQ(bounded.Ink().right, 20);
    Canvas none(130, 80);
    shorter.Draw(none, 0, 0, CXAxis::kStyleLine, FALSE);
    Curve flat({50.0f, 60.0f});
    flat.value.m_fLowest = flat.value.m_fHighest;
    flat.Draw(none, 10, 0, CXAxis::kStyleLine, FALSE);
    // A value that is no number counts as absent; an infinite one is held near the plot.
    Curve odd(
        {std::numeric_limits<float>::quiet_NaN(), 50.0f, std::numeric_limits<float>::infinity(), 50.0f});
    odd.Draw(none, 10, 0, CXAxis::kStyleLine, FALSE);
    EXPECT_EQ(none.Ink().left, 20);
    EXPECT_EQ(none.Ink().top, 10);
}

TEST(XAxisCurveTest, EveryStyleDensityAndFillPicture)
{
    korvo::test::ObjectApplication app;
    // Twelve panels: styles 0 (densities 0, 1, 2), 1, 2, 3, each without and with fill, over a
    // wave with a gap and a stretch above the plot.
    Canvas canvas(2 * 330, 6 * 90);
    const struct
    {
        int style, density;
        unsigned samples;
    } forms[] = {{0, 0, 60}, {0, 1, 900}, {0, 2, 16382}, {1, 0, 60}, {2, 0, 60}, {3, 0, 60}};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 2; ++col)
        {
            const auto& form = forms[row];
            CXAxis time;
            time.m_rect = RECT{10 + col * 330, 10 + row * 90, 310 + col * 330, 80 + row * 90};
            time.m_nBegin = 0;
            time.m_nEnd = form.samples;
            time.m_nSpacing = 40;
            time.CalcScale();
            CYAxis value;
            value.m_rect = RECT{0, 10 + row * 90, 10, 80 + row * 90};
            value.m_fMin = -1.2f;
            value.m_fMax = 1.0f;
            value.m_nSpacing = 20;
            value.CalcScale();
            CDWordArray values;
            CByteArray validity;
            for (unsigned k = 0; k < form.samples; ++k)
            {
                const double t = 6.0 * k / form.samples;
                const float v = static_cast<float>(std::sin(t * 3.1) * 1.1 + std::sin(t * 40) * 0.1);
                values.Add(std::bit_cast<DWORD>(v));
                validity.Add(k > form.samples * 4 / 10 && k < form.samples / 2 ? 0 : 1);
            }
            const RECT plot{time.m_rect.left, time.m_rect.top, time.m_rect.right, time.m_rect.bottom};
            canvas.dc.FrameRect(&plot, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH))));
            time.DrawCurve(&canvas.dc, &value, 0, 0, static_cast<int>(form.samples), 1, RGB(0, 0, 160), &plot,
                           &values, &validity, form.density, form.style, col == 1);
        }
    const std::string path = korvo::test::NewTestFolder() + "/curves.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/curves.png").c_str());
    EXPECT_TRUE(canvas.HasInk());
}
