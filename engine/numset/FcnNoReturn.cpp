// The argument-state functions.
#include "engine/numset/FcnNoReturn.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/RegisterFcn.h"
#include "engine/numset/ActionNoReturn.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/LongTemp.h"
#include "engine/numset/StoredFcn.h"

// These functions act on argument objects instead of on plain numbers. The one-argument classes
// hold a pointer to a computation and call it, while the list classes hold an element function or,
// for assignment, leave the work to their action. Arguments pass the Check methods first, then the
// Test methods, and the execute methods repeat only null checks. GetAcnRuntimeClass pairs each
// function class with the action class that belongs to it. The computation pointer also serves as
// the function's ID, from which GetFromFcnID can set it again.
IMPLEMENT_SERIAL(CFcn1_NoReturn, CFcnBase, 0)
IMPLEMENT_SERIAL(CFcn1_NoReturnLF, CFcn1_NoReturn, 0)
IMPLEMENT_SERIAL(CFcn1_Return, CFcnBase, 0)
IMPLEMENT_SERIAL(CFcn1_ReturnLF, CFcn1_Return, 0)
IMPLEMENT_SERIAL(CFcnN_NoReturn, CFcnBase, 0)
IMPLEMENT_SERIAL(CFcnN_AssignNoReturn, CFcnN_NoReturn, 0)

// ---- CFcn1_NoReturn ----

CFcn1_NoReturn::CFcn1_NoReturn(const char* name, ArgStateComputation computation)
    : CFcnBase(name), m_pComputation(computation)
{
    SetFcnID(reinterpret_cast<void*>(computation));
}

CFcn1_NoReturn::~CFcn1_NoReturn()
{
    ForgetStoredFcn(this);
}

BOOL CFcn1_NoReturn::Is1ary()
{
    return TRUE;
}

int CFcn1_NoReturn::GetNArguments()
{
    return 1;
}

BOOL CFcn1_NoReturn::CheckY(CArgBase* arg)
{
    return arg != nullptr;
}

BOOL CFcn1_NoReturn::Returns()
{
    return FALSE;
}

CRuntimeClass* CFcn1_NoReturn::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CAction1_NoReturn);
}

int CFcn1_NoReturn::TestValues(CErrorBase*, CArgBase*)
{
    return 1;
}

BOOL CFcn1_NoReturn::UseFcnID()
{
    return TRUE;
}

void CFcn1_NoReturn::GetFromFcnID()
{
    // The pointer's type is lost in the registry, so the compiler cannot check this cast: the ID
    // must belong to a function with the ArgStateComputation signature.
    m_pComputation = reinterpret_cast<ArgStateComputation>(CRegisterFcn::GetRegFcn(m_strFcnID));
}

void CFcn1_NoReturn::ExecuteOne(CArgBase* arg)
{
    // A default-constructed object has no computation until GetFromFcnID sets one; until then the
    // call does nothing and reports nothing.
    if (m_pComputation && arg)
        m_pComputation(arg);
}

BOOL CFcn1_NoReturnLF::CheckY(CArgBase* arg)
{
    // IsKindOf also accepts classes derived from CArgLongFloat.
    return arg && arg->IsKindOf(RUNTIME_CLASS(CArgLongFloat));
}

// ---- CFcn1_Return ----

CFcn1_Return::CFcn1_Return(const char* name, ArgResultComputation computation)
    : CFcnBase(name), m_pComputation(computation)
{
    SetFcnID(reinterpret_cast<void*>(computation));
}

CFcn1_Return::~CFcn1_Return()
{
    ForgetStoredFcn(this);
}

BOOL CFcn1_Return::Is1ary()
{
    return TRUE;
}

int CFcn1_Return::GetNArguments()
{
    return 1;
}

BOOL CFcn1_Return::CheckY(CArgBase* arg)
{
    return arg != nullptr;
}

BOOL CFcn1_Return::CheckResType(CArgBase*)
{
    return TRUE;
}

CArgBase* CFcn1_Return::GetTempResult()
{
    // Each call allocates a new temporary and keeps no pointer to it, so the caller has to manage
    // its lifetime.
    return new CLongTemp;
}

CRuntimeClass* CFcn1_Return::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CAction1_Return);
}

int CFcn1_Return::TestValues(CErrorBase*, CArgBase*)
{
    return 1;
}

void CFcn1_Return::Execute(CArgBase* arg, CArgBase* result)
{
    if (m_pComputation && arg && result)
        m_pComputation(arg, result);
}

BOOL CFcn1_Return::UseFcnID()
{
    return TRUE;
}

void CFcn1_Return::GetFromFcnID()
{
    m_pComputation = reinterpret_cast<ArgResultComputation>(CRegisterFcn::GetRegFcn(m_strFcnID));
}

BOOL CFcn1_ReturnLF::CheckZ(CArgBase* result)
{
    return result && result->IsKindOf(RUNTIME_CLASS(CArgLongFloat));
}

// ---- CFcnN_NoReturn ----

CFcnN_NoReturn::CFcnN_NoReturn(const char* name, CFcn1_NoReturn* element)
    : CFcnBase(name), m_pElement(element)
{}

CFcnN_NoReturn::CFcnN_NoReturn(const char* name) : CFcnBase(name) {}

CFcnN_NoReturn::~CFcnN_NoReturn()
{
    // The element function is not deleted here, so it must be owned elsewhere and outlive this
    // object.
    ForgetStoredFcn(this);
}

BOOL CFcnN_NoReturn::Is1ary()
{
    return m_nCount == -1 || m_nCount == 1;
}

BOOL CFcnN_NoReturn::IsNary(int n)
{
    // With m_nCount at -1, counts 1, 2, 3 and up pass; with 3, only 3 does. Zero is refused either
    // way.
    return n > 0 && (m_nCount == -1 || n == m_nCount);
}

BOOL CFcnN_NoReturn::CheckY(CArgBase* arg)
{
    return m_pElement ? m_pElement->CheckY(arg) : FALSE;
}

BOOL CFcnN_NoReturn::Returns()
{
    return FALSE;
}

CRuntimeClass* CFcnN_NoReturn::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CActionN_NoReturn);
}

void CFcnN_NoReturn::ExecuteAllArgs(CArgArray* args)
{
    if (!m_pElement || !args)
        return;
    // CheckY is not asked again, so unfit arguments must be turned away beforehand by
    // CheckAllArgs.
    for (int i = 0; i < args->GetSize(); ++i)
        m_pElement->ExecuteOne(args->GetAt(i));
}

int CFcnN_NoReturn::CheckAllArgs(CArgArray* args)
{
    if (!m_pElement)
        return 0;
    // A null or empty list passes, because the loop finds nothing to refuse.
    for (int i = 0; args && i < args->GetSize(); ++i)
    {
        if (!m_pElement->CheckY(args->GetAt(i)))
            return 0;
    }
    return 1;
}

int CFcnN_NoReturn::TestAllArgs(CErrorBase* errors, CArgArray* args)
{
    if (!m_pElement)
        return 0;
    for (int i = 0; args && i < args->GetSize(); ++i)
    {
        if (!m_pElement->TestValues(errors, args->GetAt(i)))
            return 0;
    }
    return 1;
}

// ---- CFcnN_AssignNoReturn ----

CFcnN_AssignNoReturn::CFcnN_AssignNoReturn(const char* name) : CFcnN_NoReturn(name) {}

BOOL CFcnN_AssignNoReturn::Is1ary()
{
    return FALSE;
}

BOOL CFcnN_AssignNoReturn::IsNary(int n)
{
    // One argument is too few even when any count is allowed: a source needs at least one target.
    return n > 1 && (m_nCount == -1 || n == m_nCount);
}

BOOL CFcnN_AssignNoReturn::CheckY(CArgBase*)
{
    return FALSE;
}

CRuntimeClass* CFcnN_AssignNoReturn::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CActionN_AssignNoReturn);
}

void CFcnN_AssignNoReturn::ExecuteAllArgs(CArgArray*) {}

int CFcnN_AssignNoReturn::CheckAllArgs(CArgArray* args)
{
    if (!args || args->GetSize() < 2)
        return 0;
    CArgBase* source = args->GetAt(0);
    if (!source)
        return 0;
    for (int i = 1; i < args->GetSize(); ++i)
    {
        CArgBase* target = args->GetAt(i);
        // Each target is asked about the same source: for (a, b, c), b and c are both checked
        // against a. The class must be exactly CAssignAction, so a target that needs a derived
        // assignment action fails the whole list.
        if (!target || target->CheckAssignType(source) != RUNTIME_CLASS(CAssignAction))
            return 0;
    }
    return 1;
}

int CFcnN_AssignNoReturn::TestAllArgs(CErrorBase*, CArgArray*)
{
    return 0;
}
