// The start-up of the engine library and its entry points.
#include "engine/evalcore/Evalcore.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/ValueType.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
constexpr WORD kEvalcoreKind = 1;
constexpr DWORD kEngineVersion = 0x03000003;

CDLL* g_evalcore = nullptr;
std::once_flag g_startOnce;

void Start()
{
    // The order of the four types is part of every stored script.
    CValueType::m_tFloat = new CValueType("float");
    CValueType::m_tLong = new CValueType("long");
    CValueType::m_tString = new CValueType("string");
    CValueType::m_tArgList = new CValueType("ArgList");

    g_evalcore = new CDLL("EVALCORE.DLL", kEvalcoreKind, kEngineVersion);
    // The library's own handle: the base address it was loaded at.
    Dl_info info{};
    HINSTANCE instance = nullptr;
    if (dladdr(reinterpret_cast<void*>(&EvalcoreStartup), &info) && info.dli_fbase)
        instance = static_cast<HINSTANCE>(info.dli_fbase);
    g_evalcore->DllMain(instance, CDLL::reasonAttach, nullptr);
}

// Loading the library starts it.
const bool g_startedAtLoad = (EvalcoreStartup(), true);
} // namespace

void EvalcoreStartup()
{
    std::call_once(g_startOnce, Start);
}

CDLL& GetEvalcoreDLL()
{
    EvalcoreStartup();
    return *g_evalcore;
}

extern "C" CDLL* GetMathDLL()
{
    return &GetEvalcoreDLL();
}

extern "C" DWORD GetMathDLLVersion()
{
    return GetEvalcoreDLL().GetVersion();
}

extern "C" int IsMathDLL()
{
    return 0;
}

extern "C" int IsKorvoDLL() __attribute__((alias("IsMathDLL")));
