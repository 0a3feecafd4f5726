// The handler of process variables: items by variable name, their binding, sampling and writes.
#include "korvo/comm/opc/OpcSHandler.h"

#include "korvo/comm/ExternalWrites.h"
#include "korvo/comm/opc/OPCTransactionBase.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/comm/opc/OpcServerItems.h"
#include "korvo/comm/opc/OpcText.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/Utilities.h"

#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

#include <cstring>

IMPLEMENT_DYNAMIC(COpcSHandler, CHandlerBase)

namespace
{
// The cast is unchecked: the pointer must be one that AddItemRef handed out and must not be null.
COpcServerItems& ItemOf(CObject* item)
{
    return *static_cast<COpcServerItems*>(item);
}
} // namespace

// The extended trace setting counts only together with the basic one; alone it leaves the log
// level as it was.
COpcSHandler::COpcSHandler(const CRegistrySettings* traceSettings)
    : m_externalWrites(ReadExternalWritesSetting()), m_mainThread(GetCurrentThreadId())
{
    m_clsid = kClassId;
    m_vendorId = kVendorTextId;
    m_progIdId = kProgIdId;
    m_descriptionId = kDescriptionId;
    if (traceSettings && traceSettings->m_opcTraceServer)
        m_logLevel = traceSettings->m_opcExtendTraceServer ? 2 : 1;
}

// Items are deleted whatever their reference count, so no client or transaction may still use one.
COpcSHandler::~COpcSHandler()
{
    std::lock_guard lock(m_itemMapLock);
    for (auto& [name, item] : m_items)
        delete item;
    m_items.clear();
}

int COpcSHandler::GetExposedItemCount() const
{
    std::lock_guard lock(m_itemMapLock);
    return static_cast<int>(m_items.size());
}

// ---- Items ----

HRESULT COpcSHandler::LookupItems(DWORD count, const OPCITEMDEF* definitions, OPCITEMRESULT* results,
                                  HRESULT* errors, CObject** items)
{
    // Each entry succeeds or fails by itself and the call still answers S_OK, so the caller has to
    // look at the errors array.
    for (DWORD i = 0; i < count; ++i)
    {
        errors[i] = OPC_E_UNKNOWNITEMID;
        results[i].hServer = 0;
        items[i] = nullptr;
        if (!definitions[i].szItemID)
        {
            errors[i] = OPC_E_INVALIDITEMID;
            continue;
        }
        char* name = WideToAnsi(definitions[i].szItemID);
        // Every successful entry holds one reference, to be given back through ReleaseItem. The
        // same name twice in one call yields the same item with two references.
        CObject* found = name ? AddItemRef(name) : nullptr;
        delete[] name;
        if (!found)
            continue;
        COpcServerItems& item = ItemOf(found);
        // BindItems may be renewing the item's configuration on another thread; it does so under
        // this lock.
        std::lock_guard lock(item.m_lock);
        items[i] = found;
        results[i].dwAccessRights = item.m_accessRights;
        results[i].vtCanonicalDataType = item.m_type;
        errors[i] = S_OK;
    }
    return S_OK;
}

// Finds the item or makes it, with one reference for the caller; null when no variable has that
// name. The map lock is not held during the variable lookup, so the map is searched a second time
// before inserting.
CObject* COpcSHandler::AddItemRef(const char* name)
{
    {
        std::lock_guard lock(m_itemMapLock);
        auto it = m_items.find(name);
        if (it != m_items.end())
        {
            ++it->second->m_refs;
            return it->second;
        }
    }
    // The document may change its variables meanwhile: look them up under its mutex.
    auto item = std::make_unique<COpcServerItems>(name);
    CPMaker* variable = nullptr;
    {
        OpcServerEnvironment& environment = *CSeam<OpcServerEnvironment>::Get();
        CSingleLock lock(&environment.GetVariableListMutex(), TRUE);
        variable = environment.FindVariable(name);
        if (!variable)
            return nullptr;
        // The configuration is taken even outside run mode, so clients can learn the type and
        // access rights before the item is bound.
        item->TakeConfiguration(*variable);
    }
    std::lock_guard lock(m_itemMapLock);
    auto it = m_items.find(name);
    // Another thread may have added the same name during the lookup. Its item wins, and the one
    // made here is discarded with its unique_ptr.
    if (it != m_items.end())
    {
        ++it->second->m_refs;
        return it->second;
    }
    // Outside run mode the item stays detached, and BindItems looks the variable up later.
    if (m_bound)
        item->m_pVariable = variable;
    COpcServerItems* made = item.release();
    m_items.emplace(name, made);
    return made;
}

// The count drops and the item leaves the map under one lock, so AddItemRef cannot pick up an item
// that is about to be deleted.
void COpcSHandler::ReleaseItem(CObject* object)
{
    if (!object)
        return;
    COpcServerItems* item = &ItemOf(object);
    std::lock_guard lock(m_itemMapLock);
    if (--item->m_refs > 0)
        return;
    // Erased before the delete, because the key is read from the item itself.
    m_items.erase(item->m_name.GetString());
    delete item;
}

// Type, value, quality, time and counter are copied under one lock, so they belong to the same
// sample. A negative counter is reported as out of service whatever quality is stored, and an
// invalid time as zero.
BOOL COpcSHandler::ReadItem(CObject* object, VARTYPE* type, VARIANT* value, FILETIME* time, WORD* quality,
                            LONG* counter)
{
    COpcServerItems& item = ItemOf(object);
    std::lock_guard lock(item.m_lock);
    *type = item.m_type;
    item.ValueAsVariant(value);
    *quality = item.m_counter < 0 ? OPC_QUALITY_OUT_OF_SERVICE : item.m_quality;
    *time = item.m_timeValid ? item.m_time : FILETIME{};
    *counter = item.m_counter;
    return TRUE;
}

// Tests for inequality rather than greater, so the counter's return from 0x7FFFFFFF to 0 still
// shows as a change.
BOOL COpcSHandler::HasItemChanged(CObject* object, LONG counterSeen)
{
    COpcServerItems& item = ItemOf(object);
    std::lock_guard lock(item.m_lock);
    return item.m_counter != counterSeen;
}

void COpcSHandler::GetItemRange(CObject* object, double* low, double* high)
{
    COpcServerItems& item = ItemOf(object);
    std::lock_guard lock(item.m_lock);
    *low = item.m_low;
    *high = item.m_high;
}

void COpcSHandler::AttachTransaction(CObject* object, COPCTransactionBase* transaction)
{
    COpcServerItems& item = ItemOf(object);
    // The transaction keeps the item until it is detached, even when clients let it go.
    {
        // The reference count belongs to the map lock and the transaction list to the item lock.
        // They are taken one after the other, not nested.
        std::lock_guard lock(m_itemMapLock);
        ++item.m_refs;
    }
    std::lock_guard lock(item.m_lock);
    // The same transaction can attach repeatedly; two attaches need two detaches, each giving back
    // one reference.
    ++item.m_transactions[transaction];
}

void COpcSHandler::DetachTransaction(CObject* object, COPCTransactionBase* transaction)
{
    COpcServerItems& item = ItemOf(object);
    {
        std::lock_guard lock(item.m_lock);
        auto it = item.m_transactions.find(transaction);
        // A transaction that is not attached returns here, so it cannot release a reference it
        // does not hold.
        if (it == item.m_transactions.end())
            return;
        if (--it->second == 0)
            item.m_transactions.erase(it);
    }
    // Called after the item lock is released: this may delete the item along with its lock, and it
    // takes the map lock, which elsewhere is taken before an item lock.
    ReleaseItem(object);
}

HRESULT COpcSHandler::ListVariables(std::vector<std::u16string>& itemIds)
{
    itemIds.clear();
    // Names are copied under the document's mutex and converted after it is released, which keeps
    // the document blocked for less time.
    std::vector<CString> names;
    {
        OpcServerEnvironment& environment = *CSeam<OpcServerEnvironment>::Get();
        CSingleLock lock(&environment.GetVariableListMutex(), TRUE);
        if (!environment.ListVariableNames(names))
            return S_FALSE;
    }
    try
    {
        itemIds.reserve(names.size());
        for (const CString& name : names)
            itemIds.push_back(Utf8ToUtf16(name.GetString()));
    }
    catch (const std::bad_alloc&)
    {
        // A partly filled list is dropped, so the caller gets either all names or none.
        itemIds.clear();
        return E_OUTOFMEMORY;
    }
    return itemIds.empty() ? S_FALSE : S_OK;
}

// The name space has no levels: the flat list and the leaves are the same names, and there are no
// branches.
HRESULT COpcSHandler::ListFlatItemIDs(std::vector<std::u16string>& itemIds)
{
    return ListVariables(itemIds);
}

HRESULT COpcSHandler::ListLeafItemIDs(std::vector<std::u16string>& itemIds)
{
    return ListVariables(itemIds);
}

HRESULT COpcSHandler::ListBranchItemIDs(std::vector<std::u16string>& itemIds)
{
    itemIds.clear();
    return S_OK;
}

// The copy comes from the COM task allocator, so the receiver frees it with CoTaskMemFree. A null
// text yields an empty string, not a null pointer.
HRESULT COpcSHandler::CloneStringW(LPCWSTR text, LPWSTR* copy)
{
    if (!copy)
        return E_INVALIDARG;
    // Includes the terminating zero: "abc" takes (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (WideLength(text) + 1) * sizeof(WCHAR);
    *copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*copy)
        return E_FAIL;
    if (text)
        std::memcpy(*copy, text, bytes);
    else
        **copy = 0;
    return S_OK;
}

// ---- Server-wide ----

OPCSERVERSTATE COpcSHandler::GetServerState()
{
    OpcServerEnvironment& environment = *CSeam<OpcServerEnvironment>::Get();
    // Tested first, so a missing project is reported as no configuration and not as suspended.
    if (!environment.IsProjectLoaded())
        return OPC_STATUS_NOCONFIG;
    return environment.IsRunning() ? OPC_STATUS_RUNNING : OPC_STATUS_SUSPENDED;
}

LONG COpcSHandler::Reserved32(void*, void*, void*)
{
    return 0;
}

int COpcSHandler::GetLogLevel()
{
    return m_logLevel;
}

void COpcSHandler::LogText(const char* text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

void COpcSHandler::OnThreadExit()
{
    FreeThreadTimeCache();
}

// ---- Run mode ----

void COpcSHandler::BindItems()
{
    // Locks are taken in the order write, map, item, here and in UnbindItems; another order on
    // some path could deadlock.
    std::lock_guard writes(m_writeLock);
    m_bound = true;
    OpcServerEnvironment& environment = *CSeam<OpcServerEnvironment>::Get();
    std::lock_guard lock(m_itemMapLock);
    for (auto& [name, item] : m_items)
    {
        // Items made while bound already have their variable and configuration.
        if (item->m_pVariable)
            continue;
        CPMaker* variable = environment.FindVariable(name.c_str());
        if (!variable)
            continue; // detached until its variable exists at a later start
        std::lock_guard itemLock(item->m_lock);
        item->m_pVariable = variable;
        item->TakeConfiguration(*variable);
    }
}

// Detaches every item from its variable but keeps the items and their references, so clients can
// stay connected until BindItems attaches them again.
void COpcSHandler::UnbindItems()
{
    std::lock_guard writes(m_writeLock);
    m_bound = false;
    std::lock_guard lock(m_itemMapLock);
    for (auto& [name, item] : m_items)
    {
        std::lock_guard itemLock(item->m_lock);
        CPMaker* variable = item->m_pVariable;
        if (item->m_timeValid && variable)
        {
            // The time stamp says until when the last value counts.
            const CDbs* block = variable->GetOwner();
            const LONG expiry = block ? block->ExpireTime : 0;
            // The sum is 64 bits wide, as two LONG values could overflow. A newest change at 5000
            // with an expiry of 300 gives 5300; expiry 0, or no block, gives the current cycle
            // time. With kExpireNever, or with change times not known, -1 remains and the stamp is
            // cleared.
            LONGLONG expires = -1;
            if (block && expiry != 0 && expiry != CDbs::kExpireNever && variable->GetLastChange() >= 0 &&
                block->GetNewestChangeTime() >= 0)
                expires = static_cast<LONGLONG>(block->GetNewestChangeTime()) + expiry;
            else if (expiry == 0)
                expires = GetCurrentCycleTime();
            if (expires >= 0)
                item->m_time = m_timeConverter.TimeToFileTime(expires);
            else
            {
                item->m_time = FILETIME{};
                item->m_timeValid = false;
            }
        }
        item->m_pVariable = nullptr;
        item->m_counter = COpcServerItems::kCounterDetached;
        // The next valid sample then counts as changed even if it equals the old value.
        item->m_valueValid = false;
    }
}

void COpcSHandler::UpdateItems()
{
    {
        // Writes go before sampling, so the samples of this pass are taken after them. The write
        // lock is released before the items are walked.
        std::lock_guard writes(m_writeLock);
        PerformWrites();
    }
    std::lock_guard lock(m_itemMapLock);
    for (auto& [name, item] : m_items)
        SampleItem(*item);
}

// Copies the variable into its item and advances the counter only when value or quality changed;
// clients detect news by that counter. A detached item is left as it is.
void COpcSHandler::SampleItem(COpcServerItems& item)
{
    std::lock_guard lock(item.m_lock);
    CPMaker* variable = item.m_pVariable;
    if (!variable)
        return;
    const WORD quality =
        variable->Flags.UseDerDdeExtValid ? variable->GetQuality() : variable->GetBaseQuality();
    bool changed = false;
    // A variable without a valid value keeps the item's last value.
    if (!(quality & CPMaker::kQualityByProgram))
    {
        // The item's type selects both the getter and the field that is compared; types other than
        // VT_R4 and VT_BSTR go through the LONG value.
        switch (item.m_type)
        {
        case VT_R4: {
            const float value = variable->GetFloat();
            changed = !item.m_valueValid || value != item.m_floatValue;
            item.m_floatValue = value;
            break;
        }
        case VT_BSTR: {
            const CString& value = variable->GetValueText();
            changed = !item.m_valueValid || !(value == item.m_textValue);
            item.m_textValue = value;
            break;
        }
        default: {
            const LONG value = variable->GetLong();
            changed = !item.m_valueValid || value != item.m_longValue;
            item.m_longValue = value;
            break;
        }
        }
        // A negative counter means nothing was sampled since the item was detached, so even an
        // equal value is news.
        changed = changed || item.m_counter < 0;
        item.m_valueValid = true;
    }
    // Quality is compared even when the value was not taken, so clients learn that a variable
    // became invalid while its last value stays.
    if (item.m_counter < 0 || quality != item.m_quality)
    {
        item.m_quality = quality;
        changed = true;
    }
    if (!changed)
        return;
    // Goes from 5 to 6, but from 0x7FFFFFFF or any negative value to 0, because negative counters
    // are reserved for items without a sample.
    item.m_counter = item.m_counter < 0 || item.m_counter == 0x7FFFFFFF ? 0 : item.m_counter + 1;
    const LONG lastChange = variable->GetLastChange();
    // A negative change time means none is known; the earlier time stamp then stays.
    if (lastChange >= 0)
    {
        item.m_time = m_timeConverter.TimeToFileTime(lastChange);
        item.m_timeValid = true;
    }
}
