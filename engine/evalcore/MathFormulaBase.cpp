// CMathFormulaBase: the do-nothing formula host.
#include "engine/evalcore/MathFormulaBase.h"

// Supplies defaults that a host can override: arguments go unread, so null pointers do no harm,
// and integer results are 0.
IMPLEMENT_DYNAMIC(CMathFormulaBase, CMathObject)

int CMathFormulaBase::AddLine(int, CActionBase*, int)
{
    return 0;
}

int CMathFormulaBase::StepOverTraceInto(CErrorBase*, int)
{
    return 0;
}

void CMathFormulaBase::Clear() {}

void CMathFormulaBase::Stop() {}
