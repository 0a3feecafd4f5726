// The report generator's archive database connection and its result check.
#include "korvorep/engine/ReportDatabase.h"

#include "korvo/util/ArchiveConnectString.h"
#include "korvo/util/ArchiveSheetLogin.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/MessageBox.h"

#include <optional>

namespace
{
// The static is made on the first call, so it is ready whenever it is first needed. While the
// function object is empty, ShowDatabaseMessage falls back to a message box.
OdbcMessageSink& MessageSink()
{
    static OdbcMessageSink sink;
    return sink;
}

} // namespace

void ShowDatabaseMessage(const CString& text)
{
    if (MessageSink())
        MessageSink()(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CReportDatabase::ThrowDBException(RETCODE retCode)
{
    AfxThrowDBException(retCode, this, m_hstmt);
}

OdbcMessageSink SetOdbcMessageSink(OdbcMessageSink sink)
{
    // The old sink is moved out and replaced at once. Passing the returned value back restores the
    // earlier state; an empty one brings the message box back.
    OdbcMessageSink previous = std::move(MessageSink());
    MessageSink() = std::move(sink);
    return previous;
}

BOOL CheckOdbcResult(RETCODE result, CReportDatabase& database, HSTMT statement)
{
    switch (result)
    {
    case SQL_SUCCESS:
    case SQL_NO_DATA:
    case SQL_SUCCESS_WITH_INFO:
        return TRUE;
    case SQL_INVALID_HANDLE:
        ShowDatabaseMessage("ODBC Error, Invalid handle.");
        return FALSE;
    case SQL_ERROR: {
        CDBException error(result);
        // A statement given by the caller wins. The default null handle falls back to m_hstmt,
        // which is itself null when no statement is in progress.
        error.BuildErrorString(&database, statement != SQL_NULL_HSTMT ? statement : database.m_hstmt, FALSE);
        CString text = error.m_strError + error.m_strStateNativeOrigin;
        if (text.IsEmpty())
        {
            ShowDatabaseMessage("ODBC Error. Can't find error type.");
            return FALSE;
        }
        // The text is not empty here, so the length less one cannot be negative. Just the last
        // character goes: a text of 40 characters keeps 39.
        text = "ODBC Error, " + text.Left(text.GetLength() - 1);
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(text);
        ShowDatabaseMessage(text);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

CString FindArchiveFolder()
{
    HKEY key = nullptr;
    CString folder;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        CString value;
        // A failed read, an empty value or one without a system form leaves the folder empty,
        // which selects the default at the end.
        if (RegQueryString(key, "ArchiveFile", value, MAX_PATH) == ERROR_SUCCESS && !value.IsEmpty())
        {
            // Folder values are kept in the host's form; a value without a system form is not
            // taken (the main program says so in its log).
            if (const std::optional<CString> system = PosixToWin(value.View()))
                folder = *system;
        }
        ::RegCloseKey(key);
    }
    return folder.IsEmpty() ? JoinPath(GetDefaultProgramFolder(), "archive") : folder;
}

CString BuildReportConnect(const CString& dataSource, const CString& user, const CString* typedPassword,
                           CString& name, CString& problem)
{
    // The registry is read only when no data source is named; otherwise the folder stays empty.
    const CString folder = dataSource.IsEmpty() ? FindArchiveFolder() : CString();
    const DWORD queryTimeout = ReadArchiveTimeouts().query;
    const ArchiveConnection connection =
        BuildArchiveTestConnection(dataSource, user, typedPassword, folder, queryTimeout);
    name = connection.name;
    problem = connection.problem;
    // A warning is logged and does not stop the connection; only a problem makes the result empty.
    if (!connection.warning.IsEmpty())
    {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(connection.warning);
    }
    return connection.problem.IsEmpty() ? connection.connect : CString();
}
