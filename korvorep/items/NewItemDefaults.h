// What a report item made new in the layout editor starts with beyond its class's defaults: a
// size that shows what it prints, and, for a field the report check refuses without a group, a
// group: a value field joins the newest field that catches rows for it, any other a group of its
// own.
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
// The group of a new item. A value field prints only the rows that a catch time, minimum or
// maximum or scan field of its group takes, so the two find each other whichever comes first: a
// new value field joins the group of the newest catching field, a new catching field the group
// of the newest value field that no catching field drives yet. Otherwise an unused group.
WORD GetNewItemGroup(const CKisRect& item, const std::vector<CKisRect*>& items);
