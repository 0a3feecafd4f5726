// Paths: the system holds and composes paths in Windows form ("\" separators); this is
// where they turn into the host's form for every file access, and where host paths that
// enter the system (arguments, environment, settings) turn into Windows form.
#pragma once

#include "platform/base/Seam.h"
#include "platform/base/String.h"

#include <optional>
#include <string>
#include <string_view>

// The host path of a path in the system's form: "\a\b" is "/a/b", "a\b" is "a/b". A path
// with a drive letter ("c:\x") or a network root ("\\server\share") has no host form:
// nullopt.
std::optional<std::string> WinToPosix(std::string_view winPath);
// The same, but a path without a host form is an error: throws CFileException(badPath).
std::string HostPath(std::string_view winPath);

// The system's form of a host path. A host path holding a backslash cannot be told apart
// from a separator once converted: nullopt.
std::optional<CString> PosixToWin(std::string_view posixPath);
// For paths that enter the system from outside; a path that cannot be taken in is an error:
// throws CFileException(badPath).
CString SystemPath(std::string_view posixPath);

// A path as the user reads it: in the host's form where it has one, else as it is.
CString DisplayPath(std::string_view winPath);

// True for "c:", "c:\x", "\\server\share": forms this system cannot open here.
bool HasDriveOrNetworkRoot(std::string_view winPath);

// The folder of the running program, in the system's form and without a trailing "\":
// script packages and language libraries are looked for here.
CString GetExecutableFolder();
// Where GetExecutableFolder looks; the default is the running program's own file. Tests put
// a folder of their choosing in place, where the programs a launcher starts are stand-ins.
class ExecutableLocation
{
public:
    virtual ~ExecutableLocation() = default;
    // The folder in the system's form, without a trailing "\".
    virtual CString Folder() const = 0;
};
template <> CSeam<ExecutableLocation>::Slot CSeam<ExecutableLocation>::s_slot;

// The folder of the registry hives, the INI profiles and the credentials file:
// $KORVO_REGISTRY, else $XDG_CONFIG_HOME/korvo, else ~/.config/korvo. System form.
CString GetInstallationFolder();
// The default program folder (archive and data folders below it):
// $XDG_DATA_HOME/korvo, else ~/.local/share/korvo. System form.
CString GetDefaultProgramFolder();

// Joins two parts of a system path with exactly one "\" between them.
CString JoinPath(const CString& folder, const CString& name);
