// Scripts run through their flat form and the same scripts run through their chain
// (ExecuteAll, as the runner did before it had flat forms) answer the same, leave the same
// values in variables, temporaries and constants (the stored form after the run holds them
// all), report the same messages and take the same budget steps: over every operator and
// function with long, float, invalid and special operands, over the statements, with
// variables whose class has conversions and an assignment of its own, that read and write
// their value in one call each, or that answer both types or neither, with the budget
// running out at every step, and over actions the package does not know.
#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/numset/FlatChainLF.h"
#include "engine/numset/LongTemp.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/engine/integration/ScriptSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A variable with conversions, an assignment and a truth of its own, all different from the
// package's, so that only calling them gives the chain's results.
class CQuirkyVar : public CScriptVar
{
public:
    using CScriptVar::CScriptVar;
    float GetFloatConv() override { return CScriptVar::GetFloatConv() + 0.25f; }
    LONG GetLongConv() override { return CScriptVar::GetLongConv() + 3; }
    BOOL ConditionOK() override { return !CScriptVar::ConditionOK(); }
    int Assign(CArgBase* source) override
    {
        const int answer = CScriptVar::Assign(source);
        if (m_isLong)
            m_long = static_cast<LONG>(static_cast<std::uint32_t>(m_long) * 2u);
        else
            m_float *= 2.0f;
        return answer;
    }
};

// A variable that reads and writes its value in one call each, as the program's process
// variables do.
class CDirectVar : public CScriptVar
{
public:
    using CScriptVar::CScriptVar;
    LongFloatValue ReadValue() override
    {
        LongFloatValue value;
        if (!m_valid)
            return value;
        value.kind = m_isLong ? LongFloatValue::kLong : LongFloatValue::kFloat;
        if (m_isLong)
            value.l = m_long;
        else
            value.f = m_float;
        return value;
    }
    void WriteValue(LongFloatValue value) override
    {
        if (value.kind != LongFloatValue::kLong && value.kind != LongFloatValue::kFloat)
            return;
        const bool fromLong = value.kind == LongFloatValue::kLong;
        if (m_isLong)
            m_long = fromLong ? value.l : FloatToLong(value.f);
        else
            m_float = fromLong ? LongToFloat(value.l) : value.f;
        m_valid = TRUE;
    }
};

// A variable that answers both types (a long) or neither (a float) while a script runs (the
// compiler takes no such operand), so that a one-call read leaves the reader to ask the
// operations themselves.
class CUntypedVar : public CScriptVar
{
public:
    using CScriptVar::CScriptVar;
    BOOL IsFloat() override { return s_running ? m_isLong : !m_isLong; }

    static inline bool s_running = false;
};

enum class Kind
{
    plain,
    quirky,
    direct,
    untyped,
    // Plain variables that let a run hold their values.
    holding
};

void AddVariables(Script& script, Kind kind)
{
    auto add = [&](const char* name, bool isLong, double value, BOOL valid = TRUE) {
        CScriptVar* var = kind == Kind::quirky    ? new CQuirkyVar(name, isLong, value, valid)
                          : kind == Kind::direct  ? new CDirectVar(name, isLong, value, valid)
                          : kind == Kind::untyped ? new CUntypedVar(name, isLong, value, valid)
                                                  : new CScriptVar(name, isLong, value, valid);
        var->m_holds = kind == Kind::holding;
        script.m_vars.AddArg(var);
    };
    add("a", true, 7);
    add("b", true, -3);
    add("zero", true, 0);
    add("big", true, 2147483647);
    add("inv", true, 9, FALSE);
    add("f", false, 2.5);
    add("g", false, -0.75);
    add("fzero", false, 0.0);
    add("huge", false, 3.0e38);
    add("finv", false, 1.5, FALSE);
    for (const char* name :
         {"x", "y",  "z",  "i",  "n",  "m",  "k",  "q", "r",  "s1", "s2", "c",  "sum", "dz", "dd",
          "t", "e1", "e2", "e3", "e4", "e5", "e6", "h", "v2", "a2", "b2", "c1", "d1",  "d3", "after"})
        add(name, true, 11);
    for (const char* name : {"u", "w", "p", "v1", "c2", "d2", "d4", "fr"})
        add(name, false, 0.5);
}

struct Outcome
{
    int answer = 0;
    std::vector<BYTE> stored;
    std::vector<std::string> messages;
    bool exhausted = false;
    ULONGLONG steps = 0;

    bool operator==(const Outcome&) const = default;
};

// The script compiled anew, run once through the runner or its chain.
Outcome RunOnce(Packages& packages, const std::string& text, Kind kind, bool flat, ULONGLONG budget = 0)
{
    Script script(packages);
    AddVariables(script, kind);
    if (!script.Compile(text.c_str()))
    {
        ADD_FAILURE() << text << ": " << script.Line();
        return {};
    }
    if (flat)
    {
        EXPECT_NE(script.m_runner.GetFlatChain(), nullptr);
    }
    Outcome outcome;
    CUntypedVar::s_running = true;
    if (budget)
        CExecutionBudget::Start(budget, 0);
    if (flat)
    {
        outcome.answer = script.Run();
    }
    else
    {
        script.m_errors->ClearAllErrors();
        CActionBase* first = script.m_runner.GetFirstAction();
        outcome.answer = first ? first->ExecuteAll(script.m_errors.get()) : 1;
    }
    CUntypedVar::s_running = false;
    outcome.exhausted = CExecutionBudget::IsExhausted() != 0;
    outcome.steps = CExecutionBudget::GetStepsTaken();
    CExecutionBudget::Stop();
    outcome.stored = StoreScript(script.m_runner);
    for (int i = 0; i < script.m_errors->GetMsgCount(); ++i)
        outcome.messages.push_back(script.Line(i));
    return outcome;
}

void ExpectSame(Packages& packages, const std::string& text, Kind kind = Kind::plain, ULONGLONG budget = 0)
{
    SCOPED_TRACE(text);
    const Outcome chain = RunOnce(packages, text, kind, false, budget);
    const Outcome flat = RunOnce(packages, text, kind, true, budget);
    EXPECT_EQ(flat.answer, chain.answer);
    EXPECT_EQ(flat.messages, chain.messages);
    EXPECT_EQ(flat.exhausted, chain.exhausted);
    EXPECT_EQ(flat.steps, chain.steps);
    EXPECT_TRUE(flat.stored == chain.stored) << "values differ";
}

bool Compiles(Packages& packages, const std::string& text)
{
    Script script(packages);
    AddVariables(script, Kind::plain);
    return script.Compile(text.c_str()) == 1;
}

const char* const kEveryStatement = R"(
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
    if (1 / zero) after = 1;
    after = 2;
)";

const char* const kOperands[] = {"a",     "b",    "zero", "big", "inv", "f",   "g",
                                 "fzero", "huge", "finv", "3",   "2.5", "-0.0"};
} // namespace

TEST(FlatForm, EveryBinaryOperatorOverLongFloatInvalidAndSpecialOperands)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    const char* const operators[] = {"+",  "-",  "*",      "/",      "%",    "&",    "|",       "^",   "&&",
                                     "||", "==", "!=",     "<",      "<=",   ">",    ">=",      "min", "max",
                                     "<<", ">>", "shiftl", "shiftr", "rotl", "rotr", "logbase", "pow"};
    for (const char* oper : operators)
    {
        std::string text;
        for (const char* x : kOperands)
        {
            for (const char* y : kOperands)
            {
                // A long target and a float target take the result through both conversions.
                for (const char* target : {"x", "fr"})
                {
                    const std::string statement =
                        std::string(target) + " = " + x + " " + oper + " " + y + ";";
                    if (Compiles(packages, statement))
                        text += statement + "\n";
                }
            }
        }
        ASSERT_FALSE(text.empty()) << oper;
        for (Kind kind : {Kind::plain, Kind::direct, Kind::untyped})
            ExpectSame(packages, text, kind);
    }
}

TEST(FlatForm, EveryFunctionOfOneArgument)
{
    Packages packages;
    const char* const functions[] = {
        "-",         "+",      "!",         "~",      "long",     "float",   "sqrt",       "sin",
        "sinrad",    "cos",    "cosrad",    "tg",     "tgrad",    "cotg",    "cotgrad",    "arcsin",
        "arcsinrad", "arccos", "arccosrad", "arctg",  "arctgrad", "arccotg", "arccotgrad", "exp",
        "exp10",     "ln",     "log",       "log10",  "root3",    "pow2",    "pow3",       "shiftl",
        "shiftr",    "rotl",   "rotr",      "second", "minute",   "hour",    "mday",       "month",
        "year",      "wday",   "wdaycz",    "yday",   "isvalid"};
    for (const char* function : functions)
    {
        std::string text;
        for (const char* x : kOperands)
        {
            for (const char* target : {"x", "fr"})
            {
                const std::string statement = std::string(target) + " = " + function + "(" + x + ");";
                if (Compiles(packages, statement))
                    text += statement + "\n";
            }
        }
        ASSERT_FALSE(text.empty()) << function;
        for (Kind kind : {Kind::plain, Kind::direct, Kind::untyped})
            ExpectSame(packages, text, kind);
    }
}

TEST(FlatForm, StatementsConditionsLoopsAndAlternatives)
{
    Packages packages;
    const char* const texts[] = {
        kEveryStatement,
        "x = inv # finv # a / zero # 3; fr = finv # huge * huge # 1.0; y = a / zero # inv;",
        "if (f) x = 1; else x = 2; if (fzero) y = 1; else y = 2; if (finv) z = 1; else z = 2; if (inv) n = "
        "1;",
        "ifvalid (a / zero) x = 1; else x = 2; ifsetinv (finv) { x = 3; y = 4; } else { z = 5; }",
        "ifsetinv (a) { x = 3; } else { z = 5; } ifvalid (inv) { } else { y = 6; } if (a) { } else { }",
        "for (i = 0; i < 4; i = i + 1) { for (c = 0; c < i; c = c + 1) sum = sum + c; } x = i;",
        "for (fr = 0.0; fr < 2.0; fr = fr + 0.5) { u = u * 2.0; if (u > 3.0) w = u; }",
        "for (i = 0; i < 0; i = i + 1) x = 99; for (i = 5; inv < 0; i = i + 1) y = 1;",
        "for (i = 0; i < 3; i = i + 1) x = a / zero; y = 1;",
        "x = a; y = f; fr = a; u = inv; w = huge; z = -0.0; q = 2.5; m = big + 1; k = 1e-40 * 1.0;",
        "{ x = 1; { y = 2; { z = 3; }; }; } if (x == 1) { if (y == 2) { if (z == 3) n = 4; else n = 5; } }",
        "setn(inv, x, y); setn(a, fr, u); clearn(x, fr); invalidaten(y, u); clear(inv); q = isvalid(inv);",
        "if (1 / zero) x = 1; y = 2;",
        "x = pi(); fr = eul(); y = LONG_MAX(); z = DWORD_MAX(); u = FLT_MAX() * 2.0; w = FLT_MIN();",
    };
    // (Variables that double what they are assigned would keep these loops going.)
    for (const char* text : texts)
    {
        for (Kind kind : {Kind::plain, Kind::direct, Kind::untyped, Kind::holding})
            ExpectSame(packages, text, kind);
    }
}

TEST(FlatForm, TheBudgetRunsOutAtTheSameStep)
{
    Packages packages;
    const std::string text = kEveryStatement;
    const Outcome whole = RunOnce(packages, text, Kind::plain, false, 1000000);
    ASSERT_FALSE(whole.exhausted);
    ASSERT_GT(whole.steps, 50u);
    for (ULONGLONG limit = 1; limit <= whole.steps + 1; ++limit)
    {
        SCOPED_TRACE(limit);
        ExpectSame(packages, text, Kind::plain, limit);
    }
}

TEST(FlatForm, ThePackagesOwnActionsRunWithoutCallsOfThemselves)
{
    Packages packages;
    Script script(packages);
    AddVariables(script, Kind::plain);
    ASSERT_TRUE(script.Compile(kEveryStatement));
    auto* flat = dynamic_cast<const CFlatChainLF*>(script.m_runner.GetFlatChain());
    ASSERT_NE(flat, nullptr);
    // Only the six argument-state statements run through their actions.
    EXPECT_EQ(flat->CountCalledActions(), 6);

    ASSERT_TRUE(script.Compile("x = (a + b) * 2 - zero; if (x > 3) { fr = f / 2.0 max 0.0; } else fr = -f;"
                               "for (i = 0; i < 3; i = i + 1) sum = sum + sqrt(float(i));"));
    flat = dynamic_cast<const CFlatChainLF*>(script.m_runner.GetFlatChain());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->CountCalledActions(), 0);
}

// A computed condition, an assignment's computed source and a loop's computed test take the
// result as computed, not read back from its temporary: their truth and value must be the
// temporary's for negative zero, NaN, infinities, long limits, invalid and refused results.
TEST(FlatForm, ComputedResultsBranchAssignAndLoopAsTheirTemporariesHoldThem)
{
    Packages packages;
    const char* const texts[] = {
        "if (fzero * -1.0) x = 1; else x = 2; if (huge * huge - huge * huge) y = 1; else y = 2;",
        "if (huge * huge) z = 1; else z = 2; if (-huge * huge) n = 1; else n = 2; if (g * 0.0) m = 1;",
        "if (a - 7) x = 1; else x = 2; if (big + 1) y = 1; else y = 2; if (b + 3) z = 1; else z = 2;",
        "if (finv * 2.0) x = 1; else x = 2; if (inv + 1) y = 1; else y = 2; if (a / zero) z = 1; else z = 2;",
        "if (f / fzero) x = 1; else x = 2; if (a % zero) y = 1; else y = 2; if (f > finv) z = 1;",
        "x = huge * huge; y = -huge * 10.0; z = fzero * -1.0; fr = big + 1; u = huge * huge - huge * huge;",
        "x = f * finv; fr = a + inv; y = a / zero; u = f / fzero; w = sqrt(fzero * -1.0); p = -(g * 0.0);",
        "for (u = 2.0; u * 1.0; u = u - 0.5) sum = sum + 1; for (i = 3; i - 0; i = i - 1) c = c + i;",
        "for (i = 0; i + inv; i = i + 1) sum = 5; for (fr = 1.0; fr * finv; fr = fr + 1.0) c = 7;",
        "for (i = 4; i / 2; i = i - 1) sum = sum + i; for (u = 3.0; u - 1.0 > 0.0; u = u - 1.0) c = c + 1;",
    };
    // (Variables that double what they are assigned would keep these loops going.)
    for (const char* text : texts)
    {
        for (Kind kind : {Kind::plain, Kind::direct, Kind::untyped, Kind::holding})
            ExpectSame(packages, text, kind);
    }
}

// One variable as both operands is read once by a step of its own; what it computes, and
// what its result does in an assignment, a branch or a loop's test, must be the chain's for
// invalid values, NaN, infinities, negative zero, long limits and a zero divisor.
TEST(FlatForm, OneVariableAsBothOperandsComputesAsTheChain)
{
    Packages packages;
    const char* const texts[] = {
        "x = inv * inv; fr = finv + finv; y = inv < inv; u = finv max finv; if (inv == inv) z = 1; else z = "
        "2;",
        "x = big * big; y = big + big; z = big - big; n = big / big; m = big min big; k = big >= big;",
        "fr = huge * huge; u = fr - fr; w = u * u; p = u min u; v1 = u max u; x = u == u; y = u != u;",
        "fr = fzero * -1.0; u = fr max fr; w = fr min fr; p = fr + fr; x = fr < fr; y = fr <= fr;",
        "x = zero / zero; y = zero % zero; fr = fzero / fzero; z = a / a; u = f / f; w = g * g;",
        "fr = huge * huge; if (fr - fr) x = 1; else x = 2; if (fr * fr) y = 1; else y = 2; u = fr / fr;",
        "for (i = 3; i * i; i = i - 1) sum = sum + i; for (u = 2.0; u * u > 1.0; u = u - 0.5) c = c + 1;",
        "for (i = 0; inv + inv; i = i + 1) sum = 5; x = a && a; y = zero || zero; z = b ^ b; n = b & b;",
    };
    // (Variables that double what they are assigned would keep these loops going.)
    for (const char* text : texts)
    {
        for (Kind kind : {Kind::plain, Kind::direct, Kind::untyped, Kind::holding})
            ExpectSame(packages, text, kind);
    }
}

// Loops over variables that let a run hold their values: the run reads each variable once and
// writes each written one once, and ends as the chain does, for invalid values made and
// mended in the loop, negative zero written over zero, conversions both ways, writes that
// leave a value as it was or bring it back, overflow, and loops nested and in a row. A loop
// with a division or a function call, or over a variable that does not hold its writes, has
// no such form.
TEST(FlatForm, LoopsHoldingTheirVariablesAskEachOnceAndEndAsTheChain)
{
    Packages packages;
    const char* const held[] = {
        "for (i = 0, sum = 0; i < 100; i = i + 1) sum = sum + i;",
        "for (c = 0; c < 4; c = c + 1) for (x = 0; x < c; x = x + 1) { sum = sum + c * x; if (x == 2) t = "
        "sum; u = u + "
        "0.5; }",
        "for (c = 0, sum = 0; c < 5; c = c + 1) { sum = sum + c; y = sum * 2; if (y > 5) q = c; w = u; u = "
        "y; } z = "
        "sum + y + q;",
        "for (i = 0; i < 3; i = i + 1) { x = inv; fr = finv; y = x + 1; ifvalid (y) z = 1; else z = 2; } n = "
        "i;",
        "for (i = 0; i < 3; i = i + 1) { inv = i; finv = fr * 2.0; } x = inv + 1;",
        "for (i = 0; i < 4; i = i + 1) { fzero = fzero * -1.0; fr = fzero; u = -0.0; }",
        "for (i = 0; i < 3; i = i + 1) { fr = a; x = f; u = i; w = fr + x; }",
        "for (i = 0; i < 3; i = i + 1) a = a + 0; x = a;",
        "for (i = 0; i < 2; i = i + 1) { a = a + 1; f = f * 2.0; a = a - 1; f = f / 2.0 + 0.0; }",
        "for (i = 0; i < inv; i = i + 1) x = 1; for (fr = 0.0; fr < 1.0; fr = fr + 0.25) if (finv) y = 1; "
        "else y = 2;",
        "for (n = 3; n; n = n - 1) sum = sum + n; for (u = 2.0; u; u = u - 1.0) w = w + u;",
        "for (i = 0; i < 5; i = i + 1) x = big + i; for (i = 0; i < 3; i = i + 1) huge = huge * 10.0;",
        "for (i = 0; i < 3; i = i + 1) { x = inv # i; inv = inv # 1; }",
        "for (i = 0, n = 9; i < n; i = i + 1) { x = x + 1; if (i == 2) n = 5; }",
        "for (i = 0, c = 1; i < 9; i = i + c) { x = x + 1; if (i == 2) c = 3; }",
    };
    const char* const notHeld[] = {
        "for (i = 0; i < 3; i = i + 1) x = a / i;",
        "for (i = 0; i < 3; i = i + 1) x = a % 0;",
        "for (i = 0; i < 3; i = i + 1) z = isvalid(x);",
        "for (i = 0; i < 3; i = i + 1) fr = sin(u);",
        "for (i = 0; i < 3; i = i + 1) ifsetinv (inv) x = 1;",
        "x = 1; y = x + 2;",
    };
    for (const bool holds : {true, false})
    {
        for (const char* text : holds ? std::vector<const char*>(std::begin(held), std::end(held))
                                      : std::vector<const char*>(std::begin(notHeld), std::end(notHeld)))
        {
            SCOPED_TRACE(text);
            Script script(packages);
            AddVariables(script, Kind::holding);
            ASSERT_TRUE(script.Compile(text)) << script.Line();
            auto* flat = dynamic_cast<const CFlatChainLF*>(script.m_runner.GetFlatChain());
            ASSERT_NE(flat, nullptr);
            EXPECT_EQ(flat->HoldsValues() != 0, holds);
            ExpectSame(packages, text, Kind::holding);
        }
    }
    Script mixed(packages);
    AddVariables(mixed, Kind::holding);
    mixed.Var("sum")->m_holds = false;
    ASSERT_TRUE(mixed.Compile("for (i = 0; i < 3; i = i + 1) sum = sum + i;"));
    EXPECT_FALSE(dynamic_cast<const CFlatChainLF*>(mixed.m_runner.GetFlatChain())->HoldsValues());
}

namespace
{
// A variable that counts the calls asking or setting its value.
class CCountingVar : public CScriptVar
{
public:
    using CScriptVar::CScriptVar;
    LONG GetLong() override
    {
        ++m_reads;
        return CScriptVar::GetLong();
    }
    float GetFloat() override
    {
        ++m_reads;
        return CScriptVar::GetFloat();
    }
    LONG SetLong(LONG value) override
    {
        ++m_writes;
        return CScriptVar::SetLong(value);
    }
    float SetFloat(float value) override
    {
        ++m_writes;
        return CScriptVar::SetFloat(value);
    }
    int m_reads = 0;
    int m_writes = 0;
};
} // namespace

// A run of a loop holds its variables' values only while each of them says it may, asked at
// every run: one that stops holding its writes (a variable made read-only between runs) is
// asked at every read and write again.
TEST(FlatForm, ARunHoldsTheValuesOnlyWhileEveryVariableLetsIt)
{
    Packages packages;
    Script script(packages);
    auto* i = new CCountingVar("i", true, 0, TRUE);
    auto* sum = new CCountingVar("sum", false, 0.0, TRUE);
    for (CCountingVar* var : {i, sum})
    {
        var->m_holds = true;
        script.m_vars.AddArg(var);
    }
    ASSERT_TRUE(script.Compile("sum = 0.0; for (i = 0; i < 100; i = i + 1) sum = sum + i;"));
    EXPECT_EQ(script.Run(), 1);
    EXPECT_EQ(sum->m_float, 4950.0f);
    EXPECT_EQ(i->m_long, 100);
    EXPECT_EQ(i->m_reads + sum->m_reads, 2);
    EXPECT_EQ(i->m_writes + sum->m_writes, 2);

    sum->m_holds = false;
    i->m_reads = sum->m_reads = i->m_writes = sum->m_writes = 0;
    EXPECT_EQ(script.Run(), 1);
    EXPECT_EQ(sum->m_float, 4950.0f);
    EXPECT_GT(i->m_reads, 100);
    EXPECT_EQ(sum->m_writes, 101);

    // A budget armed by the host: every round is charged, so the run takes the steps that ask.
    sum->m_holds = true;
    i->m_reads = sum->m_reads = i->m_writes = sum->m_writes = 0;
    CExecutionBudget::Start(1000000, 0);
    EXPECT_EQ(script.Run(), 1);
    CExecutionBudget::Stop();
    EXPECT_EQ(sum->m_writes, 101);
}

TEST(FlatForm, FloatSquareRootsAsThePowerFunctionGivesThem)
{
    Packages packages;
    std::string text;
    int count = 0;
    // Positive floats over the whole range (a step through the bit patterns), and the
    // values that go through the power function.
    for (std::uint64_t bits = 1; bits < 0x7F800000u; bits += 0x10001u)
    {
        if (++count > 400)
            break;
        float value;
        const auto pattern = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &pattern, sizeof value);
        char statement[80];
        std::snprintf(statement, sizeof statement, "fr = sqrt(%.9g);\n", static_cast<double>(value));
        text += statement;
    }
    text += "fr = sqrt(0.0); fr = sqrt(-0.0); fr = sqrt(-2.0); fr = sqrt(huge * huge); fr = sqrt(g);";
    ExpectSame(packages, text);
}

// ---------------------------------------------------------------- actions made by hand

namespace
{
// An action of another package: answers what it is given.
class CAnswerAction : public CActionBase
{
public:
    explicit CAnswerAction(int answer) : m_answer(answer) {}
    int Execute(CErrorBase*) override
    {
        ++m_runs;
        return m_answer;
    }
    int m_answer;
    int m_runs = 0;
};

// An action that runs the rest of its chain its own way: twice.
class CTwiceAction : public CAnswerAction
{
public:
    CTwiceAction() : CAnswerAction(1) {}
    int ExecuteAll(CErrorBase* errors) override
    {
        for (int i = 0; i < 2; ++i)
        {
            for (CActionBase* action = this; action; action = action->GetNext())
                action->Execute(errors);
        }
        return 3;
    }
};

struct HandRun
{
    int flat = 0;
    int chain = 0;
};

// Runs a chain through the runner (flat), then through ExecuteAll, resetting in between.
HandRun RunBoth(CScriptRunner& runner, CActionBase* first)
{
    HandRun run;
    runner.SetToRun(first, nullptr);
    EXPECT_NE(runner.GetFlatChain(), nullptr);
    run.flat = runner.Run();
    run.chain = first->ExecuteAll(runner.GetErrors());
    return run;
}
} // namespace

TEST(FlatForm, ActionsOfOtherPackagesRunThemselvesAndAnswerAsTheyDo)
{
    Packages packages;
    Script script(packages);
    struct Case
    {
        const char* name;
        std::vector<int> answers;
        int expected;
        // How often each action ran in the two runs together.
        std::vector<int> runs;
    };
    const Case cases[] = {
        {"one action answers for the script", {7}, 7, {2}},
        {"several answer 1", {7, 9}, 1, {2, 2}},
        {"a failing one stops the script", {7, 0, 9}, 0, {2, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CAnswerAction*> actions;
        CActionBase* first = nullptr;
        for (int answer : c.answers)
        {
            auto* action = new CAnswerAction(answer);
            if (!actions.empty())
                actions.back()->SetNext(action);
            else
                first = action;
            actions.push_back(action);
        }
        const HandRun run = RunBoth(script.m_runner, first);
        EXPECT_EQ(run.flat, c.expected);
        EXPECT_EQ(run.chain, c.expected);
        std::vector<int> runs;
        for (CAnswerAction* action : actions)
            runs.push_back(action->m_runs);
        EXPECT_EQ(runs, c.runs);
    }

    // A conditional answers what its branch answered.
    {
        auto* condition = new CLongConst(1);
        auto* set = new CArgSetLF;
        set->AddArg(condition);
        auto* branch = new CAnswerAction(7);
        script.m_runner.SetToRun(new CIfAction(nullptr, branch, nullptr, condition), set);
        EXPECT_EQ(script.m_runner.Run(), 7);
        EXPECT_EQ(script.m_runner.GetFirstAction()->ExecuteAll(script.m_errors.get()), 7);
        EXPECT_EQ(branch->m_runs, 2);
    }

    // A chain that starts with an action running the chain its own way runs its way.
    auto* twice = new CTwiceAction;
    auto* after = new CAnswerAction(1);
    twice->SetNext(after);
    const HandRun run = RunBoth(script.m_runner, twice);
    EXPECT_EQ(run.flat, 3);
    EXPECT_EQ(run.chain, 3);
    EXPECT_EQ(after->m_runs, 4);
}

TEST(FlatForm, ALoopEndsAtABreakAndAnAlternativeOfAnotherClassRunsItself)
{
    Packages packages;
    Script script(packages);
    AddVariables(script, Kind::plain);
    // for (i = 0; i < 10; i = i + 1) { sum = sum + i; if (i == 3) break; }, built by hand
    // (the compiler makes no break).
    ASSERT_TRUE(script.Compile("for (i = 0; i < 10; i = i + 1) { sum = sum + i; if (i == 3) sum = sum; }"));
    auto* loop = dynamic_cast<CForAction*>(script.m_runner.GetFirstAction());
    ASSERT_NE(loop, nullptr);
    CActionBase* last = loop->GetBody();
    while (last->GetNext())
        last = last->GetNext();
    auto* conditional = dynamic_cast<CIfAction*>(last);
    ASSERT_NE(conditional, nullptr);
    // The branch's assignment gets a break behind it.
    conditional->GetThen()->SetNext(new CBreakForAction(loop));
    auto* sum = script.Var("sum");
    auto* i = script.Var("i");
    sum->m_long = 0;
    EXPECT_EQ(script.Run(), 1);
    EXPECT_EQ(sum->m_long, 6);
    EXPECT_EQ(i->m_long, 4);
    // The chain changed after the runner took it, so that run walked the chain; now the
    // flat form is made again and must agree.
    sum->m_long = 0;
    EXPECT_EQ(script.Run(), 1);
    EXPECT_EQ(script.Run(), 1);
    EXPECT_EQ(sum->m_long, 12);
    EXPECT_TRUE(script.m_runner.GetFlatChain() && script.m_runner.GetFlatChain()->IsCurrent());

    // An alternative that copies through the value records.
    Script other(packages);
    AddVariables(other, Kind::plain);
    ASSERT_TRUE(other.Compile("x = inv # a;"));
    auto* assign = dynamic_cast<CAssignAction*>(other.m_runner.GetFirstAction());
    ASSERT_NE(assign, nullptr);
    CAssignAction* plain = assign->GetElseAssign();
    auto* archive = new CAssignActionArchive(plain->GetTarget(), plain->GetSource(), nullptr);
    assign->SetElseAssign(archive);
    delete plain;
    other.Run();
    EXPECT_EQ(other.Run(), 1);
    EXPECT_EQ(other.Var("x")->m_long, 7);
}

TEST(FlatForm, DeeplyNestedStatementsRunAsTheirChain)
{
    Packages packages;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "if (a > " + std::to_string(i % 5) + ") { x = x + 1; ";
    for (int i = 0; i < 100; ++i)
        text += "} ";
    ExpectSame(packages, text);
}
