// The archive database's connect string.
#include "korvo/util/ArchiveConnectString.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/db/Credentials.h"

#include <string>

// Null counts as empty, and an empty text comes back bare, so an entry built from it reads
// "PWD=;".
CString QuoteConnectValue(const char* value)
{
    const CString text = value ? value : "";
    const bool blankAtEnd = !text.IsEmpty() && (text[0] == ' ' || text[text.GetLength() - 1] == ' ' ||
                                                text[0] == '\t' || text[text.GetLength() - 1] == '\t');
    if (text.FindOneOf(";{}") < 0 && !blankAtEnd)
        return text;
    // Quoted only where it must be: the PostgreSQL driver looks a braced data source name up
    // with its braces, so a plain name has to stay plain.
    CString quoted = "{";
    // A closing brace inside the value is doubled, otherwise it would end the quoted value early:
    // "a}b;" becomes "{a}}b;}".
    for (char c : text.View())
    {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    quoted += '}';
    return quoted;
}

namespace
{
// On failure the problem text is set and the connect string is not filled in, so a caller has to
// look at the problem before connecting.
ArchiveConnection BuildEmbedded(const CString& archiveFolder, DWORD queryTimeout)
{
    ArchiveConnection connection;
    connection.embedded = TRUE;
    const std::optional<std::string> folder = WinToPosix(archiveFolder.View());
    if (!folder || folder->empty())
    {
        connection.problem.Format("The archive folder \"%s\" cannot hold the archive database.",
                                  archiveFolder.GetString());
        return connection;
    }
    // The separator is added only where it is missing, so "/data" and "/data/" lead to the same
    // file.
    std::string file = *folder;
    if (file.back() != '/')
        file += '/';
    file += kArchiveDatabaseFile;
    connection.name = file.c_str();
    // The SQLite driver takes its database entry up to the next ";" and knows no braces.
    if (file.find_first_of(";{}") != std::string::npos)
    {
        connection.problem.Format("The archive database \"%s\" cannot be named in a connect string "
                                  "(\";\", \"{\" and \"}\" are not allowed in its folder).",
                                  file.c_str());
        return connection;
    }
    // The driver's busy time-out (milliseconds) is what ends a wait for a lock another
    // program holds; it ignores the statements' query time-out.
    const ULONGLONG milliseconds = static_cast<ULONGLONG>(queryTimeout) * 1000;
    connection.connect.Format("ODBC;Driver=SQLite3;Database=%s;Timeout=%llu;", file.c_str(),
                              static_cast<unsigned long long>(milliseconds));
    return connection;
}

// Each entry ends with ";", so that both callers can append the password entry directly. A null or
// empty user leaves the UID entry out.
ArchiveConnection BuildNamed(const char* dataSource, const char* user)
{
    ArchiveConnection connection;
    connection.name = dataSource;
    connection.connect = "ODBC;DSN=" + QuoteConnectValue(dataSource) + ";";
    if (user && *user)
        connection.connect += "UID=" + QuoteConnectValue(user) + ";";
    return connection;
}
} // namespace

ArchiveConnection BuildArchiveConnectString(const char* dataSource, const char* user,
                                            const CString& archiveFolder, DWORD queryTimeout)
{
    // Without a data source name the embedded database is used; user and credentials play no part
    // there, while the query time-out matters only there.
    if (!dataSource || !*dataSource)
        return BuildEmbedded(archiveFolder, queryTimeout);
    ArchiveConnection connection = BuildNamed(dataSource, user);
    CCredentialsFile credentials;
    CString password;
    // A missing entry is no error: the string simply carries no PWD. Any other failure also leaves
    // PWD out, but is reported as a warning beside the still complete connection.
    const CredentialsStatus status = credentials.Get(dataSource, user ? user : "", password);
    if (status == CredentialsStatus::ok)
        connection.connect += "PWD=" + QuoteConnectValue(password) + ";";
    else if (status != CredentialsStatus::notFound)
        connection.warning = credentials.DescribeStatus(status);
    return connection;
}

// Takes the password from the caller instead of the credentials file, so no warning is set here.
// The PWD entry is written even when the password is null or empty.
ArchiveConnection BuildArchiveConnectStringWithPassword(const char* dataSource, const char* user,
                                                        const char* password, const CString& archiveFolder,
                                                        DWORD queryTimeout)
{
    if (!dataSource || !*dataSource)
        return BuildEmbedded(archiveFolder, queryTimeout);
    ArchiveConnection connection = BuildNamed(dataSource, user);
    connection.connect += "PWD=" + QuoteConnectValue(password) + ";";
    return connection;
}

ArchiveTimeouts ReadArchiveTimeouts()
{
    // Starts from the structure's defaults, which stay when the key cannot be opened. Each value
    // is read on its own: one that is unreadable or 0 keeps its default without affecting the
    // other.
    ArchiveTimeouts timeouts;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return timeouts;
    DWORD value = 0;
    if (RegQueryDword(key, ArchiveTimeouts::kLoginValue, value) == ERROR_SUCCESS && value > 0)
        timeouts.login = value;
    if (RegQueryDword(key, ArchiveTimeouts::kQueryValue, value) == ERROR_SUCCESS && value > 0)
        timeouts.query = value;
    RegCloseKey(key);
    return timeouts;
}
