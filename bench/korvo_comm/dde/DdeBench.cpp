// Conversations between two processes of the program: advise updates per second, 10,000
// linked items whose values change every cycle of the serving program, counted as applied to
// the variables of the client's station (goal: 200,000 updates/s); and a request's round trip
// beside a bare socket ping-pong of the same bytes between the same two processes (the peer;
// goal: within 3 times it, pinned to one processor and not). The same over network DDE on
// loopback (the share of the serving program, every frame sealed), beside a ping-pong of the
// same bytes over TCP on loopback.
// The program starts itself a second time as the server or as the echo of the ping-pong.
#include "bench/support/BenchVariables.h"

#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmClient.h"
#include "korvo/comm/dde/DdePmClientTag.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Registry.h"
#include "platform/ui/Clipboard.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr int kItems = 10000;
std::string g_self;
std::string g_folder;
// The serving program's network port and the share of its service and topic.
DWORD g_networkPort = 0;
constexpr const char* kShare = "KorvoParameter";

// A project of long variables "V0", "V1", ...; the items of a DDE station when `code` is 128.
class Project : public DdeEnvironment
{
public:
    Project(int count, BYTE code) : m_variables(count, code) {}
    CPMaker* FindVariable(const char* name) override { return m_variables.Find(name); }
    CPMaker* At(int index) const { return static_cast<CPMaker*>(m_variables.m_block->GetVariable(index)); }

private:
    BenchVariables m_variables;
    CSeam<DdeEnvironment>::CScoped m_installed{this};
};

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
}

// The serving process: every cycle every variable takes a new value and the server posts it.
int Serve(int items)
{
    SetCurrentCycleTime(1700000000);
    Project project(items, 0x81);
    CDdePmServer server(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(&server);
    for (LONG cycle = 1;; ++cycle)
    {
        Pump();
        for (int i = 0; i < items; ++i)
            project.At(i)->WriteLong(cycle);
        server.UpdateItems();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

// The echo of the ping-pong: every message back as it came.
int Echo(const char* path)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    unlink(path);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0)
        return 1;
    const int fd = accept(listener, nullptr, nullptr);
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0 || write(fd, buffer, static_cast<std::size_t>(got)) != got)
            return 0;
    }
}

// The echo over TCP on loopback at `port`.
int TcpEcho(int port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0)
        return 1;
    const int fd = accept(listener, nullptr, nullptr);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0 || write(fd, buffer, static_cast<std::size_t>(got)) != got)
            return 0;
    }
}

// A port nobody listens on now.
DWORD FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

void SetRegistry(const char* key, const char* name, DWORD value, const char* text = nullptr)
{
    HKEY handle = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (text)
        RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
    else
        RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(handle);
}

class Child
{
public:
    explicit Child(const std::vector<CString>& arguments)
    {
        CreateProcessWithArgs(SystemPath(g_self), arguments, nullptr, nullptr, &m_info);
    }
    ~Child()
    {
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, 10000);
        CloseHandle(m_info.hProcess);
    }

private:
    PROCESS_INFORMATION m_info{};
};

template <class Condition> bool WaitFor(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

void AdviseUpdates(benchmark::State& state, bool network)
{
    Child server({CString("--serve"), CString(std::to_string(kItems).c_str())});
    Project project(kItems, 128);
    SysDescription description;
    description.SetKind(SysDescription::kDdeServer);
    description.SetVariantText(SysDescription::kVariantServer, 0, "Korvo");
    description.SetVariantText(SysDescription::kVariantTopic, 0, "Parameter");
    if (network)
    {
        description.SetVariantNet(0, TRUE);
        description.SetVariantText(SysDescription::kVariantComputer, 0, "localhost");
        description.SetVariantText(SysDescription::kVariantShare, 0, kShare);
    }
    CDdePmClient client(&description);
    for (int i = 0; i < kItems; ++i)
        client.AddVariable(project.At(i));
    if (!WaitFor([&] {
            client.SetLastConnectAttempt(GetTickCount() - 30001);
            client.Process();
            return client.m_hConv != nullptr;
        }))
        return state.SkipWithError("the server did not answer");
    const auto allLinked = [&] {
        client.Process();
        for (auto& [handle, item] : client.m_items)
        {
            if (item->m_state != CDdeClientTag::kLinked)
                return false;
        }
        return true;
    };
    if (!WaitFor(allLinked))
        return state.SkipWithError("the items were not linked");
    int64_t applied = 0;
    for (auto _ : state)
    {
        Pump();
        // What arrived since the last cycle reaches the variables in this one.
        for (auto& [handle, item] : client.m_items)
            applied += item->m_applyPending ? 1 : 0;
        client.Process();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
    state.counters["goal updates/s"] = 200000;
}

void BM_AdviseUpdatesAcrossProcesses(benchmark::State& state)
{
    AdviseUpdates(state, false);
}
BENCHMARK(BM_AdviseUpdatesAcrossProcesses)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMicrosecond);

void BM_AdviseUpdatesOverTheNetwork(benchmark::State& state)
{
    AdviseUpdates(state, true);
}
BENCHMARK(BM_AdviseUpdatesOverTheNetwork)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMicrosecond);

HDDEDATA PlainCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

void RequestRoundTrip(benchmark::State& state, bool network)
{
    Child server({CString("--serve"), CString("1")});
    Project project(1, 0x81);
    ::RegisterClipboardFormat("KORVO - OpcParameterFull");
    DWORD instance = 0;
    DdeInitializeA(&instance, PlainCallback, APPCMD_CLIENTONLY, 0);
    const HSZ service =
        DdeCreateStringHandleA(instance, network ? "\\\\localhost\\NDDE$" : "Korvo", CP_WINANSI);
    const HSZ topic = DdeCreateStringHandleA(instance, network ? kShare : "Parameter", CP_WINANSI);
    const HSZ item = DdeCreateStringHandleA(instance, "V0", CP_WINANSI);
    HCONV conversation = nullptr;
    if (!WaitFor([&] { return (conversation = DdeConnect(instance, service, topic, nullptr)) != nullptr; }))
    {
        DdeUninitialize(instance);
        return state.SkipWithError("the server did not answer");
    }
    for (auto _ : state)
    {
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, item, 1, XTYP_REQUEST, 10000, nullptr);
        benchmark::DoNotOptimize(data);
        DdeFreeDataHandle(data);
    }
    DdeUninitialize(instance);
}

void BM_RequestRoundTrip(benchmark::State& state)
{
    RequestRoundTrip(state, false);
}
BENCHMARK(BM_RequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RequestRoundTripOverTheNetwork(benchmark::State& state)
{
    RequestRoundTrip(state, true);
}
BENCHMARK(BM_RequestRoundTripOverTheNetwork)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer: the same request and answer bytes through a bare socket to another process.
void BM_SocketPingPong(benchmark::State& state)
{
    const std::string path = g_folder + "/echo";
    Child echo({CString("--echo"), CString(path.c_str())});
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    if (!WaitFor([&] { return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0; }))
        return state.SkipWithError("no echo");
    // A request frame of the conversation and its answer, as many bytes as they take.
    const std::vector<char> request(23, 'q');
    std::vector<char> answer(request.size());
    for (auto _ : state)
    {
        if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            return state.SkipWithError("write");
        std::size_t got = 0;
        while (got < answer.size())
        {
            const ssize_t part = read(fd, answer.data() + got, answer.size() - got);
            if (part <= 0)
                return state.SkipWithError("read");
            got += static_cast<std::size_t>(part);
        }
    }
    close(fd);
}
BENCHMARK(BM_SocketPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer of the network rows: the same bytes and their frames' seals through TCP on loopback.
void BM_TcpPingPong(benchmark::State& state)
{
    const int port = static_cast<int>(FreePort());
    Child echo({CString("--tcp-echo"), CString(std::to_string(port).c_str())});
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!WaitFor([&] { return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0; }))
        return state.SkipWithError("no echo");
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // A request frame and its answer with the seal (16 bytes) each carries over the network.
    const std::vector<char> request(23 + 16, 'q');
    std::vector<char> answer(request.size());
    for (auto _ : state)
    {
        if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            return state.SkipWithError("write");
        std::size_t got = 0;
        while (got < answer.size())
        {
            const ssize_t part = read(fd, answer.data() + got, answer.size() - got);
            if (part <= 0)
                return state.SkipWithError("read");
            got += static_cast<std::size_t>(part);
        }
    }
    close(fd);
}
BENCHMARK(BM_TcpPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(std::atoi(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "--echo") == 0)
        return Echo(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--tcp-echo") == 0)
        return TcpEcho(std::atoi(argv[2]));
    // A private installation for the two processes, which the server inherits.
    char folder[] = "/tmp/korvo-bench-dde-XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    g_folder = folder;
    for (const char* name : {"registry", "runtime"})
        std::filesystem::create_directories(g_folder + "/" + name);
    std::filesystem::permissions(g_folder + "/runtime", std::filesystem::perms::owner_all);
    setenv("KORVO_REGISTRY", (g_folder + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_folder + "/runtime").c_str(), 1);
    for (const char* name : {"KORVO - OpcParameter", "KORVO - OpcParameterFull"})
        ::RegisterClipboardFormat(name);
    // Network conversations on at a port of the run's own, with the share of the server's
    // service and topic; the serving program makes the installation's key.
    g_networkPort = FreePort();
    SetRegistry("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
    SetRegistry("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", g_networkPort);
    SetRegistry("SOFTWARE\\HALM\\Korvo\\DdeShares\\KorvoParameter", "Service", 0, "Korvo");
    SetRegistry("SOFTWARE\\HALM\\Korvo\\DdeShares\\KorvoParameter", "Topic", 0, "Parameter");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
