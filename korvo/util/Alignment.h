// The alignment of the three layout editors (operator pages, library items, report layouts):
// each selected item moves so that one of its edges, or its centre line, meets the selection
// frame's.
#pragma once

#include "platform/base/Types.h"

// In the order of the page editor's codes.
enum class AlignLine
{
    Left,
    Right,
    Top,
    Bottom,
    HorzCentre, // centres on one vertical line
    VertCentre, // centres on one horizontal line
};

// How far the item moves. Centres are halved widths rounded toward zero, the frame's and the
// item's apart, so that items of odd widths keep the editors' stored positions.
SIZE AlignmentOffset(AlignLine line, const RECT& frame, const RECT& item);
