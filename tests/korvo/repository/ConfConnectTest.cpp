// The gateway's connection texts and its result checker.
#include "korvo/repository/ConfDatabase.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/db/Diagnostics.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvo::test
{
namespace
{
// Checks how connection texts are split, stored in the registry and rebuilt, and how the gateway
// judges ODBC results, resets itself and names rights. The cached connection text and the
// remembered password part are shared state reached through functions that return references, so
// the tests set them directly and TearDown empties them. A write with FALSE takes the cached text
// and moves its password into memory; a write with TRUE takes the text it is given. Only the last
// test opens a real database, the embedded SQLite one in a folder of its own.
class ConfConnectTest : public ::testing::Test
{
protected:
    // The registry tree is removed as well, so that a text stored by one test cannot be read by
    // the next.
    void TearDown() override
    {
        ConfCachedConnect().Empty();
        ConfPasswordPart().Empty();
        RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM");
    }
};

TEST_F(ConfConnectTest, TheStoredTextOfTheProjectDatabaseKeepsSourceAndUserButNeverThePassword)
{
    struct Case
    {
        const char* cached;
        const char* stored;   // the registry value
        const char* password; // the password part remembered in memory
    };
    // The stored text has a fixed shape whatever the order or number of the cached entries. In the
    // second case SERVER stands in for the absent DSN, and in the third neither is there, so the
    // source stays empty. In the last case the braces keep the semicolon inside the password,
    // which is remembered whole, braces included.
    const Case cases[] = {
        {"DSN=Plant;UID=eng;PWD=s3cret;", "ODBC;DSN=Plant;UID=eng;PWD=;;", "s3cret"},
        {"SERVER=dbhost;UID=eng;PWD=x;", "ODBC;DSN=dbhost;UID=eng;PWD=;;", "x"},
        {"Driver=SQLite3;Database=/tmp/a.db;", "ODBC;DSN=;UID=;PWD=;;", ""},
        {"DSN=Plant;", "ODBC;DSN=Plant;UID=;PWD=;;", ""},
        {"DSN=Plant;UID=eng;PWD={a;b};", "ODBC;DSN=Plant;UID=eng;PWD=;;", "{a;b}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cached);
        // Emptied for each case, so that a password left by the case before cannot pass for this
        // one's result.
        ConfPasswordPart().Empty();
        ConfCachedConnect() = c.cached;
        ASSERT_TRUE(WriteConnectString(FALSE, 0, CString()));
        EXPECT_EQ(ReadConnectString(0).Str(), c.stored);
        EXPECT_EQ(ConfPasswordPart().Str(), c.password);
    }
}

// The password leaves the text at the write and waits in memory. The rebuild drops the ODBC prefix
// and the doubled semicolon and fills the empty PWD entry from there.
TEST_F(ConfConnectTest, ASilentReconnectionPutsTheRememberedPasswordBack)
{
    ConfCachedConnect() = "DSN=Plant;UID=eng;PWD=s3cret;";
    ASSERT_TRUE(WriteConnectString(FALSE, 0, CString()));
    EXPECT_EQ(RebuildConnectString(ReadConnectString(0)).Str(), std::string("DSN=Plant;UID=eng;PWD=s3cret;"));
    // Without a remembered password the entry stays out (the data source keeps it).
    ConfPasswordPart().Empty();
    // The whole PWD entry is expected to go, not just its value: an empty PWD=; would be a
    // password of its own.
    EXPECT_EQ(RebuildConnectString(ReadConnectString(0)).Str(), std::string("DSN=Plant;UID=eng;"));
}

TEST_F(ConfConnectTest, TheExportsConnectionsKeepTheirEntriesWithAnEmptyPassword)
{
    // Unlike the project database's text, which is cut down to source, user and password, this one
    // keeps further entries such as Port=5 in their place.
    ASSERT_TRUE(WriteConnectString(TRUE, 1, "DSN=Events;UID=u;PWD=pw;Port=5;"));
    EXPECT_EQ(ReadConnectString(1).Str(), std::string("ODBC;DSN=Events;UID=u;PWD=;Port=5;;"));
    // Numbers that were not written, here 2 and 7, read as an empty text, without even the ODBC
    // prefix.
    EXPECT_EQ(ReadConnectString(2).Str(), std::string());
    EXPECT_EQ(ReadConnectString(7).Str(), std::string());
}

TEST_F(ConfConnectTest, TheCheckerLogsErrorsAndInformationAndPassesSuccessAndNoData)
{
    CConfDatabase gateway;
    struct Case
    {
        SQLRETURN result;
        BOOL passed;
        const char* logged; // the start of the log line, or nullptr for none
    };
    // Passing and logging are separate answers: information passes but is logged, while the last
    // two results fail without a line.
    const Case cases[] = {
        {SQL_SUCCESS, TRUE, nullptr},
        {SQL_NO_DATA, TRUE, nullptr},
        {SQL_SUCCESS_WITH_INFO, TRUE, "LoadProjProp  - Fetch3\n"},
        {SQL_ERROR, FALSE, "LoadProjProp  - Fetch3\n"},
        {SQL_INVALID_HANDLE, FALSE, "LoadProjProp  - Fetch3\nODBC Error, Invalid handle"},
        {SQL_STILL_EXECUTING, FALSE, nullptr},
        {SQL_NEED_DATA, FALSE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // A new capture for each case keeps the count of lines to that case alone.
        ConfLogCapture log;
        EXPECT_EQ(gateway.CheckResult(c.result, SQL_NULL_HSTMT, "LoadProjProp  - Fetch3"), c.passed);
        const auto lines = log.Lines();
        if (!c.logged)
            EXPECT_TRUE(lines.empty());
        else
        {
            ASSERT_EQ(lines.size(), 1u);
            // A search from the back limited to position 0 can match only at the start, so
            // whatever follows the expected text is left open.
            EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
        }
    }
}

TEST_F(ConfConnectTest, ResetForgetsTheRequestsAndTheConnectionButKeepsTheProject)
{
    CConfDatabase gateway;
    gateway.projectId = 7;
    gateway.writeProjectId = 7;
    gateway.rights = 0x1F;
    gateway.createProject = TRUE;
    // These two start as FALSE because a reset turns them on; starting from TRUE, the test could
    // not tell a reset from no change.
    gateway.lockedByOthers = FALSE;
    gateway.deleteAfterClose = FALSE;
    gateway.versionId = 3;
    gateway.projectName = "Plant";
    ConfCachedConnect() = "DSN=Plant;";
    ConfPasswordPart() = "pw";
    gateway.Reset();
    EXPECT_EQ(gateway.projectId, 7);
    EXPECT_EQ(gateway.writeProjectId, 0);
    EXPECT_EQ(gateway.rights, 0);
    EXPECT_FALSE(gateway.createProject);
    EXPECT_TRUE(gateway.lockedByOthers);
    EXPECT_TRUE(gateway.deleteAfterClose);
    EXPECT_EQ(gateway.versionId, 0u);
    EXPECT_TRUE(gateway.projectName.IsEmpty());
    EXPECT_TRUE(ConfCachedConnect().IsEmpty());
    EXPECT_TRUE(ConfPasswordPart().IsEmpty());
}

TEST_F(ConfConnectTest, TheRightsLettersGoInTheOrderTagsEventsScreensScriptsGroups)
{
    // The letters do not follow the bits: 0x14 gives MG and 0x10 gives G, so 0x04 is M, yet in
    // 0x1F it comes after S, which belongs to the bits of 0x0B.
    const std::pair<BYTE, const char*> cases[] = {
        {0x00, ""}, {0x0B, "TES"}, {0x1F, "TESMG"}, {0x14, "MG"}, {0x10, "G"},
    };
    // The cast to int makes a failure print the number, since a BYTE would be printed as a
    // character.
    for (const auto& [rights, letters] : cases)
        EXPECT_EQ(CConfDatabase::RightsLetters(rights).Str(), std::string(letters)) << int(rights);
}

TEST_F(ConfConnectTest, WithoutADataSourceTheEmbeddedDatabaseIsMadeWithItsSchema)
{
    const std::string folder = NewTestFolder();
    // Must come before Connect: with no data source cached, this folder decides where the database
    // file is made.
    SetEmbeddedConfFolder(SystemPath(folder));
    CConfDatabase gateway;
    ASSERT_TRUE(gateway.Connect(FALSE));
    EXPECT_EQ(gateway.GetDialect(), ConfDialect::SQLite);
    ASSERT_TRUE(gateway.ReadSysTable());
    EXPECT_EQ(gateway.schemaVersion, kConfSchemaVersion);
    gateway.Close();
    // The stored text names no data source.
    ASSERT_TRUE(WriteConnectString(FALSE, 0, CString()));
    EXPECT_EQ(ReadConnectString(0).Str(), std::string("ODBC;DSN=;UID=;PWD=;;"));
    // A second connection finds the schema there and leaves it.
    ASSERT_TRUE(gateway.Connect(FALSE));
    ASSERT_TRUE(gateway.ReadSysTable());
    gateway.Close();
    // The folder setting is not part of the gateway, so it is put back for the tests that follow.
    SetEmbeddedConfFolder(CString());
    EXPECT_TRUE(std::filesystem::exists(folder + "/confdb.db"));
}
} // namespace
} // namespace korvo::test
