/*
 * Tries one ODBC connection with the settings' data source and user and reports the outcome twice,
 * as program log lines and as the returned result. The connect string is built first; a problem
 * found there ends the test before the database is touched. Otherwise the connection is opened and
 * closed again at once.
 */
#include "korvo/archive/ArchiveConnectionCheck.h"

#include "korvo/archive/detail/ArchiveConnection.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/util/ArchiveSheetLogin.h"
#include "korvo/util/ProgramLog.h"

#include "platform/db/Database.h"

namespace
{
constexpr UINT kStartedId = 30400;
constexpr UINT kFailedId = 30401;
constexpr UINT kSucceededId = 30402;

void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

CString Message(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}
} // namespace

ArchiveConnectionCheck CheckArchiveConnection(const ArchiveSettings& settings, const CString& archiveFolder,
                                              const CString* typedPassword)
{
    ArchiveConnectionCheck result;
    const ArchiveConnection connection =
        BuildArchiveTestConnection(settings.DataSourceName, settings.UserName, typedPassword, archiveFolder,
                                   ReadArchiveTimeouts().query);
    Log(Message(kStartedId, "Testing the connection to the archive database '") + connection.name + "'.");
    const CString failed =
        Message(kFailedId, "Cannot connect to the archive database '") + connection.name + "'.";
    // Both lines go to the log, but the caller gets only the specific problem.
    if (!connection.problem.IsEmpty())
    {
        Log(connection.problem);
        Log(failed);
        result.error = connection.problem;
        return result;
    }
    try
    {
        CDatabase database;
        CString connect = connection.connect;
        // The "ODBC;" prefix belongs to CDatabase::Open; OpenEx takes the string without it.
        if (connect.Left(5).CompareNoCase("ODBC;") == 0)
            connect = connect.Mid(5);
        if (database.OpenEx(connect, CDatabase::noOdbcDialog))
        {
            database.Close();
            CString done;
            // The loaded text serves as a format, so the string resource must hold exactly one %s.
            done.Format(Message(kSucceededId, "Connected to the archive database %s."),
                        connection.name.GetString());
            Log(done);
            result.connected = TRUE;
            return result;
        }
        // A plain FALSE from OpenEx leaves the error text empty, so callers must judge by
        // connected.
        Log(failed);
    }
    catch (const CDBException& e)
    {
        CString text = e.m_strError + e.m_strStateNativeOrigin;
        if (!text.IsEmpty())
            text = text.Left(text.GetLength() - 1);
        Log(text);
        Log(failed);
        result.error = e.m_strError;
    }
    return result;
}
