// The numeric function classes: a function object wraps one computation of the package and
// tells the engine how many arguments it takes, which types it accepts, the type of its
// result, the temporary that receives it and the action that runs it. The letters after the
// underscore are the argument types followed by the result type (L long, F float).
#pragma once

#include "engine/evalcore/FcnBase.h"
#include "engine/numset/ArgLongFloat.h"

#include <type_traits>

class CLongTemp;
class CFloatTemp;

class CFcnLongFloat : public CFcnBase
{
    DECLARE_DYNAMIC(CFcnLongFloat)
public:
    // Attribute bit 0: the function reads and writes through the converting operations, so
    // it accepts longs and floats alike.
    static constexpr DWORD kConverting = 1;

    CFcnLongFloat() = default;
    CFcnLongFloat(const char* name, DWORD attrib);
    ~CFcnLongFloat() override;

    BOOL Is0ary() override;
    BOOL Is1ary() override;
    BOOL Is2ary() override;
    BOOL CheckX(CArgBase* arg) override;
    BOOL CheckY(CArgBase* arg) override;
    BOOL CheckZ(CArgBase* arg) override;
    BOOL UseFcnID() override;

    virtual BOOL IsConverting();
    virtual CLongTemp* NewLongTemp();
    virtual CFloatTemp* NewFloatTemp();
    virtual BOOL IsTypeX(CArgBase* arg);
    virtual BOOL IsTypeY(CArgBase* arg);
    virtual BOOL IsTypeZ(CArgBase* arg);
    virtual void Execute2(CArgLongFloat* x, CArgLongFloat* y, CArgLongFloat* result);
    virtual void Execute1(CArgLongFloat* x, CArgLongFloat* result);
    virtual void Execute0(CArgLongFloat* result);
    virtual int TestValues2(CErrorBase* errors, CArgLongFloat* x, CArgLongFloat* y);
    virtual int TestValues1(CErrorBase* errors, CArgLongFloat* x);

    // A numeric argument whose IsLong (IsFloat) answers 1.
    static BOOL IsLongArg(CArgBase* arg);
    static BOOL IsFloatArg(CArgBase* arg);

protected:
    BOOL Converts() const { return (m_dwAttrib & kConverting) != 0; }
};

// ---- Functions without arguments ----

class CFcn0_LongFloat : public CFcnLongFloat
{
    DECLARE_SERIAL(CFcn0_LongFloat)
public:
    using CFcnBase::IsNary;

    CFcn0_LongFloat() = default;
    // Takes ownership of the constant (may be none).
    CFcn0_LongFloat(const char* name, DWORD attrib, CArgLongFloat* constant);
    // Destroys the constant.
    ~CFcn0_LongFloat() override;

    BOOL Is0ary() override;
    BOOL IsNary(int n) override;
    CRuntimeClass* GetAcnRuntimeClass() override;

    CArgLongFloat* GetConstant() const { return m_pConstant; }
    // Gives the function a constant to own when it has none; 0 when it already has one.
    int AdoptConstant(CArgLongFloat* constant);
    // Forgets the constant without destroying it (its owner destroys it).
    void ReleaseConstant() { m_pConstant = nullptr; }

protected:
    CArgLongFloat* m_pConstant = nullptr;
};

// A constant long: its result is its own constant, which already holds the value.
class CFcn0_L : public CFcn0_LongFloat
{
    DECLARE_SERIAL(CFcn0_L)
public:
    CFcn0_L() = default;
    CFcn0_L(const char* name, LONG value, DWORD attrib);

    BOOL IsTypeZ(CArgBase* arg) override;
    BOOL CheckResType(CArgBase* result) override;
    CRuntimeClass* GetTmpRuntimeClass() override;
    CArgBase* GetTempResult() override;

protected:
    // For the time functions, which hold no constant.
    explicit CFcn0_L(const char* name);
};

class CFcn0_F : public CFcn0_LongFloat
{
    DECLARE_SERIAL(CFcn0_F)
public:
    CFcn0_F() = default;
    CFcn0_F(const char* name, float value, DWORD attrib);

    BOOL IsTypeZ(CArgBase* arg) override;
    BOOL CheckResType(CArgBase* result) override;
    CRuntimeClass* GetTmpRuntimeClass() override;
    CArgBase* GetTempResult() override;
};

// The calendar time in seconds since 1970, as a long; -1 beyond the long range (2038).
class CFcn0_L_GetTime : public CFcn0_L
{
    DECLARE_SERIAL(CFcn0_L_GetTime)
public:
    CFcn0_L_GetTime() = default;
    explicit CFcn0_L_GetTime(const char* name);

    CArgBase* GetTempResult() override;
    void Execute0(CArgLongFloat* result) override;
};

// The millisecond tick count as a long (negative after 2^31 ms).
class CFcn0_L_GetTickCount : public CFcn0_L
{
    DECLARE_SERIAL(CFcn0_L_GetTickCount)
public:
    CFcn0_L_GetTickCount() = default;
    explicit CFcn0_L_GetTickCount(const char* name);

    CArgBase* GetTempResult() override;
    void Execute0(CArgLongFloat* result) override;
};

// ---- Functions of one argument ----

class CFcn1_LongFloat : public CFcnLongFloat
{
    DECLARE_SERIAL(CFcn1_LongFloat)
public:
    CFcn1_LongFloat() = default;
    // Keeps the computation and takes its registered identifier.
    CFcn1_LongFloat(const char* name, void* computation, DWORD attrib);

    BOOL Is1ary() override;
    CRuntimeClass* GetAcnRuntimeClass() override;
    void GetFromFcnID() override;

    void* GetComputation() const { return m_pComputation; }

protected:
    void* m_pComputation = nullptr;
};

// ---- Functions of two arguments ----

class CFcn2_LongFloat : public CFcnLongFloat
{
    DECLARE_SERIAL(CFcn2_LongFloat)
public:
    CFcn2_LongFloat() = default;
    CFcn2_LongFloat(const char* name, void* computation, DWORD attrib);

    BOOL Is2ary() override;
    CRuntimeClass* GetAcnRuntimeClass() override;
    void GetFromFcnID() override;

    void* GetComputation() const { return m_pComputation; }

protected:
    void* m_pComputation = nullptr;
};

namespace numset_detail
{
template <class T> struct Letter;
template <> struct Letter<LONG>
{
    static BOOL Is(CArgBase* arg) { return CFcnLongFloat::IsLongArg(arg); }
    static LONG Read(CArgLongFloat* arg, bool converting)
    {
        return converting ? arg->GetLongConv() : arg->GetLong();
    }
    static void Write(CArgLongFloat* arg, LONG value, bool converting)
    {
        if (converting)
            arg->SetLongConv(value);
        else
            arg->SetLong(value);
    }
};
template <> struct Letter<float>
{
    static BOOL Is(CArgBase* arg) { return CFcnLongFloat::IsFloatArg(arg); }
    static float Read(CArgLongFloat* arg, bool converting)
    {
        return converting ? arg->GetFloatConv() : arg->GetFloat();
    }
    static void Write(CArgLongFloat* arg, float value, bool converting)
    {
        if (converting)
            arg->SetFloatConv(value);
        else
            arg->SetFloat(value);
    }
};

// The temporary of a result letter.
CRuntimeClass* TempClassOf(bool isLong);
CArgBase* NewTempOf(CFcnLongFloat* fcn, bool isLong);

// The part every one-argument letter class shares: argument Y, result Z; X stays "a float".
template <class Y, class Z> class Fcn1Letters : public CFcn1_LongFloat
{
public:
    using Computation = Z (*)(Y);
    using CFcn1_LongFloat::CFcn1_LongFloat;
    Fcn1Letters(const char* name, Computation computation, DWORD attrib)
        : CFcn1_LongFloat(name, reinterpret_cast<void*>(computation), attrib)
    {}

    BOOL IsTypeY(CArgBase* arg) override { return Letter<Y>::Is(arg); }
    BOOL IsTypeZ(CArgBase* arg) override { return Letter<Z>::Is(arg); }
    CRuntimeClass* GetTmpRuntimeClass() override { return TempClassOf(std::is_same_v<Z, LONG>); }
    CArgBase* GetTempResult() override { return NewTempOf(this, std::is_same_v<Z, LONG>); }
    void Execute1(CArgLongFloat* x, CArgLongFloat* result) override
    {
        // A function read back without a known computation computes nothing.
        if (!m_pComputation)
        {
            result->SetInvalid();
            return;
        }
        const bool converting = Converts();
        const Z value = reinterpret_cast<Computation>(m_pComputation)(Letter<Y>::Read(x, converting));
        Letter<Z>::Write(result, value, converting);
    }
};

template <class X, class Y, class Z> class Fcn2Letters : public CFcn2_LongFloat
{
public:
    using Computation = Z (*)(X, Y);
    using CFcn2_LongFloat::CFcn2_LongFloat;
    Fcn2Letters(const char* name, Computation computation, DWORD attrib)
        : CFcn2_LongFloat(name, reinterpret_cast<void*>(computation), attrib)
    {}

    BOOL IsTypeX(CArgBase* arg) override { return Letter<X>::Is(arg); }
    BOOL IsTypeY(CArgBase* arg) override { return Letter<Y>::Is(arg); }
    BOOL IsTypeZ(CArgBase* arg) override { return Letter<Z>::Is(arg); }
    CRuntimeClass* GetTmpRuntimeClass() override { return TempClassOf(std::is_same_v<Z, LONG>); }
    CArgBase* GetTempResult() override { return NewTempOf(this, std::is_same_v<Z, LONG>); }
    void Execute2(CArgLongFloat* x, CArgLongFloat* y, CArgLongFloat* result) override
    {
        if (!m_pComputation)
        {
            result->SetInvalid();
            return;
        }
        const bool converting = Converts();
        const Z value = reinterpret_cast<Computation>(m_pComputation)(Letter<X>::Read(x, converting),
                                                                      Letter<Y>::Read(y, converting));
        Letter<Z>::Write(result, value, converting);
    }
};
} // namespace numset_detail

// The letter classes. Their run-time records name CFcn1_LongFloat or CFcn2_LongFloat as base.
class CFcn1_LL : public numset_detail::Fcn1Letters<LONG, LONG>
{
    DECLARE_SERIAL(CFcn1_LL)
public:
    using Fcn1Letters::Fcn1Letters;
    CFcn1_LL() = default;
};

class CFcn1_LF : public numset_detail::Fcn1Letters<LONG, float>
{
    DECLARE_SERIAL(CFcn1_LF)
public:
    using Fcn1Letters::Fcn1Letters;
    CFcn1_LF() = default;
};

class CFcn1_FL : public numset_detail::Fcn1Letters<float, LONG>
{
    DECLARE_SERIAL(CFcn1_FL)
public:
    using Fcn1Letters::Fcn1Letters;
    CFcn1_FL() = default;
};

class CFcn1_FF : public numset_detail::Fcn1Letters<float, float>
{
    DECLARE_SERIAL(CFcn1_FF)
public:
    using Fcn1Letters::Fcn1Letters;
    CFcn1_FF() = default;
};

class CFcn2_LLL : public numset_detail::Fcn2Letters<LONG, LONG, LONG>
{
    DECLARE_SERIAL(CFcn2_LLL)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_LLL() = default;
};

class CFcn2_LLF : public numset_detail::Fcn2Letters<LONG, LONG, float>
{
    DECLARE_SERIAL(CFcn2_LLF)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_LLF() = default;
};

class CFcn2_LFL : public numset_detail::Fcn2Letters<LONG, float, LONG>
{
    DECLARE_SERIAL(CFcn2_LFL)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_LFL() = default;
};

class CFcn2_LFF : public numset_detail::Fcn2Letters<LONG, float, float>
{
    DECLARE_SERIAL(CFcn2_LFF)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_LFF() = default;
};

class CFcn2_FLL : public numset_detail::Fcn2Letters<float, LONG, LONG>
{
    DECLARE_SERIAL(CFcn2_FLL)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_FLL() = default;
};

class CFcn2_FLF : public numset_detail::Fcn2Letters<float, LONG, float>
{
    DECLARE_SERIAL(CFcn2_FLF)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_FLF() = default;
};

class CFcn2_FFL : public numset_detail::Fcn2Letters<float, float, LONG>
{
    DECLARE_SERIAL(CFcn2_FFL)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_FFL() = default;
};

class CFcn2_FFF : public numset_detail::Fcn2Letters<float, float, float>
{
    DECLARE_SERIAL(CFcn2_FFF)
public:
    using Fcn2Letters::Fcn2Letters;
    CFcn2_FFF() = default;
};

// Division and remainder: a y equal to the forbidden value is refused before the
// computation runs, with the run error "Inadmissible value". These classes have no run-time
// record of their own; they are stored as their base.
class CFcn2_LLLnonValueY : public CFcn2_LLL
{
public:
    CFcn2_LLLnonValueY(const char* name, Computation computation, DWORD attrib, LONG forbidden, WORD setting);
    int TestValues2(CErrorBase* errors, CArgLongFloat* x, CArgLongFloat* y) override;

    LONG GetForbiddenValue() const { return m_forbidden; }

private:
    LONG m_forbidden;
    WORD m_setting;
};

class CFcn2_FFFnonValueY : public CFcn2_FFF
{
public:
    CFcn2_FFFnonValueY(const char* name, Computation computation, DWORD attrib, float forbidden,
                       WORD setting);
    int TestValues2(CErrorBase* errors, CArgLongFloat* x, CArgLongFloat* y) override;

    float GetForbiddenValue() const { return m_forbidden; }

private:
    float m_forbidden;
    WORD m_setting;
};
