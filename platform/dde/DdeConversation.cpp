// Conversations: connecting, transactions of clients, advise links of servers, and what an
// instance's thread does with every message that arrives.
#include "platform/dde/DdeLayer.h"

#include "platform/base/NetworkKey.h"
#include "platform/base/Sync.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace korvo::dde
{
namespace
{
// Where a computer of "\\computer\NDDE$" is reached: where the installation's list of
// computers maps it (korvo::network::ComputerAddress), on the port its "DdePort" (DWORD) gives,
// else on the installation's own port.
void ResolveNetworkComputer(const std::string& computer, std::string& host, WORD& port)
{
    // The port parameter comes in holding the installation's own port and is changed only by a
    // usable entry. The range check comes before the cast because a WORD cannot hold more: 65535
    // is taken, while 65536 would become 0 and is ignored.
    host = korvo::network::ComputerAddress(computer);
    DWORD value = 0;
    if (korvo::network::ComputerDword(computer, "DdePort", value) && value > 0 && value < 65536)
        port = static_cast<WORD>(value);
}

// How long a server may take to answer a connection request.
constexpr DWORD kConnectAnswerMs = 10000;

// The value 1 stands for TRUE where a result has the type of a data handle. It is not an entry of
// the data table, so it must not reach TakeDataLocked or FreeDataLocked.
const HDDEDATA kTrue = reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(1));

struct CallbackTarget
{
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
};

// Copies what a callback needs out of the instance under the layer's lock, so the lock can be let
// go before the application is called. An unknown instance gives a null callback, which Call turns
// into a null result.
CallbackTarget TargetOf(DWORD id)
{
    std::lock_guard lock(LayerLock());
    Instance* instance = FindInstance(id);
    return instance ? CallbackTarget{instance->callback, instance->flags} : CallbackTarget{};
}

// Every callback in these functions goes through here, and the caller must not hold the layer's
// lock: the application may call DdePostAdvise, DdeDisconnect or DdeClientTransaction from inside,
// and these take it themselves. For the same reason, callers look up instance, conversation and
// link again by id after a call instead of keeping pointers across it.
HDDEDATA Call(DWORD id, UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
              ULONG_PTR data1, ULONG_PTR data2)
{
    const CallbackTarget target = TargetOf(id);
    if (!target.callback)
        return nullptr;
    return target.callback(type, format, conversation, hsz1, hsz2, data, data1, data2);
}

// A data handle that lives for one callback.
HDDEDATA TemporaryData(DWORD id, const BYTE* bytes, std::size_t size, HSZ item, UINT format)
{
    std::lock_guard lock(LayerLock());
    return NewDataLocked(id, std::vector<BYTE>(bytes, bytes + size), item, format, false);
}

// Pairs with TemporaryData after the callback returns. Null is accepted so that callers can pass
// the handle of a transaction that carried no data.
void DropTemporaryData(HDDEDATA data)
{
    if (!data)
        return;
    std::lock_guard lock(LayerLock());
    FreeDataLocked(data);
}

// Builds an answer without data: transaction number, status word, then a zero byte for "no data
// follows". HandleClientFrame and DdeClientTransaction read the fields in this order, so a change
// here must be made in both. An answer with data is built in HandleServerFrame.
std::vector<BYTE> ReplyFrame(DWORD xid, WORD status)
{
    FrameWriter frame(Kind::Reply);
    frame.Dword(xid);
    frame.Word(status);
    frame.Byte(0);
    return frame.Finish();
}

// Maps a synchronous transaction that got no answer to its own DDEML error. The default case
// serves XTYP_ADVSTART, the one remaining type that DdeClientTransaction lets through.
UINT TimeoutError(UINT type)
{
    switch (type)
    {
    case XTYP_REQUEST:
        return DMLERR_DATAACKTIMEOUT;
    case XTYP_POKE:
        return DMLERR_POKEACKTIMEOUT;
    case XTYP_EXECUTE:
        return DMLERR_EXECACKTIMEOUT;
    case XTYP_ADVSTOP:
        return DMLERR_UNADVACKTIMEOUT;
    default:
        return DMLERR_ADVACKTIMEOUT;
    }
}

// A text of the peer's, held while its transaction is handled: unless the application keeps
// it (or an advise link does), it leaves the table with the transaction. Made and dropped
// outside the layer's lock.
class HeldString
{
public:
    explicit HeldString(const std::string& text)
    {
        std::lock_guard lock(LayerLock());
        m_hsz = MakeStringLocked(text);
    }
    ~HeldString()
    {
        std::lock_guard lock(LayerLock());
        ReleaseStringLocked(m_hsz);
    }
    HeldString(const HeldString&) = delete;
    HeldString& operator=(const HeldString&) = delete;

    HSZ Get() const { return m_hsz; }

private:
    HSZ m_hsz = nullptr;
};

// The conversation of a connection on this instance, or null; lock held.
Conversation* ConversationOf(Instance& instance, Connection& connection)
{
    // The connection's mutex is taken inside the layer's lock, and that order must be kept
    // everywhere: HandleConnectRequest, Handshake and EndConversationLocked nest them the same
    // way. Once a conversation has ended, the connection's id is null and the lookup finds
    // nothing.
    HCONV id;
    {
        std::lock_guard lock(connection.mutex);
        id = connection.conversation;
    }
    auto it = instance.conversations.find(id);
    return it == instance.conversations.end() ? nullptr : it->second.get();
}

// The peer ended the conversation (or broke the protocol, which ends it here): a server hears
// of every advise link that goes with it, then of the end.
void PeerEnded(DWORD id, HCONV conversationId)
{
    // Works in three steps: copy the links and hold their strings under the lock, tell the
    // application without the lock, then take the lock again to let the strings go. The
    // conversation is already gone from the table when the callbacks run, so a callback that uses
    // its handle finds nothing.
    std::vector<AdviseLink> links;
    HSZ topic = nullptr;
    bool tell = false;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (!instance)
            return;
        auto it = instance->conversations.find(conversationId);
        if (it == instance->conversations.end())
            return;
        for (auto& [item, itemLinks] : it->second->links)
            links.insert(links.end(), itemLinks.begin(), itemLinks.end());
        topic = it->second->topic;
        // The callbacks below still name them after the conversation let them go.
        HoldStringLocked(topic);
        for (const AdviseLink& link : links)
            HoldStringLocked(link.item);
        // No Terminate frame is sent, since the peer is the side that ended or broke the
        // conversation. Links and topic must have been copied and held before this call, which
        // erases the conversation and releases its strings.
        EndConversationLocked(*instance, conversationId, false);
        tell = !(instance->flags & CBF_SKIP_DISCONNECTS);
    }
    for (const AdviseLink& link : links)
        Call(id, XTYP_ADVSTOP, link.format, conversationId, topic, link.item, nullptr, 0, 0);
    if (tell)
        Call(id, XTYP_DISCONNECT, 0, conversationId, nullptr, nullptr, nullptr, 0, 0);
    // Gives back exactly the holds taken above: one for the topic and one for each copied link,
    // even where several links share an item.
    std::lock_guard lock(LayerLock());
    ReleaseStringLocked(topic);
    for (const AdviseLink& link : links)
        ReleaseStringLocked(link.item);
}

// Treats a frame that does not parse like a hang-up by the peer: the application gets the same
// XTYP_ADVSTOP and XTYP_DISCONNECT callbacks, and the connection is closed by
// EndConversationLocked. No answer goes back for the bad frame.
void DropMalformed(DWORD id, Connection& connection, HCONV conversation, const char* what)
{
    Log("DDE: a malformed " + std::string(what) + " from " + connection.peer + " ended the conversation");
    PeerEnded(id, conversation);
}

// Asks the server's callback for a link's data and sends it; `remaining` is what the post
// still has to do (CADV_LATEACK for a post that waited for an acknowledgement).
void RenderAndSend(DWORD id, HCONV conversationId, HSZ item, UINT format, DWORD remaining)
{
    // Runs in three phases: find the link under the lock, ask the callback without it, then find
    // the link again and send. Any phase may end quietly, because the conversation or link can
    // disappear between a post and its delivery.
    HSZ topic;
    bool noData;
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        Conversation* conversation = FindConversation(conversationId);
        if (!instance || !conversation)
            return;
        AdviseLink* link = conversation->FindLink(item, format);
        if (!link)
            return;
        // With an acknowledgement outstanding nothing is sent; the post is only remembered.
        // Several posts in that time collapse into one flag, so after three posts the client gets
        // a single further message, rendered with the data current when the acknowledgement
        // arrives.
        if (link->awaitingAck)
        {
            link->postWaiting = true;
            return;
        }
        topic = conversation->topic;
        noData = link->noData;
        connection = conversation->connection;
    }
    std::vector<BYTE> bytes;
    bool hasData = false;
    // A link started with XTYPF_NODATA only announces the change: the server's callback is not
    // asked for data, and the frame goes out with its data byte at 0.
    if (!noData)
    {
        const HDDEDATA data =
            Call(id, XTYP_ADVREQ, format, conversationId, topic, item, nullptr, remaining, 0);
        // A server that returns no data for XTYP_ADVREQ skips this post for this link. The link
        // itself stays, and later posts ask again.
        if (!data)
            return;
        UINT dataFormat = format;
        std::lock_guard lock(LayerLock());
        if (!TakeDataLocked(data, bytes, dataFormat))
            return;
        hasData = true;
    }
    WireFormat wire;
    if (!FormatToWire(format, wire))
        return;
    // The callback ran without the lock and may have ended the conversation or stopped the link,
    // so both are looked up afresh; the pointers from the first phase must not be reused.
    std::lock_guard lock(LayerLock());
    Conversation* conversation = FindConversation(conversationId);
    if (!conversation)
        return;
    AdviseLink* link = conversation->FindLink(item, format);
    if (!link)
        return;
    FrameWriter frame(Kind::AdvData);
    frame.Format(wire);
    frame.Name(StringTextLocked(item));
    frame.Byte(link->ackRequested ? static_cast<BYTE>(XTYPF_ACKREQ) : 0);
    frame.Byte(hasData ? 1 : 0);
    if (hasData)
        frame.Data(bytes.data(), bytes.size());
    // The flag is set before sending and under the lock that the handling of AdvAck also needs, so
    // an acknowledgement cannot be handled before the link is marked as waiting for it.
    link->awaitingAck = link->ackRequested;
    link->postWaiting = false;
    Send(*connection, frame.Finish(), false);
}

// Decides on a connection request in the order of the instance's flags, its registered service
// names, and then the application's XTYP_CONNECT callback. A request refused by the first two
// never reaches the callback. The conversation is entered in the table before the answer is sent,
// so it exists by the time the client can use it.
void HandleConnectRequest(DWORD id, Event& event)
{
    HSZ service;
    HSZ topic;
    bool refuse = false;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (!instance)
            return;
        // The conversation holds them from here; a refusal lets them go.
        service = MakeStringLocked(event.service);
        topic = MakeStringLocked(event.topic);
        if (instance->flags & CBF_FAIL_CONNECTIONS)
            refuse = true;
        // With the filter on, only registered service names get through. Handles can be compared
        // directly because the request's text was turned into a handle of the same string table.
        if (instance->filterInits && std::find(instance->services.begin(), instance->services.end(),
                                               service) == instance->services.end())
            refuse = true;
    }
    bool accepted = false;
    // The application accepts by returning anything but null. The topic goes before the service in
    // the callback's arguments, the reverse of their order in DdeConnect.
    if (!refuse)
        accepted = Call(id, XTYP_CONNECT, 0, nullptr, topic, service, nullptr, 0, 0) != nullptr;
    FrameWriter answer(Kind::ConnectAck);
    answer.Byte(accepted ? 1 : 0);
    HCONV conversationId = nullptr;
    DWORD flags = 0;
    {
        // The instance is looked up again because the callback ran without the lock and may have
        // removed it. In that case the two names are released here like those of a refusal, since
        // no conversation takes them over.
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (!instance)
            accepted = false;
        if (accepted)
        {
            auto conversation = std::make_shared<Conversation>();
            conversation->id = conversationId = NewConversationId();
            conversation->instance = id;
            conversation->service = service;
            conversation->topic = topic;
            conversation->connection = event.connection;
            instance->conversations.emplace(conversationId, conversation);
            flags = instance->flags;
            // This back reference is what ConversationOf follows for each later frame. It is set
            // in the same locked section as the table entry, so nobody holding the layer's lock
            // sees one without the other.
            std::lock_guard connectionLock(event.connection->mutex);
            event.connection->conversation = conversationId;
        }
        else
        {
            ReleaseStringLocked(service);
            ReleaseStringLocked(topic);
        }
    }
    Send(*event.connection, answer.Finish(), true);
    if (!accepted)
    {
        CloseWhenFlushed(event.connection);
        return;
    }
    // The confirmation comes after the answer is sent, so the conversation is already registered
    // and usable from within this callback.
    if (!(flags & CBF_SKIP_CONNECT_CONFIRMS))
        Call(id, XTYP_CONNECT_CONFIRM, 0, conversationId, topic, service, nullptr, 0, 0);
}

// Serves both a Terminate frame and the end of the connection itself. The connection is closed
// even when no conversation belongs to it, a case PeerEnded would return from without closing
// anything.
void HandleEnded(DWORD id, Event& event)
{
    HCONV conversationId = nullptr;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (instance)
        {
            if (Conversation* conversation = ConversationOf(*instance, *event.connection))
                conversationId = conversation->id;
        }
    }
    CloseWhenFlushed(event.connection);
    if (conversationId)
        PeerEnded(id, conversationId);
}

// A transaction of a client on this server.
void HandleServerFrame(DWORD id, Event& event, HCONV conversationId, HSZ topic, DWORD flags)
{
    Connection& connection = *event.connection;
    FrameReader reader(event.body.data(), event.body.size());
    DWORD xid = 0;
    WireFormat wire;
    std::string itemText;
    switch (event.kind)
    {
    // These three frames share the layout transaction number, format, item; only AdvStart adds a
    // byte of link flags. Trailing bytes or an empty item end the conversation.
    case Kind::Request:
    case Kind::AdvStart:
    case Kind::AdvStop: {
        BYTE linkFlags = 0;
        if (!reader.Dword(xid) || !reader.Format(wire) || !reader.Name(itemText) ||
            (event.kind == Kind::AdvStart && !reader.Byte(linkFlags)) || !reader.Done() || itemText.empty())
            return DropMalformed(id, connection, conversationId, "transaction");
        // A format of 0 means the wire format has no counterpart here. The frame is still well
        // formed, so the client gets a negative answer without the callback being asked, instead
        // of losing the conversation.
        const UINT format = FormatFromWire(wire);
        const HeldString held(itemText);
        const HSZ item = held.Get();
        if (event.kind == Kind::Request)
        {
            // The three ways to have no data (unknown format, CBF_FAIL_REQUESTS, a callback
            // returning null) and a handle that cannot be taken all lead to the same answer with
            // status 0, which a synchronous client reports as DMLERR_NOTPROCESSED.
            HDDEDATA data = nullptr;
            if (format && !(flags & CBF_FAIL_REQUESTS))
                data = Call(id, XTYP_REQUEST, format, conversationId, topic, item, nullptr, 0, 0);
            std::vector<BYTE> bytes;
            UINT dataFormat = format;
            bool taken = false;
            if (data)
            {
                std::lock_guard lock(LayerLock());
                taken = TakeDataLocked(data, bytes, dataFormat);
            }
            if (!taken)
                return Send(connection, ReplyFrame(xid, 0), true);
            FrameWriter reply(Kind::Reply);
            reply.Dword(xid);
            reply.Word(static_cast<WORD>(DDE_FACK));
            reply.Byte(1);
            // The client's own wire format is sent back unchanged, not one derived from the handle
            // the callback returned.
            reply.Format(wire);
            reply.Data(bytes.data(), bytes.size());
            return Send(connection, reply.Finish(), true);
        }
        if (event.kind == Kind::AdvStart)
        {
            bool accepted = false;
            if (format && !(flags & CBF_FAIL_ADVISES))
                accepted =
                    Call(id, XTYP_ADVSTART, format, conversationId, topic, item, nullptr, 0, 0) != nullptr;
            if (accepted)
            {
                std::lock_guard lock(LayerLock());
                // The callback may have ended the conversation, and then there is nobody left to
                // answer.
                Conversation* conversation = FindConversation(conversationId);
                if (!conversation)
                    return;
                // A link holds its item for as long as it lasts.
                if (!conversation->FindLink(item, format))
                    HoldStringLocked(item);
                // Holds and links must stay in step, as EndConversationLocked releases an item
                // once for each link. A repeated start for the same item and format therefore
                // takes no second hold, and only replaces the flags and clears any acknowledgement
                // or post still waiting.
                AdviseLink* link = &conversation->AddLink(item, format);
                link->ackRequested = (linkFlags & XTYPF_ACKREQ) != 0;
                link->noData = (linkFlags & XTYPF_NODATA) != 0;
                link->awaitingAck = false;
                link->postWaiting = false;
            }
            return Send(connection, ReplyFrame(xid, accepted ? static_cast<WORD>(DDE_FACK) : 0), true);
        }
        // The link is removed and its hold released before the application hears of it. The item
        // remains valid for the XTYP_ADVSTOP callback because the HeldString above has its own
        // hold until the case returns.
        bool found = false;
        {
            std::lock_guard lock(LayerLock());
            if (Conversation* conversation = FindConversation(conversationId))
            {
                found = conversation->RemoveLink(item, format);
                if (found)
                    ReleaseStringLocked(item);
            }
        }
        if (found)
            Call(id, XTYP_ADVSTOP, format, conversationId, topic, item, nullptr, 0, 0);
        // Stopping a link that does not exist is answered with status 0 and causes no callback.
        return Send(connection, ReplyFrame(xid, found ? static_cast<WORD>(DDE_FACK) : 0), true);
    }
    // Both carry a transaction number and data; a poke has format and item between them, an
    // execute has neither. For an execute the format is therefore 0 and the item null, in the
    // callback too.
    case Kind::Poke:
    case Kind::Execute: {
        const BYTE* bytes = nullptr;
        std::size_t size = 0;
        const bool poke = event.kind == Kind::Poke;
        if (!reader.Dword(xid) ||
            (poke && (!reader.Format(wire) || !reader.Name(itemText) || itemText.empty())) ||
            !reader.Data(bytes, size) || !reader.Done())
            return DropMalformed(id, connection, conversationId, poke ? "poke" : "execute");
        const UINT format = poke ? FormatFromWire(wire) : 0;
        // An unknown format refuses a poke but means nothing for an execute, which always has
        // format 0 here; testing it for both would refuse every command.
        const bool refused = poke ? (!format || (flags & CBF_FAIL_POKES)) : (flags & CBF_FAIL_EXECUTES) != 0;
        if (refused)
            return Send(connection, ReplyFrame(xid, static_cast<WORD>(DDE_FNOTPROCESSED)), true);
        // Optional because an execute names no item. When present, it must outlive the callback,
        // which receives the handle.
        std::optional<HeldString> held;
        if (poke)
            held.emplace(itemText);
        const HSZ item = held ? held->Get() : nullptr;
        const HDDEDATA data = TemporaryData(id, bytes, size, item, format);
        const HDDEDATA result =
            Call(id, poke ? XTYP_POKE : XTYP_EXECUTE, format, conversationId, topic, item, data, 0, 0);
        DropTemporaryData(data);
        // The callback returns its status bits in the shape of a handle; only acknowledge, busy
        // and the application's low byte go to the client. For example, 0xC005 passes whole, while
        // 0xFFFF is cut to 0xC0FF.
        const auto status = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(result) &
                                              (DDE_FACK | DDE_FBUSY | DDE_FAPPSTATUS));
        return Send(connection, ReplyFrame(xid, status), true);
    }
    // Ends the wait that RenderAndSend started. Whatever status the client reports, the link is
    // free for its next message, and an acknowledgement for a link stopped meanwhile is ignored.
    case Kind::AdvAck: {
        WORD status = 0;
        if (!reader.Format(wire) || !reader.Name(itemText) || !reader.Word(status) || !reader.Done())
            return DropMalformed(id, connection, conversationId, "acknowledgement");
        const UINT format = FormatFromWire(wire);
        HSZ item;
        bool postAgain = false;
        {
            // A link holds its item: an unknown text has none.
            std::lock_guard lock(LayerLock());
            item = StringHandleLocked(itemText);
            Conversation* conversation = FindConversation(conversationId);
            if (!conversation)
                return;
            AdviseLink* link = conversation->FindLink(item, format);
            if (!link)
                return;
            link->awaitingAck = false;
            postAgain = link->postWaiting;
        }
        // Must run after the block above has let the lock go, as RenderAndSend takes it and calls
        // the application. The cleared wait flag is what lets this call send instead of postponing
        // again.
        if (postAgain)
            RenderAndSend(id, conversationId, item, format, CADV_LATEACK);
        return;
    }
    case Kind::Terminate:
        return HandleEnded(id, event);
    default:
        return DropMalformed(id, connection, conversationId, "message");
    }
}

// An answer or advise data from the server of this client.
void HandleClientFrame(DWORD id, Event& event, HCONV conversationId, HSZ topic)
{
    Connection& connection = *event.connection;
    FrameReader reader(event.body.data(), event.body.size());
    switch (event.kind)
    {
    // Handles answers to asynchronous transactions, matched by number with the entry
    // DdeClientTransaction left in the conversation's pending table.
    case Kind::Reply: {
        DWORD xid = 0;
        WORD status = 0;
        BYTE hasData = 0;
        WireFormat wire;
        const BYTE* bytes = nullptr;
        std::size_t size = 0;
        if (!reader.Dword(xid) || !reader.Word(status) || !reader.Byte(hasData) || hasData > 1 ||
            (hasData && (!reader.Format(wire) || !reader.Data(bytes, size))) || !reader.Done())
            return DropMalformed(id, connection, conversationId, "answer");
        PendingTransaction pending;
        {
            std::lock_guard lock(LayerLock());
            Conversation* conversation = FindConversation(conversationId);
            if (!conversation)
                return;
            auto it = conversation->pending.find(xid);
            // Abandoned, or the answer of a synchronous transaction that gave up waiting.
            if (it == conversation->pending.end())
                return;
            // The entry is copied and erased before the callback runs. A second answer with the
            // same number then finds nothing, and the callback may start or abandon transactions
            // without disturbing this one.
            pending = it->second;
            conversation->pending.erase(it);
        }
        // Two variables are kept because the callback's data may be the plain value TRUE: only a
        // handle really made here goes into the second one and is dropped afterwards. A failed
        // transaction of any type passes null.
        HDDEDATA data = nullptr;
        HDDEDATA temporary = nullptr;
        if (pending.type == XTYP_REQUEST)
        {
            if (hasData && (status & DDE_FACK))
                data = temporary = TemporaryData(id, bytes, size, pending.item, pending.format);
        }
        else if (status & DDE_FACK)
        {
            data = kTrue;
        }
        // The transaction number is the one DdeClientTransaction stored in *result, so the
        // application can tell its transactions apart; the status word follows it.
        Call(id, XTYP_XACT_COMPLETE, pending.format, conversationId, topic, pending.item, data, xid, status);
        DropTemporaryData(temporary);
        return;
    }
    case Kind::AdvData: {
        WireFormat wire;
        std::string itemText;
        BYTE flags = 0;
        BYTE hasData = 0;
        const BYTE* bytes = nullptr;
        std::size_t size = 0;
        if (!reader.Format(wire) || !reader.Name(itemText) || !reader.Byte(flags) || !reader.Byte(hasData) ||
            hasData > 1 || (hasData && !reader.Data(bytes, size)) || !reader.Done() || itemText.empty())
            return DropMalformed(id, connection, conversationId, "advise data");
        const UINT format = FormatFromWire(wire);
        const HeldString held(itemText);
        const HSZ item = held.Get();
        WORD status = 0;
        // For a format unknown here the callback is skipped and the status stays 0, but the
        // acknowledgement below is still sent. A link without data calls the application with a
        // null handle.
        if (format)
        {
            const HDDEDATA data = hasData ? TemporaryData(id, bytes, size, item, format) : nullptr;
            const HDDEDATA result = Call(id, XTYP_ADVDATA, format, conversationId, topic, item, data, 0, 0);
            DropTemporaryData(data);
            status = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(result) &
                                       (DDE_FACK | DDE_FBUSY | DDE_FAPPSTATUS));
        }
        // The server sends nothing more on this link until the acknowledgement arrives, so it must
        // go out whatever the callback returned. Format and item are sent back as received,
        // because the server finds the link by them.
        if (flags & XTYPF_ACKREQ)
        {
            FrameWriter ack(Kind::AdvAck);
            ack.Format(wire);
            ack.Name(itemText);
            ack.Word(status);
            Send(connection, ack.Finish(), false);
        }
        return;
    }
    case Kind::Terminate:
        return HandleEnded(id, event);
    default:
        return DropMalformed(id, connection, conversationId, "message");
    }
}

// Waits for the answer to Connect on a fresh connection; the conversation, or null.
HCONV Handshake(DWORD id, int fd, const SessionKeys* keys, const std::string& peer, HSZ service, HSZ topic,
                const std::string& serviceText, const std::string& topicText)
{
    // Set up from the client's side: a null key pointer marks a local connection. With keys,
    // sending is sealed with the key towards the server and receiving opened with the one towards
    // the client, both before the connection is added and the first frame sent.
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->network = keys != nullptr;
    connection->peer = peer;
    connection->instance = id;
    connection->stage = Connection::Stage::Open;
    if (keys)
    {
        connection->seal.Start(keys->toServer);
        connection->splitter.Open(keys->toClient);
    }
    AddConnection(connection);
    Connection::Waiter waiter;
    waiter.expect = Kind::ConnectAck;
    FrameWriter request(Kind::Connect);
    request.Byte(kProtocolVersion);
    request.Name(serviceText);
    request.Name(topicText);
    {
        // The waiter must be in place before the answer can come.
        std::lock_guard lock(connection->mutex);
        connection->waiter = &waiter;
    }
    Send(*connection, request.Finish(), true);
    const bool answered = WaitForAnswer(id, connection, waiter, kConnectAnswerMs);
    BYTE accepted = 0;
    FrameReader reader(waiter.body.data(), waiter.body.size());
    // No answer in time, a malformed answer and a refusal all come to the same: the connection is
    // closed and null returned, which lets DdeConnect try the next local server.
    if (!answered || !reader.Byte(accepted) || !reader.Done() || accepted != 1)
    {
        CloseWhenFlushed(connection);
        return nullptr;
    }
    // The wait ran without the layer's lock, so the instance may be gone by now; an accepted
    // connection then has no owner and is closed.
    std::lock_guard lock(LayerLock());
    Instance* instance = FindInstance(id);
    if (!instance)
    {
        CloseWhenFlushed(connection);
        return nullptr;
    }
    auto conversation = std::make_shared<Conversation>();
    conversation->id = NewConversationId();
    conversation->instance = id;
    conversation->client = true;
    conversation->service = service;
    conversation->topic = topic;
    // The conversation takes its own holds on both names, apart from the caller's;
    // EndConversationLocked releases them. The caller may thus free its handles once connected.
    HoldStringLocked(service);
    HoldStringLocked(topic);
    conversation->connection = connection;
    instance->conversations.emplace(conversation->id, conversation);
    std::lock_guard connectionLock(connection->mutex);
    connection->conversation = conversation->id;
    return conversation->id;
}

// The instance id and process id of a local socket file "s.<hash>.<order>.<pid>.<instance>".
bool IsOwnSocketFile(const std::string& path, DWORD instance)
{
    // Searches from the right, so dots earlier in the path do not matter. For "s.ab.1.4321.7" the
    // last dot precedes "7" and the one before it "4321": the result is true only in process 4321
    // for instance 7. The parts are compared as text.
    const std::size_t last = path.rfind('.');
    const std::size_t before = last == std::string::npos ? std::string::npos : path.rfind('.', last - 1);
    if (before == std::string::npos)
        return false;
    const std::string pid = path.substr(before + 1, last - before - 1);
    const std::string id = path.substr(last + 1);
    return pid == std::to_string(::getpid()) && id == std::to_string(instance);
}
} // namespace

// The single place where a conversation leaves the table, with the layer's lock held by the
// caller. It calls no callback: PeerEnded does that for an end by the peer. Asynchronous
// transactions still pending disappear with it, without an XTYP_XACT_COMPLETE. An unknown id is
// ignored.
void EndConversationLocked(Instance& instance, HCONV id, bool tell)
{
    auto it = instance.conversations.find(id);
    if (it == instance.conversations.end())
        return;
    const Conversation& conversation = *it->second;
    ReleaseStringLocked(conversation.service);
    ReleaseStringLocked(conversation.topic);
    // One release for each link, not for each item: an item linked in two formats was held twice.
    for (const auto& [item, links] : conversation.links)
    {
        for (std::size_t i = 0; i < links.size(); ++i)
            ReleaseStringLocked(item);
    }
    // Copied out first, because erasing the entry can destroy the conversation and with it the
    // reference used above.
    std::shared_ptr<Connection> connection = it->second->connection;
    instance.conversations.erase(it);
    if (!connection)
        return;
    {
        // Frames that arrive after this find no conversation through ConversationOf and are
        // dropped by HandleEvent. The connection's mutex is held only for the assignment and is
        // free again before the sending and closing below.
        std::lock_guard lock(connection->mutex);
        connection->conversation = nullptr;
    }
    if (tell)
    {
        FrameWriter frame(Kind::Terminate);
        Send(*connection, frame.Finish(), true);
    }
    CloseWhenFlushed(connection);
}

// Connection requests and ends are handled first, since they can come without a conversation. Any
// other frame needs one, and the side this instance plays in it decides which handler reads the
// frame: the same kind can be valid for one side and a protocol error for the other.
void HandleEvent(DWORD id, Event& event)
{
    if (event.type == Event::Type::ConnectRequest)
        return HandleConnectRequest(id, event);
    if (event.type == Event::Type::Ended)
        return HandleEnded(id, event);
    // Plain values are copied out under the lock, so the handlers start without it and can call
    // the application.
    HCONV conversationId;
    HSZ topic;
    bool client;
    DWORD flags;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = FindInstance(id);
        if (!instance)
            return;
        Conversation* conversation = ConversationOf(*instance, *event.connection);
        // A conversation that ended here already: what was on its way is dropped.
        if (!conversation)
            return;
        conversationId = conversation->id;
        topic = conversation->topic;
        client = conversation->client;
        flags = instance->flags;
    }
    if (client)
        HandleClientFrame(id, event, conversationId, topic);
    else
        HandleServerFrame(id, event, conversationId, topic, flags);
}
} // namespace korvo::dde

using namespace korvo::dde;

HCONV DdeConnect(DWORD id, HSZ service, HSZ topic, PCONVCONTEXT)
{
    // The names are copied as text under the lock, as connecting and waiting for the answer must
    // run without it. The conversation context argument is not used.
    std::string serviceText;
    std::string topicText;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = OwnInstance(id);
        if (!instance)
            return nullptr;
        if (!IsStringHandleLocked(service) || !IsStringHandleLocked(topic))
        {
            instance->lastError = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        serviceText = StringTextLocked(service);
        topicText = StringTextLocked(topic);
    }
    HCONV conversation = nullptr;
    // A service of the form "\\computer\NDDE$" goes over the network to that one computer. An
    // empty result means a local service, for which each matching socket file is tried until a
    // server accepts.
    const std::string computer = NetworkComputer(serviceText);
    if (!computer.empty())
    {
        const NetworkSettings settings = ReadNetworkSettings();
        if (!settings.enabled)
        {
            Log("DDE: network conversations are off (NetworkDde); not connected to " + serviceText);
        }
        else
        {
            std::string peer;
            std::string host;
            WORD port = settings.port;
            ResolveNetworkComputer(computer, host, port);
            SessionKeys keys;
            const int fd = ConnectNetwork(host, port, peer, keys);
            if (fd >= 0)
                conversation = Handshake(id, fd, &keys, peer, service, topic, serviceText, topicText);
        }
    }
    else
    {
        for (const std::string& path : ServiceSocketFiles(serviceText))
        {
            // Skips only the calling instance's own socket; other instances in the same process
            // remain candidates.
            if (IsOwnSocketFile(path, id))
                continue;
            std::string peer;
            const int fd = ConnectLocal(path, peer);
            if (fd < 0)
                continue;
            conversation = Handshake(id, fd, nullptr, peer, service, topic, serviceText, topicText);
            if (conversation)
                break;
        }
    }
    // Every failure ends in the same error code, whether networking is off, no server was found or
    // all refused. The instance is looked up again because the lock was free during the attempts.
    if (!conversation)
    {
        std::lock_guard lock(LayerLock());
        if (Instance* instance = FindInstance(id))
            instance->lastError = DMLERR_NO_CONV_ESTABLISHED;
    }
    return conversation;
}

BOOL DdeDisconnect(HCONV id)
{
    // Only the thread that owns the instance may disconnect. The peer is told with a Terminate
    // frame, while this side gets no XTYP_DISCONNECT callback for an end it asked for itself.
    std::lock_guard lock(LayerLock());
    Instance* instance = nullptr;
    if (!FindConversation(id, &instance) || instance->thread != ::GetCurrentThreadId())
        return FALSE;
    EndConversationLocked(*instance, id, true);
    return TRUE;
}

HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conversationId, HSZ item, UINT format,
                              UINT type, DWORD timeout, LPDWORD result)
{
    // Checks the arguments and builds the frame under the lock, then sends without it. An
    // asynchronous call returns at once and its answer arrives through HandleClientFrame; a
    // synchronous one waits here and decodes the answer itself.
    DWORD id = 0;
    DWORD xid = 0;
    std::shared_ptr<Connection> connection;
    std::vector<BYTE> frame;
    const UINT base = type & ~(XTYPF_ACKREQ | XTYPF_NODATA);
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = nullptr;
        Conversation* conversation = FindConversation(conversationId, &instance);
        if (!conversation || instance->thread != ::GetCurrentThreadId() || !conversation->client)
        {
            if (instance)
                instance->lastError = DMLERR_NO_CONV_ESTABLISHED;
            return nullptr;
        }
        id = instance->id;
        const bool known = base == XTYP_REQUEST || base == XTYP_POKE || base == XTYP_EXECUTE ||
                           base == XTYP_ADVSTART || base == XTYP_ADVSTOP;
        // The acknowledge and no-data flags belong to XTYP_ADVSTART alone. XTYP_REQUEST with
        // XTYPF_ACKREQ has a known base type but differs from it, and is refused as an invalid
        // parameter.
        const bool flagsAllowed = base == XTYP_ADVSTART || type == base;
        WireFormat wire;
        if (!known || !flagsAllowed || (base != XTYP_EXECUTE && !IsStringHandleLocked(item)) ||
            (base != XTYP_EXECUTE && !FormatToWire(format, wire)))
        {
            instance->lastError = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        std::vector<BYTE> bytes;
        if (base == XTYP_POKE || base == XTYP_EXECUTE)
        {
            // A size of 0xFFFFFFFF says that the pointer is really a data handle. It must be
            // tested before the size limit, which it would otherwise exceed. A null pointer or a
            // size of 0 sends empty data.
            if (size == 0xFFFFFFFF)
            {
                UINT dataFormat = format;
                if (!TakeDataLocked(reinterpret_cast<HDDEDATA>(const_cast<BYTE*>(data)), bytes, dataFormat))
                {
                    instance->lastError = DMLERR_INVALIDPARAMETER;
                    return nullptr;
                }
            }
            else if (size > kMaxData)
            {
                instance->lastError = DMLERR_MEMORY_ERROR;
                return nullptr;
            }
            else if (data && size)
            {
                bytes.assign(data, data + size);
            }
        }
        // Number 0 is skipped when the counter wraps: after 0xFFFFFFFF comes 0, then 1 is used.
        // DdeAbandonTransaction takes 0 to mean all transactions, so no transaction may have it.
        xid = ++instance->nextXid;
        if (xid == 0)
            xid = ++instance->nextXid;
        Kind kind = Kind::Request;
        switch (base)
        {
        case XTYP_POKE:
            kind = Kind::Poke;
            break;
        case XTYP_EXECUTE:
            kind = Kind::Execute;
            break;
        case XTYP_ADVSTART:
            kind = Kind::AdvStart;
            break;
        case XTYP_ADVSTOP:
            kind = Kind::AdvStop;
            break;
        default:
            break;
        }
        FrameWriter writer(kind);
        writer.Dword(xid);
        if (base != XTYP_EXECUTE)
        {
            writer.Format(wire);
            writer.Name(StringTextLocked(item));
        }
        if (base == XTYP_ADVSTART)
            writer.Byte(static_cast<BYTE>(type & (XTYPF_ACKREQ | XTYPF_NODATA)));
        if (base == XTYP_POKE || base == XTYP_EXECUTE)
            writer.Data(bytes.data(), bytes.size());
        frame = writer.Finish();
        connection = conversation->connection;
        // Entered before the frame is sent, since HandleClientFrame drops an answer whose number
        // is not in the table. A synchronous transaction is not entered, so an answer that comes
        // after its wait ended is dropped there.
        if (timeout == TIMEOUT_ASYNC)
            conversation->pending.emplace(xid, PendingTransaction{base, format, item});
    }
    if (timeout == TIMEOUT_ASYNC)
    {
        Send(*connection, frame, true);
        // For an asynchronous call *result is the transaction number, to be matched in
        // XTYP_XACT_COMPLETE or passed to DdeAbandonTransaction. For a synchronous one it is the
        // status word of the answer.
        if (result)
            *result = xid;
        return kTrue;
    }
    Connection::Waiter waiter;
    waiter.xid = xid;
    {
        std::lock_guard lock(connection->mutex);
        connection->waiter = &waiter;
    }
    Send(*connection, frame, true);
    const bool answered = WaitForAnswer(id, connection, waiter, timeout);
    DWORD status = 0;
    BYTE hasData = 0;
    WireFormat wire;
    const BYTE* bytes = nullptr;
    std::size_t length = 0;
    FrameReader reader(waiter.body.data(), waiter.body.size());
    DWORD answeredXid = 0;
    WORD word = 0;
    // Reads the layout that ReplyFrame and the data answer in HandleServerFrame write. The &&
    // chain stops at the first missing field, and format and data are expected only when the data
    // byte is 1.
    const bool wellFormed =
        answered && reader.Dword(answeredXid) && reader.Word(word) && reader.Byte(hasData) && hasData <= 1 &&
        (!hasData || (reader.Format(wire) && reader.Data(bytes, length))) && reader.Done();
    status = word;
    std::lock_guard lock(LayerLock());
    Instance* instance = FindInstance(id);
    // An answer that came but cannot be read is a system error; no answer at all gives the timeout
    // error of the transaction's type. In both cases *result is left untouched.
    if (!wellFormed)
    {
        if (instance)
            instance->lastError = answered ? DMLERR_SYS_ERROR : TimeoutError(base);
        return nullptr;
    }
    if (result)
        *result = status;
    // Without the acknowledge bit the transaction failed: a status of 0x4000 gives DMLERR_BUSY, 0
    // gives DMLERR_NOTPROCESSED. *result has been set by then, so the caller can still read the
    // application's byte.
    if (!(status & DDE_FACK))
    {
        if (instance)
            instance->lastError = status & DDE_FBUSY ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
        return nullptr;
    }
    if (base != XTYP_REQUEST)
        return kTrue;
    if (!hasData)
        return nullptr;
    return NewDataLocked(id, std::vector<BYTE>(bytes, bytes + length), item, format, false);
}

BOOL DdeAbandonTransaction(DWORD id, HCONV conversationId, DWORD transaction)
{
    std::lock_guard lock(LayerLock());
    Instance* instance = OwnInstance(id);
    if (!instance)
        return FALSE;
    // A null conversation means all of the instance's, and transaction 0 means all that are
    // pending. Only the entries are removed; the server is not told, and HandleClientFrame ignores
    // the answer when it comes.
    bool found = false;
    for (auto& [key, conversation] : instance->conversations)
    {
        if (conversationId && key != conversationId)
            continue;
        if (transaction == 0)
        {
            // Naming a conversation with transaction 0 succeeds even if nothing was pending. With
            // a null conversation at least one pending transaction must exist, or the call fails
            // with DMLERR_UNFOUND_QUEUE_ID.
            found = found || !conversation->pending.empty() || conversationId;
            conversation->pending.clear();
        }
        else if (conversation->pending.erase(transaction))
        {
            found = true;
        }
    }
    if (!found)
        instance->lastError = DMLERR_UNFOUND_QUEUE_ID;
    return found ? TRUE : FALSE;
}

BOOL DdePostAdvise(DWORD id, HSZ topic, HSZ item)
{
    // The matching links are first gathered as plain values under the lock and served afterwards
    // without it. The callbacks may add or remove links, which would upset a walk over the live
    // tables.
    struct Target
    {
        HCONV conversation;
        HSZ item;
        UINT format;
    };
    std::vector<Target> targets;
    {
        std::lock_guard lock(LayerLock());
        Instance* instance = OwnInstance(id);
        if (!instance)
            return FALSE;
        for (const auto& [key, conversation] : instance->conversations)
        {
            // Links are served only by the server side. A null topic matches every conversation,
            // and a null item every link in it.
            if (conversation->client || (topic && conversation->topic != topic))
                continue;
            if (item)
            {
                auto it = conversation->links.find(item);
                if (it == conversation->links.end())
                    continue;
                for (const AdviseLink& link : it->second)
                    targets.push_back(Target{key, link.item, link.format});
                continue;
            }
            for (const auto& [linked, itemLinks] : conversation->links)
            {
                for (const AdviseLink& link : itemLinks)
                    targets.push_back(Target{key, link.item, link.format});
            }
        }
    }
    // Each callback learns how many links are still to come after it: with three targets the
    // values are 2, 1 and 0. A target that disappeared in the meantime still counts, and
    // RenderAndSend returns without sending for it.
    DWORD remaining = static_cast<DWORD>(targets.size());
    for (const Target& target : targets)
        RenderAndSend(id, target.conversation, target.item, target.format, --remaining);
    return TRUE;
}
