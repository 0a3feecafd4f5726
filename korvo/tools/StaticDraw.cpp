// Static controls that draw themselves.
#include "korvo/tools/detail/StaticDraw.h"

#include "platform/ui/DC.h"
#include "platform/ui/Paint.h"

BEGIN_MESSAGE_MAP(CStaticDraw, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

// Draw covers the whole client area, so the static's own painting (its window text, which is
// only the class's name) would never be seen: the paint goes straight to Draw.
void CStaticDraw::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}
