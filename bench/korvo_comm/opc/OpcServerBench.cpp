// Item updates per second from the OPC server's handler items into a client's data-with-time
// sink: one group of 10,000 items whose variables all change in every run cycle, served to a
// client in another apartment of this process and to one in another process. The serving
// thread runs the cycle back to back (every variable written, the items sampled) and moves the
// program's clock by one period of the workers each time, so the worker samples and streams as
// fast as it can; the benchmark counts the items that reach the sink.
// Goals: at least 1,000,000 items/s in process, at least 200,000 items/s between processes.
//
// The program serves when it is started as the server's LocalServer32 (it finds
// KORVO_BENCH_OPC_SERVER in its environment then).
#include "bench/support/OpcBenchServer.h"

#include "korvo/comm/opc/OpcSHandler.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MessageQueue.h"
#include "platform/com/Activation.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/DataObject.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/com/opc/OpcIds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kItems = kOpcBenchItems;

class CountingSink final : public IAdviseSink
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IAdviseSink)
        {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void OnDataChange(FORMATETC*, STGMEDIUM* medium) override
    {
        if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        {
            DWORD count = 0;
            std::memcpy(&count, static_cast<const BYTE*>(GlobalLock(medium->hGlobal)) + 4, 4);
            GlobalUnlock(medium->hGlobal);
            m_items += count;
        }
        ++m_streams;
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}

    std::atomic<long long> m_items{0};
    std::atomic<long long> m_streams{0};
};

// A client's connection: a group of every item, advised to the sink.
struct Connection
{
    IOPCServer* server = nullptr;
    IOPCItemMgt* items = nullptr;
    IDataObject* data = nullptr;
    DWORD cookie = 0;

    bool Open(DWORD context, CountingSink& sink)
    {
        if (FAILED(CoCreateInstance(COpcSHandler::kClassId, nullptr, context, IID_IOPCServer,
                                    reinterpret_cast<void**>(&server))))
            return false;
        OPCHANDLE handle = 0;
        DWORD revised = 0;
        IUnknown* group = nullptr;
        if (FAILED(server->AddGroup(u"Bench", TRUE, 50, 1, nullptr, nullptr, 0, &handle, &revised,
                                    IID_IOPCItemMgt, &group)))
            return false;
        items = static_cast<IOPCItemMgt*>(static_cast<void*>(group));
        std::vector<std::u16string> ids;
        std::vector<OPCITEMDEF> definitions(kItems);
        for (int i = 0; i < kItems; ++i)
            ids.push_back(Utf8ToUtf16("V" + std::to_string(i)));
        for (int i = 0; i < kItems; ++i)
        {
            definitions[i] = OPCITEMDEF{};
            definitions[i].szItemID = ids[i].data();
            definitions[i].bActive = TRUE;
            definitions[i].hClient = static_cast<OPCHANDLE>(i);
        }
        OPCITEMRESULT* results = nullptr;
        HRESULT* errors = nullptr;
        if (items->AddItems(kItems, definitions.data(), &results, &errors) != S_OK)
            return false;
        CoTaskMemFree(results);
        CoTaskMemFree(errors);
        if (FAILED(items->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))))
            return false;
        FORMATETC format{static_cast<CLIPFORMAT>(::RegisterClipboardFormat("OPCSTMFORMATDATATIME")), nullptr,
                         DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SUCCEEDED(data->DAdvise(&format, 0, &sink, &cookie));
    }
    void Close()
    {
        if (data)
        {
            data->DUnadvise(cookie);
            data->Release();
        }
        if (items)
            items->Release();
        if (server)
            server->Release();
        *this = Connection{};
    }
};

// Serves the calling thread until `streams` more streams reached the sink.
void WaitForStreams(CountingSink& sink, long long streams)
{
    const long long until = sink.m_streams + streams;
    while (sink.m_streams < until)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {} // calls run inside PeekMessage
    }
}

// Every sink handed out lives until the program ends: a server in another process may hold
// its reference after the connection closed, and the apartment's end releases it then.
std::vector<std::unique_ptr<CountingSink>> g_sinks;

void Measure(benchmark::State& state, DWORD context)
{
    CountingSink& sink = *g_sinks.emplace_back(std::make_unique<CountingSink>());
    Connection connection;
    if (!connection.Open(context, sink))
    {
        state.SkipWithError("no connection to the server");
        connection.Close();
        return;
    }
    WaitForStreams(sink, 2); // the first streams of a new group
    const long long before = sink.m_items;
    for (auto _ : state)
        WaitForStreams(sink, 1);
    state.counters["items"] =
        benchmark::Counter(static_cast<double>(sink.m_items - before), benchmark::Counter::kIsRate);
    connection.Close();
}

void BM_ItemUpdatesInProcess(benchmark::State& state)
{
    // The server for this run only: the class object must be gone before the other run looks
    // for a server.
    WithOpcBenchServerThread([&] { Measure(state, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER); });
}

void BM_ItemUpdatesBetweenProcesses(benchmark::State& state)
{
    // This program again, started through the registry; it ends when its client goes.
    ::setenv("KORVO_BENCH_OPC_SERVER", "1", 1);
    Measure(state, CLSCTX_LOCAL_SERVER);
    ::unsetenv("KORVO_BENCH_OPC_SERVER");
}
} // namespace

BENCHMARK(BM_ItemUpdatesInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemUpdatesBetweenProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return OpcBenchMain(argc, argv, "/tmp/korvo-bench-opc-XXXXXX", [] { CoInitialize(nullptr); });
}
