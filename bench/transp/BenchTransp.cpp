// The script compiler and the scripts it compiles, beside muParser, Lua 5.4 and LuaJIT running
// the same expressions over the same variable values in the same program run. Each peer runs
// in its fastest ordinary form: muParser evaluates its bytecode (made at the first evaluation)
// over variables bound by address; Lua runs a precompiled chunk whose variables are locals
// of the chunk, captured by the function that is called each time, with the library
// functions it calls held in locals too. LuaJIT runs the same chunks twice: with its
// interpreter only (*_LuaJitInterp) and with its trace compiler on (*_LuaJit, the limit).
// LuaJIT lives in a module of its own (LuaJitPeer.cpp), since it exports Lua's names. Every
// run's result is read back, so nothing is optimised away.
//   Compile_*      compiling script text (bytes per second, time per statement); muParser
//                  takes expressions of up to 5,000 characters, so it compiles 50 statements;
//   CompileAndPrepare_Korvo  compiling and handing the script to a runner, which prepares
//                  its flat form;
//   Scale_*        a scaling and limit expression, y = min(max((x - 4) * 6.25, 0), 100),
//                  with a changing x (time per evaluation);
//   Script50_*     50 assignments over 100 variables (time per statement);
//   Loop_*         a counting loop of 100 rounds adding to a sum (time per round); muParser
//                  has no loops;
//   Conditions_*   20 conditional assignments, half of them with a compound condition (time
//                  per statement; muParser with its conditional operator);
//   Calls_*        y = min(sqrt(x * x + b * b), c) with a changing x (time per evaluation);
//                  Calls_KorvoPlainStore with variables that store a write plainly;
//   Lookup/N       finding a name among N variables of an argument set (time per lookup);
//   CompileInSet/N the 50 statements compiled against N variables.
// Variables of the engine are named long or float arguments answering the value operations
// through their own virtual functions, as the program's process variables do; like the
// program's internal variables they let a run hold their values (a run of a loop reads each
// once and writes it back once).
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lua.hpp>
#include <muParser.h>

#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// `Compare`: a float write equal to the value held leaves it, as a process variable's write
// does; without it a write is a plain store, as a peer's variable takes it.
template <bool Compare> class CBenchVarOf final : public CArgLongFloat
{
public:
    CBenchVarOf(const std::string& name, bool isLong, double value)
        : m_name(name.c_str()), m_isLong(isLong), m_long(static_cast<LONG>(value)),
          m_float(static_cast<float>(value))
    {}
    const char* GetName() override { return m_name; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    BOOL IsLong() override { return m_isLong; }
    BOOL IsFloat() override { return !m_isLong; }
    LONG GetLong() override { return m_isLong ? m_long : 0; }
    float GetFloat() override { return m_isLong ? 0.0f : m_float; }
    LONG SetLong(LONG value) override
    {
        if (m_isLong)
        {
            m_long = value;
            m_valid = TRUE;
        }
        return value;
    }
    float SetFloat(float value) override
    {
        if (!m_isLong)
        {
            if constexpr (Compare)
            {
                // An equal value leaves the one held (0.0 stays 0.0 when written -0.0), as a
                // process variable's write does; chosen without a branch, since the values decide.
                const bool keep = m_valid && m_float == value;
                m_float = keep ? m_float : value;
            }
            else
                m_float = value;
            m_valid = TRUE;
        }
        return value;
    }
    // As an internal process variable without scaling, dead band or limits: a run may hold
    // the value.
    BOOL HoldsWrites() override { return TRUE; }
    // One call each for a read and a write, as the program's process variables answer them.
    LongFloatValue ReadValue() override
    {
        LongFloatValue value;
        if (!m_valid)
            return value;
        if (m_isLong)
        {
            value.kind = LongFloatValue::kLong;
            value.l = m_long;
        }
        else
        {
            value.kind = LongFloatValue::kFloat;
            value.f = m_float;
        }
        return value;
    }
    void WriteValue(LongFloatValue value) override
    {
        if (value.kind == LongFloatValue::kLong)
        {
            if (m_isLong)
                SetLong(value.l);
            else
                SetFloat(LongToFloat(value.l));
        }
        else if (value.kind == LongFloatValue::kFloat)
        {
            if (m_isLong)
                SetLong(FloatToLong(value.f));
            else
                SetFloat(value.f);
        }
    }

private:
    CString m_name;
    bool m_isLong;
    LONG m_long;
    float m_float;
    BOOL m_valid = TRUE;
};
using CBenchVar = CBenchVarOf<true>;
using CPlainStoreVar = CBenchVarOf<false>;

class CBenchRunner : public CMathRunBase
{
public:
    CErrorBase* GetErrors() override { return &m_errors; }
    CMathErr m_errors;
};

std::string Name(int index)
{
    return "v" + std::to_string(index);
}

double StartValue(int index)
{
    return (index % 17) + 0.5;
}

// A block in the three languages; `result` names the variable read back after a run.
struct Block
{
    std::string korvo;
    std::string muparser;
    std::string lua;
    std::string result;
    int statements = 0;
};

void Append(Block& block, const std::string& korvo, const std::string& muparser, const std::string& lua)
{
    block.korvo += korvo + "\n";
    block.muparser += (block.muparser.empty() ? "" : ", ") + muparser;
    block.lua += lua + "\n";
    ++block.statements;
}

// Assignments to v0 .. v49 from v50 .. v99, so that every run computes the same values.
Block Statements(int count)
{
    std::mt19937 random(5);
    auto source = [&]() { return Name(50 + static_cast<int>(random() % 50u)); };
    Block block;
    for (int k = 0; k < count; ++k)
    {
        const std::string t = Name(k % 50);
        const std::string a = source();
        const std::string b = source();
        const std::string c = source();
        switch (k % 3)
        {
        case 0: {
            const std::string e = "((" + a + " * 1.5) + (" + b + " - 2.0))";
            Append(block, t + " = " + e + ";", t + " = " + e, t + " = " + e);
            break;
        }
        case 1:
            Append(block, t + " = ((" + a + " max 0.0) min 100.0);", t + " = min(max(" + a + ", 0.0), 100.0)",
                   t + " = min(max(" + a + ", 0.0), 100.0)");
            break;
        default: {
            const std::string e = "((" + a + " + " + b + ") / (" + c + " + 1.0))";
            Append(block, t + " = " + e + ";", t + " = " + e, t + " = " + e);
            break;
        }
        }
    }
    block.result = Name((count - 1) % 50);
    return block;
}

// Conditional assignments to v0 .. v19; every second one tests two conditions.
Block Conditions(int count)
{
    std::mt19937 random(7);
    auto source = [&]() { return Name(50 + static_cast<int>(random() % 50u)); };
    Block block;
    for (int k = 0; k < count; ++k)
    {
        const std::string t = Name(k);
        const std::string a = source();
        const std::string b = source();
        const std::string c = source();
        const std::string yes = "(" + b + " * 2.0)";
        const std::string no = "(" + c + " - 1.0)";
        if (k % 2 == 0)
        {
            const std::string test = "(" + a + " > 8.0)";
            Append(block, "if " + test + " " + t + " = " + yes + "; else " + t + " = " + no + ";",
                   t + " = " + test + " ? " + yes + " : " + no,
                   "if " + test + " then " + t + " = " + yes + " else " + t + " = " + no + " end");
        }
        else
        {
            const std::string test = "((" + a + " > 4.0) && (" + b + " < 12.0))";
            const std::string luaTest = "((" + a + " > 4.0) and (" + b + " < 12.0))";
            Append(block, "if " + test + " " + t + " = " + yes + "; else " + t + " = " + no + ";",
                   t + " = " + test + " ? " + yes + " : " + no,
                   "if " + luaTest + " then " + t + " = " + yes + " else " + t + " = " + no + " end");
        }
    }
    block.result = Name(count - 1);
    return block;
}

// ---------------------------------------------------------------- the engine

// The variables v0 .. v(count - 1), all float, and any extra ones.
struct KorvoVariables
{
    explicit KorvoVariables(int count)
    {
        for (int i = 0; i < count; ++i)
            Add(Name(i), false, StartValue(i));
    }
    ~KorvoVariables() { set.DeleteAll(); }
    template <class Var = CBenchVar> Var* Add(const std::string& name, bool isLong, double value)
    {
        auto* var = new Var(name, isLong, value);
        set.AddArg(var);
        return var;
    }
    CBenchVar* Get(const std::string& name) { return static_cast<CBenchVar*>(set.GetArg(name.c_str())); }

    CArgSetLF set;
};

// A compiled script of the engine, over the given variables.
struct KorvoScript
{
    explicit KorvoScript(CArgSetBase* variables) : m_vars(variables) {}

    int Translate()
    {
        return m_compiler.Translate(m_vars, RUNTIME_CLASS(CArgSetLF), &m_text, &GetNumsetOperSet(),
                                    &m_errors);
    }
    void Compile(const std::string& text)
    {
        m_text = text.c_str();
        if (!Translate())
        {
            CString line;
            m_errors.GetMsg(0, line);
            throw std::runtime_error(std::string("script does not compile: ") + line.GetString());
        }
        m_compiler.SetMathRun(&m_runner);
    }
    void Run()
    {
        if (!m_runner.Run())
            throw std::runtime_error("script run failed");
    }

    CArgSetBase* m_vars;
    CString m_text;
    CMathErr m_errors;
    CTranspiler m_compiler;
    CBenchRunner m_runner;
};

// The timed loop of a one-line script over x and y: x changes before every run, y is read back.
template <class Var> void RunWithChangingX(benchmark::State& state, KorvoScript& script, Var* x, Var* y)
{
    int i = 0;
    for (auto _ : state)
    {
        x->SetFloat(static_cast<float>(i++ % 24));
        script.Run();
        benchmark::DoNotOptimize(y->GetFloat());
    }
}

// ---------------------------------------------------------------- Lua

// The chunk of a run benchmark: it declares the variables (and the library functions it uses)
// as its locals, sets them from the values it is given and returns the function the benchmark
// calls, which closes over them.
std::string RunChunk(const std::vector<std::string>& names, const std::string& body)
{
    std::string chunk = "local min, max, sqrt = math.min, math.max, math.sqrt\n";
    if (!names.empty())
    {
        chunk += "local ";
        for (std::size_t i = 0; i < names.size(); ++i)
            chunk += (i ? ", " : "") + names[i];
        chunk += " = ...\n";
    }
    chunk += "return function(...)\n" + body + "end\n";
    return chunk;
}

// A Lua state holding the function a run chunk returned.
class LuaFunction
{
public:
    LuaFunction(const std::vector<std::string>& names, const std::vector<double>& values,
                const std::string& body)
    {
        m_lua = luaL_newstate();
        luaL_openlibs(m_lua);
        const std::string chunk = RunChunk(names, body);
        if (luaL_loadbuffer(m_lua, chunk.data(), chunk.size(), "bench") != LUA_OK)
            throw std::runtime_error(lua_tostring(m_lua, -1));
        luaL_checkstack(m_lua, static_cast<int>(values.size()) + 1, "bench values");
        for (double value : values)
            lua_pushnumber(m_lua, value);
        lua_call(m_lua, static_cast<int>(values.size()), 1);
    }
    ~LuaFunction() { lua_close(m_lua); }
    LuaFunction(const LuaFunction&) = delete;
    LuaFunction& operator=(const LuaFunction&) = delete;

    double Call()
    {
        lua_pushvalue(m_lua, -1);
        lua_call(m_lua, 0, 1);
        const double result = lua_tonumber(m_lua, -1);
        lua_pop(m_lua, 1);
        return result;
    }
    double Call(double argument)
    {
        lua_pushvalue(m_lua, -1);
        lua_pushnumber(m_lua, argument);
        lua_call(m_lua, 1, 1);
        const double result = lua_tonumber(m_lua, -1);
        lua_pop(m_lua, 1);
        return result;
    }

private:
    lua_State* m_lua;
};

// ---------------------------------------------------------------- LuaJIT

// The functions of the LuaJIT module, loaded once.
struct JitModule
{
    void* (*state)(int compiler) = nullptr;
    void (*close)(void* state) = nullptr;
    const char* (*prepare)(void* state, const char* chunk, std::size_t size, const double* values,
                           int count) = nullptr;
    const char* (*load)(void* state, const char* chunk, std::size_t size) = nullptr;
    double (*call0)(void* state) = nullptr;
    double (*call1)(void* state, double argument) = nullptr;

    static const JitModule& Get()
    {
        static const JitModule module = Open();
        return module;
    }

private:
    template <class F> static void Find(void* handle, const char* name, F& function)
    {
        function = reinterpret_cast<F>(dlsym(handle, name));
        if (!function)
            throw std::runtime_error(std::string("LuaJIT module lacks ") + name);
    }
    static JitModule Open()
    {
        // Its own names first, so that neither LuaJIT's calls nor ours reach Lua 5.4.
        void* handle = dlopen(KORVO_LUAJIT_PEER, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (!handle)
            throw std::runtime_error(std::string("no LuaJIT module: ") + dlerror());
        JitModule module;
        Find(handle, "KorvoJitState", module.state);
        Find(handle, "KorvoJitClose", module.close);
        Find(handle, "KorvoJitPrepare", module.prepare);
        Find(handle, "KorvoJitLoad", module.load);
        Find(handle, "KorvoJitCall0", module.call0);
        Find(handle, "KorvoJitCall1", module.call1);
        return module;
    }
};

enum class Jit
{
    kInterpreter,
    kCompiler
};

// LuaJIT lets a function close over at most 60 locals; beyond that the variables are the
// array of one table, its fastest form for many values: every name of the variables in `body`
// becomes an element (v0 becomes V[1]), set from the same values.
std::string JitChunk(const std::vector<std::string>& names, const std::string& body)
{
    constexpr std::size_t kMostUpvalues = 60;
    if (names.size() + 3 <= kMostUpvalues)
        return RunChunk(names, body);
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < names.size(); ++i)
        index[names[i]] = i + 1;
    std::string renamed;
    for (std::size_t i = 0; i < body.size();)
    {
        const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (!word(body[i]))
        {
            renamed += body[i++];
            continue;
        }
        std::size_t end = i;
        while (end < body.size() && word(body[end]))
            ++end;
        const std::string name = body.substr(i, end - i);
        const auto found = index.find(name);
        renamed += found == index.end() ? name : "V[" + std::to_string(found->second) + "]";
        i = end;
    }
    return "local min, max, sqrt = math.min, math.max, math.sqrt\nlocal V = {...}\n"
           "return function(...)\n" +
           renamed + "end\n";
}

// A LuaJIT state holding the function a run chunk returned, as LuaFunction holds Lua's.
class JitFunction
{
public:
    JitFunction(Jit jit, const std::vector<std::string>& names, const std::vector<double>& values,
                const std::string& body)
        : m_module(JitModule::Get())
    {
        m_state = m_module.state(jit == Jit::kCompiler ? 1 : 0);
        if (!m_state)
            throw std::runtime_error("no LuaJIT state");
        const std::string chunk = JitChunk(names, body);
        if (const char* error = m_module.prepare(m_state, chunk.data(), chunk.size(), values.data(),
                                                 static_cast<int>(values.size())))
        {
            m_module.close(m_state);
            throw std::runtime_error(error);
        }
    }
    ~JitFunction() { m_module.close(m_state); }
    JitFunction(const JitFunction&) = delete;
    JitFunction& operator=(const JitFunction&) = delete;

    double Call() { return m_module.call0(m_state); }
    double Call(double argument) { return m_module.call1(m_state, argument); }

private:
    const JitModule& m_module;
    void* m_state;
};

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Name(i));
    return names;
}

std::vector<double> StartValues(int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(StartValue(i));
    return values;
}

// ---------------------------------------------------------------- muParser

struct MuVariables
{
    explicit MuVariables(int count) : values(StartValues(count))
    {
        for (int i = 0; i < count; ++i)
            parser.DefineVar(Name(i), &values[static_cast<std::size_t>(i)]);
    }
    std::vector<double> values;
    mu::Parser parser;
};

void PerStatement(benchmark::State& state, int statements)
{
    state.counters["per_statement"] = benchmark::Counter(
        statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * statements);
}

// ---------------------------------------------------------------- compiling

void Compile_Korvo(benchmark::State& state)
{
    const Block block = Statements(static_cast<int>(state.range(0)));
    KorvoVariables variables(100);
    KorvoScript script(&variables.set);
    script.Compile(block.korvo);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Translate());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(block.korvo.size()));
    PerStatement(state, block.statements);
}
BENCHMARK(Compile_Korvo)->Arg(50)->Arg(1000);

// Compiling and handing the script to a runner, which prepares its flat form: what it takes
// to make text runnable, as Lua's loading does.
void CompileAndPrepare_Korvo(benchmark::State& state)
{
    const Block block = Statements(static_cast<int>(state.range(0)));
    KorvoVariables variables(100);
    KorvoScript script(&variables.set);
    script.Compile(block.korvo);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(script.Translate());
        script.m_compiler.SetMathRun(&script.m_runner);
    }
    PerStatement(state, block.statements);
}
BENCHMARK(CompileAndPrepare_Korvo)->Arg(1000);

void Compile_Lua(benchmark::State& state)
{
    const Block block = Statements(static_cast<int>(state.range(0)));
    // The same statements over locals, as the run benchmarks compile them.
    std::string chunk = "local min, max = math.min, math.max\nlocal ";
    for (int i = 0; i < 100; ++i)
        chunk += (i ? ", " : "") + Name(i);
    chunk += " = ...\n" + block.lua;
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (auto _ : state)
    {
        if (luaL_loadbuffer(lua, chunk.data(), chunk.size(), "bench") != LUA_OK)
            state.SkipWithError(lua_tostring(lua, -1));
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    PerStatement(state, block.statements);
}
BENCHMARK(Compile_Lua)->Arg(50)->Arg(1000);

// LuaJIT loading the same chunk (its compiler plays no part in loading).
void Compile_LuaJit(benchmark::State& state)
{
    const Block block = Statements(static_cast<int>(state.range(0)));
    std::string chunk = "local min, max = math.min, math.max\nlocal ";
    for (int i = 0; i < 100; ++i)
        chunk += (i ? ", " : "") + Name(i);
    chunk += " = ...\n" + block.lua;
    const JitModule& jit = JitModule::Get();
    void* lua = jit.state(1);
    for (auto _ : state)
    {
        if (const char* error = jit.load(lua, chunk.data(), chunk.size()))
            state.SkipWithError(error);
    }
    jit.close(lua);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    PerStatement(state, block.statements);
}
BENCHMARK(Compile_LuaJit)->Arg(50)->Arg(1000);

void Compile_MuParser(benchmark::State& state)
{
    const Block block = Statements(static_cast<int>(state.range(0)));
    MuVariables mu(100);
    for (auto _ : state)
    {
        // muParser compiles an expression at its first evaluation.
        mu.parser.SetExpr(block.muparser);
        int results = 0;
        benchmark::DoNotOptimize(mu.parser.Eval(results));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(block.muparser.size()));
    PerStatement(state, block.statements);
}
BENCHMARK(Compile_MuParser)->Arg(50);

// ---------------------------------------------------------------- scaling and limit

void Scale_Korvo(benchmark::State& state)
{
    KorvoVariables variables(0);
    CBenchVar* x = variables.Add("x", false, 0.0);
    CBenchVar* y = variables.Add("y", false, 0.0);
    KorvoScript script(&variables.set);
    script.Compile("y = ((((x - 4.0) * 6.25) max 0.0) min 100.0);");
    RunWithChangingX(state, script, x, y);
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
    }
}
BENCHMARK(Scale_MuParser);

// Lua and LuaJIT alike.
template <class Function, class... How> void Scale_Peer(benchmark::State& state, How... how)
{
    Function lua(how..., {"y"}, {0.0},
                 "local x = ...\ny = min(max((x - 4.0) * 6.25, 0.0), 100.0)\nreturn y\n");
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Call(i++ % 24));
    if (lua.Call(23) != 100.0 || lua.Call(5) != 6.25)
        state.SkipWithError("wrong result");
}

void Scale_Lua(benchmark::State& state)
{
    Scale_Peer<LuaFunction>(state);
}
BENCHMARK(Scale_Lua);

void Scale_LuaJitInterp(benchmark::State& state)
{
    Scale_Peer<JitFunction>(state, Jit::kInterpreter);
}
BENCHMARK(Scale_LuaJitInterp);

void Scale_LuaJit(benchmark::State& state)
{
    Scale_Peer<JitFunction>(state, Jit::kCompiler);
}
BENCHMARK(Scale_LuaJit);

// ---------------------------------------------------------------- 50 statements

void Script50_Korvo(benchmark::State& state)
{
    const Block block = Statements(50);
    KorvoVariables variables(100);
    CBenchVar* result = variables.Get(block.result);
    KorvoScript script(&variables.set);
    script.Compile(block.korvo);
    for (auto _ : state)
    {
        script.Run();
        benchmark::DoNotOptimize(result->GetFloat());
    }
    PerStatement(state, block.statements);
}
BENCHMARK(Script50_Korvo);

void Script50_MuParser(benchmark::State& state)
{
    const Block block = Statements(50);
    MuVariables mu(100);
    mu.parser.SetExpr(block.muparser);
    for (auto _ : state)
    {
        int results = 0;
        const double* values = mu.parser.Eval(results);
        benchmark::DoNotOptimize(values[results - 1]);
    }
    PerStatement(state, block.statements);
}
BENCHMARK(Script50_MuParser);

// Lua and LuaJIT alike.
template <class Function, class... How> void Script50_Peer(benchmark::State& state, How... how)
{
    const Block block = Statements(50);
    Function lua(how..., Names(100), StartValues(100), block.lua + "return " + block.result + "\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Call());
    PerStatement(state, block.statements);
}

void Script50_Lua(benchmark::State& state)
{
    Script50_Peer<LuaFunction>(state);
}
BENCHMARK(Script50_Lua);

void Script50_LuaJitInterp(benchmark::State& state)
{
    Script50_Peer<JitFunction>(state, Jit::kInterpreter);
}
BENCHMARK(Script50_LuaJitInterp);

void Script50_LuaJit(benchmark::State& state)
{
    Script50_Peer<JitFunction>(state, Jit::kCompiler);
}
BENCHMARK(Script50_LuaJit);

// ---------------------------------------------------------------- a loop

constexpr int kRounds = 100;

void Loop_Korvo(benchmark::State& state)
{
    KorvoVariables variables(0);
    variables.Add("i", true, 0);
    CBenchVar* s = variables.Add("s", false, 0.0);
    KorvoScript script(&variables.set);
    script.Compile("s = 0.0; for (i = 0; i < " + std::to_string(kRounds) + "; i = i + 1) s = s + i;");
    for (auto _ : state)
    {
        script.Run();
        benchmark::DoNotOptimize(s->GetFloat());
    }
    if (s->GetFloat() != kRounds * (kRounds - 1) / 2)
        state.SkipWithError("wrong sum");
    PerStatement(state, kRounds);
}
BENCHMARK(Loop_Korvo);

// Lua and LuaJIT alike.
template <class Function, class... How> void Loop_Peer(benchmark::State& state, How... how)
{
    Function lua(how..., {"s"}, {0.0},
                 "s = 0.0\nfor i = 0, " + std::to_string(kRounds - 1) + " do s = s + i end\nreturn s\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Call());
    if (lua.Call() != kRounds * (kRounds - 1) / 2)
        state.SkipWithError("wrong sum");
    PerStatement(state, kRounds);
}

void Loop_Lua(benchmark::State& state)
{
    Loop_Peer<LuaFunction>(state);
}
BENCHMARK(Loop_Lua);

void Loop_LuaJitInterp(benchmark::State& state)
{
    Loop_Peer<JitFunction>(state, Jit::kInterpreter);
}
BENCHMARK(Loop_LuaJitInterp);

void Loop_LuaJit(benchmark::State& state)
{
    Loop_Peer<JitFunction>(state, Jit::kCompiler);
}
BENCHMARK(Loop_LuaJit);

// ---------------------------------------------------------------- conditions

void Conditions_Korvo(benchmark::State& state)
{
    const Block block = Conditions(20);
    KorvoVariables variables(100);
    CBenchVar* result = variables.Get(block.result);
    KorvoScript script(&variables.set);
    script.Compile(block.korvo);
    for (auto _ : state)
    {
        script.Run();
        benchmark::DoNotOptimize(result->GetFloat());
    }
    PerStatement(state, block.statements);
}
BENCHMARK(Conditions_Korvo);

void Conditions_MuParser(benchmark::State& state)
{
    const Block block = Conditions(20);
    MuVariables mu(100);
    mu.parser.SetExpr(block.muparser);
    for (auto _ : state)
    {
        int results = 0;
        const double* values = mu.parser.Eval(results);
        benchmark::DoNotOptimize(values[results - 1]);
    }
    PerStatement(state, block.statements);
}
BENCHMARK(Conditions_MuParser);

// Lua and LuaJIT alike.
template <class Function, class... How> void Conditions_Peer(benchmark::State& state, How... how)
{
    const Block block = Conditions(20);
    Function lua(how..., Names(100), StartValues(100), block.lua + "return " + block.result + "\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Call());
    PerStatement(state, block.statements);
}

void Conditions_Lua(benchmark::State& state)
{
    Conditions_Peer<LuaFunction>(state);
}
BENCHMARK(Conditions_Lua);

void Conditions_LuaJitInterp(benchmark::State& state)
{
    Conditions_Peer<JitFunction>(state, Jit::kInterpreter);
}
BENCHMARK(Conditions_LuaJitInterp);

void Conditions_LuaJit(benchmark::State& state)
{
    Conditions_Peer<JitFunction>(state, Jit::kCompiler);
}
BENCHMARK(Conditions_LuaJit);

// ---------------------------------------------------------------- function calls

template <class Var> void CallsWith(benchmark::State& state)
{
    KorvoVariables variables(0);
    Var* x = variables.Add<Var>("x", false, 0.0);
    variables.Add<Var>("b", false, 3.0);
    variables.Add<Var>("c", false, 20.0);
    Var* y = variables.Add<Var>("y", false, 0.0);
    KorvoScript script(&variables.set);
    script.Compile("y = (sqrt(((x * x) + (b * b)))) min c;");
    RunWithChangingX(state, script, x, y);
}

void Calls_Korvo(benchmark::State& state)
{
    CallsWith<CBenchVar>(state);
}
BENCHMARK(Calls_Korvo);

// The same run with variables that store a write plainly, as muParser's doubles take it: the
// engine's own share of the row above.
void Calls_KorvoPlainStore(benchmark::State& state)
{
    CallsWith<CPlainStoreVar>(state);
}
BENCHMARK(Calls_KorvoPlainStore);

void Calls_MuParser(benchmark::State& state)
{
    double x = 0.0;
    double b = 3.0;
    double c = 20.0;
    double y = 0.0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &c);
    parser.DefineVar("y", &y);
    parser.SetExpr("y = min(sqrt(x * x + b * b), c)");
    int i = 0;
    for (auto _ : state)
    {
        x = i++ % 24;
        benchmark::DoNotOptimize(parser.Eval());
    }
}
BENCHMARK(Calls_MuParser);

// Lua and LuaJIT alike.
template <class Function, class... How> void Calls_Peer(benchmark::State& state, How... how)
{
    Function lua(how..., {"b", "c", "y"}, {3.0, 20.0, 0.0},
                 "local x = ...\ny = min(sqrt(x * x + b * b), c)\nreturn y\n");
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.Call(i++ % 24));
    if (lua.Call(4) != 5.0 || lua.Call(23) != 20.0)
        state.SkipWithError("wrong result");
}

void Calls_Lua(benchmark::State& state)
{
    Calls_Peer<LuaFunction>(state);
}
BENCHMARK(Calls_Lua);

void Calls_LuaJitInterp(benchmark::State& state)
{
    Calls_Peer<JitFunction>(state, Jit::kInterpreter);
}
BENCHMARK(Calls_LuaJitInterp);

void Calls_LuaJit(benchmark::State& state)
{
    Calls_Peer<JitFunction>(state, Jit::kCompiler);
}
BENCHMARK(Calls_LuaJit);

// ---------------------------------------------------------------- names

void Lookup(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KorvoVariables variables(count);
    std::mt19937 random(3);
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i)
        names.push_back(Name(static_cast<int>(random() % static_cast<unsigned>(count))));
    variables.set.GetIdx("v0");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(variables.set.GetIdx(names[i++ & 1023].c_str()));
}
BENCHMARK(Lookup)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

void CompileInSet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KorvoVariables variables(count);
    const Block block = Statements(50);
    KorvoScript script(&variables.set);
    script.Compile(block.korvo);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Translate());
    PerStatement(state, block.statements);
}
BENCHMARK(CompileInSet)->Arg(100)->Arg(100000);
} // namespace

BENCHMARK_MAIN();
