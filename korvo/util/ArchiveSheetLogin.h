// The log-in rules that the archive database settings sheets of the main program and the
// report generator share, each over its own dialog: the connection test connects with a
// password typed in the sheet in place of the stored one, and a typed password is kept only in
// the installation's credentials file, under the data source and user, never in a project or
// report document. A sheet never shows the stored password.
#pragma once

#include "korvo/util/ArchiveConnectString.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/db/Credentials.h"

#include <optional>

// The connect string a sheet's connection test (and the report generator's run) uses:
// `typedPassword` null, none typed: the credentials file's password, else the data source's own;
// given: that one in its place. The embedded database (no data source) takes no password.
ArchiveConnection BuildArchiveTestConnection(const char* dataSource, const char* user,
                                             const CString* typedPassword, const CString& archiveFolder,
                                             DWORD queryTimeout);

// Keeps a password typed in a sheet in the credentials file under the data source and user
// and answers the file's status. Without a data source (the embedded database) nothing is
// kept: no answer.
std::optional<CredentialsStatus> KeepTypedArchivePassword(CCredentialsFile& credentials,
                                                          const char* dataSource, const char* user,
                                                          const char* password);
