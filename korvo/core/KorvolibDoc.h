// CKorvolibDoc: the one document of the main program, the project being engineered or run.
// It holds the project's content (ProjectContent.h), reads it from and writes it to the
// project file and its companion files, and publishes itself as the current document. The
// project file itself is in KorvolibDocFile.cpp, the numbering of fonts and bitmaps in
// KorvolibDocFonts.cpp, the named-object registries in KorvolibDocTypeObjects.cpp.
#pragma once

#include "korvo/core/ProjectContent.h"
#include "korvo/core/ProjectDocumentState.h"

#include "platform/base/Archive.h"
#include "platform/ui/Document.h"

#include <memory>
#include <set>

class CConfGroup;
class CFile;
class COneItem;
class COnePage;
class CView;
class CPMaker;
class CTypeObject;

class CKorvolibDoc : public CDocument, public CProjectDocumentState::StationList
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
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileSaveAsAbsolute();
    void OnFileSaveAsRelative();
    static constexpr UINT kCmdSaveAsAbsolute = 1246;
    static constexpr UINT kCmdSaveAsRelative = 1247;

    // ---- Pages ----
    void AttachPageView(COnePage* page, CView* view);
    void DetachPageView(CView* view, COnePage* page);
    // Detaches the page's view, takes the page out of the project and deletes it.
    void RemovePage(COnePage* page);

    // ---- Variables ----
    void RebuildPMakerList() { m_content->RebuildVariableList(); }
    // Refills and sorts the name and comment indexes when the variable list changed.
    void UpdatePMakerIndexes();
    CPMaker* FindPMakerByName(const char* name);

    // ---- Print setup ----
    void SetDevMode(const void* bytes, std::size_t size);
    void SetDevNames(const void* bytes, std::size_t size);

    // ---- The archive database password (kept in the credentials file) ----
    CString GetArchivePassword() const;
    BOOL SetArchivePassword(const char* password);

    // ---- Fonts and bitmaps of the project ----
    // The load-time number of a font or bitmap read outside the project file (pasted pages,
    // graphic libraries): an equal one read before keeps its number.
    int AddLoadedFont(const LOGFONT& font);
    int AddLoadedBitmap(const char* name);
    void ClearLoadedFontsAndBitmaps() { m_content->ClearLoadedFontsAndBitmaps(); }
    // The same renumbering for pasted or restored groups, and for the groups of the open
    // graphic libraries (after a library file has been read); both clear the lists.
    void RemapPageFontsAndBitmaps(const CObArray& groups);
    void RemapLibraryFontsAndBitmaps();
    // Marks the slots the group's objects use.
    void MarkPageFontsAndBitmaps(COneItem& group);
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

    // ---- Companion files (through ProjectDocumentLinks) ----
    BOOL SaveWorkLayout(BOOL force);
    void LoadWorkLayout(BOOL projectOlderThan309);
    BOOL SaveScheduleFile();
    BOOL LoadScheduleFile();

    // ---- StationList ----
    int GetStationCount() const override { return m_content->m_stations.GetSize(); }
    CStation* GetStation(int index) const override;

    // The version the last project file read carried (338 for a new project).
    int GetLoadedFileVersion() const { return m_loadedVersion; }

    // ---- Document state ----
    CString m_folder;         // folder of the project file, with its trailing "\"
    CString m_projectPath;
    CString m_layoutPath;     // .KWL
    CString m_schedulePath;   // .KTD
    BOOL m_settingsChanged = FALSE;
    BOOL m_saveInProgress = FALSE;
    BOOL m_loadedFromDatabase = FALSE;
    LONG m_reservedValue = 1;
    BOOL m_layoutFileBlocked = FALSE;
    BOOL m_savedState = FALSE;
    // While set, the eight registry collections are written empty (a project file written for
    // one computer).
    BOOL m_writeRegistriesEmpty = FALSE;
    // Set while a save asks for its file name (the system description and data files ask
    // for theirs too).
    BOOL m_saveAs = FALSE;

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
    void ReportError(const CException& error);
    void LogLine(const char* text);
    // Load-time numbers of the pages' graphic objects to table slots; clears the lists.
    void RemapFontsAndBitmaps(CProjectContent& content);
    // Page placements from the window layout of project files older than version 309.
    void BuildOldLayoutPositions(CProjectContent& content);
    CString ReadOldScriptFile() const;
    static CString GetFolderOfPathText(const char* path);

    std::unique_ptr<CProjectContent> m_content;
    int m_loadedVersion = 0;
    // The content a load works on while SerializeProject/SerializeProjectTail read.
    CProjectContent* m_pLoading = nullptr;
    // What a load found on the way, applied once the project has been taken over.
    BOOL m_savedValuesMissing = FALSE;
    CStringArray m_loadedEventGroupNames;
    static CKorvolibDoc* m_current;

private:
    bool IsRegistered(const CTypeObject* reference);
    void PruneGroup(CConfGroup& group, std::set<const CConfGroup*>& visited);
    // Entries the running sync deleted (their references are dropped, never followed).
    std::set<const CObject*> m_deletedEntries;

    DECLARE_MESSAGE_MAP()
};
