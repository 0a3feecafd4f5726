// COpcClient: the client of one OPC Data Access server description while run mode is on. It
// owns a group per data block with variables, the three objects that receive the server's
// data, and one worker thread that makes every call to the server: connecting (at most every
// 60 s, switching variants when the description asks for it), creating groups and items,
// writing, the status watch (every 5 s), the data watch (a refresh after 300 s without data,
// a disconnect 60 s later) and disconnecting. The run cycle collects the groups' data and
// writes; the run stop stops the client, and its worker deletes it.
#pragma once

#include "korvo/model/CommLinks.h"
#include "korvo/util/TimeZoneConverter.h"

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Sync.h"
#include "platform/com/ComTypes.h"

#include <atomic>
#include <mutex>
#include <vector>

class CDbs;
class CPMaker;
class COpcGroup;
class COPCSink;
class COPCDataCallback;
class IOPCServer;
class SysDescription;

class COpcClient : public CObject, public OpcServerLink
{
    DECLARE_DYNAMIC(COpcClient)
public:
    // State flags.
    static constexpr WORD kConnected = 0x0001;
    static constexpr WORD kComInitialised = 0x0002;
    static constexpr WORD kStarted = 0x0004;
    static constexpr WORD kStop = 0x0008;
    static constexpr WORD kNetwork = 0x0010;
    static constexpr WORD kSwitchVariant = 0x0020;
    static constexpr WORD kCommGood = 0x0080;
    static constexpr WORD kDisconnectRequest = 0x0100;
    static constexpr WORD kDisconnectedByClient = 0x0200;
    static constexpr WORD kConnectAtOnce = 0x0400;
    static constexpr WORD kAttemptFailed = 0x1000;
    static constexpr WORD kRefreshRequested = 0x2000;
    static constexpr WORD kRatesChanged = 0x4000;

    // Milliseconds of the tick count.
    static constexpr DWORD kAttemptPeriod = 60000;
    static constexpr DWORD kBackdate = 61000;
    static constexpr DWORD kStatusPeriod = 5000;
    static constexpr DWORD kItemRetryPeriod = 300000;
    static constexpr DWORD kDataSilence = 300000;
    static constexpr DWORD kRefreshAnswer = 60000;
    static constexpr DWORD kLoopWait = 1000;

    // Starts the worker at once; it makes no attempt before the started flag is set.
    explicit COpcClient(SysDescription* description);
    ~COpcClient() override;
    COpcClient(const COpcClient&) = delete;
    COpcClient& operator=(const COpcClient&) = delete;

    // ---- The run-time core (main thread) ----
    COpcGroup* AddGroup(const char* name, float percentDeadband, DWORD updateRate, CDbs* block);
    // Set by the run start once every station is prepared.
    void SetStarted() { SetFlags(kStarted); }
    // Moves the groups' new data into their variables and hands their writes to the worker.
    void CollectWrites();
    void RequestGroupUpdate() override { SetFlags(kRatesChanged); }
    // The next loop pass of the worker attempts a connection.
    void ConnectNow();
    // Disarms the receivers, points every item at the status variable and makes the worker
    // end; the worker deletes the client. The client must not be touched afterwards.
    void Stop();

    // ---- The state the core shows ----
    void Lock() override { EnterCriticalSection(&m_lock); }
    void Unlock() override { LeaveCriticalSection(&m_lock); }
    WORD GetStatus() const override { return m_flags.load(); }
    void SetStatus(WORD status) override;
    BOOL HasServer() const override { return m_server.load() != nullptr; }
    int GetServerState() const override { return static_cast<int>(m_serverState.load()); }
    // Flag 0x0001 with a server interface and without 0x0200.
    BOOL IsConnected() const;
    CString GetDisplayName() const;
    CString GetShortName() const;

    // ---- Groups, items and receivers ----
    int GetGroupCount() const;
    // Group of client handle n is GetGroup(n - 1); null outside.
    COpcGroup* GetGroup(int index) const;
    std::vector<COpcGroup*> GetGroups() const;
    DWORD TakeNextGroupHandle() { return m_nextGroupHandle++; }
    IOPCServer* GetServer() const { return m_server.load(); }
    COPCSink* GetDataSink() const { return m_dataSink; }
    COPCSink* GetWriteSink() const { return m_writeSink; }
    COPCDataCallback* GetDataCallback() const { return m_dataCallback; }
    HANDLE GetWakeEvent() const { return m_wakeEvent; }
    CPMaker* GetStatusVariable() const { return m_statusVariable; }
    SysDescription* GetDescription() const { return m_description; }
    // A data change arrived: the last data time becomes now and a pending refresh is answered.
    void NoteDataArrived();
    // The run cycle's time converter of this client (main thread).
    CTimeZoneConverter& GetTimeConverter() { return m_converter; }

    // ---- The log ----
    BOOL IsLogOn() const { return m_logSwitch != 0; }
    BOOL IsTraceOn() const { return m_traceSwitch != 0; }
    void Log(const char* text) const;
    // `format` holds one "%s", filled with `argument`.
    void LogFormat(const char* format, const CString& argument) const;
    void LogSystemError(const CString& context, HRESULT result) const;

    // Frees the calling thread's time-conversion cache (receivers on foreign threads).
    static void FreeCallerTimeCache();

    // Passes of the worker loop so far (tests wait on it).
    DWORD GetLoopPasses() const { return m_loopPasses.load(); }
    DWORD GetWorkerThreadId() const { return m_threadId; }

    void SetFlags(WORD flags) { m_flags.fetch_or(flags); }
    void ClearFlags(WORD flags) { m_flags.fetch_and(static_cast<WORD>(~flags)); }
    BOOL HasFlags(WORD flags) const { return (m_flags.load() & flags) != 0; }

private:
    friend DWORD OpcClientThreadProc(LPVOID parameter);
    void RunWorker();
    void Connect();
    void FailAttempt();
    void Disconnect(BOOL serverGone);
    void UpdateServerNames();
    void CheckLiving();
    void WatchData();
    void ArmReceivers(BOOL arm);
    BOOL AnyReceiverBusy() const;
    void WriteGroups();

    CString m_displayName;
    CString m_shortName;
    CString m_nodeName;
    CString m_progId;
    CString m_clsidText;
    SysDescription* m_description;
    DWORD m_logSwitch;
    DWORD m_traceSwitch;
    std::atomic<WORD> m_flags{0};
    std::atomic<IOPCServer*> m_server{nullptr};
    std::atomic<DWORD> m_serverState{2};
    std::vector<COpcGroup*> m_groups;
    DWORD m_nextGroupHandle = 1;
    COPCSink* m_dataSink = nullptr;
    COPCSink* m_writeSink = nullptr;
    COPCDataCallback* m_dataCallback = nullptr;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_wakeEvent = nullptr;
    std::atomic<DWORD> m_lastAttempt{0};
    std::atomic<DWORD> m_itemRetry{0};
    std::atomic<DWORD> m_lastData{0};
    std::atomic<DWORD> m_refreshTime{0};
    CPMaker* m_statusVariable = nullptr;
    CDbs* m_privateBlock = nullptr;
    SysDescription* m_privateDescription = nullptr;
    CRITICAL_SECTION m_lock;
    // Guards the group list between the run start and the worker.
    mutable std::mutex m_groupsMutex;
    CTimeZoneConverter m_converter;
    std::atomic<DWORD> m_loopPasses{0};
    int m_clockListener = 0;
};

// The worker thread of a client; 0 when the client ended, -1 for an argument that is no
// client.
DWORD OpcClientThreadProc(LPVOID parameter);

// Every client that exists.
class COpcClientList
{
public:
    void Add(COpcClient* client);
    void Remove(COpcClient* client);
    std::vector<COpcClient*> Snapshot() const;
    int GetSize() const;

private:
    mutable std::mutex m_mutex;
    std::vector<COpcClient*> m_clients;
};
extern COpcClientList g_opcClients;
