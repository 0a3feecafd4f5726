// Locked access and crash-safe saving of shared files (see LockedFile.h).
//
// Only the lock holder writes, so the temporary file can have a fixed name: one left behind
// by a writer that died is stale and is removed by the next save.
#include "platform/base/LockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

template <> CSeam<LockedFileSaveHook>::Slot CSeam<LockedFileSaveHook>::s_slot{};

namespace
{
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int MakeFolders(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::string parent = FolderOf(folder);
    if (parent != folder)
    {
        if (int err = MakeFolders(parent))
            return err;
    }
    // The installation folder holds a user's settings: private unless the set-up says otherwise.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Whether this user can create and rename files in the folder, or create the folder.
int CheckFolderWritable(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
            return errno;
        const std::string parent = FolderOf(folder);
        return parent == folder ? ENOENT : CheckFolderWritable(parent);
    }
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int CheckTargetWritable(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    // No write bit at all is a read-only file, whoever asks.
    if ((st.st_mode & 0222) == 0)
        return EACCES;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

void FillStamp(const struct stat& st, LockedFileStamp& out)
{
    out.exists = true;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    out.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

int WriteAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename itself has happened.
    return result == EINVAL ? 0 : result;
}
} // namespace

LockedFile::LockedFile(std::string hostPath, unsigned newFileMode, bool forWrite)
    : m_path(std::move(hostPath)), m_newFileMode(newFileMode)
{
    const std::string lockPath = m_path + ".lock";
    if (forWrite)
    {
        if (int err = MakeFolders(FolderOf(m_path)))
        {
            m_lockError = err;
            return;
        }
    }
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(m_newFileMode));
    m_lockWritable = m_lockFd >= 0;
    if (m_lockFd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        m_lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd < 0)
    {
        m_lockError = forWrite ? errno : 0;
        return;
    }
    while (::flock(m_lockFd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            m_lockError = errno;
            ::close(m_lockFd);
            m_lockFd = -1;
            return;
        }
    }
}

LockedFile::~LockedFile()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // closing the only descriptor of this open releases the lock
}

std::uint64_t LockedFile::Generation() const
{
    if (m_lockFd < 0)
        return 0;
    unsigned char bytes[8] = {};
    if (::pread(m_lockFd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return 0;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

int LockedFile::Stamp(LockedFileStamp& out) const
{
    out = LockedFileStamp{};
    struct stat st;
    if (::stat(m_path.c_str(), &st) == 0)
        FillStamp(st, out);
    else if (errno != ENOENT)
        return errno;
    out.generation = Generation();
    return 0;
}

int LockedFile::Read(std::string& text, LockedFileStamp& stamp) const
{
    text.clear();
    stamp = LockedFileStamp{};
    stamp.generation = Generation();
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        const int err = errno;
        ::close(fd);
        return err;
    }
    FillStamp(st, stamp);
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

int LockedFile::Save(std::string_view text, LockedFileStamp* newStamp)
{
    if (m_lockError)
        return m_lockError;
    // The save counter lives in the lock file: a writer that cannot write it cannot save.
    if (m_lockFd < 0 || !m_lockWritable)
        return EACCES;

    struct stat target;
    const bool exists = ::stat(m_path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists && (target.st_mode & 0222) == 0)
        return EACCES;

    const std::string folder = FolderOf(m_path);
    const std::string temp = m_path + ".tmp";
    ::unlink(temp.c_str());
    // Created private and widened to the target's mode only once it is ours.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(exists ? 0600 : m_newFileMode));
    if (fd < 0)
        return errno;
    auto fail = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        return err;
    };
    if (exists)
    {
        // Keeping another owner needs privileges; the group at least is kept where allowed.
        if (::fchown(fd, target.st_uid, target.st_gid) != 0)
        {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
        }
        if (::fchmod(fd, target.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (int err = WriteAll(fd, text))
        return fail(err);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0)
    {
        const int err = errno;
        ::unlink(temp.c_str());
        return err;
    }

    if (LockedFileSaveHook* hook = CSeam<LockedFileSaveHook>::Get())
        hook->BeforeReplace(m_path);

    // Counted before the rename: a crash in between only costs others a needless re-read.
    const std::uint64_t generation = Generation() + 1;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(generation >> (8 * i));
    if (::pwrite(m_lockFd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    {
        const int err = errno ? errno : EIO;
        ::unlink(temp.c_str());
        return err;
    }
    if (::rename(temp.c_str(), m_path.c_str()) != 0)
    {
        const int err = errno;
        ::unlink(temp.c_str());
        return err;
    }
    const int syncError = SyncFolder(folder);
    if (newStamp)
        Stamp(*newStamp);
    return syncError;
}

int CheckLockedFileWritable(const std::string& hostPath)
{
    if (int err = CheckTargetWritable(hostPath))
        return err;
    return CheckFolderWritable(FolderOf(hostPath));
}
