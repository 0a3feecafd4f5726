// CTranspilerAcn: the chain under construction and the editing of the token table.
#include "engine/transp/TranspilerAcn.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/transp/CompMsg.h"

#include <algorithm>

// Actions are collected in a singly linked chain, while a second list records those the compiler
// must delete if compilation fails. A nested part is compiled between StartChain and EndChain,
// which hand back its separate chain and restore the outer one. Success must pass through
// ReleaseAfterSuccess, which empties the deletion lists but keeps the chain head, before
// SetMathRun gives that chain and the temporary arguments to a runner.
IMPLEMENT_DYNAMIC(CTranspilerAcn, CTranspilerSepar)

CTranspilerAcn::CTranspilerAcn() = default;

CTranspilerAcn::~CTranspilerAcn()
{
    // Recorded actions go first, which also clears the head; a head that survives belongs to a
    // finished chain nobody took over.
    DeleteAllActions();
    delete m_pFirstAction;
    m_pFirstAction = nullptr;
    ClearParse();
}

CActionBase* CTranspilerAcn::GetFirstAction()
{
    return m_pFirstAction;
}

void CTranspilerAcn::SetMathRun(CMathRunBase* runner)
{
    if (!runner || !m_bCompiled)
        return;
    // The runner takes over both pointers, so they are cleared here to keep the destructors from
    // deleting them; a second call then does nothing.
    runner->SetToRun(m_pFirstAction, m_pTempArgs);
    m_pFirstAction = nullptr;
    m_pLastAction = nullptr;
    m_pTempArgs = nullptr;
    m_bCompiled = 0;
}

CActionBase* CTranspilerAcn::AddAction(CActionBase* action, int own)
{
    if (!action)
        return nullptr;
    // Only this action is recorded, not those linked behind it, which must already have been
    // recorded when they were made.
    if (own)
        Own(action);
    if (m_pLastAction)
        m_pLastAction->SetNext(action);
    else
        m_pFirstAction = action;
    // A compiled block brings its whole chain.
    CActionBase* last = action;
    // Adding A with A->B->C behind it leaves C as the tail, so the next action follows C instead
    // of cutting off B and C.
    while (last->GetNext())
        last = last->GetNext();
    m_pLastAction = last;
    return action;
}

void CTranspilerAcn::DeletePart(int first, int count)
{
    if (first < 0 || count <= 0)
        return;
    // A count running past the end is clipped: with 10 tokens, first 8 and count 5 removes two.
    count = std::min(count, m_tokens.GetSize() - first);
    m_tokens.RemoveAt(first, count);
}

void CTranspilerAcn::InsertPart(int index, CMathObject* object, LONG start)
{
    CToken token;
    token.Bind(object);
    token.m_nStart = start;
    NoteType(token.m_nType);
    m_tokens.Insert(index, token);
}

void CTranspilerAcn::ReplaceObject(CMathObject* object, int index)
{
    CToken& token = m_tokens.At(index);
    token.Bind(object);
    NoteType(token.m_nType);
}

void CTranspilerAcn::ReplacePart(CMathObject* object, int index, int count)
{
    // For index 3 and count 4, tokens 4 to 6 go and slot 3 takes the object, so old token 7
    // becomes 4. A count of 1 deletes nothing.
    DeletePart(index + 1, count - 1);
    ReplaceObject(object, index);
}

void CTranspilerAcn::DeleteAllActions()
{
    // Disarmed first, so that no action deletes another one of the list.
    for (CActionBase* action : m_aCreated)
        action->NullPointers();
    for (CActionBase* action : m_aCreated)
        delete action;
    // With nothing recorded, the head may be a finished chain, so it is kept.
    if (!m_aCreated.empty())
    {
        m_pFirstAction = nullptr;
        m_pLastAction = nullptr;
    }
    m_aCreated.clear();
}

int CTranspilerAcn::AddErrorUnexp(int index)
{
    CMathObject* object = GetObj(index);
    // An empty slot gives -1 and, like opening brackets, gets the general message.
    switch (object ? object->GetType() : -1)
    {
    case tokArg:
        return AddError(index, CCompMsg::errUnexpArg);
    case tokOper:
        return AddError(index, CCompMsg::errUnexpOper);
    case tokRPar:
        return AddError(index, CCompMsg::errUnexpRPar);
    case tokRBrace:
        return AddError(index, CCompMsg::errUnexpRBrace);
    case tokSemicol:
        return AddError(index, CCompMsg::errUnexpSemicol);
    case tokComma:
        return AddError(index, CCompMsg::errUnexpComma);
    case tokAssign:
        return AddError(index, CCompMsg::errUnexpAssign);
    default:
        return AddError(index, CCompMsg::errUnexpElement);
    }
}

void CTranspilerAcn::CommasToSemicols(int first, int last)
{
    // Slot 6 of the fixed keyword order "(){}[];,.#e=" is the semicolon; all replaced commas share
    // that one object.
    CCompObject* semicolon = m_KeyWords.GetAt(6);
    last = std::min(last, m_tokens.GetSize() - 1);
    for (int i = std::max(first, 0); i <= last; ++i)
    {
        if (IsType(i, tokComma))
            ReplaceObject(semicolon, i);
    }
}

CString CTranspilerAcn::TraceObjs(int first, int last, const char* title)
{
    CString out = title ? title : "";
    out += "\n";
    last = std::min(last, m_tokens.GetSize() - 1);
    for (int i = std::max(first, 0); i <= last; ++i)
    {
        CString line;
        line.Format("%d: ", i);
        if (CMathObject* object = GetObj(i))
            object->Trace(line, 1);
        else
            line += "NULL";
        out += line;
        out += "\n";
    }
    return out;
}

CTranspilerAcn::SavedChain CTranspilerAcn::StartChain()
{
    // The caller holds the saved ends, so nested parts can each set a chain aside.
    const SavedChain saved{m_pFirstAction, m_pLastAction};
    m_pFirstAction = nullptr;
    m_pLastAction = nullptr;
    return saved;
}

CActionBase* CTranspilerAcn::EndChain(const SavedChain& saved)
{
    CActionBase* made = m_pFirstAction;
    // The tail is noted before the outer chain overwrites it; a part that added no action returns
    // null.
    m_pEndedLast = m_pLastAction;
    m_pFirstAction = saved.first;
    m_pLastAction = saved.last;
    return made;
}

CArgList* CTranspilerAcn::NewArgList()
{
    auto* list = new CArgList;
    m_aLists.push_back(list);
    return list;
}

void CTranspilerAcn::DeleteArgList(CArgBase* list)
{
    // Lists not recorded here, including ones already deleted, are left alone.
    const auto it = std::find(m_aLists.begin(), m_aLists.end(), list);
    if (it == m_aLists.end())
        return;
    m_aLists.erase(it);
    delete list;
}

void CTranspilerAcn::ReleaseAfterSuccess()
{
    // The created actions belong to the chain now; argument lists still here are arguments
    // of its actions and live as long as the script.
    m_aCreated.clear();
    m_aLists.clear();
    m_pLastAction = nullptr;
}

void CTranspilerAcn::ClearParse()
{
    for (int i = 0; i < m_aParseObjects.GetSize(); ++i)
        delete m_aParseObjects.GetAt(i);
    m_aParseObjects.RemoveAll();
    for (CArgList* list : m_aLists)
        delete list;
    m_aLists.clear();
}
