// The settings sheet's connection test on both databases: good and wrong credentials, a data
// source that does not exist, and never a password in the program log.
#include "korvo/archive/ArchiveConnectionCheck.h"

#include "tests/support/ArchiveDatabase.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveDatabaseTest;
using korvo::test::ArchiveDriver;

namespace
{
// Runs a table of connection cases once per database driver through CheckArchiveConnection. Each
// case starts from a fresh copy of the fixture's settings and captures its own log, so nothing
// carries over to the next. The outcome is judged twice, by the returned flag and by the log text,
// and the two must agree.
class ArchiveConnectionCheckTest : public ArchiveDatabaseTest
{};

TEST_P(ArchiveConnectionCheckTest, TheTestConnectsAsTheStoreWouldAndLogsNoPassword)
{
    const CString wrong = "Wrong-Secret-4711";
    struct Case
    {
        const char* what;
        // Null and "" differ: null keeps the fixture's source, while "" replaces it and selects
        // the embedded database.
        const char* dataSource; // null: the test's own
        const CString* typed;
        bool connects;
    };
    const Case cases[] = {
        {"the test's data source, no password typed", nullptr, nullptr, true},
        {"a data source that does not exist", "NoSuchArchive", nullptr, false},
        {"a wrong password typed", nullptr, &wrong, !IsPostgreSql()}, // SQLite knows no passwords
        {"the embedded database", "", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveSettings settings = m_settings;
        // Tests the pointer, not the text, so the "" case does override the name.
        if (c.dataSource)
            settings.DataSourceName = c.dataSource;
        korvo::test::LogCapture log;
        const ArchiveConnectionCheck result = CheckArchiveConnection(settings, m_archiveFolder, c.typed);
        EXPECT_EQ(result.connected != FALSE, c.connects) << log.Text();
        const std::string text = log.Text();
        EXPECT_NE(text.find("Testing the connection to the archive database '"), std::string::npos);
        EXPECT_EQ(text.find("Connected to the archive database") != std::string::npos, c.connects) << text;
        EXPECT_EQ(text.find("Cannot connect to the archive database '") != std::string::npos, !c.connects)
            << text;
        // Looking for the beginning of the typed password also catches a shortened copy of it.
        EXPECT_EQ(text.find("Wrong-Secret"), std::string::npos) << text;
        if (IsPostgreSql())
        {
            // The configured password needs its own search, because it is not the typed one.
            EXPECT_EQ(text.find(m_pg["pwd"]), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ArchiveConnectionCheckTest,
                         testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);
} // namespace
