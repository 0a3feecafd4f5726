// The items of the handler of process variables.
#include "korvo/comm/opc/OpcServerItems.h"

#include "korvo/comm/opc/OpcText.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"

#include "platform/com/opc/OpcDa.h"

// Derives the type, rights and range that clients see from a process variable, and hands out the
// last sampled value as a VARIANT. The m_type set by TakeConfiguration decides which value member
// ValueAsVariant reads. Neither method takes m_lock itself.
IMPLEMENT_DYNAMIC(COpcServerItems, CObject)

void COpcServerItems::TakeConfiguration(CPMaker& variable)
{
    const int type = variable.GetValueType();
    m_type = type == kValueFloat ? VT_R4 : type == kValueText ? VT_BSTR : VT_I4;
    // Either write-barring flag leaves clients read access only.
    m_accessRights = (variable.Flags.Readonly || variable.Flags.DdeReadonly) ? OPC_READABLE
                                                                             : (OPC_READABLE | OPC_WRITEABLE);
    // Reset first, so no earlier range survives. Text variables and those with equal limits keep 0
    // to 0.
    m_low = m_high = 0.0;
    if (type != kValueText && variable.MinEngineer != variable.MaxEngineer)
    {
        m_low = variable.MinEngineer.AsDouble(type);
        m_high = variable.MaxEngineer.AsDouble(type);
    }
}

void COpcServerItems::ValueAsVariant(VARIANT* value) const
{
    VariantInit(value);
    value->vt = m_type;
    switch (m_type)
    {
    case VT_R4:
        value->fltVal = m_valueValid ? m_floatValue : 0.0f;
        break;
    case VT_BSTR: {
        WCHAR* wide = m_valueValid ? AnsiToWide(m_textValue) : nullptr;
        // SysAllocString makes its own copy, so the buffer is deleted here, while the receiver of
        // the variant frees the string with VariantClear.
        value->bstrVal = SysAllocString(wide ? wide : u"");
        delete[] wide;
        break;
    }
    default:
        value->lVal = m_valueValid ? m_longValue : 0;
        break;
    }
}
