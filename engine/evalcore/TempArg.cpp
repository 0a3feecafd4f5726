// CTempArg: numbering and counting of temporaries.
#include "engine/evalcore/TempArg.h"

#include "platform/base/String.h"

// Numbers temporaries from one shared count of live objects, which the constructors raise, copying
// included, and the destructor lowers.
LONG CTempArg::TempArgCnt = 0;

// The number is read before the increment: with two alive, the new one gets 2.
CTempArg::CTempArg() : m_nTempNumber(TempArgCnt)
{
    ++TempArgCnt;
}

CTempArg::CTempArg(LONG number) : m_nTempNumber(number)
{
    ++TempArgCnt;
}

CTempArg::CTempArg(const CTempArg& other) : m_nTempNumber(other.m_nTempNumber)
{
    ++TempArgCnt;
}

CTempArg::~CTempArg()
{
    --TempArgCnt;
}

const char* CTempArg::GetName()
{
    static CString buffer;
    buffer.Format("[%d]", m_nTempNumber);
    return buffer;
}

const char* CTempArg::GetTypeText()
{
    return "temporary";
}

BOOL CTempArg::IsTemp()
{
    return TRUE;
}
