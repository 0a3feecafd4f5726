// The system description file (.KSF, or .KCF for the configuration form): the project's
// stations with their data blocks and process variables, and the server descriptions. It lives
// beside the project file, which records its path; the report generator reads it too.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"

// What the file needs of the project document, which owns the stations (CStation) and the
// server descriptions (SysDescription) and forwards its own entry points here.
class SystemFileDocument
{
public:
    virtual ~SystemFileDocument() = default;
    virtual CObArray& GetStationArray() = 0;
    virtual CObArray& GetServerDescriptionArray() = 0;
    // Empty until the project has a system description file.
    virtual CString GetSystemFilePath() const = 0;
    virtual void SetSystemFilePath(const CString& path) = 0;
    // Set: the file is written with the magic "KCF".
    virtual BOOL IsConfigurationForm() const = 0;
    virtual void SetConfigurationForm(BOOL set) = 0;
    // Rebuilds the flat list of every process variable after the stations changed.
    virtual void RebuildPMakerList() = 0;
    // A file the project could not read when it was opened: a save leaves it as it is, and
    // notes it so that the user is told.
    virtual BOOL IsKeptFile(const CString& /*path*/) const { return FALSE; }
    virtual void NoteKeptFile(const CString& /*path*/) {}
};

class CSystemDescriptionFile
{
public:
    static constexpr char kMagic[] = "KSF";
    static constexpr char kConfigurationMagic[] = "KCF";
    static constexpr char kExtension[] = "KSF";
    // The completion word once the stations and descriptions have been written whole.
    static constexpr WORD kComplete = 1024;
    // Title and filter of the file dialogs (language library).
    static constexpr UINT kOpenTitleId = 30346;
    static constexpr UINT kFilterId = 30347;
    static constexpr UINT kSaveTitleId = 30394;

    // Writes the stations and descriptions to `path` through a safe-save file: the old file
    // is replaced only by a complete new one. Throws CFileException or CArchiveException.
    static void Write(const char* path, const CObArray& stations, const CObArray& servers,
                      BOOL configurationForm);
    // Reads a file into the empty arrays given, which the caller then owns with what they
    // hold; on an exception they are left empty. `configurationForm` is set when the file
    // has the magic "KCF". While the file is read its version is the process-wide system
    // description version. Throws CFileException, CArchiveException (badIndex for another
    // magic) or CMyDocException (newer version).
    static void Read(const char* path, CObArray& stations, CObArray& servers, BOOL& configurationForm);

    // The document's writer: to its system description path, or beside the project being
    // saved under the project's name with the extension KSF; on save-as, or when that file
    // cannot be created, a save dialog asks for the path, starting in the folder the project is
    // saved into (Cancel writes nothing). A file the document keeps is not written. Failures are
    // shown and logged. TRUE when the file was written; the path written becomes the
    // document's system description path.
    static BOOL Save(SystemFileDocument& document, const char* projectSavePath, BOOL saveAs);
    // The document's reader: the stations and descriptions of the file replace the
    // document's, the path becomes its system description path, and the variable list is
    // rebuilt. A file that cannot be opened or read is shown and logged, and the document
    // keeps what it had. TRUE when the file was read.
    static BOOL Load(SystemFileDocument& document, const char* path);
    // The command of the main window: a file dialog, then Load. TRUE when a file was read.
    static BOOL LoadWithDialog(SystemFileDocument& document);

    // The project path with its last three characters replaced by the extension.
    static CString ReplaceExtension(const char* projectPath, const char* extension);
    // The file's name in the folder of the project path: where a companion file of a project
    // saved under that path is proposed.
    static CString BesideProject(const char* projectPath, const CString& companionPath);
};

// Deletes every object of the array and empties it.
void DeleteArrayObjects(CObArray& array);
