/*
 * Finds an align command's line by its position in the editor's id table, then computes the shift
 * that brings an item's edge or centre onto the frame's.
 */
#include "korvo/util/Alignment.h"

std::optional<AlignLine> AlignLineOfCommand(UINT id, const std::array<UINT, 6>& commands)
{
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        if (commands[i] == id)
            return static_cast<AlignLine>(i);
    }
    return std::nullopt;
}

SIZE AlignmentOffset(AlignLine line, const RECT& frame, const RECT& item)
{
    switch (line)
    {
    case AlignLine::Left:
        return SIZE{frame.left - item.left, 0};
    case AlignLine::Right:
        return SIZE{frame.right - item.right, 0};
    case AlignLine::Top:
        return SIZE{0, frame.top - item.top};
    case AlignLine::Bottom:
        return SIZE{0, frame.bottom - item.bottom};
    case AlignLine::HorzCentre:
        // Frame 0 to 100 and item 10 to 15 give 50 - 2 - 10 = 38; halving the width difference in
        // one step would give 37.
        return SIZE{frame.left + (frame.right - frame.left) / 2 - (item.right - item.left) / 2 - item.left,
                    0};
    case AlignLine::VertCentre:
        return SIZE{0, frame.top + (frame.bottom - frame.top) / 2 - (item.bottom - item.top) / 2 - item.top};
    }
    return SIZE{0, 0};
}
