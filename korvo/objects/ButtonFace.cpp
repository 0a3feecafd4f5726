// Drawing the button face: fill, bitmap, caption, frame and the invalid overlay, in that order.
#include "korvo/objects/ButtonFace.h"

#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/AlignBitmapInRect.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

// Unpacks the face word once and paints layer over layer, so a later step covers an earlier one.
// The fill colour bits also serve as the transparent key of the bitmap. The pressed offset of
// bitmap and caption depends on the frame, and objects selected into a device context are swapped
// out again before their step ends.
void DrawButtonFace(CDC* dc, const RECT& rect, const ButtonFace& face)
{
    if (!dc)
        return;
    const DWORD word = face.word;
    // Without a frame a press moves nothing.
    const BOOL pushed = face.pressed && face.framed;
    // The default word 0x15C0C0C0 has 0x15 in its top byte: horizontal 1, vertical 1 and the
    // single line bit.
    const int hAlign = static_cast<int>((word >> kFaceHAlignShift) & 3);
    const int vAlign = static_cast<int>((word >> kFaceVAlignShift) & 3);
    const BOOL singleLine = (word & kFaceSingleLine) != 0;

    if (!(word & kFaceNoFill))
    {
        CShareBrush brush(word & kFaceColorMask);
        dc->FillRect(&rect, &brush);
    }

    if (HBITMAP handle = GetAppBitmap(face.bitmap))
    {
        CBitmap* bitmap = CBitmap::FromHandle(handle);
        // Declared outside the branch that creates it, because the pointer to it is used until the
        // bitmap is deselected.
        CDC ownMemory;
        CDC* memory = GetMemoryDC();
        if (!memory && ownMemory.CreateCompatibleDC(dc))
            memory = &ownMemory;
        if (memory)
        {
            CBitmap* previous = memory->SelectObject(bitmap);
            const SIZE size = bitmap->GetBitmapDimension();
            RECT target = rect;
            if (pushed)
            {
                ::InflateRect(&target, -1, -1);
                if (face.bitmapFollowsPress)
                    ::OffsetRect(&target, 1, 1);
            }
            int sourceX = 0;
            int sourceY = 0;
            if (word & kFaceAlignBitmap)
                AlignButtonBitmap(singleLine, hAlign, vAlign, target, size, sourceX, sourceY);
            // The bitmap is cropped, never stretched: one 100 pixels wide in a pushed 80 pixel
            // button shows 78. A zero size is skipped below.
            const int width = static_cast<int>(std::min<LONG>(size.cx, target.right - target.left));
            const int height = static_cast<int>(std::min<LONG>(size.cy, target.bottom - target.top));
            if (width > 0 && height > 0)
            {
                if (word & kFaceTransparentBitmap)
                    DrawTransparentBitmap(dc, target.left, target.top, width, height, memory, sourceX,
                                          sourceY, word & kFaceColorMask);
                else
                    dc->BitBlt(target.left, target.top, width, height, memory, sourceX, sourceY, SRCCOPY);
            }
            // A bitmap can be selected into only one device context at a time, so it must be
            // released for the next use.
            memory->SelectObject(previous);
        }
    }

    dc->SetTextColor(face.textColor & kFaceColorMask);
    if (CFont* font = GetAppFont(face.font))
    {
        RECT text = rect;
        ::InflateRect(&text, -3, -3);
        // Shifted after the inset, so the caption keeps its size while pressed.
        if (pushed)
            ::OffsetRect(&text, 1, 1);
        CFont* previous = dc->SelectObject(font);
        DrawTextInRect(dc, &text, singleLine, hAlign, vAlign, TRUE, 0, face.caption ? face.caption : "", -1);
        dc->SelectObject(previous);
    }

    if (face.framed)
    {
        if (face.pressed)
            DrawPressedButtonFrame(dc, &rect);
        else
            DrawRaisedButtonFrame(dc, &rect);
    }

    if (face.invalid)
        CKisRect::DrawInvalidOverlay(dc, &rect);
}
