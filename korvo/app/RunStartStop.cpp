// Run start and stop (commands 1110 and 1181), the configuration checks that start runs first,
// the compilation of the scripts, the connection of the servers in the first slice, and the
// preparation and dismantling of what a run needs.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/events/PMCalendarRunTime.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/SystemServices.h"
#include "lang/Resource.h"

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kStationsChanged = 0;
constexpr int kPagesChanged = 1;
constexpr int kEventsChanged = 2;
constexpr int kScriptsChanged = 3;
constexpr int kErrorLimit = 50;
constexpr UINT kIdleUpdateCmdUI = 0x0363;

int KindOf(const CStation& station)
{
    const SysDescription* description = station.GetDescription();
    return description ? description->GetKind() : SysDescription::kProcessMemory;
}

CString Field(UINT id, int field)
{
    return LoadStringField(id, field, '|');
}

// Lists the error while fewer than the listed maximum are listed; counts it always.
void ReportError(int& count, BOOL report, const CString& text, int a = -1, int b = -1)
{
    if (report && GetCheckErrors().GetSize() < CRunCycleMembers::kListedErrors)
    {
        if (a >= 0)
            GetCheckErrors().AddErrorAt(text, static_cast<DWORD>(a), static_cast<DWORD>(b));
        else
            GetCheckErrors().AddError(text);
    }
    ++count;
}

// The model's text numbers of the eight references in the order the check resolves them.
constexpr int kReferenceTexts[8] = {kHihiName,        kHiName,         kLoName,       kLoloName,
                                    kValidPMakerName, kTimePmakerName, kMaxInputName, kMinInputName};
// The values the archive read-back gave from records later than the data file was last
// written, to be put back over what the file gives.
class NewerRestoredValues
{
public:
    NewerRestoredValues(const std::map<CPMaker*, LONGLONG>& restoredTimes, const CString& dataFile)
    {
        CFileStatus status;
        if (restoredTimes.empty() || dataFile.IsEmpty() || !CFile::GetStatus(dataFile, status))
            return; // no file gives a value over them
        const LONGLONG written = status.m_mtime.GetTime();
        for (const auto& [variable, time] : restoredTimes)
        {
            if (time <= written)
                continue;
            Kept kept{variable, variable->IsFloatType() != FALSE, 0.0f, 0, variable->GetQuality()};
            if (kept.isFloat)
                kept.floatValue = variable->GetFloat();
            else
                kept.longValue = variable->GetLong();
            m_kept.push_back(kept);
        }
    }

    void PutBack()
    {
        for (const Kept& kept : m_kept)
        {
            if (kept.isFloat)
                kept.variable->SetFloat(kept.floatValue);
            else
                kept.variable->SetLong(kept.longValue);
            kept.variable->SetQuality(kept.quality);
        }
    }

private:
    struct Kept
    {
        CPMaker* variable;
        bool isFloat;
        float floatValue;
        LONG longValue;
        WORD quality;
    };
    std::vector<Kept> m_kept;
};
} // namespace

void CMainFrame::AddRunLogField(int field)
{
    AddLogLine(Field(IDS_RUN_STEPS, field));
}

void CMainFrame::AddRunLogMessage(UINT id)
{
    CString text;
    text.LoadString(id);
    AddLogLine(text);
}

void CMainFrame::UpdateAllFramesCmdUI()
{
    // The main window and the other frames of this thread that are shown: the full-screen
    // menu frame and the script editor.
    for (CWnd* frame :
         {static_cast<CWnd*>(this), static_cast<CWnd*>(m_pMenuFrame), static_cast<CWnd*>(m_pEditorFrame)})
    {
        if (!frame || !::IsWindow(frame->m_hWnd) || (frame != this && !frame->IsWindowVisible()))
            continue;
        frame->SendMessage(kIdleUpdateCmdUI, 1, 0);
        frame->SendMessageToDescendants(kIdleUpdateCmdUI, 1, 0, TRUE, TRUE);
    }
}

namespace
{
template <class Action> void ForEachPageView(CKorvolibDoc* document, Action action)
{
    if (!document)
        return;
    CObArray& pages = document->Content().m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        if (auto* view = dynamic_cast<CKorvolibView*>(static_cast<COnePage*>(pages.GetAt(i))->m_pView))
            action(*view);
    }
}
} // namespace

void CMainFrame::SwitchMenu(BOOL runMode)
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    if (!app || !app->m_pProjectTemplate || !::IsWindow(m_hWnd))
        return;
    HMENU menu = app->m_pProjectTemplate->SelectMenu(runMode);
    // A page window shows the menu it was made with whenever it becomes active again or the
    // frame's menu is brought up to date: the windows opened before the switch take the new
    // one, else an edit menu returns in run mode (and the run mode's after it).
    ForEachPageView(GetRunDocument(), [menu](CKorvolibView& view) {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(view.GetParentFrame()); child && menu)
            child->m_hMenuShared = menu;
    });
    // Without a page window the frame shows its own menu out of run mode.
    if (!runMode && !MDIGetActive() && m_hMenuDefault)
        menu = m_hMenuDefault;
    if (menu)
    {
        ::SetMenu(m_hWnd, menu);
        DrawMenuBar();
    }
}

void CMainFrame::EnterRunModeUi()
{
    StartPMCalendars(m_runSecond);
    ForEachPageView(GetRunDocument(), [](CKorvolibView& view) { view.CancelOperation(); });
    if (::IsWindow(m_hWnd))
    {
        SetFocus();
        ShowBars();
        // The arrange bar is the editor's: hidden whatever its switch says.
        ShowControlBar(&m_wndArrangeBar, FALSE, FALSE);
    }
    SwitchMenu(TRUE);
    UpdateAllFramesCmdUI();
}

void CMainFrame::LeaveRunModeUi()
{
    StopPMCalendars(m_runSecond);
    CSeam<RunServices>::Get()->DeleteDdeClients();
    ForEachPageView(GetRunDocument(), [](CKorvolibView& view) { view.ResetSelection(); });
    ShowBars();
    SwitchMenu(FALSE);
    if (::IsWindow(m_hWnd))
        RecalcLayout();
    UpdateAllFramesCmdUI();
}

// ---- Checks

BOOL CMainFrame::CheckStations(CKorvolibDoc& document)
{
    CObArray& stations = document.Content().m_stations;
    for (int i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(i));
        if (!station->m_unstoredValue)
            continue;
        const SysDescription* description = station->GetDescription();
        CString text;
        text.LoadString(IDS_RUN_STATION_UNUSABLE);
        text.Replace("%1", description ? description->GetName().GetString() : "");
        text.Replace("%2", station->StationName);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

int CMainFrame::LinkPageObjects(CKorvolibDoc& document, BOOL report)
{
    if (!m_configChanged[kPagesChanged])
        return 0;
    CObArray& pages = document.Content().m_pages;
    std::map<std::string, COnePage*> byName;
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        byName.emplace(page->m_strName.GetString(), page);
    }
    int errors = 0;
    m_maxDynamicItems = 0;
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        std::set<std::string> params;
        for (int i = 0; i < page->m_params.GetSize(); ++i)
            params.insert(std::string("@") + page->m_params.GetAt(i).GetString());
        int dynamicItems = 0;
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            BOOL dynamic = FALSE;
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                if (object->IsPageSwitch())
                {
                    const auto found = byName.find(object->GetTargetName() ? object->GetTargetName() : "");
                    COnePage* target = found == byName.end() ? nullptr : found->second;
                    object->SetTargetPage(target);
                    if (target && object->IsTemplateSwitch())
                    {
                        if (auto* lists = dynamic_cast<CTemplateSwitchLists*>(object))
                            lists->ResizeParameterLists(target->m_nParamCount + 1);
                    }
                }
                if (!object->IsDynamic())
                    continue;
                dynamic = TRUE;
                for (int v = 0; v < object->GetVarCount(); ++v)
                {
                    const char* raw = object->GetVarName(v);
                    const std::string name = raw ? raw : "";
                    if (!name.empty() && name[0] == '@' && page->IsTemplate())
                    {
                        object->SetVar(v, nullptr);
                        if (params.count(name))
                            continue;
                    }
                    CPMaker* variable = name.empty() ? nullptr : document.FindPMakerByName(name.c_str());
                    object->SetVar(v, variable);
                    if (variable || (name.empty() && v < object->HasEnableVar()))
                        continue;
                    const RECT* r = item->GetRect();
                    CString text;
                    text.Format("%s, %s, %d %d, %s", page->m_strName.GetString(), item->m_strName.GetString(),
                                static_cast<int>(r->left), static_cast<int>(r->top),
                                object->GetTypeName().GetString());
                    ReportError(errors, report, text, p, i);
                }
            }
            if (dynamic)
            {
                item->m_nRunFlags |= COneItem::kDynamic;
                ++dynamicItems;
            }
            else
            {
                item->m_nRunFlags &= static_cast<BYTE>(~COneItem::kDynamic);
            }
        }
        m_maxDynamicItems = std::max(m_maxDynamicItems, dynamicItems);
    }
    if (errors == 0)
        m_configChanged[kPagesChanged] = FALSE;
    return errors;
}

int CMainFrame::LinkVariableReferences(CKorvolibDoc& document, BOOL report)
{
    if (!m_configChanged[kStationsChanged])
        return 0;
    int errors = 0;
    CPSortObArray& variables = document.Content().m_allVariables;
    const CString head = Field(IDS_RUN_REFERENCE_ERRORS, 0);
    for (int i = 0; i < variables.GetSize(); ++i)
    {
        CPMaker* variable = variables.GetVariable(i);
        const CString name = variable->GetNameText();
        CPMArchSimple* archive = variable->GetArchive();
        if (archive && !archive->IsSimple())
        {
            const CString trigger = static_cast<CPMArchComplex*>(archive)->MasterPmName;
            if (!trigger.IsEmpty() && !document.FindPMakerByName(trigger))
            {
                CString text;
                text.Format("%s \"%s\": %s \"%s\"", head.GetString(), name.GetString(),
                            Field(IDS_RUN_REFERENCE_ERRORS, 1).GetString(), trigger.GetString());
                ReportError(errors, report, text);
            }
        }
        for (int k = 0; k < 8; ++k)
        {
            const char* reference = variable->GetText(kReferenceTexts[k]);
            if (!reference || !*reference)
                continue;
            // A limit or range given as a number is a constant, not a reference.
            if (kReferenceTexts[k] >= kLoloName &&
                (variable->GetConstantMask() & (1u << (kReferenceTexts[k] - kLoloName))))
                continue;
            if (document.FindPMakerByName(reference))
                continue;
            CString text;
            text.Format("%s \"%s\": %s \"%s\"", head.GetString(), name.GetString(),
                        Field(IDS_RUN_REFERENCE_ERRORS, 2 + k).GetString(), reference);
            ReportError(errors, report, text);
        }
    }
    errors += CheckReferenceCycles(document, report);
    if (errors == 0)
        m_configChanged[kStationsChanged] = FALSE;
    return errors;
}

int CMainFrame::CheckReferenceCycles(CKorvolibDoc& document, BOOL report)
{
    // The chains of validity variables: each variable names at most one, so a chain that meets
    // a variable twice closes a cycle.
    int errors = 0;
    CPSortObArray& variables = document.Content().m_allVariables;
    std::set<CPMaker*> reported;
    for (int i = 0; i < variables.GetSize(); ++i)
    {
        std::vector<CPMaker*> chain;
        std::set<CPMaker*> seen;
        CPMaker* current = variables.GetVariable(i);
        while (current && !seen.count(current))
        {
            seen.insert(current);
            chain.push_back(current);
            const char* next = current->GetText(kValidPMakerName);
            current = next && *next ? document.FindPMakerByName(next) : nullptr;
        }
        if (!current || reported.count(current))
            continue;
        // Only the variables on the cycle itself report it, once.
        CPMaker* last = chain.back();
        for (CPMaker* member : chain)
            reported.insert(member);
        CString text;
        text.Format("%s%s -> %s", Field(IDS_RUN_REFERENCE_CYCLE, 0).GetString(), last->GetNameText(),
                    current->GetNameText());
        ReportError(errors, report, text);
        for (CPMaker* member : chain)
            member->SetValidityVariable(nullptr);
    }
    return errors;
}

int CMainFrame::LinkMessageDefinitions(CKorvolibDoc& document, BOOL report)
{
    if (!m_configChanged[kEventsChanged])
        return 0;
    int errors = 0;
    CObArray& events = document.Content().m_events;
    for (int i = 0; i < events.GetSize(); ++i)
    {
        auto* definition = static_cast<CErrorMessage*>(events.GetAt(i));
        definition->MarkNotEvaluated();
        const char* name = definition->GetText(CErrorMessage::kTextName);
        // A limit message made from its variable names the variable in its key.
        if ((!name || !*name) && (definition->m_options & CErrorMessage::kOptionGenerated))
            name = definition->GetText(CErrorMessage::kTextKey);
        CPMaker* variable = name && *name ? document.FindPMakerByName(name) : nullptr;
        if (variable)
        {
            definition->SetVariable(variable);
            continue;
        }
        CString text = Field(IDS_RUN_MESSAGE_VARIABLE_ERRORS, 0) + (name ? name : "") +
                       Field(IDS_RUN_MESSAGE_VARIABLE_ERRORS, 1) +
                       definition->GetText(CErrorMessage::kTextMessage);
        ReportError(errors, report, text);
    }
    if (errors == 0)
        m_configChanged[kEventsChanged] = FALSE;
    return errors;
}

int CMainFrame::RunConfigurationChecks(CKorvolibDoc& document, BOOL report)
{
    int errors = LinkPageObjects(document, report);
    if (errors < kErrorLimit)
        errors += LinkVariableReferences(document, report);
    if (errors < kErrorLimit)
        errors += LinkMessageDefinitions(document, report);
    if (errors < kErrorLimit)
        errors += CheckPMCalendars(report);
    return errors;
}

// ---- Scripts

BOOL CMainFrame::CompileScripts()
{
    CKorvolibDoc* document = GetRunDocument();
    if (!document)
        return FALSE;
    CMathPM& runner = GetMathPM();
    if (!runner.GetOperatorSet())
    {
        CMathDLLs& packages = CKorvolibApp::GetMathDLLs();
        for (int i = 0; i < packages.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* set = packages.m_aOperSets.GetAt(i);
            if (CString(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                runner.SetOperatorSet(static_cast<COperSetBase*>(set));
        }
    }
    BOOL needCompile = m_configChanged[kScriptsChanged];
    const BOOL compiled =
        runner.Compile(document->Content().m_variablesByName, document->Content().m_scriptText,
                       m_scriptsCompiled, needCompile, m_scriptErrorPos, m_scriptErrorText);
    m_configChanged[kScriptsChanged] = needCompile;
    return compiled;
}

BOOL CMainFrame::CompileScriptsForRun()
{
    // The numeric locale is "C" for good: no switch around the compilation.
    return CompileScripts();
}

void CMainFrame::RunScripts()
{
    GetMathPM().RunOnce();
}

// ---- Variables, descriptions and blocks

void CMainFrame::ResetVariableRunState(BOOL atStart)
{
    CKorvolibDoc* document = GetRunDocument();
    if (!document)
        return;
    CProjectContent& content = document->Content();
    // A project may hold limit messages already (saved in run mode, or made by an older
    // program): a limit is raised by one definition, so those keys get none of the run's.
    std::set<std::pair<std::string, int>> heldLimits;
    const auto limitKey = [](const char* key, int kind) {
        CString upper(key ? key : "");
        upper.MakeUpper();
        return std::pair<std::string, int>(upper.GetString(), kind);
    };
    if (atStart)
    {
        m_messagesAtStart = static_cast<int>(content.m_events.GetSize());
        m_runMessages.clear();
        m_smoothedVariables.RemoveAll();
        for (int i = 0; i < content.m_events.GetSize(); ++i)
        {
            const auto* held = static_cast<const CErrorMessage*>(content.m_events.GetAt(i));
            if (held->m_kind >= CErrorMessage::kKindHiHi && held->m_kind <= CErrorMessage::kKindLoLo)
                heldLimits.insert(limitKey(held->GetText(CErrorMessage::kTextKey), held->m_kind));
        }
    }
    const auto find = [document](const char* name) { return document->FindPMakerByName(name); };
    for (int i = 0; i < content.m_allVariables.GetSize(); ++i)
    {
        CPMaker* variable = content.m_allVariables.GetVariable(i);
        variable->PrepareForRun(atStart, find);
        if (!atStart)
            continue;
        if (variable->Flags.SmoothType == 2 || variable->Flags.SmoothType == 3)
            m_smoothedVariables.Add(variable);
        // The limit messages of the run, behind the project's own definitions.
        CObArray limits;
        CErrorMessage::AppendLimitMessages(*variable, limits);
        for (int l = 0; l < limits.GetSize(); ++l)
        {
            auto* limit = static_cast<CErrorMessage*>(limits.GetAt(l));
            if (heldLimits.contains(limitKey(limit->GetText(CErrorMessage::kTextKey), limit->m_kind)))
            {
                delete limit;
                continue;
            }
            limit->MarkNotEvaluated();
            content.m_events.Add(limit);
            m_runMessages.push_back(limit);
        }
    }
}

void CMainFrame::DeleteRunMessages(CKorvolibDoc& document)
{
    // Only what run start added: definitions added or taken out meanwhile stay as they are.
    CObArray& events = document.Content().m_events;
    const std::set<CObject*> added(m_runMessages.begin(), m_runMessages.end());
    m_runMessages.clear();
    for (int i = static_cast<int>(events.GetSize()) - 1; i >= 0; --i)
    {
        if (added.contains(events.GetAt(i)))
        {
            delete events.GetAt(i);
            events.RemoveAt(i);
        }
    }
}

void CMainFrame::ShareDataServerDescriptions()
{
    CKorvolibDoc* document = GetRunDocument();
    m_ownDescriptions.clear();
    m_sharedDescriptions.clear();
    if (!document)
        return;
    CObArray& stations = document->Content().m_stations;
    for (int i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(i));
        if (KindOf(*station) != SysDescription::kBlockServer)
        {
            m_ownDescriptions.push_back(nullptr);
            continue;
        }
        SysDescription* own = station->GetDescription();
        m_ownDescriptions.push_back(own);
        SysDescription* shared = nullptr;
        for (SysDescription* candidate : m_sharedDescriptions)
        {
            if (candidate->IsSameServer(*own, TRUE))
            {
                shared = candidate;
                break;
            }
        }
        if (!shared)
        {
            shared = new SysDescription(*own);
            m_sharedDescriptions.push_back(shared);
        }
        shared->AddSharingStation(station->StationName);
        station->SwapDescription(shared);
    }
}

void CMainFrame::RestoreDataServerDescriptions()
{
    CKorvolibDoc* document = GetRunDocument();
    if (document)
    {
        CObArray& stations = document->Content().m_stations;
        for (int i = 0; i < stations.GetSize() && i < static_cast<int>(m_ownDescriptions.size()); ++i)
        {
            if (m_ownDescriptions[i])
                static_cast<CStation*>(stations.GetAt(i))->SwapDescription(m_ownDescriptions[i]);
        }
    }
    for (SysDescription* shared : m_sharedDescriptions)
        delete shared;
    m_sharedDescriptions.clear();
    m_ownDescriptions.clear();
}

void CMainFrame::FreeDataBlockBuffers()
{
    CKorvolibDoc* document = GetRunDocument();
    if (!document)
        return;
    CObArray& stations = document->Content().m_stations;
    for (int i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(i));
        if (KindOf(*station) != SysDescription::kBlockServer)
            continue;
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            if (station->GetDbs(b)->GetVariableCount() > 0)
                station->GetDbs(b)->FreeBuffers();
        }
    }
}

// ---- The first slice

void CMainFrame::ConnectServers()
{
    RunServices& services = *CSeam<RunServices>::Get();
    // The OPC groups are named after this computer as the frame knows it, never cut.
    const CString prefix = m_computerName + "->";
    if (m_serverConnectPending == 1)
    {
        services.CreateDdeServer("Korvo", "Parameter");
        services.BindOpcServerItems();
    }
    CKorvolibDoc* document = GetRunDocument();
    CObArray* stations = document ? &document->Content().m_stations : nullptr;
    const BOOL optionalInitialValues = m_initialValuesAtStart && !m_dataFileMissing;
    for (int i = 0; stations && i < stations->GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(stations->GetAt(i));
        if (SysDescription* description = station->GetDescription())
            description->SelectVariant(0);
        const int kind = KindOf(*station);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            block->SetRunFlags(static_cast<BYTE>((block->GetRunFlags() | 0x30) & ~0x06));
            if (block->GetVariableCount() == 0)
                continue;
            switch (kind)
            {
            case SysDescription::kBlockServer:
                block->AllocateBuffers();
                services.AddDataServerBlock(*station, *block);
                break;
            case SysDescription::kDdeServer:
                for (int v = 0; v < block->GetVariableCount(); ++v)
                {
                    if (auto* variable = dynamic_cast<CPMaker*>(block->GetVariable(v)))
                        services.AddDdeClientVariable(*station, *variable);
                }
                break;
            case SysDescription::kOpcServer:
                block->SetRequestedRate(static_cast<LONG>(block->Period));
                services.AddOpcGroup(*station, *block,
                                     prefix + station->StationName + "->" + block->BufferName,
                                     block->Hysterezis, block->Period);
                break;
            default:
                break;
            }
            block->ApplyConstants(optionalInitialValues);
        }
    }
    if (stations && stations->GetSize() > 0)
        services.MarkOpcClientsReady();
    m_serverConnectPending = 0;
}

// ---- Start

void CMainFrame::OnStartStopRun()
{
    // A start or stop in progress pumps messages: a second command meanwhile does nothing.
    if (m_runStarting || m_stopping)
        return;
    CKorvolibDoc* document = GetRunDocument();
    if (!m_runFlag)
    {
        if (document)
            StartRun(*document);
    }
    else
    {
        StopRun(document);
    }
    if (m_endSessionWaiting)
    {
        m_endSessionWaiting = FALSE;
        PostMessage(WM_ENDSESSION, TRUE, 0);
    }
}

void CMainFrame::EndRefusedStart(CKorvolibDoc* document, int logField)
{
    if (document && logField == 2)
        DeleteRunMessages(*document);
    m_pProgress.reset();
    AfxEndWaitCursor();
    m_runStarting = 0;
    SetRestorePhase(FALSE);
    AddRunLogField(logField);
    UpdateAllFramesCmdUI();
}

void CMainFrame::StartRun(CKorvolibDoc& document)
{
    BeginRunStart(document);
    if (!CheckForRun(document))
        return;
    const BOOL cancelEnabled = CanStartStopRun();
    if (m_pProgress && cancelEnabled)
        m_pProgress->EnableCancel(TRUE);
    const DWORD startTick = ::GetTickCount();
    ResetForRun(document);
    if (cancelEnabled && !WaitOutCancelWindow(document, startTick))
        return;
    std::map<CPMaker*, LONGLONG> restoredTimes;
    RestoreArchivedValues(document, restoredTimes);
    ArmRun(document, restoredTimes);
    FinishRunStart(document);
}

// The run's clock and pacing, the found-object marks gone and the progress window up.
void CMainFrame::BeginRunStart(CKorvolibDoc& document)
{
    CProjectContent& content = document.Content();
    const LONGLONG wall = GetClock().CalendarMilliseconds();
    SetRunSecond(static_cast<DWORD>(wall / 1000), 0);
    m_cycleStamp = m_runSecond * 1000.0;
    AfxBeginWaitCursor();
    m_sliceMs = m_idleTime;
    m_sleepMs = static_cast<DWORD>(std::max<LONG>(0, m_sleep));

    CString progressText;
    progressText.LoadString(IDS_RUN_STARTING);
    m_pagesAtStart = static_cast<int>(content.m_pages.GetSize());
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
    {
        auto* page = static_cast<COnePage*>(content.m_pages.GetAt(i));
        if (auto* view = dynamic_cast<CKorvolibView*>(page->m_pView); view && page->m_hitItems.GetSize() > 0)
            view->UnmarkFoundObject(FALSE);
    }
    CheckDiskSpace(FALSE);

    AddRunLogField(0);
    m_runStarting = 1;
    UpdateAllFramesCmdUI();
    m_pProgress = std::make_unique<CYield>(this, TRUE, FALSE);
    m_pProgress->SetText(progressText);
    m_pProgress->PumpMessages();
}

// The stations, the scripts and the configuration checks; a failure refuses the start.
BOOL CMainFrame::CheckForRun(CKorvolibDoc& document)
{
    if (!CheckStations(document))
    {
        EndRefusedStart(&document, 1);
        return FALSE;
    }
    document.UpdatePMakerIndexes();
    if (m_configChanged[kScriptsChanged] && !CompileScriptsForRun())
    {
        PostMessage(WM_COMMAND, ID_SCRIPT_ERROR_EDITOR, 0);
        EndRefusedStart(&document, 1);
        return FALSE;
    }
    GetCheckErrors().RemoveAll();
    if (RunConfigurationChecks(document, TRUE) != 0)
    {
        CSeam<RunServices>::Get()->OpenCheckErrorWindow(*this);
        EndRefusedStart(&document, 1);
        return FALSE;
    }
    return TRUE;
}

// What the last run left: its statistics, its disk and day-file alarms, the variables' run
// state and the events' evaluation.
void CMainFrame::ResetForRun(CKorvolibDoc& document)
{
    CProjectContent& content = document.Content();
    // Fonts and bitmaps no page uses any more go before the run.
    document.PurgeFontsAndBitmaps(true, true, false, false);
    // What the commands and the system variables show while the operator may still cancel the
    // start; the rest of the last run's progress goes once the run is armed.
    m_disconnectedServers = 0;
    m_diskBelowFirstLimit = m_diskBelowSecondLimit = 0;
    SetRestorePhase(TRUE);

    ResetVariableRunState(TRUE);
    for (int i = 0; i < content.m_events.GetSize(); ++i)
        static_cast<CErrorMessage*>(content.m_events.GetAt(i))->MarkNotEvaluated();
}

// The operator may still cancel the start; FALSE when they did.
BOOL CMainFrame::WaitOutCancelWindow(CKorvolibDoc& document, DWORD startTick)
{
    RunServices& services = *CSeam<RunServices>::Get();
    while (static_cast<DWORD>(::GetTickCount() - startTick) < kCancelWindowMs)
    {
        if (m_pProgress)
            m_pProgress->PumpMessages();
        if (!m_pProgress || !m_pProgress->m_open)
        {
            EndRefusedStart(&document, 2);
            return FALSE;
        }
        services.Sleep(kWaitStepMs);
    }
    return TRUE;
}

// The pages and their objects for the run, and the archived values and graph histories
// (MainFrameDearchive.cpp). The scripts that replay the restore period see the run start on
// their first run only.
void CMainFrame::RestoreArchivedValues(CKorvolibDoc& document, std::map<CPMaker*, LONGLONG>& restoredTimes)
{
    m_restoringArchive = 1;
    m_runStartState = 1;
    m_retrievalLink.Retriever().ClearErrorFlag();
    DearchiveAtRunStart(document.Content(), &restoredTimes);
    m_restoringArchive = 0;
    SetRestorePhase(FALSE);
    SetRunSecond(static_cast<DWORD>(GetClock().CalendarMilliseconds() / 1000), 0);
}

// The cycle's first state, the data file's values, the archiving and no template page open.
void CMainFrame::ArmRun(CKorvolibDoc& document, const std::map<CPMaker*, LONGLONG>& restoredTimes)
{
    CProjectContent& content = document.Content();
    // Before the data file is read: its read is the run's first data-file event.
    ResetRunProgress();
    m_serverConnectPending = 1;
    m_runCycleState = kCycleScan;
    ShareDataServerDescriptions();
    ResetRedrawRegion(-3, -3, -1, -1);
    m_redrawPageIndex = 0;
    m_redrawItemIndex = 0;
    m_testPass = TRUE;
    m_regionFresh = TRUE;
    ResetVariableRunState(FALSE);
    {
        // The data file is read after the read-back; where the archive holds a value newer
        // than the file, a restart would otherwise go back to the file's older one.
        NewerRestoredValues newer(restoredTimes, content.m_dataFilePath);
        m_dataFileMissing = !CSeam<RunServices>::Get()->ReadDataFile(document);
        newer.PutBack();
    }
    // Exactly: on Linux "A.KDF" and "a.kdf" are two files.
    if (m_variantIndex >= 0 && GetVariantFile(m_variantIndex).Compare(content.m_dataFilePath) != 0)
        SetVariantIndex(-1);
    SetCycleCounter(m_cycleCounter);
    m_runStartState = 1;
    m_cycleState = 1;
    m_eventCounters = EventCounters{};
    PrepareArchiving(document);

    for (int i = 0; i < content.m_pages.GetSize(); ++i)
    {
        auto* page = static_cast<COnePage*>(content.m_pages.GetAt(i));
        if (page->IsTemplate() && page->m_pView)
        {
            if (CFrameWnd* frame = page->m_pView->GetParentFrame(); frame && ::IsWindow(frame->m_hWnd))
                frame->DestroyWindow();
        }
    }
}

// Run mode on: the menus and bars, the settings file, and what the operator must be told.
void CMainFrame::FinishRunStart(CKorvolibDoc& document)
{
    RunServices& services = *CSeam<RunServices>::Get();
    m_runFlag = 1;
    UpdateScriptEditorReadOnly();
    if (::IsWindow(m_wndStatusBar.m_hWnd))
        m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SIZE, 0, 300);
    SaveCofFile(FALSE);
    m_pProgress.reset();
    m_runStarting = 0;
    AfxEndWaitCursor();
    m_nextDataFileUpdate = m_dataFilePeriod ? (m_runSecond / m_dataFilePeriod + 1) * m_dataFilePeriod : 0;
    document.UpdateAllViews(nullptr);
    // The run state is set: the bars and the menu of run mode.
    EnterRunModeUi();
    if (m_dataFileMissing)
        services.ShowMessage(IDP_DATA_FILE_NOT_LOADED);
    // An archive folder that could not be made, or else a day file that could not be started,
    // is said to the operator (the program log has it too); the run goes on, and the day file
    // and the archive database are tried again while it runs.
    if (!m_archiveFolderProblem.IsEmpty() && m_archiveRunBits)
    {
        services.ShowMessageText(m_archiveFolderProblem);
    }
    else if ((m_archiveRunBits & 0x01) && !m_dayFileFailed)
    {
        const CString failure = CSeam<DayFileRecorder>::Get()->GetFailureText();
        if (!failure.IsEmpty() && !CSeam<DayFileRecorder>::Get()->IsActive())
            services.ShowMessageText(failure);
    }
    AddRunLogField(3);
}

DayFileRunContext CMainFrame::RunContext() const
{
    DayFileRunContext context;
    context.writer = m_archiveWriter.get();
    context.dayFile = (m_archiveRunBits & 0x01) != 0;
    context.database = (m_archiveRunBits & 0x02) != 0;
    context.groupArchiving = m_groupArchiving;
    context.fileArchive = (m_archiveRunBits & 0x04) != 0;
    context.eventsRaised = m_eventArchiveOptions[0];
    context.eventsComments = m_eventArchiveOptions[1];
    context.reRecordEvents = m_reRecordEventsOption;
    context.fullImageAfterHeader = m_mainOptions[kMainFullImageOption] != 0;
    context.dataFolder = DayFileFolder();
    return context;
}

// The data directory of the day files is the archive folder (the data file folder keeps the
// recipe data); the disk check measures the same folder.
CString CMainFrame::DayFileFolder() const
{
    return m_archiveFile.IsEmpty() ? m_exeFile : m_archiveFile;
}

CString CMainFrame::DayFilePath() const
{
    CString path;
    const CString folder = DayFileFolder();
    path.Format("%s\\%d%02d%02d.%d", folder.GetString(), m_currentDayFile.year, m_currentDayFile.month + 1,
                m_currentDayFile.day, m_currentDayFile.number);
    return path;
}

namespace
{
// Makes a missing folder with every missing folder above it; FALSE, with the system's reason,
// when it cannot be made (no permission, a file in the way, a full disk).
BOOL MakeFolderPath(const CString& folder, CString& reason)
{
    const auto exists = [](const CString& path) {
        const DWORD attributes = ::GetFileAttributes(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    if (folder.IsEmpty() || exists(folder))
        return TRUE;
    for (int at = folder.Find('\\', 1); at >= 0; at = folder.Find('\\', at + 1))
    {
        const CString part = folder.Left(at);
        if (!exists(part))
            ::CreatePrivateDirectory(part);
    }
    // The archives are the user's own: other local users do not read them.
    if (::CreatePrivateDirectory(folder) || exists(folder))
        return TRUE;
    AppendSystemErrorText(::GetLastError(), reason);
    return FALSE;
}
} // namespace

BOOL CMainFrame::MakeArchiveFolder()
{
    // A new installation has no archive folder yet: the day files, the archive database, its
    // backup files and the event log all go there.
    const CString folder = DayFileFolder();
    CString reason;
    m_archiveFolderProblem.Empty();
    if (MakeFolderPath(folder, reason))
        return TRUE;
    m_archiveFolderProblem = FormatString("The archive folder %s could not be made: %s",
                                          DisplayPath(folder.GetString()).GetString(), reason.GetString());
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(m_archiveFolderProblem);
    return FALSE;
}

void CMainFrame::PrepareArchiving(CKorvolibDoc& document)
{
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    MakeArchiveFolder();
    m_archiveRunBits = 0;
    m_fullRecord = m_groupRecord = m_reRecordEvents = FALSE;
    m_valueRecordBuffer.clear();
    m_fileArchiveBuffer.clear();
    m_eventBuffer.clear();
    m_archiveInvalid.clear();
    const ArchiveSettings& settings = document.Content().m_archive;
    // The archive writer's folder (its embedded database and backup files) is the day files'
    // folder, without a trailing separator.
    m_archiveFolder = DayFileFolder();
    while (m_archiveFolder.GetLength() > 1 &&
           (m_archiveFolder.Right(1) == "\\" || m_archiveFolder.Right(1) == "/"))
        m_archiveFolder = m_archiveFolder.Left(m_archiveFolder.GetLength() - 1);
    m_databaseMillisecondTimes = settings.MillisecondTime;
    if (m_eventArchiveOptions[0] || m_eventArchiveOptions[1])
    {
        m_archiveRunBits |= 0x08;
        m_eventBuffer.resize(10000);
        m_nextEventFlush = (m_runSecond / 60 + 1) * 60;
    }
    m_fileArchiving = m_fileArchiveOption;
    if (m_fileArchiving)
    {
        m_archiveRunBits |= 0x04;
        m_nextEndFlush = NextEndFlushAfter(m_runSecond);
    }
    m_valueArchiving = m_dayFileOption || m_databaseOption;
    if (m_valueArchiving)
    {
        m_groupArchiving = FALSE;
        m_archiveRunBits |= (m_dayFileOption ? 0x01 : 0) | (m_databaseOption ? 0x02 : 0);
    }
    m_archiveRunOptions = 0;
    if (m_dayFileOption)
        m_archiveRunOptions |= kArchiveToDayFile;
    if (m_databaseOption)
        m_archiveRunOptions |= kArchiveValuesToDatabase;
    if (m_fileArchiving)
        m_archiveRunOptions |= kArchiveAsyncToDatabase;
    if (m_eventArchiveOptions[0] || m_eventArchiveOptions[1])
        m_archiveRunOptions |= kArchiveEventsToDatabase;
    // The writer keeps a backup of a kind only when variables of that kind are archived: without
    // these counts every value the store cannot take during an outage would be lost.
    m_archivedValueCount = 0;
    m_archivedAsyncCount = 0;
    const CPSortObArray& variables = document.Content().m_allVariables;
    for (int i = 0; i < variables.GetSize(); ++i)
    {
        const CPMaker* variable = variables.GetVariable(i);
        if (variable->Flags.Store || variable->Flags.StoreOdbc)
            ++m_archivedValueCount;
        if (variable->Flags.StoreWithTime)
            ++m_archivedAsyncCount;
    }
    if (m_archiveRunBits)
    {
        HRESULT result = S_OK;
        m_archiveWriter = CreateArchiveQueue(settings, &result);
        m_archiveQueueLength = 0;
    }
    // The file-archived list is built once the writer exists, which its records go to.
    if (m_fileArchiving)
        recorder.BuildFileArchiveList(RunContext());
    if (m_valueArchiving)
    {
        recorder.BuildArchiveLists(RunContext());
        m_groupMarks.SetSize(recorder.GetArchiveGroupCount());
        for (int i = 0; i < m_groupMarks.GetSize(); ++i)
            m_groupMarks[i] = 0;
    }
    else if (m_archiveRunBits & 0x08)
    {
        // Events alone: the recorded definitions and the run's records for the writer.
        recorder.BuildArchiveLists(RunContext());
    }
    if (!m_valueArchiving)
    {
        m_asyncArchiveTime = -1;
        return;
    }
    m_dayFileActive = TRUE;
    recorder.SetActive(TRUE);
    BOOL started = FALSE;
    if (m_currentDayFile.year != 0 && m_runSecond <= m_dayEnd)
        started = recorder.ContinueDayFile(DayFilePath());
    if (!started)
    {
        recorder.DeleteOldDayFiles();
        m_asyncArchiveTime = -1;
        int year = 0, month = 0, day = 0, number = 0;
        DWORD dayEnd = 0, shiftEnd = 0;
        if (recorder.FindDayFile(static_cast<LONG>(m_runSecond), year, month, day, number, dayEnd, shiftEnd))
        {
            m_dayFileFailed = 0;
            m_currentDayFile = DayFileDate{year, month, day, number};
            m_dayEnd = dayEnd;
            m_shiftEnd = shiftEnd;
            if (!recorder.OpenDayFile(DayFilePath(), TRUE))
            {
                m_dayFileActive = FALSE;
                recorder.SetActive(FALSE);
            }
        }
        else
        {
            AddRunLogMessage(IDS_RUN_NO_DAY_FILE);
            m_currentDayFile = DayFileDate{};
            // The day change is tried again at every multiple of 300 s from now on.
            m_dayEnd = 0;
            m_dayFileFailed = 1;
            m_dayFileActive = FALSE;
            recorder.SetActive(FALSE);
            m_dayFileRetry = (m_runSecond / 300 + 1) * 300;
        }
    }
    recorder.TakeFileStartRequests(m_fullRecord, m_reRecordEvents);
    m_lastArchiveSecond = m_runSecond;
}

// ---- Stop

int CMainFrame::CountServersForStop(CKorvolibDoc* document)
{
    RunServices& services = *CSeam<RunServices>::Get();
    int count = 0;
    CObArray* stations = document ? &document->Content().m_stations : nullptr;
    for (int i = 0; stations && i < stations->GetSize(); ++i)
    {
        auto& station = *static_cast<CStation*>(stations->GetAt(i));
        const int kind = KindOf(station);
        if ((kind == SysDescription::kBlockServer || kind == SysDescription::kDdeServer) &&
            services.HasDdeClient(station))
            ++count;
    }
    // The OPC clients' workers are given their grace period to end.
    if (static_cast<DWORD>(::GetTickCount() - m_stopTick) < kOpcStopGraceMs)
        count += m_opcClientCount;
    return count;
}

void CMainFrame::StopRun(CKorvolibDoc* document)
{
    RunServices& services = *CSeam<RunServices>::Get();
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    m_opcClientCount = 0;
    if (document)
    {
        CObArray& stations = document->Content().m_stations;
        for (int i = 0; i < stations.GetSize(); ++i)
        {
            auto& station = *static_cast<CStation*>(stations.GetAt(i));
            if (KindOf(station) == SysDescription::kOpcServer && services.HasOpcClient(station))
                ++m_opcClientCount;
        }
    }
    m_stopTick = ::GetTickCount();
    AddRunLogField(4);
    m_stopping = TRUE;
    AfxBeginWaitCursor();
    m_pProgress = std::make_unique<CYield>(this, TRUE, FALSE);
    CString text;
    text.Format("Servers: %d, Database: %d", CountServersForStop(document),
                static_cast<int>(m_archiveQueueLength.load()));
    m_pProgress->SetText(text);

    services.StopOpcClients();
    services.DeleteDdeClients();
    services.DeleteDdeServer();
    services.UnbindOpcServerItems();

    m_stopTick = ::GetTickCount();
    if (m_dataFilePeriod && document)
        services.UpdateDataFile(*document, 0);
    if (::IsWindow(m_wndStatusBar.m_hWnd))
        m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SIZE, 0, 150);

    // The asynchronous archive's records without a value at the stop's time.
    if (document && document->Content().m_archive.ArchiveAsyncValues && m_databaseOption)
    {
        m_asyncArchiveTime = static_cast<LONG>(m_runSecond);
        const CObArray& archived = recorder.GetArchivedVariables();
        for (int i = 0; i < archived.GetSize(); ++i)
            recorder.QueueAsyncRecord(*static_cast<CPMaker*>(archived.GetAt(i)), m_asyncArchiveTime);
        m_asyncArchiveTime = -1;
    }
    if (m_archiveRunBits & 0x08)
        recorder.FlushEventRecords();
    if (m_fileArchiving)
        recorder.FlushFileArchive();
    if (m_valueArchiving)
        recorder.FlushArchiveBuffers();
    // A run with the file archive or the events alone has started the records too.
    if (m_valueArchiving || m_fileArchiving || (m_archiveRunBits & 0x08))
        recorder.CloseDayFile(0);

    for (;;)
    {
        const int servers = CountServersForStop(document);
        const LONG pending = m_archiveQueueLength.load();
        if ((servers == 0 && pending == 0) || !m_pProgress || !m_pProgress->m_open)
            break;
        m_pProgress->EnableCancel(HasFullRights() || (CanStartStopRun() && pending == 0));
        text.Format("Servers: %d, Database: %d", servers, static_cast<int>(pending));
        m_pProgress->SetText(text);
        m_pProgress->PumpMessages();
        services.Sleep(kWaitStepMs);
    }

    FreeDataBlockBuffers();
    RestoreDataServerDescriptions();
    // The writer's own stop keeps what it still holds in the backups it is set up for.
    m_archiveWriter.reset();
    m_archiveQueueLength = 0;
    m_valueRecordBuffer.clear();
    m_fileArchiveBuffer.clear();
    m_eventBuffer.clear();

    if (document)
        ResetPageObjectStates(document->Content().m_pages);
    recorder.ClearArchiveLists();
    recorder.ClearFileArchiveList();

    services.CloseGraphWindows();
    if (::IsWindow(m_hWnd))
        FlashWindow(FALSE);
    m_runFlag = 0;
    UpdateScriptEditorReadOnly();
    LeaveRunModeUi();
    FlushEventOutput(TRUE);
    m_dayFileActive = FALSE;
    recorder.SetActive(FALSE);
    SaveCofFile(FALSE);

    if (document)
    {
        DeleteRunMessages(*document);
        CObArray& pages = document->Content().m_pages;
        for (int i = static_cast<int>(pages.GetSize()) - 1; i >= m_pagesAtStart; --i)
        {
            auto* page = static_cast<COnePage*>(pages.GetAt(i));
            if (page->m_pView)
            {
                if (CFrameWnd* frame = page->m_pView->GetParentFrame(); frame && ::IsWindow(frame->m_hWnd))
                    frame->DestroyWindow();
            }
        }
    }
    m_runFlag = 0;
    UpdateScriptEditorReadOnly();
    if (document)
        document->UpdateAllViews(nullptr);
    m_stopping = FALSE;
    AddRunLogField(5);
    services.ProcessOpcServerWrites();
    m_pProgress.reset();
    AfxEndWaitCursor();
    UpdateAllFramesCmdUI();
}

void CMainFrame::ReleaseRunObjects()
{
    if (!m_runFlag && !m_serverConnectPending)
        return;
    RunServices& services = *CSeam<RunServices>::Get();
    services.StopOpcClients();
    services.DeleteDdeClients();
    services.DeleteDdeServer();
    services.UnbindOpcServerItems();
    RestoreDataServerDescriptions();
    m_archiveWriter.reset();
    m_serverConnectPending = 0;
}
