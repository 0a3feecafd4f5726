// The running program's services by default: the main window's own parts, the communication
// layer's DDE server and clients, the platform's pause and disk space, the project's data file.
#include "korvo/app/RunServices.h"

#include "korvo/app/MainFrame.h"
#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/comm/dde/DdeDbsClient.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmClient.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/events/ErrorJoinDlg.h"
#include "korvo/events/PMCalendarRunTime.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/ProgramLog.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Sync.h"
#include "platform/ui/MessageBox.h"

#include <vector>

namespace
{
// Besides being the default the seam points to, this one object carries the reason of a failed
// data file read from ReadDataFile to the later ShowMessage.
RunServices g_defaults;

// Finds the station's DDE client through its description's link. A station without a description,
// an empty link and a link of another class all give null, which the callers treat as no client.
CDdeClient* StationClient(CStation& station)
{
    SysDescription* description = station.GetDescription();
    return description ? dynamic_cast<CDdeClient*>(description->GetDdeLink()) : nullptr;
}

// The OPC client of a station's server description, while the run lasts.
COpcClient* StationOpcClient(CStation& station)
{
    SysDescription* description = station.GetDescription();
    return description ? dynamic_cast<COpcClient*>(description->GetOpcLink()) : nullptr;
}

// The OPC server lives with the main window (it is made with it, not with run mode).
COpcSHandler* OpcServer()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->m_pOpcServer : nullptr;
}
} // namespace

// The leading :: picks the platform's function. Without it the name would find this member again
// and the call would recurse without end.
void RunServices::Sleep(DWORD milliseconds)
{
    ::Sleep(milliseconds);
}

LONGLONG RunServices::FreeDiskMegabytes(const CString& folder)
{
    // The first output is the bytes this user may still take, which a disk quota can make smaller
    // than the drive's free space.
    ULONGLONG available = 0;
    if (!::GetDiskFreeSpaceEx(folder, &available, nullptr, nullptr))
        return -1;
    // Whole megabytes, rounded down: 1,572,864 bytes give 1, and anything under 1,048,576 gives 0.
    // A full drive is thus 0, distinct from the -1 of a failed query.
    return static_cast<LONGLONG>(available / (1024 * 1024));
}

void RunServices::CreateDdeServer(const char* service, const char* topic)
{
    // A server that already exists is kept as it is, and the new service and topic names are then
    // ignored.
    if (!GetDdeServer())
        SetDdeServer(new CDdePmServer(service, topic));
}

void RunServices::UpdateDdeServer()
{
    if (CDdePmServer* server = GetDdeServer())
        server->UpdateItems();
}

void RunServices::DeleteDdeServer()
{
    delete GetDdeServer();
    // The stored pointer must be cleared, else UpdateDdeServer would use the deleted server and
    // CreateDdeServer would refuse to make the next run's.
    SetDdeServer(nullptr);
}

void RunServices::StartOpcServer(CMainFrame& frame)
{
    frame.StartOpcServer();
}

void RunServices::StopOpcServer(CMainFrame& frame)
{
    frame.StopOpcServer();
}

void RunServices::LoadGraphicLibrary(CMainFrame& frame, BOOL ask)
{
    frame.LoadLibraryFile(ask);
}

BOOL RunServices::IsPMCalendarTestClosed()
{
    return ::IsPMCalendarTestClosed();
}

BOOL RunServices::ChooseRecipeProject(CMainFrame& frame, int& projectIndex, int& variantIndex)
{
    return frame.ChooseProjectFromList(projectIndex, variantIndex);
}

// Both parameters are unused. With an installed recorder of another class the cast gives null and
// nothing is recorded.
void RunServices::RecordLogin(CMainFrame&, WORD)
{
    // The access-level record of the day archive file (the new level is the current one).
    if (auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get()))
        recorder->GetDayFile().RecordLogin();
}

void RunServices::BindOpcServerItems()
{
    if (COpcSHandler* server = OpcServer())
        server->BindItems();
}

void RunServices::UpdateOpcServerItems()
{
    if (COpcSHandler* server = OpcServer())
        server->UpdateItems();
}

void RunServices::UnbindOpcServerItems()
{
    if (COpcSHandler* server = OpcServer())
        server->UnbindItems();
}

// StopRun calls this once more near its end, when UnbindOpcServerItems has already run and the run
// flag is off, so it must not count on bound items.
void RunServices::ProcessOpcServerWrites()
{
    if (COpcSHandler* server = OpcServer())
        server->ProcessWrites();
}

void RunServices::AddOpcGroup(CStation& station, CDbs& block, const CString& name, float deadband, DWORD rate)
{
    SysDescription* description = station.GetDescription();
    if (!description)
        return;
    // Stations that share a description share its client.
    COpcClient* client = StationOpcClient(station);
    // The first block of a description makes the client and links it, and later blocks find it
    // there. The link is set before the group is added, so HasOpcClient answers TRUE even when
    // AddGroup then gives nothing.
    if (!client)
    {
        client = new COpcClient(description);
        description->SetOpcLink(client);
    }
    COpcGroup* group = client->AddGroup(name, deadband, rate, &block);
    if (!group)
        return;
    // The block and its group now point at each other; StopOpcClients has to undo the block's side
    // before the client goes.
    block.SetOpcGroup(group);
    for (int i = 0; i < block.GetVariableCount(); ++i)
    {
        // Entries that are not CPMaker are skipped, so a block of three variables with one such
        // entry makes two AddItem calls.
        if (auto* variable = dynamic_cast<CPMaker*>(block.GetVariable(i)))
            group->AddItem(variable);
    }
}

// Reaches the clients of all stations at once. ConnectServers calls it after its loop over the
// stations, when the groups and items have been added.
void RunServices::MarkOpcClientsReady()
{
    for (COpcClient* client : g_opcClients.Snapshot())
        client->SetStarted();
}

void RunServices::CollectOpcWrites()
{
    for (COpcClient* client : g_opcClients.Snapshot())
        client->CollectWrites();
}

BOOL RunServices::HasOpcClient(CStation& station)
{
    return StationOpcClient(station) != nullptr;
}

BOOL RunServices::IsOpcClientStarted(CStation& station)
{
    COpcClient* client = StationOpcClient(station);
    return client && (client->GetStatus() & COpcClient::kStarted) != 0;
}

void RunServices::ConnectOpcClientNow(CStation& station)
{
    COpcClient* client = StationOpcClient(station);
    // Acts only after a failed attempt: a client that has not failed yet is left to its worker's
    // own course, and a connected one is not disturbed.
    if (client && client->HasFlags(COpcClient::kAttemptFailed) && !client->IsConnected())
        client->ConnectNow();
}

BOOL RunServices::IsOpcClientConnected(CStation& station)
{
    COpcClient* client = StationOpcClient(station);
    return client && client->IsConnected();
}

// Clears the links that HasOpcClient looks through, so StopRun counts the OPC clients before it
// calls this. Afterwards the stations no longer lead to their clients, even while the workers are
// still ending.
void RunServices::StopOpcClients()
{
    const std::vector<COpcClient*> clients = g_opcClients.Snapshot();
    // Set before the first Stop: a worker may end at once, and setting the number afterwards would
    // overwrite any change made in the meantime.
    SetRunningOpcWorkers(static_cast<LONG>(clients.size()));
    for (COpcClient* client : clients)
    {
        // The description and the blocks forget the client first: a stopped client belongs
        // to its worker, which deletes it when it ends.
        SysDescription* description = client->GetDescription();
        // The link is cleared only while it still names this client, so a link to another client
        // survives. The block's link to its group below gets the same test.
        if (description && description->GetOpcLink() == client)
            description->SetOpcLink(nullptr);
        for (COpcGroup* group : client->GetGroups())
        {
            if (group->m_block && group->m_block->GetOpcGroup() == group)
                group->m_block->SetOpcGroup(nullptr);
        }
        // This comes last because the worker may delete the client from here on; neither the
        // client nor its groups may be touched after it.
        client->Stop();
    }
}

void RunServices::AddDataServerBlock(CStation& station, CDbs& block)
{
    SysDescription* description = station.GetDescription();
    if (!description)
        return;
    // The cast asks for the block client's own class, so a DDE link to the other kind of client
    // counts as none. Stations that ShareDataServerDescriptions gave one description come to the
    // same client here.
    auto* client = dynamic_cast<CDdeDbsClient*>(description->GetDdeLink());
    if (!client)
        client = new CDdeDbsClient(description);
    client->AddBlock(&block);
}

void RunServices::AddDdeClientVariable(CStation& station, CPMaker& variable)
{
    SysDescription* description = station.GetDescription();
    if (!description)
        return;
    auto* client = dynamic_cast<CDdePmClient*>(description->GetDdeLink());
    if (!client)
        client = new CDdePmClient(description);
    client->AddVariable(&variable);
}

void RunServices::StepDdeClients()
{
    // A client's step may end its conversation but never removes a client.
    const std::vector<CDdeClient*> clients = GetDdeClients();
    for (CDdeClient* client : clients)
        client->Process();
}

BOOL RunServices::HasDdeClient(CStation& station)
{
    return StationClient(station) != nullptr;
}

BOOL RunServices::IsDdeClientConnected(CStation& station)
{
    CDdeClient* client = StationClient(station);
    return client && client->IsConnected();
}

// Backdates the last attempt by just over the period: at tick 100000 it becomes 69999. Soon after
// the tick count starts or wraps, the subtraction wraps too (5000 gives 4294942295), and an
// unsigned difference is still 30001.
void RunServices::RetryDdeClientNow(CStation& station)
{
    // The clients retry 30000 ms after their last attempt.
    if (CDdeClient* client = StationClient(station); client && !client->IsConnected())
        client->SetLastConnectAttempt(GetTickCount() - 30001);
}

// Has to run before RestoreDataServerDescriptions, which deletes the shared descriptions the
// clients are linked to. A second call, as LeaveRunModeUi makes during a stop, finds no clients
// left and does nothing.
void RunServices::DeleteDdeClients()
{
    // A copy, because each deletion takes an entry out of the list itself and would upset a loop
    // running over it.
    const std::vector<CDdeClient*> clients = GetDdeClients();
    // A client leaves the process's list and its description's link as it goes.
    for (CDdeClient* client : clients)
        delete client;
}

BOOL RunServices::ReadDataFile(CKorvolibDoc& document)
{
    // Emptied first, so that the reason of an earlier run's failure cannot turn up in a later
    // message.
    m_dataFileFailure.Empty();
    if (GetProjectFiles().ReadDataFile(document, &m_dataFileFailure))
        return TRUE;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError("Run start: the data file could not be loaded. " + m_dataFileFailure);
    // FALSE does not refuse the start: ArmRun only notes the missing file, and FinishRunStart
    // tells the operator through ShowMessage once run mode is on.
    return FALSE;
}

void RunServices::UpdateDataFile(CKorvolibDoc& document, int)
{
    GetProjectFiles().WriteDataFile(document);
}

void RunServices::OpenCheckErrorWindow(CMainFrame& frame)
{
    // Shows the list that RunConfigurationChecks has just filled; the next start empties it before
    // checking again.
    CErrorJoinDlg::OpenErrorWindow(&frame, GetCheckErrors());
}

void RunServices::ShowMessage(UINT id)
{
    CString text;
    text.LoadString(id);
    // The operator learns which file it was and why.
    if (id == IDP_DATA_FILE_NOT_LOADED && !m_dataFileFailure.IsEmpty())
        text += "\n" + m_dataFileFailure;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void RunServices::ShowMessageText(const CString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

template <> CSeam<RunServices>::Slot CSeam<RunServices>::s_slot{&g_defaults};

// ---- Trend graph windows: the main window's list

namespace
{
// Null without a main window. The calls below turn a null graph into FALSE, 0 or no action, so
// they can be made while the window does not exist.
CTrendGraphDefinition* Graph(int index)
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetGraph(index) : nullptr;
}
} // namespace

int RunServices::GetGraphWindowCount()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetGraphCount() : 0;
}

BOOL RunServices::IsGraphWindowActive(int index)
{
    CTrendGraphDefinition* graph = Graph(index);
    return graph && graph->IsActive();
}

int RunServices::GetGraphStepCount(int index)
{
    CTrendGraphDefinition* graph = Graph(index);
    return graph ? graph->GetStepCount() : 0;
}

// Without a graph the rectangle is left untouched, so the caller may use it only after TRUE.
BOOL RunServices::UpdateGraphSamples(int index, RECT& drawing)
{
    CTrendGraphDefinition* graph = Graph(index);
    return graph && graph->UpdateSamples(drawing);
}

void RunServices::DrawGraphStep(int index, CDC& dc, int step)
{
    if (CTrendGraphDefinition* graph = Graph(index))
        graph->DrawStep(dc, step);
}

void RunServices::CopyGraphToScreen(int index, CDC& source, CRgn& region)
{
    if (CTrendGraphDefinition* graph = Graph(index))
        graph->CopyToScreen(source, region);
}

// StopRun calls this after the archive writer is gone but before it clears the run flag, so the
// windows close while the program still counts as running.
void RunServices::CloseGraphWindows()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->CloseGraphWindows();
}
