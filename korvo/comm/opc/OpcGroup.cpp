// An OPC client's group: its life on the server, its items' creation and removal, the write
// batches and the run cycle's transfer.
#include "korvo/comm/opc/OpcGroup.h"

#include "korvo/comm/opc/OPCDataCallback.h"
#include "korvo/comm/opc/OPCSink.h"
#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/Sync.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/DataObject.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcDa.h"

#include <memory>

namespace
{
// An error array that did not come counts as one error.
constexpr HRESULT kNoErrorArray = static_cast<HRESULT>(0x80000000u);

// The server calls and item definitions take UTF-16, while CString holds UTF-8. The conversion
// goes by the string's own length, not by a terminator.
std::u16string Wide(const CString& text)
{
    return Utf8ToUtf16(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// Takes the pointer by reference and leaves it null, so a second call on the same member does
// nothing. Disconnect relies on this, as it may run ReleaseInterfaces twice. With `release` FALSE
// the reference is dropped without telling the object.
template <typename T> void ReleaseInterface(T*& pointer, BOOL release)
{
    if (pointer && release)
        pointer->Release();
    pointer = nullptr;
}
} // namespace

COpcGroup::COpcGroup(COpcClient* client, const char* name, float percentDeadband, DWORD requestedRate,
                     CDbs* block)
    : m_name(name), m_client(client), m_block(block), m_requestedRate(requestedRate),
      m_clientHandle(client->TakeNextGroupHandle()), m_percentDeadband(percentDeadband)
{}

// The items belong to the group and die with it. The write batch is only a list of pointers to
// those same items, so deleting it frees the list alone. Server interfaces are not released here;
// Disconnect does that and has to come first.
COpcGroup::~COpcGroup()
{
    for (COpcItem* item : m_items)
        delete item;
    delete m_writeBatch;
}

// The item's constructor reads m_nextItemHandle as its client handle, so the counter may only be
// raised after the item is built. Counter and list grow together under the lock, which keeps item
// n at index n - 1.
COpcItem* COpcGroup::AddItem(CPMaker* variable)
{
    std::lock_guard lock(m_lock);
    auto* item = new COpcItem(this, variable);
    ++m_nextItemHandle;
    m_items.push_back(item);
    return item;
}

CString COpcGroup::GetPair() const
{
    return m_client->GetShortName() + "," + m_name;
}

// Handles start at 1, so handle 3 is m_items[2], and 0 is no item. This holds only as long as
// items are appended and never taken out or reordered.
COpcItem* COpcGroup::ItemByHandle(DWORD handle) const
{
    if (handle == 0 || handle > m_items.size())
        return nullptr;
    return m_items[handle - 1];
}

// Both flags are needed: CollectChanges can return early without the group's kNewData, and
// Transfer passes nothing on for an item without kChanged.
void COpcGroup::MarkAllChanged()
{
    std::lock_guard lock(m_lock);
    for (COpcItem* item : m_items)
        item->m_flags |= COpcItem::kChanged;
    m_flags |= kNewData;
}

void COpcGroup::PointItemsAt(CPMaker* statusVariable)
{
    std::lock_guard lock(m_lock);
    for (COpcItem* item : m_items)
    {
        // The link is cleared only when it still names this item, because the variable may have
        // been linked to another one since. The status variable gets no link back, as all the
        // items share it.
        if (item->m_variable && item->m_variable->GetItemLink() == item)
            item->m_variable->SetItemLink(nullptr);
        item->m_variable = statusVariable;
    }
}

BOOL COpcGroup::HasActiveItems() const
{
    return m_activeItems > 0;
}

// Adds the group, fetches its interfaces, then tries the data callback and falls back to the data
// streams. FALSE can come after the server has already added the group; kAdded is then set, so
// Disconnect still removes it.
BOOL COpcGroup::Connect()
{
    COpcClient& client = *m_client;
    // In 2.0 mode this counts write transactions and starts anew with each connection; in 1.0 mode
    // the write advise below fills it.
    m_writeConnection = 0;
    const CString pair = GetPair();
    client.LogFormat("Try to connect group: %s", pair);
    m_flags &= static_cast<WORD>(~kAdded);
    IOPCServer* server = client.GetServer();
    const std::u16string name = Wide(m_name);
    IUnknown* unknown = nullptr;
    float deadband = m_percentDeadband;
    HRESULT result =
        server->AddGroup(name.c_str(), TRUE, m_requestedRate, m_clientHandle, nullptr, &deadband, kLocale,
                         &m_serverHandle, &m_revisedRate, IID_IOPCGroupStateMgt, &unknown);
    // A call that succeeds but brings no interface is treated as a failure too, and logged as
    // E_FAIL since its own result would read as success.
    if (FAILED(result) || !unknown)
    {
        client.LogSystemError("AddGroup: " + pair, FAILED(result) ? result : E_FAIL);
        return FALSE;
    }
    CString handles;
    handles.Format(" Client handle = %u, Server handle = %u", m_clientHandle, m_serverHandle);
    client.LogSystemError("AddGroup: " + pair + handles, S_OK);
    // Set before any interface is fetched or advised, because Disconnect does its server work only
    // for a group with this flag.
    m_flags |= kAdded;

    // Each interface found carries its own reference, which the group keeps until
    // ReleaseInterfaces. One that is missing is logged and left null; whether the group can do
    // without it is decided below.
    auto query = [&](REFIID iid, const char* iidName, auto*& target) {
        void* object = nullptr;
        const HRESULT found = unknown->QueryInterface(iid, &object);
        if (FAILED(found) || !object)
        {
            client.LogSystemError(CString("QueryInterface, ") + iidName + ": " + pair,
                                  FAILED(found) ? found : E_NOINTERFACE);
            target = nullptr;
            return;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(object);
    };
    query(IID_IOPCItemMgt, "IID_IOPCItemMgt", m_itemMgt);
    query(IID_IOPCGroupStateMgt, "IID_IOPCGroupStateMgt", m_stateMgt);
    query(IID_IOPCSyncIO, "IID_IOPCSyncIO", m_syncIO);
    query(IID_IOPCAsyncIO, "IID_IOPCAsyncIO", m_asyncIO);
    query(IID_IOPCPublicGroupStateMgt, "IID_IOPCPublicGroupStateMgt", m_publicStateMgt);
    query(IID_IDataObject, "IID_IDataObject", m_dataObject);
    query(IID_IOPCAsyncIO2, "IID_IOPCAsyncIO2", m_asyncIO2);
    query(IID_IConnectionPointContainer, "IID_IConnectionPointContainer", m_container);

    // The two ways need different sets of interfaces. Both are worked out here, so that a server
    // offering 2.0 can still drop to 1.0 when the callback cannot be advised.
    const bool version1 = m_dataObject && m_stateMgt && m_itemMgt && m_asyncIO;
    const bool version2 = m_container && m_stateMgt && m_itemMgt && m_asyncIO2 && m_syncIO;
    if (version2)
    {
        result = m_container->FindConnectionPoint(IID_IOPCDataCallback, &m_connectionPoint);
        if (FAILED(result) || !m_connectionPoint)
        {
            client.LogSystemError("QueryInterface, IID_IConnectionPoint: " + pair,
                                  FAILED(result) ? result : E_FAIL);
            m_connectionPoint = nullptr;
        }
    }
    // Gives back only the reference from AddGroup; the interfaces queried above hold their own.
    unknown->Release();

    // The connection point is set only when the 2.0 set is complete and the server has the
    // callback's point. Advise gets a second try before the 1.0 streams are used.
    if (m_connectionPoint)
    {
        IUnknown* callback = client.GetDataCallback();
        result = m_connectionPoint->Advise(callback, &m_callbackCookie);
        if (FAILED(result))
        {
            result = m_connectionPoint->Advise(callback, &m_callbackCookie);
            if (SUCCEEDED(result))
                client.LogFormat("Advise retried: %s", pair);
        }
        if (SUCCEEDED(result))
        {
            m_flags |= kCallbackAdvised | kVersion2;
            return TRUE;
        }
        client.LogSystemError("Advise: " + pair, result);
    }
    // WriteAsync and Refresh choose their interface by this flag, so it must be off before the 1.0
    // streams are advised. It may still be on from an earlier connection, since Disconnect leaves
    // it as it is.
    m_flags &= static_cast<WORD>(~kVersion2);
    if (!version1)
        return FALSE;
    // One format structure serves both advises: only cfFormat changes between the data stream and
    // the write-complete stream.
    FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormat(OPC_STREAM_FORMAT_DATATIME)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    result = m_dataObject->DAdvise(&format, 0, client.GetDataSink(), &m_dataConnection);
    if (FAILED(result))
    {
        result = m_dataObject->DAdvise(&format, 0, client.GetDataSink(), &m_dataConnection);
        if (SUCCEEDED(result))
            client.LogFormat("DAdvise retried (DataTime): %s", pair);
    }
    // Without the data stream no values would arrive, so the connection fails here. The write
    // stream further down is treated differently: its failure is logged and the group still counts
    // as connected.
    if (FAILED(result))
    {
        client.LogSystemError("DAdvise (DataTime): " + pair, result);
        return FALSE;
    }
    m_flags |= kDataAdvised;
    format.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormat(OPC_STREAM_FORMAT_WRITECOMPLETE));
    result = m_dataObject->DAdvise(&format, 0, client.GetWriteSink(), &m_writeConnection);
    if (FAILED(result))
        client.LogSystemError("DAdvise (Write): " + pair, result);
    else
        m_flags |= kWriteAdvised;
    client.LogFormat("Group connected: %s", pair);
    return TRUE;
}

void COpcGroup::ReleaseInterfaces(BOOL release)
{
    ReleaseInterface(m_itemMgt, release);
    ReleaseInterface(m_stateMgt, release);
    ReleaseInterface(m_syncIO, release);
    ReleaseInterface(m_asyncIO, release);
    ReleaseInterface(m_publicStateMgt, release);
    ReleaseInterface(m_dataObject, release);
    ReleaseInterface(m_asyncIO2, release);
    ReleaseInterface(m_container, release);
    ReleaseInterface(m_connectionPoint, release);
}

// The order matters: advises end first, then the items go while m_itemMgt is still held, then the
// interfaces are released and the group is removed. With `serverGone` the advises, items and group
// are not taken back on the server, but the local state is reset all the same.
void COpcGroup::Disconnect(BOOL serverGone)
{
    COpcClient& client = *m_client;
    const CString pair = GetPair();
    if (m_flags & kAdded)
    {
        client.LogFormat("Try to disconnect Group: %s", pair);
        if (!serverGone)
        {
            // Each advise has its own flag, so only those that succeeded are taken back, for
            // instance after a Connect that stopped halfway.
            if ((m_flags & kDataAdvised) && m_dataObject)
            {
                const HRESULT result = m_dataObject->DUnadvise(m_dataConnection);
                if (FAILED(result))
                    client.LogSystemError("DUnadvise (DataTime): " + pair, result);
            }
            if ((m_flags & kCallbackAdvised) && m_connectionPoint)
            {
                const HRESULT result = m_connectionPoint->Unadvise(m_callbackCookie);
                if (FAILED(result))
                    client.LogSystemError("Unadvise: " + pair, result);
            }
            if ((m_flags & kWriteAdvised) && m_dataObject)
            {
                const HRESULT result = m_dataObject->DUnadvise(m_writeConnection);
                if (FAILED(result))
                    client.LogSystemError("DUnadvise (Write): " + pair, result);
            }
        }
        DisconnectItems(serverGone);
        if (!serverGone)
        {
            ReleaseInterfaces(TRUE);
            const HRESULT result = client.GetServer()->RemoveGroup(m_serverHandle, FALSE);
            // Compares with S_OK rather than using FAILED, so a success code with a reservation is
            // logged as well.
            if (result != S_OK)
                client.LogSystemError("RemoveGroup: " + pair, result);
        }
        client.LogFormat("Group disconnected: %s", pair);
    }
    std::lock_guard lock(m_lock);
    m_flags &= static_cast<WORD>(~(kAdded | kDataAdvised | kCallbackAdvised | kWriteAdvised));
    // DisconnectItems has invalidated the connected items; this makes the next CollectChanges pass
    // their new quality on to the variables.
    m_flags |= kNewData;
    // A server that is gone gets no unadvise or removal, but our references go back: a
    // proxy's release is a notice nobody waits for, and kept proxies would never be freed.
    ReleaseInterfaces(TRUE);
}

// Collects the server handles and invalidates the items under the lock, then calls the server
// without it, so that the run cycle is not held up while the server answers.
void COpcGroup::DisconnectItems(BOOL serverGone)
{
    if (m_connectedItems == 0 || !m_itemMgt)
        return;
    COpcClient& client = *m_client;
    const CString pair = GetPair();
    client.LogFormat("Try to disconnect items: %s", pair);
    m_connectedItems = 0;
    m_activeItems = 0;
    std::vector<OPCHANDLE> handles;
    std::vector<COpcItem*> added;
    {
        std::lock_guard lock(m_lock);
        // The batch's items are not lost: Invalidate turns a pending write back into a request,
        // which is sent once the item is added again.
        delete m_writeBatch;
        m_writeBatch = nullptr;
        for (COpcItem* item : m_items)
        {
            // Has to be read before Invalidate, which clears kAdded. The two lists run in
            // parallel, so errors[i] belongs to added[i].
            if (item->m_flags & COpcItem::kAdded)
            {
                handles.push_back(item->m_serverHandle);
                added.push_back(item);
            }
            item->Invalidate();
        }
    }
    if (!serverGone && !handles.empty())
    {
        HRESULT* errors = nullptr;
        const HRESULT result =
            m_itemMgt->RemoveItems(static_cast<DWORD>(handles.size()), handles.data(), &errors);
        // The handles count as gone on our side even when the server refuses, as the items are
        // already invalidated; the failure is only logged.
        if (FAILED(result) || !errors)
        {
            client.LogSystemError("RemoveItems: " + pair, FAILED(result) ? result : kNoErrorArray);
            CoTaskMemFree(errors);
            return;
        }
        for (std::size_t i = 0; i < handles.size(); ++i)
        {
            if (FAILED(errors[i]))
                client.LogSystemError("RemoveItem: " + pair + "," + added[i]->GetVariableName(), errors[i]);
        }
        CoTaskMemFree(errors);
    }
    client.LogFormat("Items disconnect: %s", pair);
}

namespace
{
// The results of a check or an add, with their blobs.
void FreeItemResults(OPCITEMRESULT* results, HRESULT* errors, DWORD count)
{
    // Each result can own a blob, which must be freed before the array that points to it.
    // CoTaskMemFree accepts null, so the callers need not check which arrays came.
    if (results)
    {
        for (DWORD i = 0; i < count; ++i)
            CoTaskMemFree(results[i].pBlob);
    }
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
}

// The item's access rights and canonical type as the server reports them; `unreadable` the flags
// of an item the server cannot read.
void TakeItemResult(COpcItem& item, const OPCITEMRESULT& result, WORD unreadable)
{
    // Both flags are cleared first, so that the server's newest answer replaces an earlier one,
    // for instance after a reconnect with changed access rights.
    item.m_flags &= static_cast<WORD>(~(COpcItem::kNotWriteable | COpcItem::kNotReadable));
    if (!(result.dwAccessRights & OPC_WRITEABLE))
        item.m_flags |= COpcItem::kNotWriteable;
    if (!(result.dwAccessRights & OPC_READABLE))
        item.m_flags |= unreadable;
    item.m_canonicalType = result.vtCanonicalDataType;
}
} // namespace

// The items of one connection attempt: those not yet added, with the definitions handed to the
// server (which point into the item ids and the empty access path held here).
struct COpcGroup::PendingItems
{
    std::vector<COpcItem*> items;
    std::vector<std::u16string> ids;
    std::vector<OPCITEMDEF> definitions;
    std::u16string emptyPath;
};

// Can be called again on a connected group: items already added are skipped, and those refused
// before get another try, as do added items that are still inactive.
void COpcGroup::ConnectItems()
{
    COpcClient& client = *m_client;
    const CString pair = GetPair();
    if (!(m_flags & kAdded) || !m_itemMgt)
    {
        client.LogFormat("ConnectItems: Group not Connected: %s", pair);
        return;
    }
    PendingItems pending;
    BuildItemDefinitions(pending);
    DWORD added = 0;
    BOOL addedActive = TRUE;
    if (!pending.items.empty())
    {
        CString line;
        line.Format("ConnectItems: try to connect %d from %d items: %s",
                    static_cast<int>(pending.items.size()), static_cast<int>(m_items.size()),
                    pair.GetString());
        client.Log(line);
        addedActive = CheckItems(pair, pending);
        added = AddPendingItems(pair, pending);
    }
    // Compared after the add, so items just added inactive are included. With 10 pending items, a
    // failed ValidateItems and 8 accepted by AddItems, m_connectedItems is 8 and m_activeItems 0,
    // so all 8 are activated here.
    const DWORD activated = m_connectedItems > m_activeItems ? ActivateItems(pair) : 0;
    if (added > 0 || activated > 0)
    {
        CString line;
        if (addedActive)
            line.Format("ConnectItems: %d items connected+activated: %s", static_cast<int>(added),
                        pair.GetString());
        else
            line.Format("ConnectItems: %d items connected and %d activated: %s", static_cast<int>(added),
                        static_cast<int>(activated), pair.GetString());
        client.Log(line);
    }
}

void COpcGroup::BuildItemDefinitions(PendingItems& pending)
{
    std::lock_guard lock(m_lock);
    for (COpcItem* item : m_items)
    {
        if (item->m_flags & COpcItem::kAdded)
            continue;
        // Makes the next transfer report the item's state to its variable even if the add fails.
        item->m_flags |= COpcItem::kChanged;
        pending.items.push_back(item);
        pending.ids.push_back(Wide(item->GetItemId()));
    }
    // The definitions are filled only after all ids are stored. A growing vector moves its
    // strings, and short ones keep their characters inside the object, so a pointer taken in the
    // first loop could be left dangling.
    pending.definitions.resize(pending.items.size());
    for (std::size_t i = 0; i < pending.items.size(); ++i)
    {
        OPCITEMDEF& definition = pending.definitions[i];
        definition.szAccessPath = pending.emptyPath.data();
        definition.szItemID = pending.ids[i].data();
        definition.bActive = TRUE;
        // The server hands this number back with the item's data, and ItemByHandle turns it into
        // the item again.
        definition.hClient = pending.items[i]->m_clientHandle;
        definition.dwBlobSize = 0;
        definition.pBlob = nullptr;
        // The server is asked for the variable's own type, so it does the conversion; an item
        // without a variable is requested as a long.
        const int type =
            pending.items[i]->m_variable ? pending.items[i]->m_variable->GetValueType() : kValueLong;
        definition.vtRequestedDataType = type == kValueFloat ? VT_R4 : type == kValueText ? VT_BSTR : VT_I4;
    }
}

// Only asks the server and changes no counts. An item refused here stays in the batch, so AddItems
// decides on it and its error is logged there.
BOOL COpcGroup::CheckItems(const CString& pair, PendingItems& pending)
{
    COpcClient& client = *m_client;
    const DWORD count = static_cast<DWORD>(pending.items.size());
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    BOOL addedActive = TRUE;
    const HRESULT result =
        m_itemMgt->ValidateItems(count, pending.definitions.data(), FALSE, &results, &errors);
    if (FAILED(result) || !errors)
    {
        // Items the server cannot check are added inactive.
        client.LogSystemError("ValidateItems: " + pair, FAILED(result) ? result : kNoErrorArray);
        addedActive = FALSE;
        for (OPCITEMDEF& definition : pending.definitions)
            definition.bActive = FALSE;
    }
    else if (results)
    {
        std::lock_guard lock(m_lock);
        for (DWORD i = 0; i < count; ++i)
        {
            if (FAILED(errors[i]))
                continue;
            COpcItem& item = *pending.items[i];
            TakeItemResult(item, results[i], COpcItem::kNotReadable);
        }
    }
    FreeItemResults(results, errors, count);
    return addedActive;
}

// Adds the whole batch in one call and takes each item's result on its own. A refused item stays
// without kAdded, so the next ConnectItems includes it again.
DWORD COpcGroup::AddPendingItems(const CString& pair, PendingItems& pending)
{
    COpcClient& client = *m_client;
    const DWORD count = static_cast<DWORD>(pending.items.size());
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    DWORD added = 0;
    const HRESULT result = m_itemMgt->AddItems(count, pending.definitions.data(), &results, &errors);
    if (FAILED(result) || !errors || !results)
        client.LogSystemError("AddItems: " + pair, FAILED(result) ? result : kNoErrorArray);
    else
    {
        std::lock_guard lock(m_lock);
        for (DWORD i = 0; i < count; ++i)
        {
            COpcItem& item = *pending.items[i];
            if (FAILED(errors[i]))
            {
                client.LogSystemError("AddItem: " + pair + "," + item.GetVariableName(), errors[i]);
                continue;
            }
            item.m_serverHandle = results[i].hServer;
            // An item the server cannot read never receives data. Giving it kHasValue lets
            // Transfer get past its no-value branch to the part that sends the variable's writes.
            TakeItemResult(item, results[i], COpcItem::kNotReadable | COpcItem::kHasValue);
            item.m_flags |= COpcItem::kAdded;
            ++m_connectedItems;
            ++added;
            if (pending.definitions[i].bActive)
            {
                item.m_flags |= COpcItem::kActive;
                ++m_activeItems;
            }
        }
        m_flags |= kNewData;
    }
    FreeItemResults(results, errors, count);
    return added;
}

// Works from the item flags, not the counts: an item is taken when it has kAdded but not kActive.
// One the server refuses keeps that state and is tried again by the next ConnectItems.
DWORD COpcGroup::ActivateItems(const CString& pair)
{
    COpcClient& client = *m_client;
    std::vector<OPCHANDLE> handles;
    std::vector<COpcItem*> inactive;
    {
        std::lock_guard lock(m_lock);
        for (COpcItem* item : m_items)
        {
            if ((item->m_flags & COpcItem::kAdded) && !(item->m_flags & COpcItem::kActive))
            {
                handles.push_back(item->m_serverHandle);
                inactive.push_back(item);
            }
        }
    }
    CString line;
    line.Format("ConnectItems: try to activate %d from %d items: %s",
                static_cast<int>(m_connectedItems - m_activeItems), static_cast<int>(m_items.size()),
                pair.GetString());
    client.Log(line);
    DWORD activated = 0;
    HRESULT* errors = nullptr;
    // With no handles the server is not called; the result is then S_OK with no error array, so
    // neither branch below runs and 0 is returned.
    const HRESULT result = handles.empty() ? S_OK
                                           : m_itemMgt->SetActiveState(static_cast<DWORD>(handles.size()),
                                                                       handles.data(), TRUE, &errors);
    if (!handles.empty() && (FAILED(result) || !errors))
        client.LogSystemError("SetActiveState of Items: " + pair, FAILED(result) ? result : kNoErrorArray);
    else if (errors)
    {
        std::lock_guard lock(m_lock);
        for (std::size_t i = 0; i < handles.size(); ++i)
        {
            if (FAILED(errors[i]))
            {
                client.LogSystemError(
                    "SetActiveState of Item: " + pair + "," + inactive[i]->GetVariableName(), errors[i]);
                continue;
            }
            inactive[i]->m_flags |= COpcItem::kActive;
            ++m_activeItems;
            ++activated;
        }
    }
    CoTaskMemFree(errors);
    return activated;
}

// Runs under the lock from start to end, since Transfer reads and changes item and group flags
// that the receivers and the worker use too.
void COpcGroup::CollectChanges()
{
    std::lock_guard lock(m_lock);
    // A cycle with nothing new costs only this test. A write request alone counts only when the
    // batch slot is free; while the worker still holds a batch, the request waits and is picked up
    // in a later cycle.
    if (!(m_flags & kNewData) && !((m_flags & kWriteRequested) && !m_writeBatch))
        return;
    // Stays null until the first item with a write creates it in Transfer, so cycles without
    // writes allocate nothing.
    std::vector<COpcItem*>* batch = nullptr;
    bool stillRequested = false;
    for (COpcItem* item : m_items)
    {
        item->Transfer(batch);
        stillRequested = stillRequested || (item->m_flags & COpcItem::kWriteRequested);
    }
    // From here the worker owns the batch: WriteAsync sends and deletes it. The event wakes the
    // worker, and it is set after the pointer so that the batch is there when it looks.
    if (!m_writeBatch && batch && !batch->empty())
    {
        m_writeBatch = batch;
        batch = nullptr;
        SetEvent(m_client->GetWakeEvent());
    }
    delete batch;
    // The group's request goes with the last item's, also when a write was dropped.
    if (!stillRequested)
        m_flags &= static_cast<WORD>(~kWriteRequested);
    m_flags &= static_cast<WORD>(~kNewData);
}

// Copies the batch under the lock and calls the server without it. m_writeBatch stays set
// meanwhile, which keeps Transfer from starting another write or touching the write values the
// copies point into.
void COpcGroup::WriteAsync()
{
    std::vector<COpcItem*> items;
    std::vector<VARIANT> values;
    std::vector<OPCHANDLE> handles;
    {
        std::lock_guard lock(m_lock);
        if (!(m_flags & kAdded) || !m_writeBatch)
            return;
        items = *m_writeBatch;
        for (COpcItem* item : items)
        {
            // Shallow copies: a pending item's write value stays as it is until it completes.
            values.push_back(item->m_writeValue);
            handles.push_back(item->m_serverHandle);
        }
    }
    COpcClient& client = *m_client;
    const DWORD count = static_cast<DWORD>(items.size());
    HRESULT* errors = nullptr;
    HRESULT result = E_FAIL;
    if (m_flags & kVersion2)
    {
        // Gives each write its own transaction number and skips 0 on overflow: 0xFFFFFFFF is
        // followed by 1.
        ++m_writeConnection;
        if (m_writeConnection == 0)
            m_writeConnection = 1;
        DWORD cancelId = 0;
        result = m_asyncIO2 ? m_asyncIO2->Write(count, handles.data(), values.data(), m_writeConnection,
                                                &cancelId, &errors)
                            : E_FAIL;
    }
    else
    {
        DWORD transaction = 0;
        result = m_asyncIO ? m_asyncIO->Write(m_writeConnection, count, handles.data(), values.data(),
                                              &transaction, &errors)
                           : E_FAIL;
    }
    // Nothing was accepted, so no completion will come. Taking kWritePending away and setting
    // kChanged makes the next transfer put the server's last value back into the variable.
    if (FAILED(result))
    {
        client.LogSystemError("Async Write: " + client.GetShortName(), result);
        std::lock_guard lock(m_lock);
        m_flags |= kNewData;
        for (COpcItem* item : items)
        {
            item->m_flags |= COpcItem::kChanged;
            item->m_flags &= static_cast<WORD>(~COpcItem::kWritePending);
        }
    }
    else if (result == S_FALSE)
    {
        // Only the refused items go back to the server's value; the accepted ones stay
        // pending, their completion comes. Without an error array nothing tells which were
        // accepted: all go back.
        std::lock_guard lock(m_lock);
        BOOL logged = FALSE;
        // With three items and the errors S_OK, E_FAIL, S_OK, only the second is reset; the first
        // and third wait for CompleteWrite. One line is logged per batch, with the first error
        // found.
        for (DWORD i = 0; i < count; ++i)
        {
            const HRESULT error = errors ? errors[i] : E_FAIL;
            if (SUCCEEDED(error))
                continue;
            items[i]->m_flags |= COpcItem::kChanged;
            items[i]->m_flags &= static_cast<WORD>(~COpcItem::kWritePending);
            m_flags |= kNewData;
            if (!logged)
            {
                client.LogSystemError("Async Write Items: " + client.GetShortName(), error);
                logged = TRUE;
            }
        }
    }
    CoTaskMemFree(errors);
    std::lock_guard lock(m_lock);
    // Frees the slot only after the failed items have been reset; from now on CollectChanges can
    // hand over the next batch.
    delete m_writeBatch;
    m_writeBatch = nullptr;
}

// Asks for all values from the server's cache; they arrive through the same callback or stream as
// ordinary changes, not as a result of this call.
void COpcGroup::Refresh()
{
    if (m_connectedItems == 0)
        return;
    HRESULT result = E_FAIL;
    if (m_flags & kVersion2)
    {
        DWORD cancelId = 0;
        result = m_asyncIO2 ? m_asyncIO2->Refresh2(OPC_DS_CACHE, 1, &cancelId) : E_FAIL;
    }
    else
    {
        DWORD transaction = 0;
        result = m_asyncIO ? m_asyncIO->Refresh(m_dataConnection, OPC_DS_CACHE, &transaction) : E_FAIL;
    }
    if (FAILED(result))
        m_client->LogSystemError("Refresh: " + m_client->GetShortName() + "," + m_name, result);
}

void COpcGroup::ApplyUpdateRate()
{
    if (!m_block || !m_stateMgt)
        return;
    const DWORD rate = static_cast<DWORD>(m_block->GetRequestedRate());
    if (rate == m_requestedRate)
        return;
    m_requestedRate = rate;
    DWORD current = 0;
    BOOL active = FALSE;
    LPWSTR name = nullptr;
    LONG bias = 0;
    FLOAT deadband = 0.0f;
    DWORD locale = 0;
    OPCHANDLE clientHandle = 0;
    OPCHANDLE serverHandle = 0;
    // SetState takes the group's whole state, so the present values are read first and handed back
    // unchanged except for the rate. The name is not part of SetState, but the server allocated
    // it, so it is freed here.
    if (FAILED(m_stateMgt->GetState(&current, &active, &name, &bias, &deadband, &locale, &clientHandle,
                                    &serverHandle)))
        return;
    CoTaskMemFree(name);
    DWORD requested = rate;
    // The server may grant another rate than the one asked for; m_revisedRate receives the granted
    // one, while m_requestedRate keeps the block's, so the comparison above stays valid.
    m_stateMgt->SetState(&requested, &m_revisedRate, &active, &bias, &deadband, &locale, &clientHandle);
}
