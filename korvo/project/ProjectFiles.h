// CProjectFiles: the project document's companion files as this program writes and reads
// them: the system description file, the data file in use, the workstation layout file and
// the scheduling-calendar data file, over the document's content and the program's schedules. The program
// installs one instance as the document's companion files (CSeam<ProjectCompanionFiles>).
#pragma once

#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/WorkstationRecords.h"

#include "platform/ui/DockState.h"

class CProjectFiles : public ProjectCompanionFiles
{
public:
    void LoadSystemFile(CKorvolibDoc& document, CProjectContent& content, const char* path) override;
    void SaveSystemAndDataFiles(CKorvolibDoc& document, const char* path) override;
    BOOL LoadDataFileAfterOpen(CKorvolibDoc& document) override;
    BOOL SaveWorkLayout(CKorvolibDoc& document, BOOL force) override;
    void LoadWorkLayout(CKorvolibDoc& document, BOOL projectOlderThan309) override;
    BOOL SaveScheduleFile(CKorvolibDoc& document) override;
    BOOL LoadScheduleFile(CKorvolibDoc& document) override;
    void SetWorkstationDefaults() override;
    // Run mode's reads and writes of the data file in use: TRUE when it was read (written);
    // a project without a data file has none to read. `failure` (when given) gets why a read
    // failed, naming the file.
    BOOL ReadDataFile(CKorvolibDoc& document, CString* failure = nullptr);
    BOOL WriteDataFile(CKorvolibDoc& document);
    // The main window's commands on these files: a system description file chosen in a file
    // dialog replaces the stations and server descriptions (TRUE when it was read); the system
    // description file written to its path (or beside the project); a data file chosen in a
    // file dialog starting at the one in use gives its values to the variables (TRUE when read).
    BOOL LoadSystemFileWithDialog(CKorvolibDoc& document);
    BOOL SaveSystemFile(CKorvolibDoc& document);
    BOOL LoadDataFileWithDialog(CKorvolibDoc& document);
    // A data file named by the recipe catalogue read into (written from) the variables; the
    // path becomes the data file in use. TRUE when it was read (written).
    BOOL LoadDataFileFrom(CKorvolibDoc& document, const char* path, CString* failure = nullptr);
    BOOL WriteDataFileTo(CKorvolibDoc& document, const char* path);

    // The main window's options on these files (all on until it sets them).
    BOOL m_keepWorkLayout = TRUE;
    BOOL m_applyDataFileToBlocks = FALSE;
    BOOL m_keepUnknownValues = FALSE;
    // The tool bars' docking state of this workstation, kept in the layout file.
    CDockState m_dockState;

private:
    CWorkstationRecords m_records;
};

// The instance of the running program.
CProjectFiles& GetProjectFiles();
