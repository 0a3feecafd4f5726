// The archive store's base: the connect-string rules of Open, disconnecting after an error,
// and the archive's checker of ODBC results against a real SQLite connection.
#include "korvo/archive/KorDatabase.h"

#include "korvo/model/ArchiveSettings.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using korvo::test::LogCapture;

// Records what Open hands on instead of connecting.
class COpenProbe : public CKorDatabase
{
public:
    // Open ends in this virtual call once it has taken the connect string apart. Returning TRUE
    // without a connection shows the finished string and options, and calls stays 0 where Open
    // refuses before getting here.
    BOOL OpenEx(const char* connectString, DWORD options) override
    {
        ++calls;
        connect = connectString;
        this->options = options;
        return TRUE;
    }
    int calls = 0;
    std::string connect;
    DWORD options = 0;
};

TEST(KorDatabaseTest, OpenNeedsTheOdbcPrefixAndNeverPrompts)
{
    // Row one traced: "odbc;UID=writer" loses its prefix, whose case does not matter, and
    // ";DSN=ARCH" follows because a source name is given, which makes "UID=writer;DSN=ARCH". An
    // empty or null name adds nothing, so "OdBc;" leaves an empty string. "ODBC" without its
    // semicolon is refused like a missing string.
    struct Case
    {
        const char* dsn;
        const char* connect;
        BOOL exclusive;
        BOOL readOnly;
        BOOL cursorLibrary;
        BOOL opened;
        const char* handedOn;
        DWORD options;
    } cases[] = {
        {"ARCH", "odbc;UID=writer", FALSE, FALSE, TRUE, TRUE, "UID=writer;DSN=ARCH",
         CDatabase::noOdbcDialog | CDatabase::useCursorLib},
        {"", "ODBC;Driver=SQLite3", FALSE, TRUE, FALSE, TRUE, "Driver=SQLite3",
         CDatabase::noOdbcDialog | CDatabase::openReadOnly},
        {nullptr, "OdBc;", TRUE, FALSE, FALSE, TRUE, "", CDatabase::noOdbcDialog | CDatabase::openExclusive},
        {"ARCH", "DSN=ARCH", FALSE, FALSE, TRUE, FALSE, nullptr, 0},
        {"ARCH", "ODBC", FALSE, FALSE, TRUE, FALSE, nullptr, 0},
        {"ARCH", nullptr, FALSE, FALSE, TRUE, FALSE, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connect ? c.connect : "(none)");
        COpenProbe store;
        EXPECT_EQ(store.Open(c.dsn, c.exclusive, c.readOnly, c.connect, c.cursorLibrary), c.opened);
        EXPECT_EQ(store.calls, c.opened ? 1 : 0);
        // A refused row has a null handedOn, which must not reach the comparison with a
        // std::string.
        if (c.opened)
        {
            EXPECT_EQ(store.connect, c.handedOn);
            EXPECT_EQ(store.options, c.options);
        }
    }
}

// A store whose connection the test sets, whose disconnection it counts (and may fail).
class CDisconnectProbe : public CKorDatabase
{
public:
    CDisconnectProbe(CMainFrameState& frame, const ArchiveSettings& settings)
    {
        // The links carry plain pointers, so the test declares frame and settings ahead of the
        // store, and they are destroyed after it.
        ArchiveStoreLinks links;
        links.frame = &frame;
        links.settings = &settings;
        Attach(links);
    }
    BOOL IsConnected() const override { return connected; }
    void Disconnect() override
    {
        // The count and the cleared flag come before the throw, so a failing disconnection still
        // counts as tried and leaves the store unconnected.
        ++disconnects;
        connected = FALSE;
        if (throws)
            AfxThrowDBException(SQL_ERROR, this, SQL_NULL_HSTMT);
    }
    BOOL connected = TRUE;
    BOOL throws = FALSE;
    int disconnects = 0;
};

TEST(KorDatabaseTest, DisconnectOnErrorOnlyWhereTheDatabaseIsUsedAndConnected)
{
    korvo::test::LoadEnglishLanguageLibrary();
    // The first two rows are turned away with E_FAIL and no disconnection: one has no connection,
    // the other writes only to day files. In the rest the store kind decides just whether the
    // closing is logged.
    const struct Case
    {
        const char* title;
        BOOL connected;
        DWORD options;
        DWORD store;
        BOOL throws;
        HRESULT result;
        bool logged;
    } cases[] = {
        {"not connected", FALSE, kArchiveValuesToDatabase, ArchiveSettings::kOdbcStore, FALSE, E_FAIL, false},
        {"nothing archived into the database", TRUE, kArchiveToDayFile, ArchiveSettings::kOdbcStore, FALSE,
         E_FAIL, false},
        {"events into the ODBC store", TRUE, kArchiveEventsToDatabase, ArchiveSettings::kOdbcStore, FALSE,
         S_OK, true},
        {"the file store says nothing", TRUE, kArchiveValuesToDatabase, ArchiveSettings::kFileStore, FALSE,
         S_OK, false},
        {"a failing disconnection is given up quietly", TRUE, kArchiveAsyncToDatabase,
         ArchiveSettings::kServerStore, TRUE, S_OK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        LogCapture log;
        CMainFrameState frame;
        frame.m_archiveRunOptions = c.options;
        ArchiveSettings settings;
        settings.DataSourceName = "PLANT";
        settings.ArchiveStore = c.store;
        CDisconnectProbe store(frame, settings);
        store.connected = c.connected;
        store.throws = c.throws;
        EXPECT_EQ(store.DisconnectOnError(), c.result);
        // S_OK means that a disconnection was tried, even one that threw: the last row expects
        // S_OK and a count of 1, so the exception must not leave DisconnectOnError.
        EXPECT_EQ(store.disconnects, c.result == S_OK ? 1 : 0);
        EXPECT_EQ(log.Text(),
                  c.logged ? "The connection to the archive database PLANT has been closed.\n" : "");
    }
}

class KorDatabaseOdbcTest : public ::testing::Test
{
protected:
    // A constructor cannot hold ASSERT macros, which return from the function on failure, so the
    // steps use EXPECT. The statement handle needs the open connection's m_hdbc.
    KorDatabaseOdbcTest()
    {
        const std::string file = korvo::test::NewTestFolder() + "/check.db";
        EXPECT_TRUE(db.Open(nullptr, FALSE, FALSE, ("ODBC;Driver=SQLite3;Database=" + file).c_str(), FALSE));
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.m_hdbc, &statement)));
        Execute("CREATE TABLE samples (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        Execute("INSERT INTO samples VALUES (1, 'one')");
    }
    ~KorDatabaseOdbcTest() override
    {
        // The statement belongs to the connection, so it goes first.
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        db.Close();
    }

    SQLRETURN Execute(const char* sql)
    {
        // A cursor left open by an earlier SELECT would make the next execution fail, so it is
        // closed first; without an open cursor this does nothing.
        SQLFreeStmt(statement, SQL_CLOSE);
        return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    }

    // Declared first, the capture already runs while the constructor opens the database. Tests
    // that expect a count of 1 or 0 therefore also need a set-up that logs nothing.
    LogCapture log;
    CKorDatabase db;
    SQLHSTMT statement = SQL_NULL_HSTMT;
};

TEST_F(KorDatabaseOdbcTest, ErrorsAreLoggedAndAcceptedOnlyByTheirState)
{
    // The fixture already holds a row with id 1, so the primary key refuses this one.
    const SQLRETURN duplicate = Execute("INSERT INTO samples VALUES (1, 'again')");
    ASSERT_EQ(duplicate, SQL_ERROR);
    // A duplicate row where one is expected: accepted, and still logged.
    EXPECT_TRUE(db.CheckOdbcResult(duplicate, statement, CKorDatabase::kIntegrityState));
    ASSERT_EQ(log.Count(), 1);
    const std::string line = log.Text();
    EXPECT_EQ(line.rfind("ODBC Error, ", 0), 0u) << line;
    EXPECT_NE(line.find("UNIQUE constraint failed"), std::string::npos) << line;
    EXPECT_NE(line.find("State:"), std::string::npos) << line;
    // The state text's own line feed is cut off: the log line ends in its origin.
    EXPECT_EQ(line.substr(line.size() - 2), "]\n") << line;

    // Where nothing is accepted, every error fails.
    EXPECT_FALSE(db.CheckOdbcResult(duplicate, statement));
    // Checking the same result again reads the same diagnostics, as no other statement has been
    // executed since; each check adds its own line.
    EXPECT_EQ(log.Count(), 2);

    const SQLRETURN syntax = Execute("SELEC 1");
    ASSERT_EQ(syntax, SQL_ERROR);
    EXPECT_FALSE(db.CheckOdbcResult(syntax, statement, CKorDatabase::kIntegrityState));
    // An accepted state is looked for in the state text.
    EXPECT_TRUE(db.CheckOdbcResult(syntax, statement, "HY000"));
    EXPECT_EQ(log.Count(), 4);
}

TEST_F(KorDatabaseOdbcTest, OtherResults)
{
    EXPECT_TRUE(db.CheckOdbcResult(SQL_SUCCESS, statement));
    EXPECT_TRUE(db.CheckOdbcResult(SQL_NO_DATA, statement));
    // SQL_NEED_DATA is refused without a line, so a FALSE result does not imply a log entry.
    EXPECT_FALSE(db.CheckOdbcResult(SQL_NEED_DATA, statement));
    EXPECT_EQ(log.Count(), 0);
    EXPECT_FALSE(db.CheckOdbcResult(SQL_INVALID_HANDLE, statement));
    EXPECT_EQ(log.Text(), "ODBC Error, Invalid handle\n");

    // Text longer than its buffer: success with information, logged and accepted.
    ASSERT_TRUE(SQL_SUCCEEDED(Execute("SELECT name FROM samples")));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(statement)));
    char small[2] = {};
    SQLLEN length = 0;
    // "one" needs four bytes with its terminator, and the buffer holds two: the driver gives "o"
    // and reports that the rest was cut off.
    const SQLRETURN cut = SQLGetData(statement, 1, SQL_C_CHAR, small, sizeof small, &length);
    ASSERT_EQ(cut, SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(db.CheckOdbcResult(cut, statement));
    EXPECT_NE(log.Text().find("ODBC Success With Info, "), std::string::npos) << log.Text();
}
} // namespace
