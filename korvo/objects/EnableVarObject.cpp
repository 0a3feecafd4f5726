// Slots, value state, enable rule and value texts of the objects with an enable variable.
#include "korvo/objects/detail/EnableVarObject.h"

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"

// Keeps variable names in m_varNames and the bound variables in m_vars under the same slot index,
// with the size of m_varNames as the slot count for both. The main slot supplies the value, its
// state and blinking, while the enable slot decides IsEnabled. Names and pointers are set
// separately, so changing a name does not rebind its variable.
IMPLEMENT_DYNAMIC(CEnableVarObject, CKisRect)

CEnableVarObject::CEnableVarObject(int slots)
{
    // The count set here bounds the indexed accessors, so m_vars must have an element for each of
    // these slots.
    m_varNames.SetSize(slots);
}

CEnableVarObject::CEnableVarObject(const CEnableVarObject& other) : CKisRect(other)
{
    // Just the names are copied here, not the other object's variable pointers; the copy needs its
    // own SetVar calls.
    m_varNames.Copy(other.m_varNames);
}

const char* CEnableVarObject::GetVarName(int index)
{
    return index >= 0 && index < m_varNames.GetSize() ? m_varNames.GetAt(index).GetString() : nullptr;
}

CArgLFBase* CEnableVarObject::GetVar(int index)
{
    return index >= 0 && index < m_varNames.GetSize() ? m_vars[index] : nullptr;
}

void CEnableVarObject::SetVar(int index, CArgLFBase* variable)
{
    if (index >= 0 && index < m_varNames.GetSize())
        m_vars[index] = variable;
}

void CEnableVarObject::SetVarName(int index, const char* name)
{
    // A null name is stored as an empty string, and an index outside the slots is ignored.
    if (index >= 0 && index < m_varNames.GetSize())
        m_varNames.SetAt(index, name ? name : "");
}

int CEnableVarObject::GetVarCount()
{
    return m_varNames.GetSize();
}

void CEnableVarObject::SetMainVarName(const char* name)
{
    SetVarName(kMainSlot, name);
}

int CEnableVarObject::GetMainVarIndex(POINT)
{
    return kMainSlot;
}

CArgLFBase* CEnableVarObject::GetMainVar(POINT)
{
    // Read without the index check of GetVar, so the main slot must exist in m_vars whatever count
    // was given.
    return m_vars[kMainSlot];
}

BOOL CEnableVarObject::BlinksOnChange()
{
    return BlinksOnChangeOf(m_vars[kMainSlot]);
}

int CEnableVarObject::GetValueState()
{
    return ValueStateOf(m_vars[kMainSlot]);
}

CString CEnableVarObject::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CEnableVarObject::HasEnableVar()
{
    return 1;
}

BOOL CEnableVarObject::NeedsRecalcMetrics() const
{
    return TRUE;
}

BOOL CEnableVarObject::IsEnabled()
{
    return IsEnabledBy(m_vars[kEnableSlot]);
}

void CEnableVarObject::GetValueText(CArgLFBase* variable, CString& text)
{
    // Emptied first, so the early return for a nonzero state does not leave the caller's old text
    // standing.
    text.Empty();
    if (ValueStateOf(variable) != 0)
        return;
    if (GetValueType() == kValueLong)
        text.Format("%ld", static_cast<long>(variable->GetLong()));
    else
        text.Format("%g", static_cast<double>(variable->GetFloat()));
}

void CEnableVarObject::LoadVarNames(CArchive& ar, CStringArray& names) const
{
    // Reads into the caller's array, so a rejected file leaves m_varNames and with it the slot
    // count untouched. The count must match exactly: an object with two slots refuses a list of
    // three names.
    names.Serialize(ar);
    if (names.GetSize() != m_varNames.GetSize())
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, names);
}
