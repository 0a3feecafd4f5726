// CArgPM and CArgSetPM: the process variables as script arguments. A CArgPM stands for one
// variable (not owned) and answers every value operation through it, so a script reads the
// variable's physical value and writes through the variable's own write rules (dead band,
// read-only, suppression while archived values are restored). The set owns its CArgPM objects.
#pragma once

#include "engine/evalcore/ArgSet.h"
#include "engine/numset/ArgLongFloat.h"

class CPMaker;

class CArgPM : public CArgLongFloat
{
    DECLARE_DYNCREATE(CArgPM)
public:
    CArgPM() = default;
    explicit CArgPM(CPMaker* variable) : m_pVariable(variable) {}
    ~CArgPM() override = default;

    const char* GetName() override;
    // Good exactly when the variable's value state is 0.
    BOOL IsValid() override;
    // Makes the variable bad (quality 0).
    void SetInvalid() override;
    // A script cannot make a value good: only its source can.
    void SetValid() override {}
    BOOL IsLong() override;
    // Float and text variables count as float.
    BOOL IsFloat() override { return !IsLong(); }
    LONG GetLong() override;
    float GetFloat() override;
    LONG SetLong(LONG value) override;
    float SetFloat(float value) override;
    // The operations above in one call each, for the scripts' flat runs.
    LongFloatValue ReadValue() override;
    void WriteValue(LongFloatValue value) override;
    // An internal variable that reads back what it is written lets a run hold its value.
    BOOL HoldsWrites() override;
    void WriteKept(LongFloatValue value, BOOL changed) override;

    CPMaker* GetVariable() const { return m_pVariable; }

private:
    CPMaker* m_pVariable = nullptr;
};

class CArgSetPM : public CArgSet
{
    DECLARE_DYNCREATE(CArgSetPM)
public:
    // The set grows by itself and destroys its members.
    CArgSetPM();
    ~CArgSetPM() override;
};
