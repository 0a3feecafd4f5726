// The numeric constants: CLongConst and CFloatConst hold a literal of a script or the value
// of a constant function. A constant's name is its value text unless one is given; only the
// value is stored.
#pragma once

#include "engine/numset/ArgLongFloat.h"

class CLongConst : public CArgLongFloat
{
    DECLARE_SERIAL(CLongConst)
    // The flat form of chains reads and writes the value and validity in place.
    friend class CFlatChainLF;

public:
    CLongConst() = default;
    explicit CLongConst(LONG value) : m_value(value) {}
    ~CLongConst() override;

    BOOL IsValid() override;
    BOOL IsConst() override;
    const char* GetTypeText() override;
    // The name, first set to the value text when it is empty.
    const char* GetName() override;
    void GetNameCPP(CString& out) override;
    void ValueToFile(FILE* file) override;
    // The 4-byte value.
    void Serialize(CArchive& ar) override;
    BOOL IsLong() override;
    BOOL IsFloat() override;
    LONG GetLong() override;
    LONG SetLong(LONG value) override;
    // The conversions of CArgLongFloat for a long, without asking for the type again (the
    // converting functions run through them).
    LONG GetLongConv() override;
    float GetFloatConv() override;
    LONG SetLongConv(LONG value) override;
    float SetFloatConv(float value) override;

    void SetName(const char* name) { m_strName = name ? name : ""; }

protected:
    // The name first: a temporary's validity follows the value closely (one cache line).
    CString m_strName;
    LONG m_value = 0;
};

class CFloatConst : public CArgLongFloat
{
    DECLARE_SERIAL(CFloatConst)
    // The flat form of chains reads and writes the value and validity in place.
    friend class CFlatChainLF;

public:
    CFloatConst() = default;
    explicit CFloatConst(float value) : m_value(value) {}
    ~CFloatConst() override;

    BOOL IsValid() override;
    BOOL IsConst() override;
    const char* GetTypeText() override;
    const char* GetName() override;
    // "Arg_" and the name with ".", "+" and "-" made "_", so that it is an identifier.
    void GetNameCPP(CString& out) override;
    void ValueToFile(FILE* file) override;
    void Serialize(CArchive& ar) override;
    BOOL IsLong() override;
    BOOL IsFloat() override;
    float GetFloat() override;
    float SetFloat(float value) override;
    LONG GetLongConv() override;
    float GetFloatConv() override;
    LONG SetLongConv(LONG value) override;
    float SetFloatConv(float value) override;

    void SetName(const char* name) { m_strName = name ? name : ""; }

protected:
    CString m_strName;
    float m_value = 0.0f;
};
