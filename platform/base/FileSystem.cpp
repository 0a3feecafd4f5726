// File-system calls over POSIX. Paths arrive in the system's form and are converted here;
// errors are reported through the thread's last error.
#include "platform/base/FileSystem.h"
#include "platform/base/FileAt.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace
{
// The host form of a system path, or false with the last error set.
bool ToHost(const char* path, std::string& host)
{
    if (!path)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string_view view(path);
    if (view.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (HasDriveOrNetworkRoot(view))
    {
        SetLastError(view.size() >= 2 && view[1] == ':' ? ERROR_INVALID_DRIVE : ERROR_BAD_PATHNAME);
        return false;
    }
    host = *WinToPosix(view);
    return true;
}

std::string HostParent(const std::string& host)
{
    std::string p = host;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

bool IsFolder(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets the last error for a failed call on a path. A missing entry is told apart from a
// missing folder above it, as callers of the system's platform expect.
void SetPathError(int e, const std::string& host)
{
    if (e == ENOENT && !IsFolder(HostParent(host)))
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        SetLastErrorFromErrno(e);
}

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & S_IWUSR) == 0;
}

// The last component of a system path, ignoring trailing separators.
std::string_view LastComponent(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

DWORD AttributesOf(mode_t mode, std::string_view name)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyMode(mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (IsHiddenName(name))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// 100-nanosecond intervals since 1601-01-01; times before that are 0.
FILETIME ToFileTime(long long seconds, unsigned nanoseconds)
{
    constexpr long long kEpochDifference = 11644473600LL;
    FILETIME ft{};
    if (seconds < -kEpochDifference)
        return ft;
    const unsigned long long ticks =
        static_cast<unsigned long long>(seconds + kEpochDifference) * 10000000ULL + nanoseconds / 100;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

DWORD CopyOut(const std::string& text, DWORD bufferLength, char* buffer)
{
    const std::size_t needed = text.size() + 1;
    if (buffer && bufferLength >= needed)
    {
        std::memcpy(buffer, text.c_str(), needed);
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(std::min<std::size_t>(needed, 0xFFFFFFFFu));
}

// ---- wildcards ----

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself in a
// range no character uses, so every name can be matched.
std::u32string CodePoints(const CString& upper)
{
    const auto* s = reinterpret_cast<const unsigned char*>(upper.GetString());
    const std::size_t n = static_cast<std::size_t>(upper.GetLength());
    std::u32string out;
    for (std::size_t i = 0; i < n;)
    {
        const unsigned char c = s[i];
        int length = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k)
        {
            const unsigned char cc = s[i + static_cast<std::size_t>(k)];
            if ((cc & 0xC0) != 0x80)
                valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid)
        {
            out.push_back(0x110000 + c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::u32string UpperCodePoints(const char* text)
{
    CString upper(text);
    upper.MakeUpper();
    return CodePoints(upper);
}

enum class TokenKind
{
    literal,
    star,    // any run of characters
    dosStar, // "*" before ".": any run that does not take the name's last dot
    dosQm,   // "?": one character, or none at a dot or at the end of the name
    dosDot   // "." before a wildcard or at the end: a dot, or nothing at the end of the name
};

struct Token
{
    TokenKind kind;
    char32_t ch;
};

std::vector<Token> Tokenise(const std::u32string& pattern)
{
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const char32_t c = pattern[i];
        const char32_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        if (c == U'*')
            tokens.push_back({next == U'.' ? TokenKind::dosStar : TokenKind::star, 0});
        else if (c == U'?')
            tokens.push_back({TokenKind::dosQm, 0});
        else if (c == U'.' && (next == U'*' || next == U'?' || next == 0))
            tokens.push_back({TokenKind::dosDot, 0});
        else
            tokens.push_back({TokenKind::literal, c});
    }
    return tokens;
}

class WildcardMatcher
{
public:
    WildcardMatcher(const std::vector<Token>& tokens, const std::u32string& name)
        : m_tokens(tokens), m_name(name), m_memo((tokens.size() + 1) * (name.size() + 1), 0)
    {
        const std::size_t dot = name.rfind(U'.');
        m_lastDot = dot == std::u32string::npos ? name.size() : dot;
    }

    bool Match(std::size_t t, std::size_t n)
    {
        char& memo = m_memo[t * (m_name.size() + 1) + n];
        if (memo)
            return memo == 1;
        const bool result = Compute(t, n);
        memo = result ? 1 : 2;
        return result;
    }

private:
    bool Compute(std::size_t t, std::size_t n)
    {
        const std::size_t end = m_name.size();
        if (t == m_tokens.size())
            return n == end;
        const Token& token = m_tokens[t];
        switch (token.kind)
        {
        case TokenKind::literal:
            return n < end && m_name[n] == token.ch && Match(t + 1, n + 1);
        case TokenKind::star:
            for (std::size_t k = n; k <= end; ++k)
            {
                if (Match(t + 1, k))
                    return true;
            }
            return false;
        case TokenKind::dosStar: {
            const std::size_t limit = n <= m_lastDot ? m_lastDot : end;
            for (std::size_t k = n; k <= limit; ++k)
            {
                if (Match(t + 1, k))
                    return true;
            }
            return false;
        }
        case TokenKind::dosQm:
            if (n == end || m_name[n] == U'.')
                return Match(t + 1, n);
            return Match(t + 1, n + 1);
        case TokenKind::dosDot:
            if (n == end)
                return Match(t + 1, n);
            return m_name[n] == U'.' && Match(t + 1, n + 1);
        }
        return false;
    }

    const std::vector<Token>& m_tokens;
    const std::u32string& m_name;
    std::vector<char> m_memo;
    std::size_t m_lastDot;
};

// ---- enumeration ----

struct FindState
{
    std::vector<WIN32_FIND_DATA> entries;
    std::size_t next = 0;
};

std::mutex g_findMutex;
std::unordered_set<FindState*> g_findStates;

bool FillFindData(int dirFd, const char* name, WIN32_FIND_DATA& data)
{
    struct statx stx;
    if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0 &&
        ::statx(dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &stx) != 0)
        return false; // gone since it was listed
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesOf(stx.stx_mode, name);
    const auto& created = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    data.ftCreationTime = ToFileTime(created.tv_sec, created.tv_nsec);
    data.ftLastAccessTime = ToFileTime(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
    data.ftLastWriteTime = ToFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
    if (!S_ISDIR(stx.stx_mode))
    {
        data.nFileSizeHigh = static_cast<DWORD>(stx.stx_size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(stx.stx_size & 0xFFFFFFFFu);
    }
    std::snprintf(data.cFileName, sizeof data.cFileName, "%s", name);
    return true;
}

int DotRank(const char* name)
{
    if (std::strcmp(name, ".") == 0)
        return 0;
    if (std::strcmp(name, "..") == 0)
        return 1;
    return 2;
}

// ---- moving and copying ----

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SyncFolderOf(const std::string& host)
{
    const int fd = ::open(HostParent(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames without replacing an existing target, atomically where the file system allows.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without the no-replace rename: a hard link fails on an existing target.
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
    {
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        if (::unlink(from.c_str()) != 0)
        {
            const int e = errno;
            ::unlink(to.c_str());
            return e;
        }
        return 0;
    }
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
        {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

BOOL CopyFileHost(const char* existingFileName, const std::string& toHost, BOOL failIfExists)
{
    CFile source;
    CFileException error;
    if (!source.Open(existingFileName, CFile::modeRead | CFile::shareDenyNone, &error))
    {
        if (error.m_cause == CFileException::sharingViolation)
            SetLastError(ERROR_SHARING_VIOLATION);
        else if (error.m_lOsError == EISDIR)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetPathError(static_cast<int>(error.m_lOsError), *WinToPosix(existingFileName));
        return FALSE;
    }
    struct stat sourceStat;
    if (::fstat(source.m_hFile, &sourceStat) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }

    int target;
    if (failIfExists)
    {
        target = ::open(toHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (target < 0)
        {
            const int e = errno;
            if (e == EEXIST)
                SetLastError(ERROR_FILE_EXISTS);
            else
                SetPathError(e, toHost);
            return FALSE;
        }
    }
    else
    {
        struct stat existing;
        if (::lstat(toHost.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            IsReadOnlyMode(existing.st_mode))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Not truncated on open: the target may turn out to be the source itself, or a file
        // that another opener holds denying writes (a day file while its shift is open). Read
        // access as well where the file allows it: the share markers need it.
        target = ::open(toHost.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (target < 0 && errno == EACCES)
            target = ::open(toHost.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (target < 0)
        {
            SetPathError(errno, toHost);
            return FALSE;
        }
        struct stat targetStat;
        if ((::fstat(target, &targetStat) == 0 && SameFile(sourceStat, targetStat)) ||
            !ClaimWriterShare(target))
        {
            ::close(target);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (::ftruncate(target, 0) != 0)
        {
            const int e = errno;
            ::close(target);
            SetLastErrorFromErrno(e);
            return FALSE;
        }
    }

    auto fail = [&](int e) {
        ::close(target);
        ::unlink(toHost.c_str());
        SetLastErrorFromErrno(e);
        return FALSE;
    };
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        const ssize_t n = ::read(source.m_hFile, buffer.data(), buffer.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        if (!WriteAll(target, buffer.data(), static_cast<std::size_t>(n)))
            return fail(errno);
    }
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ::futimens(target, times);
    if (::fchmod(target, sourceStat.st_mode & 0777) != 0)
        return fail(errno);
    if (::close(target) != 0)
    {
        const int e = errno;
        ::unlink(toHost.c_str());
        SetLastErrorFromErrno(e);
        return FALSE;
    }
    return TRUE;
}

// The folder of a path that exists, starting with the path itself.
bool StatvfsNearest(std::string host, struct statvfs& out)
{
    for (;;)
    {
        if (::statvfs(host.c_str(), &out) == 0)
            return true;
        const int e = errno;
        if ((e != ENOENT && e != ENOTDIR) || host == "/" || host == ".")
        {
            SetLastErrorFromErrno(e);
            return false;
        }
        host = HostParent(host);
    }
}

bool StatvfsOfSystemPath(const char* path, struct statvfs& out)
{
    std::string host = ".";
    if (path && !ToHost(path, host))
        return false;
    return StatvfsNearest(host, out);
}

unsigned RandomUnique()
{
    unsigned short value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned short>(std::random_device{}());
    return value;
}
} // namespace

bool MatchesWildcard(const char* pattern, const char* name)
{
    const std::vector<Token> tokens = Tokenise(UpperCodePoints(pattern ? pattern : ""));
    const std::u32string upperName = UpperCodePoints(name ? name : "");
    WildcardMatcher matcher(tokens, upperName);
    return matcher.Match(0, 0);
}

BOOL CreateDirectory(const char* pathName, const void*)
{
    std::string host;
    if (!ToHost(pathName, host))
        return FALSE;
    if (::mkdir(host.c_str(), 0777) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    return TRUE;
}

BOOL CreatePrivateDirectory(const char* pathName)
{
    std::string host;
    if (!ToHost(pathName, host))
        return FALSE;
    if (::mkdir(host.c_str(), 0700) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(const char* pathName)
{
    std::string host;
    if (!ToHost(pathName, host))
        return FALSE;
    if (::rmdir(host.c_str()) != 0)
    {
        const int e = errno;
        if (e == ENOTEMPTY || e == EEXIST)
            SetLastError(ERROR_DIR_NOT_EMPTY);
        else if (e == ENOTDIR && !IsFolder(host) && IsFolder(HostParent(host)))
            SetLastError(ERROR_DIRECTORY);
        else
            SetPathError(e, host);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFile(const char* fileName)
{
    std::string host;
    if (!ToHost(fileName, host))
        return FALSE;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileEx(const char* existingFileName, const char* newFileName, DWORD flags)
{
    std::string from;
    std::string to;
    if (!ToHost(existingFileName, from) || !ToHost(newFileName, to))
        return FALSE;
    struct stat source;
    if (::lstat(from.c_str(), &source) != 0)
    {
        SetPathError(errno, from);
        return FALSE;
    }
    int e = 0;
    if (flags & MOVEFILE_REPLACE_EXISTING)
    {
        struct stat target;
        if (::lstat(to.c_str(), &target) == 0 && !SameFile(source, target))
        {
            if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) ||
                (S_ISREG(target.st_mode) && IsReadOnlyMode(target.st_mode)))
            {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
        }
        e = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    else
    {
        e = RenameNoReplace(from, to);
    }
    if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(source.st_mode))
    {
        if (!CopyFileHost(existingFileName, to, (flags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE))
            return FALSE;
        if (::unlink(from.c_str()) != 0)
        {
            SetPathError(errno, from);
            return FALSE;
        }
        e = 0;
    }
    if (e != 0)
    {
        if (e == EEXIST || e == ENOTEMPTY)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            SetPathError(e, e == ENOENT ? to : from);
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH)
        SyncFolderOf(to);
    return TRUE;
}

BOOL MoveFile(const char* existingFileName, const char* newFileName)
{
    return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(const char* existingFileName, const char* newFileName, BOOL failIfExists)
{
    std::string from;
    std::string to;
    if (!ToHost(existingFileName, from) || !ToHost(newFileName, to))
        return FALSE;
    return CopyFileHost(existingFileName, to, failIfExists);
}

DWORD GetFileAttributes(const char* fileName)
{
    std::string host;
    if (!ToHost(fileName, host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0)
    {
        SetPathError(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st.st_mode, LastComponent(fileName));
}

BOOL SetFileAttributes(const char* fileName, DWORD attributes)
{
    std::string host;
    if (!ToHost(fileName, host))
        return FALSE;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0)
    {
        SetPathError(errno, host);
        return FALSE;
    }
    return TRUE;
}

BOOL PathFileExists(const char* path)
{
    std::string host;
    if (!ToHost(path, host))
        return FALSE;
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 ? TRUE : FALSE;
}

HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* findData)
{
    std::string checked;
    if (!ToHost(pattern, checked))
        return INVALID_HANDLE_VALUE;
    if (!findData)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view full(pattern);
    const std::size_t sep = full.find_last_of("\\/");
    const std::string folder(sep == std::string_view::npos ? std::string_view()
                                                           : full.substr(0, sep == 0 ? 1 : sep));
    const std::string mask(sep == std::string_view::npos ? full : full.substr(sep + 1));
    if (mask.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (folder.find_first_of("*?") != std::string::npos)
    {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const std::string hostFolder = folder.empty() ? std::string(".") : *WinToPosix(folder);

    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir)
    {
        const int e = errno;
        SetLastError(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32Error(e));
        return INVALID_HANDLE_VALUE;
    }
    const std::vector<Token> tokens = Tokenise(UpperCodePoints(mask.c_str()));
    const bool isRoot = hostFolder == "/";
    struct Listed
    {
        int rank;
        std::string key;
        WIN32_FIND_DATA data;
    };
    std::vector<Listed> listed;
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strchr(name, '\\'))
            continue;
        const int rank = DotRank(name);
        if (isRoot && rank < 2)
            continue;
        CString upper(name);
        upper.MakeUpper();
        const std::u32string upperName = CodePoints(upper);
        WildcardMatcher matcher(tokens, upperName);
        if (!matcher.Match(0, 0))
            continue;
        Listed item{rank, upper.Str(), {}};
        if (FillFindData(::dirfd(dir), name, item.data))
            listed.push_back(std::move(item));
    }
    ::closedir(dir);
    if (listed.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.key != b.key)
            return a.key < b.key;
        return std::strcmp(a.data.cFileName, b.data.cFileName) < 0;
    });
    auto state = std::make_unique<FindState>();
    state->entries.reserve(listed.size());
    for (const Listed& item : listed)
        state->entries.push_back(item.data);
    *findData = state->entries[0];
    state->next = 1;
    std::lock_guard lock(g_findMutex);
    g_findStates.insert(state.get());
    return state.release();
}

BOOL FindNextFile(HANDLE findHandle, WIN32_FIND_DATA* findData)
{
    auto* state = static_cast<FindState*>(findHandle);
    std::lock_guard lock(g_findMutex);
    if (!g_findStates.count(state))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (state->next >= state->entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = state->entries[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE findHandle)
{
    auto* state = static_cast<FindState*>(findHandle);
    {
        std::lock_guard lock(g_findMutex);
        if (!g_findStates.erase(state))
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete state;
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD bufferLength, char* buffer)
{
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    if (!cwd)
    {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    const auto win = PosixToWin(cwd.get());
    if (!win)
    {
        SetLastError(ERROR_BAD_PATHNAME);
        return 0;
    }
    return CopyOut(win->Str(), bufferLength, buffer);
}

BOOL SetCurrentDirectory(const char* pathName)
{
    std::string host;
    if (!ToHost(pathName, host))
        return FALSE;
    if (::chdir(host.c_str()) != 0)
    {
        const int e = errno;
        struct stat st;
        if (e == ENOTDIR && ::stat(host.c_str(), &st) == 0)
            SetLastError(ERROR_DIRECTORY);
        else
            SetPathError(e, host);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFullPathName(const char* fileName, DWORD bufferLength, char* buffer, char** filePart)
{
    if (!fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string_view name(fileName);
    if (name.empty())
    {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string checked;
    if (!ToHost(fileName, checked))
        return 0;

    std::string combined;
    if (name[0] != '\\' && name[0] != '/')
    {
        char cwd[4096];
        const DWORD n = GetCurrentDirectory(sizeof cwd, cwd);
        if (n == 0 || n >= sizeof cwd)
        {
            if (n != 0)
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        combined = std::string(cwd) + "\\";
    }
    combined += name;

    std::vector<std::string_view> parts;
    const std::string_view all(combined);
    std::size_t start = 0;
    while (start <= all.size())
    {
        std::size_t sep = all.find_first_of("\\/", start);
        if (sep == std::string_view::npos)
            sep = all.size();
        const std::string_view part = all.substr(start, sep - start);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        start = sep + 1;
    }
    const bool trailing = name.back() == '\\' || name.back() == '/';
    std::string result;
    for (const std::string_view part : parts)
    {
        result += '\\';
        result += part;
    }
    const std::size_t lastStart = result.rfind('\\') + 1;
    if (result.empty() || trailing)
        result += '\\';
    const DWORD copied = CopyOut(result, bufferLength, buffer);
    if (filePart && copied == result.size())
        *filePart = (trailing || parts.empty()) ? nullptr : buffer + lastStart;
    return copied;
}

DWORD GetTempPath(DWORD bufferLength, char* buffer)
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* value = std::getenv(variable);
        if (!value || value[0] != '/' || !IsFolder(value))
            continue;
        std::string folder(value);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const auto win = PosixToWin(folder);
        if (!win)
            continue;
        std::string text = win->Str();
        if (text.back() != '\\')
            text += '\\';
        return CopyOut(text, bufferLength, buffer);
    }
    return CopyOut("\\tmp\\", bufferLength, buffer);
}

UINT GetTempFileName(const char* pathName, const char* prefixString, UINT unique, char* tempFileName)
{
    if (!pathName || !tempFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Up to three characters of the prefix, never a split one.
    std::string prefix;
    const char* p = prefixString ? prefixString : "";
    for (int chars = 0; *p && chars < 3; ++chars)
    {
        do
            prefix += *p++;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80);
    }
    if (prefix.find_first_of("\\/") != std::string::npos)
    {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string folder(pathName);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    auto compose = [&](unsigned number) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
        return folder + prefix + digits + ".TMP";
    };
    auto deliver = [&](const std::string& name) { std::memcpy(tempFileName, name.c_str(), name.size() + 1); };

    std::string host;
    const std::string first = compose(unique);
    if (first.size() >= static_cast<std::size_t>(MAX_PATH))
    {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (!ToHost(first.c_str(), host))
        return 0;
    if (unique != 0)
    {
        deliver(first);
        return unique;
    }
    const unsigned start = RandomUnique();
    for (unsigned i = 0; i < 0xFFFFu; ++i)
    {
        const unsigned number = (start + i) % 0xFFFFu + 1; // 1..0xFFFF: 0 would read as failure
        const std::string name = compose(number);
        host = *WinToPosix(name);
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            deliver(name);
            return number;
        }
        if (errno != EEXIST)
        {
            SetPathError(errno, host);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL GetDiskFreeSpaceEx(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                        ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes)
{
    struct statvfs vfs;
    if (!StatvfsOfSystemPath(directoryName, vfs))
        return FALSE;
    const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeBytesAvailableToCaller)
        *freeBytesAvailableToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
    if (totalNumberOfBytes)
        *totalNumberOfBytes = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
    if (totalNumberOfFreeBytes)
        *totalNumberOfFreeBytes = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
    return TRUE;
}

BOOL GetDiskFreeSpace(const char* rootPathName, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters)
{
    struct statvfs vfs;
    if (!StatvfsOfSystemPath(rootPathName, vfs))
        return FALSE;
    const unsigned long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const DWORD sector = (unit >= 512 && unit % 512 == 0) ? 512 : static_cast<DWORD>(unit);
    auto clamp = [](unsigned long long v) {
        return static_cast<DWORD>(std::min<unsigned long long>(v, 0xFFFFFFFFu));
    };
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(unit / sector);
    if (bytesPerSector)
        *bytesPerSector = sector;
    if (numberOfFreeClusters)
        *numberOfFreeClusters = clamp(vfs.f_bavail);
    if (totalNumberOfClusters)
        *totalNumberOfClusters = clamp(vfs.f_blocks);
    return TRUE;
}

int GetFreeSpaceOfPathMB(const char* path)
{
    ULONGLONG available = 0;
    if (!GetDiskFreeSpaceEx(path, &available, nullptr, nullptr))
        return 0;
    return static_cast<int>(std::min<ULONGLONG>(available / 1048576u, INT_MAX));
}
