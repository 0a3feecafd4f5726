// The numeric temporaries.
#include "engine/numset/LongTemp.h"

// Gives numeric temporaries a validity flag of their own beside the value field they inherit from
// the constants: a write through SetLong or SetFloat raises it and SetInvalid lowers it.
IMPLEMENT_SERIAL(CLongTemp, CLongConst, 0)
IMPLEMENT_SERIAL(CFloatTemp, CFloatConst, 0)

BOOL CLongTemp::IsValid()
{
    return m_bValid;
}

BOOL CLongTemp::IsConst()
{
    return FALSE;
}

BOOL CLongTemp::IsTemp()
{
    return TRUE;
}

void CLongTemp::SetInvalid()
{
    // The old number stays in m_value; only the flag tells that it no longer counts.
    m_bValid = 0;
}

const char* CLongTemp::GetTypeText()
{
    return "long temp";
}

const char* CLongTemp::GetName()
{
    return CTempArg::GetName();
}

// Goes past the constant's override straight to the general argument rule.
void CLongTemp::GetNameCPP(CString& out)
{
    CArgBase::GetNameCPP(out);
}

LONG CLongTemp::SetLong(LONG value)
{
    m_value = value;
    m_bValid = 1;
    return value;
}

BOOL CFloatTemp::IsValid()
{
    return m_bValid;
}

BOOL CFloatTemp::IsConst()
{
    return FALSE;
}

BOOL CFloatTemp::IsTemp()
{
    return TRUE;
}

void CFloatTemp::SetInvalid()
{
    m_bValid = 0;
}

const char* CFloatTemp::GetTypeText()
{
    return "float temp";
}

const char* CFloatTemp::GetName()
{
    return CTempArg::GetName();
}

void CFloatTemp::GetNameCPP(CString& out)
{
    CArgBase::GetNameCPP(out);
}

float CFloatTemp::SetFloat(float value)
{
    m_value = value;
    m_bValid = 1;
    return value;
}
