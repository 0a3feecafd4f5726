// COPCGroupItem: one item of a group of the OPC server: the handler item it serves, the
// client's handles and types, its cached value with quality and time stamp, the absolute dead
// band, the handler's change counter as last seen, the result of its last write and the two
// pending marks (its value goes out in the next data stream, and in the next data-with-time
// stream). Value, quality, time and write result are read and written under the item's lock,
// because the main thread writes them when it performs writes; the rest belongs to the server
// object's worker.
#pragma once

#include "platform/base/String.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <mutex>
#include <string>

class CHandlerBase;
class COPCServerGroup;
class CObject;

// The dead-band rule of change detection: whether two values count as equal, exactly by type
// and bits when the dead band is 0, numerically within the dead band above 0.
bool OpcValuesEqual(const VARIANT& a, const VARIANT& b, double deadband);

class COPCGroupItem final : public IUnknown
{
public:
    // One reference, for the group's item map.
    COPCGroupItem(COPCServerGroup* group, CHandlerBase* handler);
    COPCGroupItem(const COPCGroupItem&) = delete;
    COPCGroupItem& operator=(const COPCGroupItem&) = delete;

    // Only IUnknown: the item is never handed to a client.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    // The last reference deletes the item.
    ULONG Release() override;

    // A new item's state: the value 0 of the canonical type, quality 0x18 (bad, communication
    // failure), the time stamp now, both marks set, never read.
    void InitializeValue();
    // The requested type (VT_EMPTY: the canonical one), set after a trial conversion of the
    // cached value: its error, and the type stays, when the value does not convert.
    HRESULT SetRequestedType(VARTYPE type);
    // The cached value as the client reads it from `source`; `groupActive` with the group's
    // state. The result is the item's error.
    HRESULT ReadValue(OPCDATASOURCE source, BOOL groupActive, VARIANT* value, WORD* quality, FILETIME* time);
    // The group's percent dead band over the handler item's range.
    void ComputeDeadband(float percentDeadband);
    // Samples the handler item: true when the value or quality changed (marks set); the group's
    // percent dead band gives the item's own once a real value arrives.
    bool Sample(float percentDeadband);
    // Activating sets both marks (the item goes out in the next streams), deactivating clears
    // them.
    void SetActive(BOOL active);
    // A performed write: its result and, on success, the value as the handler item took it.
    void TakeWriteResult(HRESULT result, const VARIANT* written);
    HRESULT GetLastWriteResult();
    // Gives the reference on the handler item back (once).
    void ReleaseHandlerItem();
    // Forgets the group (the group goes).
    void DetachFromGroup() { m_pGroup = nullptr; }

    CObject* GetHandlerItem() const { return m_pHandlerItem; }
    void SetHandlerItem(CObject* item) { m_pHandlerItem = item; }
    COPCServerGroup* GetGroup() const { return m_pGroup; }
    BOOL IsReadable() const { return (m_accessRights & OPC_READABLE) != 0; }
    BOOL IsWriteable() const { return (m_accessRights & OPC_WRITEABLE) != 0; }

    // Worker-owned fields.
    OPCHANDLE m_serverHandle = 0;
    OPCHANDLE m_clientHandle = 0;
    std::u16string m_itemId;
    std::u16string m_accessPath;
    VARTYPE m_requestedType = VT_EMPTY;
    VARTYPE m_canonicalType = VT_EMPTY;
    double m_deadband = 0.0;
    LONG m_counterSeen = -1;
    DWORD m_accessRights = 0;
    BOOL m_active = FALSE;
    bool m_markData = false;
    bool m_markDataTime = false;

private:
    ~COPCGroupItem();

    std::atomic<ULONG> m_refs{1};
    CHandlerBase* m_pHandler;
    COPCServerGroup* m_pGroup;
    CObject* m_pHandlerItem = nullptr;
    std::mutex m_lock;
    // Under m_lock.
    VARIANT m_value;
    WORD m_quality = 0;
    FILETIME m_time{};
    HRESULT m_lastWriteResult = S_OK;
};
