// CExeArg: an argument of generated code bound to a value of the running system.
#include "engine/evalcore/ExeArg.h"

#include "platform/base/Map.h"

// Forwards reads and writes through m_pArg to a value it does not own, bound by Find or SetArg.
// Copy construction shares the binding, while assignment writes through it: a = b changes the
// value behind a and leaves a's binding alone. Assignments between arguments travel as a
// CLongFloat, so type and validity move along with the number.
IMPLEMENT_DYNAMIC(CExeArg, CArgLFWithOper)

CExeArg::CExeArg() = default;

BOOL CExeArg::Find(const char* name, CMapStringToPtr& map)
{
    void* found = nullptr;
    if (!name || !map.Lookup(name, found))
        return FALSE;
    // The cast from void* adjusts nothing, so the map must hold pointers stored as CArgLFBase*,
    // not as a derived type.
    m_pArg = static_cast<CArgLFBase*>(found);
    return TRUE;
}

void CExeArg::Set(CArgLFBase* source)
{
    if (!m_pArg)
        return;
    // Validity is tested before type, so an invalid source passes on no number.
    if (!source || !source->IsValid())
        m_pArg->SetInvalid();
    else if (source->IsFloat())
        m_pArg->SetFloat(source->GetFloat());
    else
        m_pArg->SetLong(source->GetLong());
}

CLongFloat CExeArg::GetLF() const
{
    if (!m_pArg)
        return CLongFloat(LONG{0}, 0);
    const int valid = m_pArg->Exists() && m_pArg->IsValid() ? 1 : 0;
    if (m_pArg->IsFloat())
        return CLongFloat(m_pArg->GetFloat(), valid);
    return CLongFloat(m_pArg->GetLong(), valid);
}

CExeArg::operator LONG() const
{
    return m_pArg ? m_pArg->GetLong() : 0;
}

CExeArg::operator float() const
{
    return m_pArg ? m_pArg->GetFloat() : 0.0f;
}

CExeArg& CExeArg::operator=(const CLongFloat& value)
{
    // Set takes a non-const pointer, hence the local copy.
    CLongFloat source(value);
    Set(&source);
    return *this;
}

CExeArg& CExeArg::operator=(const CExeArg& other)
{
    // The other's value, read before anything is written (both may name one value).
    CLongFloat source = other.GetLF();
    Set(&source);
    return *this;
}

CExeArg& CExeArg::operator=(int value)
{
    // Unlike SetLong, this skips a bound value that does not exist.
    if (m_pArg && m_pArg->Exists())
        m_pArg->SetLong(value);
    return *this;
}

CExeArg& CExeArg::operator=(float value)
{
    if (m_pArg && m_pArg->Exists())
        m_pArg->SetFloat(value);
    return *this;
}

CExeArg& CExeArg::operator=(double value)
{
    // Narrowing to float can round: 16777217.0 is passed on as 16777216.
    if (m_pArg && m_pArg->Exists())
        m_pArg->SetFloat(static_cast<float>(value));
    return *this;
}

const CString& CExeArg::GetName()
{
    // Static, because the returned reference must outlive the call.
    static const CString unbound = "???";
    return m_pArg ? m_pArg->GetName() : unbound;
}

int CExeArg::Exists()
{
    return m_pArg ? m_pArg->Exists() : 0;
}

int CExeArg::IsValid()
{
    return m_pArg && m_pArg->Exists() && m_pArg->IsValid() ? 1 : 0;
}

void CExeArg::SetInvalid()
{
    if (m_pArg)
        m_pArg->SetInvalid();
}

int CExeArg::IsLng()
{
    // Unbound counts as long, matching the long 0 from GetLF.
    return m_pArg ? m_pArg->IsLng() : 1;
}

LONG CExeArg::GetLong()
{
    return m_pArg ? m_pArg->GetLong() : 0;
}

float CExeArg::GetFloat()
{
    return m_pArg ? m_pArg->GetFloat() : 0.0f;
}

void CExeArg::SetLong(LONG value)
{
    if (m_pArg)
        m_pArg->SetLong(value);
}

void CExeArg::SetFloat(float value)
{
    if (m_pArg)
        m_pArg->SetFloat(value);
}

void CExeArg::TraceValue()
{
    if (m_pArg)
        m_pArg->TraceValue();
}
