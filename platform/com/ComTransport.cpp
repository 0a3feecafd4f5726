// Connections between processes over Unix domain sockets in the installation's private folder.
#include "platform/com/ComTransport.h"

#include "platform/base/NetworkKey.h"
#include "platform/base/Path.h"
#include "platform/base/WinError.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/Guid.h"
#include "platform/com/InterfaceMarshaller.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace korvo::com
{
namespace
{
// Carries calls between processes as frames on one socket per connection: a four-byte length, a
// kind byte, then the body. Transport finds or accepts peers through socket and class files in a
// private folder, or over TCP, and hands each socket to a Connection. Its reading thread performs
// the handshake, then reads frames until the connection closes; a caller waiting for an answer may
// read in its place. Request enters a pending call before sending, and HandleFrame completes it by
// id. Arriving calls go to the object's apartment and are answered from there. Connections must be
// stopped and their threads joined before the transport goes.
enum Kind : std::uint8_t
{
    kHello = 1,
    kCall = 2,
    kAnswer = 3,
    kRelease = 4,
    kRedeem = 5,
    // The proof of the network key, before hello.
    kChallenge = 6,
    kResponse = 7,
    kProof = 8,
};

// Method numbers of calls sent with object id 0, which the layer answers itself in HandleService;
// exported objects are numbered from 1. Such an answer has its own HRESULT at the start of the
// payload, so the reply's status is left to say whether the call got through.
enum Service : std::uint16_t
{
    kGetClassObject = 1,
    kQueryInterface = 2,
    kPin = 3,
};

// Compared for equality in the hello and in the key challenge. There is no negotiation: two
// programs with different numbers do not connect.
constexpr std::uint16_t kProtocolVersion = 1;
// Limits three things: each sleep of the reader during the handshake, the time Start waits for an
// outgoing handshake, and the time ConnectNetwork gives the TCP connection.
constexpr int kHandshakeSeconds = 10;
// Each network peer that has not proven the key holds a thread: it has a short time for the
// whole handshake, and a few such peers of one address and a few more of all addresses wait at
// once, so that one computer cannot shut the others out.
constexpr int kNetworkHandshakeMs = 5000;
constexpr std::size_t kMaxUnprovenPeers = 32;
// Tested before a new socket is adopted: with three unproven connections from one address a fourth
// is still taken, with four the next is closed until one of them has proven the key or ended.
constexpr std::size_t kMaxUnprovenPerAddress = 4;
// The labels keep the uses of the one network key apart. Because each side's tag is made with a
// different label, a tag received from the client cannot be sent back to it as the server's proof.
constexpr char kClientLabel[] = "KCOM client";
constexpr char kServerLabel[] = "KCOM server";
constexpr char kSessionLabel[] = "KCOM session";
// A sealed frame is longer by this much, and its length field counts the seal. Readers therefore
// add it to their limits and take it off again once the frame is opened.
constexpr std::size_t kSealBytes = korvo::network::FrameSeal::kSealBytes;
// "p<pid>-<16 hex digits>" takes at most 28.
constexpr std::size_t kMaxEndpointName = 32;

// These names come from files and from peers and become part of a path. Letters, digits and '-'
// leave out '/' and '.', so a name stays directly in the folder: "p412-00ab" passes, "p412/../x"
// does not. The length limit is the one Folder reserves room for in a socket address.
bool UsableEndpointName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxEndpointName || name[0] != 'p')
        return false;
    for (char c : name)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    }
    return true;
}

// The process id an endpoint name carries ("p<pid>-...").
pid_t PidOf(const std::string& name)
{
    // Skips the 'p' and stops at the first character that is not a digit: "p412-00ab" gives 412. A
    // name without digits there gives 0, which is no process id, so callers test the result before
    // using it with kill. The name must not be empty.
    return static_cast<pid_t>(std::strtol(name.c_str() + 1, nullptr, 10));
}

// Asks the kernel who is at the other end of a Unix socket, so the answer does not depend on what
// the peer says. A failed query counts as another user. `pid` may be null when only the user
// matters.
bool SameUser(int fd, pid_t* pid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    if (pid)
        *pid = credentials.pid;
    return credentials.uid == ::getuid();
}

// A folder of this user alone: made when missing, refused when anyone else could enter it.
bool PrivateFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    // The result of mkdir is not needed, since the folder usually exists already; this check
    // decides. lstat does not follow a symbolic link, so a link in the folder's place is refused
    // as not being a directory. Mode 0755 leaves 0055 under the mask and is refused, 0700 leaves
    // 0.
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0077) == 0;
}

// Only ListenNetwork passes true for `make`; the connecting side and the handshake pass false.
// Whoever gets the key wipes its copy with Forget when done.
bool ReadComNetworkKey(BYTE key[korvo::network::kKeyBytes], bool make)
{
    return korvo::network::ReadKey(ComNetworkKeyPath(), make, key, "COM", "network calls", ComNetworkLog);
}

// The loops here expect blocking sockets: on a non-blocking one accept would fail with EAGAIN and
// end the accepting loop, and a full send buffer would make Send give up the connection.
void SetBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Turns a path of unknown length into 16 hex digits, so that the folder name built from it has a
// fixed length and no separators. The bytes are taken as unsigned char, because a signed char
// above 0x7F would be sign-extended and change the result between platforms.
std::string HashText(const std::string& text)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

// The address of a network peer's text "<address>:<port> (network)".
std::string HostOf(const std::string& peer)
{
    // The last colon is the one before the port, so an address that has colons of its own stays
    // whole. "host:5000 (network)" gives "host"; a text without a colon is returned as it is.
    const std::size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

// Fills in the four bytes that the frame's builder reserved with U32(0). The length does not count
// itself: a frame of 20 bytes says 16. It has to be called after the last write to the frame and
// before Send.
void PatchLength(std::vector<std::uint8_t>& frame)
{
    const auto length = static_cast<std::uint32_t>(frame.size() - 4);
    std::memcpy(frame.data(), &length, 4);
}

// There is one such file per class in the folder. Its text is the endpoint name of the process
// that serves the class.
std::string ClassFileName(REFCLSID clsid)
{
    return std::string("class-") + GuidToText(clsid).GetString();
}

// Reads at most 255 bytes in one go, enough for an endpoint name and its line end. An empty or
// unreadable file gives false. A file of line ends alone gives true with an empty text, which
// UsableEndpointName then refuses. A symbolic link is not opened.
bool ReadSmallFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    text.assign(buffer, static_cast<std::size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return true;
}

// The cheap test: the process id is in use and a socket file is there. It does not show that
// somebody listens, for which EndpointAnswers exists.
bool EndpointAlive(const std::string& folder, const std::string& endpoint)
{
    const pid_t pid = PidOf(endpoint);
    // Signal 0 only asks whether the process exists. Just ESRCH means that it does not; a refusal
    // for lack of permission still comes from a living process.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH))
        return false;
    struct stat info
    {};
    return ::lstat((folder + "/" + endpoint).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether a program listens behind the endpoint's socket. A process killed outright leaves its
// socket file, and its id stays in use until its parent collects it (or another process gets
// it): only the socket tells. A listener with a full backlog counts as answering.
bool EndpointAnswers(const std::string& folder, const std::string& endpoint)
{
    if (!EndpointAlive(folder, endpoint))
        return false;
    // Non-blocking, so that the probe returns at once when the listener's queue is full instead of
    // waiting for a place in it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Without a socket the question stays open. Answering yes leaves a class with the server that
    // holds it, where a no would let PublishClass replace a server that may be running.
    if (fd < 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder.c_str(), endpoint.c_str());
    // Only these two errors show that nobody listens. Another failure, such as EAGAIN from a full
    // queue, is no proof of that and counts as an answer.
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    ::close(fd);
    return !refused;
}

// Removes what processes that ended left in the folder: their endpoints' socket files and the
// class files they were writing. Only files of processes that no longer exist go (a process
// that lives may be between making its socket and listening on it).
void RemoveEndedProcessesFiles(const std::string& folder, const std::string& own)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    // The paths are collected first and removed after the folder is closed, so the listing does
    // not change while it is being read.
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        // "p<pid>-..." or "class-{...}.p<pid>-...".
        const std::size_t at = name[0] == 'p' ? 0 : name.rfind(".p");
        // From "class-{...}.p412-00ab" the part after the dot is taken, "p412-00ab". A published
        // class file and a start lock have no ".p" part, give an empty name and are left alone.
        const std::string endpoint = at == std::string::npos ? std::string() : name.substr(at == 0 ? 0 : at + 1);
        if (!UsableEndpointName(endpoint) || endpoint == own)
            continue;
        const pid_t pid = PidOf(endpoint);
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            ended.push_back(folder + "/" + name);
    }
    ::closedir(directory);
    for (const std::string& path : ended)
        ::unlink(path.c_str());
}
} // namespace

// ---- Transport ----

Transport::Transport(Runtime& runtime) : m_runtime(runtime) {}

Transport::~Transport()
{
    // The accepting and reading threads use this object and must be finished before its members
    // go. Stop returns at once if it has run already.
    Stop();
}

// Worked out once and then remembered, a failure included: an empty string means that this process
// can neither listen nor connect through the folder. It locks m_mutex, which is not recursive, so
// callers must ask for the folder before they take that lock.
const std::string& Transport::Folder()
{
    std::lock_guard lock(m_mutex);
    if (m_folderChecked)
        return m_folder;
    m_folderChecked = true;
    std::string base;
    // A relative value is ignored, since it would name different folders in programs started from
    // different places. The fallback lies in a folder that other users share, so there a subfolder
    // with the user's id is made and checked first, for example "/tmp/korvo-1000".
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    {
        base = runtime;
    }
    else
    {
        const char* temporary = std::getenv("TMPDIR");
        base = temporary && *temporary == '/' ? temporary : "/tmp";
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        base += "/korvo-" + std::to_string(::getuid());
        if (!PrivateFolder(base))
            base.clear();
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string installation;
    try
    {
        installation = HostPath(GetInstallationFolder().GetString());
    }
    catch (...)
    {}
    // The same installation may be reached through different paths or links. Resolving them gives
    // its programs the same hash and so the same folder; otherwise they would not find one
    // another. When the path cannot be resolved its text is used as it stands.
    if (char* canonical = ::realpath(installation.c_str(), nullptr))
    {
        installation = canonical;
        std::free(canonical);
    }
    std::string folder = base.empty() ? std::string() : base + "/korvo-com-" + HashText(installation);
    // Room for a socket name of an endpoint below it.
    if (!folder.empty() && folder.size() + 1 + kMaxEndpointName < sizeof(sockaddr_un{}.sun_path) &&
        PrivateFolder(folder))
    {
        // On Linux sun_path holds 108 bytes. A folder of 74 characters still passes (74 + 1 + 32 =
        // 107), which leaves the byte for the terminating zero; one of 75 does not, and a socket
        // name below it could be cut off.
        m_folder = folder;
    }
    else
    {
        std::fprintf(stderr,
                     "No private folder for calls between programs (%s); objects are served within "
                     "this program only.\n",
                     folder.empty() ? "no runtime folder" : folder.c_str());
    }
    return m_folder;
}

// May be called repeatedly: once the socket is there it just returns true. False means that other
// processes cannot reach this one, and PublishClass then writes no class file.
bool Transport::Listen()
{
    const std::string folder = Folder();
    std::lock_guard lock(m_mutex);
    if (m_listenFd >= 0)
        return true;
    if (folder.empty() || m_stopped)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + m_runtime.Endpoint();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // The clean-up skips this process's own name, so the unlink after it deals with a file already
    // at that path. Without it bind would fail, because it does not replace an existing file.
    RemoveEndedProcessesFiles(folder, m_runtime.Endpoint());
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0)
    {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    // The thread gets the descriptor as a value, because Stop sets m_listenFd to -1 while the
    // thread may still be in accept.
    m_acceptThread = std::thread([this, fd] { AcceptLoop(fd); });
    return true;
}

void Transport::AcceptLoop(int listenFd)
{
    for (;;)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            // A signal, or a client that gave up before it was accepted, says nothing about the
            // listening socket. The error that follows Stop's shutdown of the socket ends the
            // loop.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!SameUser(fd, nullptr))
        {
            ::close(fd);
            continue;
        }
        // Who is calling is not known before its hello, so no name is expected. Adopt does not
        // wait for an incoming handshake, and the loop goes straight on to the next peer.
        Adopt(fd, std::string(), false);
    }
}

// Takes over the descriptor in every case: the Connection closes it when destroyed, also when null
// is returned. For an outgoing connection the call returns once the handshake is over or its time
// has run out, so callers still have to check Alive or Named.
std::shared_ptr<Connection> Transport::Adopt(int fd, std::string expectedPeer, bool outgoing,
                                             std::string networkPeer)
{
    auto connection = std::make_shared<Connection>(*this, fd, outgoing, std::move(networkPeer));
    std::vector<std::shared_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return nullptr; // the connection closes its socket
        for (auto it = m_connections.begin(); it != m_connections.end();)
        {
            if ((*it)->Ended())
            {
                finished.push_back(*it);
                it = m_connections.erase(it);
            }
            else
            {
                ++it;
            }
        }
        m_connections.push_back(connection);
    }
    // Joined outside the lock, because reading threads take m_mutex themselves in NameInUse and
    // ConnectionEnded. Sweeping here, at each new connection, keeps finished ones from piling up
    // while the process runs.
    for (auto& old : finished)
        old->Join();
    // Also outside the lock: an outgoing Start can wait for kHandshakeSeconds, and other
    // connections need m_mutex meanwhile.
    connection->Start(std::move(expectedPeer));
    return connection;
}

// Returns an existing connection to the endpoint, whichever side opened it, or makes one. This
// process's own name is refused as invalid, since its objects are reached through the local
// channel. On failure the result is null and `error` says why.
std::shared_ptr<Connection> Transport::Connect(const std::string& endpoint, HRESULT& error)
{
    error = RPC_E_DISCONNECTED;
    if (!UsableEndpointName(endpoint) || endpoint == m_runtime.Endpoint())
    {
        error = RPC_E_INVALID_DATA;
        return nullptr;
    }
    const std::string folder = Folder();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return nullptr;
        for (auto& connection : m_connections)
        {
            // The handshake writes the name before it sets the connection as named, so Named has
            // to be asked before PeerEndpoint is read. The lock is dropped before a new socket is
            // opened, so two threads may each make a connection to the same peer; ConnectionEnded
            // allows for that.
            if (connection->Named() && connection->Alive() && connection->PeerEndpoint() == endpoint)
                return connection;
        }
    }
    if (folder.empty())
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder.c_str(), endpoint.c_str());
    // Here the check concerns the listener: the call must not go to a socket served by another
    // user.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !SameUser(fd, nullptr))
    {
        ::close(fd);
        return nullptr;
    }
    auto connection = Adopt(fd, endpoint, true);
    if (!connection || !connection->Alive())
        return nullptr;
    error = S_OK;
    return connection;
}

// Called after each class published, but opens at most one listener. Every failure just leaves the
// process without network calls; the local socket is not affected.
void Transport::ListenNetwork()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped || m_networkFd >= 0)
            return;
    }
    const NetworkComSettings settings = ReadNetworkComSettings();
    if (!settings.enabled)
        return;
    // Read only to make sure that there is a key before the port is opened, then wiped. ProveKey
    // reads it again for each handshake.
    BYTE key[korvo::network::kKeyBytes];
    if (!ReadComNetworkKey(key, true))
        return;
    korvo::network::Forget(key, sizeof key);
    const std::string where = settings.address + ":" + std::to_string(settings.port);
    int error = 0;
    const int fd = korvo::network::ListenTcp(settings.address, settings.port, error);
    if (fd < 0)
    {
        // Another program of this computer may listen there already; it serves its classes.
        if (error == 0)
            ComNetworkLog("COM: the network address " + settings.address +
                          " (NetworkComAddress) is not known; not listening");
        else if (error != EADDRINUSE)
            ComNetworkLog("COM: cannot listen for network calls on " + where + ": " + std::strerror(error));
        return;
    }
    SetBlocking(fd);
    {
        std::lock_guard lock(m_mutex);
        // The lock was not held while the socket was opened. Another thread may have set up its
        // listener, or Stop may have run, and this second socket would then have no owner to close
        // it.
        if (m_stopped || m_networkFd >= 0)
        {
            ::close(fd);
            return;
        }
        m_networkFd = fd;
        m_networkThread = std::thread([this, fd] { AcceptNetworkLoop(fd); });
    }
    ComNetworkLog("COM: serving network calls on " + where);
}

void Transport::AcceptNetworkLoop(int listenFd)
{
    for (;;)
    {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        const std::string peer =
            korvo::network::AddressText(reinterpret_cast<sockaddr*>(&address), size) + " (network)";
        const std::string host = HostOf(peer);
        // Each peer that has not proven the key yet holds a thread for up to the handshake's
        // time; a flood of them is turned away before it holds more.
        std::size_t unproven = 0;
        std::size_t same = 0;
        bool log = false;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& connection : m_connections)
            {
                // An unproven peer is a network connection that has no name yet and has not ended.
                // Since a name is given only after the key check, counting these needs no counter
                // that could get out of step when a handshake fails.
                if (connection->Network() && !connection->Named() && !connection->Ended())
                {
                    ++unproven;
                    same += HostOf(connection->NetworkPeer()) == host ? 1 : 0;
                }
            }
            if (unproven < kMaxUnprovenPeers && same < kMaxUnprovenPerAddress)
            {
                m_turnedAway.erase(host);
            }
            else
            {
                // Bounds the memory that many different addresses could take up. Clearing it costs
                // no more than a repeated log line for an address already reported.
                if (m_turnedAway.size() > 1024)
                    m_turnedAway.clear();
                // True for the first refusal only: the count is 0 then and 1 afterwards. The entry
                // is erased when the address is next admitted, so a later flood from it is logged
                // once more.
                log = m_turnedAway[host]++ == 0;
            }
        }
        if (unproven >= kMaxUnprovenPeers || same >= kMaxUnprovenPerAddress)
        {
            if (log)
                ComNetworkLog("COM: network peer " + host +
                              " opened more connections before proving the key than " +
                              (same >= kMaxUnprovenPerAddress ? "one computer" : "all computers together") +
                              " may; those beyond are closed");
            ::close(fd);
            continue;
        }
        // Without TCP_NODELAY the system may hold back a small frame to join it with later data,
        // which would delay calls whose senders wait for the answer before they send more.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Adopt(fd, std::string(), false, peer);
    }
}

// `self` comes back true when the port turned out to be served by this very process; the result is
// null then too, so the caller must look at `self` before it takes the null as a failure. Other
// failures are reported as an unavailable server.
std::shared_ptr<Connection> Transport::ConnectNetwork(const std::string& computer,
                                                      const NetworkComSettings& settings, HRESULT& error,
                                                      bool& self)
{
    self = false;
    error = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
    const std::string target = computer + ":" + std::to_string(settings.port);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return nullptr;
        // Keyed by the computer and port asked for, since the peer's endpoint name is not known
        // before the handshake. The entry does not keep the connection alive; one that has gone or
        // closed is dropped here and replaced by a new one.
        if (auto it = m_networkTargets.find(target); it != m_networkTargets.end())
        {
            if (auto known = it->second.lock(); known && known->Named() && known->Alive())
            {
                error = S_OK;
                return known;
            }
            m_networkTargets.erase(it);
        }
    }
    BYTE key[korvo::network::kKeyBytes];
    // Without a key the handshake could not succeed, so no connection is tried. The copy is wiped
    // at once; ProveKey reads its own.
    if (!ReadComNetworkKey(key, false))
        return nullptr;
    korvo::network::Forget(key, sizeof key);
    // The installation's list of computers may say where that computer listens (another
    // installation of this machine on its own loopback address); else its name is looked up.
    const std::string host = korvo::network::ComputerAddress(computer);
    std::string peer;
    const int fd = korvo::network::ConnectTcp(host, settings.port,
                                              korvo::network::SteadyMs() + kHandshakeSeconds * 1000, peer);
    if (fd < 0)
    {
        ComNetworkLog("COM: \\\\" + computer + (host != computer ? " (" + host + ")" : std::string()) +
                      " does not answer network calls on port " + std::to_string(settings.port));
        return nullptr;
    }
    SetBlocking(fd);
    auto connection = Adopt(fd, std::string(), true, peer);
    if (!connection)
        return nullptr;
    // Asked before Named, because the handshake with oneself ends as a failed one: the connection
    // has no name and is closed, and would look like an unreachable computer.
    if (connection->ReachedSelf())
    {
        self = true;
        return nullptr;
    }
    if (!connection->Named() || !connection->Alive())
        return nullptr; // the handshake said why
    std::lock_guard lock(m_mutex);
    m_networkTargets[target] = connection;
    error = S_OK;
    return connection;
}

// Accounts are kept by endpoint name, so a network peer that used a local program's name could
// give back references counted for that program. Only living local connections are compared; the
// asking one is skipped.
bool Transport::NameInUse(const std::string& name, const Connection* connection)
{
    std::lock_guard lock(m_mutex);
    for (auto& other : m_connections)
    {
        if (other.get() != connection && !other->Network() && other->Named() && other->Alive() &&
            other->PeerEndpoint() == name)
            return true;
    }
    return false;
}

// Called by the reading thread after it has closed the connection. The account belongs to the
// process and not to one connection, so it is given up only when no other living connection has
// the same name. A connection that never got a name has no account.
void Transport::ConnectionEnded(Connection& connection)
{
    if (!connection.Named())
        return;
    const std::string peer = connection.PeerEndpoint();
    {
        std::lock_guard lock(m_mutex);
        for (auto& other : m_connections)
        {
            if (other.get() != &connection && other->Named() && other->Alive() &&
                other->PeerEndpoint() == peer)
                return;
        }
    }
    // The process is gone (or unreachable): what it held of ours goes.
    m_runtime.ForgetAccount(peer);
}

// Tells other processes that this one serves the class. The socket must listen before the file
// appears, since a reader may connect as soon as it finds the name. A class that another answering
// server already holds stays with that server.
void Transport::PublishClass(REFCLSID clsid)
{
    const std::string folder = Folder();
    if (folder.empty() || !Listen())
        return;
    const std::string path = folder + "/" + ClassFileName(clsid);
    std::string current;
    if (ReadSmallFile(path, current) && current != m_runtime.Endpoint() && UsableEndpointName(current) &&
        EndpointAnswers(folder, current))
        return; // another running server serves the class already
    // The name is written to a file of this process's own and then renamed over the class file, so
    // that a reader finds the old name or the new one but not half a text. The endpoint in the
    // temporary name also lets RemoveEndedProcessesFiles recognise one left by a dead process.
    const std::string temporary = path + "." + m_runtime.Endpoint();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const std::string text = m_runtime.Endpoint() + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return;
    }
    {
        // Remembered for Stop, which removes the files of classes that were not withdrawn before.
        std::lock_guard lock(m_mutex);
        m_published.push_back(clsid);
    }
    ListenNetwork();
}

void Transport::WithdrawClass(REFCLSID clsid)
{
    const std::string folder = Folder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + ClassFileName(clsid);
    std::string current;
    // Another server may have put its own name in the file meanwhile; only a file that still names
    // this process is removed.
    if (ReadSmallFile(path, current) && current == m_runtime.Endpoint())
        ::unlink(path.c_str());
    std::lock_guard lock(m_mutex);
    for (auto it = m_published.begin(); it != m_published.end(); ++it)
    {
        if (*it == clsid)
        {
            // Erasing makes the iterator invalid, so the loop has to end here.
            m_published.erase(it);
            break;
        }
    }
}

// An empty result means that no other process is known to serve the class; a file that names this
// process gives that too. A returned endpoint is only likely to answer, because its socket is not
// tried here: Connect may still fail.
std::string Transport::FindClassServer(REFCLSID clsid)
{
    const std::string folder = Folder();
    if (folder.empty())
        return std::string();
    const std::string path = folder + "/" + ClassFileName(clsid);
    std::string endpoint;
    if (!ReadSmallFile(path, endpoint))
        return std::string();
    if (!UsableEndpointName(endpoint) || endpoint == m_runtime.Endpoint())
        return std::string();
    if (!EndpointAlive(folder, endpoint))
    {
        // Left by a server that ended without withdrawing it.
        ForgetClassServer(clsid, endpoint);
        return std::string();
    }
    return endpoint;
}

// Compares the text once more before removing the file, because a new server may have published
// itself since the caller read the old name.
void Transport::ForgetClassServer(REFCLSID clsid, const std::string& endpoint)
{
    const std::string folder = Folder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + ClassFileName(clsid);
    std::string current;
    if (ReadSmallFile(path, current) && current == endpoint)
        ::unlink(path.c_str());
}

// Blocks until no other holder has the class's start lock. The descriptor returned is the lock and
// goes to UnlockClassStart; -1 means that no lock was obtained, and UnlockClassStart accepts that
// too. The file itself stays in the folder for the next use.
int Transport::LockClassStart(REFCLSID clsid)
{
    const std::string folder = Folder();
    if (folder.empty())
        return -1;
    const std::string path = folder + "/start-" + std::string(GuidToText(clsid).GetString()) + ".lock";
    // The lock lasts as long as a descriptor of this opening exists, so it ends with the process
    // even after a crash. O_CLOEXEC keeps a program started meanwhile from inheriting the
    // descriptor and holding the lock on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void Transport::UnlockClassStart(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The order matters: the mark set under the lock makes Listen, Connect and Adopt refuse, the class
// files go so that nobody new is sent here, the accepting threads end so that no connection is
// added, and then the existing connections are closed. A second call returns at once.
void Transport::Stop()
{
    std::vector<std::shared_ptr<Connection>> connections;
    std::vector<CLSID> published;
    int listenFd = -1;
    int networkFd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        listenFd = m_listenFd;
        m_listenFd = -1;
        networkFd = m_networkFd;
        m_networkFd = -1;
        published.swap(m_published);
        m_networkTargets.clear();
    }
    for (const CLSID& clsid : published)
    {
        std::string current;
        // m_folder can be read directly: a class gets into the list only after Folder has given a
        // usable path, and that path does not change afterwards.
        const std::string path = m_folder + "/" + ClassFileName(clsid);
        if (ReadSmallFile(path, current) && current == m_runtime.Endpoint())
            ::unlink(path.c_str());
    }
    if (listenFd >= 0)
    {
        ::shutdown(listenFd, SHUT_RDWR);
        // Shutting the socket down ends the thread's wait in accept. It is closed only after the
        // thread has finished, since the system could otherwise give the same number to another
        // file while the thread still uses it.
        if (m_acceptThread.joinable())
            m_acceptThread.join();
        ::close(listenFd);
        ::unlink(m_socketPath.c_str());
    }
    if (networkFd >= 0)
    {
        ::shutdown(networkFd, SHUT_RDWR);
        if (m_networkThread.joinable())
            m_networkThread.join();
        ::close(networkFd);
    }
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    // All are closed before one is waited for, so that calls waiting on different connections fail
    // without delay. The list was swapped out first because the reading threads need m_mutex on
    // their way out.
    for (auto& connection : connections)
        connection->Close();
    for (auto& connection : connections)
        connection->Join();
}

// ---- Connection ----

Connection::Connection(Transport& transport, int fd, bool outgoing, std::string networkPeer)
    : m_transport(transport), m_fd(fd), m_outgoing(outgoing), m_networkPeer(std::move(networkPeer)),
      m_kickFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{}

Connection::~Connection()
{
    // Close only shuts the socket down. The descriptor itself is closed further below, after the
    // reading thread was joined or let go, so that its number is not reused under a thread still
    // reading.
    Close();
    // The last holder may be a job running on the reading thread itself.
    if (m_reader.joinable() && m_reader.get_id() == std::this_thread::get_id())
        m_reader.detach();
    Join();
    ::close(m_fd);
    if (m_kickFd >= 0)
        ::close(m_kickFd);
}

void Connection::Start(std::string expectedPeer)
{
    // A network connection says hello once the key is proven (in the handshake).
    if (m_outgoing && !Network())
    {
        // The caller chose this endpoint, so the name is set before the peer has confirmed it.
        // Handshake later compares it with the name in the peer's hello and fails the connection
        // when they differ.
        m_peer = expectedPeer;
        m_named = true;
        WireWriter hello;
        hello.U32(0);
        hello.U8(kHello);
        hello.U16(kProtocolVersion);
        const std::string& self = m_transport.GetRuntime().Endpoint();
        hello.U16(static_cast<std::uint16_t>(self.size()));
        hello.Raw(self.data(), self.size());
        PatchLength(hello.Bytes());
        if (!Send(hello.Bytes()))
        {
            // No reading thread exists yet that could set this, and without it Adopt would keep
            // the dead connection in its list. The failed Send has already marked it as not alive.
            m_ended = true;
            return;
        }
    }
    m_reader = std::thread([this, expectedPeer] { ReadLoop(expectedPeer); });
    if (!m_outgoing)
        return;
    std::unique_lock lock(m_startMutex);
    // The reading thread reports the result through m_startMutex. When the time runs out first,
    // the connection is treated like a refused one: Close shuts the socket and so ends the
    // reader's wait as well.
    m_started.wait_for(lock, std::chrono::seconds(kHandshakeSeconds), [this] { return m_handshakeDone; });
    if (!m_handshakeOk)
        Close();
}

// Decides when the reading thread may sleep on the socket. It stays away while a caller watches it
// and for as long as new calls keep starting. Example: m_waits is 7 and 6 was seen last, so 7 is
// noted and it waits up to 2 ms; if the count is still 7 and nobody watches, it takes over. False
// means that the connection is closed.
bool Connection::ReaderMayWatch()
{
    std::unique_lock lock(m_roleMutex);
    for (;;)
    {
        if (!Alive())
            return false;
        if (m_watching == 0 && m_waits == m_waitsSeen)
            break;
        // Calls come one after another: a pause long enough that frames nobody asked for (a
        // callback, a release) still come in soon, short of being felt.
        m_waitsSeen = m_waits;
        m_roleChanged.wait_for(lock, std::chrono::milliseconds(2));
    }
    // Set under the lock with which Request raises m_waits. So either Request sees the flag and
    // wakes the reader, or the reader has seen the new call and stayed away.
    m_readerWatches = true;
    return true;
}

// Takes the input that is there and handles the frames in it. False means that the connection
// cannot go on and the caller has to close it. The reading thread and waiting callers both come
// here; m_readMutex makes them take turns with the buffer, the frame and the opening seal.
bool Connection::ReadFrames()
{
    std::lock_guard lock(m_readMutex);
    if (m_inStart == m_inEnd)
    {
        const ssize_t got = ::recv(m_fd, m_in.data(), m_in.size(), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true; // another reader took it
        // Zero bytes mean that the peer has closed its side.
        if (got <= 0)
            return false;
        m_inStart = 0;
        m_inEnd = static_cast<std::size_t>(got);
    }
    // Every frame begun in the buffer is taken now: nobody watching the socket would see it.
    while (m_inStart < m_inEnd)
    {
        // The rest of a frame may still be on its way; ReadExactly then waits for it while the
        // lock is held, so that no other thread reads from the middle of a frame.
        std::uint32_t length = 0;
        if (!ReadExactly(&length, 4))
            return false;
        const std::size_t seal = m_openSeal.Active() ? kSealBytes : 0;
        // At least the kind byte must remain beside the seal. The upper limit is tested before the
        // buffer is sized, so a wrong length cannot demand a huge allocation.
        if (length <= seal || length > kMaxMessageBytes + seal)
        {
            Fault(0);
            return false;
        }
        if (seal)
        {
            if (!ReadSealed(length, m_frame))
                return false;
        }
        else
        {
            m_frame.resize(length);
            if (!ReadExactly(m_frame.data(), length))
                return false;
        }
        HandleFrame(m_frame);
        if (!Alive())
            return false;
    }
    return true;
}

void Connection::Watching(bool on)
{
    std::lock_guard lock(m_roleMutex);
    // Nobody is notified when the count falls: the reading thread looks again after at most 2 ms
    // anyway.
    m_watching += on ? 1 : -1;
}

void Connection::Take()
{
    // What this thread hands on for its own apartment waits in its queue: a job run here
    // could call out and wait for the reading this thread holds.
    QueuedJobsOnly queued;
    // Runs on the thread of a waiting caller. Close fails the calls still pending, the caller's
    // own among them, so its wait ends instead of running to the time-out.
    if (!ReadFrames())
        Close();
}

bool Connection::ReadExactly(void* buffer, std::size_t size)
{
    // Frames are read through a buffer so that a small one (most calls and answers) costs one
    // receive, its length and body together; a large remainder goes straight to its place.
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (size)
    {
        // Buffered bytes came before those still in the socket and must be used up first.
        if (m_inStart < m_inEnd)
        {
            const std::size_t taken = std::min(size, m_inEnd - m_inStart);
            std::memcpy(bytes, m_in.data() + m_inStart, taken);
            m_inStart += taken;
            bytes += taken;
            size -= taken;
            continue;
        }
        // The thread sleeps in poll, not in the receive: a thread asleep in a stream socket's
        // receive is also woken each time the peer takes what this side sent (room to write),
        // a wake-up on another processor for every call, where poll wakes for input only.
        int limit = m_readLimit;
        if (m_readDeadline)
        {
            // m_readLimit bounds one sleep, so a peer sending single bytes could stretch it; the
            // deadline bounds the whole exchange. With a limit of 10000 ms and 3200 ms left, poll
            // sleeps for 3200 at most. A negative limit stands for no limit.
            const long long left = m_readDeadline - korvo::network::SteadyMs();
            if (left <= 0)
                return false;
            limit = limit < 0 ? static_cast<int>(left) : std::min(limit, static_cast<int>(left));
        }
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, limit);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
        // A remainder at least as large as the buffer is received in place, which saves a copy and
        // cannot take bytes of the next frame. Otherwise the buffer may pick up following frames
        // too, and these wait there for the next read.
        const bool direct = size >= m_in.size();
        const ssize_t got = direct ? ::recv(m_fd, bytes, size, MSG_DONTWAIT)
                                   : ::recv(m_fd, m_in.data(), m_in.size(), MSG_DONTWAIT);
        if (got > 0)
        {
            if (direct)
            {
                bytes += got;
                size -= static_cast<std::size_t>(got);
            }
            else
            {
                m_inStart = 0;
                m_inEnd = static_cast<std::size_t>(got);
            }
            continue;
        }
        // An interrupted poll comes through to the receive as well, which then may find nothing;
        // both cases just go round again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return false;
    }
    return true;
}

// Leaves only the frame's content in `frame`. The length field is put back in front because the
// seal is opened over the whole frame; then those 4 bytes and the seal go. Callers must have
// checked that `length` exceeds kSealBytes, or the last resize would wrap around.
bool Connection::ReadSealed(std::uint32_t length, std::vector<std::uint8_t>& frame)
{
    frame.resize(4 + static_cast<std::size_t>(length));
    std::memcpy(frame.data(), &length, 4);
    if (!ReadExactly(frame.data() + 4, length))
        return false;
    if (!m_openSeal.Open(frame.data(), length))
    {
        ComNetworkLog("COM: a message from network peer " + m_networkPeer +
                      " failed its authentication (altered, replayed or out of order); connection closed");
        return false;
    }
    frame.erase(frame.begin(), frame.begin() + 4);
    frame.resize(length - kSealBytes);
    return true;
}

// Reads a frame of the key check, whose exact size is known beforehand. The peer has proven
// nothing yet, so another length is refused before its body is read, and the buffer is sized by
// the expected number and not by the peer's.
bool Connection::ReadSmallFrame(std::uint8_t kind, std::vector<std::uint8_t>& body, std::size_t size)
{
    std::uint32_t length = 0;
    if (!ReadExactly(&length, 4) || length != 1 + size)
        return false;
    std::uint8_t got = 0;
    body.resize(size);
    return ReadExactly(&got, 1) && got == kind && ReadExactly(body.data(), size);
}

// The accepting side sends a nonce, the connecting side answers with its own nonce and a tag, and
// the accepting side replies with a tag of its own. The key itself is not sent, and fresh nonces
// make tags of earlier connections useless. The connecting side proves itself first, so a peer
// without the key gets no tag.
bool Connection::ProveKey()
{
    using namespace korvo::network;
    BYTE key[kKeyBytes];
    if (!ReadComNetworkKey(key, false))
        return false;
    // The destructor wipes the key on each of the returns below.
    struct Wipe
    {
        BYTE* bytes;
        ~Wipe() { Forget(bytes, kKeyBytes); }
    } wipe{key};
    std::vector<std::uint8_t> body;
    if (!m_outgoing)
    {
        BYTE serverNonce[kNonceBytes];
        RandomBytes(serverNonce, sizeof serverNonce);
        WireWriter challenge;
        challenge.U32(0);
        challenge.U8(kChallenge);
        challenge.U16(kProtocolVersion);
        challenge.Raw(serverNonce, sizeof serverNonce);
        PatchLength(challenge.Bytes());
        if (!Send(challenge.Bytes()) || !ReadSmallFrame(kResponse, body, kNonceBytes + kTagBytes))
        {
            ComNetworkLog("COM: network peer " + m_networkPeer +
                          " did not answer the key check; connection closed");
            return false;
        }
        BYTE expected[kTagBytes];
        // The body holds the client's nonce first and its tag behind it.
        Tag(key, kClientLabel, serverNonce, body.data(), expected);
        if (!SameTag(expected, body.data() + kNonceBytes))
        {
            ComNetworkLog("COM: network peer " + m_networkPeer + " failed the key check; connection closed");
            return false;
        }
        BYTE proof[kTagBytes];
        // Here the nonces change places and the label is the server's; the connecting side
        // computes the same to compare.
        Tag(key, kServerLabel, body.data(), serverNonce, proof);
        WireWriter answer;
        answer.U32(0);
        answer.U8(kProof);
        answer.Raw(proof, sizeof proof);
        PatchLength(answer.Bytes());
        if (!Send(answer.Bytes()))
            return false;
        // Only after the proof has left: the peer still reads it as a plain frame, and Send would
        // seal it once the session has begun.
        StartSession(key, serverNonce, body.data());
        return true;
    }
    bool proven = false;
    if (ReadSmallFrame(kChallenge, body, 2 + kNonceBytes))
    {
        std::uint16_t version = 0;
        std::memcpy(&version, body.data(), 2);
        BYTE serverNonce[kNonceBytes];
        std::memcpy(serverNonce, body.data() + 2, kNonceBytes);
        BYTE clientNonce[kNonceBytes];
        RandomBytes(clientNonce, sizeof clientNonce);
        BYTE tag[kTagBytes];
        Tag(key, kClientLabel, serverNonce, clientNonce, tag);
        WireWriter response;
        response.U32(0);
        response.U8(kResponse);
        response.Raw(clientNonce, sizeof clientNonce);
        response.Raw(tag, sizeof tag);
        PatchLength(response.Bytes());
        BYTE expected[kTagBytes];
        Tag(key, kServerLabel, clientNonce, serverNonce, expected);
        // Evaluated from left to right: with another protocol version no response is sent at all,
        // and the server's proof is awaited only after the response went out.
        proven = version == kProtocolVersion && Send(response.Bytes()) &&
                 ReadSmallFrame(kProof, body, kTagBytes) && SameTag(expected, body.data());
        if (proven)
            StartSession(key, serverNonce, clientNonce);
    }
    if (!proven)
        ComNetworkLog("COM: " + m_networkPeer +
                      " did not prove the installation's network key; not connected");
    return proven;
}

// Each direction has a key of its own. The connecting side seals with toServer and opens with
// toClient, the accepting side the other way round; taken the same way on both sides, no message
// could be opened.
void Connection::StartSession(const BYTE key[korvo::network::kKeyBytes], const BYTE serverNonce[32],
                              const BYTE clientNonce[32])
{
    BYTE toServer[korvo::network::kKeyBytes];
    BYTE toClient[korvo::network::kKeyBytes];
    korvo::network::SessionKeys(key, kSessionLabel, serverNonce, clientNonce, toServer, toClient);
    {
        std::lock_guard lock(m_writeMutex);
        // Send tests and uses this seal on other threads under the same lock. The opening seal
        // needs no lock here, since only the reading thread reads during the handshake.
        m_sendSeal.Start(m_outgoing ? toServer : toClient);
    }
    m_openSeal.Start(m_outgoing ? toClient : toServer);
    korvo::network::Forget(toServer, sizeof toServer);
    korvo::network::Forget(toClient, sizeof toClient);
}

// Runs on the reading thread before frames are handled. Over the network the key check comes
// first, then the connecting side's hello, then the accepting side's. On a local connection Start
// has sent the first hello already. True means that the peer is named and accepted.
bool Connection::Handshake(const std::string& expectedPeer)
{
    m_readLimit = kHandshakeSeconds * 1000;
    if (Network() && !m_outgoing)
        m_readDeadline = korvo::network::SteadyMs() + kNetworkHandshakeMs;
    const std::string& self = m_transport.GetRuntime().Endpoint();
    WireWriter hello;
    hello.U32(0);
    hello.U8(kHello);
    hello.U16(kProtocolVersion);
    hello.U16(static_cast<std::uint16_t>(self.size()));
    hello.Raw(self.data(), self.size());
    PatchLength(hello.Bytes());
    if (Network())
    {
        if (!ProveKey())
            return false;
        if (m_outgoing && !Send(hello.Bytes()))
            return false;
    }
    std::uint32_t length = 0;
    const std::size_t seal = m_openSeal.Active() ? kSealBytes : 0;
    // Besides the name a hello has five bytes: the kind, two for the version and two for the
    // name's size. A length out of range is refused before a buffer is made for it.
    if (!ReadExactly(&length, 4) || length < 5 + seal || length > 4 + kMaxEndpointName + seal)
        return false;
    std::vector<std::uint8_t> frame;
    // Both arms are true on failure; in the second the comma sizes the frame before it is read.
    if (seal ? !ReadSealed(length, frame) : (frame.resize(length), !ReadExactly(frame.data(), length)))
        return false;
    std::string name;
    try
    {
        WireReader in(frame.data(), frame.size());
        if (in.U8() != kHello || in.U16() != kProtocolVersion)
            return false;
        const std::uint16_t size = in.U16();
        if (size > kMaxEndpointName)
            return false;
        name.resize(size);
        in.Raw(name.data(), size);
        in.End();
    }
    catch (const WireError&)
    {
        return false;
    }
    if (!UsableEndpointName(name))
        return false;
    // The limits were for the handshake only. From here on the connection may be idle for as long
    // as it likes.
    m_readLimit = -1;
    m_readDeadline = 0;
    if (m_outgoing && !Network())
        return name == expectedPeer;
    if (m_outgoing)
    {
        // The computer's port may be served by this very program: then nothing goes out.
        if (name == self)
        {
            // Tells ConnectNetwork, through ReachedSelf, why this handshake failed.
            m_self = true;
            return false;
        }
        m_peer = name;
        m_named = true;
        return true;
    }
    if (Network())
    {
        if (name == self)
        {
            // This program called itself; the caller learns so from our hello.
            Send(hello.Bytes());
            return false;
        }
        // A network peer may not take the account of a program of this computer.
        if (m_transport.NameInUse(name, this))
        {
            ComNetworkLog("COM: network peer " + m_networkPeer + " says the name of a local program (" +
                          name + "); connection closed");
            return false;
        }
    }
    else
    {
        // An incoming peer names itself; the name must carry its own process id.
        pid_t pid = 0;
        // The kernel's process id must be the one in the name: a peer whose id is 412 can only
        // call itself "p412-...". This keeps a program from using another one's account.
        if (!SameUser(m_fd, &pid) || pid != PidOf(name))
            return false;
    }
    // The name is written before the flag, because other threads test the flag first and then read
    // the name. The hello goes last: the connecting side waits for it as the sign that it was
    // accepted.
    m_peer = name;
    m_named = true;
    return Send(hello.Bytes());
}

void Connection::ReadLoop(std::string expectedPeer)
{
    const bool ok = Handshake(expectedPeer);
    // From now on callers may read their answers: the handshake's reading is done.
    m_shared = ok;
    {
        std::lock_guard lock(m_startMutex);
        m_handshakeDone = true;
        m_handshakeOk = ok;
    }
    m_started.notify_all();
    if (ok)
    {
        while (ReaderMayWatch())
        {
            // The second descriptor lets Request end this sleep, so that the calling thread can
            // read its own answer. Without it only the socket is watched, and Request then leaves
            // the reading to this thread.
            pollfd watched[2] = {{m_fd, POLLIN, 0}, {m_kickFd, POLLIN, 0}};
            const int ready = ::poll(watched, m_kickFd >= 0 ? 2 : 1, -1);
            {
                // Cleared right after waking, so that requests do not write to the event for a
                // reader that no longer sleeps.
                std::lock_guard lock(m_roleMutex);
                m_readerWatches = false;
            }
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0 && m_kickFd >= 0 && watched[1].revents)
            {
                // Reading sets the event back to zero; otherwise the next poll would return at
                // once.
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(m_kickFd, &count, sizeof count);
            }
            if (ready > 0 && watched[0].revents && !ReadFrames())
                break;
            if (!Alive())
                break;
        }
    }
    // Closed before ConnectionEnded looks for other connections: when two to the same peer end
    // together, at least one finds the other no longer alive and gives up the account. m_ended
    // comes last, because Adopt joins and drops a connection as soon as it is set.
    Close();
    m_transport.ConnectionEnded(*this);
    m_ended = true;
}

// Runs on whichever thread is reading. A message is parsed to its end before it is acted on, and a
// malformed one closes the connection. callId is declared outside the try so that the handlers
// below can still answer the call they know of.
void Connection::HandleFrame(const std::vector<std::uint8_t>& frame)
{
    std::uint64_t callId = 0;
    try
    {
        WireReader in(frame.data(), frame.size());
        const std::uint8_t kind = in.U8();
        switch (kind)
        {
        case kCall: {
            callId = in.U64();
            const std::uint64_t oid = in.U64();
            const IID iid = in.Guid();
            const std::uint16_t method = in.U16();
            const std::uint32_t size = in.Count(1);
            std::vector<std::uint8_t> payload(size);
            in.Raw(payload.data(), size);
            std::vector<WireReference> references = ReadReferences(in);
            in.End();
            if (oid == 0)
            {
                // Services take no references, so a message that brings some is malformed.
                if (!references.empty())
                    throw WireError();
                HandleService(callId, method, std::move(payload));
            }
            else
            {
                HandleCall(callId, oid, iid, method, std::move(payload), std::move(references));
            }
            return;
        }
        case kAnswer: {
            callId = in.U64();
            Reply reply;
            reply.status = in.I32();
            const std::uint32_t size = in.Count(1);
            reply.payload.resize(size);
            in.Raw(reply.payload.data(), size);
            reply.references = ReadReferences(in);
            in.End();
            std::shared_ptr<PendingCall> pending;
            {
                // The pointer is copied and the call completed outside the lock. The entry stays
                // until Request removes it, so an answer that arrives just at the time-out still
                // reaches Request, which gives its references back.
                std::lock_guard lock(m_pendingMutex);
                auto it = m_pending.find(callId);
                if (it != m_pending.end())
                    pending = it->second;
            }
            if (pending)
            {
                pending->Complete(std::move(reply));
                return;
            }
            // An answer nobody waits for any more: its references go back.
            for (const WireReference& reference : reply.references)
                Discard(reference, true);
            return;
        }
        case kRelease: {
            const std::uint64_t oid = in.U64();
            const std::uint64_t count = in.U64();
            in.End();
            // The count is unsigned on the wire but signed in the runtime. A larger value would
            // turn negative in the cast, and releasing a negative number would add references.
            if (count > static_cast<std::uint64_t>(INT64_MAX))
                throw WireError();
            // The account is the name established in the handshake and is not taken from the
            // message, so a peer can give back only what is counted for itself.
            m_transport.GetRuntime().ReleaseReferences(oid, m_peer, static_cast<std::int64_t>(count));
            return;
        }
        case kRedeem: {
            const std::uint64_t oid = in.U64();
            const std::uint64_t token = in.U64();
            in.End();
            m_transport.GetRuntime().Redeem(oid, token, m_peer);
            return;
        }
        default:
            throw WireError();
        }
    }
    catch (const WireError&)
    {
        Fault(callId);
    }
    catch (const std::bad_alloc&)
    {
        Fault(callId);
    }
}

void Connection::HandleCall(std::uint64_t callId, std::uint64_t oid, const IID& iid, std::uint16_t method,
                            std::vector<std::uint8_t> payload, std::vector<WireReference> references)
{
    Runtime& runtime = m_transport.GetRuntime();
    auto entry = runtime.FindExport(oid);
    auto self = std::static_pointer_cast<Connection>(shared_from_this());
    // Both functions below need the arguments, and std::function requires copyable captures;
    // sharing them avoids copying the payload. The second function runs only if the first never
    // can.
    auto shared = std::make_shared<std::pair<std::vector<std::uint8_t>, std::vector<WireReference>>>(
        std::move(payload), std::move(references));
    // The object is no longer exported. The references that came with the arguments were already
    // handed to this process, so they have to be given back before the call is answered.
    if (!entry)
    {
        for (const WireReference& reference : shared->second)
            Discard(reference, true);
        Reply reply;
        reply.status = RPC_E_DISCONNECTED;
        SendAnswer(callId, reply);
        return;
    }
    auto runtimePointer = runtime.shared_from_this();
    // The captured pointers keep connection and runtime alive until the answer is out, even if the
    // transport drops the connection while the job waits.
    runtime.RunInApartment(
        entry->apartment,
        [self, runtimePointer, shared, callId, oid, iid, method] {
            Reply reply = runtimePointer->Execute(*self, oid, iid, method, shared->first, shared->second);
            self->SendAnswer(callId, reply);
            // The answer is sent before closing, because Send refuses once the connection is
            // closed and the caller would only learn that it was cut off.
            if (reply.status == RPC_E_INVALID_DATA)
                self->Close();
        },
        [self, shared, callId] {
            for (const WireReference& reference : shared->second)
                self->Discard(reference, true);
            shared->second.clear();
            Reply reply;
            reply.status = RPC_E_DISCONNECTED;
            self->SendAnswer(callId, reply);
        });
}

// Called inside HandleFrame's try, so a WireError thrown here ends as a fault of that call.
// Requests that touch an object go to its apartment; a pin only changes counts and is answered on
// the spot.
void Connection::HandleService(std::uint64_t callId, std::uint16_t method, std::vector<std::uint8_t> payload)
{
    Runtime& runtime = m_transport.GetRuntime();
    auto self = std::static_pointer_cast<Connection>(shared_from_this());
    WireReader in(payload.data(), payload.size());
    switch (method)
    {
    case kGetClassObject: {
        const CLSID clsid = in.Guid();
        const IID iid = in.Guid();
        in.End();
        IUnknown* object = nullptr;
        DWORD apartment = kMultithreaded;
        const HRESULT found = FindRegisteredClassObject(
            clsid, Network() ? CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER : CLSCTX_LOCAL_SERVER, &object,
            &apartment);
        if (FAILED(found))
        {
            Reply reply;
            WireWriter out;
            out.I32(found);
            reply.payload = std::move(out.Bytes());
            SendAnswer(callId, reply);
            return;
        }
        // The reference held on `object` passes to the job: whichever of the two functions runs
        // releases it. The interface is asked for and marshalled in the object's own apartment.
        runtime.RunInApartment(
            apartment,
            [self, object, clsid, iid, callId] {
                WireWriter out(self.get());
                IUnknown* wanted = nullptr;
                HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&wanted));
                out.I32(hr);
                if (SUCCEEDED(hr))
                {
                    const HRESULT marshalled = out.Interface(wanted, iid);
                    if (FAILED(marshalled))
                    {
                        // The success code is already written and would promise the caller an
                        // interface. The payload is started again with the failure alone.
                        out.Bytes().clear();
                        out.I32(marshalled);
                    }
                    wanted->Release();
                }
                object->Release();
                Reply reply;
                reply.payload = std::move(out.Bytes());
                reply.references = std::move(out.References());
                // From here on the references are the reply's and no longer the writer's;
                // SendAnswer gives them back if they cannot be sent.
                out.Sent();
                self->SendAnswer(callId, reply);
            },
            [self, object, callId] {
                object->Release();
                Reply reply;
                reply.status = RPC_E_DISCONNECTED;
                self->SendAnswer(callId, reply);
            });
        return;
    }
    case kQueryInterface: {
        const std::uint64_t oid = in.U64();
        const IID iid = in.Guid();
        in.End();
        auto entry = runtime.FindExport(oid);
        if (!entry)
        {
            Reply reply;
            reply.status = RPC_E_DISCONNECTED;
            SendAnswer(callId, reply);
            return;
        }
        runtime.RunInApartment(
            entry->apartment,
            [self, entry, iid, callId] {
                IUnknown* object = nullptr;
                WireWriter out;
                out.I32(entry->InterfaceFor(iid, &object));
                // Only the result code travels. The pointer's reference is dropped here, while the
                // export keeps what it needs to serve later calls.
                if (object)
                    object->Release();
                Reply reply;
                reply.payload = std::move(out.Bytes());
                self->SendAnswer(callId, reply);
            },
            [self, callId] {
                Reply reply;
                reply.status = RPC_E_DISCONNECTED;
                self->SendAnswer(callId, reply);
            });
        return;
    }
    case kPin: {
        const std::uint64_t oid = in.U64();
        const std::uint16_t size = in.U16();
        if (size > kMaxEndpointName)
            throw WireError();
        std::string forEndpoint(size, '\0');
        in.Raw(forEndpoint.data(), size);
        in.End();
        if (!UsableEndpointName(forEndpoint))
            throw WireError();
        std::uint64_t token = 0;
        WireWriter out;
        out.I32(runtime.Pin(oid, forEndpoint, token));
        // Written also when the pin failed, as 0, because PinForTransfer reads both values before
        // it looks at the result.
        out.U64(token);
        Reply reply;
        reply.payload = std::move(out.Bytes());
        SendAnswer(callId, reply);
        return;
    }
    default:
        throw WireError();
    }
}

// Takes the references out of `reply` in either case: sent ones now belong to the peer, the others
// are discarded as not received. Clearing the list keeps the caller from giving them back again.
void Connection::SendAnswer(std::uint64_t callId, Reply& reply)
{
    WireWriter frame;
    frame.U32(0);
    frame.U8(kAnswer);
    frame.U64(callId);
    frame.I32(reply.status);
    frame.U32(static_cast<std::uint32_t>(reply.payload.size()));
    frame.Raw(reply.payload.data(), reply.payload.size());
    WriteReferences(frame, reply.references);
    PatchLength(frame.Bytes());
    if (frame.Bytes().size() > kMaxMessageBytes || !Send(frame.Bytes()))
    {
        // The references never reach the peer: ours go back.
        for (const WireReference& reference : reply.references)
            Discard(reference, false);
    }
    reply.references.clear();
}

bool Connection::Send(const std::vector<std::uint8_t>& frame)
{
    // Held for the whole frame, which may take several sends; otherwise pieces of frames from
    // different threads would mix on the stream.
    std::lock_guard lock(m_writeMutex);
    if (!m_alive)
        return false;
    const std::uint8_t* data = frame.data();
    std::size_t left = frame.size();
    // Sealed under the lock, so that frames leave in the order of their numbers.
    thread_local std::vector<std::uint8_t> sealed;
    if (m_sendSeal.Active())
    {
        sealed.resize(frame.size() + kSealBytes);
        m_sendSeal.Seal(frame.data() + 4, frame.size() - 4, sealed.data());
        data = sealed.data();
        left = sealed.size();
    }
    while (left)
    {
        // MSG_NOSIGNAL turns a closed peer into an error return, where the default signal would
        // end the process. A send may also take only part of the data, and the loop goes on from
        // there.
        const ssize_t sent = ::send(m_fd, data, left, MSG_NOSIGNAL);
        if (sent > 0)
        {
            data += sent;
            left -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // After a frame sent in part the peer could no longer tell where the next begins, so the
        // connection is given up. The shutdown wakes whoever watches the socket, and Close then
        // fails the pending calls.
        m_alive = false;
        ::shutdown(m_fd, SHUT_RDWR);
        return false;
    }
    return true;
}

void Connection::Close()
{
    // May be called repeatedly and from several threads; only the call that finds the connection
    // alive shuts the socket down. The notification wakes a reading thread that is pausing in
    // ReaderMayWatch.
    if (m_alive.exchange(false))
        ::shutdown(m_fd, SHUT_RDWR);
    m_roleChanged.notify_all();
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> pending;
    {
        std::lock_guard lock(m_pendingMutex);
        // A request entered before the swap is failed below. One entered later finds m_alive false
        // in Send and does not wait, so none is left waiting for an answer that cannot come.
        pending.swap(m_pending);
    }
    for (auto& [id, call] : pending)
        call->Fail(RPC_E_DISCONNECTED);
}

void Connection::Join()
{
    // The reading thread can get here itself and cannot wait for its own end.
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id())
        m_reader.join();
}

// Ends a connection whose peer sent something unreadable. Zero stands for a message that gave no
// call to answer. The answer must go first, since nothing can be sent after Close.
void Connection::Fault(std::uint64_t callId)
{
    if (callId)
    {
        Reply reply;
        reply.status = RPC_E_INVALID_DATA;
        SendAnswer(callId, reply);
    }
    Close();
}

// Sends one call and waits for its answer. The pending entry has to exist before the frame leaves,
// because another thread may read the answer before Send returns. A failed status comes back
// without references.
Reply Connection::Request(std::uint64_t oid, const IID& iid, std::uint16_t method, WireWriter& arguments)
{
    Reply reply;
    reply.status = RPC_E_DISCONNECTED;
    if (!Alive())
        return reply;
    auto pending = std::make_shared<PendingCall>();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_pendingMutex);
        id = m_nextCall++;
        m_pending[id] = pending;
    }
    WireWriter frame;
    frame.U32(0);
    frame.U8(kCall);
    frame.U64(id);
    frame.U64(oid);
    frame.Guid(iid);
    frame.U16(method);
    frame.U32(static_cast<std::uint32_t>(arguments.Bytes().size()));
    frame.Raw(arguments.Bytes().data(), arguments.Bytes().size());
    WriteReferences(frame, arguments.References());
    PatchLength(frame.Bytes());
    bool sent = false;
    // Needs the wake-up event and a finished handshake, which reads the socket alone. Otherwise
    // the reading thread brings the answer and the caller just waits to be signalled.
    const bool readsItself = m_kickFd >= 0 && m_shared.load();
    if (readsItself)
    {
        // The answer is this thread's to read: the reading thread leaves the socket to it.
        std::lock_guard lock(m_roleMutex);
        // Raised before the frame is sent, so that the reading thread already keeps off the socket
        // when the answer comes. The event is written only if that thread is asleep on it.
        ++m_waits;
        if (m_readerWatches)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_kickFd, &one, sizeof one);
        }
    }
    if (frame.Bytes().size() > kMaxMessageBytes)
        reply.status = E_OUTOFMEMORY;
    else
        sent = Send(frame.Bytes());
    if (sent)
    {
        // The peer has the references now, so the writer must no longer give them back. When
        // nothing was sent this is skipped and they stay with the writer.
        arguments.Sent();
        const HRESULT waited = pending->Wait(CallTimeout(), readsItself ? this : nullptr);
        // Taken even after a time-out, because the answer may have come in just then. The wait's
        // failure replaces its status, and the references in it go back below.
        reply = pending->Take();
        if (FAILED(waited))
            reply.status = waited;
    }
    {
        // Once the entry is gone, HandleFrame finds nobody waiting for a late answer and discards
        // its references.
        std::lock_guard lock(m_pendingMutex);
        m_pending.erase(id);
    }
    if (FAILED(reply.status))
    {
        for (const WireReference& reference : reply.references)
            Discard(reference, true);
        reply.references.clear();
    }
    return reply;
}

Reply Connection::Call(std::uint64_t oid, REFIID iid, std::uint16_t method, WireWriter& arguments)
{
    return Request(oid, iid, method, arguments);
}

// Two results can fail: the reply's status when the call did not get through, and the HRESULT in
// the payload, which is the object's own answer.
HRESULT Connection::QueryRemoteInterface(std::uint64_t oid, REFIID iid)
{
    WireWriter arguments;
    arguments.U64(oid);
    arguments.Guid(iid);
    Reply reply = Request(0, IID_NULL, kQueryInterface, arguments);
    if (FAILED(reply.status))
        return reply.status;
    try
    {
        WireReader in(reply.payload.data(), reply.payload.size());
        const HRESULT hr = in.I32();
        in.End();
        return hr;
    }
    catch (const WireError&)
    {
        // An unreadable answer means that the two ends no longer agree on the stream, so the
        // connection is closed. Zero, because this side has no call of the peer's to answer.
        Fault(0);
        return RPC_E_INVALID_DATA;
    }
}

HRESULT Connection::PinForTransfer(std::uint64_t oid, const std::string& forEndpoint, std::uint64_t& token)
{
    WireWriter arguments;
    arguments.U64(oid);
    arguments.U16(static_cast<std::uint16_t>(forEndpoint.size()));
    arguments.Raw(forEndpoint.data(), forEndpoint.size());
    Reply reply = Request(0, IID_NULL, kPin, arguments);
    if (FAILED(reply.status))
        return reply.status;
    try
    {
        WireReader in(reply.payload.data(), reply.payload.size());
        const HRESULT hr = in.I32();
        // Filled in from the answer even when the result is a failure; callers should use the
        // token only on success.
        token = in.U64();
        in.End();
        return hr;
    }
    catch (const WireError&)
    {
        Fault(0);
        return RPC_E_INVALID_DATA;
    }
}

HRESULT Connection::GetClassObject(REFCLSID clsid, REFIID iid, IUnknown** object)
{
    *object = nullptr;
    WireWriter arguments;
    arguments.Guid(clsid);
    arguments.Guid(iid);
    Reply reply = Request(0, IID_NULL, kGetClassObject, arguments);
    if (FAILED(reply.status))
        return reply.status;
    try
    {
        WireReader in(reply.payload.data(), reply.payload.size(), &reply.references, this);
        HRESULT hr = in.I32();
        // The service writes an interface only after a success code, so one is read only then.
        if (SUCCEEDED(hr))
            hr = in.Interface(iid, object);
        in.End();
        return hr;
    }
    catch (const WireError&)
    {
        // The interface may have been read before the rest of the message proved malformed. The
        // proxy is released so that a failure does not return a pointer nobody would release.
        if (*object)
        {
            (*object)->Release();
            *object = nullptr;
        }
        Fault(0);
        return RPC_E_INVALID_DATA;
    }
}

void Connection::ReleaseReferences(std::uint64_t oid, std::int64_t count)
{
    // A negative count would become a huge unsigned number, which the peer refuses by closing the
    // connection.
    if (count <= 0)
        return;
    WireWriter frame;
    frame.U32(0);
    frame.U8(kRelease);
    frame.U64(oid);
    frame.U64(static_cast<std::uint64_t>(count));
    PatchLength(frame.Bytes());
    // No answer is expected and a failed send needs no repair: when the last connection to this
    // process has ended, the owner gives up everything counted for it.
    Send(frame.Bytes());
}

// Claims a reference that the owner holds under `token` for this process, moving it to this
// process's account there. It is one-way like a release, so the caller does not learn whether the
// owner still had the transfer.
void Connection::Redeem(std::uint64_t oid, std::uint64_t token)
{
    WireWriter frame;
    frame.U32(0);
    frame.U8(kRedeem);
    frame.U64(oid);
    frame.U64(token);
    PatchLength(frame.Bytes());
    Send(frame.Bytes());
}
} // namespace korvo::com
