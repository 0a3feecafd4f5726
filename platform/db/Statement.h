// CStatement: a thin owner of one ODBC statement handle for code that prefers it to raw
// handles: prepared and direct execution with parameters the statement holds, column-wise
// parameter arrays (CParamArray), reading results, catalog calls and diagnostics. The calls
// return the ODBC result, to be checked with Check and a label (Call checks its own).
#pragma once

#include "platform/base/String.h"
#include "platform/db/Diagnostics.h"
#include "platform/db/Odbc.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CDatabase;

// Column-wise parameter rows for one execution with SQL_ATTR_PARAMSET_SIZE. The columns
// are fixed at construction; each execution sends rows 0 to n-1 for an n up to the
// capacity, so the last, partial batch of a long series reuses the same arrays.
class CParamArray
{
public:
    struct Column
    {
        SQLSMALLINT cType;      // SQL_C_SLONG, SQL_C_DOUBLE, SQL_C_CHAR or SQL_C_TYPE_TIMESTAMP
        SQLSMALLINT sqlType;    // the column's SQL type (SQL_INTEGER, SQL_DOUBLE, SQL_VARCHAR, ...)
        SQLULEN columnSize = 0; // characters of a text column; ignored for the others
    };

    CParamArray(std::vector<Column> columns, SQLULEN capacity);
    CParamArray(const CParamArray&) = delete;
    CParamArray& operator=(const CParamArray&) = delete;

    SQLULEN GetCapacity() const { return m_capacity; }
    std::size_t GetColumnCount() const { return m_columns.size(); }

    // Row and column numbers start at 0. A value of the wrong kind for its column, or a
    // position outside the array, is a programming error: it is refused (FALSE) and
    // nothing is written. A text longer than its column (in characters) is refused too:
    // it is never cut.
    BOOL SetLong(SQLULEN row, std::size_t column, LONG value);
    BOOL SetDouble(SQLULEN row, std::size_t column, double value);
    [[nodiscard]] BOOL SetText(SQLULEN row, std::size_t column, std::string_view text);
    BOOL SetTimestamp(SQLULEN row, std::size_t column, const SQL_TIMESTAMP_STRUCT& value);
    BOOL SetNull(SQLULEN row, std::size_t column);

    // After an execution: how many rows the driver processed, and each row's status
    // (SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, ...; SQL_PARAM_UNUSED past the processed rows,
    // SQL_PARAM_DIAG_UNAVAILABLE where a driver that reports no statuses failed).
    SQLULEN GetRowsProcessed() const { return m_processed; }
    SQLUSMALLINT GetRowStatus(SQLULEN row) const;

private:
    friend class CStatement;
    struct ColumnData
    {
        Column column;
        SQLLEN elementSize;
        std::vector<unsigned char> values;
        std::vector<SQLLEN> indicators;
    };
    unsigned char* Element(SQLULEN row, std::size_t column, SQLSMALLINT cType);

    std::vector<ColumnData> m_columns;
    SQLULEN m_capacity;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_processed = 0;
};

class CStatement
{
public:
    // Allocates a statement on the connection and applies the database's statement
    // options (its query timeout). Throws a CDBException when the statement cannot be
    // allocated.
    explicit CStatement(CDatabase& database);
    // Allocates a statement on a raw connection handle.
    explicit CStatement(HDBC hdbc);
    // Frees the handle. A statement must not outlive its connection.
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    HSTMT GetHandle() const { return m_hstmt; }
    operator HSTMT() const { return m_hstmt; }

    // The system's checker on this statement's diagnostics.
    BOOL Check(SQLRETURN result, const char* label) const;
    std::vector<OdbcDiagRecord> GetDiagRecords() const;
    bool IsIntegrityViolation() const;

    SQLRETURN Prepare(const char* sql);
    SQLRETURN Execute();
    SQLRETURN ExecDirect(const char* sql);

    // Executes the prepared statement and discards whatever results it leaves, so that
    // the handle can be executed again at once; every result goes through the checker
    // with the label. This is how routines are called: the PostgreSQL driver answers
    // "{call f(?)}" on a function with a one-row result that it otherwise keeps open.
    // (A PostgreSQL procedure needs the native "CALL p(?)"; "{call}" refuses it.)
    BOOL Call(const char* label);
    // Reads past every remaining result and closes the cursor; harmless without one.
    SQLRETURN DiscardResults();
    // Closes the cursor (SQL_CLOSE); harmless without one.
    SQLRETURN CloseCursor();
    // Unbinds the result columns (SQL_UNBIND).
    SQLRETURN Unbind();
    // Forgets every parameter value and binding (SQL_RESET_PARAMS).
    SQLRETURN ResetParams();

    // Parameters held by the statement, numbered from 1. A value stays bound until it is
    // replaced or the parameters are reset, so a prepared statement can be executed again
    // with some values changed. Texts are sent with their exact length.
    SQLRETURN SetLongParam(SQLUSMALLINT number, LONG value);
    SQLRETURN SetDoubleParam(SQLUSMALLINT number, double value);
    SQLRETURN SetTextParam(SQLUSMALLINT number, std::string_view value);
    // Timestamps carry microseconds to PostgreSQL; the SQLite driver keeps milliseconds.
    SQLRETURN SetTimestampParam(SQLUSMALLINT number, const SQL_TIMESTAMP_STRUCT& value);
    // NULL of an SQL type (SQL_INTEGER, SQL_DOUBLE, SQL_VARCHAR, SQL_TYPE_TIMESTAMP, ...).
    SQLRETURN SetNullParam(SQLUSMALLINT number, SQLSMALLINT sqlType);
    // A binding of the caller's own buffers, which must stay valid until execution.
    SQLRETURN BindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
                            SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value,
                            SQLLEN bufferLength, SQLLEN* indicator);

    // Executes the prepared statement once for rows 0 to rows-1 of the array (1 to its
    // capacity). The array must stay alive until the statement's next call.
    SQLRETURN ExecuteArray(CParamArray& params, SQLULEN rows);

    // Results.
    SQLRETURN NumResultCols(SQLSMALLINT& count);
    // Rows changed by the last UPDATE, INSERT or DELETE.
    SQLRETURN RowCount(SQLLEN& count);
    SQLRETURN BindCol(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                      SQLLEN* indicator);
    SQLRETURN Fetch();
    SQLRETURN MoreResults();
    // Column values of the current row, numbered from 1, read with SQLGetData. A NULL gives
    // 0, an empty text or a zero time, and *isNull (when given) says so. Texts of any length
    // are read whole.
    SQLRETURN GetLong(SQLUSMALLINT column, LONG& value, bool* isNull = nullptr);
    SQLRETURN GetDouble(SQLUSMALLINT column, double& value, bool* isNull = nullptr);
    SQLRETURN GetText(SQLUSMALLINT column, CString& value, bool* isNull = nullptr);
    SQLRETURN GetTimestamp(SQLUSMALLINT column, SQL_TIMESTAMP_STRUCT& value, bool* isNull = nullptr);

    // Catalog calls; a null argument is passed as NULL. Names are search patterns, in
    // which "_" and "%" are wildcards: see EscapeSearchPattern.
    SQLRETURN Tables(const char* catalog, const char* schema, const char* table, const char* tableType);
    SQLRETURN Columns(const char* catalog, const char* schema, const char* table, const char* column);
    SQLRETURN Procedures(const char* catalog, const char* schema, const char* procedure);
    SQLRETURN GetTypeInfo(SQLSMALLINT sqlType);

private:
    struct HeldParam
    {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        SQLULEN columnSize;
        SQLSMALLINT decimalDigits;
        std::vector<unsigned char> value;
        SQLLEN indicator;
    };
    SQLRETURN BindHeld(SQLUSMALLINT number, HeldParam&& param);
    SQLRETURN Rebind(SQLUSMALLINT number, HeldParam& param);
    void EndArrayExecution();

    HSTMT m_hstmt = SQL_NULL_HSTMT;
    std::map<SQLUSMALLINT, HeldParam> m_params;
    bool m_arrayBound = false;
};

// Escapes the search-pattern characters ("_", "%" and the escape itself) of a name with
// the driver's escape (SQL_SEARCH_PATTERN_ESCAPE, one character), so that a catalog call
// matches the name only. Without such an escape the name is returned as it is.
CString EscapeSearchPatternWith(const char* name, const char* escape);
CString EscapeSearchPattern(HDBC hdbc, const char* name);
