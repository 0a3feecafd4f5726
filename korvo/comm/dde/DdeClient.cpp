// The clients' conversation: connecting, the server program, variants, the per-cycle step and
// the end of a dead conversation.
#include "korvo/comm/dde/DdeClient.h"

#include "korvo/comm/dde/DdeClientTag.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"

#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CDdeClient, CDdePartner)

CDdeClient::CDdeClient(SysDescription* description)
    : CDdePartner(description->GetDdeService(), description->GetDdeTopic()), m_pDescription(description),
      // The first attempt comes at once, whatever the tick count.
      m_lastActivity(GetTickCount() - kConnectInterval - 1)
{
    // The destructor takes back both entries, so neither the client list nor the description keeps
    // a pointer to a deleted client.
    AddDdeClient(this);
    description->SetDdeLink(this);
}

CDdeClient::~CDdeClient()
{
    RemoveDdeClient(this);
    for (auto& [handle, item] : m_items)
    {
        item->Reset();
        delete item;
    }
    m_items.clear();
    // The items are deleted and the map emptied before this point, so OnDisconnect finds none to
    // reset; FALSE keeps it from choosing another variant.
    if (m_hConv)
    {
        DdeDisconnect(m_hConv);
        RemoveDdeConversation(m_hConv);
        CDdeClient::OnDisconnect(FALSE);
    }
    // Cleared only while it still points here, so a link set to another client stays.
    if (m_pDescription->GetDdeLink() == this)
        m_pDescription->SetDdeLink(nullptr);
    // This gives up the handle only; the server program goes on running.
    if (m_serverProcess)
        CloseHandle(m_serverProcess);
}

CString CDdeClient::ConversationText() const
{
    CString text;
    text.Format("%p = %s, %p = %s", static_cast<void*>(m_hszService),
                DdeHandleText(m_hszService, 128).GetString(), static_cast<void*>(m_hszTopic),
                DdeHandleText(m_hszTopic, 128).GetString());
    return text;
}

void CDdeClient::NoteStation(CStation* station)
{
    // Connect resets the block change times of the stations noted here whenever a conversation
    // starts.
    if (station)
        m_stations.insert(station);
}

// Starts the current variant's program unless the process started earlier still runs. A path that
// fails the checks or a failed start is only logged, and Connect tries its conversation again all
// the same.
void CDdeClient::StartServerProgram()
{
    const CString program =
        m_pDescription->GetVariantText(SysDescription::kVariantEXE, m_pDescription->GetCurrentVariant());
    if (program.IsEmpty())
        return;
    DWORD code = 0;
    if (m_serverProcess && GetExitCodeProcess(m_serverProcess, &code) && code == STILL_ACTIVE)
        return;
    // The earlier process has ended or cannot be queried; its handle is closed before a new one
    // takes its place.
    if (m_serverProcess)
    {
        CloseHandle(m_serverProcess);
        m_serverProcess = nullptr;
    }
    CString line;
    // A relative name would be looked for wherever the program happens to run.
    const auto host = WinToPosix(program.View());
    struct stat info
    {};
    if (program[0] != '\\' || !host)
        line.Format("DDE: the server program %s is not an absolute path; not started", program.GetString());
    else if (::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
             ::access(host->c_str(), X_OK) != 0)
        line.Format("DDE: the server program %s does not exist or may not be run; not started",
                    program.GetString());
    if (!line.IsEmpty())
        return DdeLogLine(line);
    PROCESS_INFORMATION process{};
    if (!CreateProcessWithArgs(program, {}, nullptr, nullptr, &process))
    {
        line.Format("DDE: the server program %s could not be started (error %u)", program.GetString(),
                    static_cast<unsigned>(GetLastError()));
        return DdeLogLine(line);
    }
    m_serverProcess = process.hProcess;
}

BOOL CDdeClient::Connect()
{
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: a last attempt at 4294967290
    // and a now of 50 give 56.
    if (now - m_lastActivity <= kConnectInterval)
        return FALSE;
    m_lastActivity = now;
    DdeErrorTrace("Try to connect to: " + ConversationText());
    m_hConv = DdeConnect(GetDdeInstance(), m_hszService, m_hszTopic, nullptr);
    const int kind = m_pDescription->GetKind();
    // A program is started only for a local variant of these two kinds. The second DdeConnect
    // follows at once, and if the program does not answer yet, a later cycle tries again.
    if (!m_hConv && (kind == SysDescription::kBlockServer || kind == SysDescription::kDdeServer) &&
        !m_pDescription->GetVariantNet(m_pDescription->GetCurrentVariant()))
    {
        StartServerProgram();
        m_hConv = DdeConnect(GetDdeInstance(), m_hszService, m_hszTopic, nullptr);
    }
    if (m_hConv)
    {
        AddDdeConversation(m_hConv, this);
        for (CStation* station : m_stations)
            station->ResetBlockChangeTimes();
    }
    else if (m_pDescription->ServerSwitchAuto)
    {
        // The failed variant is left for the next one, which is tried after the waiting time.
        UpdateServiceTopic(TRUE);
    }
    DdeErrorTrace((m_hConv ? "Connected to: " : "Can't connect to: ") + ConversationText());
    return m_hConv != nullptr;
}

void CDdeClient::UpdateServiceTopic(BOOL next)
{
    const DWORD instance = GetDdeInstance();
    DdeFreeStringHandle(instance, m_hszService);
    DdeObjectTrace("Freed nService = %p", static_cast<void*>(m_hszService));
    DdeFreeStringHandle(instance, m_hszTopic);
    DdeObjectTrace("Freed nTopic = %p", static_cast<void*>(m_hszTopic));
    // The variant changes before service and topic are read, so the new handles carry the names of
    // the new choice.
    if (next)
        m_pDescription->SelectNextVariant();
    const CString service = m_pDescription->GetDdeService();
    const CString topic = m_pDescription->GetDdeTopic();
    m_hszService = DdeCreateStringHandleA(instance, service, CP_WINANSI);
    m_hszTopic = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
    DdeObjectTrace("Created nService = %p = %s", static_cast<void*>(m_hszService), service.GetString());
    DdeObjectTrace("Created nTopic = %p = %s", static_cast<void*>(m_hszTopic), topic.GetString());
}

void CDdeClient::Process()
{
    m_cycleTick = GetTickCount();
    // Runs even without a conversation, because OnDisconnect sets the flag and the items' last
    // state still has to reach the variables.
    if (m_applyPending)
    {
        for (auto& [handle, item] : m_items)
        {
            if (item->m_applyPending)
            {
                item->ApplyToVariables();
                item->m_applyPending = FALSE;
            }
        }
        m_applyPending = FALSE;
    }
    if (!m_hConv)
    {
        Connect();
        return;
    }
    std::size_t failed = 0;
    for (auto& [handle, item] : m_items)
    {
        if (item->Step())
            ++failed;
        // An item's time-out ended the conversation: the rest waits for the next one.
        if (!m_hConv)
            return;
    }
    // One working item is enough to keep the conversation: 2 failed of 3 go on, 3 of 3 end it and
    // may switch the variant.
    if (failed == m_items.size())
    {
        for (auto& [handle, item] : m_items)
            item->Reset();
        DdeErrorTrace("All items in Error state: " + ConversationText());
        EndConversation(TRUE);
    }
}

void CDdeClient::InvalidateAll()
{
    for (auto& [handle, item] : m_items)
    {
        // Only items in these two states are marked failed; Process passes the mark on to the
        // variables once OnDisconnect has set the client's own m_applyPending.
        if (item->m_state == CDdeClientTag::kLinked || item->m_state == CDdeClientTag::kPolled)
        {
            item->AbandonTransaction();
            item->m_state = CDdeClientTag::kFailed;
            item->m_applyPending = TRUE;
            item->SetQuality(CDdeClientTag::kFailureQuality, TRUE);
        }
    }
    for (auto& [handle, item] : m_items)
        item->Reset();
    DdeErrorTrace("All items invalidated: " + ConversationText());
    EndConversation(TRUE);
}

void CDdeClient::EndConversation(BOOL switchVariant)
{
    // m_hConv is still needed by these two calls; OnDisconnect sets it to null.
    DdeDisconnect(m_hConv);
    RemoveDdeConversation(m_hConv);
    OnDisconnect(switchVariant);
}

void CDdeClient::Disconnect(BOOL switchVariant)
{
    EndConversation(switchVariant);
}

void CDdeClient::OnServerDisconnect(BOOL switchVariant)
{
    DdeErrorTrace("Server tries to disconnect from client: " + ConversationText());
    // The server has ended the conversation, so there is no DdeDisconnect here, only the clean-up
    // shared with EndConversation.
    OnDisconnect(switchVariant);
}

void CDdeClient::OnDisconnect(BOOL switchVariant)
{
    DdeErrorTrace("Try to disconnect from: " + ConversationText());
    m_dataArrived = FALSE;
    for (auto& [handle, item] : m_items)
        item->Reset();
    m_hConv = nullptr;
    m_applyPending = TRUE;
    // Needs both the caller's wish and automatic switching; otherwise service and topic stay and
    // the next Connect tries the same names.
    if (switchVariant && m_pDescription->ServerSwitchAuto)
        UpdateServiceTopic(TRUE);
    DdeErrorTrace("Disconnected from: " + ConversationText());
}

BOOL CDdeClient::FindTag(HSZ item, CDdeClientTag*& tag)
{
    auto it = m_items.find(item);
    // An unknown handle gives FALSE and a null tag, so the caller's pointer is never left unset.
    tag = it == m_items.end() ? nullptr : it->second;
    return tag != nullptr;
}
