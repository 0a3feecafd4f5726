/*
 * Writes a value to a variable, or marks it invalid, by way of small change objects that can also
 * give their value as text. The functions hold m_valueMutex over the write and the read-back, so
 * the answer concerns this write; Apply turns it into 0 for success and 1 for failure.
 */
#include "korvo/tools/detail/InpOverChange.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/SharedUtilities.h"

#include "platform/base/Sync.h"

#include <bit>

BOOL WriteVariableLong(CPMaker& variable, LONG value)
{
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    variable.WriteLong(value);
    return variable.IsValid() && variable.GetLong() == value;
}

BOOL WriteVariableFloat(CPMaker& variable, float value)
{
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    variable.WriteFloat(value);
    // Comparing bits lets a NaN count as equal to itself and tells 0.0 from -0.0, which == would
    // not.
    return variable.IsValid() &&
           std::bit_cast<std::uint32_t>(variable.GetFloat()) == std::bit_cast<std::uint32_t>(value);
}

void InvalidateVariable(CPMaker& variable)
{
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    variable.SetInvalid();
}

int CInpOverChangeLong::Apply()
{
    return WriteVariableLong(*m_pVariable, m_value) ? 0 : 1;
}

void CInpOverChangeLong::GetText(CString& text)
{
    DoubleToString(static_cast<double>(m_value), text);
}

int CInpOverChangeFloat::Apply()
{
    return WriteVariableFloat(*m_pVariable, m_value) ? 0 : 1;
}

void CInpOverChangeFloat::GetText(CString& text)
{
    FloatToString(m_value, text);
}

int CInpOverChangeInvalidate::Apply()
{
    InvalidateVariable(*m_pVariable);
    // There is no read-back here, so this change reports success each time.
    return 0;
}
