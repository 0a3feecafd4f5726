// A store outage end to end: the archive writer on its own thread writes into the database
// store on a PostgreSQL cluster of the test's own, whose tables have a unique key and a
// serial column. A producer queues value blocks, asynchronous values and events with distinct
// keys; the cluster is killed mid-run as a crash would stop it, the producer goes on, the
// cluster comes back, the clock passes the retry interval, and once the queue is empty and
// the replays have finished every value and event is there exactly once, in the order in
// which it was queued (the backup's rows before the newer ones of their kind).
#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include "tests/support/ArchiveBackupBytes.h"
#include "tests/support/ArchiveDatabase.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using korvo::test::BackupBytes;

constexpr LONGLONG kStart = korvo::test::kBackupTestTime;
constexpr LONG kPerPhase = 60;

// The key behind a column's text: its digits.
LONG KeyOf(const std::string& text)
{
    std::string digits;
    for (char c : text)
    {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return digits.empty() ? -1 : std::atol(digits.c_str());
}

bool HasPostgreSql()
{
    std::error_code error;
    if (!fs::is_directory("/usr/lib/postgresql", error))
        return false;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/postgresql", error))
    {
        if (fs::exists(entry.path() / "bin" / "pg_ctl"))
            return true;
    }
    return false;
}

class ArchiveOutageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasPostgreSql())
        {
            const char* require = std::getenv("KORVO_REQUIRE_PG");
            if (require && std::string(require) == "1")
                FAIL() << "PostgreSQL is not installed, and KORVO_REQUIRE_PG=1 asks for it";
            GTEST_SKIP() << "PostgreSQL is not installed";
        }
        korvo::test::LoadEnglishLanguageLibrary();
        // The server runs as its own user: its folder lies where that user can reach it.
        char root[] = "/tmp/korvo-outage-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        m_root = root;
        ::chmod(m_root.c_str(), 0755);
        m_cluster = m_root + "/pg";
        ASSERT_TRUE(PgCommand("start"));
        m_started = true;
        std::ifstream env(m_cluster + "/env");
        std::string line;
        while (std::getline(env, line))
        {
            const std::string prefix = "export KORVO_PG_CONN='";
            if (line.rfind(prefix, 0) == 0)
                m_connect = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        }
        ASSERT_FALSE(m_connect.empty());
        m_pg = korvo::test::ParseConnectString(m_connect);

        for (const char* library :
             {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"})
            ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
        const std::string ini = korvo::test::ProcessFolder() + "/odbc.ini";
        ::setenv("ODBCINI", ini.c_str(), 1);
        m_dsn = "KorvoOutage" + std::to_string(::getpid());
        std::ofstream dsn(ini, std::ios::app);
        dsn << "[" << m_dsn << "]\nDriver=" << m_pg["driver"] << "\nServername=" << m_pg["server"]
            << "\nPort=" << m_pg["port"] << "\nDatabase=" << m_pg["database"] << "\nUsername=" << m_pg["uid"]
            << "\nPassword=" << m_pg["pwd"] << "\nConnSettings=SET search_path TO outage\n";
        dsn.close();

        // The shipped tables, each with a unique key on what tells its rows apart and a serial
        // column that tells the order in which rows arrived.
        ASSERT_TRUE(Shell("PGPASSWORD='" + m_pg["pwd"] + "' sh '" + std::string(KORVO_SCRIPTS_DIR) +
                          "/archive-pg.sh' outage -h " + m_pg["server"] + " -p " + m_pg["port"] + " -U " +
                          m_pg["uid"] + " -d " + m_pg["database"]));
        // The test clusters commit asynchronously for speed; a crash then loses commits the
        // store was told had succeeded. This test crashes its cluster, so every commit waits
        // for its log record.
        Sql("ALTER DATABASE " + m_pg["database"] + " SET synchronous_commit = on");
        Sql("ALTER TABLE outage.ARCHIVE ADD COLUMN SEQ bigserial");
        Sql("CREATE UNIQUE INDEX UKARCHIVE ON outage.ARCHIVE (ID_PARAM)");
        Sql("ALTER TABLE outage.ARCHASYN ADD COLUMN SEQ bigserial");
        Sql("CREATE UNIQUE INDEX UKARCHASYN ON outage.ARCHASYN (ID_PARAM)");
        Sql("ALTER TABLE outage.ARCHIV_S ADD COLUMN SEQ bigserial");
        Sql("CREATE UNIQUE INDEX UKARCHIV_S ON outage.ARCHIV_S (ID_TAG_ID_EVENT)");
    }

    void TearDown() override
    {
        if (m_started)
            PgCommand("stop");
        if (!m_root.empty())
        {
            std::error_code error;
            fs::remove_all(m_root, error);
        }
    }

    bool Shell(const std::string& command)
    {
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(status, 0) << command;
        return status == 0;
    }
    bool PgCommand(const char* command)
    {
        return Shell("sh '" + std::string(KORVO_SCRIPTS_DIR) + "/pg.sh' " + command + " '" + m_cluster + "'");
    }
    void Sql(const std::string& sql)
    {
        Shell("PGPASSWORD='" + m_pg["pwd"] + "' psql -X -q -v ON_ERROR_STOP=1 -h " + m_pg["server"] + " -p " +
              m_pg["port"] + " -U " + m_pg["uid"] + " -d " + m_pg["database"] + " -c \"" + sql + "\"");
    }
    // A column's texts in the order of arrival.
    std::vector<std::string> Column(const std::string& table, const std::string& column)
    {
        std::vector<std::string> texts;
        CDatabase db;
        db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
        CStatement stmt(db);
        const std::string sql = "SELECT " + column + " FROM outage." + table + " ORDER BY SEQ";
        if (!stmt.Check(stmt.ExecDirect(sql.c_str()), "Column"))
        {
            ADD_FAILURE() << sql;
            return texts;
        }
        while (stmt.Fetch() == SQL_SUCCESS)
        {
            CString text;
            bool null = false;
            stmt.GetText(1, text, &null);
            text.TrimRight(' ');
            texts.push_back(null ? "NULL" : text.Str());
        }
        return texts;
    }

    void SetNow(LONGLONG seconds)
    {
        clock.Set(seconds * 1000, static_cast<DWORD>(seconds * 1000));
        SetCycleTimeMilliseconds(GetClock().CalendarMilliseconds());
    }

    korvo::test::LogCapture log;
    ManualClock clock;
    std::string m_root;
    std::string m_cluster;
    bool m_started = false;
    std::string m_connect;
    std::map<std::string, std::string> m_pg;
    std::string m_dsn;
};
} // namespace

TEST_F(ArchiveOutageTest, EverythingArrivesOnceAndInOrderAcrossAStoreOutage)
{
    SetClock(&clock);
    SetNow(kStart);
    const std::string folder = korvo::test::NewTestFolder();
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
    frame.m_archivedValueCount = 1;
    frame.m_archivedAsyncCount = 1;
    ArchiveSettings settings;
    settings.ArchiveStore = ArchiveSettings::kOdbcStore;
    settings.DataSourceName = m_dsn.c_str();
    settings.ArchiveValues = settings.ArchiveAsyncValues = settings.ArchiveEvents = TRUE;
    settings.ArchiveTimeMarks = FALSE;
    settings.BackupValues = settings.BackupAsyncValues = settings.BackupEvents = TRUE;
    settings.ValuesPerTransaction = 7;
    settings.AsyncValuesPerTransaction = 5;
    InstallArchiveStores();
    HRESULT result = E_FAIL;
    auto writer = std::make_unique<CArchiveWriter>(settings, &result);
    ASSERT_EQ(result, S_OK);

    std::atomic<LONG> produced{0};
    std::atomic<LONG> until{0};
    std::thread producer([&] {
        for (LONG key = 1; key <= 3 * kPerPhase; ++key)
        {
            while (key > until.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const BackupBytes block = korvo::test::ValueRecord(key, ArchiveRecord::kValueBlock, kStart + key);
            const BackupBytes async =
                korvo::test::ValueRecord(key, ArchiveRecord::kAsyncValues, kStart + key);
            const BackupBytes event = korvo::test::EventEntry(key, "E" + std::to_string(key));
            writer->QueueValueBlock(block.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
            writer->QueueAsyncValues(async.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
            writer->QueueEvents(event.data(), static_cast<DWORD>(event.size()), FALSE);
            produced = key;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto waitFor = [](const std::function<bool()>& condition, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    auto offline = [&] {
        return writer->IsOffline(kArchiveValues) && writer->IsOffline(kArchiveAsyncValues) &&
               writer->IsOffline(kArchiveEvents);
    };

    // Online, then killed mid-run while the producer goes on.
    until = kPerPhase;
    ASSERT_TRUE(waitFor([&] { return produced.load() == kPerPhase; }, 60));
    ASSERT_TRUE(PgCommand("kill"));
    until = 2 * kPerPhase;
    ASSERT_TRUE(
        waitFor([&] { return produced.load() == 2 * kPerPhase && writer->GetQueueLength() == 0; }, 60));
    EXPECT_TRUE(offline()) << log.Text();
    for (ArchiveKind kind : {kArchiveValues, kArchiveAsyncValues, kArchiveEvents})
        EXPECT_TRUE(writer->IsBackupActive(kind)) << kind;

    // Back: the next retry reconnects and the backups drain while newer data arrive.
    ASSERT_TRUE(PgCommand("restart"));
    SetNow(kStart + settings.RetryInterval + 1);
    until = 3 * kPerPhase;
    auto settled = [&] {
        if (produced.load() != 3 * kPerPhase || writer->GetQueueLength() != 0)
            return false;
        for (ArchiveKind kind : {kArchiveValues, kArchiveAsyncValues, kArchiveEvents})
        {
            if (writer->IsOffline(kind) || writer->IsReplayPending(kind) || writer->IsBackupActive(kind))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitFor(settled, 120)) << log.Text();
    producer.join();
    writer.reset();
    SetClock(nullptr);
    for (const char* name : {"archback.aab", "archback.asb", "archback.aeb"})
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;

    std::vector<LONG> expected;
    for (LONG key = 1; key <= 3 * kPerPhase; ++key)
        expected.push_back(key);
    const struct
    {
        const char* table;
        const char* column;
    } tables[] = {{"ARCHIVE", "ID_PARAM"}, {"ARCHASYN", "ID_PARAM"}, {"ARCHIV_S", "ID_TAG_ID_EVENT"}};
    for (const auto& t : tables)
    {
        SCOPED_TRACE(t.table);
        std::vector<LONG> keys;
        std::string texts;
        for (const std::string& text : Column(t.table, t.column))
        {
            keys.push_back(KeyOf(text));
            texts += text + " ";
        }
        EXPECT_EQ(keys, expected) << texts << "\n" << log.Text();
    }
}
