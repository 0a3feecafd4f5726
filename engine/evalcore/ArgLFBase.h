// CArgLFBase: the smallest common view of a named value that is a 32-bit long or a 32-bit
// float and may be invalid. Code that knows nothing of the engine's arguments reads and
// writes such values through it: the process objects of the main program derive from it.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

class CArgLFBase : public CObject
{
    DECLARE_DYNAMIC(CArgLFBase)
public:
    CArgLFBase();

    virtual const CString& GetName() = 0;
    virtual int Exists();
    virtual int IsValid();
    virtual void SetInvalid();
    // Non-zero when the value is a long (a float otherwise).
    virtual int IsLng();
    virtual LONG GetLong();
    virtual float GetFloat();
    virtual void SetLong(LONG value);
    virtual void SetFloat(float value);
    virtual void TraceValue();
    // SetLong(0).
    virtual void Clear();
    // SetLong(1) for a non-zero value, SetLong(0) for zero.
    virtual void SetTrueFalse(int value);

    BOOL IsFloat() { return IsLng() <= 0; }
    void Trace(const char* text);
};
