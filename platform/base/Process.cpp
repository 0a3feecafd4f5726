// Child processes with posix_spawn (no shell), and the process object that a reaper thread
// signals when the child ends.
#include "platform/base/Process.h"

#include "platform/base/KernelObject.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Checks the paths and texts first, starts the child with posix_spawn, then shares one
// ProcessObject between a detached reaper thread and the handle given to the caller. The reaper
// stores the exit code, marks the object ended and wakes its waiters; GetExitCodeProcess and
// TerminateProcess work on the same object through the handle. The kernel lock guards the object's
// changing fields and the reaping itself. The reaper holds its own reference, so the object lives
// until the child is reaped even if no handle is left.
extern char** environ;

namespace
{
using namespace korvo::kernel;

class ProcessObject : public KernelObject
{
public:
    explicit ProcessObject(pid_t pid) : KernelObject(ObjectKind::Process), pid(pid) {}
    bool IsSignalled(const ThreadState&) const override { return ended; }

    const pid_t pid;
    // The rest under the kernel lock; the child is reaped under it too, so while `ended` is
    // false its process id cannot belong to another process and may be signalled.
    bool ended = false;
    // Replaced in the same locked step that sets `ended`, so the two change together for whoever
    // holds the lock.
    DWORD exitCode = STILL_ACTIVE;
    // Set before the signal is sent, so that Reap can tell our SIGKILL from one sent by someone
    // else.
    bool terminated = false;
    DWORD terminateCode = 0;
};

// Waits for the child to end without reaping it, then reaps it under the kernel lock.
void Reap(std::shared_ptr<ProcessObject> process)
{
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, which keeps its process id reserved until the lock
    // is held. The long wait happens without the lock; holding it here would block all its other
    // users for the child's whole life.
    while (::waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {}
    std::lock_guard lock(KernelLock());
    int status = 0;
    pid_t reaped;
    do
    {
        reaped = ::waitpid(process->pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    DWORD code = 1; // someone else reaped it: the status is lost
    if (reaped == process->pid)
    {
        // An exit status of 3 gives 3. SIGKILL after TerminateProcess with code 7 gives 7, and
        // SIGKILL from elsewhere gives 128 + 9 = 137. A child that exits by itself before the kill
        // takes effect keeps its own status.
        if (WIFEXITED(status))
            code = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code = process->terminated && WTERMSIG(status) == SIGKILL
                       ? process->terminateCode
                       : 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    process->exitCode = code;
    process->ended = true;
    // Comes after both fields are set, since a woken waiter looks at `ended`.
    process->WakeWaiters();
}

DWORD SpawnErrorToWin(int error)
{
    switch (error)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_BAD_PATHNAME;
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

bool HoldsNul(const CString& text)
{
    // strlen stops at the first NUL, so a result below the stored length means there is one
    // inside. The child would get such a text cut short, because argv and envp hold plain C
    // strings.
    return std::strlen(text) != static_cast<std::size_t>(text.GetLength());
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}
} // namespace

BOOL CreateProcessWithArgs(LPCSTR program, const std::vector<CString>& arguments, LPCSTR currentFolder,
                           const std::vector<CString>* environment, LPPROCESS_INFORMATION info)
{
    if (!program || !*program || !info)
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<std::string> hostProgram = WinToPosix(program);
    if (!hostProgram)
        return Fail(ERROR_BAD_PATHNAME);
    // The program is found from our folder, not from the child's new one.
    if ((*hostProgram)[0] != '/')
    {
        // The folder change runs in the child before the program is loaded, so a relative path
        // would be looked up there. From "/srv", "bin/x" becomes "/srv/bin/x".
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return Fail(SpawnErrorToWin(errno));
        *hostProgram = std::string(cwd) + "/" + *hostProgram;
        std::free(cwd);
    }
    std::optional<std::string> hostFolder;
    if (currentFolder && *currentFolder)
    {
        hostFolder = WinToPosix(currentFolder);
        if (!hostFolder)
            return Fail(ERROR_BAD_PATHNAME);
        struct stat st
        {};
        // Tested ahead of the spawn, whose single error number could not tell a missing folder
        // from a missing program.
        if (::stat(hostFolder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY);
    }
    for (const CString& argument : arguments)
    {
        if (HoldsNul(argument))
            return Fail(ERROR_INVALID_PARAMETER);
    }
    if (environment)
    {
        for (const CString& entry : *environment)
        {
            // The "=" must follow at least one character: "A=" passes, "=x" and "A" fail.
            if (HoldsNul(entry) || entry.Find('=') <= 0)
                return Fail(ERROR_INVALID_PARAMETER);
        }
    }

    // These pointers borrow the strings' own storage, so hostProgram and the caller's vectors must
    // stay unchanged until posix_spawn returns.
    std::vector<char*> argv;
    argv.push_back(hostProgram->data());
    for (const CString& argument : arguments)
        argv.push_back(const_cast<char*>(static_cast<const char*>(argument)));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment)
    {
        for (const CString& entry : *environment)
            envp.push_back(const_cast<char*>(static_cast<const char*>(entry)));
        // An empty vector still gets its terminator, and the child then starts with no variables
        // at all.
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard descriptors reach the child, whether or not ours are marked close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (hostFolder)
        posix_spawn_file_actions_addchdir_np(&actions, hostFolder->c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    // A child inherits the caller's blocked signals; the empty mask unblocks them.
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // Ignored signals would stay ignored in the new program, so each is reset to its default.
    // SIGKILL and SIGSTOP are left out because their handling cannot be changed.
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // Without these flags posix_spawn disregards both signal sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The error is the return value; errno is not the place to look for it.
    const int error = ::posix_spawn(&pid, hostProgram->c_str(), &actions, &attributes, argv.data(),
                                    environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return Fail(SpawnErrorToWin(error));

    auto process = std::make_shared<ProcessObject>(pid);
    try
    {
        std::thread(Reap, process).detach();
    }
    catch (const std::system_error&)
    {
        // Nobody could ever wait for it: do not leave it running unwatched.
        ::kill(pid, SIGKILL);
        // No reaper thread exists on this path, so the child is collected here and leaves no
        // zombie.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
        {}
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    info->hProcess = InsertHandle(process);
    info->hThread = nullptr;
    info->dwProcessId = static_cast<DWORD>(pid);
    // On Linux the first thread's id equals the process id.
    info->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = LookupHandle<ProcessObject>(process, ObjectKind::Process);
    if (!object)
        return FALSE;
    if (!exitCode)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(KernelLock());
    *exitCode = object->exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = LookupHandle<ProcessObject>(process, ObjectKind::Process);
    if (!object)
        return FALSE;
    std::lock_guard lock(KernelLock());
    // The test and the kill happen under one hold of the lock, so Reap cannot release the process
    // id between them.
    if (object->ended)
        return Fail(ERROR_ACCESS_DENIED);
    // The first call's code stands: calls with 5 and then 9 end in 5.
    if (!object->terminated)
    {
        object->terminated = true;
        object->terminateCode = exitCode;
    }
    ::kill(object->pid, SIGKILL);
    return TRUE;
}
