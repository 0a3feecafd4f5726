// CUndoInsert: the indexes of items that were added (pasted, inserted or drawn).
#pragma once

#include "platform/base/Object.h"

#include <vector>

class CUndoInsert : public CObject
{
public:
    std::vector<int> m_indexes;
};
