// CTranspiler: the script compiler. It reduces the token table in place, grammar level by
// grammar level (blocks, if and for statements, statement lists, assignments, parentheses,
// brackets, commas, indexes, operators), leaving one object where the consumed tokens were,
// and builds the chain of actions that a runner executes. Binary operators apply strictly
// from left to right ("1 + 2 * 3" is 9); prefix operators bind tighter and apply from right
// to left. The first grammar error ends the compilation with one compile message.
#pragma once

#include "engine/evalcore/TempArg.h"
#include "engine/transp/TranspilerAcn.h"

class CAssignAction;

class CTranspiler : public CTranspilerAcn
{
    DECLARE_DYNCREATE(CTranspiler)
public:
    using CCompilerBase::Translate;

    CTranspiler();
    ~CTranspiler() override;

    // Compiles the text of the context into a chain; 1 on success (also for a text without
    // tokens), 0 after one compile message. The numeric locale is "C" for good, so constants
    // read with a decimal point whatever the user's locale.
    int Translate() override;

    virtual int DoOper(int index);
    virtual int DoOperBinary(int index);
    virtual int DoBinaryNoPrefer(int first, int last);
    // The priority mode is never switched on: binary operators always apply from the left.
    virtual int DoBinaryPrefer(int first, int last);
    virtual int DoExprArgOper(int first, int last);
    virtual int ExprArgOper(int first, int last);
    virtual int ExprWithoutParanth(int first, int last);
    virtual int ExprWithIndexes(int first, int last);
    virtual int ExpressionWithBrackets(int first, int last);
    // Compiles the range into a fresh chain and hands out the chain and the argument left
    // in place of the range, which leaves the table.
    virtual int Expression(int first, int last, CActionBase*& chain, CArgBase*& result);
    virtual int Expression(int first, int last);
    virtual CAssignAction* DoAssignment(CArgBase* target, int first, int last);
    virtual int Assignment(int target, int last);
    virtual int Block(int first, int last, CActionBase*& chain);
    virtual int Block(int first, int last);
    virtual int Braces(int first, int last);
    virtual int IfFor(int first, int last);
    virtual int Compile();
    virtual void Clear();
    virtual int RemoveMacros();

    // The parts of a for header from "(" to ")": initialisation, condition, step and the
    // condition's result.
    int ForParanth(int first, int last, CActionBase*& init, CActionBase*& condition, CActionBase*& step,
                   CArgBase*& conditionArg);

protected:
    // One if-kind or for-kind statement at `index`, after the statements nested in it
    // without braces; it leaves a compiled statement in its place. `last` follows the table.
    int StatementWithNested(int index, int& last);
    int OneStatement(int index, int& last);
    // The statement nested without braces in the one at `index` (its body or its else
    // statement begins with an if-kind or for-kind operator), or -1.
    int NestedStatement(int index, int last, int& nested);
    int Statements(int first, int last);
    // The first semicolon from `first` to `last` (-1 for none) and the last "=" before it.
    int StatementEnd(int first, int last, int& assign);
    BOOL IsCompAcnAt(int index);

    int m_bNoActions = 0;
    int m_bPrefer = 0;
    CTempArg m_Placeholder;
};
