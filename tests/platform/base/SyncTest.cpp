// Kernel objects and waits: event resets and pulses, owned and abandoned mutexes, semaphore
// limits, waits for any and all, time-outs, bad handles, critical sections, the lock
// classes, thread-local storage and interlocked operations.
#include "platform/base/Sync.h"
#include "platform/base/Exception.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// How many threads wait on the object right now.
std::size_t WaitersOf(HANDLE handle)
{
    // A handle that resolves to no object counts as having 0 waiters, so a probe of a bad handle
    // gives a number and not a crash.
    auto object = korvo::kernel::LookupHandle(handle);
    // Waiting threads join and leave the list at any moment, so it is read under the kernel lock.
    // The count is only a snapshot and can be out of date once the lock is released.
    std::lock_guard lock(korvo::kernel::KernelLock());
    return object ? object->waiters.size() : 0;
}

// Spins (yielding) until the condition holds; false after a generous limit, so that a fault
// fails the test instead of hanging it. This observes a state, it does not time anything.
template <class Condition> bool WaitUntil(Condition condition)
{
    // The steady clock does not jump when the system time is set, so the limit can be neither cut
    // short nor stretched.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the clock is read, and it may run very many times, so it must
    // be cheap and free of side effects.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Owns one kernel handle and closes it at the end of the scope, also when an ASSERT leaves the
// test early. It cannot be copied, because two owners would close the same handle twice.
struct Handle
{
    explicit Handle(HANDLE h) : h(h) {}
    ~Handle()
    {
        // Null is what a failed creation returns, and there is then nothing to close.
        if (h)
            ::CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lends the handle to the API calls and HANDLE arrays without giving up ownership, so such an
    // array must not be used after this object is gone.
    operator HANDLE() const { return h; }
    HANDLE h;
};

// In milliseconds, so 20 seconds. It is finite so that a lost wake-up shows as a failed check and
// not as a hanging test.
constexpr DWORD kLong = 20000; // a wait that must end long before this

TEST(SyncTest, EventStatesFollowResetKind)
{
    // The fields first and second are the results of two polls in a row right after creation. With
    // manual FALSE and initial TRUE, the first poll takes the signal and resets the event, so the
    // second times out.
    struct Case
    {
        BOOL manual;
        BOOL initial;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        Handle event(::CreateEvent(nullptr, c.manual, c.initial, nullptr));
        ASSERT_NE(event.h, nullptr);
        EXPECT_EQ(::WaitForSingleObject(event, 0), c.first);
        EXPECT_EQ(::WaitForSingleObject(event, 0), c.second);
        ASSERT_TRUE(::SetEvent(event));
        EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        // This second poll tells the kinds apart: a manual-reset event is still signalled, an
        // auto-reset one was used up by the poll before.
        EXPECT_EQ(::WaitForSingleObject(event, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // An auto-reset event has no signal left at this point, so it is set again to give
        // ResetEvent something to clear.
        ASSERT_TRUE(::SetEvent(event));
        ASSERT_TRUE(::ResetEvent(event));
        EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    }
}

// Blocks two threads on one event and counts how many each pulse lets go: a manual-reset event
// frees both at once, an auto-reset event one per pulse.
TEST(SyncTest, PulseReleasesOnlyTheThreadsWaitingNow)
{
    for (BOOL manual : {FALSE, TRUE})
    {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        Handle event(::CreateEvent(nullptr, manual, FALSE, nullptr));
        // Without waiters a pulse leaves nothing behind.
        ASSERT_TRUE(::PulseEvent(event));
        EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_TIMEOUT);

        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
        {
            waiters.emplace_back([&] {
                // Only a wait ended by the event is counted. A thread that runs into the time-out
                // leaves the total below 2 and so fails the test.
                if (::WaitForSingleObject(event, kLong) == WAIT_OBJECT_0)
                    ++released;
            });
        }
        // A pulse reaches only threads that are already waiting, so both must be registered first.
        // One arriving later would miss it and sit until its time-out.
        ASSERT_TRUE(WaitUntil([&] { return WaitersOf(event) == 2; }));
        ASSERT_TRUE(::PulseEvent(event));
        // The released waiters left the object before PulseEvent returned.
        EXPECT_EQ(WaitersOf(event), manual ? 0u : 1u);
        EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        if (!manual)
        {
            // The first pulse freed one thread of two. The second pulse is sent once that thread
            // has been counted, and must free the other.
            ASSERT_TRUE(WaitUntil([&] { return released == 1; }));
            ASSERT_TRUE(::PulseEvent(event));
        }
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(released, 2);
        EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    }
}

TEST(SyncTest, BadHandlesFailWithInvalidHandle)
{
    // This value was a good handle until it was closed. The semaphore is created afterwards, so
    // the test also relies on the closed value not being handed out again for it.
    HANDLE closed = ::CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(::CloseHandle(closed));
    Handle semaphore(::CreateSemaphore(nullptr, 1, 1, nullptr));
    const HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345), closed};
    for (HANDLE h : bad)
    {
        SCOPED_TRACE(testing::Message() << "handle " << h);
        LONG previous = 0;
        DWORD code = 0;
        // The call under test runs while the arguments are evaluated, so the body reads the last
        // error which that call left.
        auto check = [](const char* name, bool failed) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(failed);
            EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
        };
        check("SetEvent", !::SetEvent(h));
        check("ResetEvent", !::ResetEvent(h));
        check("PulseEvent", !::PulseEvent(h));
        check("ReleaseMutex", !::ReleaseMutex(h));
        check("ReleaseSemaphore", !::ReleaseSemaphore(h, 1, &previous));
        check("WaitForSingleObject", ::WaitForSingleObject(h, 0) == WAIT_FAILED);
        // The semaphore comes first and is signalled, so a wait for any could succeed on index 0
        // alone. The bad handle behind it must still fail the whole wait.
        const HANDLE pair[] = {semaphore, h};
        check("WaitForMultipleObjects", ::WaitForMultipleObjects(2, pair, FALSE, 0) == WAIT_FAILED);
        check("GetExitCodeThread", !::GetExitCodeThread(h, &code));
        // ResumeThread returns a count, for which 0 is a valid result, so failure is the DWORD
        // with all bits set.
        check("ResumeThread", ::ResumeThread(h) == static_cast<DWORD>(-1));
        check("CloseHandle", !::CloseHandle(h));
    }
    // A failed wait took nothing.
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);

    // A handle of another kind is a bad handle for the functions of that kind.
    Handle event(::CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle mutex(::CreateMutex(nullptr, FALSE, nullptr));
    DWORD code = 0;
    EXPECT_FALSE(::ReleaseMutex(event));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(::SetEvent(mutex));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(::ReleaseSemaphore(event, 1, nullptr));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(::GetExitCodeThread(event, &code));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SyncTest, MutexIsRecursiveAndReleasedOnlyByItsOwner)
{
    // TRUE makes the creating thread the owner, which counts as the first level. The two waits
    // below add the second and third.
    Handle mutex(::CreateMutex(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex.h, nullptr);
    EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    // Even an endless wait returns at once here, because the calling thread already owns the
    // mutex.
    EXPECT_EQ(::WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);

    // Ownership belongs to a thread, so refusal can be seen only from another one. Joining it at
    // once keeps the steps in order.
    std::thread([&] {
        EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
        EXPECT_EQ(::WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
        EXPECT_FALSE(::ReleaseMutex(mutex));
        EXPECT_EQ(::GetLastError(), ERROR_NOT_OWNER);
    }).join();

    // Owned three times: three releases, the fourth is refused.
    EXPECT_TRUE(::ReleaseMutex(mutex));
    EXPECT_TRUE(::ReleaseMutex(mutex));
    // Two of three levels are released, so one is left and the mutex must still be closed to other
    // threads.
    std::thread([&] { EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); }).join();
    EXPECT_TRUE(::ReleaseMutex(mutex));
    EXPECT_FALSE(::ReleaseMutex(mutex));
    EXPECT_EQ(::GetLastError(), ERROR_NOT_OWNER);

    // Now the mutex is free for a new owner. That thread releases it before ending, since
    // otherwise it would be left abandoned.
    std::thread([&] {
        EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(::ReleaseMutex(mutex));
    }).join();
}

// Thread procedure that takes the mutex and ends while owning it. The wait result becomes the
// thread's exit code, which lets the test confirm that the mutex really was taken.
DWORD TakeMutexAndEnd(LPVOID mutex)
{
    return ::WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
}

TEST(SyncTest, MutexOfAnEndedThreadIsAbandoned)
{
    Handle mutex(::CreateMutex(nullptr, FALSE, nullptr));
    Handle thread(::CreateThread(nullptr, 0, TakeMutexAndEnd, mutex.h, 0, nullptr));
    // The mutex becomes abandoned only when its owner ends, so the thread's end is awaited before
    // the mutex is looked at.
    ASSERT_EQ(::WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeThread(thread, &code));
    ASSERT_EQ(code, WAIT_OBJECT_0);

    // The next taker learns it once and owns the mutex.
    EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    // The abandoned wait already gave ownership, so this one makes it two levels: two releases
    // succeed and the third is refused.
    EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(::ReleaseMutex(mutex));
    EXPECT_TRUE(::ReleaseMutex(mutex));
    EXPECT_FALSE(::ReleaseMutex(mutex));
    // After a full release the mutex is an ordinary free one again, and the abandoned result does
    // not come back.
    EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(::ReleaseMutex(mutex));
}

TEST(SyncTest, WaiterGetsAbandonedMutexWhenAForeignOwnerThreadEnds)
{
    // The owner is a thread this layer did not start; its end still abandons the mutex and
    // wakes a thread that is already waiting, with the mutex's index.
    Handle mutex(::CreateMutex(nullptr, FALSE, nullptr));
    // This event is never set. It fills index 0, so that the expected result, WAIT_ABANDONED_0 +
    // 1, proves that the mutex's own index is reported.
    Handle never(::CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle owned(::CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle end(::CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::thread owner([&] {
        ASSERT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ::SetEvent(owned);
        ::WaitForSingleObject(end, kLong);
    });
    // Makes sure the owner thread holds the mutex before this thread starts to wait for it, as
    // otherwise this thread could get it free.
    ASSERT_EQ(::WaitForSingleObject(owned, kLong), WAIT_OBJECT_0);
    // Lets the owner end only after the main thread is registered on the mutex, so the abandonment
    // has to wake a blocked waiter and is not just found by a later poll.
    std::thread ender([&] {
        WaitUntil([&] { return WaitersOf(mutex) == 1; });
        ::SetEvent(end);
    });
    const HANDLE handles[] = {never, mutex};
    EXPECT_EQ(::WaitForMultipleObjects(2, handles, FALSE, kLong), WAIT_ABANDONED_0 + 1);
    owner.join();
    ender.join();
    // Succeeds only for the owner, which shows that the abandoned result passed ownership to this
    // thread.
    EXPECT_TRUE(::ReleaseMutex(mutex));
}

TEST(SyncTest, SemaphoreCountsWithinItsMaximum)
{
    Handle semaphore(::CreateSemaphore(nullptr, 2, 3, nullptr));
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    LONG previous = -1;
    EXPECT_TRUE(::ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    // Past the maximum: refused, count unchanged, previous count untouched.
    previous = -1;
    // The count is 1 here, and 1 + 3 = 4 would pass the maximum of 3. The call adds nothing at
    // all, not even the 2 that would fit.
    EXPECT_FALSE(::ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(::GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);
    // Releasing zero counts is a bad argument, with a different error from going past the maximum.
    EXPECT_FALSE(::ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    // 1 + 2 = 3 reaches the maximum exactly and is allowed. The three waits that follow succeed
    // and a fourth times out, which confirms the count.
    EXPECT_TRUE(::ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    // Each pair is an initial count and a maximum: a negative start, a start above the maximum, a
    // zero maximum and a negative maximum.
    const LONG badCounts[][2] = {{-1, 1}, {2, 1}, {0, 0}, {0, -5}};
    for (const auto& counts : badCounts)
    {
        SCOPED_TRACE(testing::Message() << counts[0] << "/" << counts[1]);
        EXPECT_EQ(::CreateSemaphore(nullptr, counts[0], counts[1], nullptr), nullptr);
        EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(SyncTest, SemaphoreReleaseWakesWaitersOnePerCount)
{
    Handle semaphore(::CreateSemaphore(nullptr, 0, 10, nullptr));
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
    {
        waiters.emplace_back([&] {
            if (::WaitForSingleObject(semaphore, kLong) == WAIT_OBJECT_0)
                ++passed;
        });
    }
    // All three must be waiting before the release. A thread arriving late would make the exact
    // waiter count checked below unreliable.
    ASSERT_TRUE(WaitUntil([&] { return WaitersOf(semaphore) == 3; }));
    ASSERT_TRUE(::ReleaseSemaphore(semaphore, 2, nullptr));
    EXPECT_EQ(WaitersOf(semaphore), 1u);
    // Both counts went straight to the two released waiters, so a newcomer finds none left, even
    // if those threads have not yet run.
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(::ReleaseSemaphore(semaphore, 1, nullptr));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(passed, 3);
}

TEST(SyncTest, WaitForAnyTakesTheLowestSignalledObject)
{
    Handle a(::CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle b(::CreateEvent(nullptr, FALSE, TRUE, nullptr));
    Handle c(::CreateEvent(nullptr, FALSE, TRUE, nullptr));
    const HANDLE handles[] = {a, b, c};
    // Both b and c are signalled, and b wins with the lower index. The wait resets b alone, so the
    // next call returns c at index 2 and the third finds nothing.
    EXPECT_EQ(::WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(::WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(::WaitForMultipleObjects(3, handles, FALSE, 10), WAIT_TIMEOUT);
    // The same object twice is fine when any one will do.
    const HANDLE twice[] = {a, a};
    ::SetEvent(a);
    // With a duplicate, the first position is the one reported.
    EXPECT_EQ(::WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
}

TEST(SyncTest, WaitForAllTakesNothingUntilEveryObjectIsSignalled)
{
    Handle a(::CreateEvent(nullptr, FALSE, TRUE, nullptr));
    Handle b(::CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle semaphore(::CreateSemaphore(nullptr, 1, 1, nullptr));
    Handle mutex(::CreateMutex(nullptr, FALSE, nullptr));
    // The only unsignalled object, b, stands last. A wait that took objects one by one would have
    // used up the first three before reaching it.
    const HANDLE handles[] = {a, semaphore, mutex, b};

    EXPECT_EQ(::WaitForMultipleObjects(4, handles, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(::WaitForMultipleObjects(4, handles, TRUE, 15), WAIT_TIMEOUT);
    // Nothing was taken by the failed waits.
    std::thread([&] {
        // Another thread is needed because a mutex wrongly kept by the main thread would still
        // look free to that thread. Taking all three proves they were untouched, and the calls
        // below put them back for the next wait.
        const HANDLE some[] = {a, semaphore, mutex};
        EXPECT_EQ(::WaitForMultipleObjects(3, some, TRUE, 0), WAIT_OBJECT_0);
        ::SetEvent(a);
        ::ReleaseSemaphore(semaphore, 1, nullptr);
        ::ReleaseMutex(mutex);
    }).join();

    std::thread setter([&] {
        // One waiter on b means that the main thread is blocked in its wait for all, so the
        // SetEvent completes a wait in progress.
        WaitUntil([&] { return WaitersOf(b) == 1; });
        ::SetEvent(b);
    });
    EXPECT_EQ(::WaitForMultipleObjects(4, handles, TRUE, kLong), WAIT_OBJECT_0);
    setter.join();
    // All four were taken together.
    EXPECT_EQ(::WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(::WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(::WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    // A wait by the owner would succeed recursively, so whether the mutex was taken is checked
    // from a second thread.
    std::thread([&] { EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); }).join();
    EXPECT_TRUE(::ReleaseMutex(mutex));
}

TEST(SyncTest, WaitArgumentsAreChecked)
{
    // Two creations under one name give two handles to one object, so duplicates must be found by
    // comparing objects and not handle values. The event is manual-reset and signalled, so the
    // valid wait at the end returns at once.
    Handle a(::CreateEvent(nullptr, TRUE, TRUE, "sync-test-same-object"));
    Handle sameObject(::CreateEvent(nullptr, TRUE, TRUE, "sync-test-same-object"));
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a.h);
    struct Case
    {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL all;
    };
    const HANDLE twice[] = {a, a};
    const HANDLE aliases[] = {a, sameObject};
    const Case cases[] = {
        {"no handles", 0, many.data(), FALSE},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE},
        {"no array", 2, nullptr, FALSE},
        {"same handle, wait all", 2, twice, TRUE},
        {"same object, wait all", 2, aliases, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
        EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Exactly the maximum number of handles is accepted, and repeating one handle is allowed
    // because any one will do.
    EXPECT_EQ(::WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
}

TEST(SyncTest, TimeOutsWaitAtLeastTheirTime)
{
    Handle event(::CreateEvent(nullptr, TRUE, FALSE, nullptr));
    for (DWORD ms : {0u, 1u, 30u})
    {
        SCOPED_TRACE(ms);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(::WaitForSingleObject(event, ms), WAIT_TIMEOUT);
        // The event is listed twice, so the waiter check below also shows that a wait naming one
        // object twice cleans up fully.
        const HANDLE handles[] = {event, event};
        EXPECT_EQ(::WaitForMultipleObjects(2, handles, FALSE, ms), WAIT_TIMEOUT);
        // Two waits of ms each ran, so for 30 at least 60 milliseconds must have passed. There is
        // no upper bound, because a busy machine may wake the thread late.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * ms));
        // A timed-out wait leaves no waiter behind.
        EXPECT_EQ(WaitersOf(event), 0u);
    }
}

TEST(SyncTest, NamedObjectsAreSharedWithinTheProcess)
{
    HANDLE first = ::CreateEvent(nullptr, TRUE, FALSE, "sync-test-event");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_SUCCESS);
    // Asks for auto reset and a signalled start, the opposite of the first creation. Both wishes
    // are ignored because the object already exists.
    HANDLE second = ::CreateEvent(nullptr, FALSE, TRUE, "sync-test-event");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The call still returns a usable handle, so the last error is the only sign that an existing
    // object was opened.
    EXPECT_EQ(::GetLastError(), ERROR_ALREADY_EXISTS);
    // One object: the first creation's manual reset and state hold.
    EXPECT_EQ(::WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    ::SetEvent(first);
    EXPECT_EQ(::WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(second, 0), WAIT_OBJECT_0);

    // The name belongs to an event, so creating another kind of object under it fails and does not
    // replace the event.
    EXPECT_EQ(::CreateMutex(nullptr, FALSE, "sync-test-event"), nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(::CreateSemaphore(nullptr, 1, 1, "sync-test-event"), nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);

    // Closing one handle keeps the object for the other; closing both ends it.
    ASSERT_TRUE(::CloseHandle(first));
    EXPECT_EQ(::WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(::CloseHandle(second));
    // With the last handle closed the name is free. A new event is made, and it starts unsignalled
    // although the old one was left set.
    Handle fresh(::CreateEvent(nullptr, TRUE, FALSE, "sync-test-event"));
    EXPECT_EQ(::GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(::WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);

    // A named mutex opened again is not taken by the initial-owner flag.
    Handle mutex(::CreateMutex(nullptr, FALSE, "sync-test-mutex"));
    Handle again(::CreateMutex(nullptr, TRUE, "sync-test-mutex"));
    EXPECT_EQ(::GetLastError(), ERROR_ALREADY_EXISTS);
    // The release is refused because this thread never became the owner, in spite of the TRUE
    // passed above.
    EXPECT_FALSE(::ReleaseMutex(again));
}

TEST(SyncTest, CriticalSectionIsRecursiveAndExclusive)
{
    CRITICAL_SECTION section;
    ::InitializeCriticalSection(&section);
    ::EnterCriticalSection(&section);
    // A successful try by the holder counts as one more level. With the enter before and the one
    // after it there are three, so three leaves are needed.
    EXPECT_TRUE(::TryEnterCriticalSection(&section));
    ::EnterCriticalSection(&section);
    // Tries the section from a fresh thread. The leave runs in either case: after a success it
    // gives the section back, and after a failure it must not take a level from the real holder,
    // which the later checks depend on.
    auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = ::TryEnterCriticalSection(&section);
            // Leaving a section this thread does not hold changes nothing.
            ::LeaveCriticalSection(&section);
        }).join();
        return entered;
    };
    EXPECT_FALSE(otherCanEnter());
    ::LeaveCriticalSection(&section);
    ::LeaveCriticalSection(&section);
    EXPECT_FALSE(otherCanEnter());
    ::LeaveCriticalSection(&section);
    EXPECT_TRUE(otherCanEnter());

    // Plain increments under the section from several threads lose nothing.
    long counter = 0;
    // The counter is a plain long, so a gap in the exclusion could show as lost updates: 4 threads
    // of 20000 increments must give exactly 80000.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                ::EnterCriticalSection(&section);
                ++counter;
                ::LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    ::DeleteCriticalSection(&section);
}

TEST(SyncTest, SingleLockHoldsForItsScope)
{
    CMutex mutex;
    CCriticalSection section;
    // Both classes are driven through their common base, so the same steps must hold for a mutex
    // and for a critical section.
    CSyncObject* objects[] = {&mutex, &section};
    for (CSyncObject* object : objects)
    {
        SCOPED_TRACE(object->GetRuntimeClass()->m_lpszClassName);
        {
            // TRUE locks in the constructor, and the end of the inner scope unlocks. The thread
            // started after that scope can lock only if this happened.
            CSingleLock lock(object, TRUE);
            EXPECT_TRUE(lock.IsLocked());
            std::thread([&] {
                CSingleLock other(object);
                EXPECT_FALSE(other.Lock(0));
                EXPECT_FALSE(other.Lock(15));
                EXPECT_FALSE(other.IsLocked());
            }).join();
        }
        std::thread([&] {
            CSingleLock other(object);
            EXPECT_TRUE(other.Lock(0));
        }).join();
    }
}

TEST(SyncTest, LockOfAnAbandonedMutexOwnsIt)
{
    CMutex mutex;
    // The thread ends without unlocking, which leaves the mutex abandoned for the next taker.
    std::thread([&] { ASSERT_TRUE(mutex.Lock(0)); }).join();
    {
        CSingleLock lock(&mutex);
        // The caller owns the mutex, so the lock must say so and release it.
        EXPECT_TRUE(lock.Lock(0));
    }
    // If the lock above had taken the abandoned result for a failure, it would not have released
    // the mutex, and this thread could not get it.
    std::thread([&] {
        CSingleLock lock(&mutex);
        EXPECT_TRUE(lock.Lock(0));
    }).join();
}

TEST(SyncTest, EventAndSemaphoreClasses)
{
    // Starts unsignalled with manual reset, which is why two locks in a row succeed after
    // SetEvent.
    CEvent event(FALSE, TRUE);
    EXPECT_FALSE(event.Lock(0));
    EXPECT_TRUE(event.SetEvent());
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.ResetEvent());
    EXPECT_FALSE(event.Lock(0));

    CSemaphore semaphore(1, 2);
    {
        CSingleLock lock(&semaphore, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(semaphore.Lock(0));
    }
    LONG previous = -1;
    // The previous count of 1 shows that the lock gave its count back at the end of its scope.
    // This unlock raises it to the maximum of 2, so the next one is refused.
    EXPECT_TRUE(semaphore.Unlock(1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(semaphore.Unlock(1, &previous));
    EXPECT_EQ(::GetLastError(), ERROR_TOO_MANY_POSTS);

    // An initial count of 3 above a maximum of 1 cannot be created, and a constructor has no
    // result to return, so it throws.
    EXPECT_THROW(CSemaphore(3, 1), CResourceException);
}

TEST(SyncTest, MultiLockWaitsForAnyOrAll)
{
    CEvent first;
    CEvent second;
    CSyncObject* events[] = {&first, &second};
    CMultiLock any(events, 2);
    // FALSE asks for any one object. Without this argument, as further down, the lock waits for
    // all of them.
    EXPECT_EQ(any.Lock(0, FALSE), WAIT_TIMEOUT);
    second.SetEvent();
    // The result carries the index of the event that was set, and IsLocked then reports that one
    // object and not its neighbour.
    EXPECT_EQ(any.Lock(0, FALSE), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(any.IsLocked(0));
    EXPECT_TRUE(any.IsLocked(1));

    CMutex mutex;
    CSemaphore semaphore(1, 1);
    CSyncObject* both[] = {&mutex, &semaphore};
    {
        CMultiLock all(both, 2, TRUE);
        EXPECT_TRUE(all.IsLocked(0));
        EXPECT_TRUE(all.IsLocked(1));
        std::thread([&] {
            CMultiLock other(both, 2);
            EXPECT_EQ(other.Lock(10), WAIT_TIMEOUT);
        }).join();
    }
    // Both objects can be locked from a new thread only if the destructor of the first lock
    // released each of them.
    std::thread([&] {
        CMultiLock other(both, 2);
        EXPECT_EQ(other.Lock(0), WAIT_OBJECT_0);
    }).join();
}

TEST(SyncTest, TlsValuesArePerThreadAndClearedByFree)
{
    const DWORD index = ::TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int mine = 0;
    int theirs = 0;
    EXPECT_EQ(::TlsGetValue(index), nullptr);
    // Null is also what a failed call returns, so the last error has to say that this was merely
    // an empty slot.
    EXPECT_EQ(::GetLastError(), ERROR_SUCCESS);
    ASSERT_TRUE(::TlsSetValue(index, &mine));
    std::thread([&] {
        EXPECT_EQ(::TlsGetValue(index), nullptr);
        EXPECT_TRUE(::TlsSetValue(index, &theirs));
        EXPECT_EQ(::TlsGetValue(index), &theirs);
    }).join();
    EXPECT_EQ(::TlsGetValue(index), &mine);

    ASSERT_TRUE(::TlsFree(index));
    ::SetLastError(0);
    // The last error was cleared just before, so the code checked next must come from this call.
    EXPECT_EQ(::TlsGetValue(index), nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(::TlsSetValue(index, &mine));
    EXPECT_FALSE(::TlsFree(index));
    EXPECT_FALSE(::TlsSetValue(5000, &mine));

    // The same index given out again starts empty in every thread.
    const DWORD again = ::TlsAlloc();
    // The check for an empty slot means something only if the freed index is given out again,
    // since this thread had stored a pointer under it.
    ASSERT_EQ(again, index);
    EXPECT_EQ(::TlsGetValue(again), nullptr);
    ::TlsFree(again);
}

TEST(SyncTest, InterlockedOperationsReturnTheirDocumentedValues)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, while the exchange functions return the old
    // one.
    EXPECT_EQ(::InterlockedIncrement(&value), 6);
    EXPECT_EQ(::InterlockedDecrement(&value), 5);
    EXPECT_EQ(::InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(::InterlockedExchangeAdd(&value, -4), 9);
    EXPECT_EQ(value, 5);
    // The new value comes before the comparand: 7 would be stored only if the value were 4, but it
    // is 5.
    EXPECT_EQ(::InterlockedCompareExchange(&value, 7, 4), 5); // no match: unchanged
    EXPECT_EQ(value, 5);
    EXPECT_EQ(::InterlockedCompareExchange(&value, 7, 5), 5);
    EXPECT_EQ(value, 7);
    // Incrementing the largest value must wrap to the smallest.
    value = INT32_MAX;
    EXPECT_EQ(::InterlockedIncrement(&value), INT32_MIN);

    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    // 6 threads of 20000 increments give 120000, with no lock but the atomic operation itself.
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                ::InterlockedIncrement(&counter);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 120000);
}

TEST(SyncTest, ThreadAndProcessIdsAreTheSystemOnes)
{
    const DWORD mainId = ::GetCurrentThreadId();
    EXPECT_EQ(::GetCurrentThreadId(), mainId);
    DWORD otherId = 0;
    // The join finishes the write before otherId is read, so a plain variable is enough.
    std::thread([&] { otherId = ::GetCurrentThreadId(); }).join();
    EXPECT_NE(otherId, mainId);
    EXPECT_NE(otherId, 0u);
    EXPECT_EQ(::GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}
} // namespace
