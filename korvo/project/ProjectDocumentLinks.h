// What the project document asks of the rest of the program, each a seam: the main window
// (windows that hang on the project, its change flags, its event group names, the commands
// posted after a project has been read), the companion files of a project (workstation layout,
// system description, data and schedule files), the configuration database's dialogs and the
// application's font and bitmap tables. The application installs the main window's link, the
// companion files and the tables at start; until then the defaults below do nothing, and the
// event group names are kept here.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CFontBitmapTables;
class COneLib;
class CConfDatabase;
class CView;
class CKorvolibDoc;
class CProjectContent;

// The main window's side.
class ProjectFrameLink
{
public:
    virtual ~ProjectFrameLink() = default;
    // Closes the tool windows that hang on the project; empties the schedule set when asked.
    virtual void CloseProjectWindows(BOOL /*emptySchedules*/) {}
    // Sets the five change flags (a project was created, opened or loaded).
    virtual void SetChangeFlags() { VariableListChanged() = TRUE; }
    // The 16 event group names, stored in the project file.
    virtual CStringArray& GetEventGroupNames() { return m_eventGroupNames; }
    // Copies the current window layout into the document before the layout file is written.
    virtual void CollectWorkLayout(CKorvolibDoc& /*document*/) {}
    // Posts a command to the main window (2219 and 2221 after a project has been read).
    virtual void PostCommand(UINT /*id*/) {}
    // The configuration check without messages that follows a project read.
    virtual void CheckConfiguration(CKorvolibDoc& /*document*/) {}
    // The groups of the graphic libraries the main window holds open.
    virtual void GetOpenLibraryGroups(std::vector<COneLib*>& /*groups*/) {}
    // The main window's project options: the project-source switch (plain file dialogs
    // instead of the project and recipe lists), the no-cancel switch of the save question.
    virtual BOOL IsFileMode() const { return TRUE; }
    virtual BOOL IsSaveWithoutCancel() const { return FALSE; }
    // Save As through the project list (when the file mode is off): lets the user choose a
    // group and a project and saves under it; FALSE when nothing was saved.
    virtual BOOL SaveAsFromProjectList(CKorvolibDoc& /*document*/) { return FALSE; }
    // The current group and project of the project list become none (65535).
    virtual void ResetProjectSelection() {}
    // A page view goes away.
    virtual void OnPageViewClosing(CView* /*view*/) {}
    // The current page index, pulled back when the page it pointed past is removed.
    virtual int& CurrentPageIndex() { return m_currentPage; }
    // The fifth change flag: the variable list changed. Set with the change flags; the
    // document clears it when it has refreshed its indexes.
    virtual BOOL& VariableListChanged() { return m_variableListChanged; }
    // The main window's title follows the project (after database connections, loads and
    // saves).
    virtual void UpdateFrameTitle() {}
    // After a project read: a current recipe whose data file is not the project's data file
    // (compared without regard to case) stops being current.
    virtual void CheckRecipeSelection(const CString& /*dataFilePath*/) {}
    // The data file of the recipe variant chosen with the project being opened (the recipe
    // project list); FALSE when none was chosen. It is the data file the project opens with.
    virtual BOOL GetChosenVariantDataFile(CString& /*path*/) const { return FALSE; }
    // The data file in use was read (TRUE) or written: run mode records it in the day archive.
    virtual void NoteDataFileTransfer(BOOL /*read*/) {}
    // The autostart flag of the settings file.
    virtual BOOL IsAutostart() const { return FALSE; }
    // The program's message dialog; returns the button pressed.
    virtual int ShowMessage(const char* text, UINT type);

    static constexpr int kEventGroupCount = 16;

protected:
    CStringArray m_eventGroupNames;
    int m_currentPage = 0;
    BOOL m_variableListChanged = TRUE;
};

// The companion files of a project. Readers work on the content being read, which becomes the
// document's only when everything has been read.
class ProjectCompanionFiles
{
public:
    virtual ~ProjectCompanionFiles() = default;
    // Reads the system description file into the content (stations, server descriptions).
    virtual void LoadSystemFile(CKorvolibDoc& /*document*/, CProjectContent& /*content*/,
                                const char* /*path*/)
    {}
    // Writes the system description file and the data file in use while the project file is
    // saved under `path`.
    virtual void SaveSystemAndDataFiles(CKorvolibDoc& /*document*/, const char* /*path*/) {}
    // Reads the data file after a project read; TRUE when the values changed: a variable sent
    // to the control system found no record in the file.
    virtual BOOL LoadDataFileAfterOpen(CKorvolibDoc& /*document*/) { return FALSE; }
    virtual BOOL SaveWorkLayout(CKorvolibDoc& /*document*/, BOOL /*force*/) { return TRUE; }
    virtual void LoadWorkLayout(CKorvolibDoc& /*document*/, BOOL /*projectOlderThan309*/) {}
    virtual BOOL SaveScheduleFile(CKorvolibDoc& /*document*/) { return TRUE; }
    virtual BOOL LoadScheduleFile(CKorvolibDoc& /*document*/) { return TRUE; }
    // The defaults of the workstation's own settings (system settings, report print sheet,
    // trend graph window), set with a new project.
    virtual void SetWorkstationDefaults() {}
};

// The configuration database's dialogs, each answering IDOK or IDCANCEL and, on IDOK, setting
// in the gateway what its OK writes. By default the program's own dialogs; tests answer in
// their place.
class ProjectDatabaseDialogs
{
public:
    virtual ~ProjectDatabaseDialogs() = default;
    // The choice of project and version, over the gateway's loaded project list: project,
    // version, rights, lockedByOthers (the chooser, CConfDatabDialog).
    virtual int ChooseVersion(CConfDatabase& gateway);
    // The new version: its comment (CConfDBNewVersion).
    virtual int AskNewVersion(CConfDatabase& gateway);
    // The new project: its name, the comments, keepIds (CConfDBNewProject).
    virtual int AskNewProject(CConfDatabase& gateway);
};

// The installed implementations (not owned), else the defaults, never null: a frame link that
// keeps the event group names ("1" to "16" at start), the page index and the variable-list
// flag itself; companion files that read and write nothing; the program's own dialogs.
template <> CSeam<ProjectFrameLink>::Slot CSeam<ProjectFrameLink>::s_slot;
template <> CSeam<ProjectCompanionFiles>::Slot CSeam<ProjectCompanionFiles>::s_slot;
template <> CSeam<ProjectDatabaseDialogs>::Slot CSeam<ProjectDatabaseDialogs>::s_slot;
// The application's tables that the project's fonts and bitmaps take their slots in, or null:
// fonts and bitmaps are not numbered.
template <> CSeam<CFontBitmapTables>::Slot CSeam<CFontBitmapTables>::s_slot;

// The default frame link's event group names back to "1" to "16" (the program's state reset).
void ResetDefaultEventGroupNames();
