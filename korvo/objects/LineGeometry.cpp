/*
 * Turns a line's two end points into a rectangle and a direction, and back again. DirectionOf and
 * BoundingRect go one way, EndsInRect and EndPoints the other. With the same margin on both ways
 * the original points come back, as long as no coordinate had to be clamped.
 */
#include "korvo/objects/LineGeometry.h"

#include <algorithm>
#include <limits>

namespace line_geometry
{
namespace
{
LONG ClampLong(LONGLONG value)
{
    return static_cast<LONG>(
        std::clamp<LONGLONG>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
} // namespace

int DirectionOf(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2)
{
    // Equal coordinates count as rightward and downward: (5, 9) to (5, 2) gives 1, and a single
    // point gives 0.
    if (x1 <= x2)
        return y1 > y2 ? 1 : 0;
    return y1 > y2 ? 2 : 3;
}

RECT BoundingRect(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2, LONGLONG margin)
{
    // (10, 50) to (30, 20) with margin 2 gives 8, 18, 32, 52.
    return RECT{ClampLong(std::min(x1, x2) - margin), ClampLong(std::min(y1, y2) - margin),
                ClampLong(std::max(x1, x2) + margin), ClampLong(std::max(y1, y2) + margin)};
}

void EndsInRect(LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom, LONGLONG margin, int direction,
                LONGLONG& x1, LONGLONG& y1, LONGLONG& x2, LONGLONG& y2)
{
    // Takes off the margin that BoundingRect added.
    const LONGLONG l = left + margin;
    const LONGLONG t = top + margin;
    const LONGLONG r = right - margin;
    const LONGLONG b = bottom - margin;
    switch (direction)
    {
    case 0:
        x1 = l, y1 = t, x2 = r, y2 = b;
        break;
    case 1:
        x1 = l, y1 = b, x2 = r, y2 = t;
        break;
    case 2:
        x1 = r, y1 = b, x2 = l, y2 = t;
        break;
    default:
        x1 = r, y1 = t, x2 = l, y2 = b;
        break;
    }
}

void EndPoints(const RECT& rect, LONGLONG margin, int direction, CPoint& start, CPoint& end)
{
    LONGLONG x1, y1, x2, y2;
    EndsInRect(rect.left, rect.top, rect.right, rect.bottom, margin, direction, x1, y1, x2, y2);
    start = CPoint(ClampLong(x1), ClampLong(y1));
    end = CPoint(ClampLong(x2), ClampLong(y2));
}
} // namespace line_geometry
