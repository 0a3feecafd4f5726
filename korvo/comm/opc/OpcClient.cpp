// The OPC client's connection and its worker thread.
#include "korvo/comm/opc/OpcClient.h"

#include "korvo/comm/opc/NetworkComLog.h"
#include "korvo/comm/opc/OPCDataCallback.h"
#include "korvo/comm/opc/OPCSink.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Ole32Entries.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/SystemServices.h"
#include "korvo/util/Utilities.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Thread.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdio>

// Runs the connection to one OPC server from a worker thread whose loop handles stop requests,
// connecting, item retries, status and data checks, and then waits up to a second for a wake-up.
// Methods such as ConnectNow and Stop steer that loop through atomic flags, backdated tick counts
// and posted messages. Failed steps go through Disconnect or FailAttempt, which also undo the COM
// initialisation, so that a later attempt starts afresh. Each client enters itself in a global
// list, and the thread procedure deletes it once its loop has ended.
IMPLEMENT_DYNAMIC(COpcClient, CObject)

COpcClientList g_opcClients;

void COpcClientList::Add(COpcClient* client)
{
    std::lock_guard lock(m_mutex);
    m_clients.push_back(client);
}

void COpcClientList::Remove(COpcClient* client)
{
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

std::vector<COpcClient*> COpcClientList::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    // The copy lets a caller walk the list without holding the mutex, but it does not keep the
    // clients in it alive.
    return m_clients;
}

int COpcClientList::GetSize() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_clients.size());
}

namespace
{
std::u16string Wide(const CString& text)
{
    return Utf8ToUtf16(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// The tick count's distance, which wraps with it.
DWORD Since(DWORD tick)
{
    // Unsigned subtraction stays right across the wrap: from tick 0xFFFFFF00 to 0x00000100 it
    // gives 0x200, that is 512 ms.
    return GetTickCount() - tick;
}

bool IsRunningState(DWORD state)
{
    return state == OPC_STATUS_RUNNING || state == OPC_STATUS_TEST;
}
} // namespace

COpcClient::COpcClient(SysDescription* description) : m_description(description)
{
    RouteNetworkComLog();
    OpcClientEnvironment& environment = *CSeam<OpcClientEnvironment>::Get();
    m_logSwitch = environment.GetAllErrTrace();
    m_traceSwitch = environment.GetExtendTraceClient();
    InitializeCriticalSection(&m_lock);
    g_opcClients.Add(this);
    // Stop switches the client over to this copy, so that the worker no longer needs the project's
    // description while it winds down.
    m_privateDescription = new SysDescription(*description);
    m_privateDescription->SetOpcLink(this);
    m_privateBlock = new CDbs();
    m_statusVariable = new CPMaker(m_privateBlock);
    m_statusVariable->PMakerType = kTypeOpcItem;
    m_statusVariable->Flags.ConstType = kValueLong;
    // Starting as good makes the first failed attempt pass the test in FailAttempt and mark the
    // groups as changed.
    m_flags.store(kCommGood);
    m_serverState.store(OPC_STATUS_FAILED);
    const DWORD now = GetTickCount();
    // 61 s in the past is more than the 60 s attempt period, so the first Connect after the
    // started flag is set goes ahead without waiting.
    m_lastAttempt.store(now - kBackdate);
    // The first item retry follows the first connection's own.
    m_itemRetry.store(now);
    m_lastData.store(now);
    m_refreshTime.store(now);
    // The event resets itself: one signal ends one wait of the worker and leads to one round of
    // writes.
    m_wakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_dataSink = new COPCSink(this, COPCSink::kData);
    m_writeSink = new COPCSink(this, COPCSink::kWriteComplete);
    m_dataCallback = new COPCDataCallback(this);
    // The worker waits for the first pass until its thread id is known (a suspended start).
    m_thread = CreateThread(nullptr, 0, &OpcClientThreadProc, static_cast<CObject*>(this), CREATE_SUSPENDED,
                            &m_threadId);
    // A manual clock wakes the worker at every move, so that its timing rules follow the
    // clock without waiting out the loop's pause; the real clock never notifies.
    const DWORD threadId = m_threadId;
    // The listener captures the thread id by value and never touches the client.
    m_clockListener = AddClockListener([threadId] { PostThreadMessage(threadId, WM_NULL, 0, 0); });
    ResumeThread(m_thread);
}

COpcClient::~COpcClient()
{
    // Runs on the worker thread at the end of OpcClientThreadProc. The listener goes first, so
    // that clock moves stop posting to a thread that is about to end.
    RemoveClockListener(m_clockListener);
    m_dataSink->Release();
    m_writeSink->Release();
    m_dataCallback->Release();
    CloseHandle(m_wakeEvent);
    {
        std::lock_guard lock(m_groupsMutex);
        for (COpcGroup* group : m_groups)
            delete group;
        m_groups.clear();
    }
    g_opcClients.Remove(this);
    // COM counts initialisations per thread, and this is the thread that called CoInitializeEx.
    // The flag is still set only if neither Disconnect nor FailAttempt has balanced that call.
    if (HasFlags(kComInitialised))
        CoUninitialize();
    // Closing the handle does not end the thread, which is still running this destructor.
    CloseHandle(m_thread);
    DeleteCriticalSection(&m_lock);
    // The variable was built on the private block, so it goes before the block.
    delete m_statusVariable;
    delete m_privateBlock;
    // Only the client's own copy: the project's description belongs to its station.
    delete m_privateDescription;
}

COpcGroup* COpcClient::AddGroup(const char* name, float percentDeadband, DWORD updateRate, CDbs* block)
{
    // The client owns the group and deletes it in its destructor; callers only borrow the pointer.
    auto* group = new COpcGroup(this, name, percentDeadband, updateRate, block);
    std::lock_guard lock(m_groupsMutex);
    m_groups.push_back(group);
    return group;
}

int COpcClient::GetGroupCount() const
{
    std::lock_guard lock(m_groupsMutex);
    return static_cast<int>(m_groups.size());
}

COpcGroup* COpcClient::GetGroup(int index) const
{
    std::lock_guard lock(m_groupsMutex);
    if (index < 0 || index >= static_cast<int>(m_groups.size()))
        return nullptr;
    return m_groups[static_cast<std::size_t>(index)];
}

std::vector<COpcGroup*> COpcClient::GetGroups() const
{
    std::lock_guard lock(m_groupsMutex);
    // Returning a copy lets the loops make slow calls on the groups without holding the mutex,
    // which AddGroup and GetGroup also need.
    return m_groups;
}

void COpcClient::CollectWrites()
{
    for (COpcGroup* group : GetGroups())
        group->CollectChanges();
}

void COpcClient::ConnectNow()
{
    // The message only ends the worker's wait. On a client that is already connected to a running
    // server, the backdated time makes the next status check due instead, since CheckLiving
    // measures from the same value.
    m_lastAttempt.store(GetTickCount() - kBackdate);
    PostThreadMessage(m_threadId, WM_NULL, 0, 0);
}

void COpcClient::Stop()
{
    // The order matters: the receivers are disarmed before the items are redirected, and the stop
    // flag comes last because the worker may delete the client as soon as it sees it.
    ArmReceivers(FALSE);
    Lock();
    // UpdateServerNames reads the description under the same lock, so it never works with a
    // mixture of the two.
    m_description = m_privateDescription;
    Unlock();
    for (COpcGroup* group : GetGroups())
        group->PointItemsAt(m_statusVariable);
    // The id is copied while the client surely exists; the post below must not read a member.
    const DWORD threadId = m_threadId;
    SetFlags(kStop);
    // The worker may delete the client from here on.
    PostThreadMessage(threadId, WM_NULL, 0, 0);
}

void COpcClient::SetStatus(WORD status)
{
    // Replaces the whole flag word, including the started and stop bits; SetFlags and ClearFlags
    // change single bits.
    m_flags.store(status);
}

BOOL COpcClient::IsConnected() const
{
    // One load gives both flag tests the same moment.
    const WORD flags = m_flags.load();
    return (flags & kConnected) && m_server.load() && !(flags & kDisconnectedByClient);
}

CString COpcClient::GetDisplayName() const
{
    EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    CString name = m_displayName;
    LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    return name;
}

CString COpcClient::GetShortName() const
{
    EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    CString name = m_shortName;
    LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    return name;
}

void COpcClient::NoteDataArrived()
{
    m_lastData.store(GetTickCount());
    ClearFlags(kRefreshRequested);
}

void COpcClient::Log(const char* text) const
{
    if (!m_logSwitch)
        return;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

void COpcClient::LogFormat(const char* format, const CString& argument) const
{
    if (!m_logSwitch)
        return;
    CString line;
    line.Format(format, argument.GetString());
    Log(line);
}

void COpcClient::LogSystemError(const CString& context, HRESULT result) const
{
    ::LogSystemError(context, static_cast<DWORD>(result), m_logSwitch);
}

void COpcClient::FreeCallerTimeCache()
{
    FreeThreadTimeCache();
}

void COpcClient::ArmReceivers(BOOL arm)
{
    if (arm)
    {
        const DWORD budget = CSeam<OpcClientEnvironment>::Get()->GetNoofSinkErrTrace();
        m_dataSink->Arm(budget);
        m_writeSink->Arm(budget);
        m_dataCallback->Arm(budget);
    }
    else
    {
        m_dataSink->Disarm();
        m_writeSink->Disarm();
        m_dataCallback->Disarm();
    }
}

BOOL COpcClient::AnyReceiverBusy() const
{
    return m_dataSink->IsBusy() || m_writeSink->IsBusy() || m_dataCallback->IsBusy();
}

void COpcClient::UpdateServerNames()
{
    // Connect calls this after choosing the variant. The lock keeps GetDisplayName and
    // GetShortName from reading a half-built name.
    Lock();
    const int variant = m_description->GetCurrentVariant();
    const BOOL network = m_description->GetVariantNet(variant);
    if (network)
        SetFlags(kNetwork);
    else
        ClearFlags(kNetwork);
    m_progId = m_description->GetVariantText(SysDescription::kVariantServer, variant);
    m_clsidText = m_description->GetVariantText(SysDescription::kVariantCLSID, variant);
    if (network)
    {
        // Computer "PC1", server "Srv.1" and description "Line" give the short name "\\PC1\Srv.1"
        // and the display name "\\PC1\Srv.1 (Line)". For a local variant the node name keeps its
        // earlier value, which Connect then does not pass on.
        m_nodeName = "\\\\" + m_description->GetVariantText(SysDescription::kVariantComputer, variant);
        m_shortName = m_nodeName + "\\" + m_progId;
    }
    else
        m_shortName = m_progId;
    // The label in parentheses is the description's name.
    m_displayName = m_shortName + " (" + m_description->GetName() + ")";
    Unlock();
}

void COpcClient::FailAttempt()
{
    SetFlags(kAttemptFailed);
    // Only the change from good to bad marks the groups; further failures in a row do not repeat
    // it.
    if (HasFlags(kCommGood))
    {
        ClearFlags(kCommGood);
        for (COpcGroup* group : GetGroups())
            group->MarkAllChanged();
    }
    if (HasFlags(kComInitialised))
    {
        CoUninitialize();
        ClearFlags(kComInitialised);
    }
}

void COpcClient::Connect()
{
    const DWORD now = GetTickCount();
    // The worker calls this at every pass while a connection is due, so this test is what spaces
    // the attempts. At 59999 ms it returns, at 60000 ms it goes on.
    if (now - m_lastAttempt.load() < kAttemptPeriod)
        return;
    ClearFlags(kDisconnectedByClient);
    m_lastAttempt.store(now);
    // An existing connection gets here when the server was not in a running state. The interface
    // is then kept, and only the status and the groups are handled again.
    if (!HasFlags(kConnected))
    {
        Lock();
        // The flag is tested before it is set below, so the first attempt uses the current variant
        // and later ones move on to the next.
        if (HasFlags(kSwitchVariant))
            m_description->SelectNextVariant();
        if (m_description->ServerSwitchAuto)
            SetFlags(kSwitchVariant);
        Unlock();
        UpdateServerNames();
        const CString display = GetDisplayName();
        LogFormat("Try to connect to OPC server: %s", display);
        CLSID clsid{};
        // A class id in the description takes precedence; the ProgID is looked up only when that
        // text is empty.
        HRESULT result = m_clsidText.IsEmpty() ? CLSIDFromProgID(Wide(m_progId).c_str(), &clsid)
                                               : CLSIDFromString(Wide(m_clsidText).c_str(), &clsid);
        if (FAILED(result))
        {
            LogSystemError("CLSIDFromProgID: " + display, result);
            FailAttempt();
            return;
        }
        if (!HasFlags(kComInitialised))
        {
            result = CallCoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (FAILED(result))
            {
                LogSystemError("CoInitializeEx: " + display, result);
                FailAttempt();
                return;
            }
            SetFlags(kComInitialised);
        }
        MULTI_QI query{&IID_IOPCServer, nullptr, S_OK};
        const std::u16string node = Wide(m_nodeName);
        COSERVERINFO info{};
        info.pwszName = node.c_str();
        const BOOL network = HasFlags(kNetwork);
        // The node name is passed only for a network variant. Otherwise COM may pick an
        // in-process, local or remote server as registered.
        result = CallCoCreateInstanceEx(clsid, nullptr,
                                        network ? CLSCTX_REMOTE_SERVER
                                                : CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER |
                                                      CLSCTX_REMOTE_SERVER,
                                        network ? &info : nullptr, 1, &query);
        if (result == S_OK && query.pItf)
        {
            // The receivers are armed before any group connects, so that they are ready for data
            // arriving while the groups and items are being set up.
            ArmReceivers(TRUE);
            m_server.store(static_cast<IOPCServer*>(static_cast<void*>(query.pItf)));
            SetFlags(kConnected);
        }
        else
        {
            if (query.pItf)
                query.pItf->Release();
            LogSystemError("CoCreateInstanceEx: " + display, result);
            FailAttempt();
            return;
        }
    }
    IOPCServer* server = m_server.load();
    if (!server)
        return;
    OPCSERVERSTATUS* status = nullptr;
    const HRESULT result = server->GetStatus(&status);
    if (FAILED(result) || !status)
    {
        // A call that succeeds but delivers no status is treated as a failure and logged as
        // E_FAIL.
        LogSystemError("GetStatus: " + GetDisplayName(), FAILED(result) ? result : E_FAIL);
        // Disconnect clears the COM flag after its own CoUninitialize, so FailAttempt does not
        // balance the same initialisation twice.
        Disconnect(FALSE);
        FailAttempt();
        return;
    }
    m_serverState.store(status->dwServerState);
    // The caller owns both pieces of task memory; the string goes first because its pointer lies
    // inside the structure.
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
    if (!IsRunningState(m_serverState.load()))
    {
        // The server answers but is not running, so no groups are created. The worker still sees a
        // connection as due and asks again once the attempt period has passed.
        SetFlags(kCommGood);
        return;
    }
    BOOL failed = FALSE;
    for (COpcGroup* group : GetGroups())
    {
        if (!group->Connect())
        {
            failed = TRUE;
            break;
        }
    }
    if (failed)
    {
        Disconnect(FALSE);
        FailAttempt();
        return;
    }
    SetFlags(kCommGood);
    LogFormat("Connected to OPC server: %s", GetDisplayName());
    // The items are connected right below, so the 300 s until the next item retry start here.
    m_itemRetry.store(GetTickCount());
    for (COpcGroup* group : GetGroups())
        group->ConnectItems();
    // Setting up items can take a while; counting the silence from here keeps that time from
    // triggering a refresh.
    m_lastData.store(GetTickCount());
    ClearFlags(kRefreshRequested);
}

void COpcClient::Disconnect(BOOL serverGone)
{
    // From this point IsConnected reports false, although the interface is still held during the
    // teardown.
    SetFlags(kAttemptFailed | kDisconnectedByClient);
    // Disarming has to come before the wait, which blocks the worker in steps of 100 ms until no
    // receiver is busy.
    ArmReceivers(FALSE);
    // A receiver inside a call may still touch the groups; the server's objects go after it.
    while (AnyReceiverBusy())
        Sleep(100);
    IOPCServer* server = m_server.load();
    if (HasFlags(kConnected) && server)
    {
        const CString display = GetDisplayName();
        LogFormat("Try to disconnect from OPC server: %s", display);
        // The groups let go of their server objects while the server interface is still held.
        for (COpcGroup* group : GetGroups())
            group->Disconnect(serverGone);
        // Also a server that is gone: releasing a proxy waits for nobody.
        server->Release();
        ClearFlags(kConnected);
        if (HasFlags(kComInitialised))
        {
            LogFormat("Try to Uninitialize OPC server: %s", display);
            CoUninitialize();
            ClearFlags(kComInitialised);
        }
        LogFormat("Disonnected from OPC server: %s", display);
    }
    // Also runs when there was no connection, so the flags and the pointer end in the same state
    // on every path.
    ClearFlags(kConnected | kCommGood);
    m_server.store(nullptr);
}

void COpcClient::CheckLiving()
{
    IOPCServer* server = m_server.load();
    if (!HasFlags(kConnected) || !server || !IsRunningState(m_serverState.load()))
        return;
    // RequestGroupUpdate only sets the flag; the groups are handled here, on the worker thread.
    if (HasFlags(kRatesChanged))
    {
        for (COpcGroup* group : GetGroups())
            group->ApplyUpdateRate();
        ClearFlags(kRatesChanged);
    }
    // The time of the last attempt also serves as the time of the last status check, so the first
    // check comes 5 s after a connection attempt began.
    if (Since(m_lastAttempt.load()) < kStatusPeriod)
        return;
    OPCSERVERSTATUS* status = nullptr;
    const HRESULT result = server->GetStatus(&status);
    if (FAILED(result) || !status)
    {
        LogSystemError("CheckLiving: GetStatus: " + GetDisplayName(), FAILED(result) ? result : E_FAIL);
        ClearFlags(kCommGood);
        Disconnect(TRUE);
        // Connect measures from the same time, so after a lost server the next attempt waits the
        // full 60 s unless ConnectNow or kConnectAtOnce shortens it.
        m_lastAttempt.store(GetTickCount());
        return;
    }
    m_serverState.store(status->dwServerState);
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
    m_lastAttempt.store(GetTickCount());
    // The server interface stays, only the groups are dropped. The next passes then go through
    // Connect, which brings the groups back once the server runs again.
    if (!IsRunningState(m_serverState.load()))
    {
        for (COpcGroup* group : GetGroups())
            group->Disconnect(FALSE);
    }
    WatchData();
}

void COpcClient::WatchData()
{
    // NoteDataArrived clears the flag, so it is still set only when no data followed the refresh.
    // With data last seen at 0 s, the refresh comes just after 300 s and the disconnect about 60 s
    // later.
    if (HasFlags(kRefreshRequested) && Since(m_refreshTime.load()) > kRefreshAnswer)
    {
        ClearFlags(kRefreshRequested);
        Log("DATA STILL NOT COMMING!!!: " + GetDisplayName());
        Disconnect(FALSE);
        return;
    }
    if (Since(m_lastData.load()) > kDataSilence)
    {
        // Restarted before the test for active items, so a client without such items is looked at
        // again only after another 300 s.
        m_lastData.store(GetTickCount());
        const std::vector<COpcGroup*> groups = GetGroups();
        if (std::none_of(groups.begin(), groups.end(),
                         [](COpcGroup* group) { return group->HasActiveItems(); }))
            return;
        Log("Data not changing long time: refresh established: " + GetDisplayName());
        m_refreshTime.store(GetTickCount());
        SetFlags(kRefreshRequested);
        for (COpcGroup* group : groups)
            group->Refresh();
    }
}

void COpcClient::WriteGroups()
{
    for (COpcGroup* group : GetGroups())
        group->WriteAsync();
}

void COpcClient::RunWorker()
{
    MSG msg;
    for (;;)
    {
        m_loopPasses.fetch_add(1);
        // A stop ends the loop and leaves the deletion to the thread procedure; a disconnect
        // request only drops the connection, and the loop goes on.
        if (HasFlags(kStop | kDisconnectRequest))
        {
            if (HasFlags(kStarted) && HasFlags(kConnected) && m_server.load())
                Disconnect(FALSE);
            if (HasFlags(kStop))
                return;
            ClearFlags(kDisconnectRequest);
        }
        Lock();
        const WORD flags = m_flags.load();
        // Due means started, not asked to stop or disconnect, and lacking a connection, an
        // interface or a running server. Connect still applies its own waiting period.
        const bool due = !(flags & (kStop | kDisconnectRequest)) && (flags & kStarted) &&
                         (!(flags & kConnected) || !m_server.load() || !IsRunningState(m_serverState.load()));
        Unlock();
        if (due)
        {
            if (HasFlags(kConnectAtOnce))
            {
                // Cleared before use, so one request skips the waiting period once.
                ClearFlags(kConnectAtOnce);
                m_lastAttempt.store(GetTickCount() - kBackdate);
            }
            Connect();
        }
        if (HasFlags(kCommGood) && Since(m_itemRetry.load()) > kItemRetryPeriod)
        {
            // Set before the groups are handled, so the retries start at least 300 s apart however
            // long a round takes.
            m_itemRetry.store(GetTickCount());
            for (COpcGroup* group : GetGroups())
                group->ConnectItems();
        }
        CheckLiving();
        // Returns WAIT_OBJECT_0 for the wake event, the next value for a message, or a timeout
        // after a second, which keeps the timed checks going when nothing else happens.
        const DWORD woken = MsgWaitForMultipleObjects(1, &m_wakeEvent, FALSE, kLoopWait, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 && HasFlags(kStarted))
            WriteGroups();
        // The posted WM_NULL messages serve only to end the wait; emptying the queue keeps them
        // from piling up, and other messages are dispatched.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
}

DWORD OpcClientThreadProc(LPVOID parameter)
{
    auto* object = static_cast<CObject*>(parameter);
    // The type check guards the downcast; a wrong argument ends the thread with -1 and leaves the
    // worker count alone.
    if (!object || !object->IsKindOf(RUNTIME_CLASS(COpcClient)))
        return static_cast<DWORD>(-1);
    auto* client = static_cast<COpcClient*>(object);
    client->RunWorker();
    // The run stop's wait ends only when the client is gone.
    delete client;
    // The cache belongs to the calling thread, so it is freed here, before the count tells a
    // waiting run stop that this worker is done.
    FreeThreadTimeCache();
    LowerRunningOpcWorkers();
    return 0;
}
