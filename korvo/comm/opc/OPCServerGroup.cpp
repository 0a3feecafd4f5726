// Groups of the OPC server: their interfaces, items and state, and the state of their
// transactions and advise slots. The reads, writes and streams are in OPCServerGroupIO.cpp.
#include "korvo/comm/opc/OPCServerGroup.h"

#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCEnumerators.h"
#include "korvo/comm/opc/OPCGroupItem.h"
#include "korvo/comm/opc/OPCServerObject.h"
#include "korvo/comm/opc/OpcText.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

#include <cstring>
#include <new>

namespace
{
// Per-item error arrays and results come from the task allocator, cleared.
template <typename T> T* TaskArray(DWORD count)
{
    // The client receives these blocks through COM and frees them with CoTaskMemFree, so new or
    // malloc would not do.
    auto* block = static_cast<T*>(CoTaskMemAlloc(static_cast<std::size_t>(count) * sizeof(T)));
    // Clearing matters: a zero HRESULT is S_OK and a zero pBlob is a null pointer, so an entry
    // nobody fills in still has a defined value.
    if (block && count)
        std::memset(static_cast<void*>(block), 0, static_cast<std::size_t>(count) * sizeof(T));
    return block;
}

// A null text becomes an empty string, so optional texts such as the access path need no check by
// the caller.
std::u16string WideOf(LPCWSTR text)
{
    return text ? std::u16string(text, WideLength(text)) : std::u16string();
}
} // namespace

// Gives the inner interface objects the identity of their group. They keep no count of their own:
// a reference taken on any interface keeps the whole group alive, and QueryInterface on any of
// them reaches the same set, as COM requires of one object.
#define KORVO_OPC_GROUP_UNKNOWN                                                                              \
    HRESULT QueryInterface(REFIID iid, void** object) override                                               \
    {                                                                                                        \
        return m_group.QueryInterface(iid, object);                                                          \
    }                                                                                                        \
    ULONG AddRef() override                                                                                  \
    {                                                                                                        \
        return m_group.AddRef();                                                                             \
    }                                                                                                        \
    ULONG Release() override                                                                                 \
    {                                                                                                        \
        return m_group.Release();                                                                            \
    }

// A separate class for each interface avoids clashes between methods of the same name. Each one
// holds a plain reference to the group, which owns it through a unique_ptr, so neither can outlive
// the other and Release never deletes the inner object by itself.
class COPCServerGroup::StateMgt final : public IOPCGroupStateMgt
{
public:
    explicit StateMgt(COPCServerGroup& group) : m_group(group) {}
    virtual ~StateMgt() = default;
    KORVO_OPC_GROUP_UNKNOWN
    HRESULT GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias, FLOAT* percentDeadband,
                     DWORD* localeId, OPCHANDLE* clientGroup, OPCHANDLE* serverGroup) override
    {
        return m_group.GetState(updateRate, active, name, timeBias, percentDeadband, localeId, clientGroup,
                                serverGroup);
    }
    HRESULT SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL* active, LONG* timeBias,
                     FLOAT* percentDeadband, DWORD* localeId, OPCHANDLE* clientGroup) override
    {
        return m_group.SetState(requestedUpdateRate, revisedUpdateRate, active, timeBias, percentDeadband,
                                localeId, clientGroup);
    }
    HRESULT SetName(LPCWSTR name) override { return m_group.SetName(name); }
    HRESULT CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group) override
    {
        return m_group.CloneGroup(name, iid, group);
    }

private:
    COPCServerGroup& m_group;
};

// Passes the item calls on unchanged; argument checks, locking and the result arrays are the
// group's business.
class COPCServerGroup::ItemMgt final : public IOPCItemMgt
{
public:
    explicit ItemMgt(COPCServerGroup& group) : m_group(group) {}
    virtual ~ItemMgt() = default;
    KORVO_OPC_GROUP_UNKNOWN
    HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors) override
    {
        return m_group.AddItems(count, items, results, errors);
    }
    HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL blobUpdate, OPCITEMRESULT** results,
                          HRESULT** errors) override
    {
        return m_group.ValidateItems(count, items, blobUpdate, results, errors);
    }
    HRESULT RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors) override
    {
        return m_group.RemoveItems(count, serverItems, errors);
    }
    HRESULT SetActiveState(DWORD count, OPCHANDLE* serverItems, BOOL active, HRESULT** errors) override
    {
        return m_group.SetActiveState(count, serverItems, active, errors);
    }
    HRESULT SetClientHandles(DWORD count, OPCHANDLE* serverItems, OPCHANDLE* clientItems,
                             HRESULT** errors) override
    {
        return m_group.SetClientHandles(count, serverItems, clientItems, errors);
    }
    HRESULT SetDatatypes(DWORD count, OPCHANDLE* serverItems, VARTYPE* requestedTypes,
                         HRESULT** errors) override
    {
        return m_group.SetDatatypes(count, serverItems, requestedTypes, errors);
    }
    HRESULT CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator) override
    {
        return m_group.CreateEnumerator(iid, enumerator);
    }

private:
    COPCServerGroup& m_group;
};

// Read and Write map to SyncRead and SyncWrite, since the group also has the asynchronous pair and
// the interfaces use the same names for both.
class COPCServerGroup::SyncIO final : public IOPCSyncIO
{
public:
    explicit SyncIO(COPCServerGroup& group) : m_group(group) {}
    virtual ~SyncIO() = default;
    KORVO_OPC_GROUP_UNKNOWN
    HRESULT Read(OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems, OPCITEMSTATE** itemValues,
                 HRESULT** errors) override
    {
        return m_group.SyncRead(source, count, serverItems, itemValues, errors);
    }
    HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, HRESULT** errors) override
    {
        return m_group.SyncWrite(count, serverItems, itemValues, errors);
    }

private:
    COPCServerGroup& m_group;
};

// Here the calls carry a connection and give back a transaction id, and Cancel takes such an id.
class COPCServerGroup::AsyncIO final : public IOPCAsyncIO
{
public:
    explicit AsyncIO(COPCServerGroup& group) : m_group(group) {}
    virtual ~AsyncIO() = default;
    KORVO_OPC_GROUP_UNKNOWN
    HRESULT Read(DWORD connection, OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems,
                 DWORD* transactionId, HRESULT** errors) override
    {
        return m_group.AsyncRead(connection, source, count, serverItems, transactionId, errors);
    }
    HRESULT Write(DWORD connection, DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues,
                  DWORD* transactionId, HRESULT** errors) override
    {
        return m_group.AsyncWrite(connection, count, serverItems, itemValues, transactionId, errors);
    }
    HRESULT Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transactionId) override
    {
        return m_group.Refresh(connection, source, transactionId);
    }
    HRESULT Cancel(DWORD transactionId) override { return m_group.Cancel(transactionId); }

private:
    COPCServerGroup& m_group;
};

// Serves for advise connections alone. DAdvise and DUnadvise reach the group, while the remaining
// IDataObject calls answer E_NOTIMPL.
class COPCServerGroup::DataObject final : public IDataObject
{
public:
    explicit DataObject(COPCServerGroup& group) : m_group(group) {}
    virtual ~DataObject() = default;
    KORVO_OPC_GROUP_UNKNOWN
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override
    {
        return m_group.DAdvise(format, advf, sink, connection);
    }
    HRESULT DUnadvise(DWORD connection) override { return m_group.DUnadvise(connection); }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    COPCServerGroup& m_group;
};

#undef KORVO_OPC_GROUP_UNKNOWN

// ---- The group ----

UINT COPCServerGroup::StreamFormat(Slot slot)
{
    // The names must stand in the order of the Slot values, because the slot is used as the index.
    // Registering a name that already exists returns the same number, so client and server agree
    // on a format without exchanging it.
    static const char* const kNames[kSlotCount] = {OPC_STREAM_FORMAT_DATA, OPC_STREAM_FORMAT_DATATIME,
                                                   OPC_STREAM_FORMAT_WRITECOMPLETE};
    return ::RegisterClipboardFormatA(kNames[slot]);
}

// The inner objects get `*this` while the group is still under construction; that works because
// their constructors store the reference and call nothing on it.
COPCServerGroup::COPCServerGroup(COPCServerObject* server, CHandlerBase* handler)
    : m_stateMgt(std::make_unique<StateMgt>(*this)), m_itemMgt(std::make_unique<ItemMgt>(*this)),
      m_syncIO(std::make_unique<SyncIO>(*this)), m_asyncIO(std::make_unique<AsyncIO>(*this)),
      m_dataObject(std::make_unique<DataObject>(*this)), m_pServer(server), m_pHandler(handler),
      m_serverHandle(CHandlerBase::MakeHandle()), m_link(std::make_shared<OPCGroupLink>())
{
    // The link is shared, so it can outlive the group. Its holders reach the group through this
    // pointer, which the destructor sets to null.
    m_link->group = this;
    // The data object's formats are registered by name when it is made.
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_formats[slot] = StreamFormat(static_cast<Slot>(slot));
}

COPCServerGroup::~COPCServerGroup()
{
    {
        // Done first and under the link's mutex: whoever takes the mutex later finds null and not
        // a group that is half torn down.
        std::lock_guard lock(m_link->mutex);
        m_link->group = nullptr;
    }
    ForgetTransactions();
    for (IAdviseSink*& sink : m_sinks)
    {
        if (sink)
            sink->Release();
        sink = nullptr;
    }
    for (auto& [handle, item] : m_items)
    {
        // Another holder, such as a write under way, can keep the item alive past this Release. It
        // is detached first so that it does not go on using a group that is gone.
        item->DetachFromGroup();
        item->Release();
    }
    m_items.clear();
}

// Empties the transaction tables and gives back the references held in them. The tables are
// swapped into locals under the lock and released after it is dropped, so no transaction's
// destructor runs while m_transactionLock is held.
void COPCServerGroup::ForgetTransactions()
{
    std::map<DWORD, COPCTransactionBase*> live;
    std::deque<COPCTransactionBase*> completed;
    {
        std::lock_guard lock(m_transactionLock);
        live.swap(m_transactions);
        completed.swap(m_completedWrites);
        // The pending lists are only cleared; no reference is released for their entries here.
        m_pendingReads.clear();
        m_pendingRefreshes.clear();
    }
    for (auto& [id, transaction] : live)
        transaction->Release();
    for (COPCTransactionBase* transaction : completed)
        transaction->Release();
}

HRESULT COPCServerGroup::QueryInterface(REFIID iid, void** object)
{
    // Beyond this check the output is set to null before the search, so the caller never keeps an
    // old pointer when E_NOINTERFACE comes back.
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown)
        found = this;
    else if (iid == IID_IOPCGroupStateMgt)
        found = m_stateMgt.get();
    else if (iid == IID_IOPCItemMgt)
        found = m_itemMgt.get();
    else if (iid == IID_IOPCSyncIO)
        found = m_syncIO.get();
    else if (iid == IID_IOPCAsyncIO)
        found = m_asyncIO.get();
    else if (iid == IID_IDataObject)
        found = m_dataObject.get();
    if (!found)
        return E_NOINTERFACE;
    // Counts on the group itself, whichever inner object is returned; the matching Release through
    // that interface arrives at the same counter.
    AddRef();
    *object = found;
    return S_OK;
}

ULONG COPCServerGroup::AddRef()
{
    return ++m_refs;
}

// The last reference removes the group from the server's map, if Initialize put it there, and then
// deletes it. ForgetGroup has to come first, or the map would keep a pointer to freed memory. The
// count is returned from a local because the members are gone by then.
ULONG COPCServerGroup::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
    {
        if (m_pServer && m_inMap)
            m_pServer->ForgetGroup(this);
        delete this;
    }
    return left;
}

// Completes a new group. The rate and its index are stored as given, with no call to
// ReviseUpdateRate, so they must already match each other. Setting m_inMap makes the last Release
// call ForgetGroup.
void COPCServerGroup::Initialize(const std::u16string& name, BOOL active, DWORD rate, DWORD rateIndex,
                                 LONG timeBias, FLOAT percentDeadband, DWORD localeId, OPCHANDLE clientHandle)
{
    m_name = name;
    m_narrowName = Utf16ToUtf8(name);
    // Reduced to TRUE or FALSE, because SetState compares m_active with a value reduced in the
    // same way.
    m_active = active ? TRUE : FALSE;
    m_updateRate = rate;
    m_rateIndex = rateIndex;
    m_timeBias = timeBias;
    m_percentDeadband = percentDeadband;
    m_localeId = localeId;
    m_clientHandle = clientHandle;
    m_valid = true;
    m_inMap = true;
    m_countdown = 0;
}

// Returns null for an unknown handle. No reference is added, so the pointer is good only as long
// as the item stays in m_items.
COPCGroupItem* COPCServerGroup::FindItem(OPCHANDLE handle) const
{
    auto it = m_items.find(handle);
    return it == m_items.end() ? nullptr : it->second;
}

// Switches the group off without deleting it, as clients may still hold references. The items stay
// in the map with their handles but give up their handler items, all within one change bracket of
// the handler.
void COPCServerGroup::Invalidate()
{
    m_pHandler->BeginChange();
    m_active = FALSE;
    for (auto& [handle, item] : m_items)
        item->ReleaseHandlerItem();
    m_valid = false;
    m_pHandler->EndChange();
}

// ---- IOPCGroupStateMgt ----

HRESULT COPCServerGroup::GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias,
                                  FLOAT* percentDeadband, DWORD* localeId, OPCHANDLE* clientGroup,
                                  OPCHANDLE* serverGroup)
{
    // The group methods that clients call open with this test: a group without a server answers
    // E_FAIL before it looks at the arguments.
    if (!m_pServer)
        return E_FAIL;
    // All eight outputs are required; a client cannot leave out those it does not want.
    if (!updateRate || !active || !name || !timeBias || !percentDeadband || !localeId || !clientGroup ||
        !serverGroup)
        return E_INVALIDARG;
    *name = CopyWideWith(m_name.c_str(), m_pHandler->GetMalloc());
    // The name is the one output that needs memory, so it is made first; if that fails, the other
    // outputs have not been touched.
    if (!*name)
        return E_OUTOFMEMORY;
    *updateRate = m_updateRate;
    *active = m_active;
    *timeBias = m_timeBias;
    *percentDeadband = m_percentDeadband;
    *localeId = m_localeId;
    *clientGroup = m_clientHandle;
    *serverGroup = m_serverHandle;
    return S_OK;
}

// Each input pointer is optional and null means "leave as it is". The changes are made inside one
// BeginChange and EndChange pair, so there must be no early return between the two.
HRESULT COPCServerGroup::SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL* active,
                                  LONG* timeBias, FLOAT* percentDeadband, DWORD* localeId,
                                  OPCHANDLE* clientGroup)
{
    if (!m_pServer)
        return E_FAIL;
    HRESULT result = S_OK;
    m_pHandler->BeginChange();
    if (requestedUpdateRate)
    {
        DWORD index = 0;
        // The handler chooses the rate it can keep and the index that goes with it; the two must
        // be stored together. If 150 is asked for and 200 comes back, the group runs at 200 and
        // the call returns OPC_S_UNSUPPORTEDRATE, which is a success code, and the other settings
        // are still applied.
        m_updateRate = m_pHandler->ReviseUpdateRate(*requestedUpdateRate, &index);
        m_rateIndex = index;
        if (m_updateRate != *requestedUpdateRate)
            result = OPC_S_UNSUPPORTEDRATE;
    }
    // Any non-zero value means TRUE: 5 is reduced to TRUE first and so equals an m_active that is
    // already TRUE.
    if (active && (*active ? TRUE : FALSE) != m_active)
        m_active = *active ? TRUE : FALSE;
    if (clientGroup)
        m_clientHandle = *clientGroup;
    if (percentDeadband && *percentDeadband != m_percentDeadband)
    {
        m_percentDeadband = *percentDeadband;
        // Items keep a deadband computed from the percentage, so a new percentage has to be worked
        // through all of them.
        for (auto& [handle, item] : m_items)
            item->ComputeDeadband(m_percentDeadband);
    }
    if (localeId)
        m_localeId = *localeId;
    if (timeBias)
        m_timeBias = *timeBias;
    // Filled in even when no rate was requested, and then gives the current one.
    if (revisedUpdateRate)
        *revisedUpdateRate = m_updateRate;
    m_pHandler->EndChange();
    return result;
}

HRESULT COPCServerGroup::SetName(LPCWSTR name)
{
    if (!m_pServer)
        return E_FAIL;
    if (!name)
        return E_INVALIDARG;
    const std::u16string wide = WideOf(name);
    // Any group found under the name is a duplicate, with no exception for this group itself.
    if (m_pServer->FindGroupByName(wide))
        return OPC_E_DUPLICATENAME;
    m_name = wide;
    // The narrow copy has to change together with the wide name, as it does in Initialize.
    m_narrowName = Utf16ToUtf8(wide);
    return S_OK;
}

HRESULT COPCServerGroup::CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group)
{
    if (!m_pServer)
        return E_FAIL;
    // Cloning is left to the server, since it makes the new group; this group only serves as the
    // source.
    return m_pServer->CloneGroup(*this, name, iid, group);
}

// Fills this group with copies of the source's items. Client handles, types, rights and deadband
// carry over, while each copy gets a server handle of its own. If memory runs out midway, the
// copies made so far stay in m_items and are released with the group.
HRESULT COPCServerGroup::CopyItemsFrom(COPCServerGroup& source)
{
    for (auto& [handle, from] : source.m_items)
    {
        CObject* handlerItem = nullptr;
        // A source item without a handler item gives a copy without one. Otherwise the copy takes
        // its own reference by item ID, so releasing one group's item does not take it from the
        // other.
        if (from->GetHandlerItem())
        {
            char* narrow = WideToAnsi(from->m_itemId.c_str());
            handlerItem = narrow ? m_pHandler->AddItemRef(narrow) : nullptr;
            // WideToAnsi returns an array the caller must free; when it returns null the copy is
            // made without a handler item.
            delete[] narrow;
        }
        auto* item = new (std::nothrow) COPCGroupItem(this, m_pHandler);
        if (!item)
        {
            // No group item has taken over the handler reference yet, so it has to be returned
            // here.
            if (handlerItem)
                m_pHandler->ReleaseItem(handlerItem);
            return E_OUTOFMEMORY;
        }
        item->m_serverHandle = CHandlerBase::MakeHandle();
        item->m_clientHandle = from->m_clientHandle;
        item->m_itemId = from->m_itemId;
        item->m_accessPath = from->m_accessPath;
        item->m_requestedType = from->m_requestedType;
        item->m_canonicalType = from->m_canonicalType;
        item->m_active = from->m_active;
        item->m_accessRights = from->m_accessRights;
        item->m_deadband = from->m_deadband;
        item->SetHandlerItem(handlerItem);
        item->InitializeValue();
        // The map takes over the item's first reference, which RemoveItems or the destructor gives
        // back. The handle must be set before this, as it is the key.
        m_items.emplace(item->m_serverHandle, item);
    }
    return S_OK;
}

// ---- IOPCItemMgt ----

HRESULT COPCServerGroup::AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !items || !results || !errors)
        return E_INVALIDARG;
    *results = nullptr;
    *errors = nullptr;
    // All the memory for the call is obtained before the handler is asked for anything, so running
    // out of it leaves nothing to undo.
    OPCITEMRESULT* made = TaskArray<OPCITEMRESULT>(count);
    HRESULT* failures = TaskArray<HRESULT>(count);
    std::vector<CObject*> handlerItems;
    if (made && failures)
    {
        try
        {
            // An exception must not leave a COM method. It is swallowed here, and the size check
            // below then finds the vector too short and returns E_OUTOFMEMORY.
            handlerItems.assign(count, nullptr);
        }
        catch (const std::bad_alloc&)
        {}
    }
    if (!made || !failures || handlerItems.size() != count)
    {
        CoTaskMemFree(made);
        CoTaskMemFree(failures);
        return E_OUTOFMEMORY;
    }
    bool anyFailed = false;
    m_pHandler->BeginChange();
    // One lookup for the whole batch fills the type, the access rights, the error and a handler
    // reference per entry. From here on every non-null entry in handlerItems must end up with a
    // group item or be released.
    m_pHandler->LookupItems(count, items, made, failures, handlerItems.data());
    // Entries stand or fall one by one. If the second of three is unknown, the first and third are
    // added, the errors read S_OK, failure, S_OK, and the call returns S_FALSE, so a client has to
    // look at each error.
    for (DWORD i = 0; i < count; ++i)
    {
        OPCITEMRESULT& result = made[i];
        if (failures[i] == S_OK)
        {
            auto* item = new (std::nothrow) COPCGroupItem(this, m_pHandler);
            if (!item)
            {
                failures[i] = E_OUTOFMEMORY;
            }
            else
            {
                item->m_serverHandle = CHandlerBase::MakeHandle();
                item->m_canonicalType = result.vtCanonicalDataType;
                item->m_accessRights = result.dwAccessRights;
                item->m_clientHandle = items[i].hClient;
                item->m_active = items[i].bActive ? TRUE : FALSE;
                item->SetHandlerItem(handlerItems[i]);
                // Without this the cleanup below would release the same reference a second time
                // whenever the requested type is refused.
                handlerItems[i] = nullptr; // the item holds it now
                item->InitializeValue();
                const HRESULT typed = item->SetRequestedType(items[i].vtRequestedDataType);
                if (FAILED(typed))
                {
                    failures[i] = typed;
                    // The item is not in the map yet, so this gives back its first reference and
                    // it does not become part of the group.
                    item->Release();
                }
                else
                {
                    item->m_itemId = WideOf(items[i].szItemID);
                    item->m_accessPath = WideOf(items[i].szAccessPath);
                    m_items.emplace(item->m_serverHandle, item);
                    // Uses the group's current percentage; later changes reach the item through
                    // SetState.
                    item->ComputeDeadband(m_percentDeadband);
                    result.hServer = item->m_serverHandle;
                    result.dwBlobSize = 0;
                    result.pBlob = nullptr;
                }
            }
        }
        // A second test and not an else branch, because an entry that passed the lookup can still
        // have failed above, from lack of memory or a refused type.
        if (failures[i] != S_OK)
        {
            if (handlerItems[i])
                m_pHandler->ReleaseItem(handlerItems[i]);
            // Wipes what the lookup may have written, such as the type and rights, so that a
            // failed entry carries no half-valid result.
            result = OPCITEMRESULT{};
            anyFailed = true;
        }
    }
    m_pHandler->EndChange();
    *results = made;
    *errors = failures;
    return anyFailed ? S_FALSE : S_OK;
}

// Runs the same lookup as AddItems but creates no group item, so the group is left unchanged. The
// client learns the canonical type and access rights of each item.
HRESULT COPCServerGroup::ValidateItems(DWORD count, OPCITEMDEF* items, BOOL, OPCITEMRESULT** results,
                                       HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !items || !results || !errors)
        return E_INVALIDARG;
    *results = nullptr;
    *errors = nullptr;
    OPCITEMRESULT* made = TaskArray<OPCITEMRESULT>(count);
    HRESULT* failures = TaskArray<HRESULT>(count);
    std::vector<CObject*> handlerItems;
    if (made && failures)
    {
        try
        {
            handlerItems.assign(count, nullptr);
        }
        catch (const std::bad_alloc&)
        {}
    }
    if (!made || !failures || handlerItems.size() != count)
    {
        CoTaskMemFree(made);
        CoTaskMemFree(failures);
        return E_OUTOFMEMORY;
    }
    bool anyFailed = false;
    m_pHandler->LookupItems(count, items, made, failures, handlerItems.data());
    for (DWORD i = 0; i < count; ++i)
    {
        // The lookup takes references here too. They are returned at once, before the error is
        // tested, so that none is kept for a failed entry either.
        if (handlerItems[i])
            m_pHandler->ReleaseItem(handlerItems[i]);
        if (failures[i] != S_OK)
        {
            made[i] = OPCITEMRESULT{};
            anyFailed = true;
            continue;
        }
        // No item was made, so there is no server handle to give out.
        made[i].hServer = 0;
        made[i].dwBlobSize = 0;
        made[i].pBlob = nullptr;
    }
    *results = made;
    *errors = failures;
    return anyFailed ? S_FALSE : S_OK;
}

HRESULT COPCServerGroup::RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    // A count of 0 is accepted here, unlike in AddItems, and the item array may then be null.
    if (!errors || (count > 0 && !serverItems))
        return E_INVALIDARG;
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    // Shares the server's update lock, so work done under that lock cannot meet an item while it
    // is being removed.
    std::lock_guard lock(m_pServer->GetUpdateLock());
    bool anyFailed = false;
    m_pHandler->BeginChange();
    for (DWORD i = 0; i < count; ++i)
    {
        // The map is searched afresh for each entry, so a handle listed twice is removed once: for
        // 7, 7 the errors are S_OK and OPC_E_INVALIDHANDLE, and the call returns S_FALSE.
        auto it = m_items.find(serverItems[i]);
        if (it == m_items.end())
        {
            (*errors)[i] = OPC_E_INVALIDHANDLE;
            anyFailed = true;
            continue;
        }
        COPCGroupItem* item = it->second;
        // The handle is gone at once; a write still under way holds the item until it is done.
        m_items.erase(it);
        // Released explicitly and not left to the item's end, because another holder may keep the
        // item itself alive for some time.
        item->ReleaseHandlerItem();
        item->Release();
        (*errors)[i] = S_OK;
    }
    m_pHandler->EndChange();
    return anyFailed ? S_FALSE : S_OK;
}

HRESULT COPCServerGroup::SetActiveState(DWORD count, OPCHANDLE* serverItems, BOOL active, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !serverItems || !errors)
        return E_INVALIDARG;
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    bool anyFailed = false;
    // Activating items goes into one change bracket, so the handler sees the batch as a single
    // change.
    m_pHandler->BeginChange();
    for (DWORD i = 0; i < count; ++i)
    {
        // An unknown handle spoils only its own entry; the loop goes on with the rest and the call
        // ends with S_FALSE.
        COPCGroupItem* item = FindItem(serverItems[i]);
        if (!item)
        {
            (*errors)[i] = OPC_E_INVALIDHANDLE;
            anyFailed = true;
            continue;
        }
        item->SetActive(active);
        (*errors)[i] = S_OK;
    }
    m_pHandler->EndChange();
    return anyFailed ? S_FALSE : S_OK;
}

HRESULT COPCServerGroup::SetClientHandles(DWORD count, OPCHANDLE* serverItems, OPCHANDLE* clientItems,
                                          HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !serverItems || !clientItems || !errors)
        return E_INVALIDARG;
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    bool anyFailed = false;
    for (DWORD i = 0; i < count; ++i)
    {
        COPCGroupItem* item = FindItem(serverItems[i]);
        if (!item)
        {
            (*errors)[i] = OPC_E_INVALIDHANDLE;
            anyFailed = true;
            continue;
        }
        // The two arrays run in parallel by index. Only the group's own copy of the handle
        // changes, so no change bracket is opened.
        item->m_clientHandle = clientItems[i];
        (*errors)[i] = S_OK;
    }
    return anyFailed ? S_FALSE : S_OK;
}

HRESULT COPCServerGroup::SetDatatypes(DWORD count, OPCHANDLE* serverItems, VARTYPE* requestedTypes,
                                      HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !serverItems || !requestedTypes || !errors)
        return E_INVALIDARG;
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    bool anyFailed = false;
    for (DWORD i = 0; i < count; ++i)
    {
        COPCGroupItem* item = FindItem(serverItems[i]);
        // The item decides whether it can deliver the type, and its code goes to the client as it
        // is. Only failure codes count for S_FALSE; another success code does not.
        const HRESULT hr = item ? item->SetRequestedType(requestedTypes[i]) : OPC_E_INVALIDHANDLE;
        (*errors)[i] = hr;
        if (FAILED(hr))
            anyFailed = true;
    }
    return anyFailed ? S_FALSE : S_OK;
}

HRESULT COPCServerGroup::CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator)
{
    if (!m_pServer)
        return E_FAIL;
    if (!enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    // Only one interface is offered; any other id is answered with E_INVALIDARG, and the output is
    // already null by then.
    if (iid != IID_IEnumOPCItemAttributes)
        return E_INVALIDARG;
    // The enumerator works on copies of the attributes, so items added, removed or changed later
    // do not show up in it.
    std::vector<OPCItemAttributeCopy> attributes;
    attributes.reserve(m_items.size());
    for (const auto& [handle, item] : m_items)
    {
        OPCItemAttributeCopy copy;
        copy.accessPath = item->m_accessPath;
        copy.itemId = item->m_itemId;
        copy.active = item->m_active;
        copy.clientHandle = item->m_clientHandle;
        copy.serverHandle = item->m_serverHandle;
        copy.accessRights = item->m_accessRights;
        copy.requestedType = item->m_requestedType;
        copy.canonicalType = item->m_canonicalType;
        attributes.push_back(std::move(copy));
    }
    // Has to be asked before the vector is moved into the enumerator, after which it can no longer
    // be relied on.
    const bool empty = attributes.empty();
    auto* made = new (std::nothrow) COPCEnumItemAttributes(this, std::move(attributes));
    if (!made)
        return E_OUTOFMEMORY;
    *enumerator = static_cast<IEnumOPCItemAttributes*>(made);
    // An empty group still returns a working enumerator; S_FALSE tells the client that it has
    // nothing to list.
    return empty ? S_FALSE : S_OK;
}

// ---- IDataObject ----

HRESULT COPCServerGroup::DAdvise(FORMATETC* format, DWORD, IAdviseSink* sink, DWORD* connection)
{
    if (!m_pServer)
        return E_FAIL;
    if (!format || !sink || !connection)
        return E_INVALIDARG;
    int slot = -1;
    // The format alone selects the slot, as each kind of stream has its own registered number. A
    // format that matches none ends in DV_E_FORMATETC.
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (format->cfFormat == m_formats[i])
            slot = i;
    }
    if (slot < 0)
        return DV_E_FORMATETC;
    // Each slot holds one sink. A second client sink for the same format is refused until
    // DUnadvise has freed the slot.
    if (m_sinks[slot])
        return CONNECT_E_ADVISELIMIT;
    IAdviseSink* kept = nullptr;
    // The reference from QueryInterface is the one the group keeps; DUnadvise or the destructor
    // releases it. On failure the slot stays free.
    const HRESULT hr = sink->QueryInterface(IID_IAdviseSink, reinterpret_cast<void**>(&kept));
    if (FAILED(hr))
        return hr;
    // The connection number given out is the format number itself. It is unique within the group
    // because there is at most one sink per format, and DUnadvise finds the slot again by the same
    // comparison.
    m_sinks[slot] = kept;
    *connection = m_formats[slot];
    return S_OK;
}

HRESULT COPCServerGroup::DUnadvise(DWORD connection)
{
    if (!m_pServer)
        return E_FAIL;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // The sink is tested as well as the number, since a format number stays the same whether
        // or not its slot is in use. A second DUnadvise with the same connection therefore gets
        // OLE_E_NOCONNECTION.
        if (m_sinks[slot] && connection == m_formats[slot])
        {
            IAdviseSink* sink = m_sinks[slot];
            // The slot is emptied before the Release, so a call that comes back into the group
            // during it finds no sink that is on its way out.
            m_sinks[slot] = nullptr;
            sink->Release();
            return S_OK;
        }
    }
    return OLE_E_NOCONNECTION;
}
