// The main window's commands on the project's companion files and its configuration database
// binding: the system description file (1140, 1161), the data file (1160, 1162), a project
// version opened from the configuration database (1237) and the end of the binding (1242).
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/KorvolibView.h"

#include "lang/Resource.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Window.h"

static_assert(CMainFrame::kCmdReportWindow == ID_REPORT_WINDOW);

namespace
{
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
    AfxBeginWaitCursor();
    // The connection and the choice of project and version; each failure is told by the
    // document and the open project stays as it was.
    if (document->OnConnectDatabase())
    {
        // The chosen version replaces the project: no page window may go on showing a page of
        // the old one.
        ClosePageWindows(*this, *document);
        if (document->LoadFromDatabase())
            m_windowLayoutChanged = TRUE;
    }
    AfxEndWaitCursor();
}

void CMainFrame::OnEndDatabaseBinding()
{
    if (!IsCommandAllowed(ID_DATABASE_RELEASE))
        return;
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        EndDatabaseBinding(*document);
}
