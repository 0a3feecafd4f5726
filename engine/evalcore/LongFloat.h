// CLongFloat: a long or float value with a validity flag, the value type of generated code.
// It keeps its own type: values stored into it are converted to it (a float stored into a
// long is cut toward zero).
#pragma once

#include "engine/evalcore/ArgLFWithOper.h"

class CExeArg;

class CLongFloat : public CArgLFWithOper
{
    DECLARE_DYNAMIC(CLongFloat)
public:
    CLongFloat(LONG value, int valid);
    CLongFloat(float value, int valid);
    CLongFloat(double value, int valid);
    // Type, validity and value of the other.
    CLongFloat(const CLongFloat& other);
    CLongFloat(const CExeArg& other);

    // "???".
    const CString& GetName() override;
    // 1.
    int Exists() override;
    int IsValid() override;
    void SetInvalid() override;
    // 1 for a long, 0 for a float.
    int IsLng() override;
    LONG GetLong() override;
    float GetFloat() override;
    // Store in the own type and make the value valid.
    void SetLong(LONG value) override;
    void SetFloat(float value) override;
    void TraceValue() override;

    // Takes validity and value, keeping the own type; an invalid source stores 0.
    void Set(CArgLFBase* source);
    // Takes type, validity and value.
    void SetWithType(CArgLFBase* source);

    // Store through Set, SetLong or SetFloat and give a copy.
    CLongFloat operator=(const CLongFloat& other);
    CLongFloat operator=(int value);
    CLongFloat operator=(float value);
    CLongFloat operator=(double value);

    // A copy of the one invalid value that failed operations give.
    static CLongFloat Invalid();

private:
    int m_nType;
    int m_nValid;
    union
    {
        LONG m_lValue;
        float m_fValue;
    };
};
