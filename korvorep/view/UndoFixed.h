// CUndoFixed: the fixed flags of the selected items before fix or unfix.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"

#include <vector>

class CUndoFixed : public CObject
{
public:
    std::vector<int> m_indexes;
    std::vector<BYTE> m_fixed;
};
