// CDatabase and CDBException on unixODBC, the shared environment, driver information and
// the removal of passwords from connect strings.
#include "platform/db/Database.h"

#include <cstring>
#include <string>
#include <string_view>

IMPLEMENT_DYNAMIC(CDBException, CException)
IMPLEMENT_DYNAMIC(CDatabase, CObject)

namespace
{
// The largest DWORD means the timeout attribute is not sent at all. 0 is different: it is sent,
// and ODBC takes it as no time limit.
constexpr DWORD kNoTimeout = static_cast<DWORD>(-1);
// Includes the terminator, so a completed connect string of up to 8191 characters fits.
constexpr SQLSMALLINT kConnectOutSize = 8192;

// For errors found by this layer itself: there are no diagnostic records, so m_records and
// m_strStateNativeOrigin stay empty. The line feed matches the form of the driver's texts.
[[noreturn]] void ThrowOwnError(RETCODE code, const char* text)
{
    CDBException e(code);
    e.m_strError = CString(text) + "\n";
    throw e;
}

// Separators alone name nothing to connect to: " ; " counts as blank, and so does the empty text.
bool IsBlankConnect(const CString& connect)
{
    for (char c : connect.View())
    {
        if (c != ' ' && c != '\t' && c != ';')
            return false;
    }
    return true;
}

// ODBC takes an integer attribute in the pointer argument itself. The result is a number in
// pointer form and must never be dereferenced.
SQLPOINTER IntegerAttribute(std::uintptr_t value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}
} // namespace

// ---------------------------------------------------------------------------------------
// CDBException

CDBException::CDBException(RETCODE retCode) : m_nRetCode(retCode) {}

// The connection's records come first, and the statement's are read only when the connection has
// none. Both handles must still be allocated, since the records are lost when a handle is freed.
void CDBException::BuildErrorString(CDatabase* database, HSTMT hstmt, BOOL)
{
    m_records.clear();
    if (database && database->m_hdbc != SQL_NULL_HDBC)
        m_records = GetOdbcDiagRecords(SQL_HANDLE_DBC, database->m_hdbc);
    if (m_records.empty() && hstmt != SQL_NULL_HSTMT)
        m_records = GetOdbcDiagRecords(SQL_HANDLE_STMT, hstmt);
    m_strError = OdbcErrorText(m_records);
    m_strStateNativeOrigin = OdbcStateText(m_records);
}

CString CDBException::GetErrorText() const
{
    // Without any text the result code still reaches the user: for -1 this gives "Database error
    // (result -1)."
    if (m_strError.IsEmpty())
        return FormatString("Database error (result %d).", static_cast<int>(m_nRetCode));
    return m_strError;
}

// Call it straight after the failed ODBC call: the next call on the same handle replaces its
// records, and freeing the handle discards them.
void AfxThrowDBException(RETCODE retCode, CDatabase* database, HSTMT hstmt)
{
    CDBException e(retCode);
    e.BuildErrorString(database, hstmt);
    throw e;
}

bool IsIntegrityViolation(const CDBException& e)
{
    return IsIntegrityViolation(e.m_records);
}

bool IsDuplicateKey(const CDBException& e)
{
    return IsDuplicateKey(e.m_records);
}

// ---------------------------------------------------------------------------------------
// Environment and driver information

HENV GetOdbcEnvironment()
{
    // The initializer runs once, even when several threads arrive together. A failure is kept as
    // well: later calls throw again without a new attempt.
    static const HENV environment = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            return static_cast<SQLHENV>(SQL_NULL_HENV);
        // The version has to be set before a connection handle is allocated from the environment;
        // the driver manager refuses the allocation otherwise.
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, IntegerAttribute(SQL_OV_ODBC3), 0)))
        {
            SQLFreeHandle(SQL_HANDLE_ENV, handle);
            return static_cast<SQLHENV>(SQL_NULL_HENV);
        }
        return handle;
    }();
    if (environment == SQL_NULL_HENV)
        ThrowOwnError(AFX_SQL_ERROR_CONNECT_FAIL,
                      "The ODBC driver manager could not set up its environment.");
    return environment;
}

SQLRETURN GetOdbcInfoText(HDBC hdbc, SQLUSMALLINT infoType, CString& value)
{
    value.Empty();
    std::vector<char> buffer(256);
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetInfo(hdbc, infoType, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length);
    // The length excludes the terminator, so a value of 255 characters fits the first buffer and
    // one of 256 is already cut. A value of 300 is asked for again with 301 bytes.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(buffer.size()))
    {
        buffer.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLGetInfo(hdbc, infoType, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length);
    }
    // The text ends at its first NUL, not at the length the driver reported.
    if (SQL_SUCCEEDED(rc))
        value = CString(buffer.data(), static_cast<int>(std::strlen(buffer.data())));
    return rc;
}

// Only for information types that ODBC defines as 16-bit. The driver ignores the buffer length for
// integers, so a 32-bit type would write past the local variable.
SQLRETURN GetOdbcInfoShort(HDBC hdbc, SQLUSMALLINT infoType, SQLUSMALLINT& value)
{
    value = 0;
    SQLUSMALLINT result = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, infoType, &result, sizeof(result), nullptr);
    if (SQL_SUCCEEDED(rc))
        value = result;
    return rc;
}

// Only for 32-bit information types: a 16-bit type would fill just half of the variable. As with
// the short form, the value is 0 after a failure.
SQLRETURN GetOdbcInfoInteger(HDBC hdbc, SQLUSMALLINT infoType, SQLUINTEGER& value)
{
    value = 0;
    SQLUINTEGER result = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, infoType, &result, sizeof(result), nullptr);
    if (SQL_SUCCEEDED(rc))
        value = result;
    return rc;
}

// ---------------------------------------------------------------------------------------
// Connect strings

namespace
{
// One "key=value" entry of a connect string: where it ends (at its ";" or the end), and
// its key. A value in braces may hold ";" and "}}" stands for one "}".
std::size_t EntryEnd(std::string_view text, std::size_t start)
{
    std::size_t i = start;
    const std::size_t equals = text.find('=', start);
    const std::size_t semicolon = text.find(';', start);
    // Braces matter only when the "=" belongs to this entry. In "ODBC;DSN=a" the first "=" (at 8)
    // lies beyond the first ";" (at 4), so the entry ends at 4 and the next one is not looked
    // into.
    if (equals != std::string_view::npos && (semicolon == std::string_view::npos || equals < semicolon))
    {
        i = equals + 1;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size() && text[i] == '{')
        {
            ++i;
            // Without a closing brace the value runs to the end of the text, and the entry with
            // it.
            while (i < text.size())
            {
                if (text[i] == '}')
                {
                    // A doubled brace is part of the value. In "PWD={a;b}};c};UID=u" the pair at 8
                    // and 9 is stepped over, the brace at 12 closes the value, and the entry ends
                    // at the ";" at 13, not at the ones inside.
                    if (i + 1 < text.size() && text[i + 1] == '}')
                    {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        }
    }
    const std::size_t end = text.find(';', i);
    return end == std::string_view::npos ? text.size() : end;
}

// An entry's key without the blanks around it; empty for an entry without "=".
CString EntryKey(std::string_view entry)
{
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos)
        return CString();
    std::string_view key = entry.substr(0, equals);
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
        key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.remove_suffix(1);
    return CString{key};
}

// The whole key must match: " pwd =x" is a password entry, "PWDX=x" is not.
bool IsPasswordKey(std::string_view entry)
{
    const CString name = EntryKey(entry);
    return name.CompareNoCase("PWD") == 0 || name.CompareNoCase("PASSWORD") == 0;
}

// These must be the keys that WithCursorFetch adds. One added there but missing here would stay in
// the text that WithoutCursorFetch gives back.
bool IsCursorKey(std::string_view entry)
{
    const CString name = EntryKey(entry);
    return name.CompareNoCase("UseDeclareFetch") == 0 || name.CompareNoCase("Fetch") == 0 ||
           name.CompareNoCase("StepAPI") == 0;
}

// The prefix counts only at the very start, with no blank before it. The result is a view into the
// argument and lasts no longer than that text.
std::string_view AfterOdbcPrefix(std::string_view text)
{
    return text.size() >= 5 && CString{text.substr(0, 5)}.CompareNoCase("ODBC;") == 0 ? text.substr(5) : text;
}

// Each entry of the text in turn (an empty one too), without its ";".
template <class Visit> void ForEachEntry(std::string_view text, Visit visit)
{
    // Stepping over the ";" means that a text ending in one yields no empty last entry: "A=1;"
    // gives just "A=1".
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = EntryEnd(text, start);
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// Every non-empty entry of the text that `keep` takes, each with its ";".
template <class Keep> std::string KeptEntries(std::string_view text, Keep keep)
{
    std::string result;
    ForEachEntry(text, [&](std::string_view entry) {
        // The ";" after each entry lets two results be joined without a separator.
        if (!entry.empty() && keep(entry))
            (result += entry) += ';';
    });
    return result;
}
} // namespace

CString RemoveConnectPassword(const char* connect)
{
    const std::string_view text = connect ? connect : "";
    std::string result;
    bool any = false;
    // "ODBC;DSN=a;PWD={x;y};UID=u;" becomes "ODBC;DSN=a;UID=u;": the braces keep the password in
    // one entry, so no part of it is left behind.
    ForEachEntry(text, [&](std::string_view entry) {
        if (IsPasswordKey(entry))
            return;
        // The separator depends on a flag and not on the result being empty, because an empty
        // entry may have been kept first and its ";" must survive.
        if (any)
            result += ';';
        result += entry;
        any = true;
    });
    // ForEachEntry does not report a final ";", so it is put back here.
    if (any && !text.empty() && text.back() == ';')
        result += ';';
    return CString(std::move(result));
}

CString WithoutOdbcPrefix(const CString& connect)
{
    return CString{AfterOdbcPrefix(connect.Str())};
}

CString WithCursorFetch(const CString& connect, bool sqliteSteps)
{
    std::string text{AfterOdbcPrefix(connect.Str())};
    if (text.empty())
        return CString(); // names nothing: opening it fails as it did
    // Without the separator the first added entry would become part of the last value, as in
    // "DSN=aUseDeclareFetch=1".
    if (text.back() != ';')
        text += ';';
    text += sqliteSteps ? "UseDeclareFetch=1;Fetch=1000;StepAPI=1;" : "UseDeclareFetch=1;Fetch=1000;";
    return CString(std::move(text));
}

// `opened` must be the text from before WithCursorFetch, or the added entries come back. With
// completed "ODBC;DSN=a;Fetch=1000;" and opened "DSN=a;Fetch=50" the result is "DSN=a;Fetch=50;":
// no prefix, and the user's cursor entries last.
CString WithoutCursorFetch(const CString& completed, const CString& opened)
{
    return CString(
        KeptEntries(AfterOdbcPrefix(completed.Str()), [](std::string_view e) { return !IsCursorKey(e); }) +
        KeptEntries(AfterOdbcPrefix(opened.Str()), IsCursorKey));
}

// ---------------------------------------------------------------------------------------
// CDatabase

CDatabase::CDatabase()
    : m_hdbc(SQL_NULL_HDBC), m_dwLoginTimeout(15), m_dwQueryTimeout(15), m_bUpdatable(FALSE),
      m_bTransactions(FALSE), m_bTransactionPending(FALSE), m_chIDQuoteChar(' '), m_nCursorCommitBehavior(0),
      m_nCursorRollbackBehavior(0)
{}

CDatabase::~CDatabase()
{
    // A destructor does not reach a derived class's Close, so a derived class with its own
    // clean-up must do it in its own destructor.
    CDatabase::Close();
}

BOOL CDatabase::Open(const char* dsn, BOOL exclusive, BOOL readOnly, const char* connect,
                     BOOL useCursorLibrary)
{
    static constexpr char prefix[] = "ODBC;";
    constexpr int prefixLength = sizeof(prefix) - 1;
    const CString given = connect ? connect : "";
    if (given.GetLength() < prefixLength || given.Left(prefixLength).CompareNoCase(prefix) != 0)
        return FALSE;
    CString rest = given.Mid(prefixLength);
    if (dsn && *dsn)
    {
        // "ODBC;UID=u" with the name "sales" becomes "UID=u;DSN=sales". The bare default "ODBC;"
        // without a name leaves an empty text, which OpenEx refuses with an exception.
        rest += ";DSN=";
        rest += dsn;
    }
    DWORD options = 0;
    if (exclusive)
        options |= openExclusive;
    if (readOnly)
        options |= openReadOnly;
    if (useCursorLibrary)
        options |= useCursorLib;
    return OpenEx(rest, options);
}

BOOL CDatabase::OpenEx(const char* connectString, DWORD options)
{
    // All these checks come before anything is allocated, so a refused call leaves the object, and
    // a connection already open, as they were.
    if (IsOpen())
        ThrowOwnError(AFX_SQL_ERROR_ALREADY_OPEN, "The database connection is already open.");
    if (options & openExclusive)
        ThrowOwnError(AFX_SQL_ERROR_NOT_SUPPORTED, "Exclusive access to a data source is not supported.");
    const CString connect = connectString ? connectString : "";
    if ((options & forceOdbcDialog) || IsBlankConnect(connect))
        ThrowOwnError(AFX_SQL_ERROR_NO_DIALOG,
                      "The connection needs the ODBC connection dialog, which this system does not have: "
                      "the connect string must name the data source or driver and every entry it needs.");

    const HENV environment = GetOdbcEnvironment();
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment, &hdbc);
    if (!SQL_SUCCEEDED(rc))
    {
        // There is no connection handle yet, so the records are read from the environment and
        // BuildErrorString cannot be used.
        CDBException e(rc);
        e.m_records = GetOdbcDiagRecords(SQL_HANDLE_ENV, environment);
        e.m_strError = OdbcErrorText(e.m_records);
        e.m_strStateNativeOrigin = OdbcStateText(e.m_records);
        if (e.m_strError.IsEmpty())
            e.m_strError = "The ODBC driver manager could not allocate a connection.\n";
        throw e;
    }
    // BuildErrorString reads the records through this member, so it is set before connecting.
    // IsOpen is TRUE from here on, and each failure below must therefore free the handle.
    m_hdbc = hdbc;

    // Hints: a driver that does not take them connects anyway.
    if (m_dwLoginTimeout != kNoTimeout)
        SQLSetConnectAttr(m_hdbc, SQL_ATTR_LOGIN_TIMEOUT, IntegerAttribute(m_dwLoginTimeout), 0);
    // ReadDriverInfo looks at the same option, so CanUpdate answers FALSE even when the driver
    // ignores this mode.
    if (options & openReadOnly)
        SQLSetConnectAttr(m_hdbc, SQL_ATTR_ACCESS_MODE, IntegerAttribute(SQL_MODE_READ_ONLY), 0);

    // A copy, because SQLDriverConnect takes its input as non-const text.
    std::string input = connect.Str();
    std::vector<SQLCHAR> completed(kConnectOutSize);
    SQLSMALLINT completedLength = 0;
    rc = SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(input.data()), SQL_NTS,
                          completed.data(), kConnectOutSize, &completedLength, SQL_DRIVER_NOPROMPT);
    if (rc == SQL_NO_DATA)
    {
        FreeConnection();
        return FALSE;
    }
    if (!SQL_SUCCEEDED(rc))
    {
        // The records are copied into the exception before FreeConnection releases the handle that
        // holds them.
        CDBException e(rc);
        e.BuildErrorString(this, SQL_NULL_HSTMT);
        if (e.m_strError.IsEmpty())
            e.m_strError = "The data source could not be connected.\n";
        FreeConnection();
        throw e;
    }
    // A completed string that did not fit would be cut in the middle of an entry: keep the
    // string we connected with instead.
    if (completedLength > 0 && completedLength < kConnectOutSize)
        m_strConnect = CString("ODBC;") + reinterpret_cast<const char*>(completed.data());
    else
        m_strConnect = CString("ODBC;") + connect;

    // The connection is established by now, so a failure needs the full Close, with its
    // disconnect, and not just FreeConnection.
    try
    {
        ReadDriverInfo(options);
    }
    catch (...)
    {
        Close();
        throw;
    }
    return TRUE;
}

void CDatabase::ReadDriverInfo(DWORD options)
{
    SQLUSMALLINT apiConformance = 0;
    // Only a driver that answers with a lower level is refused; one that cannot answer is
    // accepted.
    if (SQL_SUCCEEDED(GetOdbcInfoShort(m_hdbc, SQL_ODBC_API_CONFORMANCE, apiConformance)) &&
        apiConformance < SQL_OAC_LEVEL1)
        ThrowOwnError(
            AFX_SQL_ERROR_API_CONFORMANCE,
            "The ODBC driver does not offer the functions this program needs (API conformance level 1).");

    CString readOnly;
    GetOdbcInfoText(m_hdbc, SQL_DATA_SOURCE_READ_ONLY, readOnly);
    // A driver that fails to answer leaves the text empty and counts as writable.
    m_bUpdatable = !(options & openReadOnly) && readOnly != "Y";

    SQLUSMALLINT transactions = SQL_TC_NONE;
    GetOdbcInfoShort(m_hdbc, SQL_TXN_CAPABLE, transactions);
    m_bTransactions = transactions != SQL_TC_NONE;
    GetOdbcInfoShort(m_hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, m_nCursorCommitBehavior);
    GetOdbcInfoShort(m_hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, m_nCursorRollbackBehavior);

    CString quote;
    GetOdbcInfoText(m_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote);
    // ODBC reports a blank when quoted identifiers are not supported, so a blank stands for no
    // quote character, also after a failed call. Only the first character is kept.
    m_chIDQuoteChar = quote.IsEmpty() ? ' ' : quote[0];
}

// Does not disconnect: a connected handle must go through SQLDisconnect first, as Close does,
// because ODBC refuses to free it before.
void CDatabase::FreeConnection()
{
    if (m_hdbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    m_hdbc = SQL_NULL_HDBC;
}

void CDatabase::Close()
{
    if (IsOpen())
    {
        // A driver refuses to disconnect inside a transaction; what was not committed is
        // rolled back, as it would be if the connection were lost.
        if (m_bTransactionPending)
            SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_ROLLBACK);
        // A refused disconnect can mean a transaction that m_bTransactionPending does not know of,
        // such as one begun through the raw handle; it is rolled back and the disconnect tried
        // once more.
        if (!SQL_SUCCEEDED(SQLDisconnect(m_hdbc)))
        {
            SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_ROLLBACK);
            SQLDisconnect(m_hdbc);
        }
        FreeConnection();
    }
    m_strConnect.Empty();
    m_bUpdatable = FALSE;
    m_bTransactions = FALSE;
    m_bTransactionPending = FALSE;
    m_chIDQuoteChar = ' ';
}

CString CDatabase::GetDatabaseName() const
{
    return GetInfoText(SQL_DATABASE_NAME);
}

// A closed connection gives the same empty text as a failed call; the two number forms below give
// 0 in the same way.
CString CDatabase::GetInfoText(SQLUSMALLINT infoType) const
{
    CString value;
    if (IsOpen())
        GetOdbcInfoText(m_hdbc, infoType, value);
    return value;
}

SQLUSMALLINT CDatabase::GetInfoShort(SQLUSMALLINT infoType) const
{
    SQLUSMALLINT value = 0;
    if (IsOpen())
        GetOdbcInfoShort(m_hdbc, infoType, value);
    return value;
}

SQLUINTEGER CDatabase::GetInfoInteger(SQLUSMALLINT infoType) const
{
    SQLUINTEGER value = 0;
    if (IsOpen())
        GetOdbcInfoInteger(m_hdbc, infoType, value);
    return value;
}

void CDatabase::ExecuteSQL(const char* sql)
{
    if (!IsOpen())
        ThrowOwnError(AFX_SQL_ERROR_CONNECT_FAIL, "The database is not open.");
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &hstmt);
    if (!Check(rc))
        AfxThrowDBException(rc, this, SQL_NULL_HSTMT);
    // Frees the statement on every way out. When an error is thrown, the exception has already
    // copied the statement's records by the time this runs.
    struct StatementGuard
    {
        SQLHSTMT handle;
        ~StatementGuard() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    } guard{hstmt};

    // Both hooks must come before the execution: the timeout and any bound parameters apply only
    // to a statement executed afterwards.
    OnSetOptions(hstmt);
    BindParameters(hstmt);
    std::string text = sql ? sql : "";
    rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!Check(rc))
        AfxThrowDBException(rc, this, hstmt);
    // An UPDATE or DELETE that matched no row ends here, which is not an error.
    if (rc == SQL_NO_DATA)
        return;
    // Read every result to its end: an error in a later result is an error of the
    // statement, and the driver only reports it when that result is reached.
    for (;;)
    {
        SQLSMALLINT columns = 0;
        rc = SQLNumResultCols(hstmt, &columns);
        if (!Check(rc))
            AfxThrowDBException(rc, this, hstmt);
        // A result without columns, such as that of an INSERT, has no cursor, and SQLFetch on it
        // would fail.
        while (columns > 0)
        {
            rc = SQLFetch(hstmt);
            if (rc == SQL_NO_DATA)
                break;
            if (!Check(rc))
                AfxThrowDBException(rc, this, hstmt);
        }
        rc = SQLMoreResults(hstmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!Check(rc))
            AfxThrowDBException(rc, this, hstmt);
    }
}

BOOL CDatabase::BeginTrans()
{
    // Transactions do not nest: a second BeginTrans is refused while one is pending, also while
    // one stays pending after a failed commit.
    if (!IsOpen() || !m_bTransactions || m_bTransactionPending)
        return FALSE;
    const SQLRETURN rc =
        SQLSetConnectAttr(m_hdbc, SQL_ATTR_AUTOCOMMIT, IntegerAttribute(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!CheckOdbcReturn(rc, SQL_HANDLE_DBC, m_hdbc, "CDatabase::BeginTrans"))
        return FALSE;
    m_bTransactionPending = TRUE;
    return TRUE;
}

namespace
{
BOOL EndTransaction(HDBC hdbc, SQLSMALLINT completion, BOOL& pending, const char* label)
{
    if (hdbc == SQL_NULL_HDBC || !pending)
        return FALSE;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, hdbc, completion);
    // `pending` stays TRUE on failure, so the caller can still call Rollback, and Close rolls back
    // what is left.
    if (!CheckOdbcReturn(rc, SQL_HANDLE_DBC, hdbc, label))
        return FALSE;
    // The PostgreSQL driver that finds its connection lost while closing statements drops
    // its open transaction quietly and then reports the commit as done, though nothing was
    // committed. A commit on a connection the driver calls dead is at best in doubt: the
    // caller is told it failed, so that it keeps its data and offers it again.
    SQLUINTEGER dead = SQL_CD_FALSE;
    // Only a commit is checked, since a lost connection undoes the work just as a rollback would.
    // A driver that does not know the attribute is taken at its word.
    if (completion == SQL_COMMIT &&
        SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
    {
        OdbcLog(CString(label) + "\nThe connection was lost: the transaction may not have been committed.");
        return FALSE;
    }
    // Cleared before auto-commit is switched back on: the transaction has ended, even if that
    // switch fails.
    pending = FALSE;
    rc = SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, IntegerAttribute(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    return CheckOdbcReturn(rc, SQL_HANDLE_DBC, hdbc, label);
}
} // namespace

BOOL CDatabase::CommitTrans()
{
    return EndTransaction(m_hdbc, SQL_COMMIT, m_bTransactionPending, "CDatabase::CommitTrans");
}

BOOL CDatabase::Rollback()
{
    return EndTransaction(m_hdbc, SQL_ROLLBACK, m_bTransactionPending, "CDatabase::Rollback");
}

void CDatabase::OnSetOptions(HSTMT hstmt)
{
    // A driver without query timeouts runs the statement without one.
    if (m_dwQueryTimeout != kNoTimeout)
        SQLSetStmtAttr(hstmt, SQL_ATTR_QUERY_TIMEOUT, IntegerAttribute(m_dwQueryTimeout), 0);
}

BOOL CDatabase::Check(RETCODE retCode) const
{
    // No data counts as success, so a caller that must notice the end of the rows compares with
    // SQL_NO_DATA itself.
    return retCode == SQL_SUCCESS || retCode == SQL_SUCCESS_WITH_INFO || retCode == SQL_NO_DATA;
}

// An override must bind buffers that outlive its own return, since the driver reads them only when
// ExecuteSQL executes the statement.
void CDatabase::BindParameters(HSTMT) {}

void CDatabase::ThrowDBException(RETCODE retCode)
{
    AfxThrowDBException(retCode, this, SQL_NULL_HSTMT);
}
