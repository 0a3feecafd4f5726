// CLongFloat: the value of generated code, and the operators with a number on the left.
#include "engine/evalcore/LongFloat.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ExeArg.h"

// Holds one 32-bit number as a long or a float, tagged by m_nType, next to a separate validity
// flag. Reads convert from the tagged union member and do not look at the flag, so callers check
// IsValid first. The setters write the member that the tag names, and only SetWithType changes the
// tag after construction. Assignment goes through these setters, so a long given 2.7f holds 2.
IMPLEMENT_DYNAMIC(CLongFloat, CArgLFWithOper)

namespace
{
// IsLng returns this tag unchanged, so long has to stay nonzero and float 0.
constexpr int kLong = 1;
constexpr int kFloat = 0;
} // namespace

CLongFloat::CLongFloat(LONG value, int valid) : m_nType(kLong), m_nValid(valid), m_lValue(value) {}

CLongFloat::CLongFloat(float value, int valid) : m_nType(kFloat), m_nValid(valid), m_fValue(value) {}

CLongFloat::CLongFloat(double value, int valid)
    : m_nType(kFloat), m_nValid(valid), m_fValue(static_cast<float>(value))
{}

CLongFloat::CLongFloat(const CLongFloat& other)
    : CArgLFWithOper(other), m_nType(other.m_nType), m_nValid(other.m_nValid), m_lValue(other.m_lValue)
{
    // The union is copied through its long member: both members are 32 bits wide.
}

CLongFloat::CLongFloat(const CExeArg& other) : CLongFloat(other.GetLF()) {}

const CString& CLongFloat::GetName()
{
    static const CString name = "???";
    return name;
}

int CLongFloat::Exists()
{
    return 1;
}

int CLongFloat::IsValid()
{
    return m_nValid;
}

void CLongFloat::SetInvalid()
{
    // The stored number stays as it was; a later SetLong or SetFloat makes the value valid again.
    m_nValid = 0;
}

int CLongFloat::IsLng()
{
    return m_nType;
}

LONG CLongFloat::GetLong()
{
    return m_nType == kLong ? m_lValue : FloatToLong(m_fValue);
}

float CLongFloat::GetFloat()
{
    // A float holds 24 significant bits, so a long of 16777217 reads as 16777216.0.
    return m_nType == kLong ? static_cast<float>(m_lValue) : m_fValue;
}

void CLongFloat::SetLong(LONG value)
{
    m_nValid = 1;
    if (m_nType == kLong)
        m_lValue = value;
    else
        m_fValue = static_cast<float>(value);
}

void CLongFloat::SetFloat(float value)
{
    m_nValid = 1;
    if (m_nType == kLong)
        m_lValue = FloatToLong(value);
    else
        m_fValue = value;
}

void CLongFloat::TraceValue() {}

void CLongFloat::Set(CArgLFBase* source)
{
    const bool valid = source && source->IsValid();
    if (m_nType == kLong)
        m_lValue = valid ? source->GetLong() : 0;
    else
        m_fValue = valid ? source->GetFloat() : 0.0f;
    m_nValid = valid ? 1 : 0;
}

void CLongFloat::SetWithType(CArgLFBase* source)
{
    if (!source)
    {
        // Without a source only the validity is lost; type and number stay.
        m_nValid = 0;
        return;
    }
    // The type is taken first because it decides which union member is written below.
    m_nType = source->IsFloat() ? kFloat : kLong;
    m_nValid = source->IsValid() ? 1 : 0;
    if (m_nType == kLong)
        m_lValue = source->GetLong();
    else
        m_fValue = source->GetFloat();
}

CLongFloat CLongFloat::operator=(const CLongFloat& other)
{
    // Set takes a non-const pointer, so the const operand is copied first.
    CLongFloat source(other);
    Set(&source);
    return *this;
}

CLongFloat CLongFloat::operator=(int value)
{
    SetLong(value);
    return *this;
}

CLongFloat CLongFloat::operator=(float value)
{
    SetFloat(value);
    return *this;
}

CLongFloat CLongFloat::operator=(double value)
{
    SetFloat(static_cast<float>(value));
    return *this;
}

CLongFloat CLongFloat::Invalid()
{
    static const CLongFloat invalid(LONG{0}, 0);
    return invalid;
}
