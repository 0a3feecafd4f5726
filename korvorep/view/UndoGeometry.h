// CUndoGeometry: the rectangles of the selected items before a move, resize or arrangement, so
// that undo can put them back. Coordinates and indexes are kept in 32 bits: 16-bit halves would
// turn a drag left of 0 into a position far to the right.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"

#include <vector>

class CUndoGeometry : public CObject
{
public:
    std::vector<int> m_indexes;
    std::vector<RECT> m_rects;
};
