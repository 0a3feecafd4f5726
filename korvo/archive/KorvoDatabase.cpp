// The ODBC archive store: connecting, probing the driver, looking for the archive tables,
// describing their columns and deriving the statement texts, and creating the embedded
// database's tables. Writing is in KorvoDatabaseWrite.cpp.
#include "korvo/archive/KorvoDatabase.h"

#include "korvo/archive/detail/ArchiveConnection.h"
#include "korvo/archive/detail/KorvoDatabaseColumns.h"
#include "korvo/util/ProgramLog.h"

#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include <cstdlib>
#include <cstring>

// Opens the ODBC connection of the archive and works out what the connected driver and database
// can take, so that the write path finds checked names, column descriptors and statement texts.
// Connect refreshes the settings copy, opens the connection and hands over to PrepareStatements,
// which allocates the shared statement m_hstmt and calls CheckTables. CheckTables reads the driver
// facts first, because the name checks and type choices after it depend on them, then looks for
// the tables of the enabled kinds and fills m_kinds. In an embedded database a missing table is
// created and then described again from the catalog. Disconnect frees the statements before the
// connection and resets the kinds, so that the next Connect starts its checks afresh.
IMPLEMENT_DYNAMIC(CKorvoDatabase, CKorDatabase)

const char* const CKorvoDatabase::kUpsertNames[kUpsertCount] = {
    "ASYN_UPSERT_H",   "ASYN_UPSERT_DN", "ASYN_UPSERT_DI", "ASYN_UPSERT_XSN",
    "ASYN_UPSERT_XSI", "ASYN_UPSERT_SN", "ASYN_UPSERT_SI"};

using namespace ArchiveColumns;

namespace
{
// Catalog texts the store reads are names; anything longer is cut by the driver and would
// not match a name of ours anyway.
constexpr SQLLEN kNameBuffer = 256;
// Room for a type name as SQLGetTypeInfo gives it.
constexpr SQLLEN kTypeNameBuffer = 129;

// Reads one text column of the current row. A NULL column and a failed read both give an empty
// string, so a caller cannot tell them apart.
CString GetTextColumn(HSTMT statement, SQLUSMALLINT column, SQLLEN size)
{
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    SQLLEN length = 0;
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), size, &length);
    if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA)
        return CString();
    // The length is taken from the buffer and not from the driver's indicator: for a cut text the
    // indicator gives the full length, which may exceed the buffer.
    return CString(buffer.data(), static_cast<int>(strnlen(buffer.data(), static_cast<std::size_t>(size))));
}

// Gives 0 for NULL as well as for a failed read. A caller for whom 0 is a real value passes isNull
// to tell the cases apart, as FetchTypeInfo does for the precision.
SQLINTEGER GetIntegerColumn(HSTMT statement, SQLUSMALLINT column, BOOL* isNull = nullptr)
{
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_SLONG, &value, sizeof value, &length);
    const BOOL null = !SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA;
    if (isNull)
        *isNull = null;
    return null ? 0 : value;
}

// The next type to ask for when the data source lacks one.
SWORD NextInChain(SWORD type)
{
    switch (type)
    {
    case SQL_SMALLINT:
        return SQL_INTEGER;
    case SQL_INTEGER:
        return SQL_NUMERIC;
    case SQL_NUMERIC:
        return SQL_DECIMAL;
    case SQL_FLOAT:
        return SQL_DOUBLE;
    case SQL_DOUBLE:
        return SQL_REAL;
    // SQL_DECIMAL and SQL_REAL end their chains and types outside the two chains have no
    // substitute. The 0 is what stops the loop in GetTypeInfo, so a new case must not lead back to
    // an earlier type.
    default:
        return 0;
    }
}

// The embedded database is made by its driver with the user's default mode; made here first,
// empty, it is the user's own (the driver takes an empty file as a new database and gives its
// journal the database's mode).
void CreatePrivateDatabaseFile(const CString& posixPath)
{
    // A path that cannot be converted, or a file that is already there, is left as it is; an
    // existing database keeps its content and its mode.
    const std::optional<CString> path = PosixToWin(posixPath.View());
    if (!path || ::GetFileAttributes(*path) != INVALID_FILE_ATTRIBUTES)
        return;
    CFile file;
    file.SetCreateMode(0600);
    // modeNoTruncate keeps the content of a file that appears between the test above and this
    // open. A failed open is not reported here, since the driver's own open follows and reports
    // its result. Abort closes the file without throwing.
    if (file.Open(*path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone))
        file.Abort();
}
} // namespace

// ---- Construction

CKorvoDatabase::CKorvoDatabase() = default;

// Works on its own copy of the settings, which Connect and PrepareStatements take anew from
// m_pSettings. A change in the shared settings therefore reaches this store at those two points.
CKorvoDatabase::CKorvoDatabase(const ArchiveStoreLinks& links)
{
    Attach(links);
    m_pFrame = links.frame;
    if (links.settings)
        m_settings = *links.settings;
}

// Statement handles belong to the connection, so they are freed while it is still open; closing
// first would leave the members with dead handles.
CKorvoDatabase::~CKorvoDatabase()
{
    DropWriteStatements();
    FreeStatement(m_hstmt);
    CDatabase::Close();
}

// The quiet counterpart of CheckOdbcResult: it logs nothing and counts SQL_NO_DATA as good, so a
// caller that needs a row must test for that code itself.
BOOL CKorvoDatabase::Check(RETCODE retCode) const
{
    return retCode == SQL_SUCCESS || retCode == SQL_SUCCESS_WITH_INFO || retCode == SQL_NO_DATA;
}

// ---- Logging

void CKorvoDatabase::LogLine(const char* text)
{
    CLogErrorArray* log = m_pLog ? m_pLog : GetProgramLog();
    if (log)
        log->AddError(text);
}

void CKorvoDatabase::LogMessage(UINT id)
{
    CString text;
    text.LoadString(id);
    LogLine(text);
}

void CKorvoDatabase::LogMessage(UINT id, const char* argument)
{
    CString text;
    text.Format(id, argument ? argument : "");
    LogLine(text);
}

// ---- Statements

HSTMT CKorvoDatabase::AllocateStatement()
{
    if (!IsOpen())
        return SQL_NULL_HSTMT;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &statement);
    if (!SQL_SUCCEEDED(rc))
    {
        // No statement handle exists yet, so the driver's reason is read from the connection
        // handle.
        CheckOdbcReturn(rc, SQL_HANDLE_DBC, m_hdbc, "Archive database - AllocStmt");
        return SQL_NULL_HSTMT;
    }
    // Every statement gets the query time-out: a database that stops answering must fail
    // the write, never hold the writer.
    OnSetOptions(statement);
    return statement;
}

// Takes the handle by reference and nulls it, so freeing the same member twice, as Disconnect
// followed by the destructor does, has no effect the second time.
void CKorvoDatabase::FreeStatement(HSTMT& statement)
{
    if (statement != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement = SQL_NULL_HSTMT;
}

// Frees the statements used for writing but not m_hstmt, which its callers free separately. The
// prepared flag falls together with the handle, because a newly allocated handle carries no
// prepared text.
void CKorvoDatabase::DropWriteStatements()
{
    for (KindTables& kind : m_kinds)
    {
        FreeStatement(kind.statement);
        FreeMultiRow(kind);
        kind.prepared = FALSE;
    }
    for (auto& [table, wide] : m_wide)
        FreeStatement(wide.statement);
    m_wide.clear();
}

// ---- Connection

HRESULT CKorvoDatabase::Connect()
{
    constexpr DWORD databaseOptions =
        kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
    // Nothing is tried or logged when the main frame's run options send no kind of record to the
    // database. The test also guarantees the main frame that BuildConnection dereferences.
    if (!m_pMainFrame || !(m_pMainFrame->m_archiveRunOptions & databaseOptions))
        return E_FAIL;
    if (m_pSettings)
        m_settings = *m_pSettings;
    if (!m_settings.ArchiveAsyncValues && !m_settings.ArchiveValues && !m_settings.ArchiveEvents)
    {
        LogMessage(kNothingEnabledId);
        return E_FAIL;
    }

    const ArchiveTimeouts timeouts = ReadArchiveTimeouts();
    const ArchiveConnection connection = BuildConnection(timeouts);
    // The name is kept before the open is tried, so the failure lines and GetStoreName already
    // speak of this connection.
    m_displayName = connection.name;
    m_embedded = connection.embedded;
    LogMessage(kConnectingId);
    if (!connection.warning.IsEmpty())
        LogLine(connection.warning);

    CString failed;
    failed.LoadString(kConnectFailedId);
    failed += m_displayName + "'.";

    BOOL opened = FALSE;
    if (!connection.problem.IsEmpty())
    {
        LogLine(failed);
        LogLine(connection.problem);
    }
    else
    {
        try
        {
            // A repeated Connect drops the old connection with its statements and column
            // descriptors first; otherwise they would be carried over to the new one.
            if (IsOpen())
                Disconnect();
            SetLoginTimeout(timeouts.login);
            SetQueryTimeout(timeouts.query);
            // Must come before Open, because the driver would otherwise create the missing file
            // itself with its default mode.
            if (m_embedded)
                CreatePrivateDatabaseFile(connection.name);
            opened = Open("", FALSE, FALSE, connection.connect, FALSE);
            if (!opened)
                LogLine(failed);
        }
        catch (const CDBException& e)
        {
            LogLine(failed);
            const CString texts = e.m_strError + e.m_strStateNativeOrigin;
            // The driver's state text ends in a line feed, which is cut off here. When the
            // exception carries no text at all, the checker is called with SQL_ERROR to fetch
            // whatever the driver still has to say.
            if (!texts.IsEmpty())
                LogLine(texts.Left(texts.GetLength() - 1));
            else
                CheckOdbcResult(SQL_ERROR);
        }
    }

    if (opened)
    {
        // An open connection is not yet success: the statement and at least one enabled kind must
        // be usable too. A database exception in this phase is logged and ends like any other
        // failed set-up.
        try
        {
            if (PrepareStatements(m_pMainFrame))
            {
                if (m_settings.ArchiveStore != ArchiveSettings::kFileStore)
                    LogMessage(kConnectedId, m_displayName);
                return S_OK;
            }
        }
        catch (const CDBException& e)
        {
            LogLine("Archive database: " + e.GetErrorText());
        }
    }
    // Reached when the open failed as well as when the tables were not usable, so a connection
    // that was opened does not stay behind after E_FAIL.
    DisconnectOnError();
    return E_FAIL;
}

ArchiveConnection CKorvoDatabase::BuildConnection(const ArchiveTimeouts& timeouts) const
{
    return BuildArchiveConnection(m_settings, m_pMainFrame->m_archiveFolder, timeouts.query);
}

CString CKorvoDatabase::GetStoreName() const
{
    // The name from the last Connect survives Disconnect, which is why the line about the closed
    // connection, logged after disconnecting, can still give it. Before the first Connect the
    // settings' data source name stands in.
    return m_displayName.IsEmpty() ? CKorDatabase::GetStoreName() : m_displayName;
}

// Frees the statements before Close, then forgets the descriptors. With setUp back at FALSE,
// CheckTables looks for the tables again after a reconnect, which may lead to a different
// database.
void CKorvoDatabase::Disconnect()
{
    DropWriteStatements();
    FreeStatement(m_hstmt);
    Close();
    for (KindTables& kind : m_kinds)
    {
        kind.columns.clear();
        kind.arrays.clear();
        kind.capacity = 0;
        kind.setUp = FALSE;
    }
    m_initialised = FALSE;
}

// Needs an open connection. The shared statement is replaced before CheckTables runs, because that
// method refuses to work without it and the probes and catalog reads go through it. m_initialised
// is set only when the tables are usable.
BOOL CKorvoDatabase::PrepareStatements(CMainFrameState* frame)
{
    m_pFrame = frame;
    if (m_pSettings)
        m_settings = *m_pSettings;
    FreeStatement(m_hstmt);
    m_hstmt = AllocateStatement();
    if (m_hstmt == SQL_NULL_HSTMT)
        return FALSE;
    const BOOL usable = CheckTables();
    if (usable)
        m_initialised = TRUE;
    return usable;
}

// ---- Driver facts and probes

void CKorvoDatabase::ReadDriverFacts()
{
    GetOdbcInfoShort(m_hdbc, SQL_ODBC_SQL_CONFORMANCE, m_sqlConformance);
    GetOdbcInfoShort(m_hdbc, SQL_ODBC_API_CONFORMANCE, m_apiConformance);
    CString version;
    GetOdbcInfoText(m_hdbc, SQL_ODBC_VER, version);
    // Only the part before the first point counts: "03.52" gives "03" and so 3.
    m_odbcMajor = std::atoi(version.SpanExcluding("."));
    GetOdbcInfoShort(m_hdbc, SQL_IDENTIFIER_CASE, m_identifierCase);
    GetOdbcInfoShort(m_hdbc, SQL_MAX_TABLE_NAME_LEN, m_maxTableNameLength);
    GetOdbcInfoShort(m_hdbc, SQL_MAX_COLUMN_NAME_LEN, m_maxColumnNameLength);
    GetOdbcInfoText(m_hdbc, SQL_SEARCH_PATTERN_ESCAPE, m_searchEscape);
    SQLUSMALLINT exists = SQL_FALSE;
    m_hasBindParameter =
        SQL_SUCCEEDED(SQLGetFunctions(m_hdbc, SQL_API_SQLBINDPARAMETER, &exists)) && exists == SQL_TRUE;
    // Reset before the second question, so that a call that fails cannot leave the answer to the
    // first one standing.
    exists = SQL_FALSE;
    m_hasParamArrays =
        SQL_SUCCEEDED(SQLGetFunctions(m_hdbc, SQL_API_SQLPARAMOPTIONS, &exists)) && exists == SQL_TRUE;
    // The SQLite driver runs an array row by row with journal writes of its own for each row,
    // slower than executing the prepared statement for each row of the transaction, which
    // costs no round trip there.
    CString dbms;
    GetOdbcInfoText(m_hdbc, SQL_DBMS_NAME, dbms);
    if (dbms.CompareNoCase("SQLite") == 0)
        m_hasParamArrays = FALSE;
    // The PostgreSQL driver sends an array's rows to the server one execution each; one INSERT
    // of many rows goes in one, about three times faster for a transaction of hundreds.
    m_multiRowInsert = m_hasParamArrays && dbms.Find("PostgreSQL") >= 0;
}

// Asks for one type and copies the first row of the answer. The code of the fetch is returned, so
// SQL_NO_DATA means that the data source lacks the type, and row then keeps its initial values.
// The cursor is closed before and after, which lets callers use the same statement for one
// question after another.
SQLRETURN CKorvoDatabase::FetchTypeInfo(HSTMT statement, SWORD type, TypeInfoRow& row)
{
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLRETURN rc = SQLGetTypeInfo(statement, type);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    rc = SQLFetch(statement);
    if (SQL_SUCCEEDED(rc))
    {
        // The columns are read in ascending order, because many drivers do not allow SQLGetData to
        // go back to an earlier column. Keep that order when adding one.
        row.typeName = GetTextColumn(statement, 1, kTypeNameBuffer);
        row.dataType = static_cast<SWORD>(GetIntegerColumn(statement, 2));
        BOOL null = FALSE;
        const SQLINTEGER precision = GetIntegerColumn(statement, 3, &null);
        row.precision = null ? CString() : FormatString("%d", static_cast<int>(precision));
        row.literalPrefix = GetTextColumn(statement, 4, kNameBuffer);
        row.literalSuffix = GetTextColumn(statement, 5, kNameBuffer);
        row.createParams = GetTextColumn(statement, 6, kNameBuffer);
        row.nullable = static_cast<SWORD>(GetIntegerColumn(statement, 7));
        row.searchable = static_cast<SWORD>(GetIntegerColumn(statement, 9));
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return rc;
}

// Fills the descriptor with the first type of the chain that the data source knows. Asked for
// SQL_SMALLINT where only SQL_NUMERIC exists, it tries SMALLINT, INTEGER and NUMERIC and takes the
// third. A driver error ends the search at once instead of moving on, and the descriptor is
// written only on success.
BOOL CKorvoDatabase::GetTypeInfo(HSTMT statement, CKorvoFieldInfo* descriptor, SWORD type)
{
    if (!descriptor || statement == SQL_NULL_HSTMT)
        return FALSE;
    for (SWORD asked = type; asked != 0; asked = NextInChain(asked))
    {
        TypeInfoRow row;
        const SQLRETURN rc = FetchTypeInfo(statement, asked, row);
        if (!Check(rc))
        {
            CheckOdbcResult(rc, statement);
            return FALSE;
        }
        if (rc == SQL_NO_DATA)
            continue;
        descriptor->m_strTypeName = row.typeName;
        descriptor->m_nDataType = row.dataType;
        descriptor->m_strPrecision = row.precision;
        descriptor->m_strLiteralPrefix = row.literalPrefix;
        descriptor->m_strLiteralSuffix = row.literalSuffix;
        descriptor->m_strCreateParams = row.createParams;
        descriptor->m_nNullable = row.nullable;
        descriptor->m_nSearchable = row.searchable;
        return TRUE;
    }
    return FALSE;
}

// The first type the data source reports wins, so a timestamp is preferred to a date and a date to
// a time. SQL_NO_DATA does not pass SQL_SUCCEEDED, so a type without a row is skipped just like a
// failed question.
int CKorvoDatabase::ProbeTimeType()
{
    const struct
    {
        SWORD type;
        int result;
    } probes[] = {
        {SQL_TYPE_TIMESTAMP, kTimeIsTimestamp}, {SQL_TYPE_DATE, kTimeIsDate}, {SQL_TYPE_TIME, kTimeIsTime}};
    for (const auto& probe : probes)
    {
        TypeInfoRow row;
        if (SQL_SUCCEEDED(FetchTypeInfo(m_hstmt, probe.type, row)))
            return probe.result;
    }
    return kTimeIsNone;
}

// Prefers fixed to variable to long text. The result feeds ChooseColumnType for the columns of
// every kind, so it must be known before any kind is set up; 0 means that the data source reported
// none of the three.
SWORD CKorvoDatabase::ProbeCharacterType()
{
    for (SWORD type : {SWORD(SQL_CHAR), SWORD(SQL_VARCHAR), SWORD(SQL_LONGVARCHAR)})
    {
        TypeInfoRow row;
        if (SQL_SUCCEEDED(FetchTypeInfo(m_hstmt, type, row)))
            return type;
    }
    return 0;
}

// ---- Names

CString CKorvoDatabase::TableName(int kind) const
{
    switch (kind)
    {
    case kEventKind:
        return m_settings.EventTable;
    case kValueKind:
        // For values this is the first table of the list, or "ARCHIVE" when the list is empty.
        // Further wide tables are reached through m_settings.ValueTables and not through this
        // method.
        return m_settings.ValueTables.GetSize() > 0 ? m_settings.ValueTables[0] : CString("ARCHIVE");
    case kTimeMarkKind:
        return m_settings.TimeMarkTable;
    default:
        return m_settings.AsyncValueTable;
    }
}

// Uses the identifier case cached by ReadDriverFacts, whereas the overload that takes m_hdbc is
// given the connection instead.
CString CKorvoDatabase::FoldedName(const char* name) const
{
    return FoldSqlIdentifier(name, m_identifierCase);
}

// The names stand in the order of RolesOf, so names[i] belongs to roles[i];
// ReadExistingTableColumns relies on this when it uses one position for both.
std::vector<CString> CKorvoDatabase::KindColumnNames(int kind) const
{
    std::vector<CString> names;
    for (Role role : RolesOf(kind))
        names.push_back(ColumnName(role, m_settings));
    return names;
}

// Table and column names are put into the statement texts as they stand, so each must pass as a
// plain identifier within the driver's length limit. The limits come from ReadDriverFacts, which
// has to run first. A refused name is logged in printable form together with the reason.
BOOL CKorvoDatabase::AcceptName(const char* name, BOOL table)
{
    const SqlIdentifierFault fault =
        CheckSqlIdentifier(name ? name : "", table ? m_maxTableNameLength : m_maxColumnNameLength);
    if (fault == SqlIdentifierFault::None)
        return TRUE;
    LogLine(FormatString("Archive database: the %s name \"%s\" is refused: %s.", table ? "table" : "column",
                         ArchiveColumns::PrintableName(name).GetString(), DescribeSqlIdentifierFault(fault)));
    return FALSE;
}

// The settings are tested in order of precedence: binary records outrank the timestamp, and the
// timestamp outranks milliseconds. With TimestampTime, MillisecondTime and KeyByName all set, the
// result is kUpsertDN.
CKorvoDatabase::Upsert CKorvoDatabase::SelectUpsert() const
{
    if (m_settings.BinaryRecords)
        return kUpsertH;
    if (m_settings.TimestampTime)
        return m_settings.KeyByName ? kUpsertDN : kUpsertDI;
    if (m_settings.MillisecondTime)
        return m_settings.KeyByName ? kUpsertXSN : kUpsertXSI;
    return m_settings.KeyByName ? kUpsertSN : kUpsertSI;
}

// ---- Catalog

BOOL CKorvoDatabase::TableExists(const char* name)
{
    HSTMT statement = AllocateStatement();
    if (statement == SQL_NULL_HSTMT)
        return FALSE;
    // The name narrows the search to what an unqualified name finds (the PostgreSQL driver
    // then looks in the current schema only); the rows are still compared by the driver's
    // identifier case.
    const CString pattern = EscapeSearchPattern(m_hdbc, FoldSqlIdentifier(m_hdbc, name));
    // The catalog functions take a non-const pointer, hence the writable copy. The pattern is
    // escaped because an underscore matches any character there: unescaped, ARCHIVE_1 would also
    // bring up ARCHIVEX1.
    std::string patternText = pattern.Str();
    char tableType[] = "'TABLE'";
    const SQLRETURN rc =
        SQLTables(statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(patternText.data()), SQL_NTS,
                  reinterpret_cast<SQLCHAR*>(tableType), SQL_NTS);
    return CatalogHolds(statement, rc, name);
}

BOOL CKorvoDatabase::ProcedureExists(const char* name)
{
    HSTMT statement = AllocateStatement();
    if (statement == SQL_NULL_HSTMT)
        return FALSE;
    const CString pattern = EscapeSearchPattern(m_hdbc, FoldSqlIdentifier(m_hdbc, name));
    std::string patternText = pattern.Str();
    const SQLRETURN rc = SQLProcedures(statement, nullptr, 0, nullptr, 0,
                                       reinterpret_cast<SQLCHAR*>(patternText.data()), SQL_NTS);
    return CatalogHolds(statement, rc, name);
}

// Takes over the statement and frees it on every path, so the caller must not use it afterwards.
// An error gives the same FALSE as a name that is not listed, unless a match was seen before the
// error.
BOOL CKorvoDatabase::CatalogHolds(HSTMT& statement, SQLRETURN rc, const char* name)
{
    BOOL found = FALSE;
    if (CheckOdbcResult(rc, statement))
    {
        SQLUSMALLINT identifierCase = 0;
        GetOdbcInfoShort(m_hdbc, SQL_IDENTIFIER_CASE, identifierCase);
        while ((rc = SQLFetch(statement)) != SQL_NO_DATA)
        {
            if (!CheckOdbcResult(rc, statement))
                break;
            // The third column holds the name in the results of both SQLTables and SQLProcedures,
            // which is why one method serves both.
            const CString listed = GetTextColumn(statement, 3, kNameBuffer);
            if (identifierCase == SQL_IC_SENSITIVE ? listed == name : listed.CompareNoCase(name) == 0)
                found = TRUE;
        }
    }
    FreeStatement(statement);
    return found;
}

// Counts every enabled table but stops asking the driver after the first hit. With no table to
// look for the answer is TRUE, so that an archive without enabled kinds is not taken for an empty
// database.
BOOL CKorvoDatabase::HasAnyTable()
{
    int lookedFor = 0;
    BOOL any = FALSE;
    const auto look = [&](const CString& table) {
        ++lookedFor;
        if (!any && TableExists(table))
            any = TRUE;
    };
    if (m_settings.ArchiveEvents)
        look(m_settings.EventTable);
    if (m_settings.ArchiveValues)
    {
        for (int i = 0; i < m_settings.ValueTables.GetSize(); ++i)
            look(m_settings.ValueTables[i]);
    }
    if (m_settings.ArchiveTimeMarks)
        look(m_settings.TimeMarkTable);
    if (m_settings.ArchiveAsyncValues)
        look(m_settings.AsyncValueTable);
    return lookedFor == 0 || any;
}

// ---- Texts

CString CKorvoDatabase::BuildTypeText(const CKorvoFieldInfo& column)
{
    // A type without create parameters gets no brackets. One parameter takes the precision, so
    // VARCHAR with 255 becomes VARCHAR(255); a comma in the create parameters means two, and the
    // decimal digits are added.
    CString parameters;
    if (!column.m_strCreateParams.IsEmpty())
    {
        if (column.m_strCreateParams.Find(',') < 0)
            parameters = "(" + column.m_strPrecision + ")";
        else
            parameters.Format("(%s, %d)", column.m_strPrecision.GetString(),
                              static_cast<int>(column.m_nDecimalDigits));
    }
    const CString& name = column.m_strTypeName;
    const int open = name.Find('(');
    if (open < 0)
        return name + parameters;
    // Where the type name has brackets of its own, the parameters replace them in place: "CHAR()
    // FOR BIT DATA" with 16 becomes "CHAR(16) FOR BIT DATA". Appending them would put them behind
    // the trailing words.
    const int close = name.Find(')', open);
    return name.Left(open) + parameters + (close < 0 ? CString() : name.Mid(close + 1));
}

// The table name stays open as "%s", which CreateTable fills in. Two columns give "CREATE TABLE %s
// ( A INTEGER, B REAL )": each column adds a comma, and the last comma is overwritten by a blank.
CString CKorvoDatabase::BuildCreateTableText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns)
{
    CString text = "CREATE TABLE %s (";
    for (const auto& column : columns)
        text += " " + column->m_strColumnName + " " + BuildTypeText(*column) + ",";
    if (!columns.empty())
        text.SetAt(text.GetLength() - 1, ' ');
    text += ")";
    return text;
}

CString CKorvoDatabase::BuildInsertText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns)
{
    CString names;
    for (std::size_t i = 0; i < columns.size(); ++i)
        names += (i ? ", " : "") + columns[i]->m_strColumnName;
    return "INSERT INTO %s ( " + names + ") VALUES(" + ParameterMarks(columns.size()) + ")";
}

// The second column leads the index and the first follows. For table ARCHIVE with columns A and B,
// CreateTable turns it into "CREATE INDEX XAK1ARCHIVE ON ARCHIVE (B asc, A asc)". With fewer than
// two columns the text is empty and no index is made.
CString CKorvoDatabase::BuildIndexText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns)
{
    if (columns.size() < 2)
        return CString();
    return "CREATE INDEX XAK1%s ON %s (" + columns[1]->m_strColumnName + " asc, " +
           columns[0]->m_strColumnName + " asc)";
}

// ---- Set-up

BOOL CKorvoDatabase::BuildMissingTableColumns(int kind)
{
    KindTables& tables = m_kinds[kind];
    tables.columns.clear();
    for (Role role : RolesOf(kind))
    {
        const ColumnType type = ChooseColumnType(role, m_settings, m_charType);
        auto column =
            std::make_unique<CKorvoFieldInfo>(type.lookup, ColumnName(role, m_settings), nullptr, nullptr);
        column->m_nBindingType = type.binding;
        if (!GetTypeInfo(m_hstmt, column.get(), type.lookup))
            return FALSE;
        // A size prescribed for the column replaces the one the data source reported, and from
        // here it goes into both the CREATE TABLE text and the binding size.
        if (type.size)
            column->m_strPrecision = type.size;
        column->m_nColumnSize = BindingSize(type, column->m_strPrecision, 0);
        column->m_nDecimalDigits = 0;
        tables.columns.push_back(std::move(column));
    }
    return TRUE;
}

// Matches the columns of an existing table with those of the kind, by name without regard to case.
// The descriptors are stored in the order of the roles and not of the table, so the INSERT text,
// which names its columns, fits a table with another column order. Columns beyond the number the
// kind has are not matched.
BOOL CKorvoDatabase::ReadExistingTableColumns(int kind, const CString& table)
{
    KindTables& tables = m_kinds[kind];
    const std::vector<Role> roles = RolesOf(kind);
    const std::vector<CString> names = KindColumnNames(kind);
    tables.columns.clear();
    tables.columns.resize(roles.size());

    SQLFreeStmt(m_hstmt, SQL_CLOSE);
    std::string pattern = EscapeSearchPatternWith(FoldedName(table), m_searchEscape).Str();
    SQLRETURN rc = SQLColumns(m_hstmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(pattern.data()),
                              SQL_NTS, nullptr, 0);
    if (!CheckOdbcResult(rc, m_hstmt))
        return FALSE;

    struct ColumnRow
    {
        CString name;
        SWORD dataType;
        SQLINTEGER size;
    };
    std::vector<ColumnRow> rows;
    while ((rc = SQLFetch(m_hstmt)) != SQL_NO_DATA)
    {
        if (!CheckOdbcResult(rc, m_hstmt))
        {
            SQLFreeStmt(m_hstmt, SQL_CLOSE);
            return FALSE;
        }
        ColumnRow row;
        row.name = GetTextColumn(m_hstmt, 4, kNameBuffer);
        row.dataType = static_cast<SWORD>(GetIntegerColumn(m_hstmt, 5));
        row.size = GetIntegerColumn(m_hstmt, 7);
        // A driver that reports no column size is asked for the buffer length, the next column of
        // the same row.
        if (row.size == 0)
            row.size = GetIntegerColumn(m_hstmt, 8);
        rows.push_back(row);
    }
    SQLFreeStmt(m_hstmt, SQL_CLOSE);

    // The kind's first columns, in the table's order, must all be columns of the kind.
    for (std::size_t i = 0; i < rows.size() && i < roles.size(); ++i)
    {
        std::size_t position = 0;
        while (position < names.size() && rows[i].name.CompareNoCase(names[position]) != 0)
            ++position;
        // Refuses a column that is foreign to the kind and also a second one for a position
        // already filled. For a kind of four columns, a strange name among the table's first four
        // fails the set-up, while one in fifth place does not.
        if (position == names.size() || tables.columns[position])
            return FALSE;
        const ColumnType type = ChooseColumnType(roles[position], m_settings, m_charType);
        auto column = std::make_unique<CKorvoFieldInfo>(type.lookup, names[position], nullptr, nullptr);
        column->m_nBindingType = type.binding;
        HSTMT statement = AllocateStatement();
        const BOOL described = GetTypeInfo(statement, column.get(), rows[i].dataType);
        FreeStatement(statement);
        if (!described)
            return FALSE;
        // GetTypeInfo may have ended at a substitute further down the chain; the type the table
        // itself reports is put back.
        column->m_nDataType = rows[i].dataType;
        if (type.size)
            column->m_strPrecision = type.size;
        column->m_nColumnSize = BindingSize(type, column->m_strPrecision, 0);
        column->m_nDecimalDigits = 0;
        tables.columns[position] = std::move(column);
    }
    // A table without one of its kind's columns cannot take its rows.
    for (const auto& column : tables.columns)
    {
        if (!column)
            return FALSE;
    }
    // The sizes the table gives its columns are what the values are bound with.
    for (const ColumnRow& row : rows)
    {
        for (std::size_t position = 0; position < roles.size(); ++position)
        {
            if (row.name.CompareNoCase(names[position]) != 0)
                continue;
            // The pointer is set for every position, because the loop before this one has returned
            // if any was missing.
            CKorvoFieldInfo& column = *tables.columns[position];
            const ColumnType type = ChooseColumnType(roles[position], m_settings, m_charType);
            column.m_nColumnSize = BindingSize(type, column.m_strPrecision, row.size);
            column.m_nDecimalDigits = 0;
        }
    }
    return TRUE;
}

// Describes the columns and derives the statement texts, from the catalog when the table is
// present and otherwise from the types the data source offers. The names are checked before
// anything is built from them. A failure leaves the kind without descriptors.
BOOL CKorvoDatabase::SetUpKind(int kind)
{
    KindTables& tables = m_kinds[kind];
    const CString table = TableName(kind);
    if (!AcceptName(table, TRUE))
        return FALSE;
    for (const CString& name : KindColumnNames(kind))
    {
        if (!AcceptName(name, FALSE))
            return FALSE;
    }
    const BOOL described =
        tables.present ? ReadExistingTableColumns(kind, table) : BuildMissingTableColumns(kind);
    SQLFreeStmt(m_hstmt, SQL_CLOSE);
    if (!described)
    {
        tables.columns.clear();
        return FALSE;
    }
    const std::vector<Role> roles = RolesOf(kind);
    tables.roles.assign(roles.begin(), roles.end());
    tables.createText = BuildCreateTableText(tables.columns);
    tables.insertText = BuildInsertText(tables.columns);
    // m_indexText is one member shared by the kinds and holds the index of the last one set up.
    // CreateTable for a kind must therefore follow its own SetUpKind before another kind
    // overwrites the text.
    if (kind != kEventKind)
        m_indexText = BuildIndexText(tables.columns);
    // Parameter arrays laid out for the former columns do not fit the new ones, so they go
    // together with their capacity.
    tables.arrays.clear();
    tables.capacity = 0;
    return TRUE;
}

BOOL CKorvoDatabase::CheckTables()
{
    if (!IsOpen() || m_hstmt == SQL_NULL_HSTMT)
        return FALSE;
    ReadDriverFacts();
    m_timeType = ProbeTimeType();
    // Timestamp times need a timestamp type in the data source; without one no kind is set up and
    // the store is reported as unusable.
    if (m_timeType != kTimeIsTimestamp && m_settings.TimestampTime)
        return FALSE;
    m_charType = ProbeCharacterType();

    // The kinds in the order they are looked at: the order of the program log's lines.
    struct KindCheck
    {
        // A pointer to member lets one loop read the enabling flag of each kind from m_settings.
        BOOL ArchiveSettings::*enabled;
        int kind;
        UINT setUpFailedId;
    };
    static const KindCheck kChecks[] = {
        {&ArchiveSettings::ArchiveEvents, kEventKind, kEventSetUpFailedId},
        {&ArchiveSettings::ArchiveValues, kValueKind, kValueSetUpFailedId},
        {&ArchiveSettings::ArchiveTimeMarks, kTimeMarkKind, kTimeMarkSetUpFailedId},
        {&ArchiveSettings::ArchiveAsyncValues, kAsyncKind, kAsyncSetUpFailedId},
    };
    int counted = 0;
    int good = 0;
    for (const KindCheck& check : kChecks)
    {
        if (!(m_settings.*check.enabled))
            continue;
        ++counted;
        KindTables& tables = m_kinds[check.kind];
        // A kind that is set up is not looked at again, so a repeated call retries just those that
        // failed before.
        if (!tables.setUp)
        {
            const BOOL done = check.kind == kValueKind ? LookForValueTables() : LookForKindTable(check.kind);
            if (done)
                tables.setUp = TRUE;
            else
                LogMessage(check.setUpFailedId);
        }
        if (tables.setUp)
            ++good;
        // Done for the asynchronous kind even when its table could not be set up, so a missing
        // procedure is logged in either case.
        if (check.kind == kAsyncKind)
            LookForUpsert();
    }
    // One usable kind is enough: with events and values enabled and only values set up, counted is
    // 2, good is 1 and the result is TRUE. With nothing enabled there is nothing to fail.
    return counted == 0 || good > 0;
}

// The first SetUpKind supplies the CREATE TABLE text for a missing table. TRUE means that the kind
// is described, not that its table exists; that is told by tables.present.
BOOL CKorvoDatabase::SetUpLookedForKind(int kind)
{
    KindTables& tables = m_kinds[kind];
    if (!SetUpKind(kind))
        return FALSE;
    if (!tables.present && m_embedded)
    {
        if (!CreateTable(kind))
        {
            // Said beside the driver's reason (a full disk, a file that cannot be
            // written): without the table nothing of the kind is stored.
            LogLine(FormatString("The archive table %s could not be made in the archive database %s.",
                                 TableName(kind).GetString(), m_displayName.GetString()));
            return TRUE;
        }
        tables.present = TRUE;
        // Now that present is TRUE, the columns are read back from the new table, so the binding
        // sizes are those the database really gave them.
        if (!SetUpKind(kind))
            return FALSE;
    }
    return TRUE;
}

// Pass made as TRUE when the caller will create a missing table; the message is then held back,
// and the callers log it themselves if the table is still missing afterwards.
BOOL CKorvoDatabase::LookForTable(const CString& table, BOOL made)
{
    const BOOL present = TableExists(table);
    if (!present && !made)
        LogMessage(kTableMissingId, table);
    return present;
}

BOOL CKorvoDatabase::LookForKindTable(int kind)
{
    m_kinds[kind].present = LookForTable(TableName(kind), m_embedded);
    const BOOL done = SetUpLookedForKind(kind);
    if (done && !m_kinds[kind].present && m_embedded)
        LogMessage(kTableMissingId, TableName(kind));
    return done;
}

BOOL CKorvoDatabase::LookForValueTables()
{
    KindTables& tables = m_kinds[kValueKind];
    // Every name is looked for; the tables in use (the first, or every one of wide value
    // tables) must all be there before values are written.
    const BOOL wide = m_settings.WideValueTables;
    // With wide tables every listed name is in use, otherwise just the first. The others are still
    // looked for, so that a missing one is logged, but they do not affect the result.
    const int inUse = wide ? m_settings.ValueTables.GetSize() : 1;
    BOOL namesGood = TRUE;
    m_allValueTablesPresent = TRUE;
    for (int i = 0; i < m_settings.ValueTables.GetSize(); ++i)
    {
        const CString& name = m_settings.ValueTables[i];
        // A name in use that is no plain SQL name is not even looked for.
        if (i < inUse && !AcceptName(name, TRUE))
        {
            namesGood = FALSE;
            m_allValueTablesPresent = FALSE;
            continue;
        }
        const BOOL present = LookForTable(name, m_embedded && !wide && i == 0);
        if (i == 0 && !wide)
            tables.present = present;
        if (!present && i < inUse)
            m_allValueTablesPresent = FALSE;
    }
    if (wide)
    {
        // Wide tables are written without descriptors: their columns are the variables',
        // which the store only names.
        tables.present = m_allValueTablesPresent;
        // A missing wide table does not fail the set-up. With three tables of which the second is
        // missing, the kind counts as set up while present and m_allValueTablesPresent are FALSE.
        return namesGood;
    }
    const BOOL done = namesGood && SetUpLookedForKind(kValueKind);
    if (done && !tables.present && m_embedded)
        LogMessage(kTableMissingId, TableName(kValueKind));
    m_allValueTablesPresent = tables.present;
    return done;
}

void CKorvoDatabase::LookForUpsert()
{
    // The chosen value indexes kUpsertNames and m_upsertPresent and is also added to the first
    // message id, so the names and the messages must keep the order of the enumerators. Flags from
    // an earlier choice are cleared before the one procedure is looked for.
    m_upsert = SelectUpsert();
    for (BOOL& present : m_upsertPresent)
        present = FALSE;
    m_upsertPresent[m_upsert] = ProcedureExists(kUpsertNames[m_upsert]);
    if (!m_upsertPresent[m_upsert])
        LogMessage(kUpsertMissingFirstId + m_upsert);
}

// Needs the texts SetUpKind has built and returns FALSE without them. A table that already exists
// counts as success and is left unchanged, without an index being added.
BOOL CKorvoDatabase::CreateTable(int kind)
{
    if (kind < 0 || kind >= kTableKindCount || !IsOpen() || m_hstmt == SQL_NULL_HSTMT)
        return FALSE;
    const KindTables& tables = m_kinds[kind];
    if (tables.createText.IsEmpty())
        return FALSE;
    const CString table = FoldSqlIdentifier(m_hdbc, TableName(kind));
    if (TableExists(table))
        return TRUE;
    const auto execute = [this](CString text) {
        // A text of 2048 characters or more is not sent to the driver, and the creation fails.
        if (text.GetLength() >= 2048)
            return FALSE;
        std::string sql = text.Str();
        SQLFreeStmt(m_hstmt, SQL_CLOSE);
        const SQLRETURN rc = SQLExecDirect(m_hstmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
        if (!Check(rc))
        {
            CheckOdbcResult(rc, m_hstmt);
            return FALSE;
        }
        SQLFreeStmt(m_hstmt, SQL_CLOSE);
        return TRUE;
    };
    CString create = tables.createText;
    create.Replace("%s", table);
    if (!execute(create))
        return FALSE;
    if (kind != kEventKind && !m_indexText.IsEmpty())
    {
        CString index = m_indexText;
        // Replaces both places, the table name within the index name and the table the index is
        // on.
        index.Replace("%s", table);
        return execute(index);
    }
    return TRUE;
}
