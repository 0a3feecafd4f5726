// COperBase: translation of an operator into an action, its error codes and messages, and
// its help texts.
#include "engine/evalcore/OperBase.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/FcnBase.h"
#include "engine/evalcore/MsgBase.h"

// Turns an operator and its operands into an action. A Translate method resets the error state,
// asks the GetFcnIdx overload for its operand form which function fits, and passes that index to
// TranslateWith, which checks the result, creates the action and connects it. Failures return 0
// and leave a code and a position that GetErrorMsg and GetErrorIdx report afterwards. The base has
// no functions, so a derived operator must supply the functions, the index lookup and the actions.
// Help texts are cut from a single string on request.
IMPLEMENT_DYNAMIC(COperBase, CMathObject)

namespace
{
// The compile messages of the operator codes, made once and shared by every operator.
CMsgErrComp g_msgNotImpl(100, "Not implemented.");
CMsgErrComp g_msgNull(101, "Null");
CMsgErrComp g_msgNot0ary(102, "Not 0-ary");
CMsgErrComp g_msgNotUnary(103, "Not unary");
CMsgErrComp g_msgNotBinary(104, "Not binary");
CMsgErrComp g_msgNotNary(105, "Not n-ary");
CMsgErrComp g_msgBadArg(106, "Bad arg");
CMsgErrComp g_msgBadResult(107, "Bad result");
CMsgErrComp g_msgBadAction(108, "Bad action");
} // namespace

COperBase::COperBase() = default;

// A null name becomes an empty one, so GetName still returns a valid string.
COperBase::COperBase(const char* name, int preferLevel)
    : m_nPreferLevel(preferLevel), m_strName(name ? name : "")
{}

BOOL COperBase::IsOper()
{
    return TRUE;
}

const char* COperBase::GetName()
{
    return m_strName;
}

BOOL COperBase::Is0ary()
{
    // The operator takes a form as soon as one of its functions does; null entries are skipped,
    // and with no functions the answer is FALSE.
    for (int i = 0; i < GetFcnCount(); ++i)
    {
        CFcnBase* fcn = GetFcn(i);
        if (fcn && fcn->Is0ary())
            return TRUE;
    }
    return FALSE;
}

BOOL COperBase::Is1ary()
{
    for (int i = 0; i < GetFcnCount(); ++i)
    {
        CFcnBase* fcn = GetFcn(i);
        if (fcn && fcn->Is1ary())
            return TRUE;
    }
    return FALSE;
}

BOOL COperBase::Is2ary()
{
    for (int i = 0; i < GetFcnCount(); ++i)
    {
        CFcnBase* fcn = GetFcn(i);
        if (fcn && fcn->Is2ary())
            return TRUE;
    }
    return FALSE;
}

BOOL COperBase::IsNary()
{
    for (int i = 0; i < GetFcnCount(); ++i)
    {
        CFcnBase* fcn = GetFcn(i);
        if (fcn && fcn->IsNary())
            return TRUE;
    }
    return FALSE;
}

void COperBase::SetHelpID(UINT helpId)
{
    m_nHelpID = helpId;
}

UINT COperBase::GetHelpID()
{
    return m_nHelpID;
}

void COperBase::GetHelpString(CString& out)
{
    if (m_nHelpID == 0)
        out.Empty();
    else
        out.LoadString(m_nHelpID);
}

// Fields are counted from 0. With "a#b#c" and field 1, the loop moves start to 2, the next
// separator is at 3, and Mid(2, 1) gives "b".
int COperBase::GetHelpField(int field, CString& out)
{
    CString help;
    GetHelpString(help);
    // Emptied before the search, so a field that does not exist leaves no old text behind.
    out.Empty();
    int start = 0;
    for (int skipped = 0; skipped < field; ++skipped)
    {
        const int separator = help.Find('#', start);
        // Too few separators: field 3 of "a#b#c" ends here, at the third search.
        if (separator < 0)
            return 0;
        start = separator + 1;
    }
    const int end = help.Find('#', start);
    // The last field has no closing separator and runs to the end of the string.
    out = end < 0 ? help.Mid(start) : help.Mid(start, end - start);
    return out.IsEmpty() ? 0 : 1;
}

int COperBase::GetShortDesc(CString& out)
{
    return GetHelpField(0, out);
}

int COperBase::GetParamDesc(CString& out)
{
    return GetHelpField(1, out);
}

int COperBase::GetLongDesc(CString& out)
{
    return GetHelpField(2, out);
}

int COperBase::GetValueLimits(CString& out)
{
    return GetHelpField(3, out);
}

int COperBase::GetExampleDesc(CString& out)
{
    return GetHelpField(4, out);
}

// Writes to action only on success; after a failure the caller's pointer is unchanged.
int COperBase::TranslateWith(CActionBase*& action, int fcnIndex, CArgBase* result, CArgBase* a1, CArgBase* a2,
                             CArgArray* args, int operands)
{
    CFcnBase* fcn = GetFcn(fcnIndex);
    if (!fcn)
    {
        SetOperError(errBadArg);
        return 0;
    }
    const BOOL returns = fcn->Returns();
    // A function that returns nothing cannot fill a result the caller asked for.
    if (!returns && result)
    {
        SetResultError(errBadResult);
        return 0;
    }
    if (returns)
    {
        if (!result)
        {
            // Without a result from the caller, the function provides a temporary one, which skips
            // the type check but may still be null.
            result = fcn->GetTempResult();
        }
        else if (!fcn->CheckResType(result))
        {
            SetResultError(errBadResult);
            return 0;
        }
        if (!result)
        {
            SetResultError(errNull);
            return 0;
        }
    }
    // Created only after the result checks have passed, so none of the failures above leaves an
    // action to destroy.
    CActionBase* made = GetAction(fcnIndex);
    if (!made)
    {
        SetOperError(errBadAction);
        return 0;
    }
    // The value selects how operands are attached: 1 and 2 are counts, 3 means the whole array
    // whatever its size, and 0 attaches nothing.
    switch (operands)
    {
    case 1:
        made->Set(a1);
        break;
    case 2:
        made->Set(a1, a2);
        break;
    case 3:
        made->Set(args);
        break;
    default:
        break;
    }
    made->Set(fcn);
    if (returns)
        made->SetResult(result);
    made->SetDescription(m_strName);
    action = made;
    return 1;
}

int COperBase::Translate0ary(CActionBase*& action, CArgBase* result)
{
    // SetError keeps the first error, so without this reset a failure from an earlier translation
    // would hide the new one.
    SetOK();
    // Here the index alone decides; unlike the unary and binary forms, there is no prior check of
    // the operator's form.
    const int index = GetFcnIdx();
    if (index < 0)
    {
        SetOperError(errNot0ary);
        return 0;
    }
    return TranslateWith(action, index, result, nullptr, nullptr, nullptr, 0);
}

int COperBase::Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase* result)
{
    SetOK();
    if (!Is1ary())
    {
        SetOperError(errNotUnary);
        return 0;
    }
    const int index = GetFcnIdx(arg);
    if (index < 0)
    {
        SetOperError(errBadArg);
        return 0;
    }
    return TranslateWith(action, index, result, arg, nullptr, nullptr, 1);
}

int COperBase::Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase* result)
{
    SetOK();
    if (!Is2ary())
    {
        SetOperError(errNotBinary);
        return 0;
    }
    const int index = GetFcnIdx(a1, a2);
    if (index < 0)
    {
        SetOperError(errBadArg);
        return 0;
    }
    return TranslateWith(action, index, result, a1, a2, nullptr, 2);
}

int COperBase::TranslateNary(CActionBase*& action, CArgArray* args, CArgBase* result)
{
    SetOK();
    // A null array counts as zero operands. The lookup by type runs only if some function accepts
    // the count; a wrong count and unsuitable types both end as errBadArg.
    const int count = args ? args->GetSize() : 0;
    const int index = IsNary(count) ? GetFcnIdx(args) : -1;
    if (index < 0)
    {
        SetOperError(errBadArg);
        return 0;
    }
    return TranslateWith(action, index, result, nullptr, nullptr, args, 3);
}

int COperBase::TranslateNary(CActionBase*& action, CArgBase* args, CArgBase* result)
{
    // An argument list is unpacked into its array. Anything else, including null, is wrapped as a
    // single operand, so both kinds of call share the array overload.
    if (args && args->IsArgList())
    {
        if (auto* list = dynamic_cast<CArgList*>(args))
            return TranslateNary(action, list->GetArray(), result);
    }
    CArgArray single;
    single.Add(args);
    return TranslateNary(action, &single, result);
}

int COperBase::GetFcnCount()
{
    return 0;
}

CFcnBase* COperBase::GetFcn(int)
{
    return nullptr;
}

int COperBase::GetFcnIdx(CArgArray*)
{
    // A negative index is how the lookups report that no function fits; the Translate methods turn
    // it into an error code.
    return -1;
}

int COperBase::GetFcnIdx(CArgBase*, CArgBase*)
{
    return -1;
}

int COperBase::GetFcnIdx(CArgBase*)
{
    return -1;
}

int COperBase::GetFcnIdx()
{
    return -1;
}

CActionBase* COperBase::GetAction(int)
{
    return nullptr;
}

CActionBase* COperBase::GetIfAction(CActionBase*, CActionBase*, CActionBase*, CArgBase*)
{
    return nullptr;
}

CActionBase* COperBase::GetForAction(CActionBase*, CActionBase*, CActionBase*, CActionBase*, CArgBase*)
{
    return nullptr;
}

int COperBase::GetErrorIdx()
{
    return m_nErrorIdx;
}

CMsgBase& COperBase::GetErrorMsg()
{
    // With errOK recorded there is no matching case, so the answer is the unknown error message;
    // check the code first.
    return GetErrorMsgOf(m_nErrorCode);
}

CMsgBase& COperBase::GetErrorMsgOf(int code)
{
    switch (code)
    {
    case errNotImpl:
        return g_msgNotImpl;
    case errNull:
        return g_msgNull;
    case errNot0ary:
        return g_msgNot0ary;
    case errNotUnary:
        return g_msgNotUnary;
    case errNotBinary:
        return g_msgNotBinary;
    case errNotNary:
        return g_msgNotNary;
    case errBadArg:
        return g_msgBadArg;
    case errBadResult:
        return g_msgBadResult;
    case errBadAction:
        return g_msgBadAction;
    default:
        return CMsgErrComp::errUnknown;
    }
}

BOOL COperBase::Returns()
{
    return TRUE;
}

BOOL COperBase::IsNary(int n)
{
    for (int i = 0; i < GetFcnCount(); ++i)
    {
        CFcnBase* fcn = GetFcn(i);
        if (fcn && fcn->IsNary(n))
            return TRUE;
    }
    return FALSE;
}

BOOL COperBase::IsIf()
{
    return FALSE;
}

BOOL COperBase::IsFor()
{
    return FALSE;
}

void COperBase::SetNotImpl()
{
    SetError(-1, errNotImpl);
}

void COperBase::SetOK()
{
    m_nErrorCode = errOK;
    m_nErrorIdx = -1;
}

void COperBase::SetOperError(int code)
{
    SetError(-1, code);
}

void COperBase::SetError(int index, int code)
{
    // Only SetOK clears the record. After SetResultError(errNull) has stored index -2 and code 1,
    // a following SetOperError(errBadArg) changes nothing.
    if (m_nErrorCode != errOK)
        return;
    m_nErrorCode = code;
    m_nErrorIdx = index;
}

void COperBase::SetResultError(int code)
{
    SetError(-2, code);
}

void COperBase::GetHelp(CString& out)
{
    out = "OPERATION:  '";
    out += m_strName;
    out += "'\n";
    CString field;
    // GetHelpField empties field on each call, so one buffer serves all five sections, and an
    // empty section loses its heading too.
    if (GetShortDesc(field))
        out += "SHORT DESC: " + field + "\n";
    if (GetParamDesc(field))
        out += "PARAMETERS:\n" + field + "\n";
    if (GetLongDesc(field))
        out += "DESCRIPTION:\n" + field + "\n";
    if (GetValueLimits(field))
        out += "VALUE LIMITS:\n" + field + "\n";
    if (GetExampleDesc(field))
        out += "EXAMPLE:\n" + field + "\n";
    out += CString('-', 39);
    out += "\n";
}
