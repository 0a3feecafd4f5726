// The actions of the argument-state functions.
#include "engine/numset/ActionNoReturn.h"

#include "engine/numset/FcnNoReturn.h"
#include "platform/base/Archive.h"

// Runs functions that act on the state of one argument or of a list, and copies one source
// argument into several targets. The arguments are handed over without a validity test, unlike the
// operands of the numeric actions. Setters or Serialize fill an action; Execute then asks the
// function to accept its arguments before calling it, while the assigning action has no function
// and does the work itself. Shared helpers give the actions one archive layout: function or
// source, arguments and any result, then the description text and the next action.
IMPLEMENT_SERIAL(CAction1_NoReturn, CActionBase, 0)
IMPLEMENT_SERIAL(CAction1_Return, CActionBase, 0)
IMPLEMENT_SERIAL(CActionN_NoReturn, CActionBase, 0)
IMPLEMENT_SERIAL(CActionN_AssignNoReturn, CActionBase, 0)

namespace
{
[[noreturn]] void ThrowMissingPart(CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

// The function passes through a local base-class pointer because a reference to T* cannot stand in
// for a reference to CFcnBase*. The cast back relies on `expected` being the class of T, so the
// two must be changed together.
template <class T> void SerializeFcn(CArchive& ar, CStoredFcn& stored, T*& fcn, const CRuntimeClass* expected)
{
    CFcnBase* field = fcn;
    stored.Serialize(ar, field, expected);
    fcn = static_cast<T*>(field);
}

void SerializeTail(CArchive& ar, CString& description, CActionBase*& next)
{
    CMathObject::SerializePtr(ar, description);
    CMathObject::SerializePtr(ar, next);
}

// The count, then each argument as an object.
void SerializeArgs(CArchive& ar, CArgArray& args)
{
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(args.GetSize());
        for (int i = 0; i < args.GetSize(); ++i)
            ar.WriteObject(args.GetAt(i));
        return;
    }
    LONG count = 0;
    // For a count of 3, the check below asks for 6 remaining bytes, so an absurd count is met
    // before the loop starts.
    ar >> count;
    // A negative count must be refused before the cast to ULONGLONG below, where -1 would turn
    // into a huge number.
    if (count < 0)
        ThrowMissingPart(ar);
    // Every stored argument takes at least a two-byte tag.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * 2);
    // Loading replaces the list; it is emptied only once the count has passed its checks.
    args.RemoveAll();
    for (LONG i = 0; i < count; ++i)
    {
        CArgBase* arg = nullptr;
        CMathObject::SerializePtr(ar, arg);
        // A null element counts as damage, so a loaded list holds no null arguments.
        if (!arg)
            ThrowMissingPart(ar);
        args.Add(arg);
    }
}

// A null `from` acts as an empty list. Existing elements stay in front, and only pointers are
// added, so both lists refer to the same arguments.
void AppendArgs(CArgArray& to, CArgArray* from)
{
    for (int i = 0; from && i < from->GetSize(); ++i)
        to.Add(from->GetAt(i));
}
} // namespace

// ---- CAction1_NoReturn ----

void CAction1_NoReturn::Set(CFcnBase* fcn)
{
    // A null or a function of another kind leaves the present function in place.
    if (fcn && fcn->IsKindOf(RUNTIME_CLASS(CFcn1_NoReturn)))
        m_pFcn = static_cast<CFcn1_NoReturn*>(fcn);
}

void CAction1_NoReturn::Set(CArgBase* arg)
{
    m_pArg = arg;
}

// Takes element 0 and ignores the rest; a null or empty array keeps the earlier argument.
void CAction1_NoReturn::Set(CArgArray* args)
{
    if (args && args->GetSize() >= 1)
        m_pArg = args->GetAt(0);
}

// The function alone decides whether the argument is acceptable. When it refuses, the step returns
// 0 and ExecuteOne is not called.
int CAction1_NoReturn::Execute(CErrorBase* errors)
{
    if (!m_pFcn->TestValues(errors, m_pArg))
        return 0;
    m_pFcn->ExecuteOne(m_pArg);
    return 1;
}

// Built in the member m_strText so that the returned pointer outlives the call; a missing argument
// gives "text()".
const char* CAction1_NoReturn::GetDescription()
{
    m_strText = m_strDescription;
    m_strText += "(";
    m_strText += m_pArg ? m_pArg->GetName() : "";
    m_strText += ")";
    return m_strText;
}

MathTreeItem CAction1_NoReturn::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, m_pArg);
}

void CAction1_NoReturn::Serialize(CArchive& ar)
{
    CActionBase::Serialize(ar);
    SerializeFcn(ar, m_storedFcn, m_pFcn, RUNTIME_CLASS(CFcn1_NoReturn));
    SerializePtr(ar, m_pArg);
    SerializeTail(ar, m_strDescription, m_pNext);
    if (ar.IsStoring())
        return;
    // Both fields are checked before Resolve, so that an incomplete action is rejected first.
    if (!m_pFcn || !m_pArg)
        ThrowMissingPart(ar);
    m_pFcn = static_cast<CFcn1_NoReturn*>(m_storedFcn.Resolve(ar));
}

void CAction1_NoReturn::NullPointers()
{
    CActionBase::NullPointers();
    m_pArg = nullptr;
    m_pFcn = nullptr;
    m_storedFcn.Forget();
}

// ---- CAction1_Return ----

void CAction1_Return::Set(CFcnBase* fcn)
{
    if (fcn && fcn->IsKindOf(RUNTIME_CLASS(CFcn1_Return)))
        m_pFcn = static_cast<CFcn1_Return*>(fcn);
}

void CAction1_Return::Set(CArgBase* arg)
{
    m_pArg = arg;
}

void CAction1_Return::Set(CArgArray* args)
{
    if (args && args->GetSize() >= 1)
        m_pArg = args->GetAt(0);
}

// Takes any argument class, and a null as well, which replaces the earlier result.
void CAction1_Return::SetResult(CArgBase* result)
{
    m_pResult = result;
}

CArgBase* CAction1_Return::GetResult()
{
    return m_pResult;
}

// When the function refuses the argument, the result keeps its earlier content; the numeric
// actions mark theirs invalid in that case.
int CAction1_Return::Execute(CErrorBase* errors)
{
    if (!m_pFcn->TestValues(errors, m_pArg))
        return 0;
    m_pFcn->Execute(m_pArg, m_pResult);
    return 1;
}

const char* CAction1_Return::GetDescription()
{
    m_strText = m_strDescription;
    m_strText += "(";
    m_strText += m_pArg ? m_pArg->GetName() : "";
    m_strText += ")";
    return m_strText;
}

MathTreeItem CAction1_Return::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, m_pArg, m_pResult);
}

void CAction1_Return::Serialize(CArchive& ar)
{
    CActionBase::Serialize(ar);
    SerializeFcn(ar, m_storedFcn, m_pFcn, RUNTIME_CLASS(CFcn1_Return));
    SerializePtr(ar, m_pArg);
    SerializePtr(ar, m_pResult);
    SerializeTail(ar, m_strDescription, m_pNext);
    if (ar.IsStoring())
        return;
    // The result is required too, because Execute hands it to the function without a test.
    if (!m_pFcn || !m_pArg || !m_pResult)
        ThrowMissingPart(ar);
    m_pFcn = static_cast<CFcn1_Return*>(m_storedFcn.Resolve(ar));
}

void CAction1_Return::NullPointers()
{
    CActionBase::NullPointers();
    m_pArg = nullptr;
    m_pResult = nullptr;
    m_pFcn = nullptr;
    m_storedFcn.Forget();
}

// ---- CActionN_NoReturn ----

void CActionN_NoReturn::Set(CFcnBase* fcn)
{
    if (fcn && fcn->IsKindOf(RUNTIME_CLASS(CFcnN_NoReturn)))
        m_pFcn = static_cast<CFcnN_NoReturn*>(fcn);
}

// Replaces the list, while the array overload adds to it: Set(a) followed by an array of b and c
// leaves a, b, c.
void CActionN_NoReturn::Set(CArgBase* arg)
{
    m_args.RemoveAll();
    m_args.Add(arg);
}

void CActionN_NoReturn::Set(CArgArray* args)
{
    AppendArgs(m_args, args);
}

// The whole list is judged before ExecuteAllArgs is called, so one refused argument keeps the
// function from running on the others.
int CActionN_NoReturn::Execute(CErrorBase* errors)
{
    if (!m_pFcn->TestAllArgs(errors, &m_args))
        return 0;
    m_pFcn->ExecuteAllArgs(&m_args);
    return 1;
}

const char* CActionN_NoReturn::GetDescription()
{
    m_strText = m_strDescription;
    AddDescription(m_strText, &m_args);
    return m_strText;
}

MathTreeItem CActionN_NoReturn::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, &m_args, nullptr);
}

void CActionN_NoReturn::Serialize(CArchive& ar)
{
    CActionBase::Serialize(ar);
    SerializeFcn(ar, m_storedFcn, m_pFcn, RUNTIME_CLASS(CFcnN_NoReturn));
    SerializeArgs(ar, m_args);
    SerializeTail(ar, m_strDescription, m_pNext);
    if (ar.IsStoring())
        return;
    // Only the function needs a check here: SerializeArgs has already thrown for a null argument,
    // and an empty list is accepted.
    if (!m_pFcn)
        ThrowMissingPart(ar);
    m_pFcn = static_cast<CFcnN_NoReturn*>(m_storedFcn.Resolve(ar));
}

void CActionN_NoReturn::NullPointers()
{
    CActionBase::NullPointers();
    m_pFcn = nullptr;
    m_args.RemoveAll();
    m_storedFcn.Forget();
}

// ---- CActionN_AssignNoReturn ----

void CActionN_AssignNoReturn::Set(CArgBase*)
{
    // The parameter is not used and m_pSource stays as it was. Call this before giving a reused
    // action a new array.
    m_args.RemoveAll();
}

void CActionN_AssignNoReturn::Set(CArgArray* args)
{
    // One source and at least one target are needed; a shorter array changes nothing.
    if (!args || args->GetSize() < 2)
        return;
    m_pSource = args->GetAt(0);
    // The source is appended along with its targets. From an empty list, an array of s, a, b gives
    // s at index 0, which is why Execute starts at 1. On a list that is not empty, the new source
    // would land past index 0 and be treated as a target.
    AppendArgs(m_args, args);
}

int CActionN_AssignNoReturn::Execute(CErrorBase*)
{
    if (!m_pSource)
        return 0;
    // Read once before the loop, so all targets get the same treatment even if the source is also
    // among them.
    const BOOL valid = m_pSource->IsValid();
    for (int i = 1; i < m_args.GetSize(); ++i)
    {
        CArgBase* target = m_args.GetAt(i);
        if (!target)
            continue;
        if (valid)
            target->Assign(m_pSource);
        else
            target->SetInvalid();
    }
    return 1;
}

const char* CActionN_AssignNoReturn::GetDescription()
{
    m_strText = m_strDescription;
    AddDescription(m_strText, &m_args);
    return m_strText;
}

MathTreeItem CActionN_AssignNoReturn::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, &m_args, nullptr);
}

void CActionN_AssignNoReturn::Serialize(CArchive& ar)
{
    CActionBase::Serialize(ar);
    SerializePtr(ar, m_pSource);
    SerializeArgs(ar, m_args);
    SerializeTail(ar, m_strDescription, m_pNext);
    if (ar.IsStoring())
        return;
    // Execute could do nothing without a source, so its absence makes the load fail. Null list
    // elements were refused earlier, in SerializeArgs.
    if (!m_pSource)
        ThrowMissingPart(ar);
}

void CActionN_AssignNoReturn::NullPointers()
{
    CActionBase::NullPointers();
    m_pSource = nullptr;
    m_args.RemoveAll();
}
