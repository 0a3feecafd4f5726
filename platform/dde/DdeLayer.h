// The layer's own state, shared by its sources: instances, conversations, connections (the
// sockets with their buffers) and the events that the transport thread hands to an instance's
// thread. Not for use outside platform/dde.
#pragma once

#include "platform/dde/DdeWire.h"
#include "platform/dde/Ddeml.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvo::dde
{
// One socket: a local or network conversation, or a connection still on its way to being one.
// The transport thread reads and writes it; the instance's thread sends through it.
struct Connection
{
    enum class Stage
    {
        // Server side, local: the first frame (Connect, or Adopt from the network listener)
        // is awaited.
        AwaitFirst,
        // Server side, network: the peer's answer to the challenge is awaited, then Connect.
        AwaitResponse,
        AwaitConnect,
        // Connect went to the instance's thread; its answer is awaited there.
        AwaitAccept,
        // Client side until the answer to Connect, then both sides.
        Open
    };

    // A blocking call of the instance's thread waiting for one answer.
    struct Waiter
    {
        DWORD xid = 0;
        Kind expect = Kind::Reply;
        HANDLE event = nullptr;
        bool done = false;
        bool failed = false;
        std::vector<BYTE> body;
    };

    int fd = -1;
    bool network = false;
    std::string peer;    // for log lines
    std::string address; // a network peer's address, for the limits before the proof
    DWORD instance = 0;

    // One reader at a time (the transport thread, or a blocking call's thread taking its
    // answer itself) reads the socket and uses the splitter and stage, and hands on what it
    // read before letting go, so that frames reach their instances in order.
    std::mutex readMutex;
    Stage stage = Stage::Open;
    FrameSplitter splitter;
    BYTE serverNonce[32] = {};
    ULONGLONG deadline = 0; // steady milliseconds; 0: none
    // Descriptors that came with the bytes (a network connection handed over).
    std::vector<int> passedFds;
    // Why it ends has been logged already.
    bool logged = false;

    // Under `mutex`.
    std::mutex mutex;
    // A proven network connection seals what it sends (the splitter opens what comes): the
    // frames gather in `unsealed` until they go, then go as one sealed record.
    korvo::network::FrameSeal seal;
    std::vector<BYTE> unsealed;
    std::vector<BYTE> out;
    std::size_t outStart = 0;
    bool closeWhenFlushed = false;
    bool ended = false; // end of stream, an error or a malformed frame: no more input
    bool endReported = false;
    HCONV conversation = nullptr;
    Waiter* waiter = nullptr;
    // A blocking call's thread reads the socket for its answer: the transport thread leaves
    // it out of its poll meanwhile and for a pause after (from waiterLeftAt, steady
    // milliseconds), so that the answer does not wake both; transportWatches says whether the
    // transport thread's poll has it now.
    bool waiterReads = false;
    long long waiterLeftAt = 0;
    bool transportWatches = false;
};

struct Event
{
    enum class Type
    {
        ConnectRequest, // service and topic in `service`, `topic`
        Frame,
        Ended
    };
    Type type = Type::Frame;
    std::shared_ptr<Connection> connection;
    Kind kind = Kind::Terminate;
    std::vector<BYTE> body;
    std::string service;
    std::string topic;
};

struct AdviseLink
{
    HSZ item = nullptr;
    UINT format = 0;
    bool ackRequested = false;
    bool noData = false;
    bool awaitingAck = false;
    bool postWaiting = false;
};

struct PendingTransaction
{
    UINT type = 0;
    UINT format = 0;
    HSZ item = nullptr;
};

struct Conversation
{
    HCONV id = nullptr;
    DWORD instance = 0;
    bool client = false;
    HSZ service = nullptr;
    HSZ topic = nullptr;
    std::shared_ptr<Connection> connection;
    // Client side: the asynchronous transactions awaiting their answers.
    std::unordered_map<DWORD, PendingTransaction> pending;
    // Server side: the links by item, one per format.
    std::unordered_map<HSZ, std::vector<AdviseLink>> links;

    AdviseLink* FindLink(HSZ item, UINT format)
    {
        auto it = links.find(item);
        if (it == links.end())
            return nullptr;
        for (AdviseLink& link : it->second)
        {
            if (link.format == format)
                return &link;
        }
        return nullptr;
    }
    AdviseLink& AddLink(HSZ item, UINT format)
    {
        if (AdviseLink* link = FindLink(item, format))
            return *link;
        return links[item].emplace_back(AdviseLink{item, format});
    }
    bool RemoveLink(HSZ item, UINT format)
    {
        auto it = links.find(item);
        if (it == links.end())
            return false;
        const std::size_t before = it->second.size();
        std::erase_if(it->second, [&](const AdviseLink& link) { return link.format == format; });
        const bool removed = it->second.size() != before;
        if (it->second.empty())
            links.erase(it);
        return removed;
    }
};

struct Instance
{
    DWORD id = 0;
    DWORD thread = 0;
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    bool filterInits = false;
    std::unordered_map<HSZ, int> strings; // string handles held, with their counts
    std::vector<HSZ> services;
    // The local listener: its socket file and one link per service.
    int listenFd = -1;
    std::string listenPath;
    std::map<HSZ, std::string> serviceLinks;
    std::map<HCONV, std::shared_ptr<Conversation>> conversations;
    std::deque<Event> inbox;
    bool dispatchPosted = false;
    int blocking = 0;
    bool deferred = false;
    DWORD nextXid = 0;
};

// The one lock of the layer's tables (instances, strings, data handles, conversations).
std::mutex& LayerLock();
// With the lock held.
Instance* FindInstance(DWORD id);
// The instance of the calling thread with this id, or null with its last error set (the
// error goes nowhere for an unknown instance).
Instance* OwnInstance(DWORD id);
Conversation* FindConversation(HCONV id, Instance** instance = nullptr);
// The first instance of this process that registered the service; 0 when none.
DWORD FindServingInstanceLocked(HSZ service);
HCONV NewConversationId();

// Strings (lock held). A text stays in the table while someone holds its handle: an
// instance, a registered service, a conversation (its service, topic and each advise link's
// item) or a transaction while it is handled; the last release removes it.
// The handle of a text that is in the table now, or null; makes none.
HSZ StringHandleLocked(std::string_view text);
// The handle of the text, made when new, with one hold more.
HSZ MakeStringLocked(std::string_view text);
// One hold more on a handle in the table; false for an unknown handle.
bool HoldStringLocked(HSZ hsz);
// One hold less; an unknown handle is left alone.
void ReleaseStringLocked(HSZ hsz);
std::string StringTextLocked(HSZ hsz);
bool IsStringHandleLocked(HSZ hsz);
// How many texts the table holds.
std::size_t StringCountLocked();
// Drops what an instance holds of strings and data handles.
void ReleaseInstanceHandlesLocked(DWORD instance);

// Data handles (lock held).
HDDEDATA NewDataLocked(DWORD instance, std::vector<BYTE> bytes, HSZ item, UINT format, bool appOwned);
// The bytes and format of a handle handed to the layer; the handle goes unless the
// application owns it. False for an unknown handle.
bool TakeDataLocked(HDDEDATA data, std::vector<BYTE>& bytes, UINT& format);
void FreeDataLocked(HDDEDATA data);

// Formats on the wire.
bool FormatToWire(UINT format, WireFormat& wire);
UINT FormatFromWire(const WireFormat& wire);

// Log lines of the layer.
void Log(const std::string& line);

// The transport (DdeTransport.cpp).
void StartTransport();
void StopTransport();
// Sends a whole frame; `now` tries to write it at once (answers and requests), otherwise the
// transport thread writes it with what follows (advise data).
void Send(Connection& connection, const std::vector<BYTE>& frame, bool now);
// Sends what is left, then closes the socket.
void CloseWhenFlushed(const std::shared_ptr<Connection>& connection);
void AddConnection(const std::shared_ptr<Connection>& connection);
// Local listening (DdeTransport.cpp), lock held.
bool ListenLocked(Instance& instance);
bool LinkServiceLocked(Instance& instance, HSZ service);
void UnlinkServiceLocked(Instance& instance, HSZ service);
void StopListeningLocked(Instance& instance);
// The local instances of a service, in the order they registered, as socket files.
std::vector<std::string> ServiceSocketFiles(const std::string& service);
// Connects to a socket file; -1 when nobody answers there (a file left by an ended process is
// removed) or the peer is another user.
int ConnectLocal(const std::string& path, std::string& peer);
std::string DescribeLocalPeer(int fd);
// Whether this process listens for network conversations; starts listening when the setting
// is on and nobody on this computer listens yet (lock held).
void ListenNetworkLocked();
void StopNetworkLocked();

// The network (DdeNetwork.cpp).
struct NetworkSettings
{
    bool enabled = false;
    std::string address = "127.0.0.1";
    WORD port = 0;
};
NetworkSettings ReadNetworkSettings();
// "\\computer\NDDE$": the computer; otherwise empty.
std::string NetworkComputer(std::string_view service);
// The installation's key; false when there is none or it is not kept privately. With `make`
// a missing key is made.
bool ReadNetworkKey(BYTE key[32], bool make);
// The keys of a proven network connection's frames, one for each direction.
struct SessionKeys
{
    BYTE toServer[32];
    BYTE toClient[32];
    ~SessionKeys();
};
// Client side: connects and proves the key in both directions; -1 on failure (logged).
int ConnectNetwork(const std::string& computer, WORD port, std::string& peer, SessionKeys& keys);
// Both sides: the session's keys from the installation key and the nonces of the proof.
void DeriveSessionKeys(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32],
                       SessionKeys& keys);
// Server side: the tag the client must show, and the proof the server gives.
void ClientTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32]);
void ServerTag(const BYTE key[32], const BYTE serverNonce[32], const BYTE clientNonce[32], BYTE tag[32]);
bool VerifyTag(const BYTE expected[32], const BYTE given[32]);
void RandomBytes(BYTE* bytes, std::size_t size);
// The local service and topic of a share; false when the share is not offered.
bool MapShare(const std::string& share, std::string& service, std::string& topic);

// Events to an instance's thread (DdeInstance.cpp): called by the transport thread.
void Deliver(DWORD instance, Event event);
// Several events at once, in their order.
void Deliver(DWORD instance, std::vector<Event>& events);
// A blocking call of the instance's thread: runs other instances' callbacks of the thread
// while it waits for the answer, which it reads off the connection itself; false on time-out
// or when the connection ended.
bool WaitForAnswer(DWORD instance, const std::shared_ptr<Connection>& connection, Connection::Waiter& waiter,
                   DWORD milliseconds);
// For that thread (DdeTransport.cpp): takes what the open connection has, gives the waiter its
// answer and hands the rest to the instances as the transport thread does. False when the
// thread should leave the reading to the transport thread (the end of input, a frame that
// ends the conversation, a connection not open).
bool TakeInputForWaiter(const std::shared_ptr<Connection>& connection);
// Says whether that thread reads the connection now; the transport thread hears of the start
// at once and takes the socket back after a pause.
void SetWaiterReads(Connection& connection, bool reads);

// Handling of events on the instance's thread (DdeConversation.cpp).
void HandleEvent(DWORD instance, Event& event);
// Ends a conversation from this side (no callback here; the peer sees it end), lock held.
void EndConversationLocked(Instance& instance, HCONV id, bool tell);
} // namespace korvo::dde
