// The operators of the control statements: "if", "ifvalid" and "ifsetinv" make the three
// conditional actions, "for" makes the loop. Their help texts come from this library's own
// resources, which hold no strings.
#pragma once

#include "engine/evalcore/OperBase.h"

class COperIf : public COperBase
{
    DECLARE_DYNAMIC(COperIf)
public:
    COperIf();
    int GetType() override;
    void GetHelpString(CString& out) override;
    CActionBase* GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                             CArgBase* conditionArg) override;

protected:
    COperIf(const char* name);
};

class COperIfValid : public COperIf
{
    DECLARE_DYNAMIC(COperIfValid)
public:
    COperIfValid();
    CActionBase* GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                             CArgBase* conditionArg) override;
};

class COperIfSetInv : public COperIf
{
    DECLARE_DYNAMIC(COperIfSetInv)
public:
    COperIfSetInv();
    CActionBase* GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                             CArgBase* conditionArg) override;
};

class COperFor : public COperBase
{
    DECLARE_DYNAMIC(COperFor)
public:
    COperFor();
    int GetType() override;
    void GetHelpString(CString& out) override;
    // The parts in this order: initialisation, condition, increment, body, condition argument.
    CActionBase* GetForAction(CActionBase* init, CActionBase* condition, CActionBase* increment,
                              CActionBase* body, CArgBase* conditionArg) override;
};
