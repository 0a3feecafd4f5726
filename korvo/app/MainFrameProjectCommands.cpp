// The main window's commands on the project's companion files and its configuration database
// binding: the system description file (1140, 1161), the data file (1160, 1162), a project
// version opened from the configuration database (1237) and the end of the binding (1242).
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/screens/KorvolibView.h"

#include "lang/Resource.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Window.h"

#include <cstring>
#include <memory>

static_assert(CMainFrame::kCmdReportWindow == ID_REPORT_WINDOW);

namespace
{
constexpr BYTE kLockMask = 0x1F;

// Destroys every page window of the project.
void ClosePageWindows(CMainFrame& frame, CKorvolibDoc& document)
{
    for (;;)
    {
        POSITION position = document.GetFirstViewPosition();
        CView* view = position ? document.GetNextView(position) : nullptr;
        if (!view)
            return;
        CFrameWnd* pageWindow = view->GetParentFrame();
        if (!pageWindow || pageWindow == &frame)
            return;
        pageWindow->DestroyWindow();
    }
}

// The data source a connect text names: its DSN entry, else its database file.
CString DataSourceOf(const CString& connect)
{
    CString upper = connect;
    upper.MakeUpper();
    for (const char* key : {"DSN=", "DATABASE="})
    {
        const int at = upper.Find(key);
        if (at < 0 || (at > 0 && upper[at - 1] != ';'))
            continue;
        const int start = at + static_cast<int>(std::strlen(key));
        const int end = connect.Find(';', start);
        const CString name = end < 0 ? connect.Mid(start) : connect.Mid(start, end - start);
        if (!name.IsEmpty())
            return name;
    }
    return CString();
}

// The process-wide connection data of the gateway in use, put back when an attempt to open a
// version ends without one.
class CConnectionDataKeeper
{
public:
    CConnectionDataKeeper() : m_cached(ConfCachedConnect()), m_password(ConfPasswordPart()) {}
    void Restore() const
    {
        ConfCachedConnect() = m_cached;
        ConfPasswordPart() = m_password;
    }

private:
    CString m_cached;
    CString m_password;
};
} // namespace

void CMainFrame::OnLoadSystemFile()
{
    if (!IsCommandAllowed(ID_SYSTEM_FILE_LOAD))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || !GetProjectFiles().LoadSystemFileWithDialog(*document))
        return;
    document->m_settingsChanged = TRUE;
    document->m_importedDescription = TRUE;
    // The stations were replaced: every link to their variables is made again now, as after
    // a project read, and once more by the checks of the next run start.
    for (BOOL& flag : m_configChanged)
        flag = TRUE;
    RunConfigurationChecks(*document, FALSE);
    document->UpdateAllViews(nullptr);
}

void CMainFrame::OnSaveSystemFile()
{
    if (!IsCommandAllowed(ID_SYSTEM_FILE_SAVE))
        return;
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        GetProjectFiles().SaveSystemFile(*document);
}

void CMainFrame::OnLoadDataFile()
{
    if (!IsCommandAllowed(ID_DATA_FILE_LOAD))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    CProjectFiles& files = GetProjectFiles();
    // Without free file choice the recipe list names the file.
    if (!(m_projectSource == 0 ? LoadValuesFromRecipe(*document) : files.LoadDataFileWithDialog(*document)))
        return;
    document->UpdateAllViews(nullptr);
    // With the data file option the workstation layout follows the values at once, unless
    // the project has changes of its own waiting; otherwise the project counts as changed.
    if (files.m_applyDataFileToBlocks && !document->m_settingsChanged)
        files.SaveWorkLayout(*document, FALSE);
    else
        document->m_settingsChanged = TRUE;
}

void CMainFrame::OnWriteDataFileNow()
{
    if (!IsCommandAllowed(ID_DATA_FILE_WRITE))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (m_projectSource == 0 && document)
        SaveValuesToRecipe(*document);
    else
        UpdateDataFile(TRUE);
}

void CMainFrame::OnOpenDatabaseVersion()
{
    if (!IsCommandAllowed(ID_DATABASE_OPEN))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    // A gateway of the attempt's own: the open project keeps its own until a version has been
    // chosen. The user's connection data and locks go on in it.
    AfxBeginWaitCursor();
    const CConnectionDataKeeper previous;
    auto gateway = std::make_unique<CConfDatabase>();
    previous.Restore();
    if (const CConfDatabase* old = document->GetGateway())
        gateway->rights = static_cast<BYTE>(old->rights & kLockMask);
    // The stored connect string, when the project uses it; otherwise the connection asks.
    const CString stored = ReadConnectString(0);
    if (document->m_useStoredConnect && !stored.IsEmpty())
        ConfCachedConnect() = RebuildConnectString(stored);
    else
        ConfCachedConnect().Empty();
    const CString attempted = ConfCachedConnect();
    // Each failure is told and logged; the open project stays as it was.
    auto fail = [&](const CString& text) {
        gateway->FreeProjectList();
        gateway->Close();
        previous.Restore();
        AfxEndWaitCursor();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        if (CLogErrorArray* programLog = GetProgramLog())
            programLog->AddError(text);
    };
    if (!gateway->Connect(FALSE) && !gateway->Connect(TRUE))
    {
        CString text;
        text.LoadString(IDS_ARCHIVE_CONNECT_FAILED);
        const CString source = DataSourceOf(attempted);
        fail(text + (source.IsEmpty() ? GetEmbeddedConfFile() : source) + "'.");
        return;
    }
    WriteConnectString(FALSE, 0, CString());
    if (!gateway->LoadProjData())
    {
        CString text;
        text.LoadString(IDP_CONFDB_PROJECT_LIST_FAILED);
        fail(text);
        return;
    }
    AfxEndWaitCursor();
    if (CKorvolibDoc::ChooseDatabaseVersion(*gateway) != IDOK)
    {
        gateway->FreeProjectList();
        gateway->Close();
        previous.Restore();
        return;
    }
    // The version replaces the project: changes not saved yet are asked about first, as for a
    // new project, and no page window may go on showing a page of the old one.
    if (!document->SaveModified())
    {
        gateway->FreeProjectList();
        gateway->Close();
        previous.Restore();
        return;
    }
    AfxBeginWaitCursor();
    document->SetModifiedFlag(FALSE);
    document->TakeChosenGateway(std::move(gateway));
    m_windowLayoutChanged = TRUE;
    ClosePageWindows(*this, *document);
    document->LoadFromDatabase();
    AfxEndWaitCursor();
}

void CMainFrame::OnEndDatabaseBinding()
{
    if (!IsCommandAllowed(ID_DATABASE_RELEASE))
        return;
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        EndDatabaseBinding(*document);
    // The title shows the binding no more.
    OnUpdateFrameTitle(TRUE);
}
