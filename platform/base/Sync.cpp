// The handle table, the waits, events, mutexes and semaphores, critical sections, the
// class library's lock classes, thread-local storage and the per-thread state and last error.
#include "platform/base/Sync.h"

#include "platform/base/Exception.h"
#include "platform/base/KernelObject.h"
#include "platform/base/MessageQueue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <linux/futex.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace korvo::kernel
{
namespace
{
// The tables live as long as the process: threads may still use them while it exits.
struct HandleTable
{
    // Guards both the map and the next value. It is separate from the kernel lock and is held only
    // around map operations, so objects are never destroyed under it.
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values look like the system's (multiples of 4) and are never used twice.
    std::uintptr_t next = 0x1000;
};
HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

// Names refer to objects weakly, so a name alone does not keep its object alive. Once the last
// strong reference is gone, lock() on the entry yields null and the next creation under that name
// refills the same entry.
struct NameTable
{
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};
NameTable& Names()
{
    static NameTable* table = new NameTable;
    return *table;
}

// Ends the thread's part when a thread that this layer did not start exits.
struct ThreadSlot
{
    std::shared_ptr<ThreadState> state;
    ~ThreadSlot() { EndCurrentThread(); }
};
thread_local ThreadSlot t_slot;

// Removes every occurrence of the block, as a wait for any object may list the same object twice
// and is then registered twice. The kernel lock must be held, here and in the overloads below.
void Unregister(Waitable& waitable, WaitBlock* block)
{
    auto& list = waitable.waiters;
    list.erase(std::remove(list.begin(), list.end(), block), list.end());
}

void Unregister(WaitBlock& block)
{
    for (KernelObject* object : block.objects)
        Unregister(*object, &block);
    if (block.queue)
        Unregister(*block.queue, &block);
}

void Register(WaitBlock& block)
{
    for (KernelObject* object : block.objects)
        object->waiters.push_back(&block);
    if (block.queue)
        block.queue->waiters.push_back(&block);
}

// Decides a wait with the kernel lock held, taking the objects when it is satisfied.
bool TrySatisfy(WaitBlock& block)
{
    const DWORD count = static_cast<DWORD>(block.objects.size());
    // Waiting for all is all or nothing: the first pass only tests, the second takes. Taking while
    // testing would leave some objects consumed by a wait that then goes on blocking. With no
    // objects at all, the decision falls through to the queue check at the end.
    if (block.waitAll && count > 0)
    {
        for (KernelObject* object : block.objects)
        {
            if (!object->IsSignalled(*block.thread))
                return false;
        }
        if (block.queue && !block.queueReady())
            return false;
        DWORD result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < count; ++i)
        {
            // Acquire stands first in the condition so that each object is taken even after an
            // abandoned one was found. The first abandoned index is the one reported: with three
            // objects of which 1 and 2 are abandoned, the result is WAIT_ABANDONED_0 + 1.
            if (block.objects[i]->Acquire(*block.thread) && result == WAIT_OBJECT_0)
                result = WAIT_ABANDONED_0 + i;
        }
        block.result = result;
        return true;
    }
    // Waiting for any: the lowest signalled index wins and only that object is taken; later ones
    // keep their state for other waits.
    for (DWORD i = 0; i < count; ++i)
    {
        if (block.objects[i]->IsSignalled(*block.thread))
        {
            const bool abandoned = block.objects[i]->Acquire(*block.thread);
            block.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            return true;
        }
    }
    if (block.queue && block.queueReady())
    {
        // The queue counts as one more entry after the objects: with two handles, a ready queue
        // gives WAIT_OBJECT_0 + 2.
        block.result = WAIT_OBJECT_0 + count;
        return true;
    }
    return false;
}

class EventObject : public KernelObject
{
public:
    EventObject(bool manualReset, bool signalled)
        : KernelObject(ObjectKind::Event), manualReset(manualReset), signalled(signalled)
    {}
    bool IsSignalled(const ThreadState&) const override { return signalled; }
    bool Acquire(ThreadState&) override
    {
        // An auto-reset event is used up by the wait it satisfies, so one signal lets one wait
        // through. A manual-reset event stays signalled until it is reset.
        if (!manualReset)
            signalled = false;
        return false;
    }

    const bool manualReset;
    bool signalled;
};

class MutexObject : public KernelObject
{
public:
    MutexObject() : KernelObject(ObjectKind::Mutex) {}
    // A mutex also counts as signalled for the thread that owns it, which is what lets the owner
    // lock it again without blocking on itself.
    bool IsSignalled(const ThreadState& thread) const override { return !owner || owner == &thread; }
    bool Acquire(ThreadState& thread) override
    {
        if (owner == &thread)
        {
            ++recursion;
            return false;
        }
        owner = &thread;
        recursion = 1;
        // The thread's list holds a strong reference: an owned mutex outlives the closing of its
        // handles, and EndCurrentThread can find it to abandon it. Nested locks return above, so a
        // mutex is listed once however deep the recursion.
        thread.ownedMutexes.push_back(shared_from_this());
        const bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    // The owner ended: the next taker learns it from its wait's result.
    void Abandon()
    {
        // Called with the kernel lock held. All three fields must be set before waking, because
        // WakeWaiters lets the next taker acquire the mutex at once, and that Acquire reads and
        // clears the abandoned flag.
        owner = nullptr;
        recursion = 0;
        abandoned = true;
        WakeWaiters();
    }

    ThreadState* owner = nullptr;
    LONG recursion = 0;
    bool abandoned = false;
};

class SemaphoreObject : public KernelObject
{
public:
    SemaphoreObject(LONG count, LONG maximum)
        : KernelObject(ObjectKind::Semaphore), count(count), maximum(maximum)
    {}
    bool IsSignalled(const ThreadState&) const override { return count > 0; }
    bool Acquire(ThreadState&) override
    {
        // Relies on the caller having seen count above 0 under the same hold of the kernel lock;
        // otherwise the count would go negative.
        --count;
        return false;
    }

    LONG count;
    const LONG maximum;
};

// Creates the object or opens the one of the same name in this process.
HANDLE CreateNamed(LPCSTR name, ObjectKind kind, const std::function<std::shared_ptr<KernelObject>()>& make)
{
    // A null or empty name makes an unnamed object, which never enters the name table and so
    // cannot be opened a second time by name.
    if (!name || !*name)
    {
        HANDLE handle = InsertHandle(make());
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::shared_ptr<KernelObject> object;
    bool existed = false;
    {
        NameTable& names = Names();
        // Held over both the look-up and the creation, so that two threads creating the same name
        // at once end up with one object instead of two.
        std::lock_guard lock(names.mutex);
        auto& slot = names.objects[name];
        object = slot.lock();
        if (object)
        {
            // All kinds share one set of names: asking for a mutex under the name of a live event
            // fails instead of returning an object of the wrong type.
            if (object->Kind() != kind)
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            existed = true;
        }
        else
        {
            object = make();
            slot = object;
        }
    }
    HANDLE handle = InsertHandle(std::move(object));
    // An existing object is still a success with a valid handle; the last error is the caller's
    // means of telling opened from created. It is set last so that nothing done before can
    // overwrite it.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
} // namespace

// One lock for the state of all objects: signalled flags, counts, mutex owners, waiter lists and
// the threads' lists of owned mutexes. A wait for several objects can therefore be decided in one
// step.
std::mutex& KernelLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void SetInvalidHandleError()
{
    ::SetLastError(ERROR_INVALID_HANDLE);
}

// The caller holds the kernel lock and has already changed the object's state. Waiters are tried
// in the order they registered, and each success may use the state up: an auto-reset event with
// three single-object waiters releases the first, and the other two find it unsignalled and stay
// registered.
void Waitable::WakeWaiters()
{
    if (waiters.empty())
        return;
    // A satisfied waiter leaves every list, this one too.
    const std::vector<WaitBlock*> snapshot = waiters;
    for (WaitBlock* block : snapshot)
    {
        if (block->done || !TrySatisfy(*block))
            continue;
        Unregister(*block);
        // The block may be gone as soon as it says done (its waiter does not wait for the
        // lock); the thread's state cannot end before the wake is sent, as ending takes the lock.
        ThreadState& thread = *block->thread;
        const bool polling = block->descriptor >= 0;
        // The result was written before this store, so a waiter that sees done also sees the
        // result. The counter must change after done: a waiter that reads the new count then finds
        // done set, instead of going to sleep on a count whose wake has already been sent.
        block->done.store(true, std::memory_order_release);
        thread.wakeCount.fetch_add(1, std::memory_order_release);
        if (polling)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(thread.wakeFd, &one, sizeof one);
        }
        else
        {
            ::syscall(SYS_futex, &thread.wakeCount, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }
}

// Each call gives a new handle, even for an object that already has one: 0x1000, then 0x1004 and
// so on. Each handle holds its own reference and needs its own CloseHandle.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Returns a strong reference, so the object stays valid for the caller even if another thread
// closes the handle right after the look-up.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    HandleTable& table = Handles();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != table.objects.end())
            return it->second;
    }
    SetInvalidHandleError();
    return nullptr;
}

// The state is made on a thread's first use, so threads started elsewhere need no set-up. It
// belongs to the calling thread, so making it takes no lock.
ThreadState& CurrentThreadState()
{
    if (!t_slot.state)
    {
        t_slot.state = std::make_shared<ThreadState>();
        t_slot.state->id = ::GetCurrentThreadId();
    }
    return *t_slot.state;
}

void EndCurrentThread()
{
    // Moving the state out first makes a second call harmless: when the thread ends explicitly and
    // ThreadSlot's destructor runs later, that call finds null and returns.
    std::shared_ptr<ThreadState> state = std::move(t_slot.state);
    if (!state)
        return;
    std::vector<std::shared_ptr<KernelObject>> owned;
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(KernelLock());
        // The list is emptied before the mutexes are abandoned, while the local copy keeps them
        // alive through the wake-ups and until the lock is released.
        owned.swap(state->ownedMutexes);
        for (auto& object : owned)
            static_cast<MutexObject&>(*object).Abandon();
        queue = state->queue;
        if (queue)
            DropThreadQueue(*state);
    }
    // The objects may go with these references: outside the lock.
    owned.clear();
    queue.reset();
}

ThreadState::~ThreadState()
{
    if (wakeFd >= 0)
        ::close(wakeFd);
}

namespace
{
// The rest of a wait that also watches a descriptor, registered and with the lock let go.
DWORD WaitPolling(WaitBlock& block, std::unique_lock<std::mutex>& lock,
                  std::chrono::steady_clock::time_point start, DWORD milliseconds)
{
    ThreadState& thread = *block.thread;
    // Entry 0 is the descriptor the caller watches, entry 1 the thread's own eventfd, which
    // WakeWaiters writes to when one of the objects satisfies the wait.
    pollfd watched[2] = {{block.descriptor, POLLIN, 0}, {thread.wakeFd, POLLIN, 0}};
    const auto deadline = start + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        if (block.done.load(std::memory_order_acquire))
            return block.result;
        // A negative limit makes poll wait without end, so the deadline computed above plays no
        // part for INFINITE.
        int limit = -1;
        if (milliseconds != INFINITE)
        {
            // Rounds up: with 0.4 ms left the limit is 1, not 0. Rounding down would end the wait
            // before its time, as a limit of 0 is what marks the last round.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            limit = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        const int ready = ::poll(watched, 2, limit);
        if (ready < 0 && errno == EINTR)
            continue;
        // Reading resets the eventfd's counter, otherwise poll would return at once from then on.
        // The loop then checks done rather than trusting the wake, as an earlier wait that
        // returned without reading may have left one behind.
        if (ready > 0 && watched[1].revents)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(thread.wakeFd, &count, sizeof count);
            continue;
        }
        const bool input = ready > 0 && watched[0].revents;
        // Poll coming back empty counts as a timeout only in a round whose limit was 0. After any
        // longer limit the time left is computed again, so a slightly early return does not
        // shorten the wait.
        if (!input && ready >= 0 && limit != 0)
            continue;
        lock.lock();
        // Another thread may have satisfied the block between poll's return and taking the lock.
        // Its objects are then already acquired, so that result must win; reporting a timeout or
        // input would lose them.
        if (block.done.load(std::memory_order_acquire))
            return block.result;
        Unregister(block);
        if (ready < 0)
            return WAIT_FAILED;
        if (!input)
            return WAIT_TIMEOUT;
        // The descriptor comes after the objects and the queue, if there is one: two handles and a
        // queue give WAIT_OBJECT_0 + 3, two handles without a queue WAIT_OBJECT_0 + 2.
        return WAIT_OBJECT_0 + static_cast<DWORD>(block.objects.size()) + (block.queue ? 1 : 0);
    }
}
} // namespace

DWORD Wait(WaitBlock& block, DWORD milliseconds)
{
    // Taken before the lock, so that time spent waiting for the kernel lock counts towards the
    // timeout.
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(KernelLock());
    if (TrySatisfy(block))
        return block.result;
    // A zero timeout ends here only without a descriptor. With one, the wait goes on to
    // WaitPolling, which looks at the descriptor once with a limit of 0.
    if (milliseconds == 0 && block.descriptor < 0)
        return WAIT_TIMEOUT;
    if (block.descriptor >= 0)
    {
        ThreadState& thread = *block.thread;
        // Created at the thread's first polling wait and kept until its state is destroyed. This
        // comes before Register, so a failure leaves no block behind in any waiter list.
        if (thread.wakeFd < 0)
            thread.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (thread.wakeFd < 0)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        }
        Register(block);
        lock.unlock();
        return WaitPolling(block, lock, start, milliseconds);
    }
    // Registered under the same hold of the lock as the failed TrySatisfy above, so no signal can
    // slip in between the two unnoticed.
    Register(block);
    std::atomic<std::uint32_t>& word = block.thread->wakeCount;
    // Must be read before the lock is released. A waker needs the lock, so any wake for this block
    // comes later and makes the word differ from the value seen.
    std::uint32_t seen = word.load(std::memory_order_acquire);
    lock.unlock();
    // The deadline on the monotonic clock, which the steady clock is.
    timespec deadline{};
    if (milliseconds != INFINITE)
    {
        // This futex operation takes an absolute time, so the loop can sleep again after an early
        // return without working out what is left. An end at 12.345 s is split into 12 s and
        // 345000000 ns.
        const auto end = std::chrono::duration_cast<std::chrono::nanoseconds>(
            (start + std::chrono::milliseconds(milliseconds)).time_since_epoch());
        deadline.tv_sec = static_cast<time_t>(end.count() / 1000000000);
        deadline.tv_nsec = static_cast<long>(end.count() % 1000000000);
    }
    for (;;)
    {
        // A wake between reading the word and sleeping has changed it: the sleep returns.
        if (block.done.load(std::memory_order_acquire))
            return block.result;
        const long slept = ::syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, seen,
                                     milliseconds == INFINITE ? nullptr : &deadline, nullptr,
                                     FUTEX_BITSET_MATCH_ANY);
        if (slept != 0 && errno == ETIMEDOUT)
        {
            lock.lock();
            // The same race as in WaitPolling: a waker may have handed over the objects just as
            // the sleep timed out, and that result takes precedence.
            if (block.done.load(std::memory_order_acquire))
                return block.result;
            // The block lives on the waiting call's stack, so it must leave all lists before the
            // function returns; a later wake would otherwise follow a dangling pointer.
            Unregister(block);
            return WAIT_TIMEOUT;
        }
        // Reached after a wake, an interruption or a changed word. Reading the word before the
        // loop tests done again keeps the order that rules out a missed wake.
        seen = word.load(std::memory_order_acquire);
    }
}

DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, Waitable* queue,
                     std::function<bool()> queueReady, int descriptor)
{
    if (count > 0 && !handles)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The references keep the objects alive for the whole wait, also when their handles close.
    std::vector<std::shared_ptr<KernelObject>> objects;
    DWORD first = 0;
    if (count == 1 && !queue && descriptor < 0)
    {
        // Most waits are a lock of a free or already owned mutex: decided at once, without the
        // wait block a blocking wait needs (values are locked thousands of times a second).
        auto object = LookupHandle(handles[0]);
        if (!object)
            return WAIT_FAILED;
        ThreadState& thread = CurrentThreadState();
        {
            std::lock_guard lock(KernelLock());
            // Test and take happen under one hold of the lock. If the object is not free, it may
            // become so before the wait block is registered; that is no loss, because Wait tries
            // again before it sleeps.
            if (object->IsSignalled(thread))
                return object->Acquire(thread) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        }
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        // The reference already found is reused and the loop below starts at 1, so a handle closed
        // in the meantime does not make the wait fail.
        objects.push_back(std::move(object));
        first = 1;
    }
    objects.reserve(count);
    for (DWORD i = first; i < count; ++i)
    {
        auto object = LookupHandle(handles[i]);
        if (!object)
            return WAIT_FAILED;
        // One object twice in a wait for all would pass both tests and then be taken twice: a
        // semaphore with count 1 would drop to -1. Objects are compared, not handle values, so two
        // handles to one named object are caught too.
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    WaitBlock block;
    block.thread = &CurrentThreadState();
    block.waitAll = waitAll;
    block.queue = queue;
    block.queueReady = std::move(queueReady);
    block.descriptor = descriptor;
    // The block holds plain pointers; the vector of references above must therefore outlive the
    // call to Wait.
    for (auto& object : objects)
        block.objects.push_back(object.get());
    return Wait(block, milliseconds);
}
} // namespace korvo::kernel

using namespace korvo::kernel;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    // When the name already exists the function passed here does not run, so the reset mode and
    // initial state asked for are ignored and the existing event keeps its own.
    return CreateNamed(name, ObjectKind::Event, [&] {
        return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    });
}

namespace
{
// Changes an event under the kernel lock.
template <class Change> BOOL ChangeEvent(HANDLE event, Change change)
{
    // The look-up checks the kind and takes its reference before the kernel lock; only the change
    // itself runs under it.
    auto object = LookupHandle<EventObject>(event, ObjectKind::Event);
    if (!object)
        return FALSE;
    std::lock_guard lock(KernelLock());
    change(*object);
    return TRUE;
}
} // namespace

BOOL SetEvent(HANDLE event)
{
    return ChangeEvent(event, [](EventObject& e) {
        // The flag must be set before waking, as the waiters are tested against it. With nobody
        // waiting the event stays signalled, and the next wait passes at once.
        e.signalled = true;
        e.WakeWaiters();
    });
}

BOOL ResetEvent(HANDLE event)
{
    return ChangeEvent(event, [](EventObject& e) { e.signalled = false; });
}

BOOL PulseEvent(HANDLE event)
{
    return ChangeEvent(event, [](EventObject& e) {
        // Releases those who are waiting at this moment: all whose waits the event satisfies if it
        // is manual-reset, the first such one if auto-reset. Clearing the flag under the same lock
        // means a pulse with no waiter leaves no trace.
        e.signalled = true;
        e.WakeWaiters();
        e.signalled = false;
    });
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    bool created = false;
    HANDLE handle = CreateNamed(name, ObjectKind::Mutex, [&] {
        created = true;
        return std::make_shared<MutexObject>();
    });
    // Initial ownership applies only to a mutex made by this call; opening an existing one by name
    // never takes it. The last error is saved and put back so that the caller still sees what
    // CreateNamed reported.
    if (handle && created && initialOwner)
    {
        const DWORD error = GetLastError();
        auto object = LookupHandle<MutexObject>(handle, ObjectKind::Mutex);
        ThreadState& thread = CurrentThreadState();
        std::lock_guard lock(KernelLock());
        object->Acquire(thread);
        SetLastError(error);
    }
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = LookupHandle<MutexObject>(mutex, ObjectKind::Mutex);
    if (!object)
        return FALSE;
    ThreadState& thread = CurrentThreadState();
    std::shared_ptr<KernelObject> released;
    {
        std::lock_guard lock(KernelLock());
        if (object->owner != &thread)
        {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Each successful lock needs its own release: a thread that locked three times frees the
        // mutex at the third call. The owner is cleared before waking, since waiters test it.
        if (--object->recursion == 0)
        {
            object->owner = nullptr;
            auto& owned = thread.ownedMutexes;
            auto it = std::find(owned.begin(), owned.end(), object);
            if (it != owned.end())
            {
                released = std::move(*it);
                owned.erase(it);
            }
            object->WakeWaiters();
        }
    }
    return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(name, ObjectKind::Semaphore,
                       [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto object = LookupHandle<SemaphoreObject>(semaphore, ObjectKind::Semaphore);
    if (!object)
        return FALSE;
    if (releaseCount <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(KernelLock());
    // Written as a subtraction because count plus releaseCount could overflow a LONG. With maximum
    // 10 and count 8, releasing 3 exceeds the 2 left and fails with the count unchanged; nothing
    // is released in part.
    if (releaseCount > object->maximum - object->count)
    {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount)
        *previousCount = object->count;
    // Waking may bring the count straight down again: releasing 2 from 0 with three single-object
    // waiters lets two through and leaves 0. The previous count was stored before, so it does not
    // reflect this.
    object->count += releaseCount;
    object->WakeWaiters();
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        HandleTable& table = Handles();
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != table.objects.end())
        {
            // Closing drops the table's reference and nothing else: a wait in progress goes on,
            // and a mutex owned by the thread stays owned, as both hold references of their own.
            object = std::move(it->second);
            table.objects.erase(it);
        }
    }
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The last reference may go here, outside every lock.
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForHandles(1, &handle, false, milliseconds, nullptr, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitForHandles(count, handles, waitAll != FALSE, milliseconds, nullptr, nullptr);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so the owning thread can enter again without blocking itself; each entry needs a
    // matching leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_destroy(&section->mutex);
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return pthread_mutex_trylock(&section->mutex) == 0;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    // A recursive mutex refuses (EPERM) an unlock by a thread that does not hold it.
    pthread_mutex_unlock(&section->mutex);
}

namespace
{
// As many slots as the system offers: 64 plus 1024 on demand.
constexpr DWORD kTlsSlots = 1088;

struct TlsTable
{
    std::mutex mutex;
    std::array<std::atomic<bool>, kTlsSlots> used{};
    // Bumped at every allocation, so values stored under an earlier allocation read as 0.
    std::array<std::atomic<std::uint32_t>, kTlsSlots> generation{};
};
TlsTable& Tls()
{
    static TlsTable* table = new TlsTable;
    return *table;
}

struct TlsValue
{
    std::uint32_t generation = 0;
    LPVOID value = nullptr;
};
thread_local std::vector<TlsValue> t_tls;

bool TlsIndexInUse(DWORD index)
{
    if (index >= kTlsSlots || !Tls().used[index].load(std::memory_order_acquire))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}
} // namespace

DWORD TlsAlloc()
{
    TlsTable& table = Tls();
    std::lock_guard lock(table.mutex);
    for (DWORD i = 0; i < kTlsSlots; ++i)
    {
        if (!table.used[i].load())
        {
            // The generation changes before the slot is published as used, so a thread that sees
            // the slot in use also sees its new generation. For example, a value stored under
            // generation 1 no longer matches after a free (2) and a new allocation (3), and reads
            // as null.
            table.generation[i].fetch_add(1);
            table.used[i].store(true, std::memory_order_release);
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index)
{
    TlsTable& table = Tls();
    std::lock_guard lock(table.mutex);
    // The check reads atomics and does not take the table's mutex, so it can be called while that
    // is held. Freeing touches only the slot: what the stored pointers refer to is left to their
    // owners.
    if (!TlsIndexInUse(index))
        return FALSE;
    table.used[index].store(false);
    table.generation[index].fetch_add(1);
    return TRUE;
}

LPVOID TlsGetValue(DWORD index)
{
    if (!TlsIndexInUse(index))
        return nullptr;
    // A stored null and a failed call both return null; the cleared last error is what tells them
    // apart.
    SetLastError(ERROR_SUCCESS);
    if (index >= t_tls.size() || t_tls[index].generation != Tls().generation[index].load())
        return nullptr;
    return t_tls[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value)
{
    if (!TlsIndexInUse(index))
        return FALSE;
    // A thread's vector grows when it first stores at a high index: index 7 gives 8 entries. The
    // entries added have generation 0, while a slot's first allocation makes its generation 1, so
    // they read as null.
    if (index >= t_tls.size())
        t_tls.resize(index + 1);
    t_tls[index] = TlsValue{Tls().generation[index].load(), value};
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
    {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE)
    {
        // pause returns after a handled signal, so the loop is needed for the sleep to be endless.
        for (;;)
            ::pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetCurrentThreadId()
{
    thread_local const DWORD id = static_cast<DWORD>(::gettid());
    return id;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSyncObject::CSyncObject(LPCSTR) {}

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    const DWORD result = ::WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex is acquired all the same, so this counts as success; treating it as
    // failure would leave the thread owning a mutex it believes it does not hold.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CCriticalSection::CCriticalSection() : CSyncObject(nullptr)
{
    ::InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection()
{
    ::DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock()
{
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout)
{
    if (timeout == INFINITE)
        return Lock();
    // The lock call takes an absolute time. With the clock at 10.7 s and a timeout of 2500 ms, the
    // sums are 12 s and 1200000000 ns; the carry turns them into 13 s and 200000000 ns, as the
    // nanoseconds must stay below one second.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeout / 1000);
    deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return ::pthread_mutex_clocklock(&m_sect.mutex, CLOCK_MONOTONIC, &deadline) == 0;
}

BOOL CCriticalSection::Unlock()
{
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name)
{
    m_hObject = ::CreateMutex(attributes, initiallyOwn, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CMutex::Unlock()
{
    return ::ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name)
{
    m_hObject = ::CreateEvent(attributes, manualReset, initiallyOwn, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}

BOOL CEvent::PulseEvent()
{
    return ::PulseEvent(m_hObject);
}

BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}

BOOL CEvent::Unlock()
{
    // There is nothing to give back for an event, but returning TRUE lets the lock classes clear
    // their acquired flag.
    return TRUE;
}

CSemaphore::CSemaphore(LONG initialCount, LONG maximumCount, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name)
{
    m_hObject = ::CreateSemaphore(attributes, initialCount, maximumCount, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CSemaphore::Unlock()
{
    return Unlock(1, nullptr);
}

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount)
{
    return ::ReleaseSemaphore(m_hObject, count, previousCount);
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (!m_pObject)
        return FALSE;
    // A second Lock does not lock the object again, so one Unlock is enough whatever the number of
    // Lock calls.
    if (m_bAcquired)
        return TRUE;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // The flag stays set when the object refuses to unlock, so the call returns FALSE and the
    // destructor tries once more.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount)
{
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_objects(objects, objects + count), m_locked(count, FALSE)
{
    // The handles keep the order of the objects, null entries included, so that an index in a
    // wait's result also fits m_objects and m_locked.
    for (CSyncObject* object : m_objects)
        m_handles.push_back(object ? object->m_hObject : nullptr);
    if (initialLock)
        Lock();
}

CMultiLock::~CMultiLock()
{
    Unlock();
}

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll, DWORD wakeMask)
{
    const DWORD count = static_cast<DWORD>(m_handles.size());
    DWORD result;
    if (wakeMask)
    {
        result = ::MsgWaitForMultipleObjects(count, m_handles.data(), waitForAll, timeout, wakeMask);
    }
    else
    {
        result = ::WaitForMultipleObjects(count, m_handles.data(), waitForAll, timeout);
    }
    // Turns the result into an index: with three objects and a wait for any, WAIT_ABANDONED_0 + 2
    // marks entry 2. A message arrival, WAIT_OBJECT_0 + 3, lies outside both ranges and marks
    // nothing, as do a timeout and a failure.
    for (DWORD base : {WAIT_OBJECT_0, WAIT_ABANDONED_0})
    {
        if (result >= base && result < base + count)
        {
            if (waitForAll)
                std::fill(m_locked.begin(), m_locked.end(), TRUE);
            else
                m_locked[result - base] = TRUE;
        }
    }
    return result;
}

BOOL CMultiLock::Unlock()
{
    for (std::size_t i = 0; i < m_objects.size(); ++i)
    {
        if (m_locked[i])
            m_locked[i] = !m_objects[i]->Unlock();
    }
    return TRUE;
}

BOOL CMultiLock::Unlock(LONG count, LPLONG previousCount)
{
    BOOL ok = TRUE;
    for (std::size_t i = 0; i < m_objects.size(); ++i)
    {
        if (m_locked[i])
        {
            m_locked[i] = !m_objects[i]->Unlock(count, previousCount);
            // One refusal makes the whole call return FALSE, but the loop still goes on to unlock
            // the remaining objects.
            ok = ok && !m_locked[i];
        }
    }
    return ok;
}

BOOL CMultiLock::IsLocked(DWORD index) const
{
    return index < m_locked.size() && m_locked[index];
}
