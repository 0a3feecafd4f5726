// CTranspiler: the parser and action building.
#include "engine/transp/Transpiler.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/Stopky.h"
#include "engine/transp/CompMsg.h"

#include <typeinfo>
#include <vector>

IMPLEMENT_DYNCREATE(CTranspiler, CTranspilerAcn)

namespace
{
// The binary mark contains the operator bit: `attrib & kAttribOper` finds operators of both sorts,
// while `attrib == kAttribOper` finds only those that stand as a prefix, since 0x82 is not 0x80.
constexpr BYTE kAttribOper = 0x80;
constexpr BYTE kAttribBinary = 0x82;
} // namespace

CTranspiler::CTranspiler() = default;

CTranspiler::~CTranspiler()
{
    Clear();
}

// Returns 1 for a compiled script and for an empty one. The steps build on each other: comments go
// before the text is cut into tokens, names are bound before the parser asks tokens for their
// kinds, and the parser then deletes tokens as it turns them into actions.
int CTranspiler::Translate()
{
    Clear();
    // A class derived from this one may classify characters its own way.
    m_bPlainCharClasses = typeid(*this) == typeid(CTranspiler);
    // The numeric locale is "C" for the whole run of the program, so the constants of the
    // script read with a decimal point without switching it here.
    CStopky watch("Compilation", 1);
    if (!m_pErrors)
        m_pErrors = &m_DefaultErrors;
    m_pErrors->ClearAllErrors();

    CObject* made = m_pArgClass ? m_pArgClass->CreateObject() : nullptr;
    // A missing class, a failed creation and an object of another type all give a null pointer
    // here; deleting `made` does nothing when it is null.
    m_pTempArgs = dynamic_cast<CArgSetBase*>(made);
    if (!m_pTempArgs)
    {
        delete made;
        return AddError(-1, CCompMsg::errTempArgSet);
    }

    // Without a text pointer the source stays as Clear left it, empty.
    if (m_pText)
        m_strSource = *m_pText;
    const int length = m_strSource.GetLength();
    // Zeros behind the text: the name binding reads eight characters at a time.
    m_hlp.assign(static_cast<std::size_t>(length) + 16, '\0');
    std::copy(m_strSource.GetString(), m_strSource.GetString() + length, m_hlp.begin());

    watch.Event("removing comments ...");
    RemoveComments();
    watch.Event("separating ...");
    Separate();
    if (m_bEmpty)
    {
        watch.Event("empty");
        m_bCompiled = 1;
        return 1;
    }
    // The constants, temporaries and references the script adds to its set are fewer than
    // its tokens: the set takes room for them in one step.
    if (auto* set = dynamic_cast<CArgSet*>(m_pTempArgs))
        set->SetGrowth(m_tokens.GetSize());
    watch.Event("searching names ...");
    if (!FindNames())
        return 0;
    // Only a compiler whose table edits are this class's own keeps the types it has bound;
    // the name binding noted them.
    if (m_bPlainCharClasses)
        m_bTypesKnown = true;
    watch.Event("translating ...");
    // Parser ranges include both ends, hence the count less one.
    if (!Braces(0, GetObjCount() - 1))
        return 0;
    // Compiled statements leave the table, so a token still present was not taken up by any
    // statement.
    if (GetObjCount() > 0)
        return AddError(0, CCompMsg::errUnexpElement);
    ReleaseAfterSuccess();
    m_bCompiled = 1;
    return 1;
}

// Translate begins with this and the destructor ends with it. The first action and the argument
// set are set to null once deleted, so a repeated call does not delete them again.
void CTranspiler::Clear()
{
    m_strSource.Empty();
    m_operCache.clear();
    m_tokens.RemoveAll();
    m_hlp.clear();
    m_nTextLength = 0;
    m_bEmpty = 1;
    m_bCompiled = 0;
    m_bTypesKnown = false;
    if (!m_pErrors)
        m_pErrors = &m_DefaultErrors;
    DeleteAllActions();
    if (m_pFirstAction)
    {
        delete m_pFirstAction;
        m_pFirstAction = nullptr;
    }
    m_pLastAction = nullptr;
    if (m_pTempArgs)
    {
        m_pTempArgs->DeleteAll();
        delete m_pTempArgs;
        m_pTempArgs = nullptr;
    }
    ClearParse();
}

int CTranspiler::Compile()
{
    return 1;
}

int CTranspiler::RemoveMacros()
{
    return 0;
}

// An index outside the table answers false, so a caller may ask about the position next to a range
// without checking it first.
BOOL CTranspiler::IsCompAcnAt(int index)
{
    return index >= 0 && index < GetObjCount() && (m_tokens.At(index).m_nKind & CToken::kCompAcn);
}

// Compiles blocks from the inside out: the first "}" and the nearest "{" to its left enclose no
// other brace. In "{ a; { b; } }" the pair at tokens 3 and 6 goes first and becomes one compiled
// statement at 3, which leaves "{ a ; block }" with the outer "}" at 4. What remains without
// braces is compiled last, as the script's main chain.
int CTranspiler::Braces(int first, int last)
{
    int close = Find(tokRBrace, first, last);
    while (close != -1)
    {
        const int open = FindReverse(tokLBrace, first, close);
        if (open == -1)
            return AddError(close, CCompMsg::errUnexpRBrace);
        DeletePart(close, 1);
        --last;
        // Drops one semicolon behind "}", which Statements would otherwise meet as an empty
        // statement and refuse. A compiled statement also has the type tokSemicol, so the second
        // test keeps a neighbouring statement from being deleted in its place.
        if (close <= last && IsType(close, tokSemicol) && !IsCompAcnAt(close))
        {
            DeletePart(close, 1);
            --last;
        }
        const SavedChain saved = StartChain();
        if (close - open > 1)
        {
            const int before = GetObjCount();
            if (!IfFor(open + 1, close - 1))
                return 0;
            // The inner parser shortens the table by an amount known only afterwards, so the range
            // end is corrected by the difference in the token count. The other levels of the
            // parser do the same.
            last -= before - GetObjCount();
        }
        auto* block = new CCompAction(EndChain(saved));
        KeepParseObject(block);
        ReplaceObject(block, open);
        // Nothing before the block holds a "}".
        close = Find(tokRBrace, open + 1, last);
    }
    const int open = Find(tokLBrace, first, last);
    if (open != -1)
        return AddError(open, CCompMsg::errMissRBrace);
    // IfFor leaves its chain in these two members, from which the whole script's action is made
    // below.
    m_pFirstAction = nullptr;
    m_pLastAction = nullptr;
    if (!IfFor(first, last))
        return 0;
    KeepParseObject(new CCompAction(m_pFirstAction));
    return 1;
}

// Works in two passes: first each if-kind or for-kind statement shrinks to one compiled token at
// its own index, then Block compiles the range as a plain row of statements. The resulting chain
// is left in m_pFirstAction and m_pLastAction, not returned.
int CTranspiler::IfFor(int first, int last)
{
    int index = Find(tokIf, tokFor, first, last);
    while (index != -1)
    {
        if (!StatementWithNested(index, last))
            return 0;
        // The statement just compiled is a single token at `index`, so the search goes on right
        // behind it; `last` was already lowered through the reference.
        index = Find(tokIf, tokFor, index + 1, last);
    }
    CActionBase* chain = nullptr;
    if (!Block(first, last, chain))
        return 0;
    m_pFirstAction = nullptr;
    m_pLastAction = nullptr;
    if (chain && m_bPlainCharClasses)
    {
        // This class's AddAction kept the chain's last action while it grew: walking a
        // script's whole chain again to find it visits every action once more.
        m_pFirstAction = chain;
        m_pLastAction = m_pEndedLast;
        return 1;
    }
    AddAction(chain, 0);
    return 1;
}

// Looks ahead without changing the table. `nested` becomes the index of an if-kind or for-kind
// token that opens the body or the else statement, or stays -1 when the statement at `index` can
// be compiled as it is.
int CTranspiler::NestedStatement(int index, int last, int& nested)
{
    nested = -1;
    // The shortest form has five tokens: the keyword, "(", one token of a condition, ")" and a
    // statement already compiled to one token.
    if (last - index < 4)
        return AddError(index, CCompMsg::errSyntax);
    if (!IsType(index + 1, tokLPar))
        return AddError(index, CCompMsg::errMissLPar);
    const int close = FindCorresp(tokLPar, tokRPar, index + 2, last);
    if (close == -1)
        return AddError(index + 1, CCompMsg::errMissRPar);
    if (IsType(close + 1, tokIf) || IsType(close + 1, tokFor))
    {
        nested = close + 1;
        return 1;
    }
    if (!IsType(index, tokIf))
        return 1;
    // The first semicolon behind the parentheses ends the body, be it plain or compiled. In "if (
    // a ) x = 1 ; else if" the ")" is token 3, the semicolon 7 and "else" 8, so the nested
    // statement starts at 9.
    const int end = Find(tokSemicol, close + 1, last);
    if (end == -1 || end + 2 > last)
        return 1;
    const int after = end + 2;
    if (IsType(end + 1, tokElse) && (IsType(after, tokIf) || IsType(after, tokFor)))
        nested = after;
    return 1;
}

int CTranspiler::StatementWithNested(int index, int& last)
{
    // An if-kind or for-kind statement whose body or else statement is itself one, without
    // braces, is compiled after the inner one, which then stands as its single statement:
    // "else if" chains and nested loops compile as the reader expects.
    std::vector<int> pending{index};
    // The top of the stack is examined again after its inner statement has been compiled, until
    // nothing nested is left in it. Inner statements lie to the right of the outer ones, so the
    // table edits they cause do not move the outer indexes still waiting here. An "else" goes to
    // the nearest "if", which is compiled first.
    while (!pending.empty())
    {
        int nested = -1;
        if (!NestedStatement(pending.back(), last, nested))
            return 0;
        if (nested != -1)
        {
            pending.push_back(nested);
            continue;
        }
        if (!OneStatement(pending.back(), last))
            return 0;
        pending.pop_back();
    }
    return 1;
}

// Turns one statement with no uncompiled nested statement into a single compiled token at `index`.
// For "if ( a ) x = 1 ; else y = 2 ;" with `last` 12, the body takes tokens 4 to 7 (`last` 8), the
// condition 1 to 3 (`last` 5), and "else" now stands at 1 with its statement at 2 to 5.
int CTranspiler::OneStatement(int index, int& last)
{
    COperBase* oper = GetOper(index);
    if (last - index < 4)
        return AddError(index, CCompMsg::errSyntax);
    if (!IsType(index + 1, tokLPar))
        return AddError(index, CCompMsg::errMissLPar);
    const int close = FindCorresp(tokLPar, tokRPar, index + 2, last);
    if (close == -1)
        return AddError(index + 1, CCompMsg::errMissRPar);
    const int end = Find(tokSemicol, close + 1, last);
    if (end == -1)
        return AddError(close, CCompMsg::errMissSemicol);

    CActionBase* body = nullptr;
    int before = GetObjCount();
    // The body goes before the parentheses: it lies to their right, so its deletion leaves `close`
    // valid for the condition.
    if (!Block(close + 1, end, body))
        return 0;
    last -= before - GetObjCount();

    CActionBase* action = nullptr;
    if (IsType(index, tokIf))
    {
        CActionBase* condition = nullptr;
        CArgBase* conditionArg = nullptr;
        before = GetObjCount();
        if (!Expression(index + 1, close, condition, conditionArg))
            return 0;
        last -= before - GetObjCount();
        CActionBase* elseChain = nullptr;
        // The body and the condition have left the table by now, so an "else" of this statement
        // directly follows the keyword.
        if (index + 1 <= last && IsType(index + 1, tokElse))
        {
            const int elseEnd = Find(tokSemicol, index + 2, last);
            if (elseEnd == -1)
                return AddError(index + 1, CCompMsg::errMissSemicol);
            before = GetObjCount();
            if (!Block(index + 2, elseEnd, elseChain))
                return 0;
            last -= before - GetObjCount();
            DeletePart(index + 1, 1);
            --last;
        }
        action = oper ? oper->GetIfAction(condition, body, elseChain, conditionArg) : nullptr;
    }
    else
    {
        CActionBase* init = nullptr;
        CActionBase* condition = nullptr;
        CActionBase* step = nullptr;
        CArgBase* conditionArg = nullptr;
        before = GetObjCount();
        if (!ForParanth(index + 1, close, init, condition, step, conditionArg))
            return 0;
        last -= before - GetObjCount();
        action = oper ? oper->GetForAction(init, condition, step, body, conditionArg) : nullptr;
    }
    // An operator of these kinds that makes no action cannot stand as a statement.
    if (!action)
        return AddErrorUnexp(index);
    Own(action);
    auto* statement = new CCompAction(action);
    KeepParseObject(statement);
    ReplaceObject(statement, index);
    return 1;
}

// Takes the tokens from "(" at `first` to ")" at `last` and removes them all on success. The first
// and third parts are compiled as statements and may be empty; the middle part is an expression
// and must be present.
int CTranspiler::ForParanth(int first, int last, CActionBase*& init, CActionBase*& condition,
                            CActionBase*& step, CArgBase*& conditionArg)
{
    init = condition = step = nullptr;
    conditionArg = nullptr;
    const int semicolon1 = Find(tokSemicol, first, last);
    if (semicolon1 == -1)
        return AddError(first, CCompMsg::errMissSemicol);
    const int semicolon2 = Find(tokSemicol, semicolon1 + 1, last);
    if (semicolon2 == -1)
        return AddError(semicolon1, CCompMsg::errMissSemicol);
    const int semicolon3 = Find(tokSemicol, semicolon2 + 1, last);
    if (semicolon3 != -1)
        return AddError(semicolon3, CCompMsg::errUnexpSemicol);
    // Follows the count of semicolons above: a comma changed earlier would be taken for a
    // separator between the parts of the loop.
    CommasToSemicols(first, last);
    // The step is compiled as statements, which have to end in a semicolon, and the last of them
    // ends where the closing parenthesis stands.
    ReplaceObject(m_KeyWords.GetAt(6), last);

    // From the back, so that deleting never moves a part still to be compiled.
    if (last - semicolon2 > 1)
    {
        if (!Block(semicolon2 + 1, last, step))
            return 0;
    }
    else
    {
        DeletePart(last, 1);
    }
    // Block has consumed the step, or the branch above has deleted its lone end token, so this
    // semicolon is the last token of the range and the condition ends just before it.
    DeletePart(semicolon2, 1);
    if (semicolon2 - semicolon1 <= 1)
        return AddError(semicolon1, CCompMsg::errMissExpr);
    if (!Expression(semicolon1 + 1, semicolon2 - 1, condition, conditionArg))
        return 0;
    if (semicolon1 - first > 1)
    {
        // The range includes the first semicolon, which ends the opening statement and is consumed
        // with it; an empty part has to delete that semicolon itself.
        if (!Block(first + 1, semicolon1, init))
            return 0;
    }
    else
    {
        DeletePart(semicolon1, 1);
    }
    DeletePart(first, 1);
    return 1;
}

// Collects the actions of the range in a chain of their own. EndChain runs on failure too, so the
// chain that was being built outside is taken up again either way.
int CTranspiler::Block(int first, int last, CActionBase*& chain)
{
    const SavedChain saved = StartChain();
    const int ok = Statements(first, last);
    chain = EndChain(saved);
    return ok;
}

int CTranspiler::Block(int first, int last)
{
    // Read before compiling, which deletes the tokens that hold the position; a range that starts
    // behind the last token uses the end of the text.
    const LONG start = first < GetObjCount() ? GetStart(first) : GetTextLength();
    CActionBase* chain = nullptr;
    if (!Block(first, last, chain))
        return 0;
    if (chain)
        InsertPart(first, chain, start);
    return 1;
}

int CTranspiler::StatementEnd(int first, int last, int& assign)
{
    // The statement's end and its last "=" in one pass.
    assign = -1;
    if (!MayHold(tokSemicol))
        return -1;
    // FindTypeNoting needs a range inside the table, so both ends are clipped first.
    first = first > 0 ? first : 0;
    last = last < GetObjCount() - 1 ? last : GetObjCount() - 1;
    return first <= last ? m_tokens.FindTypeNoting(tokSemicol, tokAssign, first, last, assign) : -1;
}

// Compiles the statement at `first` again and again while the tokens behind it move down to that
// place. A statement is one of three things: an already compiled token, an expression without "=",
// which must be a call that returns nothing, or an assignment.
int CTranspiler::Statements(int first, int last)
{
    int assign = -1;
    int end = StatementEnd(first, last, assign);
    while (end != -1)
    {
        const int length = end - first + 1;
        // A compiled statement right behind other tokens: their semicolon is missing.
        if (end > first && IsCompAcnAt(end))
            return AddError(end - 1, CCompMsg::errMissSemicol);
        if (assign == -1)
        {
            if (end > first)
            {
                DeletePart(end, 1);
                if (!Expression(first, end - 1))
                    return 0;
                // A value nobody takes is refused: "a + b;" fails here, while a call that returns
                // nothing has left its marker and passes.
                if (!IsNoArg(first))
                    return AddErrorUnexp(first);
                DeletePart(first, 1);
            }
            else
            {
                // The semicolon found is at `first` itself, so it should be a compiled statement;
                // a bare semicolon fails the cast and is reported.
                auto* statement = dynamic_cast<CCompAction*>(GetObj(first));
                if (!statement)
                    return AddError(first, CCompMsg::errInadmAssign);
                AddAction(statement->GetAction(), 0);
                DeletePart(first, 1);
            }
        }
        else if (m_bPlainCharClasses)
        {
            // The semicolon goes once the assignment is compiled: deleted first, it took the
            // table's gap to the statement's end and the parser brought it back token by
            // token. Marked, it is no part of any message's text meanwhile.
            m_tokens.At(end).m_nAttrib |= CToken::kAttribDeletedLater;
            if (assign == first)
                return AddError(assign, CCompMsg::errMissArgToAssign);
            const int before = GetObjCount();
            if (!Assignment(assign - 1, end - 1))
                return 0;
            // The assignment stood before the semicolon and has moved it down. For "x = a + 1 ;"
            // at 0 the semicolon was at 5, five tokens went, and it is deleted at 0.
            DeletePart(end - (before - GetObjCount()), 1);
        }
        else
        {
            DeletePart(end, 1);
            if (assign == first)
                return AddError(assign, CCompMsg::errMissArgToAssign);
            if (!Assignment(assign - 1, end - 1))
                return 0;
        }
        // The length was measured before compiling and includes the semicolon.
        last -= length;
        if (last < first)
            break;
        end = StatementEnd(first, last, assign);
    }
    if (first <= last)
        return AddError(last, CCompMsg::errMissSemicol);
    return 1;
}

// Compiles "target = expression", optionally followed by alternatives behind "#". For "x = a # b #
// c" the tokens run from 0 to 6: c is compiled first, then b with c as its else-assignment, then a
// with b. Only the action for a joins the chain; the others hang from it.
int CTranspiler::Assignment(int target, int last)
{
    if (last - target + 1 < 3)
        return AddError(target, CCompMsg::errInadmAssign);
    if (!IsType(target + 1, tokAssign))
        return AddError(target, CCompMsg::errMissAssignOper);
    CArgBase* targetArg = GetArg(target);
    if (!targetArg || targetArg->IsArgList() || targetArg->IsConst())
        return AddError(target, CCompMsg::errMissVariable);

    // The alternatives behind "#", from the right: each is the else-assignment of the one
    // before it.
    CAssignAction* alternative = nullptr;
    int current = last;
    int hash = FindReverse(tokHash, target + 2, current);
    while (hash != -1)
    {
        // Nothing stands between this "#" and the end of the part, as in "x = a #".
        if (hash == current)
            return AddError(hash, CCompMsg::errMissExpr);
        CAssignAction* made = DoAssignment(targetArg, hash + 1, current);
        if (!made)
            return 0;
        Own(made);
        made->SetElseAssign(alternative);
        alternative = made;
        // DoAssignment has already deleted the expression behind the "#". Going from the right
        // leaves the indexes of the parts before it unchanged.
        DeletePart(hash, 1);
        current = hash - 1;
        hash = FindReverse(tokHash, target + 2, current);
    }
    // A "#" directly behind "=" leaves no first expression.
    if (current < target + 2)
        return AddError(target, CCompMsg::errMissExpr);
    CAssignAction* action = DoAssignment(targetArg, target + 2, current);
    if (!action)
        return 0;
    DeletePart(target, 2);
    action->SetElseAssign(alternative);
    AddAction(action, 1);
    return 1;
}

// Compiles one source expression and makes the action that stores it in `target`. The actions that
// calculate the source are gathered in a separate chain and handed to the assignment, so they do
// not join the surrounding chain. On success the expression's tokens are gone; null means an error
// was recorded.
CAssignAction* CTranspiler::DoAssignment(CArgBase* target, int first, int last)
{
    const SavedChain saved = StartChain();
    const int ok = Expression(first, last);
    CActionBase* chain = EndChain(saved);
    if (!ok)
        return nullptr;
    CArgBase* source = GetArg(first);
    if (!source || source->IsArgList())
    {
        AddError(first, CCompMsg::errMissSource);
        if (source)
        {
            // The token lets go of the list before the list is deleted, so the table does not keep
            // a pointer to it.
            ReplaceObject(nullptr, first);
            DeleteArgList(source);
        }
        return nullptr;
    }
    // The target's type chooses the action class for this source; no class means that the two do
    // not go together.
    CRuntimeClass* actionClass = target->CheckAssignType(source);
    CObject* made = actionClass ? actionClass->CreateObject() : nullptr;
    auto* action = dynamic_cast<CAssignAction*>(made);
    if (!action)
    {
        delete made;
        AddError(first, CCompMsg::errIncompAssign);
        return nullptr;
    }
    action->Set(target, source, chain);
    DeletePart(first, 1);
    return action;
}

// Delivers the expression as a value and the chain that calculates it, and removes its last token,
// so that a successful call leaves none of the range in the table. Conditions are compiled this
// way.
int CTranspiler::Expression(int first, int last, CActionBase*& chain, CArgBase*& result)
{
    result = nullptr;
    const SavedChain saved = StartChain();
    const int ok = Expression(first, last);
    chain = EndChain(saved);
    if (!ok)
        return 0;
    result = GetArg(first);
    // A call that returns nothing leaves no value to test.
    if (!result)
        return AddErrorUnexp(first);
    DeletePart(first, 1);
    return 1;
}

// Reduces the range to one token at `first`, innermost parentheses first. In "f ( a , b )" the
// inside becomes an argument list at 2; deleting "(" moves it to 1, right behind f, where DoOper
// looks for it. Brackets, commas, indexes and operators are then handled in turn by the methods
// below.
int CTranspiler::Expression(int first, int last)
{
    if (first > last)
        return AddError(first, CCompMsg::errMissExpr);
    int close = Find(tokRPar, first, last);
    while (close != -1)
    {
        const int open = FindReverse(tokLPar, first, close);
        if (open == -1)
            return AddError(close, CCompMsg::errUnexpRPar);
        DeletePart(close, 1);
        --last;
        if (close == open + 1)
        {
            // Empty parentheses become an empty argument list, which DoOper passes on as a call
            // without arguments.
            ReplaceObject(NewArgList(), open);
        }
        else
        {
            const int before = GetObjCount();
            if (!ExpressionWithBrackets(open + 1, close - 1))
                return 0;
            last -= before - GetObjCount();
            DeletePart(open, 1);
            --last;
        }
        // The ")" just handled was the first one, so none can stand before `open`.
        close = Find(tokRPar, open, last);
    }
    const int open = Find(tokLPar, first, last);
    if (open != -1)
        return AddError(open, CCompMsg::errMissRPar);
    return ExpressionWithBrackets(first, last);
}

// Replaces each bracket pair with one index token that holds the compiled index: "a [ i ]" becomes
// a followed by an index token. Attaching it to the argument before it is left to ExprWithIndexes.
int CTranspiler::ExpressionWithBrackets(int first, int last)
{
    if (first > last)
        return AddError(first, CCompMsg::errMissExpr);
    int close = Find(tokRBracket, first, last);
    while (close != -1)
    {
        const int open = FindReverse(tokLBracket, first, close);
        if (open == -1 || close == open + 1)
            return AddError(close, CCompMsg::errUnexpRBracket);
        DeletePart(close, 1);
        --last;
        const int before = GetObjCount();
        if (!ExprWithoutParanth(open + 1, close - 1))
            return 0;
        last -= before - GetObjCount();
        CArgBase* index = GetArg(open + 1);
        if (!index || !index->CanBeIndex())
            return AddError(open, CCompMsg::errMissExpr);
        auto* token = new CCompIndex(index);
        KeepParseObject(token);
        ReplaceObject(token, open);
        // The index token now stands in place of "[", and the index argument it holds, one
        // position on, leaves the table.
        DeletePart(open + 1, 1);
        --last;
        close = Find(tokRBracket, open, last);
    }
    const int open = Find(tokLBracket, first, last);
    if (open != -1)
        return AddError(open, CCompMsg::errMissRBracket);
    return ExprWithoutParanth(first, last);
}

// Without a comma the range stays a plain expression and no list is made. Otherwise each part is
// reduced at `first`, added to the list and deleted with its comma, so "a , b + 1" shrinks to "b +
// 1" before the last part is compiled and the list takes its place.
int CTranspiler::ExprWithoutParanth(int first, int last)
{
    int comma = Find(tokComma, first, last);
    if (comma == -1)
        return ExprWithIndexes(first, last);
    if (IsType(first, tokComma))
        return AddError(first, CCompMsg::errUnexpComma);
    if (IsType(last, tokComma))
        return AddError(last, CCompMsg::errUnexpComma);
    // Kept because the first token is deleted on the way; the finished list is given the text
    // position of its first part.
    const LONG start = GetStart(first);
    CArgList* list = NewArgList();
    while (comma != -1)
    {
        if (comma == first)
            return AddError(comma, CCompMsg::errUnexpComma);
        const int before = GetObjCount();
        if (!ExprWithIndexes(first, comma - 1))
            return 0;
        last -= before - GetObjCount();
        CArgBase* arg = GetArg(first);
        if (!arg)
            return AddError(first, CCompMsg::errExpArg);
        list->AddArg(arg);
        DeletePart(first, 2);
        last -= 2;
        comma = Find(tokComma, first, last);
    }
    if (!ExprWithIndexes(first, last))
        return 0;
    CArgBase* arg = GetArg(first);
    if (!arg)
        return AddError(first, CCompMsg::errExpArg);
    list->AddArg(arg);
    ReplaceObject(list, first);
    m_tokens.At(first).m_nStart = start;
    return 1;
}

// Applies up to three neighbouring index tokens in one GetIndex call; unused places are null. With
// four, as in "a[i][j][k][l]", the first three give an element that replaces a, and the fourth
// then stands at the same `index` and is applied to that element.
int CTranspiler::ExprWithIndexes(int first, int last)
{
    int index = Find(tokIndex, first, last);
    while (index != -1)
    {
        if (index == first || !IsArg(index - 1))
            return AddError(index, CCompMsg::errUnexpIndex);
        int end = index;
        while (end < last && end - index < 2 && IsType(end + 1, tokIndex))
            ++end;
        CArgBase* indexes[3] = {};
        for (int i = index; i <= end; ++i)
            indexes[i - index] = static_cast<CCompIndex*>(GetObj(i))->GetArg();
        // The argument type hands out a new reference argument to the element (or none).
        CArgBase* element = GetArg(index - 1)->GetIndex(indexes[0], indexes[1], indexes[2]);
        if (!element)
            return AddError(end, CCompMsg::errUnexpIndex);
        AddReferenceArg(element);
        ReplaceObject(element, index - 1);
        DeletePart(index, end - index + 1);
        last -= end - index + 1;
        index = Find(tokIndex, index, last);
    }
    return ExprArgOper(first, last);
}

// Checks the order of arguments and operators before any action is made, and decides which
// operators are binary: one that follows an argument is, one at the start or behind another
// operator is a prefix. In "a - - b" the marks become 0, 0x82, 0x80, 0.
int CTranspiler::ExprArgOper(int first, int last)
{
    if (first == last)
        return IsArg(first) ? 1 : AddError(first, CCompMsg::errInadmExpr);
    // Every token an argument or an operator; each operator marked (the marks are set before
    // any message can be recorded, and a failed compilation never reads them).
    for (int i = first; i <= last; ++i)
    {
        CToken& token = m_tokens.At(i);
        if (!(token.m_nKind & (CToken::kArg | CToken::kOper)))
            return AddError(i, CCompMsg::errInadmExpr);
        token.m_nAttrib = (token.m_nKind & CToken::kOper) ? kAttribOper : 0;
    }
    const auto isOper = [this](int i) { return (m_tokens.At(i).m_nKind & CToken::kOper) != 0; };
    // The loop below compares each token with the one before it, so the first token needs a test
    // of its own.
    if (isOper(first) && GetObj(first)->IsOnly2ary())
        return AddError(first, CCompMsg::errInadmBegin);
    for (int i = first + 1; i <= last; ++i)
    {
        const bool oper = (GetAttrib(i) & kAttribOper) != 0;
        if (i == last && oper)
            return AddError(i, CCompMsg::errUnexpEnd);
        if ((GetAttrib(i - 1) & kAttribOper) == 0)
        {
            if (!oper)
                return AddError(i - 1, CCompMsg::errTwoArgs);
            if (!GetObj(i)->Is2ary())
                return AddError(i - 1, CCompMsg::errNotBinary);
            SetAttrib(i, kAttribBinary);
        }
        else if (oper && GetObj(i)->IsOnly2ary())
        {
            return AddError(i - 1, CCompMsg::errBinMissRight);
        }
    }
    return DoExprArgOper(first, last);
}

// Prefix operators bind closer than binary ones: "- a + b" is (-a) + b. Going from the right gives
// an operator its finished operand, so in "- f x" the call of f is reduced before the minus.
int CTranspiler::DoExprArgOper(int first, int last)
{
    // Prefix operators and functions first, from the right.
    for (int i = last; i >= first; --i)
    {
        if (GetAttrib(i) == kAttribOper)
        {
            if (!DoOper(i))
                return 0;
            // Operator and operand have become one token at `i`; those to the left have not moved.
            --last;
        }
    }
    return m_bPrefer ? DoBinaryPrefer(first, last) : DoBinaryNoPrefer(first, last);
}

// Applies binary operators strictly from left to right, without precedence: "2 + 3 * 4" gives (2 +
// 3) * 4 = 20. Each step turns three tokens into one at `first`, so `last` goes from 4 to 2 to 0.
int CTranspiler::DoBinaryNoPrefer(int first, int last)
{
    while (last > first)
    {
        if ((GetAttrib(first + 1) & kAttribOper) == 0)
            return AddError(first + 1, CCompMsg::errInadmExpr);
        if (!DoOperBinary(first + 1))
            return 0;
        last -= 2;
    }
    if (last != first)
        return AddError(first, CCompMsg::errInadmExpr);
    return 1;
}

int CTranspiler::DoBinaryPrefer(int first, int last)
{
    return DoBinaryNoPrefer(first, last);
}

// Reduces an operator and the operand behind it to one token at `index`. An argument list selects
// the call by its count, none included; a single argument takes the unary form.
int CTranspiler::DoOper(int index)
{
    COperBase* oper = GetOper(index);
    CArgBase* arg = GetArg(index + 1);
    if (!oper)
        return AddErrorUnexp(index);
    if (!arg)
        return AddError(index + 1 < GetObjCount() ? index + 1 : index, CCompMsg::errExpArg);
    CActionBase* action = nullptr;
    int ok;
    if (arg->IsArgList())
    {
        const int count = arg->GetArgCount();
        if (!oper->IsNary(count))
            return AddError(index, CCompMsg::errInadmArgCount);
        auto* list = dynamic_cast<CArgList*>(arg);
        // An argument that reports itself as a list without being a CArgList is handed over whole.
        if (count > 0 && list)
            ok = oper->TranslateNary(action, list->GetArray(), nullptr);
        else if (count > 0)
            ok = oper->TranslateNary(action, arg, nullptr);
        else
            ok = oper->Translate0ary(action, nullptr);
        // The action keeps its own copy of the arguments.
        ReplaceObject(nullptr, index + 1);
        DeleteArgList(arg);
    }
    else
    {
        ok = oper->Translate1ary(action, arg, nullptr);
    }
    if (!ok)
        return AddError(index, oper->GetErrorMsg());
    AddAction(action, 1);
    if (oper->Returns())
    {
        CArgBase* result = action ? action->GetResult() : nullptr;
        AddTempArg(result);
        ReplacePart(result, index, 2);
    }
    else
    {
        // The marker keeps the call one token long although there is no value; Statements accepts
        // it as a finished statement.
        ReplacePart(&CCompNoResult::Marker(), index, 2);
    }
    // The token is an operand from here on and must not carry an operator's mark.
    SetAttrib(index, 0);
    return 1;
}

// Reduces left operand, operator and right operand to one token at `index - 1`. The operands are
// checked again because a prefix call reduced in the meantime may have left no value; argument
// lists are refused, so "(a, b) + c" is an error.
int CTranspiler::DoOperBinary(int index)
{
    if (!IsArg(index - 1))
        return AddError(index - 1, CCompMsg::errExpArg);
    if (!IsArg(index + 1))
        return AddError(index + 1, CCompMsg::errExpArg);
    CArgBase* left = GetArg(index - 1);
    CArgBase* right = GetArg(index + 1);
    if (left->IsArgList())
        return AddError(index - 1, CCompMsg::errBinBadLeft);
    if (right->IsArgList())
        return AddError(index + 1, CCompMsg::errBinBadRight);
    COperBase* oper = GetOper(index);
    if (!oper)
        return AddErrorUnexp(index);
    CActionBase* action = nullptr;
    if (!oper->Translate2ary(action, left, right, nullptr))
        return AddError(index, oper->GetErrorMsg());
    AddAction(action, 1);
    CArgBase* result = action ? action->GetResult() : nullptr;
    AddTempArg(result);
    ReplacePart(result, index - 1, 3);
    SetAttrib(index - 1, 0);
    return 1;
}
