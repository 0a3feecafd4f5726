// The control chart and its subgroup axis: the stored forms (golden bytes, older versions, the
// settings held to what the chart can work with), the sampling in subgroups through the engine's
// record spans, the statistics, limits and capability indices at the end of the interval, the
// factor table against the distributions it comes from, the texts, the sharing of results, the
// subgroup axis's scale and drawing, and the chart's layout and painting.
#include "korvorep/items/CtrlGraph.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PdfPages.h"
#include "tests/support/ReportItemDriver.h"
#include "tests/support/TestSupport.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
constexpr DWORD kDay = 86400;
// A full hour: the subgroups start at full hours.
constexpr DWORD kBase = 20000 * kDay;

struct ChartFields
{
    DWORD first = 0xFFFFFF | 0x10000000u | 0x20000000u | 0x40000000u | 0x80000000u;
    DWORD second = 3u << 24;
    DWORD span = 3600;
    DWORD step = 300;
    float upper = 0;
    float lower = 0;
    float target = 0;
    float sigma = 0;
    int size = 4;
    int kind = 0;
    int fontIndex = -1;
    DWORD text = (2u << 24) | (2u << 26);
    DWORD tolerance = 3;
};

Bytes ChartBytes(const BaseRecord& base, const ChartFields& f, int version, DWORD axisWord = 0x04000000u)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first).U32(f.second).U32(0).U32(0xC0C0C0).U32(0xFFFFFF).U32(0);
    const CYAxis value;
    bytes.Object("CYAxis").U32(0x02000000u | 0x04000000u).U16(0xFFFF).F32(0).F32(0);
    AppendLogFont(bytes, value.m_logFont, version >= 250);
    const CXAxisCtrl subgroups;
    bytes.Object("CXAxisCtrl").U32(axisWord).U16(0xFFFF).U32(0).U32(0);
    AppendLogFont(bytes, subgroups.m_logFont, version >= 250);
    bytes.U32(f.span).U32(f.step).F32(f.upper).F32(f.lower).F32(f.target).F32(f.sigma);
    bytes.U16(static_cast<unsigned>(f.size) & 0xFFFF)
        .U16(static_cast<unsigned>(f.kind) & 0xFFFF)
        .U16(static_cast<unsigned>(f.fontIndex) & 0xFFFF);
    bytes.U32(f.text).U16(0).U16(10).U16(0).U16(0);
    if (f.fontIndex == -1)
    {
        LOGFONT font{};
        SetDefaultLogFont(&font);
        AppendLogFont(bytes, font, version >= 250);
    }
    bytes.U32(f.tolerance);
    return bytes.Get();
}

// The slots as "mean/range" (%g) or "-" for a slot without a complete subgroup.
std::vector<std::string> Slots(const CCtrlGraph& chart)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < chart.m_validity.size(); ++i)
    {
        if (!chart.m_validity[i])
        {
            out.push_back("-");
            continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%g/%g", static_cast<double>(chart.m_means[i]),
                      static_cast<double>(chart.m_ranges[i]));
        out.push_back(text);
    }
    return out;
}

std::string Text(CCtrlGraph& chart, int kind)
{
    chart.m_outputKind = kind;
    CString text = "unchanged";
    chart.GetValueText(text, -1);
    return text.Str();
}

class CtrlGraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterReportItemClasses();
        BuildLocaleFormats();
    }
    void TearDown() override { GetEvalState() = ReportEvalState{}; }
};

// A record a minute of variable "X" from kBase, its value by minute; `invalid` minutes hold no
// valid value, `missing` minutes have no record (the record before holds up to the next one).
struct Minutes
{
    std::function<float(DWORD)> value;
    std::vector<std::pair<DWORD, DWORD>> invalid;
    std::vector<std::pair<DWORD, DWORD>> missing;
};

void RunMinutes(CCtrlGraph& chart, ReportItemDriver& driver, DWORD minutes, const Minutes& m)
{
    const auto in = [](const std::vector<std::pair<DWORD, DWORD>>& runs, DWORD minute) {
        for (const auto& [from, to] : runs)
            if (minute >= from && minute < to)
                return true;
        return false;
    };
    driver.Variable("X", m.value(0));
    driver.Bind(chart);
    for (DWORD minute = 0; minute < minutes; ++minute)
    {
        if (in(m.missing, minute))
            continue;
        DWORD next = minute + 1;
        while (next < minutes && in(m.missing, next))
            ++next;
        driver.Variable("X", m.value(minute));
        driver.SetInvalid("X", in(m.invalid, minute));
        driver.Span(chart, kBase + 60 * minute, kBase + 60 * next, kKindValues, kKindValues);
    }
}
} // namespace

TEST_F(CtrlGraphTest, TheStoredFormInItsVersions)
{
    CCtrlGraph chart;
    const RECT rect{10, 20, 410, 320};
    chart.SetRect(&rect);
    chart.m_strVarName = "LEVEL";
    chart.m_transparent = 1;
    chart.m_grid = 0;
    chart.m_curveColour = RGB(0, 0, 255);
    chart.m_lineWidth = 10;
    chart.m_givenValues = 1;
    chart.m_specLimits = 1;
    chart.m_span = 600;
    chart.m_step = 60;
    chart.m_upperSpec = 12;
    chart.m_lowerSpec = 8;
    chart.m_targetMean = 10;
    chart.m_sigma = 0.5f;
    chart.m_subgroupSize = 5;
    chart.m_outputKind = 22;
    chart.m_hAlign = 1;
    chart.m_vAlign = 0;
    chart.m_tolerance = 7;
    ChartFields f;
    f.first = 0xFFFFFF | 0x08000000u | 0x10000000u | 0x20000000u | 0x80000000u;
    f.second = RGB(0, 0, 255) | (10u << 24) | 0x40000000u | 0x80000000u;
    f.span = 600;
    f.step = 60;
    f.upper = 12;
    f.lower = 8;
    f.target = 10;
    f.sigma = 0.5f;
    f.size = 5;
    f.kind = 22;
    f.text = 1u << 24;
    f.tolerance = 7;
    const Bytes golden = ChartBytes(BaseRecord{"LEVEL", 0, 10, 20, 410, 320, 0}, f, 323);
    EXPECT_EQ(StoredBytes(chart), golden);

    CCtrlGraph read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_lineWidth, 10);
    EXPECT_EQ(read.m_transparent, 1);
    EXPECT_EQ(read.m_grid, 0);
    EXPECT_EQ(read.m_givenValues, 1);
    EXPECT_EQ(read.m_specLimits, 1);
    EXPECT_EQ(read.m_subgroupSize, 5);
    EXPECT_EQ(read.m_outputKind, 22);
    EXPECT_EQ(read.m_tolerance, 7);
    EXPECT_EQ(read.m_hAlign, 1);
    EXPECT_FLOAT_EQ(read.m_sigma, 0.5f);
    EXPECT_EQ(read.m_pXAxis->m_pOwner, &read);
    EXPECT_EQ(read.m_pYAxis->m_pOwner, &read);
    EXPECT_EQ(read.m_pXAxis->m_logFont.lfEscapement, 900);
    EXPECT_EQ(StoredBytes(read), golden);

    // The tolerance: bits 24-26 of the first word up to 320, the trailing word from 321; a
    // 50-byte font below 250; the 16-bit fields sign-extended (a font index of -1 stays -1).
    const struct
    {
        int version;
        LONG tolerance;
    } versions[] = {{249, 5}, {320, 5}, {321, 2}, {323, 2}};
    for (const auto& v : versions)
    {
        SCOPED_TRACE(v.version);
        ChartFields old;
        old.first = 0xFFFFFF | 0x05000000u | 0x10000000u;
        old.tolerance = 2;
        CCtrlGraph chartRead;
        LoadAtVersion(chartRead, ChartBytes(BaseRecord{"A"}, old, v.version), v.version);
        EXPECT_EQ(chartRead.m_tolerance, v.tolerance);
        EXPECT_EQ(chartRead.m_outline, 1);
        EXPECT_EQ(chartRead.m_plotFrame, 0);
        EXPECT_EQ(chartRead.m_textFontIndex, -1);
        EXPECT_EQ(chartRead.m_lineWidth, 3);
        EXPECT_STREQ(chartRead.m_strVarName, "A");
    }

    // A record cut short (its tolerance word missing, or within its axes) is an archive error that
    // leaves the chart's own settings as they were.
    for (std::size_t cut : {std::size_t{4}, golden.size() / 2})
    {
        SCOPED_TRACE(cut);
        CCtrlGraph damaged;
        damaged.m_span = 900;
        damaged.m_lineWidth = 7;
        const Bytes shorter(golden.begin(), golden.end() - static_cast<std::ptrdiff_t>(cut));
        EXPECT_ANY_THROW(LoadAtVersion(damaged, shorter, 323));
        EXPECT_EQ(damaged.m_span, 900u);
        EXPECT_EQ(damaged.m_lineWidth, 7);
        EXPECT_EQ(damaged.m_pXAxis->m_pOwner, &damaged);
    }
}

TEST_F(CtrlGraphTest, TheSubgroupAxisStoredForm)
{
    CXAxisCtrl axis;
    axis.m_threeStep = 1;
    axis.m_colour = 0x0000FF;
    axis.m_fontIndex = 2;
    ArchiveBytes expected;
    expected.U32(0x050000FFu).U16(2).U32(0).U32(0);
    EXPECT_EQ(StoredBytes(axis), expected.Get()) << "no font description after a font index";
    CXAxisCtrl read;
    LoadAtVersion(read, expected.Get(), 323);
    EXPECT_EQ(read.m_threeStep, 1);
    EXPECT_EQ(read.m_spareFlag, 1);
    EXPECT_EQ(read.m_colour, 0x0000FFu);
    EXPECT_EQ(read.m_fontIndex, 2);
}

// Stored settings the dialog never gives are held to what the chart can evaluate with, and
// logged; a subgroup longer than its span gets a shorter step.
TEST_F(CtrlGraphTest, StoredSettingsOutsideTheirRangesAreHeld)
{
    const struct
    {
        const char* what;
        int size;
        DWORD span;
        DWORD step;
        DWORD tolerance;
        LONG heldSize;
        DWORD heldSpan;
        DWORD heldStep;
        LONG heldTolerance;
        const char* logged;
    } cases[] = {
        {"size 1", 1, 3600, 300, 3, 2, 3600, 300, 3, "subgroup size of 1"},
        {"size 40", 40, 43200, 300, 3, 25, 43200, 300, 3, "subgroup size of 40"},
        {"size -3", -3, 3600, 300, 3, 2, 3600, 300, 3, "subgroup size of -3"},
        {"span 0", 4, 0, 60, 3, 4, 300, 60, 3, "span of 0"},
        {"step 5", 4, 3600, 5, 3, 4, 3600, 10, 3, "step of 5"},
        {"tolerance 99", 4, 3600, 300, 99, 4, 3600, 300, 30, "tolerance of 99"},
        {"5 x 100 s in 300 s", 5, 300, 100, 3, 5, 300, 60, 3, "its step is read as 60 s"},
        {"all in range", 25, 43200, 1728, 0, 25, 43200, 1728, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ChartFields f;
        f.size = c.size;
        f.span = c.span;
        f.step = c.step;
        f.tolerance = c.tolerance;
        CCtrlGraph chart;
        LoadAtVersion(chart, ChartBytes(BaseRecord{}, f, 323), 323);
        EXPECT_EQ(chart.m_subgroupSize, c.heldSize);
        EXPECT_EQ(chart.m_span, c.heldSpan);
        EXPECT_EQ(chart.m_step, c.heldStep);
        EXPECT_EQ(chart.m_tolerance, c.heldTolerance);
        if (*c.logged)
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(CtrlGraphTest, SubgroupsAreSampledFromTheRecords)
{
    const auto ramp = [](DWORD minute) { return static_cast<float>(minute); };
    const struct
    {
        const char* what;
        DWORD minutes;
        Minutes records;
        std::vector<std::string> slots;
    } cases[] = {
        // Samples at :00, :05, :10 and :15 of each hour: minutes 0, 5, 10, 15 and 60, 65, 70, 75.
        {"a subgroup an hour", 121, {ramp, {}, {}}, {"7.5/15", "67.5/15", "-"}},
        // Invalid at :10: the first subgroup is abandoned, the next one starts an hour after it.
        {"invalid at a sample", 121, {ramp, {{8, 12}}, {}}, {"-", "67.5/15", "-"}},
        // No record from :06 to :19: the sample moment :10 is missed.
        {"a gap", 121, {ramp, {}, {{6, 20}}}, {"-", "67.5/15", "-"}},
        // Invalid before the first moment only: the values from :00 on are taken.
        {"invalid between samples", 121, {ramp, {{1, 4}}, {}}, {"7.5/15", "67.5/15", "-"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReportItemDriver driver(kBase, kBase + 7200);
        CCtrlGraph chart;
        chart.m_strVarName = "X";
        RunMinutes(chart, driver, c.minutes, c.records);
        EXPECT_EQ(Slots(chart), c.slots);
    }

    // A day with a span of an hour: 25 slots, the last one starting at the planned end.
    ReportItemDriver day(kBase, kBase + kDay);
    CCtrlGraph daily;
    daily.m_strVarName = "X";
    RunMinutes(daily, day, 1, {ramp, {}, {}});
    EXPECT_EQ(daily.m_slotCount, 25);
    EXPECT_EQ(daily.m_validity.size(), 25u);
}

// The record that holds the value across the sample moment is not taken when a value record
// follows inside the tolerance: that record is.
TEST_F(CtrlGraphTest, AValueRecordInsideTheToleranceIsTakenInsteadOfTheOneHeldAcross)
{
    ReportItemDriver driver(kBase, kBase + 3600);
    CCtrlGraph chart;
    chart.m_strVarName = "X";
    chart.m_subgroupSize = 2;
    driver.Variable("X", 1);
    driver.Bind(chart);
    driver.Span(chart, kBase - 30, kBase + 2, kKindValues, kKindValues);
    EXPECT_EQ(chart.m_samplesTaken, 0);
    driver.Variable("X", 5);
    driver.Span(chart, kBase + 2, kBase + 300, kKindValues, kKindValues);
    driver.Variable("X", 7);
    driver.Span(chart, kBase + 300, kBase + 400, kKindValues, kKindValues);
    EXPECT_EQ(Slots(chart), (std::vector<std::string>{"6/2", "-"}));
    // Held across with a stop after it: the held value stands.
    ReportItemDriver again(kBase, kBase + 3600);
    CCtrlGraph stopped;
    stopped.m_strVarName = "X";
    stopped.m_subgroupSize = 2;
    again.Variable("X", 1);
    again.Bind(stopped);
    again.Span(stopped, kBase - 30, kBase + 2, kKindValues, kKindStart);
    EXPECT_EQ(stopped.m_samplesTaken, 1);
}

// One subgroup's statistics, in the subgroup sums about its first sample: the textbook 1-4 and
// an ordinary pressure of 101,325 Pa +- 10, whose float sum of squares loses the spread.
TEST_F(CtrlGraphTest, TheStatisticsOfASubgroup)
{
    const struct
    {
        const char* what;
        std::vector<float> samples;
        float mean;
        float range;
        float variance;
        float deviation;
    } cases[] = {
        {"1 2 3 4", {1, 2, 3, 4}, 2.5f, 3, 1.6667f, 1.291f},
        {"101325 +- 10", {101315, 101325, 101335, 101325}, 101325, 20, 66.667f, 8.165f},
        {"equal values", {0.1f, 0.1f, 0.1f, 0.1f}, 0.1f, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReportItemDriver driver(kBase, kBase + 3599);
        CCtrlGraph chart;
        chart.m_strVarName = "X";
        chart.m_tolerance = 0;
        driver.Variable("X", c.samples[0]);
        driver.Bind(chart);
        for (std::size_t i = 0; i < c.samples.size(); ++i)
        {
            driver.Variable("X", c.samples[i]);
            const DWORD at = kBase + 300 * static_cast<DWORD>(i);
            driver.Span(chart, at, at + 300, kKindValues, kKindValues);
        }
        ASSERT_EQ(chart.m_validity, (std::vector<BYTE>{1}));
        EXPECT_FLOAT_EQ(chart.m_means[0], c.mean);
        EXPECT_FLOAT_EQ(chart.m_ranges[0], c.range);
        EXPECT_NEAR(chart.m_sumOfVariances, c.variance, 0.0005);
        EXPECT_NEAR(chart.m_deviations[0], c.deviation, 0.0005);
        chart.EndInterval(kBase + 3599);
        EXPECT_NEAR(chart.m_pooledDeviation, c.deviation, 0.0005);
    }
}

TEST_F(CtrlGraphTest, TheLimitsAndIndicesAtTheEndOfTheInterval)
{
    const auto ended = [](LONG size, float sumOfMeans, float sumOfRanges, float sumOfVariances, int count) {
        auto chart = std::make_unique<CCtrlGraph>();
        chart->m_subgroupSize = size;
        chart->m_hasData = 1;
        chart->m_completed = count;
        chart->m_slotCount = count;
        chart->m_sumOfMeans = sumOfMeans;
        chart->m_sumOfRanges = sumOfRanges;
        chart->m_sumOfVariances = sumOfVariances;
        chart->m_minMean = chart->m_maxMean = sumOfMeans / static_cast<float>(count);
        return chart;
    };
    // n = 5, mean range 2, grand mean 10: the mean chart 8.846 to 11.154, the range chart 0 to
    // 4.228 (D3 is 0).
    auto five = ended(5, 20, 4, 0.5f, 2);
    five->EndInterval(0);
    EXPECT_NEAR(five->m_meanLower, 8.846, 1e-4);
    EXPECT_NEAR(five->m_meanUpper, 11.154, 1e-4);
    EXPECT_NEAR(five->m_rangeUpper, 4.228, 1e-4);
    EXPECT_EQ(five->m_rangeLower, 0);
    EXPECT_NEAR(five->m_pooledDeviation, 0.5, 1e-6);
    EXPECT_NEAR(five->m_deviationUpper, 2.089 * 0.5, 1e-4);
    EXPECT_EQ(five->m_deviationLower, 0);
    EXPECT_EQ(Text(*five, 22), "") << "no specification limits: no index";
    // The value axis of the mean chart spans its limits.
    EXPECT_NEAR(five->m_pYAxis->m_rangeLow, 8.846, 1e-4);
    EXPECT_NEAR(five->m_pYAxis->m_rangeHigh, 11.154, 1e-4);
    EXPECT_EQ(five->m_pXAxis->m_minimum, 1.0f);

    // Given values: mu +- A sigma, D1/D2 and B5/B6 times sigma; the mean chart's centre is mu,
    // though the data's grand mean is 10.4.
    auto given = ended(5, 20.8f, 4, 0.5f, 2);
    given->m_givenValues = 1;
    given->m_targetMean = 10;
    given->m_sigma = 1;
    given->EndInterval(0);
    EXPECT_NEAR(given->m_meanUpper, 11.342, 1e-4);
    EXPECT_NEAR(given->m_meanLower, 8.658, 1e-4);
    EXPECT_NEAR(given->m_rangeUpper, 4.918, 1e-4);
    EXPECT_NEAR(given->m_deviationUpper, 1.964, 1e-4);
    float centre = 0;
    float upper = 0;
    float lower = 0;
    given->GetChartLines(0, centre, upper, lower);
    EXPECT_EQ(centre, 10.0f);
    EXPECT_NEAR(given->m_grandMean, 10.4, 1e-5);

    // Cp and Cpk: U 12, L 8, s 0.5 and grand mean 10.5.
    auto capable = ended(4, 21, 2, 0.5f, 2);
    capable->m_specLimits = 1;
    capable->m_upperSpec = 12;
    capable->m_lowerSpec = 8;
    capable->EndInterval(0);
    const struct
    {
        int kind;
        const char* text;
    } texts[] = {{22, "1.33"}, {23, "1"},      {17, "4"},  {20, "12"}, {21, "8"},
                 {18, "0"},    {19, "0"},      {3, ""},    {14, ""},   {15, "01:00:00"},
                 {16, "00:05:00"}, {0, "unchanged"}, {2, "unchanged"}};
    for (const auto& t : texts)
        EXPECT_EQ(Text(*capable, t.kind), t.text) << "kind " << t.kind;
    // A spread of 0 gives no index.
    auto flat = ended(4, 20, 0, 0, 2);
    flat->m_specLimits = 1;
    flat->m_upperSpec = 12;
    flat->EndInterval(0);
    EXPECT_EQ(Text(*flat, 23), "");
    // Without data: nothing is computed; the subgroup axis still gets its range.
    CCtrlGraph empty;
    empty.m_slotCount = 1;
    empty.EndInterval(0);
    EXPECT_EQ(empty.m_meanUpper, 0.0f);
    EXPECT_EQ(empty.m_pXAxis->m_maximum, 2.0f) << "a single slot";
}

// The factors against what they are made from: c4 by the gamma function, d2 and d3 as the
// mean and standard deviation of the range of n standard normal samples, by integrals.
TEST_F(CtrlGraphTest, TheFactorsAgreeWithTheDistributions)
{
    const double h = 0.02;
    const int count = 701;
    std::vector<double> phi(count);
    for (int i = 0; i < count; ++i)
        phi[static_cast<std::size_t>(i)] = 0.5 * (1 + std::erf((-7.0 + i * h) / std::sqrt(2.0)));
    for (int n = 2; n <= 25; ++n)
    {
        SCOPED_TRACE(n);
        double d2 = 0;
        for (double p : phi)
            d2 += (1 - std::pow(1 - p, n) - std::pow(p, n)) * h;
        double squares = 0;
        for (int j = 0; j < count; ++j)
        {
            const double pj = phi[static_cast<std::size_t>(j)];
            const double pjn = std::pow(pj, n);
            for (int i = 0; i < j; ++i)
            {
                const double pi = phi[static_cast<std::size_t>(i)];
                squares += 1 - pjn - std::pow(1 - pi, n) + std::pow(pj - pi, n);
            }
            squares += 0.5 * (1 - pjn - std::pow(1 - pj, n));
        }
        const double d3 = std::sqrt(2 * squares * h * h - d2 * d2);
        const double c4 = std::sqrt(2.0 / (n - 1)) * std::exp(std::lgamma(n / 2.0) - std::lgamma((n - 1) / 2.0));
        const double w = std::sqrt(1 - c4 * c4);
        const ControlChartFactors& f = GetControlChartFactors(n);
        const double expected[10] = {3 / std::sqrt(n),
                                     3 / (d2 * std::sqrt(n)),
                                     std::max(0.0, 1 - 3 * w / c4),
                                     1 + 3 * w / c4,
                                     std::max(0.0, c4 - 3 * w),
                                     c4 + 3 * w,
                                     std::max(0.0, d2 - 3 * d3),
                                     d2 + 3 * d3,
                                     std::max(0.0, 1 - 3 * d3 / d2),
                                     1 + 3 * d3 / d2};
        const float held[10] = {f.a, f.a2, f.b3, f.b4, f.b5, f.b6, f.d1, f.d2, f.d3, f.d4};
        const char* names[10] = {"A", "A2", "B3", "B4", "B5", "B6", "D1", "D2", "D3", "D4"};
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(held[i], expected[i], 0.0011) << names[i];
    }
}

TEST_F(CtrlGraphTest, ChartsOfTheSameSettingsShareOneEvaluation)
{
    CCtrlGraph means;
    means.m_strVarName = "X";
    CCtrlGraph ranges;
    ranges.m_strVarName = "X";
    ranges.m_outputKind = 1;
    EXPECT_TRUE(ranges.HasSameSettings(&means)) << "the output kind is not compared";
    const struct
    {
        const char* what;
        std::function<void(CCtrlGraph&)> change;
    } differences[] = {
        {"variable", [](CCtrlGraph& c) { c.m_strVarName = "Y"; }},
        {"span", [](CCtrlGraph& c) { c.m_span = 7200; }},
        {"step", [](CCtrlGraph& c) { c.m_step = 60; }},
        {"tolerance", [](CCtrlGraph& c) { c.m_tolerance = 4; }},
        {"size", [](CCtrlGraph& c) { c.m_subgroupSize = 5; }},
        {"given values", [](CCtrlGraph& c) { c.m_givenValues = 1; }},
        {"limits", [](CCtrlGraph& c) { c.m_specLimits = 1; }},
        {"upper limit", [](CCtrlGraph& c) { c.m_upperSpec = 1; }},
        {"target", [](CCtrlGraph& c) { c.m_targetMean = 1; }},
        {"sigma", [](CCtrlGraph& c) { c.m_sigma = 1; }},
    };
    for (const auto& d : differences)
    {
        CCtrlGraph other;
        other.m_strVarName = "X";
        d.change(other);
        EXPECT_FALSE(other.HasSameSettings(&means)) << d.what;
    }

    // The ranges chart shows the means chart's evaluation, with its own centre line, limits and
    // value axis range, from the layout on.
    ReportItemDriver driver(kBase, kBase + 7200);
    RunMinutes(means, driver, 121, {[](DWORD m) { return static_cast<float>(m % 60); }, {}, {}});
    ranges.ShareResultsWith(&means);
    EXPECT_EQ(&ranges.Results(), &means);
    means.EndInterval(kBase + 7200);
    ranges.EndInterval(kBase + 7200);
    const RECT rect{0, 0, 600, 300};
    ranges.SetRect(&rect);
    ranges.ScaleRect(1, 1);
    EXPECT_FLOAT_EQ(ranges.m_pYAxis->m_rangeLow, 0);
    EXPECT_NEAR(ranges.m_pYAxis->m_rangeHigh, 2.282 * 15, 1e-3) << "D4 x the mean range";
    EXPECT_EQ(ranges.m_pXAxis->m_maximum, 3.0f);
    CString text;
    ranges.m_outputKind = 17;
    ranges.GetValueText(text, 0);
    EXPECT_EQ(text, "4");
}

TEST_F(CtrlGraphTest, TheSubgroupAxisScale)
{
    const struct
    {
        const char* what;
        float minimum;
        float maximum;
        LONG length;
        LONG spacing;
        LONG threeStep;
        LONG divisions;
        float step;
        float low;
        float high;
    } cases[] = {
        {"1-25 on 400", 1, 25, 400, 40, 0, 5, 5, 0, 25},
        {"1-2 with room for two", 1, 2, 100, 40, 0, 1, 1, 1, 2},
        {"1-2 with room for one", 1, 2, 60, 40, 0, 1, 2, 0, 2},
        {"1-25 on 160", 1, 25, 160, 40, 0, 3, 10, 0, 30},
        {"3 after 5 with the flag", 1, 90, 120, 40, 1, 3, 30, 0, 90},
        {"2 after 5 without it", 1, 90, 120, 40, 0, 2, 50, 0, 100},
        {"no room keeps nothing", 1, 25, 30, 40, 0, 0, 0, 0, 0},
        {"1-1000 on 400", 1, 1000, 400, 40, 0, 10, 100, 0, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CXAxisCtrl axis;
        axis.m_rect = RECT{0, 0, c.length, 20};
        axis.m_labelSpacing = c.spacing;
        axis.m_threeStep = c.threeStep;
        axis.m_minimum = c.minimum;
        axis.m_maximum = c.maximum;
        axis.CalcScale();
        EXPECT_EQ(axis.m_nDivisions, c.divisions);
        EXPECT_EQ(axis.m_step, c.step);
        EXPECT_EQ(axis.m_scaleLow, c.low);
        EXPECT_EQ(axis.m_scaleHigh, c.high);
    }
    // A range below 1 never reaches the step of 1 that ends the search: it still ends.
    CXAxisCtrl narrow;
    narrow.m_rect = RECT{0, 0, 400, 20};
    narrow.m_minimum = 0.25f;
    narrow.m_maximum = 0.5f;
    narrow.CalcScale();
    EXPECT_GT(narrow.m_nDivisions, 0);
}

namespace
{
// A 300 x 200 white bitmap to draw a curve on: slot i at x = 20 + 10 i (axis 0 to 28 over 280
// pixels from x 10, slot 0 at 1), value v at y = 110 - v (value axis 0 to 100 over 100 pixels
// from y 10).
struct CurveCanvas
{
    CurveCanvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(300, 200, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 300, 200);
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        axis.m_rect = RECT{10, 150, 290, 170};
        axis.m_nLength = 280;
        axis.m_scaleLow = 0;
        axis.m_scaleHigh = 28;
        axis.m_minimum = 1;
        values.m_scaleLow = 0;
        values.m_scaleHigh = 100;
        values.m_nLength = 100;
    }
    ~CurveCanvas() { dc.SelectObject(old); }
    void Draw(const std::vector<float>& v, const std::vector<BYTE>& valid, LONG mode)
    {
        axis.m_curveMode = mode;
        axis.DrawCurve(&dc, values, static_cast<int>(v.size()), RGB(255, 0, 0), plot, v.data(), valid.data(), 1);
    }
    bool Red(LONG x, LONG y) const { return dc.GetPixel(x, y) == RGB(255, 0, 0); }
    int RedIn(LONG x0, LONG y0, LONG x1, LONG y1) const
    {
        int n = 0;
        for (LONG x = x0; x <= x1; ++x)
            for (LONG y = y0; y <= y1; ++y)
                n += Red(x, y) ? 1 : 0;
        return n;
    }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    CXAxisCtrl axis;
    CYAxis values;
    RECT plot{10, 10, 290, 110};
};
} // namespace

TEST_F(CtrlGraphTest, TheCurveInLineMode)
{
    {
        CurveCanvas c;
        c.Draw({50, 60, 70, 80}, {1, 0, 1, 0}, 0);
        EXPECT_EQ(c.RedIn(0, 0, 299, 199), 0) << "valid slots between invalid ones draw nothing";
    }
    {
        // Slots 0-2 at 50, slot 3 at 80: a horizontal segment to slot 2, then up to slot 3.
        CurveCanvas c;
        c.Draw({50, 50, 50, 80}, {1, 1, 1, 1}, 0);
        EXPECT_TRUE(c.Red(20, 60));
        EXPECT_TRUE(c.Red(35, 60));
        EXPECT_TRUE(c.Red(40, 60));
        EXPECT_GT(c.RedIn(44, 43, 46, 47), 0) << "the rise from slot 2 to slot 3";
        EXPECT_FALSE(c.Red(45, 60)) << "the rise starts at slot 2";
    }
    {
        // A run of equal values closed by an invalid slot still draws its segment.
        CurveCanvas c;
        c.Draw({50, 50, 50, 0}, {1, 1, 1, 0}, 0);
        EXPECT_TRUE(c.Red(30, 60));
        EXPECT_TRUE(c.Red(38, 60));
    }
}

// The curve goes out in strokes of many slots: with a wide pen its pixels must be those of the
// lines between neighbouring valid slots drawn one by one.
TEST_F(CtrlGraphTest, TheWideCurveInLineModeCoversTheLinesBetweenItsSlots)
{
    std::vector<float> v;
    std::vector<BYTE> valid;
    for (int i = 0; i < 27; ++i)
    {
        v.push_back(i % 9 < 3 ? 40.0f : static_cast<float>(20 + (i * 37) % 70)); // runs of equal values
        valid.push_back(i == 13 || i == 20 ? 0 : 1);
    }
    for (int width : {3, 5})
    {
        SCOPED_TRACE(width);
        CurveCanvas curve;
        curve.axis.DrawCurve(&curve.dc, curve.values, static_cast<int>(v.size()), RGB(255, 0, 0), curve.plot,
                             v.data(), valid.data(), width);
        CurveCanvas lines;
        CPen pen(PS_SOLID, width, RGB(255, 0, 0));
        CPen* old = lines.dc.SelectObject(&pen);
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
        {
            if (!valid[i] || !valid[i + 1])
                continue;
            lines.dc.MoveTo(20 + 10 * static_cast<int>(i), 110 - static_cast<int>(v[i]));
            lines.dc.LineTo(30 + 10 * static_cast<int>(i), 110 - static_cast<int>(v[i + 1]));
        }
        lines.dc.SelectObject(old);
        int differing = 0;
        int red = 0;
        for (LONG x = 0; x < 300; ++x)
            for (LONG y = 0; y < 200; ++y)
            {
                differing += curve.Red(x, y) != lines.Red(x, y) ? 1 : 0;
                red += curve.Red(x, y) ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(red, 200);
    }
}

TEST_F(CtrlGraphTest, TheCurveInColumnModes)
{
    {
        // Mode 1, slots 0-2 in column 20 (values 3, 7, 5): one line from the y of 7 to that of 3.
        CurveCanvas c;
        c.axis.m_scaleHigh = 280 * 10;
        c.axis.m_minimum = 1;
        c.Draw({3, 7, 5}, {1, 1, 1}, 1);
        const LONG x = 10 + (280 * 1) / 2800;
        EXPECT_EQ(c.RedIn(x, 10 + 93, x, 10 + 97), 5);
        EXPECT_FALSE(c.Red(x, 10 + 92));
        EXPECT_FALSE(c.Red(x, 10 + 98));
    }
    {
        // A column wholly above the plot is not drawn.
        CurveCanvas c;
        c.axis.m_scaleHigh = 2800;
        c.Draw({150, 160}, {1, 1}, 1);
        EXPECT_EQ(c.RedIn(0, 0, 299, 199), 0);
    }
    {
        // Slots a pixel apart (x 11 and 12), the last in the next column: joined at the middle
        // (y 70) between the values' y 90 and 50.
        CurveCanvas c;
        c.axis.m_scaleHigh = 280;
        c.Draw({20, 60}, {1, 1}, 1);
        EXPECT_EQ(c.RedIn(11, 70, 11, 90), 21);
        EXPECT_FALSE(c.Red(11, 69));
        EXPECT_EQ(c.RedIn(12, 50, 12, 69), 20);
        EXPECT_FALSE(c.Red(12, 70));
    }
    {
        // Slots two pixels apart: each alone.
        CurveCanvas c;
        c.axis.m_scaleHigh = 140;
        c.Draw({20, 60}, {1, 1}, 1);
        EXPECT_EQ(c.RedIn(0, 0, 299, 199), 2);
    }
    {
        // Mode 2 counts pixel columns: 40 slots on 4 pixels (10 slots each) from x 10.
        CurveCanvas c;
        c.axis.m_nLength = 4;
        c.axis.m_scaleHigh = 40;
        c.axis.m_minimum = 0;
        std::vector<float> v(40, 50);
        v[25] = 90;
        c.Draw(v, std::vector<BYTE>(40, 1), 2);
        EXPECT_TRUE(c.Red(10, 60));
        EXPECT_TRUE(c.Red(12, 20)) << "slot 25 lies in the third column";
        EXPECT_FALSE(c.Red(11, 20));
        EXPECT_TRUE(c.Red(13, 60));
        EXPECT_FALSE(c.Red(14, 60));
    }
}

TEST_F(CtrlGraphTest, TheLayoutFitsTheAxes)
{
    // Without a printer: the subgroup axis at 7 x 13, label spacing 30, a band of 15 + 23.
    CCtrlGraph small;
    const RECT tiny{0, 0, 60, 40};
    small.SetRect(&tiny);
    small.ScaleRect(1, 1);
    EXPECT_FALSE(small.m_yAxisFits && small.m_xAxisFits);
    EXPECT_EQ(small.m_pXAxis->m_labelSpacing, 30);

    CCtrlGraph chart;
    const RECT rect{0, 0, 600, 300};
    chart.SetRect(&rect);
    chart.ScaleRect(1, 1);
    ASSERT_TRUE(chart.m_yAxisFits && chart.m_xAxisFits);
    EXPECT_EQ(chart.m_pXAxis->m_rect.bottom, 300 - 5);
    EXPECT_EQ(chart.m_pXAxis->m_rect.top, 300 - 38 - 5);
    EXPECT_EQ(chart.m_pXAxis->m_rect.right, 600 - 6 - 5);
    EXPECT_EQ(chart.m_plot.left, chart.m_pXAxis->m_rect.left);
    // 1 to 25 before any evaluation, 17 label spacings of room: steps of 2.
    EXPECT_EQ(chart.m_pXAxis->m_nDivisions, 13);
    EXPECT_EQ(chart.m_pXAxis->m_scaleHigh, 26.0f);
    EXPECT_EQ(chart.m_pXAxis->m_curveMode, 0);
    chart.ScaleRect(2, 2);
    EXPECT_EQ(std::vector<LONG>(chart.m_marginX, chart.m_marginX + 4), (std::vector<LONG>{10, 20, 30, 100}));
    EXPECT_EQ(std::vector<LONG>(chart.m_marginY, chart.m_marginY + 4), (std::vector<LONG>{10, 20, 30, 100}));
}

// A means chart over two days of a slowly rising variable with a dip, drawn as the output copy
// is: the background, axes, grid, frames, centre line, limits and curve; a small chart only
// its background and frame.
TEST_F(CtrlGraphTest, ACopyDrawsTheChart)
{
    CKorvolibDoc document;
    ReportItemDriver driver(kBase, kBase + 2 * kDay);
    CCtrlGraph chart;
    chart.m_strVarName = "X";
    chart.m_curveColour = RGB(0, 0, 255);
    chart.SetFont(0, AddReportFont(chart.GetLogFont(0)));
    chart.SetFont(1, AddReportFont(chart.GetLogFont(1)));
    RunMinutes(chart, driver, 2 * 1440,
               {[](DWORD m) { return static_cast<float>(100 + m / 60 + (m % 10) - (m / 60 == 30 ? 20 : 0)); },
                {},
                {}});
    chart.EndInterval(kBase + 2 * kDay);
    ASSERT_EQ(chart.m_slotCount, 49);
    std::unique_ptr<CKisRect> copy(chart.Clone());
    const RECT rect{0, 0, 600, 300};
    copy->SetRect(&rect);
    copy->RecalcMetrics();
    auto& out = dynamic_cast<CCtrlGraph&>(*copy);
    ASSERT_TRUE(out.m_yAxisFits && out.m_xAxisFits);

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(600, 300, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, 600, 300);
    dc.FillSolidRect(&all, RGB(128, 128, 128));
    copy->Draw(&dc, nullptr, 1);
    const std::string png = NewTestFolder() + "/chart.png";
    ASSERT_TRUE(SaveDCToPng(dc, SystemPath(png)));
    KeepForLooking(png, "CtrlGraphTest-means.png");
    const RECT& plot = out.m_plot;
    int blue = 0;
    for (LONG x = plot.left; x <= plot.right; ++x)
        for (LONG y = plot.top; y <= plot.bottom; ++y)
            blue += dc.GetPixel(x, y) == RGB(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 3 * (plot.right - plot.left)) << "three lines and the curve";
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(0, 150), RGB(0, 0, 0));

    // At zoom 2 in the layout editor the lines and the curve lie in the divided plot area.
    dc.FillSolidRect(&all, RGB(128, 128, 128));
    copy->Draw(&dc, nullptr, 2);
    int inside = 0;
    int outside = 0;
    for (LONG x = 0; x < 600; ++x)
        for (LONG y = 0; y < 300; ++y)
        {
            if (dc.GetPixel(x, y) != RGB(0, 0, 255))
                continue;
            const bool in = x >= plot.left / 2 && x <= plot.right / 2 + 1 && y >= plot.top / 2 - 1 && y <= plot.bottom / 2 + 1;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 3 * (plot.right - plot.left) / 2);
    EXPECT_EQ(outside, 0);
    // A chart evaluated without a complete subgroup draws no centre line or limits at 0 (it says
    // so in its plot instead, see below).
    {
        ReportItemDriver none(kBase, kBase + kDay);
        CCtrlGraph empty;
        empty.m_strVarName = "X";
        empty.m_curveColour = RGB(0, 0, 255);
        RunMinutes(empty, none, 10, {[](DWORD) { return 5.0f; }, {{0, 10}}, {}});
        empty.EndInterval(kBase + kDay);
        ASSERT_EQ(empty.m_slotCount, 25);
        ASSERT_EQ(empty.m_hasData, 0);
        empty.SetRect(&rect);
        empty.RecalcMetrics();
        CDC emptyDc;
        ASSERT_TRUE(emptyDc.CreateCompatibleDC(nullptr));
        CBitmap emptyBitmap;
        ASSERT_TRUE(emptyBitmap.CreateBitmap(600, 300, 1, 32, nullptr));
        CBitmap* previous = emptyDc.SelectObject(&emptyBitmap);
        emptyDc.FillSolidRect(&all, RGB(128, 128, 128));
        empty.Draw(&emptyDc, nullptr, 1);
        int ink = 0;
        for (LONG x = 0; x < 600; ++x)
            for (LONG y = 0; y < 300; ++y)
                ink += emptyDc.GetPixel(x, y) == RGB(0, 0, 255) ? 1 : 0;
        EXPECT_EQ(ink, 0);
        EXPECT_TRUE(empty.m_yAxisFits && empty.m_xAxisFits);
        emptyDc.SelectObject(previous);
    }
    const std::string half = NewTestFolder() + "/chart-zoom2.png";
    ASSERT_TRUE(SaveDCToPng(dc, SystemPath(half)));
    KeepForLooking(half, "CtrlGraphTest-means-zoom2.png");
    dc.SelectObject(old);
}

// A chart whose evaluated interval holds no complete subgroup (ten minutes of subgroups of 4
// samples 5 minutes apart) says so in its plot frame instead of showing axes, grid and lines, and
// so does its copy; before the interval ends the layout shows its axes as ever.
TEST_F(CtrlGraphTest, AnEvaluatedChartWithoutACompleteSubgroupSaysSoInItsPlot)
{
    LoadReportEnglishLanguageLibrary();
    CKorvolibDoc document;
    ReportItemDriver driver(kBase, kBase + 600);
    CCtrlGraph chart;
    chart.m_strVarName = "X";
    for (int font = 0; font < 3; ++font)
        chart.SetFont(font, AddReportFont(chart.GetLogFont(font)));
    const RECT rect{0, 0, 600, 300};
    chart.SetRect(&rect);
    RunMinutes(chart, driver, 10, {[](DWORD m) { return static_cast<float>(m); }, {}, {}});

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(600, 300, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    // Black pixels left of the plot (the value axis) and inside its frame (the text).
    const auto drawn = [&](CKisRect& item, const char* name) {
        item.RecalcMetrics();
        const auto& laidOut = dynamic_cast<CCtrlGraph&>(item);
        EXPECT_TRUE(laidOut.m_yAxisFits && laidOut.m_xAxisFits);
        const RECT plot = laidOut.m_plot;
        const CRect all(0, 0, 600, 300);
        dc.FillSolidRect(&all, RGB(128, 128, 128));
        item.Draw(&dc, nullptr, 1);
        const std::string png = NewTestFolder() + "/chart.png";
        EXPECT_TRUE(SaveDCToPng(dc, SystemPath(png)));
        KeepForLooking(png, name);
        std::pair<int, int> black{0, 0};
        for (LONG y = plot.top + 2; y < plot.bottom - 2; ++y)
        {
            for (LONG x = 2; x < plot.left - 2; ++x)
                black.first += dc.GetPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
            for (LONG x = plot.left + 2; x < plot.right - 2; ++x)
                black.second += dc.GetPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
        return black;
    };
    const auto layout = drawn(chart, "CtrlGraphTest-no-subgroup-layout.png");
    EXPECT_GT(layout.first, 50) << "the value axis";
    EXPECT_EQ(layout.second, 0) << "an empty plot";

    chart.EndInterval(kBase + 600);
    ASSERT_FALSE(chart.m_hasData);
    std::unique_ptr<CKisRect> copy(chart.Clone());
    copy->SetRect(&rect);
    for (CKisRect* item : {static_cast<CKisRect*>(&chart), copy.get()})
    {
        SCOPED_TRACE(item == &chart ? "the chart" : "its copy");
        const auto evaluated = drawn(*item, "CtrlGraphTest-no-subgroup.png");
        EXPECT_EQ(evaluated.first, 0) << "no value axis";
        EXPECT_GT(evaluated.second, 50) << "the text";
    }
    dc.SelectObject(old);
}
