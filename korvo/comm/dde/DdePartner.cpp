// The partners of the program's conversations, the process's conversation state and the
// callback that hands every transaction to the server or to the client it concerns.
#include "korvo/comm/dde/DdePartner.h"

#include "korvo/comm/dde/DdeClient.h"
#include "korvo/comm/dde/DdeClientTag.h"
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/comm/dde/DdeServerTag.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Clock.h"
#include "platform/ui/Clipboard.h"

#include <algorithm>
#include <cstdarg>
#include <strings.h>
#include <unordered_map>

// Keeps the conversation state of the process in one static object and routes each layer callback
// from it. The first partner's constructor installs the format name hooks and starts the layer
// instance; the destructor that brings the partner count to zero ends it and empties the
// conversation map. The callback finds the client by conversation handle and its item by string
// handle, while requests, advise loops and pokes from peers go to the registered server. The maps
// and lists hold plain pointers, so whoever owns a server or client must take it out before it
// dies.
IMPLEMENT_DYNAMIC(CDdePartner, CObject)

namespace
{
struct DdeState
{
    DWORD instance = 0;
    int partners = 0;
    CDdePmServer* server = nullptr;
    // Sized by what it holds, not fixed at a number of buckets.
    std::unordered_map<HCONV, CDdePartner*> conversations;
    std::vector<CDdeClient*> clients;
};

DdeState& State()
{
    // Built on first use, so the state is ready even for a caller that runs during static
    // initialisation.
    static DdeState state;
    return state;
}

void WriteLog(const CString& line)
{
    // Without a program log the line is dropped.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// The program's own format of a peer's format name, or 0. The name is compared, never
// registered: registering what peers send would fill the installation's format table for good,
// and a format that is none of the program's is one it cannot use anyway.
UINT KnownFormat(const char* name)
{
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    for (const UINT format : {environment.GetParameterFormat(), environment.GetParameterFullFormat(),
                              environment.GetBlockInitFormat(), environment.GetBlockWriteFormat()})
    {
        // A format whose registration failed is 0 and is skipped. The comparison ignores case
        // because registered clipboard format names do.
        if (format && ::strcasecmp(::RegisteredClipboardFormatName(format).c_str(), name) == 0)
            return format;
    }
    return 0;
}

// Registered formats travel by name: the program's own go out by the clipboard table's names,
// and a name that comes in is one of them or refused.
void InstallFormatNames()
{
    DdeSetFormatNames(
        [](UINT format) -> std::string {
            char name[256] = {};
            // A predefined format such as CF_TEXT has no registered name, so it yields the empty
            // string here.
            return ::GetClipboardFormatName(format, name, sizeof(name)) > 0 ? std::string(name)
                                                                            : std::string();
        },
        [](const char* name) -> UINT { return KnownFormat(name); });
    DdeSetLogSink([](const char* line) { AddLayerLine(line); });
}

HDDEDATA Result(UINT value)
{
    // The layer's callback type returns a data handle, but for connects, advise starts, pokes and
    // advise data the layer reads the same value as a flag or a DDE_ status, hence the cast.
    return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(value));
}
} // namespace

CDdePartner::CDdePartner(const char* service, const char* topic)
{
    DdeState& state = State();
    // Zero means that no instance runs. The format names are installed first, so they are in place
    // before the instance can carry any transaction.
    if (state.instance == 0)
    {
        InstallFormatNames();
        DdeInitializeA(&state.instance, DdeCallback, kDdeInstanceFlags, 0);
    }
    m_hszService = DdeCreateStringHandleA(state.instance, service, CP_WINANSI);
    m_hszTopic = DdeCreateStringHandleA(state.instance, topic, CP_WINANSI);
    ++state.partners;
    DdeObjectTrace("Created Service = %p = %s", static_cast<void*>(m_hszService), service);
    DdeObjectTrace("Created Topic = %p = %s", static_cast<void*>(m_hszTopic), topic);
}

CDdePartner::~CDdePartner()
{
    DdeState& state = State();
    if (m_hszService)
    {
        DdeFreeStringHandle(state.instance, m_hszService);
        DdeObjectTrace("Freed Service = %p", static_cast<void*>(m_hszService));
    }
    if (m_hszTopic)
    {
        DdeFreeStringHandle(state.instance, m_hszTopic);
        DdeObjectTrace("Freed Topic = %p", static_cast<void*>(m_hszTopic));
    }
    // Both string handles were freed above because they belong to the instance, which may end
    // here. The conversation handles die with it, so the map is emptied too, and the zero makes
    // the next partner initialise again.
    if (--state.partners == 0)
    {
        DdeUninitialize(state.instance);
        state.instance = 0;
        state.conversations.clear();
    }
}

DWORD GetDdeInstance()
{
    return State().instance;
}

int GetDdePartnerCount()
{
    return State().partners;
}

CDdePmServer* GetDdeServer()
{
    return State().server;
}

void SetDdeServer(CDdePmServer* server)
{
    State().server = server;
}

void AddDdeConversation(HCONV conversation, CDdePartner* partner)
{
    State().conversations[conversation] = partner;
}

void RemoveDdeConversation(HCONV conversation)
{
    auto& conversations = State().conversations;
    conversations.erase(conversation);
    // Erasing the last entry keeps the bucket array; swapping with an empty map gives that memory
    // back.
    if (conversations.empty())
        std::unordered_map<HCONV, CDdePartner*>().swap(conversations);
}

CDdePartner* FindDdeConversation(HCONV conversation)
{
    auto& conversations = State().conversations;
    auto it = conversations.find(conversation);
    // An unknown handle gives null, which the callback relies on to tell that no client is
    // concerned.
    return it == conversations.end() ? nullptr : it->second;
}

int GetDdeConversationCount()
{
    return static_cast<int>(State().conversations.size());
}

const std::vector<CDdeClient*>& GetDdeClients()
{
    return State().clients;
}

void AddDdeClient(CDdeClient* client)
{
    State().clients.push_back(client);
}

void RemoveDdeClient(CDdeClient* client)
{
    // Keeps the order of the remaining clients and does nothing for one that is not listed. It
    // shifts the vector, so a loop over GetDdeClients must not remove clients while it iterates.
    std::erase(State().clients, client);
}

HDDEDATA DdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                     ULONG_PTR)
{
    // The cast passes null through, so an unlisted conversation and a partner that is not a client
    // both end as a null client, which the client branches below test for.
    CDdePartner* partner = FindDdeConversation(conversation);
    auto* client = dynamic_cast<CDdeClient*>(partner);
    CDdePmServer* server = GetDdeServer();
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    switch (type)
    {
    // For a connect the first handle is the topic. Comparing handles is enough, since equal
    // strings in one instance share one handle.
    case XTYP_CONNECT:
        // The layer filters requests by the registered service; the topic decides.
        return Result(server && hsz1 == server->m_hszTopic ? TRUE : FALSE);
    case XTYP_REQUEST: {
        if (!server)
            return nullptr;
        // A request may name any variable the server can find, advised or not; a null result tells
        // the peer that there is no data.
        CPMaker* variable = server->FindVariable(hsz2);
        return variable ? server->RenderData(hsz2, variable, format) : nullptr;
    }
    case XTYP_ADVSTART:
        // The block formats are not offered for advise loops, so only text and the two value
        // records get through.
        if (!server || (format != CF_TEXT && format != environment.GetParameterFullFormat() &&
                        format != environment.GetParameterFormat()))
            return Result(FALSE);
        return Result(server->AdviseStart(hsz2, format));
    case XTYP_ADVREQ: {
        // Looks among the advised items rather than all variables, and renders in the format the
        // layer asks for on this loop.
        CDdeServerTag* item = server ? server->FindAdviseItem(hsz2) : nullptr;
        return item ? server->RenderData(hsz2, item->m_pVariable, format) : nullptr;
    }
    case XTYP_ADVSTOP:
        return Result(server && server->AdviseStop(hsz2) ? TRUE : FALSE);
    case XTYP_POKE:
        return server ? Result(server->Poke(hsz2, data, format, conversation)) : nullptr;
    case XTYP_ADVDATA: {
        if (!client)
            return nullptr;
        // Activity and arrival are noted before the item is looked up, so data for an item the
        // client no longer has still shows that the server is alive.
        client->m_lastActivity = GetTickCount();
        client->m_dataArrived = TRUE;
        CDdeClientTag* item = nullptr;
        if (!client->FindTag(hsz2, item) || !item)
            return nullptr;
        return Result(item->OnData(data));
    }
    case XTYP_XACT_COMPLETE: {
        if (!client)
            return nullptr;
        CDdeClientTag* item = nullptr;
        // The data handle is the transaction's result and is null when it failed, so the item is
        // called in both cases. An item that has gone in the meantime is passed over.
        if (client->FindTag(hsz2, item) && item)
            item->OnTransactionComplete(data);
        client->m_lastActivity = GetTickCount();
        return nullptr;
    }
    case XTYP_DISCONNECT:
        if (client)
        {
            // The client is told while its conversation is still in the map; the entry is removed
            // afterwards, so later callbacks on this handle find no client.
            client->OnServerDisconnect(TRUE);
            RemoveDdeConversation(conversation);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

void DdeObjectTrace(const char* format, ...)
{
    // Checked before any formatting, so a trace call costs little while the switch is off.
    if (!CSeam<DdeEnvironment>::Get()->GetObjectTrace())
        return;
    va_list args;
    va_start(args, format);
    CString line;
    line.FormatV(format, args);
    va_end(args);
    WriteLog(line);
}

void DdeErrorTrace(const CString& line)
{
    if (CSeam<DdeEnvironment>::Get()->GetErrorTrace())
        WriteLog(line);
}

void DdeLogLine(const CString& line)
{
    WriteLog(line);
}

CString DdeHandleText(HSZ hsz, int max)
{
    // One byte more than max leaves room for the terminator: with max 3 the buffer has 4 bytes. It
    // starts zeroed, so a failed query gives an empty string.
    std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '\0');
    DdeQueryStringA(GetDdeInstance(), hsz, buffer.data(), static_cast<DWORD>(max) + 1, CP_WINANSI);
    return CString(buffer.data());
}

void ResetDdeState()
{
    DdeState& state = State();
    // The instance must end before the state is overwritten, as its number is kept nowhere else.
    // The new state merely drops the server, client and partner pointers; it deletes none of them.
    if (state.instance)
        DdeUninitialize(state.instance);
    state = DdeState();
    // The next first partner installs the names and the log sink again, because it finds the
    // instance at zero.
    DdeSetFormatNames(nullptr, nullptr);
    DdeSetLogSink(nullptr);
}
