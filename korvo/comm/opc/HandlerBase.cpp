// The handler's server-wide state: the class object and its start and stop, the table of live
// server objects, the queue of writes, versions, update rates, and the base behaviour of the
// operations that a derived handler supplies.
#include "korvo/comm/opc/HandlerBase.h"

#include "korvo/comm/opc/NetworkComLog.h"
#include "korvo/comm/opc/OPCClassFactory.h"
#include "korvo/comm/opc/OPCServerObject.h"
#include "korvo/comm/opc/OPCTransactionBase.h"
#include "korvo/comm/opc/OpcText.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/MessageQueue.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/ui/res/VersionInfo.h"

#include <algorithm>
#include <array>

// Keeps what all server objects of the OPC server share and gives neutral answers for the
// operations a derived handler replaces. StartServer registers the class object with COM,
// AddServerObject enters each object in a table of shared records, and StopServer withdraws the
// class object before it ends the workers and leaves COM. Writes wait in a separate queue that
// owns one reference per transaction. The table is guarded by m_tableLock and the queue by m_lock;
// the code here never holds both.
IMPLEMENT_DYNAMIC(CHandlerBase, CObjectItemBase)

namespace
{
constexpr DWORD kDay = 86400000;

// Builds the rates in ascending order, which the binary search in ReviseUpdateRate relies on. The
// four groups hold 16, 11, 59 and 23 entries, 109 together, ending with a full day.
// kUpdateRateCount must match: a smaller table would be overrun, and a larger one would end in
// zeros and break the order.
std::array<DWORD, CHandlerBase::kUpdateRateCount> MakeRateTable()
{
    std::array<DWORD, CHandlerBase::kUpdateRateCount> table{};
    std::size_t n = 0;
    for (DWORD rate : {0u, 1u, 2u, 3u, 5u, 10u, 25u, 50u, 100u, 125u, 250u, 500u, 1000u, 2000u, 3000u, 5000u})
        table[n++] = rate;
    for (DWORD rate = 10000; rate <= 60000; rate += 5000)
        table[n++] = rate;
    for (DWORD rate = 120000; rate <= 3600000; rate += 60000)
        table[n++] = rate;
    for (DWORD rate = 7200000; rate <= kDay; rate += 3600000)
        table[n++] = rate;
    return table;
}

const std::array<DWORD, CHandlerBase::kUpdateRateCount> g_rates = MakeRateTable();

// Atomic, so handles can be drawn from several threads without a lock.
std::atomic<DWORD> g_nextHandle{1};
} // namespace

// ---- Records of live server objects ----

ServerObjectRecord::ServerObjectRecord()
    : event(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      stopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{}

// The record owns the thread handle as well as its two events, so all three are closed with the
// last shared pointer to it.
ServerObjectRecord::~ServerObjectRecord()
{
    for (HANDLE handle : {event, stopEvent, thread})
    {
        if (handle)
            CloseHandle(handle);
    }
}

// Reaches the worker in either kind of wait: the event ends a wait on handles, and the empty
// WM_NULL message ends a wait for messages.
void ServerObjectRecord::Wake() const
{
    if (event)
        SetEvent(event);
    if (threadId)
        PostThreadMessage(threadId, WM_NULL, 0, 0);
}

// ---- The handler ----

CHandlerBase::CHandlerBase() = default;

// Gives back the reference that each transaction still in the queue holds.
CHandlerBase::~CHandlerBase()
{
    while (COPCTransactionBase* transaction = DequeueTransaction())
        transaction->Release();
}

const DWORD* CHandlerBase::GetUpdateRateTable()
{
    return g_rates.data();
}

DWORD CHandlerBase::MakeHandle()
{
    // The counter wraps after 32 bits; 0 is skipped, so it is never handed out as a handle.
    DWORD handle = g_nextHandle++;
    if (handle == 0)
        handle = g_nextHandle++;
    return handle;
}

// Each failure undoes the steps before it, so the members are set only once the registration
// stands. COM is counted per thread, so StopServer belongs on the thread that called this.
HRESULT CHandlerBase::StartServer()
{
    RouteNetworkComLog();
    const HRESULT initialized = CoInitialize(nullptr);
    if (FAILED(initialized))
        return initialized;
    auto* factory = new (std::nothrow) COPCClassFactory(this, m_clsid);
    if (!factory)
    {
        CoUninitialize();
        return E_OUTOFMEMORY;
    }
    DWORD cookie = 0;
    const HRESULT registered =
        CoRegisterClassObject(m_clsid, factory, kClassContexts, REGCLS_MULTIPLEUSE, &cookie);
    // The registration holds its own reference when it succeeded.
    if (FAILED(registered))
    {
        factory->Release();
        CoUninitialize();
        return registered;
    }
    m_pFactory = factory; // the reference of its making
    m_cookie = cookie;
    m_comInitialized = true;
    CoGetMalloc(MEMCTX_TASK, &m_pMalloc);
    CoFileTimeNow(&m_startTime);
    if (!m_vendor.LoadString(m_vendorId))
        m_vendor.Empty();
    LoadVersionInfo();
    return S_OK;
}

HRESULT CHandlerBase::StopServer()
{
    // Each step tests and resets its own member, so a second call, or one after a failed start,
    // does nothing harmful. Revoking comes first so that COM hands out no more references to the
    // factory while the objects are being ended.
    if (m_cookie)
    {
        CoRevokeClassObject(m_cookie);
        m_cookie = 0;
    }
    if (m_pFactory)
    {
        m_pFactory->Release();
        m_pFactory = nullptr;
    }
    ShutDownServerObjects();
    // The allocator is a COM object and must be released before CoUninitialize.
    if (m_pMalloc)
    {
        m_pMalloc->Release();
        m_pMalloc = nullptr;
    }
    if (m_comInitialized)
    {
        m_comInitialized = false;
        CoUninitialize();
    }
    return S_OK;
}

void CHandlerBase::ShutDownServerObjects()
{
    std::vector<std::shared_ptr<ServerObjectRecord>> records;
    {
        // The records are moved out so that the lock is free during the waits below;
        // TakeServerObject needs the same lock, and holding it while waiting for a worker could
        // block both.
        std::lock_guard lock(m_tableLock);
        records.swap(m_records);
    }
    // Every worker leaves at once; what it leaves behind is ended here.
    for (const auto& record : records)
    {
        record->forceStop = true;
        SetEvent(record->stopEvent);
        record->Wake();
    }
    // A second loop, because every worker has been told to stop by now and they can end side by
    // side. The wait has no time limit, so this returns only when each recorded thread has ended.
    for (const auto& record : records)
    {
        if (record->thread)
            WaitForSingleObject(record->thread, INFINITE);
        if (COPCServerObject* object = TakeServerObject(*record))
            object->ShutDownByForce();
    }
}

std::shared_ptr<ServerObjectRecord> CHandlerBase::AddServerObject(COPCServerObject* object)
{
    auto record = std::make_shared<ServerObjectRecord>();
    record->object = object;
    std::lock_guard lock(m_tableLock);
    // Finished records are removed only when a new object arrives, which is enough to keep the
    // table from growing without end.
    PruneFinishedRecords();
    m_records.push_back(record);
    return record;
}

// The caller must hold m_tableLock. A finished record that still has its object stays, so that
// ShutDownServerObjects can end that object.
void CHandlerBase::PruneFinishedRecords()
{
    std::erase_if(m_records, [](const std::shared_ptr<ServerObjectRecord>& record) {
        return record->finished && !record->object;
    });
}

int CHandlerBase::GetLiveServerObjectCount() const
{
    std::lock_guard lock(m_tableLock);
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(),
                                          [](const auto& record) { return !record->finished; }));
}

std::vector<std::shared_ptr<ServerObjectRecord>> CHandlerBase::GetServerObjectRecords() const
{
    // Returns a copy of the shared pointers, so the caller can walk the records without the lock
    // while the table changes.
    std::lock_guard lock(m_tableLock);
    return m_records;
}

// Reads and clears the pointer in one locked step: of several callers only one gets the object,
// and the others get null. This keeps an object from being ended twice.
COPCServerObject* CHandlerBase::TakeServerObject(ServerObjectRecord& record)
{
    std::lock_guard lock(m_tableLock);
    COPCServerObject* object = record.object;
    record.object = nullptr;
    return object;
}

// ---- Items: the base serves none ----

HRESULT CHandlerBase::LookupItems(DWORD count, const OPCITEMDEF* definitions, OPCITEMRESULT* results,
                                  HRESULT* errors, CObject** items)
{
    // The outcome is reported per item, so the call succeeds even though every item is refused.
    // The caller's arrays must have room for count entries.
    for (DWORD i = 0; i < count; ++i)
    {
        results[i].hServer = 0;
        items[i] = nullptr;
        errors[i] = definitions[i].szItemID ? OPC_E_UNKNOWNITEMID : OPC_E_INVALIDITEMID;
    }
    return S_OK;
}

OPCSERVERSTATE CHandlerBase::GetServerState()
{
    return OPC_STATUS_RUNNING;
}

const CString& CHandlerBase::GetVendorInfo() const
{
    return m_vendor;
}

BOOL CHandlerBase::LoadVersionInfo()
{
    char file[MAX_PATH] = {};
    // A null module means the program's own executable, not a library that may contain this code.
    if (!GetModuleFileNameA(nullptr, file, sizeof file))
        return FALSE;
    return LoadVersionInfoFrom(file);
}

BOOL CHandlerBase::LoadVersionInfoFrom(const char* file)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (!size)
        return FALSE;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(file, handle, size, block.data()))
        return FALSE;
    void* value = nullptr;
    UINT length = 0;
    // The path "\\" asks for the fixed block, which is copied out because the result points into
    // the local buffer. The members are set only after the size and signature checks, so a failure
    // leaves the old numbers.
    if (!VerQueryValueA(block.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return FALSE;
    VS_FIXEDFILEINFO info{};
    std::memcpy(&info, value, sizeof info);
    if (info.dwSignature != VS_FFI_SIGNATURE)
        return FALSE;
    // Each DWORD packs two numbers: 0x00030002 gives major 3 and minor 2. The low half of the
    // second one is not kept.
    m_majorVersion = static_cast<WORD>(info.dwFileVersionMS >> 16);
    m_minorVersion = static_cast<WORD>(info.dwFileVersionMS & 0xFFFF);
    m_buildNumber = static_cast<WORD>(info.dwFileVersionLS >> 16);
    return TRUE;
}

WORD CHandlerBase::GetMajorVersion() const
{
    return m_majorVersion;
}

WORD CHandlerBase::GetMinorVersion() const
{
    return m_minorVersion;
}

WORD CHandlerBase::GetBuildNumber() const
{
    return m_buildNumber;
}

// Rounds a request up to a supported rate and optionally reports its table index. A request of
// 61000 becomes 120000, the next entry; one beyond a day keeps the index of the last entry,
// although its rate is not in the table.
DWORD CHandlerBase::ReviseUpdateRate(DWORD requested, DWORD* index)
{
    DWORD revised = requested;
    DWORD at = kUpdateRateCount - 1;
    if (requested == 0 || requested <= GetMinUpdateRate())
    {
        revised = kMinUpdateRate;
        at = static_cast<DWORD>(std::find(g_rates.begin(), g_rates.end(), kMinUpdateRate) - g_rates.begin());
    }
    else if (requested > kDay)
    {
        // Whole days; the last that a 32-bit rate can hold when the next would not fit.
        const unsigned long long days = (static_cast<unsigned long long>(requested) + kDay - 1) / kDay;
        const unsigned long long rate = days * kDay;
        revised = rate > 0xFFFFFFFFull ? (0xFFFFFFFFu / kDay) * kDay : static_cast<DWORD>(rate);
    }
    else
    {
        // Always finds an entry, because the request is at most a day here and the table ends with
        // a day.
        const auto found = std::lower_bound(g_rates.begin(), g_rates.end(), requested);
        revised = *found;
        at = static_cast<DWORD>(found - g_rates.begin());
    }
    if (index)
        *index = at;
    return revised;
}

DWORD CHandlerBase::GetMinUpdateRate() const
{
    return kMinUpdateRate;
}

void CHandlerBase::BeginChange() {}

void CHandlerBase::EndChange() {}

void CHandlerBase::Reserved31() {}

LONG CHandlerBase::Reserved32(void*, void*, void*)
{
    return 0;
}

// ---- The queue of writes ----

void CHandlerBase::QueueTransaction(COPCTransactionBase* transaction)
{
    // The queue's own reference, taken before the transaction becomes visible to other threads,
    // which could otherwise dequeue and release it first.
    transaction->AddRef();
    std::lock_guard lock(m_lock);
    m_queue.push_back(transaction);
}

// Hands the queue's reference to the caller, who must release it; null means the queue is empty.
// Transactions leave in the order they came.
COPCTransactionBase* CHandlerBase::DequeueTransaction()
{
    std::lock_guard lock(m_lock);
    if (m_queue.empty())
        return nullptr;
    COPCTransactionBase* transaction = m_queue.front();
    m_queue.pop_front();
    return transaction;
}

void CHandlerBase::DiscardTransaction()
{
    // The lock is already free when Release runs, so a transaction destroyed here may use the
    // queue.
    if (COPCTransactionBase* transaction = DequeueTransaction())
        transaction->Release();
}

int CHandlerBase::GetQueuedTransactionCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_queue.size());
}

// FALSE leaves all outputs untouched, so a caller must not read them.
BOOL CHandlerBase::ReadItem(CObject*, VARTYPE*, VARIANT*, FILETIME*, WORD*, LONG*)
{
    return FALSE;
}

void CHandlerBase::ReleaseItem(CObject*) {}

CObject* CHandlerBase::AddItemRef(const char*)
{
    return nullptr;
}

void CHandlerBase::AttachTransaction(CObject*, COPCTransactionBase*) {}

void CHandlerBase::DetachTransaction(CObject*, COPCTransactionBase*) {}

HRESULT CHandlerBase::ListFlatItemIDs(std::vector<std::u16string>& itemIds)
{
    // Clears the list, so a reused vector does not keep names from an earlier call.
    itemIds.clear();
    return S_OK;
}

HRESULT CHandlerBase::ListBranchItemIDs(std::vector<std::u16string>& itemIds)
{
    itemIds.clear();
    return S_OK;
}

HRESULT CHandlerBase::ListLeafItemIDs(std::vector<std::u16string>& itemIds)
{
    itemIds.clear();
    return S_OK;
}

HRESULT CHandlerBase::CloneStringW(LPCWSTR, LPWSTR* copy)
{
    // Success comes with a null copy here, so callers have to test the pointer and not just the
    // result.
    if (copy)
        *copy = nullptr;
    return S_OK;
}

void CHandlerBase::LogText(const char*) {}

void CHandlerBase::OnThreadExit() {}

int CHandlerBase::GetLogLevel()
{
    return 0;
}

BOOL CHandlerBase::HasItemChanged(CObject*, LONG)
{
    return FALSE;
}

void CHandlerBase::GetItemRange(CObject*, double*, double*) {}

void CHandlerBase::ProcessWrites() {}
