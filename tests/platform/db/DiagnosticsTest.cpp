// The checker of ODBC results: its log lines with labels for every kind of result, on
// real diagnostics of both drivers; the log sink; the class library's texts of records;
// and the integrity-violation classifier.
#include "platform/db/Diagnostics.h"

#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

using korvo::test::DbDriver;
using korvo::test::DbTest;
using korvo::test::OdbcLogCapture;

namespace
{
// Turns ODBC return codes and diagnostic records into log lines, texts and verdicts, and compares
// them with fixed expectations. The parameterized cases run once for each driver on the connection
// that the base class opens: a statement produces a real return code, CheckOdbcReturn accepts or
// refuses it, and m_log shows what was written. The plain cases need no database and pass in
// return codes or hand-built records. The log sink is shared between tests, so a test that
// replaces it has to hand the earlier one back.
class DiagnosticsTest : public DbTest
{};

// The name generator puts the driver's name at the end of each test name, as in
// Drivers/DiagnosticsTest.LongMessagesAreReadWhole/SQLite, so a filter can pick one driver.
INSTANTIATE_TEST_SUITE_P(Drivers, DiagnosticsTest, ::testing::Values(DbDriver::SQLite, DbDriver::PostgreSQL),
                         korvo::test::DbDriverName);
} // namespace

TEST_P(DiagnosticsTest, ErrorsAreLoggedWithTheLabelAndFail)
{
    CStatement stmt(m_db);
    const SQLRETURN rc = stmt.ExecDirect("SELEC 1");
    ASSERT_EQ(rc, SQL_ERROR);
    // The check has to follow the failed call directly: ODBC drops a handle's diagnostic records
    // when the next function is called on that handle.
    EXPECT_FALSE(CheckOdbcReturn(rc, SQL_HANDLE_STMT, stmt.GetHandle(), "SaveGroup - Exec1"));
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The label stands on the first line, then the message, then the state line without a line
    // break at its end. SQLite's leading "[SQLite]" moves out of the message into Origin; the
    // PostgreSQL message has no bracketed prefix, so its Origin stays empty.
    if (IsPostgreSql())
        EXPECT_EQ(lines[0], "SaveGroup - Exec1\nERROR: syntax error at or near \"SELEC\";\n"
                            "Error while executing the query\nState:42601,Native:1,Origin:");
    else
        EXPECT_EQ(
            lines[0],
            "SaveGroup - Exec1\nnear \"SELEC\": syntax error (1)\nState:HY000,Native:1,Origin:[SQLite]");
}

TEST_P(DiagnosticsTest, SuccessWithInformationIsLoggedAndAccepted)
{
    // A text value read into a buffer too small for it is the same warning on every driver.
    CStatement stmt(m_db);
    ASSERT_EQ(stmt.ExecDirect("SELECT 'abcdef'"), SQL_SUCCESS);
    ASSERT_EQ(stmt.Fetch(), SQL_SUCCESS);
    // Three bytes hold "ab" and the terminating zero, so the six letters are cut and the driver
    // answers with a warning instead of plain success.
    char small[3];
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_CHAR, small, sizeof(small), &indicator);
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CheckOdbcReturn(rc, SQL_HANDLE_STMT, stmt, "LoadProjData- Fetch1"));
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests a prefix. The drivers word
    // the warning differently, which is why only the label and the state 01004 are compared.
    EXPECT_EQ(lines[0].rfind("LoadProjData- Fetch1\n", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("State:01004,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].back(), '\n');
}

TEST_P(DiagnosticsTest, OtherResultsFollowTheirRules)
{
    struct Case
    {
        SQLRETURN result;
        BOOL accepted;
        const char* line; // nullptr: nothing logged
    };
    // SQL_NO_DATA is the normal end of a fetch loop and must neither fail nor log. A result
    // without a rule of its own is refused and logged by its number: SQL_NEED_DATA is 99,
    // SQL_STILL_EXECUTING is 2.
    const Case cases[] = {
        {SQL_SUCCESS, TRUE, nullptr},
        {SQL_NO_DATA, TRUE, nullptr},
        {SQL_INVALID_HANDLE, FALSE, "LoadGroup - Fetch2\nODBC Error, Invalid handle"},
        {SQL_NEED_DATA, FALSE, "LoadGroup - Fetch2\nODBC unexpected result 99"},
        {SQL_STILL_EXECUTING, FALSE, "LoadGroup - Fetch2\nODBC unexpected result 2"},
    };
    // Nothing is executed on this handle. It is valid but has no diagnostics, so the outcome
    // depends on the return code passed in.
    CStatement stmt(m_db);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // Emptied for each case, so that the line count below belongs to this case alone.
        m_log.Clear();
        EXPECT_EQ(CheckOdbcReturn(c.result, SQL_HANDLE_STMT, stmt.GetHandle(), "LoadGroup - Fetch2"),
                  c.accepted);
        const auto lines = m_log.Lines();
        if (c.line)
        {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.line);
        }
        else
        {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(DiagnosticsLogSinkTest, LinesGoToStandardErrorUntilASinkIsInstalled)
{
    // Installing an empty sink returns the one in place before. It must be empty too, which holds
    // only if each earlier capture has restored what it replaced.
    const OdbcLogSink none = SetOdbcLogSink({});
    EXPECT_FALSE(none);
    ::testing::internal::CaptureStderr();
    OdbcLog("Label\nline");
    // The line break at the end is added on the way to standard error; a sink gets the line
    // without it, as the comparison inside the block below shows.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Label\nline\n");

    {
        // The block ends the capture's life before the last check, because its destructor is what
        // puts the previous sink back.
        OdbcLogCapture capture;
        ::testing::internal::CaptureStderr();
        // A null handle has no records to read, so a fixed text follows the label. Standard error
        // must stay empty, since the installed sink takes the line instead of sharing it.
        EXPECT_FALSE(CheckOdbcReturn(SQL_ERROR, SQL_HANDLE_STMT, SQL_NULL_HSTMT, "Step"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0], "Step\nODBC Error, no diagnostic record");
    }
    // The capture gave the previous (empty) sink back.
    EXPECT_FALSE(SetOdbcLogSink({}));
}

TEST(DiagnosticsOdbcTextTest, RecordsBecomeTheClassLibrarysTexts)
{
    // The four shapes of a message: two bracketed prefixes, one, none, and a bracket that is never
    // closed.
    const std::vector<OdbcDiagRecord> records = {
        {"IM002", 0, "[unixODBC][Driver Manager]Data source name not found"},
        {"HY000", 19, "[SQLite]UNIQUE constraint failed: t.id (19)"},
        {"42601", 1, "ERROR: syntax error;\nError while executing the query"},
        {"HY000", 0, "[unterminated origin"},
    };
    // Leading bracketed parts are dropped and a line break follows each message. The unclosed
    // bracket is no origin, so that message stays whole here and its Origin below is empty.
    EXPECT_EQ(OdbcErrorText(records),
              "Data source name not found\nUNIQUE constraint failed: t.id (19)\n"
              "ERROR: syntax error;\nError while executing the query\n[unterminated origin\n");
    EXPECT_EQ(OdbcStateText(records), "State:IM002,Native:0,Origin:[unixODBC][Driver Manager]\n"
                                      "State:HY000,Native:19,Origin:[SQLite]\n"
                                      "State:42601,Native:1,Origin:\n"
                                      "State:HY000,Native:0,Origin:\n");
    // The log line joins the label, the error text and the state text, and loses the state text's
    // final line break.
    EXPECT_EQ(FormatOdbcLogLine("Op - Exec1", {records[1]}),
              "Op - Exec1\nUNIQUE constraint failed: t.id (19)\nState:HY000,Native:19,Origin:[SQLite]");
    EXPECT_EQ(OdbcErrorText({}), "");
}

TEST(DiagnosticsIntegrityViolationTest, ClassifiesStatesAndSqliteConstraintErrors)
{
    struct Case
    {
        OdbcDiagRecord record;
        bool integrity;
        bool duplicate;
    };
    // States of class 23 count as integrity violations, but only 23505 also says duplicate key;
    // the general 23000 leaves the kind open. SQLite reports HY000 or S1000, so there native code
    // 19 together with the "[SQLite]" prefix decides, and the wording separates unique keys from
    // NOT NULL and CHECK. Code 19 without the prefix, the four-character state "2300" and native
    // code 23 under state 08001 must not match.
    const Case cases[] = {
        {{"23505", 1, "ERROR: duplicate key value violates unique constraint"}, true, true},
        {{"23000", 0, "Integrity constraint violation"}, true, false},
        {{"23503", 1, "ERROR: insert or update violates foreign key constraint"}, true, false},
        {{"23502", 1, "ERROR: null value in column \"name\" violates not-null constraint"}, true, false},
        {{"HY000", 19, "[SQLite]UNIQUE constraint failed: t.id (19)"}, true, true},
        {{"HY000", 19, "[SQLite]PRIMARY KEY must be unique (19)"}, true, true},
        {{"HY000", 19, "[SQLite]columns a, b are not unique (19)"}, true, true},
        {{"S1000", 19, "[SQLite]NOT NULL constraint failed: t.name (19)"}, true, false},
        {{"HY000", 19, "[SQLite]CHECK constraint failed: amount >= 0 (19)"}, true, false},
        {{"HY000", 19, "some other driver's error 19"}, false, false},
        {{"HY000", 1, "[SQLite]near \"SELEC\": syntax error (1)"}, false, false},
        {{"42601", 1, "ERROR: syntax error"}, false, false},
        {{"2300", 0, "short state"}, false, false},
        {{"08001", 23, "connection failed"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record.message.Str());
        EXPECT_EQ(IsIntegrityViolation(c.record), c.integrity);
        EXPECT_EQ(IsDuplicateKey(c.record), c.duplicate);
    }
    // One matching record is enough, even behind an unrelated one, and an empty list matches
    // nothing. The indexes refer to the table above, so a row inserted there shifts them: 11 is
    // the syntax error, 0 and 4 are duplicate keys, 3 and 7 are NOT NULL violations.
    EXPECT_TRUE(IsIntegrityViolation(std::vector<OdbcDiagRecord>{cases[11].record, cases[0].record}));
    EXPECT_FALSE(IsIntegrityViolation(std::vector<OdbcDiagRecord>{}));
    EXPECT_TRUE(IsDuplicateKey(std::vector<OdbcDiagRecord>{cases[11].record, cases[4].record}));
    EXPECT_FALSE(IsDuplicateKey(std::vector<OdbcDiagRecord>{cases[7].record, cases[3].record}));
}

TEST_P(DiagnosticsTest, LongMessagesAreReadWhole)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "the SQLite driver cuts its messages to 512 bytes itself";
    // The PostgreSQL driver splits a message into records of the reader's buffer size.
    const std::string text(2000, 'x');
    CStatement stmt(m_db);
    ASSERT_EQ(stmt.ExecDirect(("DO $$ BEGIN RAISE EXCEPTION '" + text + "'; END $$").c_str()), SQL_ERROR);
    const auto records = stmt.GetDiagRecords();
    // The pieces must come back joined as a single record.
    ASSERT_EQ(records.size(), 1u);
    // "ERROR: " takes seven characters, so the text begins at position 7. Finding all 2000 letters
    // in one run shows that nothing was lost or added where the pieces meet.
    EXPECT_EQ(records[0].message.Find(text.c_str()), 7) << records[0].message.Str();
}
