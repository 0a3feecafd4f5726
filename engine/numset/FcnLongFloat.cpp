// The numeric function classes: type tests, temporaries, execution and the zero-divisor
// guard.
#include "engine/numset/FcnLongFloat.h"

#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/evalcore/RegisterFcn.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/LongTemp.h"
#include "engine/numset/Numset.h"
#include "engine/numset/StoredFcn.h"
#include "platform/base/Clock.h"

// Gives the numeric function objects their common behaviour: argument type checks, the object that
// receives a result, the link to a computation and the refusal of forbidden divisors. Functions
// without arguments hand out either a constant they own or a fresh temporary that Execute0 fills.
// Functions of one or two arguments carry a computation pointer together with an identifier, and
// the pointer can be looked up again from the identifier. TestValues1 and TestValues2 answer 1 to
// let a computation go ahead and 0 to refuse it.
IMPLEMENT_DYNAMIC(CFcnLongFloat, CFcnBase)
IMPLEMENT_SERIAL(CFcn0_LongFloat, CFcnLongFloat, 0)
IMPLEMENT_SERIAL(CFcn0_L, CFcn0_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn0_F, CFcn0_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn0_L_GetTime, CFcn0_L, 0)
IMPLEMENT_SERIAL(CFcn0_L_GetTickCount, CFcn0_L, 0)
IMPLEMENT_SERIAL(CFcn1_LongFloat, CFcnLongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_LongFloat, CFcnLongFloat, 0)
IMPLEMENT_SERIAL(CFcn1_LL, CFcn1_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn1_LF, CFcn1_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn1_FL, CFcn1_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn1_FF, CFcn1_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_LLL, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_LLF, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_LFL, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_LFF, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_FLL, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_FLF, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_FFL, CFcn2_LongFloat, 0)
IMPLEMENT_SERIAL(CFcn2_FFF, CFcn2_LongFloat, 0)

// ---- CFcnLongFloat ----

CFcnLongFloat::CFcnLongFloat(const char* name, DWORD attrib) : CFcnBase(name)
{
    m_dwAttrib = attrib;
}

CFcnLongFloat::~CFcnLongFloat()
{
    // Derived destructors have already run at this point, so the pointer serves only as a
    // CFcnLongFloat, no longer as the full function object.
    ForgetStoredFcn(this);
}

BOOL CFcnLongFloat::Is0ary()
{
    return FALSE;
}

BOOL CFcnLongFloat::Is1ary()
{
    return FALSE;
}

BOOL CFcnLongFloat::Is2ary()
{
    return FALSE;
}

// With the converting bit set, a long and a float both pass whatever the class's letters say;
// otherwise the virtual IsTypeX decides. A null argument fails either way.
BOOL CFcnLongFloat::CheckX(CArgBase* arg)
{
    if (IsConverting())
        return IsLongArg(arg) || IsFloatArg(arg);
    return IsTypeX(arg);
}

BOOL CFcnLongFloat::CheckY(CArgBase* arg)
{
    if (IsConverting())
        return IsLongArg(arg) || IsFloatArg(arg);
    return IsTypeY(arg);
}

BOOL CFcnLongFloat::CheckZ(CArgBase* arg)
{
    if (IsConverting())
        return IsLongArg(arg) || IsFloatArg(arg);
    return IsTypeZ(arg);
}

BOOL CFcnLongFloat::UseFcnID()
{
    return TRUE;
}

BOOL CFcnLongFloat::IsConverting()
{
    return Converts();
}

CLongTemp* CFcnLongFloat::NewLongTemp()
{
    return new CLongTemp;
}

CFloatTemp* CFcnLongFloat::NewFloatTemp()
{
    return new CFloatTemp;
}

// Float is the fallback for a class that does not override the test. The one-argument classes
// override only Y and Z, so their X test stays here.
BOOL CFcnLongFloat::IsTypeX(CArgBase* arg)
{
    return IsFloatArg(arg);
}

BOOL CFcnLongFloat::IsTypeY(CArgBase* arg)
{
    return IsFloatArg(arg);
}

BOOL CFcnLongFloat::IsTypeZ(CArgBase* arg)
{
    return IsFloatArg(arg);
}

void CFcnLongFloat::Execute2(CArgLongFloat*, CArgLongFloat*, CArgLongFloat*) {}

void CFcnLongFloat::Execute1(CArgLongFloat*, CArgLongFloat*) {}

// Doing nothing is enough for a constant function, because GetTempResult hands out the constant
// with its value already in it.
void CFcnLongFloat::Execute0(CArgLongFloat*) {}

int CFcnLongFloat::TestValues2(CErrorBase*, CArgLongFloat*, CArgLongFloat*)
{
    return 1;
}

int CFcnLongFloat::TestValues1(CErrorBase*, CArgLongFloat*)
{
    return 1;
}

BOOL CFcnLongFloat::IsLongArg(CArgBase* arg)
{
    // The order matters: null is ruled out first, then the kind is tested, and only then is the
    // static_cast to CArgLongFloat valid.
    return arg && IsLongFloatKind(arg) && static_cast<CArgLongFloat*>(arg)->IsLong();
}

BOOL CFcnLongFloat::IsFloatArg(CArgBase* arg)
{
    return arg && IsLongFloatKind(arg) && static_cast<CArgLongFloat*>(arg)->IsFloat();
}

namespace numset_detail
{
CRuntimeClass* TempClassOf(bool isLong)
{
    return isLong ? RUNTIME_CLASS(CLongTemp) : RUNTIME_CLASS(CFloatTemp);
}

// Goes through the virtual NewLongTemp and NewFloatTemp, so a derived function can supply its own
// temporary.
CArgBase* NewTempOf(CFcnLongFloat* fcn, bool isLong)
{
    if (isLong)
        return fcn->NewLongTemp();
    return fcn->NewFloatTemp();
}
} // namespace numset_detail

// ---- Functions without arguments ----

CFcn0_LongFloat::CFcn0_LongFloat(const char* name, DWORD attrib, CArgLongFloat* constant)
    : CFcnLongFloat(name, attrib), m_pConstant(constant)
{}

CFcn0_LongFloat::~CFcn0_LongFloat()
{
    // The member is cleared before the delete, so the function no longer points at the constant
    // while that constant's destructor runs.
    CArgLongFloat* constant = m_pConstant;
    m_pConstant = nullptr;
    delete constant;
}

BOOL CFcn0_LongFloat::Is0ary()
{
    return TRUE;
}

BOOL CFcn0_LongFloat::IsNary(int n)
{
    return n == 0;
}

CRuntimeClass* CFcn0_LongFloat::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CActionLF0);
}

// Offering the constant already held succeeds again with 1. A different one is refused with 0 and
// the held one stays, so ownership of the refused object does not pass to the function.
int CFcn0_LongFloat::AdoptConstant(CArgLongFloat* constant)
{
    if (m_pConstant)
        return m_pConstant == constant ? 1 : 0;
    m_pConstant = constant;
    return 1;
}

CFcn0_L::CFcn0_L(const char* name, LONG value, DWORD attrib)
    : CFcn0_LongFloat(name, attrib, new CLongConst(value))
{}

// No constant is created, so a class built this way has to override GetTempResult; the inherited
// one would return null.
CFcn0_L::CFcn0_L(const char* name) : CFcn0_LongFloat(name, 0, nullptr) {}

BOOL CFcn0_L::IsTypeZ(CArgBase* arg)
{
    return IsLongArg(arg);
}

// Stricter than CheckZ: the converting bit is not consulted, so a float result is refused even for
// a converting function.
BOOL CFcn0_L::CheckResType(CArgBase* result)
{
    return IsLongArg(result);
}

CRuntimeClass* CFcn0_L::GetTmpRuntimeClass()
{
    return RUNTIME_CLASS(CLongTemp);
}

// Returns the owned constant itself, not a copy. Every call yields the same object, which is
// destroyed with the function unless ReleaseConstant was called first.
CArgBase* CFcn0_L::GetTempResult()
{
    return m_pConstant;
}

CFcn0_F::CFcn0_F(const char* name, float value, DWORD attrib)
    : CFcn0_LongFloat(name, attrib, new CFloatConst(value))
{}

BOOL CFcn0_F::IsTypeZ(CArgBase* arg)
{
    return IsFloatArg(arg);
}

BOOL CFcn0_F::CheckResType(CArgBase* result)
{
    return IsFloatArg(result);
}

CRuntimeClass* CFcn0_F::GetTmpRuntimeClass()
{
    return RUNTIME_CLASS(CFloatTemp);
}

CArgBase* CFcn0_F::GetTempResult()
{
    return m_pConstant;
}

CFcn0_L_GetTime::CFcn0_L_GetTime(const char* name) : CFcn0_L(name) {}

CArgBase* CFcn0_L_GetTime::GetTempResult()
{
    return NewLongTemp();
}

void CFcn0_L_GetTime::Execute0(CArgLongFloat* result)
{
    // Kept in 64 bits until the range is checked: 2147483647 still passes, while 2147483648 or a
    // negative time gives -1 instead of a wrapped value.
    const LONGLONG now = GetCalendarTime();
    // A long holds the seconds up to 2038; later the runtime's time() has no answer for it.
    result->SetLong(now >= 0 && now <= 0x7FFFFFFF ? static_cast<LONG>(now) : -1);
}

CFcn0_L_GetTickCount::CFcn0_L_GetTickCount(const char* name) : CFcn0_L(name) {}

CArgBase* CFcn0_L_GetTickCount::GetTempResult()
{
    return NewLongTemp();
}

// A count of 2147483648 comes out as -2147483648, so two results should be compared by their
// unsigned difference, not by size.
void CFcn0_L_GetTickCount::Execute0(CArgLongFloat* result)
{
    // The unsigned count read as signed: negative from 2^31 ms on.
    result->SetLong(static_cast<LONG>(GetTickCount()));
}

// ---- Functions of one and of two arguments ----

CFcn1_LongFloat::CFcn1_LongFloat(const char* name, void* computation, DWORD attrib)
    : CFcnLongFloat(name, attrib), m_pComputation(computation)
{
    // The identifier is looked up from the computation's address, so the computation must be
    // registered before the function object is built.
    SetFcnID(computation);
}

BOOL CFcn1_LongFloat::Is1ary()
{
    return TRUE;
}

CRuntimeClass* CFcn1_LongFloat::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CActionLF1);
}

void CFcn1_LongFloat::GetFromFcnID()
{
    // A lookup that finds nothing leaves the pointer null; Execute1 then marks the result invalid
    // instead of calling through it.
    m_pComputation = CRegisterFcn::GetRegFcn(m_strFcnID);
}

CFcn2_LongFloat::CFcn2_LongFloat(const char* name, void* computation, DWORD attrib)
    : CFcnLongFloat(name, attrib), m_pComputation(computation)
{
    SetFcnID(computation);
}

BOOL CFcn2_LongFloat::Is2ary()
{
    return TRUE;
}

CRuntimeClass* CFcn2_LongFloat::GetAcnRuntimeClass()
{
    return RUNTIME_CLASS(CActionLF2);
}

void CFcn2_LongFloat::GetFromFcnID()
{
    m_pComputation = CRegisterFcn::GetRegFcn(m_strFcnID);
}

// ---- The zero-divisor guard ----

namespace
{
// "'y'=0 for function 'fcnDivideLLL'" under the package's run error.
void ReportInadmissible(CErrorBase* errors, CArgLongFloat* y, const CString& fcnName)
{
    // Without an error collector the message is dropped, but the caller still refuses the value.
    if (!errors)
        return;
    const CString argName = y->GetName();
    CString value;
    y->GetValueText(value);
    // The outermost quotes are left out of the text: for y = 0 it reads y'=0 for function
    // 'fcnDivideLLL, and the message around it has to supply the first and last quote.
    CString text;
    text.Format("%s'=%s for function '%s", argName.GetString(), value.GetString(), fcnName.GetString());
    errors->AddMsg(GetInadmissibleValueMsg(), text, -1);
}
} // namespace

CFcn2_LLLnonValueY::CFcn2_LLLnonValueY(const char* name, Computation computation, DWORD attrib,
                                       LONG forbidden, WORD setting)
    : CFcn2_LLL(name, computation, attrib), m_forbidden(forbidden), m_setting(setting)
{}

int CFcn2_LLLnonValueY::TestValues2(CErrorBase* errors, CArgLongFloat*, CArgLongFloat* y)
{
    // Reads y the same way Execute2 does, so the value tested is the one the computation would
    // receive; a float argument of a converting function is compared after its conversion to long.
    const LONG value = Converts() ? y->GetLongConv() : y->GetLong();
    if (value != m_forbidden)
        return 1;
    ReportInadmissible(errors, y, m_strName);
    return 0;
}

CFcn2_FFFnonValueY::CFcn2_FFFnonValueY(const char* name, Computation computation, DWORD attrib,
                                       float forbidden, WORD setting)
    : CFcn2_FFF(name, computation, attrib), m_forbidden(forbidden), m_setting(setting)
{}

int CFcn2_FFFnonValueY::TestValues2(CErrorBase* errors, CArgLongFloat*, CArgLongFloat* y)
{
    // -0.0 equals 0.0 here, so it is refused too.
    const float value = Converts() ? y->GetFloatConv() : y->GetFloat();
    // A NaN differs from every value, so it passes this test and reaches the computation.
    if (value != m_forbidden)
        return 1;
    ReportInadmissible(errors, y, m_strName);
    return 0;
}
