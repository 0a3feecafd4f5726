// The numeric package's actions in chains of 1,000: long and float arithmetic, mixed
// operands through the converting functions, comparisons, the guarded division, calls of
// one-argument functions (trigonometry, a local-time part), invalid operands that propagate
// and refused divisors. Reported as time per action; bench_evalcore's chain of plain test
// actions is the base line.
#include "engine/evalcore/ErrorBase.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace
{
constexpr int kActions = 1000;

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kActions);
    state.counters["time_per_action"] = benchmark::Counter(
        kActions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// values[k + 1] = fcn(values[k], operand) for k = 0 .. 999, or values[k + 1] = fcn(values[0])
// for a one-argument function.
struct Chain
{
    std::vector<std::unique_ptr<CArgLongFloat>> values;
    std::unique_ptr<CArgLongFloat> operand;
    std::unique_ptr<CActionBase> first;

    template <class Value> static std::unique_ptr<CArgLongFloat> Temp(Value value, bool valid)
    {
        if constexpr (std::is_same_v<Value, float>)
            return std::make_unique<CFloatTemp>(value, valid ? 1 : 0);
        else
            return std::make_unique<CLongTemp>(value, valid ? 1 : 0);
    }

    // With fromStart every action reads the start value instead of the previous result.
    template <class Start, class Operand>
    Chain(CFcn2_LongFloat* fcn, Start start, Operand step, bool startValid, bool resultsAreFloat,
          bool fromStart = false)
    {
        operand = Temp(step, true);
        values.push_back(Temp(start, startValid));
        for (int i = 0; i < kActions; ++i)
            values.push_back(resultsAreFloat ? Temp(0.0f, false) : Temp(LONG{0}, false));
        CActionBase* last = nullptr;
        for (int i = 0; i < kActions; ++i)
        {
            auto* action = new CActionLF2;
            action->Set(values[fromStart ? 0 : i].get(), operand.get());
            action->Set(fcn);
            action->SetResult(values[i + 1].get());
            Link(action, last);
        }
    }

    template <class Start> Chain(CFcn1_LongFloat* fcn, Start start, bool resultsAreFloat)
    {
        values.push_back(Temp(start, true));
        for (int i = 0; i < kActions; ++i)
            values.push_back(resultsAreFloat ? Temp(0.0f, false) : Temp(LONG{0}, false));
        CActionBase* last = nullptr;
        for (int i = 0; i < kActions; ++i)
        {
            auto* action = new CActionLF1;
            // Every call reads the start value, so the values stay in the function's range.
            action->Set(values[0].get());
            action->Set(fcn);
            action->SetResult(values[i + 1].get());
            Link(action, last);
        }
    }

    void Link(CActionBase* action, CActionBase*& last)
    {
        if (last)
            last->SetNext(action);
        else
            first.reset(action);
        last = action;
    }
};

void BM_LongAddition(benchmark::State& state)
{
    Chain chain(numset::fcnPlusLLL, LONG{1}, LONG{3}, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    if (chain.values.back()->GetLong() != 1 + 3 * kActions)
        state.SkipWithError("wrong result");
    Report(state);
}
BENCHMARK(BM_LongAddition);

void BM_FloatAddition(benchmark::State& state)
{
    Chain chain(numset::fcnPlusFFF, 1.0f, 0.5f, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    if (chain.values.back()->GetFloat() != 1.0f + 0.5f * kActions)
        state.SkipWithError("wrong result");
    Report(state);
}
BENCHMARK(BM_FloatAddition);

// A long and a float: the converting float function reads both through the conversions.
void BM_MixedAddition(benchmark::State& state)
{
    Chain chain(numset::fcnPlusFFF, LONG{1}, 0.5f, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_MixedAddition);

void BM_LongMultiplication(benchmark::State& state)
{
    Chain chain(numset::fcnMultiLLL, LONG{1}, LONG{3}, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_LongMultiplication);

// Division through the zero-divisor guard (the divisor is never zero here).
void BM_GuardedLongDivision(benchmark::State& state)
{
    Chain chain(numset::fcnDivideLLL, LONG{2147483647}, LONG{1}, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_GuardedLongDivision);

void BM_GuardedFloatDivision(benchmark::State& state)
{
    Chain chain(numset::fcnDivideFFF, 1.0e30f, 1.01f, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_GuardedFloatDivision);

void BM_LongComparison(benchmark::State& state)
{
    Chain chain(numset::fcnIsLessLLL, LONG{1}, LONG{3}, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_LongComparison);

void BM_FloatComparison(benchmark::State& state)
{
    Chain chain(numset::fcnIsLessFFL, 1.0f, 3.0f, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_FloatComparison);

void BM_SineInDegrees(benchmark::State& state)
{
    Chain chain(numset::fcnSinusFF, 30.0f, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_SineInDegrees);

void BM_Negation(benchmark::State& state)
{
    Chain chain(numset::fcnMinusLL, LONG{5}, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    Report(state);
}
BENCHMARK(BM_Negation);

// Day of the month: a local time through the configured zone for every call.
void BM_DayOfMonth(benchmark::State& state)
{
    Chain chain(numset::fcnLongMDayLL, LONG{951825600}, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    if (chain.values.back()->GetLong() != 28)
        state.SkipWithError("wrong result");
    Report(state);
}
BENCHMARK(BM_DayOfMonth);

// An invalid first operand: every result becomes invalid, nothing is computed.
void BM_InvalidOperands(benchmark::State& state)
{
    Chain chain(numset::fcnPlusLLL, LONG{1}, LONG{3}, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    if (chain.values.back()->IsValid())
        state.SkipWithError("invalidity did not propagate");
    Report(state);
}
BENCHMARK(BM_InvalidOperands);

// A zero divisor refused by the guard: the message is built (and dropped by an error list
// that keeps nothing) and the step fails, so each action runs on its own.
void BM_RefusedDivisor(benchmark::State& state)
{
    Chain chain(numset::fcnDivideLLL, LONG{5}, LONG{0}, true, false, true);
    CErrorBase errors;
    std::vector<CActionBase*> actions;
    for (CActionBase* action = chain.first.get(); action; action = action->GetNext())
        actions.push_back(action);
    for (auto _ : state)
    {
        for (CActionBase* action : actions)
            benchmark::DoNotOptimize(action->Execute(&errors));
    }
    Report(state);
}
BENCHMARK(BM_RefusedDivisor);
} // namespace

BENCHMARK_MAIN();
