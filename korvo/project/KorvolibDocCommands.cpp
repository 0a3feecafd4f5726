// The project document's save commands and questions, and the operations on its pages and
// variable indexes that views and dialogs call.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/screens/KorvolibView.h"

#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/File.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"

// Carries the save commands from the menu to the file and serves the page and variable requests of
// views and dialogs. File Save and Save As both end in DoSave, which settles the name and hands it
// to OnSaveDocument; SaveModified puts the question before a project is left and may call DoSave
// too. Page methods work directly on the content's page list and tell the main window when a view
// goes. The variable indexes are refilled by UpdatePMakerIndexes alone, so lookups see the state
// of its last run.
BEGIN_MESSAGE_MAP(CKorvolibDoc, CDocument)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(CKorvolibDoc::kCmdSaveAsAbsolute, OnFileSaveAsAbsolute)
ON_COMMAND(CKorvolibDoc::kCmdSaveAsRelative, OnFileSaveAsRelative)
ON_COMMAND(CKorvolibDoc::kCmdSaveToDatabase, OnCommandSaveToDatabase)
ON_COMMAND(CKorvolibDoc::kCmdNewDatabaseVersion, OnCommandNewDatabaseVersion)
ON_COMMAND(CKorvolibDoc::kCmdNewDatabaseProject, OnCommandNewDatabaseProject)
END_MESSAGE_MAP()

BOOL CKorvolibDoc::DoSave(LPCSTR path, BOOL replace)
{
    // A null or empty path means that the user is asked; a given path is saved to without a
    // question.
    CString newName = path ? path : "";
    if (newName.IsEmpty())
    {
        newName = m_strPathName;
        if (replace && newName.IsEmpty())
        {
            newName = m_strTitle.Left(8);
            const int bad = newName.FindOneOf(" #%;/\\");
            if (bad >= 0)
                newName = newName.Left(bad);
            CString extension;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt) &&
                !extension.IsEmpty())
                newName += extension;
        }
        // Stays set from the question through the save itself, and is taken back on cancel as well
        // as after the save.
        m_saveAs = TRUE;
        CWinApp* app = AfxGetApp();
        const BOOL chosen =
            app ? app->DoPromptFileName(newName, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate)
                : korvo::ui::PromptForFileName(newName, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                               OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate);
        if (!chosen)
        {
            m_saveAs = FALSE;
            return FALSE;
        }
    }
    // A failed save leaves the old file and the folder as they were (OnSaveDocument).
    const BOOL saved = OnSaveDocument(newName);
    m_saveAs = FALSE;
    if (!saved)
        return FALSE;
    // Only a successful save with `replace` moves the document to the new name. Without `replace`
    // a copy is written and the document keeps its own path.
    if (replace)
        SetPathName(newName);
    return TRUE;
}

BOOL CKorvolibDoc::SaveModified()
{
    // TRUE lets the caller go on and leave the project, FALSE keeps it open. The result of writing
    // the workstation layout does not affect the answer.
    ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
    if (!IsModified())
    {
        frame.CollectWorkLayout(*this);
        SaveWorkLayout(TRUE);
        return TRUE;
    }
    // The question names the project by its title, or as untitled while it has no file.
    CString name = m_strTitle;
    if (m_strPathName.IsEmpty() || name.IsEmpty())
        name.LoadString(AFX_IDS_UNTITLED);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    // Used when the text resource is not available, so that the question is never blank.
    if (prompt.IsEmpty())
        prompt = "Save changes to " + name + "?";
    const BOOL noCancel = frame.IsSaveWithoutCancel();
    switch (frame.ShowMessage(prompt, (noCancel ? MB_YESNO : MB_YESNOCANCEL) | MB_ICONQUESTION))
    {
    case IDYES:
        if (DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<const char*>(m_strPathName)))
            return TRUE;
        // After a failed or cancelled save the project stays open if the question could be
        // cancelled; where the main window forbids cancelling, the caller goes on.
        return noCancel;
    case IDNO:
        // Declining the save concerns the project only; the window layout is still collected and
        // written.
        frame.CollectWorkLayout(*this);
        SaveWorkLayout(TRUE);
        return TRUE;
    // Cancel, and any other answer of the message box, keeps the project open.
    default:
        return FALSE;
    }
}

void CKorvolibDoc::OnFileSave()
{
    CFile probe;
    // Opening for reading and writing without creating fails for a missing or write-protected
    // file, which sends the user to the name question. Sharing is left open so the probe itself
    // shuts nobody out.
    if (!m_strPathName.IsEmpty() && probe.Open(m_strPathName, CFile::modeReadWrite | CFile::shareDenyNone))
    {
        // Closed first, so that the save does not meet the document's own open handle.
        probe.Close();
        DoSave(m_strPathName);
        return;
    }
    if (CSeam<ProjectFrameLink>::Get()->IsFileMode())
        DoSave(nullptr);
}

void CKorvolibDoc::SaveProjectFile()
{
    m_saveInProgress = TRUE;
    OnFileSave();
    m_saveInProgress = FALSE;
}

void CKorvolibDoc::OnFileSaveAs()
{
    ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
    if (frame.IsFileMode())
    {
        // The current path, if there is one, is proposed as the name. The selection is reset
        // whether or not the save went through.
        DoSave(nullptr);
        frame.ResetProjectSelection();
        return;
    }
    frame.SaveAsFromProjectList(*this);
}

void CKorvolibDoc::OnFileSaveAsAbsolute()
{
    // Set before the save so the choice is in the content when it is written; it also stays in
    // force for later plain saves.
    m_content->m_relativePaths = FALSE;
    OnFileSaveAs();
}

void CKorvolibDoc::OnFileSaveAsRelative()
{
    m_content->m_relativePaths = TRUE;
    OnFileSaveAs();
}

// ---- Pages ----

void CKorvolibDoc::AttachPageView(COnePage* page, CView* view)
{
    if (page)
        page->m_pView = view;
}

void CKorvolibDoc::DetachPageView(CView* view, COnePage* page)
{
    // The main window is told while the page still points to its view, and also when no page is
    // given.
    CSeam<ProjectFrameLink>::Get()->OnPageViewClosing(view);
    if (page)
        page->m_pView = nullptr;
}

void CKorvolibDoc::RemovePage(COnePage* page)
{
    if (!page)
        return;
    // Must come before the deletion: the main window hears of the closing view, and the page's
    // pointer is cleared, while the page still exists.
    if (page->m_pView)
        DetachPageView(page->m_pView, page);
    CObArray& pages = m_content->m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        if (pages[i] != page)
            continue;
        const int oldCount = pages.GetSize();
        pages.RemoveAt(i);
        int& current = CSeam<ProjectFrameLink>::Get()->CurrentPageIndex();
        if (current == oldCount)
            --current;
        break;
    }
    // A page window that owns a page outside the list (a template instance's) hands it over
    // here too: it is deleted all the same, or it would outlive its window.
    delete page;
}

void CKorvolibDoc::RebindPageViews()
{
    // Views of other classes are skipped. SetDefaults relies on this running before it deletes the
    // old content.
    POSITION position = GetFirstViewPosition();
    while (position)
    {
        if (auto* view = dynamic_cast<CKorvolibView*>(GetNextView(position)))
            view->RebindToNewPages();
    }
}

CComplexWindowPos* CKorvolibDoc::GetPageWindowState(int pageIndex)
{
    CProjectContent& c = *m_content;
    if (pageIndex < 0 || pageIndex >= c.m_pages.GetSize())
        return nullptr;
    // Records are added up to the asked index so that record number and page number stay equal:
    // with 5 pages, 2 records and index 3, two are added and the fourth is returned. The content
    // keeps ownership.
    while (c.m_pagePositions.GetSize() <= pageIndex)
        c.m_pagePositions.Add(new CComplexWindowPos);
    return static_cast<CComplexWindowPos*>(c.m_pagePositions.GetAt(pageIndex));
}

int CKorvolibDoc::FindTemplateParamCount(const char* name)
{
    const COnePage* page = FindTemplatePage(m_content->m_pages, name);
    // -1 means there is no such template, while 0 is a template without parameters.
    return page ? page->m_nParamCount : -1;
}

BOOL CKorvolibDoc::GetTemplateParamNames(const char* name, CStringArray& names)
{
    // Emptied before the search, so a failed one leaves no names of an earlier call. TRUE with an
    // empty list is a template without parameters.
    names.RemoveAll();
    const COnePage* page = FindTemplatePage(m_content->m_pages, name);
    if (!page)
        return FALSE;
    names.Copy(page->m_params);
    return TRUE;
}

void CKorvolibDoc::GetPageNames(BOOL templates, CStringArray& names)
{
    names.RemoveAll();
    const CObArray& pages = m_content->m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        const auto* page = static_cast<const COnePage*>(pages.GetAt(i));
        // Both sides are brought to TRUE or FALSE first, since a caller may pass any nonzero
        // value: 2 compared directly with TRUE would not match.
        if (page && (page->IsTemplate() ? TRUE : FALSE) == (templates ? TRUE : FALSE))
            names.Add(page->m_strName);
    }
}

BOOL CKorvolibDoc::IsProjectChangeAllowed()
{
    constexpr BYTE kScreensLock = 0x08;
    // Rights 0x0A contain the bit 0x08 and allow changes; 0x07 does not and refuses them. Without
    // a gateway there is no lock to hold.
    return !m_pGateway || (m_pGateway->rights & kScreensLock) != 0 ? TRUE : FALSE;
}

// ---- Variables ----

void CKorvolibDoc::UpdatePMakerIndexes()
{
    // A reference to the main window's own flag: whoever changes the variable list sets it, and it
    // is cleared below only once both indexes are rebuilt.
    BOOL& changed = CSeam<ProjectFrameLink>::Get()->VariableListChanged();
    if (!changed)
        return;
    CProjectContent& c = *m_content;
    c.m_variablesByName.RemoveAll();
    // The indexes hold the same variable objects as the full list, so emptying them deletes
    // nothing.
    c.m_variablesByName.Append(c.m_allVariables);
    c.m_variablesByName.Sort();
    c.m_variablesByComment.RemoveAll();
    c.m_variablesByComment.Append(c.m_allVariables);
    c.m_variablesByComment.Sort(ComparePMakerCommentAndName);
    changed = FALSE;
}

CPSortObArray* CKorvolibDoc::GetPMakerIndexByName()
{
    return &m_content->m_variablesByName;
}

CPSortObArray* CKorvolibDoc::GetPMakerIndexByComment()
{
    return &m_content->m_variablesByComment;
}

CPMaker* CKorvolibDoc::FindPMakerByName(const char* name)
{
    // Searches the index as last filled: a variable added since then is not found, and one deleted
    // since would still be listed, so UpdatePMakerIndexes has to run first after a change.
    return m_content->m_variablesByName.FindByName(name);
}
