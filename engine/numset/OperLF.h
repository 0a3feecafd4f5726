// The numeric operators: COperLF holds the one- and two-argument functions an operator may
// stand for and picks the first that accepts the operands (the long function comes first,
// the converting float one second); COperLF_0 stands for a function without arguments, and
// COperLF_ConstLong / COperLF_ConstFloat for a named constant whose function they own.
// Help texts come from the package's own string table.
#pragma once

#include "engine/evalcore/OperBase.h"
#include "engine/numset/FcnLongFloat.h"

#include <vector>

class COperLF : public COperBase
{
    DECLARE_SERIAL(COperLF)
public:
    using COperBase::GetFcnIdx;

    COperLF();
    COperLF(const char* name, CFcn1_LongFloat* f1, int priority);
    COperLF(const char* name, CFcn1_LongFloat* f1, CFcn1_LongFloat* f1b, int priority);
    COperLF(const char* name, CFcn2_LongFloat* f2, int priority);
    COperLF(const char* name, CFcn2_LongFloat* f2, CFcn2_LongFloat* f2b, int priority);
    COperLF(const char* name, CFcn1_LongFloat* f1, CFcn2_LongFloat* f2, int priority);
    COperLF(const char* name, CFcn1_LongFloat* f1, CFcn1_LongFloat* f1b, CFcn2_LongFloat* f2,
            CFcn2_LongFloat* f2b, int priority);

    void Add(CFcn1_LongFloat* fcn);
    void Add(CFcn2_LongFloat* fcn);

    BOOL Is0ary() override;
    BOOL Is1ary() override;
    BOOL Is2ary() override;
    int GetFcnCount() override;
    // Unary functions are 0 to u-1, binary ones u to u+b-1.
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx(CArgBase* arg) override;
    int GetFcnIdx(CArgBase* x, CArgBase* y) override;
    CActionBase* GetAction(int index) override;
    void GetHelpString(CString& out) override;
    // For this class exactly and no given result, the action is made and filled in one step
    // (the compiler makes one per operator it meets); otherwise as the base class does.
    int Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase* result) override;
    int Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase* result) override;

    int GetBinaryTypeA(int index) const { return UnaryCount() + index; }
    int GetBinaryIndex(int index) const { return index - UnaryCount(); }
    int GetUnaryType(int index) const { return index; }
    int GetUnaryIndex(int index) const { return index; }
    BOOL IsUnaryType(int index) const { return index < UnaryCount(); }

private:
    int UnaryCount() const { return static_cast<int>(m_unary.size()); }
    bool TakeResult(CFcnLongFloat* fcn, CArgBase*& result);

    std::vector<CFcn1_LongFloat*> m_unary;
    std::vector<CFcn2_LongFloat*> m_binary;
};

class COperLF_0 : public COperBase
{
    DECLARE_SERIAL(COperLF_0)
public:
    using COperBase::GetFcnIdx;
    using COperBase::IsNary;

    COperLF_0();
    COperLF_0(const char* name, CFcn0_LongFloat* fcn, int priority);

    BOOL Is0ary() override;
    BOOL IsNary(int n) override;
    int GetFcnCount() override;
    CFcnBase* GetFcn(int index) override;
    int GetFcnIdx() override;
    CActionBase* GetAction(int index) override;
    void GetHelpString(CString& out) override;

protected:
    CFcn0_LongFloat* m_pFcn = nullptr;
};

class COperLF_ConstLong : public COperLF_0
{
    DECLARE_SERIAL(COperLF_ConstLong)
public:
    COperLF_ConstLong();
    COperLF_ConstLong(const char* name, LONG value, int priority);
    COperLF_ConstLong(const COperLF_ConstLong&) = delete;
    COperLF_ConstLong& operator=(const COperLF_ConstLong&) = delete;

    CFcn0_L& GetConstFcn() { return m_fcn; }

private:
    CFcn0_L m_fcn;
};

class COperLF_ConstFloat : public COperLF_0
{
    DECLARE_SERIAL(COperLF_ConstFloat)
public:
    COperLF_ConstFloat();
    COperLF_ConstFloat(const char* name, float value, int priority);
    COperLF_ConstFloat(const COperLF_ConstFloat&) = delete;
    COperLF_ConstFloat& operator=(const COperLF_ConstFloat&) = delete;

    CFcn0_F& GetConstFcn() { return m_fcn; }

private:
    CFcn0_F m_fcn;
};
