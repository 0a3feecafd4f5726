// The trend graph: its stored form (golden bytes with its axes, the one-curve layout of older
// files, the catch window in the colour), the binding of its curves, the sampling of their
// variables on the grid of moments, the axes' ranges at the end of the interval, the copy the
// output page gets, the layout's fit tests and drawing mode, and the curves drawn in the three
// modes.
#include "korvorep/items/FullGraph.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/korvorep/items/ItemBytes.h"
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
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
constexpr DWORD kDay = 86400;
// 1728000000, a midnight and a multiple of both 60 and 90. A grid that begins here starts exactly
// at kBase for either period.
constexpr DWORD kBase = 20000 * kDay;

// What a test does not set keeps these values. The golden comparison leaves the four words from
// frame to outline alone, so they must equal the colours of a new graph.
struct GraphFields
{
    DWORD first = 0xFFFFFF | 0x10000000u | 0x20000000u | 0x40000000u | 0x80000000u;
    std::vector<DWORD> colours{3u << 24};
    std::vector<std::string> names{""};
    DWORD frame = 0;
    DWORD grid = 0xC0C0C0;
    DWORD plot = 0xFFFFFF;
    DWORD outline = 0;
    DWORD period = 60;
    DWORD window = 3;
};

// Writes the layout by hand for any version: one bare colour before 312 and counted lists of
// colours and names from then on, and a catch window of its own from 321. The axes follow as
// objects under their class names.
Bytes GraphBytes(const BaseRecord& base, const GraphFields& f, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first);
    if (version >= 312)
    {
        bytes.Count(static_cast<unsigned>(f.colours.size()));
        for (DWORD colour : f.colours)
            bytes.U32(colour);
        bytes.Count(static_cast<unsigned>(f.names.size()));
        for (const std::string& name : f.names)
            bytes.Str(name);
    }
    else
        bytes.U32(f.colours.front());
    bytes.U32(f.frame).U32(f.grid).U32(f.plot).U32(f.outline);
    const CYAxis value;
    bytes.Object("CYAxis").U32(0x02000000u | 0x04000000u).U16(0xFFFF).F32(0).F32(0);
    // The font comes from a new axis, not from a constant, because the two axes differ: the time
    // axis has its text turned by 90 degrees.
    AppendLogFont(bytes, value.m_logFont, version >= 250);
    const CXAxis time;
    bytes.Object("CXAxis").U32(0x03000000u).U16(0xFFFF);
    AppendLogFont(bytes, time.m_logFont, version >= 250);
    bytes.U32(f.period);
    if (version >= 321)
        bytes.U32(f.window);
    return bytes.Get();
}

// The samples of curve c as text: a value, or "-" for a gap.
std::vector<std::string> Samples(const CFullGraph& graph, std::size_t curve = 0)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < graph.m_validity[curve].size(); ++i)
    {
        // The validity decides and not the value, so whatever number lies in the buffer at a gap
        // is of no account.
        if (!graph.m_validity[curve][i])
            out.push_back("-");
        else
        {
            CString text;
            text.Format("%g", static_cast<double>(graph.m_values[curve][i]));
            out.push_back(text.Str());
        }
    }
    return out;
}

class FullGraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A stored graph names the classes of its axes, CYAxis and CXAxis, so the item classes are
        // registered before a test loads one.
        RegisterReportItemClasses();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(FullGraphTest, TheStoredFormKeepsTheCurvesAxesAndCatchWindow)
{
    CFullGraph graph;
    const RECT rect{10, 10, 410, 310};
    graph.SetRect(&rect);
    graph.m_nCurves = 2;
    graph.m_curveColours = {RGB(255, 0, 0), RGB(0, 0, 255)};
    graph.m_penWidths = {2, 5};
    graph.m_curveNames = {"Boiler.T", "Boiler.P"};
    graph.m_transparent = 1;
    graph.m_grid = 0;
    graph.m_period = 90;
    graph.m_catchWindow = 7;
    graph.m_pYAxis->m_engineering = 1;
    GraphFields f;
    // The word lacks 0x40000000, the grid's bit, because m_grid is 0. Its lowest three flag bits
    // are clear although the catch window is 7, since version 323 stores that in a word of its
    // own.
    f.first = 0xFFFFFF | 0x08000000u | 0x10000000u | 0x20000000u | 0x80000000u;
    // The pen width sits above the colour: red with width 2 is 0x020000FF, blue with width 5 is
    // 0x05FF0000.
    f.colours = {RGB(255, 0, 0) | (2u << 24), RGB(0, 0, 255) | (5u << 24)};
    f.names = {"Boiler.T", "Boiler.P"};
    f.period = 90;
    f.window = 7;
    const Bytes golden = GraphBytes(BaseRecord{"", 0, 10, 10, 410, 310, 0}, f, 323);
    EXPECT_EQ(StoredBytes(graph), golden);

    CFullGraph read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_nCurves, 2);
    EXPECT_EQ(read.m_curveNames[1], "Boiler.P");
    EXPECT_EQ(read.m_penWidths[1], 5);
    EXPECT_EQ(read.m_curveColours[1], RGB(0, 0, 255));
    EXPECT_EQ(read.m_transparent, 1);
    EXPECT_EQ(read.m_grid, 0);
    EXPECT_EQ(read.m_catchWindow, 7);
    EXPECT_EQ(read.m_period, 90u);
    // The axis has to point to the graph that was loaded; its back pointer is not in the bytes and
    // must be set while reading.
    EXPECT_EQ(read.m_pYAxis->m_pOwner, &read);
    // The angle is in tenths of a degree, so 900 is text running upwards.
    EXPECT_EQ(read.m_pXAxis->m_logFont.lfEscapement, 900);
    EXPECT_EQ(read.m_variables.size(), 2u) << "one run-time entry per curve";
    EXPECT_EQ(StoredBytes(read), golden);

    // Older files: one curve named by the base's variable before 312, the catch window in
    // the colour's low bits of the high byte until 320.
    const struct
    {
        int version;
        LONG window;
        const char* name;
    } cases[] = {{208, 5, "Old.Var"}, {249, 5, "Old.Var"}, {311, 5, "Old.Var"},
                 {313, 5, "A"},       {320, 5, "A"},       {322, 2, "A"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        GraphFields old;
        // The 5 in the high byte is the catch window of the old form, and 0x10000000 is the
        // outline's bit. The grid's bit is clear, so m_grid is expected to be 0.
        old.first = 0xFFFFFF | 0x05000000u | 0x10000000u;
        old.colours = {RGB(1, 2, 3) | (4u << 24)};
        old.names = {"A"};
        // Differs from the 5 in the colour on purpose to show which place was read: up to 320 the
        // result is 5, in version 322 it is 2.
        old.window = 2;
        CFullGraph graph;
        LoadAtVersion(graph, GraphBytes(BaseRecord{"Old.Var"}, old, c.version), c.version);
        EXPECT_EQ(graph.m_catchWindow, c.window);
        EXPECT_EQ(graph.m_nCurves, 1);
        EXPECT_EQ(graph.m_curveNames[0], c.name);
        EXPECT_EQ(graph.m_curveColours[0], RGB(1, 2, 3));
        EXPECT_EQ(graph.m_penWidths[0], 4);
        EXPECT_EQ(graph.m_outline, 1);
        EXPECT_EQ(graph.m_grid, 0);
    }
    // A period of 0 cannot be sampled with: read as 1, logged.
    LogCapture log;
    GraphFields zero;
    zero.period = 0;
    CFullGraph broken;
    LoadAtVersion(broken, GraphBytes(BaseRecord{}, zero, 323), 323);
    EXPECT_EQ(broken.m_period, 1u);
    EXPECT_NE(log.Text().find("sample period of 0"), std::string::npos);
}

TEST_F(FullGraphTest, CurvesBindByTheirNames)
{
    ReportItemDriver driver(kBase, kBase + 3600);
    driver.Variable("A", 1);
    driver.Variable("C", 3);
    CFullGraph graph;
    graph.m_nCurves = 3;
    graph.m_curveNames = {"A", "B", "C"};
    graph.m_curveColours.resize(3);
    graph.m_penWidths.resize(3);
    // The number of curves was set by hand, so the buffers kept for each curve are brought to
    // three before Bind fills them.
    graph.ResetCurveBuffers();
    EXPECT_TRUE(driver.Bind(graph));
    EXPECT_EQ(graph.m_variables[0], driver.m_variables["A"].get());
    // A name without a variable leaves its own entry empty and does not stop the others; Bind
    // succeeds as soon as one curve is found. With none found, as below, it returns FALSE.
    EXPECT_EQ(graph.m_variables[1], nullptr);
    EXPECT_EQ(graph.m_pVariable, driver.m_variables["C"].get()) << "the last curve found";
    CFullGraph none;
    none.m_curveNames = {"X"};
    EXPECT_FALSE(driver.Bind(none));
    EXPECT_EQ(none.m_pVariable, nullptr);
}

TEST_F(FullGraphTest, TheSamplingGridAndItsPeriod)
{
    // The samples number (planned end - first) / period + 1, rounded down. From 1020 to 4600 by 60
    // that is 59 + 1 = 60, and an hour from kBase gives 61. Thirty days would need 43201 samples
    // at 60 s; at 90 s they are 28801. The record at 1100 falls into the minute from 1080, and the
    // grid begins one period earlier, at 1020.
    const struct
    {
        const char* name;
        DWORD start;
        DWORD plannedEnd;
        DWORD from;
        DWORD period;
        DWORD first;
        LONG samples;
        bool bound;
    } cases[] = {
        {"the grid starts at the period before the record", 1000, 4600, 1100, 60, 1020, 60, true},
        {"one hour keeps the period of a minute", kBase, kBase + 3600, kBase, 60, kBase, 61, true},
        {"thirty days raise the period to 90 s", kBase, kBase + 2592000, kBase, 90, kBase, 28801, true},
        {"a record before the start begins the grid at the start", kBase + 30, kBase + 3600, kBase - 500, 60,
         kBase, 61, true},
        {"an interval longer than any period unbinds the graph", kBase, kBase + 1500000000, kBase, 60, 0, 0,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(c.start, c.plannedEnd);
        driver.Variable("A", 1);
        CFullGraph graph;
        graph.m_curveNames = {"A"};
        driver.Bind(graph);
        // A single second is enough, because the grid is laid out when the first record arrives
        // and not in Bind.
        driver.Span(graph, c.from, c.from + 1, kKindValues, kKindValues);
        EXPECT_EQ(graph.m_pVariable != nullptr, c.bound);
        if (!c.bound)
            continue;
        EXPECT_EQ(graph.m_period, c.period);
        EXPECT_EQ(graph.m_firstSample, c.first);
        EXPECT_EQ(graph.m_nSamples, c.samples);
        EXPECT_EQ(static_cast<LONG>(graph.m_validity[0].size()), c.samples);
    }
    // A record after the planned end starts nothing.
    ReportItemDriver driver(kBase, kBase + 600);
    driver.Variable("A", 1);
    // Unlike the interval that is too long, a late record leaves the graph bound and still waiting
    // for its start.
    CFullGraph late;
    late.m_curveNames = {"A"};
    driver.Bind(late);
    driver.Span(late, kBase + 700, kBase + 800, kKindValues, kKindValues);
    EXPECT_EQ(late.m_needsStart, 1);
    EXPECT_NE(late.m_pVariable, nullptr);
}

TEST_F(FullGraphTest, SpansFillTheSampleMoments)
{
    // On a full minute, and with a planned end at T + 540 the grid has 540 / 60 + 1 = 10 moments.
    const DWORD T = kBase + 3600;
    // Times are seconds relative to T and signed, as several spans begin before the interval.
    struct Span
    {
        long long from;
        long long to;
        int fromKind;
        int toKind;
        float value;
        bool invalid;
        bool outOfDate;
        bool stale;
    };
    // With a window of 3 s, a value that ends at T + 2 leaves the moment T to the record that
    // follows, hence "2"; if no values follow, the old value is taken, hence "1". In the last case
    // T, T + 60 and T + 120 have passed when the record at T + 130 comes, so the 6 lands on T +
    // 180 only.
    const struct
    {
        const char* name;
        std::vector<Span> spans;
        std::vector<std::string> samples; // moments T, T+60, ... T+540
    } cases[] = {
        {"a value held from T-100 to T+500 fills nine moments",
         {{-100, 500, kKindValues, kKindValues, 4, false, false, false}},
         {"4", "4", "4", "4", "4", "4", "4", "4", "4", "-"}},
        {"an out-of-date variable only the first",
         {{-100, 500, kKindValues, kKindValues, 4, false, true, false}},
         {"4", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"an invalid variable leaves gaps",
         {{-100, 500, kKindValues, kKindValues, 4, true, false, false},
          {500, 541, kKindValues, kKindInvalidated, 5, false, false, false}},
         {"-", "-", "-", "-", "-", "-", "-", "-", "-", "5"}},
        {"a value written 2 s after the moment is its sample",
         {{-100, 2, kKindValues, kKindValues, 1, false, false, false},
          {2, 70, kKindValues, kKindValues, 2, false, false, false}},
         {"2", "2", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"a span ended without values inside the window is taken",
         {{-100, 2, kKindValues, kKindInvalidated, 1, false, false, false}},
         {"1", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"no fresh values: no samples",
         {{-100, 2, kKindValues, kKindInvalidated, 1, false, false, true},
          {-100, 500, kKindValues, kKindValues, 1, false, false, true}},
         {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"a passed moment is skipped to the record",
         {{-100, -90, kKindValues, kKindValues, 1, false, false, false},
          {130, 200, kKindValues, kKindValues, 6, false, false, false}},
         {"-", "-", "-", "6", "-", "-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(T, T + 540);
        CFullGraph graph;
        graph.m_curveNames = {"A"};
        graph.m_catchWindow = 3;
        // The variable has to exist for Bind to find it. The 0 is replaced before the first span
        // and must not turn up as a sample.
        driver.Variable("A", 0);
        driver.Bind(graph);
        for (const Span& span : c.spans)
        {
            driver.Variable("A", span.value);
            driver.SetInvalid("A", span.invalid);
            driver.SetOutOfDate("A", span.outOfDate);
            driver.SetStale(span.stale);
            // The sum is formed in long long, where a negative offset is harmless, and only then
            // cut to a DWORD.
            driver.Span(graph, static_cast<DWORD>(T + span.from), static_cast<DWORD>(T + span.to),
                        span.fromKind, span.toKind);
        }
        EXPECT_EQ(Samples(graph), c.samples);
    }
}

TEST_F(FullGraphTest, TheEndOfTheIntervalSetsTheAxesRanges)
{
    const DWORD T = kBase;
    {
        ReportItemDriver driver(T, T + 600);
        CFullGraph graph;
        graph.m_curveNames = {"A"};
        driver.Variable("A", 3);
        driver.Bind(graph);
        driver.Span(graph, T, T + 100, kKindValues, kKindValues);
        driver.Variable("A", -2);
        // The 3 fills the moments T and T + 60 and the -2 those from T + 120 on, which gives the
        // range -2 to 3. The span runs to T + 700, but the time axis ends with the last sample at
        // T + 600.
        driver.Span(graph, T + 100, T + 700, kKindValues, kKindValues);
        graph.EndInterval(T + 700);
        EXPECT_EQ(graph.m_pYAxis->m_rangeLow, -2.0f);
        EXPECT_EQ(graph.m_pYAxis->m_rangeHigh, 3.0f);
        EXPECT_EQ(graph.m_pXAxis->m_start, T);
        EXPECT_EQ(graph.m_pXAxis->m_end, T + 600);
        // A fixed range is widened to the values.
        graph.m_pYAxis->m_fixedLow = 0;
        graph.m_pYAxis->m_fixedHigh = 10;
        // The interval can be ended again over the same samples. The low end follows the -2 below
        // the fixed 0, while the high end stays at 10 because the 3 lies inside.
        graph.EndInterval(T + 700);
        EXPECT_EQ(graph.m_pYAxis->m_rangeLow, -2.0f);
        EXPECT_EQ(graph.m_pYAxis->m_rangeHigh, 10.0f);
    }
    {
        // No record: the fixed range, and the interval from its start to the planned end.
        ReportItemDriver driver(T, T + 30);
        CFullGraph graph;
        graph.m_pYAxis->m_fixedLow = 5;
        graph.m_pYAxis->m_fixedHigh = 50;
        graph.EndInterval(T);
        EXPECT_EQ(graph.m_pYAxis->m_rangeLow, 5.0f);
        EXPECT_EQ(graph.m_pYAxis->m_rangeHigh, 50.0f);
        EXPECT_EQ(graph.m_pXAxis->m_start, T);
        EXPECT_EQ(graph.m_pXAxis->m_end, T + 30);
        // Changes the evaluation state directly to get an interval of no length. It gets an end at
        // T + 60, whereas the 30 s above were kept as they are.
        GetEvalState().plannedEnd = T;
        graph.EndInterval(T);
        EXPECT_EQ(graph.m_pXAxis->m_end, T + 60) << "at least a minute";
        // Without a fixed range the axis keeps its own.
        CFullGraph plain;
        // Neither samples nor a fixed range, so 111 to 760 are what a new value axis holds.
        plain.EndInterval(T);
        EXPECT_EQ(plain.m_pYAxis->m_rangeLow, 111.0f);
        EXPECT_EQ(plain.m_pYAxis->m_rangeHigh, 760.0f);
    }
}

TEST_F(FullGraphTest, TheOutputCopyKeepsTheBuffersButNotTheVariables)
{
    ReportItemDriver driver(kBase, kBase + 600);
    CFullGraph graph;
    graph.m_curveNames = {"A"};
    // A mark that no layout has computed: it can reach the copy only if Clone carries the margins
    // over.
    graph.m_marginX[2] = 99;
    driver.Variable("A", 7);
    driver.Bind(graph);
    driver.Span(graph, kBase, kBase + 700, kKindValues, kKindValues);
    graph.EndInterval(kBase + 700);
    std::unique_ptr<CKisRect> copy(graph.Clone());
    // A cast to a reference throws if Clone returns another class, so the test cannot go on with a
    // wrong object.
    auto& out = dynamic_cast<CFullGraph&>(*copy);
    EXPECT_EQ(Samples(out), Samples(graph));
    // The copy must draw from its buffers alone, without looking at variables that may have moved
    // on.
    EXPECT_EQ(out.m_variables[0], nullptr);
    EXPECT_EQ(out.m_pYAxis->m_rangeHigh, 7.0f);
    // The copy needs axes of its own that point back to it. With shared ones, a new layout of the
    // copy would also move the original's.
    EXPECT_EQ(out.m_pYAxis->m_pOwner, &out);
    EXPECT_NE(out.m_pYAxis.get(), graph.m_pYAxis.get());
    EXPECT_EQ(out.m_marginX[2], 99);
    EXPECT_TRUE(out.IsTrendGraph());
    graph.m_values[0][0] = 1;
    EXPECT_EQ(out.m_values[0][0], 7.0f) << "a deep copy";
}

TEST_F(FullGraphTest, TheLayoutFitsTheAxesAndChoosesTheDrawingMode)
{
    // Without a printer context the default character sizes: h 13, w 7.
    CFullGraph small;
    const RECT tiny{0, 0, 40, 40};
    small.SetRect(&tiny);
    small.ScaleRect(1, 1);
    // One axis that does not fit is enough here; the check does not say which.
    EXPECT_FALSE(small.m_yAxisFits && small.m_xAxisFits);

    CFullGraph graph;
    const RECT rect{0, 0, 700, 400};
    graph.SetRect(&rect);
    graph.ScaleRect(1, 1);
    ASSERT_TRUE(graph.m_yAxisFits && graph.m_xAxisFits);
    EXPECT_EQ(graph.m_pYAxis->m_labelSpacing, 30);
    // The value axis's label column: 15 + trunc(6.6 x 7) = 61, beside the 5 margin.
    EXPECT_EQ(graph.m_pYAxis->m_rect.left, 5);
    // The left edge 5 and the column of 61 give 66, and the plot begins 5 further on, at 10 + 61 =
    // 71.
    EXPECT_EQ(graph.m_pYAxis->m_rect.right, 66);
    EXPECT_EQ(graph.m_plot.left, 10 + 61);

    // The mode rises with the number of samples for the same hour. The last row has as many
    // samples as the third but an axis of no length, and goes back to mode 0.
    const struct
    {
        std::size_t samples;
        DWORD span;
        LONG mode;
    } modes[] = {{61, 3600, 0}, {1000, 3600, 1}, {32000, 3600, 2}, {32000, 0, 0}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.samples);
        // Only the validity is resized, since the layout asks just for the number of samples. The
        // values do not match it, so this graph must not be drawn.
        graph.m_validity[0].assign(m.samples, 1);
        graph.m_pXAxis->m_start = kBase;
        graph.m_pXAxis->m_end = kBase + m.span;
        // The mode is chosen while the layout is computed, so a change of samples or axis takes
        // effect only after this call.
        graph.ScaleRect(1, 1);
        EXPECT_EQ(graph.m_pXAxis->m_drawingMode, m.mode);
    }
    // The printer's factors scale the margins.
    graph.ScaleRect(6, 6);
    // At factor 1 the margins are 5, 10, 15 and 50, and each is multiplied by 6.
    EXPECT_EQ(std::vector<LONG>(graph.m_marginX, graph.m_marginX + 4), (std::vector<LONG>{30, 60, 90, 300}));
    EXPECT_EQ(std::vector<LONG>(graph.m_marginY, graph.m_marginY + 4), (std::vector<LONG>{30, 60, 90, 300}));
}

TEST_F(FullGraphTest, CopiesDrawTheirCurvesInEachMode)
{
    CKorvolibDoc document;
    const std::string folder = NewTestFolder();
    // The periods give 61, 721 and 3601 samples for the same hour, in an item 600 pixels wide, and
    // so one case for each mode.
    const struct
    {
        const char* name;
        DWORD period;
        DWORD span;
        LONG mode;
    } cases[] = {{"mode0", 60, 3600, 0}, {"mode1", 5, 3600, 1}, {"mode2", 1, 3600, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(kBase, kBase + c.span);
        CFullGraph graph;
        const RECT rect{0, 0, 600, 300};
        graph.SetRect(&rect);
        graph.m_nCurves = 2;
        graph.m_curveNames = {"A", "B"};
        graph.m_curveColours = {RGB(255, 0, 0), RGB(0, 0, 255)};
        graph.m_penWidths = {2, 2};
        graph.m_period = c.period;
        graph.m_catchWindow = 0;
        graph.ResetCurveBuffers();
        // The fonts are registered and set before Clone, so that the copy has them when it
        // computes its layout.
        graph.SetFont(0, AddReportFont(graph.GetLogFont(0)));
        graph.SetFont(1, AddReportFont(graph.GetLogFont(1)));
        driver.Variable("A", 0);
        driver.Variable("B", 0);
        driver.Bind(graph);
        // A sine and a ramp with a gap in the middle of the ramp.
        for (DWORD t = 0; t < c.span; t += c.period)
        {
            // Stays between 10 and 90, and the ramp below runs from 0 towards 90, so both curves
            // use the same range of the value axis.
            driver.Variable("A", static_cast<float>(50 + 40 * std::sin(t / 600.0)));
            driver.Variable("B", static_cast<float>(t) / 40.0f);
            driver.SetInvalid("B", t >= 1800 && t < 2100);
            driver.Span(graph, kBase + t, kBase + t + c.period, kKindValues, kKindValues);
        }
        // Sets the ranges of both axes, which the copy takes over. After Clone it would reach only
        // the original.
        graph.EndInterval(kBase + c.span);
        std::unique_ptr<CKisRect> copy(graph.Clone());
        // The fit flags and the drawing mode checked next come from this layout of the copy.
        copy->RecalcMetrics();
        auto& out = dynamic_cast<CFullGraph&>(*copy);
        ASSERT_TRUE(out.m_yAxisFits && out.m_xAxisFits);
        EXPECT_EQ(out.m_pXAxis->m_drawingMode, c.mode);

        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateBitmap(600, 300, 1, 32, nullptr));
        CBitmap* old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 600, 300);
        // Grey is none of the graph's colours, so the white found at (2, 2) must come from its own
        // background.
        dc.FillSolidRect(&all, RGB(128, 128, 128));
        copy->Draw(&dc, nullptr, 1);
        const std::string png = folder + "/graph-" + c.name + ".png";
        ASSERT_TRUE(SaveDCToPng(dc, SystemPath(png)));
        KeepForLooking(png, std::string("FullGraphTest-") + c.name + ".png");
        // Both curves have ink in the plot; the ramp's gap leaves a column of no blue.
        const RECT& plot = out.m_plot;
        int red = 0;
        int blue = 0;
        for (LONG x = plot.left; x <= plot.right; ++x)
        {
            for (LONG y = plot.top; y <= plot.bottom; ++y)
            {
                // Only pure curve colours are counted, so grid, text and axes do not add to either
                // sum.
                const COLORREF pixel = dc.GetPixel(x, y);
                red += pixel == RGB(255, 0, 0) ? 1 : 0;
                blue += pixel == RGB(0, 0, 255) ? 1 : 0;
            }
        }
        EXPECT_GT(red, 300);
        EXPECT_GT(blue, 200);
        // 1950 s is the middle of the gap from 1800 to 2100. It multiplies before it divides, as
        // 1950 / 3600 would be 0 in whole numbers; a plot 500 wide gives column 270.
        const LONG gapX = plot.left + (plot.right - plot.left) * 1950 / 3600;
        int blueInGap = 0;
        for (LONG y = plot.top; y <= plot.bottom; ++y)
            blueInGap += dc.GetPixel(gapX, y) == RGB(0, 0, 255) ? 1 : 0;
        // Not one blue pixel: the curve has to break at the invalid samples and may not join the
        // points on both sides of them.
        EXPECT_EQ(blueInGap, 0);
        // The background and the outline around it.
        EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 255, 255));
        EXPECT_EQ(dc.GetPixel(0, 150), RGB(0, 0, 0));
        // The bitmap is destroyed before the DC, in reverse order of declaration, so it has to be
        // out of the DC by then.
        dc.SelectObject(old);
    }
}
