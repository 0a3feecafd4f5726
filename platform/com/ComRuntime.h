// Inside the component layer (not for the system's code): apartments, the objects this
// process hands to other apartments and processes (exports), the proxies it holds for objects
// elsewhere, and the channels calls travel on. One runtime lives from the first CoInitialize
// of the process to the last CoUninitialize.
//
// An exported object belongs to the apartment that first handed it out: a single-threaded
// apartment (its thread) or the process's multithreaded apartment. Calls for it run there: on
// that thread as a thread call (PostThreadCall), or on a thread of the layer's own pool.
// References that other apartments and processes hold are counted per holder (an account:
// the endpoint name of a process, this process's own for its other apartments); a process
// that goes away gives up its account. The object is released in its apartment when no
// account and no transfer holds it any more.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/WireFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvo::com
{
// Apartment ids: a single-threaded apartment is its thread's id.
constexpr DWORD kMultithreaded = 0;
constexpr DWORD kNoApartment = 0xFFFFFFFF;

// The calling thread's apartment; a thread that never initialised COM counts as a member of
// the multithreaded apartment for calls on proxies (as on the platform, once any thread has
// initialised it).
DWORD CurrentApartment();
bool CurrentThreadInitialized();
// Pool threads of the layer belong to the multithreaded apartment without initialising it.
void MarkPoolThread();

// The endpoint of the process whose call the calling thread is carrying out (Execute), or
// null outside one.
const std::string* CurrentCallerEndpoint();
// The network address of that caller ("address:port (network)") when it called over the
// network, or null.
const std::string* CurrentCallerNetworkPeer();
// The process id an endpoint name carries ("p<pid>-..."); 0 for another name.
DWORD EndpointProcessId(const std::string& endpoint);

// While one lives, the jobs the calling thread hands to its own apartment (RunInApartment)
// wait in its queue instead of running on the spot.
class QueuedJobsOnly
{
public:
    QueuedJobsOnly();
    ~QueuedJobsOnly();
    QueuedJobsOnly(const QueuedJobsOnly&) = delete;
    QueuedJobsOnly& operator=(const QueuedJobsOnly&) = delete;

private:
    bool m_before;
};

// How long a caller waits for an answer before RPC_E_TIMEOUT: 60 s; 0 puts that back.
DWORD CallTimeout();
void SetCallTimeout(DWORD milliseconds);

class Runtime;
class Channel;
class ProxyManager;

// An answer: the status of the call itself (the transport's), then the method's answer.
struct Reply
{
    HRESULT status = S_OK;
    std::vector<std::uint8_t> payload;
    std::vector<WireReference> references;
};

// What a caller may read for itself while it waits for its answer (a connection's socket), so
// that the answer does not pass through another thread first.
class WaitInput
{
public:
    virtual ~WaitInput() = default;
    virtual int Descriptor() const = 0;
    // Said before and after each sleep that watches the descriptor.
    virtual void Watching(bool on) = 0;
    // The descriptor has input: takes what is there and hands it on.
    virtual void Take() = 0;
};

// One waiting call.
class PendingCall
{
public:
    // A tracked call is ended by the runtime's shutdown; calls on a connection end with it.
    explicit PendingCall(bool tracked = false);
    ~PendingCall();
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    // The first completion counts.
    void Complete(Reply reply);
    void Fail(HRESULT status);
    // Waits (serving incoming calls on a single-threaded apartment) until completed or the
    // time-out; RPC_E_TIMEOUT then. With `input`, the waiting thread reads that for itself.
    HRESULT Wait(DWORD timeout, WaitInput* input = nullptr);
    Reply Take();

private:
    static void ServeCalls();

    std::mutex m_mutex;
    std::atomic<bool> m_done{false};
    Reply m_reply;
    HANDLE m_event;
    bool m_tracked;
    // The thread in Wait; a completion on that very thread (it read its own answer) needs no
    // signal.
    std::atomic<DWORD> m_waiter{0};
};

// Where the calls of a proxy go and where the references it receives come from: another
// apartment of this process, or a connection to another process.
class Channel : public ReferenceMarshaller, public std::enable_shared_from_this<Channel>
{
public:
    ~Channel() override = default;
    // The endpoint name of the process at the other end (this process's own for the local
    // channel); the account that references sent on the channel are counted in.
    virtual const std::string& PeerEndpoint() const = 0;
    // The peer's network address for a network connection, else empty.
    virtual const std::string& NetworkPeer() const
    {
        static const std::string none;
        return none;
    }
    virtual bool Alive() const = 0;
    // Sends a call for the object; `arguments` gives its references to the message. A
    // transport failure is the reply's status.
    virtual Reply Call(std::uint64_t oid, REFIID iid, std::uint16_t method, WireWriter& arguments) = 0;
    // Whether the object answers for the interface (asked in its apartment).
    virtual HRESULT QueryRemoteInterface(std::uint64_t oid, REFIID iid) = 0;
    // Gives back `count` references counted for this process.
    virtual void ReleaseReferences(std::uint64_t oid, std::int64_t count) = 0;
    // Asks the owner to hold a reference for another process until it claims it.
    virtual HRESULT PinForTransfer(std::uint64_t oid, const std::string& forEndpoint,
                                   std::uint64_t& token) = 0;
    virtual void Redeem(std::uint64_t oid, std::uint64_t token) = 0;

    // ReferenceMarshaller, shared by every channel.
    HRESULT Export(IUnknown* object, REFIID iid, WireReference& reference) override;
    HRESULT Import(const WireReference& reference, REFIID iid, IUnknown** object) override;
    void Discard(const WireReference& reference, bool received) override;
};

// The proxy of one object held in this process: its identity (IUnknown), the proxies of its
// interfaces, and the references it holds at the owner.
class ProxyManager final : public IUnknown
{
public:
    ProxyManager(std::shared_ptr<Runtime> runtime, std::shared_ptr<Channel> channel, std::string owner,
                 std::uint64_t oid);
    ~ProxyManager();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    Channel& GetChannel() { return *m_channel; }
    const std::shared_ptr<Channel>& ChannelPointer() const { return m_channel; }
    const std::string& Owner() const { return m_owner; }
    std::uint64_t Oid() const { return m_oid; }
    // References counted for this process at the owner; under the runtime's lock.
    std::int64_t credits = 0;
    std::atomic<ULONG> references{0};
    // Interfaces known to be there without asking (the sender marshalled them).
    void KnowInterface(REFIID iid);

private:
    HRESULT InterfaceProxyFor(REFIID iid, bool ask, void** object);

    std::shared_ptr<Runtime> m_runtime;
    std::shared_ptr<Channel> m_channel;
    std::string m_owner;
    std::uint64_t m_oid;
    std::mutex m_mutex;
    std::vector<std::pair<IID, class InterfaceProxy*>> m_interfaces;
    std::vector<IID> m_known;
    std::vector<IID> m_refused;
};

// An object of this process that lives in `apartment`, as the calling thread may use it: the
// object itself in its own apartment, a proxy elsewhere.
HRESULT ObjectForCurrentApartment(IUnknown* object, DWORD apartment, REFIID iid, void** result);

// The private interface a proxy answers with its manager, so that the layer recognises its
// own proxies wherever they are passed.
inline constexpr IID IID_IKorvoProxyManager{
    0x6B6F7276, 0x6F00, 0x4350, {0x52, 0x4F, 0x58, 0x59, 0x4D, 0x47, 0x52, 0x01}};

// An object of this process that others hold.
struct Export
{
    std::uint64_t oid = 0;
    IUnknown* identity = nullptr;
    DWORD apartment = kMultithreaded;
    // Under the runtime's lock.
    std::map<std::string, std::int64_t> accounts;
    std::int64_t pins = 0;
    bool retired = false;

    // Interface pointers asked for by calls; under `mutex`.
    std::mutex mutex;
    std::vector<std::pair<IID, IUnknown*>> interfaces;
    // The interface, asked for (in the apartment) when it is not known yet.
    HRESULT InterfaceFor(REFIID iid, IUnknown** object);
    void ReleasePointers();
};

class Runtime : public std::enable_shared_from_this<Runtime>
{
public:
    // The running runtime or null.
    static std::shared_ptr<Runtime> Current();

    Runtime();
    ~Runtime();

    const std::string& Endpoint() const { return m_endpoint; }
    // The channel to the other apartments of this process.
    std::shared_ptr<Channel> Local();

    // ---- Exports ----
    // Hands out `object` (asked for `iid`) from the calling thread's apartment: an existing
    // export of the same identity, or a new one. One reference is counted in `account`.
    HRESULT ExportObject(IUnknown* object, REFIID iid, const std::string& account, std::uint64_t& oid,
                         DWORD apartment = kNoApartment);
    std::shared_ptr<Export> FindExport(std::uint64_t oid);
    void AddReferences(std::uint64_t oid, const std::string& account, std::int64_t count);
    void ReleaseReferences(std::uint64_t oid, const std::string& account, std::int64_t count);
    HRESULT Pin(std::uint64_t oid, const std::string& forEndpoint, std::uint64_t& token);
    // Moves a transfer into the account; false when no such transfer is waiting.
    bool Redeem(std::uint64_t oid, std::uint64_t token, const std::string& account);
    void Unpin(std::uint64_t oid, std::uint64_t token);
    // A process went away: everything counted for it is given up.
    void ForgetAccount(const std::string& account);

    // ---- Proxies ----
    // The proxy of (channel, oid), made when there is none, with `credits` more references.
    ProxyManager* ImportProxy(const std::shared_ptr<Channel>& channel, const std::string& owner,
                              std::uint64_t oid, std::int64_t credits);
    void ForgetProxy(ProxyManager* proxy);

    // ---- Calls ----
    // Runs `job` in the apartment (on its thread, on a pool thread, or at once when the caller
    // is in it). `orphaned` runs instead when the job can never run (its thread is gone).
    void RunInApartment(DWORD apartment, std::function<void()> job, std::function<void()> orphaned);
    // Carries out a call that arrived for an export: the method's answer.
    Reply Execute(Channel& from, std::uint64_t oid, REFIID iid, std::uint16_t method,
                  const std::vector<std::uint8_t>& payload, std::vector<WireReference>& references);

    // ---- Apartments ----
    // A thread left its apartment for good: its exports are released there.
    void LeaveApartment(DWORD apartment);
    // The last CoUninitialize of the process.
    void Shutdown();
    bool Stopping() const { return m_stopping.load(); }

    // ---- Pool ----
    void Submit(std::function<void()> job);

    // The transport to other processes, made on first use.
    class Transport& GetTransport();

private:
    void RetireLocked(std::shared_ptr<Export> entry, std::vector<std::shared_ptr<Export>>& retired);
    void ReleaseRetired(std::vector<std::shared_ptr<Export>>& retired);
    void ExpirePinsLocked(std::vector<std::shared_ptr<Export>>& retired);

    struct PinRecord
    {
        std::uint64_t oid;
        std::string forEndpoint;
        DWORD madeAt;
    };

    std::string m_endpoint;
    std::shared_ptr<Channel> m_local;
    std::mutex m_mutex;
    std::uint64_t m_nextOid = 1;
    std::uint64_t m_nextToken = 1;
    std::map<std::uint64_t, std::shared_ptr<Export>> m_exports;
    std::map<IUnknown*, std::uint64_t> m_byIdentity;
    std::map<std::uint64_t, PinRecord> m_pins;
    std::map<std::pair<Channel*, std::uint64_t>, ProxyManager*> m_proxies;
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<class Pool> m_pool;
    std::unique_ptr<class Transport> m_transport;
    std::mutex m_transportMutex;
};

// Started by the first apartment of the process and ended with the last (ComLibrary.cpp).
std::shared_ptr<Runtime> StartRuntime();
// Takes the runtime away from new users; the caller shuts it down.
std::shared_ptr<Runtime> DetachRuntime();
} // namespace korvo::com
