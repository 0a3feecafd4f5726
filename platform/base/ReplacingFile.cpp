// Replacing files by their target's name; a writer's process id in the name tells a file that is
// being written from one its killed writer left.
#include "platform/base/ReplacingFile.h"

#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <unistd.h>

namespace
{
// Reserves a new file beside a target and clears out leftovers of dead writers.
// CreateReplacingFile splits the target into folder and name, sweeps the folder, then tries
// numbered names until an exclusive create succeeds. The sweep parses each directory entry back
// into a process id, so the name built at creation and the parser must change together. Files are
// opened through host paths, while callers get a path in the form they passed in.
constexpr std::string_view kEnding = ".new";

// The writer's process id when `entry` is one of the replacing files of `targetName`
// ("<target name>.<pid>-<XXXX>.new").
std::optional<long> ReplacingFileWriter(std::string_view entry, std::string_view targetName)
{
    // The length test comes first so that the indexing and substr calls after it stay in range; it
    // also leaves at least one character for the middle.
    if (entry.size() <= targetName.size() + 1 + kEnding.size() ||
        entry.substr(0, targetName.size()) != targetName || entry[targetName.size()] != '.' ||
        entry.substr(entry.size() - kEnding.size()) != kEnding)
        return std::nullopt;
    const std::string_view middle =
        entry.substr(targetName.size() + 1, entry.size() - targetName.size() - 1 - kEnding.size());
    const std::size_t dash = middle.find('-');
    // One to ten digits, a dash and four more characters: for target "a.txt", "a.txt.123-00FF.new"
    // has the middle "123-00FF", so dash is 3 and the size 8. Ten digits are enough for INT_MAX.
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || middle.size() != dash + 5)
        return std::nullopt;
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i)
    {
        if (middle[i] < '0' || middle[i] > '9')
            return std::nullopt;
        pid = pid * 10 + (middle[i] - '0');
    }
    for (std::size_t i = dash + 1; i < middle.size(); ++i)
    {
        if (!std::isxdigit(static_cast<unsigned char>(middle[i])))
            return std::nullopt;
    }
    return pid;
}

bool WriterStillRuns(long pid)
{
    // To kill, zero and negative ids mean process groups, and a larger number would change in the
    // cast to pid_t.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 only checks that the process exists; EPERM means it does, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The target's folder (host form) and its name; false with the last error set.
bool SplitTarget(const char* target, std::string& folder, std::string& name)
{
    const std::string_view view(target ? target : "");
    if (view.empty() || HasDriveOrNetworkRoot(view))
    {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const std::string host = *WinToPosix(view);
    const std::size_t slash = host.rfind('/');
    // "name" gives "." and "/name" gives "/", where substr would leave an empty folder.
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    name = slash == std::string::npos ? host : host.substr(slash + 1);
    // A target ending in a separator names no file.
    if (name.empty())
    {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

unsigned RandomNumber()
{
    unsigned short value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned short>(std::random_device{}());
    return value;
}
} // namespace

void RemoveStaleReplacingFiles(const char* target)
{
    std::string folder;
    std::string name;
    if (!SplitTarget(target, folder, name))
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Files with this process's own id are left alone, since another thread may still be writing
    // them.
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir))
    {
        const std::optional<long> writer = ReplacingFileWriter(entry->d_name, name);
        if (writer && *writer != self && !WriterStillRuns(*writer))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

BOOL CreateReplacingFile(const char* target, const char* prefix, CString& name)
{
    std::string folder;
    std::string targetName;
    if (!SplitTarget(target, folder, targetName))
        return FALSE;
    RemoveStaleReplacingFiles(target);
    const std::string_view system(target);
    const std::size_t cut = system.find_last_of("\\/");
    const std::string systemFolder(cut == std::string_view::npos ? std::string_view(".")
                                                                 : system.substr(0, cut));
    const std::string pid = std::to_string(::getpid());
    // Dot, dash with four digits, and ending add 14 bytes for a four-digit id, so with a NAME_MAX
    // of 255 a target name above 241 bytes takes the fallback.
    if (targetName.size() + 1 + pid.size() + 5 + kEnding.size() > NAME_MAX)
    {
        char temporary[MAX_PATH];
        if (GetTempFileName(systemFolder.c_str(), prefix, 0, temporary) == 0)
            return FALSE;
        name = temporary;
        return TRUE;
    }
    const std::string systemPrefix(cut == std::string_view::npos ? std::string_view()
                                                                 : system.substr(0, cut + 1));
    const unsigned start = RandomNumber();
    for (unsigned i = 0; i < 0xFFFFu; ++i)
    {
        char digits[8];
        // Yields 0001 to FFFF, each once over the loop: a start of FFFE gives FFFF, then 0001.
        std::snprintf(digits, sizeof digits, "%04X", (start + i) % 0xFFFFu + 1);
        const std::string entry = targetName + "." + pid + "-" + digits + std::string(kEnding);
        const std::string host = (folder == "/" ? std::string() : folder) + "/" + entry;
        // O_EXCL makes the existence check and the creation one step, so two writers cannot get
        // the same name; the loser sees EEXIST and tries the next number.
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            name = (systemPrefix + entry).c_str();
            return TRUE;
        }
        // Other errors, such as a folder that cannot be written, would recur with every number.
        if (errno != EEXIST)
        {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
}
