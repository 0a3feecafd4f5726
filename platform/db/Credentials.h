// The credentials file: the passwords of database log-ins that a program needs in clear (the
// archive database of a project, for one), kept out of project files and logs, in one file of
// the installation folder that every program of the installation shares.
//
// File "credentials" in GetInstallationFolder() (KORVO_REGISTRY, else $XDG_CONFIG_HOME/korvo),
// mode 0600, UTF-8 text, lines ending in "\n":
//   line 1:  "KorvoCredentials 1"
//   then one line per entry: <data source> TAB <user> TAB <password>
// Each field is escaped: "%" is "%25", TAB "%09", LF "%0A", CR "%0D"; every other byte stands
// as it is. Data source and user are compared exactly (with case). An empty line and a line
// starting with "#" are ignored. There is at most one entry per data source and user.
//
// The file is refused (and never rewritten) when group or others may read or write it, when
// it is not a regular file, and when a line does not keep the format. Every access holds the
// file's lock; a change replaces the file whole through a temporary file renamed over it.
#pragma once

#include "platform/base/String.h"

enum class CredentialsStatus
{
    ok,
    notFound,   // Get, Remove: no entry for that data source and user
    unsafeFile, // group or others may read or write the file, or it is not a regular file
    damaged,    // the file does not keep the format
    ioError     // the file or its folder cannot be read or written
};

class CCredentialsFile
{
public:
    // The installation's file.
    CCredentialsFile();
    // Another file (system form).
    explicit CCredentialsFile(const CString& path);

    // The password stored for the data source and user; empty unless ok.
    CredentialsStatus Get(const char* dataSource, const char* user, CString& password) const;
    // Adds or replaces the entry. An empty data source is refused (damaged).
    CredentialsStatus Set(const char* dataSource, const char* user, const char* password);
    CredentialsStatus Remove(const char* dataSource, const char* user);

    const CString& GetPath() const { return m_path; }
    // A text for a status, with the file's path where it concerns the file.
    CString DescribeStatus(CredentialsStatus status) const;

    static constexpr const char* kFileName = "credentials";
    static constexpr const char* kHeader = "KorvoCredentials 1";
    static constexpr unsigned kFileMode = 0600;

private:
    CString m_path;
};
