// Threads: the handle signalled at the end, exit codes, the suspended start, and the class
// library's worker threads with and without automatic deletion.
#include "platform/base/Thread.h"

#include <gtest/gtest.h>

namespace
{
constexpr DWORD kLong = 20000; // a wait that must end long before this

// The test fills go, ran and result before it starts the thread; the thread writes back seenId
// alone. The struct sits on the test's stack, so a test has to see the routine finish with it
// before returning.
struct Start
{
    HANDLE go = nullptr;
    HANDLE ran = nullptr;
    DWORD seenId = 0;
    DWORD result = 0;
};

DWORD WaitForGoThenReturn(LPVOID parameter)
{
    auto* start = static_cast<Start*>(parameter);
    start->seenId = ::GetCurrentThreadId();
    // seenId is stored before ran is signalled, so a test woken by the event or by the thread's
    // end reads a finished value.
    if (start->ran)
        ::SetEvent(start->ran);
    if (start->go)
        ::WaitForSingleObject(start->go, INFINITE);
    return start->result;
}

TEST(ThreadTest, HandleIsSignalledWhenTheRoutineReturns)
{
    Start start;
    start.go = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    start.result = 42;
    DWORD id = 0;
    HANDLE thread = ::CreateThread(nullptr, 0, WaitForGoThenReturn, &start, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, ::GetCurrentThreadId());

    // A zero timeout only polls while 15 ms really waits. The routine is held back by go, so both
    // have to time out.
    EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(::WaitForSingleObject(thread, 15), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeThread(thread, &code));
    // STILL_ACTIVE is the number 259, so the routine's own result must differ from it, here 42, to
    // tell a running thread from a finished one.
    EXPECT_EQ(code, STILL_ACTIVE);

    ::SetEvent(start.go);
    ASSERT_EQ(::WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    // A thread's handle stays signalled.
    EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(::GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(start.seenId, id);
    EXPECT_TRUE(::CloseHandle(thread));
    EXPECT_FALSE(::GetExitCodeThread(thread, &code));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    ::CloseHandle(start.go);
}

TEST(ThreadTest, SuspendedThreadRunsAfterResume)
{
    Start start;
    start.ran = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = ::CreateThread(nullptr, 0, WaitForGoThenReturn, &start, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(::WaitForSingleObject(start.ran, 20), WAIT_TIMEOUT);
    // ResumeThread returns the suspend count from before the call: 1 after CREATE_SUSPENDED, and
    // further down 0 for a thread that has ended while its handle is still open.
    EXPECT_EQ(::ResumeThread(thread), 1u);
    EXPECT_EQ(::WaitForSingleObject(start.ran, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(::ResumeThread(thread), 0u);
    EXPECT_EQ(start.seenId, id);
    ::CloseHandle(thread);
    ::CloseHandle(start.ran);
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning)
{
    Start start;
    start.go = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Once its handle is closed the thread cannot be waited for, so the lambda signals done as its
    // last use of chain. Both start and chain are locals, and the wait for done keeps them alive
    // until then.
    struct Chain
    {
        Start* start;
        HANDLE done;
    } chain{&start, done};
    HANDLE thread = ::CreateThread(
        nullptr, 256 * 1024,
        [](LPVOID p) -> DWORD {
            auto* c = static_cast<Chain*>(p);
            WaitForGoThenReturn(c->start);
            ::SetEvent(c->done);
            return 0;
        },
        &chain, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(::CloseHandle(thread));
    ::SetEvent(start.go);
    EXPECT_EQ(::WaitForSingleObject(done, kLong), WAIT_OBJECT_0);
    ::CloseHandle(done);
    ::CloseHandle(start.go);
}

TEST(ThreadTest, BeginThreadExGivesANumericHandle)
{
    unsigned id = 0;
    // The result is an integer and 0 means failure, so it is compared with 0 first and cast to
    // HANDLE for the wait functions.
    const std::uintptr_t handle = ::_beginthreadex(
        nullptr, 0, [](void*) -> unsigned { return 7; }, nullptr, 0, &id);
    ASSERT_NE(handle, 0u);
    EXPECT_NE(id, 0u);
    HANDLE thread = reinterpret_cast<HANDLE>(handle);
    ASSERT_EQ(::WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    ::CloseHandle(thread);
}

TEST(ThreadTest, MissingRoutineIsRefused)
{
    EXPECT_EQ(::CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(::AfxBeginThread(nullptr, nullptr), nullptr);
}

UINT WorkerProc(LPVOID parameter)
{
    return WaitForGoThenReturn(parameter);
}

TEST(ThreadTest, WorkerThreadKeptByTheCaller)
{
    Start start;
    start.result = 5;
    // Started suspended so that m_bAutoDelete can be cleared before the routine can end. Otherwise
    // the object could delete itself while the test still reads its handle and id; this way the
    // test owns it and deletes it at the end.
    CWinThread* worker =
        ::AfxBeginThread(WorkerProc, &start, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    EXPECT_NE(worker->m_hThread, nullptr);
    EXPECT_NE(worker->m_nThreadID, 0u);
    EXPECT_TRUE(worker->IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_EQ(worker->ResumeThread(), 1u);
    ASSERT_EQ(::WaitForSingleObject(*worker, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeThread(worker->m_hThread, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(start.seenId, worker->m_nThreadID);
    delete worker;
}

// Tells when the object is destroyed, so the test sees the automatic deletion happen.
class CWatchedThread : public CWinThread
{
public:
    CWatchedThread(AFX_THREADPROC proc, LPVOID parameter, HANDLE destroyed)
        : CWinThread(proc, parameter), m_destroyed(destroyed)
    {}
    ~CWatchedThread() override
    {
        m_destroyedOn = ::GetCurrentThreadId();
        ::SetEvent(m_destroyed);
    }
    HANDLE m_destroyed;
    // Static because the test reads it when the object is already gone. The destructor writes it
    // before setting the event, so a successful wait makes the value ready.
    static inline DWORD m_destroyedOn = 0;
};

TEST(ThreadTest, AutoDeletingWorkerDeletesItselfOnItsThread)
{
    HANDLE destroyed = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Start start;
    start.go = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    auto* worker = new CWatchedThread(WorkerProc, &start, destroyed);
    ASSERT_TRUE(worker->CreateThread());
    // Copied while go still holds the routine back: once that event is set the object may delete
    // itself at any moment, and worker must not be used again.
    const DWORD id = worker->m_nThreadID;
    EXPECT_EQ(::WaitForSingleObject(destroyed, 0), WAIT_TIMEOUT);
    ::SetEvent(start.go);
    ASSERT_EQ(::WaitForSingleObject(destroyed, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(CWatchedThread::m_destroyedOn, id);
    ::CloseHandle(start.go);
    ::CloseHandle(destroyed);
}
} // namespace
