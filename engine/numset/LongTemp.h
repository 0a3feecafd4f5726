// The numeric temporaries: CLongTemp and CFloatTemp hold the intermediate results of an
// expression. Every write of a value makes a temporary valid; SetInvalid makes it invalid.
// They are numbered and counted through CTempArg.
#pragma once

#include "engine/evalcore/TempArg.h"
#include "engine/numset/LongConst.h"

class CLongTemp : public CLongConst, public CTempArg
{
    DECLARE_SERIAL(CLongTemp)
    // The flat form of chains reads and writes the value and validity in place.
    friend class CFlatChainLF;

public:
    // Made by class name or as an empty result: value 0 and invalid until the first write.
    CLongTemp() = default;
    CLongTemp(LONG value, int valid) : CLongConst(value), m_bValid(valid) {}

    BOOL IsValid() override;
    BOOL IsConst() override;
    BOOL IsTemp() override;
    void SetInvalid() override;
    const char* GetTypeText() override;
    // The temporary's generated name ("[number]").
    const char* GetName() override;
    void GetNameCPP(CString& out) override;
    LONG SetLong(LONG value) override;

private:
    int m_bValid = 0;
};

class CFloatTemp : public CFloatConst, public CTempArg
{
    DECLARE_SERIAL(CFloatTemp)
    // The flat form of chains reads and writes the value and validity in place.
    friend class CFlatChainLF;

public:
    CFloatTemp() = default;
    CFloatTemp(float value, int valid) : CFloatConst(value), m_bValid(valid) {}

    BOOL IsValid() override;
    BOOL IsConst() override;
    BOOL IsTemp() override;
    void SetInvalid() override;
    const char* GetTypeText() override;
    const char* GetName() override;
    void GetNameCPP(CString& out) override;
    float SetFloat(float value) override;

private:
    int m_bValid = 0;
};
