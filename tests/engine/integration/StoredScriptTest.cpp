// A stored script of every kind of statement, kept as the bytes the engine wrote when the
// fixture was made: read back it stores the same bytes, runs to the same values and run
// messages (its variables are stored with it, so the stored form after the run holds every
// value), and the same text compiled today stores those bytes too.
#include "engine/evalcore/MathRunBase.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/engine/integration/ScriptSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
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
    if (1 / zero) last = 1;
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
         {"x",  "y",  "z",  "i",  "n",  "m",  "k", "q",  "r",  "s1", "s2", "c",  "sum", "dz",   "dd",   "t",
          "e1", "e2", "e3", "e4", "e5", "e6", "h", "v2", "a2", "b2", "c1", "d1", "d3",  "last", "after"})
        script.Long(name, 11);
    for (const char* name : {"u", "w", "p", "v1", "c2", "d2", "d4"})
        script.Float(name, 0.5);
}

void Load(CMathRunBase& runner, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    runner.Serialize(ar);
}

std::vector<BYTE> ReadFixture(const char* name)
{
    std::ifstream in(std::string(KORVO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(CErrorBase& errors)
{
    std::vector<std::string> lines;
    for (int i = 0; i < errors.GetMsgCount(); ++i)
    {
        CString line;
        errors.GetMsg(i, line);
        lines.push_back(line.GetString());
    }
    return lines;
}

// What the script reported when the fixture was made (it answered 0: the condition of its
// last conditional fails, so the statement after it never runs).
const std::vector<std::string> kMessages = {
    "Error: R0001 Inadmissible value 'zero'=0 for function 'fcnDivideLLL'",
    "Error: R0001 Inadmissible value 'dz'=0 for function 'fcnDivideLLL'",
    "Error: R0001 Inadmissible value 'zero'=0 for function 'fcnDivideLLL'",
};

// The variables a loaded script brought with it: nothing else owns them.
std::vector<CMathObject*> Variables(const std::vector<CMathObject*>& objects)
{
    std::vector<CMathObject*> variables;
    for (CMathObject* object : objects)
    {
        if (object->IsKindOf(RUNTIME_CLASS(CScriptVar)))
            variables.push_back(object);
    }
    return variables;
}
} // namespace

TEST(StoredScript, AScriptStoredEarlierReadsAndRunsAsItDid)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    const std::vector<BYTE> before = ReadFixture("StoredScript.before");
    const std::vector<BYTE> after = ReadFixture("StoredScript.after");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    Script script(packages);
    CScriptRunner runner(script.m_errors.get());
    std::vector<CMathObject*> variables;
    {
        CMathObjectTracker tracker;
        Load(runner, before);
        variables = Variables(tracker.GetObjects());
    }
    EXPECT_EQ(StoreScript(runner), before);
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_EQ(Lines(*script.m_errors), kMessages);
    EXPECT_EQ(StoreScript(runner), after);
    runner.Clear();
    for (CMathObject* variable : variables)
        delete variable;
}

TEST(StoredScript, TheSameTextCompiledTodayStoresAndRunsTheSame)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    Script script(packages);
    AddVariables(script);
    ASSERT_TRUE(script.Compile(kScript)) << script.Line();
    EXPECT_EQ(StoreScript(script.m_runner), ReadFixture("StoredScript.before"));
    EXPECT_EQ(script.Run(), 0);
    EXPECT_EQ(Lines(*script.m_errors), kMessages);
    EXPECT_EQ(StoreScript(script.m_runner), ReadFixture("StoredScript.after"));
}
