// The program option sheet as the main window opens it: the options copied out of the settings
// file's values, the shared state and the registry settings, and after OK copied back with what
// follows from them.
#include "korvo/app/MainFrame.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/tools/MainOptionSheet.h"
#include "korvo/util/ProjectPath.h"
#include "korvo/util/ReportGroups.h"

#include "lang/Resource.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
// Where the settings file keeps the options that have no named member (the long options are
// 32-bit slots of the file, the main options 16-bit ones).
constexpr int kLongDatabaseValues = 0;
constexpr int kLongSecondArchiving = 2;
constexpr int kLongDayFile = 3;
constexpr int kLongThirdThreshold = 4; // and the fourth and fifth after it
constexpr int kLongDataFilePeriod = 7;
constexpr int kLongDescribeSelected = 10;
constexpr int kLongAutoDataFileNames = 11;
constexpr int kLongKeepForeignEntries = 12;
constexpr int kMainDdeClients = 0;
constexpr int kMainWorkList = 1;
constexpr int kMainFullImage = CCofSettings::kMainFullImageOption;
constexpr int kMainReadFromDatabase = 4;
// The retrieval link has its own constant for this slot; the build stops if the two come to
// differ.
static_assert(kMainReadFromDatabase == CMainFrameRetrievalLink::kDatabaseHistoryOption);
// This and the next two are indexes into m_eventValues, not into the long or main options above.
constexpr int kEventReminderPeriod = 8;
constexpr int kEventNormalLimit = 5;
constexpr int kEventHardLimit = 6;

// Takes the first view anew on each pass, since destroying a window removes its view from the
// document's list. The loop also ends at a view that sits in the main window itself, which must
// not be destroyed here.
void CloseEveryPageWindow(CDocument& document, CFrameWnd* mainWindow)
{
    for (;;)
    {
        POSITION position = document.GetFirstViewPosition();
        CView* view = position ? document.GetNextView(position) : nullptr;
        CFrameWnd* pageWindow = view ? view->GetParentFrame() : nullptr;
        if (!pageWindow || pageWindow == mainWindow)
            break;
        pageWindow->DestroyWindow();
    }
}
} // namespace

// Gathers the options into a copy that the sheet can change freely; nothing takes effect until
// SetMainOptions writes it back. An option added here needs its line there too, or the user's
// choice is lost after OK.
CMainOptions CMainFrame::GetMainOptions() const
{
    CMainOptions o;
    // Brings a language number outside the known range to the nearest end: -1 becomes 0.
    o.language = std::clamp(m_language, 0, CMainOptions::kLanguageCount - 1);
    o.writeWorkList = m_mainOptions[kMainWorkList] != 0;
    o.ddeClientsAtStart = m_mainOptions[kMainDdeClients] != 0;
    o.autoReportPrint = m_autoActionOption != 0;
    o.autoReportName = m_reportText;
    o.dataFilePeriod = static_cast<LONG>(m_dataFilePeriod);
    // Any nonzero value is read as 1, which OnProgramOptions relies on when it compares this
    // option with 1 after OK.
    o.freeFileChoice = m_projectSource ? 1 : 0;
    o.autoDataFileNames = CMainFrameState::m_longOptions[kLongAutoDataFileNames] != 0;
    o.keepForeignEntries = CMainFrameState::m_longOptions[kLongKeepForeignEntries] != 0;
    o.dayFile = m_dayFileOption;
    o.fullImageAfterHeader = m_mainOptions[kMainFullImage] != 0;
    o.tableInHeader = m_dayArchiveOption != 0;
    o.firstArchiving = m_databaseOption;
    o.secondArchiving = m_fileArchiveOption;
    o.archiveEvents = m_eventArchiveOptions[0];
    o.archiveEventComments = m_eventArchiveOptions[1];
    o.readBackAtStart = m_archivePageOption != 0;
    o.readFromDatabase = m_mainOptions[kMainReadFromDatabase] != 0;
    o.deleteOldDayFiles = m_oldDayFileOptions[0] != 0;
    o.keptDays = m_oldDayFileOptions[1];
    for (int i = 0; i < CMainOptions::kDiskThresholdCount; ++i)
        o.diskThresholds[static_cast<size_t>(i)] = static_cast<LONG>(m_diskThreshold[i]);
    o.ddeFailureBeep = m_ddeWarningOption != 0;
    o.maxPageWindows = static_cast<LONG>(m_maxPageWindows);
    o.flashInRun = m_warningWindowOptions[kWindowFlashing] != 0;
    o.describeSelected = CMainFrameState::m_longOptions[kLongDescribeSelected] ? 1 : 0;
    o.eventPrint = GetEventPrintSwitch();
    o.eventFile = GetEventFileSwitch();
    o.eventLines = GetEventLinesSwitch();
    o.valueChangeLines = GetValueChangeLinesSwitch();
    o.valueChangeComment = GetValueChangeCommentSwitch();
    o.operatorTextLines = GetOperatorTextLinesSwitch();
    o.groupMask = GetGroupFilterMask();
    const CStringArray& names = CSeam<ProjectFrameLink>::Get()->GetEventGroupNames();
    // The list may hold fewer names than there are groups; the remaining entries then keep their
    // initial text.
    for (int i = 0; i < CMainOptions::kGroupCount && i < names.GetSize(); ++i)
        o.groupNames[static_cast<size_t>(i)] = names.GetAt(i);
    o.acknowledge = GetAcknowledgementSwitch();
    o.explanationPane = m_explanationPane;
    o.sounds = GetEventSoundsWord();
    o.reminderPeriod = CMainFrameState::m_eventValues[kEventReminderPeriod];
    o.normalLimit = CMainFrameState::m_eventValues[kEventNormalLimit];
    o.hardLimit = CMainFrameState::m_eventValues[kEventHardLimit];
    o.ddeTracePokeTimeOut = m_ddeTracePokeTimeOut != 0;
    o.ddeTraceAtoms = m_ddeTraceAtomManipul != 0;
    o.ddeAllErrors = m_ddeAllErrTrace != 0;
    o.opcAllErrors = m_opcAllErrTrace != 0;
    // The option is signed while the stored value is not. A plain cast would turn 0xFFFFFFFF into
    // -1, so larger values stop at 0x7FFFFFFF; the log file sizes below are limited in the same
    // way.
    o.opcSinkErrors = static_cast<LONG>(std::min<DWORD>(m_opcNoofSinkErrTrace, 0x7FFFFFFF));
    o.opcExtendClient = m_opcExtendTraceClient != 0;
    o.opcTraceServer = m_opcTraceServer != 0;
    o.opcExtendServer = m_opcExtendTraceServer != 0;
    o.maxLogFile = static_cast<LONG>(std::min<DWORD>(m_maxLogFile, 0x7FFFFFFF));
    o.normLogFile = static_cast<LONG>(std::min<DWORD>(m_normLogFile, 0x7FFFFFFF));
    return o;
}

// The reverse of GetMainOptions: switches are brought to 0 or 1, and several numbers are limited
// to their range before they are stored. The group names are not written here; OnProgramOptions
// does that, as they need the project marked as changed.
void CMainFrame::SetMainOptions(const CMainOptions& o)
{
    m_language = o.language;
    m_mainOptions[kMainWorkList] = o.writeWorkList ? 1 : 0;
    m_mainOptions[kMainDdeClients] = o.ddeClientsAtStart ? 1 : 0;
    m_autoActionOption = o.autoReportPrint ? 1 : 0;
    m_reportText = o.autoReportName;
    // Negative input becomes 0 before the cast, which would otherwise make a huge period of it: -5
    // would turn into 4294967291.
    m_dataFilePeriod = static_cast<DWORD>(std::max<LONG>(o.dataFilePeriod, 0));
    m_projectSource = o.freeFileChoice;
    CMainFrameState::m_longOptions[kLongAutoDataFileNames] = o.autoDataFileNames ? 1 : 0;
    CMainFrameState::m_longOptions[kLongKeepForeignEntries] = o.keepForeignEntries ? 1 : 0;
    m_dayFileOption = o.dayFile;
    m_mainOptions[kMainFullImage] = o.fullImageAfterHeader ? 1 : 0;
    m_dayArchiveOption = o.tableInHeader ? 1 : 0;
    m_databaseOption = o.firstArchiving;
    m_fileArchiveOption = o.secondArchiving;
    m_eventArchiveOptions[0] = o.archiveEvents;
    m_eventArchiveOptions[1] = o.archiveEventComments;
    m_archivePageOption = o.readBackAtStart ? 1 : 0;
    m_mainOptions[kMainReadFromDatabase] = o.readFromDatabase ? 1 : 0;
    m_oldDayFileOptions[0] = o.deleteOldDayFiles ? 1 : 0;
    // At least one day, and no more than the 16-bit slot can hold: 0 becomes 1 and 70000 becomes
    // 65535, where a bare cast would have left 4464.
    m_oldDayFileOptions[1] = static_cast<WORD>(std::clamp<LONG>(o.keptDays, 1, 0xFFFF));
    // A threshold cannot fall below 1, so zero and negative entries are stored as 1.
    for (int i = 0; i < CMainOptions::kDiskThresholdCount; ++i)
        m_diskThreshold[i] = static_cast<DWORD>(std::max<LONG>(o.diskThresholds[static_cast<size_t>(i)], 1));
    m_ddeWarningOption = o.ddeFailureBeep ? 1 : 0;
    // Keeps the limit from 1 to 8: an entry of 0 is stored as 1, and 12 as 8.
    m_maxPageWindows = static_cast<DWORD>(std::clamp<LONG>(o.maxPageWindows, 1, 8));
    m_warningWindowOptions[kWindowFlashing] = o.flashInRun ? 1 : 0;
    CMainFrameState::m_longOptions[kLongDescribeSelected] = o.describeSelected;
    SetEventPrintSwitch(o.eventPrint);
    SetEventFileSwitch(o.eventFile);
    SetEventLinesSwitch(o.eventLines);
    SetValueChangeLinesSwitch(o.valueChangeLines);
    SetValueChangeCommentSwitch(o.valueChangeComment);
    SetOperatorTextLinesSwitch(o.operatorTextLines);
    SetGroupFilterMask(o.groupMask);
    SetAcknowledgementSwitch(o.acknowledge);
    m_explanationPane = o.explanationPane;
    SetEventSoundsWord(o.sounds);
    CMainFrameState::m_eventValues[kEventReminderPeriod] = static_cast<WORD>(o.reminderPeriod);
    CMainFrameState::m_eventValues[kEventNormalLimit] = static_cast<WORD>(o.normalLimit);
    CMainFrameState::m_eventValues[kEventHardLimit] = static_cast<WORD>(o.hardLimit);
    m_ddeTracePokeTimeOut = o.ddeTracePokeTimeOut ? 1 : 0;
    m_ddeTraceAtomManipul = o.ddeTraceAtoms ? 1 : 0;
    m_ddeAllErrTrace = o.ddeAllErrors ? 1 : 0;
    m_opcAllErrTrace = o.opcAllErrors ? 1 : 0;
    // Negative counts are stored as 0, so the unsigned value cannot become huge.
    m_opcNoofSinkErrTrace = static_cast<DWORD>(std::max<LONG>(o.opcSinkErrors, 0));
    m_opcExtendTraceClient = o.opcExtendClient ? 1 : 0;
    m_opcTraceServer = o.opcTraceServer ? 1 : 0;
    m_opcExtendTraceServer = o.opcExtendServer ? 1 : 0;
    m_maxLogFile = static_cast<DWORD>(std::max<LONG>(o.maxLogFile, 1000));
    m_normLogFile = static_cast<DWORD>(std::clamp<LONG>(o.normLogFile, 1000, o.maxLogFile));
    // Must come after the assignments above, since it reads the options just stored.
    ApplyProjectFileOptions();
}

// The project files hold their own copies of these two switches, so a change of the options
// reaches them only through this call.
void CMainFrame::ApplyProjectFileOptions()
{
    CProjectFiles& files = GetProjectFiles();
    files.m_keepWorkLayout = m_mainOptions[kMainWorkList] != 0;
    files.m_keepUnknownValues = CMainFrameState::m_longOptions[kLongKeepForeignEntries] != 0;
}

// Shows the option sheet and carries out what a confirmed change brings with it: the options are
// stored first, then the alarm window, the group names and the page windows follow, and the
// settings are saved last.
void CMainFrame::OnProgramOptions()
{
    if (!IsCommandAllowed(kCmdProgramOptions))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    // The automatic print's box lists the enabled reports of the project's report document,
    // found from the project's folder as the automatic printing finds it.
    std::vector<CString> reports;
    if (document && !document->Content().m_reportPath.IsEmpty())
    {
        const CString project = document->GetPathName();
        // The folder is what stands before the last backslash: C:\Work\Plant gives C:\Work. A path
        // without a backslash, such as that of a project not yet saved, gives an empty folder.
        const int slash = project.ReverseFind('\\');
        const CString path =
            MakeAbsolutePath(slash >= 0 ? project.Left(slash) : CString(), document->Content().m_reportPath);
        std::vector<CString> groups;
        std::vector<WORD> enabled;
        // The two lists run in parallel, and the loop stops at the shorter one. Groups A, B, C
        // with the marks 1, 0, 1 give A and C. If the document cannot be read, the box has no
        // reports to offer.
        if (ReadReportGroups(path, groups, enabled))
            for (size_t i = 0; i < groups.size() && i < enabled.size(); ++i)
                if (enabled[i])
                    reports.push_back(groups[i]);
    }
    // Kept unchanged beside the sheet's own options, because the steps after OK depend on what
    // differs between the two.
    const CMainOptions before = GetMainOptions();
    CMainOptionSheet sheet(IDS_MAIN_OPTIONS, before, *this, std::move(reports), this);
    if (sheet.DoModal() != IDOK)
        return;
    // Refers into the sheet, which lives until the end of this function.
    const CMainOptions& after = sheet.m_options;
    SetMainOptions(after);
    if (m_pAlarmWindow && ::IsWindow(m_pAlarmWindow->m_hWnd))
    {
        // The explanation pane may have been switched: the window places its controls again.
        CRect client;
        m_pAlarmWindow->GetClientRect(&client);
        // The window's size has not changed, so the system sends no WM_SIZE by itself; this one
        // carries the present client size.
        m_pAlarmWindow->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    if (after.groupNamesChanged)
    {
        CStringArray& names = CSeam<ProjectFrameLink>::Get()->GetEventGroupNames();
        // Sized first, because SetAt works only on existing elements and the list may be shorter.
        names.SetSize(CMainOptions::kGroupCount);
        for (int i = 0; i < CMainOptions::kGroupCount; ++i)
            names.SetAt(i, after.groupNames[static_cast<size_t>(i)]);
        // The names belong to the project, not to the program's settings, so the project has to be
        // saved for them to last.
        if (document)
            document->SetModifiedFlag(TRUE);
    }
    // Only a lowered limit closes windows: from 8 to 5 all of them go, even if just two were open;
    // from 5 to 8 nothing happens.
    if (after.maxPageWindows < before.maxPageWindows && document)
    {
        // Every page window goes, not only the surplus; the closed windows are not the work
        // list's to record.
        CloseEveryPageWindow(*document, this);
        document->m_layoutFileBlocked = TRUE;
    }
    // The settings file is written only with a project open, the registry settings in either case.
    if (document)
        SaveCofFile(TRUE);
    SaveRegistrySettings(TRUE);
    // The message appears only when the free choice is switched from 1 to 0, not when it was off
    // before.
    if (before.freeFileChoice == 1 && after.freeFileChoice == 0)
        AfxMessageBox(IDS_MAIN_OPTIONS_CATALOGUE, MB_OK | MB_ICONINFORMATION);
}
