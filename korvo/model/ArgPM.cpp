// The process variables as script arguments.
#include "korvo/model/ArgPM.h"

#include "korvo/model/PMaker.h"

// Passes a script's reads and writes on to one process variable. An argument made without a
// variable answers with an empty name or zeros and ignores writes, hence the null checks.
// ReadValue and WriteValue join the type choice and the access in one call, while HoldsWrites and
// WriteKept serve runs that hold a value and hand it over later.
IMPLEMENT_DYNCREATE(CArgPM, CArgLongFloat)
IMPLEMENT_DYNCREATE(CArgSetPM, CArgSet)

const char* CArgPM::GetName()
{
    return m_pVariable ? m_pVariable->GetNameText() : "";
}

BOOL CArgPM::IsValid()
{
    return m_pVariable && m_pVariable->GetValueState() == CPMaker::kStateValid;
}

void CArgPM::SetInvalid()
{
    if (m_pVariable)
        m_pVariable->SetQuality(CPMaker::kQualityBad);
}

BOOL CArgPM::IsLong()
{
    return m_pVariable && m_pVariable->IsLongType();
}

LONG CArgPM::GetLong()
{
    return m_pVariable ? m_pVariable->GetLong() : 0;
}

float CArgPM::GetFloat()
{
    return m_pVariable ? m_pVariable->GetFloat() : 0.0f;
}

LONG CArgPM::SetLong(LONG value)
{
    if (m_pVariable)
        m_pVariable->WriteLong(value);
    // Returns the value passed in, not what the variable holds after its own write rules.
    return value;
}

float CArgPM::SetFloat(float value)
{
    if (m_pVariable)
        m_pVariable->WriteFloat(value);
    return value;
}

LongFloatValue CArgPM::ReadValue()
{
    LongFloatValue value;
    if (!m_pVariable || m_pVariable->GetValueState() != CPMaker::kStateValid)
        return value;
    if (m_pVariable->IsLongType())
    {
        value.kind = LongFloatValue::kLong;
        value.l = m_pVariable->GetLong();
    }
    else
    {
        value.kind = LongFloatValue::kFloat;
        value.f = m_pVariable->GetFloat();
    }
    return value;
}

void CArgPM::WriteValue(LongFloatValue value)
{
    if (!m_pVariable)
        return;
    // The variable's type decides the form written, with a conversion where the kinds differ. An
    // invalid value matches neither branch and writes nothing, whereas a changed one in WriteKept
    // invalidates the variable.
    if (value.kind == LongFloatValue::kLong)
    {
        if (m_pVariable->IsLongType())
            m_pVariable->WriteLong(value.l);
        else
            m_pVariable->WriteFloat(LongToFloat(value.l));
    }
    else if (value.kind == LongFloatValue::kFloat)
    {
        if (m_pVariable->IsLongType())
            m_pVariable->WriteLong(FloatToLong(value.f));
        else
            m_pVariable->WriteFloat(value.f);
    }
}

BOOL CArgPM::HoldsWrites()
{
    return m_pVariable && m_pVariable->HoldsWrites() ? TRUE : FALSE;
}

void CArgPM::WriteKept(LongFloatValue value, BOOL changed)
{
    if (!m_pVariable)
        return;
    // Writes that left the value as it was have the effect of one such write; a change, even
    // one undone later in the run, is a change of the value's time as well.
    if (!changed)
    {
        CArgLongFloat::WriteKept(value, changed);
        return;
    }
    // Both kinds travel as a double, and the flag is true for a long. The double keeps a long such
    // as 16777217 exact, which a float would round.
    if (value.kind == LongFloatValue::kInvalid)
        m_pVariable->InvalidateHeld();
    else if (value.kind == LongFloatValue::kLong)
        m_pVariable->WriteHeld(static_cast<double>(value.l), true);
    else if (value.kind == LongFloatValue::kFloat)
        m_pVariable->WriteHeld(static_cast<double>(value.f), false);
}

CArgSetPM::CArgSetPM()
{
    SetDeleteMembers(1);
}

CArgSetPM::~CArgSetPM()
{
    DeleteAll();
}
