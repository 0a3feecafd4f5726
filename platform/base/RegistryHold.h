// A long series of registry calls on one hive (a scan of every class of the computer) would
// take and drop the hive's lock at every call. A hold takes it once: while it lives, the hive
// cannot change under this process, so its calls run on the tree already read, with neither
// the lock nor the file's stamp taken again. Other processes wait for the hold's end, so a
// holder lets go before it waits for anything (messages, the user, another program).
#pragma once

#include "platform/base/Types.h"

class CRegistryHold
{
public:
    // Holds the hive `key` lies in; without effect for a key that names none (another
    // computer's, a closed one) or when the hive's lock cannot be taken.
    explicit CRegistryHold(HKEY key);
    ~CRegistryHold();
    CRegistryHold(const CRegistryHold&) = delete;
    CRegistryHold& operator=(const CRegistryHold&) = delete;

    // Whether the lock is held (for tests).
    bool IsHolding() const { return m_hive >= 0; }

private:
    int m_hive = -1;
};
