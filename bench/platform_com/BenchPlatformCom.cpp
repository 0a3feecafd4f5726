// Round trips of calls through proxies: an empty call (IPersistFile::IsDirty) and a call that
// carries 10,000 VARIANTs (IOPCSyncIO::Write, answered with 10,000 results), to an object in
// another apartment of this process and to one in another process; beside them a bare socket
// ping-pong of the same bytes with a forked echo process, measured in the same run.
// Goals: an empty call between processes within 3 times the bare ping-pong (pinned to one
// processor and not); at least 5 million VARIANTs marshalled per second. The same empty call
// through network COM on loopback (every frame sealed) beside a ping-pong of the same bytes
// over TCP on loopback.
//
// The program serves the object itself when it is started as the class's LocalServer32
// (it finds KORVO_BENCH_COM_SERVER in its environment then).
#include "bench/support/BenchInstallation.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Marshal.h"
#include "platform/com/Persist.h"
#include "platform/com/Registration.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcDa.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr CLSID kBenchClass{0x2C1E5A73, 0x6B3D, 0x4E52, {0x9A, 0x41, 0x5F, 0x0C, 0x7E, 0x13, 0xD2, 0x66}};
constexpr DWORD kValues = 10000;
// The frames of the calls below, for the ping-pong of the same bytes.
constexpr std::size_t kEmptyRequest = 47;
constexpr std::size_t kEmptyAnswer = 29;

class BenchObject final : public IPersistFile, public IOPCSyncIO
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IPersistFile || iid == IID_IPersist)
            *object = static_cast<IPersistFile*>(this);
        else if (iid == IID_IOPCSyncIO)
            *object = static_cast<IOPCSyncIO*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = kBenchClass;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_OK; }
    HRESULT Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT Read(OPCDATASOURCE, DWORD, OPCHANDLE*, OPCITEMSTATE**, HRESULT**) override { return E_NOTIMPL; }
    HRESULT Write(DWORD count, OPCHANDLE*, VARIANT*, HRESULT** errors) override
    {
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        std::memset(*errors, 0, count * sizeof(HRESULT));
        return S_OK;
    }

private:
    ~BenchObject() = default;
    std::atomic<ULONG> m_references{1};
};

class Factory final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        auto* made = new BenchObject;
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        ++objects;
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    std::atomic<int> objects{0};
};

void Pump(DWORD milliseconds)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
}

// The server side: the class object in the main thread's apartment until the parent is gone or
// five minutes passed.
int Serve()
{
    CoInitialize(nullptr);
    Factory factory;
    DWORD cookie = 0;
    CoRegisterClassObject(kBenchClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    const pid_t parent = ::getppid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (::getppid() == parent && std::chrono::steady_clock::now() < end)
        Pump(50);
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return 0;
}

// ---- The bare ping-pong ----

int g_echo = -1;
int g_tcpEcho = -1;

bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size)
    {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size)
    {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads "request size, answer size, request" and answers with that many bytes.
[[noreturn]] void Echo(int fd)
{
    std::vector<char> buffer;
    for (;;)
    {
        std::uint32_t sizes[2];
        if (!ReceiveAll(fd, sizes, sizeof sizes))
            std::_Exit(0);
        buffer.resize(std::max(sizes[0], sizes[1]));
        if (!ReceiveAll(fd, buffer.data(), sizes[0]) || !SendAll(fd, buffer.data(), sizes[1]))
            std::_Exit(0);
    }
}

void PingPong(benchmark::State& state, std::size_t request, std::size_t answer, int echo = g_echo)
{
    std::vector<char> out(request + 8), in(answer);
    const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(request), static_cast<std::uint32_t>(answer)};
    std::memcpy(out.data(), sizes, sizeof sizes);
    for (auto _ : state)
    {
        if (!SendAll(echo, out.data(), out.size()) || !ReceiveAll(echo, in.data(), in.size()))
            state.SkipWithError("echo");
    }
}

// ---- Objects to call ----

// A thread with its own single-threaded apartment that serves calls until told to stop.
class Host
{
public:
    Host()
    {
        std::atomic<bool> ready{false};
        m_thread = std::thread([this, &ready] {
            CoInitialize(nullptr);
            auto* object = new BenchObject;
            CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, static_cast<IPersistFile*>(object),
                                                  &m_stream);
            object->Release();
            ready = true;
            while (!m_stop)
                Pump(20);
            CoUninitialize();
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~Host()
    {
        m_stop = true;
        m_thread.join();
    }
    IStream* m_stream = nullptr;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

IPersistFile* g_inProcess = nullptr;
IPersistFile* g_crossProcess = nullptr;
IPersistFile* g_network = nullptr;

void EmptyCall(benchmark::State& state, IPersistFile* object)
{
    for (auto _ : state)
    {
        if (object->IsDirty() != S_OK)
        {
            state.SkipWithError("call failed");
            break;
        }
    }
}

void ValuesCall(benchmark::State& state, IPersistFile* object)
{
    IOPCSyncIO* io = nullptr;
    object->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&io));
    std::vector<OPCHANDLE> handles(kValues);
    std::vector<VARIANT> values(kValues);
    for (DWORD i = 0; i < kValues; ++i)
    {
        handles[i] = i + 1;
        VariantInit(&values[i]);
        if (i % 2)
        {
            values[i].vt = VT_R8;
            values[i].dblVal = i * 0.5;
        }
        else
        {
            values[i].vt = VT_I4;
            values[i].lVal = static_cast<LONG>(i);
        }
    }
    for (auto _ : state)
    {
        HRESULT* errors = nullptr;
        if (io->Write(kValues, handles.data(), values.data(), &errors) != S_OK)
            state.SkipWithError("call failed");
        CoTaskMemFree(errors);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    io->Release();
}

void BM_InProcessEmptyCall(benchmark::State& state)
{
    EmptyCall(state, g_inProcess);
}
void BM_CrossProcessEmptyCall(benchmark::State& state)
{
    EmptyCall(state, g_crossProcess);
}
void BM_SocketPingPongOfAnEmptyCall(benchmark::State& state)
{
    PingPong(state, kEmptyRequest, kEmptyAnswer);
}

void BM_NetworkEmptyCall(benchmark::State& state)
{
    if (!g_network)
        return state.SkipWithError("no network connection");
    EmptyCall(state, g_network);
}

void BM_TcpPingPongOfAnEmptyCall(benchmark::State& state)
{
    // With the seal (16 bytes) that each frame carries over the network.
    PingPong(state, kEmptyRequest + 16, kEmptyAnswer + 16, g_tcpEcho);
}
void BM_InProcessCallOf10000Variants(benchmark::State& state)
{
    ValuesCall(state, g_inProcess);
}
void BM_CrossProcessCallOf10000Variants(benchmark::State& state)
{
    ValuesCall(state, g_crossProcess);
}
void BM_SocketPingPongOf10000Variants(benchmark::State& state)
{
    // Values (2 type bytes and 8 of value), handles, counts; 10,000 results back.
    PingPong(state, 47 + 9 + kValues * 4 + 1 + kValues * 10 + 1, 29 + 1 + kValues * 4);
}

BENCHMARK(BM_SocketPingPongOfAnEmptyCall);
BENCHMARK(BM_CrossProcessEmptyCall);
BENCHMARK(BM_InProcessEmptyCall);
BENCHMARK(BM_TcpPingPongOfAnEmptyCall);
BENCHMARK(BM_NetworkEmptyCall);
BENCHMARK(BM_SocketPingPongOf10000Variants);
BENCHMARK(BM_CrossProcessCallOf10000Variants);
BENCHMARK(BM_InProcessCallOf10000Variants);
} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("KORVO_BENCH_COM_SERVER"))
        return Serve();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 1;
    if (::fork() == 0)
    {
        ::close(pair[0]);
        Echo(pair[1]);
    }
    ::close(pair[1]);
    g_echo = pair[0];
    // The same echo over TCP on loopback.
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return 1;
        if (::fork() == 0)
        {
            const int fd = ::accept(listener, nullptr, nullptr);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Echo(fd);
        }
        g_tcpEcho = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(g_tcpEcho, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 1;
        const int on = 1;
        ::setsockopt(g_tcpEcho, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::close(listener);
    }

    // An installation of the run's own.
    const std::string root = MakeBenchInstallation("/tmp/korvo-bench-com-XXXXXX");
    if (root.empty())
        return 1;

    CoInitialize(nullptr);
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    // Network calls on at a port of the run's own; the server makes the installation's key.
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(probe);
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) == ERROR_SUCCESS)
        {
            const DWORD on = 1;
            const DWORD port = ntohs(address.sin_port);
            RegSetValueEx(key, "NetworkCom", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
            RegSetValueEx(key, "NetworkComPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                          sizeof port);
            RegCloseKey(key);
        }
    }
    ClassRegistration registration;
    registration.clsid = kBenchClass;
    registration.localServer = self;
    RegisterClassEntries(registration);
    // The server is started first and reached over the network first: it refuses a network
    // peer that says the name of one of its local connections.
    ::setenv("KORVO_BENCH_COM_SERVER", "1", 1);
    pid_t server = 0;
    char* serverArgv[] = {self, nullptr};
    if (::posix_spawn(&server, self, nullptr, nullptr, serverArgv, environ) != 0)
        return 1;
    ::unsetenv("KORVO_BENCH_COM_SERVER");
    {
        // The server listens for network calls once it has registered its class.
        COSERVERINFO where{0, u"localhost", nullptr, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!g_network && std::chrono::steady_clock::now() < end)
        {
            MULTI_QI result{&IID_IPersistFile, nullptr, S_OK};
            if (CoCreateInstanceEx(kBenchClass, nullptr, CLSCTX_REMOTE_SERVER, &where, 1, &result) == S_OK)
                g_network = static_cast<IPersistFile*>(static_cast<void*>(result.pItf));
            else
                Pump(50);
        }
    }
    CoCreateInstance(kBenchClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistFile,
                     reinterpret_cast<void**>(&g_crossProcess));
    {
        Host host;
        CoGetInterfaceAndReleaseStream(host.m_stream, IID_IPersistFile,
                                       reinterpret_cast<void**>(&g_inProcess));
        if (!g_crossProcess || !g_inProcess)
            return 2;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        g_inProcess->Release();
        g_crossProcess->Release();
        if (g_network)
            g_network->Release();
    }
    CoUninitialize();
    ::close(g_echo);
    ::close(g_tcpEcho);
    ::wait(nullptr);
    ::wait(nullptr);
    std::filesystem::remove_all(root);
    return 0;
}
