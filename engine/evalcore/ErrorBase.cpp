// CErrorBase: the list that keeps nothing.
#include "engine/evalcore/ErrorBase.h"

#include "engine/evalcore/MsgBase.h"

// Supplies neutral defaults for an error list: messages are dropped, counts are zero, and
// positions and message indices are -1. IsError and IsWarning are computed from the virtual
// counts, so a list that overrides the counts need not override them.
IMPLEMENT_DYNAMIC(CErrorBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(CErrorBase)

void CErrorBase::AddMsg(CMsgBase& msg, const char* objName, int pos)
{
    // Both forms meet in the virtual pointer form, so overriding that one catches messages from
    // either.
    AddMsg(&msg, objName, pos);
}

void CErrorBase::AddMsg(CMsgBase*, const char*, int) {}

int CErrorBase::GetErrCount()
{
    return 0;
}

int CErrorBase::GetWarCount()
{
    return 0;
}

void CErrorBase::ClearAllErrors() {}

void CErrorBase::SetNoError() {}

int CErrorBase::GetMsgCount()
{
    return 0;
}

// Leaves the caller's string as it was.
void CErrorBase::GetMsg(int, CString&) {}

int CErrorBase::GetMsgPos(int)
{
    return -1;
}

int CErrorBase::GetMsgLevel(int)
{
    return 0;
}

void CErrorBase::GetObjName(int, CString&) {}

void CErrorBase::GetSummary(CString&) {}

BOOL CErrorBase::IsError()
{
    return GetErrCount() > 0;
}

BOOL CErrorBase::IsWarning()
{
    return GetWarCount() > 0;
}

CMathSet* CErrorBase::GetMathSet()
{
    return nullptr;
}

void CErrorBase::SetMathSet(CMathSet*) {}

int CErrorBase::GetNextMsg()
{
    return -1;
}

int CErrorBase::GetPrevMsg()
{
    return -1;
}

int CErrorBase::GetActMsg()
{
    return -1;
}

int CErrorBase::SetActMsg(int)
{
    return -1;
}
