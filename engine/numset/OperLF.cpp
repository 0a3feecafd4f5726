// The numeric operators.
#include "engine/numset/OperLF.h"

#include "engine/evalcore/DLL.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/Numset.h"

#include <typeinfo>

// Finds the function an operator stands for, given its operands, and builds the action that will
// run it. COperLF keeps its candidates in a unary and a binary list, searched in the order of
// adding, with one index range running across both. Translate1ary and Translate2ary go from that
// search through a temporary for the result to a filled action, and stop with an error code when a
// step fails. The classes without arguments hold a single function instead, which the two constant
// classes carry as a member.
IMPLEMENT_SERIAL(COperLF, COperBase, 0)
IMPLEMENT_SERIAL(COperLF_0, COperBase, 0)
IMPLEMENT_SERIAL(COperLF_ConstLong, COperLF_0, 0)
IMPLEMENT_SERIAL(COperLF_ConstFloat, COperLF_0, 0)

namespace
{
// Given to operators made by the default constructors, which have an empty name; it equals the
// general priority of the operator table.
constexpr int kDefaultPriority = 30000;

void LoadPackageHelp(UINT helpId, CString& out)
{
    GetNumsetDLL().LoadStringA(out, helpId);
}
} // namespace

// ---- COperLF ----

COperLF::COperLF() : COperBase("", kDefaultPriority) {}

COperLF::COperLF(const char* name, CFcn1_LongFloat* f1, int priority) : COperBase(name, priority)
{
    Add(f1);
}

COperLF::COperLF(const char* name, CFcn1_LongFloat* f1, CFcn1_LongFloat* f1b, int priority)
    : COperBase(name, priority)
{
    Add(f1);
    Add(f1b);
}

COperLF::COperLF(const char* name, CFcn2_LongFloat* f2, int priority) : COperBase(name, priority)
{
    Add(f2);
}

COperLF::COperLF(const char* name, CFcn2_LongFloat* f2, CFcn2_LongFloat* f2b, int priority)
    : COperBase(name, priority)
{
    Add(f2);
    Add(f2b);
}

COperLF::COperLF(const char* name, CFcn1_LongFloat* f1, CFcn2_LongFloat* f2, int priority)
    : COperBase(name, priority)
{
    Add(f1);
    Add(f2);
}

COperLF::COperLF(const char* name, CFcn1_LongFloat* f1, CFcn1_LongFloat* f1b, CFcn2_LongFloat* f2,
                 CFcn2_LongFloat* f2b, int priority)
    : COperBase(name, priority)
{
    Add(f1);
    Add(f1b);
    Add(f2);
    Add(f2b);
}

void COperLF::Add(CFcn1_LongFloat* fcn)
{
    // Only the pointer is kept, so the function object must outlive the operator. The order of the
    // Add calls is the order of preference in GetFcnIdx.
    m_unary.push_back(fcn);
}

void COperLF::Add(CFcn2_LongFloat* fcn)
{
    m_binary.push_back(fcn);
}

BOOL COperLF::Is0ary()
{
    return FALSE;
}

BOOL COperLF::Is1ary()
{
    return !m_unary.empty();
}

BOOL COperLF::Is2ary()
{
    return !m_binary.empty();
}

int COperLF::GetFcnCount()
{
    return static_cast<int>(m_unary.size() + m_binary.size());
}

CFcnBase* COperLF::GetFcn(int index)
{
    // Tested before the cast, which would turn the -1 of a failed search into a huge unsigned
    // position.
    if (index < 0)
        return nullptr;
    const auto position = static_cast<std::size_t>(index);
    if (position < m_unary.size())
        return m_unary[position];
    // With two unary and two binary functions, index 3 is past the unary list and gives
    // m_binary[1], while index 4 falls through to null.
    if (position - m_unary.size() < m_binary.size())
        return m_binary[position - m_unary.size()];
    return nullptr;
}

int COperLF::GetFcnIdx(CArgBase* arg)
{
    for (std::size_t i = 0; i < m_unary.size(); ++i)
    {
        if (m_unary[i]->CheckY(arg))
            return static_cast<int>(i);
    }
    return -1;
}

// The answer is shifted past the unary functions so that it fits GetFcn and GetAction directly:
// for "+", with two unary and two binary functions, a match on the first binary one gives 2.
int COperLF::GetFcnIdx(CArgBase* x, CArgBase* y)
{
    for (std::size_t i = 0; i < m_binary.size(); ++i)
    {
        if (m_binary[i]->CheckX(x) && m_binary[i]->CheckY(y))
            return UnaryCount() + static_cast<int>(i);
    }
    return -1;
}

CActionBase* COperLF::GetAction(int index)
{
    // The same boundary as in GetFcn. For "*", which has no unary functions, index 0 already means
    // a two-argument action.
    if (index >= UnaryCount())
        return new CActionLF2;
    return new CActionLF1;
}

void COperLF::GetHelpString(CString& out)
{
    LoadPackageHelp(m_nHelpID, out);
}

// A function that returns a value computes into a temporary of its own; none to be had ends
// the making with the base class's error code.
bool COperLF::TakeResult(CFcnLongFloat* fcn, CArgBase*& result)
{
    if (!fcn->Returns())
        return true;
    // Written through the reference into the caller's own parameter, which then goes into the
    // action. For a function that returns nothing the parameter stays null.
    result = fcn->GetTempResult();
    if (result)
        return true;
    SetResultError(errNull);
    return false;
}

// The base class's way (Is1ary, GetFcnIdx, GetFcn, Returns, GetTempResult, GetAction and the
// action's setters, each through its virtual call) with this class's own answers: the same
// function, result, action and error codes, and no chain edit counted for an action that no
// chain holds yet.
int COperLF::Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase* result)
{
    // The steps below call COperLF's own methods and lists directly, which would pass over the
    // overrides of a derived class; such a class therefore takes the base class's way, as does a
    // caller that brings its own result.
    if (result || typeid(*this) != typeid(COperLF))
        return COperBase::Translate1ary(action, arg, result);
    SetOK();
    if (m_unary.empty())
    {
        SetOperError(errNotUnary);
        return 0;
    }
    const int index = COperLF::GetFcnIdx(arg);
    // A failed search becomes a null function here and ends in errBadArg, so -1 is never used as a
    // position.
    CFcn1_LongFloat* fcn = index < 0 ? nullptr : m_unary[static_cast<std::size_t>(index)];
    if (!fcn)
    {
        SetOperError(errBadArg);
        return 0;
    }
    if (!TakeResult(fcn, result))
        return 0;
    // Made only after the function and the result are certain, so the failures above leave no
    // action to free and do not touch the caller's pointer.
    auto* made = new CActionLF1;
    made->SetMade(fcn, arg, result, m_strName);
    action = made;
    return 1;
}

int COperLF::Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase* result)
{
    if (result || typeid(*this) != typeid(COperLF))
        return COperBase::Translate2ary(action, a1, a2, result);
    SetOK();
    if (m_binary.empty())
    {
        SetOperError(errNotBinary);
        return 0;
    }
    const int index = COperLF::GetFcnIdx(a1, a2);
    // Takes off the shift that GetFcnIdx added: with two unary functions, index 3 is m_binary[1].
    CFcn2_LongFloat* fcn = index < 0 ? nullptr : m_binary[static_cast<std::size_t>(index - UnaryCount())];
    if (!fcn)
    {
        SetOperError(errBadArg);
        return 0;
    }
    if (!TakeResult(fcn, result))
        return 0;
    auto* made = new CActionLF2;
    made->SetMade(fcn, a1, a2, result, m_strName);
    action = made;
    return 1;
}

// ---- COperLF_0 and the named constants ----

COperLF_0::COperLF_0() : COperBase("", kDefaultPriority) {}

COperLF_0::COperLF_0(const char* name, CFcn0_LongFloat* fcn, int priority)
    : COperBase(name, priority), m_pFcn(fcn)
{}

BOOL COperLF_0::Is0ary()
{
    return TRUE;
}

BOOL COperLF_0::IsNary(int n)
{
    return n == 0;
}

int COperLF_0::GetFcnCount()
{
    return 1;
}

CFcnBase* COperLF_0::GetFcn(int)
{
    return m_pFcn;
}

int COperLF_0::GetFcnIdx()
{
    return 0;
}

CActionBase* COperLF_0::GetAction(int)
{
    return new CActionLF0;
}

void COperLF_0::GetHelpString(CString& out)
{
    LoadPackageHelp(m_nHelpID, out);
}

COperLF_ConstLong::COperLF_ConstLong()
{
    // Points the inherited pointer at this object's own member. A copy would still point into the
    // object it was copied from, hence the deleted copying.
    m_pFcn = &m_fcn;
}

// The base part is built before m_fcn, so it is handed null and the pointer is set once the member
// exists.
COperLF_ConstLong::COperLF_ConstLong(const char* name, LONG value, int priority)
    : COperLF_0(name, nullptr, priority), m_fcn(name, value, 0)
{
    m_pFcn = &m_fcn;
}

COperLF_ConstFloat::COperLF_ConstFloat()
{
    m_pFcn = &m_fcn;
}

COperLF_ConstFloat::COperLF_ConstFloat(const char* name, float value, int priority)
    : COperLF_0(name, nullptr, priority), m_fcn(name, value, 0)
{
    m_pFcn = &m_fcn;
}
