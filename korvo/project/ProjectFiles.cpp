// The companion files over the project document: small views of the document's content in
// the forms the file classes ask for.
#include "korvo/project/ProjectFiles.h"

#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/project/CalendarDataFile.h"
#include "korvo/project/DataFile.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/SystemDescriptionFile.h"
#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/MemFile.h"

namespace
{
// Null and empty paths count as not there. The loads below use it to tell a missing file from one
// that is there but could not be read.
bool FileIsThere(const char* path)
{
    return path && *path && ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Shows one project content to both the system description file and the data file classes, so a
// save can pass the same view to each in turn. It holds a reference and no copy: what a file class
// sets through it is in the content at once, and the content must outlive the view.
class SystemFileView : public SystemFileDocument, public DataFileDocument
{
public:
    // `leftAlone` collects the paths of kept files that a save passed over. Without it, as in the
    // loads and in run mode's writes, such a path is not recorded.
    explicit SystemFileView(CProjectContent& content, CStringArray* leftAlone = nullptr)
        : m_content(content), m_leftAlone(leftAlone)
    {}

    CObArray& GetStationArray() override { return m_content.m_stations; }
    CObArray& GetServerDescriptionArray() override { return m_content.m_serverDescriptions; }
    CString GetSystemFilePath() const override { return m_content.m_systemPath; }
    void SetSystemFilePath(const CString& path) override { m_content.m_systemPath = path; }
    BOOL IsConfigurationForm() const override { return m_content.m_configurationForm; }
    void SetConfigurationForm(BOOL set) override { m_content.m_configurationForm = set; }
    void RebuildPMakerList() override { m_content.RebuildVariableList(); }

    CString GetDataFilePath() const override { return m_content.m_dataFilePath; }
    void SetDataFilePath(const CString& path) override { m_content.m_dataFilePath = path; }
    void OnDataFileLoaded() override
    {
        m_loaded = true;
        CSeam<ProjectFrameLink>::Get()->NoteDataFileTransfer(TRUE);
    }
    void OnDataFileSaved() override { CSeam<ProjectFrameLink>::Get()->NoteDataFileTransfer(FALSE); }
    BOOL IsKeptFile(const CString& path) const override { return m_content.IsKeptFile(path); }
    void NoteKeptFile(const CString& path) override
    {
        if (m_leftAlone)
            m_leftAlone->Add(path);
    }

    bool m_loaded = false;

private:
    CProjectContent& m_content;
    CStringArray* m_leftAlone;
};

// The document's layout members as one layout, and back.
class LayoutView : public WorkLayoutDocument
{
public:
    // Works on a copy of the layout, filled here. What a load does not set therefore still holds
    // the document's own value when CopyOut writes it all back. The blocked flag bypasses the copy
    // and goes straight to the document.
    LayoutView(CKorvolibDoc& document, CProjectFiles& files)
        : m_document(document), m_content(document.Content()), m_files(files)
    {
        CopyIn();
    }

    CString GetWorkLayoutPath() const override { return m_document.m_layoutPath; }
    int GetPageCount() const override { return m_content.m_pages.GetSize(); }
    BOOL UsesRelativePaths() const override { return m_content.m_relativePaths; }
    CString GetProjectFolder() const override { return m_document.m_folder; }
    CWorkLayout& GetWorkLayout() override { return m_layout; }
    BOOL IsLayoutFileBlocked() const override { return m_document.m_layoutFileBlocked; }
    void SetLayoutFileBlocked(BOOL blocked) override { m_document.m_layoutFileBlocked = blocked; }
    BOOL IsSavedState() const override { return m_document.m_savedState; }
    BOOL KeepsWorkLayout() const override { return m_files.m_keepWorkLayout; }

    // The layout as read becomes the document's.
    void CopyOut()
    {
        CopyPlacement(m_content.m_mainWindowPos, m_layout.m_mainWindow);
        // The document's placements are deleted first, then the layout's pointers move over. The
        // RemoveAll after the loop gives up the layout's hold on them, so each object has one
        // owner. A second CopyOut on the same view would find no placements and leave the document
        // without page positions.
        CProjectContent::DeleteObjects(m_content.m_pagePositions);
        for (int i = 0; i < m_layout.m_pagePlacements.GetSize(); ++i)
            m_content.m_pagePositions.Add(m_layout.m_pagePlacements.GetAt(i));
        m_layout.m_pagePlacements.RemoveAll();
        m_content.m_layoutList1.Copy(m_layout.m_layoutList1);
        m_content.m_layoutList2.Copy(m_layout.m_layoutList2);
        m_content.m_layoutValue = m_layout.m_layoutValue;
        std::copy(std::begin(m_layout.m_layoutSwitches), std::end(m_layout.m_layoutSwitches),
                  std::begin(m_content.m_layoutSwitches));
        m_content.m_openWindowCount = m_layout.m_openWindowCount;
        std::copy(std::begin(m_layout.m_openWindowPages), std::end(m_layout.m_openWindowPages),
                  std::begin(m_content.m_openWindowPages));
        m_files.m_dockState.m_arrBarInfo = m_layout.m_dockState.m_arrBarInfo;
        m_files.m_dockState.m_sizeScreen = m_layout.m_dockState.m_sizeScreen;
        m_content.m_dataFilePath = m_layout.m_dataFilePath;
    }

private:
    static void CopyPlacement(CComplexWindowPos& to, const CComplexWindowPos& from)
    {
        to.m_rect = from.m_rect;
        to.m_scroll = from.m_scroll;
        to.m_zoom = from.m_zoom;
        to.m_showState = from.m_showState;
        to.m_flags = from.m_flags;
    }

    void CopyIn()
    {
        CopyPlacement(m_layout.m_mainWindow, m_content.m_mainWindowPos);
        for (int i = 0; i < m_content.m_pagePositions.GetSize(); ++i)
        {
            // Each placement is cloned, because CopyOut deletes the content's objects before it
            // takes over those of the layout. With shared pointers it would hand the document
            // objects just deleted.
            auto* placement = new CComplexWindowPos;
            CopyPlacement(*placement, *static_cast<CComplexWindowPos*>(m_content.m_pagePositions.GetAt(i)));
            m_layout.m_pagePlacements.Add(placement);
        }
        m_layout.m_layoutList1.Copy(m_content.m_layoutList1);
        m_layout.m_layoutList2.Copy(m_content.m_layoutList2);
        m_layout.m_layoutValue = m_content.m_layoutValue;
        std::copy(std::begin(m_content.m_layoutSwitches), std::end(m_content.m_layoutSwitches),
                  std::begin(m_layout.m_layoutSwitches));
        m_layout.m_openWindowCount = m_content.m_openWindowCount;
        std::copy(std::begin(m_content.m_openWindowPages), std::end(m_content.m_openWindowPages),
                  std::begin(m_layout.m_openWindowPages));
        m_layout.m_dockState.m_arrBarInfo = m_files.m_dockState.m_arrBarInfo;
        m_layout.m_dockState.m_sizeScreen = m_files.m_dockState.m_sizeScreen;
        m_layout.m_dataFilePath = m_content.m_dataFilePath;
    }

    CKorvolibDoc& m_document;
    CProjectContent& m_content;
    CProjectFiles& m_files;
    CWorkLayout m_layout;
};
// The program's schedules. A load adds to the set (the project open emptied it); what the set
// held is kept in its stored form first and put back when the file cannot be read whole.
class ProgramSchedules : public ScheduleStore
{
public:
    void Store(CArchive& ar) override
    {
        NotePMCalendarsStoredOrLoaded(FALSE);
        SerializePMCalendars(ar, CCalendarDataFile::kStoreAll);
    }
    void Load(CArchive& ar) override
    {
        CPMCalendarItemSetArray& schedules = GetPMCalendars();
        m_lastEvaluation = schedules.m_tLastEvaluation;
        {
            // The copy has to be complete before the file's schedules are added to the set:
            // closing the archive flushes its buffer into m_kept. Taken later, the copy would hold
            // schedules of a failed file too.
            CArchive keep(&m_kept, CArchive::store);
            schedules.SerializeItems(keep, CPMCalendarItemSetArray::kAllHardness);
            keep.Close();
        }
        SerializePMCalendars(ar, CCalendarDataFile::kLoadAll);
        NotePMCalendarsStoredOrLoaded(TRUE);
    }
    // Nothing is left to take over: Load has already put the schedules into the program's own set.
    void Adopt() override {}
    void Discard() override
    {
        if (m_kept.GetLength() == 0)
            return;
        CPMCalendarItemSetArray& schedules = GetPMCalendars();
        // The set may hold the old schedules and some from the failed file, so it is emptied
        // before the copy is read; otherwise the old ones would be there twice.
        schedules.DeleteAll();
        m_kept.SeekToBegin();
        CArchive kept(&m_kept, CArchive::load);
        schedules.SerializeItems(kept, CPMCalendarItemSetArray::kAllHardness);
        schedules.m_tLastEvaluation = m_lastEvaluation;
    }

private:
    CMemFile m_kept;
    LONGLONG m_lastEvaluation = 0;
};
} // namespace

// Fills the content that is being read, not the document's current one. An empty path means that
// the project names no system description, which is no error. A file that is missing leaves
// m_descriptionUnread as it was; one that is there but unreadable sets it.
void CProjectFiles::LoadSystemFile(CKorvolibDoc&, CProjectContent& content, const char* path)
{
    if (!path || !*path)
        return;
    SystemFileView view(content);
    // A file that is there but cannot be read is kept: the project does without its stations.
    if (!CSystemDescriptionFile::Load(view, path) && FileIsThere(path))
        content.m_descriptionUnread = TRUE;
}

void CProjectFiles::SaveSystemAndDataFiles(CKorvolibDoc& document, const char* path)
{
    CProjectContent& content = document.Content();
    // The two files are written one after the other through the same view. The first result is not
    // passed on, so a cancelled dialog or a failed write there does not keep the data file from
    // being written.
    SystemFileView view(content, &document.m_filesLeftAlone);
    CSystemDescriptionFile::Save(view, path, document.m_saveAs);
    // Saved under a name the user chooses, the data file is named by the user too, starting in
    // the folder the project goes to.
    if (document.m_saveAs && CSeam<ProjectFrameLink>::Get()->IsFileMode())
    {
        CDataFile::SaveWithDialog(view, path, m_keepUnknownValues);
        return;
    }
    // Without a data file in use, the file takes the project's path with the data file extension
    // in place of its own.
    CString dataPath = content.m_dataFilePath;
    if (dataPath.IsEmpty())
        dataPath = CSystemDescriptionFile::ReplaceExtension(path, CDataFile::kExtension);
    CDataFile::Save(view, dataPath, m_keepUnknownValues);
}

// The result tells whether the values changed, not whether the read succeeded: it is TRUE for a
// file that was read but lacked records, and FALSE for one read in full, for a failed read and for
// a project without a data file.
BOOL CProjectFiles::LoadDataFileAfterOpen(CKorvolibDoc& document)
{
    CProjectContent& content = document.Content();
    if (content.m_dataFilePath.IsEmpty())
        return FALSE;
    SystemFileView view(content);
    BOOL incomplete = FALSE;
    if (CDataFile::Load(view, content.m_dataFilePath, m_applyDataFileToBlocks, &incomplete))
        return incomplete;
    if (FileIsThere(content.m_dataFilePath))
        content.m_descriptionUnread = TRUE;
    return FALSE;
}

// Unlike LoadDataFileAfterOpen, the result here is the success of the read, and missing records
// are not asked about, hence the null argument. The text for a project without a data file is set
// here; CDataFile::Load gets `failure` for the rest.
BOOL CProjectFiles::ReadDataFile(CKorvolibDoc& document, CString* failure)
{
    CProjectContent& content = document.Content();
    if (content.m_dataFilePath.IsEmpty())
    {
        if (failure)
            *failure = "The project names no data file.";
        return FALSE;
    }
    SystemFileView view(content);
    return CDataFile::Load(view, content.m_dataFilePath, m_applyDataFileToBlocks, nullptr, failure);
}

BOOL CProjectFiles::WriteDataFile(CKorvolibDoc& document)
{
    CProjectContent& content = document.Content();
    if (content.m_dataFilePath.IsEmpty())
        return FALSE;
    SystemFileView view(content);
    return CDataFile::Save(view, content.m_dataFilePath, m_keepUnknownValues);
}

BOOL CProjectFiles::LoadSystemFileWithDialog(CKorvolibDoc& document)
{
    SystemFileView view(document.Content());
    return CSystemDescriptionFile::LoadWithDialog(view);
}

// The project's path counts only while no system file path is set. FALSE for save as means that
// the file goes to its place without a question, and the dialog comes up when it cannot be written
// there.
BOOL CProjectFiles::SaveSystemFile(CKorvolibDoc& document)
{
    SystemFileView view(document.Content(), &document.m_filesLeftAlone);
    return CSystemDescriptionFile::Save(view, document.GetPathName(), FALSE);
}

BOOL CProjectFiles::LoadDataFileWithDialog(CKorvolibDoc& document)
{
    SystemFileView view(document.Content());
    return CDataFile::LoadWithDialog(view, m_applyDataFileToBlocks);
}

BOOL CProjectFiles::LoadDataFileFrom(CKorvolibDoc& document, const char* path, CString* failure)
{
    SystemFileView view(document.Content());
    return CDataFile::Load(view, path, m_applyDataFileToBlocks, nullptr, failure);
}

BOOL CProjectFiles::WriteDataFileTo(CKorvolibDoc& document, const char* path)
{
    SystemFileView view(document.Content());
    return CDataFile::Save(view, path, m_keepUnknownValues);
}

BOOL CProjectFiles::SaveWorkLayout(CKorvolibDoc& document, BOOL force)
{
    LayoutView view(document, *this);
    return CWorkLayoutFile::Save(view, m_records, force);
}

// CopyOut runs whatever the load's outcome. Since the view started from the document's values, a
// load that sets nothing writes the same values back.
void CProjectFiles::LoadWorkLayout(CKorvolibDoc& document, BOOL projectOlderThan309)
{
    LayoutView view(document, *this);
    CWorkLayoutFile::Load(view, m_records, projectOlderThan309);
    view.CopyOut();
}

BOOL CProjectFiles::SaveScheduleFile(CKorvolibDoc& document)
{
    if (document.Content().IsKeptFile(document.m_schedulePath))
    {
        document.m_filesLeftAlone.Add(document.m_schedulePath);
        return FALSE;
    }
    ProgramSchedules schedules;
    return CCalendarDataFile::Save(document.m_schedulePath, schedules);
}

BOOL CProjectFiles::LoadScheduleFile(CKorvolibDoc& document)
{
    ProgramSchedules schedules;
    return CCalendarDataFile::Load(document.m_schedulePath, schedules);
}

void CProjectFiles::SetWorkstationDefaults()
{
    GetSystemSettingsSettings().SetDefaults();
    g_protokolSettings.SetDefaults();
    GetSetGraphWndSheetSettings().SetDefaults();
}

// Built at the first call. The reset of the program state reconstructs the object in place, so its
// address stays the same, but its options, docking state and records start over.
CProjectFiles& GetProjectFiles()
{
    static CProjectFiles files;
    return files;
}
