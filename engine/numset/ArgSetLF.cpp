// CArgSetLF: the numeric argument set.
#include "engine/numset/ArgSetLF.h"

#include "engine/numset/LongConst.h"
#include "engine/numset/StoredFcn.h"
#include "platform/base/Archive.h"

IMPLEMENT_DYNCREATE(CArgSetLF, CArgSet)

CArgSetLF::CArgSetLF()
{
    SetDeleteMembers(1);
}

CArgBase* CArgSetLF::AddConstArg(LONG value, const char* name)
{
    auto* constant = new CLongConst(value);
    if (name)
        constant->SetName(name);
    AddArg(constant);
    return constant;
}

CArgBase* CArgSetLF::AddConstArg(float value, const char* name)
{
    auto* constant = new CFloatConst(value);
    if (name)
        constant->SetName(name);
    AddArg(constant);
    return constant;
}

void CArgSetLF::Serialize(CArchive& ar)
{
    CArgSet::Serialize(ar);
    if (ar.IsStoring())
        return;
    for (LONG i = 0; i < GetCount(); ++i)
    {
        if (IsAdoptedConstant(GetArg(i)))
        {
            // Let go of the arguments without destroying them: the archive destroys this
            // half-read set, and whatever made the arguments destroys them.
            SetDeleteMembers(0);
            DeleteAll();
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        }
    }
}
