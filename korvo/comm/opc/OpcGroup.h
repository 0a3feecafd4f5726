// COpcGroup: the OPC group of one data block on its client's server. The worker adds it
// (through the 2.0 data callback, or the 1.0 data streams when the callback cannot be
// advised), adds, validates and activates its items in one call each, writes the batches the
// run cycle hands over, refreshes it and removes it; the run cycle moves its items' new data
// into their variables. The group's lock guards its items, flags and write batch.
#pragma once

#include "korvo/model/CommLinks.h"

#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <mutex>
#include <vector>

class CDbs;
class COpcClient;
class COpcItem;
class CPMaker;
class IOPCItemMgt;
class IOPCGroupStateMgt;
class IOPCSyncIO;
class IOPCAsyncIO;
class IOPCPublicGroupStateMgt;
class IDataObject;
class IOPCAsyncIO2;
class IConnectionPointContainer;
class IConnectionPoint;

class COpcGroup : public CObject, public OpcGroupLink
{
public:
    static constexpr WORD kAdded = 0x01;
    static constexpr WORD kNewData = 0x02;
    static constexpr WORD kDataAdvised = 0x04;
    static constexpr WORD kCallbackAdvised = 0x08;
    static constexpr WORD kWriteAdvised = 0x10;
    static constexpr WORD kWriteRequested = 0x20;
    static constexpr WORD kVersion2 = 0x40;
    static constexpr DWORD kLocale = 0x800;
    static constexpr int kBatchGrowth = 100;

    COpcGroup(COpcClient* client, const char* name, float percentDeadband, DWORD requestedRate, CDbs* block);
    ~COpcGroup() override;
    COpcGroup(const COpcGroup&) = delete;
    COpcGroup& operator=(const COpcGroup&) = delete;

    COpcItem* AddItem(CPMaker* variable);

    // Worker thread.
    BOOL Connect();
    void Disconnect(BOOL serverGone);
    void ConnectItems();
    void DisconnectItems(BOOL serverGone);
    void WriteAsync();
    void Refresh();
    // Applies the data block's run-time rate when it differs from the requested one.
    void ApplyUpdateRate();

    // Main thread, every run cycle.
    void CollectChanges();

    // Communication failed: every item is transferred again (with the failure quality).
    void MarkAllChanged();
    // The client stops: the items' variables become the status variable.
    void PointItemsAt(CPMaker* statusVariable);
    BOOL HasActiveItems() const;

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    // Item of client handle n; null outside 1 .. count. Under the lock.
    COpcItem* ItemByHandle(DWORD handle) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    COpcItem* GetItem(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    // "<short name>,<group name>" of the log lines.
    CString GetPair() const;

    CString m_name;
    COpcClient* m_client;
    CDbs* m_block;
    WORD m_flags = kNewData;
    DWORD m_requestedRate;
    DWORD m_revisedRate = 0;
    DWORD m_clientHandle;
    DWORD m_serverHandle = 0;
    float m_percentDeadband;
    IOPCItemMgt* m_itemMgt = nullptr;
    IOPCGroupStateMgt* m_stateMgt = nullptr;
    IOPCSyncIO* m_syncIO = nullptr;
    IOPCAsyncIO* m_asyncIO = nullptr;
    IOPCPublicGroupStateMgt* m_publicStateMgt = nullptr;
    IDataObject* m_dataObject = nullptr;
    IOPCAsyncIO2* m_asyncIO2 = nullptr;
    IConnectionPointContainer* m_container = nullptr;
    IConnectionPoint* m_connectionPoint = nullptr;
    std::vector<COpcItem*> m_items;
    DWORD m_nextItemHandle = 1;
    DWORD m_dataConnection = 0;
    DWORD m_callbackCookie = 0;
    // 1.0: the write-complete advise; 2.0: the last write transaction.
    DWORD m_writeConnection = 0;
    std::vector<COpcItem*>* m_writeBatch = nullptr;
    DWORD m_connectedItems = 0;
    DWORD m_activeItems = 0;

private:
    void ReleaseInterfaces(BOOL release);
    // ConnectItems in its steps: the definitions of the items not yet added are built, checked
    // by the server, added, and the added items still inactive activated.
    struct PendingItems;
    void BuildItemDefinitions(PendingItems& pending);
    // FALSE when the server could not check them: they are then added inactive.
    BOOL CheckItems(const CString& pair, PendingItems& pending);
    // The number added.
    DWORD AddPendingItems(const CString& pair, PendingItems& pending);
    // The number activated.
    DWORD ActivateItems(const CString& pair);
    mutable std::recursive_mutex m_lock;
};
