// CStatic: labels, icons, bitmaps, rectangles and frames (the "Static" class).
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    // The bitmap shown by an SS_BITMAP static; returns the one before.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};
