// The transport: one thread per process that accepts, reads and writes every socket of the
// layer and hands what arrives to the instances' threads; the local socket folder of the
// installation with one listener per serving instance and one link to it per service; the
// network listener with its key check.
#include "platform/dde/DdeLayer.h"

#include "platform/base/NetworkKey.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/String.h"
#include "platform/base/Sync.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace korvo::dde
{
namespace
{
// Runs one poll loop over a wake-up eventfd, the listeners and the connections. Transport's lists
// are shared under its mutex and copied at the top of each round, so other threads change them and
// then call Wake. Accept gives a connection its first stage and a deadline, Read feeds the
// splitter, and Route judges each frame by stage. Results go to Deliver in batches or straight to
// a blocking call's waiter. Send writes directly or leaves bytes for Flush. StartTransport has to
// run before a listener or connection can be served, and StopTransport joins the thread.
constexpr int kHandshakeMs = 10000;
constexpr std::size_t kReadChunk = 65536;
// A network peer that has not proven the key yet holds a connection and a little memory; it
// is held to the handshake's frames (the answer to the challenge, then Connect), to a short
// time for the whole handshake, and to a few connections of its address and a few more of
// all addresses, so that nobody unproven can fill the memory or shut other computers out.
constexpr int kNetworkHandshakeMs = 5000;
// One byte of frame kind and the two 32-byte values that Proven reads, 65 bytes in all. Accept
// sets this as the splitter's limit until the key is proven.
constexpr std::size_t kResponseFrame = 1 + 32 + 32;
// Room for the kind byte, the version byte and two names of full length, each with one byte
// besides its text. Proven raises the splitter's limit to this for the one frame still due.
constexpr std::size_t kConnectFrame = 1 + 1 + 2 * (1 + kMaxName);
constexpr std::size_t kUnprovenReadChunk = 1024;
constexpr std::size_t kMaxUnprovenPerAddress = 4;
constexpr std::size_t kMaxUnprovenPerListener = 64;
// How long the transport thread leaves a conversation's socket to its blocking calls after the
// last one, in milliseconds.
constexpr long long kWaiterPauseMs = 2;

struct Listener
{
    int fd = -1;
    bool network = false;
    // The instance that accepted local connections belong to. It is 0 on the network listener,
    // because there the requested share decides the instance later.
    DWORD instance = 0;
};

struct Transport
{
    // Guards the lists and descriptors below. Where a connection's own mutex is needed as well,
    // this one is taken first, as Run does; taking them the other way round could deadlock.
    std::mutex mutex;
    int wakeFd = -1;
    bool stop = false;
    std::vector<std::shared_ptr<Connection>> connections;
    std::vector<Listener> listeners;
    // Descriptors the transport thread closes, so that none is reused while it polls it.
    std::vector<int> toClose;
    // The network listener's descriptor, which also stands in listeners; -1 while there is none.
    // Both entries have to change together under the mutex.
    int networkFd = -1;
    bool networkRefused = false; // the key was missing: said once
    // Addresses whose connections were turned away beyond the limits, with how many since the
    // last that was let in (the first of a run is logged).
    std::map<std::string, std::size_t> turnedAway;
};

Transport& TheTransport()
{
    // Allocated once and not destroyed, so it can still be used by code that runs while the
    // process tears down its static objects.
    static auto* transport = new Transport;
    return *transport;
}

std::mutex g_lifecycle;
// Counts StartTransport calls not yet matched by StopTransport: the step from 0 to 1 starts the
// thread and the step from 1 to 0 ends it. Guarded by g_lifecycle.
int g_users = 0;
std::thread g_thread;

// A monotonic clock, so that deadlines and waiter pauses do not shift when the system time is set.
long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Wake()
{
    const int fd = TheTransport().wakeFd;
    if (fd >= 0)
    {
        // An eventfd adds up what is written, so several wakes before the loop reads it cost only
        // one extra round. A failed write matters little: the descriptor is non-blocking and
        // refuses only when its counter is nearly full, and then it is readable anyway.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof(one));
    }
}

void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Turns text of any length and content into a fixed 12-character file name part, which keeps
// socket paths short and free of slashes and dots. Six digest bytes give 12 hex digits, and the
// thirteenth char holds the terminating null.
std::string Hex12(std::string_view text)
{
    BYTE digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[13];
    sodium_bin2hex(hex, sizeof(hex), digest, 6);
    return std::string(hex);
}

// Service names are compared without regard to case: the name is lowered before it is hashed, so
// the linking side and the searching side arrive at the same file name.
std::string FoldedService(const std::string& service)
{
    CString folded(service.c_str());
    folded.MakeLower();
    return folded.GetString();
}

// The user's private run-time folder: $XDG_RUNTIME_DIR, else a folder of the user's own in
// the temporary folder, which nobody else may have made or entered.
std::string RuntimeFolder()
{
    // Only an absolute path is accepted; an unset, empty or relative value falls through to the
    // temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    {
        std::string folder = runtime;
        // Trailing slashes go, so "/run/user/1000//" becomes "/run/user/1000", while a lone "/"
        // stays as it is.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary && *temporary == '/' ? temporary : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The user id in the name keeps users who share the temporary folder apart. The result of
    // mkdir is not looked at, since the folder usually exists already; SocketFolder checks owner
    // and mode afterwards.
    folder += "/korvo-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

bool IsPrivateFolder(const std::string& folder)
{
    struct stat info
    {};
    // lstat does not follow a symbolic link, so a link put in the folder's place fails the
    // directory test. Any permission bit for group or others also fails: 0750 & 077 leaves 050,
    // whereas 0700 leaves 0.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// The installation's socket folder (mode 0700), made when missing; empty when it is not the
// user's own and private.
std::string SocketFolder()
{
    const std::string runtime = RuntimeFolder();
    if (!IsPrivateFolder(runtime))
        return std::string();
    std::string installation = HostPath(GetInstallationFolder().GetString());
    // Resolves links and relative parts, so that processes started through different paths to one
    // installation hash the same text and meet in the same folder. If the path cannot be resolved,
    // it is used as given.
    if (char* canonical = ::realpath(installation.c_str(), nullptr))
    {
        installation = canonical;
        std::free(canonical);
    }
    const std::string folder = runtime + "/kdde-" + Hex12(installation);
    ::mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder : std::string();
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminating null needs a place too, hence >=: with Linux's 108-byte sun_path the longest
    // path that fits has 107 characters. A longer one is refused rather than cut, since a cut path
    // would name another file.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True for a network connection from its acceptance until its Connect frame has been dealt with.
// AwaitConnect counts as well, so a peer that has shown the key still takes up a place under the
// limits until it asks for a share.
bool Unproven(const Connection& connection)
{
    return connection.network && (connection.stage == Connection::Stage::AwaitResponse ||
                                  connection.stage == Connection::Stage::AwaitConnect);
}

bool PeerIsThisUser(int fd, pid_t* pid)
{
    // The kernel supplies these credentials, so the peer cannot state them itself. The pid is
    // handed out even when the user differs; only the return value tells whether the user matches.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    if (pid)
        *pid = credentials.pid;
    return credentials.uid == ::getuid();
}

// Seals the frames that gathered into one record behind what is to go (lock held).
void SealGatheredLocked(Connection& connection)
{
    if (connection.unsealed.empty())
        return;
    // Appends the record behind bytes that are already waiting. The record takes the gathered size
    // plus 4 bytes plus the seal, and the buffer is resized before data() is taken, because
    // resizing may move it.
    const std::size_t at = connection.out.size();
    connection.out.resize(at + 4 + connection.unsealed.size() + korvo::network::FrameSeal::kSealBytes);
    connection.seal.Seal(connection.unsealed.data(), connection.unsealed.size(), connection.out.data() + at);
    connection.unsealed.clear();
}

// Writes as much as the socket takes without blocking and keeps the rest for the next POLLOUT.
// Called by the transport thread; it seals the gathered frames first, so everything sent up to now
// leaves in one record.
void Flush(Connection& connection)
{
    std::lock_guard lock(connection.mutex);
    SealGatheredLocked(connection);
    while (connection.fd >= 0 && connection.outStart < connection.out.size())
    {
        const ssize_t put = ::send(connection.fd, connection.out.data() + connection.outStart,
                                   connection.out.size() - connection.outStart, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0)
        {
            // Sent bytes are only skipped over, not erased, which avoids moving the remainder
            // after every partial write. The buffer is emptied once outStart reaches its end.
            connection.outStart += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
        {
            // The peer is gone; what is left cannot be sent.
            connection.out.clear();
            connection.unsealed.clear();
            connection.outStart = 0;
            // Only marks the end. Run looks at this flag later in the same round and calls End,
            // which wakes a waiter and tells the owner.
            connection.ended = true;
        }
        break;
    }
    if (connection.outStart == connection.out.size())
    {
        connection.out.clear();
        connection.outStart = 0;
    }
}

void AddConnectionLocked(Transport& transport, const std::shared_ptr<Connection>& connection)
{
    transport.connections.push_back(connection);
}

// Hands a descriptor to the transport thread to close.
void RetireLocked(Transport& transport, int fd)
{
    if (fd >= 0)
        transport.toClose.push_back(fd);
}

// The events the transport thread gathered for one instance in one round.
struct Batch
{
    DWORD instance = 0;
    std::vector<Event> events;
};

class TransportThread
{
public:
    void Run();

private:
    // Takes in everything that waits on the listener and puts each accepted connection into the
    // shared list with its stage and deadline set.
    void Accept(const Listener& listener);
    // Whether another network connection that has not proven the key may wait (logged when not).
    bool RoomForUnproven(const Connection& connection);
    void Read(const std::shared_ptr<Connection>& connection);
    void ReadLocked(const std::shared_ptr<Connection>& connection);
    // What one frame means at the connection's stage; false ends the connection.
    bool Route(const std::shared_ptr<Connection>& connection, Kind kind, std::vector<BYTE>& body);
    bool Proven(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body);
    bool Share(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body);
    bool Adopted(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body);
    void ClosePassed(Connection& connection);
    // Input ended: the owner hears of it once, a connection that never became one just goes.
    void End(const std::shared_ptr<Connection>& connection);
    void Queue(const std::shared_ptr<Connection>& connection, Event event);
    void DeliverBatches();
    void Drop(const std::shared_ptr<Connection>& connection);

    // Events in order of arrival, used by the transport thread alone. They are handed over at the
    // end of each Read and once more at the end of a round, for what End queued in between.
    std::vector<Batch> m_batches;
};

void TransportThread::ClosePassed(Connection& connection)
{
    // These descriptors arrived with a message and belong to this process until Adopted takes one
    // over; left open, they would keep a foreign socket alive.
    for (int passed : connection.passedFds)
        ::close(passed);
    connection.passedFds.clear();
}

void TransportThread::Queue(const std::shared_ptr<Connection>& connection, Event event)
{
    const DWORD instance = connection->instance;
    // Only the last batch is extended, so events keep their overall order: arrivals for instances
    // 1, 1, 2, 1 make three batches. Merging into an earlier batch would mix that order.
    if (m_batches.empty() || m_batches.back().instance != instance)
        m_batches.push_back(Batch{instance, {}});
    m_batches.back().events.push_back(std::move(event));
}

void TransportThread::DeliverBatches()
{
    for (Batch& batch : m_batches)
        Deliver(batch.instance, batch.events);
    m_batches.clear();
}

// Ends a connection without telling anyone, for sockets whose work went to another connection or
// process. As endReported is set here, a later End queues no event, and with the output emptied
// Run closes the descriptor in its next round.
void TransportThread::Drop(const std::shared_ptr<Connection>& connection)
{
    ClosePassed(*connection);
    std::lock_guard lock(connection->mutex);
    connection->ended = true;
    connection->endReported = true;
    connection->closeWhenFlushed = true;
    connection->out.clear();
    connection->unsealed.clear();
    connection->outStart = 0;
}

// May be called again for the same connection, since Run calls it whenever it finds ended set.
// endReported makes sure that at most one Ended event is queued, and only a connection that
// reached Open gets one.
void TransportThread::End(const std::shared_ptr<Connection>& connection)
{
    ClosePassed(*connection);
    bool report = false;
    {
        std::lock_guard lock(connection->mutex);
        connection->ended = true;
        if (connection->waiter)
        {
            // Both flags are set before the event is signalled, so the blocked call finds a
            // finished and failed wait when it wakes. The pointer is cleared because the waiter is
            // not to be touched after that.
            connection->waiter->failed = connection->waiter->done = true;
            if (connection->waiter->event)
                ::SetEvent(connection->waiter->event);
            connection->waiter = nullptr;
        }
        if (!connection->endReported)
        {
            connection->endReported = true;
            report = connection->stage == Connection::Stage::Open;
        }
        if (!report)
            connection->closeWhenFlushed = true;
    }
    if (report)
    {
        // Queued after the connection's lock is let go. The event holds a shared pointer, so the
        // Connection object outlives its removal from the transport's list.
        Event event;
        event.type = Event::Type::Ended;
        event.connection = connection;
        Queue(connection, std::move(event));
    }
}

void TransportThread::Accept(const Listener& listener)
{
    for (;;)
    {
        sockaddr_storage address{};
        socklen_t size = sizeof(address);
        // Close-on-exec and non-blocking are set in the same call, which leaves no moment in which
        // a program started by another thread could inherit the socket. The loop goes on until
        // accept4 fails, normally because nobody waits any more.
        const int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&address), &size,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->instance = listener.instance;
        if (!listener.network)
        {
            pid_t pid = 0;
            // The folder's mode already keeps other users out; this check holds for the connecting
            // process itself, whatever became of the file permissions.
            if (!PeerIsThisUser(fd, &pid))
            {
                Log("DDE: refused a local connection of another user");
                ::close(fd);
                continue;
            }
            connection->peer = DescribeLocalPeer(fd);
            connection->stage = Connection::Stage::AwaitFirst;
        }
        else
        {
            char host[NI_MAXHOST] = {};
            char port[NI_MAXSERV] = {};
            ::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof(host), port, sizeof(port),
                          NI_NUMERICHOST | NI_NUMERICSERV);
            connection->peer = std::string(host) + ":" + port + " (network)";
            // The numeric host without the port, so that several connections of one computer count
            // together in RoomForUnproven.
            connection->address = host;
            connection->network = true;
            connection->stage = Connection::Stage::AwaitResponse;
            // Asked before the connection enters the list, so the count covers only those already
            // waiting, and a peer that is turned away costs neither a nonce nor a challenge.
            if (!RoomForUnproven(*connection))
            {
                ::close(fd);
                continue;
            }
            connection->splitter.SetLimit(kResponseFrame);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            // A fresh nonce for each connection enters both tags and the session keys, so an
            // answer recorded from an earlier handshake does not fit this one.
            RandomBytes(connection->serverNonce, sizeof(connection->serverNonce));
            FrameWriter challenge(Kind::Challenge);
            challenge.Byte(kProtocolVersion);
            challenge.Raw(connection->serverNonce, sizeof(connection->serverNonce));
            Send(*connection, challenge.Finish(), true);
        }
        // One deadline for the whole handshake; it is not extended between the steps. It is
        // cleared when the connection opens, and Run ends a connection that still has it when the
        // time is reached.
        connection->deadline =
            static_cast<ULONGLONG>(SteadyMs() + (listener.network ? kNetworkHandshakeMs : kHandshakeMs));
        Transport& transport = TheTransport();
        std::lock_guard lock(transport.mutex);
        AddConnectionLocked(transport, connection);
    }
}

bool TransportThread::RoomForUnproven(const Connection& connection)
{
    Transport& transport = TheTransport();
    std::lock_guard lock(transport.mutex);
    std::size_t all = 0;
    std::size_t same = 0;
    for (const auto& other : transport.connections)
    {
        // Only this thread moves a connection on from its handshake.
        if (!Unproven(*other))
            continue;
        // Counts every waiting network connection, while same counts those of this address. With
        // the limits of 4 and 64, a fifth from one address is refused even when few others wait.
        ++all;
        if (other->address == connection.address)
            ++same;
    }
    if (same < kMaxUnprovenPerAddress && all < kMaxUnprovenPerListener)
    {
        // Forgets the run of refusals, so the next time this address goes beyond the limit it is
        // logged again.
        transport.turnedAway.erase(connection.address);
        return true;
    }
    // Bounds the map when very many addresses are turned away. The price is that an address may be
    // logged a second time.
    if (transport.turnedAway.size() > 1024)
        transport.turnedAway.clear();
    // The increment comes after the comparison: the first refusal of a run finds 0 and is logged,
    // and the following ones only count up.
    if (transport.turnedAway[connection.address]++ == 0)
        Log("DDE: network peer " + connection.address +
            " opened more connections before proving the key than " +
            (same >= kMaxUnprovenPerAddress ? "one computer" : "all computers together") +
            " may; those beyond are closed");
    return false;
}

// Checks the peer's tag, answers with this side's tag and switches the connection to sealed
// traffic. It returns false for a wrong length, a missing key or a wrong tag, and the caller then
// ends the connection.
bool TransportThread::Proven(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body)
{
    FrameReader reader(body.data(), body.size());
    BYTE clientNonce[32];
    BYTE given[32];
    BYTE key[32];
    if (!reader.Raw(clientNonce, 32) || !reader.Raw(given, 32) || !reader.Done())
        return false;
    if (!ReadNetworkKey(key, false))
    {
        // Keeps ReadLocked from also reporting a malformed message, which would name the wrong
        // cause.
        connection->logged = true;
        return false;
    }
    BYTE expected[32];
    // The tag is worked out from the shared key and both nonces, so the key itself does not cross
    // the network. Each side has its own tag function, and the peer can check the proof in the
    // same way.
    ClientTag(key, connection->serverNonce, clientNonce, expected);
    if (!VerifyTag(expected, given))
    {
        sodium_memzero(key, sizeof(key));
        Log("DDE: network peer " + connection->peer + " failed the key check; connection closed");
        connection->logged = true;
        return false;
    }
    BYTE proof[32];
    ServerTag(key, connection->serverNonce, clientNonce, proof);
    SessionKeys keys;
    DeriveSessionKeys(key, connection->serverNonce, clientNonce, keys);
    sodium_memzero(key, sizeof(key));
    FrameWriter frame(Kind::Proof);
    frame.Raw(proof, 32);
    // Has to go before the seal is started: Send seals whatever it gets once the seal is active,
    // and the peer could not read the proof that lets it derive the keys' other half of the
    // exchange.
    Send(*connection, frame.Finish(), true);
    // Everything after the proof is sealed both ways; Connect is still due within the
    // handshake's time.
    {
        // Other threads reach the seal through Send under this mutex. The splitter below is
        // touched only while reading, which the connection's readMutex covers.
        std::lock_guard lock(connection->mutex);
        connection->seal.Start(keys.toClient);
    }
    connection->splitter.Open(keys.toServer);
    connection->splitter.SetLimit(kConnectFrame);
    connection->stage = Connection::Stage::AwaitConnect;
    return true;
}

// Settles which instance gets a proven network peer: one in this process if it serves the share,
// otherwise another local process that is handed the socket. A refusal returns true, because it is
// a regular answer; false is for a malformed frame.
bool TransportThread::Share(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body)
{
    FrameReader reader(body.data(), body.size());
    BYTE version = 0;
    std::string service;
    std::string share;
    if (!reader.Byte(version) || !reader.Name(service) || !reader.Name(share) || !reader.Done() ||
        version != kProtocolVersion)
        return false;
    std::string localService;
    std::string localTopic;
    // The peer learns only that it was refused, as a zero byte; the reason stays in the log.
    // closeWhenFlushed lets the answer leave before the socket closes, and endReported keeps an
    // Ended event from being queued for a conversation that never began.
    auto refuse = [&](const std::string& why) {
        Log("DDE: network peer " + connection->peer + " asked for share \"" + share + "\": " + why);
        FrameWriter answer(Kind::ConnectAck);
        answer.Byte(0);
        Send(*connection, answer.Finish(), true);
        std::lock_guard lock(connection->mutex);
        connection->closeWhenFlushed = true;
        connection->endReported = true;
        return true;
    };
    // A network peer reaches only what the share table maps; the local service and topic come from
    // there and not from the frame.
    if (!MapShare(share, localService, localTopic))
        return refuse("no such share");
    // A serving instance of this process takes it at once.
    DWORD target = 0;
    {
        // Only the instance's number is taken out of the lock. The event is later delivered by
        // that number, so no pointer to an instance is held here.
        std::lock_guard lock(LayerLock());
        target = FindServingInstanceLocked(StringHandleLocked(localService));
    }
    if (target)
    {
        connection->instance = target;
        connection->stage = Connection::Stage::Open;
        // An open conversation may send full-size frames, so the small handshake limit is lifted,
        // and the cleared deadline keeps Run from ending it.
        connection->splitter.SetLimit(kMaxFrame);
        connection->deadline = 0;
        Event event;
        event.type = Event::Type::ConnectRequest;
        event.connection = connection;
        event.service = localService;
        event.topic = localTopic;
        Queue(connection, std::move(event));
        return true;
    }
    // Otherwise the socket itself goes to a local instance of the service.
    for (const std::string& path : ServiceSocketFiles(localService))
    {
        std::string peer;
        // A file whose process is gone or cannot be reached yields -1 and the next one is tried.
        // The files come sorted by time of registration, so the instance that registered first is
        // asked first.
        const int local = ConnectLocal(path, peer);
        if (local < 0)
            continue;
        // The session's keys and counts go along, over this user's private socket.
        BYTE sendKey[32];
        BYTE receiveKey[32];
        std::uint64_t sent = 0;
        std::uint64_t received = 0;
        {
            std::lock_guard lock(connection->mutex);
            connection->seal.Export(sendKey, sent);
        }
        connection->splitter.Opening().Export(receiveKey, received);
        FrameWriter adopt(Kind::Adopt);
        adopt.Name(localService);
        adopt.Name(localTopic);
        adopt.Name(connection->peer.substr(0, kMaxName));
        adopt.Raw(sendKey, sizeof(sendKey));
        // The 64-bit count travels as two halves, low one first: 0x100000005 goes as 5 and then 1,
        // and Adopted puts it together again as 1 << 32 | 5. The counts have to go along so that
        // the new owner continues the sequence instead of starting it over.
        adopt.Dword(static_cast<DWORD>(sent));
        adopt.Dword(static_cast<DWORD>(sent >> 32));
        adopt.Raw(receiveKey, sizeof(receiveKey));
        adopt.Dword(static_cast<DWORD>(received));
        adopt.Dword(static_cast<DWORD>(received >> 32));
        sodium_memzero(sendKey, sizeof(sendKey));
        sodium_memzero(receiveKey, sizeof(receiveKey));
        std::vector<BYTE> bytes = adopt.Finish();
        iovec part{const_cast<BYTE*>(bytes.data()), bytes.size()};
        // The union of a header and an int needs the header's alignment, which a plain char array
        // would not promise.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        int passed;
        {
            std::lock_guard lock(connection->mutex);
            passed = connection->fd;
        }
        std::memcpy(CMSG_DATA(header), &passed, sizeof(int));
        // The descriptor travels with the bytes, and the kernel gives the receiver a descriptor of
        // its own for the same socket. Closing ours afterwards therefore does not end the network
        // connection. A partial write counts as a failure, and the next file is tried.
        const bool handed = ::sendmsg(local, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        sodium_memzero(bytes.data(), bytes.size());
        ::close(local);
        if (handed)
        {
            Drop(connection);
            return true;
        }
    }
    return refuse("no program serves " + localService);
}

// The receiving half of Share's hand-over: builds a new open connection around the passed network
// socket and lets go of the local one that carried it. The key was checked by the sending process,
// so no handshake follows here.
bool TransportThread::Adopted(const std::shared_ptr<Connection>& connection, std::vector<BYTE>& body)
{
    FrameReader reader(body.data(), body.size());
    std::string service;
    std::string topic;
    std::string peer;
    BYTE sendKey[32];
    BYTE receiveKey[32];
    DWORD sent[2] = {};
    DWORD received[2] = {};
    const bool read = reader.Name(service) && reader.Name(topic) && reader.Name(peer) &&
                      reader.Raw(sendKey, sizeof(sendKey)) && reader.Dword(sent[0]) &&
                      reader.Dword(sent[1]) && reader.Raw(receiveKey, sizeof(receiveKey)) &&
                      reader.Dword(received[0]) && reader.Dword(received[1]) && reader.Done() &&
                      connection->passedFds.size() == 1;
    // Wiped whether or not the frame could be read, since it carries the session keys.
    sodium_memzero(body.data(), body.size());
    if (!read)
        return false;
    auto adopted = std::make_shared<Connection>();
    adopted->fd = connection->passedFds.front();
    // Ownership has moved to the adopted connection. If the list were not cleared, the Drop below
    // would close the network socket through ClosePassed.
    connection->passedFds.clear();
    SetNonBlocking(adopted->fd);
    // Sending and receiving each continue at the count the passing process had reached. The shift
    // binds tighter than the |, so high and low half combine as intended.
    adopted->seal.Start(sendKey, static_cast<std::uint64_t>(sent[1]) << 32 | sent[0]);
    adopted->splitter.Open(receiveKey, static_cast<std::uint64_t>(received[1]) << 32 | received[0]);
    sodium_memzero(sendKey, sizeof(sendKey));
    sodium_memzero(receiveKey, sizeof(receiveKey));
    adopted->network = true;
    adopted->peer = peer;
    adopted->instance = connection->instance;
    adopted->stage = Connection::Stage::Open;
    {
        Transport& transport = TheTransport();
        std::lock_guard lock(transport.mutex);
        AddConnectionLocked(transport, adopted);
    }
    Event event;
    event.type = Event::Type::ConnectRequest;
    event.connection = adopted;
    event.service = service;
    event.topic = topic;
    // The transport thread first polls the new connection in its next round, after this batch is
    // delivered, so the instance hears of the request before any frame of it.
    Queue(adopted, std::move(event));
    // The passing connection has done its work.
    Drop(connection);
    return true;
}

std::string MalformedLine(const Connection& connection)
{
    // Forged is asked first, because a record that fails its authentication deserves another
    // message than one that merely cannot be parsed.
    if (connection.splitter.Forged())
        return "DDE: a message from " + connection.peer +
               " failed its authentication (altered, replayed or out of order); the conversation ended";
    return "DDE: a malformed message from " + connection.peer + " ended the conversation";
}

// A frame of an open conversation for its instance.
Event FrameEvent(const std::shared_ptr<Connection>& connection, Kind kind, std::vector<BYTE>& body)
{
    Event event;
    event.type = Event::Type::Frame;
    event.connection = connection;
    event.kind = kind;
    event.body = std::move(body);
    return event;
}

// An answer a blocking call waits for goes straight to it: true when the frame was that. The
// waiter is woken after the connection's lock is let go, which it takes first thing; its event
// handle stays valid or, once closed, is never another's.
bool AnswerWaiter(Connection& connection, Kind kind, std::vector<BYTE>& body)
{
    HANDLE wake = nullptr;
    {
        std::lock_guard lock(connection.mutex);
        Connection::Waiter* waiter = connection.waiter;
        // A waiter is served once. With none present, or with another kind expected, the frame
        // stays untouched in body, and the caller queues it as an event.
        if (!waiter || waiter->done || kind != waiter->expect)
            return false;
        bool mine = kind == Kind::ConnectAck;
        if (kind == Kind::Reply && body.size() >= 4)
        {
            // The transaction number is read low byte first, whatever the processor's byte order:
            // the bytes 05 01 00 00 give 261. A Reply with another number, perhaps for a call that
            // gave up, is left to the instance.
            const DWORD xid = static_cast<DWORD>(body[0]) | static_cast<DWORD>(body[1]) << 8 |
                              static_cast<DWORD>(body[2]) << 16 | static_cast<DWORD>(body[3]) << 24;
            mine = xid == waiter->xid;
        }
        if (!mine)
            return false;
        waiter->body = std::move(body);
        waiter->done = true;
        wake = waiter->event;
        connection.waiter = nullptr;
    }
    if (wake)
        ::SetEvent(wake);
    return true;
}

// Each stage admits only the frames listed for it, and anything else returns false, which ends the
// connection. Only the transport thread comes here, so stages change on that thread alone.
bool TransportThread::Route(const std::shared_ptr<Connection>& connection, Kind kind, std::vector<BYTE>& body)
{
    switch (connection->stage)
    {
    case Connection::Stage::AwaitFirst: {
        // A local peer's first frame decides what it is: Adopt brings a network socket from
        // another process, Connect opens an ordinary conversation.
        if (kind == Kind::Adopt)
            return Adopted(connection, body);
        FrameReader reader(body.data(), body.size());
        BYTE version = 0;
        std::string service;
        std::string topic;
        if (kind != Kind::Connect || !reader.Byte(version) || !reader.Name(service) || !reader.Name(topic) ||
            !reader.Done() || version != kProtocolVersion)
            return false;
        connection->stage = Connection::Stage::Open;
        connection->deadline = 0;
        Event event;
        event.type = Event::Type::ConnectRequest;
        event.connection = connection;
        event.service = std::move(service);
        event.topic = std::move(topic);
        Queue(connection, std::move(event));
        return true;
    }
    case Connection::Stage::AwaitResponse:
        return kind == Kind::Response && Proven(connection, body);
    case Connection::Stage::AwaitConnect:
        return kind == Kind::Connect && Share(connection, body);
    default:
        break;
    }
    if (AnswerWaiter(*connection, kind, body))
        return true;
    // An acknowledgement nobody waits for has no meaning on an open conversation and is treated as
    // malformed.
    if (kind == Kind::ConnectAck)
        return false;
    Queue(connection, FrameEvent(connection, kind, body));
    return true;
}

void TransportThread::Read(const std::shared_ptr<Connection>& connection)
{
    // Shared with TakeInputForWaiter, so that one thread at a time receives and splits. Delivery
    // happens under the same lock; otherwise the other thread could read a later frame and deliver
    // it first.
    std::lock_guard read(connection->readMutex);
    ReadLocked(connection);
    DeliverBatches();
}

void TransportThread::ReadLocked(const std::shared_ptr<Connection>& connection)
{
    int fd;
    {
        std::lock_guard lock(connection->mutex);
        fd = connection->fd;
        if (fd < 0 || connection->ended)
            return;
    }
    BYTE buffer[kReadChunk];
    // At most 16 reads of 64 KiB, 1 MiB in all, so one busy peer cannot hold up the others. What
    // remains makes the next poll return at once.
    for (int round = 0; round < 16; ++round)
    {
        ssize_t got;
        if (connection->stage == Connection::Stage::AwaitFirst)
        {
            // A descriptor may come along (a network connection handed over).
            iovec part{buffer, sizeof(buffer)};
            // Holds up to four descriptors. Only one is expected, but each that arrives has to be
            // recorded so that it can be closed.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
            if (got > 0)
            {
                for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
                     header = CMSG_NXTHDR(&message, header))
                {
                    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                        continue;
                    // CMSG_LEN(0) is the size of the header alone. On 64-bit Linux one descriptor
                    // gives a length of 20 and a header of 16, hence one int.
                    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        int passed;
                        // Copied by bytes because the data area is not an int object and may not
                        // be aligned like one.
                        std::memcpy(&passed, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                        connection->passedFds.push_back(passed);
                    }
                }
            }
        }
        else
        {
            got =
                ::recv(fd, buffer, Unproven(*connection) ? kUnprovenReadChunk : sizeof(buffer), MSG_DONTWAIT);
        }
        // A peer that closed its sending side ends the conversation; the protocol has no half-open
        // state.
        if (got == 0)
            return End(connection);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;
            return End(connection);
        }
        connection->splitter.Feed(buffer, static_cast<std::size_t>(got));
        Kind kind;
        std::vector<BYTE> body;
        while (connection->splitter.Next(kind, body))
        {
            if (!Route(connection, kind, body))
            {
                if (!connection->logged)
                    Log("DDE: a malformed message from " + connection->peer + " ended the conversation");
                return End(connection);
            }
            // A frame may have finished the connection, as after a refusal or a hand-over. Frames
            // behind it in the same chunk are then not routed.
            bool stop;
            {
                std::lock_guard lock(connection->mutex);
                stop = connection->ended || connection->closeWhenFlushed;
            }
            if (stop)
                break;
        }
        if (connection->splitter.Malformed())
        {
            Log(MalformedLine(*connection));
            return End(connection);
        }
        // A short read suggests that the socket is empty, which saves a further call that would
        // only return EAGAIN. It also holds for every read of an unproven peer, 1024 bytes at
        // most, so such a peer gets one small read per pass.
        if (static_cast<std::size_t>(got) < sizeof(buffer))
            return;
    }
}

void TransportThread::Run()
{
    Transport& transport = TheTransport();
    std::vector<pollfd> polled;
    std::vector<Listener> listeners;
    std::vector<std::shared_ptr<Connection>> connections;
    for (;;)
    {
        {
            std::lock_guard lock(transport.mutex);
            for (int fd : transport.toClose)
                ::close(fd);
            transport.toClose.clear();
            // Connections that are done: closed once what they had to say is sent.
            std::erase_if(transport.connections, [](const std::shared_ptr<Connection>& connection) {
                std::lock_guard connectionLock(connection->mutex);
                // Bytes in out and frames not yet sealed both count as unsent. A connection that
                // has ended is closed regardless, since its output can go nowhere.
                const bool flushed =
                    connection->outStart >= connection->out.size() && connection->unsealed.empty();
                if (connection->fd >= 0 && connection->closeWhenFlushed && (flushed || connection->ended))
                {
                    ::close(connection->fd);
                    connection->fd = -1;
                }
                // Leaves the list only; events or callers that still hold the shared pointer keep
                // the object and see fd as -1.
                return connection->fd < 0;
            });
            if (transport.stop)
                break;
            // The round works on copies, so other threads may change the lists during poll. The
            // copied pointers keep the connections alive, and the order of the copies gives the
            // indexes used after poll.
            listeners = transport.listeners;
            connections = transport.connections;
        }
        polled.clear();
        polled.push_back(pollfd{transport.wakeFd, POLLIN, 0});
        for (const Listener& listener : listeners)
            polled.push_back(pollfd{listener.fd, POLLIN, 0});
        long long timeout = -1;
        const long long now = SteadyMs();
        for (const auto& connection : connections)
        {
            short events = 0;
            int fd;
            bool leftToWaiter;
            {
                std::lock_guard lock(connection->mutex);
                fd = connection->fd;
                // Blocking calls come one after another: the socket stays theirs for a pause
                // after the last, looked at again when it is over.
                leftToWaiter = connection->waiterReads ||
                               (connection->waiterLeftAt && now - connection->waiterLeftAt < kWaiterPauseMs);
                // The pause is over, so the mark is dropped and the transport thread reads this
                // socket again.
                if (!leftToWaiter)
                    connection->waiterLeftAt = 0;
                if (!connection->ended && !leftToWaiter)
                    events |= POLLIN;
                // Recorded under the lock for SetWaiterReads, which needs to wake the loop only if
                // the socket is being watched for input in this poll.
                connection->transportWatches = (events & POLLIN) != 0;
                if (connection->outStart < connection->out.size() || !connection->unsealed.empty())
                    events |= POLLOUT;
            }
            // A negative descriptor is skipped by poll. With the real one, poll would report
            // hang-ups and errors even when no events are asked for, and the loop would spin.
            polled.push_back(pollfd{events ? fd : -1, events, 0});
            // SetWaiterReads does not wake the loop when the blocking call stops reading, so the
            // loop itself looks again after at most 2 ms.
            if (leftToWaiter)
                timeout = timeout < 0 ? kWaiterPauseMs : std::min(timeout, kWaiterPauseMs);
            if (connection->deadline)
            {
                // Sleeps no longer than the nearest deadline: with 3000 ms left here and 2 ms for
                // a waiter elsewhere it sleeps 2 ms. A deadline already passed gives 0 and not a
                // negative number, which poll would take as endless.
                const long long left = static_cast<long long>(connection->deadline) - now;
                timeout = timeout < 0 ? std::max(0LL, left) : std::min(timeout, std::max(0LL, left));
            }
        }
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(timeout));
        if (ready < 0 && errno != EINTR)
            continue;
        if (polled[0].revents & POLLIN)
        {
            uint64_t count;
            // Reading sets the counter back to zero; otherwise the eventfd would stay readable and
            // poll would return at once each time.
            [[maybe_unused]] const ssize_t ignored = ::read(transport.wakeFd, &count, sizeof(count));
        }
        for (std::size_t i = 0; i < listeners.size(); ++i)
        {
            if (polled[1 + i].revents & POLLIN)
                Accept(listeners[i]);
        }
        // Taken anew after poll, which may have slept right up to a deadline.
        const long long after = SteadyMs();
        for (std::size_t i = 0; i < connections.size(); ++i)
        {
            const auto& connection = connections[i];
            // Follows the order in which polled was filled: the eventfd, the listeners, then the
            // connections. With two listeners the first connection is at index 3.
            const short revents = polled[1 + listeners.size() + i].revents;
            if (revents & POLLOUT)
                Flush(*connection);
            // Hang-ups and errors go through Read too, so that input still waiting is taken before
            // recv reports the end.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                Read(connection);
            if (connection->deadline && static_cast<long long>(connection->deadline) <= after)
            {
                connection->deadline = 0;
                Log("DDE: " + connection->peer + " did not finish its connection in time; closed");
                End(connection);
            }
            bool ended;
            {
                std::lock_guard lock(connection->mutex);
                ended = connection->ended;
            }
            // Catches ends that were only marked: by a failed write in Flush or by
            // TakeInputForWaiter on another thread.
            if (ended)
                End(connection);
        }
        DeliverBatches();
    }
    // Stopping: what is still queued to go is tried once, then everything closes.
    std::lock_guard lock(transport.mutex);
    for (const auto& connection : transport.connections)
    {
        // One attempt without blocking; stopping does not wait for slow peers.
        Flush(*connection);
        std::lock_guard connectionLock(connection->mutex);
        if (connection->fd >= 0)
            ::close(connection->fd);
        connection->fd = -1;
        if (connection->waiter)
        {
            // Without this a call still blocked on the connection would wait for an answer that
            // can no longer come.
            connection->waiter->failed = connection->waiter->done = true;
            if (connection->waiter->event)
                ::SetEvent(connection->waiter->event);
            connection->waiter = nullptr;
        }
    }
    transport.connections.clear();
    for (const Listener& listener : transport.listeners)
        ::close(listener.fd);
    transport.listeners.clear();
    transport.networkFd = -1;
    for (int fd : transport.toClose)
        ::close(fd);
    transport.toClose.clear();
}
} // namespace

void StartTransport()
{
    // Held through the join in StopTransport as well, so a start that comes at the same time waits
    // until the old thread is gone.
    std::lock_guard lifecycle(g_lifecycle);
    if (g_users++ > 0)
        return;
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        transport.stop = false;
        transport.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    g_thread = std::thread([] {
        TransportThread thread;
        thread.Run();
    });
}

void StopTransport()
{
    std::lock_guard lifecycle(g_lifecycle);
    if (g_users == 0 || --g_users > 0)
        return;
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        transport.stop = true;
    }
    Wake();
    // Only after the join may the eventfd be closed, since the thread polls it until it returns.
    g_thread.join();
    std::lock_guard lock(transport.mutex);
    ::close(transport.wakeFd);
    transport.wakeFd = -1;
    transport.networkRefused = false;
}

// Puts one finished frame on its way from any thread. With now it is written at once if nothing
// waits ahead of it; otherwise it gathers and the transport thread sends it. Frames for a
// connection that has ended are dropped silently.
void Send(Connection& connection, const std::vector<BYTE>& plain, bool now)
{
    bool wake = false;
    // The frames of a sealed connection gather until they go, and go sealed together.
    thread_local std::vector<BYTE> sealed;
    {
        std::lock_guard lock(connection.mutex);
        if (connection.fd < 0 || connection.ended)
            return;
        const std::vector<BYTE>* chosen = &plain;
        // Whether nothing was waiting before this frame. Only then may it be written directly, as
        // it would otherwise overtake older bytes, and only then is a wake needed, since an
        // earlier sender has already arranged one.
        bool idle = connection.outStart >= connection.out.size();
        if (connection.seal.Active())
        {
            idle = idle && connection.unsealed.empty();
            connection.unsealed.insert(connection.unsealed.end(), plain.begin(), plain.end());
            // Small frames gather up to kRecordBytes, so many share the cost of one seal. On
            // reaching that size, or with now, everything gathered so far is sealed as one record,
            // older frames first.
            if (!now && connection.unsealed.size() < kRecordBytes)
            {
                wake = idle;
                chosen = nullptr;
            }
            else
            {
                sealed.resize(connection.unsealed.size() + 4 + korvo::network::FrameSeal::kSealBytes);
                connection.seal.Seal(connection.unsealed.data(), connection.unsealed.size(), sealed.data());
                connection.unsealed.clear();
                chosen = &sealed;
            }
        }
        const std::vector<BYTE> none;
        const std::vector<BYTE>& frame = chosen ? *chosen : none;
        std::size_t sent = 0;
        if (now && idle)
        {
            while (sent < frame.size())
            {
                const ssize_t put = ::send(connection.fd, frame.data() + sent, frame.size() - sent,
                                           MSG_NOSIGNAL | MSG_DONTWAIT);
                if (put > 0)
                    sent += static_cast<std::size_t>(put);
                else if (put < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
        }
        // The unsent tail is kept. Even a record written in part has to be completed, or the
        // peer's splitter would lose its place in the stream.
        if (sent < frame.size())
        {
            connection.out.insert(connection.out.end(), frame.begin() + static_cast<std::ptrdiff_t>(sent),
                                  frame.end());
            wake = idle;
        }
        // The buffer is kept between calls to save allocations, but one grown by an unusually
        // large frame is given back.
        if (sealed.capacity() > 4 * kRecordBytes)
            std::vector<BYTE>().swap(sealed);
    }
    if (!wake)
        return;
    // What can wait goes out when the sending thread next looks at its queue, with everything
    // it sent until then (a cycle's advise data, a round of acknowledgements) in one write.
    thread_local bool flushScheduled = false;
    // One scheduled flush per thread serves all its connections, because a wake makes the loop
    // look at each of them.
    if (now || flushScheduled)
    {
        if (now)
            Wake();
        return;
    }
    flushScheduled = true;
    // The call is posted to the sending thread itself, so it clears the same thread-local flag
    // that was set above. If posting fails, the transport thread is woken at once and only the
    // gathering is lost.
    if (!::PostThreadCall(::GetCurrentThreadId(), [] {
            flushScheduled = false;
            Wake();
        }))
    {
        flushScheduled = false;
        Wake();
    }
}

// Lets the output already queued leave and then has the transport thread close the socket; the
// caller must not close it itself.
void CloseWhenFlushed(const std::shared_ptr<Connection>& connection)
{
    {
        std::lock_guard lock(connection->mutex);
        connection->closeWhenFlushed = true;
    }
    Wake();
}

// For connections opened by this process, whose socket ConnectLocal returns in blocking mode. The
// transport thread owns the descriptor from here on, and the wake makes it poll the connection now
// and not only after its next event.
void AddConnection(const std::shared_ptr<Connection>& connection)
{
    SetNonBlocking(connection->fd);
    {
        Transport& transport = TheTransport();
        std::lock_guard lock(transport.mutex);
        AddConnectionLocked(transport, connection);
    }
    Wake();
}

// Removes the sockets that processes which ended left in the folder ("i.<pid>.<instance>" and
// "s.<service>.<order>.<pid>.<instance>"): a process killed outright removes nothing. Only those
// of processes that no longer exist go (a living one may not be listening yet).
void RemoveEndedProcessesSockets(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    // The names are collected first and removed after the folder is closed, so the listing does
    // not change while it is being read.
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, 2, "i.") != 0 && name.compare(0, 2, "s.") != 0)
            continue;
        // The pid is the part between the last two dots in both forms of name: for "i.4711.3" the
        // dots are at 6 and 1, which leaves "4711". Names without two dots or with an empty part
        // are passed over.
        const std::size_t last = name.rfind('.');
        const std::size_t before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('.', last - 1);
        if (before == std::string::npos || last - before < 2)
            continue;
        const std::string digits = name.substr(before + 1, last - before - 1);
        // Nine digits at most keep the value within pid_t, so stol cannot overflow and the cast
        // loses nothing.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH counts as
        // gone; a refusal for lack of permission means that it is alive.
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ended.push_back(folder + "/" + name);
    }
    ::closedir(directory);
    for (const std::string& path : ended)
        ::unlink(path.c_str());
}

// Gives the instance its own socket file and hands the listener to the transport thread. Calling
// it again while listening changes nothing, and on failure listenFd and listenPath stay as they
// were.
bool ListenLocked(Instance& instance)
{
    if (instance.listenFd >= 0)
        return true;
    const std::string folder = SocketFolder();
    if (folder.empty())
    {
        Log("DDE: the run-time folder is not private to this user; no service can be offered");
        return false;
    }
    RemoveEndedProcessesSockets(folder);
    const std::string path = folder + "/i." + std::to_string(::getpid()) + "." + std::to_string(instance.id);
    sockaddr_un address;
    if (!FillAddress(path, address))
    {
        Log("DDE: the socket path " + path + " is too long; no service can be offered");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(path.c_str());
    // The mode is narrowed between bind and listen, so nobody can connect while the file still has
    // its default permissions.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0)
    {
        Log("DDE: cannot listen at " + path + ": " + std::strerror(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    instance.listenFd = fd;
    instance.listenPath = path;
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        transport.listeners.push_back(Listener{fd, false, instance.id});
    }
    Wake();
    return true;
}

// Offers a service as a hard link to the instance's socket file, so one listener answers under
// many names. ListenLocked has to succeed first, as there is no file to link to before.
bool LinkServiceLocked(Instance& instance, HSZ service)
{
    const std::string folder = SocketFolder();
    if (folder.empty())
        return false;
    // The name orders the instances of a service by the time they registered.
    const auto order =
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
    char orderText[17];
    // Sixteen hex digits with leading zeros, so sorting the names as text also sorts them by time:
    // 255 becomes 00000000000000ff and comes before 0000000000000100. The seventeenth char is the
    // terminating null.
    std::snprintf(orderText, sizeof(orderText), "%016llx", order);
    const std::string path = folder + "/s." + Hex12(FoldedService(StringTextLocked(service))) + "." +
                             orderText + "." + std::to_string(::getpid()) + "." + std::to_string(instance.id);
    sockaddr_un address;
    if (!FillAddress(path, address) || ::link(instance.listenPath.c_str(), path.c_str()) != 0)
    {
        Log("DDE: cannot offer the service at " + path);
        return false;
    }
    instance.serviceLinks[service] = path;
    return true;
}

void UnlinkServiceLocked(Instance& instance, HSZ service)
{
    auto it = instance.serviceLinks.find(service);
    if (it == instance.serviceLinks.end())
        return;
    ::unlink(it->second.c_str());
    instance.serviceLinks.erase(it);
}

void StopListeningLocked(Instance& instance)
{
    // The names go first, so that no new caller finds the instance while its listener is being
    // taken down.
    for (const auto& [service, path] : instance.serviceLinks)
        ::unlink(path.c_str());
    instance.serviceLinks.clear();
    instance.services.clear();
    if (instance.listenFd < 0)
        return;
    ::unlink(instance.listenPath.c_str());
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        // Removing the listener and retiring its descriptor under one lock means that the
        // transport thread sees both at once: it closes the descriptor at the top of a round and
        // does not poll it again.
        std::erase_if(transport.listeners,
                      [&](const Listener& listener) { return listener.fd == instance.listenFd; });
        RetireLocked(transport, instance.listenFd);
    }
    instance.listenFd = -1;
    instance.listenPath.clear();
    Wake();
}

std::vector<std::string> ServiceSocketFiles(const std::string& service)
{
    std::vector<std::string> files;
    const std::string folder = SocketFolder();
    if (folder.empty())
        return files;
    // The closing dot belongs to the prefix, so only the full hash matches.
    const std::string prefix = "s." + Hex12(FoldedService(service)) + ".";
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                files.push_back(folder + "/" + name);
        }
        ::closedir(directory);
    }
    // readdir gives no particular order. Sorted, the instance that registered first comes first,
    // because the time follows the common prefix.
    std::sort(files.begin(), files.end());
    return files;
}

// Returns a connected descriptor in blocking mode that the caller owns, or -1. On success peer is
// filled with a description for the log.
int ConnectLocal(const std::string& path, std::string& peer)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        // Nobody listens behind the file: its process ended without removing it.
        if (errno == ECONNREFUSED)
            ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    if (!PeerIsThisUser(fd, nullptr))
    {
        Log("DDE: " + path + " belongs to another user; not connected");
        ::close(fd);
        return -1;
    }
    peer = DescribeLocalPeer(fd);
    return fd;
}

std::string DescribeLocalPeer(int fd)
{
    pid_t pid = 0;
    // Only the pid is of interest here. If it cannot be read it stays 0, and the text becomes
    // "process 0 (unknown)".
    PeerIsThisUser(fd, &pid);
    std::string program;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, program);
    return "process " + std::to_string(pid) + " (" + (program.empty() ? "unknown" : program) + ")";
}

void ListenNetworkLocked()
{
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        if (transport.networkFd >= 0)
            return;
    }
    const NetworkSettings settings = ReadNetworkSettings();
    if (!settings.enabled)
        return;
    BYTE key[32];
    if (!ReadNetworkKey(key, true))
        return;
    // Read only to learn whether there is a key before the port is opened. Proven calls
    // ReadNetworkKey again for each handshake, so no copy is kept.
    sodium_memzero(key, sizeof(key));
    const std::string port = std::to_string(settings.port);
    int error = 0;
    const int fd = korvo::network::ListenTcp(settings.address, settings.port, error);
    if (fd < 0)
    {
        // Another program of this computer may listen already; it then serves the shares.
        if (error == 0)
            Log("DDE: the network address " + settings.address +
                " (NetworkDdeAddress) is not known; not listening");
        else if (error != EADDRINUSE)
            Log("DDE: cannot listen for network conversations on " + settings.address + ":" + port + ": " +
                std::strerror(error));
        return;
    }
    {
        std::lock_guard lock(transport.mutex);
        transport.networkFd = fd;
        transport.listeners.push_back(Listener{fd, true, 0});
    }
    Wake();
}

void StopNetworkLocked()
{
    Transport& transport = TheTransport();
    {
        std::lock_guard lock(transport.mutex);
        if (transport.networkFd < 0)
            return;
        // Only the listener goes; network conversations already accepted stay in the connection
        // list and carry on.
        std::erase_if(transport.listeners, [&](const Listener& listener) { return listener.network; });
        RetireLocked(transport, transport.networkFd);
        transport.networkFd = -1;
    }
    Wake();
}

// Passes the right to read the socket between the transport thread and a blocking call. Taking it
// wakes the loop if that is watching the socket; giving it back only notes the time, from which
// the short pause is counted.
void SetWaiterReads(Connection& connection, bool reads)
{
    bool wake = false;
    {
        std::lock_guard lock(connection.mutex);
        if (connection.waiterReads == reads)
            return;
        connection.waiterReads = reads;
        if (reads)
            wake = connection.transportWatches;
        else
            connection.waiterLeftAt = SteadyMs();
    }
    if (wake)
        Wake();
}

// Lets a thread in a blocking call read the socket itself, which saves a change of threads per
// answer. It reads once without blocking: true means the wait may go on or is answered, false that
// the connection is at its end.
bool TakeInputForWaiter(const std::shared_ptr<Connection>& connection)
{
    std::vector<Event> events;
    bool keep = true;
    {
        std::lock_guard read(connection->readMutex);
        int fd;
        {
            std::lock_guard lock(connection->mutex);
            fd = connection->fd;
            // Handshake stages belong to the transport thread, which alone runs Route, so only an
            // open conversation is read here.
            if (fd < 0 || connection->ended || connection->stage != Connection::Stage::Open)
                return false;
        }
        BYTE buffer[kReadChunk];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return true; // the transport thread took it
        if (got <= 0)
            return false; // the transport thread sees the end as well and ends the conversation
        connection->splitter.Feed(buffer, static_cast<std::size_t>(got));
        Kind kind;
        std::vector<BYTE> body;
        bool malformed = false;
        while (connection->splitter.Next(kind, body))
        {
            // The awaited answer goes to the waiter, and the loop continues, since frames for the
            // instance may follow in the same chunk.
            if (AnswerWaiter(*connection, kind, body))
                continue;
            if (kind == Kind::ConnectAck)
            {
                malformed = true;
                break;
            }
            events.push_back(FrameEvent(connection, kind, body));
        }
        if (malformed || connection->splitter.Malformed())
        {
            // The transport thread ends the conversation, as for what it reads itself.
            Log(MalformedLine(*connection));
            {
                std::lock_guard lock(connection->mutex);
                connection->logged = true;
                connection->ended = true;
            }
            Wake();
            keep = false;
        }
        // Still under readMutex, so the transport thread cannot deliver later frames before these.
        // Frames split off before a malformed one are delivered too.
        if (!events.empty())
            Deliver(connection->instance, events);
    }
    return keep;
}
} // namespace korvo::dde
