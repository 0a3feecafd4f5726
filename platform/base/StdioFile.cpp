// CStdioFile and PathFopen: C streams over descriptors that CFile opened, so that the share
// rules are checked once, in one place.
#include "platform/base/StdioFile.h"

#include "platform/base/LastError.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Layers a buffered C stream over the descriptor that CFile::Open yields. CStdioFile::Open wraps
// the descriptor with fdopen, and from then on m_pStream owns it: text and byte calls go through
// the stream, and closing the stream closes the descriptor. Reads and writes call Switch first,
// which consults m_lastOp and repositions the stream when the direction changes. Their failures
// end in ThrowStreamError, which adds the file name. PathFopen takes the same route through a
// temporary CFile but hands its caller a bare FILE*.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace
{
// The stream mode that fits the access the descriptor was opened with.
const char* StreamModeFor(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return nullptr;
    switch (flags & O_ACCMODE)
    {
    case O_RDONLY:
        return "r";
    // Unlike fopen, fdopen does not truncate for "w", so a file that CFile opened without
    // truncation keeps its contents.
    case O_WRONLY:
        return "w";
    default:
        return "r+";
    }
}
} // namespace

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CStdioFile::~CStdioFile()
{
    if (m_pStream && m_bCloseOnDelete)
        Abort();
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    // Abort ignores the result of closing the old stream, so call Close first when a failed flush
    // must be noticed.
    if (m_pStream)
        Abort();
    if (!CFile::Open(fileName, openFlags, error))
        return FALSE;
    const char* mode = StreamModeFor(m_hFile);
    m_pStream = mode ? ::fdopen(m_hFile, mode) : nullptr;
    if (!m_pStream)
    {
        // Saved first, because closing the descriptor may change errno.
        const int e = errno;
        CFile::Abort();
        if (error)
        {
            error->m_cause = CFileException::ErrnoToException(e);
            error->m_lOsError = e;
            error->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    m_lastOp = LastOp::none;
    return TRUE;
}

void CStdioFile::Switch(LastOp next)
{
    // C requires a positioning call between reading and writing on an update stream. Seeking by 0
    // meets that without moving: a Read followed by two Writes seeks once, before the first Write.
    // m_lastOp changes only after the seek has succeeded.
    if (m_lastOp != LastOp::none && m_lastOp != next && ::fseeko(m_pStream, 0, SEEK_CUR) != 0)
        ThrowStreamError(errno);
    m_lastOp = next;
}

void CStdioFile::ThrowStreamError(int errnoValue) const
{
    CFileException::ThrowErrno(errnoValue ? errnoValue : EIO, m_strFileName);
}

char* CStdioFile::ReadString(char* buffer, UINT maxChars)
{
    if (!buffer || maxChars == 0)
        return nullptr;
    Switch(LastOp::read);
    const int limit = maxChars > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(maxChars);
    // Cleared so that a stale value is not reported; if the library sets none, ThrowStreamError
    // falls back to EIO.
    errno = 0;
    char* result = std::fgets(buffer, limit, m_pStream);
    if (!result)
    {
        // At the end of the file fgets leaves the buffer untouched, so it is emptied here for
        // callers that look only at the buffer.
        buffer[0] = '\0';
        if (std::ferror(m_pStream))
        {
            const int e = errno;
            // The error flag is sticky: left set, it would turn a later plain end of file into an
            // exception.
            std::clearerr(m_pStream);
            ThrowStreamError(e);
        }
    }
    return result;
}

BOOL CStdioFile::ReadString(CString& text)
{
    Switch(LastOp::read);
    char* line = nullptr;
    std::size_t capacity = 0;
    errno = 0;
    const ssize_t n = ::getline(&line, &capacity, m_pStream);
    // getline may allocate even when it fails, so ownership is taken before the result is checked
    // and holds through the throw below.
    std::unique_ptr<char, void (*)(void*)> owner(line, std::free);
    if (n < 0)
    {
        text.Empty();
        if (std::ferror(m_pStream))
        {
            const int e = errno;
            std::clearerr(m_pStream);
            ThrowStreamError(e);
        }
        return FALSE;
    }
    std::size_t length = static_cast<std::size_t>(n);
    // A last line without "\n" is returned whole. The length comes from getline, so zero bytes
    // inside the line survive.
    if (length > 0 && line[length - 1] == '\n')
        --length;
    text = CString(std::string(line, length));
    return TRUE;
}

void CStdioFile::WriteString(const char* text)
{
    if (!text)
        return;
    Switch(LastOp::write);
    if (std::fputs(text, m_pStream) == EOF)
    {
        const int e = errno;
        std::clearerr(m_pStream);
        ThrowStreamError(e);
    }
}

ULONGLONG CStdioFile::GetPosition() const
{
    const off_t pos = ::ftello(m_pStream);
    if (pos < 0)
        ThrowStreamError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    // Any value other than begin or current counts from the end.
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
    {
        const int e = errno;
        throw CFileException(e == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(e), e,
                             m_strFileName);
    }
    // The seek itself satisfies the rule that Switch enforces, so the next call may read or write
    // directly.
    m_lastOp = LastOp::none;
    return GetPosition();
}

void CStdioFile::SetLength(ULONGLONG newLength)
{
    // Buffered bytes must reach the file before it is cut, or a later flush could write them
    // behind the new end and grow it again.
    Flush();
    CFile::SetLength(newLength);
}

ULONGLONG CStdioFile::GetLength() const
{
    // Bytes still in the buffer would otherwise be missing from the length.
    if (std::fflush(m_pStream) != 0)
        ThrowStreamError(errno);
    return CFile::GetLength();
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    Switch(LastOp::read);
    const std::size_t n = std::fread(buffer, 1, count, m_pStream);
    // A short count alone means the end of the file; only the error flag makes it a failure.
    if (n < count && std::ferror(m_pStream))
    {
        const int e = errno;
        std::clearerr(m_pStream);
        ThrowStreamError(e);
    }
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    Switch(LastOp::write);
    if (std::fwrite(buffer, 1, count, m_pStream) != count)
    {
        const int e = errno;
        std::clearerr(m_pStream);
        ThrowStreamError(e);
    }
}

void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0)
    {
        const int e = errno;
        std::clearerr(m_pStream);
        ThrowStreamError(e);
    }
}

void CStdioFile::Close()
{
    if (!m_pStream)
    {
        CFile::Close();
        return;
    }
    // The members are reset before fclose because fclose gives up the stream even when it fails.
    // The object is thus already closed when the exception leaves, and a second Close cannot
    // release the stream twice. fclose also flushes, so a delayed write error, such as a full
    // disk, shows up here.
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_lastOp = LastOp::none;
    if (std::fclose(stream) != 0)
        ThrowStreamError(errno);
}

void CStdioFile::Abort()
{
    if (m_pStream)
    {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        // The descriptor went with the stream; cleared so that CFile::Abort does not close a
        // number that may already belong to another file.
        m_hFile = hFileNull;
    }
    m_lastOp = LastOp::none;
    CFile::Abort();
}

CFile* CStdioFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

void CStdioFile::LockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CStdioFile::UnlockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

FILE* PathFopen(const char* systemPath, const char* mode)
{
    if (!systemPath || !mode)
    {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string_view path(systemPath);
    if (HasDriveOrNetworkRoot(path))
    {
        errno = ENOENT;
        SetLastError(path.size() >= 2 && path[1] == ':' ? ERROR_INVALID_DRIVE : ERROR_BAD_PATHNAME);
        return nullptr;
    }

    char kind = mode[0];
    bool update = false;
    // "rb+" and "r+b" mean the same. An empty mode leaves kind at zero and is refused by the
    // default case.
    for (const char* m = mode[0] ? mode + 1 : mode; *m; ++m)
    {
        if (*m == '+')
            update = true;
        else if (*m != 'b' && *m != 't')
            kind = '\0'; // an unknown letter refuses the mode
    }
    UINT flags = 0;
    bool append = false;
    switch (kind)
    {
    case 'r':
        flags = update ? CFile::modeReadWrite : CFile::modeRead;
        break;
    case 'w':
        flags = CFile::modeCreate | (update ? CFile::modeReadWrite : CFile::modeWrite);
        break;
    case 'a':
        flags =
            CFile::modeCreate | CFile::modeNoTruncate | (update ? CFile::modeReadWrite : CFile::modeWrite);
        append = true;
        break;
    default:
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    CFile file;
    CFileException error;
    if (!file.Open(systemPath, flags | CFile::shareDenyNone, &error))
    {
        if (error.m_cause == CFileException::sharingViolation)
        {
            errno = EACCES;
            SetLastError(ERROR_SHARING_VIOLATION);
        }
        else
        {
            errno = static_cast<int>(error.m_lOsError);
            SetLastErrorFromErrno(errno);
        }
        return nullptr;
    }
    const int fd = file.m_hFile;
    // Detaches the descriptor, so that the destructor of the local CFile does not close it under
    // the stream.
    file.m_hFile = CFile::hFileNull;
    file.m_bCloseOnDelete = FALSE;
    // O_APPEND makes the kernel place each write at the current end, even when another opener has
    // extended the file meanwhile.
    if (append)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);

    const char* streamMode = kind == 'r'   ? (update ? "r+" : "r")
                             : kind == 'w' ? (update ? "w+" : "w")
                                           : (update ? "a+" : "a");
    FILE* stream = ::fdopen(fd, streamMode);
    if (!stream)
    {
        const int e = errno;
        ::close(fd);
        errno = e;
        SetLastErrorFromErrno(e);
    }
    return stream;
}
