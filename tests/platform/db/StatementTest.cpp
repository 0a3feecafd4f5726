// CStatement against both drivers: prepared round trips with NULLs and UTF-8 text,
// parameter arrays with a partial last batch, errors and their classification, routine
// calls on PostgreSQL, catalog calls and search patterns.
#include "platform/db/Statement.h"

#include "platform/db/CompiledOnce.h"
#include "platform/db/SqlIdentifier.h"
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using korvo::test::DbDriver;
using korvo::test::DbTest;

namespace
{
// Drives CStatement through its whole cycle on a live connection: prepare or execute directly,
// bind, run, fetch, read, and run again on the same handle. Check turns each return code into a
// verdict and logs failures under the given label, so an empty m_log at the end of a test means
// that no step complained. Written data is read back with QueryLong, which uses a statement of its
// own. Each test creates its tables in its own database or schema, so names such as t and calls
// can repeat.
class StatementTest : public DbTest
{};

INSTANTIATE_TEST_SUITE_P(Drivers, StatementTest, ::testing::Values(DbDriver::SQLite, DbDriver::PostgreSQL),
                         korvo::test::DbDriverName);

// The fraction counts nanoseconds, as ODBC defines it: 500000000 is half a second.
SQL_TIMESTAMP_STRUCT Stamp(int year, int month, int day, int hour, int minute, int second, unsigned fraction)
{
    SQL_TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(year);
    t.month = static_cast<SQLUSMALLINT>(month);
    t.day = static_cast<SQLUSMALLINT>(day);
    t.hour = static_cast<SQLUSMALLINT>(hour);
    t.minute = static_cast<SQLUSMALLINT>(minute);
    t.second = static_cast<SQLUSMALLINT>(second);
    t.fraction = fraction;
    return t;
}

// Compares field by field because the ODBC structure has no equality operator. The checks do not
// stop at the first difference, so a failure shows every field that differs.
void ExpectStamp(const SQL_TIMESTAMP_STRUCT& a, const SQL_TIMESTAMP_STRUCT& b)
{
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.fraction, b.fraction);
}

// Thirteen characters but sixteen bytes in UTF-8, since Ä, ° and µ take two bytes each. Code that
// confuses the two lengths cuts or refuses this text.
const char kUtf8[] = "Kessel-Ä °C µ";
} // namespace

TEST_P(StatementTest, PreparedInsertAndSelectRoundTripValuesNullsAndUtf8Text)
{
    m_db.ExecuteSQL(
        "CREATE TABLE samples (id INTEGER PRIMARY KEY, name VARCHAR(64), amount DOUBLE PRECISION, "
        "stamp TIMESTAMP, note TEXT)");
    std::string longText;
    // Stops at 5008 bytes, which is 313 copies of the 16-byte text, so that a long value with
    // multi-byte characters is read back too.
    while (longText.size() < 5000)
        longText += kUtf8;
    // The flags tell NULL from a real zero or empty text. Where a flag is false, the value beside
    // it must be zero or empty, because the read loop compares it all the same.
    struct Row
    {
        LONG id;
        const char* name; // nullptr: NULL
        bool hasAmount;
        double amount;
        bool hasStamp;
        SQL_TIMESTAMP_STRUCT stamp;
        std::string note;
        bool hasNote;
    };
    // The second row is NULL in all columns but the key, the third has an empty name that must not
    // turn into NULL, and its note holds quotes, a semicolon and a comment mark that must pass
    // through as data. The last id is the smallest 32-bit number, written as a subtraction because
    // 2147483648 does not fit an int.
    const Row rows[] = {
        {1, kUtf8, true, 1.5, true, Stamp(2024, 5, 6, 7, 8, 9, 0), longText, true},
        {2, nullptr, false, 0, false, {}, "", false},
        {3, "", true, -0.25, true, Stamp(1999, 12, 31, 23, 59, 58, 500000000), "'quote' \"dq\" ;-- x", true},
        {-2147483647 - 1, "min", true, 1e300, true, Stamp(2038, 1, 19, 3, 14, 8, 123000000), "", true},
    };

    CStatement insert(m_db);
    // Prepared once and run for four rows. A binding stays in force until it is replaced, so the
    // loop sets all five parameters each time, NULLs included; a skipped one would repeat the
    // previous row's value.
    ASSERT_TRUE(
        insert.Check(insert.Prepare("INSERT INTO samples (id, name, amount, stamp, note) VALUES (?,?,?,?,?)"),
                     "Insert - Prepare"));
    for (const Row& row : rows)
    {
        ASSERT_TRUE(insert.Check(insert.SetLongParam(1, row.id), "Insert - Bind1"));
        ASSERT_TRUE(
            insert.Check(row.name ? insert.SetTextParam(2, row.name) : insert.SetNullParam(2, SQL_VARCHAR),
                         "Insert - Bind2"));
        ASSERT_TRUE(insert.Check(row.hasAmount ? insert.SetDoubleParam(3, row.amount)
                                               : insert.SetNullParam(3, SQL_DOUBLE),
                                 "Insert - Bind3"));
        ASSERT_TRUE(insert.Check(row.hasStamp ? insert.SetTimestampParam(4, row.stamp)
                                              : insert.SetNullParam(4, SQL_TYPE_TIMESTAMP),
                                 "Insert - Bind4"));
        ASSERT_TRUE(
            insert.Check(row.hasNote ? insert.SetTextParam(5, row.note) : insert.SetNullParam(5, SQL_VARCHAR),
                         "Insert - Bind5"));
        ASSERT_TRUE(insert.Check(insert.Execute(), "Insert - Exec"));
    }

    CStatement select(m_db);
    ASSERT_TRUE(select.Check(
        select.ExecDirect("SELECT id, name, amount, stamp, note FROM samples ORDER BY id"), "Select - Exec"));
    // ORDER BY id puts the smallest number, stored last, in front: rows[3], then ids 1, 2 and 3.
    for (const Row* row : {&rows[3], &rows[0], &rows[1], &rows[2]})
    {
        SCOPED_TRACE(row->id);
        ASSERT_EQ(select.Fetch(), SQL_SUCCESS);
        LONG id = 0;
        CString name, note;
        double amount = 0;
        SQL_TIMESTAMP_STRUCT stamp{};
        bool nameNull = false, amountNull = false, stampNull = false, noteNull = false;
        EXPECT_TRUE(select.Check(select.GetLong(1, id), "Select - Get1"));
        EXPECT_TRUE(select.Check(select.GetText(2, name, &nameNull), "Select - Get2"));
        EXPECT_TRUE(select.Check(select.GetDouble(3, amount, &amountNull), "Select - Get3"));
        EXPECT_TRUE(select.Check(select.GetTimestamp(4, stamp, &stampNull), "Select - Get4"));
        EXPECT_TRUE(select.Check(select.GetText(5, note, &noteNull), "Select - Get5"));
        EXPECT_EQ(id, row->id);
        EXPECT_EQ(nameNull, row->name == nullptr);
        // A NULL name also reads as empty text, so only the flag checked above tells row 2 from
        // row 3.
        EXPECT_EQ(name.Str(), row->name ? row->name : "");
        EXPECT_EQ(amountNull, !row->hasAmount);
        // Exact equality is intended: the double must survive the round trip unchanged, 1e300
        // included. For a NULL the variable has to be 0 afterwards.
        EXPECT_EQ(amount, row->amount);
        EXPECT_EQ(stampNull, !row->hasStamp);
        ExpectStamp(stamp, row->stamp);
        EXPECT_EQ(noteNull, !row->hasNote);
        EXPECT_EQ(note.Str(), row->note);
        if (row->hasNote)
        {
            // A text is read once: a second read finds nothing left, and says so.
            CString again = "unchanged";
            // The target is emptied even though nothing was read, so a caller that ignores the
            // result does not keep an old value.
            EXPECT_EQ(select.GetText(5, again), SQL_NO_DATA);
            EXPECT_EQ(again, "");
        }
    }
    // The end of the rows is a normal result; the log checked next must still be empty.
    EXPECT_EQ(select.Fetch(), SQL_NO_DATA);
    EXPECT_TRUE(m_log.Lines().empty());

    // The same through bound columns.
    ASSERT_EQ(select.CloseCursor(), SQL_SUCCESS);
    SQLINTEGER id = 0;
    char name[65] = {};
    SQLLEN idIndicator = 0, nameIndicator = 0;
    // From here on Fetch writes straight into these variables, so they must stay alive while the
    // binding exists.
    ASSERT_TRUE(select.Check(select.BindCol(1, SQL_C_SLONG, &id, 0, &idIndicator), "Bound - Bind1"));
    ASSERT_TRUE(
        select.Check(select.BindCol(2, SQL_C_CHAR, name, sizeof(name), &nameIndicator), "Bound - Bind2"));
    ASSERT_TRUE(select.Check(select.ExecDirect("SELECT id, name FROM samples WHERE id IN (1, 2) ORDER BY id"),
                             "Bound - Exec"));
    ASSERT_EQ(select.Fetch(), SQL_SUCCESS);
    // No Get call is needed: the fetch itself has filled the variables.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(nameIndicator, static_cast<SQLLEN>(std::strlen(kUtf8)));
    EXPECT_STREQ(name, kUtf8);
    ASSERT_EQ(select.Fetch(), SQL_SUCCESS);
    EXPECT_EQ(id, 2);
    // For a bound column NULL shows only in the indicator, so the name buffer is not looked at for
    // this row.
    EXPECT_EQ(nameIndicator, SQL_NULL_DATA);
    EXPECT_EQ(select.Fetch(), SQL_NO_DATA);
    // The statement was declared before the bound variables and so outlives them. Unbinding
    // removes their addresses from the handle before they disappear.
    EXPECT_EQ(select.Unbind(), SQL_SUCCESS);
}

TEST_P(StatementTest, ParameterArraysSendEveryRowIncludingAPartialLastBatch)
{
    m_db.ExecuteSQL(
        "CREATE TABLE series (id INTEGER PRIMARY KEY, label VARCHAR(16), amount DOUBLE PRECISION)");
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.Prepare("INSERT INTO series (id, label, amount) VALUES (?,?,?)"),
                           "Series - Prepare"));
    // Columns of the array count from 0, while the single parameters of a statement count from 1.
    // The 16 is the label's width in characters, and 100 is the most rows one execution can send.
    CParamArray params(
        {{SQL_C_SLONG, SQL_INTEGER}, {SQL_C_CHAR, SQL_VARCHAR, 16}, {SQL_C_DOUBLE, SQL_DOUBLE}}, 100);

    constexpr LONG total = 250;
    LONG next = 0;
    std::vector<SQLULEN> batches;
    while (next < total)
    {
        // For 250 rows this gives 100, 100 and then 50, since the last round has only 250 - 200
        // left.
        const SQLULEN rows = std::min<SQLULEN>(params.GetCapacity(), static_cast<SQLULEN>(total - next));
        // r starts again in each batch, while next runs on from 0 to 249 and becomes the id.
        for (SQLULEN r = 0; r < rows; ++r, ++next)
        {
            ASSERT_TRUE(params.SetLong(r, 0, next));
            ASSERT_TRUE(params.SetText(r, 1, next % 2 ? kUtf8 : ("n" + std::to_string(next)).c_str()));
            // Slots are reused between batches: row 0 is NULL for id 0 but holds 50.0 for id 100,
            // so setting a value has to lift the earlier NULL. The count of amounts below would be
            // too low otherwise.
            if (next % 7 == 0)
                ASSERT_TRUE(params.SetNull(r, 2));
            else
                ASSERT_TRUE(params.SetDouble(r, 2, next * 0.5));
        }
        ASSERT_TRUE(stmt.Check(stmt.ExecuteArray(params, rows), "Series - Exec"));
        EXPECT_EQ(params.GetRowsProcessed(), rows);
        // Looks past the rows sent up to the full capacity: in the last batch slots 50 to 99 still
        // hold old values and must be reported as unused.
        for (SQLULEN r = 0; r < params.GetCapacity(); ++r)
        {
            const SQLUSMALLINT status = params.GetRowStatus(r);
            if (r < rows)
                EXPECT_TRUE(status == SQL_PARAM_SUCCESS || status == SQL_PARAM_SUCCESS_WITH_INFO) << r;
            else
                EXPECT_EQ(status, SQL_PARAM_UNUSED) << r;
        }
        batches.push_back(rows);
    }
    EXPECT_EQ(batches, (std::vector<SQLULEN>{100, 100, 50}));

    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM series"), total);
    // The ids 0 to 249 add up to 250 * 249 / 2 = 31125, so a row that is lost, doubled or taken
    // from a wrong slot shows up even when the count is right.
    EXPECT_EQ(QueryLong("SELECT SUM(id) FROM series"), total * (total - 1) / 2);
    // Ids divisible by 7 are 0, 7, up to 245, which makes (250 + 6) / 7 = 36 NULLs; COUNT(amount)
    // skips them and gives 214.
    EXPECT_EQ(QueryLong("SELECT COUNT(amount) FROM series"), total - (total + 6) / 7);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM series WHERE label = 'Kessel-Ä °C µ'"), total / 2);
    // Id 249 is the last row of the partial batch. It is not divisible by 7, so its amount is
    // 124.5, and twice that is 249.
    EXPECT_EQ(QueryLong("SELECT CAST(amount * 2 AS INTEGER) FROM series WHERE id = 249"), 249);

    // The same statement runs with single values again afterwards.
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 1000), "Single - Bind1"));
    ASSERT_TRUE(stmt.Check(stmt.SetTextParam(2, "single"), "Single - Bind2"));
    ASSERT_TRUE(stmt.Check(stmt.SetNullParam(3, SQL_DOUBLE), "Single - Bind3"));
    ASSERT_TRUE(stmt.Check(stmt.Execute(), "Single - Exec"));
    // Exactly one more row: the single execution must not send the old array again.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM series"), total + 1);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_P(StatementTest, ParameterArraysRefuseWhatDoesNotFit)
{
    // Three rows, and a text column four characters wide.
    CParamArray params({{SQL_C_SLONG, SQL_INTEGER}, {SQL_C_CHAR, SQL_VARCHAR, 4}}, 3);
    EXPECT_TRUE(params.SetText(0, 1, "ÄÄÄÄ")); // four characters, eight bytes
    // A refused value leaves the slot as it was: the last query of this test still finds "ÄÄÄÄ" in
    // row 0.
    EXPECT_FALSE(params.SetText(0, 1, "12345"));
    EXPECT_FALSE(params.SetText(3, 1, "x"));   // no such row
    EXPECT_FALSE(params.SetLong(0, 2, 1));     // no such column
    EXPECT_FALSE(params.SetDouble(0, 0, 1.0)); // not a double column
    EXPECT_FALSE(params.SetLong(0, 1, 1));

    m_db.ExecuteSQL("CREATE TABLE t (id INTEGER, name VARCHAR(4))");
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.Prepare("INSERT INTO t VALUES (?,?)"), "T - Prepare"));
    // No rows at all, or more than the capacity of 3, is refused as an error and inserts nothing,
    // as the counts below confirm.
    EXPECT_EQ(stmt.ExecuteArray(params, 0), SQL_ERROR);
    EXPECT_EQ(stmt.ExecuteArray(params, 4), SQL_ERROR);
    // Rows never set are NULL.
    ASSERT_TRUE(stmt.Check(stmt.ExecuteArray(params, 2), "T - Exec"));
    // No id was ever set successfully, so both rows sent have NULL there. Only row 0 has a name.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM t WHERE id IS NULL"), 2);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM t WHERE name = 'ÄÄÄÄ'"), 1);
}

TEST_P(StatementTest, SyntaxErrorGivesStateNativeCodeAndMessage)
{
    CStatement stmt(m_db);
    ASSERT_EQ(stmt.ExecDirect("SELEC 1"), SQL_ERROR);
    const auto records = stmt.GetDiagRecords();
    ASSERT_EQ(records.size(), 1u);
    // PostgreSQL gives the standard state for a syntax error; the SQLite driver reports the
    // general HY000, which is why callers cannot tell the kind of error from the state alone.
    EXPECT_EQ(records[0].state, IsPostgreSql() ? "42601" : "HY000");
    EXPECT_EQ(records[0].native, 1);
    EXPECT_NE(records[0].message.Find("syntax error"), -1) << records[0].message.Str();
    // On SQLite the state HY000 is shared with constraint errors, so this also shows that the
    // state by itself does not make an integrity violation.
    EXPECT_FALSE(stmt.IsIntegrityViolation());
    // The handle is usable afterwards.
    ASSERT_TRUE(stmt.Check(stmt.ExecDirect("SELECT 3"), "After - Exec"));
    ASSERT_EQ(stmt.Fetch(), SQL_SUCCESS);
    LONG value = 0;
    EXPECT_EQ(stmt.GetLong(1, value), SQL_SUCCESS);
    EXPECT_EQ(value, 3);
}

TEST_P(StatementTest, DuplicateKeyOnAPreparedInsertIsAnIntegrityViolation)
{
    m_db.ExecuteSQL("CREATE TABLE keyed (id INTEGER PRIMARY KEY)");
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.Prepare("INSERT INTO keyed (id) VALUES (?)"), "Keyed - Prepare"));
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 5), "Keyed - Bind"));
    ASSERT_TRUE(stmt.Check(stmt.Execute(), "Keyed - Exec1"));
    // Nothing is bound in between, so the same 5 goes in a second time and meets the primary key.
    EXPECT_EQ(stmt.Execute(), SQL_ERROR);
    // Asked before the handle is used again, because the answer concerns the execution that has
    // just failed.
    EXPECT_TRUE(stmt.IsIntegrityViolation());
    // A new value goes in on the same handle.
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 6), "Keyed - Bind"));
    EXPECT_TRUE(stmt.Check(stmt.Execute(), "Keyed - Exec2"));
    // The values 5 and 6; the refused run has left nothing behind.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM keyed"), 2);
}

// The form SQLite's driver compiles once behaves as the statement itself: every row of a
// parameter array with a partial last batch, single values on the same handle, a duplicate key
// refused as an integrity violation and the rows after it going in again.
TEST_P(StatementTest, StatementCompiledOnceWritesWhatThePlainStatementWrites)
{
    m_db.ExecuteSQL("CREATE TABLE once (id INTEGER PRIMARY KEY, label VARCHAR(16), amount DOUBLE PRECISION)");
    // On SQLite the result is a rewritten statement that starts with WITH; on PostgreSQL the text
    // comes back unchanged. The rest of the test runs the same way on either form.
    const CString text = CompiledOnceText(m_db.m_hdbc, "INSERT INTO once VALUES (?,?,?)");
    if (GetParam() == DbDriver::SQLite)
        EXPECT_EQ(text.Left(5), "WITH ");
    else
        EXPECT_EQ(text, "INSERT INTO once VALUES (?,?,?)");
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.Prepare(text.GetString()), "Once - Prepare"));
    CParamArray params(
        {{SQL_C_SLONG, SQL_INTEGER}, {SQL_C_CHAR, SQL_VARCHAR, 16}, {SQL_C_DOUBLE, SQL_DOUBLE}}, 40);
    constexpr LONG total = 100;
    // first takes the values 0, 40 and 80, which gives batches of 40, 40 and 20 rows.
    for (LONG first = 0; first < total; first += 40)
    {
        const SQLULEN rows = std::min<SQLULEN>(40, static_cast<SQLULEN>(total - first));
        for (SQLULEN r = 0; r < rows; ++r)
        {
            const LONG id = first + static_cast<LONG>(r);
            ASSERT_TRUE(params.SetLong(r, 0, id));
            ASSERT_TRUE(params.SetText(r, 1, id % 2 ? kUtf8 : ("n" + std::to_string(id)).c_str()));
            if (id % 7 == 0)
                ASSERT_TRUE(params.SetNull(r, 2));
            else
                ASSERT_TRUE(params.SetDouble(r, 2, id * 0.5));
        }
        ASSERT_TRUE(stmt.Check(stmt.ExecuteArray(params, rows), "Once - Exec"));
        EXPECT_EQ(params.GetRowsProcessed(), rows);
    }
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM once"), total);
    // The ids 0 to 99 add up to 100 * 99 / 2 = 4950.
    EXPECT_EQ(QueryLong("SELECT SUM(id) FROM once"), total * (total - 1) / 2);
    // The multiples of 7 from 0 to 98 are (100 + 6) / 7 = 15 NULLs, which leaves 85 amounts.
    EXPECT_EQ(QueryLong("SELECT COUNT(amount) FROM once"), total - (total + 6) / 7);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM once WHERE label = 'Kessel-Ä °C µ'"), total / 2);
    EXPECT_EQ(QueryLong("SELECT CAST(amount * 2 AS INTEGER) FROM once WHERE id = 99"), 99);

    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 5), "Single - Bind1"));
    ASSERT_TRUE(stmt.Check(stmt.SetTextParam(2, "again"), "Single - Bind2"));
    ASSERT_TRUE(stmt.Check(stmt.SetNullParam(3, SQL_DOUBLE), "Single - Bind3"));
    // Id 5 already came in with the first batch, so the primary key refuses this row.
    EXPECT_EQ(stmt.Execute(), SQL_ERROR);
    EXPECT_TRUE(stmt.IsIntegrityViolation());
    // Only the id is bound anew. The label and the NULL amount stay bound through the failed run.
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 1000), "Single - Bind1"));
    ASSERT_TRUE(stmt.Check(stmt.Execute(), "Single - Exec"));
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM once"), total + 1);
    // A count of one shows both that the refused row left nothing and that the label was still
    // bound for the row with id 1000.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM once WHERE label = 'again'"), 1);
}

TEST_P(StatementTest, RowCountAndResultsOfUpdates)
{
    m_db.ExecuteSQL("CREATE TABLE t (id INTEGER, flag INTEGER)");
    m_db.ExecuteSQL("INSERT INTO t VALUES (1, 0)");
    m_db.ExecuteSQL("INSERT INTO t VALUES (2, 0)");
    m_db.ExecuteSQL("INSERT INTO t VALUES (3, 1)");
    CStatement stmt(m_db);
    SQLLEN count = -1;
    // Rows 1 and 2 have flag 0, so two rows change.
    ASSERT_TRUE(stmt.Check(stmt.ExecDirect("UPDATE t SET flag = 2 WHERE flag = 0"), "Update - Exec1"));
    ASSERT_EQ(stmt.RowCount(count), SQL_SUCCESS);
    EXPECT_EQ(count, 2);
    SQLSMALLINT columns = -1;
    // No columns means that the statement has no result set to fetch from; this is how a caller
    // can tell an update from a query.
    EXPECT_EQ(stmt.NumResultCols(columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 0);
    // An UPDATE that matches no row answers SQL_NO_DATA under ODBC 3. That is not an error, and
    // code that compares with SQL_SUCCESS alone would take it for one.
    EXPECT_EQ(stmt.ExecDirect("UPDATE t SET flag = 3 WHERE id = 99"), SQL_NO_DATA);
    ASSERT_EQ(stmt.RowCount(count), SQL_SUCCESS);
    // The count must be written again: the variable still held 2 from the first update.
    EXPECT_EQ(count, 0);
}

TEST_P(StatementTest, DiscardResultsLetsTheHandleRunAgain)
{
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.ExecDirect("SELECT 1"), "First - Exec"));
    // The row of the first SELECT has not been fetched. Its open result has to go before the
    // handle can run another statement.
    EXPECT_TRUE(stmt.Check(stmt.DiscardResults(), "First - Discard"));
    ASSERT_TRUE(stmt.Check(stmt.ExecDirect("SELECT 2"), "Second - Exec"));
    ASSERT_EQ(stmt.Fetch(), SQL_SUCCESS);
    LONG value = 0;
    EXPECT_EQ(stmt.GetLong(1, value), SQL_SUCCESS);
    EXPECT_EQ(value, 2);
    // A single SELECT has one result, so there is nothing further to move to.
    EXPECT_EQ(stmt.MoreResults(), SQL_NO_DATA);
    EXPECT_EQ(stmt.CloseCursor(), SQL_SUCCESS);
    EXPECT_EQ(stmt.CloseCursor(), SQL_SUCCESS); // harmless without a cursor
}

TEST_P(StatementTest, FunctionCallEscapeRunsTwiceOnOneHandle)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "routines are PostgreSQL functions";
    m_db.ExecuteSQL("CREATE TABLE calls (a INTEGER, b VARCHAR(20))");
    // The function returns a value, so calling it leaves a result set on the handle although its
    // purpose is the insert. That result is what the second run on the handle depends on.
    m_db.ExecuteSQL("CREATE FUNCTION add_call(a INTEGER, b VARCHAR) RETURNS INTEGER LANGUAGE plpgsql AS "
                    "$$ BEGIN INSERT INTO calls VALUES (a, b); RETURN a * 10; END $$");
    CStatement stmt(m_db);
    ASSERT_TRUE(stmt.Check(stmt.Prepare("{call add_call(?,?)}"), "AddCall - Prepare"));
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 4), "AddCall - Bind1"));
    ASSERT_TRUE(stmt.Check(stmt.SetTextParam(2, kUtf8), "AddCall - Bind2"));
    // Call executes the prepared statement, logs a failure under the label and clears the result,
    // so the next bind and run can follow at once.
    EXPECT_TRUE(stmt.Call("AddCall - Exec1"));
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 5), "AddCall - Bind1"));
    // Only the first parameter was bound again; the text is still the one from the first call.
    EXPECT_TRUE(stmt.Call("AddCall - Exec2"));
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM calls"), 2);
    // The two calls stored 4 and 5.
    EXPECT_EQ(QueryLong("SELECT SUM(a) FROM calls"), 9);
    EXPECT_TRUE(m_log.Lines().empty());

    // Why the call closes the result: executed plainly, the handle refuses a second run.
    ASSERT_TRUE(stmt.Check(stmt.Execute(), "Plain - Exec1"));
    EXPECT_EQ(stmt.Execute(), SQL_ERROR);
    // HY010 is ODBC's function sequence error: the result of the plain run is still open.
    EXPECT_EQ(stmt.GetDiagRecords().at(0).state, "HY010");
    EXPECT_TRUE(stmt.Call("AddCall - Exec3"));
    // Two calls from before, one plain run and Exec3 make four. The refused run did not reach the
    // function.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM calls"), 4);

    // A failing call is logged with its label and the next one works.
    ASSERT_TRUE(stmt.Check(stmt.SetNullParam(1, SQL_INTEGER), "AddCall - Bind1"));
    // The function's own parameter has no length limit, so the text gets in and fails at the
    // insert into VARCHAR(20). The error therefore arises inside the routine, not while binding.
    ASSERT_TRUE(stmt.Check(stmt.SetTextParam(2, "much too long for the column"), "AddCall - Bind2"));
    // Emptied so that the single line expected below can come only from the failing call.
    m_log.Clear();
    EXPECT_FALSE(stmt.Call("AddCall - Exec4"));
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(m_log.Lines()[0].rfind("AddCall - Exec4\n", 0), 0u);
    // The first parameter is still bound to NULL, which column a accepts, so only the text has to
    // be replaced.
    ASSERT_TRUE(stmt.Check(stmt.SetTextParam(2, "short"), "AddCall - Bind2"));
    EXPECT_TRUE(stmt.Call("AddCall - Exec5"));
    // Exec5 adds the fifth row; the failed Exec4 added none.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM calls"), 5);
}

TEST_P(StatementTest, ProceduresNeedTheNativeCall)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "routines are PostgreSQL functions";
    m_db.ExecuteSQL("CREATE TABLE calls (a INTEGER)");
    m_db.ExecuteSQL("CREATE PROCEDURE add_row(a INTEGER) LANGUAGE plpgsql AS "
                    "$$ BEGIN INSERT INTO calls VALUES (a); END $$");
    CStatement stmt(m_db);
    // Written as the server's own CALL statement, not as the ODBC escape in braces, and run
    // through the same Call method as a function.
    ASSERT_TRUE(stmt.Check(stmt.Prepare("CALL add_row(?)"), "AddRow - Prepare"));
    ASSERT_TRUE(stmt.Check(stmt.SetLongParam(1, 7), "AddRow - Bind"));
    EXPECT_TRUE(stmt.Call("AddRow - Exec1"));
    EXPECT_TRUE(stmt.Call("AddRow - Exec2"));
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM calls"), 2);

    // The driver turns the escape into a SELECT, which a procedure refuses. Should a driver
    // update change this, the escape could serve procedures too.
    CStatement escape(m_db);
    // ExecDirect prepares and runs in one step, so the parameter has to be bound beforehand.
    ASSERT_TRUE(escape.Check(escape.SetLongParam(1, 8), "Escape - Bind"));
    EXPECT_EQ(escape.ExecDirect("{call add_row(?)}"), SQL_ERROR);
    // PostgreSQL's state for a wrong object type: the name was found, but it is a procedure and
    // not a function.
    EXPECT_EQ(escape.GetDiagRecords().at(0).state, "42809");
}

TEST_P(StatementTest, CatalogCallsFindTablesColumnsAndTypes)
{
    m_db.ExecuteSQL("CREATE TABLE ARCH_S1 (TIME INTEGER, ID_PARAM INTEGER, VALUE DOUBLE PRECISION, "
                    "TEXT VARCHAR(40))");
    m_db.ExecuteSQL("CREATE TABLE ARCHXS1 (id INTEGER)"); // matches "ARCH_S1" as a pattern
    // Catalog calls compare with the name as it is stored. PostgreSQL folds unquoted names to
    // lower case and SQLite keeps them as written, so the name must be folded before it is
    // searched for.
    const CString table = FoldSqlIdentifier(m_db.m_hdbc, "ARCH_S1");
    EXPECT_EQ(table, IsPostgreSql() ? "arch_s1" : "ARCH_S1");
    EXPECT_EQ(m_db.GetInfoShort(SQL_IDENTIFIER_CASE), IsPostgreSql() ? SQL_IC_LOWER : SQL_IC_SENSITIVE);
    EXPECT_EQ(m_db.GetInfoShort(SQL_MAX_COLUMN_NAME_LEN), IsPostgreSql() ? 63 : 255);

    // Returns the names of the tables that match a pattern. The loop ends at the first result
    // other than SQL_SUCCESS, and column 3 of the ODBC table list is the table name.
    auto tableNames = [&](const CString& pattern) {
        std::vector<std::string> names;
        CStatement stmt(m_db);
        EXPECT_TRUE(stmt.Check(stmt.Tables(nullptr, CatalogSchema(), pattern, "TABLE"), "Tables - Exec"));
        while (stmt.Fetch() == SQL_SUCCESS)
        {
            CString name;
            EXPECT_TRUE(stmt.Check(stmt.GetText(3, name), "Tables - Get"));
            names.push_back(name.Str());
        }
        return names;
    };
    const std::string tableName = table.Str();
    const std::string decoy = FoldSqlIdentifier(m_db.m_hdbc, "ARCHXS1").Str();
    // Unescaped, "_" stands for any one character, so the name also matches ARCHXS1. The vectors
    // are compared in order, with the real table first.
    EXPECT_EQ(tableNames(table), (std::vector<std::string>{tableName, decoy}));
    // Once "_" is escaped it matches only itself, and the decoy drops out.
    EXPECT_EQ(tableNames(EscapeSearchPattern(m_db.m_hdbc, table)), (std::vector<std::string>{tableName}));

    CStatement columns(m_db);
    // The null column pattern asks for all columns. Without the escape the decoy's id column would
    // be listed as well.
    ASSERT_TRUE(columns.Check(
        columns.Columns(nullptr, CatalogSchema(), EscapeSearchPattern(m_db.m_hdbc, table), nullptr),
        "Columns - Exec"));
    struct Column
    {
        const char* name;
        SQLSMALLINT type;
    };
    // Listed in the order of the CREATE TABLE, which is the order the rows come in. The two
    // drivers report DOUBLE PRECISION under different type codes, so code that reads the catalog
    // has to accept both SQL_FLOAT and SQL_DOUBLE.
    const Column expected[] = {
        {"TIME", SQL_INTEGER},
        {"ID_PARAM", SQL_INTEGER},
        {"VALUE", static_cast<SQLSMALLINT>(IsPostgreSql() ? SQL_FLOAT : SQL_DOUBLE)},
        {"TEXT", SQL_VARCHAR},
    };
    for (const Column& c : expected)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(columns.Fetch(), SQL_SUCCESS);
        CString name;
        LONG type = 0;
        // In the ODBC column list, column 4 is the column name and column 5 its SQL type code.
        EXPECT_TRUE(columns.Check(columns.GetText(4, name), "Columns - Get4"));
        EXPECT_TRUE(columns.Check(columns.GetLong(5, type), "Columns - Get5"));
        EXPECT_EQ(name, FoldSqlIdentifier(m_db.m_hdbc, c.name));
        EXPECT_EQ(type, c.type);
    }
    // Four columns and no more, so no other table has slipped in.
    EXPECT_EQ(columns.Fetch(), SQL_NO_DATA);

    CStatement types(m_db);
    // Asks the driver which of its own types stands for a timestamp. The name differs between
    // databases, so only its presence is checked, together with the type code.
    ASSERT_TRUE(types.Check(types.GetTypeInfo(SQL_TYPE_TIMESTAMP), "Types - Exec"));
    ASSERT_EQ(types.Fetch(), SQL_SUCCESS);
    CString typeName;
    LONG dataType = 0;
    EXPECT_TRUE(types.Check(types.GetText(1, typeName), "Types - Get1"));
    EXPECT_TRUE(types.Check(types.GetLong(2, dataType), "Types - Get2"));
    EXPECT_FALSE(typeName.IsEmpty());
    EXPECT_EQ(dataType, SQL_TYPE_TIMESTAMP);
}

TEST(StatementEscapeSearchPatternTest, EscapesWildcardsAndTheEscape)
{
    // In the C++ literals "\\" is a single backslash, so ARCHIV_S becomes ARCHIV\_S.
    EXPECT_EQ(EscapeSearchPatternWith("ARCHIV_S", "\\"), "ARCHIV\\_S");
    // The escape character itself is doubled, or it would change the meaning of the character
    // after it: a%b\c becomes a\%b\\c.
    EXPECT_EQ(EscapeSearchPatternWith("a%b\\c", "\\"), "a\\%b\\\\c");
    // With an empty or null escape there is nothing to escape with, so the name comes back
    // unchanged and its "_" still works as a wildcard.
    EXPECT_EQ(EscapeSearchPatternWith("ARCHIV_S", ""), "ARCHIV_S");
    EXPECT_EQ(EscapeSearchPatternWith("ARCHIV_S", nullptr), "ARCHIV_S");
    // A null name gives an empty pattern.
    EXPECT_EQ(EscapeSearchPatternWith(nullptr, "\\"), "");
}
