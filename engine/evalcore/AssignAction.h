// Assignments: CAssignAction copies a source argument into a target after running the part
// chain that computes the source; an invalid source makes the target invalid or runs the
// else-assignment instead. CAssignActionArchive copies through the value records, for
// arguments of different classes.
#pragma once

#include "engine/evalcore/ActionBase.h"

class CAssignAction : public CComposedAction
{
    DECLARE_SERIAL(CAssignAction)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;
    using CActionBase::SetInvalid;

    CAssignAction() = default;
    CAssignAction(CArgBase* target, CArgBase* source, CActionBase* chain);
    ~CAssignAction() override;

    // Part chain, target, source, else-assignment, next action.
    void Serialize(CArchive& ar) override;
    // Target name, " = ", source name.
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    int Execute(CErrorBase* errors) override;
    // The assignment between "//( $ASSIGN:" and "//) $END_ASSIGN" comment lines.
    int ExecuteCPP(CCPPBase* cpp) override;
    CArgBase* GetResult() override;
    void NullPointers() override;
    void SetInvalid() override;
    void SetActive(int active) override;
    using CComposedAction::SetActive;
    int StepOverTraceInto(CErrorBase* errors, int stepOver, int& done) override;

    // target->Assign(source).
    virtual int Assign();

    void Set(CArgBase* target, CArgBase* source, CActionBase* chain);
    CArgBase* GetTarget() const { return m_pTarget; }
    CArgBase* GetSource() const { return m_pSource; }
    CActionBase* GetChain() const { return m_pChain; }
    CAssignAction* GetElseAssign() const { return m_pElse; }
    // Takes ownership of the assignment that runs when the source is invalid.
    void SetElseAssign(CAssignAction* elseAssign)
    {
        m_pElse = elseAssign;
        NoteChainEdit();
    }

protected:
    int AssignmentStep(CErrorBase* errors, int& done);
    // The lines of this assignment alone: an else-assignment is written without what
    // follows it, as it runs without it.
    void ExecuteOwnCPP(CCPPBase* cpp);

    CArgBase* m_pTarget = nullptr;
    CArgBase* m_pSource = nullptr;
    CActionBase* m_pChain = nullptr;
    CAssignAction* m_pElse = nullptr;
};

class CAssignActionArchive : public CAssignAction
{
    DECLARE_SERIAL(CAssignActionArchive)
public:
    using CAssignAction::CAssignAction;
    CAssignActionArchive() = default;

    // Lets the source write its value record and the target read it; 1 whether or not the
    // target took the value.
    int Assign() override;
};
