// The drop-down arrow of the choice button.
#include "korvo/tools/detail/StaticCBArrow.h"

#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"

namespace
{
void Line(CDC* dc, CSharePen& pen, int x1, int y1, int x2, int y2)
{
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    if (old)
        dc->SelectObject(old);
}
} // namespace

void CStaticCBArrow::Draw(CDC* dc)
{
    CRect rect;
    GetClientRect(&rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    CSharePen face(PS_SOLID, 1, GetSysColor(COLOR_3DFACE));
    CSharePen light(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    CSharePen shadow(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    CSharePen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CSharePen text(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));

    const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    // The face inside the frame, then the raised frame: light outer top-left, face inner
    // top-left, dark outer bottom-right, shadow inner bottom-right.
    for (int y = t + 2; y < b - 1; ++y)
        Line(dc, face, l + 2, y, r - 1, y);
    Line(dc, face, l, b, l, t);
    Line(dc, face, l, t, r, t);
    Line(dc, light, l + 1, b - 1, l + 1, t + 1);
    Line(dc, light, l + 1, t + 1, r - 1, t + 1);
    Line(dc, dark, l, b, r, b);
    Line(dc, dark, r, b, r, t - 1);
    Line(dc, shadow, l + 1, b - 1, r - 1, b - 1);
    Line(dc, shadow, r - 1, b - 1, r - 1, t);

    // The triangle: lines of 7, 5, 3 and 1 pixels, centred.
    const int half = 3;
    const int cx = (l + r + 1) / 2;
    const int top = (t + b + 1) / 2 - half / 2 - 1;
    for (int row = 0; row <= half; ++row)
        Line(dc, text, cx - half + row, top + row, cx + half - row + 1, top + row);
}
