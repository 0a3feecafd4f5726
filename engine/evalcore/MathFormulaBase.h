// CMathFormulaBase: the interface of a host window that shows a script as formula lines and
// follows the debugger. Declared for hosts; nothing in the engine calls it.
#pragma once

#include "engine/evalcore/MathObject.h"

class CActionBase;
class CErrorBase;

class CMathFormulaBase : public CMathObject
{
    DECLARE_DYNAMIC(CMathFormulaBase)
public:
    virtual int AddLine(int line, CActionBase* action, int level);
    virtual int StepOverTraceInto(CErrorBase* errors, int stepOver);
    virtual void Clear();
    virtual void Stop();
};
