// Instances: initialising and ending them, the name service, and the delivery of what the
// transport receives to the instance's own thread, also while that thread waits in a blocking
// call of the layer.
#include "platform/dde/DdeLayer.h"

#include "platform/base/KernelObject.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace korvo::dde
{
namespace
{
// Carries events from the transport to the thread that owns each instance, and serves the public
// calls from the same tables. Deliver fills an instance's inbox, ScheduleLocked decides whether a
// Dispatch call must be posted, and Dispatch passes the events one by one to HandleEvent.
// WaitForAnswer raises the instance's blocking count, which holds its events back until the wait
// ends and then has them scheduled again. The tables are shared under LayerLock, which is not
// recursive, so posting and callbacks happen after it is released.
std::map<DWORD, std::unique_ptr<Instance>>& Instances()
{
    // Never deleted, so a thread still running while static objects are destroyed at exit finds
    // the map intact.
    static auto* instances = new std::map<DWORD, std::unique_ptr<Instance>>;
    return *instances;
}

// Both counters are incremented before use, so the first id is 1 and 0 stays free to mean "none".
DWORD g_nextInstance = 0;
std::uintptr_t g_nextConversation = 0;

ULONGLONG SteadyMilliseconds()
{
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}

void Dispatch(DWORD id);

// Asks the instance's thread to take its events; lock held. Returns the thread to post to, or
// 0 when nothing needs posting.
DWORD ScheduleLocked(Instance& instance)
{
    // With dispatchPosted set, a Dispatch is on its way or already looping and will reach the new
    // events itself; a second post would be redundant.
    if (instance.inbox.empty() || instance.dispatchPosted)
        return 0;
    if (instance.blocking > 0)
    {
        // Remembered for WaitForAnswer, which schedules again when the last blocking call returns.
        instance.deferred = true;
        return 0;
    }
    instance.dispatchPosted = true;
    return instance.thread;
}

void Post(DWORD thread, DWORD id)
{
    if (thread && !::PostThreadCall(thread, [id] { Dispatch(id); }))
    {
        // The thread has gone without ending its instance: its events have nowhere to go.
        std::lock_guard lock(LayerLock());
        if (Instance* instance = FindInstance(id))
        {
            // dispatchPosted was set before the post was tried; left set, it would stop
            // ScheduleLocked from ever posting for this instance again.
            instance->inbox.clear();
            instance->dispatchPosted = false;
        }
    }
}

// Runs on the instance's thread: its callbacks for every waiting event, one at a time, without
// the lock held.
void Dispatch(DWORD id)
{
    for (;;)
    {
        Event event;
        {
            std::lock_guard lock(LayerLock());
            // Looked up anew in each round, because the callback of the previous event may have
            // ended the instance.
            Instance* instance = FindInstance(id);
            if (!instance)
                return;
            // Reached when the call was posted before the wait began and runs inside it. The
            // events stay in the inbox, and clearing dispatchPosted lets the end of the wait post
            // afresh.
            if (instance->blocking > 0)
            {
                instance->dispatchPosted = false;
                instance->deferred = true;
                return;
            }
            if (instance->inbox.empty())
            {
                instance->dispatchPosted = false;
                return;
            }
            // Taken out of the inbox before the lock goes, since other threads may append to it
            // while the event is handled.
            event = std::move(instance->inbox.front());
            instance->inbox.pop_front();
        }
        // dispatchPosted is still true here, so events arriving during the callback are not posted
        // separately; the next round of this loop takes them.
        HandleEvent(id, event);
    }
}
} // namespace

std::mutex& LayerLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

Instance* FindInstance(DWORD id)
{
    auto& instances = Instances();
    auto it = instances.find(id);
    return it == instances.end() ? nullptr : it->second.get();
}

// Instances are bound to the thread that initialised them. A call from another thread gets null
// and leaves its error on the instance; an unknown id gets null with no error stored.
Instance* OwnInstance(DWORD id)
{
    Instance* instance = FindInstance(id);
    if (instance && instance->thread != ::GetCurrentThreadId())
    {
        instance->lastError = DMLERR_DLL_USAGE;
        return nullptr;
    }
    return instance;
}

// Searches every instance, as conversation ids come from one counter for the whole process. The
// owner is written only when the conversation is found.
Conversation* FindConversation(HCONV id, Instance** owner)
{
    for (auto& [key, instance] : Instances())
    {
        auto it = instance->conversations.find(id);
        if (it != instance->conversations.end())
        {
            if (owner)
                *owner = instance.get();
            return it->second.get();
        }
    }
    return nullptr;
}

// The map is ordered by id, so with instances 2 and 5 both holding the service the answer is 2.
DWORD FindServingInstanceLocked(HSZ service)
{
    for (const auto& [id, instance] : Instances())
    {
        if (std::find(instance->services.begin(), instance->services.end(), service) !=
            instance->services.end())
            return id;
    }
    return 0;
}

HCONV NewConversationId()
{
    return reinterpret_cast<HCONV>(++g_nextConversation);
}

// Appends the events in order under one lock, so a batch is not interleaved with another delivery.
// The events are moved from, and the caller's vector keeps only their shells.
void Deliver(DWORD id, std::vector<Event>& events)
{
    DWORD thread = 0;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (!instance)
        {
            // The instance ended: connections still on their way to it go too.
            for (Event& event : events)
            {
                if (event.type == Event::Type::ConnectRequest && event.connection)
                    CloseWhenFlushed(event.connection);
            }
            return;
        }
        for (Event& event : events)
            instance->inbox.push_back(std::move(event));
        thread = ScheduleLocked(*instance);
    }
    // Outside the lock, because Post takes the layer lock itself when the thread is gone.
    Post(thread, id);
}

void Deliver(DWORD id, Event event)
{
    std::vector<Event> events;
    events.push_back(std::move(event));
    Deliver(id, events);
}

// The caller must have put the waiter in place before sending its question. The connection's mutex
// and the layer lock are taken in turn here, never one inside the other.
bool WaitForAnswer(DWORD id, const std::shared_ptr<Connection>& shared, Connection::Waiter& waiter,
                   DWORD milliseconds)
{
    Connection& connection = *shared;
    // Manual reset and initially unsignalled: once set it stays set, so an answer that comes
    // between two waits is not missed.
    const HANDLE event = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    {
        // The answer may have come already (the waiter was in place before the question went);
        // an end of the connection after it takes nothing away.
        std::lock_guard lock(connection.mutex);
        waiter.event = event;
        // A connection that ended without an answer counts as done and failed at once, otherwise
        // the call would sit out its whole time-out.
        if (!waiter.done && connection.ended)
            waiter.failed = waiter.done = true;
        connection.waiter = waiter.done ? nullptr : &waiter;
    }
    {
        std::lock_guard lock(LayerLock());
        // From here on Dispatch leaves this instance's events in the inbox. It is a count, so
        // nested waits each add one.
        if (Instance* instance = FindInstance(id))
            ++instance->blocking;
    }
    const ULONGLONG deadline = SteadyMilliseconds() + milliseconds;
    // The thread reads its answer off the socket itself while it can, so that the answer wakes
    // it alone and not the transport thread first.
    bool reading = true;
    SetWaiterReads(connection, true);
    for (;;)
    {
        int fd = -1;
        {
            std::lock_guard lock(connection.mutex);
            if (waiter.done)
                break;
            // Once reading is false fd stays -1, and the loop waits on the event alone while the
            // transport thread does the reading.
            if (reading)
                fd = connection.fd;
        }
        if (fd < 0)
            SetWaiterReads(connection, false);
        // Other instances of this thread go on serving while this one waits.
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_QS_SENDMESSAGE);
        const ULONGLONG now = SteadyMilliseconds();
        // Tested before the subtraction, which is unsigned and would wrap to a huge wait once the
        // deadline has passed.
        if (now >= deadline)
            break;
        const DWORD left = static_cast<DWORD>(deadline - now);
        if (fd < 0)
        {
            ::MsgWaitForMultipleObjects(1, &event, FALSE, left, QS_SENDMESSAGE);
            continue;
        }
        const DWORD result = korvo::kernel::MsgWaitForHandlesOrInput(1, &event, left, QS_SENDMESSAGE, fd);
        // With one handle in the wait, WAIT_OBJECT_0 is the event, +1 a sent message and +2 input
        // on the socket. The first two need no action here, as the next round checks the waiter
        // and serves messages.
        if (result == WAIT_FAILED)
            reading = false;
        else if (result == WAIT_OBJECT_0 + 2)
            reading = TakeInputForWaiter(shared);
    }
    SetWaiterReads(connection, false);
    bool answered;
    {
        std::lock_guard lock(connection.mutex);
        // The waiter belongs to the caller, so the connection must not keep a pointer to it after
        // the return.
        if (connection.waiter == &waiter)
            connection.waiter = nullptr;
        // Read under the mutex after the loop, so an answer that slips in just after the deadline
        // still counts.
        answered = waiter.done && !waiter.failed;
        // Cleared under the mutex before the handle is closed, so that nobody who finds the event
        // through the waiter gets a closed handle.
        waiter.event = nullptr;
    }
    ::CloseHandle(event);
    DWORD thread = 0;
    {
        std::lock_guard lock(LayerLock());
        if (Instance* instance = FindInstance(id))
        {
            // Only the outermost wait reschedules: with two nested waits the count goes 2, 1, 0,
            // and the events are posted at 0.
            if (--instance->blocking == 0 && instance->deferred)
            {
                instance->deferred = false;
                thread = ScheduleLocked(*instance);
            }
        }
    }
    Post(thread, id);
    return answered;
}
} // namespace korvo::dde

using namespace korvo::dde;

// The caller's id must be 0 on entry and receives the new one; the calling thread becomes the
// instance's owner.
UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD afCmd, DWORD reserved)
{
    if (!instance || *instance != 0 || !callback || reserved != 0)
        return DMLERR_INVALIDPARAMETER;
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (::sodium_init() < 0)
        return DMLERR_SYS_ERROR;
    // The thread's queue carries the callbacks; it must exist before anything is posted to it.
    ::GetQueueStatus(0);
    bool first;
    {
        std::lock_guard lock(LayerLock());
        auto owner = std::make_unique<Instance>();
        owner->id = ++g_nextInstance;
        owner->thread = ::GetCurrentThreadId();
        owner->callback = callback;
        owner->flags = afCmd;
        owner->filterInits = (afCmd & APPCMD_FILTERINITS) != 0;
        *instance = owner->id;
        // Asked before the insertion, so that only the instance that fills an empty table starts
        // the transport.
        first = Instances().empty();
        Instances().emplace(owner->id, std::move(owner));
    }
    if (first)
        StartTransport();
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD id)
{
    bool last;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = OwnInstance(id);
        if (!instance)
            return FALSE;
        // The keys are copied first, so that ending a conversation cannot disturb a loop over the
        // map.
        std::vector<HCONV> conversations;
        for (const auto& [key, conversation] : instance->conversations)
            conversations.push_back(key);
        for (HCONV conversation : conversations)
            EndConversationLocked(*instance, conversation, true);
        // Connections that were still asking to become conversations go as well.
        for (Event& event : instance->inbox)
        {
            if (event.type == Event::Type::ConnectRequest && event.connection)
                CloseWhenFlushed(event.connection);
        }
        for (HSZ service : instance->services)
            ReleaseStringLocked(service);
        StopListeningLocked(*instance);
        ReleaseInstanceHandlesLocked(id);
        // Last of the steps on the instance, since the ones before still use it. A Dispatch
        // already posted for this id finds nothing and returns.
        Instances().erase(id);
        last = Instances().empty();
        if (!last)
        {
            // The network listener serves all instances together, so it stops only when none of
            // the others has a service left.
            bool anyService = false;
            for (const auto& [key, other] : Instances())
                anyService = anyService || !other->services.empty();
            if (!anyService)
                StopNetworkLocked();
        }
    }
    // After the lock is released, because the transport thread takes the same lock in Deliver.
    if (last)
        StopTransport();
    return TRUE;
}

// Reading the error resets it, so a second call returns DMLERR_NO_ERROR. Any thread may ask,
// unlike the calls that go through OwnInstance.
UINT DdeGetLastError(DWORD id)
{
    std::lock_guard lock(LayerLock());
    Instance* instance = FindInstance(id);
    if (!instance)
        return DMLERR_DLL_NOT_INITIALIZED;
    const UINT error = instance->lastError;
    instance->lastError = DMLERR_NO_ERROR;
    return error;
}

HDDEDATA DdeNameService(DWORD id, HSZ service, HSZ, UINT command)
{
    std::lock_guard lock(LayerLock());
    Instance* instance = OwnInstance(id);
    if (!instance)
        return nullptr;
    const auto yes = reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(1));
    // Filter bits are applied first and may accompany a registration; they stay applied even if it
    // then fails. With both bits set, off wins.
    if (command & DNS_FILTERON)
        instance->filterInits = true;
    if (command & DNS_FILTEROFF)
        instance->filterInits = false;
    if (command & DNS_REGISTER)
    {
        if (!IsStringHandleLocked(service) || (instance->flags & APPCMD_CLIENTONLY))
        {
            instance->lastError = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        // Registering a name twice succeeds without a second hold, so one unregistration is enough
        // to undo it.
        for (HSZ known : instance->services)
        {
            if (known == service)
                return yes;
        }
        if (!ListenLocked(*instance) || !LinkServiceLocked(*instance, service))
        {
            instance->lastError = DMLERR_SYS_ERROR;
            return nullptr;
        }
        // A registered service holds its name, so that peers asking for it find this handle.
        HoldStringLocked(service);
        instance->services.push_back(service);
        ListenNetworkLocked();
        return yes;
    }
    if (command & DNS_UNREGISTER)
    {
        // A null service unregisters every name of the instance.
        if (!service)
        {
            for (HSZ known : instance->services)
            {
                UnlinkServiceLocked(*instance, known);
                ReleaseStringLocked(known);
            }
            instance->services.clear();
        }
        else
        {
            auto it = std::find(instance->services.begin(), instance->services.end(), service);
            if (it == instance->services.end())
            {
                instance->lastError = DMLERR_INVALIDPARAMETER;
                return nullptr;
            }
            // Unlinked while the instance still holds the name; the release comes last, as it may
            // drop the text from the table.
            UnlinkServiceLocked(*instance, service);
            instance->services.erase(it);
            ReleaseStringLocked(service);
        }
        bool anyService = false;
        for (const auto& [key, other] : Instances())
            anyService = anyService || !other->services.empty();
        if (!anyService)
            StopNetworkLocked();
        return yes;
    }
    // Reached with neither register nor unregister: a filter change alone succeeds, anything else
    // returns null.
    return (command & (DNS_FILTERON | DNS_FILTEROFF)) ? yes : nullptr;
}

// Empty when the id is unknown or the conversation has no connection.
std::string DdeDescribePeer(HCONV id)
{
    std::lock_guard lock(LayerLock());
    Conversation* conversation = FindConversation(id);
    return conversation && conversation->connection ? conversation->connection->peer : std::string();
}
