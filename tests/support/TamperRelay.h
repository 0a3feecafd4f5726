// A relay on the wire between a network client and its server on loopback, for the tests of
// authenticated frames: it passes everything on both ways, and when armed it alters the next
// frame that one side sends (frames are a 32-bit little-endian length and that many bytes):
// one byte flipped, or an earlier frame of the same side sent again in its place.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvo::test
{
class TamperRelay
{
public:
    enum class Mode
    {
        Pass,
        // The last byte of the frame is flipped.
        FlipLastByte,
        // The connection's frame before it goes in its place.
        ReplayEarlier,
    };

    explicit TamperRelay(int targetPort) : m_target(targetPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(m_listener, 16) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { Run(); });
    }
    ~TamperRelay()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_stop, &one, sizeof(one));
        m_thread.join();
        for (Pair& pair : m_pairs)
        {
            ::close(pair.client);
            ::close(pair.server);
        }
        ::close(m_listener);
        ::close(m_stop);
    }
    TamperRelay(const TamperRelay&) = delete;
    TamperRelay& operator=(const TamperRelay&) = delete;

    int Port() const { return m_port; }
    // The next frame a client (or the server) sends is altered so.
    void Arm(Mode mode, bool fromServer = false)
    {
        m_fromServer = fromServer;
        m_mode = mode;
    }
    // How many frames were altered.
    int Altered() const { return m_altered; }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        // Of each side (0: the client, 1: the server): what is not yet a whole frame, and the
        // frame before.
        std::vector<std::uint8_t> pending[2];
        std::vector<std::uint8_t> earlier[2];
        bool closed = false;
    };

    static bool SendAll(int fd, const std::uint8_t* data, std::size_t size)
    {
        while (size)
        {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void Accept()
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(m_target));
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            ::close(client);
            ::close(server);
            return;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        Pair pair;
        pair.client = client;
        pair.server = server;
        m_pairs.push_back(std::move(pair));
    }

    // Passes on one side's whole frames, altering one when armed.
    bool Pass(Pair& pair, int side, const std::uint8_t* data, std::size_t size)
    {
        std::vector<std::uint8_t>& pending = pair.pending[side];
        pending.insert(pending.end(), data, data + size);
        while (pending.size() >= 4)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, pending.data(), 4);
            if (pending.size() < 4 + static_cast<std::size_t>(length))
                break;
            std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + 4 + length);
            pending.erase(pending.begin(), pending.begin() + 4 + length);
            std::vector<std::uint8_t> sent = frame;
            const Mode mode = m_fromServer == (side == 1) ? m_mode.exchange(Mode::Pass) : Mode::Pass;
            if (mode == Mode::FlipLastByte)
                sent.back() ^= 0x01;
            else if (mode == Mode::ReplayEarlier && !pair.earlier[side].empty())
                sent = pair.earlier[side];
            if (mode != Mode::Pass)
                ++m_altered;
            pair.earlier[side] = std::move(frame);
            if (!SendAll(side == 0 ? pair.server : pair.client, sent.data(), sent.size()))
                return false;
        }
        return true;
    }

    void Run()
    {
        std::vector<pollfd> polled;
        for (;;)
        {
            polled.clear();
            polled.push_back(pollfd{m_stop, POLLIN, 0});
            polled.push_back(pollfd{m_listener, POLLIN, 0});
            for (const Pair& pair : m_pairs)
            {
                polled.push_back(pollfd{pair.closed ? -1 : pair.client, POLLIN, 0});
                polled.push_back(pollfd{pair.closed ? -1 : pair.server, POLLIN, 0});
            }
            if (::poll(polled.data(), polled.size(), -1) < 0)
                continue;
            if (polled[0].revents)
                return;
            const std::size_t known = m_pairs.size();
            for (std::size_t i = 0; i < known; ++i)
            {
                Pair& pair = m_pairs[i];
                std::uint8_t buffer[65536];
                if (polled[2 + 2 * i].revents)
                {
                    const ssize_t got = ::recv(pair.client, buffer, sizeof(buffer), 0);
                    if (got <= 0 || !Pass(pair, 0, buffer, static_cast<std::size_t>(got)))
                        Close(pair);
                }
                if (!pair.closed && polled[3 + 2 * i].revents)
                {
                    const ssize_t got = ::recv(pair.server, buffer, sizeof(buffer), 0);
                    if (got <= 0 || !Pass(pair, 1, buffer, static_cast<std::size_t>(got)))
                        Close(pair);
                }
            }
            if (polled[1].revents)
                Accept();
        }
    }

    static void Close(Pair& pair)
    {
        // Each side sees the other end: the relay stands for the wire.
        ::shutdown(pair.client, SHUT_RDWR);
        ::shutdown(pair.server, SHUT_RDWR);
        pair.closed = true;
    }

    int m_target;
    int m_listener = -1;
    int m_port = 0;
    int m_stop = -1;
    std::atomic<Mode> m_mode{Mode::Pass};
    std::atomic<bool> m_fromServer{false};
    std::atomic<int> m_altered{0};
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};
} // namespace korvo::test
