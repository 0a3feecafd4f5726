// One database step of the repository.
#include "korvo/repository/detail/ConfStep.h"

#include "korvo/repository/ConfDatabase.h"

#include "platform/db/Diagnostics.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <cmath>
#include <string>

// Holds a server setting for the life of the object. Name and value go into the statement text
// unquoted, so they must be constants of the program and not data.
ConfPlannerSetting::ConfPlannerSetting(CConfDatabase& database, const char* name, const char* value,
                                       const char* label)
    : m_database(database), m_name(name), m_label(label)
{
    m_set = Run("SET " + m_name + " TO " + value);
}

ConfPlannerSetting::~ConfPlannerSetting()
{
    // Runs only after a successful SET. RESET returns the setting to the session's default, not to
    // a value set by an earlier SET, so two of these for one name must not be nested.
    if (m_set)
        Run("RESET " + m_name);
}

// Turns a database exception into a log entry and false, because the destructor also calls this
// and must not throw.
bool ConfPlannerSetting::Run(const std::string& sql)
{
    try
    {
        m_database.ExecuteSQL(sql.c_str());
        return true;
    }
    catch (const CDBException& e)
    {
        OdbcLog(CString(m_label) + "\n" + e.m_strError + e.m_strStateNativeOrigin);
        return false;
    }
}

ConfStep::ConfStep(CConfDatabase& database) : m_database(database) {}

ConfStep::~ConfStep()
{
    GiveBack();
}

// Allocates nothing that is kept: the statement is borrowed in Take, once its text is known. On an
// open connection this succeeds at once, and the label serves the log if the connection is closed.
BOOL ConfStep::Alloc(const char* label)
{
    if (m_database.IsOpen())
        return TRUE;
    try
    {
        // Fails as an allocation on the closed connection does, with its text.
        CStatement probe(m_database);
        return TRUE;
    }
    catch (const CDBException& e)
    {
        OdbcLog(CString(label) + "\n" + e.m_strError + e.m_strStateNativeOrigin);
        return FALSE;
    }
}

// Gives null when nothing is borrowed or when the cache was cleared since. The generation is
// compared before the entry is used, as clearing the cache destroys the entry this step still
// points to.
CStatement* ConfStep::Current() const
{
    if (!m_entry || m_generation != m_database.PreparedStatements().Generation())
        return nullptr;
    return m_entry->statement.get();
}

// The cache ignores an entry of an older generation, and the pointer is dropped either way, so
// calling this again, as the destructor may, does nothing.
void ConfStep::GiveBack()
{
    if (m_entry)
        m_database.PreparedStatements().GiveBack(m_entry, m_generation);
    m_entry = nullptr;
}

HSTMT ConfStep::Handle() const
{
    const CStatement* statement = Current();
    return statement ? statement->GetHandle() : SQL_NULL_HSTMT;
}

// Binds the arguments to parameters 1, 2 and so on and stops at the first failure. Call it after
// Take has supplied the statement.
BOOL ConfStep::Bind(const std::vector<ConfArgument>& args, const char* label)
{
    CStatement* statement = Current();
    statement->ResetParams();
    // The driver reads bound values when the statement executes, not when they are bound, so they
    // live in members whose elements must keep their addresses as more are added. The old bindings
    // are released before these are emptied.
    m_wholes.clear();
    m_indicators.clear();
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const ConfArgument& a = args[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (a.kind)
        {
        case ConfArgument::Long:
            // A number that fits 32 bits is sent as a LONG; 3000000000, a possible DWORD, does not
            // and goes as a 64-bit number.
            if (a.number >= INT32_MIN && a.number <= INT32_MAX)
                rc = statement->SetLongParam(number, static_cast<LONG>(a.number));
            else
            {
                m_wholes.push_back(a.number);
                m_indicators.push_back(0);
                rc = statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                              &m_wholes.back(), 0, &m_indicators.back());
            }
            break;
        case ConfArgument::Double:
            rc = statement->SetDoubleParam(number, a.real);
            break;
        case ConfArgument::Text:
            rc = statement->SetTextParam(number, a.text);
            break;
        case ConfArgument::Null:
            rc = statement->SetNullParam(number, a.nullType);
            break;
        }
        if (!m_database.CheckResult(rc, Handle(), label))
            return FALSE;
    }
    return TRUE;
}

BOOL ConfStep::Execute(const char* sql, const std::vector<ConfArgument>& args, const char* label)
{
    return ExecuteWithBytes(sql, args, nullptr, 0, label);
}

// Supplies the statement for a text, prepared and without an open cursor. A step that repeats its
// last text keeps its statement, which makes loops cheap; another text gives the old one back and
// borrows anew, ending any result still being read.
CStatement* ConfStep::Take(const char* sql, const char* label)
{
    CStatement* statement = Current();
    if (statement && m_entry->sql == sql)
    {
        // A statement with an open cursor cannot be executed again, even when the last result was
        // not read to its end.
        statement->CloseCursor();
        return statement;
    }
    GiveBack();
    ConfStatementCache& cache = m_database.PreparedStatements();
    try
    {
        m_entry = cache.Borrow(m_database, sql);
    }
    catch (const CDBException& e)
    {
        OdbcLog(CString(label) + "\n" + e.m_strError + e.m_strStateNativeOrigin);
        return nullptr;
    }
    // Recorded with the entry so that a later Clear is noticed by Current and GiveBack.
    m_generation = cache.Generation();
    statement = m_entry->statement.get();
    if (!m_entry->prepared)
    {
        if (!m_database.CheckResult(statement->Prepare(sql), statement->GetHandle(), label))
        {
            // A text that does not prepare is not kept.
            cache.Discard(m_entry, m_generation);
            m_entry = nullptr;
            return nullptr;
        }
        // Set after success only, because Borrow hands out entries again on the strength of this
        // flag.
        m_entry->prepared = true;
    }
    return statement;
}

BOOL ConfStep::ExecuteRows(const char* sql, const std::vector<std::vector<long long>>& rows,
                           const char* label)
{
    std::vector<std::vector<ConfArgument>> values;
    values.reserve(rows.size());
    for (const std::vector<long long>& row : rows)
    {
        std::vector<ConfArgument>& value = values.emplace_back();
        value.reserve(row.size());
        for (const long long number : row)
            value.push_back(ConfArgument::Of(number));
    }
    return ExecuteValueRows(sql, values, label);
}

// Sends many rows through one prepared statement as arrays of up to kRowsPerArray. It opens no
// transaction: when a later array fails, the earlier ones have been executed, and undoing them is
// up to the caller.
BOOL ConfStep::ExecuteValueRows(const char* sql, const std::vector<std::vector<ConfArgument>>& rows,
                                const char* label, SQLLEN* changed)
{
    if (changed)
        *changed = 0;
    // Nothing to do counts as success. The return is also needed because the width is taken from
    // the first row.
    if (rows.empty())
        return TRUE;
    CStatement* statement = Take(sql, label);
    if (!statement)
        return FALSE;
    const HSTMT handle = statement->GetHandle();
    const std::size_t width = rows.front().size();
    // Each column's kind: that of its first value that is not NULL.
    std::vector<ConfArgument::Kind> kinds(width, ConfArgument::Null);
    // Matters only for a column that is NULL in every row, which takes the type of its last NULL.
    std::vector<SQLSMALLINT> nullTypes(width, SQL_VARCHAR);
    for (const std::vector<ConfArgument>& row : rows)
    {
        // All rows are checked before the first array is sent, so a mismatch executes nothing.
        if (row.size() != width)
        {
            OdbcLog(CString(label) + "\nthe rows of one statement differ in their number of values");
            return FALSE;
        }
        for (std::size_t c = 0; c < width; ++c)
        {
            // One array has one type per column. NULL, 5, NULL makes a whole-number column, while
            // 5 followed by a Double 2.5 is refused and not converted.
            if (row[c].kind == ConfArgument::Null)
                nullTypes[c] = row[c].nullType;
            else if (kinds[c] == ConfArgument::Null)
                kinds[c] = row[c].kind;
            else if (kinds[c] != row[c].kind)
            {
                OdbcLog(CString(label) + "\nthe rows of one statement differ in the kinds of their values");
                return FALSE;
            }
        }
    }
    std::vector<SQLUSMALLINT> statuses(kRowsPerArray);
    SQLULEN processed = 0;
    // The statement goes back to the cache executing one row at a time, whatever happens here.
    struct OneRowAgain
    {
        HSTMT handle;
        CStatement* statement;
        ~OneRowAgain()
        {
            SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(handle, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(handle, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
            statement->ResetParams();
        }
    } oneRowAgain{handle, statement};
    BOOL ok = m_database.CheckResult(SQLSetStmtAttr(handle, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0),
                                     handle, label) &&
              m_database.CheckResult(SQLSetStmtAttr(handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0),
                                     handle, label);
    // The values of one array column by column, as the driver reads them.
    std::vector<std::vector<SQLBIGINT>> wholes(width);
    std::vector<std::vector<double>> reals(width);
    std::vector<std::vector<char>> texts(width);
    std::vector<std::vector<SQLLEN>> indicators(width);
    // If kRowsPerArray were 100, 250 rows would go as 100, 100 and 50. A failure in one array ends
    // the loop.
    for (std::size_t first = 0; ok && first < rows.size(); first += kRowsPerArray)
    {
        const std::size_t count = std::min(kRowsPerArray, rows.size() - first);
        // A column of numbers of this array, NULLs marked in its indicators.
        const auto fillNumbers = [&](auto& values, std::size_t c, auto number) {
            // A NULL leaves a zero in its place, which the driver ignores because of the
            // indicator.
            values.assign(count, {});
            for (std::size_t r = 0; r < count; ++r)
            {
                const ConfArgument& a = rows[first + r][c];
                if (a.kind == ConfArgument::Null)
                    indicators[c][r] = SQL_NULL_DATA;
                else
                    values[r] = number(a);
            }
        };
        statement->ResetParams();
        ok = m_database.CheckResult(
            SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0), handle,
            label);
        for (std::size_t c = 0; ok && c < width; ++c)
        {
            // Must come before the column is filled, since filling overwrites the entries of
            // NULLs. The columns are bound again for each array because resizing may move their
            // storage.
            indicators[c].assign(count, 0);
            const auto number = static_cast<SQLUSMALLINT>(c + 1);
            switch (kinds[c])
            {
            case ConfArgument::Long:
                fillNumbers(wholes[c], c,
                            [](const ConfArgument& a) { return static_cast<SQLBIGINT>(a.number); });
                ok = m_database.CheckResult(statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                                                     SQL_BIGINT, 0, 0, wholes[c].data(), 0,
                                                                     indicators[c].data()),
                                            handle, label);
                break;
            case ConfArgument::Double:
                fillNumbers(reals[c], c, [](const ConfArgument& a) { return a.real; });
                ok = m_database.CheckResult(statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                                                     SQL_DOUBLE, 15, 0, reals[c].data(), 0,
                                                                     indicators[c].data()),
                                            handle, label);
                break;
            case ConfArgument::Text:
            case ConfArgument::Null: {
                // Texts as cells of the longest text's width.
                std::size_t cell = 1;
                // The texts "ab", NULL and "abcd" give cells of 5 bytes, 15 in all, and the third
                // text starts at byte 10. The extra byte leaves room for a terminating zero.
                for (std::size_t r = 0; r < count; ++r)
                    cell = std::max(cell, rows[first + r][c].text.size() + 1);
                texts[c].assign(cell * count, '\0');
                for (std::size_t r = 0; r < count; ++r)
                {
                    const ConfArgument& a = rows[first + r][c];
                    if (a.kind == ConfArgument::Null)
                        indicators[c][r] = SQL_NULL_DATA;
                    else
                    {
                        std::copy(a.text.begin(), a.text.end(),
                                  texts[c].begin() + static_cast<std::ptrdiff_t>(r * cell));
                        // The length excludes the padding, so a short text is not stored with the
                        // zeros that fill its cell.
                        indicators[c][r] = static_cast<SQLLEN>(a.text.size());
                    }
                }
                // A column of nothing but NULLs has no value to take a type from, so the type
                // recorded with its NULLs is used.
                const SQLSMALLINT sqlType = kinds[c] == ConfArgument::Text ? SQL_VARCHAR : nullTypes[c];
                ok = m_database.CheckResult(statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_CHAR,
                                                                     sqlType, cell, 0, texts[c].data(),
                                                                     static_cast<SQLLEN>(cell),
                                                                     indicators[c].data()),
                                            handle, label);
                break;
            }
            }
        }
        if (!ok)
            break;
        // Filled anew so that an error from the previous array is not counted again, and so that a
        // driver that reports no statuses is not taken to have failed. A processed count of 0 is
        // likewise read as not reported.
        std::fill(statuses.begin(), statuses.end(), static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
        processed = 0;
        ok = m_database.CheckResult(statement->Execute(), handle, label);
        // Execution can succeed as a whole, with a warning, while single rows failed, so each row
        // is checked. The logged number counts from 1 over all rows: entry 4 of an array starting
        // at 100 is row 105.
        for (std::size_t r = 0; ok && r < count; ++r)
            if (statuses[r] == SQL_PARAM_ERROR || (processed != 0 && r >= processed))
            {
                OdbcLog(CString(label) + "\nrow " + CString(std::to_string(first + r + 1).c_str()) +
                        " of the array was not executed");
                ok = FALSE;
            }
        // Some drivers give the count of the whole array, others one count a row, each row's
        // after the first as a further result.
        if (ok && changed)
        {
            // Counts of 0 or below are left out, as -1 means the driver does not know. Asking for
            // further results also works off those still pending.
            SQLLEN rowsOfArray = 0;
            if (SQL_SUCCEEDED(SQLRowCount(handle, &rowsOfArray)) && rowsOfArray > 0)
                *changed += rowsOfArray;
            while (SQL_SUCCEEDED(SQLMoreResults(handle)))
                if (SQL_SUCCEEDED(SQLRowCount(handle, &rowsOfArray)) && rowsOfArray > 0)
                    *changed += rowsOfArray;
        }
        // Frees the statement for the next array.
        statement->CloseCursor();
    }
    return ok;
}

namespace
{
// The server's array form of rows [first, first + count) of a column: numbers as they are,
// texts quoted with their quotes and backslashes escaped.
std::string ArrayText(const ConfStep::ArrayColumn& column, std::size_t first, std::size_t count)
{
    // The numbers 3 and -7 become {3,-7}, and the text a"b becomes {"a\"b"}. Quoting every text
    // also keeps commas, braces, empty texts and the word NULL from being read as array syntax.
    std::string out = "{";
    for (std::size_t i = first; i < first + count; ++i)
    {
        if (i != first)
            out += ',';
        if (!column.text)
        {
            out += std::to_string(column.numbers[i]);
            continue;
        }
        out += '"';
        for (const char c : column.texts[i])
        {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}
} // namespace

// Sends each column as one text parameter that the statement turns back into an array, so a single
// execution covers up to kRowsPerArray rows. The trailing arguments are repeated unchanged for
// every part.
BOOL ConfStep::ExecuteArrays(const char* sql, const std::vector<ArrayColumn>& columns,
                             const std::vector<ConfArgument>& trailing, const char* label, SQLLEN* changed)
{
    if (changed)
        *changed = 0;
    const std::size_t rows = columns.empty() ? 0 : columns.front().size();
    // A shorter column would be read past its end, since all are cut by the same positions.
    for (const ArrayColumn& column : columns)
        if (column.size() != rows)
        {
            OdbcLog(CString(label) + "\nthe columns of one statement differ in their number of values");
            return FALSE;
        }
    if (rows == 0)
        return TRUE;
    // Planned at every execution: a plan the connection kept from an earlier save, made while a
    // table was still small, would read the grown table whole for each key.
    const ConfPlannerSetting planned(m_database, "plan_cache_mode", "force_custom_plan", label);
    // Without the setting nothing is executed. It stays in force until the function returns by
    // whatever path, when the destructor resets it.
    if (!planned.Set())
        return FALSE;
    std::vector<ConfArgument> args;
    for (std::size_t first = 0; first < rows; first += kRowsPerArray)
    {
        const std::size_t count = std::min(kRowsPerArray, rows - first);
        args.clear();
        for (const ArrayColumn& column : columns)
            args.push_back(ConfArgument::OfText(ArrayText(column, first, count)));
        // The trailing values come after the columns: with two columns and one trailing value, the
        // latter is parameter 3.
        args.insert(args.end(), trailing.begin(), trailing.end());
        if (!Execute(sql, args, label))
            return FALSE;
        if (changed)
        {
            // Read before the next part executes on the same statement and replaces the count.
            const SQLLEN rowsChanged = ChangedRows();
            if (rowsChanged > 0)
                *changed += rowsChanged;
        }
    }
    return TRUE;
}

// The bytes, when given, are the last parameter, after all of args. A null pointer means the
// statement has no such parameter; a valid pointer with size 0 stores an empty value.
BOOL ConfStep::ExecuteWithBytes(const char* sql, const std::vector<ConfArgument>& args,
                                const unsigned char* bytes, std::size_t size, const char* label)
{
    CStatement* statement = Take(sql, label);
    if (!statement)
        return FALSE;
    if (!Bind(args, label))
        return FALSE;
    if (bytes)
    {
        // Added after Bind, which empties the indicators at its start. The bytes themselves are
        // not copied, so they must last until the execution below.
        m_indicators.push_back(static_cast<SQLLEN>(size));
        static unsigned char empty = 0;
        // An empty value is bound with a column size of 1 and the address of a static byte, while
        // the indicator says 0 bytes; this keeps it an empty binary value and not a NULL.
        const SQLRETURN rc = statement->BindParameter(
            static_cast<SQLUSMALLINT>(args.size() + 1), SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
            size ? size : 1, 0, size ? const_cast<unsigned char*>(bytes) : &empty, static_cast<SQLLEN>(size),
            &m_indicators.back());
        if (!m_database.CheckResult(rc, Handle(), label))
            return FALSE;
    }
    return m_database.CheckResult(statement->Execute(), Handle(), label);
}

// -1 means that no statement is held or the driver gave no count. Callers that test for a value
// other than 0 therefore take an unknown count as a change.
SQLLEN ConfStep::ChangedRows()
{
    SQLLEN count = -1;
    CStatement* statement = Current();
    if (!statement || !SQL_SUCCEEDED(statement->RowCount(count)))
        return -1;
    return count;
}

// With no statement the code returned is not a row, so reading loops end and CheckResult sees the
// failure.
SQLRETURN ConfStep::Fetch()
{
    CStatement* statement = Current();
    return statement ? statement->Fetch() : SQL_INVALID_HANDLE;
}

// The result says whether there is a row, and ok says whether reading went well: FALSE with ok set
// is the normal end. Test ok after the loop, or a broken read looks like a short result. A warning
// goes to CheckResult but does not stop the reading.
BOOL ConfStep::Next(const char* label, BOOL* ok)
{
    const SQLRETURN rc = Fetch();
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
    {
        if (rc == SQL_SUCCESS_WITH_INFO)
            m_database.CheckResult(rc, Handle(), label);
        *ok = TRUE;
        return TRUE;
    }
    *ok = m_database.CheckResult(rc, Handle(), label);
    return FALSE;
}

// Ends the result but keeps the statement and its parameters with this step, unlike GiveBack.
void ConfStep::Reuse()
{
    if (CStatement* statement = Current())
    {
        statement->CloseCursor();
        statement->Unbind();
    }
}

// Reads as 64 bits so that a number too large for the caller's type is caught by the limits and
// not cut short. A NULL counts as 0: it passes when min is 0 and fails when min is 1, as for
// identifiers.
BOOL ConfStep::Whole(SQLUSMALLINT column, long long min, long long max, long long& value, const char* label)
{
    SQLBIGINT data = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(Handle(), column, SQL_C_SBIGINT, &data, sizeof data, &indicator);
    if (!m_database.CheckResult(rc, Handle(), label))
        return FALSE;
    value = indicator == SQL_NULL_DATA ? 0 : static_cast<long long>(data);
    if (value < min || value > max)
    {
        OdbcLog(CString(label) + "\ncolumn " + CString(std::to_string(column).c_str()) + " holds " +
                CString(std::to_string(value).c_str()) + ", outside " + CString(std::to_string(min).c_str()) +
                ".." + CString(std::to_string(max).c_str()));
        return FALSE;
    }
    return TRUE;
}

BOOL ConfStep::Real(SQLUSMALLINT column, double& value, const char* label)
{
    CStatement* statement = Current();
    if (!statement)
        return m_database.CheckResult(SQL_INVALID_HANDLE, SQL_NULL_HSTMT, label);
    bool isNull = false;
    const SQLRETURN rc = statement->GetDouble(column, value, &isNull);
    if (!m_database.CheckResult(rc, Handle(), label))
        return FALSE;
    // Refused here so that callers can calculate with the value without testing it again.
    if (!std::isfinite(value))
    {
        OdbcLog(CString(label) + "\na stored number is not finite");
        return FALSE;
    }
    return TRUE;
}

BOOL ConfStep::Text(SQLUSMALLINT column, CString& value)
{
    CStatement* statement = Current();
    if (!statement)
        return m_database.CheckResult(SQL_INVALID_HANDLE, SQL_NULL_HSTMT, "GetText");
    const SQLRETURN rc = statement->GetText(column, value);
    if (!m_database.CheckResult(rc, Handle(), "GetText"))
        return FALSE;
    // Texts arrive in buffers of 256 bytes.
    if (value.GetLength() > 255)
        value = value.Left(255);
    return TRUE;
}

// Reads a value of any length in parts of 4096 bytes: 10000 bytes arrive as 4096, 4096 and 1808. A
// NULL and an empty value both give an empty vector. After a failure the vector may hold the parts
// read so far.
BOOL ConfStep::Bytes(SQLUSMALLINT column, std::vector<unsigned char>& value, const char* label)
{
    value.clear();
    unsigned char chunk[4096];
    for (;;)
    {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(Handle(), column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
        // Repeated calls for one column continue where the last stopped, and this code says that
        // everything has been delivered.
        if (rc == SQL_NO_DATA)
            return TRUE;
        // A part longer than the buffer comes with a truncation notice: read on.
        if (rc != SQL_SUCCESS_WITH_INFO && !m_database.CheckResult(rc, Handle(), label))
            return FALSE;
        if (indicator == SQL_NULL_DATA)
            return TRUE;
        // The indicator tells how much was left before this call, 10000 and then 5904 in that
        // example, or that the total is unknown. In either case a full buffer was delivered, so
        // the amount is limited to its size.
        const std::size_t got = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof chunk))
                                    ? sizeof chunk
                                    : static_cast<std::size_t>(indicator);
        value.insert(value.end(), chunk, chunk + got);
        // Success without a notice means this was the last part.
        if (rc == SQL_SUCCESS)
            return TRUE;
    }
}
