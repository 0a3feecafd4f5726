// COPCTransactionBase: an asynchronous read, a write or a refresh of a group of the OPC
// server: its entries (group items with their handler items and, for a write, the values), the
// number still to be performed and a cancelled flag. Writes travel from a server object's
// worker to the main thread, which performs them; an asynchronous one is then completed through
// its group's write-complete stream, a synchronous one signals its event. The transaction
// reaches its group through a link that the group clears when it goes, so a transaction that
// outlives its group completes into nothing.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Sync.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHandlerBase;
class COPCGroupItem;
class COPCServerGroup;

// The way from a transaction to its group; the group clears it when it is deleted.
struct OPCGroupLink
{
    std::mutex mutex;
    COPCServerGroup* group = nullptr;
};

class COPCTransactionBase : public CObject
{
    DECLARE_DYNAMIC(COPCTransactionBase)
public:
    enum Kind : int
    {
        kAsyncRead = 1,
        kWrite = 2,
        kRefresh = 3
    };

    // One reference, for its maker. A synchronous transaction has an auto-reset event that is
    // signalled when its last entry is done.
    COPCTransactionBase(CHandlerBase* handler, Kind kind, bool synchronous,
                        std::shared_ptr<OPCGroupLink> group);
    COPCTransactionBase(const COPCTransactionBase&) = delete;
    COPCTransactionBase& operator=(const COPCTransactionBase&) = delete;

    ULONG AddRef();
    ULONG Release();

    // Room for the entries to come.
    void Reserve(DWORD count) { m_entries.reserve(count); }
    // An entry: the group item takes a reference and the transaction is attached to its
    // handler item; a write copies the value. E_FAIL for an item without a handler item.
    HRESULT AddEntry(COPCGroupItem* item, const VARIANT* value);
    // Detaches every entry from its handler item and gives its group item back.
    void ReleaseEntries();

    // A write entry that the handler has performed: when it is still attached, its group item
    // takes the result (and on success the value as written), the entry is detached and
    // counted done; the last one completes the transaction.
    void CompleteWriteEntry(DWORD index, HRESULT result, const VARIANT* written);

    DWORD GetId() const { return m_id; }
    Kind GetKind() const { return m_kind; }
    bool IsSynchronous() const { return m_event != nullptr; }
    DWORD GetEntryCount() const { return static_cast<DWORD>(m_entries.size()); }
    COPCGroupItem* GetGroupItem(DWORD index) const { return m_entries[index].item; }
    CObject* GetHandlerItem(DWORD index) const { return m_entries[index].handlerItem; }
    const VARIANT& GetValue(DWORD index) const { return m_entries[index].value; }
    // The client's handle of the entry's item when the transaction was made.
    OPCHANDLE GetClientHandle(DWORD index) const { return m_entries[index].clientHandle; }
    // The entry's write result: RPC_E_TIMEOUT until it is performed.
    HRESULT GetEntryResult(DWORD index);
    DWORD GetPendingCount();
    HANDLE GetEvent() const { return m_event; }
    void SetCancelled() { m_cancelled = true; }
    bool IsCancelled() const { return m_cancelled; }
    // Who asked for it ("process <id> (<program>)"), for the log line of a refused write.
    const std::string& GetCaller() const { return m_caller; }
    void SetCaller(std::string caller) { m_caller = std::move(caller); }

private:
    ~COPCTransactionBase() override;

    struct Entry
    {
        COPCGroupItem* item = nullptr; // one reference while held
        CObject* handlerItem = nullptr;
        VARIANT value;
        OPCHANDLE clientHandle = 0;
        HRESULT result = RPC_E_TIMEOUT;
        bool attached = false;
    };

    CHandlerBase* m_pHandler;
    Kind m_kind;
    DWORD m_id;
    std::shared_ptr<OPCGroupLink> m_group;
    HANDLE m_event = nullptr;
    std::vector<Entry> m_entries;
    // Set by a worker, read by the main thread when it performs writes.
    std::atomic<bool> m_cancelled{false};
    std::string m_caller;
    std::mutex m_lock; // the reference and pending counts, the entries' state
    ULONG m_refs = 1;
    DWORD m_pending = 0;
};
