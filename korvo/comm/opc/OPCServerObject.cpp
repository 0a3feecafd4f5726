// Server objects of the OPC server: their interfaces, their groups, and the worker thread that
// serves them.
#include "korvo/comm/opc/OPCServerObject.h"

#include "korvo/comm/opc/OPCAddressSpaceBrowser.h"
#include "korvo/comm/opc/OPCEnumerators.h"
#include "korvo/comm/opc/OPCServerGroup.h"
#include "korvo/comm/opc/OpcText.h"

#include "platform/base/Clock.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Thread.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Marshal.h"
#include "platform/com/MessageText.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <cstring>
#include <new>
#include <set>
#include <string>

namespace
{
// Null and an empty string both come out empty, which AddGroup and CloneGroup read as a request
// for a generated name.
std::u16string WideOf(LPCWSTR text)
{
    return text ? std::u16string(text, WideLength(text)) : std::u16string();
}

// Serves the thread's calls for a while (what is under way when the object ends still
// arrives); cut short when the server stops.
void PauseServing(DWORD milliseconds, const ServerObjectRecord& record)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!record.forceStop)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        // The remaining time is cut to whole milliseconds, so one is added: with 0.4 ms left the
        // wait is 1 ms instead of 0, and the loop does not spin until the deadline.
        MsgWaitForMultipleObjects(1, &record.stopEvent, FALSE, static_cast<DWORD>(left) + 1, QS_ALLINPUT);
        MSG msg;
        // The queue is emptied on each round because the wait above reports new input only; a
        // message left behind would not wake it again. Dispatching is what delivers COM calls to a
        // single-threaded apartment.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
}
} // namespace

// ---- Interfaces ----

class COPCServerObject::ServerInterface final : public IOPCServer
{
public:
    explicit ServerInterface(COPCServerObject& owner) : m_owner(owner) {}
    virtual ~ServerInterface() = default;
    // The three IUnknown methods go to the owner, so a client sees one object with one reference
    // count whichever interface it holds. The owner's unique_ptr deletes this part, not a Release.
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
    ULONG AddRef() override { return m_owner.AddRef(); }
    ULONG Release() override { return m_owner.Release(); }
    HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD requestedUpdateRate, OPCHANDLE clientGroup,
                     LONG* timeBias, FLOAT* percentDeadband, DWORD localeId, OPCHANDLE* serverGroup,
                     DWORD* revisedUpdateRate, REFIID iid, LPUNKNOWN* group) override
    {
        return m_owner.AddGroup(name, active, requestedUpdateRate, clientGroup, timeBias, percentDeadband,
                                localeId, serverGroup, revisedUpdateRate, iid, group);
    }
    HRESULT GetErrorString(HRESULT error, LCID locale, LPWSTR* text) override
    {
        return m_owner.GetErrorString(error, locale, text);
    }
    HRESULT GetGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group) override
    {
        return m_owner.GetGroupByName(name, iid, group);
    }
    HRESULT GetStatus(OPCSERVERSTATUS** status) override { return m_owner.GetStatus(status); }
    HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL force) override
    {
        return m_owner.RemoveGroup(serverGroup, force);
    }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator) override
    {
        return m_owner.CreateGroupEnumerator(scope, iid, enumerator);
    }

private:
    COPCServerObject& m_owner;
};

// The server keeps no files: every call succeeds and does nothing.
class COPCServerObject::PersistInterface final : public IPersistFile
{
public:
    explicit PersistInterface(COPCServerObject& owner) : m_owner(owner) {}
    virtual ~PersistInterface() = default;
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
    ULONG AddRef() override { return m_owner.AddRef(); }
    ULONG Release() override { return m_owner.Release(); }
    HRESULT GetClassID(CLSID*) override { return S_OK; }
    HRESULT IsDirty() override { return S_OK; }
    HRESULT Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* fileName) override
    {
        // No name; a caller that frees what it got frees nothing.
        if (fileName)
            *fileName = nullptr;
        return S_OK;
    }

private:
    COPCServerObject& m_owner;
};

// ---- The object ----

struct COPCServerObject::StartData
{
    // Guards the outcome of the hand-over. Start and the worker each hold a share of this
    // structure, so it outlives whichever side leaves first, and the last one closes the event.
    std::mutex mutex;
    // Auto-reset event that the worker sets once the outcome is stored. It only ends the wait in
    // Start; the decision rests on done, read under the mutex.
    HANDLE ready = nullptr;
    IID iid{};
    COPCServerObject* object = nullptr;
    std::shared_ptr<ServerObjectRecord> record;
    // Under the mutex.
    bool done = false;
    // Set by Start when it gives up waiting. The mutex lets just one of done and abandoned become
    // true, so exactly one side is responsible for the stream.
    bool abandoned = false;
    HRESULT result = E_FAIL;
    // Holds the marshalled interface. It belongs to this hand-over between the worker storing it
    // and Start taking it out.
    IStream* stream = nullptr;

    ~StartData()
    {
        if (ready)
            CloseHandle(ready);
    }
};

COPCServerObject::COPCServerObject(CHandlerBase* handler, std::function<void()> destroyed)
    : m_serverInterface(std::make_unique<ServerInterface>(*this)),
      m_persistInterface(std::make_unique<PersistInterface>(*this)), m_pHandler(handler),
      m_destroyed(std::move(destroyed))
{
    // GetStatus reports this time as the last update.
    GetSystemTimeAsFileTime(&m_created);
}

COPCServerObject::~COPCServerObject()
{
    // Clients may hold references to groups beyond the life of the server object, so each group is
    // cut loose from it before the map goes; otherwise a surviving group would point at a deleted
    // server.
    for (auto& [handle, group] : m_groups)
    {
        group->LeftMap();
        group->DetachFromServer();
    }
    m_groups.clear();
    for (COPCAddressSpaceBrowser* browser : m_browsers)
        delete browser;
    m_browsers.clear();
    // Called last, when groups and browsers are gone. The callback may be empty.
    if (m_destroyed)
        m_destroyed();
}

// Each interface comes from a different C++ object, but the reference is counted here for all but
// the enumerator, which is an object of its own. The out pointer is cleared first, so a failed
// request leaves null.
HRESULT COPCServerObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid == IID_IUnknown)
    {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    if (iid == IID_IOPCServer)
    {
        AddRef();
        *object = static_cast<IOPCServer*>(m_serverInterface.get());
        return S_OK;
    }
    if (iid == IID_IPersistFile || iid == IID_IPersist)
    {
        AddRef();
        *object = static_cast<IPersistFile*>(m_persistInterface.get());
        return S_OK;
    }
    if (iid == IID_IOPCBrowseServerAddressSpace)
    {
        // Each request has a browser of its own, with its own position.
        auto* browser = new (std::nothrow) COPCAddressSpaceBrowser(*this);
        if (!browser)
            return E_OUTOFMEMORY;
        // The list is changed under the lock that the worker also holds while it clears it. The
        // browser stays listed until RemoveAllGroups or the destructor deletes it; the reference
        // counted here is on the server object.
        std::lock_guard lock(m_updateLock);
        m_browsers.push_back(browser);
        AddRef();
        *object = static_cast<IOPCBrowseServerAddressSpace*>(browser);
        return S_OK;
    }
    if (iid == IID_IEnumUnknown)
    {
        // The enumerator gets a list of the groups valid now; groups added later are not in it.
        std::vector<IUnknown*> groups;
        for (COPCServerGroup* group : GetValidGroups())
            groups.push_back(group);
        auto* enumerator = new (std::nothrow) COPCEnumUnknown(this, groups);
        if (!enumerator)
            return E_OUTOFMEMORY;
        *object = static_cast<IEnumUnknown*>(enumerator);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG COPCServerObject::AddRef()
{
    std::lock_guard lock(m_refLock);
    return ++m_refs;
}

// Reaching zero does not delete the object. It marks the record dead, and the worker then removes
// the groups and deletes the object on its own thread, where calls are served. A surplus Release
// leaves the count at zero instead of wrapping round.
ULONG COPCServerObject::Release()
{
    ULONG left;
    {
        std::lock_guard lock(m_refLock);
        left = m_refs > 0 ? --m_refs : 0;
    }
    // There is no record until Start has registered the object, and so no worker to wake.
    if (left == 0 && m_record)
    {
        // The worker ends the object.
        m_record->state = ServerObjectRecord::kDead;
        m_record->Wake();
    }
    return left;
}

// ---- Groups ----

COPCServerGroup* COPCServerObject::FindGroupByName(const std::u16string& name) const
{
    for (const auto& [handle, group] : m_groups)
    {
        if (group->IsValid() && group->GetName() == name)
            return group;
    }
    return nullptr;
}

// The pointers carry no references of their own. A caller that lets other code run while using
// them must add references, as WalkGroups does.
std::vector<COPCServerGroup*> COPCServerObject::GetValidGroups() const
{
    std::vector<COPCServerGroup*> groups;
    for (const auto& [handle, group] : m_groups)
    {
        if (group->IsValid())
            groups.push_back(group);
    }
    return groups;
}

// Counts upward from the given number until a name is free: starting at 1 with Group1 and Group2
// taken gives Group3. The caller holds m_updateLock, so the name is still free when the group is
// inserted.
std::u16string COPCServerObject::NewGroupName(DWORD first) const
{
    for (DWORD n = first;; ++n)
    {
        const std::string number = std::to_string(n);
        std::u16string name = u"Group";
        name.append(number.begin(), number.end());
        if (!FindGroupByName(name))
            return name;
    }
}

// Shared by AddGroup and CloneGroup, which hold m_updateLock and have checked the name. On success
// the group has two references, one for the map and one for the client through the out pointer; on
// failure null is returned and result says why.
COPCServerGroup* COPCServerObject::MakeGroup(const std::u16string& name, BOOL active, DWORD rate,
                                             DWORD rateIndex, LONG timeBias, FLOAT deadband, DWORD localeId,
                                             OPCHANDLE clientHandle, REFIID iid, LPUNKNOWN* group,
                                             HRESULT& result)
{
    auto* made = new (std::nothrow) COPCServerGroup(this, m_pHandler);
    if (!made)
    {
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    // The map's reference.
    made->AddRef();
    // The requested interface is tried before the group enters the map, so an unsupported one
    // needs only the map's reference given back.
    result = made->QueryInterface(iid, reinterpret_cast<void**>(group));
    if (FAILED(result))
    {
        made->Release();
        return nullptr;
    }
    made->Initialize(name, active, rate, rateIndex, timeBias, deadband, localeId, clientHandle);
    m_groups.emplace(made->GetServerHandle(), made);
    return made;
}

HRESULT COPCServerObject::AddGroup(LPCWSTR name, BOOL active, DWORD requestedUpdateRate,
                                   OPCHANDLE clientGroup, LONG* timeBias, FLOAT* percentDeadband,
                                   DWORD localeId, OPCHANDLE* serverGroup, DWORD* revisedUpdateRate,
                                   REFIID iid, LPUNKNOWN* group)
{
    if (!serverGroup || !group)
        return E_INVALIDARG;
    *serverGroup = 0;
    *group = nullptr;
    std::lock_guard lock(m_updateLock);
    // Tells a walk in progress that its list of groups may be out of date. A call can arrive on
    // the worker's own thread while a visited group waits in an outgoing COM call.
    m_record->groupMapChanged = true;
    std::u16string wanted = WideOf(name);
    // An empty name cannot be a duplicate; it asks for a generated one.
    if (!wanted.empty() && FindGroupByName(wanted))
        return OPC_E_DUPLICATENAME;
    if (wanted.empty())
        wanted = NewGroupName(1);
    DWORD index = 0;
    // The handler turns the requested rate into the one it will use. The group is created with
    // that rate, and the caller learns it if it passed a pointer for it.
    const DWORD rate = m_pHandler->ReviseUpdateRate(requestedUpdateRate, &index);
    HRESULT result = S_OK;
    COPCServerGroup* made =
        MakeGroup(wanted, active, rate, index, timeBias ? *timeBias : 0,
                  percentDeadband ? *percentDeadband : 0.0f, localeId, clientGroup, iid, group, result);
    if (!made)
        return result;
    *serverGroup = made->GetServerHandle();
    if (revisedUpdateRate)
        *revisedUpdateRate = rate;
    return S_OK;
}

HRESULT COPCServerObject::CloneGroup(COPCServerGroup& source, LPCWSTR name, REFIID iid, LPUNKNOWN* group)
{
    if (!group)
        return E_INVALIDARG;
    *group = nullptr;
    std::lock_guard lock(m_updateLock);
    m_record->groupMapChanged = true;
    std::u16string wanted = WideOf(name);
    if (!wanted.empty() && FindGroupByName(wanted))
        return OPC_E_DUPLICATENAME;
    // The search starts at the number of groups in the map, which includes removed ones still held
    // by clients: with three entries the first name tried is Group3.
    if (wanted.empty())
        wanted = NewGroupName(static_cast<DWORD>(m_groups.size()));
    HRESULT result = S_OK;
    // The clone starts inactive, whatever the state of its source, and takes over rate, time bias,
    // deadband, locale and client handle. Its server handle is its own.
    COPCServerGroup* made = MakeGroup(wanted, FALSE, source.GetUpdateRate(), source.GetRateIndex(),
                                      source.GetTimeBias(), source.GetPercentDeadband(), source.GetLocaleId(),
                                      source.GetClientHandle(), iid, group, result);
    if (!made)
        return result;
    // Items are copied once the clone is in the map and the client has its pointer, so the outcome
    // of the copy becomes the result of the whole call.
    return made->CopyItemsFrom(source);
}

HRESULT COPCServerObject::GetGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group)
{
    if (!name || !group)
        return E_INVALIDARG;
    *group = nullptr;
    COPCServerGroup* found = FindGroupByName(WideOf(name));
    if (!found)
        return E_FAIL;
    // The reference taken by this call belongs to the client.
    return found->QueryInterface(iid, reinterpret_cast<void**>(group));
}

HRESULT COPCServerObject::RemoveGroup(OPCHANDLE serverGroup, BOOL force)
{
    m_record->groupMapChanged = true;
    std::lock_guard lock(m_updateLock);
    auto it = m_groups.find(serverGroup);
    // A second removal of the same handle fails here, even while the entry is still in the map
    // because a client holds the group.
    if (it == m_groups.end() || !it->second->IsValid())
        return E_FAIL;
    COPCServerGroup* group = it->second;
    // Invalidating comes first, so that lookups and walks skip the group from now on, also if it
    // stays in the map.
    group->Invalidate();
    // A group that clients still hold stays until they let it go: after a forced removal it
    // is taken out of the map and detached (its calls fail), and the client's references are
    // never released for it.
    group->AddRef();
    // The temporary reference taken just before keeps the group alive through the steps below. If
    // only the map held it, the count goes 1, 2, 1 and then 0 at the last Release; with one client
    // reference it ends at 1.
    group->Release(); // the map's reference
    if (force)
    {
        // The entry is looked up again after the Release instead of reusing the iterator, and is
        // erased only if it still belongs to this group.
        auto again = m_groups.find(serverGroup);
        if (again != m_groups.end() && again->second == group)
            m_groups.erase(again);
        group->LeftMap();
        group->DetachFromServer();
    }
    group->Release();
    return S_OK;
}

// Takes a group out of the map without touching its references. The pointer is compared as well as
// the handle, so an entry that belongs to another group stays.
void COPCServerObject::ForgetGroup(COPCServerGroup* group)
{
    std::lock_guard lock(m_updateLock);
    auto it = m_groups.find(group->GetServerHandle());
    if (it != m_groups.end() && it->second == group)
    {
        m_groups.erase(it);
        // A running walk must list the groups again, since one of them has left.
        if (m_record)
            m_record->groupMapChanged = true;
    }
}

HRESULT COPCServerObject::CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator)
{
    if (!enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    std::vector<COPCServerGroup*> groups;
    switch (scope)
    {
    case OPC_ENUM_PRIVATE_CONNECTIONS:
    case OPC_ENUM_ALL_CONNECTIONS:
    case OPC_ENUM_PRIVATE:
    case OPC_ENUM_ALL:
        groups = GetValidGroups();
        break;
    // Other scopes are not an error: they give an enumerator over an empty list and S_FALSE.
    default:
        break; // there are no public groups
    }
    if (iid == IID_IEnumUnknown)
    {
        std::vector<IUnknown*> elements(groups.begin(), groups.end());
        auto* made = new (std::nothrow) COPCEnumUnknown(this, elements);
        if (!made)
            return E_OUTOFMEMORY;
        *enumerator = static_cast<IEnumUnknown*>(made);
    }
    else if (iid == IID_IEnumString)
    {
        std::vector<std::u16string> names;
        for (COPCServerGroup* group : groups)
            names.push_back(group->GetName());
        auto* made = new (std::nothrow) COPCEnumString(this, std::move(names));
        if (!made)
            return E_OUTOFMEMORY;
        *enumerator = static_cast<IEnumString*>(made);
    }
    else
    {
        return E_INVALIDARG;
    }
    // S_FALSE still comes with a usable enumerator, which the caller has to release.
    return groups.empty() ? S_FALSE : S_OK;
}

// ---- Status and error texts ----

HRESULT COPCServerObject::GetStatus(OPCSERVERSTATUS** status)
{
    if (!status)
        return E_INVALIDARG;
    *status = nullptr;
    IMalloc* malloc = m_pHandler->GetMalloc();
    auto* made = static_cast<OPCSERVERSTATUS*>(CoTaskMemAlloc(sizeof(OPCSERVERSTATUS)));
    if (!made)
        return E_OUTOFMEMORY;
    *made = OPCSERVERSTATUS{};
    made->ftStartTime = m_pHandler->GetStartTime();
    CoFileTimeNow(&made->ftCurrentTime);
    made->ftLastUpdateTime = m_created;
    made->dwServerState = m_pHandler->GetServerState();
    made->dwGroupCount = static_cast<DWORD>(GetValidGroups().size());
    made->dwBandWidth = 0xFFFFFFFF;
    made->wMajorVersion = m_pHandler->GetMajorVersion();
    made->wMinorVersion = m_pHandler->GetMinorVersion();
    made->wBuildNumber = m_pHandler->GetBuildNumber();
    made->wReserved = 0;
    // Without an allocator from the handler the text is converted from UTF-8 and copied with a
    // null allocator argument.
    made->szVendorInfo =
        malloc ? AnsiToWideWith(m_pHandler->GetVendorInfo(), malloc)
               : CopyWideWith(Utf8ToUtf16(m_pHandler->GetVendorInfo().GetString()).c_str(), nullptr);
    if (!made->szVendorInfo)
    {
        CoTaskMemFree(made);
        return E_OUTOFMEMORY;
    }
    *status = made;
    return S_OK;
}

// Tries up to three message sources in turn and stops at the first that knows the code. The locale
// argument is ignored: the language is the system default.
HRESULT COPCServerObject::GetErrorString(HRESULT error, LCID, LPWSTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = nullptr;
    // FormatMessage allocates the text itself, so the address of the pointer is passed as the
    // buffer and LocalFree releases it. No insert arguments are supplied, so placeholders such as
    // %1 have to be left as they are.
    constexpr DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
    const auto code = static_cast<DWORD>(error);
    char* buffer = nullptr;
    DWORD length = 0;
    // The interface's own codes from the program's message table (it has none, so they fall
    // through), network codes from the network messages, the rest from the system.
    if (HRESULT_FACILITY(error) == FACILITY_ITF)
        length = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_HMODULE, nullptr, code, language,
                                reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    // The whole value is compared, so only a bare code qualifies: 2221 is looked up here, while
    // the same number wrapped in a failure HRESULT goes on to the system messages.
    if (!length && code >= 2100 && code <= 2999)
    {
        // Loaded as data only, since just its message table is needed; none of its code runs.
        if (HMODULE network = LoadLibraryExA("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE))
        {
            length = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_HMODULE, network, code, language,
                                    reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
            FreeLibrary(network);
        }
    }
    if (!length)
        length = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, language,
                                reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (!length || !buffer)
    {
        if (buffer)
            LocalFree(buffer);
        return E_FAIL;
    }
    IMalloc* malloc = m_pHandler->GetMalloc();
    *text = malloc ? AnsiToWideWith(buffer, malloc) : CopyWideWith(Utf8ToUtf16(buffer).c_str(), nullptr);
    LocalFree(buffer);
    return *text ? S_OK : E_OUTOFMEMORY;
}

// ---- The worker ----

HRESULT COPCServerObject::Start(REFIID iid, void** object, std::shared_ptr<ServerObjectRecord>& made)
{
    *object = nullptr;
    // Registers the object with the handler. The record is shared, so the worker, the handler and
    // the caller can still read the state after the object has been deleted.
    m_record = m_pHandler->AddServerObject(this);
    made = m_record;
    auto start = std::make_shared<StartData>();
    start->ready = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    start->iid = iid;
    start->object = this;
    start->record = m_record;
    // Once the thread runs, the worker may delete this object at any moment. From then on this
    // method uses only local variables, such as this copy of the record.
    std::shared_ptr<ServerObjectRecord> record = m_record;
    // Takes the object back from the handler before deleting it, so that the handler does not keep
    // a pointer to it. After this call the method may only return.
    auto abandon = [this, &record] {
        // No worker: the object ends here.
        m_pHandler->TakeServerObject(*record);
        record->state = ServerObjectRecord::kDead;
        record->finished = true;
        delete this;
    };
    if (!start->ready)
    {
        abandon();
        return E_FAIL;
    }
    // A thread parameter is a plain pointer, so a share of the hand-over travels in a
    // heap-allocated shared_ptr. The worker deletes it, or this method does if no thread was made.
    auto* holder = new (std::nothrow) std::shared_ptr<StartData>(start);
    DWORD threadId = 0;
    HANDLE thread =
        holder ? CreateThread(nullptr, 0, &WorkerThread, holder, CREATE_SUSPENDED, &threadId) : nullptr;
    if (!thread)
    {
        delete holder;
        abandon();
        return E_OUTOFMEMORY;
    }
    // The thread was created suspended so that its handle and id are in the record before the
    // worker does anything.
    record->thread = thread;
    record->threadId = threadId;
    ResumeThread(thread);
    // The result of the wait is not needed: a worker that finishes just after the timeout but
    // before the lock below is taken still counts as a success.
    WaitForSingleObject(start->ready, kStartTimeout);
    std::lock_guard lock(start->mutex);
    if (!start->done)
    {
        // The worker gives its hand-over back and ends the object when it gets there.
        start->abandoned = true;
        record->state = ServerObjectRecord::kDead;
        record->Wake();
        return RPC_E_TIMEOUT;
    }
    // Nothing is cleaned up here after a failure, because the worker marks the record dead and
    // ends the object itself.
    if (FAILED(start->result))
        return start->result;
    IStream* stream = start->stream;
    start->stream = nullptr;
    // Unmarshals the interface for the calling thread's apartment and releases the stream even on
    // failure, which is why the field was cleared first.
    return CoGetInterfaceAndReleaseStream(stream, iid, object);
}

// Takes over the share from the heap, so the hand-over stays alive for as long as the worker needs
// it.
DWORD COPCServerObject::WorkerThread(LPVOID parameter)
{
    std::shared_ptr<StartData> start;
    {
        auto* holder = static_cast<std::shared_ptr<StartData>*>(parameter);
        start = std::move(*holder);
        delete holder;
    }
    start->object->Work(start);
    return 0;
}

// Life of the worker: hand the interface to Start, wait for the client to take over, serve
// messages and run the group phases, then take the object down. A forced stop leaves that last
// part to ShutDownByForce.
void COPCServerObject::Work(const std::shared_ptr<StartData>& start)
{
    // What the end needs once the object is gone.
    CHandlerBase* const handler = m_pHandler;
    const std::shared_ptr<ServerObjectRecord> record = m_record;

    // Makes this thread a single-threaded apartment. Calls from clients arrive as window messages,
    // so they are carried out here and only while messages are dispatched.
    CoInitialize(nullptr);
    IUnknown* requested = nullptr;
    IStream* stream = nullptr;
    HRESULT result = QueryInterface(start->iid, reinterpret_cast<void**>(&requested));
    if (SUCCEEDED(result))
    {
        // The stream now holds a reference. If marshalling fails there is none, and the Release
        // below brings the count to zero and marks the record dead.
        result = CoMarshalInterThreadInterfaceInStream(start->iid, requested, &stream);
        // The client's references keep the object from here on.
        requested->Release();
    }
    {
        std::lock_guard lock(start->mutex);
        if (start->abandoned)
        {
            if (stream)
                stream->Release();
        }
        else
        {
            start->result = result;
            start->stream = stream;
            start->done = true;
            SetEvent(start->ready);
        }
    }
    if (FAILED(result))
    {
        int starting = ServerObjectRecord::kStarting;
        // Only a record still starting is changed; a state that another thread has set meanwhile
        // is kept.
        record->state.compare_exchange_strong(starting, ServerObjectRecord::kDead);
    }

    // Serving begins once the class factory has handed the object to its client.
    while (record->state == ServerObjectRecord::kStarting && !record->forceStop)
        WaitForSingleObject(record->event, 1000);

    const DWORD threadId = GetCurrentThreadId();
    // The empty message does nothing but end the wait in the loop below. The listener captures
    // only the thread id, so it does not depend on the object's life.
    const int listener = AddClockListener([threadId] { PostThreadMessage(threadId, WM_NULL, 0, 0); });
    DWORD last = GetTickCount();
    while (record->state == ServerObjectRecord::kAlive && !record->forceStop)
    {
        MsgWaitForMultipleObjects(1, &record->stopEvent, FALSE, kTick, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // A message just dispatched may have carried the client's last Release, so the state is
        // checked before any group is touched.
        if (record->state != ServerObjectRecord::kAlive || record->forceStop)
            break;
        // The phases run whenever a period of the program's clock has passed, whatever ended
        // the wait: a client that calls without pause does not starve the updates.
        const DWORD passed = GetTickCount() - last;
        if (passed < kTick)
            continue;
        const DWORD periods = passed / kTick;
        // Advances by whole periods only, so the remainder counts towards the next run. With a
        // kTick of 50, 130 ms would give two periods, move last by 100 and carry 30 over.
        last += periods * kTick;
        // Held through all phases. The lock has to be recursive: calls served on this thread
        // during a visit take it again, and so does RemoveGroup when called from RemoveAllGroups.
        std::lock_guard lock(m_updateLock);
        RunPhases(static_cast<LONG>(periods * kTick));
        ++record->phaseRuns;
    }
    // Must happen before the thread ends, or the clock would go on posting to an id that may by
    // then belong to another thread.
    RemoveClockListener(listener);

    if (record->forceStop)
    {
        // The stop removes the groups and deletes the object once this thread has gone.
        CoUninitialize();
        handler->OnThreadExit();
        record->finished = true;
        return;
    }
    PauseServing(100, *record);
    {
        std::lock_guard lock(m_updateLock);
        RemoveAllGroups();
    }
    // The object is deleted only if the handler gives it up. If it gives nothing back, the
    // deletion is not this thread's task. From here on only the local handler and record may be
    // used.
    if (COPCServerObject* self = handler->TakeServerObject(*record))
        delete self;
    CoUninitialize();
    PauseServing(100, *record);
    SetEvent(record->event);
    handler->OnThreadExit();
    // Set last on both ways out, after everything this thread does with the handler and the
    // record.
    record->finished = true;
}

// Called with m_updateLock held. Each phase is a walk of its own, so write completions of all
// groups go out before any group is sampled, and read results come last. Inactive groups still get
// write and read results, but no samples or refreshes.
void COPCServerObject::RunPhases(LONG elapsed)
{
    for (COPCServerGroup* group : GetValidGroups())
    {
        // With a countdown of 100 and runs of 50 the group falls due at the second run. Several
        // periods at once can take it below zero, hence the test for zero or less further down.
        if (group->IsActive())
            group->m_countdown -= elapsed;
    }
    WalkGroups([](COPCServerGroup& group) { group.SendWriteComplete(); });
    WalkGroups([](COPCServerGroup& group) {
        if (group.IsActive() && group.m_countdown <= 0)
            group.SampleAndSend();
    });
    WalkGroups([](COPCServerGroup& group) {
        if (group.IsActive())
            group.SendRefreshResult();
    });
    WalkGroups([](COPCServerGroup& group) { group.SendReadResult(); });
}

// Visits each valid group at most once, although a visit may add or remove groups. After such a
// change the rest of the list is dropped and a new one is made of the groups not yet visited. If
// visiting 1 of 1, 2, 3 adds 4, the next round covers 2, 3 and 4.
void COPCServerObject::WalkGroups(const std::function<void(COPCServerGroup&)>& visit)
{
    std::set<OPCHANDLE> visited;
    for (;;)
    {
        // Cleared before the list is made, so that a change during the visits is noticed.
        m_record->groupMapChanged = false;
        std::vector<COPCServerGroup*> walk;
        for (COPCServerGroup* group : GetValidGroups())
        {
            if (visited.count(group->GetServerHandle()) == 0)
            {
                // Keeps the group's memory valid even if a visit removes it from the map.
                group->AddRef();
                walk.push_back(group);
            }
        }
        bool again = false;
        for (COPCServerGroup* group : walk)
        {
            if (!again && group->IsValid() && group->GetServer() == this)
            {
                // Recorded before the visit, so a group whose own visit changes the map is not
                // visited again in the next round.
                visited.insert(group->GetServerHandle());
                visit(*group);
                again = m_record->groupMapChanged;
            }
            // Runs for skipped groups too, because each one in the list was given a reference.
            group->Release();
        }
        if (!again)
            return;
    }
}

// Called with m_updateLock held. The handles are copied first because removing a group erases it
// from the map being read, and each is looked up again in case an earlier removal took it out.
void COPCServerObject::RemoveAllGroups()
{
    std::vector<OPCHANDLE> handles;
    for (const auto& [handle, group] : m_groups)
        handles.push_back(handle);
    for (OPCHANDLE handle : handles)
    {
        auto it = m_groups.find(handle);
        if (it == m_groups.end())
            continue;
        COPCServerGroup* group = it->second;
        if (group->IsValid())
        {
            // Forced, so that the group is detached even if clients still hold it.
            RemoveGroup(handle, TRUE);
            continue;
        }
        // Removed before without force: the map holds no reference on it.
        m_groups.erase(it);
        group->LeftMap();
        group->DetachFromServer();
    }
    for (COPCAddressSpaceBrowser* browser : m_browsers)
        delete browser;
    m_browsers.clear();
}

// Ends the object in place of the worker after a forced stop. The worker must have finished, since
// it would otherwise still be using the object.
void COPCServerObject::ShutDownByForce()
{
    {
        // The inner block releases the lock before the deletion, because the mutex is a member of
        // the object being deleted.
        std::lock_guard lock(m_updateLock);
        RemoveAllGroups();
    }
    delete this;
}
