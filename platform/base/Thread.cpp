// Threads on POSIX threads: the thread object that the handle refers to, the suspended start,
// and the class library's worker thread.
#include "platform/base/Thread.h"

#include "platform/base/KernelObject.h"

#include <climits>
#include <condition_variable>
#include <pthread.h>
#include <type_traits>
#include <unistd.h>

namespace
{
using namespace korvo::kernel;

// Shared by the handles and the running thread through shared_ptr. The routine and parameter are
// set before the thread exists and never change, so they are read without the lock.
class ThreadObject : public KernelObject
{
public:
    ThreadObject() : KernelObject(ObjectKind::Thread) {}
    // ended is never reset, so a finished thread stays signalled for every later wait.
    bool IsSignalled(const ThreadState&) const override { return ended; }

    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    // The rest under the kernel lock.
    DWORD id = 0;
    bool started = false;
    bool ended = false;
    // A routine that itself returns STILL_ACTIVE (259) cannot be told from a running one by its
    // exit code; a wait on the handle can tell.
    DWORD exitCode = STILL_ACTIVE;
    // Holds back only the start: CreateThread sets it to 0 or 1 and nothing raises it afterwards.
    DWORD suspendCount = 0;
    // The creator waits here for the id, a suspended thread for its resumption.
    std::condition_variable startChanged;
};

void* ThreadMain(void* raw)
{
    std::shared_ptr<ThreadObject> self;
    {
        // Takes over the heap-allocated reference from CreateThread. The local copy keeps the
        // object alive until this function returns, even if every handle is closed earlier.
        auto* reference = static_cast<std::shared_ptr<ThreadObject>*>(raw);
        self = std::move(*reference);
        delete reference;
    }
    ThreadState& state = CurrentThreadState();
    {
        std::unique_lock lock(KernelLock());
        self->id = state.id;
        self->started = true;
        // Announced before the suspension wait; the other way round, CreateThread would never
        // return for a suspended thread. The wait gives up the kernel lock while it blocks.
        self->startChanged.notify_all();
        self->startChanged.wait(lock, [&] { return self->suspendCount == 0; });
    }
    const DWORD code = self->routine(self->parameter);
    // Waiters on the handle see the thread's mutexes abandoned and its queue gone.
    EndCurrentThread();
    // The exit code and ended change under one lock, so whoever sees the thread signalled also
    // reads its final code.
    std::lock_guard lock(KernelLock());
    self->exitCode = code;
    self->ended = true;
    self->WakeWaiters();
    return nullptr;
}

DWORD WorkerEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    const UINT code = thread->m_pfnThreadProc ? thread->m_pfnThreadProc(thread->m_pThreadParams) : 0;
    // May destroy the object, which is why the result is already in a local and nothing touches
    // thread afterwards. ThreadMain still holds its own reference to the kernel object, so closing
    // the handle in the destructor does no harm.
    thread->Delete();
    return code;
}
} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId)
{
    if (!routine)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->routine = routine;
    object->parameter = parameter;
    // Must be set before pthread_create, or the new thread could pass its start check before the
    // suspension is recorded.
    object->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins these threads; their end is reported through ThreadObject alone.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        std::size_t size = stackSize < minimum ? minimum : stackSize;
        // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 20480.
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, size);
    }
    auto* reference = new std::shared_ptr<ThreadObject>(object);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, ThreadMain, reference);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        // The new thread frees the reference only if it runs, so on failure it is still owned
        // here.
        delete reference;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        // Once started is set the id is final, so it can be read below after the lock is released.
        std::unique_lock lock(KernelLock());
        object->startChanged.wait(lock, [&] { return object->started; });
    }
    if (threadId)
        *threadId = object->id;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(object);
}

std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*routine)(void*), void* parameter,
                              unsigned initFlag, unsigned* threadId)
{
    // unsigned and DWORD are the same 32-bit type here, so the routine fits as it is.
    static_assert(std::is_same_v<LPTHREAD_START_ROUTINE, unsigned (*)(void*)>);
    // Stays 0 when creation fails, so the caller's threadId is then overwritten with 0, whereas
    // CreateThread leaves it untouched.
    DWORD id = 0;
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize, routine, parameter,
                                 initFlag, &id);
    if (threadId)
        *threadId = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = LookupHandle<ThreadObject>(thread, ObjectKind::Thread);
    if (!object)
        return static_cast<DWORD>(-1);
    std::lock_guard lock(KernelLock());
    // Returns the count before the call: 1 when this call lets a suspended thread start, 0 when it
    // was already free to run. A failed lookup gives 0xFFFFFFFF.
    const DWORD previous = object->suspendCount;
    if (object->suspendCount > 0 && --object->suspendCount == 0)
        object->startChanged.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = LookupHandle<ThreadObject>(thread, ObjectKind::Thread);
    if (!object)
        return FALSE;
    if (!exitCode)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(KernelLock());
    *exitCode = object->exitCode;
    return TRUE;
}

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter)
    : m_pfnThreadProc(proc), m_pThreadParams(parameter)
{}

// Closing the handle does not stop a thread that is still running.
CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes)
{
    // Suspended first: an auto-deleting thread must not end and delete the object before
    // the handle and id are stored in it.
    DWORD id = 0;
    HANDLE handle =
        ::CreateThread(attributes, stackSize, WorkerEntry, this, createFlags | CREATE_SUSPENDED, &id);
    if (!handle)
        return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    // A caller that asked for suspension must resume the thread itself. Otherwise the worker may
    // delete this object as soon as it is resumed, so no member is used after this call.
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

void CWinThread::Delete()
{
    // Requires an object made with new whenever m_bAutoDelete is set.
    if (m_bAutoDelete)
        delete this;
}

// The unnamed int argument is ignored. With m_bAutoDelete set, the returned pointer is good only
// until the worker ends; a caller that needs the object longer creates it suspended and clears the
// flag before resuming.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes)
{
    if (!proc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new CWinThread(proc, parameter);
    if (!thread->CreateThread(createFlags, stackSize, attributes))
    {
        // No worker was started, so nothing else will delete the object.
        delete thread;
        return nullptr;
    }
    return thread;
}
