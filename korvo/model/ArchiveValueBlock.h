// A value block as the run cycle collects it for one value-block transaction: whole 104-byte
// records and, under wide value tables, the block list, one table number per group of
// records (one row of that table). A group never goes into two transactions: when it would
// not fit into the rest of the block, the block is handed over first.
#pragma once

#include "platform/base/Types.h"

#include <vector>

class CArchiveValueBlock
{
public:
    // Room for `capacity` records (at least 1).
    explicit CArchiveValueBlock(int capacity);

    // Opens a group of `members` records of the value table `table`. FALSE (nothing changed)
    // when the block already holds records and the group would not fit into the rest: hand
    // the block over, clear it and open the group again. A group larger than the whole block
    // opens in an empty block and makes it grow.
    BOOL StartGroup(BYTE table, int members);
    // Appends one record (104 bytes); FALSE when the block is full outside a group.
    BOOL AddRecord(const BYTE* record);

    BOOL IsEmpty() const { return m_count == 0; }
    BOOL IsFull() const { return m_count >= m_capacity; }
    int GetCount() const { return m_count; }
    const BYTE* GetRecords() const { return m_records.data(); }
    // One table number per group, in the order of the groups; empty without groups.
    const std::vector<BYTE>& GetBlockList() const { return m_blockList; }

    // Empties the block for the next transaction.
    void Clear();

private:
    int m_capacity;
    int m_count = 0;
    int m_groupLeft = 0; // records still to come of the open group
    std::vector<BYTE> m_records;
    std::vector<BYTE> m_blockList;
};
