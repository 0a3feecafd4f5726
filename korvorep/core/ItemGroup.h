// CItemGroup: the items of one group number in a report, found by the document's grouping:
// their bounding box, the extent of those of group mode 1, and their positions in the
// report's item array.
#pragma once

#include "platform/base/Types.h"

#include <climits>
#include <vector>

class CItemGroup
{
public:
    LONG m_nGroup = 0;
    LONG m_top = 0;
    LONG m_bottom = 0;
    LONG m_left = 0;
    LONG m_right = 0;
    LONG m_mode1Top = INT_MAX;
    LONG m_mode1Bottom = INT_MIN;
    std::vector<WORD> m_items;
};
