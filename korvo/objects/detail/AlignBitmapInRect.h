// Placing a bitmap in a rectangle by the alignment bits of a face colour word: a bitmap that
// fits is moved to the right or the middle; one that does not keeps the rectangle's edge and
// is shown from a source offset (its right part or its middle). The caller clips what it
// copies to the rectangle.
#pragma once

#include "platform/base/Types.h"

// hAlign and vAlign: 0 left/top (nothing changes), 1 right/bottom, 2 middle. The vertical
// alignment applies only with `vertical`. Only the rectangle's left (top) edge moves; the
// source offsets are written only for a bitmap larger than the rectangle.
void AlignBitmapInRect(BOOL vertical, int hAlign, int vAlign, RECT& rect, SIZE bitmap, int& sourceX,
                       int& sourceY);

// The button objects' name for the same placement: one function, both names.
inline void AlignButtonBitmap(BOOL vertical, int hAlign, int vAlign, RECT& rect, SIZE bitmap, int& sourceX,
                              int& sourceY)
{
    AlignBitmapInRect(vertical, hAlign, vAlign, rect, bitmap, sourceX, sourceY);
}
