// The identifier manager's tree on a project of 100,000 variables (10 stations of 100 data
// blocks of 100 variables, every third without an identifier and gaps among the others) and
// 5,000 message definitions: loading every category, filling the gaps over the whole project and
// checking it for duplicates.
#include "bench/support/BenchMain.h"

#include "korvo/engineering/IDTag.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "platform/base/Array.h"
#include "platform/base/Map.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace
{
// Times three operations of CIDTagTree on one synthetic project that is built in memory on first
// use and shared by the benchmarks. Each benchmark makes its tree from the pointers Lists() hands
// out and calls LoadScope before anything else is asked of the tree. Loading and freeing are kept
// out of the timing where they are not the part measured.
const char* const kNames[] = {"Project", "Variables", "Messages", "Scripts", "Groups", "Servers"};

struct LargeIdProject
{
    // Raw pointers: the destructor deletes the stations and messages. The servers, modules and
    // groups stay empty.
    CObArray stations;
    CObArray messages;
    CObArray servers;
    CMapStringToOb modules;
    CMapStringToOb groups;

    LargeIdProject()
    {
        // Runs on across blocks and stations, so the names V0 to V99999 are unique. Station 2,
        // block 3, variable 5 is number 20305 and gets identifier 40610.
        int number = 0;
        for (int s = 0; s < 10; ++s)
        {
            auto* station = new CStation();
            station->StationName = ("S" + std::to_string(s)).c_str();
            for (int b = 0; b < 100; ++b)
            {
                auto* block = new CDbs(station);
                block->BufferName = ("B" + std::to_string(b)).c_str();
                station->GetDbsArray().Add(block);
                for (int v = 0; v < 100; ++v)
                {
                    auto* variable = new CPMakerConf(block);
                    variable->SetText(0, ("V" + std::to_string(number)).c_str());
                    // Every third without a number; the others leave a gap of one each time.
                    variable->PMakerID = number % 3 == 0 ? 0 : static_cast<DWORD>(number * 2);
                    block->GetVariableArray().Add(variable);
                    ++number;
                }
            }
            stations.Add(station);
        }
        for (int m = 0; m < 5000; ++m)
        {
            auto* message = new CErrorMessage();
            message->SetText(0, ("E" + std::to_string(m)).c_str());
            // Even m gets 0 and odd m keeps its own number, 1 to 4999. Variables carry only even
            // numbers, so no nonzero number is given twice in the project as built.
            message->m_databaseId = m % 2 == 0 ? 0 : static_cast<DWORD>(m);
            messages.Add(message);
        }
    }
    ~LargeIdProject()
    {
        for (CObArray* array : {&stations, &messages})
            for (int i = 0; i < array->GetSize(); ++i)
                delete array->GetAt(i);
    }
    // A copy would hold the same raw pointers, and both destructors would delete them.
    LargeIdProject(const LargeIdProject&) = delete;
    LargeIdProject& operator=(const LargeIdProject&) = delete;

    // Hands out addresses of the members, so the project must outlive what uses the lists; the
    // static in Project() sees to that.
    IDProjectLists Lists() { return {&stations, &messages, &servers, &modules, &groups}; }
};

LargeIdProject& Project()
{
    static LargeIdProject project;
    return project;
}

void BM_IdManagerLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto tree = std::make_unique<CIDTagTree>(Project().Lists(), kNames);
        tree->LoadScope(TRUE);
        benchmark::DoNotOptimize(tree->Category(1).Children().size());
        // Freeing the tree is no part of the load.
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

void BM_IdManagerFillGaps(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new tree for each pass, loaded while the clock is stopped, so only Renumber is timed.
        CIDTagTree tree(Project().Lists(), kNames);
        tree.LoadScope(TRUE);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tree.Renumber(tree.Root(), CIDTagTree::kFillGaps, 0, TRUE).size());
    }
}

void BM_IdManagerCheck(benchmark::State& state)
{
    CIDTagTree tree(Project().Lists(), kNames);
    tree.LoadScope(TRUE);
    for (auto _ : state)
    {
        // Starts empty on each pass, so no entries carry over from the pass before.
        std::map<int, CIDTag*> inUse;
        benchmark::DoNotOptimize(tree.Check(TRUE, 0, &inUse).size());
    }
}

} // namespace

// The fixed count replaces the library's own choice, which goes by measured time and would not
// count the paused loading.
BENCHMARK(BM_IdManagerLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdManagerFillGaps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdManagerCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    BenchProgram program;
    program.windows = false;
    return RunBenchProgram(argc, argv, program);
}
