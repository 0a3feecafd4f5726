// CExeArg: a named argument of generated code, bound to a value of the running system (any
// CArgLFBase). Every value operation goes to the bound value; unbound, it answers an invalid
// long 0 named "???" and ignores writes.
#pragma once

#include "engine/evalcore/LongFloat.h"

class CMapStringToPtr;

class CExeArg : public CArgLFWithOper
{
    DECLARE_DYNAMIC(CExeArg)
public:
    CExeArg();
    CExeArg(const CExeArg& other) = default;

    void SetArg(CArgLFBase* arg) { m_pArg = arg; }
    CArgLFBase* GetArg() const { return m_pArg; }
    // Binds to the value the map holds under the name; FALSE, and the binding unchanged,
    // when the map holds none.
    BOOL Find(const char* name, CMapStringToPtr& map);
    // An invalid source makes the bound value invalid; a long one is stored with SetLong, a
    // float one with SetFloat.
    void Set(CArgLFBase* source);
    // Type, validity and value of the bound value.
    CLongFloat GetLF() const;
    // Not const, so that converting a modifiable argument prefers this over the constructor
    // of CLongFloat.
    operator CLongFloat() { return GetLF(); }
    operator LONG() const;
    operator float() const;

    // Value assignments (the binding stays): through Set, or for a number through SetLong or
    // SetFloat when a value is bound.
    CExeArg& operator=(const CLongFloat& value);
    CExeArg& operator=(const CExeArg& other);
    CExeArg& operator=(int value);
    CExeArg& operator=(float value);
    CExeArg& operator=(double value);

    const CString& GetName() override;
    int Exists() override;
    // Only a bound value that exists and is valid is valid.
    int IsValid() override;
    void SetInvalid() override;
    int IsLng() override;
    LONG GetLong() override;
    float GetFloat() override;
    void SetLong(LONG value) override;
    void SetFloat(float value) override;
    void TraceValue() override;

private:
    CArgLFBase* m_pArg = nullptr;
};
