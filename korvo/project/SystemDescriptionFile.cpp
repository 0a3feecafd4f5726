// Writing and reading the system description file, and the document's entry points around
// them: where the file goes, the dialogs, and how failures reach the user and the log.
#include "korvo/project/SystemDescriptionFile.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/model/Station.h"
#include "korvo/util/StoredFileHeader.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Archive.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

namespace
{
// Shows the failure in a message box and keeps it in the program log.
void ShowAndLog(const CException& error)
{
    const CString text = error.GetErrorText();
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The magic of the configuration form is read as the ordinary one.
struct SystemHeader
{
    int version = 0;
    BOOL configurationForm = FALSE;
};

// The magic is checked before the version, so a foreign file is reported as such and not as one
// from a newer program. Versions up to the current one pass, and Read branches on them.
SystemHeader ReadSystemHeader(CArchive& ar, const char* path)
{
    const StoredFileHeader header = ReadFileHeader(ar);
    SystemHeader result;
    if (header.magic == CSystemDescriptionFile::kConfigurationMagic)
        result.configurationForm = TRUE;
    else if (header.magic != CSystemDescriptionFile::kMagic)
        AfxThrowArchiveException(CArchiveException::badIndex, path);
    result.version = header.version;
    if (result.version > kSystemFileVersion)
        throw CMyDocException(CMyDocException::newerVersion, path);
    return result;
}
} // namespace

void DeleteArrayObjects(CObArray& array)
{
    for (int i = 0; i < array.GetSize(); ++i)
        delete array.GetAt(i);
    array.RemoveAll();
}

// Cuts the last three characters and keeps the dot, so the path has to end in a three-letter
// extension: D:\a\line1.prj becomes D:\a\line1. plus `extension`. A path shorter than three
// characters gives the extension alone.
CString CSystemDescriptionFile::ReplaceExtension(const char* projectPath, const char* extension)
{
    const CString path(projectPath);
    const int keep = path.GetLength() >= 3 ? path.GetLength() - 3 : 0;
    return path.Left(keep) + extension;
}

// Joins the project's folder and the companion's bare file name: D:\copy\new.prj with
// C:\old\line.sys gives D:\copy\line.sys. Where a path has no backslash, ReverseFind gives -1 and
// the + 1 makes it 0: an empty folder, or the whole companion name.
CString CSystemDescriptionFile::BesideProject(const char* projectPath, const CString& companionPath)
{
    const CString project(projectPath);
    const CString folder = project.Left(project.ReverseFind('\\') + 1);
    return folder + companionPath.Mid(companionPath.ReverseFind('\\') + 1);
}

void CSystemDescriptionFile::Write(const char* path, const CObArray& stations, const CObArray& servers,
                                   BOOL configurationForm)
{
    CMyMirrorFile file;
    CFileException openError;
    // Thrown ahead of the try block, so Abort is not called on a file that did not open. Save
    // catches this type to offer another place.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &openError))
        throw openError;
    try
    {
        CArchive ar(&file, CArchive::store);
        WriteFileHeader(ar, configurationForm ? kConfigurationMagic : kMagic, kSystemFileVersion);
        CWordArray unused;
        ar.WriteObject(&unused);
        // The archive buffers, so the file's position is right only after a flush. It marks where
        // the completion word goes.
        ar.Flush();
        const ULONGLONG completionAt = file.GetPosition();
        ar << static_cast<WORD>(0);
        ar.WriteObject(&stations);
        ar.WriteObject(&servers);
        // Without this flush, data still in the buffer would be written at the place the Seek goes
        // to.
        ar.Flush();
        // The completion word tells a whole file from one whose writer stopped half-way.
        file.Seek(static_cast<LONGLONG>(completionAt), CFile::begin);
        // Low byte first, as the archive stores and reads a WORD: 0x1234 would go out as 0x34,
        // 0x12.
        const BYTE complete[2] = {static_cast<BYTE>(kComplete & 0xFF), static_cast<BYTE>(kComplete >> 8)};
        file.Write(complete, 2);
        file.SeekToEnd();
        ar.Close();
        file.Close();
    }
    catch (...)
    {
        file.Abort();
        throw;
    }
}

// Both arrays should come in empty, since a failure deletes whatever they hold. The caller's flag
// is set last, after everything has been read.
void CSystemDescriptionFile::Read(const char* path, CObArray& stations, CObArray& servers,
                                  BOOL& configurationForm)
{
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError))
        throw openError;
    try
    {
        CArchive ar(&file, CArchive::load);
        const SystemHeader header = ReadSystemHeader(ar, path);
        CSystemFileVersionScope scope(header.version);
        // The spare array and the completion word are there from version 207 on, the servers from
        // 321. A file of version 206 goes from the header straight to the stations; one of version
        // 320 has the array and the word but adds nothing to `servers`.
        if (header.version >= 207)
        {
            std::unique_ptr<CObject> unused(ReadOwnedObject(ar, RUNTIME_CLASS(CWordArray), FALSE));
            WORD completion = 0;
            ar >> completion; // a reader never depends on it
        }
        LoadOwnedArray(ar, stations, RUNTIME_CLASS(CStation));
        if (header.version >= 321)
            LoadOwnedArray(ar, servers, RUNTIME_CLASS(SysDescription));
        configurationForm = header.configurationForm;
    }
    catch (...)
    {
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
        throw;
    }
}

// FALSE covers a cancelled dialog, a kept file and a failed write; of these, the failed write
// shows a message. The path is stored in the document after a successful write, so in the other
// cases the document still names its old file.
BOOL CSystemDescriptionFile::Save(SystemFileDocument& document, const char* projectSavePath, BOOL saveAs)
{
    CString path = document.GetSystemFilePath();
    if (path.IsEmpty())
        path = ReplaceExtension(projectSavePath, kExtension);

    auto write = [&](const CString& target) {
        Write(target, document.GetStationArray(), document.GetServerDescriptionArray(),
              document.IsConfigurationForm());
    };
    try
    {
        bool written = false;
        if (!saveAs && document.IsKeptFile(path))
        {
            document.NoteKeptFile(path);
            return FALSE;
        }
        if (!saveAs)
        {
            try
            {
                write(path);
                written = true;
            }
            catch (const CFileException&)
            {
                // The file cannot be created there: the user names another place below.
            }
        }
        if (!written)
        {
            CString title;
            CString filter;
            title.LoadString(kSaveTitleId);
            filter.LoadString(kFilterId);
            // A copy saved elsewhere gets its files beside it, never back in the old folder.
            CFileDialog dialog(FALSE, kExtension, saveAs ? BesideProject(projectSavePath, path) : path,
                               OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter);
            if (!title.IsEmpty())
                dialog.m_ofn.lpstrTitle = title;
            if (dialog.DoModal() != IDOK)
                return FALSE;
            path = dialog.GetPathName();
            // The user may pick a kept file in the dialog, so the check is made again for the new
            // path. A failure of the write that follows is not retried; it goes to the message
            // below.
            if (document.IsKeptFile(path))
            {
                document.NoteKeptFile(path);
                return FALSE;
            }
            write(path);
        }
    }
    catch (const CException& error)
    {
        ShowAndLog(error);
        return FALSE;
    }
    document.SetSystemFilePath(path);
    return TRUE;
}

BOOL CSystemDescriptionFile::Load(SystemFileDocument& document, const char* path)
{
    CObArray stations;
    CObArray servers;
    BOOL configurationForm = FALSE;
    try
    {
        Read(path, stations, servers, configurationForm);
    }
    catch (const CException& error)
    {
        ShowAndLog(error);
        return FALSE;
    }
    // Read whole: the new model replaces the old one in one step.
    CObArray& ownStations = document.GetStationArray();
    CObArray& ownServers = document.GetServerDescriptionArray();
    DeleteArrayObjects(ownStations);
    DeleteArrayObjects(ownServers);
    // Append copies pointers, so the local arrays are emptied afterwards and the document alone
    // owns the objects.
    ownStations.Append(stations);
    ownServers.Append(servers);
    stations.RemoveAll();
    servers.RemoveAll();
    // The flag is set but not cleared here: reading an ordinary file leaves a configuration form
    // set earlier as it is.
    if (configurationForm)
        document.SetConfigurationForm(TRUE);
    document.SetSystemFilePath(path);
    // Comes after the swap, so that the variable list is built from the new stations.
    document.RebuildPMakerList();
    return TRUE;
}

BOOL CSystemDescriptionFile::LoadWithDialog(SystemFileDocument& document)
{
    CString title;
    CString filter;
    title.LoadString(kOpenTitleId);
    filter.LoadString(kFilterId);
    CFileDialog dialog(TRUE, kExtension, document.GetSystemFilePath(),
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter);
    if (!title.IsEmpty())
        dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    return Load(document, dialog.GetPathName());
}
