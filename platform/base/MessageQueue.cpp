// The thread message queues: posting, peeking and getting, the quit request, calls run on
// the queue's thread, the queue's status bits, and waits on handles and the queue together.
#include "platform/base/MessageQueue.h"

#include "platform/base/KernelObject.h"

#include <chrono>
#include <deque>
#include <unordered_map>

namespace korvo::kernel
{
// Holds what other threads and the owner put in a thread's queue, and lets the owner take it or
// sleep until something comes. Posting finds the queue by thread id, adds the entry under the
// kernel lock, sets change bits, wakes waiters, and calls the wake hook after unlocking. The
// owner's PeekMessage and GetMessage first run the waiting calls, then search the posted messages,
// and report a quit request last. A queue must exist before others can post to it; the owner's
// first use makes and registers it.
class MessageQueue : public Waitable
{
public:
    // Kinds of message in the queue now; waiting calls count as sent messages.
    DWORD WakeBits() const
    {
        DWORD bits = posted.empty() && !quitPosted ? 0 : QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!calls.empty())
            bits |= QS_SENDMESSAGE;
        return bits;
    }

    DWORD threadId = 0;
    std::deque<MSG> posted;
    std::deque<std::function<void()>> calls;
    bool quitPosted = false;
    int quitCode = 0;
    // Kinds of message that arrived since the thread last looked.
    DWORD changeBits = 0;
    std::shared_ptr<const std::function<void()>> wakeHook;
    std::shared_ptr<const std::function<void(UINT)>> peekHook;
};

namespace
{
// The queues by thread id; under the kernel lock.
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>& Queues()
{
    // The map is allocated once and not destroyed at exit, so threads still running then can go on
    // using it.
    static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>;
    return *queues;
}

// The calling thread's queue, made on first use; with the kernel lock held.
MessageQueue& OwnQueue(ThreadState& thread)
{
    if (!thread.queue)
    {
        // The thread and the map share ownership, so a lookup by id finds the same queue the owner
        // reads.
        thread.queue = std::make_shared<MessageQueue>();
        thread.queue->threadId = thread.id;
        Queues()[thread.id] = thread.queue;
    }
    return *thread.queue;
}

DWORD TickNow()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The count wraps to 0 after 2^32 milliseconds, about 49.7 days, so two times should be
    // compared by unsigned subtraction.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool Passes(HWND msgWindow, UINT message, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd == kThreadMessagesOnly)
    {
        if (msgWindow)
            return false;
    }
    else if (hwnd && msgWindow != hwnd)
    {
        return false;
    }
    // Both bounds are inclusive: a range of 5 to 7 passes 5, 6 and 7. The pair 0, 0 turns the
    // number filter off.
    return (filterMin == 0 && filterMax == 0) || (filterMin <= message && message <= filterMax);
}

// Finds (and with `remove` takes) the next message that passes the filters; kernel lock held.
bool TakeMessage(MessageQueue& queue, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    // The oldest entry is at the front, so the first match is the oldest one; messages that fail
    // the filters keep their place.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it)
    {
        if (Passes(it->hwnd, it->message, hwnd, filterMin, filterMax))
        {
            if (msg)
                *msg = *it;
            // Erasing invalidates the iterator, so the message is copied out first and the loop is
            // left right after.
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    // The quit request has no window and must pass the filters too: a caller that asks for one
    // window's messages does not get it, and it stays pending.
    if (queue.quitPosted && Passes(nullptr, WM_QUIT, hwnd, filterMin, filterMax))
    {
        // The code is widened with its sign, so an exit code of -1 arrives in wParam with all bits
        // set. The time is that of the taking, not of the request.
        if (msg)
            *msg = MSG{nullptr, WM_QUIT,   static_cast<WPARAM>(static_cast<std::intptr_t>(queue.quitCode)),
                       0,       TickNow(), POINT{0, 0}};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    return false;
}

// Marks new input of these kinds and wakes the owner; kernel lock held. Returns the hook to
// call.
std::shared_ptr<const std::function<void()>> Arrived(MessageQueue& queue, DWORD kinds)
{
    // The bits are set before the waiters wake, since a wait may test them to decide whether to
    // end.
    queue.changeBits |= kinds;
    queue.WakeWaiters();
    return queue.wakeHook;
}

// Runs the calls that wait for the queue's thread, one at a time and outside the lock, so a
// call may post, peek (and so run the calls behind it) or wait itself.
void RunThreadCalls(MessageQueue& queue)
{
    for (;;)
    {
        std::function<void()> call;
        {
            std::lock_guard lock(KernelLock());
            if (queue.calls.empty())
                return;
            // The call leaves the queue before it runs, so a call that peeks does not start itself
            // again. Calls added meanwhile run in this same loop, which ends only when none is
            // left.
            call = std::move(queue.calls.front());
            queue.calls.pop_front();
        }
        call();
    }
}
} // namespace

void DropThreadQueue(ThreadState& thread)
{
    auto& queues = Queues();
    auto it = queues.find(thread.id);
    // A thread id can be reused, so the entry goes only if it still holds this thread's own queue.
    // The function takes no lock itself, and the map must be used under the kernel lock, so the
    // caller has to hold it.
    if (it != queues.end() && it->second == thread.queue)
        queues.erase(it);
    thread.queue.reset();
}
} // namespace korvo::kernel

using namespace korvo::kernel;

BOOL PostQueueMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(KernelLock());
        auto& queues = Queues();
        auto it = queues.find(threadId);
        if (it == queues.end())
        {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        MessageQueue& queue = *it->second;
        // Only posted messages count towards the limit; waiting calls and the quit request are
        // kept apart from them.
        if (queue.posted.size() >= MESSAGE_QUEUE_LIMIT)
        {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        queue.posted.push_back(MSG{hwnd, message, wParam, lParam, TickNow(), POINT{0, 0}});
        hook = Arrived(queue, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    }
    // The shared pointer keeps the hook alive even if the owner replaces it now. With the lock
    // released, the hook may post or peek itself.
    if (hook && *hook)
        (*hook)();
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostQueueMessage(threadId, nullptr, message, wParam, lParam);
}

BOOL PostThreadCall(DWORD threadId, std::function<void()> call)
{
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(KernelLock());
        auto& queues = Queues();
        auto it = queues.find(threadId);
        if (it == queues.end() || !call)
        {
            // An empty call is reported as a bad parameter even when the thread id is unknown as
            // well.
            SetLastError(call ? ERROR_INVALID_THREAD_ID : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        it->second->calls.push_back(std::move(call));
        hook = Arrived(*it->second, QS_SENDMESSAGE);
    }
    if (hook && *hook)
        (*hook)();
    return TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    ThreadState& thread = CurrentThreadState();
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<const std::function<void(UINT)>> hook;
    {
        std::lock_guard lock(KernelLock());
        OwnQueue(thread);
        queue = thread.queue;
        hook = queue->peekHook;
    }
    // The high word must hold this flag and nothing else; combined with other high-word flags the
    // peek goes on to the posted messages.
    const bool callsOnly = (removeFlags & 0xFFFF0000u) == PM_QS_SENDMESSAGE;
    {
        std::lock_guard lock(KernelLock());
        // The bit is cleared before the calls run, not after, so that a call arriving during the
        // run sets it again and is not missed by a later wait.
        queue->changeBits &= ~QS_SENDMESSAGE;
    }
    RunThreadCalls(*queue);
    if (callsOnly)
        return FALSE;
    // The hook was fetched before the calls ran, so one installed by such a call takes effect at
    // the next peek. No lock is held here, which lets the hook post to this queue.
    if (hook && *hook)
        (*hook)(removeFlags);
    std::lock_guard lock(KernelLock());
    // Calls that arrived since they were run stay news for the next wait.
    queue->changeBits &= QS_SENDMESSAGE;
    return TakeMessage(*queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadState& thread = CurrentThreadState();
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(KernelLock());
        OwnQueue(thread);
        queue = thread.queue;
    }
    for (;;)
    {
        RunThreadCalls(*queue);
        {
            std::lock_guard lock(KernelLock());
            queue->changeBits = 0;
            // A call may have arrived after RunThreadCalls let go of the lock. Going round again
            // runs it before any posted message is taken.
            if (!queue->calls.empty())
                continue;
            // The test is on the message number, so a WM_QUIT that was posted like any other
            // message also ends the loop, not just the one from PostQuitMessage.
            if (TakeMessage(*queue, msg, hwnd, filterMin, filterMax, true))
                return msg->message != WM_QUIT;
        }
        WaitBlock block;
        block.thread = &thread;
        block.queue = queue.get();
        // The wait uses the same filters as the take above, without removing anything, so messages
        // that do not pass leave the thread asleep. The captured locals stay valid because this
        // frame lasts until Wait returns.
        block.queueReady = [&] {
            return !queue->calls.empty() || TakeMessage(*queue, nullptr, hwnd, filterMin, filterMax, false);
        };
        Wait(block, INFINITE);
    }
}

void PostQuitMessage(int exitCode)
{
    ThreadState& thread = CurrentThreadState();
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(KernelLock());
        MessageQueue& queue = OwnQueue(thread);
        // This is a flag and not a queue entry, so repeated requests before the loop sees one
        // merge, and the last exit code wins.
        queue.quitPosted = true;
        queue.quitCode = exitCode;
        hook = Arrived(queue, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    }
    if (hook && *hook)
        (*hook)();
}

DWORD GetQueueStatus(UINT flags)
{
    ThreadState& thread = CurrentThreadState();
    std::lock_guard lock(KernelLock());
    MessageQueue& queue = OwnQueue(thread);
    const DWORD wake = queue.WakeBits() & flags;
    // A change bit can outlast the message it announced, so it counts only while that kind is
    // still queued. With one new posted message and QS_ALLINPUT, the result is 0x00080008, and a
    // second call gives 0x00080000.
    const DWORD change = queue.changeBits & queue.WakeBits() & flags;
    // Kinds outside the flags keep their change bits for a later call.
    queue.changeBits &= ~flags;
    return (wake << 16) | change;
}

namespace
{
// A wait on the handles and the calling thread's queue, and on the descriptor's input when
// there is one (-1: none).
DWORD WaitWithQueue(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags,
                    int descriptor)
{
    // The result WAIT_OBJECT_0 + count stands for the queue, so one of the possible slots is kept
    // free for it.
    if (count >= MAXIMUM_WAIT_OBJECTS)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadState& thread = CurrentThreadState();
    MessageQueue* queue;
    {
        std::lock_guard lock(KernelLock());
        queue = &OwnQueue(thread);
    }
    const bool anyInput = (flags & MWMO_INPUTAVAILABLE) != 0;
    // Suppose a peek left a message in the queue because its filters did not match. Its change
    // bits are now clear, so a plain wait sleeps on, while MWMO_INPUTAVAILABLE ends the wait at
    // once if the mask includes that kind.
    auto ready = [queue, wakeMask, anyInput] {
        const DWORD bits = anyInput ? queue->WakeBits() : queue->changeBits & queue->WakeBits();
        return (bits & wakeMask) != 0;
    };
    return WaitForHandles(count, handles, (flags & MWMO_WAITALL) != 0, milliseconds, queue, ready, descriptor);
}
} // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags)
{
    return WaitWithQueue(count, handles, milliseconds, wakeMask, flags, -1);
}

DWORD korvo::kernel::MsgWaitForHandlesOrInput(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                              DWORD wakeMask, int descriptor)
{
    // Without a wake mask the thread's queue stays out of the wait (a thread without one gets
    // none made).
    if (wakeMask)
        return WaitWithQueue(count, handles, milliseconds, wakeMask, 0, descriptor);
    // The handle limit is the same as in the branch with the queue, so callers see one rule
    // whatever the mask.
    if (count >= MAXIMUM_WAIT_OBJECTS)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitForHandles(count, handles, false, milliseconds, nullptr, nullptr, descriptor);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

void SetMessageQueueWakeHook(std::function<void()> hook)
{
    ThreadState& thread = CurrentThreadState();
    // Declared before the lock, the old hook is released after it, so destructors of whatever the
    // hook captured do not run under the kernel lock. A post that has already copied the old hook
    // may still call it after this function returns.
    std::shared_ptr<const std::function<void()>> old;
    auto installed = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard lock(KernelLock());
    MessageQueue& queue = OwnQueue(thread);
    old = std::move(queue.wakeHook);
    queue.wakeHook = std::move(installed);
}

void SetMessageQueuePeekHook(std::function<void(UINT removeFlags)> hook)
{
    ThreadState& thread = CurrentThreadState();
    // As with the wake hook, the order of declarations puts the release of the old function after
    // the unlock. A hook that replaces itself while running stays alive through the copy
    // PeekMessage holds.
    std::shared_ptr<const std::function<void(UINT)>> old;
    auto installed = hook ? std::make_shared<const std::function<void(UINT)>>(std::move(hook)) : nullptr;
    std::lock_guard lock(KernelLock());
    MessageQueue& queue = OwnQueue(thread);
    old = std::move(queue.peekHook);
    queue.peekHook = std::move(installed);
}
