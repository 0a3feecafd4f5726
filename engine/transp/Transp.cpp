// The compiler package's identity and entry points.
#include "engine/transp/Transp.h"

#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include <dlfcn.h>

namespace
{
constexpr WORD kTranspKind = 3;
constexpr DWORD kTranspVersion = 0x03000003;

// Must stay above g_attachment: objects of one source file are built in the order of their
// definitions and destroyed in reverse, so the identity exists before the attach call and still
// exists at the detach call.
CDLL g_transp("TRANSP.DLL", kTranspKind, kTranspVersion);

// Attaches the identity when the library is loaded and detaches it when it goes.
struct Attachment
{
    Attachment()
    {
        Dl_info info{};
        HINSTANCE instance = nullptr;
        // The address of a function in this library leads dladdr to the base the library is loaded
        // at. If the lookup fails, the attach still takes place, with a null instance.
        if (dladdr(reinterpret_cast<void*>(&GetTranspDLL), &info) && info.dli_fbase)
            instance = static_cast<HINSTANCE>(info.dli_fbase);
        g_transp.DllMain(instance, CDLL::reasonAttach, nullptr);
    }
    ~Attachment() { g_transp.DllMain(nullptr, CDLL::reasonDetach, nullptr); }
} g_attachment;
} // namespace

CDLL& GetTranspDLL()
{
    return g_transp;
}

extern "C" CDLL* GetMathDLL()
{
    return &g_transp;
}

extern "C" DWORD GetMathDLLVersion()
{
    return g_transp.GetVersion();
}

extern "C" int IsMathDLL()
{
    return 1;
}

extern "C" int IsKorvoDLL() __attribute__((alias("IsMathDLL")));

extern "C" int IsRunDLL()
{
    return 0;
}

extern "C" int RegisterClasses()
{
    CCompilerBase::Register(RUNTIME_CLASS(CTranspiler));
    CErrorBase::Register(RUNTIME_CLASS(CMathErr));
    return 1;
}

extern "C" CRuntimeClassArray* GetRuntimeClassArray()
{
    // Built at the first call; later calls return the same array.
    static CRuntimeClassArray classes;
    return &classes;
}

extern "C" CMathObjectArray* GetMathObjectArray()
{
    static CMathObjectArray objects;
    return &objects;
}
