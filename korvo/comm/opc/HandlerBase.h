// CHandlerBase: the root of the OPC server's address space and its server-wide state: the
// class object of the server class, the table of live server objects (one per client
// connection), the queue of write transactions that the main thread performs, version and
// vendor texts, the rules of update rates, and the operations through which the engine (server
// objects, groups, items, streams) reaches the served data. The engine knows nothing of process
// variables: a derived handler supplies its items behind these virtual operations, each item an
// opaque object (the handler item) that the engine keeps in its group items.
#pragma once

#include "korvo/comm/opc/ObjectItemBase.h"

#include "platform/base/Sync.h"
#include "platform/com/ComTypes.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class COPCClassFactory;
class COPCServerObject;
class COPCTransactionBase;

// One record of the table of live server objects.
struct ServerObjectRecord
{
    enum State : int
    {
        kStarting = 0, // made; its worker waits for the class factory
        kAlive = 1,    // handed to the client; the worker serves it
        kDead = 2      // its last reference went, or it never reached its client
    };
    std::atomic<int> state{kStarting};
    // Set whenever a group is added to or removed from the object; the worker starts a walk
    // over the groups again when it finds it set.
    std::atomic<bool> groupMapChanged{false};
    // The server stops: the worker leaves at once and the stop does the rest.
    std::atomic<bool> forceStop{false};
    // How often the worker has run its phases (tests wait for a run).
    std::atomic<unsigned> phaseRuns{0};
    // The worker has ended its work (only its return is left).
    std::atomic<bool> finished{false};
    // Guarded by the handler's table lock; cleared when the object is destroyed.
    COPCServerObject* object = nullptr;
    // Signalled when the state leaves kStarting or the server stops.
    HANDLE event = nullptr;
    // Set (for good) when the server stops: whoever waits in the worker gives up.
    HANDLE stopEvent = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;

    ServerObjectRecord();
    ~ServerObjectRecord();
    ServerObjectRecord(const ServerObjectRecord&) = delete;
    ServerObjectRecord& operator=(const ServerObjectRecord&) = delete;
    // Wakes the worker from its waits.
    void Wake() const;
};

class CHandlerBase : public CObjectItemBase
{
    DECLARE_DYNAMIC(CHandlerBase)
public:
    static constexpr DWORD kMinUpdateRate = 50;
    static constexpr int kUpdateRateCount = 109;
    // The class contexts the class object is registered for.
    static constexpr DWORD kClassContexts = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

    CHandlerBase();
    // Deletes what is still queued; StopServer has ended every server object before.
    ~CHandlerBase() override;

    // ---- Virtual operations, in their slot order ----

    // Registers the class object of the server class on the calling (main) thread.
    virtual HRESULT StartServer();
    // Revokes it and shuts every live server object down by force.
    virtual HRESULT StopServer();
    // Turns item definitions into handler items: per definition the result's access rights
    // and canonical type, the handler item (with one reference for the caller) and an error.
    virtual HRESULT LookupItems(DWORD count, const OPCITEMDEF* definitions, OPCITEMRESULT* results,
                                HRESULT* errors, CObject** items);
    virtual OPCSERVERSTATE GetServerState();
    virtual const CString& GetVendorInfo() const;
    // The version of the running program's file.
    virtual BOOL LoadVersionInfo();
    virtual WORD GetMajorVersion() const;
    virtual WORD GetMinorVersion() const;
    virtual WORD GetBuildNumber() const;
    // The supported rate for a requested one, and its index in the rate table.
    virtual DWORD ReviseUpdateRate(DWORD requested, DWORD* index);
    virtual DWORD GetMinUpdateRate() const;
    // Around every change of a group's items or state.
    virtual void BeginChange();
    virtual void EndChange();
    virtual void Reserved31();
    virtual LONG Reserved32(void* first, void* second, void* third);
    // The queue of write transactions (oldest first); the queue holds a reference on each.
    virtual void QueueTransaction(COPCTransactionBase* transaction);
    // The oldest one with the queue's reference, or none.
    virtual COPCTransactionBase* DequeueTransaction();
    virtual void DiscardTransaction();
    // The registry entries of the server class (HKEY_CLASSES_ROOT). The program path must be
    // absolute; none is the running program's file.
    virtual HRESULT RegisterServer(const char* programPath);
    virtual HRESULT UnregisterServer();
    // The handler item's type, value (a fresh VARIANT of that type), time stamp, quality and
    // change counter.
    virtual BOOL ReadItem(CObject* item, VARTYPE* type, VARIANT* value, FILETIME* time, WORD* quality,
                          LONG* counter);
    virtual void ReleaseItem(CObject* item);
    // The handler item of an item ID with one more reference, or none.
    virtual CObject* AddItemRef(const char* name);
    virtual void AttachTransaction(CObject* item, COPCTransactionBase* transaction);
    virtual void DetachTransaction(CObject* item, COPCTransactionBase* transaction);
    // Item IDs for the browser.
    virtual HRESULT ListFlatItemIDs(std::vector<std::u16string>& itemIds);
    virtual HRESULT ListBranchItemIDs(std::vector<std::u16string>& itemIds);
    virtual HRESULT ListLeafItemIDs(std::vector<std::u16string>& itemIds);
    // A copy from the task allocator.
    virtual HRESULT CloneStringW(LPCWSTR text, LPWSTR* copy);
    virtual void LogText(const char* text);
    // The last thing each server object's worker does.
    virtual void OnThreadExit();
    // 0 no stream lines, 1 a line per data-with-time stream, 2 with every item.
    virtual int GetLogLevel();
    // Whether the handler item changed since the counter the caller saw last.
    virtual BOOL HasItemChanged(CObject* item, LONG counterSeen);
    // Its engineering range.
    virtual void GetItemRange(CObject* item, double* low, double* high);
    // Performs the queued write transactions.
    virtual void ProcessWrites();

    // ---- For the engine ----

    BOOL IsRunning() { return GetServerState() == OPC_STATUS_RUNNING; }
    REFCLSID GetClassId() const { return m_clsid; }
    IMalloc* GetMalloc() const { return m_pMalloc; }
    const FILETIME& GetStartTime() const { return m_startTime; }
    // The supported rates in milliseconds, ascending.
    static const DWORD* GetUpdateRateTable();
    // A server handle or transaction identifier: unique among the objects that live, never 0.
    static DWORD MakeHandle();

    // The table of live server objects.
    std::shared_ptr<ServerObjectRecord> AddServerObject(COPCServerObject* object);
    // Records whose worker has not finished.
    int GetLiveServerObjectCount() const;
    // The objects of the records that still name one (for the stop and for tests).
    std::vector<std::shared_ptr<ServerObjectRecord>> GetServerObjectRecords() const;
    // Clears the record's object (under the table lock); the one who gets it destroys it.
    COPCServerObject* TakeServerObject(ServerObjectRecord& record);
    BOOL IsStarted() const { return m_cookie != 0; }
    int GetQueuedTransactionCount() const;

protected:
    // The version resource of a program file.
    BOOL LoadVersionInfoFrom(const char* file);

    CLSID m_clsid = CLSID_NULL;
    COPCClassFactory* m_pFactory = nullptr;
    DWORD m_cookie = 0;
    WORD m_majorVersion = 0;
    WORD m_minorVersion = 0;
    WORD m_buildNumber = 0;
    CString m_vendor = "OPC Server by Halm, Ltd.";
    // String resources of the vendor text, the ProgID and the description (0 in the base).
    UINT m_vendorId = 0;
    UINT m_progIdId = 0;
    UINT m_descriptionId = 0;

private:
    void ShutDownServerObjects();
    // Drops the records of finished workers (the table lock is held).
    void PruneFinishedRecords();

    IMalloc* m_pMalloc = nullptr;
    FILETIME m_startTime{};
    bool m_comInitialized = false;
    std::deque<COPCTransactionBase*> m_queue; // guarded by m_lock
    mutable std::mutex m_tableLock;
    std::vector<std::shared_ptr<ServerObjectRecord>> m_records;
};
