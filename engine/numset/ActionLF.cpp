// The numeric function actions.
#include "engine/numset/ActionLF.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/numset/FcnLongFloat.h"
#include "platform/base/Archive.h"

// Binds a numeric function to its operand and result arguments, then runs that binding, prints it
// as C++ text, describes it or stores it in an archive. The setters or SetMade must fill the
// pointers first, because Execute uses the function and the result without a null test. Loading
// reaches the same state by another path: Serialize reads the fields, throws if one is missing,
// and only then lets ResolveFcn settle which function object will run. The base class holds the
// stored-function state and the text emitter shared by the one- and two-argument classes.
IMPLEMENT_DYNCREATE(CActionLF, CActionBase)
IMPLEMENT_SERIAL(CActionLF0, CActionLF, 0)
IMPLEMENT_SERIAL(CActionLF1, CActionLF, 0)
IMPLEMENT_SERIAL(CActionLF2, CActionLF, 0)

// ---- CActionLF ----

void CActionLF::NullPointers()
{
    CActionBase::NullPointers();
    // The stored-function state is a member of this class, so the base call above does not reach
    // it.
    m_storedFcn.Forget();
}

// Builds nested if/else text that follows the order of Execute: validity test, the function's own
// value test, then the call. With function F, args "X,Y" and result R, the last line reads
// F->Execute(X,Y,R); and both refusal branches read R->SetInvalid();. The args string is pasted
// unchanged into all three calls, so it must already be a comma-joined list.
void CActionLF::EmitTestedCall(CCPPBase* cpp, CFcnBase* fcn, const CString& args, CArgBase* result)
{
    CIndentCPP action(cpp);
    const CString f = CCPPBase::NameCPP(fcn);
    const CString r = CCPPBase::NameCPP(result);
    cpp->AddLine("if (!CActionBase::TestValid(" + args + "))");
    {
        // The braces end this object's life before the else line is added; without them the else
        // would be indented as deep as the branch.
        CIndentCPP branch(cpp);
        cpp->AddLine(r + "->SetInvalid();");
    }
    cpp->AddLine(" else");
    // Each " else" stands at the level of its "if".
    CIndentCPP branch(cpp);
    cpp->AddLine("if (!" + f + "->TestValues(pErr," + args + "))");
    {
        CIndentCPP refused(cpp);
        cpp->AddLine(r + "->SetInvalid();");
    }
    cpp->AddLine(" else");
    CIndentCPP call(cpp);
    cpp->AddLine(f + "->Execute(" + args + "," + r + ");");
}

// The cast is made only after IsLF accepts the argument. Setters that store this answer directly
// therefore reset an operand to null when they are handed a null or a non-numeric argument.
CArgLongFloat* CActionLF::GetLF(CArgBase* arg)
{
    return IsLF(arg) ? static_cast<CArgLongFloat*>(arg) : nullptr;
}

BOOL CActionLF::IsLF(CArgBase* arg)
{
    return arg && IsLongFloatKind(arg);
}

CFcn1_LongFloat* CActionLF::GetFcn1(CFcnBase* fcn)
{
    return fcn && IsOfClass(fcn, RUNTIME_CLASS(CFcn1_LongFloat)) ? static_cast<CFcn1_LongFloat*>(fcn)
                                                                 : nullptr;
}

CFcn2_LongFloat* CActionLF::GetFcn2(CFcnBase* fcn)
{
    return fcn && IsOfClass(fcn, RUNTIME_CLASS(CFcn2_LongFloat)) ? static_cast<CFcn2_LongFloat*>(fcn)
                                                                 : nullptr;
}

// ReadObject is given the expected class, so the cast after it is sound. A stored null loads as
// null and is left to the caller's missing-part check.
void CActionLF::SerializePtr(CArchive& ar, CArgLongFloat*& arg)
{
    if (ar.IsStoring())
        ar.WriteObject(arg);
    else
        arg = static_cast<CArgLongFloat*>(ar.ReadObject(RUNTIME_CLASS(CArgLongFloat)));
}

// The order is part of the stored format: swapping the two fields would misread archives already
// written.
void CActionLF::SerializeTail(CArchive& ar)
{
    CMathObject::SerializePtr(ar, m_strDescription);
    CMathObject::SerializePtr(ar, m_pNext);
}

// Declared [[noreturn]], so callers can use the pointers right after their check without an else.
void CActionLF::ThrowMissingPart(CArchive& ar)
{
    // An action without its function, operands or result cannot run: the data is damaged.
    AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

// ---- CActionLF0 ----

void CActionLF0::Set(CFcnBase* fcn)
{
    // The edit is noted before the class test, so a call that ends up changing nothing still
    // counts as one.
    NoteChainEdit();
    if (fcn && fcn->IsKindOf(RUNTIME_CLASS(CFcn0_LongFloat)))
        m_pFcn = static_cast<CFcn0_LongFloat*>(fcn);
}

void CActionLF0::SetResult(CArgBase* result)
{
    NoteChainEdit();
    if (IsLF(result))
        m_pResult = static_cast<CArgLongFloat*>(result);
}

CArgBase* CActionLF0::GetResult()
{
    return m_pResult;
}

// There is no operand to test, so the step reports 1 each time. Both pointers must be set by now.
int CActionLF0::Execute(CErrorBase*)
{
    m_pFcn->Execute0(m_pResult);
    return 1;
}

int CActionLF0::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    {
        CIndentCPP action(cpp);
        cpp->AddLine(CCPPBase::NameCPP(m_pFcn) + "->Execute(" + CCPPBase::NameCPP(m_pResult) +
                     "); // 0-ary:");
    }
    // Called after the block has closed, so the next action's text starts at this action's outer
    // level and not one step deeper.
    ExecuteNextCPP(cpp);
    return 1;
}

// The returned pointer refers to the member m_strText, so it holds only until that text is next
// changed.
const char* CActionLF0::GetDescription()
{
    m_strText.Format("%s (LF nulary)", m_strDescription.GetString());
    return m_strText;
}

MathTreeItem CActionLF0::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item);
}

void CActionLF0::Serialize(CArchive& ar)
{
    CActionLF::Serialize(ar);
    SerializeFcn(ar, m_pFcn, RUNTIME_CLASS(CFcn0_LongFloat));
    SerializePtr(ar, m_pResult);
    SerializeTail(ar);
    if (ar.IsStoring())
        return;
    // This check has to come first, because the constant handling and ResolveFcn below work with
    // these pointers.
    if (!m_pFcn || !m_pResult)
        ThrowMissingPart(ar);
    // A constant function keeps its constant; the one stored as the result is it.
    const CRuntimeClass* fcnClass = m_pFcn->GetRuntimeClass();
    // The class is compared exactly, not with IsKindOf, so a class derived from CFcn0_L or CFcn0_F
    // skips the adoption. A failed adoption counts as damaged data.
    if ((fcnClass == RUNTIME_CLASS(CFcn0_L) || fcnClass == RUNTIME_CLASS(CFcn0_F)) &&
        !AdoptStoredConstant(m_pFcn, m_pResult))
        ThrowMissingPart(ar);
    // Resolving comes last because it can put another object in m_pFcn, while the steps above need
    // the function that was read.
    ResolveFcn(ar, m_pFcn);
}

void CActionLF0::NullPointers()
{
    CActionLF::NullPointers();
    m_pFcn = nullptr;
    m_pResult = nullptr;
}

// ---- CActionLF1 ----

void CActionLF1::Set(CFcnBase* fcn)
{
    NoteChainEdit();
    if (CFcn1_LongFloat* one = GetFcn1(fcn))
        m_pFcn = one;
}

void CActionLF1::Set(CArgBase* x)
{
    NoteChainEdit();
    m_pX = GetLF(x);
}

// Uses element 0 alone. A null or empty array keeps the earlier x, but a non-numeric element sets
// x to null.
void CActionLF1::Set(CArgArray* args)
{
    NoteChainEdit();
    if (args && args->GetSize() >= 1)
        m_pX = GetLF(args->GetAt(0));
}

void CActionLF1::SetResult(CArgBase* result)
{
    NoteChainEdit();
    // A null or non-numeric result is ignored and the earlier target stays, whereas Set above
    // resets the operand to null.
    if (IsLF(result))
        m_pResult = static_cast<CArgLongFloat*>(result);
}

CArgBase* CActionLF1::GetResult()
{
    return m_pResult;
}

int CActionLF1::Execute(CErrorBase* errors)
{
    // Validity is settled before TestValues1, so the function is not asked to judge an operand
    // that has no value.
    if (!TestValid(m_pX))
    {
        m_pResult->SetInvalid();
        return 1;
    }
    if (m_pFcn->TestValues1(errors, m_pX))
    {
        m_pFcn->Execute1(m_pX, m_pResult);
        return 1;
    }
    m_pResult->SetInvalid();
    return 0;
}

int CActionLF1::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    EmitTestedCall(cpp, m_pFcn, CCPPBase::NameCPP(m_pX), m_pResult);
    ExecuteNextCPP(cpp);
    return 1;
}

const char* CActionLF1::GetDescription()
{
    // A missing operand gives an empty name, so a half-filled action still has a description:
    // "text() (LF)".
    const CString x = m_pX ? m_pX->GetName() : "";
    m_strText.Format("%s(%s) (LF)", m_strDescription.GetString(), x.GetString());
    return m_strText;
}

MathTreeItem CActionLF1::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, m_pX, m_pResult);
}

void CActionLF1::Serialize(CArchive& ar)
{
    CActionLF::Serialize(ar);
    SerializeFcn(ar, m_pFcn, RUNTIME_CLASS(CFcn1_LongFloat));
    SerializePtr(ar, m_pX);
    SerializePtr(ar, m_pResult);
    SerializeTail(ar);
    if (ar.IsStoring())
        return;
    if (!m_pFcn || !m_pX || !m_pResult)
        ThrowMissingPart(ar);
    ResolveFcn(ar, m_pFcn);
}

void CActionLF1::NullPointers()
{
    CActionLF::NullPointers();
    m_pX = nullptr;
    m_pResult = nullptr;
    m_pFcn = nullptr;
}

// Operand and result pass the same class tests as in the setters: a wrong x becomes null, a wrong
// result leaves the member as it was.
void CActionLF1::SetMade(CFcn1_LongFloat* fcn, CArgBase* x, CArgBase* result, const CString& description)
{
    m_pX = GetLF(x);
    m_pFcn = fcn;
    if (IsLF(result))
        m_pResult = static_cast<CArgLongFloat*>(result);
    m_strDescription = description;
}

// ---- CActionLF2 ----

void CActionLF2::SetMade(CFcn2_LongFloat* fcn, CArgBase* x, CArgBase* y, CArgBase* result,
                         const CString& description)
{
    m_pX = GetLF(x);
    m_pY = GetLF(y);
    m_pFcn = fcn;
    if (IsLF(result))
        m_pResult = static_cast<CArgLongFloat*>(result);
    m_strDescription = description;
}

void CActionLF2::Set(CFcnBase* fcn)
{
    NoteChainEdit();
    if (CFcn2_LongFloat* two = GetFcn2(fcn))
        m_pFcn = two;
}

void CActionLF2::Set(CArgBase* x, CArgBase* y)
{
    NoteChainEdit();
    m_pX = GetLF(x);
    m_pY = GetLF(y);
}

// The two sizes are tested separately: an array of one replaces x and keeps the earlier y, and
// elements after the second are ignored.
void CActionLF2::Set(CArgArray* args)
{
    NoteChainEdit();
    if (args && args->GetSize() >= 1)
        m_pX = GetLF(args->GetAt(0));
    if (args && args->GetSize() >= 2)
        m_pY = GetLF(args->GetAt(1));
}

void CActionLF2::SetResult(CArgBase* result)
{
    NoteChainEdit();
    if (IsLF(result))
        m_pResult = static_cast<CArgLongFloat*>(result);
}

CArgBase* CActionLF2::GetResult()
{
    return m_pResult;
}

int CActionLF2::Execute(CErrorBase* errors)
{
    if (!TestValid(m_pX, m_pY))
    {
        m_pResult->SetInvalid();
        return 1;
    }
    // For a division with x = 6 and y = 0 both operands are valid, the value test refuses, the
    // result turns invalid and the step returns 0. Had y been invalid, the result would be invalid
    // as well, but the step would have returned 1 above.
    if (m_pFcn->TestValues2(errors, m_pX, m_pY))
    {
        m_pFcn->Execute2(m_pX, m_pY, m_pResult);
        return 1;
    }
    m_pResult->SetInvalid();
    return 0;
}

int CActionLF2::ExecuteCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    EmitTestedCall(cpp, m_pFcn, CCPPBase::NameCPP(m_pX) + "," + CCPPBase::NameCPP(m_pY), m_pResult);
    ExecuteNextCPP(cpp);
    return 1;
}

const char* CActionLF2::GetDescription()
{
    const CString x = m_pX ? m_pX->GetName() : "";
    const CString y = m_pY ? m_pY->GetName() : "";
    m_strText.Format("%s %s %s", m_strDescription.GetString(), x.GetString(), y.GetString());
    return m_strText;
}

MathTreeItem CActionLF2::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return CActionBase::AddToTree(host, item, m_pX, m_pY, m_pResult);
}

void CActionLF2::Serialize(CArchive& ar)
{
    CActionLF::Serialize(ar);
    SerializeFcn(ar, m_pFcn, RUNTIME_CLASS(CFcn2_LongFloat));
    SerializePtr(ar, m_pX);
    SerializePtr(ar, m_pY);
    SerializePtr(ar, m_pResult);
    SerializeTail(ar);
    if (ar.IsStoring())
        return;
    // Execute relies on all four pointers, so a load that leaves one of them null must not
    // complete.
    if (!m_pFcn || !m_pX || !m_pY || !m_pResult)
        ThrowMissingPart(ar);
    ResolveFcn(ar, m_pFcn);
}

void CActionLF2::NullPointers()
{
    CActionLF::NullPointers();
    m_pX = nullptr;
    m_pY = nullptr;
    m_pResult = nullptr;
    m_pFcn = nullptr;
}
