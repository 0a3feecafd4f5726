// The data path of a group: synchronous and asynchronous reads and writes, refresh and cancel,
// the transactions they make, and the streams the worker sends (sampled changes, results of
// reads and refreshes, completed writes).
#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCDataStreams.h"
#include "korvo/comm/opc/OPCGroupItem.h"
#include "korvo/comm/opc/OPCServerGroup.h"
#include "korvo/comm/opc/OPCServerObject.h"

#include "platform/base/GlobalMemory.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/VariantConversion.h"
#include "platform/com/WideText.h"

#include <cstring>
#include <new>

namespace
{
// How long a synchronous write waits for the main thread.
constexpr DWORD kSyncWriteTimeout = 10000;

// Allocates an array with CoTaskMemAlloc, the allocator a COM client expects to free
// out-parameters with. The block is zeroed, so an error slot nobody writes reads as S_OK. A null
// return means the allocation failed, which callers answer with E_OUTOFMEMORY.
template <typename T> T* TaskArray(DWORD count)
{
    auto* block = static_cast<T*>(CoTaskMemAlloc(static_cast<std::size_t>(count) * sizeof(T)));
    if (block && count)
        std::memset(static_cast<void*>(block), 0, static_cast<std::size_t>(count) * sizeof(T));
    return block;
}

bool ValidSource(OPCDATASOURCE source)
{
    return source == OPC_DS_CACHE || source == OPC_DS_DEVICE;
}

// Picks the log marker from the two major quality bits, ignoring substatus and limit bits. A
// quality of 0xD8 masked with 0xC0 gives 0xC0 and so counts as good, while the undefined pattern
// 0x80 falls to the empty marker.
const char* QualityMarker(WORD quality)
{
    switch (quality & OPC_QUALITY_MASK)
    {
    case OPC_QUALITY_BAD:
        return " B ";
    case OPC_QUALITY_UNCERTAIN:
        return " U ";
    case OPC_QUALITY_GOOD:
        return " G ";
    default:
        return "";
    }
}
} // namespace

// ---- IOPCSyncIO ----

HRESULT COPCServerGroup::SyncRead(OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems,
                                  OPCITEMSTATE** itemValues, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (!ValidSource(source) || count == 0 || !serverItems || !itemValues || !errors)
        return E_INVALIDARG;
    *itemValues = nullptr;
    *errors = nullptr;
    // Both arrays are allocated before either out-parameter is set, so a failed call leaves the
    // client with two null pointers and nothing to free.
    OPCITEMSTATE* states = TaskArray<OPCITEMSTATE>(count);
    HRESULT* failures = TaskArray<HRESULT>(count);
    if (!states || !failures)
    {
        // Either pointer may be null here; CoTaskMemFree accepts that.
        CoTaskMemFree(states);
        CoTaskMemFree(failures);
        return E_OUTOFMEMORY;
    }
    bool anyFailed = false;
    for (DWORD i = 0; i < count; ++i)
    {
        OPCITEMSTATE& state = states[i];
        VariantInit(&state.vDataValue);
        COPCGroupItem* item = FindItem(serverItems[i]);
        if (!item)
        {
            // A bad handle fails only its own position: the state keeps its zeros and an empty
            // variant, and the remaining items are still read.
            failures[i] = OPC_E_INVALIDHANDLE;
            anyFailed = true;
            continue;
        }
        state.hClient = item->m_clientHandle;
        failures[i] =
            item->ReadValue(source, m_active, &state.vDataValue, &state.wQuality, &state.ftTimeStamp);
        if (FAILED(failures[i]))
            anyFailed = true;
    }
    *itemValues = states;
    *errors = failures;
    // S_FALSE tells the client to look through the errors. With three handles of which the second
    // is unknown, the errors are S_OK, OPC_E_INVALIDHANDLE, S_OK (if both reads succeed) and the
    // call returns S_FALSE.
    return anyFailed ? S_FALSE : S_OK;
}

// Filters out the items that cannot be written, puts the rest into one synchronous transaction,
// and blocks until that has been performed or the wait ends. The transaction is never entered in
// m_transactions, so Cancel cannot find it.
HRESULT COPCServerGroup::SyncWrite(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !serverItems || !itemValues || !errors)
        return E_INVALIDARG;
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    HRESULT* failures = *errors;
    // Outside run mode nothing is queued, so the call does not wait for a main thread that
    // performs no writes; each item gets an error instead.
    if (!m_pHandler->IsRunning())
    {
        for (DWORD i = 0; i < count; ++i)
            failures[i] = OPC_E_UNKNOWNITEMID;
        return S_FALSE;
    }
    bool anyFailed = false;
    std::vector<COPCGroupItem*> items;
    std::vector<const VARIANT*> values;
    // Maps each transaction entry back to the client's index, since rejected items leave gaps.
    // With three handles and the middle one read-only, positions holds 0 and 2, so the result of
    // entry 1 goes to failures[2].
    std::vector<DWORD> positions;
    for (DWORD i = 0; i < count; ++i)
    {
        COPCGroupItem* item = FindItem(serverItems[i]);
        if (!item)
            failures[i] = OPC_E_INVALIDHANDLE;
        else if (!item->IsWriteable())
            failures[i] = OPC_E_BADRIGHTS;
        else
        {
            items.push_back(item);
            values.push_back(&itemValues[i]);
            positions.push_back(i);
            continue;
        }
        anyFailed = true;
    }
    // Each item was rejected and already has its error, so there is nothing to queue or wait for.
    if (items.empty())
        return S_FALSE;
    COPCTransactionBase* transaction = nullptr;
    const HRESULT made = MakeTransaction(COPCTransactionBase::kWrite, true, items, values, &transaction);
    if (FAILED(made))
    {
        // A failed HRESULT must not leave an allocated out-parameter behind, because the client
        // does not look at it then.
        CoTaskMemFree(*errors);
        *errors = nullptr;
        return made;
    }
    m_pHandler->QueueTransaction(transaction);
    // Until the main thread has performed it (or the server stops); what is not done by then
    // answers RPC_E_TIMEOUT.
    const HANDLE waits[2] = {transaction->GetEvent(), m_pServer->GetRecord()->stopEvent};
    // Only the transaction's own event counts as done. The timeout, the stop event and a failed
    // wait all take the cancelling branch.
    if (WaitForMultipleObjects(2, waits, FALSE, kSyncWriteTimeout) != WAIT_OBJECT_0)
    {
        // The client hears RPC_E_TIMEOUT for what is not done: the main thread must not
        // write it later.
        transaction->SetCancelled();
    }
    // Results are collected after the cancelling, entry by entry, so writes that were performed
    // before the wait ended still report their own result.
    for (std::size_t e = 0; e < positions.size(); ++e)
    {
        failures[positions[e]] = transaction->GetEntryResult(static_cast<DWORD>(e));
        if (FAILED(failures[positions[e]]))
            anyFailed = true;
    }
    transaction->Release();
    return anyFailed ? S_FALSE : S_OK;
}

// ---- IOPCAsyncIO ----

HRESULT COPCServerGroup::MakeTransaction(COPCTransactionBase::Kind kind, bool synchronous,
                                         const std::vector<COPCGroupItem*>& items,
                                         const std::vector<const VARIANT*>& values,
                                         COPCTransactionBase** made)
{
    *made = nullptr;
    // On success the caller receives the transaction with one reference to hand on or release. On
    // failure the out-pointer stays null and nothing is left to clean up.
    if (!m_pServer)
        return E_FAIL;
    auto* transaction = new (std::nothrow) COPCTransactionBase(m_pHandler, kind, synchronous, m_link);
    if (!transaction)
        return E_OUTOFMEMORY;
    if (kind == COPCTransactionBase::kWrite)
        transaction->SetCaller(CoDescribeCaller());
    transaction->Reserve(static_cast<DWORD>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // The values are either empty, as for reads and refreshes, or parallel to the items, as
        // for writes.
        const HRESULT hr = transaction->AddEntry(items[i], values.empty() ? nullptr : values[i]);
        if (FAILED(hr))
        {
            // Undoes the entries made so far.
            transaction->Release();
            return hr;
        }
    }
    *made = transaction;
    return S_OK;
}

// Checks the handles and parks a transaction in m_pendingReads; no value is read here. The worker
// later takes it up in SendReadResult and answers through the data-with-time sink.
HRESULT COPCServerGroup::AsyncRead(DWORD connection, OPCDATASOURCE source, DWORD count,
                                   OPCHANDLE* serverItems, DWORD* transactionId, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (connection == 0 || !ValidSource(source) || count == 0 || !serverItems || !transactionId || !errors)
        return E_INVALIDARG;
    *transactionId = 0;
    // Held from the handle look-up until the transaction is queued, so the item pointers stay
    // valid between the two. The transaction lock is taken inside this one; keep that order.
    std::lock_guard lock(m_pServer->GetUpdateLock());
    *errors = TaskArray<HRESULT>(count);
    if (!*errors)
        return E_OUTOFMEMORY;
    std::vector<COPCGroupItem*> items;
    bool anyUnknown = false;
    for (DWORD i = 0; i < count; ++i)
    {
        COPCGroupItem* item = FindItem(serverItems[i]);
        (*errors)[i] = item ? S_OK : OPC_E_INVALIDHANDLE;
        // Unlike the synchronous calls, one unknown handle refuses the whole request. The null
        // pointers pushed for such handles never reach MakeTransaction because of the return
        // below.
        anyUnknown = anyUnknown || !item;
        items.push_back(item);
    }
    // The transaction identifier is still 0 here, which shows the client that no callback will
    // follow.
    if (anyUnknown)
        return S_FALSE;
    COPCTransactionBase* transaction = nullptr;
    const HRESULT made = MakeTransaction(COPCTransactionBase::kAsyncRead, false, items, {}, &transaction);
    if (FAILED(made))
    {
        CoTaskMemFree(*errors);
        *errors = nullptr;
        return made;
    }
    *transactionId = transaction->GetId();
    std::lock_guard transactions(m_transactionLock);
    // The creation reference passes to the map. The pending list only borrows the pointer, so both
    // must be filled under the same lock.
    m_transactions.emplace(transaction->GetId(), transaction);
    m_pendingReads.push_back(transaction);
    return S_OK;
}

HRESULT COPCServerGroup::AsyncWrite(DWORD, DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues,
                                    DWORD* transactionId, HRESULT** errors)
{
    if (!m_pServer)
        return E_FAIL;
    if (count == 0 || !serverItems || !itemValues || !transactionId || !errors)
        return E_INVALIDARG;
    *transactionId = 0;
    {
        // This scope ends before ProcessWrites is called below, so the writes are not performed
        // with the update lock held by this call.
        std::lock_guard lock(m_pServer->GetUpdateLock());
        *errors = TaskArray<HRESULT>(count);
        if (!*errors)
            return E_OUTOFMEMORY;
        std::vector<COPCGroupItem*> items;
        std::vector<const VARIANT*> values;
        bool anyUnknown = false;
        for (DWORD i = 0; i < count; ++i)
        {
            COPCGroupItem* item = FindItem(serverItems[i]);
            (*errors)[i] = item ? S_OK : OPC_E_INVALIDHANDLE;
            anyUnknown = anyUnknown || !item;
            items.push_back(item);
            values.push_back(&itemValues[i]);
        }
        // As in AsyncRead, a single unknown handle means that none of the values is written.
        if (anyUnknown)
            return S_FALSE;
        COPCTransactionBase* transaction = nullptr;
        const HRESULT made = MakeTransaction(COPCTransactionBase::kWrite, false, items, values, &transaction);
        if (FAILED(made))
        {
            CoTaskMemFree(*errors);
            *errors = nullptr;
            return made;
        }
        *transactionId = transaction->GetId();
        {
            std::lock_guard transactions(m_transactionLock);
            // Must come before the queueing: WriteCompleted ignores a transaction it does not find
            // in the map, so one performed earlier than this would never be reported.
            m_transactions.emplace(transaction->GetId(), transaction);
        }
        m_pHandler->QueueTransaction(transaction);
    }
    // Outside run mode nobody else performs writes: they are performed at once.
    if (!m_pHandler->IsRunning())
        m_pHandler->ProcessWrites();
    return S_OK;
}

HRESULT COPCServerGroup::Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transactionId)
{
    if (!m_pServer)
        return E_FAIL;
    if (connection == 0 || !ValidSource(source) || !transactionId)
        return E_INVALIDARG;
    *transactionId = 0;
    // An inactive group, or one without active items, has nothing to refresh. Both cases fail the
    // call rather than produce an empty stream.
    if (!m_active)
        return E_FAIL;
    std::lock_guard lock(m_pServer->GetUpdateLock());
    std::vector<COPCGroupItem*> items;
    for (const auto& [handle, item] : m_items)
    {
        if (item->m_active)
            items.push_back(item);
    }
    if (items.empty())
        return E_FAIL;
    COPCTransactionBase* transaction = nullptr;
    const HRESULT made = MakeTransaction(COPCTransactionBase::kRefresh, false, items, {}, &transaction);
    if (FAILED(made))
        return made;
    *transactionId = transaction->GetId();
    std::lock_guard transactions(m_transactionLock);
    m_transactions.emplace(transaction->GetId(), transaction);
    m_pendingRefreshes.push_back(transaction);
    return S_OK;
}

// Only marks the transaction; it stays in the map and in its list. A cancelled read or refresh is
// dropped when its turn comes in SendTransactionResult. Once a transaction has left the map, its
// identifier is unknown and the call fails.
HRESULT COPCServerGroup::Cancel(DWORD transactionId)
{
    if (!m_pServer || !m_pHandler->IsRunning())
        return E_FAIL;
    std::lock_guard lock(m_transactionLock);
    auto it = m_transactions.find(transactionId);
    if (it == m_transactions.end())
        return E_FAIL;
    it->second->SetCancelled();
    return S_OK;
}

// Hands a performed write from the main thread to the worker, which reports it in
// SendWriteComplete. The transaction lock is what joins the two threads here.
void COPCServerGroup::WriteCompleted(COPCTransactionBase* transaction)
{
    std::lock_guard lock(m_transactionLock);
    auto it = m_transactions.find(transaction->GetId());
    // A transaction that is not registered, such as a synchronous write, is passed over. The
    // pointer is compared as well as the identifier, so another transaction under the same number
    // is not moved by mistake.
    if (it == m_transactions.end() || it->second != transaction)
        return;
    // The map's reference moves to the list.
    m_transactions.erase(it);
    m_completedWrites.push_back(transaction);
}

// ---- Streams ----

void COPCServerGroup::Send(Slot slot, HGLOBAL block)
{
    // The block belongs to this method on each path: it is freed at once without a sink, and
    // otherwise after the call. The sink must copy what it wants to keep.
    IAdviseSink* sink = m_sinks[slot];
    if (!sink)
    {
        GlobalFree(block);
        return;
    }
    // The client may take the sink back from inside the call.
    sink->AddRef();
    FORMATETC format{static_cast<CLIPFORMAT>(m_formats[slot]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    medium.pUnkForRelease = nullptr;
    sink->OnDataChange(&format, &medium);
    sink->Release();
    GlobalFree(block);
}

// Level 0 logs nothing, level 1 only the group's name, and level 2 or higher each item too. An
// item Tank of good quality with value 5 adds " Tank G 5", and further items follow after a comma.
void COPCServerGroup::LogStream(const std::vector<COPCGroupItem*>& items, const std::vector<VARIANT>& values,
                                const std::vector<WORD>& qualities)
{
    const int level = m_pHandler->GetLogLevel();
    if (level == 0)
        return;
    CString line = CString("SendData - ") + m_narrowName + ": ";
    if (level >= 2)
    {
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (i > 0)
                line += ",";
            line += " ";
            line += Utf16ToUtf8(items[i]->m_itemId);
            line += QualityMarker(qualities[i]);
            VARIANT text;
            VariantInit(&text);
            // Converts into a separate variant, so the values themselves keep their types. One
            // without a text form is logged as dashes.
            if (SUCCEEDED(VariantChangeType(&text, &values[i], 0, VT_BSTR)))
                line += Utf16ToUtf8(
                    std::u16string_view(text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal)));
            else
                line += "- - -";
            VariantClear(&text);
        }
    }
    m_pHandler->LogText(line);
}

// Collects the active, readable items that carry this slot's mark, builds one stream of them and
// sends it. Each slot has its own mark, so sending one stream does not use up the changes of the
// other.
void COPCServerGroup::SendChanges(Slot slot)
{
    const bool withTime = slot == kDataTimeSlot;
    std::vector<COPCGroupItem*> taken;
    for (const auto& [handle, item] : m_items)
    {
        if (item->m_active && item->IsReadable() && (withTime ? item->m_markDataTime : item->m_markData))
            taken.push_back(item);
    }
    if (taken.empty())
        return;
    // The sizes and the contents come from one reading of the values.
    std::vector<VARIANT> values(taken.size());
    std::vector<WORD> qualities(taken.size());
    std::vector<OpcStreamItem> stream(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
    {
        VariantInit(&values[i]);
        taken[i]->ReadValue(OPC_DS_CACHE, m_active, &values[i], &qualities[i], &stream[i].time);
        stream[i].clientHandle = taken[i]->m_clientHandle;
        stream[i].quality = qualities[i];
        // The stream entries point into the values vector, which therefore must not be resized or
        // cleared before the block has been built.
        stream[i].value = &values[i];
    }
    HGLOBAL block = BuildOpcDataStream(m_clientHandle, 0, stream, withTime);
    if (block)
    {
        // Marks are cleared only once the block exists. If building it failed, the items stay
        // marked and are taken again the next time.
        for (COPCGroupItem* item : taken)
            (withTime ? item->m_markDataTime : item->m_markData) = false;
        if (withTime)
            LogStream(taken, values, qualities);
    }
    for (VARIANT& value : values)
        VariantClear(&value);
    // Nothing of the items is touched from here on: the client may change them in the call.
    if (block)
        Send(slot, block);
}

void COPCServerGroup::SampleAndSend()
{
    // Sampling comes first for the whole group, so both streams below start from the same round of
    // samples.
    for (const auto& [handle, item] : m_items)
        item->Sample(m_percentDeadband);
    m_countdown = static_cast<LONG>(m_updateRate);
    if (m_sinks[kDataTimeSlot])
        SendChanges(kDataTimeSlot);
    // The client may have removed the group from inside the first stream.
    if (m_pServer && m_valid && m_active && m_sinks[kDataSlot])
        SendChanges(kDataSlot);
}

bool COPCServerGroup::SendWriteComplete()
{
    // Without a sink the completed writes stay in their list, and false tells the worker that
    // nothing was taken.
    if (!m_sinks[kWriteCompleteSlot])
        return false;
    COPCTransactionBase* transaction = nullptr;
    {
        std::lock_guard lock(m_transactionLock);
        if (m_completedWrites.empty())
            return false;
        transaction = m_completedWrites.front();
        m_completedWrites.pop_front();
    }
    std::vector<std::pair<OPCHANDLE, HRESULT>> results;
    for (DWORD i = 0; i < transaction->GetEntryCount(); ++i)
        results.emplace_back(transaction->GetClientHandle(i), transaction->GetEntryResult(i));
    HGLOBAL block = BuildOpcWriteCompleteStream(m_clientHandle, transaction->GetId(), results);
    transaction->Release();
    if (block)
        Send(kWriteCompleteSlot, block);
    // True means that a transaction was taken from the list, even if no block could be built for
    // it. Each call handles one.
    return true;
}

// Takes the oldest waiting transaction, reads its items from the cache at this moment and sends
// them as a data-with-time stream. Without a sink in that slot the request stays queued.
bool COPCServerGroup::SendTransactionResult(std::deque<COPCTransactionBase*>& list)
{
    if (!m_sinks[kDataTimeSlot])
        return false;
    COPCTransactionBase* transaction = nullptr;
    {
        std::lock_guard lock(m_transactionLock);
        if (list.empty())
            return false;
        transaction = list.front();
        list.pop_front();
        // The map's reference is now the worker's.
        auto it = m_transactions.find(transaction->GetId());
        if (it != m_transactions.end() && it->second == transaction)
            m_transactions.erase(it);
        else
            transaction->AddRef();
    }
    HGLOBAL block = nullptr;
    // A cancelled transaction has already left the list and the map; it skips the stream but still
    // goes through the release below.
    if (!transaction->IsCancelled())
    {
        const DWORD count = transaction->GetEntryCount();
        std::vector<COPCGroupItem*> items(count);
        std::vector<VARIANT> values(count);
        std::vector<WORD> qualities(count);
        std::vector<OpcStreamItem> stream(count);
        for (DWORD i = 0; i < count; ++i)
        {
            VariantInit(&values[i]);
            items[i] = transaction->GetGroupItem(i);
            items[i]->ReadValue(OPC_DS_CACHE, m_active, &values[i], &qualities[i], &stream[i].time);
            stream[i].clientHandle = items[i]->m_clientHandle;
            stream[i].quality = qualities[i];
            stream[i].value = &values[i];
        }
        block = BuildOpcDataStream(m_clientHandle, transaction->GetId(), stream, true);
        if (block)
            LogStream(items, values, qualities);
        for (VARIANT& value : values)
            VariantClear(&value);
    }
    // The entries are given up before the stream goes out, because the client may remove items or
    // the whole group from inside the call. Only the finished block is needed by then.
    transaction->ReleaseEntries();
    transaction->Release();
    if (block)
        Send(kDataTimeSlot, block);
    return true;
}

bool COPCServerGroup::SendRefreshResult()
{
    return SendTransactionResult(m_pendingRefreshes);
}

// Reads and refreshes share the stream format and the sink; the client tells the answers apart by
// the transaction identifier in the stream.
bool COPCServerGroup::SendReadResult()
{
    return SendTransactionResult(m_pendingReads);
}
