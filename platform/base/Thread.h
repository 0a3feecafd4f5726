// Threads: starting a thread with a handle that is signalled when it ends, its exit code,
// the suspended start, and the class library's worker thread (AfxBeginThread, CWinThread).
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
using AFX_THREADPROC = UINT (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Priorities are accepted and not applied: every thread runs at the normal priority.
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Starts `routine` on a new thread (with CREATE_SUSPENDED only after ResumeThread). The
// handle is signalled when the routine has returned and the thread's mutexes are abandoned
// and its message queue is gone. A stack size of 0 takes the default. Security attributes
// are ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The C run-time form: the handle as a number, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*routine)(void*), void* parameter,
                              unsigned initFlag, unsigned* threadId);
// Counts a suspended start down; the thread runs when the count reaches 0. Returns the count
// before the call, (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its routine returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// A worker thread of the class library. The user-interface layer derives its threads from
// this class through the protected constructor; the worker kind needs nothing more.
class CWinThread : public CObject
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread(AFX_THREADPROC proc, LPVOID parameter);
    // Closes the thread handle; the thread itself is not stopped.
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread; m_hThread and m_nThreadID are set before it can run.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
    DWORD ResumeThread();
    operator HANDLE() const { return m_hThread; }
    // Called on the thread when its routine returned: deletes the object when m_bAutoDelete
    // is set (then the thread handle is closed and must not be used any more).
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    CWinThread() = default;
};

// Creates and starts a worker thread running proc(parameter); NULL when it cannot start.
// With CREATE_SUSPENDED the caller may still set m_bAutoDelete before ResumeThread.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           LPSECURITY_ATTRIBUTES attributes = nullptr);
