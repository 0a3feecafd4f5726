// CDatabase against both drivers: connecting and its failures, direct execution and its
// exceptions, transactions, integrity violations, and the connect string without password.
#include "platform/db/Database.h"

#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using korvo::test::DbDriver;
using korvo::test::DbTest;

namespace
{
// Gives the suite its own name. The connection m_db, the folder, the log and the query helpers
// come from DbTest.
class DatabaseTest : public DbTest
{};

// Each TEST_P below runs once per driver, so tests branch on IsPostgreSql() where the two answer
// differently.
INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseTest, ::testing::Values(DbDriver::SQLite, DbDriver::PostgreSQL),
                         korvo::test::DbDriverName);

// The text of a connect string's entry (case-insensitive key), or empty.
std::string EntryValue(const std::string& connect, const std::string& key)
{
    // Splits at each ';' without regard to braces, so it suits strings whose values hold no
    // semicolon. The value starts after the first '=': in "Uid=u;Pwd=a=b" the key "pwd" gives
    // "a=b".
    std::size_t start = 0;
    while (start < connect.size())
    {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        const std::string entry = connect.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos && CString(entry.substr(0, equals)).CompareNoCase(key.c_str()) == 0)
            return entry.substr(equals + 1);
        // After the last entry `end` is the size of the text, so `start` passes it and the loop
        // ends.
        start = end + 1;
    }
    return {};
}

// Takes both texts by value because it changes them to upper case. The cast to unsigned char is
// needed because toupper is undefined for negative values, which a plain char above 127 can have.
bool ContainsNoCase(std::string text, std::string part)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : part)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text.find(part) != std::string::npos;
}
} // namespace

TEST_P(DatabaseTest, ConnectsAndDescribesTheDataSource)
{
    ASSERT_TRUE(m_db.IsOpen());
    // The object stores its connect string with the "ODBC;" prefix, whether or not the caller gave
    // one.
    EXPECT_EQ(m_db.GetConnect().Left(5), "ODBC;");
    EXPECT_EQ(m_db.GetInfoText(SQL_DBMS_NAME), IsPostgreSql() ? "PostgreSQL" : "SQLite");
    if (IsPostgreSql())
        EXPECT_EQ(m_db.GetDatabaseName().Str(), EntryValue(m_connect, "Database"));
    else
        EXPECT_EQ(m_db.GetDatabaseName().Str(), m_folder + "/test.db");
    EXPECT_TRUE(m_db.CanTransact());
    EXPECT_TRUE(m_db.CanUpdate());

    // Close also clears the stored connect string, and closing again does nothing.
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_TRUE(m_db.GetConnect().IsEmpty());
    EXPECT_NO_THROW(m_db.Close());
}

TEST_P(DatabaseTest, OpenTakesTheOdbcPrefixInAnyCaseAndAppendsTheDataSourceName)
{
    // Uses an object of its own, so the fixture's open connection does not get in the way.
    CDatabase db;
    // The fixture's string has no "ODBC;" prefix. Open answers FALSE for that and does not throw,
    // unlike the failures below.
    EXPECT_FALSE(db.Open(nullptr, FALSE, FALSE, m_connect.c_str()));
    EXPECT_FALSE(db.IsOpen());

    // The class library's default connect string is "ODBC;" alone, which asks the user.
    try
    {
        db.Open(nullptr);
        ADD_FAILURE() << "connected without a connect string";
    }
    catch (const CDBException& e)
    {
        // There is no dialog to ask the user with, so the request for one becomes an exception
        // with its own code.
        EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_NO_DIALOG);
    }

    ASSERT_TRUE(db.Open(nullptr, FALSE, FALSE, ("odbc;" + m_connect).c_str()));
    EXPECT_TRUE(db.IsOpen());
    db.Close();

    // The data source name becomes a ";DSN=" entry, which the driver manager looks up.
    try
    {
        db.Open("KorvoNoSuchSource", FALSE, FALSE, "ODBC;");
        ADD_FAILURE() << "a missing data source connected";
    }
    catch (const CDBException& e)
    {
        // IM002 is the ODBC state for a data source name that is not found. Seeing it proves that
        // the name reached the driver manager.
        EXPECT_NE(e.m_strStateNativeOrigin.Find("State:IM002"), -1) << e.m_strStateNativeOrigin.Str();
    }
    EXPECT_FALSE(db.IsOpen());
}

TEST_P(DatabaseTest, BadConnectionsFailWithAClearErrorAndLeaveTheDatabaseClosed)
{
    // `errorPart` must occur in the message and `statePart` in the state text. The cases that fail
    // for want of a dialog or an exclusive mode leave `statePart` empty and so ask nothing of the
    // state.
    struct Case
    {
        std::string connect;
        DWORD options;
        RETCODE retCode;
        const char* errorPart;
        const char* statePart;
    };
    // A string of nothing but blanks and semicolons counts as no connect string. The last two
    // cases use a string that would connect, so it is the option that makes them fail.
    std::vector<Case> cases = {
        {"Driver=KorvoNoSuchDriver;", CDatabase::noOdbcDialog, SQL_ERROR, "KorvoNoSuchDriver", "State:01000"},
        {"", 0, AFX_SQL_ERROR_NO_DIALOG, "connection dialog", ""},
        {" ; ", CDatabase::noOdbcDialog, AFX_SQL_ERROR_NO_DIALOG, "connection dialog", ""},
        {m_connect, CDatabase::forceOdbcDialog, AFX_SQL_ERROR_NO_DIALOG, "connection dialog", ""},
        {m_connect, CDatabase::openExclusive, AFX_SQL_ERROR_NOT_SUPPORTED, "Exclusive", ""},
    };
    if (IsPostgreSql())
    {
        std::string wrong = m_connect;
        const std::string password = EntryValue(m_connect, "Pwd");
        ASSERT_FALSE(password.empty());
        // Putting "wrong" in front makes a password that differs from the right one whatever that
        // is.
        wrong.replace(wrong.find(password), password.size(), "wrong" + password);
        cases.push_back({wrong, 0, SQL_ERROR, "password authentication failed", "State:08001"});
    }
    else
    {
        // The folder "missing" does not exist, and SQLite creates a database file but not the
        // folder for it. 14 is SQLite's code for a file it cannot open.
        cases.push_back({"Driver=SQLite3;Database=" + m_folder + "/missing/x.db;", 0, SQL_ERROR,
                         "connect failed", "State:HY000,Native:14,Origin:[SQLite]"});
    }

    for (const Case& c : cases)
    {
        // The trace is printed when a check fails, so the password is taken out of it first.
        SCOPED_TRACE(RemoveConnectPassword(c.connect.c_str()).Str());
        CDatabase db;
        try
        {
            db.OpenEx(c.connect.c_str(), c.options);
            ADD_FAILURE() << "connected";
        }
        catch (const CDBException& e)
        {
            EXPECT_EQ(e.m_nRetCode, c.retCode);
            EXPECT_NE(e.m_strError.Find(c.errorPart), -1) << e.m_strError.Str();
            // Messages end with a line break, also those the class makes itself without a driver.
            EXPECT_EQ(e.m_strError.Right(1), "\n");
            EXPECT_NE(e.m_strStateNativeOrigin.Find(c.statePart), -1) << e.m_strStateNativeOrigin.Str();
            EXPECT_EQ(e.GetErrorText(), e.m_strError);
        }
        EXPECT_FALSE(db.IsOpen());
        // A failed attempt must not leave a connection handle behind; the second OpenEx below then
        // starts from a closed object.
        EXPECT_EQ(db.m_hdbc, nullptr);
        // The same object connects afterwards.
        EXPECT_TRUE(db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog));
    }
}

TEST_P(DatabaseTest, OpeningAnOpenDatabaseFailsAndKeepsTheConnection)
{
    try
    {
        m_db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
        ADD_FAILURE() << "opened twice";
    }
    catch (const CDBException& e)
    {
        EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_ALREADY_OPEN);
    }
    EXPECT_TRUE(m_db.IsOpen());
    // Runs a statement, since IsOpen alone would not show that the old connection still works.
    EXPECT_NO_THROW(m_db.ExecuteSQL("CREATE TABLE still_open (id INTEGER)"));
}

TEST_P(DatabaseTest, RollbackDiscardsRowsAndCommitKeepsThem)
{
    m_db.ExecuteSQL("CREATE TABLE samples (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    // Without BeginTrans there is nothing to end: both calls answer FALSE and do not throw.
    EXPECT_FALSE(m_db.CommitTrans()); // none pending
    EXPECT_FALSE(m_db.Rollback());

    ASSERT_TRUE(m_db.BeginTrans());
    // The refused second BeginTrans leaves the first transaction running, as the rollback below
    // shows.
    EXPECT_FALSE(m_db.BeginTrans()); // one at a time
    m_db.ExecuteSQL("INSERT INTO samples VALUES (1, 'a')");
    m_db.ExecuteSQL("INSERT INTO samples VALUES (2, 'b')");
    // A transaction sees its own rows before they are committed.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM samples"), 2);
    ASSERT_TRUE(m_db.Rollback());
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM samples"), 0);

    ASSERT_TRUE(m_db.BeginTrans());
    m_db.ExecuteSQL("INSERT INTO samples VALUES (3, 'c')");
    ASSERT_TRUE(m_db.CommitTrans());
    // Auto-commit is back on: this row is committed at once.
    m_db.ExecuteSQL("INSERT INTO samples VALUES (4, 'd')");

    // A second connection sees nothing but committed rows. It finds 2, the row with id 3 from the
    // transaction and the one with id 4 that was written after it.
    CDatabase other;
    Connect(other);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM samples", &other), 2);

    // Closing with a transaction still open rolls it back.
    ASSERT_TRUE(m_db.BeginTrans());
    m_db.ExecuteSQL("INSERT INTO samples VALUES (5, 'e')");
    m_db.Close();
    // Still 2 from the other side: the row with id 5 went with the closed connection.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM samples", &other), 2);
    // Calls refused with FALSE and the rollback on Close write nothing to the log.
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_P(DatabaseTest, SyntaxErrorGivesStateAndMessage)
{
    try
    {
        m_db.ExecuteSQL("SELEC 1");
        FAIL() << "no exception";
    }
    catch (const CDBException& e)
    {
        EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
        EXPECT_FALSE(IsIntegrityViolation(e));
        if (IsPostgreSql())
        {
            // The texts are compared whole, so a change in the order of the parts, in the line
            // breaks or in the driver's wording shows up here.
            EXPECT_EQ(e.m_strError,
                      "ERROR: syntax error at or near \"SELEC\";\nError while executing the query\n");
            EXPECT_EQ(e.m_strStateNativeOrigin, "State:42601,Native:1,Origin:\n");
        }
        else
        {
            EXPECT_EQ(e.m_strError, "near \"SELEC\": syntax error (1)\n");
            EXPECT_EQ(e.m_strStateNativeOrigin, "State:HY000,Native:1,Origin:[SQLite]\n");
        }
        // One failure gives one diagnostic record, and the texts above are built from that alone.
        ASSERT_EQ(e.m_records.size(), 1u);
    }
    // The connection goes on.
    EXPECT_EQ(QueryLong("SELECT 7"), 7);
}

TEST_P(DatabaseTest, ConstraintViolationsAreIntegrityViolationsAndOnlyARepeatedKeyIsADuplicate)
{
    // The table refers to itself through `parent`, so one table is enough for all four kinds of
    // violation.
    m_db.ExecuteSQL("CREATE TABLE keyed (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                    "amount INTEGER CHECK (amount >= 0), parent INTEGER REFERENCES keyed (id))");
    // SQLite checks foreign keys only where the connection has switched this on. Without it the
    // row with parent 99 would be accepted.
    if (!IsPostgreSql())
        m_db.ExecuteSQL("PRAGMA foreign_keys = ON");
    m_db.ExecuteSQL("INSERT INTO keyed VALUES (1, 'one', 1, NULL)");

    // `duplicate` is the narrower answer: each duplicate key is an integrity violation, but a
    // missing value, a failed CHECK or an unknown parent is no duplicate.
    struct Case
    {
        const char* sql;
        bool integrity;
        bool duplicate;
    };
    const Case cases[] = {
        {"INSERT INTO keyed VALUES (1, 'again', 1, NULL)", true, true},   // duplicate key
        {"INSERT INTO keyed VALUES (2, NULL, 1, NULL)", true, false},     // NOT NULL
        {"INSERT INTO keyed VALUES (3, 'three', -1, NULL)", true, false}, // CHECK
        {"INSERT INTO keyed VALUES (4, 'four', 1, 99)", true, false},     // foreign key
        {"INSERT INTO keyed (id) VALUES (5, 6)", false, false},           // more values than columns
        {"SELEC 1", false, false},
        {"SELECT * FROM no_such_table", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sql);
        try
        {
            m_db.ExecuteSQL(c.sql);
            ADD_FAILURE() << "no exception";
        }
        catch (const CDBException& e)
        {
            EXPECT_EQ(IsIntegrityViolation(e), c.integrity)
                << e.m_strError.Str() << e.m_strStateNativeOrigin.Str();
            // SQLite's driver gave HY000 for a syntax error above, so the messages are printed
            // with a failure to show what the decision was made from.
            EXPECT_EQ(IsDuplicateKey(e), c.duplicate) << e.m_strError.Str() << e.m_strStateNativeOrigin.Str();
        }
    }
    // None of the seven statements left a row; the first one is still alone.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM keyed"), 1);
}

TEST_P(DatabaseTest, ExecuteSqlReadsPastResultsAndRowlessUpdates)
{
    m_db.ExecuteSQL("CREATE TABLE t (id INTEGER)");
    m_db.ExecuteSQL("INSERT INTO t VALUES (1)");
    // A statement with a result set may go through ExecuteSQL too; its rows are passed over.
    EXPECT_NO_THROW(m_db.ExecuteSQL("SELECT id FROM t"));
    // No row changed: the driver answers SQL_NO_DATA, which is no error.
    EXPECT_NO_THROW(m_db.ExecuteSQL("UPDATE t SET id = 2 WHERE id = 99"));
    // The value is still 1, so the UPDATE really matched nothing and was not just reported that
    // way.
    EXPECT_EQ(QueryLong("SELECT id FROM t"), 1);
}

TEST_P(DatabaseTest, TheConnectStringKeepsThePasswordUntilItIsRemoved)
{
    const std::string connect = m_db.GetConnect().Str();
    // Removing takes the whole entry with its semicolon: the password "abc" shortens the text by
    // the 8 characters of "PWD=abc;". Without a password the entry is "PWD=;" and the difference
    // is 5.
    const std::string removed = RemoveConnectPassword(connect.c_str()).Str();
    // Searched in any case, since a driver may spell the key in its own way.
    EXPECT_FALSE(ContainsNoCase(removed, "PWD="));
    EXPECT_EQ(removed.substr(0, 5), "ODBC;");
    if (IsPostgreSql())
    {
        const std::string password = EntryValue(m_connect, "Pwd");
        // Makes sure that the password is there before its removal is checked; otherwise the next
        // line would prove nothing.
        EXPECT_NE(connect.find(password), std::string::npos);
        EXPECT_EQ(removed.find(password), std::string::npos);
        // The completed string and the test's own string spell the keys differently, which
        // EntryValue allows for.
        EXPECT_EQ(EntryValue(removed, "UID"), EntryValue(m_connect, "Uid"));
        EXPECT_EQ(EntryValue(removed, "SERVER"), EntryValue(m_connect, "Server"));
    }
    else
    {
        EXPECT_EQ(EntryValue(removed, "Database"), m_folder + "/test.db");
    }
    // The string without its password still names everything but the password.
    EXPECT_EQ(connect.size() - removed.size(), ("PWD=" + EntryValue(connect, "PWD") + ";").size());
}

TEST(DatabaseConnectStringTest, RemoveConnectPasswordDropsOnlyPasswordEntries)
{
    struct Case
    {
        const char* connect;
        const char* expected;
    };
    // In "Pwd={a;b}}c}" the braces protect the semicolon and "}}" stands for one brace, so the
    // value ends at the last brace and Server is kept. "UID=pwd=x" stays because the key ends at
    // the first '='. When the removed entry was the last one and had no semicolon, the one before
    // it goes too: "DSN=x;pwd=secret" becomes "DSN=x".
    const Case cases[] = {
        {"ODBC;DSN=x;UID=u;PWD=secret;", "ODBC;DSN=x;UID=u;"},
        {"DSN=x;pwd=secret", "DSN=x"},
        {"Pwd=secret;DSN=x;", "DSN=x;"},
        {"Driver={PostgreSQL Unicode};Pwd={a;b}}c};Server=h;", "Driver={PostgreSQL Unicode};Server=h;"},
        {"Password=s;UID=u;", "UID=u;"},
        {" PWD = s ;UID=u", "UID=u"},
        {"DSN=x;PWD=;", "DSN=x;"},
        {"DSN=x;PWDX=1;", "DSN=x;PWDX=1;"},
        {"UID=pwd=x;", "UID=pwd=x;"},
        {"Driver={Odd;Name};PWD=p", "Driver={Odd;Name}"},
        {"PWD=only", ""},
        {"PWD=a;PWD=b;", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connect);
        EXPECT_EQ(RemoveConnectPassword(c.connect), c.expected);
    }
    // Null is taken as an empty string.
    EXPECT_EQ(RemoveConnectPassword(nullptr), "");
}

// A bulk read's connection asks the drivers to hand rows over as they are fetched; the text
// kept afterwards is the completed one with those entries as the user's text had them.
TEST(DatabaseConnectStringTest, CursorFetchEntriesAreAddedForTheConnectionAndNotKept)
{
    // The prefix goes, the missing last semicolon is added, and the two entries follow at the end.
    EXPECT_EQ(WithCursorFetch("ODBC;DSN=x;UID=u"), "DSN=x;UID=u;UseDeclareFetch=1;Fetch=1000;");
    // The user's own entry is left in place and the added one comes after it.
    EXPECT_EQ(WithCursorFetch("DSN=x;UseDeclareFetch=0;"),
              "DSN=x;UseDeclareFetch=0;UseDeclareFetch=1;Fetch=1000;");
    // The second argument adds StepAPI=1 as well.
    EXPECT_EQ(WithCursorFetch("DSN=x;", true), "DSN=x;UseDeclareFetch=1;Fetch=1000;StepAPI=1;");
    // An empty string stays empty, so it does not turn into a connect string made up of nothing
    // but the added entries.
    EXPECT_EQ(WithCursorFetch(""), "");
    // `completed` is the text after connecting, `opened` the user's text before the entries were
    // added, and `kept` what must be stored.
    struct Case
    {
        const char* completed;
        const char* opened;
        const char* kept;
    };
    // The added entries go wherever they stand and in any case, and what the user had is put at
    // the end: StepAPI=1 is dropped and the user's StepAPI=0 follows. "Fetch=1" inside the braces
    // is part of a password, and FetchRefcursors is another key, so both stay. Entries with an
    // empty value, such as "DSN=;", are kept too.
    const Case cases[] = {
        {"DSN=x;UID=u;Fetch=1000;UseDeclareFetch=1;Debug=0;", "DSN=x;", "DSN=x;UID=u;Debug=0;"},
        {"ODBC;DSN=x;fetch=1000;usedeclarefetch=1", "DSN=x;UseDeclareFetch=0;Fetch=100;",
         "DSN=x;UseDeclareFetch=0;Fetch=100;"},
        {"Driver={A;B};Pwd={p;Fetch=1};Fetch=1000;", "", "Driver={A;B};Pwd={p;Fetch=1};"},
        {"DSN=x;FetchRefcursors=0;", "", "DSN=x;FetchRefcursors=0;"},
        {"DSN=;Database=/x.db;StepAPI=1;Timeout=;", "DSN=s;StepAPI=0",
         "DSN=;Database=/x.db;Timeout=;StepAPI=0;"},
        {"Driver=SQLite3;Database=/x.db;", "Driver=SQLite3;Database=/x.db", "Driver=SQLite3;Database=/x.db;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.completed);
        EXPECT_EQ(WithoutCursorFetch(c.completed, c.opened), c.kept);
    }
}

// The prefix of a stored connect string goes in any case; a shorter or other text stays.
TEST(DatabaseConnectStringTest, TheOdbcPrefixGoesInAnyCase)
{
    // The semicolon belongs to the prefix, so "ODBC" alone stays, and so does "ODBC;" anywhere but
    // at the start.
    const std::pair<const char*, const char*> cases[] = {
        {"ODBC;DSN=x;UID=u", "DSN=x;UID=u"}, {"odbc;DSN=x", "DSN=x"}, {"ODBC;", ""},
        {"ODBC", "ODBC"}, {"DSN=x;ODBC;", "DSN=x;ODBC;"}, {"", ""},
    };
    for (const auto& [connect, expected] : cases)
        EXPECT_EQ(WithoutOdbcPrefix(connect), expected) << connect;
}

// A server that goes away inside a transaction: the driver notices while it closes the
// transaction's prepared statements, drops the transaction quietly and would report the
// commit as done. The commit fails instead and the rows are not there; the rollback that
// follows a failed commit ends the transaction.
TEST_P(DatabaseTest, ACommitOnAConnectionLostInTheTransactionFails)
{
    if (GetParam() != DbDriver::PostgreSQL)
        GTEST_SKIP() << "an SQLite file cannot lose its connection";
    m_db.ExecuteSQL("CREATE TABLE samples (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    // Must be a connection of its own: it ends the first one's server process and afterwards looks
    // at what was committed.
    CDatabase other;
    Connect(other);
    ASSERT_TRUE(m_db.BeginTrans());
    // The number of the server process behind m_db, asked while the connection still works.
    const LONG backend = QueryLong("SELECT pg_backend_pid()");
    {
        // Both statements live in this inner block. They are destroyed at its end, after the
        // server process is gone and before CommitTrans, which is the order the test needs.
        CStatement update(m_db);
        ASSERT_TRUE(SQL_SUCCEEDED(update.Prepare("UPDATE samples SET name = ? WHERE id = ?")));
        update.SetTextParam(1, "x");
        update.SetLongParam(2, 7);
        // The table is empty, so the UPDATE finds no row and answers SQL_NO_DATA; the statement
        // has still been prepared and run in the transaction.
        EXPECT_EQ(update.Execute(), SQL_NO_DATA);
        CStatement insert(m_db);
        ASSERT_TRUE(SQL_SUCCEEDED(insert.Prepare("INSERT INTO samples VALUES (?, ?)")));
        insert.SetLongParam(1, 7);
        insert.SetTextParam(2, "y");
        ASSERT_EQ(insert.Execute(), SQL_SUCCESS);
        // Sent over the other connection, so m_db is not told and finds out by itself.
        other.ExecuteSQL(("SELECT pg_terminate_backend(" + std::to_string(backend) + ")").c_str());
        const std::string gone =
            "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + std::to_string(backend);
        // The call above only signals the process, so the test waits until it has left the list of
        // sessions. The loop gives up after 2000 looks with a pause of about 1 ms each, so it
        // cannot hang.
        for (int look = 0; look < 2000 && QueryLong(gone.c_str(), &other) != 0; ++look)
            ::usleep(1000);
    }
    // Drops what was logged up to here, so the text looked for below must come from the commit.
    m_log.Clear();
    EXPECT_FALSE(m_db.CommitTrans());
    // Asked over the other connection: the inserted row with id 7 is not there, so reporting
    // success would have been wrong.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM samples", &other), 0);
    std::string lines;
    for (const std::string& line : m_log.Lines())
        lines += line;
    EXPECT_NE(lines.find("may not have been committed"), std::string::npos) << lines;
    // The failed commit leaves the transaction marked as open, and Rollback clears that mark
    // although the connection is gone. The next CommitTrans then answers FALSE as it does when
    // none was begun.
    EXPECT_TRUE(m_db.Rollback());
    EXPECT_FALSE(m_db.CommitTrans()); // nothing pending any more
}
