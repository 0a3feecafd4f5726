// CActionBase and CComposedAction: one compiled step of a script, linked into a chain that
// the action owns through its next pointer. The interpreter runs a chain with ExecuteAll;
// the debugger advances it with StepOverTraceInto. Values travel only through arguments,
// each with its validity flag.
#pragma once

#include "engine/evalcore/ArgBase.h"

#include <atomic>

class CCPPBase;
class CErrorBase;
class CFcnBase;

class CActionBase : public CMathObject
{
    DECLARE_DYNCREATE(CActionBase)
public:
    using CMathObject::AddToTree;

    CActionBase();
    // Destroys the rest of the chain (without recursing along it).
    ~CActionBase() override;

    BOOL IsAction() override;
    BOOL IsActive() override;
    BOOL IsBrkPoint() override;
    BOOL IsBrkLine() override;
    // Each call flips the breakpoint mark.
    void SetBrkPoint() override;
    void SetBrkLine() override;
    // The description text followed by " CActionBase".
    const char* GetDescription() override;
    // Adds the action, then the next action as its sibling.
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;

    virtual int Execute(CErrorBase* errors);
    // Appends the action's C++ lines to the emitter, then lets the rest of the chain append
    // theirs; 1 for an action with a C++ form. Every action writes its lines one level deeper
    // than the indentation it is called with.
    virtual int ExecuteCPP(CCPPBase* cpp);
    // Runs the chain from this action; stops at the first action that returns 0.
    virtual int ExecuteAll(CErrorBase* errors);
    // Emits the chain from this action, each action once and in order; the first action's
    // answer.
    virtual int ExecuteAllCPP(CCPPBase* cpp);
    virtual void SetResult(CArgBase* result);
    virtual CArgBase* GetResult();
    virtual BOOL TestValid(CArgBase* a, CArgBase* b);
    virtual BOOL TestValid(CArgBase* a);
    virtual void Set(CArgArray* args);
    virtual void Set(CArgBase* a1, CArgBase* a2);
    virtual void Set(CArgBase* a1);
    virtual void Set(CFcnBase* fcn);
    // Forgets the next action (and, in composed actions, parts and arguments) without
    // destroying anything, so that destroying the action afterwards destroys nothing else.
    virtual void NullPointers();
    // Marks invalid every value the rest of the chain would assign.
    virtual void SetInvalid();
    virtual void AddDescription(CString& out, CArgArray* args);
    virtual void AddDescription(CString& out, CArgBase* a1, CArgBase* a2, CArgBase* a3, CArgBase* a4);
    virtual void AddDescription(CString& out, CArgBase* a1, CArgBase* a2, CArgBase* a3);
    virtual void AddDescription(CString& out, CArgBase* a1, CArgBase* a2);
    virtual void AddDescription(CString& out, CArgBase* a1);
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2,
                                   CArgBase* a3, CArgBase* a4);
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item, CArgArray* args, CArgBase* result);
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2,
                                   CArgBase* a3);
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1, CArgBase* a2);
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item, CArgBase* a1);
    // Sets the active flag; clearing it clears the whole rest of the chain.
    virtual void SetActive(int active);
    // One debugger step: clears the active flag, sets done and executes the action.
    virtual int StepOverTraceInto(CErrorBase* errors, int stepOver, int& done);
    // The action the debugger stands at inside this one (the action itself when none).
    virtual CActionBase* GetActiveSubAction();

    CActionBase* GetNext() const { return m_pNext; }
    // Takes ownership of `next` (the previous next action is not destroyed).
    void SetNext(CActionBase* next)
    {
        m_pNext = next;
        NoteChainEdit();
    }
    const CString& GetDescriptionText() const { return m_strDescription; }
    void SetDescription(const char* text) { m_strDescription = text ? text : ""; }

    static void Delete(CActionBase*& action);
    static void SetInvalid(CActionBase* chain);

    // A count of the changes made to actions after their making (links, arguments,
    // functions, parts): a form prepared from a chain is good while the count stands still.
    // Every operation that changes what an action refers to counts.
    static void NoteChainEdit() { s_nChainEdits.fetch_add(1, std::memory_order_relaxed); }
    static ULONGLONG GetChainEdits() { return s_nChainEdits.load(std::memory_order_relaxed); }

protected:
    // The action fields of stored records: `expected` is the class the field takes.
    static void SerializeOwned(CArchive& ar, CActionBase*& action, const CRuntimeClass* expected);
    // Runs a part chain; an absent chain counts as success.
    static int Run(CActionBase* chain, CErrorBase* errors) { return chain ? chain->ExecuteAll(errors) : 1; }
    // Emits a part chain; an absent chain appends nothing and counts as success.
    static int EmitCPP(CActionBase* chain, CCPPBase* cpp) { return chain ? chain->ExecuteAllCPP(cpp) : 1; }
    // The C++ lines of the actions after this one, one action after the other (not by
    // recursion along the chain, so that a script of any length is written out).
    void ExecuteNextCPP(CCPPBase* cpp);
    static void ClearActive(CActionBase* chain)
    {
        if (chain)
            chain->SetActive(0);
    }

    CActionBase* m_pNext = nullptr;
    CString m_strDescription;
    int m_bActive = 0;
    int m_nReserved = -1;
    BYTE m_bBrkPoint = 0;
    BYTE m_bBrkLine = 0;

private:
    static std::atomic<ULONGLONG> s_nChainEdits;

    friend class CMathObject;
    // Creation order on this thread; a loaded action field takes only an action made
    // during its own read.
    ULONGLONG m_nCreationSerial;
};

class CComposedAction : public CActionBase
{
    DECLARE_DYNCREATE(CComposedAction)
public:
    CActionBase* GetActiveSubAction() override;
    void SetActive(int active) override;

    virtual BOOL ConditionOK();

    // Makes `part` the current part with its active flag set and stores the step state;
    // 0 and no change for a null part.
    int SetActive(CErrorBase* errors, CActionBase* part, int state);
    // Steps the current part; 1 when the part chain has finished, 0 while it goes on.
    int NextAction(CErrorBase* errors, int stepOver);

    int GetStepState() const { return m_nStepState; }

    // Clears the active flags of the chain and puts every composed action in it back to its
    // first step, so that a stopped debugger starts the next stepping run afresh.
    static void ResetStepStates(CActionBase* chain);

protected:
    // Ends a step of the composed action: done, back to state 0.
    int Finish(int& done)
    {
        done = 1;
        m_nStepState = 0;
        return 1;
    }

    int m_nStepState = 0;
    CActionBase* m_pCurrentPart = nullptr;
};
