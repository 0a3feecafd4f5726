// The operators of the argument-state functions: "invalidate", "clear" (COper1_NoReturn),
// "isvalid" (COper1_Return), "invalidaten", "clearn", "setn" (COperN_NoReturn), and
// COperN_Return for an n-ary function with a result.
#pragma once

#include "engine/evalcore/OperBase.h"

// Declares operators that each wrap one function and answer questions about it: how many operands
// it takes, whether it leaves a result and whether it accepts given arguments. GetFcnIdx judges
// the operands, and its answer of 0 is the index that stands for the held function. The function
// pointers are borrowed, since the classes declare no destructor that would free them.
class CFcn1_NoReturn;
class CFcn1_Return;
class CFcnN_NoReturn;

// Takes exactly one operand and reports through Returns that there is no result to store.
class COper1_NoReturn : public COperBase
{
    DECLARE_SERIAL(COper1_NoReturn)
public:
    using COperBase::GetFcnIdx;
    using COperBase::IsNary;

    COper1_NoReturn();
    COper1_NoReturn(const char* name, CFcn1_NoReturn* fcn, int priority);

    BOOL Is1ary() override;
    BOOL IsNary(int n) override;
    BOOL Returns() override;
    int GetFcnCount() override;
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx(CArgBase* arg) override;
    CActionBase* GetAction(int index) override;
    void GetHelpString(CString& out) override;

private:
    // Must outlive the operator. It is null after the default constructor, and GetFcnIdx then
    // refuses any operand.
    CFcn1_NoReturn* m_pFcn = nullptr;
};

// Built like COper1_NoReturn, but Returns answers TRUE and the action made is a CAction1_Return.
class COper1_Return : public COperBase
{
    DECLARE_SERIAL(COper1_Return)
public:
    using COperBase::GetFcnIdx;
    using COperBase::IsNary;

    COper1_Return();
    COper1_Return(const char* name, CFcn1_Return* fcn, int priority);

    BOOL Is1ary() override;
    BOOL IsNary(int n) override;
    BOOL Returns() override;
    int GetFcnCount() override;
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx(CArgBase* arg) override;
    CActionBase* GetAction(int index) override;
    void GetHelpString(CString& out) override;

private:
    CFcn1_Return* m_pFcn = nullptr;
};

class COperN_NoReturn : public COperBase
{
    DECLARE_SERIAL(COperN_NoReturn)
public:
    using COperBase::GetFcnIdx;
    using COperBase::IsNary;

    COperN_NoReturn();
    COperN_NoReturn(const char* name, CFcnN_NoReturn* fcn, int priority);

    BOOL Is1ary() override;
    BOOL IsNary(int n) override;
    BOOL Returns() override;
    int GetFcnCount() override;
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx(CArgBase* arg) override;
    int GetFcnIdx(CArgArray* args) override;
    // An action of the class the function names, made by class; none when it names none.
    CActionBase* GetAction(int index) override;
    void GetHelpString(CString& out) override;

protected:
    COperN_NoReturn(const char* name, int priority);

    // Not used by COperN_Return, where it stays null.
    CFcnN_NoReturn* m_pFcn = nullptr;
};

// Swaps the function behind the inherited interface; the operand count rule, the function count
// and the help text still come from COperN_NoReturn.
class COperN_Return : public COperN_NoReturn
{
    DECLARE_SERIAL(COperN_Return)
public:
    using COperBase::GetFcnIdx;

    COperN_Return();
    COperN_Return(const char* name, CFcnBase* fcn, int priority);

    BOOL Returns() override;
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx(CArgBase* arg) override;
    // 0 for a list that is not empty.
    int GetFcnIdx(CArgArray* args) override;
    CActionBase* GetAction(int index) override;

private:
    // Typed as the general CFcnBase, so it is not limited to the CFcnN_NoReturn that m_pFcn
    // demands.
    CFcnBase* m_pReturnFcn = nullptr;
};
