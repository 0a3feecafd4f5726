// The one-variable objects' binding, value state and refresh.
#include "korvo/objects/detail/SingleVarObject.h"

#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/StoredObjects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"

// Binds an object to a single variable: the name, the bound pointer and the last value read. The
// slot index and the point are ignored because there is just one slot. Refresh pulls the variable
// into m_value, and its result tells whether that value changed; the blink and state queries look
// at the bound variable instead.
IMPLEMENT_DYNAMIC(CSingleVarObject, CKisRect)

namespace
{
constexpr int kFirstNamesVersion = 251;
}

const char* CSingleVarObject::GetVarName(int)
{
    return m_varName.GetString();
}

CArgLFBase* CSingleVarObject::GetVar(int)
{
    return m_var;
}

void CSingleVarObject::SetVar(int, CArgLFBase* variable)
{
    m_var = variable;
}

void CSingleVarObject::SetVarName(int, const char* name)
{
    m_varName = name ? name : "";
}

int CSingleVarObject::GetVarCount()
{
    return 1;
}

void CSingleVarObject::SetMainVarName(const char* name)
{
    m_varName = name ? name : "";
}

CArgLFBase* CSingleVarObject::GetMainVar(POINT)
{
    return m_var;
}

BOOL CSingleVarObject::BlinksOnChange()
{
    return BlinksOnChangeOf(m_var);
}

int CSingleVarObject::GetValueState()
{
    return ValueStateOf(m_var);
}

BOOL CSingleVarObject::Refresh()
{
    if (!m_var)
        return FALSE;
    const LongOrFloat value = GetValueType() == kValueLong ? LongOrFloat::FromLong(m_var->GetLong())
                                                           : LongOrFloat::FromFloat(m_var->GetFloat());
    if (value == m_value)
        return FALSE;
    m_value = value;
    return TRUE;
}

// The binding is left alone: m_var keeps pointing where it did, even though the name may now
// differ.
void CSingleVarObject::CopyValueFrom(const CSingleVarObject& other)
{
    m_varName = other.m_varName;
    m_value = other.m_value;
}

void CSingleVarObject::LoadVarName(CArchive& ar, int version, CString& name) const
{
    if (version >= kFirstNamesVersion)
    {
        ar >> name;
        RequireStoredText(ar, name);
    }
    else
    {
        // Records before version 251 carry no name at this point, so the name already held is
        // handed back.
        name = m_varName;
    }
}
