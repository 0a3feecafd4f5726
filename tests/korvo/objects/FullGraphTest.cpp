// The trend graph over real process variables: its stored record (newest form byte for byte,
// older forms by version, damaged records refused), copies, layout and pictures, and the
// sampling on a page time of the test's own: ring sizes, missed samples, a pause beyond a
// span, hold mode, the value range, the queue of a cursor drag and the legend's samples.
#include "korvo/objects/FullGraph.h"

#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/MyArrays.h"

#include "platform/base/Rect.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Canvas;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// The page time the graph follows, set by the test.
class TestPageTime : public GraphTimeSource
{
public:
    LONG GetGraphTime() const override { return time; }
    LONG GetGraphRunState() const override { return runState; }
    LONG* GetGraphTimeVariable() override { return &time; }
    CWnd* GetGraphWindow() override { return nullptr; }

    LONG time = 1000020; // a whole minute
    LONG runState = 0;
};

class FullGraphTest : public testing::Test
{
protected:
    void SetUp() override { BuildLocaleFormats(); }
    ObjectApplication application;
};

// A graph of the given curves on 400 x 260 pixels bound to the variables.
std::unique_ptr<CFullGraph> Graph(const std::vector<CPMaker*>& variables, RECT rect = RECT{0, 0, 400, 260})
{
    auto graph = std::make_unique<CFullGraph>();
    graph->SetRect(rect);
    graph->SetCurveCount(static_cast<int>(variables.size()));
    for (std::size_t i = 0; i < variables.size(); ++i)
    {
        graph->SetVarName(static_cast<int>(i) + 1, variables[i]->GetNameText());
        graph->SetVar(static_cast<int>(i) + 1, variables[i]);
    }
    return graph;
}

std::unique_ptr<CPMaker> FloatVariable(const char* name)
{
    auto variable = MakeVariable(kValueFloat);
    variable->SetText(kPMakerName, name);
    return variable;
}

// Validity of the ring of curve c from the oldest sample shown, as a text of 1 and 0.
std::string ShownValidity(const CFullGraph& graph, int c)
{
    std::string text;
    const CMyByteArray& ring = *graph.ValidityRing(c);
    for (int k = 0; k < graph.m_sampleCount[c]; ++k)
        text += ring.GetAt((graph.m_ringStart[c] + k) % ring.GetSize()) ? '1' : '0';
    return text;
}

float Newest(const CFullGraph& graph, int c)
{
    return std::bit_cast<float>(graph.ValueRing(c)->GetAt(graph.m_lastPos[c]));
}

// The value axis of a record of file version v: colour and options, font, maximum, minimum
// (and from 338 on digits and width).
ArchiveBytes& ValueAxisRecord(ArchiveBytes& bytes, int version)
{
    bytes.Object("CYAxis").U32(0x26FF0000).U16(0).F32(100.0f).F32(0.0f);
    if (version >= 338)
        bytes.U8(4).U8(5);
    return bytes;
}

// A record of an older file version: one or more curves, options byte 0x3D, span 600,
// interval 5, shift step 60, unit "bar".
Bytes OldRecord(int version)
{
    SetProjectFileVersion(version);
    ArchiveBytes bytes;
    korvo::test::BaseOfVersion(bytes, version, "MAIN");
    if (version > 251)
        bytes.U16(3).Str("").Str("LEVEL").Str("FLOW");
    else if (version > 250)
        bytes.U16(2).Str("").Str("LEVEL");
    bytes.U32(0x3D000011).U32(0x02FFFFF0).U32(0xC0C0C0);
    if (version < 252)
        bytes.U32(0x4000FF00);
    bytes.U32(0x000001).U32(0x808000).U32(0x808080).U32(0x000002).U16(1);
    ValueAxisRecord(bytes, version);
    bytes.Object("CXAxis").U32(0x03FF00FF).U16(0);
    bytes.U32(600).U32(60).U32(5);
    if (version < 335)
        bytes.U8('b').U8('a').U8('r').U8(0).U8(0).U8(0).U8(0);
    else
        bytes.Str("bar");
    if (version > 234)
    {
        bytes.U32(0xE5000080).U32(0x000040);
        if (version < 321)
            bytes.U32(0xDEADBEEF);
    }
    if (version > 251)
        bytes.U16(2).U32(0x000000FF).U32(0x4200FF00).U16(2).U16(1).U16(2);
    if (version > 254)
        bytes.U8(1).U8(2).U8(2);
    if (version > 315)
        bytes.U8(2);
    if (version > 337)
        bytes.U8(0x05);
    return bytes.Get();
}
} // namespace

TEST_F(FullGraphTest, Defaults)
{
    CFullGraph graph;
    EXPECT_EQ(graph.GetTypeId(), 2028);
    EXPECT_STREQ(graph.GetRuntimeClass()->m_lpszClassName, "CFullGraph");
    EXPECT_EQ(graph.GetCurveCount(), 1);
    EXPECT_EQ(graph.m_curves.GetAt(0), 0x000000FFu);
    EXPECT_EQ(graph.GetVarCount(), 2);
    EXPECT_EQ(graph.m_span, 300u);
    EXPECT_EQ(graph.m_shift, 60u);
    EXPECT_EQ(graph.m_interval, 3u);
    EXPECT_EQ(graph.m_options, CFullGraph::kHistoryAtStart);
    EXPECT_EQ(graph.m_pXAxis->m_pOwner, &graph);
    EXPECT_EQ(graph.m_pYAxis->m_pOwner, &graph);
    EXPECT_TRUE(graph.IsTrendGraph());
    EXPECT_TRUE(graph.IsDynamic());
    EXPECT_EQ(graph.HasEnableVar(), 1);
    EXPECT_EQ(graph.GetFontCount(), 3);
    EXPECT_FALSE(graph.AllowsVarSwitch());
    EXPECT_EQ(graph.GetRepaintExtraRect(), nullptr);
    EXPECT_EQ(graph.GetHotRect(), &graph.m_plot);
    // The main slot follows the selected curve within the curves.
    graph.SetCurveCount(3);
    graph.m_selected = 2;
    EXPECT_EQ(graph.GetMainVarIndex(POINT{0, 0}), 3);
    graph.m_selected = -1;
    EXPECT_EQ(graph.GetMainVarIndex(POINT{0, 0}), 1);
    graph.m_selected = 7;
    EXPECT_EQ(graph.GetMainVarIndex(POINT{0, 0}), 3);
    // Fonts: the legend's and the two axes'.
    graph.SetFont(0, 4);
    graph.SetFont(1, 5);
    graph.SetFont(2, 6);
    graph.SetFont(3, 9);
    EXPECT_EQ(graph.GetFont(0), 4);
    EXPECT_EQ(graph.m_pYAxis->m_nFont, 5);
    EXPECT_EQ(graph.m_pXAxis->m_nFont, 6);
    EXPECT_EQ(graph.GetFont(3), 0);
}

TEST_F(FullGraphTest, StoredRecordNewestForm)
{
    CFullGraph graph;
    graph.SetCurveCount(2);
    graph.SetVarName(1, "LEVEL");
    graph.SetVarName(2, "FLOW");
    graph.m_curves.SetAt(1, 0x4200FF00);
    graph.m_dividers.SetAt(1, 2);
    graph.m_options = 0x95;
    graph.m_boxFrameStyle = 2;
    graph.m_boxColour = 0xFFFFF0;
    graph.m_nFont = 0xFFFF; // an inline font is never written
    graph.m_unitText = "m³/h";
    graph.m_limitSwitches[0] = 1;
    graph.m_limitSwitches[2] = 1;
    graph.m_limitZones = 1;
    graph.m_exactScale = 1;
    graph.m_gridLayer = 1;
    graph.m_limitLayer = 2;
    graph.m_currentCurve = 2;
    graph.m_lag = 2;
    graph.m_viewOptions = 0x0D;
    // Run-time fields are not stored.
    graph.m_limitsPresent = 1;
    graph.m_selected = 1;

    CKisRect plainBase;
    ArchiveBytes golden;
    golden.Raw(korvo::test::StoredBytes(plainBase));
    golden.U16(3).Str("").Str("LEVEL").Str("FLOW");
    golden.U32(0x95000000).U32(0x02FFFFF0).U32(0xC0C0C0).U32(0).U32(0x808000).U32(0x808080).U32(0);
    golden.U16(0);
    golden.Object("CYAxis").Raw(korvo::test::StoredBytes(*graph.m_pYAxis));
    golden.Object("CXAxis").Raw(korvo::test::StoredBytes(*graph.m_pXAxis));
    golden.U32(300).U32(60).U32(3).Str("m³/h");
    golden.U32(0xE5000080).U32(0x000080);
    golden.U16(2).U32(0x000000FF).U32(0x4200FF00).U16(2).U16(1).U16(2);
    golden.U8(1).U8(2).U8(2).U8(2).U8(0x0D);
    const Bytes bytes = korvo::test::StoredBytes(graph);
    ASSERT_EQ(bytes.size(), golden.Get().size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], golden.Get()[i]) << i;

    CFullGraph read;
    korvo::test::LoadBytes(read, bytes);
    EXPECT_EQ(korvo::test::StoredBytes(read), bytes);
    EXPECT_EQ(read.GetCurveCount(), 2);
    EXPECT_STREQ(read.GetVarName(2), "FLOW");
    EXPECT_EQ(read.m_unitText, "m³/h");
    EXPECT_EQ(read.m_limitsPresent, 0);
    EXPECT_EQ(read.m_selected, 0);
    EXPECT_EQ(read.m_pXAxis->m_pOwner, &read);
    EXPECT_EQ(read.m_pYAxis->m_pOwner, &read);
    EXPECT_EQ(read.GetVar(2), nullptr);
}

TEST_F(FullGraphTest, OlderFormsByVersion)
{
    korvo::test::RecordingDocument document;
    ObjectApplication app(&document);
    struct Case
    {
        int version;
        int curves;
        const char* second; // name of slot 1
        BYTE options;
        BYTE lag;
        BYTE zones;        // limit zones, from 255 on
        BYTE switches;     // limit switch bits from item 18
        BYTE currentCurve; // from 255 on, else 1
        BYTE viewOptions;
    };
    const Case cases[] = {
        {234, 1, "MAIN", 0x05, 3, 0, 0, 1, 0},     {250, 1, "MAIN", 0x05, 3, 0, 0x05, 1, 0},
        {251, 1, "LEVEL", 0x05, 3, 0, 0x05, 1, 0}, {254, 2, "LEVEL", 0x05, 3, 0, 0x05, 1, 0},
        {315, 2, "LEVEL", 0x05, 3, 1, 0x05, 2, 0}, {320, 2, "LEVEL", 0x3D, 2, 1, 0x05, 2, 0},
        {334, 2, "LEVEL", 0x3D, 2, 1, 0x05, 2, 0}, {337, 2, "LEVEL", 0x3D, 2, 1, 0x05, 2, 0},
        {338, 2, "LEVEL", 0x3D, 2, 1, 0x05, 2, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const Bytes bytes = OldRecord(c.version);
        CFullGraph read;
        ASSERT_NO_THROW(korvo::test::LoadBytes(read, bytes));
        EXPECT_EQ(read.GetCurveCount(), c.curves);
        EXPECT_EQ(read.GetVarCount(), c.curves + 1);
        EXPECT_STREQ(read.GetVarName(1), c.second);
        EXPECT_EQ(read.m_options, c.options);
        EXPECT_EQ(read.m_lag, c.lag);
        EXPECT_EQ(read.m_limitZones, c.zones);
        EXPECT_EQ(read.m_limitSwitches[0] | read.m_limitSwitches[2] << 2, c.switches);
        EXPECT_EQ(read.m_currentCurve, c.currentCurve);
        EXPECT_EQ(read.m_viewOptions, c.viewOptions);
        EXPECT_EQ(read.m_unitText, "bar");
        EXPECT_EQ(read.m_span, 600u);
        EXPECT_EQ(read.m_interval, 5u);
        EXPECT_EQ(read.m_boxFrameStyle, 2);
        if (c.curves == 1)
        {
            // The only curve's colour word is item 5; its divider stays 1.
            EXPECT_EQ(read.m_curves.GetAt(0), 0x4000FF00u);
            EXPECT_EQ(read.m_dividers.GetAt(0), 1);
        }
        else
        {
            EXPECT_EQ(read.m_dividers.GetAt(1), 2);
        }
        EXPECT_EQ(read.m_pYAxis->m_fStoredMax, 100.0f);
        EXPECT_EQ(read.m_pXAxis->m_color, 0xFF00FFu);
    }
    ResetFileVersions();
}

TEST_F(FullGraphTest, InlineLegendFontTakesTheDocumentsId)
{
    korvo::test::RecordingDocument document;
    ObjectApplication app(&document);
    SetProjectFileVersion(338);
    CFullGraph graph;
    Bytes bytes = korvo::test::StoredBytes(graph);
    // The font id sits after the base part, the names and seven colour words.
    CKisRect plainBase;
    CStringArray names;
    names.SetSize(2);
    const std::size_t at =
        korvo::test::StoredBytes(plainBase).size() + korvo::test::StoredBytes(names).size() + 28;
    ASSERT_EQ(bytes[at], 0);
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFF;
    // The font record follows the unit text (the last bytes before the limit words).
    const std::size_t tail = 4 + 4 + 2 + 4 + 2 + 2 + 5;
    ArchiveBytes font;
    korvo::test::FontRecord(font, true);
    bytes.insert(bytes.end() - static_cast<std::ptrdiff_t>(tail), font.Get().begin(), font.Get().end());
    CFullGraph read;
    korvo::test::LoadBytes(read, bytes);
    ASSERT_EQ(document.fonts.size(), 1u);
    EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
    EXPECT_EQ(read.m_nFont, 40);
    ResetFileVersions();
}

TEST_F(FullGraphTest, DamagedRecordsAreRefusedAndTimesFitted)
{
    SetProjectFileVersion(338);
    auto record = [](unsigned names, unsigned curves, unsigned dividers, DWORD span, DWORD interval,
                     DWORD shift, WORD divider) {
        ArchiveBytes bytes;
        korvo::test::DefaultBase(bytes);
        bytes.U16(names);
        for (unsigned i = 0; i < names; ++i)
            bytes.Str("");
        bytes.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U16(0);
        ValueAxisRecord(bytes, 338);
        bytes.Object("CXAxis").U32(0).U16(0);
        bytes.U32(span).U32(shift).U32(interval).Str("");
        bytes.U32(0).U32(0);
        bytes.U16(curves);
        for (unsigned i = 0; i < curves; ++i)
            bytes.U32(0xFF);
        bytes.U16(dividers);
        for (unsigned i = 0; i < dividers; ++i)
            bytes.U16(divider);
        bytes.U8(0).U8(0).U8(1).U8(0).U8(0);
        return bytes.Get();
    };
    struct Damage
    {
        const char* name;
        unsigned names, curves, dividers;
    };
    for (const Damage& d : {Damage{"no curve", 1, 0, 0}, Damage{"65 curves", 66, 65, 65},
                            Damage{"dividers differ", 3, 2, 1}, Damage{"names differ", 2, 2, 2}})
    {
        SCOPED_TRACE(d.name);
        CFullGraph target;
        target.m_span = 900;
        EXPECT_THROW(
            korvo::test::LoadBytes(target, record(d.names, d.curves, d.dividers, 300, 3, 60, 1), false),
            CArchiveException);
        EXPECT_EQ(target.m_span, 900u);
        EXPECT_EQ(target.GetCurveCount(), 1);
    }
    // Times that break the rules are fitted as the dialog fits them.
    struct Times
    {
        DWORD span, interval, shift;
        WORD divider;
        DWORD wantSpan, wantInterval, wantShift;
        WORD wantDivider;
    };
    for (const Times& t : {Times{300, 0, 60, 1, 300, 1, 60, 1}, Times{300, 60, 60, 1, 600, 60, 60, 1},
                           Times{300000, 3, 60, 1, 49146, 3, 60, 1}, Times{300, 3, 60, 7, 300, 3, 60, 5},
                           Times{300, 3, 60, 0, 300, 3, 60, 1}})
    {
        SCOPED_TRACE(testing::Message() << t.span << "/" << t.interval << " divider " << t.divider);
        CFullGraph read;
        korvo::test::LoadBytes(read, record(2, 1, 1, t.span, t.interval, t.shift, t.divider));
        EXPECT_EQ(read.m_span, t.wantSpan);
        EXPECT_EQ(read.m_interval, t.wantInterval);
        EXPECT_EQ(read.m_shift, t.wantShift);
        EXPECT_EQ(read.m_dividers.GetAt(0), t.wantDivider);
    }
    ResetFileVersions();
}

TEST_F(FullGraphTest, CopiesTakeSettingsButNeverRingsOrVariables)
{
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()});
    graph->m_span = 600;
    graph->m_unitText = "m";
    graph->m_backColour = 0x123456;
    TestPageTime page;
    graph->InitBuffers(&page);
    ASSERT_TRUE(graph->HasBuffers());
    std::unique_ptr<CKisRect> clone(graph->Clone());
    auto* copy = dynamic_cast<CFullGraph*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->HasBuffers());
    EXPECT_EQ(copy->GetVar(1), nullptr);
    EXPECT_STREQ(copy->GetVarName(1), "LEVEL");
    EXPECT_EQ(copy->m_span, 600u);
    EXPECT_EQ(copy->m_unitText, "m");
    EXPECT_EQ(copy->m_backColour, 0x123456u);
    EXPECT_EQ(copy->m_pXAxis->m_pOwner, copy);
    EXPECT_NE(copy->m_pXAxis, graph->m_pXAxis);
    // CopyFrom keeps the variables the copy already had.
    CFullGraph target;
    target.SetVar(1, level.get());
    target.CopyFrom(graph.get());
    EXPECT_EQ(target.GetVar(1), level.get());
    EXPECT_EQ(CRect(*target.GetRect()), CRect(0, 0, 400, 260));
}

TEST_F(FullGraphTest, LayoutByRoom)
{
    CFullGraph graph;
    // Too small for the axes: only the background.
    graph.SetRect(RECT{0, 0, 60, 40});
    graph.RecalcMetrics();
    EXPECT_FALSE(graph.m_layoutFlags & (CFullGraph::kValueAxisFits | CFullGraph::kTimeAxisFits));
    Canvas small(80, 60);
    const POINT at{10, 10};
    graph.Draw(&small.dc, &at, nullptr, 1.0f);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x)
            ASSERT_EQ(small.At(x, y), RGB(0xC0, 0xC0, 0xC0)) << x << "," << y;

    // Room for everything: time box and legend above the plot; the strip in the first row.
    graph.SetRect(RECT{0, 0, 500, 300});
    graph.m_viewOptions = CFullGraph::kToolStrip;
    graph.RecalcMetrics();
    EXPECT_EQ(graph.m_layoutFlags & 0x2F, CFullGraph::kValueAxisFits | CFullGraph::kTimeAxisFits |
                                              CFullGraph::kTimeBoxShown | CFullGraph::kLegendShown |
                                              CFullGraph::kToolStripShown);
    EXPECT_EQ(graph.m_toolStrip.top, graph.m_timeBox.top);
    EXPECT_EQ(graph.m_timeBox.left, graph.m_toolStrip.right + 5);
    EXPECT_EQ(graph.m_legend.size(), 1u);
    EXPECT_EQ(graph.m_plot.top, graph.m_legend[0].bottom + 5);
    const LONG strip = graph.m_toolStrip.right - graph.m_toolStrip.left;
    EXPECT_EQ(graph.m_buttonWidth, static_cast<int>(strip * 0.18));
    EXPECT_EQ(graph.m_middleButtonWidth, strip - 4 * graph.m_buttonWidth);
    // The strip in a second row under the boxes.
    graph.m_viewOptions = CFullGraph::kToolStrip | CFullGraph::kToolStripBelow;
    graph.RecalcMetrics();
    EXPECT_EQ(graph.m_toolStrip.left, graph.m_plot.left);
    EXPECT_EQ(graph.m_toolStrip.top, graph.m_timeBox.bottom);
    EXPECT_EQ(graph.m_plot.top, graph.m_toolStrip.bottom + 5);
}

TEST_F(FullGraphTest, LegendLinesInRowsWrapAtThePlotsEdge)
{
    std::vector<std::unique_ptr<CPMaker>> owned;
    std::vector<CPMaker*> variables;
    for (const char* name : {"A1", "B2", "C3", "D4", "E5"})
    {
        owned.push_back(FloatVariable(name));
        variables.push_back(owned.back().get());
    }
    auto graph = Graph(variables, RECT{0, 0, 700, 320});
    graph->m_viewOptions = CFullGraph::kAllCurves | CFullGraph::kLegendRows;
    graph->RecalcMetrics();
    ASSERT_EQ(graph->m_legend.size(), 5u);
    int rows = 1;
    for (std::size_t i = 1; i < graph->m_legend.size(); ++i)
    {
        if (graph->m_legend[i].top != graph->m_legend[i - 1].top)
        {
            ++rows;
            EXPECT_EQ(graph->m_legend[i].left, graph->m_legend[0].left);
        }
        else
        {
            EXPECT_EQ(graph->m_legend[i].left, graph->m_legend[i - 1].right + 5);
            EXPECT_LE(graph->m_legend[i].right, graph->m_plot.right);
        }
    }
    EXPECT_GT(rows, 1);
    // One column without rows.
    graph->m_viewOptions = CFullGraph::kAllCurves;
    graph->RecalcMetrics();
    for (std::size_t i = 1; i < graph->m_legend.size(); ++i)
        EXPECT_EQ(graph->m_legend[i].top, graph->m_legend[i - 1].bottom);
}

TEST_F(FullGraphTest, ValueFormat)
{
    CFullGraph graph;
    CYAxis& axis = *graph.m_pYAxis;
    axis.m_nDigits = 4;
    axis.m_nWidth = 5;
    struct Case
    {
        BYTE axisOptions;
        BYTE options;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {CYAxis::kFixedFormat | CYAxis::kEngineering, 0, 1234.4f, "1234"},
        {CYAxis::kFixedFormat | CYAxis::kEngineering, 0, 123456.0f, "123.5e3"},
        {CYAxis::kFixedFormat | CYAxis::kEngineering, 0, 0.0f, "0.0000"},
        {CYAxis::kFixedFormat, 0, 1234.4f, "1.2344e3"},
        {CYAxis::kFixedFormat, 0, 0.05f, "5.0000e-2"},
        {0, 0, 1234.5f, "1234.5"},
        {CYAxis::kFixedFormat, CFullGraph::kLegendGeneral, 1234.5f, "1234.5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        axis.m_nOptions = c.axisOptions;
        graph.m_options = c.options;
        EXPECT_EQ(graph.FormatValue(c.value), c.text);
    }
}

TEST_F(FullGraphTest, RingsByDividerAndTheFirstSamples)
{
    auto level = FloatVariable("LEVEL");
    auto flow = FloatVariable("FLOW");
    auto graph = Graph({level.get(), flow.get()});
    graph->m_dividers.SetAt(1, 5);
    TestPageTime page;
    graph->InitBuffers(&page);
    EXPECT_EQ(graph->ValueRing(0)->GetSize(), 101);
    EXPECT_EQ(graph->ValidityRing(0)->GetSize(), 101);
    EXPECT_EQ(graph->ValueRing(1)->GetSize(), 21);
    EXPECT_EQ(graph->m_periods[1], 15);
    EXPECT_EQ(graph->m_fastest, 0);
    EXPECT_EQ(graph->m_pXAxis->m_nEnd - graph->m_pXAxis->m_nBegin, 300u);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, 1000020u);
    EXPECT_EQ(graph->m_sampleCount[0], 0);

    DeliverFloat(*level, 5.0f);
    DeliverFloat(*flow, 7.0f);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(ShownValidity(*graph, 0), "1");
    EXPECT_EQ(ShownValidity(*graph, 1), "1");
    EXPECT_EQ(Newest(*graph, 0), 5.0f);
    // Nothing new at the same time: nothing to repaint.
    EXPECT_FALSE(graph->Refresh());
    page.time += 3;
    DeliverFloat(*level, 6.0f);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(ShownValidity(*graph, 0), "11");
    EXPECT_EQ(ShownValidity(*graph, 1), "1"); // not due until 15 s later
    EXPECT_EQ(graph->m_cursorIndex, 1);
    // A value that is no number is stored as not valid.
    page.time += 3;
    DeliverFloat(*level, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(ShownValidity(*graph, 0), "110");
}

TEST_F(FullGraphTest, MissedSamplesAndAPauseBeyondTheSpan)
{
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()});
    TestPageTime page;
    graph->InitBuffers(&page);
    DeliverFloat(*level, 1.0f);
    graph->Refresh();
    // Two sample times pass unseen.
    page.time += 9;
    DeliverFloat(*level, 2.0f);
    graph->Refresh();
    EXPECT_EQ(ShownValidity(*graph, 0), "1001");
    EXPECT_EQ(Newest(*graph, 0), 2.0f);

    // The page time stands still longer than a span: the rings start again at the new time.
    page.time += 400;
    DeliverFloat(*level, 3.0f);
    EXPECT_TRUE(graph->Refresh());
    EXPECT_EQ(CRect(*graph->GetRepaintRect()), CRect(*graph->GetRect()));
    const std::string shown = ShownValidity(*graph, 0);
    EXPECT_EQ(shown.back(), '1');
    EXPECT_EQ(shown.find('1'), shown.size() - 1) << shown;
    EXPECT_EQ(Newest(*graph, 0), 3.0f);
    EXPECT_LE(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(page.time));
    EXPECT_GE(graph->m_pXAxis->m_nEnd, static_cast<DWORD>(page.time));
}

TEST_F(FullGraphTest, ScrollingKeepsTheSpanShown)
{
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()});
    TestPageTime page;
    graph->InitBuffers(&page);
    for (int i = 0; i < 200; ++i)
    {
        DeliverFloat(*level, static_cast<float>(i));
        graph->Refresh();
        page.time += 3;
    }
    // After 600 seconds the axis moved on by whole shift steps; the newest sample is shown.
    EXPECT_EQ((graph->m_pXAxis->m_nEnd) % 60, 0u);
    EXPECT_LE(graph->m_sampleCount[0], 101);
    EXPECT_EQ(Newest(*graph, 0), 199.0f);
    const int newest = graph->m_sampleCount[0] - 1;
    EXPECT_EQ(graph->m_cursorIndex, newest);
    const DWORD newestTime = graph->m_pXAxis->m_nBegin + static_cast<DWORD>(newest) * 3;
    EXPECT_EQ(newestTime, static_cast<DWORD>(page.time - 3));
    // The display range holds the data shown, not the data scrolled away.
    EXPECT_GT(graph->m_pYAxis->m_fMin, 0.0f);
    EXPECT_LE(graph->m_pYAxis->m_fMin, 100.0f);
    EXPECT_GE(graph->m_pYAxis->m_fMax, 199.0f);
}

TEST_F(FullGraphTest, SamplesStayAtTheirOwnTimeAcrossScrolls)
{
    // Each sample's value is its number of intervals since the start, so a sample drawn at
    // another time (or overwritten by a newer one) shows as a wrong value at its position.
    struct Case
    {
        DWORD span, interval, shift;
        LONG start;
    };
    const Case cases[] = {
        {300, 5, 40, 1000000},  // the span no multiple of the shift step
        {300, 5, 40, 1000020},  // started within a shift step
        {350, 10, 40, 1000000}, // a step short of the next whole shift step
        {300, 3, 60, 1000020},  // a whole multiple
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "span " << c.span << " interval " << c.interval << " shift "
                                        << c.shift << " start " << c.start);
        auto level = FloatVariable("LEVEL");
        auto graph = Graph({level.get()});
        graph->m_span = c.span;
        graph->m_interval = c.interval;
        graph->m_shift = c.shift;
        TestPageTime page;
        page.time = c.start;
        graph->InitBuffers(&page);
        ASSERT_EQ(graph->m_span, c.span);
        ASSERT_EQ(graph->m_shift, c.shift);
        const DWORD firstBegin = graph->m_pXAxis->m_nBegin;
        const int ring = graph->ValueRing(0)->GetSize();
        for (LONG t = c.start; t <= c.start + static_cast<LONG>(c.span + 5 * c.shift); t += c.interval)
        {
            SCOPED_TRACE(testing::Message() << "at +" << t - c.start);
            page.time = t;
            DeliverFloat(*level, static_cast<float>((t - c.start) / static_cast<LONG>(c.interval)));
            ASSERT_TRUE(graph->Refresh());
            const CXAxis& axis = *graph->m_pXAxis;
            ASSERT_EQ(axis.m_nEnd - axis.m_nBegin, c.span);
            const int count = graph->m_sampleCount[0];
            ASSERT_GE(count, 1);
            ASSERT_LE(count, ring);
            // The newest sample, the cursor on it and the time box all at the sample's time.
            ASSERT_EQ(axis.m_nBegin + static_cast<DWORD>(count - 1) * c.interval, static_cast<DWORD>(t));
            ASSERT_EQ(graph->m_cursorIndex, count - 1);
            ASSERT_EQ(graph->TimeBoxText(), CLocaleTime(t).FormatTime(TRUE, TRUE, FALSE, FALSE));
            const CMyDWordArray& values = *graph->ValueRing(0);
            const CMyByteArray& validity = *graph->ValidityRing(0);
            for (int k = 0; k < count; ++k)
            {
                const int position = (graph->m_ringStart[0] + k) % ring;
                const LONG at = static_cast<LONG>(axis.m_nBegin) + k * static_cast<LONG>(c.interval);
                if (at < c.start)
                    continue;
                ASSERT_TRUE(validity.GetAt(position)) << "sample " << k;
                ASSERT_EQ(std::bit_cast<float>(values.GetAt(position)),
                          static_cast<float>((at - c.start) / static_cast<LONG>(c.interval)))
                    << "sample " << k;
            }
        }
        // The range moved by whole shift steps, at least three of them.
        EXPECT_EQ((graph->m_pXAxis->m_nBegin - firstBegin) % c.shift, 0u);
        EXPECT_GE(graph->m_pXAxis->m_nBegin - firstBegin, 3 * c.shift);
    }
}

TEST_F(FullGraphTest, PictureOfTheNewestSampleAfterThreeScrolls)
{
    // Span 300 s, samples every 5 s, shift step 40 s from 12:00:00: scrolls at +305, +345 and
    // +385; the newest sample at +400 (12:06:40) ends the curve under the cursor, and the
    // legend (the seconds since the start) and the time box name it.
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()}, RECT{0, 0, 480, 280});
    graph->m_span = 300;
    graph->m_interval = 5;
    graph->m_shift = 40;
    graph->m_options = CFullGraph::kLegendName;
    graph->m_pYAxis->m_nOptions = static_cast<BYTE>(graph->m_pYAxis->m_nOptions & ~CYAxis::kFixedFormat);
    graph->m_curves.SetAt(0, RGB(0, 0, 200));
    graph->m_boxFrameStyle = 1;
    TestPageTime page;
    const LONG start = static_cast<LONG>(CLocaleTime(2026, 12, 18, 12, 0, 0).GetTime());
    page.time = start;
    graph->InitBuffers(&page);
    const DWORD firstBegin = graph->m_pXAxis->m_nBegin;
    for (LONG t = start; t <= start + 400; t += 5)
    {
        page.time = t;
        DeliverFloat(*level, static_cast<float>(t - start));
        graph->Refresh();
    }
    ASSERT_EQ(graph->m_pXAxis->m_nBegin - firstBegin, 3u * 40);
    ASSERT_EQ(graph->m_layoutFlags & (CFullGraph::kTimeBoxShown | CFullGraph::kLegendShown),
              CFullGraph::kTimeBoxShown | CFullGraph::kLegendShown);
    EXPECT_EQ(graph->TimeBoxText(), CLocaleTime(start + 400).FormatTime(TRUE, TRUE, FALSE, FALSE));
    EXPECT_EQ(graph->LegendText(0), "LEVEL: 400 ");
    // The cursor stands where the time axis puts 12:06:40.
    const CXAxis& axis = *graph->m_pXAxis;
    const LONGLONG axisSpan = static_cast<LONGLONG>(axis.m_nHighest) - axis.m_nLowest;
    const LONGLONG at = static_cast<LONGLONG>(start + 400) - axis.m_nLowest;
    EXPECT_NEAR(graph->m_cursorOffset, static_cast<double>(at * axis.m_nLength) / axisSpan, 1.0);

    Canvas canvas(500, 300);
    const POINT origin{10, 10};
    graph->Draw(&canvas.dc, &origin, nullptr, 1.0f);
    korvo::test::SavePicture(canvas.bitmap, "trend_after_three_scrolls.png");
    // The curve ends under the cursor: its colour in the cursor's column, none right of it.
    const int x = origin.x + graph->m_plot.left + graph->m_cursorOffset;
    const std::vector<BYTE> bits = canvas.Bits();
    auto curveIn = [&](int x0, int x1) {
        for (int xx = x0; xx <= x1; ++xx)
            for (int y = origin.y + graph->m_plot.top; y <= origin.y + graph->m_plot.bottom; ++y)
                if (canvas.At(bits, xx, y) == RGB(0, 0, 200))
                    return true;
        return false;
    };
    EXPECT_TRUE(curveIn(x - 1, x));
    EXPECT_FALSE(curveIn(x + 2, origin.x + graph->m_plot.right - 1));
}

TEST_F(FullGraphTest, ASingleValueRangeIsDividedAgainByTheNextValue)
{
    // Without a home range the first sample makes the display range a single value; the next
    // one, even within the division that single value got, divides the axis anew.
    struct Case
    {
        float first, next;
    };
    for (const Case& c : {Case{50, 70}, Case{-50, -40}, Case{50, 30}})
    {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.next);
        auto level = FloatVariable("LEVEL");
        auto graph = Graph({level.get()});
        TestPageTime page;
        graph->InitBuffers(&page);
        ASSERT_FALSE(graph->m_pYAxis->m_nState & CYAxis::kStateOwner0);
        DeliverFloat(*level, c.first);
        graph->Refresh();
        ASSERT_EQ(graph->m_pYAxis->m_fMin, c.first);
        ASSERT_EQ(graph->m_pYAxis->m_fMax, c.first);
        page.time += 3;
        DeliverFloat(*level, c.next);
        EXPECT_TRUE(graph->Refresh());
        const CYAxis& axis = *graph->m_pYAxis;
        EXPECT_EQ(axis.m_fLowest, std::min(c.first, c.next));
        EXPECT_EQ(axis.m_fHighest, std::max(c.first, c.next));
        EXPECT_EQ(CRect(*graph->GetRepaintRect()), CRect(*graph->GetRect()));
    }
}

TEST_F(FullGraphTest, HoldModeKeepsTheLastValueSeenBetweenSampleTimes)
{
    // The hold-mode level is sampled every 15 seconds beside a flow sampled every 3.
    auto flow = FloatVariable("FLOW");
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({flow.get(), level.get()});
    graph->m_curves.SetAt(1, graph->m_curves.GetAt(1) | CFullGraph::kCurveHold);
    graph->m_dividers.SetAt(1, 5);
    TestPageTime page;
    graph->InitBuffers(&page);
    DeliverFloat(*flow, 0.0f);
    DeliverFloat(*level, 1.0f);
    graph->Refresh();
    ASSERT_EQ(ShownValidity(*graph, 1), "1");
    // Seen between the sample times, then invalid at the sample time itself.
    for (float seen : {8.0f, 9.0f})
    {
        page.time += 3;
        DeliverFloat(*level, seen);
        graph->Refresh();
    }
    for (int i = 0; i < 3; ++i)
    {
        page.time += 3;
        DeliverFloat(*level, 2.0f, 0);
        graph->Refresh();
    }
    EXPECT_EQ(ShownValidity(*graph, 1), "11");
    EXPECT_EQ(Newest(*graph, 1), 9.0f);
    // A normal curve stores what it finds at the sample time.
    graph->m_curves.SetAt(1, 0xFF);
    page.time += 15;
    graph->Refresh();
    EXPECT_EQ(ShownValidity(*graph, 1), "110");
}

TEST_F(FullGraphTest, ValueRangeComputation)
{
    CFullGraph graph;
    CYAxis& axis = *graph.m_pYAxis;
    struct Case
    {
        BYTE exact;
        float homeMin, homeMax;
        float wantMin, wantMax;
    };
    for (const Case& c : {Case{0, 0, 0, 10, 90}, Case{1, 0, 0, 40, 60}, Case{1, 30, 50, 30, 60}})
    {
        SCOPED_TRACE(testing::Message()
                     << "exact " << int(c.exact) << " home " << c.homeMin << ".." << c.homeMax);
        graph.m_exactScale = c.exact;
        axis.m_fMin = 0;
        axis.m_fMax = 100;
        axis.m_fHomeMin = c.homeMin;
        axis.m_fHomeMax = c.homeMax;
        axis.m_nState = c.homeMin != c.homeMax ? CYAxis::kStateOwner0 : 0;
        graph.ComputeValueRange(40, 60);
        EXPECT_FLOAT_EQ(axis.m_fMin, c.wantMin);
        EXPECT_FLOAT_EQ(axis.m_fMax, c.wantMax);
    }
}

TEST_F(FullGraphTest, ACursorDragQueuesFiftySamplesAndTakesThemAfterTheRelease)
{
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()});
    TestPageTime page;
    graph->InitBuffers(&page);
    DeliverFloat(*level, 1.0f);
    graph->Refresh();
    const CRect plot(graph->m_plot);
    graph->OnClick(plot.CenterPoint().x, plot.CenterPoint().y);
    ASSERT_EQ(graph->m_operation, CFullGraph::kOpCursor);
    for (int i = 0; i < 60; ++i)
    {
        page.time += 3;
        DeliverFloat(*level, static_cast<float>(10 + i));
        EXPECT_FALSE(graph->Refresh());
    }
    EXPECT_EQ(graph->m_pendingTimes.GetSize(), 50);
    EXPECT_EQ(ShownValidity(*graph, 0), "1");
    graph->OnRelease(plot.CenterPoint().x, plot.CenterPoint().y);
    page.time += 3;
    EXPECT_TRUE(graph->Refresh());
    // The queued samples and the live one are in the ring; the ten not queued are missed.
    EXPECT_EQ(graph->m_pendingTimes.GetSize(), 0);
    const std::string shown = ShownValidity(*graph, 0);
    EXPECT_EQ(shown, "1" + std::string(50, '1') + std::string(10, '0') + "1") << shown;
    EXPECT_EQ(Newest(*graph, 0), 69.0f);
}

TEST_F(FullGraphTest, LegendShowsEachCurvesOwnSampleAtTheCursorsTime)
{
    auto level = FloatVariable("LEVEL");
    auto flow = FloatVariable("FLOW");
    auto graph = Graph({level.get(), flow.get()});
    graph->m_dividers.SetAt(1, 5);
    graph->m_options = 0;
    graph->m_pYAxis->m_nOptions = 0; // "%.7g"
    TestPageTime page;
    graph->InitBuffers(&page);
    for (int i = 0; i < 12; ++i)
    {
        DeliverFloat(*level, static_cast<float>(i));
        DeliverFloat(*flow, static_cast<float>(100 + i));
        graph->Refresh();
        page.time += 3;
    }
    // The cursor on the level's sample 7 (21 s): the flow's sample of that time is its
    // second (15 s), taken when the level read 5.
    graph->m_cursorIndex = 7;
    EXPECT_EQ(graph->LegendText(0), "7 ");
    EXPECT_EQ(graph->LegendText(1), "105 ");
    graph->m_unitText = "m";
    graph->m_options = CFullGraph::kLegendName;
    EXPECT_EQ(graph->LegendText(1), "FLOW: 105 m");
    // An unbound curve has no samples to show.
    graph->SetVar(2, nullptr);
    EXPECT_EQ(graph->LegendText(1), "FLOW: - - - m");
}

TEST_F(FullGraphTest, Pictures)
{
    Canvas canvas(900, 600);
    TestPageTime page;
    // Three curves with limit zones 5 and 10 of the level, all curves in the legend's rows,
    // the tool strip in the first row.
    auto level = FloatVariable("LEVEL");
    auto flow = FloatVariable("FLOW");
    auto setpoint = FloatVariable("SP_LEVEL");
    level->SetText(kTextComment, "Tank level");
    level->SetText(kPhysicalUnit, "m");
    level->LoLo = LongOrFloat::FromFloat(5.0f);
    level->Lo = LongOrFloat::FromFloat(10.0f);
    auto zones = Graph({level.get(), flow.get(), setpoint.get()}, RECT{0, 0, 520, 300});
    zones->m_curves.SetAt(0, RGB(0, 0, 200));
    zones->m_curves.SetAt(1, RGB(0, 130, 0) | CFullGraph::kCurveFill | (1u << CFullGraph::kCurveStyleShift));
    zones->m_curves.SetAt(2, RGB(200, 0, 0));
    zones->m_viewOptions = CFullGraph::kAllCurves | CFullGraph::kLegendRows | CFullGraph::kToolStrip;
    zones->m_options = CFullGraph::kLegendName;
    zones->m_limitSwitches[0] = zones->m_limitSwitches[1] = CFullGraph::kLimitShown;
    zones->m_limitZones = 1;
    zones->m_innerLimitColour = RGB(255, 255, 150);
    zones->m_outerLimitColour = RGB(255, 170, 170);
    zones->m_gridLayer = 3;
    zones->m_pYAxis->m_fStoredMin = 0;
    zones->m_pYAxis->m_fStoredMax = 30;
    zones->m_boxFrameStyle = 2;
    zones->InitBuffers(&page);
    zones->UpdateAxisRange();
    EXPECT_EQ(zones->m_layoutFlags, 0x2F);
    for (int i = 0; i < 90; ++i)
    {
        DeliverFloat(*level, static_cast<float>(18 + 6 * std::sin(i / 9.0)));
        DeliverFloat(*flow, static_cast<float>(22 + 3 * std::cos(i / 5.0)));
        DeliverFloat(*setpoint, 20.0f);
        zones->Refresh();
        page.time += 3;
    }
    zones->m_cursorIndex = 40;
    zones->m_runFlags &= static_cast<BYTE>(~CFullGraph::kFollowNewest);
    zones->m_cursorOffset = zones->m_pXAxis->TimeToPixel(40, 3);
    const POINT at0{10, 10};
    zones->Draw(&canvas.dc, &at0, nullptr, 1.0f);
    // The inner zone holds the values 5 to 10, the outer one those below 5.
    ASSERT_TRUE(zones->m_limitsPresent);
    const CYAxis& axis = *zones->m_pYAxis;
    auto pixelOf = [&](float v) {
        const double scale = axis.m_nLength * 1.00001 / (axis.m_fLowest - axis.m_fHighest);
        return at0.y + zones->m_plot.top + static_cast<int>(std::trunc((v - axis.m_fHighest) * scale));
    };
    const int x = at0.x + zones->m_plot.left + 3;
    EXPECT_EQ(canvas.At(x, pixelOf(7.5f)), RGB(255, 255, 150));
    EXPECT_EQ(canvas.At(x, pixelOf(2.5f)), RGB(255, 170, 170));
    EXPECT_NE(canvas.At(x, pixelOf(12.5f)), RGB(255, 255, 150));

    // Two days at hourly samples: day, month and hour in the time box; a red strip while
    // history is shown; one legend line of the selected curve with its cursor cross.
    auto days = Graph({level.get()}, RECT{0, 0, 340, 260});
    days->m_span = 172800;
    days->m_interval = 3600;
    days->m_shift = 3600;
    days->m_viewOptions = CFullGraph::kToolStrip | CFullGraph::kToolStripBelow;
    days->m_boxFrameStyle = 1;
    days->m_pYAxis->m_fStoredMin = 0;
    days->m_pYAxis->m_fStoredMax = 30;
    TestPageTime hours;
    hours.time = 1000 * 3600;
    days->InitBuffers(&hours);
    for (int i = 0; i < 30; ++i)
    {
        DeliverFloat(*level, static_cast<float>(15 + 8 * std::sin(i / 4.0)));
        days->Refresh();
        hours.time += 3600;
    }
    days->m_runFlags |= CFullGraph::kHistoryCopies;
    const CString box = days->TimeBoxText();
    EXPECT_EQ(box.Find(':'), -1) << box.GetString(); // hours only
    EXPECT_NE(box.Find(' '), -1) << box.GetString(); // day and month first
    const POINT at1{540, 10};
    days->Draw(&canvas.dc, &at1, nullptr, 1.0f);
    const CRect strip(days->m_toolStrip);
    EXPECT_EQ(canvas.At(at1.x + strip.CenterPoint().x, at1.y + strip.CenterPoint().y), RGB(255, 0, 0));
    days->m_runFlags &= static_cast<BYTE>(~CFullGraph::kHistoryCopies);

    // Too small: its background only.
    CFullGraph tiny;
    tiny.SetRect(RECT{0, 0, 90, 60});
    tiny.RecalcMetrics();
    const POINT at2{540, 300};
    tiny.Draw(&canvas.dc, &at2, nullptr, 1.0f);
    korvo::test::SavePicture(canvas.bitmap, "trend_graphs.png");

    // A repaint whose clip region misses the object draws nothing.
    Canvas missed(200, 200);
    const POINT scroll{5000, 5000};
    tiny.Draw(&missed.dc, &at2, &scroll, 1.0f);
    for (int y = 0; y < 200; y += 7)
        for (int xx = 0; xx < 200; xx += 7)
            ASSERT_EQ(missed.At(xx, y), korvo::test::kWhite);
}

// A curve that runs along the lowest or the highest division of its value range is drawn inside
// the plot, not on the plot's frame (its first and last rows) or on the row below it.
TEST_F(FullGraphTest, ACurveOnTheEndsOfItsValueRangeIsDrawnInsideThePlot)
{
    auto level = FloatVariable("LEVEL");
    auto graph = Graph({level.get()});
    graph->m_curves.SetAt(0, RGB(0, 0, 200));
    TestPageTime page;
    graph->InitBuffers(&page);
    for (int i = 0; i < 40; ++i)
    {
        DeliverFloat(*level, i < 20 ? 10.0f : 20.0f);
        graph->Refresh();
        page.time += 3;
    }
    ASSERT_EQ(graph->m_pYAxis->m_fLowest, 10.0f);
    ASSERT_EQ(graph->m_pYAxis->m_fHighest, 20.0f);
    Canvas canvas(420, 280);
    const POINT origin{10, 10};
    graph->Draw(&canvas.dc, &origin, nullptr, 1.0f);
    korvo::test::SavePicture(canvas.bitmap, "trend_on_range_ends.png");
    const std::vector<BYTE> bits = canvas.Bits();
    const RECT plot = graph->m_plot;
    // Rows of the curve's colour strictly inside the frame (top + 1 .. bottom - 2).
    std::set<int> rows;
    for (int y = origin.y + plot.top - 2; y <= origin.y + plot.bottom + 2; ++y)
        for (int x = origin.x + plot.left; x < origin.x + plot.right; ++x)
            if (canvas.At(bits, x, y) == RGB(0, 0, 200))
                rows.insert(y - origin.y);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(*rows.begin(), plot.top) << "the curve at the range's top lies on the frame";
    EXPECT_LT(*rows.rbegin(), plot.bottom - 1) << "the curve at the range's bottom lies on or past the frame";
}
