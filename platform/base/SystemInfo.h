// What the system asks of the computer it runs on: its name, the user's name and the
// operating system's version record.
#pragma once

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
using LPOSVERSIONINFO = OSVERSIONINFO*;
using LPOSVERSIONINFOA = OSVERSIONINFO*;

// The host name up to its first dot, upper-cased, at most MAX_COMPUTERNAME_LENGTH
// characters. `size` holds the buffer's size in characters; on success it receives the
// name's length without the terminating zero. A buffer too small fails with
// ERROR_BUFFER_OVERFLOW and `size` receives the size needed, terminating zero included.
BOOL GetComputerName(char* buffer, DWORD* size);
// The login name of the effective user. `size` holds the buffer's size; on success it
// receives the number of characters copied, terminating zero included. A buffer too small
// fails with ERROR_INSUFFICIENT_BUFFER and `size` receives the size needed; a user without
// an entry in the user database fails with ERROR_NONE_MAPPED.
BOOL GetUserName(char* buffer, DWORD* size);
// Fills the record for a platform of the NT family (VER_PLATFORM_WIN32_NT, version 5.1,
// build 2600, no service pack text), so that the system takes its NT paths everywhere.
// dwOSVersionInfoSize must be set to the record's size (ERROR_INSUFFICIENT_BUFFER
// otherwise).
BOOL GetVersionEx(OSVERSIONINFO* versionInfo);

inline BOOL GetComputerNameA(char* buffer, DWORD* size)
{
    return GetComputerName(buffer, size);
}
inline BOOL GetUserNameA(char* buffer, DWORD* size)
{
    return GetUserName(buffer, size);
}
inline BOOL GetVersionExA(OSVERSIONINFO* versionInfo)
{
    return GetVersionEx(versionInfo);
}
