// The control chart evaluated by the engine over the scripted day that the main program's own
// day-file recorder wrote (tests/fixtures/MainProgramFiles.cpp): WEIGHT each minute from 12:00
// to 16:00, 100 + 10 k in the k-th half hour, -1 / 0 / +1 / +2 in its minutes 0-4 / 5-9 /
// 10-14 / 15-29; invalid 12:33 to 12:37; at 13:00 written 2 s late; file .2 from 14:01; the run
// stopped 14:30 to 14:40; no record 15:00 to 15:06. Subgroups of 4 samples 5 minutes apart every
// half hour, from 12:00 to 16:00: nine slots.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/CtrlGraph.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
CCtrlGraph* AddChart(EngineFixture& f, int kind, LONG top)
{
    auto* chart = new CCtrlGraph;
    const RECT rect{10, top, 600, top + 300};
    chart->SetRect(&rect);
    chart->m_strVarName = "WEIGHT";
    chart->m_span = 1800;
    chart->m_step = 300;
    chart->m_outputKind = kind;
    f.report().m_items.push_back(chart);
    return chart;
}

std::string SlotText(const CCtrlGraph& chart, std::size_t i)
{
    if (!chart.m_validity[i])
        return "-";
    char text[80];
    std::snprintf(text, sizeof text, "%g %g %.4f", static_cast<double>(chart.m_means[i]),
                  static_cast<double>(chart.m_ranges[i]), static_cast<double>(chart.m_deviations[i]));
    return text;
}

class ControlChartDayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    void TearDown() override { GetEvalState() = ReportEvalState{}; }

    std::string CopyDay(EngineFixture& f)
    {
        for (const char* name : {"20240131.1", "20240131.2"})
            std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/day/archive/" + name,
                                       f.folder + "/" + name);
        std::string system = f.folder + "/20240131.1";
        for (char& c : system)
            if (c == '/')
                c = '\\';
        return system;
    }
    static void Afternoon(EngineFixture& f)
    {
        f.host.command.type = 3;
        f.host.command.start = 6 * 60;
        f.host.command.length = 4 * 60;
    }
};
} // namespace

// Worked by hand. Samples at :00, :05, :10, :15 and :30, :35, :40, :45:
//   12:00  99 100 101 102          mean 100.5, range 3, s 1.2910
//   12:30  invalid at 12:35        abandoned, the next subgroup from 13:00
//   13:00  112 120 121 122         the record at 13:00:00 (LEVEL's and FLOW's) holds WEIGHT's
//                                  12:59 value at the moment itself and is taken; the value
//                                  written at 13:00:02 is not: mean 118.75, range 10,
//                                  s = sqrt(62.75 / 3) = 4.5735
//   13:30  129 130 131 132         mean 130.5, range 3, s 1.2910
//   14:00  file .1 ends at 14:00   no current values at its last record: skipped
//   14:30  run stopped after 14:30 abandoned at 14:35
//   15:00  no record 15:00-15:06   abandoned at 15:05
//   15:30  169 170 171 172         mean 170.5, range 3, s 1.2910
//   16:00  one sample, the end     incomplete
// Four subgroups: grand mean 520.25 / 4 = 130.0625, mean range 19 / 4 = 4.75, pooled
// s = sqrt((3 x 1.6667 + 20.9167) / 4) = 2.5454. Factors of n = 4: A 1.5, A2 0.729, B4 2.266,
// B6 2.088, D2 4.698, D4 2.282 (B3, B5, D1, D3 0).
//   from the data:  means 130.0625 +- 0.729 x 4.75 = 126.600 .. 133.525; ranges 0 .. 10.8395;
//                   s 0 .. 5.7679
//   given mu 130, sigma 2: means 127 .. 133; ranges 0 .. 9.396; s 0 .. 4.176
//   U 140, L 120: Cp = 20 / (6 s) = 1.3096, Cpk = (140 - 130.0625) / (3 s) = 1.3014
TEST_F(ControlChartDayTest, TheSubgroupsLimitsAndIndicesOfTheDay)
{
    const struct
    {
        const char* what;
        LONG given;
        float lines[3][3]; // centre, lower, upper of the means, ranges and s charts
    } runs[] = {
        {"from the data", 0, {{130.0625f, 126.6000f, 133.5250f}, {4.75f, 0, 10.8395f}, {2.5454f, 0, 5.7679f}}},
        {"given values", 1, {{130, 127, 133}, {4.75f, 0, 9.396f}, {2.5454f, 0, 4.176f}}},
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.what);
        EngineFixture f;
        std::vector<CCtrlGraph*> charts;
        for (int kind : {0, 1, 2, 22, 23, 17})
        {
            CCtrlGraph* chart = AddChart(f, kind, 100 + 20 * static_cast<LONG>(charts.size()));
            chart->m_givenValues = run.given;
            chart->m_targetMean = 130;
            chart->m_sigma = 2;
            chart->m_specLimits = 1;
            chart->m_upperSpec = 140;
            chart->m_lowerSpec = 120;
            charts.push_back(chart);
        }
        Afternoon(f);
        ASSERT_TRUE(f.Run(CopyDay(f)));
        ASSERT_EQ(f.host.handOvers.size(), 1u);
        const CCtrlGraph& means = *charts[0];
        for (std::size_t i = 1; i < charts.size(); ++i)
            EXPECT_EQ(charts[i]->m_pResultSource, &means) << "the same settings: one evaluation";

        ASSERT_EQ(means.m_slotCount, 9);
        std::vector<std::string> slots;
        for (std::size_t i = 0; i < means.m_validity.size(); ++i)
            slots.push_back(SlotText(means, i));
        EXPECT_EQ(slots, (std::vector<std::string>{"100.5 3 1.2910", "-", "118.75 10 4.5735", "130.5 3 1.2910", "-",
                                                   "-", "-", "170.5 3 1.2910", "-"}));
        EXPECT_EQ(means.m_completed, 4);
        EXPECT_NEAR(means.m_grandMean, 130.0625, 1e-4);
        EXPECT_NEAR(means.m_meanRange, 4.75, 1e-5);
        EXPECT_NEAR(means.m_pooledDeviation, 2.5454, 1e-4);
        for (int kind = 0; kind < 3; ++kind)
        {
            float centre = 0;
            float upper = 0;
            float lower = 0;
            means.GetChartLines(kind, centre, upper, lower);
            EXPECT_NEAR(centre, run.lines[kind][0], 1e-3) << "kind " << kind;
            EXPECT_NEAR(lower, run.lines[kind][1], 1e-3) << "kind " << kind;
            EXPECT_NEAR(upper, run.lines[kind][2], 1e-3) << "kind " << kind;
        }
        const struct
        {
            CCtrlGraph* item;
            const char* text;
        } texts[] = {{charts[3], "1.31"}, {charts[4], "1.3"}, {charts[5], "4"}};
        for (const auto& t : texts)
        {
            CString text;
            t.item->GetValueText(text, -1);
            EXPECT_EQ(text, t.text) << "kind " << t.item->m_outputKind;
        }
        // The subgroup axis from slot 1 to 9.
        EXPECT_EQ(means.m_pXAxis->m_minimum, 1.0f);
        EXPECT_EQ(means.m_pXAxis->m_maximum, 9.0f);
    }
}
