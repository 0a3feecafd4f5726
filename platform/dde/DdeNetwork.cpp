// Network conversations: the settings, the installation's network key and the proof of it in
// both directions, the client's connection and the shares a serving computer offers.
//
// The proof: the server sends a fresh 32-byte nonce Ns; the client answers with its own nonce
// Nc and the authenticator (HMAC-SHA-512-256, libsodium's crypto_auth) of "KDDE client", Ns
// and Nc under the key; the server checks it and answers with the authenticator of
// "KDDE server", Nc and Ns. Only then does the client send Connect.
#include "platform/dde/DdeLayer.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvo::dde
{
namespace
{
constexpr const char* kSettingsKey = "SOFTWARE\\HALM\\Korvo";
constexpr const char* kSharesKey = "SOFTWARE\\HALM\\Korvo\\DdeShares";
constexpr WORD kDefaultPort = 7477;
constexpr int kNetworkWaitMs = 10000;
constexpr char kClientLabel[] = "KDDE client";
constexpr char kServerLabel[] = "KDDE server";

long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Authenticate(const BYTE key[32], const char* label, const BYTE first[32], const BYTE second[32],
                  BYTE tag[32])
{
    BYTE message[sizeof(kClientLabel) + 64];
    static_assert(sizeof(kClientLabel) == sizeof(kServerLabel));
    std::memcpy(message, label, sizeof(kClientLabel));
    std::memcpy(message + sizeof(kClientLabel), first, 32);
    std::memcpy(message + sizeof(kClientLabel) + 32, second, 32);
    static_assert(crypto_auth_BYTES == 32 && crypto_auth_KEYBYTES == 32);
    crypto_auth(tag, message, sizeof(message), key);
}

// Reads one whole frame from a socket within the deadline.
bool ReadFrame(int fd, FrameSplitter& splitter, long long deadline, Kind& kind, std::vector<BYTE>& body)
{
    for (;;)
    {
        if (splitter.Next(kind, body))
            return true;
        if (splitter.Malformed())
            return false;
        const long long left = deadline - SteadyMs();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        BYTE buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
        {
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return false;
        }
        splitter.Feed(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteAll(int fd, const std::vector<BYTE>& bytes, long long deadline)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put > 0)
        {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return false;
        const long long left = deadline - SteadyMs();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLOUT, 0};
        ::poll(&entry, 1, static_cast<int>(left));
    }
    return true;
}

std::string AddressText(const sockaddr* address, socklen_t size)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(address, size, host, sizeof(host), port, sizeof(port),
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "an unknown address";
    return std::string(host) + ":" + port;
}

int ConnectWithin(const addrinfo& address, long long deadline)
{
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
    {
        ::close(fd);
        return -1;
    }
    pollfd entry{fd, POLLOUT, 0};
    const long long left = deadline - SteadyMs();
    int error = 0;
    socklen_t length = sizeof(error);
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
    {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}
} // namespace

NetworkSettings ReadNetworkSettings()
{
    NetworkSettings settings;
    settings.port = kDefaultPort;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    DWORD value = 0;
    if (::RegQueryDword(key, "NetworkDde", value) == ERROR_SUCCESS)
        settings.enabled = value == 1;
    CString address;
    if (::RegQueryString(key, "NetworkDdeAddress", address) == ERROR_SUCCESS && !address.IsEmpty())
        settings.address = address.GetString();
    if (::RegQueryDword(key, "NetworkDdePort", value) == ERROR_SUCCESS && value > 0 && value < 65536)
        settings.port = static_cast<WORD>(value);
    ::RegCloseKey(key);
    return settings;
}

std::string NetworkComputer(std::string_view service)
{
    if (service.size() < 3 || service[0] != '\\' || service[1] != '\\')
        return std::string();
    const std::size_t end = service.find('\\', 2);
    if (end == std::string_view::npos || end == 2)
        return std::string();
    const std::string_view share = service.substr(end + 1);
    if (share.size() != 5 || (share[0] != 'n' && share[0] != 'N') || (share[1] != 'd' && share[1] != 'D') ||
        (share[2] != 'd' && share[2] != 'D') || (share[3] != 'e' && share[3] != 'E') || share[4] != '$')
        return std::string();
    return std::string(service.substr(2, end - 2));
}

bool ReadNetworkKey(BYTE key[32], bool make)
{
    const std::string path = ::DdeNetworkKeyPath();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make)
    {
        const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created >= 0)
        {
            BYTE fresh[32];
            crypto_auth_keygen(fresh);
            char hex[65];
            sodium_bin2hex(hex, sizeof(hex), fresh, sizeof(fresh));
            sodium_memzero(fresh, sizeof(fresh));
            std::string text(hex, 64);
            text += '\n';
            sodium_memzero(hex, sizeof(hex));
            const bool written =
                ::write(created, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                ::fsync(created) == 0;
            sodium_memzero(text.data(), text.size());
            ::close(created);
            if (!written)
            {
                ::unlink(path.c_str());
                Log("DDE: the network key " + path + " could not be written");
                return false;
            }
            Log("DDE: made the network key " + path +
                "; computers that connect need a copy of it (mode 0600) in their installation folder");
        }
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
    {
        Log("DDE: no network key (" + path + "): network conversations are refused");
        return false;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
    {
        ::close(fd);
        Log("DDE: the network key " + path + " is not the user's own file of mode 0600: not used");
        return false;
    }
    char text[130] = {};
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    std::size_t decoded = 0;
    const bool good = length == 64 &&
                      sodium_hex2bin(key, 32, text, length, nullptr, &decoded, nullptr) == 0 && decoded == 32;
    sodium_memzero(text, sizeof(text));
    if (!good)
        Log("DDE: the network key " + path + " does not hold 64 hexadecimal digits: not used");
    return good;
}

void ClientTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32])
{
    Authenticate(key, kClientLabel, serverNonce, clientNonce, tag);
}

void ServerTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32])
{
    Authenticate(key, kServerLabel, clientNonce, serverNonce, tag);
}

bool VerifyTag(const BYTE expected[32], const BYTE given[32])
{
    return crypto_verify_32(expected, given) == 0;
}

void RandomBytes(BYTE* bytes, std::size_t size)
{
    randombytes_buf(bytes, size);
}

int ConnectNetwork(const std::string& computer, WORD port, std::string& peer)
{
    BYTE key[32];
    if (!ReadNetworkKey(key, false))
        return -1;
    const long long deadline = SteadyMs() + kNetworkWaitMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int fd = -1;
    if (::getaddrinfo(computer.c_str(), service.c_str(), &hints, &found) == 0)
    {
        for (addrinfo* address = found; address && fd < 0; address = address->ai_next)
        {
            fd = ConnectWithin(*address, deadline);
            if (fd >= 0)
                peer = AddressText(address->ai_addr, address->ai_addrlen) + " (network)";
        }
        ::freeaddrinfo(found);
    }
    if (fd < 0)
    {
        sodium_memzero(key, sizeof(key));
        Log("DDE: \\\\" + computer + " does not answer network conversations on port " + service);
        return -1;
    }
    FrameSplitter splitter;
    Kind kind;
    std::vector<BYTE> body;
    BYTE version = 0;
    BYTE serverNonce[32];
    bool proven = false;
    if (ReadFrame(fd, splitter, deadline, kind, body) && kind == Kind::Challenge)
    {
        FrameReader reader(body.data(), body.size());
        if (reader.Byte(version) && reader.Raw(serverNonce, 32) && reader.Done() &&
            version == kProtocolVersion)
        {
            BYTE clientNonce[32];
            BYTE tag[32];
            RandomBytes(clientNonce, sizeof(clientNonce));
            ClientTag(key, serverNonce, clientNonce, tag);
            FrameWriter response(Kind::Response);
            response.Raw(clientNonce, 32);
            response.Raw(tag, 32);
            BYTE expected[32];
            ServerTag(key, serverNonce, clientNonce, expected);
            if (WriteAll(fd, response.Finish(), deadline) && ReadFrame(fd, splitter, deadline, kind, body) &&
                kind == Kind::Proof)
            {
                FrameReader proof(body.data(), body.size());
                BYTE given[32];
                proven = proof.Raw(given, 32) && proof.Done() && VerifyTag(expected, given) &&
                         splitter.Pending() == 0;
            }
        }
    }
    sodium_memzero(key, sizeof(key));
    if (!proven)
    {
        ::close(fd);
        Log("DDE: " + peer + " did not prove the installation's network key; not connected");
        return -1;
    }
    return fd;
}

bool MapShare(const std::string& share, std::string& service, std::string& topic)
{
    // A share names one subkey; a separator would reach another key.
    if (share.empty() || share.size() > 255 || share.find('\\') != std::string::npos)
        return false;
    HKEY key = nullptr;
    const std::string path = std::string(kSharesKey) + "\\" + share;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    CString serviceText;
    CString topicText;
    const bool found = ::RegQueryString(key, "Service", serviceText) == ERROR_SUCCESS &&
                       ::RegQueryString(key, "Topic", topicText) == ERROR_SUCCESS && !serviceText.IsEmpty() &&
                       !topicText.IsEmpty() && serviceText.GetLength() <= static_cast<int>(kMaxName) &&
                       topicText.GetLength() <= static_cast<int>(kMaxName);
    ::RegCloseKey(key);
    if (found)
    {
        service = serviceText.GetString();
        topic = topicText.GetString();
    }
    return found;
}
} // namespace korvo::dde

std::string DdeNetworkKeyPath()
{
    return HostPath(GetInstallationFolder().GetString()) + "/dde-network.key";
}
