// CFile over POSIX descriptors.
//
// Share modes: each open takes shared open-file-description locks on marker bytes far
// beyond any real data, one for each of "reads", "writes", "denies reading", "denies
// writing". An open conflicts when another opener holds the marker that its access or its
// denial collides with. Claiming the markers and checking the others' happens under a brief
// exclusive flock of the file, so two openers never race: a clash found is a real one.
#include "platform/base/File.h"
#include "platform/base/FileAt.h"

#include "platform/base/Path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Implements file access on raw descriptors, with share modes that openers enforce among
// themselves through locks. Open translates the path, opens the descriptor, claims the share
// markers and only then truncates; the object takes the descriptor over after all of that has
// succeeded. The markers belong to the open file description, so they need no explicit release and
// vanish when its last descriptor closes. Reads and writes loop over partial transfers, and
// failures leave as CFileException carrying the errno and the stored path. The free functions
// apply the same share and write rules to a bare descriptor or at a fixed position.
IMPLEMENT_DYNAMIC(CFile, CObject)

namespace
{
// Leaves room for the marker offsets below the largest off_t, so adding a marker cannot overflow.
constexpr off_t kMarkerBase = static_cast<off_t>(0x7FFFFFFFFFFF0000LL);
enum Marker
{
    markReads = 0,
    markWrites = 1,
    markDeniesRead = 2,
    markDeniesWrite = 3
};

// A read lock is shared, so many openers can hold the same marker at once. It needs a descriptor
// open for reading; otherwise fcntl fails with EBADF, which ClaimShare looks for. The call does
// not wait.
bool TakeMarker(int fd, Marker marker)
{
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkerBase + marker;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when an opener other than this descriptor holds the marker.
bool MarkerHeldByOthers(int fd, Marker marker)
{
    struct flock fl = {};
    // The probe asks for a write lock because that collides with a read lock of any other opener.
    // F_OFD_GETLK only reports the collision and places nothing, and locks of the same open file
    // description never collide, so this opener's own marker is not seen.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkerBase + marker;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

struct ShareRequest
{
    bool reads;
    bool writes;
    bool deniesRead;
    bool deniesWrite;
};

// Splits the flags into what the opener does and what it forbids others. modeRead with
// shareDenyWrite (0x0020), for example, gives reads and deniesWrite. Share bits of 0 and
// shareExclusive both end in the default case and deny everything.
ShareRequest DescribeOpen(UINT flags)
{
    ShareRequest r{};
    switch (flags & 3)
    {
    case CFile::modeRead:
        r.reads = true;
        break;
    case CFile::modeWrite:
        r.writes = true;
        break;
    default:
        r.reads = r.writes = true;
        break;
    }
    switch (flags & 0x70)
    {
    case CFile::shareDenyWrite:
        r.deniesWrite = true;
        break;
    case CFile::shareDenyRead:
        r.deniesRead = true;
        break;
    case CFile::shareDenyNone:
        break;
    default: // compatibility mode is exclusive, as on the platform the system was written for
        r.deniesRead = r.deniesWrite = true;
        break;
    }
    return r;
}

// Takes this opener's markers and checks them against the others'. Returns true when the
// open may go ahead.
bool ClaimShare(int fd, const ShareRequest& r)
{
    // errno below is that of the first marker that failed, since the chain stops there.
    if ((r.reads && !TakeMarker(fd, markReads)) || (r.writes && !TakeMarker(fd, markWrites)) ||
        (r.deniesRead && !TakeMarker(fd, markDeniesRead)) || (r.deniesWrite && !TakeMarker(fd, markDeniesWrite)))
    {
        // A descriptor that cannot hold read locks (no read permission) cannot take part;
        // it is let through rather than refused.
        return errno == EBADF;
    }
    // Both directions are checked: this access against the others' denials, then this denial
    // against the others' accesses. If A reads and denies writing, a later writer B finds
    // markDeniesWrite held and is refused; if B came first, A finds markWrites held. After a
    // refusal the markers stay on the descriptor until it is closed.
    if (r.reads && MarkerHeldByOthers(fd, markDeniesRead))
        return false;
    if (r.writes && MarkerHeldByOthers(fd, markDeniesWrite))
        return false;
    if (r.deniesRead && MarkerHeldByOthers(fd, markReads))
        return false;
    if (r.deniesWrite && MarkerHeldByOthers(fd, markWrites))
        return false;
    return true;
}

void SetError(CFileException* error, int cause, int osError, const char* fileName)
{
    if (error)
    {
        error->m_cause = cause;
        error->m_lOsError = osError;
        error->m_strFileName = fileName;
    }
}
} // namespace

CString AfxFullPath(const char* fileName)
{
    // A name that starts with a backslash counts as full already. Where the current folder cannot
    // be read or has no system form, the name comes back as given.
    CString name(fileName);
    if (!name.IsEmpty() && name[0] == '\\')
        return name;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return name;
    auto cwd = PosixToWin(buffer);
    if (!cwd)
        return name;
    return JoinPath(*cwd, name);
}

CFile::CFile() = default;

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    // Inside a constructor this virtual call reaches CFile::Open, not an override. A failed Open
    // leaves no descriptor behind, which matters because the destructor does not run after the
    // throw.
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    // Abort rather than Close, since a destructor must not throw. A handle put into m_hFile
    // without setting m_bCloseOnDelete is left open for its owner.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    // An earlier file is closed first, so it is gone even if the new open fails.
    if (m_hFile != hFileNull)
        Abort();
    m_bCloseOnDelete = FALSE;
    m_strFileName = AfxFullPath(fileName);

    const auto host = WinToPosix(fileName ? fileName : "");
    if (!host || host->empty())
    {
        SetError(error, CFileException::badPath, EINVAL, fileName);
        return FALSE;
    }

    int access;
    switch (openFlags & 3)
    {
    case modeRead:
        // Creating a file truncates it, which needs a descriptor that may write.
        access = ((openFlags & modeCreate) && !(openFlags & modeNoTruncate)) ? O_RDWR : O_RDONLY;
        break;
    case modeWrite:
        // Read access as well where the file allows it: share markers need it.
        access = O_RDWR;
        break;
    default:
        access = O_RDWR;
        break;
    }
    // Truncation waits until the share check has passed, so that a file held exclusively
    // by another opener is never emptied.
    const int create = (openFlags & modeCreate) ? O_CREAT : 0;
    const ShareRequest share = DescribeOpen(openFlags);

    // O_CLOEXEC keeps the descriptor out of programs started later, whether or not modeNoInherit
    // is given.
    int fd = ::open(host->c_str(), access | create | O_CLOEXEC, m_createMode);
    // A file its user may write but not read refuses O_RDWR; write-only access is the second try.
    // Such a descriptor cannot hold markers, the case that ClaimShare lets through.
    if (fd < 0 && errno == EACCES && (openFlags & 3) == modeWrite)
        fd = ::open(host->c_str(), O_WRONLY | create | O_CLOEXEC, m_createMode);
    if (fd < 0)
    {
        const int e = errno;
        SetError(error, CFileException::ErrnoToException(e), e, m_strFileName);
        return FALSE;
    }
    struct stat st;
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away here. The cause is
    // the one ErrnoToException gives for EISDIR, which a folder opened for writing reports.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        SetError(error, CFileException::accessDenied, EISDIR, m_strFileName);
        return FALSE;
    }
    // The flock waits for its turn and is retried when a signal interrupts it. It covers just the
    // claim; unlocking it leaves the markers in place, as the two kinds of lock are separate.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    const bool shared = ClaimShare(fd, share);
    ::flock(fd, LOCK_UN);
    if (!shared)
    {
        ::close(fd);
        SetError(error, CFileException::sharingViolation, EBUSY, m_strFileName);
        return FALSE;
    }
    if ((openFlags & modeCreate) && !(openFlags & modeNoTruncate) && ::ftruncate(fd, 0) != 0)
    {
        const int e = errno;
        ::close(fd);
        SetError(error, CFileException::ErrnoToException(e), e, m_strFileName);
        return FALSE;
    }
    // Set only now, so after any failure the object is closed, though m_strFileName already names
    // the file that was tried.
    m_hFile = fd;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        CFileException::ThrowErrno(errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // Any value other than begin or current counts from the end.
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (pos < 0)
    {
        const int e = errno;
        // lseek gives EINVAL for a target before the start of the file, as with Seek(-10, begin);
        // the general mapping would call that a bad path.
        throw CFileException(e == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(e), e,
                             m_strFileName);
    }
    return static_cast<ULONGLONG>(pos);
}

void CFile::SetLength(ULONGLONG newLength)
{
    // Growing the file fills the new part with zeros. The file position stays where it was, even
    // beyond a shortened end.
    if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0)
        CFileException::ThrowErrno(errno, m_strFileName);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_hFile, &st) != 0)
        CFileException::ThrowErrno(errno, m_strFileName);
    return static_cast<ULONGLONG>(st.st_size);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // One read may return less than asked, so the loop goes on until the count is met or the file
    // ends. With 60 bytes left, a request for 100 returns 60 and the next one 0; a short result is
    // therefore the end of the file, not an error.
    while (done < count)
    {
        const ssize_t n = ::read(m_hFile, out + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, m_strFileName);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_hFile, in + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, m_strFileName);
        }
        // Treated as a full disk, because a write that makes no progress would keep the loop
        // running forever. Bytes written before a failure stay in the file.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

void WriteFileAt(CFile& file, ULONGLONG position, const void* buffer, UINT count)
{
    const int fd = file.GetHandle();
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        // pwrite leaves the file position alone, so this can be mixed with Read and Write on the
        // same object. After a partial write of 300 bytes at position 1000, the next one starts at
        // 1300.
        const ssize_t n =
            ::pwrite(fd, in + done, count - done, static_cast<off_t>(position + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, file.GetFilePath());
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, file.GetFilePath());
        done += static_cast<UINT>(n);
    }
}

// The claim of Open for a descriptor that was opened by other means: it writes and denies nothing.
// It is refused only while another opener denies writing, and as long as it is held it blocks
// later openers that want to deny writing. The descriptor stays the caller's to close either way.
BOOL ClaimWriterShare(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    ShareRequest writer{};
    writer.writes = true;
    const bool shared = ClaimShare(fd, writer);
    ::flock(fd, LOCK_UN);
    return shared ? TRUE : FALSE;
}

BOOL IsFileRemoved(const CFile& file)
{
    struct stat st;
    // A link count of 0 means that no name leads to the file any more, after a removal or after
    // another file was renamed over it, although the descriptor still works. A failed fstat counts
    // as not removed.
    return ::fstat(file.GetHandle(), &st) == 0 && st.st_nlink == 0 ? TRUE : FALSE;
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(position);
    fl.l_len = static_cast<off_t>(count);
    // Does not wait: a range locked by another opener fails at once. Locks belong to the open file
    // description, so locking the same range again through this object succeeds. For fcntl a
    // length of 0 reaches to the largest offset and is not an empty range.
    if (::fcntl(m_hFile, F_OFD_SETLK, &fl) != 0)
    {
        // An exclusive lock needs write access. A descriptor open only for reading gets a shared
        // lock instead, which still keeps others from locking the range exclusively.
        if (errno == EBADF)
        {
            fl.l_type = F_RDLCK;
            if (::fcntl(m_hFile, F_OFD_SETLK, &fl) == 0)
                return;
        }
        throw CFileException(CFileException::lockViolation, errno, m_strFileName);
    }
}

void CFile::UnlockRange(ULONGLONG position, ULONGLONG count)
{
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(position);
    fl.l_len = static_cast<off_t>(count);
    if (::fcntl(m_hFile, F_OFD_SETLK, &fl) != 0)
        throw CFileException(CFileException::lockViolation, errno, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // EINVAL and EROFS mean that this kind of file or file system has nothing to sync, so they are
    // no failure.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        CFileException::ThrowErrno(errno, m_strFileName);
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    const int fd = m_hFile;
    // The handle is forgotten before the close, so the object is closed even if this throws, and
    // the destructor cannot close a number that the system may have given to another file. After
    // EINTR Linux has released the descriptor already, so it is neither an error nor a reason to
    // retry.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (::close(fd) != 0 && errno != EINTR)
        CFileException::ThrowErrno(errno, m_strFileName);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
    {
        ::close(m_hFile);
        m_hFile = hFileNull;
    }
    m_bCloseOnDelete = FALSE;
}

CFile* CFile::Duplicate() const
{
    // The copy refers to the same open file description: both objects share one file position, and
    // the range locks and share markers last until both are closed. The caller owns the returned
    // object.
    const int fd = ::fcntl(m_hFile, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        CFileException::ThrowErrno(errno, m_strFileName);
    auto* copy = new CFile;
    copy->m_hFile = fd;
    copy->m_bCloseOnDelete = m_bCloseOnDelete;
    copy->m_strFileName = m_strFileName;
    return copy;
}

CString CFile::GetFileName() const
{
    const int slash = m_strFileName.ReverseFind('\\');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last extension goes: "A.B.TXT" gives "A.B", and a name whose only dot comes first
    // gives an empty title.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(const char* newName)
{
    // Changes only the stored name, used by error messages and GetStatus; the file on disk is not
    // renamed.
    m_strFileName = newName;
}

void CFile::Rename(const char* oldName, const char* newName)
{
    const std::string from = HostPath(oldName);
    const std::string to = HostPath(newName);
    // An existing target file is replaced in one step. A move to another file system fails with
    // EXDEV, which has no cause of its own and is reported as generic.
    if (::rename(from.c_str(), to.c_str()) != 0)
        CFileException::ThrowErrno(errno, oldName);
}

void CFile::Remove(const char* fileName)
{
    const std::string path = HostPath(fileName);
    // Removes the name only; openers keep working on the file, and IsFileRemoved then tells them,
    // provided it had no other link.
    if (::unlink(path.c_str()) != 0)
        CFileException::ThrowErrno(errno, fileName);
}

namespace
{
// Fills a status from statx of a path (or of a descriptor with an empty path).
BOOL ReadStatus(int dirFd, const char* path, int flags, CFileStatus& status)
{
    struct statx sx;
    if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return FALSE;
    const bool isFolder = S_ISDIR(sx.stx_mode);
    status.m_mtime = CTime(static_cast<LONGLONG>(sx.stx_mtime.tv_sec));
    status.m_atime = CTime(static_cast<LONGLONG>(sx.stx_atime.tv_sec));
    // The mask tells whether the file system really supplied a birth time; without this test an
    // unset field would be taken for a date.
    status.m_ctime =
        (sx.stx_mask & STATX_BTIME) ? CTime(static_cast<LONGLONG>(sx.stx_btime.tv_sec)) : status.m_mtime;
    status.m_size = isFolder ? 0 : static_cast<ULONGLONG>(sx.stx_size);
    BYTE attribute = CFile::normal;
    // Looks at the owner's write bit alone, not at whether the current user could write the file.
    if (!(sx.stx_mode & S_IWUSR))
        attribute |= CFile::readOnly;
    if (isFolder)
        attribute |= CFile::directory;
    status.m_attribute = attribute;
    return TRUE;
}
} // namespace

BOOL CFile::GetStatus(CFileStatus& status) const
{
    if (m_hFile == hFileNull)
        return FALSE;
    // Filled locally first, so the caller's status stays unchanged on failure.
    CFileStatus result;
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so this works even after
    // the file was renamed or removed.
    if (!ReadStatus(m_hFile, "", AT_EMPTY_PATH, result))
        return FALSE;
    result.m_szFullName = m_strFileName;
    status = result;
    return TRUE;
}

BOOL CFile::GetStatus(const char* fileName, CFileStatus& status)
{
    const auto host = WinToPosix(fileName ? fileName : "");
    if (!host || host->empty())
        return FALSE;
    CFileStatus result;
    // Without flags statx follows symbolic links, so the status is that of the target.
    if (!ReadStatus(AT_FDCWD, host->c_str(), 0, result))
        return FALSE;
    result.m_szFullName = AfxFullPath(fileName);
    status = result;
    return TRUE;
}
