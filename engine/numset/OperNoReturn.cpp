// The operators of the argument-state functions.
#include "engine/numset/OperNoReturn.h"

#include "engine/evalcore/DLL.h"
#include "engine/numset/ActionNoReturn.h"
#include "engine/numset/FcnNoReturn.h"
#include "engine/numset/Numset.h"

// Matches the argument-state functions to their operands and supplies the actions that run them.
// Each operator holds one function, so a search answers 0 for acceptance or -1 for refusal. The
// one-argument classes create a fixed action type, while the n-ary ones create the class their
// function names. COperN_Return keeps its function in a field of its own and overrides the methods
// that would otherwise read the inherited pointer.
IMPLEMENT_SERIAL(COper1_NoReturn, COperBase, 0)
IMPLEMENT_SERIAL(COper1_Return, COperBase, 0)
IMPLEMENT_SERIAL(COperN_NoReturn, COperBase, 0)
IMPLEMENT_SERIAL(COperN_Return, COperN_NoReturn, 0)

namespace
{
constexpr int kDefaultPriority = 30000;

CActionBase* NewActionOf(CFcnBase* fcn)
{
    CRuntimeClass* actionClass = fcn ? fcn->GetAcnRuntimeClass() : nullptr;
    // Asked before the object is made, because the static_cast below checks nothing itself. A
    // class that is not an action gives null, just as a missing function does.
    if (!actionClass || !actionClass->IsDerivedFrom(RUNTIME_CLASS(CActionBase)))
        return nullptr;
    return static_cast<CActionBase*>(actionClass->CreateObject());
}
} // namespace

// ---- COper1_NoReturn ----

COper1_NoReturn::COper1_NoReturn() : COperBase("", kDefaultPriority) {}

COper1_NoReturn::COper1_NoReturn(const char* name, CFcn1_NoReturn* fcn, int priority)
    : COperBase(name, priority), m_pFcn(fcn)
{}

BOOL COper1_NoReturn::Is1ary()
{
    return TRUE;
}

BOOL COper1_NoReturn::IsNary(int n)
{
    return n == 1;
}

BOOL COper1_NoReturn::Returns()
{
    return FALSE;
}

int COper1_NoReturn::GetFcnCount()
{
    return 1;
}

CFcnBase* COper1_NoReturn::GetFcn(int)
{
    return m_pFcn;
}

int COper1_NoReturn::GetFcnIdx(CArgBase* arg)
{
    // Only a positive answer from CheckY counts as acceptance; zero, a negative answer or a null
    // function gives -1.
    return m_pFcn && m_pFcn->CheckY(arg) > 0 ? 0 : -1;
}

CActionBase* COper1_NoReturn::GetAction(int)
{
    return new CAction1_NoReturn;
}

void COper1_NoReturn::GetHelpString(CString& out)
{
    GetNumsetDLL().LoadStringA(out, m_nHelpID);
}

// ---- COper1_Return ----

COper1_Return::COper1_Return() : COperBase("", kDefaultPriority) {}

COper1_Return::COper1_Return(const char* name, CFcn1_Return* fcn, int priority)
    : COperBase(name, priority), m_pFcn(fcn)
{}

BOOL COper1_Return::Is1ary()
{
    return TRUE;
}

BOOL COper1_Return::IsNary(int n)
{
    return n == 1;
}

BOOL COper1_Return::Returns()
{
    return TRUE;
}

int COper1_Return::GetFcnCount()
{
    return 1;
}

CFcnBase* COper1_Return::GetFcn(int)
{
    return m_pFcn;
}

int COper1_Return::GetFcnIdx(CArgBase* arg)
{
    return m_pFcn && m_pFcn->CheckY(arg) > 0 ? 0 : -1;
}

CActionBase* COper1_Return::GetAction(int)
{
    return new CAction1_Return;
}

void COper1_Return::GetHelpString(CString& out)
{
    GetNumsetDLL().LoadStringA(out, m_nHelpID);
}

// ---- COperN_NoReturn ----

COperN_NoReturn::COperN_NoReturn() : COperBase("", kDefaultPriority) {}

COperN_NoReturn::COperN_NoReturn(const char* name, CFcnN_NoReturn* fcn, int priority)
    : COperBase(name, priority), m_pFcn(fcn)
{}

// For the derived class, which holds its function elsewhere; m_pFcn stays null on this path.
COperN_NoReturn::COperN_NoReturn(const char* name, int priority) : COperBase(name, priority) {}

BOOL COperN_NoReturn::Is1ary()
{
    return TRUE;
}

BOOL COperN_NoReturn::IsNary(int n)
{
    // One argument is enough: a count of 1 or 5 is accepted, 0 is not.
    return n > 0;
}

BOOL COperN_NoReturn::Returns()
{
    return FALSE;
}

int COperN_NoReturn::GetFcnCount()
{
    return 1;
}

CFcnBase* COperN_NoReturn::GetFcn(int)
{
    return m_pFcn;
}

int COperN_NoReturn::GetFcnIdx(CArgBase* arg)
{
    return m_pFcn && m_pFcn->CheckY(arg) > 0 ? 0 : -1;
}

int COperN_NoReturn::GetFcnIdx(CArgArray* args)
{
    // Hands the whole list to the function in one call instead of testing argument by argument,
    // again with only a positive answer as acceptance.
    return m_pFcn && m_pFcn->CheckAllArgs(args) > 0 ? 0 : -1;
}

CActionBase* COperN_NoReturn::GetAction(int)
{
    // Asks through the virtual GetFcn and not m_pFcn, so the action follows whichever function the
    // actual class reports.
    return NewActionOf(GetFcn(0));
}

void COperN_NoReturn::GetHelpString(CString& out)
{
    GetNumsetDLL().LoadStringA(out, m_nHelpID);
}

// ---- COperN_Return ----

COperN_Return::COperN_Return() = default;

COperN_Return::COperN_Return(const char* name, CFcnBase* fcn, int priority)
    : COperN_NoReturn(name, priority), m_pReturnFcn(fcn)
{}

BOOL COperN_Return::Returns()
{
    return TRUE;
}

CFcnBase* COperN_Return::GetFcn(int)
{
    return m_pReturnFcn;
}

int COperN_Return::GetFcnIdx(CArgBase* arg)
{
    return m_pReturnFcn && m_pReturnFcn->CheckY(arg) > 0 ? 0 : -1;
}

int COperN_Return::GetFcnIdx(CArgArray* args)
{
    return args && args->GetSize() > 0 ? 0 : -1;
}

CActionBase* COperN_Return::GetAction(int)
{
    // The action class again comes from the function, so an n-ary function with a result needs no
    // operator class of its own, only an action class to name.
    return NewActionOf(m_pReturnFcn);
}
