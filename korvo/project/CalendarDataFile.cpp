// Writing and reading the scheduling-calendar data file.
#include "korvo/project/CalendarDataFile.h"

#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredFileHeader.h"

#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"

namespace
{
void Log(const CException& error)
{
    // A user exception adds no log entry, yet the caller's handler still returns FALSE for it.
    if (dynamic_cast<const CUserException*>(&error))
        return;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(error.GetErrorText());
}
} // namespace

BOOL CCalendarDataFile::Save(const CString& path, ScheduleStore& schedules)
{
    if (path.IsEmpty())
        return TRUE;
    // Declared outside the try block so that the handler can still abort it after the archive has
    // been destroyed.
    CMyMirrorFile file;
    try
    {
        CFileException openError;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &openError))
            throw openError;
        CArchive ar(&file, CArchive::store);
        WriteFileHeader(ar, kMagic, kVersion);
        schedules.Store(ar);
        // The archive closes first because it flushes its buffered bytes into the file, which must
        // still be open to take them.
        ar.Close();
        file.Close();
    }
    catch (const CException& error)
    {
        file.Abort();
        Log(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CCalendarDataFile::Load(const CString& path, ScheduleStore& schedules)
{
    if (path.IsEmpty() || ::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    CFile file;
    try
    {
        CFileException openError;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError))
            throw openError;
        CArchive ar(&file, CArchive::load);
        const StoredFileHeader header = ReadFileHeader(ar);
        if (header.magic != kMagic)
            AfxThrowArchiveException(CArchiveException::badIndex, path);
        // Versions up to 100 go on to the loader and 101 is refused. The magic is tested first, so
        // a foreign file is not reported as a newer one.
        if (header.version > kVersion)
            throw CMyDocException(CMyDocException::newerVersion, path);
        schedules.Load(ar);
    }
    catch (const CException& error)
    {
        // Also reached when opening or the header check failed, so Discard must cope with a
        // pending set that Load never touched.
        schedules.Discard();
        Log(error);
        return FALSE;
    }
    schedules.Adopt();
    return TRUE;
}
