// The numeric package's entry points.
#include "engine/numset/NumsetEntry.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/OperSetBase.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"

// Answers the package loader's queries with plain C functions; the identity and the operator set
// they hand out are the package's own single objects, started on first use if need be.
extern "C" CDLL* GetMathDLL()
{
    return &GetNumsetDLL();
}

extern "C" DWORD GetMathDLLVersion()
{
    return GetNumsetDLL().GetVersion();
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
    COperSetBase::Register(RUNTIME_CLASS(COperSetLF));
    return 1;
}

extern "C" CRuntimeClassArray* GetRuntimeClassArray()
{
    static CRuntimeClassArray classes;
    return &classes;
}

extern "C" CMathObjectArray* GetMathObjectArray()
{
    static CMathObjectArray objects;
    // The static array outlives the call, so the size test keeps a second call from adding the
    // operator set twice.
    if (objects.GetSize() == 0)
        objects.Add(&GetNumsetOperSet());
    return &objects;
}
