// Tests of the parser: script text compiled and run, the chains it builds, the compile
// messages with their positions, long and deeply nested scripts, and reuse of a compiler.
#include "engine/transp/Transpiler.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"
#include "engine/transp/CompMsg.h"
#include "tests/engine/transp/TestScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>

namespace
{
// The variables every table case starts with.
void AddVariables(CTScript& script)
{
    script.Long("a", 2);
    script.Long("b", 3);
    script.Long("c", 4);
    script.Float("f", 2.5);
    // Holds 9 but is marked invalid. Cases use it to show that the flag decides, not the number:
    // "x = inv # b # c;" passes it over and takes 3.
    script.Long("inv", 9, FALSE);
    for (const char* name : {"x", "y", "z", "i", "j", "k", "s", "t"})
        script.Long(name, 0);
    auto* record = new CTRecord("r", 0);
    script.m_vars.AddArg(record);
    script.m_vars.AddArg(new CTArray("arr", 0));
}

// A value expected after a run; nullopt: invalid.
using Expected = std::map<std::string, std::optional<double>>;

// Checks just the variables that are listed. For an expected invalid variable the stored number is
// not looked at, as it carries no meaning.
void ExpectValues(CTScript& script, const Expected& expected)
{
    for (const auto& [name, value] : expected)
    {
        SCOPED_TRACE(name);
        CTValue* var = script.Var(name.c_str());
        // A fatal assertion leaves this helper but not the test that called it; it prevents the
        // use of a null variable below.
        ASSERT_NE(var, nullptr);
        if (value)
        {
            EXPECT_TRUE(var->IsValid());
            EXPECT_DOUBLE_EQ(var->m_value, *value);
        }
        else
        {
            EXPECT_FALSE(var->IsValid());
        }
    }
}

// The cast is unchecked and relies on AddVariables having stored a CTRecord under this name, so
// call it on a prepared script.
CTRecord* Record(CTScript& script)
{
    return static_cast<CTRecord*>(script.m_vars.GetArg("r"));
}

// Relies in the same way on the CTArray that AddVariables stores as "arr".
CTArray* Array(CTScript& script)
{
    return static_cast<CTArray*>(script.m_vars.GetArg("arr"));
}
} // namespace

TEST(TranspilerTest, ScriptsComputeTheirValues)
{
    struct Case
    {
        const char* text;
        Expected expected;
    };
    const std::optional<double> invalid;
    // Some results worked out: "1 + 2 * 3" is (1 + 2) * 3 = 9. "neg - sqr a" takes 2 to 4, then
    // -4, then 4. "7 / 2.0" is 3.5, of which the long y keeps 3, while "7 / 2" is already 3 before
    // it reaches the float f. "sum(a, b * 2, (c), -1)" adds 2, 6, 4 and -1 to 11.
    const Case cases[] = {
        // Binary operators strictly from the left; prefix operators first, from the right.
        {"x = 1 + 2 * 3;", {{"x", 9}}},
        {"x = 1 + (2 * 3);", {{"x", 7}}},
        {"x = 10 - 4 - 3;", {{"x", 3}}},
        {"x = - - a;", {{"x", 2}}},
        {"x = a * -b;", {{"x", -6}}},
        {"x = - a + b;", {{"x", 1}}},
        {"x = neg a * b;", {{"x", -6}}},
        {"x = neg - sqr a;", {{"x", 4}}},
        {"x = a < b && b < c;", {{"x", 1}}},
        {"x = (((a)));", {{"x", 2}}},
        {"x = a == 2;", {{"x", 1}}},
        // Types: a float operand makes a float result; a long target keeps the integer part.
        {"x = 1.5 + a;", {{"x", 3}}},
        {"f = f * 2;", {{"f", 5.0}}},
        {"x = 7 / 2; f = 7 / 2; y = 7 / 2.0;", {{"x", 3}, {"f", 3.0}, {"y", 3}}},
        // Alternatives: the first valid source is assigned.
        {"x = a # b # c;", {{"x", 2}}},
        {"x = inv # b # c;", {{"x", 3}}},
        {"x = inv # inv # c + 1;", {{"x", 5}}},
        {"x = inv;", {{"x", invalid}}},
        {"x = inv + 1 # inv;", {{"x", invalid}}},
        // Blocks run in order.
        {"{ x = a + 1; y = x + 1; } z = y + 1;", {{"x", 3}, {"y", 4}, {"z", 5}}},
        {"{ } x = 1; {};", {{"x", 1}}},
        {"{ { { x = 1; } } y = x + 1; };", {{"x", 1}, {"y", 2}}},
        // Conditionals: neither branch for an invalid condition.
        {"if (a) y = 1; else y = 2;", {{"y", 1}}},
        {"if (a - 2) y = 1; else y = 2;", {{"y", 2}}},
        {"y = 5; if (inv) y = 1; else y = 2;", {{"y", 5}}},
        {"if (a) { y = 1; z = 2; } else { y = 2; };", {{"y", 1}, {"z", 2}}},
        {"if (a < 1) { y = 1; } z = 3;", {{"y", 0}, {"z", 3}}},
        {"ifvalid (inv) x = 1; else x = 2;", {{"x", 2}}},
        {"ifsetinv (inv) x = 1; else y = 2;", {{"x", invalid}, {"y", invalid}}},
        // Statements nested without braces.
        {"if (a) if (b) x = 1; else x = 2;", {{"x", 1}}},
        {"if (a - 2) x = 1; else if (b) x = 2; else x = 3;", {{"x", 2}}},
        {"if (a - 2) x = 1; else if (b - 3) x = 2; else x = 3; y = 4;", {{"x", 3}, {"y", 4}}},
        {"for (i = 0; i < 3; i = i + 1) for (j = 0; j < 2; j = j + 1) s = s + 1;", {{"s", 6}}},
        // Loops: comma-separated initialisation and step statements.
        {"for (i = 0, j = 0; i < 10; i = i + 1) s = s + i;", {{"s", 45}, {"i", 10}, {"j", 0}}},
        {"for (i = 0; i < 3; i = i + 1, j = j + 2) { s = s + 1; }", {{"s", 3}, {"j", 6}}},
        {"i = 5; for (; i < 7;) i = i + 1;", {{"i", 7}}},
        // Functions and their argument lists.
        {"x = pi();", {{"x", 3}}},
        {"x = sum(a, b, c);", {{"x", 9}}},
        {"x = add2(a, b) + 1;", {{"x", 6}}},
        {"x = sum(a);", {{"x", 2}}},
        {"x = sqr(a + b);", {{"x", 25}}},
        {"x = sum(a, b * 2, (c), -1);", {{"x", 11}}},
        {"invalidate(a);", {{"a", invalid}}},
        {"invalidate a;", {{"a", invalid}}},
        {"clearn(a, b);", {{"a", 0}, {"b", 0}}},
        // Comments.
        {"x = 1; // x = 2;\n/* x = 3; /* x = 4; */ x = 5; */ y = x;", {{"x", 1}, {"y", 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each text gets its own script and variables, so starting values such as y = 0 hold even
        // after a case that changed them.
        CTScript script;
        AddVariables(script);
        ASSERT_TRUE(script.Compile(c.text)) << script.FirstMessage();
        EXPECT_EQ(script.m_errors.GetMsgCount(), 0);
        ASSERT_TRUE(script.Run());
        ExpectValues(script, c.expected);
    }
}

TEST(TranspilerTest, MembersAndIndexesReachTheirParts)
{
    CTScript script;
    AddVariables(script);
    // Indexes left out in the script count as 0: arr[1] reads the element (1, 0, 0) and arr[1][2]
    // reads (1, 2, 0).
    Array(script)->At(1, 0, 0) = 7;
    Array(script)->At(1, 2, 0) = 8;
    Array(script)->At(2, 3, 3) = 9;
    // a[i][j][k] indexes with i, j and k in that order.
    ASSERT_TRUE(script.CompileAndRun("r.x = 5; r.y = r.x * 2; x = r.x + r.y;"
                                     "y = arr[1] + (arr[1][2] * 10) + (arr[a][b][c - 1] * 100);"))
        << script.FirstMessage();
    EXPECT_EQ(Record(script)->m_x, 5);
    EXPECT_EQ(Record(script)->m_y, 10);
    EXPECT_EQ(script.Var("x")->m_value, 15);
    // The factors keep the three elements apart in the sum: 7 + 8 * 10 + 9 * 100 = 987. A mixed-up
    // index would change a digit.
    EXPECT_EQ(script.Var("y")->m_value, 987);
}

TEST(TranspilerTest, AnIndexedElementIsNoAssignmentTarget)
{
    // The target of an assignment is the one token before "="; an index is two.
    CTScript script;
    AddVariables(script);
    EXPECT_EQ(script.Compile("arr[1] = 7;"), 0);
    EXPECT_EQ(script.FirstMessage(), "26 missing variable to assign value");
    // Position 5 is the closing bracket, the token directly before "=".
    EXPECT_EQ(script.FirstPosition(), 5);
}

TEST(TranspilerTest, ChainsHaveTheShapeOfTheStatements)
{
    CTScript script;
    AddVariables(script);
    ASSERT_TRUE(script.Compile(
        "x = a + b * c; if (a) y = 1; else { y = 2; z = 3; } for (i = 0; i < 2; i = i + 1) s = s + i;"));
    auto* assign = dynamic_cast<CAssignAction*>(script.m_runner.GetFirstAction());
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->GetTarget(), script.Var("x"));
    ASSERT_NE(assign->GetChain(), nullptr);
    // The source expression is a chain of its own below the assignment, in the order of
    // evaluation: "+" first and "*" behind it, since operators run from the left.
    EXPECT_STREQ(assign->GetChain()->GetName(), "+");
    ASSERT_NE(assign->GetChain()->GetNext(), nullptr);
    EXPECT_STREQ(assign->GetChain()->GetNext()->GetName(), "*");
    EXPECT_EQ(assign->GetChain()->GetNext()->GetNext(), nullptr);
    // The assignment reads the result of the last action in its chain.
    EXPECT_EQ(assign->GetSource(), assign->GetChain()->GetNext()->GetResult());
    EXPECT_EQ(assign->GetElseAssign(), nullptr);

    auto* branch = dynamic_cast<CIfAction*>(assign->GetNext());
    ASSERT_NE(branch, nullptr);
    // A bare variable as condition needs no calculation, so there is no condition action and the
    // argument is the variable itself.
    EXPECT_EQ(branch->GetCondition(), nullptr);
    EXPECT_EQ(branch->GetConditionArg(), script.Var("a"));
    ASSERT_NE(dynamic_cast<CAssignAction*>(branch->GetThen()), nullptr);
    // A branch ends with its own last statement. What follows the conditional hangs on the
    // conditional action and not on the branch, or it would run twice or be skipped.
    EXPECT_EQ(branch->GetThen()->GetNext(), nullptr);
    ASSERT_NE(branch->GetElse(), nullptr);
    ASSERT_NE(branch->GetElse()->GetNext(), nullptr);
    EXPECT_EQ(branch->GetElse()->GetNext()->GetNext(), nullptr);

    auto* loop = dynamic_cast<CForAction*>(branch->GetNext());
    ASSERT_NE(loop, nullptr);
    EXPECT_NE(loop->GetInit(), nullptr);
    EXPECT_STREQ(loop->GetCondition()->GetName(), "<");
    // With a comparison there is an action to run, and the condition argument is its result.
    EXPECT_EQ(loop->GetConditionArg(), loop->GetCondition()->GetResult());
    EXPECT_NE(loop->GetIncrement(), nullptr);
    EXPECT_NE(loop->GetBody(), nullptr);
    EXPECT_EQ(loop->GetNext(), nullptr);

    // The temporaries and constants belong to the script's own set.
    CArgSetBase* temps = script.m_runner.GetArgSet();
    ASSERT_NE(temps, nullptr);
    EXPECT_NE(temps->GetIdx(assign->GetSource()), -1);
    // The script's variables stay out of the temporary set, while the result of the sum is in it.
    // GetIdx gives -1 for an argument the set does not hold.
    EXPECT_EQ(temps->GetIdx(script.Var("x")), -1);
}

TEST(TranspilerTest, AlternativesChainAsElseAssignments)
{
    CTScript script;
    AddVariables(script);
    ASSERT_TRUE(script.Compile("x = a # b + 1 # c;"));
    auto* assign = dynamic_cast<CAssignAction*>(script.m_runner.GetFirstAction());
    ASSERT_NE(assign, nullptr);
    // A plain variable is the source directly, without a temporary in between.
    EXPECT_EQ(assign->GetSource(), script.Var("a"));
    ASSERT_NE(assign->GetElseAssign(), nullptr);
    EXPECT_STREQ(assign->GetElseAssign()->GetChain()->GetName(), "+");
    ASSERT_NE(assign->GetElseAssign()->GetElseAssign(), nullptr);
    EXPECT_EQ(assign->GetElseAssign()->GetElseAssign()->GetSource(), script.Var("c"));
    EXPECT_EQ(assign->GetElseAssign()->GetElseAssign()->GetElseAssign(), nullptr);
    // The alternatives hang on one another through the else link and not through the chain of
    // statements: to the runner, all three together are a single statement.
    EXPECT_EQ(assign->GetNext(), nullptr);
}

TEST(TranspilerTest, StatementsRunInTheirOrder)
{
    CTScript script;
    AddVariables(script);
    ASSERT_TRUE(
        script.CompileAndRun("x = neg a; { y = sqr b; if (a) { z = -c; } } s = pi(); invalidate(k);"));
    // The trace lists operators and functions as they run; assignments and conditions leave no
    // entry. The minus before c appears as "-", inside the taken branch and before pi.
    EXPECT_EQ(transptest::Trace(), "neg sqr - pi invalidate ");
}

TEST(TranspilerTest, EmptyScriptsCompileToNothing)
{
    for (const char* text : {"", "  \n\t", "// nothing\n/* at all */", "{ }", "{ { } };"})
    {
        SCOPED_TRACE(text);
        CTScript script;
        ASSERT_TRUE(script.Compile(text));
        EXPECT_EQ(script.m_runner.GetFirstAction(), nullptr);
        // An empty script is a success: the runner gets a temporary set but no action. After a
        // failed compilation the set is null as well.
        EXPECT_NE(script.m_runner.GetArgSet(), nullptr);
        EXPECT_TRUE(script.Run());
    }
}

TEST(TranspilerTest, CompileMessagesNameTheTokenAndItsPosition)
{
    struct Case
    {
        const char* text;
        const char* message; // code and text
        int position;
        const char* name; // nullptr: not checked
    };
    // Positions are offsets into the source text. A fault is reported at the token it hangs on,
    // which need not be where something is missing: in "x = 1 # ;" it is the "#" at 6, while in "x
    // = # 1;" it is the target at 0. Constants are named by their source up to the next token,
    // hence "5 "; a list is named after its parts, as "(a,b)", and the result of a call shows as a
    // blank.
    const Case cases[] = {
        {"x = ;", "72 inadmissible assignment", 0, "x"},
        {";", "72 inadmissible assignment", 0, ";"},
        {"x = 1; ;", "72 inadmissible assignment", 7, ";"},
        {"5 = x;", "26 missing variable to assign value", 0, "5 "},
        {"x + 1;", "124 unexpected argument", 0, nullptr},
        {"(a);", "124 unexpected argument", 1, "a"},
        {"x = 1 # ;", "81 missing expr to assign", 6, "#"},
        {"x = # 1;", "81 missing expr to assign", 0, "x"},
        {"for (;;) x = 1;", "81 missing expr to assign", 5, ";"},
        {"x = (1;", "6 missing right paranthesis", 4, "("},
        {"x = 1);", "5 unexpected right paranthesis", 5, ")"},
        {"x = a + (b;", "6 missing right paranthesis", 8, "("},
        {"}", "74 unexpected right brace", 0, "}"},
        {"x = 1; }", "74 unexpected right brace", 7, "}"},
        {"{ x = 1;", "30 missing right brace", 0, "{"},
        {"{ { x = 1; }", "30 missing right brace", 0, "{"},
        {"y x = 1;", "73 unexpected element", 0, "y"},
        {"x = a = b;", "73 unexpected element", 0, "x"},
        {"x = 1", "25 missing semicolon", 4, "1"},
        {"x = 1; y = 2", "25 missing semicolon", 11, "2"},
        {"x = 1 { y = 2; }", "25 missing semicolon", 4, "1 "},
        {"= 1;", "63 missing arg to assign", 0, "="},
        {"x = a b;", "10 two arguments", 4, "a"},
        {"x = a neg b;", "14 not a binary operator or inadmissible types of arguments", 4, "a"},
        {"x = * a;", "3 inadmissible begin of expression", 4, "*"},
        {"x = a +;", "4 unexpected end of expression", 6, "+"},
        {"x = a + * b;", "8 binary operator missing right argument", 6, "+"},
        {"x = a + , b;", "4 unexpected end of expression", 6, "+"},
        {"invalidate;", "2 inadmissible expression", 0, "invalidate"},
        {"x = if;", "44 syntax error", 4, "if"},
        {"x = arr[1;", "22 missing right bracket", 7, "["},
        {"x = arr 1];", "128 unexpected right bracket", 9, "]"},
        {"x = arr[];", "128 unexpected right bracket", 8, "]"},
        {"x = arr[(a, b)];", "81 missing expr to assign", 7, "["},
        {"x = a[1];", "127 unexpected index", 5, " "},
        {"x = [1];", "127 unexpected index", 4, " "},
        {"x = (a, b);", "64 missing expr to assign", 5, "(a,b)"},
        {"x = invalidate(a);", "64 missing expr to assign", 4, " "},
        {"x = \"s\";", "126 incompatible assignment types", 4, "s"},
        {"x = (, a);", "69 unexpected comma", 5, ","},
        {"x = (a, );", "69 unexpected comma", 6, ","},
        {"x = sum(a, , b);", "69 unexpected comma", 11, ","},
        {"x = sum(a, invalidate b);", "76 expected argument", 11, " "},
        {"x = add2(a, b, c);", "66 inadm count of arg", 4, "add2"},
        {"x = pi(a, b);", "66 inadm count of arg", 4, "pi"},
        {"x = add2(a);", "103 Not unary", 4, "add2"},
        {"x = neg(\"s\");", "106 Bad arg", 4, "neg"},
        {"x = \"s\" + a;", "106 Bad arg", 8, "+"},
        {"x = (a, b) + c;", "67 binary operator bad l-st arg", 5, "(a,b)"},
        {"x = c + (a, b);", "68 binary operator bad right arg", 9, "(a,b)"},
        {"if x) y = 1;", "45 missing left paranthesis", 0, "if"},
        {"if (x y = 1;", "6 missing right paranthesis", 3, "("},
        {"if (x) y = 1", "25 missing semicolon", 5, ")"},
        {"if (x)", "44 syntax error", 0, "if"},
        {"if (a) y = 1; else y = 2", "25 missing semicolon", 14, "else"},
        {"if (invalidate(a)) y = 1;", "2 inadmissible expression", 4, " "},
        {"for (i = 0; i < 3) x = 1;", "25 missing semicolon", 10, ";"},
        {"for (i = 0) x = 1;", "25 missing semicolon", 4, "("},
        {"for (i = 0; i < 3; i = i + 1; ) x = 1;", "53 unexpected semicolon", 28, ";"},
        {"x = r.z;", "1 unknown name", 5, ".z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CTScript script;
        AddVariables(script);
        EXPECT_EQ(script.Compile(c.text), 0);
        // One fault gives one message: the parser must not go on and report consequences of the
        // first.
        EXPECT_EQ(script.m_errors.GetMsgCount(), 1);
        EXPECT_EQ(script.FirstMessage(), c.message);
        EXPECT_EQ(script.FirstPosition(), c.position);
        // The first operand in "x + 1;" is such a case: the table leaves its name open, and just
        // code, text and position count.
        if (c.name)
        {
            EXPECT_EQ(script.FirstName(), c.name);
        }
        // Nothing reaches the runner.
        EXPECT_EQ(script.m_runner.GetFirstAction(), nullptr);
        EXPECT_EQ(script.m_runner.GetArgSet(), nullptr);
    }
}

TEST(TranspilerTest, ATemporarySetThatCannotBeMadeIsReportedForNoToken)
{
    // Covers two ways to fail: no class at all, and a class that makes an object which is no
    // argument set. The cast gives both list entries the same type, without which the loop would
    // not compile.
    for (CRuntimeClass* tempClass : {static_cast<CRuntimeClass*>(nullptr), RUNTIME_CLASS(CTValue)})
    {
        CTScript script;
        script.m_tempClass = tempClass;
        EXPECT_EQ(script.Compile("x = 1;"), 0);
        EXPECT_EQ(script.FirstMessage(), "71 temporary argset error");
        // The failure belongs to no token, so the position is -1 and the name is empty.
        EXPECT_EQ(script.FirstPosition(), -1);
        EXPECT_EQ(script.FirstName(), "");
    }
}

TEST(TranspilerTest, TheDisplayLineShowsTheCodeInHexadecimal)
{
    CTScript script;
    AddVariables(script);
    ASSERT_EQ(script.Compile("x = abc;"), 0);
    CString line;
    script.m_errors.GetMsg(0, line);
    EXPECT_STREQ(line, "Error: C0001 unknown name 'abc'");
    ASSERT_EQ(script.Compile("x = 1 # ;"), 0);
    script.m_errors.GetMsg(0, line);
    // The code is padded to four hexadecimal digits: 81 is 5 * 16 + 1, shown as 0051, and 126 is 7
    // * 16 + 14, shown as 007E.
    EXPECT_STREQ(line, "Error: C0051 missing expr to assign '#'");
    ASSERT_EQ(script.Compile("x = \"s\";"), 0);
    script.m_errors.GetMsg(0, line);
    EXPECT_STREQ(line, "Error: C007E incompatible assignment types 's'");
}

TEST(TranspilerTest, ACompilerIsReusedAndNeverHandsOnAFailedScript)
{
    CTScript script;
    AddVariables(script);
    ASSERT_EQ(script.Compile("x = a + (b * 2; y = 1;"), 0);
    // Handing on after the failure gives the runner nothing.
    script.m_compiler.SetMathRun(&script.m_runner);
    EXPECT_EQ(script.m_runner.GetFirstAction(), nullptr);
    // The same compiler now gets a correct text. The result is 2 + 3 * 2 = 8 because of the
    // parentheses, and the message of the failed text must be gone.
    ASSERT_TRUE(script.CompileAndRun("x = a + (b * 2);"));
    EXPECT_EQ(script.Var("x")->m_value, 8);
    EXPECT_EQ(script.m_errors.GetMsgCount(), 0);
    // A compilation that is never handed on is deleted by the next one.
    CTranspiler compiler;
    CString text = "x = a * b;";
    // The last argument, the error list, is null here, so the compiler has to work without one
    // from the caller.
    ASSERT_TRUE(compiler.Translate(&script.m_vars, RUNTIME_CLASS(CTArgSet), &text, &script.m_opers, nullptr));
    EXPECT_NE(compiler.GetFirstAction(), nullptr);
    text = "x = a - b;";
    ASSERT_TRUE(compiler.Translate(&script.m_vars, RUNTIME_CLASS(CTArgSet), &text, &script.m_opers, nullptr));
    // The "-" shows that the chain of the second text has replaced that of the first, which was
    // "*".
    EXPECT_STREQ(static_cast<CAssignAction*>(compiler.GetFirstAction())->GetChain()->GetName(), "-");
    // Without a list of its own the compiler keeps its messages to itself.
    text = "x = ;";
    EXPECT_EQ(compiler.Translate(&script.m_vars, RUNTIME_CLASS(CTArgSet), &text, &script.m_opers, nullptr),
              0);
}

TEST(TranspilerTest, ALongScriptMixingEverything)
{
    CTScript script;
    AddVariables(script);
    // Values worth tracing: k stays 1 for i = 1 and 2, becomes 10 at i = 3 and 11 at i = 4. The
    // nested loops add 1 to x where i equals j, four times in all, and leave both counters at 4. y
    // is pi times 2.5, about 7.85, cut to 7. As c is invalid, ifsetinv runs neither branch but
    // makes their targets a and b invalid.
    const char* text = R"(
        // Sums, products and a table, with every kind of statement.
        s = 0; k = 1;
        for (i = 1, j = 10; i < 5; i = i + 1, j = j - 1)
        {
            s = s + i * 2;            /* left to right: (s + i) * 2 */
            if (i == 3) { k = k * 10; }
            else if (i == 4) k = k + 1;
            else { k = k + 0; };
            t = t + arr[i - 1][0][1];
        }
        r.x = s # 0;
        r.y = inv # r.x + 1;
        ifvalid (inv) { z = 1; } else { z = sum(arr[0][0][1], arr[3][0][1], -r.y); };
        y = neg neg pi() * f;   // float * long target
        x = 0;
        for (i = 0; i < 4; i = i + 1)
            for (j = 0; j < 4; j = j + 1)
                if (i == j) x = x + 1; else x = x + 0;
        invalidate c;
        ifsetinv (c) { a = 100; } else { b = 200; };
    )";
    // Fills the elements (i, 0, 1) with 10, 9, 8 and 7. The first loop reads them with i - 1, as
    // it counts from 1.
    for (int i = 0; i < 4; ++i)
        Array(script)->At(i, 0, 1) = 10 - i;
    ASSERT_TRUE(script.CompileAndRun(text)) << script.FirstMessage() << " at " << script.FirstPosition();
    // s: (((0 + 1) * 2 + 2) * 2 + 3) * 2 + 4) * 2 = 52.
    ExpectValues(script, {{"s", 52},
                          {"k", 11},
                          {"i", 4},
                          {"j", 4},
                          {"x", 4},
                          {"y", 7},
                          {"c", std::nullopt},
                          {"a", std::nullopt},
                          {"b", std::nullopt}});
    EXPECT_EQ(Record(script)->m_x, 52);
    // inv is passed over, so the alternative r.x + 1 = 53 is stored.
    EXPECT_EQ(Record(script)->m_y, 53);
    EXPECT_EQ(script.Var("t")->m_value, 10 + 9 + 8 + 7);
    // The invalid condition selects the else branch of ifvalid, which sums the first and the last
    // filled element and -r.y.
    EXPECT_EQ(script.Var("z")->m_value, 10 + 7 - 53);
}

TEST(TranspilerTest, LongAndDeeplyNestedScriptsCompile)
{
    struct Case
    {
        std::string text;
        double x;
    };
    std::vector<Case> cases;
    std::string text;
    // Many statements in a row: the chain gets long but not deep.
    for (int i = 0; i < 5000; ++i)
        text += "x = x + 1;\n";
    cases.push_back({text, 5000});
    text = "x = 0";
    // A single expression with 5000 operators, which tests the length of one calculation chain.
    for (int i = 0; i < 5000; ++i)
        text += " + 1";
    cases.push_back({text + ";", 5000});
    // Here the depth is what counts: 3000 open parentheses, and braces in the next case, must be
    // resolved without running out of stack.
    cases.push_back({"x = " + std::string(3000, '(') + "a" + std::string(3000, ')') + ";", 2});
    cases.push_back({std::string(3000, '{') + "x = 7;" + std::string(3000, '}'), 7});
    text.clear();
    // Each "else" holds the following "if", so the last statement lies 2000 levels deep. Since a
    // is 2, the branch for i = 2 is taken and x becomes 20.
    for (int i = 0; i < 2000; ++i)
        text += "if (a == " + std::to_string(i) + ") x = " + std::to_string(i * 10) + "; else ";
    cases.push_back({text + "x = -1;", 20});
    for (const Case& c : cases)
    {
        // Shortens the text to 40 characters, as the whole script would flood the failure output.
        SCOPED_TRACE(c.text.substr(0, 40));
        CTScript script;
        AddVariables(script);
        ASSERT_TRUE(script.CompileAndRun(c.text.c_str())) << script.FirstMessage();
        EXPECT_EQ(script.Var("x")->m_value, c.x);
    }
}

TEST(TranspilerTest, ScrambledScriptsEndInOneMessageOrARunnableChain)
{
    // Token soup from the whole vocabulary: every compilation either succeeds and runs or
    // fails with its messages, and nothing is left half-built (the address checker watches).
    const char* vocabulary[] = {"x",          "a",  "b",  "f",    "r.x", "arr",     "1",  "2.5", "\"s\"",
                                "+",          "-",  "*",  "<",    "==",  "neg",     "pi", "sum", "add2",
                                "invalidate", "(",  ")",  "[",    "]",   "{",       "}",  ";",   ",",
                                "=",          "#",  "if", "else", "for", "ifvalid", ";",  "x =", "=",
                                ") ;",        "( ", "/*", "*/",   "//",  "\n"};
    // A fixed seed makes the same 3000 texts on every run, so a failure can be repeated.
    std::mt19937 random(11);
    int compiled = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string text;
        // Between 1 and 24 words, joined by blanks so that neighbours don't merge. The words ";"
        // and "=" are listed twice, and "x =" and ") ;" come ready-made, which raises the share of
        // texts that compile.
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += std::string(vocabulary[random() % std::size(vocabulary)]) + " ";
        SCOPED_TRACE(text);
        CTScript script;
        AddVariables(script);
        if (script.Compile(text.c_str()))
        {
            ++compiled;
            EXPECT_EQ(script.m_errors.GetMsgCount(), 0);
            // A loop the soup made endless ends with the step budget.
            CExecutionBudget::Start(10000, 0);
            // The result is ignored, because a run may rightly end early when its steps are used
            // up.
            script.Run();
            // Takes the limit away again before the next script is compiled and run.
            CExecutionBudget::Stop();
        }
        else
        {
            // At least one message and not exactly one, as name binding reports each unknown name
            // of a text.
            EXPECT_GE(script.m_errors.GetMsgCount(), 1);
            EXPECT_EQ(script.m_runner.GetFirstAction(), nullptr);
        }
    }
    // Makes sure the successful branch was really exercised; if nearly every text failed to
    // compile, the loop would prove little.
    EXPECT_GT(compiled, 100);
}

TEST(TranspilerTest, EachCompilationSeesTheOperatorSetAsItIsThen)
{
    CTScript script;
    AddVariables(script);
    ASSERT_EQ(script.Compile("x = twice a;"), 0);
    EXPECT_EQ(script.FirstMessage(), "1 unknown name");
    // The operator is added after the same compiler has already met the name as unknown. An answer
    // remembered from the first compilation would make the next one fail.
    script.m_opers.Add(new CTOper("twice", CTOper::unary,
                                  [](const std::vector<CArgBase*>& a) { return 2 * ValueOf(a[0]); }));
    ASSERT_TRUE(script.CompileAndRun("x = twice a + twice b;")) << script.FirstMessage();
    // Both prefix operators are applied before the sum, which gives 4 + 6 = 10.
    EXPECT_EQ(script.Var("x")->m_value, 2 * 2 + 2 * 3);
}

TEST(TranspilerTest, NamesBindToWhatTheSetsHoldAtEachCompilation)
{
    // Many names, some the start of others (n1, n10, n100), each bound to its own variable;
    // then a name that named an operator in one compilation names a variable added after it.
    CTScript script;
    AddVariables(script);
    std::string text;
    script.Long("n0", 5);
    // Each variable is its predecessor plus 1, starting from n0 = 5, so n-i ends as 5 + i. One
    // name bound to the wrong variable breaks the row from there on, and the last value, 1204,
    // would differ.
    for (int i = 1; i < 1200; ++i)
    {
        const std::string name = "n" + std::to_string(i);
        script.Long(name.c_str(), 0);
        text += name + " = n" + std::to_string(i - 1) + " + 1;\n";
    }
    ASSERT_TRUE(script.CompileAndRun(text.c_str())) << script.FirstMessage();
    EXPECT_EQ(script.Var("n1")->m_value, 6);
    EXPECT_EQ(script.Var("n10")->m_value, 15);
    EXPECT_EQ(script.Var("n100")->m_value, 105);
    EXPECT_EQ(script.Var("n1199")->m_value, 1204);

    ASSERT_TRUE(script.CompileAndRun("x = pi() + a;")) << script.FirstMessage();
    // About 3.14 + 2, of which the long x keeps 5.
    EXPECT_EQ(script.Var("x")->m_value, 5);
    // From here on the name stands for a variable, which is found before the operator. The call
    // form "pi()" therefore no longer compiles, while "pi + a" gives 40 + 2.
    script.Long("pi", 40);
    EXPECT_EQ(script.Compile("x = pi() + a;"), 0);
    ASSERT_TRUE(script.CompileAndRun("x = pi + a;")) << script.FirstMessage();
    EXPECT_EQ(script.Var("x")->m_value, 42);
}

TEST(TranspilerTest, LongNamesSharingTheirStartBindToTheirOwnVariables)
{
    // Names of eight characters and more that agree in their first eight (and in their
    // length, or one the start of the other) each bind to their own variable, every time met.
    CTScript script;
    AddVariables(script);
    const char* names[] = {"temperat",       "temperatu",       "temperature",     "temperature_in",
                           "temperature_on", "temperature_in2", "temperature_in3", "temperaturf"};
    std::string text;
    long long value = 1;
    for (const char* name : names)
        script.Long(name, 0);
    // Each name is given its own value, then read back through another name's statement.
    for (const char* name : names)
        text += std::string(name) + " = " + std::to_string(value++) + ";\n";
    // The names get the values 1 to 8 in the order of the list, so this sum is 7 + 4 + 1 = 12 and
    // the next one 8 + 2 + 5 = 15. Mistaking one name for a similar one would change the result.
    text += "x = temperature_in3 + temperature_in + temperat;\n";
    text += "y = temperaturf + temperatu + temperature_on;\n";
    ASSERT_TRUE(script.CompileAndRun(text.c_str())) << script.FirstMessage();
    // Starts the count again, so that the loop expects the same numbers the script assigned.
    value = 1;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(script.Var(name)->m_value, value++);
    }
    EXPECT_EQ(script.Var("x")->m_value, 7 + 4 + 1);
    EXPECT_EQ(script.Var("y")->m_value, 8 + 2 + 5);
    // A name that only shares the start of known ones is unknown.
    EXPECT_EQ(script.Compile("x = temperature_i;"), 0);
    EXPECT_EQ(script.FirstMessage(), "1 unknown name");
}
