// Range fills of the trend buffers.
#include "korvo/util/MyArrays.h"

#include <algorithm>

bool RangeWithin(int start, int count, int size)
{
    // In 64 bits, so that start + count cannot wrap.
    return start >= 0 && count >= 0 && static_cast<long long>(start) + count <= size;
}

void CMyByteArray::FillRange(int start, BYTE value, int count)
{
    if (!RangeWithin(start, count, GetSize()))
    {
        ASSERT(!"byte range outside the array");
        return;
    }
    std::fill_n(GetData() + start, count, value);
}

void CMyDWordArray::ZeroRange(int start, int count)
{
    if (!RangeWithin(start, count, GetSize()))
    {
        ASSERT(!"element range outside the array");
        return;
    }
    std::fill_n(GetData() + start, count, DWORD{0});
}
