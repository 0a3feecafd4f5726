// The archive database settings sheets' shared log-in rules.
#include "korvo/util/ArchiveSheetLogin.h"

ArchiveConnection BuildArchiveTestConnection(const char* dataSource, const char* user,
                                             const CString* typedPassword, const CString& archiveFolder,
                                             DWORD queryTimeout)
{
    // The pointer decides, not the text: a typed but empty password still takes the place of the
    // stored one, and only null falls back to the credentials file.
    if (typedPassword)
        return BuildArchiveConnectStringWithPassword(dataSource, user, *typedPassword, archiveFolder,
                                                     queryTimeout);
    return BuildArchiveConnectString(dataSource, user, archiveFolder, queryTimeout);
}

std::optional<CredentialsStatus> KeepTypedArchivePassword(CCredentialsFile& credentials,
                                                          const char* dataSource, const char* user,
                                                          const char* password)
{
    // Null and empty both mean the embedded database, which takes no password.
    if (!dataSource || !*dataSource)
        return std::nullopt;
    // A null user or password is stored as an empty string.
    return credentials.Set(dataSource, user ? user : "", password ? password : "");
}
