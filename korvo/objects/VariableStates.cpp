// Value states, blink settings and enable rules of the variables bound to object slots.
#include "korvo/objects/detail/VariableStates.h"

#include "korvo/model/PMaker.h"

// Answers for a bound variable that may be null: a CPMaker reports its own state and value type,
// while another kind of CArgLFBase is judged by IsValid and IsLng. IsEnabledBy joins the state and
// type answers, so a missing enable variable enables but an invalid one disables.
int ValueStateOf(CArgLFBase* variable)
{
    if (!variable)
        return CPMaker::kStateBad;
    if (auto* processVariable = dynamic_cast<CPMaker*>(variable))
        return processVariable->GetValueState();
    return variable->IsValid() ? CPMaker::kStateValid : CPMaker::kStateBad;
}

BOOL BlinksOnChangeOf(CArgLFBase* variable)
{
    auto* processVariable = dynamic_cast<CPMaker*>(variable);
    return processVariable && processVariable->Flags.Shownew ? TRUE : FALSE;
}

BOOL IsLongVariable(CArgLFBase* variable)
{
    if (!variable)
        return TRUE;
    if (auto* processVariable = dynamic_cast<CPMaker*>(variable))
        return processVariable->GetValueType() == kValueLong;
    return variable->IsLng() > 0;
}

BOOL IsEnabledBy(CArgLFBase* enable)
{
    if (!enable)
        return TRUE;
    // Any state but valid disables, whatever number the variable holds.
    if (ValueStateOf(enable) != CPMaker::kStateValid)
        return FALSE;
    if (IsLongVariable(enable))
        return enable->GetLong() != 0;
    return enable->GetFloat() != 0.0f;
}
