// A corpus of scripts compiled one after another by one compiler (every statement kind,
// every operator and function of the numeric package over long and float operands,
// constants of every shape, comments, nesting, and errors of every kind the parser records)
// whose results must stay what they were when the fixture was written: the stored bytes of
// each compiled script (its chain of actions with their arguments, temporaries and
// constants) and, for each failed one, its messages with their positions.
//
// The fixture CompileCorpus.golden is written by this test itself: run it with
// KORVO_WRITE_COMPILE_CORPUS=1 to write the results of the compiler at hand over the file.
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/engine/integration/ScriptSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kLongs[] = {"a", "b", "c", "i", "j", "k", "n", "x", "y", "z", "s", "q", "zero", "inv"};
const char* const kFloats[] = {"f", "g", "u", "w", "p", "finv"};

void AddVariables(Script& script)
{
    for (const char* name : kLongs)
        script.Long(name, 3, std::string(name) != "inv");
    for (const char* name : kFloats)
        script.Float(name, 1.5, std::string(name) != "finv");
}

// A block of assignments over many variables, as a long script is written.
std::string LongBlock(int statements)
{
    std::mt19937 random(11);
    auto pick = [&](auto& names) {
        return std::string(names[random() % (sizeof(names) / sizeof(names[0]))]);
    };
    std::string text;
    for (int k = 0; k < statements; ++k)
    {
        const std::string t = k % 2 ? pick(kLongs) : pick(kFloats);
        const std::string a = pick(kFloats);
        const std::string b = pick(kLongs);
        switch (k % 4)
        {
        case 0:
            text += t + " = ((" + a + " * 1.5) + (" + b + " - 2.0));\n";
            break;
        case 1:
            text += t + " = ((" + a + " max 0.0) min 100.0);\n";
            break;
        case 2:
            text += t + " = ((" + a + " + " + b + ") / (" + a + " + 1.0));\n";
            break;
        default:
            text += "if (" + a + " > " + b + ") " + t + " = " + b + "; else " + t + " = -" + a + ";\n";
            break;
        }
    }
    return text;
}

std::vector<std::string> Corpus()
{
    std::vector<std::string> corpus = {
        // Statement kinds.
        "x = a;",
        "x = a + b * c; u = f / g - 1.5;",
        "{ x = a + 1; y = x + 1; } z = y + 1;",
        "{ } x = 1; {};",
        "{ { { x = 1; } } y = x + 1; };",
        "if (a) y = 1; else y = 2;",
        "if (a > b) { y = 1; z = 2; } else { y = 2; };",
        "if (a < 1) { y = 1; } z = 3;",
        "ifvalid (inv) x = 1; else x = 2;",
        "ifsetinv (inv) { x = 1; } else { y = 2; }",
        "if (a) if (b) x = 1; else x = 2;",
        "if (a - 2) x = 1; else if (b) x = 2; else x = 3; y = 4;",
        "if (a) x = 1; else if (b) x = 2; else if (c) x = 3; else { x = 4; y = 5; }",
        "for (i = 0; i < 3; i = i + 1) for (j = 0; j < 2; j = j + 1) s = s + 1;",
        "for (i = 0, j = 0; i < 10; i = i + 1) s = s + i;",
        "for (i = 0; i < 3; i = i + 1, j = j + 2) { s = s + 1; if (s > 2) q = s; }",
        "i = 5; for (; i < 7;) i = i + 1;",
        "for (i = 0; i < 4; i = i + 1) if (i == 2) x = i; else for (j = 0; j < i; j = j + 1) y = y + j;",
        "x = inv # b # c; u = finv + 1 # f * 2 # 0.5;",
        "x = inv + 1 # inv;",
        "x = (((a)));",
        "x = ((a + (b * (c - (i / (j + 1))))) % 7);",
        // Constants of every shape, and text constants.
        "x = 0; y = 2147483647; z = -2147483647; u = 1.5; w = .5; p = 5.; g = 1.5e3; f = 2E+0;",
        "u = 3.4e38 + 1e-30 + 0.000001 + 123456789.125; w = 1e-46;",
        "x = a + \"s\" ;",
        "x = 1; // x = 2;\n/* x = 3; /* x = 4; */ x = 5; */ y = x;",
        "\t\n  x\t=\na\n+\n1\n;\n\n",
        "u = .5+1; w = 1.e0 * 2;",
        // Calls.
        "x = pi(); u = eul(); w = rnd(f); y = gettime(); z = gettickcount();",
        "x = max(a, b); u = min(f, g); w = pow(f, 2.0); p = logbase(f, g);",
        "x = hour(3600 * 5 + 7) + minute(a) + second(a) + year(a) + month(a) + mday(a) + wday(a) + "
        "yday(a) + wdaycz(a);",
        "invalidate(a); clear(b); setn(f, c, g); clearn(i, j); invalidaten(k, u);",
        "invalidate a; x = isvalid(inv); y = isvalid(a) && !isvalid(inv);",
        "x = long(f) + long(a); u = float(a) + float(f);",
        "x = rotl(a, 2) | rotr(b, 1) & shiftl(c, 3) ^ shiftr(a, 1);",
        "x = BYTE_MAX + CHAR_MAX + CHAR_MIN + WORD_MAX + INT16_MAX + INT16_MIN; y = LONG_MAX; z = LONG_MIN;"
        " u = FLT_MAX; w = FLT_MIN; n = DWORD_MAX;",
        "x = !a; y = ~a; z = -a; u = -f; w = - - f; n = -(a * b);",
        "x = a >= 7 && f != 2.5 || b <= c; y = a << 2 >> 1;",
        "u = sqrt(f) + sqrt(a);",
        // The benchmark's kind of script, long.
        LongBlock(300),
        // Errors of every kind the parser records, and names all reported.
        "",
        "  \n\t",
        "// nothing\n/* at all */",
        "x = abc;",
        "x = foo + bar; y = baz(a); z = 1e39; w = 2147483648;",
        "x = 1.5e39;",
        "x = ;",
        ";",
        "x = 1; ;",
        "5 = x;",
        "x + 1;",
        "(a);",
        "x = 1 # ;",
        "x = # 1;",
        "for (;;) x = 1;",
        "x = (1;",
        "x = 1);",
        "x = a + (b;",
        "x = 1; }",
        "{ x = 1;",
        "{ { x = 1; }",
        "y x = 1;",
        "x = a = b;",
        "x = 1; y = 2",
        "x = 1 { y = 2; }",
        "= 1;",
        "x = a b;",
        "x = a sqrt b;",
        "x = * a;",
        "x = a +;",
        "x = a + * b;",
        "x = a + , b;",
        "invalidate;",
        "x = if;",
        "x = a[1;",
        "x = a 1];",
        "x = a[];",
        "x = a[1];",
        "x = [1];",
        "x = (a, b);",
        "x = invalidate(a);",
        "x = \"s\";",
        "x = (, a);",
        "x = (a, );",
        "x = max(a, , b);",
        "x = max(a, invalidate b);",
        "x = pi(a, b);",
        "x = max(a);",
        "x = \"s\" + a;",
        "x = (a, b) + c;",
        "x = c + (a, b);",
        "if x) y = 1;",
        "if (x y = 1;",
        "if (a) y = 1; else y = 2",
        "if (invalidate(a)) y = 1;",
        "if (a) ;",
        "if (a)",
        "for (i = 0; i < 3) x = 1;",
        "for (i = 0) x = 1;",
        "for (i = 0; i < 3; i = i + 1; ) x = 1;",
        "x = a.b;",
        "else x = 1;",
        "x = 1; y = a +* 2; z = 3;",
        "x = 1 +\n  (a * 2;",
        LongBlock(40) + "x = a +;\n" + LongBlock(10),
        "u = 1.5.5;",
        "x = \"unclosed;",
        "x = a /* unclosed comment",
    };
    // Every binary operator between longs, floats and both.
    for (const char* oper :
         {"+", "-", "*", "/",  "%",  "<",   "<=",  ">",   ">=",      "==",     "!=",     "&&",   "||",
          "&", "|", "^", "<<", ">>", "max", "min", "pow", "logbase", "shiftl", "shiftr", "rotl", "rotr"})
    {
        const std::string o = oper;
        corpus.push_back("x = a " + o + " b; u = f " + o + " g; w = a " + o + " f; p = g " + o + " 2;");
    }
    // Every function of one argument over a long and a float.
    for (const char* fcn :
         {"arccos", "arccosrad", "arccotg", "arccotgrad", "arcsin",  "arcsinrad", "arctg", "arctgrad",
          "cos",    "cosrad",    "cotg",    "cotgrad",    "exp",     "exp10",     "ln",    "log",
          "log10",  "sin",       "sinrad",  "sqrt",       "tg",      "tgrad",     "pow2",  "pow3",
          "root3",  "float",     "long",    "rnd",        "isvalid", "!",         "~",     "-"})
    {
        const std::string o = fcn;
        corpus.push_back("u = " + o + "(f); w = " + o + " a; x = " + o + "(a + 1);");
    }
    return corpus;
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string out;
    char digits[3];
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i % 48 == 0)
            out += i ? "\nbytes " : "bytes ";
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
    }
    return out + "\n";
}

// What compiling one text gave: its answer, its messages with their positions, and for a
// compiled text the stored bytes of the script.
std::string Result(Script& script, const std::string& text)
{
    std::ostringstream out;
    const int ok = script.Compile(text.c_str());
    out << "result " << ok << "\n";
    for (int i = 0; i < script.m_errors->GetMsgCount(); ++i)
        out << "msg " << script.m_errors->GetMsgPos(i) << " " << script.Line(i) << "\n";
    if (ok)
        out << Hex(StoreScript(script.m_runner));
    return out.str();
}

std::string FixturePath()
{
    return std::string(KORVO_TEST_DATA_DIR) + "/CompileCorpus.golden";
}

// The fixture's cases by number: the lines between "case <n>" and the next case.
std::map<int, std::string> ReadFixture()
{
    std::map<int, std::string> cases;
    std::ifstream in(FixturePath());
    std::string line;
    int current = -1;
    while (std::getline(in, line))
    {
        if (line.rfind("case ", 0) == 0)
        {
            current = std::stoi(line.substr(5));
            cases[current];
            continue;
        }
        if (current >= 0)
            cases[current] += line + "\n";
    }
    return cases;
}
} // namespace

TEST(CompileCorpus, EveryScriptCompilesToTheSameStoredBytesAndMessages)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    Script script(packages);
    AddVariables(script);
    const std::vector<std::string> corpus = Corpus();

    const char* write = std::getenv("KORVO_WRITE_COMPILE_CORPUS");
    if (write && *write)
    {
        std::ofstream out(FixturePath(), std::ios::binary);
        for (std::size_t i = 0; i < corpus.size(); ++i)
            out << "case " << i << "\n" << Result(script, corpus[i]);
        GTEST_SKIP() << "wrote " << FixturePath();
    }

    const std::map<int, std::string> expected = ReadFixture();
    ASSERT_EQ(expected.size(), corpus.size());
    for (std::size_t i = 0; i < corpus.size(); ++i)
    {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + corpus[i].substr(0, 200));
        EXPECT_EQ(Result(script, corpus[i]), expected.at(static_cast<int>(i)));
    }
    // A compiler that compiles the same texts again, after all the others, gives the same.
    for (std::size_t i : {std::size_t{0}, corpus.size() / 2, corpus.size() - 1})
    {
        SCOPED_TRACE("again, case " + std::to_string(i));
        EXPECT_EQ(Result(script, corpus[i]), expected.at(static_cast<int>(i)));
    }
}
