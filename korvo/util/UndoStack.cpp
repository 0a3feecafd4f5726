/*
 * Kinds and records lie in two parallel vectors that are always changed together, so one index
 * names one entry in both.
 */
#include "korvo/util/UndoStack.h"

void CUndoStack::Push(BYTE kind, std::unique_ptr<CObject> record)
{
    if (!record)
        return;
    // Room is made before the push; the depth is at least 1, so the loop ends.
    while (GetCount() >= m_depth)
    {
        m_kinds.erase(m_kinds.begin());
        m_records.erase(m_records.begin());
    }
    m_kinds.push_back(kind);
    m_records.push_back(std::move(record));
}

CUndoStack::Entry CUndoStack::Pop()
{
    Entry entry;
    if (m_records.empty())
        return entry;
    entry.kind = m_kinds.back();
    entry.record = std::move(m_records.back());
    m_kinds.pop_back();
    m_records.pop_back();
    return entry;
}

void CUndoStack::Clear()
{
    m_kinds.clear();
    m_records.clear();
}
