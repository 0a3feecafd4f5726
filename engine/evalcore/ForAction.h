// Loops: CForAction runs its initialisation, then body, increment and condition while the
// condition argument holds. Break and continue are marks on the loop: a break ends the
// loop at its next condition test (the rest of the round still runs); nothing reads the
// continue mark. CBreakForAction and CContinueForAction set them.
#pragma once

#include "engine/evalcore/ActionBase.h"

class CForAction : public CComposedAction
{
    DECLARE_SERIAL(CForAction)
public:
    using CActionBase::AddToTree;
    using CActionBase::SetInvalid;
    using CComposedAction::SetActive;

    CForAction();
    CForAction(CActionBase* init, CActionBase* condition, CActionBase* increment, CActionBase* body,
               CArgBase* conditionArg);
    ~CForAction() override;

    // Initialisation, condition, body and increment chains, condition argument, next action.
    void Serialize(CArchive& ar) override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    int Execute(CErrorBase* errors) override;
    // A while loop on the condition argument's validity and truth, with the initialisation
    // and condition chains before it and the body, increment and condition inside.
    int ExecuteCPP(CCPPBase* cpp) override;
    CArgBase* GetResult() override;
    void NullPointers() override;
    void SetInvalid() override;
    void SetActive(int active) override;
    int StepOverTraceInto(CErrorBase* errors, int stepOver, int& done) override;
    // 0 once the break mark is set, else the condition argument's answer.
    BOOL ConditionOK() override;

    virtual void Break();
    virtual void Continue();

    BOOL IsBreakMarked() const { return m_bBreak; }
    // What a loop does first when it starts: clear both marks.
    void ResetMarks()
    {
        m_bBreak = 0;
        m_bContinue = 0;
    }
    BOOL IsContinueMarked() const { return m_bContinue; }
    CActionBase* GetInit() const { return m_pInit; }
    CActionBase* GetCondition() const { return m_pCondition; }
    CActionBase* GetIncrement() const { return m_pIncrement; }
    CActionBase* GetBody() const { return m_pBody; }
    CArgBase* GetConditionArg() const { return m_pConditionArg; }

protected:
    int AfterInit(CErrorBase* errors, int& done);
    int TestLoop(CErrorBase* errors, int& done);
    // Starts the first existing of the given parts; with none, the next step tests the
    // loop condition.
    void StartPart(CErrorBase* errors, bool body, bool increment);

    CActionBase* m_pCondition = nullptr;
    CActionBase* m_pInit = nullptr;
    CActionBase* m_pIncrement = nullptr;
    CActionBase* m_pBody = nullptr;
    CArgBase* m_pConditionArg = nullptr;
    int m_bBreak = 0;
    int m_bContinue = 0;
};

class CBreakForAction : public CActionBase
{
    DECLARE_SERIAL(CBreakForAction)
public:
    CBreakForAction();
    explicit CBreakForAction(CForAction* loop);
    // Loop (not owned), next action.
    void Serialize(CArchive& ar) override;
    int Execute(CErrorBase* errors) override;
    void NullPointers() override;
    CForAction* GetLoop() const { return m_pLoop; }
    void SetLoop(CForAction* loop)
    {
        m_pLoop = loop;
        NoteChainEdit();
    }

protected:
    CForAction* m_pLoop = nullptr;
};

class CContinueForAction : public CActionBase
{
    DECLARE_SERIAL(CContinueForAction)
public:
    CContinueForAction();
    explicit CContinueForAction(CForAction* loop);
    void Serialize(CArchive& ar) override;
    int Execute(CErrorBase* errors) override;
    void NullPointers() override;
    CForAction* GetLoop() const { return m_pLoop; }
    void SetLoop(CForAction* loop)
    {
        m_pLoop = loop;
        NoteChainEdit();
    }

protected:
    CForAction* m_pLoop = nullptr;
};
