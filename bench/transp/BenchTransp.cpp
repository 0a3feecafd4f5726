// The script compiler and the scripts it compiles, beside muParser and Lua 5.4 running the
// same fully parenthesised expressions in the same program run:
//   Compile_*      compiling script text (bytes per second, time per statement), and Lua's
//                  and muParser's own compilation of the same statements;
//   Scale_*        a scaling and limit expression, y = min(max((x - 4) * 6.25, 0), 100),
//                  evaluated with a changing x (time per evaluation);
//   Script50_*     50 statements over 100 variables (time per statement);
//   Lookup/N       finding a name among N variables of an argument set (time per lookup);
//   CompileInSet/N the 50 statements compiled against N variables.
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <muParser.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A named float variable, as the program's process variables are to scripts.
class CBenchVar : public CArgLongFloat
{
public:
    explicit CBenchVar(const std::string& name, float value = 0.0f) : m_name(name.c_str()), m_value(value) {}
    const char* GetName() override { return m_name; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    BOOL IsLong() override { return FALSE; }
    BOOL IsFloat() override { return TRUE; }
    LONG GetLong() override { return 0; }
    float GetFloat() override { return m_value; }
    LONG SetLong(LONG) override { return 0; }
    float SetFloat(float value) override
    {
        m_value = value;
        m_valid = TRUE;
        return value;
    }

private:
    CString m_name;
    float m_value;
    BOOL m_valid = TRUE;
};

class CBenchRunner : public CMathRunBase
{
public:
    CErrorBase* GetErrors() override { return &m_errors; }
    CMathErr m_errors;
};

std::string Name(int index)
{
    std::string name("v");
    name += std::to_string(index);
    return name;
}

// The variables v0 .. v(count - 1), all float.
std::unique_ptr<CArgSetLF> MakeVariables(int count)
{
    auto set = std::make_unique<CArgSetLF>();
    for (int i = 0; i < count; ++i)
        set->AddArg(new CBenchVar(Name(i), static_cast<float>(i % 17) + 0.5f));
    return set;
}

void DestroyVariables(std::unique_ptr<CArgSetLF>& set)
{
    set->DeleteAll();
    set.reset();
}

// One statement of the 50-statement script, in the three languages: targets v0 .. v49,
// sources among the 100 variables.
struct Statement
{
    std::string korvo;
    std::string muparser;
    std::string lua;
};

std::vector<Statement> Statements(int count, int variables)
{
    std::mt19937 random(5);
    auto var = [&](int below) { return Name(static_cast<int>(random() % static_cast<unsigned>(below))); };
    std::vector<Statement> out;
    for (int k = 0; k < count; ++k)
    {
        const std::string target = Name(k % std::min(50, variables));
        const std::string a = var(variables);
        const std::string b = var(variables);
        const std::string c = var(variables);
        switch (k % 3)
        {
        case 0:
            out.push_back({target + " = ((" + a + " * 1.5) + (" + b + " - 2.0));",
                           target + " = ((" + a + " * 1.5) + (" + b + " - 2.0))",
                           target + " = ((" + a + " * 1.5) + (" + b + " - 2.0))"});
            break;
        case 1:
            out.push_back({target + " = ((" + a + " max 0.0) min 100.0);",
                           target + " = min(max(" + a + ", 0.0), 100.0)",
                           target + " = math.min(math.max(" + a + ", 0.0), 100.0)"});
            break;
        default:
            out.push_back({target + " = ((" + a + " + " + b + ") / (" + c + " + 1.0));",
                           target + " = ((" + a + " + " + b + ") / (" + c + " + 1.0))",
                           target + " = ((" + a + " + " + b + ") / (" + c + " + 1.0))"});
            break;
        }
    }
    return out;
}

std::string KorvoText(const std::vector<Statement>& statements)
{
    std::string text;
    for (const Statement& s : statements)
        text += s.korvo + "\n";
    return text;
}

std::string LuaText(const std::vector<Statement>& statements)
{
    std::string text;
    for (const Statement& s : statements)
        text += s.lua + "\n";
    return text;
}

std::string MuParserText(const std::vector<Statement>& statements)
{
    std::string text;
    for (const Statement& s : statements)
        text += (text.empty() ? "" : ", ") + s.muparser;
    return text;
}

// A compiled script of the engine, over the given variables.
struct KorvoScript
{
    explicit KorvoScript(CArgSetBase* variables) : m_vars(variables) {}

    void Compile(const std::string& text)
    {
        m_text = text.c_str();
        if (!m_compiler.Translate(m_vars, RUNTIME_CLASS(CArgSetLF), &m_text, &GetNumsetOperSet(), &m_errors))
        {
            CString line;
            m_errors.GetMsg(0, line);
            throw std::runtime_error(std::string("script does not compile: ") + line.GetString());
        }
        m_compiler.SetMathRun(&m_runner);
    }

    CArgSetBase* m_vars;
    CString m_text;
    CMathErr m_errors;
    CTranspiler m_compiler;
    CBenchRunner m_runner;
};

lua_State* NewLua(int variables)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (int i = 0; i < variables; ++i)
    {
        lua_pushnumber(lua, (i % 17) + 0.5);
        lua_setglobal(lua, Name(i).c_str());
    }
    return lua;
}

// Loads a chunk and leaves it on the stack.
void LoadLua(lua_State* lua, const std::string& text)
{
    if (luaL_loadstring(lua, text.c_str()) != LUA_OK)
        throw std::runtime_error(lua_tostring(lua, -1));
}

// ---------------------------------------------------------------- compiling

void Compile_Korvo(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto variables = MakeVariables(100);
    const std::string text = KorvoText(Statements(count, 100));
    {
        KorvoScript script(variables.get());
        script.Compile(text);
        CString copy = text.c_str();
        for (auto _ : state)
        {
            script.m_text = copy;
            benchmark::DoNotOptimize(script.m_compiler.Translate(variables.get(), RUNTIME_CLASS(CArgSetLF),
                                                                 &script.m_text, &GetNumsetOperSet(),
                                                                 &script.m_errors));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["per_statement"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyVariables(variables);
}
BENCHMARK(Compile_Korvo)->Arg(50)->Arg(1000);

void Compile_Lua(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = LuaText(Statements(count, 100));
    lua_State* lua = NewLua(100);
    for (auto _ : state)
    {
        LoadLua(lua, text);
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["per_statement"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Compile_Lua)->Arg(50)->Arg(1000);

void Compile_MuParser(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = MuParserText(Statements(count, 100));
    std::vector<double> values(100, 1.0);
    mu::Parser parser;
    for (int i = 0; i < 100; ++i)
        parser.DefineVar(Name(i), &values[static_cast<std::size_t>(i)]);
    for (auto _ : state)
    {
        // muParser compiles an expression at its first evaluation.
        parser.SetExpr(text);
        int results = 0;
        benchmark::DoNotOptimize(parser.Eval(results));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["per_statement"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// muParser takes expressions of up to 5,000 characters: 50 statements, not 1,000.
BENCHMARK(Compile_MuParser)->Arg(50);

// ---------------------------------------------------------------- scaling and limit

void Scale_Korvo(benchmark::State& state)
{
    auto variables = std::make_unique<CArgSetLF>();
    auto* x = new CBenchVar("x");
    auto* y = new CBenchVar("y");
    variables->AddArg(x);
    variables->AddArg(y);
    {
        KorvoScript script(variables.get());
        script.Compile("y = ((((x - 4.0) * 6.25) max 0.0) min 100.0);");
        int i = 0;
        for (auto _ : state)
        {
            x->SetFloat(static_cast<float>(i++ % 24));
            script.m_runner.Run();
            benchmark::DoNotOptimize(y->GetFloat());
        }
    }
    DestroyVariables(variables);
}
BENCHMARK(Scale_Korvo);

void Scale_MuParser(benchmark::State& state)
{
    double x = 0.0;
    double y = 0.0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.SetExpr("y = min(max((x - 4.0) * 6.25, 0.0), 100.0)");
    int i = 0;
    for (auto _ : state)
    {
        x = i++ % 24;
        benchmark::DoNotOptimize(parser.Eval());
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(Scale_MuParser);

void Scale_Lua(benchmark::State& state)
{
    lua_State* lua = NewLua(0);
    LoadLua(lua, "y = math.min(math.max((x - 4.0) * 6.25, 0.0), 100.0)");
    int i = 0;
    for (auto _ : state)
    {
        lua_pushnumber(lua, i++ % 24);
        lua_setglobal(lua, "x");
        lua_pushvalue(lua, -1);
        lua_call(lua, 0, 0);
    }
    lua_close(lua);
}
BENCHMARK(Scale_Lua);

// ---------------------------------------------------------------- 50 statements

void Script50_Korvo(benchmark::State& state)
{
    auto variables = MakeVariables(100);
    {
        KorvoScript script(variables.get());
        script.Compile(KorvoText(Statements(50, 100)));
        for (auto _ : state)
            benchmark::DoNotOptimize(script.m_runner.Run());
    }
    state.counters["per_statement"] =
        benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyVariables(variables);
}
BENCHMARK(Script50_Korvo);

void Script50_MuParser(benchmark::State& state)
{
    std::vector<double> values(100);
    for (int i = 0; i < 100; ++i)
        values[static_cast<std::size_t>(i)] = (i % 17) + 0.5;
    mu::Parser parser;
    for (int i = 0; i < 100; ++i)
        parser.DefineVar(Name(i), &values[static_cast<std::size_t>(i)]);
    parser.SetExpr(MuParserText(Statements(50, 100)));
    for (auto _ : state)
    {
        int results = 0;
        benchmark::DoNotOptimize(parser.Eval(results));
    }
    state.counters["per_statement"] =
        benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Script50_MuParser);

void Script50_Lua(benchmark::State& state)
{
    lua_State* lua = NewLua(100);
    LoadLua(lua, LuaText(Statements(50, 100)));
    for (auto _ : state)
    {
        lua_pushvalue(lua, -1);
        lua_call(lua, 0, 0);
    }
    lua_close(lua);
    state.counters["per_statement"] =
        benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Script50_Lua);

// ---------------------------------------------------------------- names

void Lookup(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto variables = MakeVariables(count);
    std::mt19937 random(3);
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i)
        names.push_back(Name(static_cast<int>(random() % static_cast<unsigned>(count))));
    variables->GetIdx("v0");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(variables->GetIdx(names[i++ & 1023].c_str()));
    DestroyVariables(variables);
}
BENCHMARK(Lookup)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

void CompileInSet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto variables = MakeVariables(count);
    const std::string text = KorvoText(Statements(50, count));
    {
        KorvoScript script(variables.get());
        script.Compile(text);
        CString copy = text.c_str();
        for (auto _ : state)
        {
            script.m_text = copy;
            benchmark::DoNotOptimize(script.m_compiler.Translate(variables.get(), RUNTIME_CLASS(CArgSetLF),
                                                                 &script.m_text, &GetNumsetOperSet(),
                                                                 &script.m_errors));
        }
    }
    state.counters["per_statement"] =
        benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyVariables(variables);
}
BENCHMARK(CompileInSet)->Arg(100)->Arg(100000);
} // namespace

BENCHMARK_MAIN();
