// Network conversations: the settings, the installation's network key and the proof of it in
// both directions, the client's connection and the shares a serving computer offers.
//
// The proof: the server sends a fresh 32-byte nonce Ns; the client answers with its own nonce
// Nc and the authenticator (HMAC-SHA-512-256, libsodium's crypto_auth) of "KDDE client", Ns
// and Nc under the key; the server checks it and answers with the authenticator of
// "KDDE server", Nc and Ns. Only then does the client send Connect. From Connect on the
// frames both ways travel in sealed records (korvo::network::FrameSeal, kRecordBytes) under
// the keys that BLAKE2b (crypto_generichash) keyed with the installation key makes of
// "KDDE session", Ns and Nc.
#include "platform/dde/DdeLayer.h"

#include "platform/base/NetworkKey.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"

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
using korvo::network::SteadyMs;

// Lets a client and a serving computer prove to each other that they hold the same key, and reads
// from the registry how to listen and which local names a share stands for. ConnectNetwork runs
// the client's half: ReadFrame and WriteAll carry its frames against one common deadline, the tag
// functions make and check the proofs, and DeriveSessionKeys follows only once the server's proof
// holds. Nothing is kept between calls; results go back through return values and output
// parameters.
constexpr const char* kSettingsKey = "SOFTWARE\\HALM\\Korvo";
constexpr const char* kSharesKey = "SOFTWARE\\HALM\\Korvo\\DdeShares";
constexpr WORD kDefaultPort = 7477;
// One budget of ten seconds for the connection and the whole proof, not for each step.
constexpr int kNetworkWaitMs = 10000;
// A different label for each purpose keeps a tag made for one direction from passing as the
// other's.
constexpr char kClientLabel[] = "KDDE client";
constexpr char kServerLabel[] = "KDDE server";
constexpr char kSessionLabel[] = "KDDE session";

// Reads one whole frame from a socket within the deadline.
bool ReadFrame(int fd, FrameSplitter& splitter, long long deadline, Kind& kind, std::vector<BYTE>& body)
{
    for (;;)
    {
        // Asked before the socket, because one read may bring more than one frame; what is left
        // over stays in the splitter for the next call.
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
        // Zero means the peer closed the connection. EINTR and EAGAIN only send the loop round
        // again, where the deadline is checked.
        if (got <= 0)
        {
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return false;
        }
        splitter.Feed(buffer, static_cast<std::size_t>(got));
    }
}

// Tries to send first and waits only when the socket takes no more, so a short frame normally goes
// without a poll. A partial send continues from the first unsent byte.
bool WriteAll(int fd, const std::vector<BYTE>& bytes, long long deadline)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the process.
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

} // namespace

NetworkSettings ReadNetworkSettings()
{
    NetworkSettings settings;
    settings.port = kDefaultPort;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    DWORD value = 0;
    // Only exactly 1 enables; any other number leaves it off.
    if (::RegQueryDword(key, "NetworkDde", value) == ERROR_SUCCESS)
        settings.enabled = value == 1;
    CString address;
    if (::RegQueryString(key, "NetworkDdeAddress", address) == ERROR_SUCCESS && !address.IsEmpty())
        settings.address = address.GetString();
    // Checked before the cast to 16 bits: 70000 would otherwise become 4464 instead of leaving the
    // default.
    if (::RegQueryDword(key, "NetworkDdePort", value) == ERROR_SUCCESS && value > 0 && value < 65536)
        settings.port = static_cast<WORD>(value);
    ::RegCloseKey(key);
    return settings;
}

// For \\PC1\NDDE$ the separator is found at 5, the share is the five characters after it, and the
// result is the three characters from 2, PC1. The share's letters match in either case; an empty
// computer name gives an empty result.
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
    return korvo::network::ReadKey(::DdeNetworkKeyPath(), make, key, "DDE", "network conversations", Log);
}

void ClientTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32])
{
    korvo::network::Tag(key, kClientLabel, serverNonce, clientNonce, tag);
}

// The nonces go in the reverse order of ClientTag, so the two tags differ in order as well as in
// label.
void ServerTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32])
{
    korvo::network::Tag(key, kServerLabel, clientNonce, serverNonce, tag);
}

bool VerifyTag(const BYTE expected[32], const BYTE given[32])
{
    return korvo::network::SameTag(expected, given);
}

void RandomBytes(BYTE* bytes, std::size_t size)
{
    korvo::network::RandomBytes(bytes, size);
}

// Wipes the keys with the object, so that a holder need not remember to do it on each way out.
SessionKeys::~SessionKeys()
{
    korvo::network::Forget(toServer, sizeof(toServer));
    korvo::network::Forget(toClient, sizeof(toClient));
}

// Both sides must pass the nonces in the same roles, server's first, or their keys will not match.
void DeriveSessionKeys(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32],
                       SessionKeys& keys)
{
    korvo::network::SessionKeys(key, kSessionLabel, serverNonce, clientNonce, keys.toServer, keys.toClient);
}

// On success the caller owns the returned socket and the keys are filled; on failure the socket is
// closed and the keys are left untouched.
int ConnectNetwork(const std::string& computer, WORD port, std::string& peer, SessionKeys& keys)
{
    BYTE key[32];
    // The client never makes a key: a fresh one would not match the server's, so a missing key
    // ends the attempt before any connection.
    if (!ReadNetworkKey(key, false))
        return -1;
    const long long deadline = SteadyMs() + kNetworkWaitMs;
    const std::string service = std::to_string(port);
    int fd = korvo::network::ConnectTcp(computer, port, deadline, peer);
    if (fd < 0)
    {
        korvo::network::Forget(key, sizeof(key));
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
        // The challenge must hold the version and the nonce and nothing more; another protocol
        // version ends the attempt before the client sends its tag.
        if (reader.Byte(version) && reader.Raw(serverNonce, 32) && reader.Done() &&
            version == kProtocolVersion)
        {
            BYTE clientNonce[32];
            BYTE tag[32];
            // A new nonce for each connection, so that a server's proof recorded earlier does not
            // fit this one.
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
                // Nothing may follow the proof. The splitter ends with this function, so bytes
                // still in it would be lost to whoever reads the socket next.
                proven = proof.Raw(given, 32) && proof.Done() && VerifyTag(expected, given) &&
                         splitter.Pending() == 0;
            }
            if (proven)
                DeriveSessionKeys(key, serverNonce, clientNonce, keys);
        }
    }
    // Before the outcome is looked at, so that success and failure both leave without the key on
    // the stack.
    korvo::network::Forget(key, sizeof(key));
    if (!proven)
    {
        ::close(fd);
        Log("DDE: " + peer + " did not prove the installation's network key; not connected");
        return -1;
    }
    return fd;
}

// Service and topic are written only on success. Both values must be present, not empty and no
// longer than kMaxName, else the share counts as not offered.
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

// Only builds the path, in the installation folder; whether the file exists shows when
// ReadNetworkKey uses it.
std::string DdeNetworkKeyPath()
{
    return HostPath(GetInstallationFolder().GetString()) + "/dde-network.key";
}
