// The connect string of the archive database, the same for every program of the installation:
// the archive writer that fills the tables and the report generator that reads them. Passwords
// come from the installation's credentials file, never from settings or project files.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct ArchiveConnection
{
    // "ODBC;" and the entries; it may hold the password, so it is never logged.
    CString connect;
    // The data source's name, or the embedded database's file.
    CString name;
    // Not empty when no connect string could be made: the reason, for the program log.
    CString problem;
    // Not empty when the credentials file could not be read: the reason, for the program log
    // (the connection is tried with the data source's own password).
    CString warning;
    // The embedded database (the SQLite driver on a file of the archive folder).
    BOOL embedded = FALSE;
};

// The embedded database's file in the archive folder.
constexpr const char* kArchiveDatabaseFile = "archive.db";

// A named data source: "ODBC;DSN=<name>;UID=<user>;PWD=<password>;". The user is left out when
// it is empty and the password when the credentials file has none for that data source and
// user, so that the data source's own entries apply. An empty data source name gives the
// SQLite driver on "archive.db" in the archive folder (system form), with a busy time-out of
// `queryTimeout` seconds; a folder that the driver could not take in a connect string (";",
// "{" or "}" in it) is refused.
ArchiveConnection BuildArchiveConnectString(const char* dataSource, const char* user,
                                            const CString& archiveFolder, DWORD queryTimeout);

// The same with a password typed by the user in place of the credentials file's (a connection
// test before the password is stored). The embedded database takes no password.
ArchiveConnection BuildArchiveConnectStringWithPassword(const char* dataSource, const char* user,
                                                        const char* password, const CString& archiveFolder,
                                                        DWORD queryTimeout);

// A value as an entry of a connect string: as it is when it holds none of ";{}" and no blank
// at either end, else in braces with every "}" doubled, so it can never add an entry.
CString QuoteConnectValue(const char* value);

// Seconds, from HKEY_LOCAL_MACHINE "SOFTWARE\HALM\Korvo": "ArchiveLoginTimeout" and
// "ArchiveQueryTimeout" (REG_DWORD). A missing value or 0 gives the default: a database that
// stops answering must fail the write, so that the backup takes over, and never hold the writer.
struct ArchiveTimeouts
{
    static constexpr DWORD kDefaultLogin = 15;
    static constexpr DWORD kDefaultQuery = 60;
    static constexpr const char* kLoginValue = "ArchiveLoginTimeout";
    static constexpr const char* kQueryValue = "ArchiveQueryTimeout";
    DWORD login = kDefaultLogin;
    DWORD query = kDefaultQuery;
};
ArchiveTimeouts ReadArchiveTimeouts();
