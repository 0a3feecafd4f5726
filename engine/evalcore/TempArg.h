// CTempArg: the part that temporary argument classes inherit beside their value class. It
// numbers temporaries and counts the live ones; other libraries embed it and count through
// the same counter.
#pragma once

#include "platform/base/Types.h"

class CTempArg
{
public:
    // Takes the counter's value as the number.
    CTempArg();
    explicit CTempArg(LONG number);
    CTempArg(const CTempArg& other);
    CTempArg& operator=(const CTempArg& other) = default;
    ~CTempArg();

    // "[number]", in one buffer that all temporaries share; the next call overwrites it.
    virtual const char* GetName();
    virtual const char* GetTypeText();
    virtual BOOL IsTemp();

    LONG GetTempNumber() const { return m_nTempNumber; }

    // Temporaries alive (every construction counts up, every destruction down).
    static LONG TempArgCnt;

protected:
    LONG m_nTempNumber;
};
