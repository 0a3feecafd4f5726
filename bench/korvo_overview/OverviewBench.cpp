// The input overview on its hot paths, offscreen, over 100,000 variables whose values all change
// between the runs: one refresh of the 40 visible rows at period 0; the value column's text of
// every variable (beside snprintf of the same numbers into one buffer); the sort by coordinates
// and name on the sorting worker (beside std::sort of the same pointers with the same
// comparator); and the text of all rows as the clipboard takes it (beside snprintf of the rows'
// fields into one buffer). Goals: a refresh 0.5 ms, the sort within 1.2x std::sort, all rows'
// text 150 ms. The variables have no station, so the coordinates of any two are equal and
// the order falls to the names, as for the variables of a project before its stations are set.
#include "bench/support/BenchMain.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/InputOverviewDlg.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kVariables = 100000;
constexpr int kVisibleRows = 40;
constexpr int kCoordNameOrder = 4; // the order box's place of the sort by coordinates and name

struct Overview
{
    std::vector<std::unique_ptr<CPMaker>> owned;
    CPSortObArray array;
    std::unique_ptr<CInputOverviewDlg> dialog;
    long step = 0;
};
Overview* g_overview = nullptr;

bool MakeOverview()
{
    auto overview = std::make_unique<Overview>();
    overview->owned.reserve(kVariables);
    for (int i = 0; i < kVariables; ++i)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = 0x81;
        // Names in no order, so that every sort has work.
        char name[32];
        std::snprintf(name, sizeof name, "%s%06ld", (i % 3) ? "Tank" : "Pump", (i * 7919L) % kVariables);
        variable->SetText(kPMakerName, name);
        std::snprintf(name, sizeof name, "Comment %d", i % 977);
        variable->SetText(kTextComment, name);
        variable->SetLong(i);
        variable->SetStoredQuality(CPMaker::kQualityGood);
        overview->array.Add(variable.get());
        overview->owned.push_back(std::move(variable));
    }
    overview->dialog = std::make_unique<CInputOverviewDlg>(&overview->array, nullptr);
    if (!overview->dialog->m_bCreated)
        return false;
    CInputOverviewDlg& dialog = *overview->dialog;
    dialog.ShowOverview();
    // Grows the window until the list shows the wanted rows.
    for (int height = 300; height < 3000 && dialog.GetList().m_nRowsPerPage < kVisibleRows; height += 4)
        dialog.SetWindowPos(nullptr, 0, 0, 1200, height, SWP_NOZORDER | SWP_NOMOVE);
    if (dialog.GetList().m_nRowsPerPage != kVisibleRows)
    {
        std::fprintf(stderr, "the list shows %d rows, not %d\n", dialog.GetList().m_nRowsPerPage,
                     kVisibleRows);
        return false;
    }
    dialog.SetRefreshPeriod(0);
    g_overview = overview.release();
    return true;
}

// Every variable takes a new value.
void ChangeAllValues(Overview& overview)
{
    ++overview.step;
    for (int i = 0; i < kVariables; ++i)
        overview.owned[static_cast<std::size_t>(i)]->SetLong(i + overview.step);
}

void RefreshAtPeriodZero(benchmark::State& state)
{
    Overview& overview = *g_overview;
    for (auto _ : state)
    {
        state.PauseTiming();
        ChangeAllValues(overview);
        state.ResumeTiming();
        overview.dialog->RefreshIfDue();
    }
    state.counters["rows"] = overview.dialog->GetList().m_nRowsPerPage;
}
BENCHMARK(RefreshAtPeriodZero)->Unit(benchmark::kMicrosecond);

// The same refresh without stopping the clock: the rows' variables take new values in the
// timed loop (40 writes), so the figure holds no cost of pausing the timers. Refresh reads no
// other variable, so for it every value has changed.
void RefreshAtPeriodZeroInline(benchmark::State& state)
{
    Overview& overview = *g_overview;
    CPMListCtrl& list = overview.dialog->GetList();
    for (auto _ : state)
    {
        ++overview.step;
        for (int item = list.m_nTopRow; item < list.m_nTopRow + list.m_nRowsPerPage; ++item)
            reinterpret_cast<CPMaker*>(list.GetItemObject(item))->SetLong(item + overview.step);
        overview.dialog->RefreshIfDue();
    }
}
BENCHMARK(RefreshAtPeriodZeroInline)->Unit(benchmark::kMicrosecond);

void ValueColumnText(benchmark::State& state)
{
    Overview& overview = *g_overview;
    CPMColumn_Value& column = overview.dialog->GetValueColumn();
    CString text;
    for (auto _ : state)
    {
        std::size_t length = 0;
        for (const auto& variable : overview.owned)
        {
            column.GetVariableText(variable.get(), text);
            length += static_cast<std::size_t>(text.GetLength());
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(ValueColumnText)->Unit(benchmark::kMillisecond);

void PeerValueSnprintf(benchmark::State& state)
{
    Overview& overview = *g_overview;
    std::vector<char> buffer(static_cast<std::size_t>(kVariables) * 24);
    for (auto _ : state)
    {
        std::size_t used = 0;
        for (const auto& variable : overview.owned)
            used += static_cast<std::size_t>(std::snprintf(buffer.data() + used, buffer.size() - used, "%ld",
                                                           static_cast<long>(variable->GetLong())));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(used);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(PeerValueSnprintf)->Unit(benchmark::kMillisecond);

// The same scrambled order before every sort.
void Scramble(CPSortObArray& variables, const std::vector<CObject*>& order)
{
    for (int i = 0; i < variables.GetSize(); ++i)
        variables.SetAt(i, order[static_cast<std::size_t>(i)]);
}

std::vector<CObject*> ScrambledOrder(const Overview& overview)
{
    std::vector<CObject*> order;
    for (const auto& variable : overview.owned)
        order.push_back(variable.get());
    std::shuffle(order.begin(), order.end(), std::mt19937(72));
    return order;
}

void CoordNameSortOnWorker(benchmark::State& state)
{
    Overview& overview = *g_overview;
    const std::vector<CObject*> order = ScrambledOrder(overview);
    for (auto _ : state)
    {
        state.PauseTiming();
        Scramble(overview.dialog->GetVariables(), order);
        state.ResumeTiming();
        overview.dialog->SortBy(kCoordNameOrder);
    }
}
BENCHMARK(CoordNameSortOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeerStdSort(benchmark::State& state)
{
    Overview& overview = *g_overview;
    const std::vector<CObject*> order = ScrambledOrder(overview);
    const CCollation& collation = overview.dialog->GetVariables().GetCollation();
    std::vector<CObject*> sorted;
    for (auto _ : state)
    {
        state.PauseTiming();
        sorted = order;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end(), [&collation](CObject* a, CObject* b) {
            return ComparePMakerCoordName(collation, *static_cast<CPMaker*>(a), *static_cast<CPMaker*>(b)) <
                   0;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(PeerStdSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void AllRowsText(benchmark::State& state)
{
    Overview& overview = *g_overview;
    ChangeAllValues(overview);
    std::size_t length = 0;
    for (auto _ : state)
    {
        const CString text = overview.dialog->GetListText();
        length = static_cast<std::size_t>(text.GetLength());
        benchmark::DoNotOptimize(text.GetString());
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(AllRowsText)->Unit(benchmark::kMillisecond);

// The rows' own fields, formatted straight into one buffer: name, value, quality and comment
// (the columns that are not empty for these variables).
void PeerRowsSnprintf(benchmark::State& state)
{
    Overview& overview = *g_overview;
    std::vector<char> buffer(static_cast<std::size_t>(kVariables) * 96);
    for (auto _ : state)
    {
        std::size_t used = 0;
        for (const auto& variable : overview.owned)
            used += static_cast<std::size_t>(std::snprintf(
                buffer.data() + used, buffer.size() - used, "\t\t%s\t%ld\t\t%s\t%s\t\t\t\t\t\t\r\n",
                variable->GetText(kPMakerName), static_cast<long>(variable->GetLong()), "Good",
                variable->GetText(kTextComment)));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(used);
    }
}
BENCHMARK(PeerRowsSnprintf)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.beforeWindows = [](const std::string&) { BuildLocaleFormats(); };
    program.start = [&] {
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
            return false;
        GetMainFrameState().m_runFlag = 1;
        // The question before a long sort is answered yes.
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDYES; });
        return MakeOverview();
    };
    program.end = [] {
        delete g_overview;
        g_overview = nullptr;
        SetMessageBoxHook({});
        GetMainFrameState().m_runFlag = 0;
    };
    return RunBenchProgram(argc, argv, program);
}
