// CDdeTag: one item of a conversation, as the server's items and the clients' items share it:
// the item's handle, the format of its transactions, whether a transaction is pending and
// when it began, and whether received data waits to be stored into the variables.
#pragma once

#include "platform/base/Object.h"
#include "platform/dde/Ddeml.h"

class CDdeTag : public CObject
{
    DECLARE_DYNAMIC(CDdeTag)
public:
    CDdeTag() = default;
    CDdeTag(const CDdeTag&) = delete;
    CDdeTag& operator=(const CDdeTag&) = delete;

    virtual void Update() = 0;

    HSZ m_hszItem = nullptr;
    UINT m_format = 1; // CF_TEXT
    BOOL m_transactionPending = FALSE;
    DWORD m_transactionTick = 0;
    BOOL m_applyPending = FALSE;
};
