// Computer and user names from the host, and the fixed version record.
#include "platform/base/SystemInfo.h"

#include "platform/base/Registry.h"
#include "platform/base/String.h"

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The name an installation gives its computer, where the host name does not tell the
// installations of one host apart; empty when none is set.
std::string InstallationComputerName()
{
    // An empty result stands for every failure here: a missing key, a missing value or one that is
    // not REG_SZ. GetComputerName then asks the host instead.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                     KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    char value[256] = {};
    // Holding back one byte of the zeroed array keeps the text terminated even when the stored
    // data has no terminating zero.
    DWORD size = sizeof value - 1;
    DWORD type = REG_NONE;
    const LONG result =
        RegQueryValueEx(key, "ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    return std::string(value);
}
} // namespace

BOOL GetComputerName(char* buffer, DWORD* size)
{
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = InstallationComputerName();
    if (name.empty())
    {
        // gethostname need not terminate a name it truncates, so the last zeroed byte is kept out
        // of its reach.
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
        {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        name = host;
    }
    // Applies to the installation's name as well as the host's. "build.example.org" becomes
    // "build", while a name that starts with a dot becomes empty and fails below.
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.empty())
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    CString upper(name);
    upper.MakeUpper();
    name = upper.Str();
    name.resize(static_cast<std::size_t>(Utf8PrefixLength(name, MAX_COMPUTERNAME_LENGTH)));
    // The name is final by now, so the size reported is exact: "BUILD" asks for 6, and a
    // successful call then stores 5. A null buffer takes this path too and serves to query the
    // size.
    if (!buffer || *size < name.size() + 1)
    {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserName(char* buffer, DWORD* size)
{
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // sysconf gives -1 when there is no fixed limit, hence the fallback size; either is only a
    // first guess, doubled for as long as getpwuid_r answers ERANGE.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> work(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 16384));
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, work.data(), work.size(), &found)) == ERANGE)
        work.resize(work.size() * 2);
    // A user without an entry shows up as rc 0 with a null result, or as ENOENT or ESRCH; these
    // and an empty name all become ERROR_NONE_MAPPED. pw_name points into work, which must not be
    // resized from here on.
    if (rc != 0 || !found || !found->pw_name || !*found->pw_name)
    {
        SetLastError(rc != 0 && rc != ENOENT && rc != ESRCH ? ErrnoToWin32Error(rc) : ERROR_NONE_MAPPED);
        return FALSE;
    }
    // Unlike GetComputerName, the terminating zero counts on success too: "anna" gives 5 both
    // times.
    const std::size_t needed = std::strlen(found->pw_name) + 1;
    if (!buffer || *size < needed)
    {
        *size = static_cast<DWORD>(needed);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, found->pw_name, needed);
    *size = static_cast<DWORD>(needed);
    return TRUE;
}

BOOL GetVersionEx(OSVERSIONINFO* versionInfo)
{
    if (!versionInfo || versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFO))
    {
        SetLastError(versionInfo ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    versionInfo->dwMajorVersion = 5;
    versionInfo->dwMinorVersion = 1;
    versionInfo->dwBuildNumber = 2600;
    versionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(versionInfo->szCSDVersion, 0, sizeof versionInfo->szCSDVersion);
    return TRUE;
}
