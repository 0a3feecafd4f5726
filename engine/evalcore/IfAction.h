// Conditionals: CIfAction runs its then or else chain by the condition argument and runs
// neither when the condition is invalid; CIfValidAction chooses by validity alone;
// CIfSetInvAction marks both branches' results invalid when the condition is invalid.
#pragma once

#include "engine/evalcore/ActionBase.h"

class CIfAction : public CComposedAction
{
    DECLARE_SERIAL(CIfAction)
public:
    using CActionBase::AddToTree;
    using CActionBase::SetInvalid;
    using CComposedAction::SetActive;

    CIfAction();
    CIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain, CArgBase* conditionArg);
    ~CIfAction() override;

    // Condition chain, then chain, else chain, condition argument, next action.
    void Serialize(CArchive& ar) override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    int Execute(CErrorBase* errors) override;
    // The same text for all three kinds: the condition chain, then the branches under a test
    // of the condition argument's validity and truth.
    int ExecuteCPP(CCPPBase* cpp) override;
    CArgBase* GetResult() override;
    void NullPointers() override;
    void SetInvalid() override;
    void SetActive(int active) override;
    int StepOverTraceInto(CErrorBase* errors, int stepOver, int& done) override;
    BOOL ConditionOK() override;

    virtual BOOL ConditionValid();

    CActionBase* GetCondition() const { return m_pCondition; }
    CActionBase* GetThen() const { return m_pThen; }
    CActionBase* GetElse() const { return m_pElse; }
    CArgBase* GetConditionArg() const { return m_pConditionArg; }

protected:
    // Execution and stepping of all three kinds; `invalidateBranches` is the ifsetinv rule.
    int ExecuteIf(CErrorBase* errors, bool invalidateBranches);
    int StepIf(CErrorBase* errors, int stepOver, int& done, bool invalidateBranches);
    int TestCondition(CErrorBase* errors, int& done, bool invalidateBranches);

    CActionBase* m_pCondition = nullptr;
    CActionBase* m_pThen = nullptr;
    CActionBase* m_pElse = nullptr;
    CArgBase* m_pConditionArg = nullptr;
};

class CIfValidAction : public CIfAction
{
    DECLARE_SERIAL(CIfValidAction)
public:
    CIfValidAction();
    CIfValidAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                   CArgBase* conditionArg);

    // The condition argument's validity.
    BOOL ConditionOK() override;
    // Always 1: the branch is chosen by validity alone.
    BOOL ConditionValid() override;
};

class CIfSetInvAction : public CIfAction
{
    DECLARE_SERIAL(CIfSetInvAction)
public:
    CIfSetInvAction();
    CIfSetInvAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                    CArgBase* conditionArg);

    int Execute(CErrorBase* errors) override;
    int StepOverTraceInto(CErrorBase* errors, int stepOver, int& done) override;
};
