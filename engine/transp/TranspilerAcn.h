// CTranspilerAcn: the compiler stage that holds the chain of actions under construction and
// edits the token table while the parser reduces it: tokens are deleted, inserted and
// replaced in place, and every action made is kept until the compilation succeeds, so that
// a failed compilation deletes all of them.
#pragma once

#include "engine/transp/TranspilerSepar.h"

#include <vector>

class CActionBase;
class CArgList;

class CTranspilerAcn : public CTranspilerSepar
{
    DECLARE_DYNAMIC(CTranspilerAcn)
public:
    CTranspilerAcn();
    ~CTranspilerAcn() override;

    CActionBase* GetFirstAction() override;
    // Hands the compiled chain and its temporary set to the runner and forgets both.
    // Nothing is handed on after a failed compilation.
    void SetMathRun(CMathRunBase* runner) override;

    // Links the action (and the chain it heads) behind the current chain; with `own` the
    // compiler keeps it until the compilation succeeds. A null action is ignored.
    virtual CActionBase* AddAction(CActionBase* action, int own);
    virtual void DeletePart(int first, int count);
    virtual void InsertPart(int index, CMathObject* object, LONG start);
    virtual void ReplaceObject(CMathObject* object, int index);
    virtual void ReplacePart(CMathObject* object, int index, int count);
    virtual void DeleteAllActions();

    void SetAttrib(int index, BYTE attrib) { m_tokens.At(index).m_nAttrib = attrib; }
    BYTE GetAttrib(int index) const { return m_tokens.At(index).m_nAttrib; }
    // Records the message that fits the kind of the token's object; returns 0.
    int AddErrorUnexp(int index);
    void CommasToSemicols(int first, int last);
    // "%d: " and the trace text of each object ("NULL" for an empty slot), one per line.
    CString TraceObjs(int first, int last, const char* title);
    CString GetRealBegin(int index) { return CString(); }

protected:
    // The current chain, set aside and restored around the compilation of a part.
    struct SavedChain
    {
        CActionBase* first;
        CActionBase* last;
    };
    SavedChain StartChain();
    CActionBase* EndChain(const SavedChain& saved);

    // Keeps an action made outside AddAction until the compilation succeeds.
    void Own(CActionBase* action) { m_aCreated.push_back(action); }
    // A new argument list that the compiler deletes unless the compiled chain uses it.
    CArgList* NewArgList();
    // Deletes an argument list that the parser has consumed.
    void DeleteArgList(CArgBase* list);
    void KeepParseObject(CMathObject* object) { m_aParseObjects.Add(object); }
    // Forgets everything a finished compilation made without deleting what the chain uses.
    void ReleaseAfterSuccess();
    // Deletes the parse objects, the argument lists made and the attribute bytes.
    void ClearParse();

    CActionBase* m_pFirstAction = nullptr;
    CActionBase* m_pLastAction = nullptr;
    // The last action of the chain the latest EndChain handed out, as AddAction found it.
    CActionBase* m_pEndedLast = nullptr;
    CTypedPtrArray<CPtrArray, CMathObject*> m_aParseObjects;
    // Attribute bytes live beside each token in the table (CToken::m_nAttrib).
    std::vector<CActionBase*> m_aCreated;
    std::vector<CArgList*> m_aLists;
    // Whether the last compilation succeeded (and its result may be handed on).
    int m_bCompiled = 0;
};
