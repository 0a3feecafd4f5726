// Starting programs: with an argument vector, never through a shell, so every argument
// reaches the program as it stands. The process handle can be waited on like any other.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include <vector>

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    // There is no handle of the child's first thread here: always NULL.
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program at `program` (a path in the system's form; a relative one is taken
// from our current folder; the search path is not used) with `arguments` as its argv[1..]
// (argv[0] is the program's path). `currentFolder` (system form) is the child's working
// folder, NULL or empty for ours; `environment` ("NAME=value" each) replaces our environment,
// NULL keeps it. The child shares our standard input and output and nothing else of our open
// files, and starts with default signal handling.
// Errors: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such program), ERROR_ACCESS_DENIED
// (not executable), ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (no such working folder),
// ERROR_BAD_PATHNAME (a path without a host form), ERROR_INVALID_PARAMETER (a text holding a
// NUL character, an environment entry without "=").
BOOL CreateProcessWithArgs(LPCSTR program, const std::vector<CString>& arguments, LPCSTR currentFolder,
                           const std::vector<CString>* environment, LPPROCESS_INFORMATION info);

// STILL_ACTIVE while the process runs, then its exit status; a process ended by a signal
// gives 128 + the signal number, one ended by TerminateProcess the code given there.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process; its exit code becomes `exitCode`. A process that has already ended
// gives ERROR_ACCESS_DENIED.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
