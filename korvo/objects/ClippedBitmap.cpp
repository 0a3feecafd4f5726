// Clipping and drawing a bitmap placed by value.
#include "korvo/objects/detail/ClippedBitmap.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

// Draws the part of a numbered bitmap that falls inside a rectangle, at the bitmap's own size.
// DrawClippedBitmap gives ClipSpan the horizontal and the vertical extent in turn; each span says
// where to start, how many pixels to copy and how many to skip in the bitmap. Without overlap the
// span comes back unfilled, and drawing requires both sizes to be positive.
ClippedSpan ClipSpan(LONG start, LONG size, LONG low, LONG high)
{
    // In 64 bits: a place near the end of the 32-bit range plus a size must not wrap.
    LONGLONG from = start;
    LONGLONG to = static_cast<LONGLONG>(start) + std::max<LONG>(size, 0);
    ClippedSpan span;
    if (from >= high || to <= low)
        return span;
    if (from < low)
    {
        // Fits in 32 bits, because the end lies beyond low and the skip is therefore less than the
        // size. Start -10, size 50 and limits 0 to 30 give skip 10, start 0, size 30.
        span.skip = static_cast<LONG>(low - from);
        from = low;
    }
    to = std::min<LONGLONG>(to, high);
    span.start = static_cast<LONG>(from);
    span.size = static_cast<LONG>(to - from);
    return span;
}

SIZE AppBitmapSize(WORD bitmap)
{
    if (HBITMAP handle = GetAppBitmap(bitmap))
        return CBitmap::FromHandle(handle)->GetBitmapDimension();
    return SIZE{0, 0};
}

void DrawClippedBitmap(CDC* dc, WORD bitmap, const RECT& r, LONG x, LONG y, BOOL transparent,
                       COLORREF transparentColour)
{
    HBITMAP handle = GetAppBitmap(bitmap);
    if (!handle)
        return;
    CBitmap* image = CBitmap::FromHandle(handle);
    CDC ownMemory;
    CDC* memory = GetMemoryDC();
    if (!memory && ownMemory.CreateCompatibleDC(dc))
        memory = &ownMemory;
    if (!memory)
        return;
    CBitmap* previous = memory->SelectObject(image);
    const SIZE size = image->GetBitmapDimension();
    const ClippedSpan across = ClipSpan(x, size.cx, r.left, r.right);
    const ClippedSpan down = ClipSpan(y, size.cy, r.top, r.bottom);
    if (across.size > 0 && down.size > 0)
    {
        if (transparent)
            DrawTransparentBitmap(dc, across.start, down.start, across.size, down.size, memory, across.skip,
                                  down.skip, transparentColour & 0x00FFFFFF);
        else
            dc->BitBlt(across.start, down.start, across.size, down.size, memory, across.skip, down.skip,
                       SRCCOPY);
    }
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the next drawing.
    memory->SelectObject(previous);
}
