// CKorvolibDoc: the one document of the main program, the project being engineered or run.
// It holds the project's content (ProjectContent.h), reads it from and writes it to the
// project file and its companion files, and publishes itself as the current document. The
// project file itself is in KorvolibDocFile.cpp, the numbering of fonts and bitmaps in
// KorvolibDocFonts.cpp, the named-object registries in KorvolibDocTypeObjects.cpp, the save
// commands and the page and variable operations in KorvolibDocCommands.cpp.
#pragma once

#include "korvo/model/ProjectDocumentState.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/Document.h"

#include <memory>
#include <set>

class CConfGroup;
class CConfDatabase;
class CProgres2Dlg;
class CFile;
class COneItem;
class COnePage;
class CView;
class CPMaker;
class CTypeObject;

class CKorvolibDoc : public CDocument,
                     public CProjectDocumentState::StationList,
                     public CProjectDocumentState::VariableIndex,
                     public CObjectDocumentLink,
                     public CPageViewDocument
{
    DECLARE_DYNCREATE(CKorvolibDoc)
public:
    CKorvolibDoc();
    ~CKorvolibDoc() override;

    // ---- The class library's document ----
    // The project never goes through the class library's own archive path: refused.
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) override { m_bModified = modified; }
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void DeleteContents() override {}
    // Unmodified: the workstation layout is written. Modified: asks whether to save (Yes, No,
    // and Cancel unless the main window says the question may not be cancelled).
    BOOL SaveModified() override;
    // The class library's save, with a file name proposed from the title cut at 8 characters
    // and at the first of " #%;/\"; the save-as switch is set while a name is asked for.
    BOOL DoSave(LPCSTR path, BOOL replace = TRUE) override;

    // The main section of the project file (both directions); `path` is the project file's.
    virtual void SerializeProject(CArchive& ar, const char* path);
    // The tail section (both directions).
    virtual void SerializeProjectTail(CArchive& ar);
    // The main section's two directions, each a sequence of sections (the counts, the saved
    // values, the events and registries, the fonts, the bitmaps, the settings).
    void StoreProject(CArchive& ar, const char* path);
    void LoadProject(CArchive& ar, const char* path);

    // ---- Steps ----
    // The defaults step: a new project's content and settings; publishes the document.
    void SetDefaults();
    // The clear step: drops the content (the windows that hang on it close first).
    void ClearProject(bool afterFailure);

    // ---- Content ----
    CProjectContent& Content() { return *m_content; }
    const CProjectContent& Content() const { return *m_content; }

    // ---- Paths ----
    CString MakeAbsolutePath(const char* text) const;
    CString MakeRelativePath(const char* text) const;
    BOOL IsInProjectFolder(const char* text) const;
    CString GetPathFolder(BOOL withBackslash) const;
    // The project path, the workstation layout path (.KWL) and the schedule path (.KTD) from
    // a project file path.
    void SetProjectPaths(const char* path);
    void ClearProjectPaths();

    // ---- Commands ----
    // Saves to the project file when it can be written; otherwise, in the main window's file
    // mode, asks for a name; otherwise does nothing (Save As names the project).
    void OnFileSave();
    // The main window's save: File Save with the save-in-progress flag set.
    void SaveProjectFile();
    void OnFileSaveAs();
    void OnFileSaveAsAbsolute();
    void OnFileSaveAsRelative();
    static constexpr UINT kCmdSaveAsAbsolute = 1246;
    static constexpr UINT kCmdSaveAsRelative = 1247;

    // ---- The configuration database ----
    // Connects and lets the gateway choose the project and version.
    BOOL OnConnectDatabase();
    // Loads the chosen version into the document; a failed step leaves the open project.
    BOOL LoadFromDatabase();
    // Saves the document into the database as a version.
    BOOL SaveToDatabase();
    BOOL OnNewDatabaseVersion();
    BOOL OnNewDatabaseProject();
    // Closes this computer's open work on the bound project (its locks go); FALSE when the
    // database cannot be reached or refuses.
    BOOL CloseDatabaseWork();
    CConfDatabase* GetGateway() const { return m_pGateway.get(); }
    // The choice of a project version on a connected gateway whose project list is loaded:
    // the installed database dialogs' chooser (the program's own by default). IDOK or IDCANCEL.
    static int ChooseDatabaseVersion(CConfDatabase& gateway);
    // A gateway whose choice was made (IDOK of the chooser) becomes the document's: its project
    // list goes, its connection closes, and the chosen version's format is the one the next
    // load reads.
    void TakeChosenGateway(std::unique_ptr<CConfDatabase> gateway);
    // The progress dialog of the last load or save from the database (hidden once it ended);
    // none before the first or without a main window.
    const CProgres2Dlg* GetDatabaseProgress() const { return m_pDatabaseProgress.get(); }
    static constexpr UINT kCmdSaveToDatabase = 1238;
    static constexpr UINT kCmdNewDatabaseVersion = 1239;
    static constexpr UINT kCmdNewDatabaseProject = 1240;
    // The connection of the main window's command that opens a project version (1237), which
    // the main window routes itself.
    static constexpr UINT kCmdConnectDatabase = 1237;
    // Texts of the steps and their failures (language library).
    static constexpr UINT kDbConnectFailedId = 30553;
    static constexpr UINT kDbLoadBitmapsFailedId = 30554;
    static constexpr UINT kDbLoadSoundFailedId = 30555;
    static constexpr UINT kDbLoadFontsFailedId = 30556;
    static constexpr UINT kDbLoadStationsFailedId = 30557;
    static constexpr UINT kDbLoadVersionFailedId = 30558;
    static constexpr UINT kDbSysTableFailedId = 30559;
    static constexpr UINT kDbLoadObjectsFailedId = 30560;
    static constexpr UINT kDbLoadApplicationsFailedId = 30561;
    static constexpr UINT kDbSaveFontsFailedId = 30562;
    static constexpr UINT kDbSaveBitmapsFailedId = 30563;
    static constexpr UINT kDbSaveSoundFailedId = 30564;
    static constexpr UINT kDbSaveApplicationsFailedId = 30565;
    static constexpr UINT kDbSaveObjectsFailedId = 30566;
    static constexpr UINT kDbSaveStationsFailedId = 30567;
    static constexpr UINT kDbSaveVersionFailedId = 30568;
    static constexpr UINT kDbVersionChoiceFailedId = 30569;
    static constexpr UINT kDbSaveObjectListFailedId = 30570;
    static constexpr UINT kDbCommitFailedId = 30571;
    static constexpr UINT kDbOtherUserId = 30572;
    static constexpr UINT kDbLoadBitmapsTextId = 30574;
    static constexpr UINT kDbLoadFontsTextId = 30575;
    static constexpr UINT kDbLoadSoundTextId = 30576;
    static constexpr UINT kDbLoadApplicationsTextId = 30577;
    static constexpr UINT kDbLoadStationsTextId = 30578;
    static constexpr UINT kDbSaveStationsTextId = 30582;
    static constexpr UINT kDbSaveApplicationsTextId = 30583;
    static constexpr UINT kDbSaveBitmapsTextId = 30584;
    static constexpr UINT kDbSaveSoundTextId = 30585;
    static constexpr UINT kDbSaveFontsTextId = 30586;
    static constexpr UINT kDbCommitTextId = 30597;
    static constexpr UINT kDbSaveSettingsTextId = 30601;
    static constexpr UINT kDbSaveSettingsFailedId = 30602;
    static constexpr UINT kDbLoadSettingsTextId = 30603;
    static constexpr UINT kDbLoadSettingsFailedId = 30604;
    static constexpr UINT kDbConfirmOpenVersionId = 30605;

    // ---- Pages ----
    void AttachPageView(COnePage* page, CView* view) override;
    void DetachPageView(CView* view, COnePage* page) override;
    // Detaches the page's view, takes the page out of the project and deletes it.
    void RemovePage(COnePage* page) override;
    CObArray* GetOpenPages() override { return &m_content->m_pages; }
    // A page without a record of its own (the records were read for fewer pages) gets a
    // default one.
    CComplexWindowPos* GetPageWindowState(int pageIndex) override;

    // ---- Variables ----
    void RebuildPMakerList() { m_content->RebuildVariableList(); }
    // Refills and sorts the name and comment indexes when the variable list changed.
    void UpdatePMakerIndexes() override;
    CPSortObArray* GetPMakerIndexByName() override;
    CPSortObArray* GetPMakerIndexByComment() override;
    CPMaker* FindPMakerByName(const char* name) override;

    // ---- Print setup ----
    void SetDevMode(const void* bytes, std::size_t size);
    void SetDevNames(const void* bytes, std::size_t size);

    // ---- The archive database password (kept in the credentials file) ----
    CString GetArchivePassword() const;
    BOOL SetArchivePassword(const char* password);

    // ---- Fonts and bitmaps of the project ----
    // The load-time number of a font or bitmap met while a project file, pasted pages or a
    // graphic library is read (the lists of the content being read): an equal one met before
    // keeps its number.
    int AddLoadedFont(const LOGFONT& font) override;
    int AddLoadedBitmap(const char* name) override;
    void ClearLoadedFontsAndBitmaps() override { m_content->ClearLoadedFontsAndBitmaps(); }
    void AddLoadedFontSlot(const LOGFONT* font, WORD tableSlot) override;
    void AddLoadedBitmapSlot(const char* name, WORD tableSlot) override;
    // The same renumbering for pasted or restored groups, and for the groups of the open
    // graphic libraries (after a library file has been read); both clear the lists.
    void RemapPageFontsAndBitmaps(const CObArray& groups) override;
    void RemapLibraryFontsAndBitmaps();
    // Marks the slots the group's objects use.
    void MarkPageFontsAndBitmaps(COneItem& group) override;
    // Sets the in-use marks of the application's tables: slot 0 and what the project's pages
    // and the open graphic libraries use.
    void MarkUsedFontsAndBitmaps(bool bitmaps, bool fonts);
    void PurgeFontsAndBitmaps(bool bitmaps, bool fonts, bool rebind, bool deleteAll);

    // ---- Named-object registries ----
    // Brings the registries S, E and T in line with the pages, event definitions and process
    // variables, and drops the references of assignments and groups that no registry holds.
    void SyncTypeObjects();
    // Drops the group's members that no registry holds, in nested groups too.
    void PruneGroupTypeObjects(CConfGroup& group);
    void ClearTypeObjects();
    // The registry of a type letter; null for another letter.
    CMapStringToOb* GetRegistry(BYTE type);

    // ---- Companion files (through CSeam<ProjectCompanionFiles>) ----
    BOOL SaveWorkLayout(BOOL force);
    void LoadWorkLayout(BOOL projectOlderThan309);
    BOOL SaveScheduleFile();
    BOOL LoadScheduleFile();

    // ---- What graphic objects ask of the document ----
    CObArray* GetDocumentPages() override { return &m_content->m_pages; }
    int FindTemplateParamCount(const char* name) override;
    void GetPageNames(BOOL templates, CStringArray& names) override;
    BOOL GetTemplateParamNames(const char* name, CStringArray& names) override;
    // Changes are allowed unless the project is bound to the configuration database and its
    // open work does not hold the lock on screens.
    BOOL IsProjectChangeAllowed() override;
    CCaraGl* GetDefaultLine() override { return m_content->m_pDefaultLines; }
    void PurgeUnusedFontsAndBitmaps(BOOL fonts, BOOL bitmaps) override
    {
        PurgeFontsAndBitmaps(bitmaps != FALSE, fonts != FALSE, false, false);
    }

    // ---- StationList ----
    int GetStationCount() const override { return m_content->m_stations.GetSize(); }
    CStation* GetStation(int index) const override;

    // The version the last project file read carried (338 for a new project).
    int GetLoadedFileVersion() const { return m_loadedVersion; }

    // ---- Document state ----
    CString m_folder; // folder of the project file, with its trailing "\"
    CString m_projectPath;
    CString m_layoutPath;   // .KWL
    CString m_schedulePath; // .KTD
    BOOL m_settingsChanged = FALSE;
    BOOL m_saveInProgress = FALSE;
    BOOL m_loadedFromDatabase = FALSE;
    // Opening a version connects with the stored connect string (set in a new document; the
    // main window's command toggles it); off, the connection asks.
    BOOL m_useStoredConnect = TRUE;
    // A system description file was loaded into the project by the main window's command:
    // run mode may not start until a configuration database operation (or the assignment of
    // objects to computers) has been made with the project.
    BOOL m_importedDescription = FALSE;
    LONG m_reservedValue = 1;
    BOOL m_layoutFileBlocked = FALSE;
    BOOL m_savedState = FALSE;
    // While set, the eight registry collections are written empty (a project file written for
    // one computer).
    BOOL m_writeRegistriesEmpty = FALSE;
    // Set while a save asks for its file name (the system description and data files ask
    // for theirs too).
    BOOL m_saveAs = FALSE;
    // The companion files the running save left as they were (they could not be read when the
    // project was opened); the save names them to the user.
    CStringArray m_filesLeftAlone;
    static constexpr UINT kFilesLeftAloneTextId = 30661;

    // The current document (null while there is none).
    static CKorvolibDoc* GetCurrent();

    static constexpr UINT kSavedValuesMissingTextId = 10149;
    static constexpr UINT kCmdProjectRead = 2219;
    static constexpr UINT kCmdOlderProjectRead = 2221;

protected:
    // Reads a whole project file into `content`; throws on any failure.
    void ReadProjectFile(CFile& file, const char* path, CProjectContent& content);
    // Writes the whole project file.
    void WriteProjectFile(CFile& file, const char* path);
    // The steps after a project file has been read and taken over.
    void FinishProjectRead(int version);
    // The companion files that could not be read, and those that go with them, become the
    // files a save leaves as they are.
    void KeepUnreadCompanionFiles();
    // Names the files the save left as they were, in a message and in the program log.
    void TellFilesLeftAlone();
    void ReportError(const CException& error);
    void LogLine(const char* text);
    // Load-time numbers of the pages' graphic objects to table slots; clears the lists.
    void RemapFontsAndBitmaps(CProjectContent& content);
    // Page placements from the window layout of project files older than version 309.
    void BuildOldLayoutPositions(CProjectContent& content);
    CString ReadOldScriptFile() const;
    BOOL EnsureGateway();
    // What the chooser's OK leaves in the gateway that the load needs: the project's name and
    // the chosen version's system description format.
    void TakeChoice(CConfDatabase& gateway);
    BOOL ConnectGateway();
    // Shows the progress dialog over `steps` steps, one per step the gateway tells; hidden by
    // the returned guard.
    [[nodiscard]] std::shared_ptr<void> ShowDatabaseProgress(int steps);
    void ReportDatabaseFailure(UINT stringId);
    static CString LanguageText(UINT stringId);
    void OnCommandConnectDatabase() { OnConnectDatabase(); }
    void OnCommandSaveToDatabase() { SaveToDatabase(); }
    void OnCommandNewDatabaseVersion() { OnNewDatabaseVersion(); }
    void OnCommandNewDatabaseProject() { OnNewDatabaseProject(); }
    static CString GetFolderOfPathText(const char* path);

    // While a content is being read: the load-time font and bitmap numbers go into its lists,
    // and the graphic objects read reach this document, whichever is the current one.
    class CLoadingScope
    {
    public:
        CLoadingScope(CKorvolibDoc& document, CProjectContent& content)
            : m_document(document), m_previousLink(CSeam<CObjectDocumentLink>::Get())
        {
            m_document.m_pLoading = &content;
            CSeam<CObjectDocumentLink>::Install(&document);
        }
        ~CLoadingScope()
        {
            m_document.m_pLoading = nullptr;
            CSeam<CObjectDocumentLink>::Install(m_previousLink);
        }
        CLoadingScope(const CLoadingScope&) = delete;
        CLoadingScope& operator=(const CLoadingScope&) = delete;

    private:
        CKorvolibDoc& m_document;
        CObjectDocumentLink* m_previousLink;
    };

    std::unique_ptr<CProjectContent> m_content;
    // The configuration database's gateway, made on first use.
    std::unique_ptr<CConfDatabase> m_pGateway;
    std::unique_ptr<CProgres2Dlg> m_pDatabaseProgress;
    // The system description format of the version chosen for loading.
    int m_databaseFormatVersion = 337;
    int m_loadedVersion = kProjectFileVersion;
    // The content a load works on while SerializeProject/SerializeProjectTail read.
    CProjectContent* m_pLoading = nullptr;
    // What a load found on the way, applied once the project has been taken over.
    BOOL m_savedValuesMissing = FALSE;
    CStringArray m_loadedEventGroupNames;
    static CKorvolibDoc* m_current;

private:
    bool IsRegistered(const CTypeObject* reference);
    // After the content was replaced: the page views leave the pages of the old one.
    void RebindPageViews();
    void PruneGroup(CConfGroup& group, std::set<const CConfGroup*>& visited);
    // Entries the running sync deleted (their references are dropped, never followed).
    std::set<const CObject*> m_deletedEntries;

    DECLARE_MESSAGE_MAP()
};
