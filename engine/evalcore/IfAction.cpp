// Conditionals: execution, invalidation, stepping and the stored record.
#include "engine/evalcore/IfAction.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/Archive.h"

// Runs the three kinds of conditional through shared code. ExecuteIf does the whole action in one
// call, and StepIf does the same work in steps, with TestCondition choosing the branch. Both first
// run the condition chain, then ask ConditionValid, and only then ConditionOK. The derived kinds
// differ by overriding those two questions (ifvalid) or by asking that the branches be marked
// invalid (ifsetinv), so a change to the choice of branch must be made in both ExecuteIf and
// TestCondition.
IMPLEMENT_SERIAL(CIfAction, CComposedAction, 0)
IMPLEMENT_SERIAL(CIfValidAction, CIfAction, 0)
IMPLEMENT_SERIAL(CIfSetInvAction, CIfAction, 0)

CIfAction::CIfAction()
{
    m_strDescription = "if";
}

CIfAction::CIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                     CArgBase* conditionArg)
    : m_pCondition(condition), m_pThen(thenChain), m_pElse(elseChain), m_pConditionArg(conditionArg)
{
    m_strDescription = "if";
}

CIfAction::~CIfAction()
{
    // The three chains are owned here. The condition argument is not deleted, as it is only
    // referred to.
    delete m_pCondition;
    delete m_pThen;
    delete m_pElse;
}

void CIfAction::Serialize(CArchive& ar)
{
    // Storing and loading share these lines, so their order is the record's format.
    CComposedAction::Serialize(ar);
    SerializePtr(ar, m_pCondition);
    SerializePtr(ar, m_pThen);
    SerializePtr(ar, m_pElse);
    SerializePtr(ar, m_pConditionArg);
    SerializePtr(ar, m_pNext);
    // ConditionOK and ConditionValid use the argument without a null test, so loading must not let
    // a null one through.
    if (ar.IsLoading() && !m_pConditionArg)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

MathTreeItem CIfAction::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, this);
    MathTreeItem label = host->Add(own, "Cond");
    if (m_pCondition)
        m_pCondition->AddToTree(host, label);
    label = host->Add(own, "Yes");
    if (m_pThen)
        m_pThen->AddToTree(host, label);
    label = host->Add(own, "No");
    if (m_pElse)
        m_pElse->AddToTree(host, label);
    label = host->Add(own, "CondArg");
    if (m_pConditionArg)
        m_pConditionArg->AddToTree(host, label);
    // Added under the parent item, so the next action stands beside this one and not inside it.
    if (m_pNext)
        m_pNext->AddToTree(host, item);
    return own;
}

int CIfAction::ExecuteIf(CErrorBase* errors, bool invalidateBranches)
{
    // The chain must run before the tests below, because it computes the argument they read.
    if (!Run(m_pCondition, errors))
        return 0;
    if (!ConditionValid())
    {
        // The values the branches would assign keep what they held, unless the ifsetinv
        // rule marks them invalid.
        if (invalidateBranches)
        {
            CActionBase::SetInvalid(m_pThen);
            CActionBase::SetInvalid(m_pElse);
        }
        // An invalid condition is not an error: neither branch runs, yet the action succeeds and
        // the chain goes on.
        return 1;
    }
    // The result is that of the chosen branch, so a failure inside it becomes the failure of the
    // whole action.
    return Run(ConditionOK() ? m_pThen : m_pElse, errors);
}

int CIfAction::Execute(CErrorBase* errors)
{
    return ExecuteIf(errors, false);
}

int CIfAction::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    {
        CIndentCPP action(cpp);
        const CString condition = CCPPBase::NameCPP(m_pConditionArg);
        cpp->AddLine("//( $IF:");
        if (m_pCondition)
        {
            CIndentCPP part(cpp);
            cpp->AddLine("// $IF_COND:");
            EmitCPP(m_pCondition, cpp);
            cpp->AddLine("// $END_IF_COND:");
        }
        // Validity is tested outside and truth inside, so with an invalid condition the written
        // code skips both branches, as ExecuteIf does. A single combined test would send an
        // invalid condition to the else branch.
        cpp->AddLine("if (" + condition + "->IsValid())");
        {
            CIndentCPP test(cpp);
            cpp->AddLine("{ if (" + condition + "->ConditionOK()) // yes:");
            {
                CIndentCPP branch(cpp);
                if (m_pThen)
                {
                    cpp->AddLine("{");
                    EmitCPP(m_pThen, cpp);
                    // The brace is appended by hand because what ends its line depends on whether
                    // an else follows.
                    cpp->Indent();
                    cpp->m_strCode += "}";
                }
                else
                {
                    cpp->Indent();
                    // An empty block keeps the if statement complete, so that an else can still
                    // follow it.
                    cpp->m_strCode += "{ }";
                }
                // A semicolon before the else would end the if statement and leave the else
                // without one, so it is written only when there is no else chain.
                cpp->m_strCode += m_pElse ? "\n" : ";\n";
            }
            if (m_pElse)
            {
                cpp->AddLine(" else // no:");
                CIndentCPP branch(cpp);
                cpp->AddLine("{");
                EmitCPP(m_pElse, cpp);
                cpp->AddLine("};");
            }
            // The closing brace ends without a line break: the closing comment follows it
            // on the same line.
            cpp->Indent();
            cpp->m_strCode += "};";
        }
        cpp->AddLine("//) $END_IF:");
    }
    ExecuteNextCPP(cpp);
    return 1;
}

CArgBase* CIfAction::GetResult()
{
    return m_pConditionArg;
}

void CIfAction::NullPointers()
{
    // Nothing is deleted here; the destructor then has no chains left to delete.
    CComposedAction::NullPointers();
    m_pCondition = nullptr;
    m_pThen = nullptr;
    m_pElse = nullptr;
    m_pConditionArg = nullptr;
    m_pCurrentPart = nullptr;
}

void CIfAction::SetInvalid()
{
    // Both branches are passed on, whichever of them ran last. The condition chain is not.
    CActionBase::SetInvalid(m_pThen);
    CActionBase::SetInvalid(m_pElse);
    CComposedAction::SetInvalid();
}

void CIfAction::SetActive(int active)
{
    CComposedAction::SetActive(active);
    // Switching off also clears both branches and the condition chain, while switching on leaves
    // them alone.
    if (!active)
    {
        ClearActive(m_pCondition);
        ClearActive(m_pThen);
        ClearActive(m_pElse);
    }
}

BOOL CIfAction::ConditionOK()
{
    return m_pConditionArg->ConditionOK();
}

BOOL CIfAction::ConditionValid()
{
    return m_pConditionArg->IsValid();
}

int CIfAction::TestCondition(CErrorBase* errors, int& done, bool invalidateBranches)
{
    if (ConditionValid())
    {
        // State 2 means that a branch is running. When SetActive starts nothing, the action
        // finishes in this same step.
        if (SetActive(errors, ConditionOK() ? m_pThen : m_pElse, 2))
            return 1;
    }
    else if (invalidateBranches)
    {
        CActionBase::SetInvalid(m_pThen);
        CActionBase::SetInvalid(m_pElse);
    }
    return Finish(done);
}

int CIfAction::StepIf(CErrorBase* errors, int stepOver, int& done, bool invalidateBranches)
{
    m_bActive = 0;
    if (m_nStepState == 0 && stepOver)
    {
        // Execute is virtual, so stepping over an ifsetinv reaches its own version, which passes
        // the invalidation rule itself; invalidateBranches is not needed on this path.
        const int result = Execute(errors);
        done = 1;
        return result;
    }
    done = 0;
    // A traced conditional with a condition chain and a chosen branch goes from state 0 to 1 to 2
    // and then finishes. Without a condition chain, state 0 goes straight to the test.
    switch (m_nStepState)
    {
    case 0:
        if (SetActive(errors, m_pCondition, 1))
            return 1;
        return TestCondition(errors, done, invalidateBranches);
    case 1:
        // While this answers 0 the condition chain stays current, and no branch is chosen yet.
        if (!NextAction(errors, stepOver))
            return 1;
        return TestCondition(errors, done, invalidateBranches);
    case 2:
        if (!NextAction(errors, stepOver))
            return 1;
        // The branch is run once and the condition is not tested again.
        return Finish(done);
    default:
        return 1;
    }
}

int CIfAction::StepOverTraceInto(CErrorBase* errors, int stepOver, int& done)
{
    return StepIf(errors, stepOver, done, false);
}

CIfValidAction::CIfValidAction()
{
    m_strDescription = "ifvalid";
}

CIfValidAction::CIfValidAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                               CArgBase* conditionArg)
    : CIfAction(condition, thenChain, elseChain, conditionArg)
{
    m_strDescription = "ifvalid";
}

BOOL CIfValidAction::ConditionOK()
{
    // Here the validity itself is the question: a valid argument whose value is false still takes
    // the first branch.
    return m_pConditionArg->IsValid();
}

BOOL CIfValidAction::ConditionValid()
{
    // Must hold even for an invalid argument. Otherwise the shared code would skip both branches,
    // and the else chain could not run.
    return TRUE;
}

CIfSetInvAction::CIfSetInvAction()
{
    m_strDescription = "ifsetinv";
}

CIfSetInvAction::CIfSetInvAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                                 CArgBase* conditionArg)
    : CIfAction(condition, thenChain, elseChain, conditionArg)
{
    m_strDescription = "ifsetinv";
}

int CIfSetInvAction::Execute(CErrorBase* errors)
{
    // This and StepOverTraceInto must pass the same flag, so that a traced run leaves the same
    // values invalid as a full one.
    return ExecuteIf(errors, true);
}

int CIfSetInvAction::StepOverTraceInto(CErrorBase* errors, int stepOver, int& done)
{
    return StepIf(errors, stepOver, done, true);
}
