// The main frame as the project document's link to the main window.
#include "korvo/app/detail/MainFrameProjectLink.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/events/ProjectList.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <memory>

namespace
{
// Owned here; the seam is given only the raw pointer.
std::unique_ptr<CMainFrameProjectLink> g_frameLink;
// Not owned, kept so that the removal names the same tables as the installation.
CFontBitmapTables* g_tables = nullptr;
} // namespace

// Posted, not sent: the caller goes on before the command runs. Without a window the command is
// dropped.
void CMainFrameProjectLink::PostCommand(UINT id)
{
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.PostMessage(WM_COMMAND, id, 0);
}

void CMainFrameProjectLink::SetChangeFlags()
{
    for (BOOL& flag : m_frame.m_configChanged)
        flag = TRUE;
}

// A reference into the flags that SetChangeFlags raises together, so the caller can set or clear
// this one alone.
BOOL& CMainFrameProjectLink::VariableListChanged()
{
    return m_frame.m_configChanged[4];
}

void CMainFrameProjectLink::CheckConfiguration(CKorvolibDoc& document)
{
    // After a project was read: the checks bind what they can, nothing is listed.
    m_frame.RunConfigurationChecks(document, FALSE);
}

// Appends to what groups already holds. The pointers are those of m_libraryList, not copies of the
// libraries.
void CMainFrameProjectLink::GetOpenLibraryGroups(std::vector<COneLib*>& groups)
{
    for (int i = 0; i < m_frame.m_libraryList.GetSize(); ++i)
        groups.push_back(static_cast<COneLib*>(m_frame.m_libraryList.GetAt(i)));
}

void CMainFrameProjectLink::NoteDataFileTransfer(BOOL read)
{
    (read ? m_frame.m_dataFileReadRequest : m_frame.m_dataFileWrittenRequest) = TRUE;
    // Other values may belong to another variant: the names shown are fetched again.
    if (read)
        m_frame.NoteRecipeChange();
}

BOOL CMainFrameProjectLink::IsFileMode() const
{
    // Source 0 means the project and recipe lists; anything else the plain file dialogs.
    return m_frame.m_projectSource != 0;
}

BOOL CMainFrameProjectLink::IsAutostart() const
{
    return m_frame.m_autoStart != 0;
}

void CMainFrameProjectLink::CloseProjectWindows(BOOL emptySchedules)
{
    m_frame.CloseToolWindows(emptySchedules);
}

void CMainFrameProjectLink::CollectWorkLayout(CKorvolibDoc&)
{
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.CaptureLayout();
}

void CMainFrameProjectLink::UpdateFrameTitle()
{
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.OnUpdateFrameTitle(TRUE);
}

void CMainFrameProjectLink::ResetProjectSelection()
{
    // A project saved under a name of the user's is no entry of the project list.
    m_frame.m_projectIndex = -1;
    m_frame.SetVariantIndex(-1);
}

BOOL CMainFrameProjectLink::SaveAsFromProjectList(CKorvolibDoc& document)
{
    CProjectList dialog(&m_frame, m_frame.m_projects, m_frame.m_recipes, m_frame.m_projectIndex,
                        CProjectList::kSaveMode);
    dialog.m_nCurrentVariant = m_frame.m_variantIndex;
    // The index is checked against the project count because GetProject's result is dereferenced
    // below without a null test.
    if (dialog.DoModal() != IDOK || dialog.m_nSelected < 0 || dialog.m_nSelected >= m_frame.GetProjectCount())
        return FALSE;
    const int project = dialog.m_nSelected;
    const int variant = dialog.m_bVariantChosen ? dialog.m_nVariantIndex : -1;
    // The variant's path goes into the content before DoSave, so the save already works with it.
    if (variant >= 0)
        document.Content().m_dataFilePath = m_frame.GetVariantFile(variant);
    if (!document.DoSave(m_frame.GetProject(project)->m_strText))
        return FALSE;
    // The frame's selection moves only after a successful save; a cancelled dialog or failed save
    // leaves both indices as they were.
    m_frame.m_projectIndex = static_cast<SHORT>(project);
    // Without a chosen variant the earlier one stays selected only if its file is still the
    // document's data file.
    if (variant >= 0)
        m_frame.SetVariantIndex(variant);
    else
        CheckRecipeSelection(document.Content().m_dataFilePath);
    m_frame.SaveCofFile(FALSE);
    return TRUE;
}

// Drops the variant selection once it no longer names the data file in use: with variant 2 on
// "A.KDF", a path of "B.KDF" sets the index to -1.
void CMainFrameProjectLink::CheckRecipeSelection(const CString& dataFilePath)
{
    if (m_frame.m_variantIndex < 0)
        return;
    // Exactly: on Linux "A.KDF" and "a.kdf" are two files.
    if (m_frame.GetVariantFile(m_frame.m_variantIndex).Compare(dataFilePath) != 0)
        m_frame.SetVariantIndex(-1);
}

// On FALSE the caller's path is left untouched.
BOOL CMainFrameProjectLink::GetChosenVariantDataFile(CString& path) const
{
    const CKorvolibApp* app = CKorvolibApp::GetApp();
    if (!app || !app->m_variantChosen)
        return FALSE;
    path = app->m_variantDataFile;
    return TRUE;
}

// Sends the redraw back to the first item as a test pass, but only if this view shows the page
// being redrawn. A view of another class becomes null in the cast, which RestartPageRedraw
// ignores.
void CMainFrameProjectLink::OnPageViewClosing(CView* view)
{
    m_frame.RestartPageRedraw(dynamic_cast<CKorvolibView*>(view), TRUE);
}

// The run cycle's own counter, which EndPageRedraw advances: writing through the reference changes
// which page is redrawn next.
int& CMainFrameProjectLink::CurrentPageIndex()
{
    return m_frame.m_redrawPageIndex;
}

void InstallProjectDocumentLinks(CMainFrame& frame, CFontBitmapTables& tables)
{
    auto link = std::make_unique<CMainFrameProjectLink>(frame);
    CSeam<ProjectFrameLink>::Install(link.get());
    // Moving the pointer leaves the link at the address just installed. A link from an earlier
    // call is destroyed here, after the new one was installed.
    g_frameLink = std::move(link);
    CSeam<ProjectCompanionFiles>::Install(&GetProjectFiles());
    CSeam<CFontBitmapTables>::Install(&tables);
    g_tables = &tables;
}

void RemoveProjectDocumentLinks()
{
    // The seams are cleared before the reset below destroys the link; the other order would leave
    // a dangling pointer installed in between.
    CSeam<ProjectFrameLink>::Remove(g_frameLink.get());
    CSeam<ProjectCompanionFiles>::Remove(&GetProjectFiles());
    CSeam<CFontBitmapTables>::Remove(g_tables);
    g_frameLink.reset();
    g_tables = nullptr;
}
