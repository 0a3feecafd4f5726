// The interpreter's base line: a hand-built chain of 1,000 arithmetic actions (each adds two
// arguments into a third, or marks the result invalid when an operand is invalid), run over
// valid values, over invalid values that propagate through the chain, and with the
// execution budget armed. Reported as time per action.
#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ExecutionBudget.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kActions = 1000;

// An operand whose value and validity are open, so CBenchAddAction writes the result straight into
// them and the benchmarks can check the end of the chain.
class CBenchArg : public CArgBase
{
public:
    CBenchArg(LONG value, BOOL valid) : m_value(value), m_valid(valid) {}
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    LONG m_value;
    BOOL m_valid;
};

class CBenchAddAction : public CActionBase
{
public:
    CBenchAddAction(CBenchArg* result, CBenchArg* a, CBenchArg* b) : m_result(result), m_a(a), m_b(b) {}
    int Execute(CErrorBase*) override
    {
        if (!TestValid(m_a, m_b))
        {
            // Only the validity changes here; m_value keeps what it held, so a reader must look at
            // m_valid first.
            m_result->SetInvalid();
            return 1;
        }
        // The sum is made unsigned so that an overflow wraps around instead of being undefined for
        // a signed LONG.
        m_result->m_value = static_cast<LONG>(static_cast<std::uint32_t>(m_a->m_value) +
                                              static_cast<std::uint32_t>(m_b->m_value));
        m_result->m_valid = TRUE;
        return 1;
    }

private:
    CBenchArg* m_result;
    CBenchArg* m_a;
    CBenchArg* m_b;
};

// x[k + 1] = x[k] + step, for k = 0 .. 999.
struct Chain
{
    std::vector<std::unique_ptr<CBenchArg>> values;
    // Shared as the second operand by all the actions, which hold its address, so a Chain must
    // stay where it was built.
    CBenchArg step{3, TRUE};
    std::unique_ptr<CActionBase> first;

    explicit Chain(BOOL startValid)
    {
        // One value more than there are actions. Only x[0] takes startValid; the rest start valid,
        // so an invalid last value can only have come through the chain.
        for (int i = 0; i <= kActions; ++i)
            values.push_back(std::make_unique<CBenchArg>(i == 0 ? 1 : 0, i == 0 ? startValid : TRUE));
        CActionBase* last = nullptr;
        for (int i = 0; i < kActions; ++i)
        {
            auto* action = new CBenchAddAction(values[i + 1].get(), values[i].get(), &step);
            if (last)
                last->SetNext(action);
            else
                first.reset(action);
            last = action;
        }
    }
};

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kActions);
    // Inverting the rate gives seconds per action: an iteration of 2 us over 1,000 actions shows
    // as 2 ns.
    state.counters["time_per_action"] = benchmark::Counter(
        kActions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ChainOfValidValues(benchmark::State& state)
{
    Chain chain(TRUE);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    // Starting at 1 and adding 3 in each of 1,000 actions must end at 3001. Repeated iterations
    // give the same, since x[0] is never written.
    if (!chain.values.back()->m_valid || chain.values.back()->m_value != 1 + 3 * kActions)
        state.SkipWithError("wrong result");
    Report(state);
}
BENCHMARK(BM_ChainOfValidValues);

void BM_ChainOfInvalidValues(benchmark::State& state)
{
    Chain chain(FALSE);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    if (chain.values.back()->m_valid)
        state.SkipWithError("invalidity did not propagate");
    Report(state);
}
BENCHMARK(BM_ChainOfInvalidValues);

void BM_ChainOfValidValuesWithBudget(benchmark::State& state)
{
    Chain chain(TRUE);
    for (auto _ : state)
    {
        // Armed anew for each pass, so the time reported includes the cost of starting the budget.
        CExecutionBudget::Start(1000000, 60000);
        benchmark::DoNotOptimize(chain.first->ExecuteAll(nullptr));
    }
    CExecutionBudget::Stop();
    Report(state);
}
BENCHMARK(BM_ChainOfValidValuesWithBudget);
} // namespace

BENCHMARK_MAIN();
