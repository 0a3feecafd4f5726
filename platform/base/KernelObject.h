// Inside the kernel-object handles (internal to the platform layer): the handle table, the
// per-thread state, and the one lock under which every waitable object and every thread
// message queue changes, so that a wait on several of them sees one consistent state.
#pragma once

#include "platform/base/Types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvo::kernel
{
class ThreadState;
class MessageQueue;
struct WaitBlock;

// The lock over the state of every waitable object and message queue. Never held while
// user code runs (hooks, thread routines) and never taken inside an object's destructor.
std::mutex& KernelLock();

// Something a thread can wait on. Whoever changes it so that a waiter may go on calls
// WakeWaiters with the kernel lock held: each waiting thread, in arrival order, is given
// what it waits for on the spot (an auto-reset event, a semaphore count, a mutex), so a
// pulse or a single release reaches exactly the waiters it should.
class Waitable
{
public:
    void WakeWaiters();
    std::vector<WaitBlock*> waiters;

protected:
    ~Waitable() = default;
};

enum class ObjectKind
{
    Event,
    Mutex,
    Semaphore,
    Thread,
    Process
};

class KernelObject : public Waitable, public std::enable_shared_from_this<KernelObject>
{
public:
    explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    ObjectKind Kind() const { return m_kind; }
    // Both with the kernel lock held. Acquire takes a signalled object for the thread (an
    // auto-reset event resets, a semaphore counts down, a mutex becomes owned) and returns
    // true when it took over a mutex whose owner had ended.
    virtual bool IsSignalled(const ThreadState& thread) const = 0;
    virtual bool Acquire(ThreadState& thread) { return false; }

private:
    const ObjectKind m_kind;
};

// A new handle for the object; handle values are never used twice in a process, so a
// closed handle is always recognised.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
void SetInvalidHandleError();
// The object of an open handle, or null with ERROR_INVALID_HANDLE as the last error.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// The same, for one kind only: a handle of another kind is an invalid handle.
template <class T> std::shared_ptr<T> LookupHandle(HANDLE handle, ObjectKind kind);

// What the platform layer keeps per thread. Created on first use on any thread, also on
// threads started outside this layer; ended before a thread of CreateThread signals its
// handle, and at thread exit for every other thread.
class ThreadState
{
public:
    DWORD id = 0;
    // A waiting thread sleeps on this word (a futex) and a waker bumps it, both with the
    // kernel lock held; the woken thread then goes on without taking the lock again, so a
    // wake-up is one switch to the waiter, not a second one when it finds the lock still
    // held by its waker. A thread waits once at a time.
    std::atomic<std::uint32_t> wakeCount{0};
    // For a wait that also watches a descriptor: the waker writes this event counter instead
    // (made on the thread's first such wait, closed with the state).
    int wakeFd = -1;
    ~ThreadState();
    std::vector<std::shared_ptr<KernelObject>> ownedMutexes;
    std::shared_ptr<MessageQueue> queue;
};
ThreadState& CurrentThreadState();
// Abandons the calling thread's mutexes (waiters get WAIT_ABANDONED) and drops its message
// queue (later posts to the thread fail).
void EndCurrentThread();
// Defined with the message queues; called with the kernel lock held.
void DropThreadQueue(ThreadState& thread);

// One wait of one thread. The queue, when set, joins the wait: queueReady (called with the
// kernel lock held) says whether it lets the wait end.
struct WaitBlock
{
    ThreadState* thread = nullptr;
    std::vector<KernelObject*> objects;
    bool waitAll = false;
    Waitable* queue = nullptr;
    std::function<bool()> queueReady;
    // Set (after the result) by the thread that satisfies the wait, with the kernel lock held;
    // the waiter reads both without it once it sees this.
    std::atomic<bool> done{false};
    DWORD result = 0;
    // A descriptor whose input also ends the wait (-1: none): WAIT_OBJECT_0 + objects.size()
    // (+ 1 with the queue) then.
    int descriptor = -1;
};

// Waits on the block for at most `milliseconds` (INFINITE: no limit) of the system's
// steady time: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + objects.size()
// for the queue, or WAIT_TIMEOUT.
DWORD Wait(WaitBlock& block, DWORD milliseconds);

// Looks up the handles for a wait and waits: WAIT_FAILED with the last error set for a
// handle that is not open or an object given twice to a wait for all.
DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, Waitable* queue,
                     std::function<bool()> queueReady, int descriptor = -1);

// For the platform's own transports: waits for any of the handles and, with a wake mask, for
// input of the calling thread's queue as MsgWaitForMultipleObjects does, and ends also when
// `descriptor` has input or is closed: WAIT_OBJECT_0 + count (+ 1 with the wake mask) then.
// WAIT_FAILED when the thread cannot watch a descriptor.
DWORD MsgWaitForHandlesOrInput(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                               int descriptor);

template <class T> std::shared_ptr<T> LookupHandle(HANDLE handle, ObjectKind kind)
{
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    if (!object)
        return nullptr;
    if (object->Kind() != kind)
    {
        SetInvalidHandleError();
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}
} // namespace korvo::kernel
