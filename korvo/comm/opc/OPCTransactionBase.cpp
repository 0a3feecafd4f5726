// Transactions of the OPC server: their entries and the completion of writes.
#include "korvo/comm/opc/OPCTransactionBase.h"

#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCGroupItem.h"
#include "korvo/comm/opc/OPCServerGroup.h"

// Keeps the entries of one transaction and counts them down as writes are performed. AddEntry ties
// an item to the transaction through the handler, and CompleteWriteEntry or ReleaseEntries undoes
// that tie once, whichever comes first. The attached flag, swapped or cleared under the lock,
// decides between them. Calls into the handler, items and group are made with that lock released.
// The last completed entry signals the event or reports to the group.
IMPLEMENT_DYNAMIC(COPCTransactionBase, CObject)

COPCTransactionBase::COPCTransactionBase(CHandlerBase* handler, Kind kind, bool synchronous,
                                         std::shared_ptr<OPCGroupLink> group)
    : m_pHandler(handler), m_kind(kind), m_id(CHandlerBase::MakeHandle()), m_group(std::move(group))
{
    if (synchronous)
        m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

COPCTransactionBase::~COPCTransactionBase()
{
    ReleaseEntries();
    for (Entry& entry : m_entries)
        VariantClear(&entry.value);
    if (m_event)
        CloseHandle(m_event);
}

ULONG COPCTransactionBase::AddRef()
{
    std::lock_guard lock(m_lock);
    return ++m_refs;
}

ULONG COPCTransactionBase::Release()
{
    ULONG left;
    {
        std::lock_guard lock(m_lock);
        left = --m_refs;
    }
    // Deleted only after the guard's scope has ended, since the mutex is a member and must outlive
    // its unlock.
    if (left == 0)
        delete this;
    return left;
}

HRESULT COPCTransactionBase::AddEntry(COPCGroupItem* item, const VARIANT* value)
{
    CObject* handlerItem = item->GetHandlerItem();
    if (!handlerItem)
        return E_FAIL;
    Entry entry;
    // VariantCopy clears its destination first, so the value must be initialised. A failed copy
    // returns before any reference or attachment is taken.
    VariantInit(&entry.value);
    if (value)
    {
        const HRESULT hr = VariantCopy(&entry.value, value);
        if (FAILED(hr))
            return hr;
    }
    item->AddRef();
    entry.item = item;
    entry.handlerItem = handlerItem;
    entry.clientHandle = item->m_clientHandle;
    m_pHandler->AttachTransaction(handlerItem, this);
    entry.attached = true;
    std::lock_guard lock(m_lock);
    // The entry is copied bitwise and the local is not cleared, so the VARIANT now belongs to the
    // vector and the destructor clears it.
    m_entries.push_back(entry);
    ++m_pending;
    return S_OK;
}

void COPCTransactionBase::ReleaseEntries()
{
    // Entries stay in place with their value and result, so indices remain valid. The pending
    // count is not lowered.
    for (DWORD i = 0; i < m_entries.size(); ++i)
    {
        COPCGroupItem* item = nullptr;
        bool detach = false;
        {
            std::lock_guard lock(m_lock);
            Entry& entry = m_entries[i];
            std::swap(item, entry.item);
            std::swap(detach, entry.attached);
        }
        if (detach)
            m_pHandler->DetachTransaction(m_entries[i].handlerItem, this);
        if (item)
            item->Release();
    }
}

void COPCTransactionBase::CompleteWriteEntry(DWORD index, HRESULT result, const VARIANT* written)
{
    if (index >= m_entries.size())
        return;
    COPCGroupItem* item = nullptr;
    {
        std::lock_guard lock(m_lock);
        Entry& entry = m_entries[index];
        // A detached entry was completed or released already; returning keeps it from being
        // counted twice.
        if (!entry.attached)
            return;
        entry.attached = false;
        entry.result = result;
        std::swap(item, entry.item);
    }
    m_pHandler->DetachTransaction(m_entries[index].handlerItem, this);
    if (item)
    {
        item->TakeWriteResult(result, written);
        item->Release();
    }
    bool last;
    {
        std::lock_guard lock(m_lock);
        // With three entries the count goes 2, 1, 0 and only the third call is last. The test for
        // zero keeps the unsigned count from wrapping.
        last = m_pending > 0 && --m_pending == 0;
    }
    if (!last)
        return;
    if (m_event)
    {
        SetEvent(m_event);
        return;
    }
    if (m_group)
    {
        // The link's mutex is held through the call, so the pointer tested is still the one used.
        std::lock_guard lock(m_group->mutex);
        if (m_group->group)
            m_group->group->WriteCompleted(this);
    }
}

HRESULT COPCTransactionBase::GetEntryResult(DWORD index)
{
    std::lock_guard lock(m_lock);
    return index < m_entries.size() ? m_entries[index].result : E_INVALIDARG;
}

DWORD COPCTransactionBase::GetPendingCount()
{
    std::lock_guard lock(m_lock);
    return m_pending;
}
