// Bitmap alignment in a rectangle, one axis at a time.
#include "korvo/objects/detail/AlignBitmapInRect.h"

namespace
{
// One axis: `low` is the rectangle's left (top) edge, `high` its right (bottom) one.
void AlignAxis(int align, LONG& low, LONG high, LONG extent, int& source)
{
    if (align != 1 && align != 2)
        return;
    const long long room = static_cast<long long>(high) - low;
    const long long free = room - extent;
    if (free >= 0)
        low = static_cast<LONG>(align == 1 ? high - static_cast<long long>(extent) : low + free / 2);
    else
        source = static_cast<int>(align == 1 ? -free : -free / 2);
}
} // namespace

void AlignBitmapInRect(BOOL vertical, int hAlign, int vAlign, RECT& rect, SIZE bitmap, int& sourceX,
                       int& sourceY)
{
    AlignAxis(hAlign, rect.left, rect.right, bitmap.cx, sourceX);
    if (vertical)
        AlignAxis(vAlign, rect.top, rect.bottom, bitmap.cy, sourceY);
}
