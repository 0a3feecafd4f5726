// The undo stack of the three layout editors: each editor's own records (small CObject classes
// that hold what one change needs to be taken back) with a kind byte each, the newest on top.
// The stack is bounded: pushing onto a full stack forgets the oldest record. There is no redo.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CUndoStack
{
public:
    // At least one record is kept.
    explicit CUndoStack(int depth) : m_depth(depth < 1 ? 1 : depth) {}

    struct Entry
    {
        BYTE kind = 0;
        std::unique_ptr<CObject> record;
    };

    // A null record is not pushed.
    void Push(BYTE kind, std::unique_ptr<CObject> record);
    // The newest record, taken off the stack; kind 0 and no record when the stack is empty.
    Entry Pop();
    void Clear();

    bool IsEmpty() const { return m_records.empty(); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    int GetDepth() const { return m_depth; }
    // The kind the next undo takes (0 when empty).
    BYTE GetTopKind() const { return m_kinds.empty() ? BYTE{0} : m_kinds.back(); }
    // Oldest first.
    const std::vector<BYTE>& Kinds() const { return m_kinds; }
    CObject* RecordAt(int index) const { return m_records.at(static_cast<std::size_t>(index)).get(); }

private:
    int m_depth;
    std::vector<BYTE> m_kinds;
    std::vector<std::unique_ptr<CObject>> m_records;
};
