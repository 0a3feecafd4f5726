// CActionBase and CComposedAction: chains, their execution, invalidation, activation and
// the stepping support of composed actions.
#include "engine/evalcore/ActionBase.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/Archive.h"

IMPLEMENT_DYNCREATE(CActionBase, CMathObject)
IMPLEMENT_DYNCREATE(CComposedAction, CActionBase)

std::atomic<ULONGLONG> CActionBase::s_nChainEdits{0};

namespace
{
// Counted for every action made (initial-exec, as the object blocks' lists are: the engine
// library is loaded with the program).
thread_local ULONGLONG t_actionSerial __attribute__((tls_model("initial-exec"))) = 0;
// Set while ResetStepStates walks a chain with SetActive(0), which visits every part.
thread_local bool t_resetStepStates = false;
} // namespace

CActionBase::CActionBase() : m_nCreationSerial(++t_actionSerial) {}

CActionBase::~CActionBase()
{
    // A long chain is destroyed one action after the other, not by recursion.
    CActionBase* next = m_pNext;
    m_pNext = nullptr;
    while (next)
    {
        CActionBase* following = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
        next = following;
    }
}

void CMathObject::SerializePtr(CArchive& ar, CActionBase*& action)
{
    CActionBase::SerializeOwned(ar, action, RUNTIME_CLASS(CActionBase));
}

void CActionBase::SerializeOwned(CArchive& ar, CActionBase*& action, const CRuntimeClass* expected)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(action);
        return;
    }
    const ULONGLONG before = t_actionSerial;
    auto* read = static_cast<CActionBase*>(ar.ReadObject(expected));
    // An action made before this read is a back-reference: a second owner or a cycle.
    if (read && read->m_nCreationSerial <= before)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    action = read;
}

BOOL CActionBase::IsAction()
{
    return TRUE;
}

BOOL CActionBase::IsActive()
{
    return m_bActive;
}

BOOL CActionBase::IsBrkPoint()
{
    return m_bBrkPoint;
}

BOOL CActionBase::IsBrkLine()
{
    return m_bBrkLine;
}

void CActionBase::SetBrkPoint()
{
    m_bBrkPoint = m_bBrkPoint ? 0 : 1;
}

void CActionBase::SetBrkLine()
{
    m_bBrkLine = 1;
}

const char* CActionBase::GetDescription()
{
    m_strText = m_strDescription + " CActionBase";
    return m_strText;
}

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, this);
    if (m_pNext)
        m_pNext->AddToTree(host, item);
    return own;
}

int CActionBase::Execute(CErrorBase*)
{
    return 0;
}

int CActionBase::ExecuteAll(CErrorBase* errors)
{
    if (!CExecutionBudget::Charge())
        return 0;
    int result = Execute(errors);
    for (CActionBase* action = m_pNext; action && result; action = action->m_pNext)
    {
        if (!CExecutionBudget::Charge())
            return 0;
        result = action->Execute(errors) ? 1 : 0;
    }
    return result;
}

int CActionBase::ExecuteAllCPP(CCPPBase* cpp)
{
    return cpp ? ExecuteCPP(cpp) : 0;
}

void CActionBase::SetResult(CArgBase*) {}

CArgBase* CActionBase::GetResult()
{
    return nullptr;
}

BOOL CActionBase::TestValid(CArgBase* a, CArgBase* b)
{
    return a->IsValid() && b->IsValid();
}

BOOL CActionBase::TestValid(CArgBase* a)
{
    return a->IsValid();
}

void CActionBase::Set(CArgArray*) {}

void CActionBase::Set(CArgBase*, CArgBase*) {}

void CActionBase::Set(CArgBase*) {}

void CActionBase::Set(CFcnBase*) {}

void CActionBase::NullPointers()
{
    m_pNext = nullptr;
    NoteChainEdit();
}

namespace
{
// Walks the rest of a chain one action after the other instead of by recursion along the next
// pointers, so that a script of any length cannot exhaust the stack. Each action is still
// called through its own (virtual) operation; the base part of that operation sees that it
// is the one being walked and leaves the rest of the chain to the walk. A part chain inside
// an action starts a walk of its own.
template <typename Op>
void WalkRestOfChain(CActionBase* self, CActionBase* next, CActionBase*& current, Op op)
{
    if (!next || self == current)
        return;
    CActionBase* const saved = current;
    for (CActionBase* action = next; action; action = action->GetNext())
    {
        current = action;
        op(action);
    }
    current = saved;
}

thread_local CActionBase* t_invalidWalk = nullptr;
thread_local CActionBase* t_inactiveWalk = nullptr;
thread_local CActionBase* t_cppWalk = nullptr;
} // namespace

int CActionBase::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    // An action without a C++ form writes nothing of its own, but the actions after it still
    // write theirs: the text of a chain never stops short. The emitter counts what is
    // missing, so that an incomplete text is never taken for a whole one.
    ++cpp->m_nLeftOut;
    ExecuteNextCPP(cpp);
    return 0;
}

void CActionBase::ExecuteNextCPP(CCPPBase* cpp)
{
    WalkRestOfChain(this, m_pNext, t_cppWalk, [cpp](CActionBase* a) { a->ExecuteCPP(cpp); });
}

void CActionBase::SetInvalid()
{
    WalkRestOfChain(this, m_pNext, t_invalidWalk, [](CActionBase* a) { a->SetInvalid(); });
}

void CActionBase::SetInvalid(CActionBase* chain)
{
    if (chain)
        chain->SetInvalid();
}

void CActionBase::Delete(CActionBase*& action)
{
    delete action;
    action = nullptr;
}

namespace
{
void AppendNames(CString& out, CArgBase* const* args, int count)
{
    out += "(";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += ",";
        if (args[i])
            out += args[i]->GetName();
    }
    out += ")";
}
} // namespace

void CActionBase::AddDescription(CString& out, CArgArray* args)
{
    out += "(";
    for (int i = 0; args && i < args->GetSize(); ++i)
    {
        if (i > 0)
            out += ",";
        if (CArgBase* arg = args->GetAt(i))
            out += arg->GetName();
    }
    out += ")";
}

void CActionBase::AddDescription(CString& out, CArgBase* a1, CArgBase* a2, CArgBase* a3, CArgBase* a4)
{
    CArgBase* args[] = {a1, a2, a3, a4};
    AppendNames(out, args, 4);
}

void CActionBase::AddDescription(CString& out, CArgBase* a1, CArgBase* a2, CArgBase* a3)
{
    CArgBase* args[] = {a1, a2, a3};
    AppendNames(out, args, 3);
}

void CActionBase::AddDescription(CString& out, CArgBase* a1, CArgBase* a2)
{
    CArgBase* args[] = {a1, a2};
    AppendNames(out, args, 2);
}

void CActionBase::AddDescription(CString& out, CArgBase* a1)
{
    CArgBase* args[] = {a1};
    AppendNames(out, args, 1);
}

namespace
{
MathTreeItem AddWithArgs(CActionBase* action, CMathTreeBase* host, MathTreeItem item, CArgBase* const* args,
                         int count)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, action);
    for (int i = 0; i < count; ++i)
    {
        if (args[i])
            args[i]->AddToTree(host, own);
    }
    if (CActionBase* next = action->GetNext())
        next->AddToTree(host, item);
    return own;
}
} // namespace

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2,
                                    CArgBase* a3, CArgBase* a4)
{
    CArgBase* args[] = {a1, a2, a3, a4};
    return AddWithArgs(this, host, item, args, 4);
}

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item, CArgArray* args, CArgBase* result)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, this);
    for (int i = 0; args && i < args->GetSize(); ++i)
    {
        if (CArgBase* arg = args->GetAt(i))
            arg->AddToTree(host, own);
    }
    if (result)
        result->AddToTree(host, own);
    if (m_pNext)
        m_pNext->AddToTree(host, item);
    return own;
}

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2,
                                    CArgBase* a3)
{
    CArgBase* args[] = {a1, a2, a3};
    return AddWithArgs(this, host, item, args, 3);
}

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2)
{
    CArgBase* args[] = {a1, a2};
    return AddWithArgs(this, host, item, args, 2);
}

MathTreeItem CActionBase::AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1)
{
    CArgBase* args[] = {a1};
    return AddWithArgs(this, host, item, args, 1);
}

void CActionBase::SetActive(int active)
{
    m_bActive = active;
    if (!active)
        WalkRestOfChain(this, m_pNext, t_inactiveWalk, [](CActionBase* a) { a->SetActive(0); });
}

int CActionBase::StepOverTraceInto(CErrorBase* errors, int, int& done)
{
    m_bActive = 0;
    done = 1;
    return Execute(errors);
}

CActionBase* CActionBase::GetActiveSubAction()
{
    return this;
}

CActionBase* CComposedAction::GetActiveSubAction()
{
    return m_pCurrentPart ? m_pCurrentPart : this;
}

void CComposedAction::SetActive(int active)
{
    if (!active && t_resetStepStates)
    {
        m_nStepState = 0;
        m_pCurrentPart = nullptr;
    }
    CActionBase::SetActive(active);
}

void CComposedAction::ResetStepStates(CActionBase* chain)
{
    if (!chain)
        return;
    t_resetStepStates = true;
    chain->SetActive(0);
    t_resetStepStates = false;
}

BOOL CComposedAction::ConditionOK()
{
    return FALSE;
}

int CComposedAction::SetActive(CErrorBase*, CActionBase* part, int state)
{
    if (!part)
        return 0;
    m_pCurrentPart = part;
    part->SetActive(1);
    m_nStepState = state;
    return 1;
}

int CComposedAction::NextAction(CErrorBase* errors, int stepOver)
{
    if (!m_pCurrentPart)
        return 1;
    int partDone = 0;
    m_pCurrentPart->StepOverTraceInto(errors, stepOver, partDone);
    // A part may have pumped messages and a handler may have cleared the script: without
    // partDone nothing of this action is touched again.
    if (!partDone)
        return 0;
    CActionBase* next = m_pCurrentPart->GetNext();
    if (!next)
        return 1;
    m_pCurrentPart = next;
    next->SetActive(1);
    return 0;
}
