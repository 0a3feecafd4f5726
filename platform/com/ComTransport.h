// Inside the component layer: the local transport between processes of one installation and
// one user. Each process that takes part listens on a Unix domain socket named after its
// endpoint in a private folder (mode 0700, owned by the user) of the user's runtime folder,
// one folder per installation; a peer is accepted only when the socket's credentials name the
// same user. The folder also holds the table of running class objects ("class-{CLSID}" files
// naming the endpoint that serves the class).
//
// Messages on a connection (little-endian): u32 length of the rest, u8 kind, then by kind
//   hello   u16 version, u16 length, endpoint name
//   call    u64 call id, u64 object, IID, u16 method, u32 payload length, payload, references
//   answer  u64 call id, i32 status, u32 payload length, payload, references
//   release u64 object, u64 count
//   redeem  u64 object, u64 token
// Object 0 is the process itself: method 1 gives a class object (CLSID, IID), 2 asks an
// object for an interface (object, IID), 3 holds an object for another endpoint (object,
// endpoint) and answers the token.
//
// Network calls (opt-in per installation, NetworkCom.h) use the same messages over TCP after a
// proof of the installation's network key in both directions, before either side says hello:
//   challenge (server)  u16 version, 32-byte nonce Ns
//   response (client)   32-byte nonce Nc, HMAC of "KCOM client", Ns, Nc
//   proof (server)      HMAC of "KCOM server", Nc, Ns
// From hello on every frame both ways travels sealed (korvo::network::FrameSeal) under the keys
// that BLAKE2b keyed with the installation key makes of "KCOM session", Ns and Nc.
// A network peer is known by the endpoint name it says; it is served the class objects that
// the listening process registered, nothing of other processes.
#pragma once

#include "platform/base/NetworkKey.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/NetworkCom.h"

#include <condition_variable>
#include <thread>

namespace korvo::com
{
class Connection;

class Transport
{
public:
    explicit Transport(Runtime& runtime);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // The private folder of the installation (host form), made and checked on first use;
    // empty when it cannot be used safely (then nothing goes between processes).
    const std::string& Folder();
    // Starts listening; false when the folder cannot be used.
    bool Listen();
    // The connection to an endpoint, made when there is none.
    std::shared_ptr<Connection> Connect(const std::string& endpoint, HRESULT& error);
    // Starts listening for network calls when the installation's setting says so and nobody
    // on this computer listens on its address and port yet.
    void ListenNetwork();
    // A proven connection to the program that serves network calls on `computer`, made when
    // there is none; null with the error (logged) otherwise. `self` is set when that program
    // is this one.
    std::shared_ptr<Connection> ConnectNetwork(const std::string& computer,
                                               const NetworkComSettings& settings, HRESULT& error,
                                               bool& self);
    // Whether a live connection of a local program, other than `connection`, is known by the
    // name.
    bool NameInUse(const std::string& name, const Connection* connection);

    // The table of running class objects.
    void PublishClass(REFCLSID clsid);
    void WithdrawClass(REFCLSID clsid);
    // The endpoint serving the class, or empty (stale entries of ended processes are removed).
    std::string FindClassServer(REFCLSID clsid);
    // Removes the entry when it still names that endpoint (which could not be reached).
    void ForgetClassServer(REFCLSID clsid, const std::string& endpoint);
    // Serialises starting servers of one class between processes: an open lock file, or -1.
    int LockClassStart(REFCLSID clsid);
    void UnlockClassStart(int fd);

    // Everything closes; called once by the runtime's shutdown.
    void Stop();

    // Called by a connection when it has ended.
    void ConnectionEnded(Connection& connection);

    Runtime& GetRuntime() { return m_runtime; }

private:
    void AcceptLoop(int listenFd);
    void AcceptNetworkLoop(int listenFd);
    std::shared_ptr<Connection> Adopt(int fd, std::string expectedPeer, bool outgoing,
                                      std::string networkPeer = std::string());

    Runtime& m_runtime;
    std::mutex m_mutex;
    bool m_folderChecked = false;
    std::string m_folder;
    int m_listenFd = -1;
    std::string m_socketPath;
    std::thread m_acceptThread;
    int m_networkFd = -1;
    std::thread m_networkThread;
    // Network connections by "computer:port", for the activations that follow.
    std::map<std::string, std::weak_ptr<Connection>> m_networkTargets;
    // Addresses turned away beyond the limits of unproven peers, with how many since the last
    // that was let in (the first of a run is logged).
    std::map<std::string, std::size_t> m_turnedAway;
    bool m_stopped = false;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<CLSID> m_published;
};

class Connection final : public Channel, private WaitInput
{
public:
    // `networkPeer` (the peer's address) makes it a network connection, proven by the key.
    Connection(Transport& transport, int fd, bool outgoing, std::string networkPeer = std::string());
    ~Connection() override;

    const std::string& PeerEndpoint() const override { return m_peer; }
    const std::string& NetworkPeer() const override { return m_networkPeer; }
    bool Alive() const override { return m_alive.load(); }
    Reply Call(std::uint64_t oid, REFIID iid, std::uint16_t method, WireWriter& arguments) override;
    HRESULT QueryRemoteInterface(std::uint64_t oid, REFIID iid) override;
    void ReleaseReferences(std::uint64_t oid, std::int64_t count) override;
    HRESULT PinForTransfer(std::uint64_t oid, const std::string& forEndpoint, std::uint64_t& token) override;
    void Redeem(std::uint64_t oid, std::uint64_t token) override;

    // Asks the peer for a class object: the proxy (with a reference) or the error.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, IUnknown** object);

    // Says hello (outgoing) or waits for the peer's (incoming), then reads until the end.
    void Start(std::string expectedPeer);
    // Closes; pending calls fail with RPC_E_DISCONNECTED. Safe from any thread, more than once.
    void Close();
    // Waits for the reading thread (not from it).
    void Join();
    bool Ended() const { return m_ended.load(); }
    // The peer's name is known (the handshake is done).
    bool Named() const { return m_named.load(); }
    bool Network() const { return !m_networkPeer.empty(); }
    // The network connection reached this very program.
    bool ReachedSelf() const { return m_self.load(); }
    // The peer sent something malformed: answer with RPC_E_INVALID_DATA where a call can be
    // named, then close.
    void Fault(std::uint64_t callId);
    bool Send(const std::vector<std::uint8_t>& frame);

private:
    void ReadLoop(std::string expectedPeer);
    // Whether the reading thread may watch the socket now; it waits while callers read for
    // themselves. False once the connection is closed.
    bool ReaderMayWatch();
    // Takes the frames that are there off the socket (none when another reader took them)
    // and hands them on; false once the input has ended.
    bool ReadFrames();
    bool ReadExactly(void* buffer, std::size_t size);
    // WaitInput: a caller waiting for its answer reads the socket itself.
    int Descriptor() const override { return m_fd; }
    void Watching(bool on) override;
    void Take() override;
    bool Handshake(const std::string& expectedPeer);
    bool ProveKey();
    // Both directions sealed from now on, under the keys of this proof.
    void StartSession(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32]);
    // Reads a sealed frame's `length` bytes and opens them into `frame` (logged when it fails).
    bool ReadSealed(std::uint32_t length, std::vector<std::uint8_t>& frame);
    bool ReadSmallFrame(std::uint8_t kind, std::vector<std::uint8_t>& body, std::size_t size);
    void HandleFrame(const std::vector<std::uint8_t>& frame);
    void HandleCall(std::uint64_t callId, std::uint64_t oid, const IID& iid, std::uint16_t method,
                    std::vector<std::uint8_t> payload, std::vector<WireReference> references);
    void HandleService(std::uint64_t callId, std::uint16_t method, std::vector<std::uint8_t> payload);
    void SendAnswer(std::uint64_t callId, Reply& reply);
    Reply Request(std::uint64_t oid, const IID& iid, std::uint16_t method, WireWriter& arguments);

    Transport& m_transport;
    int m_fd;
    bool m_outgoing;
    std::string m_networkPeer;
    std::atomic<bool> m_self{false};
    std::string m_peer;
    std::atomic<bool> m_alive{true};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_named{false};
    std::mutex m_writeMutex;
    // A proven network connection's frames after the proof: what it sends (under
    // m_writeMutex) and what it reads (by the one reader).
    korvo::network::FrameSeal m_sendSeal;
    korvo::network::FrameSeal m_openSeal;
    std::mutex m_pendingMutex;
    std::uint64_t m_nextCall = 1;
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> m_pending;
    std::thread m_reader;
    // One thread at a time reads and hands on frames (m_readMutex): the reading thread, or a
    // caller waiting for its answer, which so takes it without a second thread's wake-up.
    // What was received and not taken yet: m_in[m_inStart, m_inEnd).
    std::mutex m_readMutex;
    std::vector<std::uint8_t> m_in = std::vector<std::uint8_t>(4096);
    std::size_t m_inStart = 0;
    std::size_t m_inEnd = 0;
    std::vector<std::uint8_t> m_frame;
    // While callers watch the socket the reading thread stays out of it, until none has
    // waited for a pause (m_waits counts the calls sent); a caller takes it out of its poll
    // through m_kickFd (an event counter; -1: callers do not read). Callers read only once
    // the handshake is done (m_shared).
    std::mutex m_roleMutex;
    std::condition_variable m_roleChanged;
    int m_watching = 0;
    std::uint64_t m_waits = 0;
    std::uint64_t m_waitsSeen = 0;
    bool m_readerWatches = false;
    int m_kickFd = -1;
    std::atomic<bool> m_shared{false};
    // How long one read waits for input, in milliseconds (-1: no limit; the handshake's limit
    // until the peer is known).
    int m_readLimit = -1;
    // An incoming network peer's whole handshake ends by then (steady milliseconds; 0: none).
    long long m_readDeadline = 0;
    std::mutex m_startMutex;
    std::condition_variable m_started;
    bool m_handshakeDone = false;
    bool m_handshakeOk = false;
};
} // namespace korvo::com
