// The token objects of the compiler.
#include "engine/transp/CompObject.h"

IMPLEMENT_DYNAMIC(CCompObject, CMathObject)
IMPLEMENT_DYNAMIC(CCompAction, CCompObject)
IMPLEMENT_DYNAMIC(CCompNoResult, CCompObject)
IMPLEMENT_DYNAMIC(CCompIndex, CCompObject)
IMPLEMENT_DYNAMIC(CCompArgList, CCompObject)

CCompObject::CCompObject(const char* text, int type) : m_strName(text ? text : ""), m_nType(type) {}

int CCompObject::GetType()
{
    return m_nType;
}

BOOL CCompObject::IsElse()
{
    return m_nType == tokElse;
}

BOOL CCompObject::IsLPar()
{
    return m_nType == tokLPar;
}

BOOL CCompObject::IsRPar()
{
    return m_nType == tokRPar;
}

BOOL CCompObject::IsLBrace()
{
    return m_nType == tokLBrace;
}

BOOL CCompObject::IsRBrace()
{
    return m_nType == tokRBrace;
}

BOOL CCompObject::IsLBracket()
{
    return m_nType == tokLBracket;
}

BOOL CCompObject::IsRBracket()
{
    return m_nType == tokRBracket;
}

BOOL CCompObject::IsSemicol()
{
    return m_nType == tokSemicol;
}

const char* CCompObject::GetName()
{
    return m_strName;
}

BOOL CCompObject::IsCompAcn()
{
    // CToken::Bind asks this and IsNoResult only for the kinds tokSemicol and tokNoResult; an
    // override in a class of another kind would not reach the token's flags.
    return FALSE;
}

BOOL CCompObject::IsNoResult()
{
    return FALSE;
}

// The semicolon kind makes IsSemicol true for a compiled statement, so IsCompAcn is needed to tell
// it from a real semicolon.
CCompAction::CCompAction(CActionBase* first) : CCompObject(" ", tokSemicol), m_pAction(first) {}

const char* CCompAction::GetName()
{
    return "->";
}

BOOL CCompAction::IsCompAcn()
{
    return TRUE;
}

CCompNoResult::CCompNoResult() : CCompObject(" ", tokNoResult) {}

BOOL CCompNoResult::IsNoResult()
{
    return TRUE;
}

namespace
{
// Made at library load, so that no tracker of a load in progress ever collects it.
CCompNoResult g_noResult;
} // namespace

CCompNoResult& CCompNoResult::Marker()
{
    return g_noResult;
}

CCompIndex::CCompIndex(CArgBase* index) : CCompObject(" ", tokIndex), m_pArg(index) {}

CCompArgList::CCompArgList() : CCompObject(" ", tokArgList) {}

CArgBase* CCompArgList::AddArg(CArgBase* arg)
{
    // Only the pointer is added, and the same pointer is handed back.
    m_aArgs.Add(arg);
    return arg;
}
