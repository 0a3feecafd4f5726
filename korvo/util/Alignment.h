// The alignment of the three layout editors (operator pages, library items, report layouts):
// each selected item moves so that one of its edges, or its centre line, meets the selection
// frame's.
#pragma once

#include "platform/base/Types.h"

#include <array>
#include <optional>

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

// The line of an editor's align command, given the editor's six command ids in the order of
// the lines above; none for any other command.
std::optional<AlignLine> AlignLineOfCommand(UINT id, const std::array<UINT, 6>& commands);

// How far the item moves. Centres are halved widths rounded toward zero, the frame's and the
// item's apart, so that items of odd widths keep the editors' stored positions.
SIZE AlignmentOffset(AlignLine line, const RECT& frame, const RECT& item);
