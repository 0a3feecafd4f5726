// The class library's ODBC connection, CDatabase, and its exception, CDBException, on
// unixODBC; the process-wide ODBC environment; driver information and the connect-string
// helper that keeps passwords out of logs and stored settings.
#pragma once

#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/db/Diagnostics.h"
#include "platform/db/Odbc.h"

#include <vector>

class CDatabase;

// Result codes of the layer's own database errors (they are not ODBC results, which are
// all small numbers).
enum
{
    AFX_SQL_ERROR = 1000,
    AFX_SQL_ERROR_API_CONFORMANCE,
    AFX_SQL_ERROR_SQL_CONFORMANCE,
    AFX_SQL_ERROR_CONNECT_FAIL,
    AFX_SQL_ERROR_NO_DIALOG,
    AFX_SQL_ERROR_ALREADY_OPEN,
    AFX_SQL_ERROR_NOT_SUPPORTED,
};

class CDBException : public CException
{
    DECLARE_DYNAMIC(CDBException)
public:
    explicit CDBException(RETCODE retCode = SQL_SUCCESS);

    // Fills the texts from the diagnostic records of the connection and, when those give
    // no text, of the statement.
    void BuildErrorString(CDatabase* database, HSTMT hstmt, BOOL trace = TRUE);

    // The error text (each record's text with a line feed).
    CString GetErrorText() const override;

    RETCODE m_nRetCode;
    CString m_strError;
    // "State:%s,Native:%ld,Origin:%s\n" for every record.
    CString m_strStateNativeOrigin;
    // The records the texts were built from, for classification (IsIntegrityViolation).
    std::vector<OdbcDiagRecord> m_records;
};

// Throws a CDBException for the result with the texts of the connection and statement.
[[noreturn]] void AfxThrowDBException(RETCODE retCode, CDatabase* database, HSTMT hstmt);

bool IsIntegrityViolation(const CDBException& e);
bool IsDuplicateKey(const CDBException& e);

// The ODBC environment that every connection of the process shares: ODBC 3 behaviour,
// allocated on first use and kept until the process ends. Throws a CDBException when the
// driver manager cannot allocate it.
HENV GetOdbcEnvironment();

class CDatabase : public CObject
{
    DECLARE_DYNAMIC(CDatabase)
public:
    // Options of OpenEx.
    enum DbOpenOptions
    {
        openExclusive = 0x0001,
        openReadOnly = 0x0002,
        useCursorLib = 0x0004,
        noOdbcDialog = 0x0008,
        forceOdbcDialog = 0x0010,
    };

    CDatabase();
    ~CDatabase() override;
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The connect string must begin with "ODBC;" (any case), else FALSE. The prefix is
    // removed, ";DSN=" and the data source name are appended when a name is given, and the
    // flags become OpenEx options.
    virtual BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                      const char* connect = "ODBC;", BOOL useCursorLibrary = TRUE);
    // Connects with a complete ODBC connection string. There is no connection dialog here:
    // the driver completes the string without prompting. An empty string or
    // forceOdbcDialog throws a CDBException (AFX_SQL_ERROR_NO_DIALOG) that says so; a
    // driver that reports it could not complete the string (SQL_NO_DATA) gives FALSE; any
    // other failure throws a CDBException with the driver's texts. Exclusive access is not
    // supported and throws; the cursor library option is accepted and has no effect,
    // since forward-only cursors serve every use.
    virtual BOOL OpenEx(const char* connectString, DWORD options = 0);
    // Disconnects (rolling back a transaction still open) and frees the connection; never
    // throws. The connect string is forgotten.
    virtual void Close();

    BOOL IsOpen() const { return m_hdbc != SQL_NULL_HDBC; }
    // "ODBC;" followed by the connection string the driver completed. It holds the
    // password: pass it through RemoveConnectPassword before it is logged or stored.
    const CString& GetConnect() const { return m_strConnect; }
    // The driver's name of the database (a file path for SQLite).
    CString GetDatabaseName() const;
    BOOL CanUpdate() const { return m_bUpdatable; }
    BOOL CanTransact() const { return m_bTransactions; }

    // Seconds; (DWORD)-1 leaves the driver's default. Set the login timeout before Open.
    void SetLoginTimeout(DWORD seconds) { m_dwLoginTimeout = seconds; }
    void SetQueryTimeout(DWORD seconds) { m_dwQueryTimeout = seconds; }

    // Executes one statement directly (no parameters), reads and discards any results;
    // throws a CDBException on failure.
    void ExecuteSQL(const char* sql);

    // Manual-commit transactions. BeginTrans turns auto-commit off; CommitTrans and
    // Rollback end the transaction and turn it back on. FALSE when the data source has no
    // transactions, when none (or already one) is pending, or when the driver fails; a
    // transaction whose commit or rollback failed stays pending, so it is never committed
    // by switching auto-commit back on.
    BOOL BeginTrans();
    BOOL CommitTrans();
    BOOL Rollback();

    // Called for every statement the layer allocates on this connection: sets the query
    // timeout.
    virtual void OnSetOptions(HSTMT hstmt);
    // TRUE for success, success with information and no data.
    virtual BOOL Check(RETCODE retCode) const;
    // Called by ExecuteSQL before it executes: a derived class may bind parameters.
    virtual void BindParameters(HSTMT hstmt);
    // Throws the database exception for this connection (no statement).
    virtual void ThrowDBException(RETCODE retCode);

    // Driver information; a failed call leaves the value empty or 0.
    CString GetInfoText(SQLUSMALLINT infoType) const;
    SQLUSMALLINT GetInfoShort(SQLUSMALLINT infoType) const;
    SQLUINTEGER GetInfoInteger(SQLUSMALLINT infoType) const;

    HDBC m_hdbc;

protected:
    CString m_strConnect;
    DWORD m_dwLoginTimeout;
    DWORD m_dwQueryTimeout;
    BOOL m_bUpdatable;
    BOOL m_bTransactions;
    BOOL m_bTransactionPending;
    char m_chIDQuoteChar;
    SQLUSMALLINT m_nCursorCommitBehavior;
    SQLUSMALLINT m_nCursorRollbackBehavior;

private:
    void FreeConnection();
    void ReadDriverInfo(DWORD options);
};

// SQLGetInfo on a connection handle, for code that works with raw handles.
SQLRETURN GetOdbcInfoText(HDBC hdbc, SQLUSMALLINT infoType, CString& value);
SQLRETURN GetOdbcInfoShort(HDBC hdbc, SQLUSMALLINT infoType, SQLUSMALLINT& value);
SQLRETURN GetOdbcInfoInteger(HDBC hdbc, SQLUSMALLINT infoType, SQLUINTEGER& value);

// The connect string without its password entries (keys PWD and PASSWORD in any case,
// values in braces included); every other entry is kept as it was.
CString RemoveConnectPassword(const char* connect);
// The connect string without its leading "ODBC;" (in any case), as the drivers take it.
CString WithoutOdbcPrefix(const CString& connect);
// The connect text (without "ODBC;") with the entries that make PostgreSQL's driver read a
// query's rows through a cursor, a thousand at a time, instead of the whole result before the
// first row; with `sqliteSteps` also SQLite's, whose driver then steps through the rows as they
// are fetched (holding the file's read lock until the statement ends) instead of reading them
// all first. Other drivers pass over them; a driver takes the last of a repeated entry, so
// these override the text's own. An empty text stays empty.
CString WithCursorFetch(const CString& connect, bool sqliteSteps = false);
// The completed connect text of a connection opened WithCursorFetch with those entries as the
// text it was opened with had them (left out where it had none): the text to keep is what the
// user chose, not what a bulk read needed.
CString WithoutCursorFetch(const CString& completed, const CString& opened);
