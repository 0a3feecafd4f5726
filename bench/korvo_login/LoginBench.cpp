// The log-in's hashes at the stored costs (Argon2id, 64 MiB, two passes): one slot check, and a
// wrong group password against the sixteen group slots checked one after another and four at a
// time, as the log-in dialog's worker does. Goal: four at a time takes at most 0.35x as long as
// one after another on 4 or more cores. Wall-clock time: the batches run on threads. Run it
// unpinned (scripts/bench.sh pins every benchmark to one processor, where four at a time cannot
// gain anything).
#include "korvo/events/PasswordWork.h"
#include "korvo/events/TypedPassword.h"
#include "korvo/util/PasswordSlot.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Sixteen group slots, each with its own password and salt.
const std::vector<PasswordSlot>& GroupSlots()
{
    static const std::vector<PasswordSlot> slots = [] {
        std::vector<PasswordSlot> made(16);
        for (int i = 0; i < 16; ++i)
            MakePasswordSlot("group password " + std::to_string(i + 1), made[static_cast<std::size_t>(i)]);
        return made;
    }();
    return slots;
}

void OneSlotCheck(benchmark::State& state)
{
    const PasswordSlot& slot = GroupSlots()[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPasswordSlot(slot, "group password 1"));
}

void WrongGroupPassword(benchmark::State& state)
{
    const std::vector<PasswordSlot>& slots = GroupSlots();
    const CTypedPassword wrong("not a group password");
    const int parallel = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindOpeningSlot(slots.data(), 16, wrong, parallel));
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
} // namespace

BENCHMARK(OneSlotCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(WrongGroupPassword)
    ->ArgName("parallel")
    ->Arg(1)
    ->Arg(CPasswordWork::kParallelChecks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK_MAIN();
