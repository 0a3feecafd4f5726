// The OPC benchmarks' serving side: the project, its run cycle and the program's two roles.
#include "bench/support/OpcBenchServer.h"

#include "bench/support/BenchInstallation.h"
#include "bench/support/BenchVariables.h"

#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/ComLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The server's environment while it lives.
class Project : public OpcServerEnvironment
{
public:
    BOOL IsProjectLoaded() override { return TRUE; }
    BOOL IsRunning() override { return TRUE; }
    CPMaker* FindVariable(const char* name) override { return m_variables.Find(name); }
    CMutex& GetVariableListMutex() override { return m_mutex; }
    // For a client that browses the server: every name, sorted.
    BOOL ListVariableNames(std::vector<CString>& names) override
    {
        names.clear();
        for (int i = 0; i < kOpcBenchItems; ++i)
        {
            // The longest name, V9999, needs 6 bytes with its terminator.
            char name[16];
            std::snprintf(name, sizeof name, "V%d", i);
            names.emplace_back(name);
        }
        // Orders by character, not by number: V10 comes before V2.
        std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
            return std::strcmp(a.GetString(), b.GetString()) < 0;
        });
        return TRUE;
    }
    // One run cycle's changes: every variable takes a new value.
    void Change(LONG round)
    {
        // Variable i gets round + i, so each value differs from the one of the round before: in
        // round 3, V0 becomes 3 and V5 becomes 8.
        for (std::size_t i = 0; i < m_variables.m_variables.size(); ++i)
            m_variables.m_variables[i]->WriteLong(round + static_cast<LONG>(i));
    }

private:
    BenchVariables m_variables{kOpcBenchItems};
    CMutex m_mutex;
    // Declared last, so it is constructed after the variables and the mutex and destroyed before
    // them.
    CSeam<OpcServerEnvironment>::CScoped m_installed{this};
};
} // namespace

// Each round handles the waiting calls, changes all values, lets the handler update its items and
// moves the clock, all on the calling thread.
void ServeOpcBenchItems(const std::atomic<bool>& stop, std::atomic<bool>* ready, bool untilClientsGo)
{
    ManualClock clock(1700000000000LL, 1000);
    SetClock(&clock);
    SetCurrentCycleTime(1700000000);
    CLanguageLibrary language;
    int index = 0;
    language.LoadLanguageLibrary("ENGLISH", &index);
    Project project;
    {
        // The inner scope destroys the handler while the project, the language library and the
        // clock still exist.
        COpcSHandler handler;
        handler.StartServer();
        handler.BindItems();
        // Set only after starting and binding, since WithOpcBenchServerThread holds back its
        // benchmarks until then.
        if (ready)
            *ready = true;
        // Remembers that a client has been seen. Without it, a server started for its clients
        // would leave in the first round, when the live count may still be 0.
        bool served = false;
        for (LONG round = 0; !stop; ++round)
        {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            {} // calls run inside PeekMessage
            project.Change(round);
            handler.UpdateItems();
            clock.Advance(50);
            const int live = handler.GetLiveServerObjectCount();
            served = served || live > 0;
            if (untilClientsGo && served && live == 0)
                break;
            // Leave the worker the processor it needs now and then.
            if ((round & 3) == 0)
                std::this_thread::yield();
        }
        // Undoes the start in reverse: items first, then the server.
        handler.UnbindItems();
        handler.StopServer();
    }
    // The clock is a local of this function, so it must not stay installed after the return.
    SetClock(nullptr);
}

void WithOpcBenchServerThread(const std::function<void()>& run)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    // The thread initialises and uninitialises COM itself, because that state belongs to the
    // thread.
    std::thread server([&] {
        CoInitialize(nullptr);
        ServeOpcBenchItems(stop, &ready, false);
        CoUninitialize();
    });
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run();
    // The loop sees the flag at its next round. The join comes before stop and ready go out of
    // scope, as the thread holds references to both.
    stop = true;
    server.join();
}

int OpcBenchMain(int argc, char** argv, const char* folderTemplate, void (*startCom)())
{
    // Only the variable's presence counts. This role returns before the steps below, so it neither
    // makes a folder nor registers itself.
    if (std::getenv("KORVO_BENCH_OPC_SERVER"))
    {
        CoInitialize(nullptr);
        // Nothing sets this flag; the loop ends through untilClientsGo.
        std::atomic<bool> stop{false};
        ServeOpcBenchItems(stop, nullptr, true);
        CoUninitialize();
        return 0;
    }
    const std::string root = MakeBenchInstallation(folderTemplate);
    if (root.empty())
        return 1;
    startCom();
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    // A failed registration skips the benchmarks but still passes through the cleanup, and the 2
    // is returned at the end.
    int result = 0;
    {
        CLanguageLibrary language;
        int index = 0;
        language.LoadLanguageLibrary("ENGLISH", &index);
        COpcSHandler registration;
        if (FAILED(registration.RegisterServer(self)))
            result = 2;
    }
    benchmark::Initialize(&argc, argv);
    if (result == 0)
        benchmark::RunSpecifiedBenchmarks();
    CoUninitialize();
    std::filesystem::remove_all(root);
    return result;
}
