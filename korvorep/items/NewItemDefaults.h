// What a report item made new in the layout editor starts with beyond its class's defaults: a
// size that shows what it prints, and, for a field the report check refuses without a group, a
// group of its own.
#pragma once

#include "platform/base/Types.h"

#include <vector>

class CKisRect;

// The size of a new item of the item's kind in page units (screen pixels at design size), at
// the given pixels per inch: one line of its text for a field, room for the axes and curves
// for a graph; a line keeps its own size, as it is the current line style.
SIZE GetNewItemSize(const CKisRect& item, SIZE pixelsPerInch);
// Whether the report check refuses an item of this kind without a group.
bool IsGroupNeeded(const CKisRect& item);
// A group number none of the items has: one above the highest (1 when none has a group), or
// the lowest free one when the highest is taken; 0 when every number is taken.
WORD GetUnusedGroup(const std::vector<CKisRect*>& items);
