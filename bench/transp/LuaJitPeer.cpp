// LuaJIT for the script benchmarks, as a module of its own: LuaJIT and Lua 5.4 both export
// the lua_* names, so one program cannot link both. The benchmark program loads this module
// with its own names bound first (RTLD_DEEPBIND), so that the calls here and LuaJIT's own
// calls reach LuaJIT while the program's reach Lua 5.4. Only the few functions below are
// exported; they do what the benchmark's Lua peer does with its state.
#include <lua.hpp>
#include <luajit.h>

#include <cstddef>
#include <cstring>

#define KORVO_JIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// The text of the last error, kept here because the state's copy is popped.
char g_error[512];

const char* Keep(lua_State* lua)
{
    const char* text = lua_tostring(lua, -1);
    std::strncpy(g_error, text ? text : "LuaJIT error", sizeof g_error - 1);
    g_error[sizeof g_error - 1] = '\0';
    lua_pop(lua, 1);
    return g_error;
}
} // namespace

// A new state with the standard libraries; `compiler` 0 runs LuaJIT's interpreter only.
KORVO_JIT_EXPORT void* KorvoJitState(int compiler)
{
    lua_State* lua = luaL_newstate();
    if (!lua)
        return nullptr;
    luaL_openlibs(lua);
    if (!compiler)
        luaJIT_setmode(lua, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    return lua;
}

KORVO_JIT_EXPORT void KorvoJitClose(void* state)
{
    lua_close(static_cast<lua_State*>(state));
}

// Loads a chunk and calls it with the values; the function it returns stays on the stack to
// be called by KorvoJitCall. Answers null or the error.
KORVO_JIT_EXPORT const char* KorvoJitPrepare(void* state, const char* chunk, std::size_t size,
                                             const double* values, int count)
{
    auto* lua = static_cast<lua_State*>(state);
    if (luaL_loadbuffer(lua, chunk, size, "bench") != 0)
        return Keep(lua);
    if (!lua_checkstack(lua, count + 1))
        return "no stack for the values";
    for (int i = 0; i < count; ++i)
        lua_pushnumber(lua, values[i]);
    if (lua_pcall(lua, count, 1, 0) != 0)
        return Keep(lua);
    if (!lua_isfunction(lua, -1))
        return "the chunk returned no function";
    return nullptr;
}

// Compiles a chunk and drops it: what loading text costs. Answers null or the error.
KORVO_JIT_EXPORT const char* KorvoJitLoad(void* state, const char* chunk, std::size_t size)
{
    auto* lua = static_cast<lua_State*>(state);
    if (luaL_loadbuffer(lua, chunk, size, "bench") != 0)
        return Keep(lua);
    lua_pop(lua, 1);
    return nullptr;
}

KORVO_JIT_EXPORT double KorvoJitCall0(void* state)
{
    auto* lua = static_cast<lua_State*>(state);
    lua_pushvalue(lua, -1);
    lua_call(lua, 0, 1);
    const double result = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    return result;
}

KORVO_JIT_EXPORT double KorvoJitCall1(void* state, double argument)
{
    auto* lua = static_cast<lua_State*>(state);
    lua_pushvalue(lua, -1);
    lua_pushnumber(lua, argument);
    lua_call(lua, 1, 1);
    const double result = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    return result;
}
