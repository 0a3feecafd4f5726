// The geometry a straight line keeps in its rectangle, shared by the line object and the page's
// line item: the line runs between two corners of the end points' bounding box grown by a
// margin, and a direction (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right: the corner it
// starts from; it ends at the opposite one) says which. Computed in 64 bits, rectangles clamped
// to 32.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/Types.h"

namespace line_geometry
{
// The direction of a line from (x1, y1) to (x2, y2).
int DirectionOf(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2);
// The bounding box of the two points grown by the margin.
RECT BoundingRect(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2, LONGLONG margin);
// The start and end of the line in the rectangle inset by the margin, by the direction.
void EndsInRect(LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom, LONGLONG margin, int direction,
                LONGLONG& x1, LONGLONG& y1, LONGLONG& x2, LONGLONG& y2);
// The same for a screen rectangle, clamped to 32-bit points.
void EndPoints(const RECT& rect, LONGLONG margin, int direction, CPoint& start, CPoint& end);
} // namespace line_geometry
