// A DDE conversation as a peer program holds it: the input is what the peer writes to the
// socket of a service of this process (frames of the conversation layer), read by the layer as
// it reads any peer. The service "FuzzSvc" has the topic "Topic", answers requests and advise
// links with text and takes pokes. The peer stops writing after the input; the layer must then
// close the connection, whatever came before.
#include "fuzz/FuzzSupport.h"

#include "platform/base/MessageQueue.h"
#include "platform/dde/Ddeml.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr UINT kText = 1;
DWORD g_instance = 0;
HSZ g_topic = nullptr;
std::string g_socket;

HDDEDATA Serve(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    switch (type)
    {
    case XTYP_CONNECT:
        return hsz1 == g_topic ? reinterpret_cast<HDDEDATA>(std::uintptr_t{1}) : nullptr;
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        if (format != kText)
            return nullptr;
        return DdeCreateDataHandle(g_instance, reinterpret_cast<const BYTE*>("42"), 3, 0, hsz2, format, 0);
    case XTYP_ADVSTART:
        return format == kText ? reinterpret_cast<HDDEDATA>(std::uintptr_t{1}) : nullptr;
    case XTYP_POKE:
        return reinterpret_cast<HDDEDATA>(std::uintptr_t{DDE_FACK});
    default:
        return nullptr;
    }
}

// The service's socket, the only one in the private run-time folder.
std::string FindServiceSocket()
{
    for (const auto& folder : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
    {
        if (folder.path().filename().string().rfind("kdde-", 0) != 0)
            continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
        {
            if (file.path().filename().string().rfind("s.", 0) == 0)
                return file.path().string();
        }
    }
    return {};
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    if (DdeInitializeA(&g_instance, &Serve, APPCMD_FILTERINITS | CBF_SKIP_CONNECT_CONFIRMS, 0) !=
        DMLERR_NO_ERROR)
        korvo::fuzz::Broken("no DDE instance");
    g_topic = DdeCreateStringHandleA(g_instance, "Topic", CP_WINANSI);
    HSZ service = DdeCreateStringHandleA(g_instance, "FuzzSvc", CP_WINANSI);
    if (!DdeNameService(g_instance, service, nullptr, DNS_REGISTER))
        korvo::fuzz::Broken("the service could not be registered");
    g_socket = FindServiceSocket();
    if (g_socket.empty())
        korvo::fuzz::Broken("the service has no socket");
    // The layer's transport thread ends with the last instance, as at a program's end.
    std::atexit([] { DdeUninitialize(g_instance); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", g_socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        korvo::fuzz::Broken("the service's socket does not take a connection");
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the layer closed the connection already
        done += static_cast<std::size_t>(n);
        Pump();
    }
    ::shutdown(fd, SHUT_WR);
    // The layer answers what it read and closes the connection at the end of the stream.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        Pump();
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (n > 0)
            continue;
        if (std::chrono::steady_clock::now() >= deadline)
            korvo::fuzz::Broken("the layer kept a connection whose peer stopped writing");
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    ::close(fd);
    return 0;
}
