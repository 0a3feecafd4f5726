// Loops and their break and continue marks: execution, invalidation, stepping and the
// stored records.
#include "engine/evalcore/ForAction.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/Archive.h"

// Runs loops in two ways: Execute goes through the whole loop in one call, while StepOverTraceInto
// advances it one step per call and remembers its place in m_nStepState and m_pCurrentPart. Both
// take the parts in the order initialisation, condition, then body, increment and condition again
// for each round. Both ask ConditionOK whether another round follows, and that is where a break
// mark set by CBreakForAction takes effect. A change to the order of the parts must be made in
// both paths.
IMPLEMENT_SERIAL(CForAction, CComposedAction, 0)
IMPLEMENT_SERIAL(CBreakForAction, CActionBase, 0)
IMPLEMENT_SERIAL(CContinueForAction, CActionBase, 0)

namespace
{
// The numbers do not follow the running order: a traced loop with all its parts goes 0, 1, 2, then
// 4, 3, 2 for each round.
enum StepState
{
    kNotStarted = 0,
    kInInit = 1,
    kInCondition = 2,
    kInIncrement = 3,
    kInBody = 4
};

// The loop field of break and continue records: a loop is never owned there, so it may be
// a back-reference (it usually is: the loop that holds the break action).
void SerializeLoop(CArchive& ar, CForAction*& loop)
{
    if (ar.IsStoring())
        ar.WriteObject(loop);
    else
        loop = static_cast<CForAction*>(ar.ReadObject(RUNTIME_CLASS(CForAction)));
}
} // namespace

CForAction::CForAction()
{
    m_strDescription = "for";
}

CForAction::CForAction(CActionBase* init, CActionBase* condition, CActionBase* increment, CActionBase* body,
                       CArgBase* conditionArg)
    : m_pCondition(condition), m_pInit(init), m_pIncrement(increment), m_pBody(body),
      m_pConditionArg(conditionArg)
{
    m_strDescription = "for";
}

CForAction::~CForAction()
{
    // The loop owns its four chains. The condition argument is only referred to and is not deleted
    // here.
    delete m_pCondition;
    delete m_pInit;
    delete m_pIncrement;
    delete m_pBody;
}

void CForAction::Serialize(CArchive& ar)
{
    // The order of the fields is the stored format, and it differs from the constructor's order:
    // the body comes before the increment.
    CComposedAction::Serialize(ar);
    SerializePtr(ar, m_pInit);
    SerializePtr(ar, m_pCondition);
    SerializePtr(ar, m_pBody);
    SerializePtr(ar, m_pIncrement);
    SerializePtr(ar, m_pConditionArg);
    SerializePtr(ar, m_pNext);
    // ConditionOK uses the argument without a null test, so a record lacking it is refused at
    // loading.
    if (ar.IsLoading() && !m_pConditionArg)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

MathTreeItem CForAction::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, this);
    const struct
    {
        const char* label;
        CActionBase* chain;
    } parts[] = {{"Init", m_pInit}, {"Cond", m_pCondition}, {"Body", m_pBody}, {"Incr", m_pIncrement}};
    // A label is added even for an empty part, so each loop shows the same four entries.
    for (const auto& part : parts)
    {
        MathTreeItem label = host->Add(own, part.label);
        if (part.chain)
            part.chain->AddToTree(host, label);
    }
    // The next action goes under the parent item, which makes it a sibling of this loop and not a
    // child.
    if (m_pNext)
        m_pNext->AddToTree(host, item);
    return own;
}

int CForAction::Execute(CErrorBase* errors)
{
    // A loop that was broken in an earlier run starts afresh.
    ResetMarks();
    if (!Run(m_pInit, errors))
        return 0;
    if (!Run(m_pCondition, errors))
        return 0;
    // The condition is tested before the first round, so a loop may end successfully without
    // running its body or charging a step.
    if (!ConditionOK())
        return 1;
    for (;;)
    {
        // Charged per round in addition to the actions inside, so a loop whose chains are empty
        // still uses up the budget. Three rounds cost three steps here.
        if (!CExecutionBudget::Charge())
            return 0;
        // The first part that fails skips the others and ends the loop with 0. A break is no
        // failure: when the body sets the mark in round 3, that round's increment and condition
        // still run, and the test below then returns 1.
        if (!Run(m_pBody, errors) || !Run(m_pIncrement, errors) || !Run(m_pCondition, errors))
            return 0;
        if (!ConditionOK())
            return 1;
    }
}

int CForAction::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    {
        CIndentCPP action(cpp);
        const CString condition = CCPPBase::NameCPP(m_pConditionArg);
        cpp->AddLine("//( $FOR:");
        if (m_pInit)
        {
            CIndentCPP part(cpp);
            cpp->AddLine("// initialization:");
            EmitCPP(m_pInit, cpp);
        }
        if (m_pCondition)
        {
            CIndentCPP part(cpp);
            cpp->AddLine("// condition evaluating:");
            EmitCPP(m_pCondition, cpp);
        }
        // Unlike the interpreter, the written loop also tests the condition's validity.
        cpp->AddLine("while (" + condition + "->IsValid() && " + condition + "->ConditionOK())");
        CIndentCPP loop(cpp);
        cpp->AddLine("{ // body:");
        EmitCPP(m_pBody, cpp);
        if (m_pIncrement)
        {
            CIndentCPP part(cpp);
            cpp->AddLine("// incrementing:");
            EmitCPP(m_pIncrement, cpp);
        }
        // The condition chain is written a second time because the while line only tests the
        // argument and does not compute it. Without this copy the written loop would keep testing
        // the value from before the first round.
        if (m_pCondition)
        {
            CIndentCPP part(cpp);
            cpp->AddLine("// condition evaluating:");
            EmitCPP(m_pCondition, cpp);
        }
        cpp->AddLine("};");
    }
    ExecuteNextCPP(cpp);
    return 1;
}

CArgBase* CForAction::GetResult()
{
    return m_pConditionArg;
}

void CForAction::NullPointers()
{
    // Drops the pointers without deleting anything, so the destructor finds no chains to delete
    // afterwards.
    CComposedAction::NullPointers();
    m_pCondition = nullptr;
    m_pInit = nullptr;
    m_pIncrement = nullptr;
    m_pBody = nullptr;
    m_pConditionArg = nullptr;
    m_pCurrentPart = nullptr;
    m_bBreak = 0;
    m_bContinue = 0;
}

void CForAction::SetInvalid()
{
    // The condition chain is not passed on here; only the initialisation, body and increment
    // chains are.
    CActionBase::SetInvalid(m_pInit);
    CActionBase::SetInvalid(m_pBody);
    CActionBase::SetInvalid(m_pIncrement);
    CComposedAction::SetInvalid();
}

void CForAction::SetActive(int active)
{
    CComposedAction::SetActive(active);
    // Only switching off reaches into the parts. Switching on marks the loop itself and leaves its
    // chains as they are.
    if (!active)
    {
        ClearActive(m_pCondition);
        ClearActive(m_pInit);
        ClearActive(m_pIncrement);
        ClearActive(m_pBody);
    }
}

BOOL CForAction::ConditionOK()
{
    // The mark is looked at first, so after a break the condition argument is not asked at all.
    if (m_bBreak)
        return FALSE;
    return m_pConditionArg->ConditionOK() ? TRUE : FALSE;
}

void CForAction::Break()
{
    m_bBreak = 1;
}

void CForAction::Continue()
{
    m_bContinue = 1;
}

void CForAction::StartPart(CErrorBase* errors, bool body, bool increment)
{
    // The tests follow the running order, and a nonzero answer from SetActive means that the part
    // has become the current one. With an empty body and body and increment both asked for, the
    // search falls through to the increment and then to the condition.
    if (body && SetActive(errors, m_pBody, kInBody))
        return;
    if (increment && SetActive(errors, m_pIncrement, kInIncrement))
        return;
    if (SetActive(errors, m_pCondition, kInCondition))
        return;
    // No part to run: the condition state without a current part tests the loop condition
    // at the next step.
    m_pCurrentPart = nullptr;
    m_nStepState = kInCondition;
}

int CForAction::AfterInit(CErrorBase* errors, int& done)
{
    // When there is a condition chain, this step ends by making it current, and the loop test
    // waits until that chain has run. Otherwise the test follows at once.
    if (SetActive(errors, m_pCondition, kInCondition))
        return 1;
    return TestLoop(errors, done);
}

int CForAction::TestLoop(CErrorBase* errors, int& done)
{
    if (!ConditionOK())
        return Finish(done);
    // The next part is chosen before the yield, so the loop's state is complete by the time other
    // handlers may run.
    StartPart(errors, true, true);
    // Between rounds the queue is pumped; a handler may clear the whole script, so nothing
    // of this action is touched afterwards.
    YYield();
    return 1;
}

int CForAction::StepOverTraceInto(CErrorBase* errors, int stepOver, int& done)
{
    m_bActive = 0;
    // Stepping over a loop not yet started runs all of it in this one call. Once inside, stepOver
    // is handed on to the current part instead, and the loop goes on part by part.
    if (m_nStepState == kNotStarted && stepOver)
    {
        const int result = Execute(errors);
        done = 1;
        return result;
    }
    done = 0;
    switch (m_nStepState)
    {
    case kNotStarted:
        // Tracing does not pass through Execute, so marks left by an earlier run must be cleared
        // here too, or an old break would end the loop at its first test.
        m_bBreak = 0;
        m_bContinue = 0;
        if (SetActive(errors, m_pInit, kInInit))
            return 1;
        return AfterInit(errors, done);
    case kInInit:
        // A zero from NextAction leaves the state as it is, so the next call carries on with the
        // same part.
        if (!NextAction(errors, stepOver))
            return 1;
        return AfterInit(errors, done);
    case kInCondition:
        if (!NextAction(errors, stepOver))
            return 1;
        return TestLoop(errors, done);
    case kInIncrement:
        if (NextAction(errors, stepOver))
            StartPart(errors, false, false);
        return 1;
    case kInBody:
        if (NextAction(errors, stepOver))
            StartPart(errors, false, true);
        return 1;
    default:
        return 1;
    }
}

CBreakForAction::CBreakForAction()
{
    m_strDescription = "break";
}

CBreakForAction::CBreakForAction(CForAction* loop) : m_pLoop(loop)
{
    m_strDescription = "break";
}

void CBreakForAction::Serialize(CArchive& ar)
{
    CActionBase::Serialize(ar);
    SerializeLoop(ar, m_pLoop);
    SerializePtr(ar, m_pNext);
    // Execute tolerates a missing loop, but a stored break without one is refused.
    if (ar.IsLoading() && !m_pLoop)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

int CBreakForAction::Execute(CErrorBase*)
{
    if (m_pLoop)
        m_pLoop->Break();
    // Answers success because a 0 would count as a failed action and end the loop with 0 instead
    // of letting it finish with 1.
    return 1;
}

void CBreakForAction::NullPointers()
{
    CActionBase::NullPointers();
    // The loop belongs to others, so the pointer is only forgotten.
    m_pLoop = nullptr;
}

CContinueForAction::CContinueForAction()
{
    m_strDescription = "continue";
}

CContinueForAction::CContinueForAction(CForAction* loop) : m_pLoop(loop)
{
    m_strDescription = "continue";
}

void CContinueForAction::Serialize(CArchive& ar)
{
    // The same layout as a break record: base fields, loop, next action. Loading must read them in
    // this order.
    CActionBase::Serialize(ar);
    SerializeLoop(ar, m_pLoop);
    SerializePtr(ar, m_pNext);
    if (ar.IsLoading() && !m_pLoop)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

int CContinueForAction::Execute(CErrorBase*)
{
    if (m_pLoop)
        m_pLoop->Continue();
    // Success lets the body go on with its next action; the mark alone does not cut the round
    // short.
    return 1;
}

void CContinueForAction::NullPointers()
{
    CActionBase::NullPointers();
    m_pLoop = nullptr;
}
