// The numeric constants.
#include "engine/numset/LongConst.h"

#include "engine/numset/StoredFcn.h"
#include "platform/base/Archive.h"

// Holds a single long or float in m_value and answers for it in both number types, converting when
// the type asked for is not the one held. Converting setters pass through SetLong or SetFloat, so
// a derived class that overrides those also sees the converted writes. The name is text built from
// the value on first request and kept in m_strName until a load clears it.
IMPLEMENT_SERIAL(CLongConst, CArgLongFloat, 0)
IMPLEMENT_SERIAL(CFloatConst, CArgLongFloat, 0)

CLongConst::~CLongConst()
{
    ForgetAdoptedConstant(this);
}

BOOL CLongConst::IsValid()
{
    return TRUE;
}

BOOL CLongConst::IsConst()
{
    return TRUE;
}

const char* CLongConst::GetTypeText()
{
    return "long const";
}

// An empty m_strName means the text has not been built yet. The returned pointer belongs to that
// member, so it lasts only while the string is unchanged.
const char* CLongConst::GetName()
{
    if (m_strName.IsEmpty())
        GetValueText(m_strName);
    return m_strName;
}

void CLongConst::GetNameCPP(CString& out)
{
    out += "Arg_";
    out += GetName();
}

void CLongConst::ValueToFile(FILE* file)
{
    if (file)
        std::fprintf(file, "%d", GetLong());
}

void CLongConst::Serialize(CArchive& ar)
{
    CArgLongFloat::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_value;
        return;
    }
    // Reads in the order of the storing branch, base part first; the name built from the previous
    // value is then dropped.
    ar >> m_value;
    m_strName.Empty();
}

BOOL CLongConst::IsLong()
{
    return TRUE;
}

BOOL CLongConst::IsFloat()
{
    return FALSE;
}

LONG CLongConst::GetLong()
{
    return m_value;
}

LONG CLongConst::SetLong(LONG value)
{
    m_value = value;
    return value;
}

LONG CLongConst::GetLongConv()
{
    return m_value;
}

float CLongConst::GetFloatConv()
{
    return LongToFloat(m_value);
}

LONG CLongConst::SetLongConv(LONG value)
{
    // A temporary becomes valid through its own SetLong.
    SetLong(value);
    return value;
}

// Returns the caller's float, not the converted long that was stored.
float CLongConst::SetFloatConv(float value)
{
    SetLong(FloatToLong(value));
    return value;
}

CFloatConst::~CFloatConst()
{
    ForgetAdoptedConstant(this);
}

BOOL CFloatConst::IsValid()
{
    return TRUE;
}

BOOL CFloatConst::IsConst()
{
    return TRUE;
}

const char* CFloatConst::GetTypeText()
{
    return "float const";
}

const char* CFloatConst::GetName()
{
    if (m_strName.IsEmpty())
        GetValueText(m_strName);
    return m_strName;
}

void CFloatConst::GetNameCPP(CString& out)
{
    CString name = GetName();
    // Works on a copy, so the cached name keeps its signs and point: "-1.5" gives Arg__1_5.
    name.Replace('.', '_');
    name.Replace('+', '_');
    name.Replace('-', '_');
    out += "Arg_";
    out += name;
}

// Writes three decimals, so 0.12345 comes out as 0.123; a null file writes nothing.
void CFloatConst::ValueToFile(FILE* file)
{
    if (file)
        std::fprintf(file, "%4.3f", static_cast<double>(GetFloat()));
}

void CFloatConst::Serialize(CArchive& ar)
{
    CArgLongFloat::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_value;
        return;
    }
    ar >> m_value;
    m_strName.Empty();
}

BOOL CFloatConst::IsLong()
{
    return FALSE;
}

BOOL CFloatConst::IsFloat()
{
    return TRUE;
}

float CFloatConst::GetFloat()
{
    return m_value;
}

float CFloatConst::SetFloat(float value)
{
    m_value = value;
    return value;
}

LONG CFloatConst::GetLongConv()
{
    return FloatToLong(m_value);
}

float CFloatConst::GetFloatConv()
{
    return m_value;
}

LONG CFloatConst::SetLongConv(LONG value)
{
    SetFloat(LongToFloat(value));
    return value;
}

float CFloatConst::SetFloatConv(float value)
{
    SetFloat(value);
    return value;
}
