// The parameters of a process variable (the four limits and the input range), each a constant
// of the variable's value type or a reference to another variable, and the check of a limit.
// Equality never violates a limit.
#include "korvo/model/PMaker.h"

#include "korvo/model/RawDataType.h"

namespace
{
// The default branch stands for the maximum input, so callers must check the number first; an
// invalid one would silently read MaxInput.
LongOrFloat ParameterField(const CPMakerConf& variable, int parameter)
{
    switch (parameter)
    {
    case CPMaker::kParamLoLo:
        return variable.LoLo;
    case CPMaker::kParamLo:
        return variable.Lo;
    case CPMaker::kParamHi:
        return variable.Hi;
    case CPMaker::kParamHiHi:
        return variable.HiHi;
    case CPMaker::kParamMinInput:
        return variable.MinInput;
    default:
        return variable.MaxInput;
    }
}

bool IsParameter(int parameter)
{
    return parameter >= 0 && parameter < CPMaker::kParamCount;
}
} // namespace

// A set bit means that the parameter is a constant, a clear bit that a variable supplies it. The
// loop needs the kParam numbers in the same order as the text entries from kLoloName on. If only
// kHiName is filled, n is 2 and the mask becomes 0xFB. The mask must be rebuilt when one of these
// names changes.
void CPMaker::BuildConstantMask()
{
    BYTE mask = 0xFF;
    for (int n = 0; n < kParamCount; ++n)
    {
        if (*GetText(kLoloName + n))
            mask &= static_cast<BYTE>(~(1u << n));
    }
    m_constantMask = mask;
}

// Storing a variable does not change the mask; the value getters use the pointer only where
// BuildConstantMask has cleared the bit.
void CPMaker::SetParameterVariable(int parameter, CPMaker* variable)
{
    if (IsParameter(parameter))
        m_paramVariables[parameter] = variable;
}

CPMaker* CPMaker::GetParameterVariable(int parameter) const
{
    return IsParameter(parameter) ? m_paramVariables[parameter] : nullptr;
}

// A result of 0 can also mean a bad number, a text variable or an unresolved name. Callers that
// must tell these apart from a real 0 need GetParamLongIfValid for the unresolved case.
LONG CPMaker::GetParamLong(int parameter)
{
    if (!IsParameter(parameter))
        return 0;
    if (!(m_constantMask & (1u << parameter)))
    {
        // A name that run start could not resolve reads as no value.
        CPMaker* variable = m_paramVariables[parameter];
        return variable ? variable->GetLong() : 0;
    }
    const LongOrFloat field = ParameterField(*this, parameter);
    if (IsFloatType())
        return FloatToLong(field.Float());
    return IsTextType() ? 0 : field.Long();
}

float CPMaker::GetParamFloat(int parameter)
{
    if (!IsParameter(parameter))
        return 0.0f;
    if (!(m_constantMask & (1u << parameter)))
    {
        CPMaker* variable = m_paramVariables[parameter];
        return variable ? variable->GetFloat() : 0.0f;
    }
    return ConstToFloat(ParameterField(*this, parameter));
}

// Constants count as valid without a check. When the result is FALSE, out keeps its former
// content.
BOOL CPMaker::GetParamLongIfValid(int parameter, LONG& out)
{
    if (!IsParameter(parameter))
        return FALSE;
    if (!(m_constantMask & (1u << parameter)))
    {
        CPMaker* variable = m_paramVariables[parameter];
        if (!variable || !variable->IsValid())
            return FALSE;
    }
    out = GetParamLong(parameter);
    return TRUE;
}

BOOL CPMaker::GetParamFloatIfValid(int parameter, float& out)
{
    if (!IsParameter(parameter))
        return FALSE;
    if (!(m_constantMask & (1u << parameter)))
    {
        CPMaker* variable = m_paramVariables[parameter];
        if (!variable || !variable->IsValid())
            return FALSE;
    }
    out = GetParamFloat(parameter);
    return TRUE;
}

LONG CPMaker::ConstToLong(LongOrFloat field) const
{
    // Adding 0.49 before cutting rounds positive values, with an exact half going down: 2.6 gives
    // 3.09 and so 3, while 2.5 gives 2.99 and so 2.
    if (IsFloatType())
        return TruncateToLong(static_cast<double>(field.Float()) + 0.49);
    return IsTextType() ? 0 : field.Long();
}

float CPMaker::ConstToFloat(LongOrFloat field) const
{
    if (IsFloatType())
        return field.Float();
    return IsTextType() ? 0.0f : static_cast<float>(field.Long());
}

// Compares the current value with one limit in the variable's own type and keeps the verdict as
// one bit of m_limitViolation. If the limit's variable is missing or invalid, it returns early and
// the last verdict stands.
void CPMaker::CheckLimit(int limit)
{
    if (limit < kParamLoLo || limit > kParamHiHi)
        return;
    const auto bit = static_cast<BYTE>(1u << limit);
    const bool constant = (m_constantMask & bit) != 0;
    CPMaker* reference = constant ? nullptr : m_paramVariables[limit];
    bool violated = false;
    // A text variable can't violate a limit, but it still runs to the end so that an old violation
    // bit is cleared.
    if (IsTextType())
    {
        violated = false;
    }
    else if (IsFloatType())
    {
        float bound = 0.0f;
        if (constant)
            bound = ParameterField(*this, limit).Float();
        else if (!reference || !reference->IsValid())
            return;
        else
            bound = reference->GetFloat();
        const float value = GetFloat();
        // The two low limits are violated from below, the two high ones from above, which relies
        // on kParamLo being numbered before kParamHi. With a high limit of 100, 100 passes and 101
        // violates.
        violated = limit <= kParamLo ? value < bound : value > bound;
    }
    else
    {
        LONG bound = 0;
        if (constant)
            bound = ParameterField(*this, limit).Long();
        else if (!reference || !reference->IsValid())
            return;
        else
            bound = reference->GetLong();
        const LONG value = GetLong();
        violated = limit <= kParamLo ? value < bound : value > bound;
    }
    if (violated)
        m_limitViolation |= bit;
    else
        m_limitViolation &= static_cast<BYTE>(~bit);
    // Set after the value was read: a refresh on the way clears the evaluated bits.
    if (constant)
        m_limitEvaluated |= bit;
}
