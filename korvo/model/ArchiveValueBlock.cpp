// The value block of a value-block transaction.
#include "korvo/model/ArchiveValueBlock.h"

#include "korvo/model/ArchiveValueRecord.h"

#include <algorithm>
#include <cstring>

// Keeps records back to back in one byte vector; StartGroup checks the room for a whole group
// beforehand, so AddRecord refuses none of its records.
CArchiveValueBlock::CArchiveValueBlock(int capacity) : m_capacity(std::max(capacity, 1))
{
    m_records.reserve(static_cast<std::size_t>(m_capacity) * ArchiveRecord::kSize);
}

BOOL CArchiveValueBlock::StartGroup(BYTE table, int members)
{
    if (m_count > 0 && m_count + members > m_capacity)
        return FALSE;
    m_blockList.push_back(table);
    m_groupLeft = std::max(members, 0);
    return TRUE;
}

BOOL CArchiveValueBlock::AddRecord(const BYTE* record)
{
    // Records of an open group skip the capacity check: with capacity 2, a group of 3 opened in an
    // empty block still takes all three.
    if (m_groupLeft > 0)
        --m_groupLeft;
    else if (IsFull())
        return FALSE;
    m_records.insert(m_records.end(), record, record + ArchiveRecord::kSize);
    ++m_count;
    return TRUE;
}

void CArchiveValueBlock::Clear()
{
    m_count = 0;
    m_groupLeft = 0;
    m_records.clear();
    m_blockList.clear();
}
