// CMathSet: the compile context.
#include "engine/evalcore/MathSet.h"

// Hands out the context itself and refills it, from five separate pointers or from another
// context, copying the pointers and never what they reference.
CMathSet* CMathSet::GetMathSet()
{
    return this;
}

void CMathSet::Set(CArgSetBase* args, CRuntimeClass* argClass, CString* text, COperSetBase* opers,
                   CErrorBase* errors)
{
    m_pText = text;
    m_pArgs = args;
    m_pArgClass = argClass;
    m_pOpers = opers;
    m_pErrors = errors;
    m_pUserData = nullptr;
}

void CMathSet::Set(CMathSet* other)
{
    if (other)
        *this = *other;
}
