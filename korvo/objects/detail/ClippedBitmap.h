// Drawing a bitmap of the application's table at a place that may lie partly or wholly
// outside the rectangle it belongs to: the moving bitmaps place theirs by value.
#pragma once

#include "platform/base/Types.h"

class CDC;

// The part of a span of `size` pixels starting at `start` that lies within [low, high): where
// it starts, how much of the source is skipped before it, and how long it is (0: nothing).
struct ClippedSpan
{
    LONG start = 0;
    LONG skip = 0;
    LONG size = 0;
};
ClippedSpan ClipSpan(LONG start, LONG size, LONG low, LONG high);

// The size of the bitmap in a slot of the application's table; (0, 0) without one.
SIZE AppBitmapSize(WORD bitmap);

// Draws the bitmap of the slot with its top-left corner at (x, y), the parts outside r cut
// off, through the main window's memory context: with `transparent`, the pixels of colour
// `transparentColour` are left out, else the bitmap is copied. Nothing without a bitmap.
void DrawClippedBitmap(CDC* dc, WORD bitmap, const RECT& r, LONG x, LONG y, BOOL transparent,
                       COLORREF transparentColour);
