// What the component-layer tests share: an apartment for the test's thread, threads that host
// objects in an apartment of their own, and waiting while serving calls.
#pragma once

#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Marshal.h"
#include "tests/platform/com/ComTestObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

namespace korvo::com::test
{
// The calling thread in an apartment for the test's scope; at the end the process has no
// apartment left (every test leaves COM as it found it).
class ApartmentScope
{
public:
    explicit ApartmentScope(DWORD model = COINIT_APARTMENTTHREADED)
    {
        EXPECT_EQ(CoInitializeEx(nullptr, model), S_OK);
    }
    ~ApartmentScope()
    {
        CoUninitialize();
        EXPECT_EQ(Runtime::Current(), nullptr) << "an apartment was left open";
    }
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
};

// A thread in an apartment of its own that runs jobs handed to it, serving calls in between
// the way a worker's message loop does.
class ApartmentThread
{
public:
    explicit ApartmentThread(DWORD model = COINIT_APARTMENTTHREADED)
    {
        HANDLE ready = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_thread = std::thread([this, model, ready] {
            CoInitializeEx(nullptr, model);
            // The queue exists before anyone may hand the thread a call.
            GetQueueStatus(0);
            m_id = GetCurrentThreadId();
            SetEvent(ready);
            while (!m_stop)
            {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                {}
            }
            CoUninitialize();
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~ApartmentThread()
    {
        m_stop = true;
        m_thread.join();
    }
    ApartmentThread(const ApartmentThread&) = delete;
    ApartmentThread& operator=(const ApartmentThread&) = delete;

    DWORD Id() const { return m_id; }
    // Runs the job on the thread and waits for it.
    void Run(std::function<void()> job)
    {
        HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(PostThreadCall(m_id, [&job, done] {
            job();
            SetEvent(done);
        }));
        WaitForSingleObject(done, INFINITE);
        CloseHandle(done);
    }
    // Makes an object there (`make` returns it with one reference) and hands its interface
    // to the calling thread's apartment.
    template <typename T> T* Make(std::function<IUnknown*()> make, REFIID iid)
    {
        IStream* stream = nullptr;
        Run([&] {
            IUnknown* object = make();
            EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(iid, object, &stream), S_OK);
            object->Release();
        });
        void* result = nullptr;
        EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, iid, &result), S_OK);
        return static_cast<T*>(result);
    }

private:
    std::thread m_thread;
    std::atomic<DWORD> m_id{0};
    std::atomic<bool> m_stop{false};
};

// Waits (serving the thread's calls) until the condition holds or `milliseconds` pass.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
    }
    return true;
}
} // namespace korvo::com::test
