// The process objects' common base.
#include "korvo/model/ComStaDbsPmk.h"

#include <cstring>

// Supplies the defaults of an object without kind or address, and orders siblings by address, bit
// and name.
IMPLEMENT_DYNAMIC(CComStaDbsPmk, CArgLFBase)

const CString& CComStaDbsPmk::GetName()
{
    return GetNameString();
}

int CComStaDbsPmk::GetObjectKind() const
{
    return kKindNone;
}

WORD CComStaDbsPmk::GetOffset() const
{
    return 0xFFFF;
}

BYTE CComStaDbsPmk::GetBit() const
{
    return 0xFF;
}

int CompareAddresses(const CComStaDbsPmk& a, const CComStaDbsPmk& b)
{
    if (a.GetOffset() != b.GetOffset())
        return a.GetOffset() < b.GetOffset() ? -1 : 1;
    // At equal offsets an object without a bit (0xFF) comes after those with one.
    if (a.GetBit() != b.GetBit())
        return a.GetBit() < b.GetBit() ? -1 : 1;
    return std::strcmp(a.GetNameText(), b.GetNameText());
}
