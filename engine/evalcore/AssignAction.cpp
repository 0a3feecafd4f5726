// Assignments: execution, invalidation, stepping and the stored record.
#include "engine/evalcore/AssignAction.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

// Runs an assignment in three stages: the chain prepares the source, a valid source is assigned to
// the target, and an invalid one leads to the else assignment or, without one, to an invalid
// target. Execute does this at once, StepOverTraceInto spreads it over several calls, and
// ExecuteOwnCPP writes it as C++ text, so a change to the choice between the branches concerns all
// three. CAssignActionArchive replaces just the Assign step.
IMPLEMENT_SERIAL(CAssignAction, CComposedAction, 0)
IMPLEMENT_SERIAL(CAssignActionArchive, CAssignAction, 0)

CAssignAction::CAssignAction(CArgBase* target, CArgBase* source, CActionBase* chain)
    : m_pTarget(target), m_pSource(source), m_pChain(chain)
{}

// The chain and the else assignment belong to this action; the target and the source are not
// destroyed here.
CAssignAction::~CAssignAction()
{
    delete m_pChain;
    delete m_pElse;
}

void CAssignAction::Set(CArgBase* target, CArgBase* source, CActionBase* chain)
{
    NoteChainEdit();
    m_pTarget = target;
    m_pSource = source;
    m_pChain = chain;
}

void CAssignAction::Serialize(CArchive& ar)
{
    CComposedAction::Serialize(ar);
    SerializePtr(ar, m_pChain);
    SerializePtr(ar, m_pTarget);
    SerializePtr(ar, m_pSource);
    // The else assignment passes through a base-class pointer for SerializeOwned; the cast back
    // relies on the object being a CAssignAction.
    CActionBase* elseAssign = m_pElse;
    SerializeOwned(ar, elseAssign, RUNTIME_CLASS(CAssignAction));
    m_pElse = static_cast<CAssignAction*>(elseAssign);
    SerializePtr(ar, m_pNext);
    // An assignment without its two arguments cannot run: the data is damaged.
    if (ar.IsLoading() && (!m_pTarget || !m_pSource))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

const char* CAssignAction::GetDescription()
{
    m_strText = m_pTarget ? m_pTarget->GetName() : "";
    m_strText += " = ";
    m_strText += m_pSource ? m_pSource->GetName() : "";
    return m_strText;
}

// The parts go below this action's own item, the else assignment under an extra "#" item. The next
// action goes under the parent item, so a sequence shows as siblings.
MathTreeItem CAssignAction::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    if (!host)
        return nullptr;
    MathTreeItem own = host->Add(item, this);
    if (m_pChain)
        m_pChain->AddToTree(host, own);
    if (m_pTarget)
        m_pTarget->AddToTree(host, own);
    if (m_pSource)
        m_pSource->AddToTree(host, own);
    if (m_pElse)
        m_pElse->AddToTree(host, host->Add(own, "#"));
    if (m_pNext)
        m_pNext->AddToTree(host, item);
    return own;
}

int CAssignAction::Execute(CErrorBase* errors)
{
    // A failed chain makes the source invalid, so a value left from an earlier run is not
    // assigned.
    if (m_pChain && !m_pChain->ExecuteAll(errors))
        m_pSource->SetInvalid();
    if (m_pSource->IsValid())
        return Assign();
    // With an else assignment the target is not invalidated here; the else decides what happens,
    // and may have a chain and an else of its own.
    if (m_pElse)
        return m_pElse->Execute(errors);
    m_pTarget->SetInvalid();
    // An invalid target is a normal outcome, not a failure, hence 1.
    return 1;
}

int CAssignAction::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    ExecuteOwnCPP(cpp);
    ExecuteNextCPP(cpp);
    return 1;
}

// Leaves out the next action, so that an else assignment can be nested in the text of its owner;
// ExecuteCPP adds the next one. For a target a and a source b the heading is "//( $ASSIGN: a=b;".
void CAssignAction::ExecuteOwnCPP(CCPPBase* cpp)
{
    CIndentCPP action(cpp);
    const CString source = CCPPBase::NameCPP(m_pSource);
    const CString target = CCPPBase::NameCPP(m_pTarget);
    // The heading holds the plain names. A temporary's name lives in a buffer shared by all
    // temporaries, so each is copied before the next is asked for.
    CString heading = "//( $ASSIGN: ";
    heading += m_pTarget->GetName();
    heading += "=";
    heading += m_pSource->GetName();
    heading += ";";
    cpp->AddLine(heading);
    if (m_pChain)
    {
        CIndentCPP part(cpp);
        cpp->AddLine("// Actions:");
        if (!EmitCPP(m_pChain, cpp))
            cpp->AddLine(source + "->SetInvalid();");
    }
    {
        CIndentCPP assignment(cpp);
        if (m_pChain)
            cpp->AddLine("// Assignment:");
        cpp->AddLine("if (" + source + "->IsValid())");
        {
            CIndentCPP branch(cpp);
            cpp->AddLine(target + "->Assign(" + source + ");");
        }
        cpp->AddLine(" else");
        CIndentCPP branch(cpp);
        if (m_pElse)
        {
            // The nested assignment writes several lines, so the generated else needs braces.
            cpp->AddLine("{");
            m_pElse->ExecuteOwnCPP(cpp);
            cpp->AddLine("};");
        }
        else
        {
            cpp->AddLine(target + "->SetInvalid();");
        }
    }
    cpp->AddLine("//) $END_ASSIGN");
}

CArgBase* CAssignAction::GetResult()
{
    return m_pTarget;
}

// Forgets the parts without destroying them; the destructor then finds no chain or else to delete.
void CAssignAction::NullPointers()
{
    CComposedAction::NullPointers();
    m_pTarget = nullptr;
    m_pSource = nullptr;
    m_pChain = nullptr;
    m_pElse = nullptr;
    m_pCurrentPart = nullptr;
}

void CAssignAction::SetInvalid()
{
    if (m_pTarget)
        m_pTarget->SetInvalid();
    CComposedAction::SetInvalid();
}

void CAssignAction::SetActive(int active)
{
    CComposedAction::SetActive(active);
    // Only switching off is passed on to the parts; they are activated one at a time while
    // stepping.
    if (!active)
    {
        ClearActive(m_pChain);
        ClearActive(m_pElse);
    }
}

int CAssignAction::Assign()
{
    return m_pTarget->Assign(m_pSource);
}

// Called once the chain is finished or when there is none. The step state returns to 0 before the
// assignment, so that the next run starts from the beginning.
int CAssignAction::AssignmentStep(CErrorBase* errors, int& done)
{
    if (m_pSource->IsValid())
    {
        done = 1;
        m_nStepState = 0;
        return Assign();
    }
    if (SetActive(errors, m_pElse, 2))
        return 1;
    m_pTarget->SetInvalid();
    return Finish(done);
}

// State 0 means not started, 1 inside the chain, 2 inside the else assignment. Stepping over from
// state 0 runs everything in one call. Tracing with a chain, an invalid source and an else goes
// from 0 to 1, stays there while NextAction returns 0, then moves to 2; done stays 0 until the
// end.
int CAssignAction::StepOverTraceInto(CErrorBase* errors, int stepOver, int& done)
{
    m_bActive = 0;
    if (m_nStepState == 0 && stepOver)
    {
        const int result = Execute(errors);
        done = 1;
        return result;
    }
    done = 0;
    switch (m_nStepState)
    {
    case 0:
        if (SetActive(errors, m_pChain, 1))
            return 1;
        return AssignmentStep(errors, done);
    case 1:
        if (!NextAction(errors, stepOver))
            return 1;
        return AssignmentStep(errors, done);
    case 2:
        if (!NextAction(errors, stepOver))
            return 1;
        return Finish(done);
    default:
        return 1;
    }
}

// Hands the value over as a stored record: the source writes it to memory and the target reads it
// back, so the target must understand the source's record.
int CAssignActionArchive::Assign()
{
    try
    {
        CMemFile file(20);
        {
            CArchive store(&file, CArchive::store, 4096);
            m_pSource->SerializeValue(store);
            // Closing writes out the archive's buffer; the file must hold the whole record before
            // it is rewound and read.
            store.Close();
        }
        file.SeekToBegin();
        CArchive load(&file, CArchive::load, 4096);
        m_pTarget->SerializeValue(load);
    }
    catch (const CException&)
    {
        // A record the target cannot read is a value it does not take.
    }
    return 1;
}
