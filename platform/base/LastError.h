// The calling thread's last error code, as the platform's functions leave it on failure,
// the error numbers they use, and the translation of the host's errno values into them.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/WinError.h"

// Each thread has its own last error, ERROR_SUCCESS until a call sets it.
DWORD GetLastError();
void SetLastError(DWORD errorCode);

// The code that stands for a host errno value (ENOENT is ERROR_FILE_NOT_FOUND, EEXIST is
// ERROR_ALREADY_EXISTS, ...); a value without an equivalent is ERROR_GEN_FAILURE.
DWORD ErrnoToWin32Error(int errnoValue);
// Sets the last error from an errno value.
void SetLastErrorFromErrno(int errnoValue);
