// COPCServerGroup: a group of a server object of the OPC server, with the interfaces of the
// Data Access custom interface 1.0a: state, item management, synchronous and asynchronous
// reads and writes, refresh and cancel, and the data object whose three advise slots take the
// client's sinks of the data, data-with-time and write-complete streams. Every call arrives on
// the server object's worker thread; the worker also samples the group's items and sends its
// streams (the phases), and the main thread hands it the writes it has performed.
//
// A group is valid from its adding or cloning until its removal; one that is not valid is
// invisible to the worker, the enumerators and the look-ups by name. A forced removal also
// detaches it from its server object: calls on it then fail with E_FAIL until its last
// reference goes.
#pragma once

#include "korvo/comm/opc/OPCTransactionBase.h"

#include "platform/base/String.h"

#include "platform/com/DataObject.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHandlerBase;
class COPCGroupItem;
class COPCServerObject;

class COPCServerGroup final : public IUnknown
{
public:
    // The advise slots and their stream formats.
    enum Slot : int
    {
        kDataSlot = 0,
        kDataTimeSlot = 1,
        kWriteCompleteSlot = 2,
        kSlotCount = 3
    };

    // No reference yet: the server object's map takes the first.
    COPCServerGroup(COPCServerObject* server, CHandlerBase* handler);
    COPCServerGroup(const COPCServerGroup&) = delete;
    COPCServerGroup& operator=(const COPCServerGroup&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    // The last reference takes the group out of its server object's map and deletes it.
    ULONG Release() override;

    // ---- IOPCGroupStateMgt ----
    HRESULT GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias, FLOAT* percentDeadband,
                     DWORD* localeId, OPCHANDLE* clientGroup, OPCHANDLE* serverGroup);
    HRESULT SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL* active, LONG* timeBias,
                     FLOAT* percentDeadband, DWORD* localeId, OPCHANDLE* clientGroup);
    HRESULT SetName(LPCWSTR name);
    HRESULT CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group);

    // ---- IOPCItemMgt ----
    HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors);
    HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL blobUpdate, OPCITEMRESULT** results,
                          HRESULT** errors);
    HRESULT RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors);
    HRESULT SetActiveState(DWORD count, OPCHANDLE* serverItems, BOOL active, HRESULT** errors);
    HRESULT SetClientHandles(DWORD count, OPCHANDLE* serverItems, OPCHANDLE* clientItems, HRESULT** errors);
    HRESULT SetDatatypes(DWORD count, OPCHANDLE* serverItems, VARTYPE* requestedTypes, HRESULT** errors);
    HRESULT CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator);

    // ---- IOPCSyncIO ----
    HRESULT SyncRead(OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems, OPCITEMSTATE** itemValues,
                     HRESULT** errors);
    HRESULT SyncWrite(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, HRESULT** errors);

    // ---- IOPCAsyncIO ----
    HRESULT AsyncRead(DWORD connection, OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems,
                      DWORD* transactionId, HRESULT** errors);
    HRESULT AsyncWrite(DWORD connection, DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues,
                       DWORD* transactionId, HRESULT** errors);
    HRESULT Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transactionId);
    HRESULT Cancel(DWORD transactionId);

    // ---- IDataObject ----
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection);
    HRESULT DUnadvise(DWORD connection);

    // ---- For the server object and its worker ----

    // Sets the state of a new group (the rate already revised).
    void Initialize(const std::u16string& name, BOOL active, DWORD rate, DWORD rateIndex, LONG timeBias,
                    FLOAT percentDeadband, DWORD localeId, OPCHANDLE clientHandle);
    // Copies the other group's items, as new items (the update lock is held).
    HRESULT CopyItemsFrom(COPCServerGroup& source);
    // The removal: the group becomes inactive and not valid, and its items give their handler
    // items back.
    void Invalidate();
    // A forced removal or the end of its server object.
    void DetachFromServer() { m_pServer = nullptr; }
    // The group has left its server object's map.
    void LeftMap() { m_inMap = false; }

    // Phases of the worker (the update lock is held).
    void SampleAndSend();
    bool SendWriteComplete();
    bool SendRefreshResult();
    bool SendReadResult();
    // Whether a sink is advised in the slot.
    bool HasSink(Slot slot) const { return m_sinks[slot] != nullptr; }

    // The main thread: an asynchronous write whose last entry was performed.
    void WriteCompleted(COPCTransactionBase* transaction);

    const std::u16string& GetName() const { return m_name; }
    BOOL IsActive() const { return m_active; }
    bool IsValid() const { return m_valid; }
    bool IsInMap() const { return m_inMap; }
    COPCServerObject* GetServer() const { return m_pServer; }
    OPCHANDLE GetServerHandle() const { return m_serverHandle; }
    DWORD GetUpdateRate() const { return m_updateRate; }
    DWORD GetRateIndex() const { return m_rateIndex; }
    FLOAT GetPercentDeadband() const { return m_percentDeadband; }
    LONG GetTimeBias() const { return m_timeBias; }
    DWORD GetLocaleId() const { return m_localeId; }
    OPCHANDLE GetClientHandle() const { return m_clientHandle; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    LONG m_countdown = 0;

    // The registered numbers of the three stream formats.
    static UINT StreamFormat(Slot slot);

private:
    ~COPCServerGroup();

    COPCGroupItem* FindItem(OPCHANDLE handle) const;
    // Sends the block to the slot's sink and frees it.
    void Send(Slot slot, HGLOBAL block);
    // A data or data-with-time stream of the items that carry the slot's mark.
    void SendChanges(Slot slot);
    // The result of an asynchronous read or a refresh (the oldest of the list).
    bool SendTransactionResult(std::deque<COPCTransactionBase*>& list);
    // The "SendData - " line of a data-with-time stream.
    void LogStream(const std::vector<COPCGroupItem*>& items, const std::vector<VARIANT>& values,
                   const std::vector<WORD>& qualities);
    // A new transaction of `kind` over the items (their handles looked up before).
    HRESULT MakeTransaction(COPCTransactionBase::Kind kind, bool synchronous,
                            const std::vector<COPCGroupItem*>& items,
                            const std::vector<const VARIANT*>& values, COPCTransactionBase** made);
    void ForgetTransactions();

    // The interfaces: small objects whose IUnknown is the group's.
    class StateMgt;
    class ItemMgt;
    class SyncIO;
    class AsyncIO;
    class DataObject;
    std::unique_ptr<StateMgt> m_stateMgt;
    std::unique_ptr<ItemMgt> m_itemMgt;
    std::unique_ptr<SyncIO> m_syncIO;
    std::unique_ptr<AsyncIO> m_asyncIO;
    std::unique_ptr<DataObject> m_dataObject;

    std::atomic<ULONG> m_refs{0};
    COPCServerObject* m_pServer;
    CHandlerBase* m_pHandler;
    std::u16string m_name;
    CString m_narrowName;
    BOOL m_active = FALSE;
    DWORD m_updateRate = 0;
    DWORD m_rateIndex = 0;
    LONG m_timeBias = 0;
    FLOAT m_percentDeadband = 0.0f;
    DWORD m_localeId = 0;
    OPCHANDLE m_clientHandle = 0;
    OPCHANDLE m_serverHandle;
    bool m_valid = false;
    bool m_inMap = false;
    std::map<OPCHANDLE, COPCGroupItem*> m_items;
    IAdviseSink* m_sinks[kSlotCount] = {};
    UINT m_formats[kSlotCount] = {};
    std::shared_ptr<OPCGroupLink> m_link;

    // Guards the transactions: the live ones by identifier (each with a reference), the
    // completed writes (each with a reference), and the reads and refreshes that wait.
    std::mutex m_transactionLock;
    std::map<DWORD, COPCTransactionBase*> m_transactions;
    std::deque<COPCTransactionBase*> m_completedWrites;
    std::deque<COPCTransactionBase*> m_pendingReads;
    std::deque<COPCTransactionBase*> m_pendingRefreshes;
};
