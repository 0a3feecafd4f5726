// The runtime: exports, transfers, proxies, calls between apartments and the pool of the
// multithreaded apartment.
#include "platform/com/ComRuntime.h"

#include "platform/base/KernelObject.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComTransport.h"
#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/TaskMemory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>

namespace korvo::com
{
namespace
{
constexpr DWORD kDefaultCallTimeout = 60000;
// A transfer that nobody claims within this time is given up.
constexpr DWORD kPinLifetime = 120000;

std::atomic<DWORD> g_callTimeout{kDefaultCallTimeout};

DWORD SteadyMilliseconds()
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// Runs `job` once, or `orphaned` when it was dropped without running.
struct OnceJob
{
    std::function<void()> job;
    std::function<void()> orphaned;
    bool ran = false;
    ~OnceJob()
    {
        if (!ran && orphaned)
            orphaned();
    }
    void Run()
    {
        ran = true;
        job();
    }
};

std::int64_t TotalLocked(const Export& entry)
{
    std::int64_t total = entry.pins;
    for (const auto& [account, count] : entry.accounts)
        total += count;
    return total;
}

// The apartment an object handed out by the calling thread belongs to.
DWORD ExportingApartment()
{
    const DWORD apartment = CurrentApartment();
    return apartment == kNoApartment ? kMultithreaded : apartment;
}

// Pending calls that a shutdown must end.
std::mutex g_pendingMutex;
std::set<PendingCall*>& LivePending()
{
    static auto* live = new std::set<PendingCall*>;
    return *live;
}
} // namespace

namespace
{
thread_local const Channel* t_caller = nullptr;

// The caller of the call a thread carries out, for as long as it runs (calls nest while a
// single-threaded apartment waits for its own outgoing calls).
class CallerScope
{
public:
    explicit CallerScope(const Channel& channel) : m_saved(t_caller) { t_caller = &channel; }
    ~CallerScope() { t_caller = m_saved; }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    const Channel* m_saved;
};
} // namespace

const std::string* CurrentCallerEndpoint()
{
    return t_caller ? &t_caller->PeerEndpoint() : nullptr;
}

const std::string* CurrentCallerNetworkPeer()
{
    return t_caller && !t_caller->NetworkPeer().empty() ? &t_caller->NetworkPeer() : nullptr;
}

DWORD EndpointProcessId(const std::string& endpoint)
{
    if (endpoint.size() < 2 || endpoint[0] != 'p')
        return 0;
    DWORD pid = 0;
    for (std::size_t i = 1; i < endpoint.size() && endpoint[i] != '-'; ++i)
    {
        if (endpoint[i] < '0' || endpoint[i] > '9' || pid > 0x0FFFFFFF)
            return 0;
        pid = pid * 10 + static_cast<DWORD>(endpoint[i] - '0');
    }
    return pid;
}

DWORD CallTimeout()
{
    return g_callTimeout.load();
}

void SetCallTimeout(DWORD milliseconds)
{
    g_callTimeout = milliseconds ? milliseconds : kDefaultCallTimeout;
}

// ---- Pending calls ----

namespace
{
// Events of finished calls, kept per thread for the next ones (a call makes no kernel object).
struct EventPool
{
    std::vector<HANDLE> free;
    ~EventPool()
    {
        for (HANDLE event : free)
            CloseHandle(event);
    }
};
thread_local EventPool t_events;

HANDLE TakeEvent()
{
    if (t_events.free.empty())
        return CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE event = t_events.free.back();
    t_events.free.pop_back();
    return event;
}
} // namespace

PendingCall::PendingCall(bool tracked) : m_event(TakeEvent()), m_tracked(tracked)
{
    if (m_tracked)
    {
        std::lock_guard lock(g_pendingMutex);
        LivePending().insert(this);
    }
}

PendingCall::~PendingCall()
{
    if (m_tracked)
    {
        std::lock_guard lock(g_pendingMutex);
        LivePending().erase(this);
    }
    // A completion that nobody waited for leaves the event set: the next user checks its own
    // call's state after every wake-up anyway.
    if (t_events.free.size() < 8)
        t_events.free.push_back(m_event);
    else
        CloseHandle(m_event);
}

void PendingCall::Complete(Reply reply)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_reply = std::move(reply);
        m_done = true;
    }
    if (m_waiter.load(std::memory_order_relaxed) != GetCurrentThreadId())
        SetEvent(m_event);
}

void PendingCall::Fail(HRESULT status)
{
    Reply reply;
    reply.status = status;
    Complete(std::move(reply));
}

HRESULT PendingCall::Wait(DWORD timeout, WaitInput* input)
{
    const DWORD start = SteadyMilliseconds();
    const bool apartmentThread = CurrentApartment() != kNoApartment && CurrentApartment() != kMultithreaded;
    m_waiter = GetCurrentThreadId();
    for (;;)
    {
        if (m_done.load(std::memory_order_acquire))
            return S_OK;
        const DWORD elapsed = SteadyMilliseconds() - start;
        if (elapsed >= timeout)
        {
            Fail(RPC_E_TIMEOUT);
            return m_reply.status == RPC_E_TIMEOUT ? RPC_E_TIMEOUT : S_OK;
        }
        const DWORD remaining = timeout - elapsed;
        // A single-threaded apartment serves the calls that come in meanwhile (a callback of
        // the object it is calling among them).
        const DWORD wakeMask = apartmentThread ? QS_SENDMESSAGE : 0;
        if (input)
        {
            input->Watching(true);
            const DWORD result =
                korvo::kernel::MsgWaitForHandlesOrInput(1, &m_event, remaining, wakeMask, input->Descriptor());
            input->Watching(false);
            if (result == WAIT_FAILED)
                input = nullptr; // the thread cannot watch it: the connection's reader reads
            else if (result == WAIT_OBJECT_0 + (wakeMask ? 2 : 1))
                input->Take();
            else if (wakeMask && result == WAIT_OBJECT_0 + 1)
                ServeCalls();
            continue;
        }
        if (apartmentThread)
        {
            const DWORD result = MsgWaitForMultipleObjects(1, &m_event, FALSE, remaining, QS_SENDMESSAGE);
            if (result == WAIT_OBJECT_0 + 1)
                ServeCalls();
        }
        else
        {
            WaitForSingleObject(m_event, remaining);
        }
    }
}

void PendingCall::ServeCalls()
{
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

Reply PendingCall::Take()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_reply);
}

// ---- Pool of the multithreaded apartment ----

class Pool
{
public:
    ~Pool() { Stop(); }

    bool Submit(std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
        if (m_idle == 0)
            m_threads.emplace_back([this] { Work(); });
        else
            m_wake.notify_one();
        return true;
    }

    void Stop()
    {
        std::vector<std::thread> threads;
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            threads.swap(m_threads);
            dropped.swap(m_jobs);
        }
        m_wake.notify_all();
        dropped.clear();
        for (auto& thread : threads)
        {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    void Work()
    {
        MarkPoolThread();
        std::unique_lock lock(m_mutex);
        for (;;)
        {
            if (m_jobs.empty())
            {
                if (m_stopping)
                    return;
                ++m_idle;
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                --m_idle;
                continue;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
};

// ---- The channel to the other apartments of this process ----

namespace
{
class LocalChannel final : public Channel
{
public:
    explicit LocalChannel(std::weak_ptr<Runtime> runtime, std::string endpoint)
        : m_runtime(std::move(runtime)), m_endpoint(std::move(endpoint))
    {}

    const std::string& PeerEndpoint() const override { return m_endpoint; }
    bool Alive() const override
    {
        auto runtime = m_runtime.lock();
        return runtime && !runtime->Stopping();
    }

    Reply Call(std::uint64_t oid, REFIID iid, std::uint16_t method, WireWriter& arguments) override
    {
        Reply failed;
        failed.status = RPC_E_DISCONNECTED;
        auto runtime = m_runtime.lock();
        if (!runtime || runtime->Stopping())
            return failed;
        auto entry = runtime->FindExport(oid);
        if (!entry)
            return failed;
        auto pending = std::make_shared<PendingCall>(true);
        auto payload = std::make_shared<std::vector<std::uint8_t>>(std::move(arguments.Bytes()));
        auto references = std::make_shared<std::vector<WireReference>>(std::move(arguments.References()));
        arguments.Sent();
        auto self = std::static_pointer_cast<LocalChannel>(shared_from_this());
        const IID interfaceId = iid;
        runtime->RunInApartment(
            entry->apartment,
            [runtime, self, pending, payload, references, oid, interfaceId, method] {
                pending->Complete(runtime->Execute(*self, oid, interfaceId, method, *payload, *references));
            },
            [self, pending, references] {
                for (const WireReference& reference : *references)
                    self->Discard(reference, true);
                references->clear();
                pending->Fail(RPC_E_DISCONNECTED);
            });
        const HRESULT waited = pending->Wait(CallTimeout());
        Reply reply = pending->Take();
        if (FAILED(waited))
            reply.status = waited;
        if (FAILED(reply.status))
        {
            for (const WireReference& reference : reply.references)
                Discard(reference, true);
            reply.references.clear();
        }
        return reply;
    }

    HRESULT QueryRemoteInterface(std::uint64_t oid, REFIID iid) override
    {
        auto runtime = m_runtime.lock();
        if (!runtime || runtime->Stopping())
            return RPC_E_DISCONNECTED;
        auto entry = runtime->FindExport(oid);
        if (!entry)
            return RPC_E_DISCONNECTED;
        auto pending = std::make_shared<PendingCall>(true);
        const IID interfaceId = iid;
        runtime->RunInApartment(
            entry->apartment,
            [entry, pending, interfaceId] {
                IUnknown* object = nullptr;
                Reply reply;
                reply.status = entry->InterfaceFor(interfaceId, &object);
                if (object)
                    object->Release();
                pending->Complete(std::move(reply));
            },
            [pending] { pending->Fail(RPC_E_DISCONNECTED); });
        const HRESULT waited = pending->Wait(CallTimeout());
        return FAILED(waited) ? waited : pending->Take().status;
    }

    void ReleaseReferences(std::uint64_t oid, std::int64_t count) override
    {
        if (auto runtime = m_runtime.lock())
            runtime->ReleaseReferences(oid, m_endpoint, count);
    }

    HRESULT PinForTransfer(std::uint64_t oid, const std::string& forEndpoint, std::uint64_t& token) override
    {
        auto runtime = m_runtime.lock();
        return runtime ? runtime->Pin(oid, forEndpoint, token) : RPC_E_DISCONNECTED;
    }

    void Redeem(std::uint64_t oid, std::uint64_t token) override
    {
        if (auto runtime = m_runtime.lock())
            runtime->Redeem(oid, token, m_endpoint);
    }

private:
    std::weak_ptr<Runtime> m_runtime;
    std::string m_endpoint;
};

std::string MakeEndpointName()
{
    std::random_device random;
    const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    char name[48];
    std::snprintf(name, sizeof name, "p%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(bits));
    return name;
}
} // namespace

// ---- References of a channel ----

HRESULT Channel::Export(IUnknown* object, REFIID iid, WireReference& reference)
{
    auto runtime = Runtime::Current();
    if (!runtime || runtime->Stopping())
        return CO_E_NOTINITIALIZED;
    reference.iid = iid;
    reference.token = 0;
    ProxyManager* proxy = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IKorvoProxyManager, reinterpret_cast<void**>(&proxy))) && proxy)
    {
        HRESULT hr = S_OK;
        reference.oid = proxy->Oid();
        reference.endpoint = proxy->Owner();
        if (proxy->Owner() == runtime->Endpoint())
        {
            // A proxy of an object of this process: the object itself is handed out.
            if (!runtime->FindExport(proxy->Oid()))
                hr = CO_E_OBJNOTCONNECTED;
            else
                runtime->AddReferences(proxy->Oid(), PeerEndpoint(), 1);
        }
        else if (!proxy->GetChannel().Alive())
        {
            hr = RPC_E_DISCONNECTED;
        }
        else
        {
            // The owner holds the object for the receiver until it claims it.
            hr = proxy->GetChannel().PinForTransfer(proxy->Oid(), PeerEndpoint(), reference.token);
        }
        proxy->Release();
        return hr;
    }
    reference.endpoint = runtime->Endpoint();
    const HRESULT hr = runtime->ExportObject(object, iid, PeerEndpoint(), reference.oid);
    if (SUCCEEDED(hr) && PeerEndpoint() != runtime->Endpoint())
        runtime->GetTransport().Listen(); // so that a third process that gets it can call
    return hr;
}

HRESULT Channel::Import(const WireReference& reference, REFIID iid, IUnknown** object)
{
    *object = nullptr;
    auto runtime = Runtime::Current();
    if (!runtime || runtime->Stopping())
        return CO_E_NOTINITIALIZED;
    const std::string& self = runtime->Endpoint();
    if (reference.endpoint == self)
    {
        if (!reference.token && PeerEndpoint() != self)
            throw WireError(); // a peer cannot count references to our own objects
        auto entry = runtime->FindExport(reference.oid);
        if (reference.token && !runtime->Redeem(reference.oid, reference.token, self))
            return CO_E_OBJNOTCONNECTED;
        if (!entry)
            return CO_E_OBJNOTCONNECTED;
        if (entry->apartment == ExportingApartment())
        {
            // Back home: the object itself.
            IUnknown* direct = nullptr;
            const HRESULT hr = entry->InterfaceFor(iid, &direct);
            runtime->ReleaseReferences(reference.oid, self, 1);
            *object = direct;
            return hr;
        }
        ProxyManager* proxy = runtime->ImportProxy(runtime->Local(), self, reference.oid, 1);
        proxy->KnowInterface(reference.iid);
        const HRESULT hr = proxy->QueryInterface(iid, reinterpret_cast<void**>(object));
        proxy->Release();
        return hr;
    }
    std::shared_ptr<Channel> channel;
    if (!reference.token)
    {
        if (reference.endpoint != PeerEndpoint())
            throw WireError();
        channel = shared_from_this();
    }
    else if (reference.endpoint == PeerEndpoint())
    {
        channel = shared_from_this();
        channel->Redeem(reference.oid, reference.token);
    }
    else
    {
        HRESULT error = S_OK;
        channel = runtime->GetTransport().Connect(reference.endpoint, error);
        if (!channel)
            return FAILED(error) ? error : CO_E_OBJNOTCONNECTED;
        channel->Redeem(reference.oid, reference.token);
    }
    ProxyManager* proxy = runtime->ImportProxy(channel, reference.endpoint, reference.oid, 1);
    proxy->KnowInterface(reference.iid);
    const HRESULT hr = proxy->QueryInterface(iid, reinterpret_cast<void**>(object));
    proxy->Release();
    return hr;
}

void Channel::Discard(const WireReference& reference, bool received)
{
    auto runtime = Runtime::Current();
    if (!runtime || runtime->Stopping())
        return;
    const std::string& self = runtime->Endpoint();
    if (reference.endpoint == self)
    {
        if (reference.token)
            runtime->Unpin(reference.oid, reference.token);
        else
            runtime->ReleaseReferences(reference.oid, PeerEndpoint(), 1);
        return;
    }
    if (!received && !reference.token)
        return; // nothing of ours was counted
    std::shared_ptr<Channel> owner;
    if (reference.endpoint == PeerEndpoint())
    {
        owner = shared_from_this();
    }
    else
    {
        HRESULT error = S_OK;
        owner = runtime->GetTransport().Connect(reference.endpoint, error);
    }
    if (!owner)
        return; // the owner gives the transfer up in time
    if (reference.token)
        owner->Redeem(reference.oid, reference.token);
    owner->ReleaseReferences(reference.oid, 1);
}

// ---- Exports ----

HRESULT Export::InterfaceFor(REFIID iid, IUnknown** object)
{
    *object = nullptr;
    {
        std::lock_guard lock(mutex);
        for (auto& [known, pointer] : interfaces)
        {
            if (known == iid)
            {
                pointer->AddRef();
                *object = pointer;
                return S_OK;
            }
        }
        if (retired)
            return RPC_E_DISCONNECTED;
    }
    IUnknown* found = nullptr;
    const HRESULT hr = identity->QueryInterface(iid, reinterpret_cast<void**>(&found));
    if (FAILED(hr) || !found)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    std::lock_guard lock(mutex);
    for (auto& [known, pointer] : interfaces)
    {
        if (known == iid)
        {
            found->Release();
            pointer->AddRef();
            *object = pointer;
            return S_OK;
        }
    }
    interfaces.emplace_back(iid, found);
    found->AddRef();
    *object = found;
    return S_OK;
}

void Export::ReleasePointers()
{
    std::vector<std::pair<IID, IUnknown*>> held;
    IUnknown* self = nullptr;
    {
        std::lock_guard lock(mutex);
        held.swap(interfaces);
        self = identity;
        identity = nullptr;
    }
    for (auto& [iid, pointer] : held)
        pointer->Release();
    if (self)
        self->Release();
}

// ---- Proxy manager ----

ProxyManager::ProxyManager(std::shared_ptr<Runtime> runtime, std::shared_ptr<Channel> channel,
                           std::string owner, std::uint64_t oid)
    : m_runtime(std::move(runtime)), m_channel(std::move(channel)), m_owner(std::move(owner)), m_oid(oid)
{}

ProxyManager::~ProxyManager()
{
    for (auto& [iid, proxy] : m_interfaces)
        delete proxy;
}

HRESULT ProxyManager::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IKorvoProxyManager)
    {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    return InterfaceProxyFor(iid, true, object);
}

ULONG ProxyManager::AddRef()
{
    return ++references;
}

ULONG ProxyManager::Release()
{
    const ULONG left = --references;
    if (left == 0)
    {
        m_runtime->ForgetProxy(this);
        delete this;
    }
    return left;
}

void ProxyManager::KnowInterface(REFIID iid)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_known.begin(), m_known.end(), iid) == m_known.end())
        m_known.push_back(iid);
}

HRESULT ProxyManager::InterfaceProxyFor(REFIID iid, bool ask, void** object)
{
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [have, proxy] : m_interfaces)
        {
            if (have == iid)
            {
                AddRef();
                *object = proxy->Interface();
                return S_OK;
            }
        }
        if (std::find(m_refused.begin(), m_refused.end(), iid) != m_refused.end())
            return E_NOINTERFACE;
        known = std::find(m_known.begin(), m_known.end(), iid) != m_known.end();
    }
    const InterfaceMarshaller* marshaller = FindInterfaceMarshaller(iid);
    if (!marshaller)
        return E_NOINTERFACE;
    if (!known)
    {
        if (!ask)
            return E_NOINTERFACE;
        const HRESULT hr = m_channel->QueryRemoteInterface(m_oid, iid);
        if (FAILED(hr))
        {
            if (hr == E_NOINTERFACE)
            {
                std::lock_guard lock(m_mutex);
                m_refused.push_back(iid);
            }
            return hr;
        }
    }
    InterfaceProxy* made = marshaller->createProxy(*this);
    if (!made)
        return E_OUTOFMEMORY;
    std::lock_guard lock(m_mutex);
    for (auto& [have, proxy] : m_interfaces)
    {
        if (have == iid)
        {
            delete made;
            AddRef();
            *object = proxy->Interface();
            return S_OK;
        }
    }
    m_interfaces.emplace_back(iid, made);
    AddRef();
    *object = made->Interface();
    return S_OK;
}

// ---- Interface proxies ----

HRESULT InterfaceProxy::ObjectQueryInterface(REFIID iid, void** object)
{
    return m_manager.QueryInterface(iid, object);
}

ULONG InterfaceProxy::ObjectAddRef()
{
    return m_manager.AddRef();
}

ULONG InterfaceProxy::ObjectRelease()
{
    return m_manager.Release();
}

ReferenceMarshaller* InterfaceProxy::References()
{
    return &m_manager.GetChannel();
}

HRESULT InterfaceProxy::Invoke(REFIID iid, unsigned method, WireWriter& arguments,
                               const std::function<void(WireReader&, HRESULT&)>& read)
{
    Channel& channel = m_manager.GetChannel();
    Reply reply = channel.Call(m_manager.Oid(), iid, static_cast<std::uint16_t>(method), arguments);
    if (FAILED(reply.status))
        return reply.status;
    try
    {
        WireReader in(reply.payload.data(), reply.payload.size(), &reply.references, &channel);
        HRESULT hr = in.I32();
        if (read)
            read(in, hr);
        in.End();
        return hr;
    }
    catch (const WireError&)
    {
        if (auto* connection = dynamic_cast<Connection*>(&channel))
            connection->Fault(0);
        return RPC_E_INVALID_DATA;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT InterfaceProxy::Invoke(REFIID iid, unsigned method, WireWriter& arguments)
{
    return Invoke(iid, method, arguments, nullptr);
}

HRESULT ObjectForCurrentApartment(IUnknown* object, DWORD apartment, REFIID iid, void** result)
{
    *result = nullptr;
    if (apartment == ExportingApartment())
        return object->QueryInterface(iid, result);
    auto runtime = Runtime::Current();
    if (!runtime || runtime->Stopping())
        return CO_E_NOTINITIALIZED;
    WireReference reference;
    reference.endpoint = runtime->Endpoint();
    reference.iid = iid;
    const HRESULT hr = runtime->ExportObject(object, iid, runtime->Endpoint(), reference.oid, apartment);
    if (FAILED(hr))
        return hr;
    return runtime->Local()->Import(reference, iid, reinterpret_cast<IUnknown**>(result));
}

// ---- Runtime ----

namespace
{
std::mutex g_runtimeMutex;
std::shared_ptr<Runtime> g_runtime;
} // namespace

std::shared_ptr<Runtime> Runtime::Current()
{
    std::lock_guard lock(g_runtimeMutex);
    return g_runtime;
}

// Apartment.cpp starts and ends the runtime through these.
std::shared_ptr<Runtime> StartRuntime()
{
    std::lock_guard lock(g_runtimeMutex);
    if (!g_runtime)
        g_runtime = std::make_shared<Runtime>();
    return g_runtime;
}

std::shared_ptr<Runtime> DetachRuntime()
{
    std::lock_guard lock(g_runtimeMutex);
    return std::move(g_runtime);
}

Runtime::Runtime() : m_endpoint(MakeEndpointName()), m_pool(std::make_unique<Pool>()) {}

Runtime::~Runtime() = default;

std::shared_ptr<Channel> Runtime::Local()
{
    std::lock_guard lock(m_transportMutex);
    if (!m_local)
        m_local = std::make_shared<LocalChannel>(weak_from_this(), m_endpoint);
    return m_local;
}

Transport& Runtime::GetTransport()
{
    std::lock_guard lock(m_transportMutex);
    if (!m_transport)
        m_transport = std::make_unique<Transport>(*this);
    return *m_transport;
}

HRESULT Runtime::ExportObject(IUnknown* object, REFIID iid, const std::string& account, std::uint64_t& oid,
                              DWORD apartment)
{
    IUnknown* identity = nullptr;
    HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (FAILED(hr) || !identity)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    std::shared_ptr<Export> entry;
    bool reused = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
        {
            identity->Release();
            return CO_E_NOTINITIALIZED;
        }
        auto known = m_byIdentity.find(identity);
        if (known != m_byIdentity.end())
        {
            entry = m_exports.at(known->second);
            reused = true;
        }
        else
        {
            entry = std::make_shared<Export>();
            entry->oid = m_nextOid++;
            entry->identity = identity;
            entry->apartment = apartment == kNoApartment ? ExportingApartment() : apartment;
            m_exports[entry->oid] = entry;
            m_byIdentity[identity] = entry->oid;
        }
        ++entry->accounts[account];
        oid = entry->oid;
    }
    if (reused)
        identity->Release();
    IUnknown* wanted = nullptr;
    hr = entry->InterfaceFor(iid, &wanted);
    if (wanted)
        wanted->Release();
    if (FAILED(hr))
        ReleaseReferences(entry->oid, account, 1);
    return hr;
}

std::shared_ptr<Export> Runtime::FindExport(std::uint64_t oid)
{
    std::lock_guard lock(m_mutex);
    auto it = m_exports.find(oid);
    return it == m_exports.end() ? nullptr : it->second;
}

void Runtime::AddReferences(std::uint64_t oid, const std::string& account, std::int64_t count)
{
    std::lock_guard lock(m_mutex);
    auto it = m_exports.find(oid);
    if (it != m_exports.end())
        it->second->accounts[account] += count;
}

void Runtime::RetireLocked(std::shared_ptr<Export> entry, std::vector<std::shared_ptr<Export>>& retired)
{
    // `entry` is a copy: the map's own pointer goes with the erase.
    if (entry->retired)
        return;
    entry->retired = true;
    m_exports.erase(entry->oid);
    auto known = m_byIdentity.find(entry->identity);
    if (known != m_byIdentity.end() && known->second == entry->oid)
        m_byIdentity.erase(known);
    retired.push_back(entry);
}

void Runtime::ReleaseRetired(std::vector<std::shared_ptr<Export>>& retired)
{
    for (auto& entry : retired)
    {
        // Released in the object's apartment; where that is gone, here.
        auto shared = entry;
        RunInApartment(
            entry->apartment, [shared] { shared->ReleasePointers(); },
            [shared] { shared->ReleasePointers(); });
    }
    retired.clear();
}

void Runtime::ReleaseReferences(std::uint64_t oid, const std::string& account, std::int64_t count)
{
    std::vector<std::shared_ptr<Export>> retired;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_exports.find(oid);
        if (it == m_exports.end() || count <= 0)
            return;
        auto& entry = it->second;
        auto held = entry->accounts.find(account);
        if (held == entry->accounts.end())
            return;
        held->second -= std::min(count, held->second);
        if (held->second == 0)
            entry->accounts.erase(held);
        if (TotalLocked(*entry) == 0)
            RetireLocked(entry, retired);
    }
    ReleaseRetired(retired);
}

void Runtime::ExpirePinsLocked(std::vector<std::shared_ptr<Export>>& retired)
{
    const DWORD now = SteadyMilliseconds();
    for (auto it = m_pins.begin(); it != m_pins.end();)
    {
        if (now - it->second.madeAt < kPinLifetime)
        {
            ++it;
            continue;
        }
        auto entry = m_exports.find(it->second.oid);
        if (entry != m_exports.end())
        {
            --entry->second->pins;
            if (TotalLocked(*entry->second) == 0)
                RetireLocked(entry->second, retired);
        }
        it = m_pins.erase(it);
    }
}

HRESULT Runtime::Pin(std::uint64_t oid, const std::string& forEndpoint, std::uint64_t& token)
{
    std::vector<std::shared_ptr<Export>> retired;
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(m_mutex);
        ExpirePinsLocked(retired);
        auto it = m_exports.find(oid);
        if (it == m_exports.end())
        {
            hr = CO_E_OBJNOTCONNECTED;
        }
        else
        {
            token = m_nextToken++;
            m_pins[token] = PinRecord{oid, forEndpoint, SteadyMilliseconds()};
            ++it->second->pins;
        }
    }
    ReleaseRetired(retired);
    return hr;
}

bool Runtime::Redeem(std::uint64_t oid, std::uint64_t token, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    auto pin = m_pins.find(token);
    if (pin == m_pins.end() || pin->second.oid != oid)
        return false;
    m_pins.erase(pin);
    auto it = m_exports.find(oid);
    if (it == m_exports.end())
        return false;
    --it->second->pins;
    ++it->second->accounts[account];
    return true;
}

void Runtime::Unpin(std::uint64_t oid, std::uint64_t token)
{
    std::vector<std::shared_ptr<Export>> retired;
    {
        std::lock_guard lock(m_mutex);
        auto pin = m_pins.find(token);
        if (pin == m_pins.end() || pin->second.oid != oid)
            return;
        m_pins.erase(pin);
        auto it = m_exports.find(oid);
        if (it != m_exports.end())
        {
            --it->second->pins;
            if (TotalLocked(*it->second) == 0)
                RetireLocked(it->second, retired);
        }
    }
    ReleaseRetired(retired);
}

void Runtime::ForgetAccount(const std::string& account)
{
    std::vector<std::shared_ptr<Export>> retired;
    {
        std::lock_guard lock(m_mutex);
        for (auto pin = m_pins.begin(); pin != m_pins.end();)
        {
            if (pin->second.forEndpoint != account)
            {
                ++pin;
                continue;
            }
            auto it = m_exports.find(pin->second.oid);
            if (it != m_exports.end())
                --it->second->pins;
            pin = m_pins.erase(pin);
        }
        std::vector<std::shared_ptr<Export>> entries;
        for (auto& [oid, entry] : m_exports)
            entries.push_back(entry);
        for (auto& entry : entries)
        {
            entry->accounts.erase(account);
            if (TotalLocked(*entry) == 0)
                RetireLocked(entry, retired);
        }
    }
    ReleaseRetired(retired);
}

ProxyManager* Runtime::ImportProxy(const std::shared_ptr<Channel>& channel, const std::string& owner,
                                   std::uint64_t oid, std::int64_t credits)
{
    std::lock_guard lock(m_mutex);
    const auto key = std::make_pair(channel.get(), oid);
    auto it = m_proxies.find(key);
    if (it != m_proxies.end())
    {
        ProxyManager* proxy = it->second;
        ULONG count = proxy->references.load();
        while (count > 0 && !proxy->references.compare_exchange_weak(count, count + 1))
        {}
        if (count > 0)
        {
            proxy->credits += credits;
            return proxy;
        }
    }
    auto* proxy = new ProxyManager(shared_from_this(), channel, owner, oid);
    proxy->references = 1;
    proxy->credits = credits;
    m_proxies[key] = proxy;
    return proxy;
}

void Runtime::ForgetProxy(ProxyManager* proxy)
{
    std::int64_t credits = 0;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_proxies.find(std::make_pair(&proxy->GetChannel(), proxy->Oid()));
        if (it != m_proxies.end() && it->second == proxy)
            m_proxies.erase(it);
        credits = proxy->credits;
        proxy->credits = 0;
    }
    if (credits > 0 && proxy->GetChannel().Alive())
        proxy->GetChannel().ReleaseReferences(proxy->Oid(), credits);
}

namespace
{
thread_local bool t_queuedJobsOnly = false;
}

QueuedJobsOnly::QueuedJobsOnly() : m_before(t_queuedJobsOnly)
{
    t_queuedJobsOnly = true;
}

QueuedJobsOnly::~QueuedJobsOnly()
{
    t_queuedJobsOnly = m_before;
}

void Runtime::RunInApartment(DWORD apartment, std::function<void()> job, std::function<void()> orphaned)
{
    // A thread outside every apartment (a connection's reader among them) runs nothing
    // itself: it may be needed to read the answers of what the job calls.
    const DWORD current = CurrentApartment();
    if (apartment == current && !t_queuedJobsOnly)
    {
        job();
        return;
    }
    auto once = std::make_shared<OnceJob>();
    once->job = std::move(job);
    once->orphaned = std::move(orphaned);
    auto run = [once] { once->Run(); };
    if (apartment == kMultithreaded)
    {
        if (m_stopping || !m_pool->Submit(std::move(run)))
            return; // `once` goes with the dropped job and runs `orphaned`
        return;
    }
    PostThreadCall(apartment, std::move(run));
}

void Runtime::Submit(std::function<void()> job)
{
    m_pool->Submit(std::move(job));
}

Reply Runtime::Execute(Channel& from, std::uint64_t oid, REFIID iid, std::uint16_t method,
                       const std::vector<std::uint8_t>& payload, std::vector<WireReference>& references)
{
    Reply reply;
    WireReader in(payload.data(), payload.size(), &references, &from);
    auto entry = FindExport(oid);
    if (!entry)
    {
        reply.status = RPC_E_DISCONNECTED;
        return reply;
    }
    const InterfaceMarshaller* marshaller = FindInterfaceMarshaller(iid);
    if (!marshaller)
    {
        reply.status = E_NOINTERFACE;
        return reply;
    }
    if (method >= marshaller->methods)
    {
        reply.status = RPC_E_INVALID_DATA;
        return reply;
    }
    IUnknown* object = nullptr;
    reply.status = entry->InterfaceFor(iid, &object);
    if (FAILED(reply.status))
        return reply;
    WireWriter out(&from);
    try
    {
        CallerScope caller(from);
        marshaller->invoke(object, method, in, out);
        in.End();
        reply.status = S_OK;
        reply.payload = std::move(out.Bytes());
        reply.references = std::move(out.References());
        out.Sent();
    }
    catch (const WireError&)
    {
        reply.status = RPC_E_INVALID_DATA;
    }
    catch (const std::bad_alloc&)
    {
        reply.status = E_OUTOFMEMORY;
    }
    object->Release();
    return reply;
}

void Runtime::LeaveApartment(DWORD apartment)
{
    std::vector<std::shared_ptr<Export>> retired;
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Export>> entries;
        for (auto& [oid, entry] : m_exports)
        {
            if (entry->apartment == apartment)
                entries.push_back(entry);
        }
        for (auto& entry : entries)
            RetireLocked(entry, retired);
    }
    // The calling thread is that apartment (or the last of the multithreaded one).
    for (auto& entry : retired)
        entry->ReleasePointers();
}

void Runtime::Shutdown()
{
    RevokeAllClassObjects();
    m_stopping = true;
    std::unique_ptr<Transport> transport;
    {
        std::lock_guard lock(m_transportMutex);
        transport = std::move(m_transport);
    }
    if (transport)
        transport->Stop();
    {
        std::lock_guard lock(g_pendingMutex);
        for (PendingCall* pending : LivePending())
            pending->Fail(RPC_E_DISCONNECTED);
    }
    m_pool->Stop();
    transport.reset();
    std::vector<std::shared_ptr<Export>> retired;
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Export>> entries;
        for (auto& [oid, entry] : m_exports)
            entries.push_back(entry);
        for (auto& entry : entries)
            RetireLocked(entry, retired);
        m_pins.clear();
        m_proxies.clear();
    }
    for (auto& entry : retired)
        entry->ReleasePointers();
}
} // namespace korvo::com
