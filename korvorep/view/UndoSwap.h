// CUndoSwap: two items whose places in the drawing order were exchanged.
#pragma once

#include "platform/base/Object.h"

class CUndoSwap : public CObject
{
public:
    int m_first = 0;
    int m_second = 0;
};
