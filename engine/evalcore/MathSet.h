// CMathSet: the context a compiler works in (source text, argument set, class of the
// arguments it creates, operator set, error list, compiler). It points at everything and
// owns nothing.
#pragma once

#include "platform/base/Object.h"

class CString;
class CArgSetBase;
class COperSetBase;
class CErrorBase;
class CCompilerBase;

class CMathSet
{
public:
    CMathSet() = default;
    CMathSet(const CMathSet&) = default;
    CMathSet& operator=(const CMathSet&) = default;
    virtual CMathSet* GetMathSet();

    // Sets the first five fields and clears the last; the compiler is kept.
    void Set(CArgSetBase* args, CRuntimeClass* argClass, CString* text, COperSetBase* opers,
             CErrorBase* errors);
    // Copies all fields of another context; a null one changes nothing.
    void Set(CMathSet* other);
    void SetCompiler(CCompilerBase* compiler) { m_pCompiler = compiler; }
    void SetArgs(CArgSetBase* args) { m_pArgs = args; }

    CString* m_pText = nullptr;
    CArgSetBase* m_pArgs = nullptr;
    CRuntimeClass* m_pArgClass = nullptr;
    COperSetBase* m_pOpers = nullptr;
    CErrorBase* m_pErrors = nullptr;
    CCompilerBase* m_pCompiler = nullptr;
    // Copied with the context and cleared by the five-part Set; the engine never reads it.
    void* m_pUserData = nullptr;
};
