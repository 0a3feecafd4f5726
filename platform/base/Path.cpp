// Conversion between the system's Windows-form paths and host paths, and the standard
// folders of an installation.
#include "platform/base/Path.h"

#include "platform/base/Exception.h"

#include <cstdlib>
#include <unistd.h>

namespace
{

// Converts paths between the "\" form and the "/" form and refuses what would not survive the
// change: drive and network roots in one direction, host names holding a backslash in the other.
// WinToPosix and PosixToWin report a refusal as nullopt, while HostPath and SystemPath wrap them
// and throw. The folder functions read the environment at each call, bring the base folder into
// system form and append the last part with JoinPath. The program's folder comes through a CSeam
// slot that starts out pointing at the reader of /proc/self/exe.
CString EnvFolder(const char* variable, const char* homeFallback)
{
    const char* value = std::getenv(variable);
    std::string base;
    // A variable that is set but empty counts as unset.
    if (value && *value)
    {
        base = value;
    }
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + homeFallback;
    }
    // The size test keeps a lone "/" from becoming empty: "/data//" gives "/data", "/" stays "/".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return SystemPath(base);
}
} // namespace

bool HasDriveOrNetworkRoot(std::string_view winPath)
{
    // The colon needs a letter before it: "c:x" matches, "1:x" does not.
    if (winPath.size() >= 2 && winPath[1] == ':' &&
        ((winPath[0] >= 'a' && winPath[0] <= 'z') || (winPath[0] >= 'A' && winPath[0] <= 'Z')))
        return true;
    if (winPath.size() >= 2 && (winPath[0] == '\\' || winPath[0] == '/') &&
        (winPath[1] == '\\' || winPath[1] == '/'))
        return true;
    return false;
}

std::optional<std::string> WinToPosix(std::string_view winPath)
{
    if (HasDriveOrNetworkRoot(winPath))
        return std::nullopt;
    std::string out(winPath);
    for (char& c : out)
    {
        if (c == '\\')
            c = '/';
    }
    return out;
}

std::string HostPath(std::string_view winPath)
{
    auto host = WinToPosix(winPath);
    if (!host)
        throw CFileException(CFileException::badPath, -1, std::string(winPath).c_str());
    return *host;
}

std::optional<CString> PosixToWin(std::string_view posixPath)
{
    if (posixPath.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string out(posixPath);
    for (char& c : out)
    {
        if (c == '/')
            c = '\\';
    }
    return CString(std::move(out));
}

CString DisplayPath(std::string_view winPath)
{
    const std::optional<std::string> host = WinToPosix(winPath);
    return host ? CString(host->c_str()) : CString(std::string(winPath).c_str());
}

CString SystemPath(std::string_view posixPath)
{
    auto win = PosixToWin(posixPath);
    if (!win)
        throw CFileException(CFileException::badPath, -1, std::string(posixPath).c_str());
    return *win;
}

namespace
{
// The folder of the file the running process was started from.
class CRunningProgramLocation final : public ExecutableLocation
{
public:
    CString Folder() const override
    {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return CString();
        // readlink writes no terminating zero, so the length has to come from its result.
        std::string path(buffer, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        // A program directly in the root keeps "/" as its folder; otherwise the slash goes too:
        // "/opt/bin/app" gives "/opt/bin".
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        auto win = PosixToWin(path);
        return win ? *win : CString();
    }
};

CRunningProgramLocation g_runningProgram;
} // namespace

template <> CSeam<ExecutableLocation>::Slot CSeam<ExecutableLocation>::s_slot{&g_runningProgram};

CString GetExecutableFolder()
{
    return CSeam<ExecutableLocation>::Get()->Folder();
}

CString GetInstallationFolder()
{
    const char* registry = std::getenv("KORVO_REGISTRY");
    if (registry && *registry)
    {
        std::string base = registry;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        return SystemPath(base);
    }
    return JoinPath(EnvFolder("XDG_CONFIG_HOME", "/.config"), "korvo");
}

CString GetDefaultProgramFolder()
{
    return JoinPath(EnvFolder("XDG_DATA_HOME", "/.local/share"), "korvo");
}

CString JoinPath(const CString& folder, const CString& name)
{
    // With no folder the name comes back untouched, a leading "\" included.
    if (folder.IsEmpty())
        return name;
    CString out = folder;
    CString rest = name;
    // Leading separators of the second part are dropped, so "\a" and "\b" give "\a\b".
    while (!rest.IsEmpty() && rest[0] == '\\')
        rest = rest.Mid(1);
    if (out[out.GetLength() - 1] != '\\')
        out += '\\';
    out += rest;
    return out;
}
