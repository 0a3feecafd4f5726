// CCompilerBase: the abstract compiler, which works in its own compile context and hands
// the compiled chain with its argument set to a runner.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"
#include "engine/evalcore/MathSet.h"

class CActionBase;
class CMathRunBase;

class CCompilerBase : public CMathObject, public CMathSet
{
    DECLARE_DYNAMIC(CCompilerBase)
    DECLARE_MATH_REGISTRY()
public:
    // Compiles with the context already set.
    virtual int Translate() = 0;
    virtual int Translate(CMathSet* context);
    virtual int Translate(CArgSetBase* args, CRuntimeClass* argClass, CString* text, COperSetBase* opers,
                          CErrorBase* errors);
    virtual CActionBase* GetFirstAction() = 0;
    // Hands the compiled chain and its argument set to the runner, which owns them then.
    virtual void SetMathRun(CMathRunBase* runner) = 0;
};
