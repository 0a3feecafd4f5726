// The numeric operators.
#include "engine/numset/OperLF.h"

#include "engine/evalcore/DLL.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/Numset.h"

IMPLEMENT_SERIAL(COperLF, COperBase, 0)
IMPLEMENT_SERIAL(COperLF_0, COperBase, 0)
IMPLEMENT_SERIAL(COperLF_ConstLong, COperLF_0, 0)
IMPLEMENT_SERIAL(COperLF_ConstFloat, COperLF_0, 0)

namespace
{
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
    if (index < 0)
        return nullptr;
    const auto position = static_cast<std::size_t>(index);
    if (position < m_unary.size())
        return m_unary[position];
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
    if (index >= UnaryCount())
        return new CActionLF2;
    return new CActionLF1;
}

void COperLF::GetHelpString(CString& out)
{
    LoadPackageHelp(m_nHelpID, out);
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
    m_pFcn = &m_fcn;
}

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
