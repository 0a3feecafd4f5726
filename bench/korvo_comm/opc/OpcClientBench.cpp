// Item value updates per second end to end through the OPC client: the program's own server
// serves one group of 10,000 items whose variables all change in every one of its run cycles
// (as the server's benchmark does), an OPC client of this program adds the same 10,000 items
// to a group of its data block, its receiver stores what arrives, and the run cycle's
// CollectWrites moves it into the client's process variables; the benchmark counts the
// variables that took a new round of values. The server runs in another apartment of this
// process, and in another process. A second figure: writes per second from the client's
// variables to the server (every variable written, handed over by CollectWrites, written by
// the worker and completed by the server).
// Goals: at least 1,000,000 updates/s in process, at least 200,000 updates/s between processes.
//
// The program serves when it is started as the server's LocalServer32 (it finds
// KORVO_BENCH_OPC_SERVER in its environment then).
#include "bench/support/BenchVariables.h"
#include "bench/support/OpcBenchServer.h"

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Ole32Entries.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/Ole32Module.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kItems = kOpcBenchItems;

// The client's side: a station's data block with a variable per served item, its client and
// group as the run start makes them.
class ClientSide
{
public:
    ClientSide()
    {
        m_description.SetName("Bench");
        m_description.SetKind(SysDescription::kOpcServer);
        m_description.SetVariantText(SysDescription::kVariantCLSID, 0, GuidToText(COpcSHandler::kClassId));
        m_client = new COpcClient(&m_description);
        m_group = m_client->AddGroup("Bench", 0.0f, 50, m_data.m_block);
        for (CPMaker* variable : m_data.m_variables)
            m_group->AddItem(variable);
        m_client->SetStarted();
    }
    ~ClientSide()
    {
        SetRunningOpcWorkers(1);
        m_client->Stop();
        WaitForOpcWorkers(30000);
    }
    ClientSide(const ClientSide&) = delete;
    ClientSide& operator=(const ClientSide&) = delete;

    // Run cycles (serving the thread's calls) until the condition holds; false after 30 s.
    bool CycleUntil(const std::function<bool()>& condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            {} // calls run inside PeekMessage
            m_client->CollectWrites();
            std::this_thread::yield();
        }
        return true;
    }
    bool AllGood()
    {
        for (CPMaker* variable : m_data.m_variables)
        {
            if (variable->GetStoredQuality() != 0xC0)
                return false;
        }
        return true;
    }
    bool NoWriteOpen()
    {
        m_group->Lock();
        bool open = m_group->m_writeBatch != nullptr;
        for (int i = 0; i < m_group->GetItemCount() && !open; ++i)
            open =
                (m_group->GetItem(i)->m_flags & (COpcItem::kWriteRequested | COpcItem::kWritePending)) != 0;
        m_group->Unlock();
        return !open;
    }

    BenchVariables m_data{kItems, 127};
    SysDescription m_description;
    COpcClient* m_client;
    COpcGroup* m_group;
};

void MeasureUpdates(benchmark::State& state)
{
    ClientSide client;
    if (!client.CycleUntil([&] { return client.m_client->IsConnected() && client.AllGood(); }))
    {
        state.SkipWithError("no values from the server");
        return;
    }
    long long updates = 0;
    for (auto _ : state)
    {
        // A new round has reached the variables when the first one changed: every stream
        // carries the whole group, and the transfer takes it under the group's lock.
        const LONG seen = client.m_data.m_variables.front()->GetLong();
        client.CycleUntil([&] { return client.m_data.m_variables.front()->GetLong() != seen; });
        updates += kItems;
    }
    state.counters["updates"] = benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kIsRate);
}

void MeasureWrites(benchmark::State& state)
{
    ClientSide client;
    if (!client.CycleUntil([&] { return client.m_client->IsConnected() && client.AllGood(); }))
    {
        state.SkipWithError("no values from the server");
        return;
    }
    long long writes = 0;
    LONG round = 1000000;
    for (auto _ : state)
    {
        ++round;
        for (CPMaker* variable : client.m_data.m_variables)
            variable->WriteLong(round);
        client.CycleUntil([&] { return client.NoWriteOpen(); });
        writes += kItems;
    }
    state.counters["writes"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
}

void InProcess(benchmark::State& state, void (*measure)(benchmark::State&))
{
    // The server for this run only.
    WithOpcBenchServerThread([&] { measure(state); });
}

void BetweenProcesses(benchmark::State& state, void (*measure)(benchmark::State&))
{
    // This program again, started through the registry; it ends when its client goes.
    ::setenv("KORVO_BENCH_OPC_SERVER", "1", 1);
    measure(state);
    ::unsetenv("KORVO_BENCH_OPC_SERVER");
}

void BM_ClientUpdatesInProcess(benchmark::State& state)
{
    InProcess(state, &MeasureUpdates);
}
void BM_ClientUpdatesBetweenProcesses(benchmark::State& state)
{
    BetweenProcesses(state, &MeasureUpdates);
}
void BM_ClientWritesInProcess(benchmark::State& state)
{
    InProcess(state, &MeasureWrites);
}
void BM_ClientWritesBetweenProcesses(benchmark::State& state)
{
    BetweenProcesses(state, &MeasureWrites);
}
} // namespace

BENCHMARK(BM_ClientUpdatesInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientUpdatesBetweenProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientWritesInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientWritesBetweenProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return OpcBenchMain(argc, argv, "/tmp/korvo-bench-opc-client-XXXXXX", [] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        InstallOle32Module();
        LoadOle32Entries();
    });
}
