// CArgLFBase: a value interface that reports no value.
#include "engine/evalcore/ArgLFBase.h"

// Supplies defaults that describe an absent, invalid float of zero and ignore writes; Clear,
// SetTrueFalse and Trace already go through the virtual SetLong and TraceValue, so overriding
// those two gives them an effect.
IMPLEMENT_DYNAMIC(CArgLFBase, CObject)

CArgLFBase::CArgLFBase() = default;

int CArgLFBase::Exists()
{
    return 0;
}

int CArgLFBase::IsValid()
{
    return 0;
}

void CArgLFBase::SetInvalid() {}

int CArgLFBase::IsLng()
{
    return 0;
}

LONG CArgLFBase::GetLong()
{
    return 0;
}

float CArgLFBase::GetFloat()
{
    return 0.0f;
}

void CArgLFBase::SetLong(LONG) {}

void CArgLFBase::SetFloat(float) {}

void CArgLFBase::TraceValue() {}

void CArgLFBase::Clear()
{
    SetLong(0);
}

void CArgLFBase::SetTrueFalse(int value)
{
    SetLong(value != 0 ? 1 : 0);
}

void CArgLFBase::Trace(const char*)
{
    TraceValue();
}
