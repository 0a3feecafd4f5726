// The per-thread last error and the translation of errno values into error codes.
#include "platform/base/LastError.h"

#include <cerrno>

namespace
{
// Internal linkage keeps the variable private to this file, so other code reaches it through the
// functions below.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

// Overwrites unconditionally, so ERROR_SUCCESS clears an earlier code.
void SetLastError(DWORD errorCode)
{
    t_lastError = errorCode;
}

// Pure mapping that leaves the thread's last error alone.
DWORD ErrnoToWin32Error(int errnoValue)
{
    switch (errnoValue)
    {
    case 0:
        return ERROR_SUCCESS;
    // POSIX also reports ENOENT for a missing folder within the path, so a caller that promises
    // ERROR_PATH_NOT_FOUND must tell the two apart itself.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // CopyFile documents ERROR_FILE_EXISTS for an existing target, which this mapping does not
    // yield.
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
        return ERROR_BUSY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    // POSIX record locks report a conflict as EAGAIN or EACCES; the latter becomes
    // ERROR_ACCESS_DENIED above.
    case EAGAIN:
    case EDEADLK:
        return ERROR_LOCK_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case ERANGE:
        return ERROR_INSUFFICIENT_BUFFER;
    case EFAULT:
        return ERROR_NOACCESS;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Passing 0 resets the last error to ERROR_SUCCESS.
void SetLastErrorFromErrno(int errnoValue)
{
    t_lastError = ErrnoToWin32Error(errnoValue);
}
