// CReportDatabase: the report generator's connection to the archive database. It keeps the
// statement in progress so that an error report names it, and CheckOdbcResult is the one check
// the evaluation engine passes every ODBC result through. The connect string follows the main
// program's archive writer (credentials file, the embedded archive.db without a data source),
// so that both programs reach the same tables and no password sits in a report file.
#pragma once

#include "platform/base/String.h"
#include "platform/db/Database.h"

#include <functional>

class CReportDatabase : public CDatabase
{
public:
    // The statement in progress (null when none); its diagnostics complete an error report.
    HSTMT m_hstmt = SQL_NULL_HSTMT;

    // Throws the database exception with the statement in progress.
    void ThrowDBException(RETCODE retCode) override;
};

// The check after every ODBC call of the evaluation: success and no data TRUE; success with
// information TRUE without a word; an invalid handle and an error show their message and give
// FALSE; any other result FALSE without a message. The error text comes from the connection
// first, then from the statement (the database's current one when none is given).
BOOL CheckOdbcResult(RETCODE result, CReportDatabase& database, HSTMT statement = SQL_NULL_HSTMT);

// Where the messages of the database reading go (CheckOdbcResult's, a failed report statement):
// a message box unless a test installs its own; returns the one it replaces.
using OdbcMessageSink = std::function<void(const CString& text)>;
OdbcMessageSink SetOdbcMessageSink(OdbcMessageSink sink);
void ShowDatabaseMessage(const CString& text);

// The archive folder of the installation, as the main program takes it: the registry's
// "ArchiveFile" folder, else "archive" in the default program folder. The main program keeps
// its embedded archive database there.
CString FindArchiveFolder();

// The archive database's connect string for a data source and user: the main program's rules
// (braces where needed, the password from the credentials file, the embedded archive.db of the
// archive folder when no data source is named). `typedPassword`, when given, replaces the
// stored password. `name` receives what the log may call the database; `problem` the reason
// when no connect string can be made. The result holds the password: never log it.
CString BuildReportConnect(const CString& dataSource, const CString& user, const CString* typedPassword,
                           CString& name, CString& problem);
