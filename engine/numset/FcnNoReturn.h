// The argument-state functions: "invalidate", "clear" and "isvalid" of one argument, and
// "invalidaten", "clearn" and "setn" over a list of arguments. They act on the argument
// objects themselves, so most of them accept any argument, numeric or not.
#pragma once

#include "engine/evalcore/FcnBase.h"

// The computations: on one argument, and on an argument and a result.
using ArgStateComputation = void (*)(CArgBase* arg);
using ArgResultComputation = void (*)(CArgBase* arg, CArgBase* result);

class CFcn1_NoReturn : public CFcnBase
{
    DECLARE_SERIAL(CFcn1_NoReturn)
public:
    CFcn1_NoReturn() = default;
    CFcn1_NoReturn(const char* name, ArgStateComputation computation);
    ~CFcn1_NoReturn() override;

    BOOL Is1ary() override;
    int GetNArguments() override;
    // Any argument object.
    BOOL CheckY(CArgBase* arg) override;
    BOOL Returns() override;
    CRuntimeClass* GetAcnRuntimeClass() override;
    int TestValues(CErrorBase* errors, CArgBase* arg) override;
    using CFcnBase::TestValues;
    BOOL UseFcnID() override;
    void GetFromFcnID() override;

    virtual void ExecuteOne(CArgBase* arg);

    void* GetComputation() const { return reinterpret_cast<void*>(m_pComputation); }

protected:
    ArgStateComputation m_pComputation = nullptr;
};

// Accepts numeric arguments only.
class CFcn1_NoReturnLF : public CFcn1_NoReturn
{
    DECLARE_SERIAL(CFcn1_NoReturnLF)
public:
    using CFcn1_NoReturn::CFcn1_NoReturn;
    CFcn1_NoReturnLF() = default;

    BOOL CheckY(CArgBase* arg) override;
};

class CFcn1_Return : public CFcnBase
{
    DECLARE_SERIAL(CFcn1_Return)
public:
    using CFcnBase::Execute;

    CFcn1_Return() = default;
    CFcn1_Return(const char* name, ArgResultComputation computation);
    ~CFcn1_Return() override;

    BOOL Is1ary() override;
    int GetNArguments() override;
    BOOL CheckY(CArgBase* arg) override;
    BOOL CheckResType(CArgBase* result) override;
    // A new long temporary.
    CArgBase* GetTempResult() override;
    CRuntimeClass* GetAcnRuntimeClass() override;
    int TestValues(CErrorBase* errors, CArgBase* arg) override;
    using CFcnBase::TestValues;
    void Execute(CArgBase* arg, CArgBase* result) override;
    BOOL UseFcnID() override;
    void GetFromFcnID() override;

    void* GetComputation() const { return reinterpret_cast<void*>(m_pComputation); }

protected:
    ArgResultComputation m_pComputation = nullptr;
};

// Accepts numeric results only.
class CFcn1_ReturnLF : public CFcn1_Return
{
    DECLARE_SERIAL(CFcn1_ReturnLF)
public:
    using CFcn1_Return::CFcn1_Return;
    CFcn1_ReturnLF() = default;

    BOOL CheckZ(CArgBase* result) override;
};

// Runs its element function on every argument of a list.
class CFcnN_NoReturn : public CFcnBase
{
    DECLARE_SERIAL(CFcnN_NoReturn)
public:
    using CFcnBase::IsNary;

    CFcnN_NoReturn() = default;
    CFcnN_NoReturn(const char* name, CFcn1_NoReturn* element);
    ~CFcnN_NoReturn() override;

    BOOL Is1ary() override;
    BOOL IsNary(int n) override;
    BOOL CheckY(CArgBase* arg) override;
    BOOL Returns() override;
    CRuntimeClass* GetAcnRuntimeClass() override;

    virtual void ExecuteAllArgs(CArgArray* args);
    virtual int CheckAllArgs(CArgArray* args);
    virtual int TestAllArgs(CErrorBase* errors, CArgArray* args);

    CFcn1_NoReturn* GetElement() const { return m_pElement; }
    // -1: any number of arguments.
    int GetFixedCount() const { return m_nCount; }

protected:
    explicit CFcnN_NoReturn(const char* name);

    CFcn1_NoReturn* m_pElement = nullptr;
    int m_nCount = -1;
};

// "setn": the first argument is assigned to each of the others (by its action).
class CFcnN_AssignNoReturn : public CFcnN_NoReturn
{
    DECLARE_SERIAL(CFcnN_AssignNoReturn)
public:
    CFcnN_AssignNoReturn() = default;
    explicit CFcnN_AssignNoReturn(const char* name);

    BOOL Is1ary() override;
    BOOL IsNary(int n) override;
    BOOL CheckY(CArgBase* arg) override;
    CRuntimeClass* GetAcnRuntimeClass() override;
    void ExecuteAllArgs(CArgArray* args) override;
    // At least two arguments, and each after the first takes the first by plain assignment.
    int CheckAllArgs(CArgArray* args) override;
    int TestAllArgs(CErrorBase* errors, CArgArray* args) override;
};
