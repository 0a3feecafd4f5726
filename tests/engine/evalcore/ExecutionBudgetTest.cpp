// The execution budget: off by default; a step limit or a deadline ends a chain or a loop
// with 0, and the caller can tell that from a failing action.
#include "engine/evalcore/ExecutionBudget.h"

#include "engine/evalcore/ForAction.h"
#include "platform/base/Clock.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Chain;
using evaltest::Trace;

namespace
{
CActionBase* Steps(int count)
{
    CActionBase* first = nullptr;
    CActionBase* last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* step = new CTestStep("s");
        if (last)
            last->SetNext(step);
        else
            first = step;
        last = step;
    }
    return first;
}

ManualClock* g_clock = nullptr;
void TickOneMillisecond()
{
    g_clock->Advance(1);
    Trace() += "t";
}

class ExecutionBudgetTest : public ::testing::Test
{
protected:
    void TearDown() override { CExecutionBudget::Stop(); }
};
} // namespace

TEST_F(ExecutionBudgetTest, OffByDefault)
{
    EXPECT_FALSE(CExecutionBudget::IsArmed());
    EXPECT_TRUE(CExecutionBudget::Charge());
    std::unique_ptr<CActionBase> chain(Steps(1000));
    Trace().clear();
    EXPECT_EQ(chain->ExecuteAll(nullptr), 1);
    EXPECT_EQ(Trace().size(), 1000u);
    EXPECT_FALSE(CExecutionBudget::IsExhausted());
    CExecutionBudget::Start(0, 0);
    EXPECT_FALSE(CExecutionBudget::IsArmed());
}

TEST_F(ExecutionBudgetTest, AStepLimitEndsTheChainWithZero)
{
    std::unique_ptr<CActionBase> chain(Steps(10));
    CExecutionBudget::Start(5, 0);
    Trace().clear();
    EXPECT_EQ(chain->ExecuteAll(nullptr), 0);
    EXPECT_EQ(Trace(), "sssss");
    EXPECT_TRUE(CExecutionBudget::IsExhausted());
    // Used up stays used up: nothing more runs until the budget starts again.
    EXPECT_EQ(chain->ExecuteAll(nullptr), 0);
    EXPECT_EQ(Trace(), "sssss");
    CExecutionBudget::Start(20, 0);
    EXPECT_EQ(chain->ExecuteAll(nullptr), 1);
    EXPECT_EQ(CExecutionBudget::GetStepsTaken(), 10u);
    CExecutionBudget::Stop();
    EXPECT_FALSE(CExecutionBudget::IsExhausted());
}

TEST_F(ExecutionBudgetTest, AnEndlessLoopEndsWithZeroAndSoDoesTheRun)
{
    CTestRunner runner;
    auto* always = new CTestArg("always", 1);
    auto* set = new CTestArgSet;
    set->AddArg(always);
    runner.SetToRun(
        Chain({new CForAction(nullptr, nullptr, nullptr, nullptr, always), new CTestStep("after")}), set);
    CExecutionBudget::Start(100000, 0);
    Trace().clear();
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_TRUE(CExecutionBudget::IsExhausted());
    EXPECT_EQ(Trace(), "");
}

TEST_F(ExecutionBudgetTest, ADeadlineIsLookedAtEvery64Steps)
{
    ManualClock clock(0, 0xFFFFFFF0u); // across the wrap of the tick count
    g_clock = &clock;
    SetClock(&clock);
    CActionBase* first = nullptr;
    CActionBase* last = nullptr;
    for (int i = 0; i < 1000; ++i)
    {
        auto* tick = new CTestCallAction(TickOneMillisecond);
        if (last)
            last->SetNext(tick);
        else
            first = tick;
        last = tick;
    }
    std::unique_ptr<CActionBase> chain(first);
    CExecutionBudget::Start(0, 100);
    Trace().clear();
    EXPECT_EQ(chain->ExecuteAll(nullptr), 0);
    // Step 64 finds 63 ms gone, step 128 finds 127 ms: that step is not taken.
    EXPECT_EQ(Trace().size(), 127u);
    SetClock(nullptr);
}
