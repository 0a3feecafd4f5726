// The movement keys of the three layout editors (operator pages, library items, report
// layouts): the arrows, Home, End, Page Up and Page Down step a selection within the visible
// area or, with nothing selected, the mouse pointer within the client area.
#pragma once

#include "platform/base/Types.h"

// The arrows, Home, End, Page Up and Page Down.
bool IsLayoutMovementKey(UINT key);

// How far one press moves a selection within the visible area, both in the editor's design
// units (an editor that zooms passes the visible area in those units, so a step stays one unit
// at every zoom). An arrow moves one unit, never past the visible left or top edge and at most
// one unit past the right or bottom one; Home and End put the selection's left or right edge on
// the visible one, Page Up and Page Down its top or bottom edge (right and bottom one unit out,
// as the arrows reach). Any other key: no move.
SIZE NudgeStep(UINT key, const RECT& selection, const RECT& visible);

// Where one press puts the mouse pointer in a client area of the given size: an arrow moves it
// one pixel, Home and Page Up to the left or top edge, End and Page Down to the right or bottom
// one. The answer always lies inside the area (any other key only brings it inside).
POINT PointerAfterKey(UINT key, POINT pointer, SIZE client);
