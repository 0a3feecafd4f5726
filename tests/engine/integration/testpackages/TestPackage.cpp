// A script package for the loader tests, built in several variants (PACKAGE_TAG names the
// variant and makes its class names unique in the process):
//   Good        a package with classes of every kind the loader files and two objects
//   BadClass    a package one of whose classes has no base the loader knows
//   BadObject   a package one of whose objects has no kind the loader knows
//   RegFail     a package whose class registration fails
//   NotPackage  a library identity that is no package
//   Unattached  an entry point that returns an identity the engine never saw attached
//   Plain       an ordinary library without the entry points, with start-up code
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/FcnBase.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/OperSet.h"

#include <dlfcn.h>

#define PACKAGE_CAT2(a, b) a##b
#define PACKAGE_CAT(a, b) PACKAGE_CAT2(a, b)
#define PACKAGE_CLASS(name) PACKAGE_CAT(name, PACKAGE_TAG)
#define PACKAGE_STRING2(x) #x
#define PACKAGE_STRING(x) PACKAGE_STRING2(x)
// The class macros paste their argument, so the variant's name is expanded one level up.
#define PKG_DECLARE_DYNAMIC(name) DECLARE_DYNAMIC(name)
#define PKG_DECLARE_DYNCREATE(name) DECLARE_DYNCREATE(name)
#define PKG_IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_DYNAMIC(name, base)
#define PKG_IMPLEMENT_DYNCREATE(name, base) IMPLEMENT_DYNCREATE(name, base)
#define PKG_RUNTIME_CLASS(name) RUNTIME_CLASS(name)

#if !defined(PACKAGE_PLAIN)

class PACKAGE_CLASS(CPkgArgSet) : public CArgSet
{
    PKG_DECLARE_DYNCREATE(PACKAGE_CLASS(CPkgArgSet))
};
PKG_IMPLEMENT_DYNCREATE(PACKAGE_CLASS(CPkgArgSet), CArgSet)

class PACKAGE_CLASS(CPkgOper) : public COperBase
{
    PKG_DECLARE_DYNAMIC(PACKAGE_CLASS(CPkgOper))
};
PKG_IMPLEMENT_DYNAMIC(PACKAGE_CLASS(CPkgOper), COperBase)

class PACKAGE_CLASS(CPkgFcn) : public CFcnBase
{
    PKG_DECLARE_DYNCREATE(PACKAGE_CLASS(CPkgFcn))
};
PKG_IMPLEMENT_DYNCREATE(PACKAGE_CLASS(CPkgFcn), CFcnBase)

class PACKAGE_CLASS(CPkgErrors) : public CErrorBase
{
    PKG_DECLARE_DYNAMIC(PACKAGE_CLASS(CPkgErrors))
};
PKG_IMPLEMENT_DYNAMIC(PACKAGE_CLASS(CPkgErrors), CErrorBase)

// A class of no base the loader files.
class PACKAGE_CLASS(CPkgStray) : public CMathObject
{
    PKG_DECLARE_DYNAMIC(PACKAGE_CLASS(CPkgStray))
};
PKG_IMPLEMENT_DYNAMIC(PACKAGE_CLASS(CPkgStray), CMathObject)

class PACKAGE_CLASS(CPkgOperSet) : public COperSet
{
    PKG_DECLARE_DYNCREATE(PACKAGE_CLASS(CPkgOperSet))
public:
    const char* GetName() override { return "PkgOperSet"; }
};
PKG_IMPLEMENT_DYNCREATE(PACKAGE_CLASS(CPkgOperSet), COperSet)

namespace
{
CDLL g_identity(PACKAGE_STRING(PACKAGE_TAG) ".DLL", 9, 0x01020304);
PACKAGE_CLASS(CPkgOperSet) g_operSet;
PACKAGE_CLASS(CPkgArgSet) g_argSet;
PACKAGE_CLASS(CPkgStray) g_stray;

#if !defined(PACKAGE_UNATTACHED)
struct Attachment
{
    Attachment()
    {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&g_identity), &info);
        g_identity.DllMain(static_cast<HINSTANCE>(info.dli_fbase), CDLL::reasonAttach, nullptr);
    }
    ~Attachment() { g_identity.DllMain(nullptr, CDLL::reasonDetach, nullptr); }
} g_attachment;
#endif
} // namespace

extern "C" {
CDLL* GetMathDLL()
{
    return &g_identity;
}

int IsMathDLL()
{
#if defined(PACKAGE_NOT_PACKAGE)
    return 0;
#else
    return 1;
#endif
}

int RegisterClasses()
{
    CArgSetBase::Register(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgArgSet)));
#if defined(PACKAGE_REGISTER_FAILS)
    return 0;
#else
    return 1;
#endif
}

CRuntimeClassArray* GetRuntimeClassArray()
{
    static CRuntimeClassArray classes;
    if (classes.GetSize() == 0)
    {
        classes.Add(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgArgSet)));
        classes.Add(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgOper)));
        classes.Add(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgFcn)));
        classes.Add(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgErrors)));
#if defined(PACKAGE_BAD_CLASS)
        classes.Add(PKG_RUNTIME_CLASS(PACKAGE_CLASS(CPkgStray)));
#endif
    }
    return &classes;
}

CMathObjectArray* GetMathObjectArray()
{
    static CMathObjectArray objects;
    if (objects.GetSize() == 0)
    {
        objects.Add(&g_operSet);
        objects.Add(&g_argSet);
#if defined(PACKAGE_BAD_OBJECT)
        objects.Add(&g_stray);
#endif
    }
    return &objects;
}
}

#else

#include <cstdlib>

extern "C" int Plain()
{
    return 7;
}

// Start-up code the loader must never run: an ordinary library is not loaded at all.
namespace
{
const int g_started = ::setenv("KORVO_TEST_PLAIN_STARTED", "1", 1);
}

#endif
