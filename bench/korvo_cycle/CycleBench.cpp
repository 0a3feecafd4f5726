// Benchmarks of one run cycle over 100,000 process variables in 1,000 data blocks, with every
// check on: the blocks merge new data, every variable refreshes and decodes (dead band and
// validity range), every variable's four limit messages are evaluated, and every variable is
// asked whether an archive record is due (records are written into a record buffer). Each
// part is measured alone as well. Also lookups in a name index of 100,000 variables.
//
// Counters: ns_per_variable and M_updates_per_s (millions of variables brought through the
// cycle per second, one core).
#include "bench/korvo_cycle/CyclePlant.h"
#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/EventWindowLink.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace korvo::bench;

Plant& SharedPlant()
{
    static Plant plant;
    return plant;
}

void SetCounters(benchmark::State& state, int perIteration)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
    state.counters["ns_per_variable"] = benchmark::Counter(
        perIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["M_updates_per_s"] =
        benchmark::Counter(perIteration * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// The whole cycle with every check on.
void BM_Cycle(benchmark::State& state)
{
    Plant& plant = SharedPlant();
    CountingEvents events;
    CSeam<EventWindowLink>::Install(&events);
    CArchiveRecordWriter writer(16);
    long records = 0;
    for (auto _ : state)
    {
        plant.NextCycle();
        plant.InputScan();
        records += plant.Archive(writer);
        benchmark::DoNotOptimize(plant.Evaluate());
    }
    CSeam<EventWindowLink>::Install(nullptr);
    SetCounters(state, kVariables);
    state.counters["records_per_cycle"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
    state.counters["events_per_cycle"] = benchmark::Counter(static_cast<double>(events.raised + events.ended),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Cycle)->Unit(benchmark::kMillisecond);

// The parts alone (the input scan runs before each, untimed where it is not the part).
void BM_CycleInputScanAndRefresh(benchmark::State& state)
{
    Plant& plant = SharedPlant();
    for (auto _ : state)
    {
        plant.NextCycle();
        plant.InputScan();
        benchmark::DoNotOptimize(plant.Refresh());
    }
    SetCounters(state, kVariables);
}
BENCHMARK(BM_CycleInputScanAndRefresh)->Unit(benchmark::kMillisecond);

void BM_CycleLimitMessages(benchmark::State& state)
{
    Plant& plant = SharedPlant();
    CountingEvents events;
    CSeam<EventWindowLink>::Install(&events);
    for (auto _ : state)
    {
        state.PauseTiming();
        plant.NextCycle();
        plant.InputScan();
        plant.Refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(plant.Evaluate());
    }
    CSeam<EventWindowLink>::Install(nullptr);
    SetCounters(state, kVariables);
}
BENCHMARK(BM_CycleLimitMessages)->Unit(benchmark::kMillisecond);

void BM_CycleArchiveDecision(benchmark::State& state)
{
    Plant& plant = SharedPlant();
    CArchiveRecordWriter writer(16);
    for (auto _ : state)
    {
        state.PauseTiming();
        plant.NextCycle();
        plant.InputScan();
        plant.Refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(plant.Archive(writer));
    }
    SetCounters(state, kVariables);
}
BENCHMARK(BM_CycleArchiveDecision)->Unit(benchmark::kMillisecond);

// ---- The name index ----

struct NameIndex
{
    std::vector<std::unique_ptr<CPMaker>> owned;
    std::unique_ptr<CPSortObArray> index;
    std::vector<std::string> lookups; // existing names in random order
    std::vector<std::string> prefixes;

    explicit NameIndex(const char* locale)
    {
        index = std::make_unique<CPSortObArray>(std::make_shared<const CCollation>(locale));
        std::mt19937 random(99);
        for (int i = 0; i < kVariables; ++i)
        {
            owned.push_back(std::make_unique<CPMaker>());
            // Mixed case and a few non-ASCII letters, as projects name their variables.
            const std::string name = FormatString("%s_%s%03d_Ventil%05d", (i % 3) ? "Kotel" : "čerpadlo",
                                                  (i % 2) ? "Tlak" : "TEPLOTA", i % 997, i)
                                         .Str();
            owned.back()->SetText(kPMakerName, name.c_str());
            index->Add(owned.back().get());
            lookups.push_back(name);
        }
        std::shuffle(lookups.begin(), lookups.end(), random);
        for (std::size_t i = 0; i < 4096; ++i)
        {
            CString prefix(lookups[i].substr(0, 12 + i % 8).c_str());
            prefix.MakeUpper();
            prefixes.push_back(prefix.Str());
        }
    }
};

NameIndex& SharedIndex(bool locale)
{
    static NameIndex codePoint("C");
    static NameIndex czech("cs_CZ.UTF-8");
    static bool sorted[2] = {false, false};
    NameIndex& index = locale ? czech : codePoint;
    if (!sorted[locale])
    {
        index.index->Sort();
        sorted[locale] = true;
    }
    return index;
}

void BM_IndexSort(benchmark::State& state)
{
    NameIndex fresh(state.range(0) ? "cs_CZ.UTF-8" : "C");
    std::vector<CObject*> original(fresh.index->GetData(), fresh.index->GetData() + fresh.index->GetSize());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(original.begin(), original.end(), fresh.index->GetData());
        state.ResumeTiming();
        fresh.index->Sort();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVariables);
}
BENCHMARK(BM_IndexSort)->ArgName("locale")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IndexFindByName(benchmark::State& state)
{
    NameIndex& names = SharedIndex(state.range(0) != 0);
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(names.index->FindByName(names.lookups[i].c_str()));
        i = (i + 1) % names.lookups.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IndexFindByName)->ArgName("locale")->Arg(0)->Arg(1);

void BM_IndexFindNearestByName(benchmark::State& state)
{
    NameIndex& names = SharedIndex(state.range(0) != 0);
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(names.index->FindNearestByName(names.prefixes[i].c_str()));
        i = (i + 1) % names.prefixes.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IndexFindNearestByName)->ArgName("locale")->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
