// The main window's side of what the project document asks (its project options, the
// commands posted after a project has been read), and the installation of the document's
// links to the main window, the companion files and the application's font and bitmap tables
// while the program runs.
#pragma once

#include "korvo/project/ProjectDocumentLinks.h"

class CMainFrame;
class CFontBitmapTables;

class CMainFrameProjectLink : public ProjectFrameLink
{
public:
    explicit CMainFrameProjectLink(CMainFrame& frame) : m_frame(frame) {}

    void PostCommand(UINT id) override;
    // The windows that show the project's content go before another project takes its place:
    // the scheduling dialog (and, when asked, the program's schedules).
    void CloseProjectWindows(BOOL emptySchedules) override;
    // The layout of the page windows and bars into the document, and the title.
    void CollectWorkLayout(CKorvolibDoc& document) override;
    void UpdateFrameTitle() override;
    // The five change flags that run start and the configuration check examine.
    void SetChangeFlags() override;
    BOOL& VariableListChanged() override;
    void CheckConfiguration(CKorvolibDoc& document) override;
    // The requests the run cycle's archive state serves.
    void NoteDataFileTransfer(BOOL read) override;
    BOOL IsFileMode() const override;
    BOOL IsAutostart() const override;
    void ResetProjectSelection() override;
    // Save As while the recipe catalogue names the files: the project list in its save mode
    // chooses the entry to save under (and, when asked, a variant whose data file goes with the
    // save); the entry and the variant become current.
    BOOL SaveAsFromProjectList(CKorvolibDoc& document) override;
    void CheckRecipeSelection(const CString& dataFilePath) override;
    BOOL GetChosenVariantDataFile(CString& path) const override;
    // A closing page view's page is redrawn from its test pass, and the run cycle's page index
    // is the one a removed page pulls back.
    void OnPageViewClosing(CView* view) override;
    int& CurrentPageIndex() override;
    // The groups of the loaded graphic library, whose fonts and bitmaps a purge keeps.
    void GetOpenLibraryGroups(std::vector<COneLib*>& groups) override;

private:
    CMainFrame& m_frame;
};

// Installs this main frame's link, the project's companion files and the tables as the
// document's links; RemoveProjectDocumentLinks takes out those it installed (the defaults
// answer again) before the frame goes away.
void InstallProjectDocumentLinks(CMainFrame& frame, CFontBitmapTables& tables);
void RemoveProjectDocumentLinks();
