// CArgSetBase: the do-nothing set and the stored form of every set.
#include "engine/evalcore/ArgSetBase.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/CPPBase.h"
#include "platform/base/Archive.h"

// Acts as a set that holds nothing: the count is 0, lookups give null, -1 or an empty name, and
// additions are ignored. Serialize, MakeCPP and DelArg by pointer do real work, but they reach the
// arguments through virtual methods such as GetCount, GetArg and AddArg, so a derived set that
// overrides those can use all three as they stand.
IMPLEMENT_DYNCREATE(CArgSetBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(CArgSetBase)

BOOL CArgSetBase::IsArgSet()
{
    return TRUE;
}

void CArgSetBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const LONG count = GetCount();
        ar << count;
        for (LONG i = 0; i < count; ++i)
            ar.WriteObject(GetArg(i));
        return;
    }
    LONG count;
    // The size check below widens the count before doubling it, so even 0x7FFFFFFF does not
    // overflow; a count of 5 asks for 10 bytes.
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    // Every stored argument takes at least a two-byte tag.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * 2);
    // A negative count has thrown by now, so in that case the set still has its old arguments.
    DeleteAll();
    for (LONG i = 0; i < count; ++i)
    {
        CArgBase* arg = nullptr;
        SerializePtr(ar, arg);
        // A null is added too: in CArgSet it takes a place, so the arguments after it keep their
        // stored index.
        AddArg(arg);
    }
}

LONG CArgSetBase::GetCount()
{
    return 0;
}

BOOL CArgSetBase::CanAddArg()
{
    return FALSE;
}

void CArgSetBase::AddArg(CArgBase*) {}

CArgBase* CArgSetBase::AddArg()
{
    return nullptr;
}

// In a CArgSet, an argument held twice loses its lowest place and lives on; one held once is
// destroyed, and the caller must not use the pointer after a result of 1.
int CArgSetBase::DelArg(CArgBase* arg)
{
    const LONG index = GetIdx(arg);
    if (index < 0)
        return 0;
    DelArg(index);
    return 1;
}

void CArgSetBase::DelArg(LONG) {}

int CArgSetBase::DeleteMembers()
{
    return 0;
}

void CArgSetBase::DeleteAll() {}

CArgBase* CArgSetBase::GetArg(const char*)
{
    return nullptr;
}

CArgBase* CArgSetBase::GetArg(LONG)
{
    return nullptr;
}

LONG CArgSetBase::GetIdx(const char*)
{
    return -1;
}

LONG CArgSetBase::GetIdx(CArgBase*)
{
    return -1;
}

const char* CArgSetBase::GetName(LONG)
{
    return "";
}

const char* CArgSetBase::GetName(CArgBase*)
{
    return "";
}

CArgBase* CArgSetBase::AddTempArg(CRuntimeClass*)
{
    return nullptr;
}

CArgBase* CArgSetBase::AddConstArg(CRuntimeClass*)
{
    return nullptr;
}

CArgBase* CArgSetBase::AddConstArg(const char*)
{
    return nullptr;
}

CArgBase* CArgSetBase::AddConstArg(float, const char*)
{
    return nullptr;
}

CArgBase* CArgSetBase::AddConstArg(LONG, const char*)
{
    return nullptr;
}

int CArgSetBase::ReadKorvoSyd(FILE*)
{
    return 0;
}

int CArgSetBase::ReadKorvoSyd(const char*)
{
    return 0;
}

int CArgSetBase::MakeCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    cpp->AddLine("BOOL CreateArgSet()");
    cpp->AddLine("{");
    {
        // The set's members are declared apart from the code, one per line, unindented.
        CIndentCPP members(cpp);
        const LONG count = GetCount();
        for (LONG i = 0; i < count; ++i)
        {
            CArgBase* arg = GetArg(i);
            if (!arg)
                continue;
            // The runtime class gives the argument's actual type, not CArgBase, so the generated
            // member is declared with its derived class.
            cpp->m_strDeclarations += arg->GetRuntimeClass()->m_lpszClassName;
            cpp->m_strDeclarations += " *";
            arg->GetNameCPP(cpp->m_strDeclarations);
            cpp->m_strDeclarations += ";\n";
        }
    }
    cpp->AddLine("};");
    return 1;
}

void CArgSetBase::Add(CArgSetBase*) {}
