// The statement helper and its column-wise parameter arrays.
#include "platform/db/Statement.h"

#include "platform/db/Database.h"

#include <algorithm>
#include <cstring>

namespace
{
// Sizes the drivers are told for the fixed-size types. Timestamps carry microseconds,
// the finest step PostgreSQL keeps.
constexpr SQLULEN kTimestampSize = 26;
// A timestamp written as text takes 19 characters up to the seconds, a point and these 6 digits,
// which makes the 26 of kTimestampSize. The two must change together.
constexpr SQLSMALLINT kTimestampDigits = 6;
// The decimal digits a double holds reliably, which ODBC uses as the column size of SQL_DOUBLE.
constexpr SQLULEN kDoubleSize = 15;
constexpr int kMaxUtf8Bytes = 4;

// SQLSetStmtAttr takes integer attributes in its pointer argument, so the number itself is passed
// in the pointer, not the address of a variable.
SQLPOINTER IntegerAttribute(std::uintptr_t value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

// Characters of UTF-8 text: every byte that does not continue a character starts one.
std::size_t CountCharacters(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
    {
        // Continuation bytes have the form 10xxxxxx. "é" is C3 A9: C3 is counted and A9 is not, so
        // two bytes give one character.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Picks the C type for a NULL parameter. No value is converted, but the driver still has to be
// told a C type that fits the SQL type; types not listed go as text.
SQLSMALLINT CTypeForSqlType(SQLSMALLINT sqlType)
{
    switch (sqlType)
    {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        return SQL_C_SLONG;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return SQL_C_DOUBLE;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    default:
        return SQL_C_CHAR;
    }
}

SQLULEN ColumnSizeFor(SQLSMALLINT cType, SQLULEN textSize)
{
    switch (cType)
    {
    case SQL_C_DOUBLE:
        return kDoubleSize;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return kTimestampSize;
    case SQL_C_CHAR:
        // Empty text still gets a column size of 1, because a size of 0 for a character parameter
        // is refused by some drivers.
        return textSize > 0 ? textSize : 1;
    default:
        return 0;
    }
}

SQLSMALLINT DigitsFor(SQLSMALLINT cType)
{
    return cType == SQL_C_TYPE_TIMESTAMP || cType == SQL_C_TIMESTAMP ? kTimestampDigits : 0;
}

// Catalog arguments: NULL stays NULL, anything else is passed with its length.
struct CatalogArg
{
    // Keeps its own copy because the catalog functions take non-const text. NULL and "" must stay
    // distinct: for a catalog or schema, NULL sets no restriction while "" asks for objects that
    // have none. Data() points into this object, which must therefore outlive the call.
    explicit CatalogArg(const char* text) : isNull(text == nullptr), value(text ? text : "") {}
    SQLCHAR* Data() { return isNull ? nullptr : reinterpret_cast<SQLCHAR*>(value.data()); }
    SQLSMALLINT Length() const { return isNull ? 0 : static_cast<SQLSMALLINT>(value.size()); }
    bool isNull;
    std::string value;
};
} // namespace

// ---------------------------------------------------------------------------------------
// CParamArray

CParamArray::CParamArray(std::vector<Column> columns, SQLULEN capacity)
    : m_capacity(capacity > 0 ? capacity : 1), m_status(m_capacity, SQL_PARAM_UNUSED)
{
    for (const Column& column : columns)
    {
        SQLLEN size = 0;
        switch (column.cType)
        {
        case SQL_C_SLONG:
            size = sizeof(SQLINTEGER);
            break;
        case SQL_C_DOUBLE:
            size = sizeof(SQLDOUBLE);
            break;
        case SQL_C_CHAR:
            // The column size counts characters and the buffer bytes, so a column of 10 characters
            // gets 40 bytes per row. A size of 0 is raised to 1 and gets 4 bytes.
            size = static_cast<SQLLEN>(std::max<SQLULEN>(column.columnSize, 1) * kMaxUtf8Bytes);
            break;
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            size = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        default:
            AfxThrowNotSupportedException();
        }
        // Every indicator starts as SQL_NULL_DATA, so an element that is never set is sent as
        // NULL. ExecuteArray does not reset values or indicators: when the array is filled again,
        // each element of the rows used has to be set or nulled anew.
        ColumnData data{column, size, std::vector<unsigned char>(static_cast<std::size_t>(size) * m_capacity),
                        std::vector<SQLLEN>(m_capacity, SQL_NULL_DATA)};
        m_columns.push_back(std::move(data));
    }
}

unsigned char* CParamArray::Element(SQLULEN row, std::size_t column, SQLSMALLINT cType)
{
    if (row >= m_capacity || column >= m_columns.size())
        return nullptr;
    ColumnData& data = m_columns[column];
    const bool timestamp = cType == SQL_C_TYPE_TIMESTAMP;
    const bool columnTimestamp =
        data.column.cType == SQL_C_TYPE_TIMESTAMP || data.column.cType == SQL_C_TIMESTAMP;
    // A cType of 0 accepts any column, which SetNull uses. Otherwise the types must agree, except
    // that the old and new timestamp codes count as one, since both use the same structure.
    if (cType != 0 && cType != data.column.cType && !(timestamp && columnTimestamp))
        return nullptr;
    // Elements of a column lie one after another: with 40 bytes each, row 3 begins at byte 120.
    // The driver steps through the column by the same size.
    return data.values.data() + row * static_cast<std::size_t>(data.elementSize);
}

BOOL CParamArray::SetLong(SQLULEN row, std::size_t column, LONG value)
{
    unsigned char* element = Element(row, column, SQL_C_SLONG);
    if (!element)
        return FALSE;
    const SQLINTEGER v = value;
    std::memcpy(element, &v, sizeof(v));
    // Also replaces the initial SQL_NULL_DATA; without it the value just written would be sent as
    // NULL.
    m_columns[column].indicators[row] = 0;
    return TRUE;
}

BOOL CParamArray::SetDouble(SQLULEN row, std::size_t column, double value)
{
    unsigned char* element = Element(row, column, SQL_C_DOUBLE);
    if (!element)
        return FALSE;
    std::memcpy(element, &value, sizeof(value));
    m_columns[column].indicators[row] = 0;
    return TRUE;
}

BOOL CParamArray::SetText(SQLULEN row, std::size_t column, std::string_view text)
{
    unsigned char* element = Element(row, column, SQL_C_CHAR);
    if (!element)
        return FALSE;
    ColumnData& data = m_columns[column];
    // Text that is too long is refused, not cut, and the element keeps what it had. The byte test
    // is needed besides the character test because stray continuation bytes do not count as
    // characters, and such text could otherwise run past the element.
    if (CountCharacters(text) > data.column.columnSize || static_cast<SQLLEN>(text.size()) > data.elementSize)
        return FALSE;
    if (!text.empty())
        std::memcpy(element, text.data(), text.size());
    // The length is in bytes and needs no terminating zero. 0 means an empty string, which is not
    // the same as NULL.
    data.indicators[row] = static_cast<SQLLEN>(text.size());
    return TRUE;
}

BOOL CParamArray::SetTimestamp(SQLULEN row, std::size_t column, const SQL_TIMESTAMP_STRUCT& value)
{
    unsigned char* element = Element(row, column, SQL_C_TYPE_TIMESTAMP);
    if (!element)
        return FALSE;
    std::memcpy(element, &value, sizeof(value));
    m_columns[column].indicators[row] = 0;
    return TRUE;
}

BOOL CParamArray::SetNull(SQLULEN row, std::size_t column)
{
    if (!Element(row, column, 0))
        return FALSE;
    // Only the indicator changes; the old value stays in the buffer, where the driver ignores it.
    m_columns[column].indicators[row] = SQL_NULL_DATA;
    return TRUE;
}

SQLUSMALLINT CParamArray::GetRowStatus(SQLULEN row) const
{
    // A row outside the array reads as unused, the same answer as for a row that was not
    // processed.
    return row < m_capacity ? m_status[row] : static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED);
}

// ---------------------------------------------------------------------------------------
// CStatement

CStatement::CStatement(CDatabase& database)
{
    if (!database.IsOpen())
    {
        CDBException e(AFX_SQL_ERROR_CONNECT_FAIL);
        e.m_strError = "The database is not open.\n";
        throw e;
    }
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, database.m_hdbc, &m_hstmt);
    if (!SQL_SUCCEEDED(rc))
    {
        m_hstmt = SQL_NULL_HSTMT;
        // No statement exists to carry the diagnostics, so the connection is where the reason can
        // be read, and the statement argument is null.
        AfxThrowDBException(rc, &database, SQL_NULL_HSTMT);
    }
    // Only this constructor applies the database's options; the one that takes a bare HDBC has no
    // CDatabase to ask.
    database.OnSetOptions(m_hstmt);
}

CStatement::CStatement(HDBC hdbc)
{
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &m_hstmt);
    if (!SQL_SUCCEEDED(rc))
    {
        m_hstmt = SQL_NULL_HSTMT;
        CDBException e(rc);
        // Fills the exception by hand from the connection's records, as there is no CDatabase to
        // pass to AfxThrowDBException.
        e.m_records = GetOdbcDiagRecords(SQL_HANDLE_DBC, hdbc);
        e.m_strError = OdbcErrorText(e.m_records);
        e.m_strStateNativeOrigin = OdbcStateText(e.m_records);
        if (e.m_strError.IsEmpty())
            e.m_strError = "No statement could be allocated on the connection.\n";
        throw e;
    }
}

CStatement::~CStatement()
{
    if (m_hstmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
}

// Reads the records from the statement, so call it before another ODBC call on the statement
// replaces them.
BOOL CStatement::Check(SQLRETURN result, const char* label) const
{
    return CheckOdbcReturn(result, SQL_HANDLE_STMT, m_hstmt, label);
}

std::vector<OdbcDiagRecord> CStatement::GetDiagRecords() const
{
    return GetOdbcDiagRecords(SQL_HANDLE_STMT, m_hstmt);
}

bool CStatement::IsIntegrityViolation() const
{
    // The "::" is needed: inside the class the member hides the free functions of the same name,
    // and the member takes no arguments.
    return ::IsIntegrityViolation(GetDiagRecords());
}

SQLRETURN CStatement::Prepare(const char* sql)
{
    // Parameter bindings outlive SQLPrepare, so those of an earlier array have to be removed
    // first.
    EndArrayExecution();
    // SQLPrepare takes non-const text, hence the copy. Its length is passed along, and null is
    // sent as empty text.
    std::string text = sql ? sql : "";
    return SQLPrepare(m_hstmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN CStatement::Execute()
{
    EndArrayExecution();
    return SQLExecute(m_hstmt);
}

SQLRETURN CStatement::ExecDirect(const char* sql)
{
    EndArrayExecution();
    std::string text = sql ? sql : "";
    return SQLExecDirect(m_hstmt, reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLINTEGER>(text.size()));
}

BOOL CStatement::Call(const char* label)
{
    // A result left open by an earlier call that failed while its results were read.
    CloseCursor();
    const SQLRETURN rc = Execute();
    if (!Check(rc, label))
        return FALSE;
    // SQL_NO_DATA comes, for example, from an UPDATE or DELETE that touched no row.
    if (rc == SQL_NO_DATA)
        return TRUE; // nothing to discard
    // A batch or procedure may fail in a later statement, and that error appears only when its
    // result is reached, so the results are read through before the call counts as successful.
    return Check(DiscardResults(), label);
}

SQLRETURN CStatement::DiscardResults()
{
    for (;;)
    {
        const SQLRETURN rc = SQLMoreResults(m_hstmt);
        if (rc == SQL_NO_DATA)
            break;
        // Returns without closing the cursor, since a further call on the statement would clear
        // the diagnostics that the caller is about to check. Call closes what is left open when it
        // next runs.
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
    return CloseCursor();
}

SQLRETURN CStatement::CloseCursor()
{
    // SQLFreeStmt with SQL_CLOSE does nothing when no cursor is open, whereas SQLCloseCursor would
    // report an error. The prepared statement and its bindings remain.
    return SQLFreeStmt(m_hstmt, SQL_CLOSE);
}

SQLRETURN CStatement::Unbind()
{
    // Releases column bindings only; parameters stay bound.
    return SQLFreeStmt(m_hstmt, SQL_UNBIND);
}

SQLRETURN CStatement::ResetParams()
{
    EndArrayExecution();
    // The held values and the driver's bindings go together. The driver would otherwise keep
    // addresses of freed buffers, or EndArrayExecution would later bind the old values again.
    m_params.clear();
    return SQLFreeStmt(m_hstmt, SQL_RESET_PARAMS);
}

SQLRETURN CStatement::Rebind(SQLUSMALLINT number, HeldParam& param)
{
    // The driver stores these addresses and reads the value and indicator only at execution, so
    // the HeldParam must stay in place until it is replaced or reset.
    return SQLBindParameter(m_hstmt, number, SQL_PARAM_INPUT, param.cType, param.sqlType, param.columnSize,
                            param.decimalDigits, param.value.data(), static_cast<SQLLEN>(param.value.size()),
                            &param.indicator);
}

SQLRETURN CStatement::BindHeld(SQLUSMALLINT number, HeldParam&& param)
{
    EndArrayExecution();
    // The buffer is never empty, so the driver always gets a valid address.
    if (param.value.empty())
        param.value.push_back(0);
    // Moved into m_params before binding, because the indicator's address is that of the stored
    // object; binding the argument would leave the driver with an address that dies on return.
    HeldParam& held = m_params[number] = std::move(param);
    return Rebind(number, held);
}

SQLRETURN CStatement::SetLongParam(SQLUSMALLINT number, LONG value)
{
    const SQLINTEGER v = value;
    HeldParam param{SQL_C_SLONG, SQL_INTEGER, 0, 0, std::vector<unsigned char>(sizeof(v)), 0};
    std::memcpy(param.value.data(), &v, sizeof(v));
    return BindHeld(number, std::move(param));
}

SQLRETURN CStatement::SetDoubleParam(SQLUSMALLINT number, double value)
{
    HeldParam param{SQL_C_DOUBLE, SQL_DOUBLE, kDoubleSize, 0, std::vector<unsigned char>(sizeof(value)), 0};
    std::memcpy(param.value.data(), &value, sizeof(value));
    return BindHeld(number, std::move(param));
}

// The column size counts characters and the indicator bytes: "é" has size 1 and indicator 2. Empty
// text has size 1 and indicator 0.
SQLRETURN CStatement::SetTextParam(SQLUSMALLINT number, std::string_view value)
{
    HeldParam param{SQL_C_CHAR,
                    SQL_VARCHAR,
                    ColumnSizeFor(SQL_C_CHAR, CountCharacters(value)),
                    0,
                    std::vector<unsigned char>(value.begin(), value.end()),
                    static_cast<SQLLEN>(value.size())};
    // The terminating zero is not counted in the indicator, so it is not part of the value.
    param.value.push_back(0);
    return BindHeld(number, std::move(param));
}

SQLRETURN CStatement::SetTimestampParam(SQLUSMALLINT number, const SQL_TIMESTAMP_STRUCT& value)
{
    HeldParam param{SQL_C_TYPE_TIMESTAMP,
                    SQL_TYPE_TIMESTAMP,
                    kTimestampSize,
                    kTimestampDigits,
                    std::vector<unsigned char>(sizeof(value)),
                    0};
    std::memcpy(param.value.data(), &value, sizeof(value));
    return BindHeld(number, std::move(param));
}

SQLRETURN CStatement::SetNullParam(SQLUSMALLINT number, SQLSMALLINT sqlType)
{
    const SQLSMALLINT cType = CTypeForSqlType(sqlType);
    // The buffer has the size of a timestamp, the largest fixed-size C type used here, so it is
    // big enough for each of them. With SQL_NULL_DATA its content is not used.
    HeldParam param{cType,
                    sqlType,
                    ColumnSizeFor(cType, 1),
                    DigitsFor(cType),
                    std::vector<unsigned char>(sizeof(SQL_TIMESTAMP_STRUCT)),
                    SQL_NULL_DATA};
    return BindHeld(number, std::move(param));
}

SQLRETURN CStatement::BindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                                    SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                                    SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator)
{
    EndArrayExecution();
    // Drops a value held under this number, or EndArrayExecution would later bind it over the
    // caller's buffer. The caller keeps that buffer and the indicator alive until execution, and
    // must bind them again after an ExecuteArray, which restores only the held parameters.
    m_params.erase(number);
    return SQLBindParameter(m_hstmt, number, ioType, cType, sqlType, columnSize, decimalDigits, value,
                            bufferLength, indicator);
}

SQLRETURN CStatement::ExecuteArray(CParamArray& params, SQLULEN rows)
{
    EndArrayExecution();
    if (rows == 0 || rows > params.m_capacity)
        return SQL_ERROR;
    // Held parameters are single values. With the set size raised to the number of rows, the
    // driver would read each one still bound as an array and run past its buffer.
    SQLFreeStmt(m_hstmt, SQL_RESET_PARAMS);
    // Set before the first attribute changes, so that a failure halfway is undone by
    // EndArrayExecution too.
    m_arrayBound = true;
    // The loop after execution relies on this: a status that is still unused there was not written
    // by the driver.
    std::fill(params.m_status.begin(), params.m_status.end(), static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
    params.m_processed = 0;

    // Each step runs only if the one before succeeded, so the first failure's code is returned and
    // its diagnostics remain on the statement.
    SQLRETURN rc =
        SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAM_BIND_TYPE, IntegerAttribute(SQL_PARAM_BIND_BY_COLUMN), 0);
    if (SQL_SUCCEEDED(rc))
        rc = SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAMSET_SIZE, IntegerAttribute(rows), 0);
    if (SQL_SUCCEEDED(rc))
        rc = SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAM_STATUS_PTR, params.m_status.data(), 0);
    if (SQL_SUCCEEDED(rc))
        rc = SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &params.m_processed, 0);
    for (std::size_t i = 0; SQL_SUCCEEDED(rc) && i < params.m_columns.size(); ++i)
    {
        CParamArray::ColumnData& data = params.m_columns[i];
        const SQLULEN size =
            data.column.cType == SQL_C_CHAR ? data.column.columnSize : ColumnSizeFor(data.column.cType, 0);
        // Parameter numbers start at 1, so column 0 of the array is the first "?". For text, the
        // size is the declared number of characters, while elementSize is the distance in bytes
        // from one row to the next: 10 and 40 for a column of 10.
        rc = SQLBindParameter(m_hstmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, data.column.cType,
                              data.column.sqlType, size, DigitsFor(data.column.cType), data.values.data(),
                              data.elementSize, data.indicators.data());
    }
    if (!SQL_SUCCEEDED(rc))
        return rc;
    // Called directly, because Execute would first run EndArrayExecution and take away the array
    // just bound.
    rc = SQLExecute(m_hstmt);
    // A driver that does not report row statuses (SQLite's) leaves them as they were: the
    // processed rows then all succeeded when the whole execution did, and are unknown
    // otherwise.
    const SQLULEN processed = std::min(params.m_processed, rows);
    for (SQLULEN row = 0; row < processed; ++row)
    {
        // Take 3 rows and a driver that reports no statuses. If all goes well, the three become
        // SQL_PARAM_SUCCESS. If it fails with 2 processed, those two become
        // SQL_PARAM_DIAG_UNAVAILABLE and the third stays unused.
        if (params.m_status[row] == SQL_PARAM_UNUSED)
            params.m_status[row] = rc == SQL_SUCCESS ? SQL_PARAM_SUCCESS : SQL_PARAM_DIAG_UNAVAILABLE;
    }
    return rc;
}

// Run first by the methods that prepare, execute or bind or reset parameters. Those that only read
// results do not call it, so the array's bindings stay in place meanwhile.
void CStatement::EndArrayExecution()
{
    // Undone lazily, at the statement's next call, so that the diagnostics of the array's
    // execution stay readable until then.
    if (!m_arrayBound)
        return;
    m_arrayBound = false;
    // Until this point the driver holds addresses inside the caller's CParamArray.
    SQLFreeStmt(m_hstmt, SQL_RESET_PARAMS);
    // With the old set size, the next ordinary execution would read many values from each
    // single-value buffer.
    SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAMSET_SIZE, IntegerAttribute(1), 0);
    SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_hstmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    // ExecuteArray dropped these bindings, but the values are still held, so a statement can go
    // back to its single parameters without setting them again.
    for (auto& [number, param] : m_params)
        Rebind(number, param);
}

SQLRETURN CStatement::NumResultCols(SQLSMALLINT& count)
{
    count = 0;
    return SQLNumResultCols(m_hstmt, &count);
}

SQLRETURN CStatement::RowCount(SQLLEN& count)
{
    // Stays 0 if the call fails. A driver that cannot tell the number of rows gives -1.
    count = 0;
    return SQLRowCount(m_hstmt, &count);
}

SQLRETURN CStatement::BindCol(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                              SQLLEN* indicator)
{
    // The driver writes to these addresses at each Fetch, so both must live until Unbind or until
    // the column is bound anew.
    return SQLBindCol(m_hstmt, column, cType, buffer, bufferLength, indicator);
}

SQLRETURN CStatement::Fetch()
{
    return SQLFetch(m_hstmt);
}

SQLRETURN CStatement::MoreResults()
{
    return SQLMoreResults(m_hstmt);
}

SQLRETURN CStatement::GetLong(SQLUSMALLINT column, LONG& value, bool* isNull)
{
    SQLINTEGER v = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_SLONG, &v, sizeof(v), &indicator);
    const bool null = SQL_SUCCEEDED(rc) && indicator == SQL_NULL_DATA;
    // Both NULL and a failed read give 0: isNull tells the first apart, the return code the
    // second.
    value = SQL_SUCCEEDED(rc) && !null ? v : 0;
    if (isNull)
        *isNull = null;
    return rc;
}

SQLRETURN CStatement::GetDouble(SQLUSMALLINT column, double& value, bool* isNull)
{
    SQLDOUBLE v = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_DOUBLE, &v, sizeof(v), &indicator);
    const bool null = SQL_SUCCEEDED(rc) && indicator == SQL_NULL_DATA;
    value = SQL_SUCCEEDED(rc) && !null ? v : 0.0;
    if (isNull)
        *isNull = null;
    return rc;
}

SQLRETURN CStatement::GetTimestamp(SQLUSMALLINT column, SQL_TIMESTAMP_STRUCT& value, bool* isNull)
{
    SQL_TIMESTAMP_STRUCT v{};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_TYPE_TIMESTAMP, &v, sizeof(v), &indicator);
    const bool null = SQL_SUCCEEDED(rc) && indicator == SQL_NULL_DATA;
    // A NULL or failed read gives an all-zero structure, which is not a valid date, so look at
    // isNull or the return code before using it.
    value = SQL_SUCCEEDED(rc) && !null ? v : SQL_TIMESTAMP_STRUCT{};
    if (isNull)
        *isNull = null;
    return rc;
}

SQLRETURN CStatement::GetText(SQLUSMALLINT column, CString& value, bool* isNull)
{
    value.Empty();
    if (isNull)
        *isNull = false;
    std::string text;
    char buffer[1024];
    SQLRETURN result = SQL_SUCCESS;
    // Each call continues where the last one stopped. A value of 2500 ASCII characters arrives as
    // 1023, 1023 and 454, with indicators 2500, 1477 and 454 from a driver that reports the
    // remaining length.
    for (bool first = true;; first = false)
    {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
        {
            if (first)
                return rc; // the value was read before
            break;         // every part has been read
        }
        // The text is assigned to value only at the end, so an error in a later part leaves it
        // empty, not half filled.
        if (!SQL_SUCCEEDED(rc))
            return rc;
        if (indicator == SQL_NULL_DATA)
        {
            if (isNull)
                *isNull = true;
            return rc;
        }
        // SQL_SUCCESS_WITH_INFO may carry some other warning, so the indicator has to confirm the
        // cut. A length of 1024 is cut, because the terminating zero needs a byte; 1023 fits.
        const bool cut = rc == SQL_SUCCESS_WITH_INFO &&
                         (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof(buffer)));
        // A part's length is the indicator when the driver gives it; a driver may also stop
        // a part short of the buffer's end so as not to split a character, so a cut part
        // (or one of unknown length) ends at its terminating zero.
        const std::size_t length = cut || indicator < 0
                                       ? ::strnlen(buffer, sizeof(buffer) - 1)
                                       : std::min(static_cast<std::size_t>(indicator), sizeof(buffer) - 1);
        text.append(buffer, length);
        if (!cut)
        {
            // The code of the last part is returned, so a long value put together completely does
            // not report the truncation of its earlier parts.
            result = rc;
            break;
        }
    }
    value = CString(std::move(text));
    return result;
}

SQLRETURN CStatement::Tables(const char* catalog, const char* schema, const char* table,
                             const char* tableType)
{
    // Named objects, so the copies live until SQLTables returns. The table name is a search
    // pattern in which "_" matches any character; pass a literal name through EscapeSearchPattern
    // first.
    CatalogArg a(catalog), b(schema), c(table), d(tableType);
    return SQLTables(m_hstmt, a.Data(), a.Length(), b.Data(), b.Length(), c.Data(), c.Length(), d.Data(),
                     d.Length());
}

SQLRETURN CStatement::Columns(const char* catalog, const char* schema, const char* table, const char* column)
{
    CatalogArg a(catalog), b(schema), c(table), d(column);
    return SQLColumns(m_hstmt, a.Data(), a.Length(), b.Data(), b.Length(), c.Data(), c.Length(), d.Data(),
                      d.Length());
}

SQLRETURN CStatement::Procedures(const char* catalog, const char* schema, const char* procedure)
{
    CatalogArg a(catalog), b(schema), c(procedure);
    return SQLProcedures(m_hstmt, a.Data(), a.Length(), b.Data(), b.Length(), c.Data(), c.Length());
}

SQLRETURN CStatement::GetTypeInfo(SQLSMALLINT sqlType)
{
    // The answer is a result set, read with Fetch and closed like that of a query.
    return SQLGetTypeInfo(m_hstmt, sqlType);
}

CString EscapeSearchPatternWith(const char* name, const char* escape)
{
    const std::string_view text = name ? name : "";
    // Without a single escape character nothing can be escaped, so the name goes back unchanged
    // and its "_" and "%" still act as wildcards.
    if (!escape || std::strlen(escape) != 1)
        return CString(text);
    std::string result;
    for (const char c : text)
    {
        // With "\" as the escape, "my_table" becomes "my\_table". The escape character itself is
        // doubled, or it would alter the meaning of the character after it.
        if (c == '_' || c == '%' || c == escape[0])
            result += escape[0];
        result += c;
    }
    return CString(std::move(result));
}

CString EscapeSearchPattern(HDBC hdbc, const char* name)
{
    CString escape;
    // The escape character differs between drivers, so it is asked for. If the text stays empty,
    // the name is returned as it is.
    GetOdbcInfoText(hdbc, SQL_SEARCH_PATTERN_ESCAPE, escape);
    return EscapeSearchPatternWith(name, escape);
}
