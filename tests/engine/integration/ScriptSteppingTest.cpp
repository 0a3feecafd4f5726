// A script run at full speed and the same script walked by the debugger (traced into, stepped
// over, and debugged to a breakpoint and on) end with the same values and run messages.
#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/numset/FlatChainLF.h"
#include "tests/engine/integration/ScriptSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Every kind of statement, long and float values, invalid values, else-assignments, a zero
// divisor in a statement and in a loop's body. (A failing condition is left out on purpose:
// stepping lets a failed part go on, as the debugger is meant to.)
const char* const kScript = R"(
    x = a / b; y = a % b; z = a * b + 1;
    u = f * 4 - 1.5; w = (u / 2.0) max 1.0 min 3.0; i = long(u) + float(a);
    n = a / zero; m = inv + 1 # 42; k = inv # finv # 5; p = pi() * 2;
    if (a > b) q = 1; else q = 2;
    ifvalid (inv) r = 1; else r = 2;
    ifsetinv (inv) { s1 = 1; } else { s2 = 2; }
    for (c = 0, sum = 0; c < 6; c = c + 1) { sum = sum + c * c; dz = c - 3; dd = 10 / dz; if (c == 4) t = sum; }
    e1 = !a; e2 = ~a; e3 = a & 6 | 1 ^ 3; e4 = 1 shiftl 4; e5 = -a; e6 = a >= 7 && f != 2.5;
    h = hour(3600 * 5 + 7); v1 = sqrt(16.0) + sin(30.0); v2 = isvalid(inv);
    invalidate(a2); clear(b2); setn(f, c1, c2); clearn(d1, d2); invalidaten(d3, d4);
    after = 1;
)";

// A variable that keeps its value when written, as a read-only process variable, or one whose
// write stays within its dead band, does: what a later read answers is the variable's, not
// what was written.
class CHeldVar final : public CScriptVar
{
public:
    using CScriptVar::CScriptVar;
    LONG SetLong(LONG value) override { return value; }
    float SetFloat(float value) override { return value; }
};

// Scripts whose loops keep variables busy: loops after one another, nested loops, loops whose
// body writes what a later action of the same round, the loop's own test or an action after
// the loop reads, a loop that changes its own counter, and loops writing variables that keep
// their values. `after` is the value the script ends with in `after` (operators of one level
// of parentheses apply from left to right).
const struct
{
    const char* name;
    const char* text;
    const char* after;
} kLoopScripts[] = {
    {"loops one after another", R"(
        for (c = 0, sum = 0; c < 10; c = c + 1) sum = sum + c;
        for (x = 0; x < 5; x = x + 1) u = u * 2.0 + f;
        for (y = 7; y < 5; y = y + 1) z = 99;
        after = sum + x + y;
    )",
     "57"},
    {"nested loops", R"(
        sum = 0;
        for (c = 0; c < 4; c = c + 1)
            for (x = 0; x < c; x = x + 1) { sum = sum + (c * x); if (x == 2) t = sum; u = u + 0.5; }
        after = sum + c + x;
    )",
     "18"},
    {"a loop writing what other actions read", R"(
        for (c = 0, sum = 0; c < 5; c = c + 1) { sum = sum + c; y = sum * 2; if (y > 5) q = c; w = u; u = y; }
        for (c = 0, n = 0; c < 10; c = c + n) n = n + 1;
        for (x = 0; x < 20; x = x + 1) x = x + 2;
        z = sum + y + q + n + c + x; after = z;
    )",
     "69"},
    {"loops writing variables that keep their values", R"(
        for (c = 0, sum = 0; c < 5; c = c + 1) { held = held + 1; sum = sum + held; heldf = heldf * 2.0; u = heldf; }
        for (x = 0; (held < 5) && (x < 8); x = x + 1) held = held + 1;
        after = held + sum + x + (u * 4);
    )",
     "27"},
};

// `holding`: the plain variables let a full-speed run hold their values (those that keep
// their values do not), so a run of a loop over them alone reads and writes each once.
void AddVariables(Script& script, bool holding = false)
{
    script.Long("a", 7);
    script.Long("b", -3);
    script.Float("f", 2.5);
    script.Long("zero", 0);
    script.Long("inv", 9, FALSE);
    script.Float("finv", 1.5, FALSE);
    for (const char* name :
         {"x", "y",  "z",  "i",  "n",  "m",  "k",  "q", "r",  "s1", "s2", "c",  "sum", "dz", "dd",
          "t", "e1", "e2", "e3", "e4", "e5", "e6", "h", "v2", "a2", "b2", "c1", "d1",  "d3", "after"})
        script.Long(name, 11);
    for (const char* name : {"u", "w", "p", "v1", "c2", "d2", "d4"})
        script.Float(name, 0.5);
    for (LONG i = 0; i < script.m_vars.GetCount(); ++i)
        static_cast<CScriptVar*>(script.m_vars.GetArg(i))->m_holds = holding;
    script.m_vars.AddArg(new CHeldVar("held", true, 3, TRUE));
    script.m_vars.AddArg(new CHeldVar("heldf", false, 0.25, TRUE));
}

struct Outcome
{
    std::map<std::string, std::string> values;
    std::vector<std::string> messages;
};

std::vector<std::string> Messages(Script& script)
{
    std::vector<std::string> lines;
    for (int i = 0; i < script.m_errors->GetMsgCount(); ++i)
        lines.push_back(script.Line(i));
    return lines;
}

Outcome OutcomeOf(Script& script, std::vector<std::string> earlierMessages = {})
{
    Outcome outcome;
    for (LONG i = 0; i < script.m_vars.GetCount(); ++i)
    {
        auto* var = static_cast<CScriptVar*>(script.m_vars.GetArg(i));
        CString text;
        var->GetValueText(text);
        outcome.values[var->GetName()] = text.GetString();
    }
    outcome.messages = std::move(earlierMessages);
    for (const std::string& line : Messages(script))
        outcome.messages.push_back(line);
    return outcome;
}

// Steps until the stepping run has left the last action.
void StepToTheEnd(CMathRunBase& runner, int (CMathRunBase::*step)())
{
    ASSERT_EQ((runner.*step)(), 1);
    for (int i = 0; runner.GetActiveAction(); ++i)
    {
        ASSERT_LT(i, 100000);
        (runner.*step)();
    }
}
// The ways of walking a script, each answering the messages of the part of the walk that a
// later Debug clears.
struct Walk
{
    const char* name;
    std::function<std::vector<std::string>(Script&)> walk;
};

const Walk kWalks[] = {
    {"trace into",
     [](Script& script) {
         StepToTheEnd(script.m_runner, &CMathRunBase::TraceInto);
         return std::vector<std::string>{};
     }},
    {"step over",
     [](Script& script) {
         StepToTheEnd(script.m_runner, &CMathRunBase::StepOver);
         return std::vector<std::string>{};
     }},
    {"debug",
     [](Script& script) {
         EXPECT_EQ(script.m_runner.Debug(), 1);
         return std::vector<std::string>{};
     }},
    {"debug to a breakpoint and on",
     [](Script& script) -> std::vector<std::string> {
         CMathRunBase& runner = script.m_runner;
         // A breakpoint on the first loop.
         CActionBase* loop = runner.GetFirstAction();
         while (loop && loop->GetDescriptionText() != "for")
             loop = loop->GetNext();
         if (!loop)
         {
             ADD_FAILURE() << "no loop";
             return {};
         }
         loop->SetBrkPoint();
         EXPECT_EQ(runner.Debug(), 1);
         EXPECT_EQ(runner.GetActiveAction(), loop);
         // Going on clears the list, as every debug run does.
         std::vector<std::string> before = Messages(script);
         EXPECT_EQ(runner.Debug(), 1);
         EXPECT_EQ(runner.GetActiveAction(), nullptr);
         return before;
     }},
};

// Runs `text` at full speed and walks it every way; every walk ends as the run did.
Outcome ExpectWalksEndAsTheRun(Packages& packages, const char* text, bool holding = false)
{
    Script run(packages);
    AddVariables(run, holding);
    EXPECT_TRUE(run.Compile(text)) << run.Line();
    // Full speed is the flat form.
    EXPECT_NE(run.m_runner.GetFlatChain(), nullptr);
    EXPECT_EQ(run.Run(), 1);
    const Outcome expected = OutcomeOf(run);
    for (const Walk& walk : kWalks)
    {
        SCOPED_TRACE(walk.name);
        Script stepped(packages);
        AddVariables(stepped, holding);
        EXPECT_TRUE(stepped.Compile(text));
        std::vector<std::string> earlier = walk.walk(stepped);
        const Outcome outcome = OutcomeOf(stepped, std::move(earlier));
        EXPECT_EQ(outcome.values, expected.values);
        EXPECT_EQ(outcome.messages, expected.messages);
    }
    return expected;
}
} // namespace

TEST(ScriptStepping, SteppedAndDebuggedScriptsEndAsARunDoes)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    const Outcome expected = ExpectWalksEndAsTheRun(packages, kScript);
    ASSERT_EQ(expected.messages.size(), 2u);
    EXPECT_EQ(expected.values.at("after"), "1");
    EXPECT_EQ(expected.values.at("n"), " *** ");
}

TEST(ScriptStepping, SteppedAndDebuggedLoopsEndAsARunDoes)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    for (const bool holding : {false, true})
    {
        for (const auto& script : kLoopScripts)
        {
            SCOPED_TRACE(std::string(script.name) + (holding ? ", variables holding their writes" : ""));
            const Outcome expected = ExpectWalksEndAsTheRun(packages, script.text, holding);
            if (holding && !std::strstr(script.text, "held"))
            {
                Script run(packages);
                AddVariables(run, true);
                ASSERT_TRUE(run.Compile(script.text));
                auto* flat = dynamic_cast<const CFlatChainLF*>(run.m_runner.GetFlatChain());
                ASSERT_NE(flat, nullptr);
                EXPECT_TRUE(flat->HoldsValues()) << "a run holds the loops' variables";
            }
            EXPECT_EQ(expected.messages, std::vector<std::string>{});
            EXPECT_EQ(expected.values.at("after"), script.after);
        }
    }
}

// A loop stopped by the budget: the debugger's walks go at the operator's pace and charge no
// budget, so the run at full speed is held to the chain run action by action under the same
// budget, stopping at every place of the loops (in the first round, in a nested round, just
// after the loops).
TEST(ScriptStepping, ALoopStoppedByTheBudgetEndsAsTheChainDoes)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    const char* const text = R"(
        sum = 0;
        for (c = 0; c < 30; c = c + 1) { sum = sum + c; for (x = 0; x < 3; x = x + 1) u = u + f; y = sum; }
        after = sum + y;
    )";
    for (const ULONGLONG budget : {1ull, 2ull, 3ull, 4ull, 5ull, 17ull, 64ull, 65ull, 200ull, 10000ull})
    {
        for (const bool holding : {false, true})
        {
            SCOPED_TRACE(std::to_string(budget) + (holding ? ", variables holding their writes" : ""));
            Script run(packages);
            AddVariables(run, holding);
            ASSERT_TRUE(run.Compile(text)) << run.Line();
            EXPECT_NE(run.m_runner.GetFlatChain(), nullptr);
            CExecutionBudget::Start(budget, 0);
            const int ran = run.Run();
            const bool exhausted = CExecutionBudget::IsExhausted() != 0;
            const ULONGLONG steps = CExecutionBudget::GetStepsTaken();
            CExecutionBudget::Stop();
            const Outcome expected = OutcomeOf(run);

            Script chain(packages);
            AddVariables(chain, holding);
            ASSERT_TRUE(chain.Compile(text));
            CExecutionBudget::Start(budget, 0);
            EXPECT_EQ(chain.m_runner.GetFirstAction()->ExecuteAll(chain.m_errors.get()), ran);
            EXPECT_EQ(CExecutionBudget::IsExhausted() != 0, exhausted);
            EXPECT_EQ(CExecutionBudget::GetStepsTaken(), steps);
            CExecutionBudget::Stop();
            const Outcome outcome = OutcomeOf(chain);
            EXPECT_EQ(outcome.values, expected.values);
            EXPECT_EQ(outcome.messages, expected.messages);
            EXPECT_EQ(ran == 0, budget < 10000) << "the budget stops the loop";
        }
    }
}
