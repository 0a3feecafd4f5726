// Message filters of the report's message fields.
#include "korvorep/items/MessageFilter.h"

#include "korvorep/core/ErrorMessage.h"

BOOL ClassFilterPasses(BYTE filter, LONG messageClass)
{
    // Bits above the low three are dropped, so a filter of 0x0F counts as 7.
    const BYTE bits = static_cast<BYTE>(filter & 7);
    if (bits == 0 || bits == 7)
        return TRUE;
    if (messageClass < 1 || messageClass > 32)
        return FALSE;
    // Filter 5 passes classes 1 and 3; classes 4 to 32 shift past the three bits and fail.
    return (static_cast<DWORD>(bits) & (1u << (messageClass - 1))) != 0;
}

WORD MessageGroupWord(const CErrorMessage* definition)
{
    return definition ? static_cast<WORD>(definition->m_first & 0xFFFF) : 0;
}

LONG MessageClass(const CErrorMessage* definition)
{
    return definition ? (definition->m_third & 0xFF) : 0;
}
