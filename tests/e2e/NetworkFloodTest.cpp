// A computer without the installation's key floods a running plant's network ports: the main
// program runs the demo in a scratch installation with network DDE and network COM on, and a
// peer at another loopback address opens 200 connections to each port, half of them idle and
// half announcing the largest frames and sending what it can. The program's resident memory
// must stay near where it was, and a computer with the key (this test, speaking both
// protocols by hand from its own address) must be served meanwhile.
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"

#include "platform/base/NetworkKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvo::network::FrameSeal;
using korvo::test::Program;
using korvo::test::ReadText;
using Bytes = std::vector<std::uint8_t>;

constexpr int kConnections = 200;
// What each flooding connection sends at most after its announcement of a 16 MiB frame.
constexpr std::size_t kFloodBytes = 1u << 20;
constexpr long kAllowedGrowthKb = 50 * 1024;

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The resident memory of a process in KiB; -1 when it is gone.
long ResidentKb(pid_t pid)
{
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// A TCP connection from `from` to 127.0.0.1:`port`; non-blocking when `wait` is false (the
// connection may still be under way then). -1 when it failed.
int ConnectFrom(const char* from, int port, bool wait)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 && errno != EINPROGRESS))
    {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

bool SendAll(int fd, const Bytes& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// `size` bytes within 10 s, or fewer.
Bytes Receive(int fd, std::size_t size)
{
    Bytes bytes(size);
    std::size_t have = 0;
    const long long end = NowMs() + 10000;
    while (have < size && NowMs() < end)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(std::max(1LL, end - NowMs()))) != 1)
            break;
        const ssize_t got = ::recv(fd, bytes.data() + have, size - have, 0);
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

// A frame: its length (little-endian) and content.
Bytes Frame(const Bytes& content)
{
    Bytes frame(4);
    const auto length = static_cast<std::uint32_t>(content.size());
    std::memcpy(frame.data(), &length, 4);
    frame.insert(frame.end(), content.begin(), content.end());
    return frame;
}

Bytes Sealed(FrameSeal& seal, const Bytes& content)
{
    Bytes frame(4 + content.size() + FrameSeal::kSealBytes);
    seal.Seal(content.data(), content.size(), frame.data());
    return frame;
}

// The next sealed frame's content, or nothing.
Bytes Opened(int fd, FrameSeal& seal)
{
    Bytes frame = Receive(fd, 4);
    if (frame.size() != 4)
        return {};
    std::uint32_t length = 0;
    std::memcpy(&length, frame.data(), 4);
    if (length <= FrameSeal::kSealBytes || length > 65536)
        return {};
    const Bytes rest = Receive(fd, length);
    if (rest.size() != length)
        return {};
    frame.insert(frame.end(), rest.begin(), rest.end());
    if (!seal.Open(frame.data(), length))
        return {};
    return Bytes(frame.begin() + 4, frame.end() - FrameSeal::kSealBytes);
}

// Network DDE seals records of whole frames: one frame a record here.
Bytes SealedRecord(FrameSeal& seal, const Bytes& content)
{
    return Sealed(seal, Frame(content));
}

// The first frame's content of the next record, or nothing.
Bytes OpenedRecord(int fd, FrameSeal& seal)
{
    const Bytes record = Opened(fd, seal);
    if (record.size() < 5)
        return {};
    std::uint32_t length = 0;
    std::memcpy(&length, record.data(), 4);
    if (length > record.size() - 4)
        return {};
    return Bytes(record.begin() + 4, record.begin() + 4 + length);
}

void AddName(Bytes& bytes, const std::string& name)
{
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
}

// A computer with the key asks the program's share for a value over network DDE: what went
// wrong, or empty when it was served (its connection taken and its request answered).
std::string ServeDde(int port, const BYTE key[32])
{
    const int fd = ConnectFrom("127.0.0.1", port, true);
    if (fd < 0)
        return "no connection";
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const Bytes challenge = Receive(fd, 4 + 1 + 1 + 32);
    if (challenge.size() != 38 || challenge[4] != 40)
        return "no challenge (" + std::to_string(challenge.size()) + " bytes)";
    BYTE serverNonce[32];
    std::memcpy(serverNonce, challenge.data() + 6, 32);
    Bytes response = {41};
    response.resize(1 + 64);
    korvo::network::RandomBytes(response.data() + 1, 32);
    korvo::network::Tag(key, "KDDE client", serverNonce, response.data() + 1, response.data() + 33);
    if (!SendAll(fd, Frame(response)))
        return "the response did not go";
    const Bytes proof = Receive(fd, 4 + 1 + 32);
    if (proof.size() != 37 || proof[4] != 42)
        return "no proof";
    BYTE toServer[32];
    BYTE toClient[32];
    korvo::network::SessionKeys(key, "KDDE session", serverNonce, response.data() + 1, toServer, toClient);
    FrameSeal sending;
    FrameSeal opening;
    sending.Start(toServer);
    opening.Start(toClient);
    Bytes connect = {1, 1};
    AddName(connect, "\\\\KORVO\\NDDE$");
    AddName(connect, "KorvoParameter");
    if (!SendAll(fd, SealedRecord(sending, connect)))
        return "Connect did not go";
    const Bytes accepted = OpenedRecord(fd, opening);
    if (accepted.size() != 2 || accepted[0] != 20 || accepted[1] != 1)
        return "Connect was not accepted";
    Bytes request = {2, 0x2A, 0, 0, 0, 0, 1, 0, 0, 0};
    AddName(request, "LEVEL");
    if (!SendAll(fd, SealedRecord(sending, request)))
        return "the request did not go";
    const Bytes reply = OpenedRecord(fd, opening);
    if (reply.size() < 6 || reply[0] != 21 || reply[1] != 0x2A)
        return "no reply to the request";
    return std::string();
}

// A computer with the key reaches the program over network COM: what went wrong, or empty
// when the program named itself in its hello after the proof.
std::string ServeCom(int port, const BYTE key[32])
{
    const int fd = ConnectFrom("127.0.0.1", port, true);
    if (fd < 0)
        return "no connection";
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const Bytes challenge = Receive(fd, 4 + 1 + 2 + 32);
    if (challenge.size() != 39 || challenge[4] != 6)
        return "no challenge (" + std::to_string(challenge.size()) + " bytes)";
    BYTE serverNonce[32];
    std::memcpy(serverNonce, challenge.data() + 7, 32);
    Bytes response = {7};
    response.resize(1 + 64);
    korvo::network::RandomBytes(response.data() + 1, 32);
    korvo::network::Tag(key, "KCOM client", serverNonce, response.data() + 1, response.data() + 33);
    if (!SendAll(fd, Frame(response)))
        return "the response did not go";
    const Bytes proof = Receive(fd, 4 + 1 + 32);
    if (proof.size() != 37 || proof[4] != 8)
        return "no proof";
    BYTE toServer[32];
    BYTE toClient[32];
    korvo::network::SessionKeys(key, "KCOM session", serverNonce, response.data() + 1, toServer, toClient);
    FrameSeal sending;
    FrameSeal opening;
    sending.Start(toServer);
    opening.Start(toClient);
    const std::string name = "p1-floodtest";
    Bytes hello = {1, 1, 0, static_cast<std::uint8_t>(name.size()), 0};
    hello.insert(hello.end(), name.begin(), name.end());
    if (!SendAll(fd, Sealed(sending, hello)))
        return "hello did not go";
    const Bytes answer = Opened(fd, opening);
    if (answer.size() < 6 || answer[0] != 1 || answer[1] != 1)
        return "no hello back";
    return std::string();
}

// The connections of the computer without the key.
class Flood
{
public:
    ~Flood()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    // Connections that say nothing.
    void Idle(int port, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const int fd = ConnectFrom("127.0.0.2", port, false);
            if (fd >= 0)
                m_fds.push_back(fd);
        }
    }
    // Connections that announce a 16 MiB frame and send up to kFloodBytes of it, until each
    // has sent that or was closed, or the time is up.
    void Large(int port, int count)
    {
        struct Sender
        {
            int fd;
            std::size_t sent;
            bool done;
        };
        std::vector<Sender> senders;
        for (int i = 0; i < count; ++i)
        {
            const int fd = ConnectFrom("127.0.0.2", port, false);
            if (fd >= 0)
            {
                m_fds.push_back(fd);
                senders.push_back(Sender{fd, 0, false});
            }
        }
        Bytes chunk(65536, 0x41);
        const std::uint32_t announced = 16u << 20;
        const long long end = NowMs() + 20000;
        std::vector<pollfd> polled;
        for (;;)
        {
            polled.clear();
            for (const Sender& sender : senders)
                polled.push_back(pollfd{sender.done ? -1 : sender.fd, POLLOUT, 0});
            const bool left =
                std::any_of(senders.begin(), senders.end(), [](const Sender& s) { return !s.done; });
            if (!left || NowMs() >= end)
                break;
            if (::poll(polled.data(), polled.size(), 200) <= 0)
                continue;
            for (std::size_t i = 0; i < senders.size(); ++i)
            {
                Sender& sender = senders[i];
                if (sender.done || !polled[i].revents)
                    continue;
                if (polled[i].revents & (POLLERR | POLLHUP))
                {
                    sender.done = true;
                    continue;
                }
                if (sender.sent == 0)
                    std::memcpy(chunk.data(), &announced, 4);
                const std::size_t size = std::min(chunk.size(), kFloodBytes + 4 - sender.sent);
                const ssize_t put = ::send(sender.fd, chunk.data(), size, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::memset(chunk.data(), 0x41, 4);
                if (put > 0)
                    sender.sent += static_cast<std::size_t>(put);
                else if (errno != EAGAIN && errno != EINTR)
                    sender.done = true;
                if (sender.sent >= kFloodBytes + 4)
                    sender.done = true;
            }
        }
    }

private:
    std::vector<int> m_fds;
};

TEST(NetworkFloodTest, APeerWithoutTheKeyNeitherFillsTheMemoryNorShutsOthersOut)
{
    char pattern[] = "/tmp/korvo-flood-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    struct Cleanup
    {
        fs::path root;
        ~Cleanup()
        {
            std::error_code error;
            if (!std::getenv("KORVO_KEEP_E2E"))
                fs::remove_all(root, error);
        }
    } cleanup{root};
    const int port = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.3", -1);
    const int comPort = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.3", port);
    ASSERT_GE(port, 0);
    ASSERT_GE(comPort, 0);
    const fs::path keyFile = root / "network.key";
    korvo::test::WriteNetworkKey(keyFile);
    const fs::path folder = root / "main";
    const std::string made =
        korvo::test::Shell(std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh " + folder.string() + " " +
                           KORVO_BUILD_DIR + " 127.0.0.1 127.0.0.3 " + std::to_string(port) + " " +
                           std::to_string(comPort) + " " + keyFile.string());
    ASSERT_TRUE(fs::exists(folder / "demo" / "Demo.KPR")) << made;
    BYTE key[32];
    {
        const std::string text = ReadText(keyFile);
        ASSERT_GE(text.size(), 64u);
        for (int i = 0; i < 32; ++i)
            key[i] =
                static_cast<BYTE>(std::stoi(text.substr(2 * static_cast<std::size_t>(i), 2), nullptr, 16));
    }

    Program running(std::string(KORVO_BIN_DIR) + "/korvo", {"-run", (folder / "demo" / "Demo.KPR").string()},
                    korvo::test::InstallationEnvironment(folder), folder / "korvo.out");
    ASSERT_TRUE(running.Started());
    const auto served = [&](std::string& dde, std::string& com) {
        dde = ServeDde(port, key);
        com = ServeCom(comPort, key);
        return dde.empty() && com.empty();
    };
    std::string dde;
    std::string com;
    const long long startEnd = NowMs() + 120000;
    while (!served(dde, com) && NowMs() < startEnd && running.Running())
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(dde.empty() && com.empty()) << "DDE: " << dde << "; COM: " << com << "\n"
                                            << ReadText(folder / "korvo.out");
    const long before = ResidentKb(running.Pid());
    ASSERT_GT(before, 0);

    Flood flood;
    flood.Idle(port, kConnections / 2);
    flood.Idle(comPort, kConnections / 2);
    EXPECT_TRUE(served(dde, com)) << "beside idle connections: DDE: " << dde << "; COM: " << com;
    flood.Large(port, kConnections / 2);
    flood.Large(comPort, kConnections / 2);
    EXPECT_TRUE(served(dde, com)) << "beside large frames: DDE: " << dde << "; COM: " << com;
    const long after = ResidentKb(running.Pid());
    ASSERT_GT(after, 0) << ReadText(folder / "korvo.out");
    RecordProperty("resident_kb_before", static_cast<int>(before));
    RecordProperty("resident_kb_during", static_cast<int>(after));
    EXPECT_LT(after - before, kAllowedGrowthKb)
        << "resident memory " << before << " KiB before, " << after << " KiB during the flood";
    korvo::network::Forget(key, sizeof(key));

    ASSERT_TRUE(running.Running()) << running.How() << ReadText(folder / "korvo.out");
    running.Terminate();
    ASSERT_TRUE(running.Wait(60s));
}
} // namespace
