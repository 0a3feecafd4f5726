// Control charts by themselves, as the engine hands them records: 20 charts of one variable each
// sampling subgroups of 4 every hour from value records a second apart, per chart and record.
// Goal: under 10 ns a chart and record.
#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/items/CtrlGraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCharts = 20;
constexpr DWORD kStart = 1706659200;
constexpr DWORD kMonth = 31 * 86400;

void ControlCharts(benchmark::State& state)
{
    GetEvalState() = ReportEvalState{};
    GetEvalState().evalStart = kStart;
    GetEvalState().evalEnd = kStart + kMonth;
    GetEvalState().plannedEnd = kStart + kMonth;
    GetEvalState().noCurrentValues = FALSE;
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<std::unique_ptr<CCtrlGraph>> charts;
    CPMakerNameMap names;
    for (int i = 0; i < kCharts; ++i)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->m_strName = ("V" + std::to_string(i)).c_str();
        variable->m_valueKind = 2;
        variable->SetRawFromFloat(100.0f + static_cast<float>(i));
        variable->m_noValue = 0;
        names[variable->m_strName.Str()] = std::move(variable);
        auto chart = std::make_unique<CCtrlGraph>();
        chart->m_strVarName = ("V" + std::to_string(i)).c_str();
        chart->m_step = 60;
        charts.push_back(std::move(chart));
    }
    for (auto& chart : charts)
        chart->BindVariables(names);
    DWORD t = kStart;
    for (auto _ : state)
    {
        for (auto& chart : charts)
            chart->ProcessRecord(t, t + 1, 0x40, 0x40);
        if (++t == kStart + kMonth)
        {
            t = kStart;
            for (auto& chart : charts)
                chart->ClearResults();
        }
    }
    benchmark::DoNotOptimize(charts.front()->m_completed);
    state.SetItemsProcessed(state.iterations() * kCharts);
}
BENCHMARK(ControlCharts);
} // namespace
