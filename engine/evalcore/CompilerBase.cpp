// CCompilerBase: the two forms of Translate that set the context first.
#include "engine/evalcore/CompilerBase.h"

IMPLEMENT_DYNAMIC(CCompilerBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(CCompilerBase)

int CCompilerBase::Translate(CMathSet* context)
{
    CMathSet::Set(context);
    return Translate();
}

int CCompilerBase::Translate(CArgSetBase* args, CRuntimeClass* argClass, CString* text, COperSetBase* opers,
                             CErrorBase* errors)
{
    CMathSet::Set(args, argClass, text, opers, errors);
    return Translate();
}
