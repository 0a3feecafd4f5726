// Safe saving. The temporary file is created exclusively beside the target (so that the
// final rename stays within one file system and is atomic) and takes the target's mode and
// owner before anything is written into it.
#include "korvo/util/MirrorFile.h"

#include "korvo/util/ProjectPath.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/ReplacingFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CMyMirrorFile, CFile)

namespace
{
// The errno value that a platform error code of a failed file call stands for.
int ErrnoOf(DWORD code)
{
    switch (code)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_BUFFER_OVERFLOW:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

void Fill(CFileException* error, int errnoValue, const char* fileName)
{
    if (error)
    {
        error->m_cause = CFileException::ErrnoToException(errnoValue);
        error->m_lOsError = errnoValue;
        error->m_strFileName = fileName;
    }
}

// The process's file creation mask, read without changing it (changing it would race with
// other threads creating files).
mode_t CreationMask()
{
    CFile status;
    if (!status.Open("\\proc\\self\\status", CFile::modeRead | CFile::shareDenyNone))
        return 022;
    char buffer[4096];
    const UINT length = status.Read(buffer, sizeof buffer - 1);
    buffer[length] = 0;
    const char* line = std::strstr(buffer, "\nUmask:");
    return line ? static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777) : 022;
}

// Gives the new file the target's mode and owner, or the mode a new target gets.
int TakeTargetMode(int fd, const CString& target, unsigned newFileMode)
{
    struct stat st;
    const std::string host = HostPath(target.View());
    if (::stat(host.c_str(), &st) != 0)
        return ::fchmod(fd, newFileMode & ~CreationMask()) == 0 ? 0 : errno;
    // Keeping another owner needs privileges; the group at least is kept where allowed.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
    {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}
} // namespace

CMyMirrorFile::~CMyMirrorFile()
{
    if (IsOpen() || !m_strMirrorName.IsEmpty())
        Abort();
}

BOOL CMyMirrorFile::Open(const char* path, UINT flags, CFileException* error)
{
    if (IsOpen() || !m_strMirrorName.IsEmpty())
        Abort();
    if (!(flags & modeCreate) || (flags & modeNoTruncate))
        return CFile::Open(path, flags, error);

    const CString name(path ? path : "");
    const CString target = AfxFullPath(name);
    if (HasDriveOrNetworkRoot(target.View()))
    {
        Fill(error, EINVAL, name);
        return FALSE;
    }
    CString temp;
    if (!CreateReplacingFile(target, "kmf", temp))
    {
        Fill(error, ErrnoOf(GetLastError()), name);
        return FALSE;
    }
    CFileException failure;
    if (!CFile::Open(temp, flags, &failure))
    {
        DeleteFile(temp);
        if (error)
        {
            *error = failure;
            error->m_strFileName = name;
        }
        return FALSE;
    }
    if (const int e = TakeTargetMode(m_hFile, target, m_newFileMode))
    {
        CFile::Abort();
        DeleteFile(temp);
        Fill(error, e, name);
        return FALSE;
    }
    m_strFileName = target;
    m_strMirrorName = temp;
    return TRUE;
}

void CMyMirrorFile::Close()
{
    const CString target = m_strFileName;
    if (!IsOpen())
        return;
    try
    {
        if (!m_strMirrorName.IsEmpty())
            CFile::Flush();
        CFile::Close();
    }
    catch (const CFileException& e)
    {
        CFile::Abort();
        throw CFileException(e.m_cause, e.m_lOsError, target);
    }
    if (m_strMirrorName.IsEmpty())
        return;

    // The replacement is one rename: the target never goes missing. A read-only target
    // refuses it as it would refuse its deletion.
    const DWORD attributes = GetFileAttributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        throw CFileException(CFileException::accessDenied, EACCES, target);
    if (!MoveFileEx(m_strMirrorName, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        const int e = ErrnoOf(GetLastError());
        throw CFileException(CFileException::ErrnoToException(e), e, m_strMirrorName + " -> " + target);
    }
    m_strMirrorName.Empty();
}

void CMyMirrorFile::Abort()
{
    try
    {
        CFile::Abort();
        if (!m_strMirrorName.IsEmpty())
            CFile::Remove(m_strMirrorName);
    }
    catch (const CException&)
    {}
    m_strMirrorName.Empty();
}
