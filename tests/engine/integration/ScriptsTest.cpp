// The script engine as the program puts it together: the packages loaded from the program
// folder, the compiler and message list made from the classes they registered, the numeric
// operator set they filed, real script text compiled and run, run messages, and compiled
// scripts stored in an archive and read back.
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/evalcore/OperSetBase.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transp.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "tests/engine/integration/ScriptSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Gives a script the operands and targets that the test tables name. Names are resolved against
// these variables during Compile, so this has to run first; a name not added here ends in the
// "unknown name" message. Operands are chosen to be told apart in results: a = 2, b = 3, c = 4, f
// = 2.5, plus one invalid long and one invalid float.
void AddVariables(Script& script)
{
    script.Long("a", 2);
    script.Long("b", 3);
    script.Long("c", 4);
    script.Float("f", 2.5);
    script.Long("inv", 9, FALSE);
    script.Float("finv", 1.5, FALSE);
    // Targets start valid at zero, and some cases depend on it: the nested loops add to s without
    // setting it, and z must still read 0 when an invalid condition runs neither branch.
    for (const char* name : {"x", "y", "z", "i", "j", "n", "s"})
        script.Long(name, 0);
    for (const char* name : {"u", "w"})
        script.Float(name, 0.0);
}

using Expected = std::map<std::string, std::optional<double>>;

// Checks just the variables listed, so a case has to name each one it cares about. An ASSERT in a
// helper returns from the helper alone; the calling test then goes on.
void ExpectValues(Script& script, const Expected& expected)
{
    for (const auto& [name, value] : expected)
    {
        SCOPED_TRACE(name);
        CScriptVar* var = script.Var(name.c_str());
        ASSERT_NE(var, nullptr);
        // An empty optional asks for an invalid variable. The number such a variable still carries
        // is not compared.
        if (!value)
        {
            EXPECT_FALSE(var->IsValid());
            continue;
        }
        EXPECT_TRUE(var->IsValid());
        // Longs must match exactly. Floats get a tolerance that is relative above 1 and absolute
        // below: 0.015 for an expected 1500, but 1e-5 for an expected 0.5.
        if (var->m_isLong)
            EXPECT_EQ(var->m_long, *value);
        else
            EXPECT_NEAR(var->m_float, *value, 1e-5 * std::max(1.0, std::fabs(*value)));
    }
}

// Reads the bytes into a runner, the counterpart of StoreScript. The archive's direction decides
// whether the same Serialize stores or loads.
void Load(CMathRunBase& runner, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the file position at the end, so without going back the archive would find
    // nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    runner.Serialize(ar);
}

// Searches for the characters of the text without a terminator, so a match may also be part of a
// longer name.
bool Holds(const std::vector<BYTE>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
} // namespace

TEST(ScriptsTest, ThePackagesOfTheProgramFolderAreLoaded)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    CMathDLLs& loader = packages.Loader();
    // The engine, the numeric package and the compiler, in the order the folder lists them.
    std::vector<std::string> listed;
    for (int i = 0; i < loader.GetDLLCount(); ++i)
        listed.push_back(loader.GetDLL(i)->GetShortName().GetString());
    EXPECT_EQ(listed, (std::vector<std::string>{"EVALCORE.DLL", "NUMSET.DLL", "TRANSP.DLL"}));
    EXPECT_EQ(GetNumsetDLL().GetPathName(), JoinPath(GetExecutableFolder(), "libnumset.so"));
    EXPECT_EQ(GetNumsetDLL().GetKind(), 2);
    EXPECT_EQ(GetNumsetDLL().GetVersion(), 0x03000003u);
    // NUMSET files its operator set, TRANSP nothing; both register classes.
    ASSERT_EQ(loader.m_aOperSets.GetSize(), 1);
    // Compares addresses, not contents: the set the loader filed must be the very object this test
    // program reaches through its own link to the package.
    EXPECT_EQ(loader.m_aOperSets.GetAt(0), &GetNumsetOperSet());
    EXPECT_STREQ(packages.OperSet()->GetName(), "OperSetLF");
    EXPECT_EQ(loader.m_aCompilers.GetSize() + loader.m_aArgSets.GetSize(), 0);
    EXPECT_EQ(COperSetBase::GetRegistered("COperSetLF"), RUNTIME_CLASS(COperSetLF));
    EXPECT_NE(CCompilerBase::GetRegistered("CTranspiler"), nullptr);
    EXPECT_NE(CErrorBase::GetRegistered("CMathErr"), nullptr);

    // NUMSET's entry points, asked as the loader asks them.
    HMODULE numset = LoadLibrary("NUMSET.DLL");
    ASSERT_NE(numset, nullptr);
    // Exports are looked up by their full stdcall names: a leading underscore, and @0 for no bytes
    // of arguments.
    EXPECT_EQ(reinterpret_cast<GetMathDLLProc>(GetProcAddress(numset, "_GetMathDLL@0"))(), &GetNumsetDLL());
    EXPECT_EQ(reinterpret_cast<GetMathDLLVersionProc>(GetProcAddress(numset, "_GetMathDLLVersion@0"))(),
              0x03000003u);
    EXPECT_EQ(reinterpret_cast<IsMathDLLProc>(GetProcAddress(numset, "_IsKorvoDLL@0"))(), 1);
    EXPECT_EQ(reinterpret_cast<IsMathDLLProc>(GetProcAddress(numset, "_IsRunDLL@0"))(), 0);
    auto classes =
        reinterpret_cast<GetRuntimeClassArrayProc>(GetProcAddress(numset, "_GetRuntimeClassArray@0"));
    // The array is empty even though COperSetLF was found registered above, so a registered class
    // need not show up here.
    EXPECT_EQ(classes()->GetSize(), 0);
    // A second request answers the same array, still with the one operator set.
    auto objects = reinterpret_cast<GetMathObjectArrayProc>(GetProcAddress(numset, "_GetMathObjectArray@0"));
    EXPECT_EQ(objects(), objects());
    EXPECT_EQ(objects()->GetSize(), 1);
    // A name the package does not export is answered with null.
    EXPECT_EQ(GetProcAddress(numset, "_GetMathRuns@0"), nullptr);
    FreeLibrary(numset);

    // Everything that looks into the loaded packages has to come before this call. The destructor
    // of Packages calls ExitMathInstance again at the end of the test, so a second call must be
    // bearable.
    EXPECT_EQ(loader.ExitMathInstance(), 0);
    EXPECT_EQ(loader.GetDLLCount(), 0);
}

TEST(ScriptsTest, ScriptTextComputesItsValues)
{
    struct Case
    {
        const char* text;
        Expected expected;
    };
    // Stands for a target that must end invalid. An invalid operand makes the result invalid
    // unless # offers a valid alternative: inv + 1 # finv # c passes over two invalid values and
    // gives 4. An invalid condition runs neither branch of a plain if, ifvalid takes its else, and
    // ifsetinv invalidates the targets of both branches.
    const std::optional<double> invalid;
    // Binary operators have no precedence and apply from left to right: 1 + 2 * 3 is (1 + 2) * 3 =
    // 9, and 2 * 3 + 4 * 5 is ((2 * 3) + 4) * 5 = 50. Parentheses are the way to group otherwise.
    // Division follows its operands: 7 / 2 gives 3, 7 / 2.0 gives 3.5.
    const Case cases[] = {
        {"x = 1 + 2 * 3;", {{"x", 9}}},
        {"x = 1 + (2 * 3);", {{"x", 7}}},
        {"x = 10 - 4 - 3; y = 2 * 3 + 4 * 5;", {{"x", 3}, {"y", 50}}},
        {"x = 7 / 2; u = 7 / 2.0; w = f * 2;", {{"x", 3}, {"u", 3.5}, {"w", 5.0}}},
        {"x = 17 % 5; y = - - a; z = a * -b;", {{"x", 2}, {"y", 2}, {"z", -6}}},
        {"u = sin 30.0; w = sqrt 16.0;", {{"u", 0.5}, {"w", 4.0}}},
        {"u = pi(); x = DWORD_MAX(); y = LONG_MIN();", {{"u", 3.14159265}, {"x", -1}, {"y", -2147483648.0}}},
        {"x = a min b; y = a max b; z = c max a min b;", {{"x", 2}, {"y", 3}, {"z", 3}}},
        {"x = 1 shiftl 4; y = shiftl 1; z = 12 & 10 | 1;", {{"x", 16}, {"y", 2}, {"z", 9}}},
        {"x = a < b && b < c; y = !a; z = ~0;", {{"x", 1}, {"y", 0}, {"z", -1}}},
        {"x = long(3.7); u = float(7) / 2; w = a + f;", {{"x", 3}, {"u", 3.5}, {"w", 4.5}}},
        {"x = inv # b; y = inv; z = inv + 1 # finv # c;", {{"x", 3}, {"y", invalid}, {"z", 4}}},
        {"invalidate(a); x = isvalid(a); y = isvalid b; clear(b); clearn(c, f);",
         {{"a", invalid}, {"x", 0}, {"y", 1}, {"b", 0}, {"c", 0}, {"f", 0.0}}},
        {"if (a > 1) y = 1; else y = 2; if (inv) z = 1; else z = 2;", {{"y", 1}, {"z", 0}}},
        {"ifvalid (inv) y = 1; else y = 2; ifsetinv (inv) { x = 1; } else { z = 2; }",
         {{"y", 2}, {"x", invalid}, {"z", invalid}}},
        {"for (i = 0, s = 0; i < 10; i = i + 1) s = s + i;", {{"s", 45}, {"i", 10}}},
        {"for (i = 0; i < 3; i = i + 1) for (j = 0; j < 3; j = j + 1) if (i == j) s = s + 1;", {{"s", 3}}},
        {"if (a == 1) x = 1; else if (a == 2) x = 2; else x = 3;", {{"x", 2}}},
        {"x = 5; { x = x * 2; { x = x + 1; } };", {{"x", 11}}},
        {"x = 1 / 0; y = 2; u = 1.0 / 0.0;", {{"x", invalid}, {"y", 2}, {"u", invalid}}},
        {"/* all comments */ // and a line\n x = 3; // done", {{"x", 3}}},
        // A number that starts with its point ends with its digits, as any number does.
        {"u = .5+1; w = .5;", {{"u", 1.5}, {"w", 0.5}}},
        {"u = 1.5e3; w = 5.;", {{"u", 1500.0}, {"w", 5.0}}},
    };
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The packages are shared, but each case has fresh variables, so a write such as
        // invalidate(a) cannot reach the next case.
        Script script(packages);
        AddVariables(script);
        ASSERT_TRUE(script.Compile(c.text)) << script.Line();
        // A run answers 1 even where a division by zero left a target invalid.
        EXPECT_EQ(script.Run(), 1);
        ExpectValues(script, c.expected);
    }
}

TEST(ScriptsTest, ADivisionByZeroIsARunMessage)
{
    Packages packages;
    Script script(packages);
    AddVariables(script);
    // With b = 3 the divisor becomes zero only when the script runs, so compiling succeeds. The
    // assignment to y shows that the run goes on after the message.
    ASSERT_TRUE(script.Compile("x = a / (b - 3); y = 1;"));
    EXPECT_EQ(script.Run(), 1);
    ASSERT_EQ(script.m_errors->GetMsgCount(), 1);
    EXPECT_EQ(script.Message(), "1 Inadmissible value");
    // rfind with position 0 matches at the start only, which makes this a prefix test; what
    // follows the opening quote is left open.
    EXPECT_EQ(script.Line().rfind("Error: R0001 Inadmissible value '", 0), 0u) << script.Line();
    ExpectValues(script, {{"x", std::nullopt}, {"y", 1}});
}

TEST(ScriptsTest, CompileMessagesComeWithTheirPositions)
{
    struct Case
    {
        const char* text;
        const char* message;
        // Offset into the text, counted from 0. It marks the element the compiler blames, which
        // may lie before the gap: a missing brace is reported at the opening one (7), a missing
        // semicolon at the closing parenthesis before the loop's body (28).
        int position;
    };
    // Texts must equal the compiler's own, spelling included. Several cases are near misses of
    // valid script: sin 30.0 compiles but sin 30 does not, min stands between its operands, and pi
    // needs its parentheses.
    const Case cases[] = {
        {"x = sin 30;", "106 Bad arg", 4},
        {"x = 5 % 2.0;", "106 Bad arg", 6},
        {"x = min(a, b);", "3 inadmissible begin of expression", 4},
        {"x = pi;", "2 inadmissible expression", 4},
        {"x = \"text\";", "2 inadmissible expression", 4},
        {"x = abc;", "1 unknown name", 4},
        {"x = 1e39;", "70 constant out of range", 4},
        {"x = 2147483648;", "70 constant out of range", 4},
        {"DWORD_MAX() = 1;", "26 missing variable to assign value", 10},
        {"x = a b;", "10 two arguments", 4},
        {"x = (a + b;", "6 missing right paranthesis", 4},
        {"if (a) { x = 1; ", "30 missing right brace", 7},
        {"for (i = 0; i < 3; i = i + 1) x = x + 1", "25 missing semicolon", 28},
        {"x = a # ;", "81 missing expr to assign", 6},
        {"y x = 1;", "73 unexpected element", 0},
        {"x = invalidate(a);", "64 missing expr to assign", 4},
    };
    Packages packages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Script script(packages);
        AddVariables(script);
        EXPECT_EQ(script.Compile(c.text), 0);
        // Compiling one of these texts leaves a single message, however much text follows the
        // error.
        EXPECT_EQ(script.m_errors->GetMsgCount(), 1);
        EXPECT_EQ(script.Message(), c.message);
        EXPECT_EQ(script.m_errors->GetMsgPos(0), c.position);
    }
}

TEST(ScriptsTest, ALongScriptOfAPlant)
{
    Packages packages;
    Script script(packages);
    for (int i = 0; i < 8; ++i)
    {
        // Only raw5 is invalid. The temporary name lives until the end of the statement, long
        // enough for the variable to copy it into its CString.
        script.Float(("raw" + std::to_string(i)).c_str(), 4.0 + i * 2.5, i != 5);
        script.Float(("pv" + std::to_string(i)).c_str(), 0.0);
        script.Long(("alarm" + std::to_string(i)).c_str(), 0);
    }
    script.Long("count", 0);
    script.Long("mode", 2);
    script.Float("total", 0.0);
    script.Float("avg", 0.0);
    script.Long("bits", 0);
    script.Long("k", 0);
    // The parentheses around the shifts matter, as operators apply from left to right. At k = 7
    // bits is 32, and bits | 1 shiftl 7 would give 33 * 128 = 4224 instead of 32 | 128 = 160.
    const char* text = R"(
        // Scaling 4..20 mA to 0..100 %, limits, alarms and a summary.
        pv0 = (((raw0 - 4.0) * 6.25) max 0.0) min 100.0;
        pv1 = (((raw1 - 4.0) * 6.25) max 0.0) min 100.0;
        pv2 = (((raw2 - 4.0) * 6.25) max 0.0) min 100.0;
        pv3 = (((raw3 - 4.0) * 6.25) max 0.0) min 100.0;
        pv4 = (((raw4 - 4.0) * 6.25) max 0.0) min 100.0;
        pv5 = (((raw5 - 4.0) * 6.25) max 0.0) min 100.0 # 0.0;   /* a failed input reads 0 */
        pv6 = (((raw6 - 4.0) * 6.25) max 0.0) min 100.0;
        pv7 = (((raw7 - 4.0) * 6.25) max 0.0) min 100.0;
        alarm0 = pv0 > 80.0;  alarm1 = pv1 > 80.0;  alarm2 = pv2 > 80.0;  alarm3 = pv3 > 80.0;
        alarm4 = pv4 > 80.0;  alarm5 = isvalid(raw5) == 0;  alarm6 = pv6 > 80.0;  alarm7 = pv7 > 80.0;
        total = pv0 + pv1 + pv2 + pv3 + pv4 + pv5 + pv6 + pv7;
        avg = total / 8;
        count = alarm0 + alarm1 + alarm2 + alarm3 + alarm4 + alarm5 + alarm6 + alarm7;
        bits = 0;
        for (k = 0; k < 8; k = k + 1)
        {
            if (k == 0) { if (alarm0) bits = bits | 1; }
            else if (k == 5) { ifvalid (raw5) { bits = bits + 0; } else { bits = bits | (1 shiftl 5); } }
            else if (k == 7) { if (alarm7) bits = bits | (1 shiftl 7); }
        };
        if (mode == 1) { avg = 0.0; } else if (mode == 2) { avg = long(avg); } else { avg = -1.0; }
    )";
    ASSERT_TRUE(script.Compile(text)) << script.Line() << " at " << script.m_errors->GetMsgPos(0);
    ASSERT_EQ(script.Run(), 1) << script.Line();
    // raw i = 4 + 2.5 i: pv = 15.625 i, capped at 100 from i = 7 on; raw5 is invalid.
    const double pv[] = {0.0, 15.625, 31.25, 46.875, 62.5, 0.0, 93.75, 100.0};
    double total = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(script.Var(("pv" + std::to_string(i)).c_str())->m_float, pv[i]);
        total += pv[i];
    }
    // The inputs add up to 350, so avg is 43.75, which mode 2 cuts to 43 through long(). Three
    // alarms count: 5 for its invalid input, 6 at 93.75 and 7 at 100.
    ExpectValues(script, {{"alarm5", 1},
                          {"alarm6", 1},
                          {"alarm7", 1},
                          {"alarm4", 0},
                          {"count", 3},
                          {"total", total},
                          {"avg", std::floor(total / 8)},
                          {"bits", 32 + 128}});
}

TEST(ScriptsTest, ACompiledScriptRoundTripsThroughAnArchive)
{
    Packages packages;
    Script script(packages);
    script.Float("x", 13.5);
    for (const char* name : {"y", "z", "w"})
        script.Float(name, 0.0);
    script.Long("n", 0);
    script.Long("i", 0);
    // The assignments of i, x and w to themselves change no value. They make each variable the
    // target of a top-level assignment, which is how the loaded copies are found below; i and w
    // are otherwise written only inside the for and the if.
    const char* text = "n = 0; for (i = 0; i < 5; i = i + 1) n = n + i;"
                       "y = (((x - 4.0) * 6.25) max 0.0) min 100.0; z = y # 0.0;"
                       "if (n > 5) w = sqrt 16.0 + pi(); else w = 0.0;"
                       "i = i; x = x; w = w; invalidate(z); z = isvalid z;";
    ASSERT_TRUE(script.Compile(text)) << script.Line();
    // Stored before the run, because variables are stored with their values: the loaded script
    // must start from the same state as this one.
    const std::vector<BYTE> bytes = StoreScript(script.m_runner);
    // The numeric package's classes and its function identifiers are in the stored form.
    for (const char* part : {"CScriptVar", "CArgSetLF", "CFloatConst", "CLongConst", "NUMSET.DLL\\"})
        EXPECT_TRUE(Holds(bytes, part)) << part;

    ASSERT_EQ(script.Run(), 1);
    CScriptRunner loaded(script.m_errors.get());
    Load(loaded, bytes);
    // Has to come before the loaded script runs, since a run changes the values that would be
    // stored.
    EXPECT_EQ(StoreScript(loaded), bytes);
    ASSERT_EQ(loaded.Run(), 1);

    // The loaded script has its own variables: the targets of its top-level assignments.
    std::set<CScriptVar*> variables;
    std::map<std::string, CScriptVar*> byName;
    for (CActionBase* action = loaded.GetFirstAction(); action; action = action->GetNext())
    {
        // Loops, conditions and calls in the chain are passed over; assignments nested inside them
        // are not visited.
        if (auto* assign = dynamic_cast<CAssignAction*>(action))
        {
            auto* var = dynamic_cast<CScriptVar*>(assign->GetTarget());
            ASSERT_NE(var, nullptr);
            variables.insert(var);
            byName[var->GetName()] = var;
        }
    }
    ASSERT_EQ(byName.size(), 6u);
    for (const auto& [name, var] : byName)
    {
        SCOPED_TRACE(name);
        CScriptVar* original = script.Var(name.c_str());
        // Loading must create variables of its own; otherwise the comparisons below would compare
        // a variable with itself.
        EXPECT_NE(var, original);
        EXPECT_EQ(var->IsValid(), original->IsValid());
        EXPECT_EQ(var->Value(), original->Value());
    }
    // 0 + 1 + 2 + 3 + 4 = 10, which is above 5 and so selects the square root branch for w. y is
    // (13.5 - 4) * 6.25 = 59.375, and z is 0 because isvalid is asked just after invalidate.
    EXPECT_EQ(byName["n"]->m_long, 10);
    EXPECT_FLOAT_EQ(byName["y"]->m_float, 59.375f);
    EXPECT_FLOAT_EQ(byName["w"]->m_float, 4.0f + 3.14159265f);
    EXPECT_EQ(byName["z"]->m_float, 0.0f);
    // The actions refer to the variables, so they go first. No argument set of the test holds the
    // loaded variables, so they are deleted here by hand.
    loaded.Clear();
    for (CScriptVar* var : variables)
        delete var;
}
