// The main window's dialog commands, and what their OK does to the program.
#include "korvo/app/ArchDbsOptionSheet.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/comm/ServerSetupDlg.h"
#include "korvo/comm/ServerStatusDlg.h"
#include "korvo/engineering/DuplicitIDDlg.h"
#include "korvo/engineering/IDManagerDlg.h"
#include "korvo/events/EventSettingDlg.h"
#include "korvo/events/ShiftCalendarDlg.h"
#include "korvo/events/ShiftTemplateDlg.h"
#include "korvo/project/DocumentAssignProject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/BmpSetup.h"
#include "korvo/util/ArchiveSheetLogin.h"

#include "lang/Resource.h"

#include "platform/db/Credentials.h"

#include "platform/ui/MessageBox.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

static_assert(CMainFrame::kCmdFullScreen == ID_FULL_SCREEN);
static_assert(CMainFrame::kCmdRestoreLayoutAfterOpen == ID_RESTORE_LAYOUT);
static_assert(CMainFrame::kCmdInsertLibraryItem == ID_LIBRARY_INSERT_ITEM);
static_assert(CMainFrame::kCmdLoadLibrary == ID_LIBRARY_LOAD);
static_assert(CMainFrame::kCmdReportPrint == ID_REPORT_PRINT);
static_assert(CMainFrame::kCmdReportPreview == ID_REPORT_PREVIEW);
static_assert(CMainFrame::kCmdScriptModules == ID_CONFIG_SCRIPTS);
static_assert(CMainFrame::kCmdScheduleDialog == ID_SCHEDULE_CALENDAR);
static_assert(CMainFrame::kCmdInputOverview == ID_INPUT_OVERVIEW);
static_assert(CMainFrame::kCmdServerStatus == ID_SERVER_STATUS);
static_assert(CKorvolibDoc::kCmdSaveToDatabase == ID_DATABASE_SAVE);
static_assert(CKorvolibDoc::kCmdNewDatabaseProject == ID_DATABASE_NEW_PROJECT);

namespace
{
constexpr int kEventsChanged = 2;
} // namespace

void CMainFrame::OnDialogCommand(UINT id)
{
    if (!IsCommandAllowed(id))
        return;
    if (id == kCmdLoadLibrary)
    {
        LoadLibraryFile(TRUE);
        return;
    }
    if (id == kCmdInsertLibraryItem)
    {
        InsertLibraryItem();
        return;
    }
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (id == kCmdStoredConnectString)
    {
        // Whether opening a version connects with the stored connect string (the check mark).
        if (document)
            document->m_useStoredConnect = !document->m_useStoredConnect;
        return;
    }
    if (id == kCmdBackgroundBitmaps)
    {
        // The dialog edits the paths of the bitmap table's entries 1 to n - 1; entry 0 is the
        // empty name that every table keeps.
        CKorvolibApp* app = CKorvolibApp::GetApp();
        if (!app)
            return;
        std::vector<CString> paths;
        for (int i = 1; i < app->GetBitmapCount(); ++i)
            paths.push_back(app->GetBitmapName(i));
        CBmpSetup dialog(std::move(paths), this);
        if (dialog.DoModal() != IDOK)
            return;
        app->ReplaceBitmapNames(dialog.m_paths);
        if (document)
        {
            // The bitmaps in use are read again from their new files; the rest are let go.
            document->PurgeFontsAndBitmaps(true, true, false, false);
            document->UpdateAllViews(nullptr);
            document->m_settingsChanged = TRUE;
        }
        return;
    }
    if (id == kCmdDataServers)
    {
        CServerSetupDlg dialog(this, m_serverList);
        dialog.DoModal();
        return;
    }
    if (id == kCmdServerStatus)
    {
        if (document)
        {
            CServerStatusDlg dialog(this, document->Content().m_stations);
            dialog.DoModal();
        }
        return;
    }
    if (id == kCmdArchiveDatabase)
    {
        if (document)
            EditArchiveSettings(*document);
        return;
    }
    if (id == kCmdFolders || id == kCmdTimeSlices)
    {
        RunSettingsDialog(id);
        return;
    }
    if (id == kCmdProjectList)
    {
        EditProjectList();
        return;
    }
    if (id == kCmdRecipeList)
    {
        EditRecipeList();
        return;
    }
    if (id == kCmdShiftCalendar || id == kCmdShiftTemplate)
    {
        if (RunShiftDialog(id) == IDOK)
        {
            // A pending retry of the day change is made in the next cycle, which looks up
            // the shift in force anew.
            m_dayFileRetry = 0;
        }
        return;
    }
    if (id == kCmdScheduleDialog)
    {
        OnPMakerCalendar();
        return;
    }
    if (id == kCmdInputOverview)
    {
        OnInputOverview();
        return;
    }
    if (id == kCmdScriptModules)
    {
        OnScriptModules();
        return;
    }
    if (id == kCmdIdentifierManager)
    {
        if (!document)
            return;
        CProjectContent& content = document->Content();
        const IDProjectLists lists{&content.m_stations, &content.m_events, &content.m_serverDescriptions,
                                   &content.m_registryM, &content.m_registryG};
        CIDManagerDlg dialog(lists, this);
        dialog.m_showDuplicates = [](std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse,
                                     CWnd* parent) {
            CDuplicitIDDlg duplicates(listed, inUse, parent);
            duplicates.DoModal();
        };
        if (dialog.DoModal() == IDOK)
            document->SetModifiedFlag(TRUE);
        return;
    }
    if (id == kCmdAssignObjects)
    {
        // The registry first takes in the pages, events and variables the project has now.
        if (!document)
            return;
        document->SyncTypeObjects();
        CDocumentAssignProject project(*document);
        CConfAssignDlg dialog(project, m_exeFile, this);
        if (dialog.DoModal() != IDOK)
            return;
        document->m_settingsChanged = TRUE;
        document->m_importedDescription = FALSE;
        return;
    }
    const int answer = id == kCmdEventDefinitions ? RunEventSettings()
                       : id == kCmdScriptOptions  ? RunScriptOptions()
                       : id == kCmdEditorOptions  ? RunEditorOptions()
                       : id == kCmdDefaultSounds  ? RunDefaultSounds()
                                                  : IDCANCEL;
    if (answer != IDOK)
        return;
    switch (id)
    {
    case kCmdEventDefinitions:
        m_configChanged[kEventsChanged] = TRUE;
        [[fallthrough]];
    case kCmdDefaultSounds:
    case kCmdScriptOptions:
        // A description imported from a file blocks run start until the objects are assigned
        // to their computers again.
        if (document)
        {
            document->m_settingsChanged = TRUE;
            document->m_importedDescription = FALSE;
        }
        break;
    case kCmdEditorOptions:
        SaveCofFile(FALSE);
        if (document)
            document->UpdateAllViews(nullptr);
        break;
    default:
        break;
    }
}

int CMainFrame::RunEventSettings()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return IDCANCEL;
    CProjectContent& content = document->Content();
    CEventSettingDlg dialog(this, content.m_events, content.m_dbObjects1);
    return static_cast<int>(dialog.DoModal());
}

int CMainFrame::RunShiftDialog(UINT id)
{
    if (id == kCmdShiftTemplate)
    {
        CShiftTemplateDlg dialog(this, m_exeFile);
        return static_cast<int>(dialog.DoModal());
    }
    // The calendar asks its own questions while it loads; it is shown only when it has one.
    CShiftCalendarDlg dialog(this, m_exeFile);
    if (!dialog.IsLoaded())
        return IDCANCEL;
    return static_cast<int>(dialog.DoModal());
}

void CMainFrame::EditArchiveSettings(CKorvolibDoc& document)
{
    CArchDbsOptionSheet sheet(this, document.Content().m_archive, m_retrievalLink.GetArchiveFolder());
    if (sheet.DoModal() != IDOK)
        return;
    // Every copy goes back; the value table list as a whole. A typed password goes into the
    // credentials file, never into the project.
    document.Content().m_archive = sheet.m_settings;
    WriteArchiveServerSettings(sheet.m_serverProgId, sheet.m_serverComputer);
    if (sheet.m_bPasswordEntered)
    {
        CCredentialsFile credentials;
        const std::optional<CredentialsStatus> status = KeepTypedArchivePassword(
            credentials, sheet.m_settings.DataSourceName, sheet.m_settings.UserName, sheet.m_password);
        if (status && *status != CredentialsStatus::ok)
            AfxMessageBox(credentials.DescribeStatus(*status), MB_OK | MB_ICONSTOP);
    }
    document.m_settingsChanged = TRUE;
    document.m_importedDescription = FALSE;
}

void CMainFrame::OnDatabaseCommand(UINT id)
{
    if (!IsCommandAllowed(id))
        return;
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        document->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}
