// Thread message queues: when a thread has one, order of delivery (also from several
// posters), filters, the quit request, the queue status, waits on handles and messages
// together, the full queue, the wake hook of the user-interface loop, the calls other
// threads ask the queue's thread to run, and the transports' wait that also watches a
// descriptor.
#include "platform/base/MessageQueue.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// In milliseconds. It is passed where a wake-up is expected, so a lost wake-up shows as a failed
// check instead of a test run that never ends.
constexpr DWORD kLong = 20000; // a wait that must end long before this

// Counts the waits now registered on the handle's kernel object, which tells a test that another
// thread has really gone to sleep on it. The waiter list is read under the kernel lock because
// waiting threads change it; a handle that finds no object gives 0.
std::size_t WaitersOf(HANDLE handle)
{
    auto object = korvo::kernel::LookupHandle(handle);
    std::lock_guard lock(korvo::kernel::KernelLock());
    return object ? object->waiters.size() : 0;
}

// Polls the condition on the calling thread, so whatever it reads must be atomic or locked by
// itself. The condition is tested before the clock, so one that already holds returns true at
// once; after 20 seconds the result is false.
template <class Condition> bool WaitUntil(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Every test starts and ends with the calling thread's queue empty and without a hook.
class MessageQueueTest : public testing::Test
{
protected:
    void SetUp() override { Drain(); }
    // The hooks go first: they capture locals of a test that has already ended, and the peeks in
    // Drain would still run the peek hook.
    void TearDown() override
    {
        ::SetMessageQueueWakeHook(nullptr);
        ::SetMessageQueuePeekHook(nullptr);
        Drain();
    }
    // Takes out messages of any window and number, a pending WM_QUIT included, and runs waiting
    // thread calls on the way. Since SetUp peeks through it, the test's own thread has a queue
    // before the test body starts.
    static void Drain()
    {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
    }
};

// A thread that makes its queue when told, then records what GetMessage gives until WM_QUIT.
struct Receiver
{
    // Both events are manual-reset and start unsignalled, so it does not matter which side of the
    // handshake arrives first.
    HANDLE makeQueue = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE queueMade = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Filled by the receiver's thread without a lock. Tests read it, and last, only after waiting
    // for the thread handle, when nobody writes any more.
    std::vector<MSG> received;
    // The latest result of GetMessage: 0 after WM_QUIT, -1 after an error. Both end the loop in
    // Run, so a test checks for 0 to tell a proper end from a failure.
    BOOL last = 1;
    HANDLE thread = nullptr;
    DWORD id = 0;

    // The thread starts in the body, not in a member initialiser, because Run uses the events at
    // once and they must exist by then.
    Receiver() { thread = ::CreateThread(nullptr, 0, Run, this, 0, &id); }
    // Only closes the handles; it neither stops the thread nor waits for it. Run works on this
    // object until it returns, so a test has to post WM_QUIT and wait for the thread before the
    // receiver goes out of scope.
    ~Receiver()
    {
        ::CloseHandle(thread);
        ::CloseHandle(makeQueue);
        ::CloseHandle(queueMade);
    }
    // Lets Run go on to its first peek and waits until that is done, so posts made after this call
    // find a queue.
    void MakeQueue()
    {
        ::SetEvent(makeQueue);
        ::WaitForSingleObject(queueMade, kLong);
    }
    // The peek with PM_NOREMOVE is what gives the thread its queue; until makeQueue is set the
    // thread runs without one, which lets a test see posts being refused.
    static DWORD Run(LPVOID parameter)
    {
        auto* self = static_cast<Receiver*>(parameter);
        ::WaitForSingleObject(self->makeQueue, kLong);
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::SetEvent(self->queueMade);
        // WM_QUIT makes GetMessage return 0, so it ends the loop and is not recorded: a test that
        // posts one message and WM_QUIT finds one entry in received.
        while ((self->last = ::GetMessage(&msg, nullptr, 0, 0)) > 0)
            self->received.push_back(msg);
        // After WM_QUIT, msg still holds it, so its wParam becomes the thread's exit code: a quit
        // posted with 9 ends the thread with code 9.
        return static_cast<DWORD>(msg.wParam);
    }
};

// Follows one thread through its life: posts are refused before it has a queue, accepted while it
// has one, and refused again once it has ended, with the same error code in both refusals.
TEST_F(MessageQueueTest, PostingNeedsTheTargetsQueue)
{
    // Ids that name no thread.
    for (DWORD bogus : {0u, 0xFFFFFFF0u})
    {
        EXPECT_FALSE(::PostThreadMessage(bogus, WM_APP, 0, 0));
        EXPECT_EQ(::GetLastError(), ERROR_INVALID_THREAD_ID);
    }
    Receiver receiver;
    ASSERT_NE(receiver.thread, nullptr);
    // The thread runs but has not looked at its queue yet.
    EXPECT_FALSE(::PostThreadMessage(receiver.id, WM_APP, 1, 2));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_THREAD_ID);

    receiver.MakeQueue();
    EXPECT_TRUE(::PostThreadMessage(receiver.id, WM_APP, 1, 2));
    EXPECT_TRUE(::PostThreadMessage(receiver.id, WM_QUIT, 9, 0));
    ASSERT_EQ(::WaitForSingleObject(receiver.thread, kLong), WAIT_OBJECT_0);
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].message, WM_APP);
    EXPECT_EQ(receiver.last, 0);
    DWORD code = 0;
    ::GetExitCodeThread(receiver.thread, &code);
    EXPECT_EQ(code, 9u);

    // The queue ended with its thread.
    EXPECT_FALSE(::PostThreadMessage(receiver.id, WM_APP, 1, 2));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueueTest, MessagesArriveInPostingOrder)
{
    Receiver receiver;
    receiver.MakeQueue();
    // Each post is asserted, so a queue that filled up and refused one would stop the test here
    // and not show up later as a gap.
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(::PostThreadMessage(receiver.id, WM_APP + static_cast<UINT>(i % 3), i, -i));
    ASSERT_TRUE(::PostThreadMessage(receiver.id, WM_QUIT, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(receiver.thread, kLong), WAIT_OBJECT_0);
    ASSERT_EQ(receiver.received.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
    {
        const MSG& msg = receiver.received[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        ASSERT_EQ(msg.hwnd, nullptr);
        ASSERT_EQ(msg.message, WM_APP + static_cast<UINT>(i % 3));
        ASSERT_EQ(msg.wParam, static_cast<WPARAM>(i));
        ASSERT_EQ(msg.lParam, static_cast<LPARAM>(-i));
        if (i > 0)
        {
            // The difference is taken modulo 2^32 and read as signed, so a tick count that wraps
            // between two messages still passes: 0x00000003 - 0xFFFFFFFE gives 5.
            ASSERT_GE(
                static_cast<int32_t>(msg.time - receiver.received[static_cast<std::size_t>(i - 1)].time), 0);
        }
    }
}

// Order is promised per poster only. The messages of different threads may interleave in whatever
// way, so each message carries its poster in wParam and that poster's running number in lParam.
TEST_F(MessageQueueTest, SeveralPostersKeepTheirOrderAndLoseNothing)
{
    Receiver receiver;
    receiver.MakeQueue();
    constexpr int kPosters = 4;
    constexpr int kEach = 2000;
    HANDLE go = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
    {
        // p is captured by value because the loop goes on changing it. Each thread first waits for
        // the shared event, so that the posters start together and their posts really compete.
        posters.emplace_back([&, p] {
            ::WaitForSingleObject(go, kLong);
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(::PostThreadMessage(receiver.id, WM_USER + 1, p, i));
        });
    }
    ::SetEvent(go);
    for (auto& t : posters)
        t.join();
    // Posted only after every poster has been joined, so WM_QUIT stands behind all 4 * 2000
    // messages and cannot end the receiver early.
    ASSERT_TRUE(::PostThreadMessage(receiver.id, WM_QUIT, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(receiver.thread, kLong), WAIT_OBJECT_0);

    ASSERT_EQ(receiver.received.size(), static_cast<std::size_t>(kPosters * kEach));
    // The next number expected from each poster. With next[2] at 5, a 6 from poster 2 would mean a
    // lost message and a 4 a repeated one.
    std::vector<LPARAM> next(kPosters, 0);
    for (const MSG& msg : receiver.received)
    {
        // Must come before the next check, which uses wParam as an index.
        ASSERT_LT(msg.wParam, static_cast<WPARAM>(kPosters));
        ASSERT_EQ(msg.lParam, next[msg.wParam]) << "poster " << msg.wParam;
        ++next[msg.wParam];
    }
    ::CloseHandle(go);
}

TEST_F(MessageQueueTest, PeekMessageFiltersByWindowAndRange)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // A made-up value; no window is created, and the queue only has to carry it and compare it.
    const HWND window = reinterpret_cast<HWND>(0x1234);
    ASSERT_TRUE(::PostThreadMessage(self, WM_USER + 1, 1, 0));
    // PostQueueMessage stores a window with the message, while PostThreadMessage leaves hwnd null.
    // The wParams 1 to 4 identify the four messages, which leaves 0 free to mean that nothing was
    // found.
    ASSERT_TRUE(::PostQueueMessage(self, window, WM_TIMER, 2, 0));
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP + 5, 3, 0));
    ASSERT_TRUE(::PostThreadMessage(self, WM_USER + 2, 4, 0));

    struct Case
    {
        HWND hwnd;
        UINT min;
        UINT max;
        UINT remove;
        WPARAM expected; // 0: nothing
    };
    // The rows depend on their order, since each PM_REMOVE row changes the queue for the next
    // ones. Rows three and four take 1 and 4, so row five finds nothing in the WM_USER range
    // although 2 and 3 still wait. The -1 filter then takes 3 and passes over 2, which belongs to
    // a window. A range of 0 to 0 means no range filter.
    const Case cases[] = {
        {nullptr, WM_APP, WM_APP + 10, PM_NOREMOVE, 3}, // stays
        {nullptr, WM_APP, WM_APP + 10, PM_NOREMOVE, 3},
        {nullptr, WM_USER, WM_USER + 0xFF, PM_REMOVE, 1},
        {nullptr, WM_USER, WM_USER + 0xFF, PM_REMOVE, 4},
        {nullptr, WM_USER, WM_USER + 0xFF, PM_REMOVE, 0},
        {window, 0, 0, PM_NOREMOVE, 2},
        {reinterpret_cast<HWND>(0x5678), 0, 0, PM_REMOVE, 0},
        {reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE, 3}, // thread messages only
        {reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE, 0},
        {nullptr, WM_TIMER, WM_TIMER, PM_REMOVE, 2},
        {nullptr, 0, 0, PM_REMOVE, 0},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(row++);
        msg = MSG{};
        const BOOL found = ::PeekMessage(&msg, c.hwnd, c.min, c.max, c.remove);
        EXPECT_EQ(found != FALSE, c.expected != 0);
        if (found)
        {
            EXPECT_EQ(msg.wParam, c.expected);
        }
    }
    // Without a window filter, a window's message is returned too, and its handle comes back
    // unchanged.
    ASSERT_TRUE(::PostQueueMessage(self, window, WM_TIMER, 2, 0));
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_TIMER);
}

// PostQuitMessage sets a request instead of queuing a message in its place. Here it is made
// between posts 1 and 2, yet GetMessage returns 1, then 2, and only then WM_QUIT with the exit
// code 3.
TEST_F(MessageQueueTest, QuitComesAfterThePostedMessages)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 1, 0));
    ::PostQuitMessage(3);
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 2, 0));

    // Seen without removal, WM_QUIT waits behind the other messages.
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    ASSERT_GT(::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_GT(::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The quit request is used up by the GetMessage that reported it, so the queue is now empty.
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // A null MSG pointer gives the error result -1, which is neither a message nor a quit. This is
    // why loops test for a result above 0.
    EXPECT_EQ(::GetMessage(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MessageQueueTest, GetMessageWaitsForAMatchingMessage)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::thread poster([&] {
        // One message outside the filter, then the one it waits for.
        EXPECT_TRUE(::PostThreadMessage(self, WM_USER, 0, 0));
        EXPECT_TRUE(::PostThreadMessage(self, WM_APP, 7, 0));
    });
    // Whether the posts come before or during the wait, WM_USER alone must not end it: the call
    // returns the WM_APP message with 7 and leaves the other in the queue.
    ASSERT_GT(::GetMessage(&msg, nullptr, WM_APP, WM_APP), 0);
    EXPECT_EQ(msg.wParam, 7u);
    poster.join();
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

// The high word of GetQueueStatus tells which kinds of input are waiting, the low word which of
// them are new since the last look. The call itself counts as a look, so asking twice gives two
// different answers.
TEST_F(MessageQueueTest, QueueStatusTellsPendingAndNewMessages)
{
    const DWORD self = ::GetCurrentThreadId();
    EXPECT_EQ(::GetQueueStatus(QS_POSTMESSAGE), 0u);
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 0, 0));
    EXPECT_EQ(::GetQueueStatus(QS_POSTMESSAGE), (QS_POSTMESSAGE << 16) | QS_POSTMESSAGE);
    // Still pending, no longer new.
    EXPECT_EQ(::GetQueueStatus(QS_POSTMESSAGE), QS_POSTMESSAGE << 16);
    EXPECT_EQ(::GetQueueStatus(QS_TIMER), 0u);
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(::GetQueueStatus(QS_POSTMESSAGE), 0u);
    ::PostQuitMessage(0);
    // A quit request is reported as a posted message. The shift drops the low word, so only what
    // is pending is compared.
    EXPECT_EQ(::GetQueueStatus(QS_ALLINPUT) >> 16, QS_POSTMESSAGE);
}

TEST_F(MessageQueueTest, MsgWaitWakesOnAHandle)
{
    // Auto-reset, so that the last check can tell whether the wait consumed the signal.
    HANDLE event = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([&] {
        // Signals only once the main thread is on the event's waiter list, so the test covers
        // waking a sleeping thread and not an event found already set.
        WaitUntil([&] { return WaitersOf(event) == 1; });
        ::SetEvent(event);
    });
    EXPECT_EQ(::MsgWaitForMultipleObjects(1, &event, FALSE, kLong, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    // The auto-reset event was taken by the wait.
    EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ::CloseHandle(event);
}

TEST_F(MessageQueueTest, MsgWaitWakesOnAMessage)
{
    const DWORD self = ::GetCurrentThreadId();
    // Never signalled, so only the message can end the wait.
    HANDLE never[2] = {::CreateEvent(nullptr, TRUE, FALSE, nullptr),
                       ::CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::thread poster([&] {
        // Post only once the main thread is blocked in its wait.
        WaitUntil([&] { return WaitersOf(never[0]) == 1; });
        EXPECT_TRUE(::PostThreadMessage(self, WM_APP, 11, 0));
    });
    // Input is reported as the index just past the handles: with two handles that is WAIT_OBJECT_0
    // + 2.
    EXPECT_EQ(::MsgWaitForMultipleObjects(2, never, FALSE, kLong, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    poster.join();
    // A wait ended by a message must also take itself off the waiter lists of the handles it was
    // watching.
    EXPECT_EQ(WaitersOf(never[0]), 0u);
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 11u);

    // Without handles, from a poster that may come before or during the wait.
    std::thread late([&] { EXPECT_TRUE(::PostThreadMessage(self, WM_APP, 12, 0)); });
    // With no handles the index of the queue is 0, so a message gives WAIT_OBJECT_0 itself.
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_POSTMESSAGE), WAIT_OBJECT_0);
    late.join();
    ::CloseHandle(never[0]);
    ::CloseHandle(never[1]);
}

TEST_F(MessageQueueTest, MsgWaitCountsOnlyNewInputOfItsMask)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const auto start = std::chrono::steady_clock::now();
    // The queue is empty and there are no handles, so this is a plain sleep. Only the lower bound
    // is checked, because a busy machine may wake the thread late.
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 0, 0));
    // Posted messages are not timers.
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_TIMER), WAIT_TIMEOUT);
    // The thread looked at its queue: the message is no longer new input.
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    // MWMO_INPUTAVAILABLE also counts input the thread has already seen, so the same message that
    // just gave a time-out now ends the wait.
    EXPECT_EQ(::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);

    // Waiting for all: the handles and new input together.
    HANDLE event = ::CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The event is set, but the only message in the queue has been looked at already, so one half
    // of the condition is missing. The fresh post below completes it.
    EXPECT_EQ(::MsgWaitForMultipleObjects(1, &event, TRUE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 0, 0));
    EXPECT_EQ(::MsgWaitForMultipleObjects(1, &event, TRUE, 0, QS_ALLINPUT), WAIT_OBJECT_0);

    // The queue takes up one of the MAXIMUM_WAIT_OBJECTS places, so a call with that many handles
    // is one too many and is refused before waiting.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS, event);
    EXPECT_EQ(::MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0, QS_ALLINPUT),
              WAIT_FAILED);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    ::CloseHandle(event);
}

TEST_F(MessageQueueTest, MultiLockWithWakeMaskWaitsForMessagesToo)
{
    CEvent event;
    CSyncObject* objects[] = {&event};
    CMultiLock lock(objects, 1);
    ASSERT_TRUE(::PostThreadMessage(::GetCurrentThreadId(), WM_APP, 0, 0));
    // The event is not signalled and the time-out is 0, so only the posted message can end the
    // wait. It is reported one past the single object, and no lock is taken.
    EXPECT_EQ(lock.Lock(0, FALSE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(lock.IsLocked(0));
}

// At the limit a post is refused and nothing already queued is pushed out: the first message read
// is still the oldest, with wParam 0, and taking it out makes room for exactly one more.
TEST_F(MessageQueueTest, FullQueueRefusesPosts)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    for (DWORD i = 0; i < MESSAGE_QUEUE_LIMIT; ++i)
        ASSERT_TRUE(::PostThreadMessage(self, WM_APP, i, 0));
    EXPECT_FALSE(::PostThreadMessage(self, WM_APP, 0, 0));
    EXPECT_EQ(::GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(::PostThreadMessage(self, WM_APP, 0, 0));
}

TEST_F(MessageQueueTest, WakeHookRunsOnThePosterOutsideTheLayersLocks)
{
    const DWORD self = ::GetCurrentThreadId();
    HANDLE woken = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Atomic because the hook writes them on the posting thread while the test's thread owns them.
    std::atomic<int> calls{0};
    std::atomic<DWORD> caller{0};
    ::SetMessageQueueWakeHook([&] {
        caller = ::GetCurrentThreadId();
        ++calls;
        // Would deadlock if the hook ran under the layer's lock.
        ::SetEvent(woken);
    });
    DWORD posterId = 0;
    // The thread is joined in the same statement, so posterId and the hook's results are settled
    // before they are read.
    std::thread([&] {
        posterId = ::GetCurrentThreadId();
        EXPECT_TRUE(::PostQueueMessage(self, reinterpret_cast<HWND>(0x42), WM_APP, 5, 6));
    }).join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caller, posterId);
    EXPECT_EQ(::WaitForSingleObject(woken, 0), WAIT_OBJECT_0);
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.lParam, 6);

    // A quit request wakes the loop too; a refused post does not.
    ::PostQuitMessage(0);
    EXPECT_EQ(calls, 2);
    // No thread has the id 0, so nothing was queued and there is nothing to wake the loop for.
    EXPECT_FALSE(::PostThreadMessage(0, WM_APP, 0, 0));
    EXPECT_EQ(calls, 2);

    ::SetMessageQueueWakeHook(nullptr);
    ASSERT_TRUE(::PostThreadMessage(self, WM_APP, 0, 0));
    EXPECT_EQ(calls, 2);
    ::CloseHandle(woken);
}
TEST_F(MessageQueueTest, PeekHookRunsOnTheOwnerBeforeTheQueueIsRead)
{
    const DWORD self = ::GetCurrentThreadId();
    // Plain variables are enough here, since the peek hook runs only on the thread that installed
    // it.
    int calls = 0;
    std::vector<UINT> flags;
    // What the hook delivers is seen by the same PeekMessage, as input is.
    ::SetMessageQueuePeekHook([&](UINT removeFlags) {
        ++calls;
        flags.push_back(removeFlags);
        // Posts on the first run only. A hook that posted on each run would put a new message in
        // front of each peek, and the queue would never be found empty.
        if (calls == 1)
        {
            EXPECT_TRUE(::PostThreadMessage(self, WM_APP + 1, 0, 0));
        }
    });
    MSG msg;
    // Nothing was posted before this peek, so a message can be found only if the hook runs before
    // the queue is read.
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP + 1);
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // One run for each of the three peeks, including the one that found nothing, and each run gets
    // the remove flags of its peek.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(flags, (std::vector<UINT>{PM_NOREMOVE, PM_REMOVE, PM_REMOVE}));

    // Only the installing thread's peeks run it; GetQueueStatus does not.
    std::thread([] {
        MSG other;
        EXPECT_FALSE(::PeekMessage(&other, nullptr, 0, 0, PM_REMOVE));
    }).join();
    ::GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(calls, 3);

    ::SetMessageQueuePeekHook(nullptr);
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(calls, 3);
}
} // namespace

// The message is posted first and the calls after it, and a peek that asks for the calls alone
// runs both of them without returning or removing the message.
TEST_F(MessageQueueTest, ThreadCallsRunOnTheOwnerBeforePostedMessagesWhateverTheFilters)
{
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::vector<int> order;
    EXPECT_TRUE(::PostThreadMessage(self, WM_APP, 1, 0));
    std::thread poster([&] {
        EXPECT_TRUE(::PostThreadCall(self, [&] {
            // The call is posted by another thread but has to run on the owner of the queue, which
            // is also why order needs no lock.
            EXPECT_EQ(::GetCurrentThreadId(), self);
            order.push_back(2);
            // A call may post another; it runs in the same round, after this one.
            ::PostThreadCall(self, [&] { order.push_back(3); });
        }));
    });
    poster.join();
    // An empty function is refused at the post, where the caller can still see it.
    EXPECT_FALSE(::PostThreadCall(self, nullptr));
    EXPECT_FALSE(::PostThreadCall(0xFFFFFFF0u, [] {}));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_THREAD_ID);
    // Waiting calls count as sent messages, not as posted ones.
    EXPECT_EQ(::GetQueueStatus(QS_SENDMESSAGE) >> 16, QS_SENDMESSAGE);
    // The calls alone: the posted message stays.
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_QS_SENDMESSAGE));
    // The call numbered 3 was posted from inside the one numbered 2, and a single peek ran both.
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE) == FALSE);
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(MessageQueueTest, ThreadCallsWakeWaitsAndRunInGetMessage)
{
    Receiver receiver;
    receiver.MakeQueue();
    std::atomic<DWORD> ranOn{0};
    EXPECT_TRUE(::PostThreadCall(receiver.id, [&] { ranOn = ::GetCurrentThreadId(); }));
    // PostThreadCall does not wait for the call to run. The call writes to ranOn by reference, so
    // the test waits for the result before it goes on.
    EXPECT_TRUE(WaitUntil([&] { return ranOn.load() == receiver.id; }));
    EXPECT_TRUE(::PostThreadMessage(receiver.id, WM_QUIT, 0, 0));
    ::WaitForSingleObject(receiver.thread, kLong);
    // The call was run, not handed out as a message.
    EXPECT_TRUE(receiver.received.empty());

    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // From a poster that may come before or during the wait.
    std::thread poster([&] { ::PostThreadCall(self, [] {}); });
    // The wait only reports that a call has arrived and does not run it; the peek in Drain does
    // that.
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_SENDMESSAGE), WAIT_OBJECT_0);
    poster.join();
    Drain();
}

TEST_F(MessageQueueTest, ThreadCallsRunInsideGetMessageBeforePostedMessages)
{
    Receiver receiver;
    EXPECT_FALSE(::PostThreadCall(receiver.id, [] {})); // no queue yet
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_THREAD_ID);
    receiver.MakeQueue();
    // A thread whose queue fills before it looks at it.
    HANDLE filled = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Published only after GetQueueStatus has given the looper its queue, so a nonzero id also
    // means that posts to it will be accepted.
    std::atomic<DWORD> id{0};
    // Touched by the looper's thread alone, from its loop and from the call it runs, until the
    // join below.
    std::vector<UINT> order;
    std::thread looper([&] {
        ::GetQueueStatus(0);
        id = ::GetCurrentThreadId();
        ::WaitForSingleObject(filled, kLong);
        MSG msg;
        while (::GetMessage(&msg, nullptr, 0, 0) > 0)
            order.push_back(msg.message);
    });
    ASSERT_TRUE(WaitUntil([&] { return id != 0; }));
    std::atomic<DWORD> ranOn{0};
    // The posted message is in the queue first, yet the call runs before GetMessage returns it.
    ASSERT_TRUE(::PostThreadMessage(id, WM_APP, 1, 0));
    // The call records 0, so the expected order {0, WM_APP} shows it ran inside the first
    // GetMessage, before that returned the older message. WM_QUIT ends the loop and is not
    // recorded.
    ASSERT_TRUE(::PostThreadCall(id, [&] {
        ranOn = ::GetCurrentThreadId();
        order.push_back(0);
    }));
    ASSERT_TRUE(::PostThreadMessage(id, WM_QUIT, 0, 0));
    ::SetEvent(filled);
    looper.join();
    EXPECT_EQ(ranOn, id);
    EXPECT_EQ(order, (std::vector<UINT>{0, WM_APP}));
    ::CloseHandle(filled);
    ::PostThreadMessage(receiver.id, WM_QUIT, 0, 0);
    ::WaitForSingleObject(receiver.thread, kLong);
}

// Here the thread posts to itself, so nothing runs between the steps. Waiting and asking for the
// status must leave the call queued; only a peek runs it.
TEST_F(MessageQueueTest, ThreadCallsWakeWaitsForSentInputAndRunAloneWhenAskedFor)
{
    int ran = 0;
    ::GetQueueStatus(0);
    ASSERT_TRUE(::PostThreadMessage(::GetCurrentThreadId(), WM_APP, 0, 0));
    ASSERT_TRUE(::PostThreadCall(::GetCurrentThreadId(), [&] { ++ran; }));
    // A call is sent input: a wait for it wakes (it is new input), and the queue's status
    // shows it while it waits.
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_SENDMESSAGE), WAIT_OBJECT_0);
    EXPECT_EQ(::GetQueueStatus(QS_SENDMESSAGE) >> 16, QS_SENDMESSAGE);
    MSG msg;
    // Calls alone: the posted message stays for the loop.
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE));
    // PM_NOREMOVE keeps messages in the queue, but it does not hold calls back or keep them for a
    // second run.
    EXPECT_EQ(ran, 1);
    // With MWMO_INPUTAVAILABLE even a call seen earlier would end the wait, so the time-out proves
    // that none is left.
    EXPECT_EQ(::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE),
              WAIT_TIMEOUT);
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
}

// The worker makes its queue and then sleeps in a plain wait on an event, which does not run
// thread calls. The call is posted during that sleep and the worker returns without another look
// at its queue, so ran has to stay false.
TEST_F(MessageQueueTest, ACallStillWaitingWhenItsThreadEndsIsDroppedWithoutRunning)
{
    struct Marker
    {
        std::atomic<bool>& dropped;
        ~Marker() { dropped = true; }
    };
    std::atomic<bool> dropped{false};
    std::atomic<bool> ran{false};
    HANDLE queued = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> id{0};
    std::thread worker([&] {
        ::GetQueueStatus(0);
        id = ::GetCurrentThreadId();
        ::SetEvent(queued);
        ::WaitForSingleObject(go, kLong); // ends without looking at its queue again
    });
    ASSERT_EQ(::WaitForSingleObject(queued, kLong), WAIT_OBJECT_0);
    auto marker = std::make_shared<Marker>(Marker{dropped});
    ASSERT_TRUE(::PostThreadCall(id, [marker, &ran] { ran = true; }));
    marker.reset();
    ::SetEvent(go);
    worker.join();
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(ran);
    ::CloseHandle(queued);
    ::CloseHandle(go);
}

// The transports' wait: what ends it, in turn, while the thread sleeps watching a descriptor.
TEST_F(MessageQueueTest, AWaitWatchingADescriptorEndsOnItsInputAHandleTheQueueOrTheTimeOut)
{
    using korvo::kernel::MsgWaitForHandlesOrInput;
    const DWORD self = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Auto-reset, so the wait that the handle ends also consumes the signal and the rows after it
    // start with the event unset.
    HANDLE event = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The expected index counts the single handle first, then the queue if wakeMask is not 0, then
    // the descriptor. Input on the pipe is therefore WAIT_OBJECT_0 + 2 with the queue and
    // WAIT_OBJECT_0 + 1 without it. A row without an action must time out.
    struct Case
    {
        const char* what;
        DWORD wakeMask;
        std::function<void()> act; // from another thread, once the wait sleeps
        DWORD expected;
    };
    const char byte = 'x';
    const Case cases[] = {
        {"input, with the queue", QS_SENDMESSAGE,
         [&] { ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1); }, WAIT_OBJECT_0 + 2},
        {"input, without it", 0, [&] { ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1); }, WAIT_OBJECT_0 + 1},
        {"the handle", QS_SENDMESSAGE, [&] { ::SetEvent(event); }, WAIT_OBJECT_0},
        {"a thread call", QS_SENDMESSAGE, [&] { ::PostThreadCall(self, [] {}); }, WAIT_OBJECT_0 + 1},
        {"nothing", QS_SENDMESSAGE, nullptr, WAIT_TIMEOUT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::thread actor;
        if (c.act)
        {
            actor = std::thread([&] {
                // The event's waiter list shows when the main thread sleeps, even in the rows
                // where something other than the event ends the wait.
                WaitUntil([&] { return WaitersOf(event) == 1; });
                c.act();
            });
        }
        // Rows with an action get the long limit; the row without one waits its full 50 ms.
        EXPECT_EQ(MsgWaitForHandlesOrInput(1, &event, c.act ? kLong : 50, c.wakeMask, pipeFds[0]), c.expected);
        if (actor.joinable())
            actor.join();
        // The wait left every list; the input stays for its reader.
        EXPECT_EQ(WaitersOf(event), 0u);
        char got = 0;
        // True only for the two input rows: a thread call also gives index 1, but its mask is set,
        // so 2 is compared. Reading the byte empties the pipe for the next row, and the peek below
        // runs a waiting call for the same reason.
        if (c.expected == WAIT_OBJECT_0 + (c.wakeMask ? 2 : 1))
        {
            EXPECT_EQ(::read(pipeFds[0], &got, 1), 1);
        }
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // Input already there ends the wait at once; so does a closed writer.
    ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1);
    EXPECT_EQ(MsgWaitForHandlesOrInput(1, &event, kLong, 0, pipeFds[0]), WAIT_OBJECT_0 + 1);
    ::close(pipeFds[1]);
    char got = 0;
    // Takes the last byte out of the pipe, so the next wait can end only because the writer is
    // closed.
    ASSERT_EQ(::read(pipeFds[0], &got, 1), 1);
    EXPECT_EQ(MsgWaitForHandlesOrInput(1, &event, kLong, 0, pipeFds[0]), WAIT_OBJECT_0 + 1);
    ::close(pipeFds[0]);
    ::CloseHandle(event);
}
