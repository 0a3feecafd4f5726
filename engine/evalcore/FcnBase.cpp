// CFcnBase: the defaults of typed functions and their stored form.
#include "engine/evalcore/FcnBase.h"

#include "engine/evalcore/RegisterFcn.h"
#include "platform/base/Archive.h"

// Gives typed functions neutral defaults and a stored form. A derived class overrides
// GetNArguments, from which the arity tests are worked out, together with the type checks and the
// Execute form it supports; the checks here refuse and the Execute forms do nothing. SetFcnID
// turns a function pointer into an identifier, Serialize stores that, and GetFromFcnID is the hook
// that restores the pointer after loading.
IMPLEMENT_DYNCREATE(CFcnBase, CMathObject)

CFcnBase::CFcnBase() = default;

CFcnBase::CFcnBase(const char* name) : m_strName(name ? name : "") {}

BOOL CFcnBase::IsFcn()
{
    return TRUE;
}

const char* CFcnBase::GetName()
{
    return "???";
}

BOOL CFcnBase::Is0ary()
{
    // The default count of -1 also passes this test.
    return GetNArguments() <= 0;
}

BOOL CFcnBase::Is1ary()
{
    return GetNArguments() == 1;
}

BOOL CFcnBase::IsNary()
{
    // Two arguments fail here, though IsNary(2) accepts them.
    return GetNArguments() > 2;
}

void CFcnBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        ar << m_dwAttrib;
        // The record carries no sign of whether the identifier follows. UseFcnID must answer the
        // same at loading as at storing, or the reads after it go out of step.
        if (UseFcnID())
            ar << m_strFcnID;
        return;
    }
    ar >> m_strName;
    ar >> m_dwAttrib;
    if (UseFcnID())
    {
        ar >> m_strFcnID;
        // Must follow the read of m_strFcnID, which it depends on.
        GetFromFcnID();
    }
}

void CFcnBase::GetNameCPP(CString& out)
{
    // Appends to the caller's text, so "Add" becomes "Fcn_Add" after whatever is already there.
    out += "Fcn_";
    out += m_strName;
}

BOOL CFcnBase::IsNary(int n)
{
    return GetNArguments() == n;
}

BOOL CFcnBase::IsIf()
{
    return FALSE;
}

BOOL CFcnBase::IsFor()
{
    return FALSE;
}

int CFcnBase::GetNArguments()
{
    return -1;
}

BOOL CFcnBase::CheckX(CArgBase*)
{
    return FALSE;
}

BOOL CFcnBase::CheckY(CArgBase*)
{
    return FALSE;
}

BOOL CFcnBase::CheckZ(CArgBase*)
{
    return FALSE;
}

BOOL CFcnBase::Returns()
{
    return TRUE;
}

BOOL CFcnBase::CheckResType(CArgBase*)
{
    return FALSE;
}

CRuntimeClass* CFcnBase::GetTmpRuntimeClass()
{
    return nullptr;
}

CArgBase* CFcnBase::GetTempResult()
{
    return nullptr;
}

CRuntimeClass* CFcnBase::GetAcnRuntimeClass()
{
    return nullptr;
}

int CFcnBase::TestValues(CErrorBase*, CArgBase*, CArgBase*)
{
    return 1;
}

int CFcnBase::TestValues(CErrorBase*, CArgBase*)
{
    return 1;
}

void CFcnBase::Execute(CArgArray*, CArgBase*) {}

void CFcnBase::Execute(CArgBase*, CArgBase*, CArgBase*) {}

void CFcnBase::Execute(CArgBase*, CArgBase*) {}

BOOL CFcnBase::UseFcnID()
{
    return FALSE;
}

void CFcnBase::GetFromFcnID() {}

void CFcnBase::SetFcnID(void* fcn)
{
    CRegisterFcn::GetRegID(fcn, m_strFcnID);
}
