// The report generator's archive database connection: the result check's message for every
// kind of result, the connect string's rules (no password from the report, a typed one only for
// the test, the embedded archive.db without a data source), and opening both databases.
#include "korvorep/engine/ReportDatabase.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/db/Credentials.h"

#include "tests/korvorep/engine/ArchiveTables.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Collects every text the result check sends while the object lives. The sink captures this, so a
// recorder must stay where it was built, and nested recorders must go in reverse order for the
// right previous sink to come back.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_previous = SetOdbcMessageSink([this](const CString& text) { texts.push_back(text); });
    }
    ~MessageRecorder() { SetOdbcMessageSink(std::move(m_previous)); }
    std::vector<CString> texts;

private:
    OdbcMessageSink m_previous;
};

// Points the main program's machine-wide archive setting at a folder of the test. An ASSERT that
// fails in here leaves only this function; the calling test goes on with the failure recorded.
void SetArchiveFolder(const std::string& hostFolder)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the closing null as well, as a REG_SZ value requires.
    ASSERT_EQ(RegSetValueEx(key, "ArchiveFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostFolder.c_str()),
                            static_cast<DWORD>(hostFolder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(ReportDatabase, ResultsWithoutAnErrorRecordGiveTheirFixedAnswers)
{
    struct Case
    {
        RETCODE result;
        BOOL answer;
        const char* message; // null: none
    };
    // No ODBC call has run on the database in these cases, so SQL_ERROR finds no record to quote
    // and falls back to its fixed text. The last two results are refused without any message.
    const Case cases[] = {
        {SQL_SUCCESS, TRUE, nullptr},
        {SQL_NO_DATA, TRUE, nullptr},
        {SQL_SUCCESS_WITH_INFO, TRUE, nullptr},
        {SQL_INVALID_HANDLE, FALSE, "ODBC Error, Invalid handle."},
        {SQL_ERROR, FALSE, "ODBC Error. Can't find error type."},
        {SQL_STILL_EXECUTING, FALSE, nullptr},
        {SQL_NEED_DATA, FALSE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // A new recorder for each case, so that the count of one message below belongs to this
        // result alone.
        MessageRecorder messages;
        CReportDatabase database;
        EXPECT_EQ(CheckOdbcResult(c.result, database), c.answer);
        if (c.message)
        {
            ASSERT_EQ(messages.texts.size(), 1U);
            EXPECT_EQ(messages.texts[0], c.message);
        }
        else
            EXPECT_TRUE(messages.texts.empty());
    }
}

TEST(ReportDatabase, AConnectStringWithoutTheOdbcPrefixIsRefusedWithoutAWord)
{
    MessageRecorder messages;
    CReportDatabase database;
    // The string has a data source but does not begin with "ODBC;", and that alone makes Open
    // return FALSE.
    EXPECT_FALSE(database.Open(nullptr, FALSE, FALSE, "DSN=Nowhere;", TRUE));
    EXPECT_FALSE(database.IsOpen());
    EXPECT_TRUE(messages.texts.empty());
}

TEST(ReportDatabase, TheConnectStringTakesTheStoredPasswordAndATypedOneOnlyWhenGiven)
{
    CCredentialsFile credentials;
    // Both values need quoting in a connect string: the semicolon would end the entry, and the
    // closing brace would end a quoted value. The password se}cret is therefore expected as
    // {se}}cret}, in braces and with its own brace doubled.
    ASSERT_EQ(credentials.Set("Plant;Archive", "reader", "se}cret"), CredentialsStatus::ok);
    CString name, problem;
    const CString typed = "typed";
    struct Case
    {
        const char* source;
        const char* user;
        const CString* typed;
        const char* connect;
    };
    // A null typed pointer means that the stored password is looked up by source and user
    // together. A typed one replaces the stored one for this string, and a plain word such as
    // typed gets no braces.
    const Case cases[] = {
        {"Plant;Archive", "reader", nullptr, "ODBC;DSN={Plant;Archive};UID=reader;PWD={se}}cret};"},
        {"Plant;Archive", "reader", &typed, "ODBC;DSN={Plant;Archive};UID=reader;PWD=typed;"},
        // No stored password for another user: the data source's own entries apply.
        {"Plant;Archive", "other", nullptr, "ODBC;DSN={Plant;Archive};UID=other;"},
        {"Plant;Archive", "", nullptr, "ODBC;DSN={Plant;Archive};"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connect);
        EXPECT_EQ(BuildReportConnect(c.source, c.user, c.typed, name, problem), c.connect);
        EXPECT_EQ(name, c.source);
        EXPECT_TRUE(problem.IsEmpty());
    }
}

TEST(ReportDatabase, WithoutADataSourceTheMainProgramsEmbeddedArchiveIsOpened)
{
    const std::string folder = NewTestFolder();
    SetArchiveFolder(folder);
    CString name, problem;
    // An empty source selects the embedded archive, and name then returns the full path of its
    // file instead of a data source name.
    const CString connect = BuildReportConnect("", "", nullptr, name, problem);
    EXPECT_EQ(name, (folder + "/archive.db").c_str());
    EXPECT_TRUE(problem.IsEmpty());
    CReportDatabase database;
    ASSERT_TRUE(database.Open(nullptr, FALSE, TRUE, connect, TRUE));
    EXPECT_TRUE(database.IsOpen());
    EXPECT_EQ(database.GetConnect().Left(5), "ODBC;");
    database.Close();
}

TEST(ReportDatabase, AnArchiveFolderThatNoConnectStringCanNameIsAProblemNotAConnection)
{
    // A semicolon separates the entries of a connect string. For such a folder the builder returns
    // an empty string and puts the reason in problem, so a caller has to look at the result before
    // opening.
    SetArchiveFolder(NewTestFolder() + "/a;b");
    CString name, problem;
    EXPECT_TRUE(BuildReportConnect("", "", nullptr, name, problem).IsEmpty());
    EXPECT_FALSE(problem.IsEmpty());
}

// Runs its tests once for each table driver, with the driver as the parameter.
class ReportDatabaseTables : public ::testing::TestWithParam<TableDriver>
{};

// A real driver error names its statement's reason, once, with the state text; the
// statement in progress is the one the text comes from.
TEST_P(ReportDatabaseTables, AnErrorShowsTheDriversTextAndState)
{
    ArchiveTables tables(GetParam());
    if (tables.skipped)
        GTEST_SKIP() << "no PostgreSQL server";
    if (tables.IsPostgreSQL())
    {
        // BuildReportConnect is given no typed password below, so the server's password has to be
        // in the credentials store first, under the same source and user.
        CCredentialsFile credentials;
        ASSERT_EQ(credentials.Set(tables.m_dsn.c_str(), tables.m_user.c_str(), tables.m_password.c_str()),
                  CredentialsStatus::ok);
    }
    CString name, problem;
    const CString connect = BuildReportConnect(
        tables.m_dsn.c_str(), tables.IsPostgreSQL() ? tables.m_user.c_str() : "", nullptr, name, problem);
    CReportDatabase database;
    ASSERT_TRUE(database.Open(nullptr, FALSE, TRUE, connect, TRUE));
    MessageRecorder messages;
    {
        CStatement statement(database);
        // The result check receives only the result and the database, so the failing statement is
        // lent to the database for it to read the error record from.
        database.m_hstmt = statement.GetHandle();
        const SQLRETURN result = statement.ExecDirect("select NOSUCHCOLUMN from NOSUCHTABLE");
        EXPECT_FALSE(CheckOdbcResult(result, database));
        // Taken back before the statement is destroyed at the end of the block, so that the
        // database keeps no handle that has been freed.
        database.m_hstmt = SQL_NULL_HSTMT;
    }
    ASSERT_EQ(messages.texts.size(), 1U);
    const CString& text = messages.texts[0];
    EXPECT_EQ(text.Left(12), "ODBC Error, ");
    EXPECT_GE(text.Find("State:"), 0);
    EXPECT_NE(text.Right(1), "\n");
    // The message must not show the password. Without one, a control character is searched for
    // instead, since a search for an empty text would prove nothing.
    EXPECT_LT(text.Find(tables.m_password.empty() ? "\x01" : tables.m_password.c_str()), 0);
    database.Close();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReportDatabaseTables,
                         ::testing::Values(TableDriver::SQLite, TableDriver::PostgreSQL), TableDriverName);

// Without a registry value the archive folder is the main program's default one.
TEST(ReportDatabase, WithoutTheRegistryValueTheArchiveFolderIsTheMainProgramsDefault)
{
    EXPECT_EQ(FindArchiveFolder(), JoinPath(GetDefaultProgramFolder(), "archive"));
}
