// A script run at full speed and the same script walked by the debugger (traced into, stepped
// over, and debugged to a breakpoint and on) end with the same values and run messages.
#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/MathRunBase.h"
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

void AddVariables(Script& script)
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
} // namespace

TEST(ScriptStepping, SteppedAndDebuggedScriptsEndAsARunDoes)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    Script run(packages);
    AddVariables(run);
    ASSERT_TRUE(run.Compile(kScript)) << run.Line();
    EXPECT_EQ(run.Run(), 1);
    const Outcome expected = OutcomeOf(run);
    ASSERT_EQ(expected.messages.size(), 2u);
    EXPECT_EQ(expected.values.at("after"), "1");
    EXPECT_EQ(expected.values.at("n"), " *** ");

    const struct
    {
        const char* name;
        // Answers the messages of the part of the walk that a later Debug clears.
        std::function<std::vector<std::string>(Script&)> walk;
    } walks[] = {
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
             // A breakpoint on the loop.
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
    for (const auto& walk : walks)
    {
        SCOPED_TRACE(walk.name);
        Script stepped(packages);
        AddVariables(stepped);
        ASSERT_TRUE(stepped.Compile(kScript));
        std::vector<std::string> earlier = walk.walk(stepped);
        const Outcome outcome = OutcomeOf(stepped, std::move(earlier));
        EXPECT_EQ(outcome.values, expected.values);
        EXPECT_EQ(outcome.messages, expected.messages);
    }
}
