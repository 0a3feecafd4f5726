// CUndoDelete: deleted items kept to be put back: the index each had when it was removed and,
// in a memory file, the document's font and bitmap tables with the items in their stored form.
#pragma once

#include "platform/base/MemFile.h"
#include "platform/base/Object.h"

#include <vector>

class CUndoDelete : public CObject
{
public:
    CUndoDelete() : m_file(1024) {}
    std::vector<int> m_indexes;
    CMemFile m_file;
};
