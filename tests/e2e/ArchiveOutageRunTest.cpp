// The archive database going away under a running plant, as a user meets it: the main program
// runs the demo in a scratch installation (scripts/scratch.sh), archiving into a PostgreSQL
// cluster of the test's own through a unixODBC data source, with backup files. The cluster is
// stopped during the run as a crash stops it and started again; the writer keeps what it cannot
// write in its backups and replays them once the server is back. The program is told to end
// as a service manager tells it (SIGTERM), and then every value of the day file is in the
// database exactly once, and every value of the database is in the day file, up to the last
// seconds before the end; the demo's database report, in the variant that reads the same data
// source, prints the hour of most of the run as report 0 prints it from the day file. Without an
// outage, the embedded database holds the day file's values just as well, the last ones handed
// on when the run stopped.
#include "tests/e2e/ArchiveRows.h"
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/DayFileReading.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The demo's own archived variables (the peer's are never connected here).
const std::vector<std::string> kArchived = {"LEVEL", "FLOW", "INFLOW", "PUMP", "VALVE", "SP_INFLOW"};
// The one that moves every cycle: each of its records holds a value of its own.
constexpr const char* kLevel = "LEVEL";
constexpr const char* kSchema = "plant";
constexpr const char* kDataSource = "KorvoPlantArchive";

using korvo::test::ReadText;

// Now as the program writes its times into the database.
std::string LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string output;
    int ended = -1;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        ended = ::pclose(pipe);
    }
    if (status)
        *status = ended;
    return output;
}

// "Key=value;..." of the cluster's connect string, the keys in lower case.
std::map<std::string, std::string> ParseConnectString(const std::string& text)
{
    std::map<std::string, std::string> entries;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ';'))
    {
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = part.substr(0, equals);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = part.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
            value = value.substr(1, value.size() - 2);
        entries[key] = value;
    }
    return entries;
}

bool HasPostgreSql()
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/postgresql", error))
    {
        if (fs::exists(entry.path() / "bin" / "pg_ctl"))
            return true;
    }
    return false;
}

// A port nobody listens on.
int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

using korvo::test::Program;

// Polls `done` every half second until it holds or the time is over.
template <typename Done> bool WaitUntil(std::chrono::seconds limit, Done done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(500ms);
    }
    return true;
}

// The good values of the demo's archived variables that the report generator's reader finds in a
// day file.
std::map<std::string, std::set<float>> DayFileValues(const fs::path& path, std::string& error)
{
    std::map<std::string, std::set<float>> values;
    for (const auto& [name, good] : korvo::test::ReadDayFileGoodValues(path, kArchived, error))
        values[name].insert(good.begin(), good.end());
    return values;
}

class ArchiveOutageRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server runs as its own user: its folder lies where that user can reach it.
        char root[] = "/tmp/korvo-e2e-outage-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        m_root = root;
        ::chmod(m_root.c_str(), 0755);
    }

    // A PostgreSQL cluster of the test's own with the archive tables in their schema.
    void StartCluster()
    {
        if (!HasPostgreSql())
        {
            const char* require = std::getenv("KORVO_REQUIRE_PG");
            if (require && std::string(require) == "1")
                FAIL() << "PostgreSQL is not installed, and KORVO_REQUIRE_PG=1 asks for it";
            GTEST_SKIP() << "PostgreSQL is not installed";
        }
        m_cluster = m_root / "pg";
        ASSERT_TRUE(Pg("start")) << ReadText(m_cluster / "server.log");
        m_started = true;
        std::ifstream env(m_cluster / "env");
        std::string line;
        std::string connect;
        while (std::getline(env, line))
        {
            const std::string prefix = "export KORVO_PG_CONN='";
            if (line.rfind(prefix, 0) == 0)
                connect = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        }
        ASSERT_FALSE(connect.empty());
        m_pg = ParseConnectString(connect);
        m_psql = "PGPASSWORD='" + m_pg["pwd"] + "' psql -X -q -v ON_ERROR_STOP=1 -h " + m_pg["server"] +
                 " -p " + m_pg["port"] + " -U " + m_pg["uid"] + " -d " + m_pg["database"];
        int status = 0;
        const std::string made =
            Shell("PGPASSWORD='" + m_pg["pwd"] + "' sh '" + KORVO_SOURCE_DIR + "/scripts/archive-pg.sh' " +
                      std::string(kSchema) + " -h " + m_pg["server"] + " -p " + m_pg["port"] + " -U " +
                      m_pg["uid"] + " -d " + m_pg["database"],
                  &status);
        ASSERT_EQ(status, 0) << made;
        // The test clusters commit asynchronously for speed, and a crash then loses commits the
        // writer was told had succeeded: this one crashes, so every commit waits for its log.
        ASSERT_EQ(Query("ALTER DATABASE " + m_pg["database"] + " SET synchronous_commit = on", &status), "");
        ASSERT_EQ(status, 0);
    }

    // The scratch installation with the demo; with `dataSource` the variant that archives into
    // the test's cluster.
    void MakeInstallation(bool dataSource)
    {
        m_installation = m_root / "main";
        const std::string key = (m_root / "network.key").string();
        std::ofstream(key) << std::string(64, '7') << "\n";
        ::chmod(key.c_str(), 0600);
        const int ddePort = FreePort();
        int comPort = FreePort();
        while (comPort == ddePort)
            comPort = FreePort();
        const std::string scratch =
            Shell("sh '" + std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh' " + m_installation.string() +
                  " " + KORVO_BUILD_DIR + " 127.0.0.1 127.0.0.2 " + std::to_string(ddePort) + " " +
                  std::to_string(comPort) + " " + key);
        ASSERT_TRUE(fs::exists(Project())) << scratch;
        if (!dataSource)
            return;
        int status = 0;
        const std::string variant = Shell(
            "env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + std::string(KORVO_BIN_DIR) +
                "/korvodemo' " + (m_installation / "demo").string() + " --archive-source " + kDataSource,
            &status);
        ASSERT_EQ(status, 0) << variant;
        std::ofstream(m_installation / "odbc.ini")
            << "[" << kDataSource << "]\nDriver=" << m_pg["driver"] << "\nServername=" << m_pg["server"]
            << "\nPort=" << m_pg["port"] << "\nDatabase=" << m_pg["database"] << "\nUsername=" << m_pg["uid"]
            << "\nPassword=" << m_pg["pwd"] << "\nConnSettings=SET search_path TO " << kSchema << "\n";
        ::chmod((m_installation / "odbc.ini").c_str(), 0600);
    }

    void TearDown() override
    {
        if (m_started)
            Pg("stop");
        if (!m_root.empty() && !std::getenv("KORVO_KEEP_E2E"))
        {
            std::error_code error;
            fs::remove_all(m_root, error);
        }
    }

    bool Pg(const char* command)
    {
        int status = 0;
        Shell("sh '" + std::string(KORVO_SOURCE_DIR) + "/scripts/pg.sh' " + command + " " +
                  m_cluster.string(),
              &status);
        return status == 0;
    }
    std::string Query(const std::string& sql, int* status = nullptr)
    {
        return Shell(m_psql + " -A -t -F '|' -c \"" + sql + "\"", status);
    }

    fs::path ProgramFolder() const { return m_installation / "data" / "korvo"; }
    fs::path Archive() const { return ProgramFolder() / "archive"; }
    fs::path Project() const { return m_installation / "demo" / "Demo.KPR"; }
    std::string Output() const
    {
        return ReadText(m_installation / "korvo.out") + ReadText(ProgramFolder() / "korvo.log");
    }
    std::vector<std::string> Environment() const
    {
        return korvo::test::InstallationEnvironment(m_installation,
                                                    {"ODBCINI=" + (m_installation / "odbc.ini").string()});
    }
    // The valid rows of the demo's variables in the value table: name, time, value.
    struct Row
    {
        std::string name;
        std::string time;
        float value;
    };
    std::vector<Row> ArchivedRows()
    {
        std::vector<Row> rows;
        std::string names;
        for (const std::string& name : kArchived)
            names += (names.empty() ? "'" : ",'") + name + "'";
        std::istringstream lines(
            Query(std::string("SELECT ID_PARAM, to_char(TIME, 'YYYY-MM-DD HH24:MI:SS'), VALUE FROM ") +
                  kSchema + ".ARCHIVE WHERE VALIDITY = 1 AND ID_PARAM IN (" + names + ")"));
        std::string line;
        while (std::getline(lines, line))
        {
            const std::size_t first = line.find('|');
            const std::size_t second = line.find('|', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;
            rows.push_back(Row{line.substr(0, first), line.substr(first + 1, second - first - 1),
                               std::strtof(line.c_str() + second + 1, nullptr)});
        }
        return rows;
    }
    int LevelRows()
    {
        int count = 0;
        for (const Row& row : ArchivedRows())
            count += row.name == kLevel;
        return count;
    }
    std::vector<fs::path> DayFiles() const { return korvo::test::DayFilesIn(Archive()); }

    // The valid rows of the demo's variables in the embedded archive database.
    static std::vector<Row> EmbeddedRows(const fs::path& database, std::string& error)
    {
        std::vector<Row> rows;
        for (const korvo::test::ArchiveRow& row : korvo::test::ReadEmbeddedArchiveRows(database, error))
            if (std::find(kArchived.begin(), kArchived.end(), row.name) != kArchived.end())
                rows.push_back(Row{row.name, row.time, row.value});
        return rows;
    }

    // Every good value of the day files is in the rows and every row's value in the day files,
    // each once.
    void ExpectTheDayFilesValuesOnce(const std::vector<Row>& rows)
    {
        const std::vector<fs::path> files = DayFiles();
        ASSERT_FALSE(files.empty()) << Output();
        std::map<std::string, std::set<float>> day;
        for (const fs::path& file : files)
        {
            std::string error;
            for (auto& [name, values] : DayFileValues(file, error))
                day[name].insert(values.begin(), values.end());
            EXPECT_TRUE(error.empty()) << error;
        }
        std::map<std::string, std::set<float>> database;
        std::map<std::pair<std::string, std::string>, int> times;
        int levelRows = 0;
        for (const Row& row : rows)
        {
            database[row.name].insert(row.value);
            ++times[{row.name, row.time}];
            levelRows += row.name == kLevel;
        }
        // No value twice: one row per variable and time, and the level, whose every record holds a
        // value of its own, has as many rows as values.
        for (const auto& [key, count] : times)
            EXPECT_EQ(count, 1) << key.first << " at " << key.second;
        EXPECT_EQ(levelRows, static_cast<int>(database[kLevel].size()));
        // No gap either way, including the values of the outage and of the last seconds.
        for (const std::string& name : kArchived)
        {
            for (const float value : day[name])
                EXPECT_TRUE(database[name].count(value))
                    << name << " " << value << " of the day file is not in the database";
            for (const float value : database[name])
                EXPECT_TRUE(day[name].count(value))
                    << name << " " << value << " of the database is not in the day file";
        }
        EXPECT_FALSE(day[kLevel].empty()) << Output();
        // Nothing stayed behind at the end.
        EXPECT_EQ(ReadText(ProgramFolder() / "korvo.log").find("not written at run stop"), std::string::npos)
            << Output();
    }

    // The demo's report document in the variant that reads the test's data source: its database
    // report over the hour that holds most of the run's level rows prints the hour lines report 0
    // prints from the day file. (Not the hour the run ended in: a run that ends seconds after a
    // full hour has next to no rows in it, and the database report prints no line there while
    // the day file's hour carries the state it began with.)
    void ExpectTheDatabaseReportReadsAsTheDayFile(const std::vector<Row>& rows)
    {
        int status = 0;
        const std::string written =
            Shell("env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + std::string(KORVO_BIN_DIR) +
                      "/korvodemoreport' " + (m_installation / "demo").string() + " --archive-source " +
                      kDataSource,
                  &status);
        ASSERT_EQ(status, 0) << written;
        ASSERT_FALSE(DayFiles().empty()) << Output();
        std::map<std::string, int> levelRowsPerHour;
        for (const Row& row : rows)
        {
            if (row.name == kLevel && row.time.size() >= 13)
                ++levelRowsPerHour[row.time.substr(0, 13)];
        }
        ASSERT_FALSE(levelRowsPerHour.empty()) << Output();
        const auto fullest =
            std::max_element(levelRowsPerHour.begin(), levelRowsPerHour.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        std::tm local{};
        ASSERT_NE(::strptime(fullest->first.c_str(), "%Y-%m-%d %H", &local), nullptr) << fullest->first;
        local.tm_min = 0;
        local.tm_sec = 0;
        local.tm_isdst = -1;
        const std::time_t hour = std::mktime(&local);
        char date[16];
        std::strftime(date, sizeof date, "%Y%m%d", &local);
        const fs::path report = m_installation / "demo" / "Demo.KRP";
        const fs::path folder = m_installation / "reports";
        fs::create_directories(folder);
        std::string output;
        const auto print = [&](const std::vector<std::string>& arguments, const char* printed) {
            Program run(std::string(KORVO_BIN_DIR) + "/korvorep", arguments, Environment(),
                        m_installation / "korvorep.out", folder);
            if (!run.Wait(60s))
                output += std::string(printed) + ": the report generator did not end\n";
            output += ReadText(m_installation / "korvorep.out");
            const fs::path pdf = folder / printed;
            return fs::exists(pdf) ? Shell("pdftotext -raw '" + pdf.string() + "' -") : std::string();
        };
        const std::string fromDatabase =
            print({"d", report.string(), "PRINT_AUTO", "3", "1", std::to_string(hour), "60", "3"},
                  "DemoDatabase.pdf");
        const std::string fromDayFile =
            print({(Archive() / (std::string(date) + ".1")).string(), report.string(), "PRINT_AUTO", "3", "1",
                   std::to_string(local.tm_hour * 60), "60", "0"},
                  "Demo.pdf");
        const std::regex line("Tank T1 +[0-9]{2}:00 +-?[0-9]+\\.[0-9]{2} +-?[0-9]+\\.[0-9]{2}[^\n]*");
        const auto lines = [&](const std::string& text) {
            std::vector<std::string> found;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
                 ++it)
                found.push_back(it->str());
            return found;
        };
        const std::vector<std::string> database = lines(fromDatabase);
        EXPECT_FALSE(database.empty()) << fromDatabase << output;
        EXPECT_EQ(database, lines(fromDayFile)) << "database report:\n"
                                                << fromDatabase << "\nday file:\n"
                                                << fromDayFile << output;
        if (const char* pictures = std::getenv("KORVO_SCREENSHOT_DIR"))
            Shell("pdftoppm -png -r 60 -f 1 -l 1 '" + (folder / "DemoDatabase.pdf").string() + "' " +
                  pictures + "/report-database-report-pg");
    }

    fs::path m_root;
    fs::path m_cluster;
    fs::path m_installation;
    bool m_started = false;
    std::map<std::string, std::string> m_pg;
    std::string m_psql;
};

TEST_F(ArchiveOutageRunTest, EveryValueReachesTheDatabaseOnceThroughAnOutage)
{
    ASSERT_NO_FATAL_FAILURE(StartCluster());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    Program program(std::string(KORVO_BIN_DIR) + "/korvo", {"-run", Project().string()}, Environment(),
                    m_installation / "korvo.out");
    ASSERT_TRUE(program.Started());
    // Archiving has begun: the first rows are in, however long the start takes on a busy machine.
    ASSERT_TRUE(WaitUntil(240s, [&] { return LevelRows() > 0 || !program.Running(); }) && program.Running())
        << Output();

    // The server goes away for longer than an archive pass (10 seconds), so that the writer
    // meets the outage with values in hand.
    const std::string killed = LocalTime();
    ASSERT_TRUE(Pg("kill"));
    std::this_thread::sleep_for(12s);
    ASSERT_TRUE(Pg("restart")) << ReadText(m_cluster / "server.log");
    const std::string restarted = LocalTime();
    // At the next retry the backup is replayed. A steady plant may write nothing for a while,
    // so the writer may notice the outage only at its health check, up to one retry interval
    // (60 s) after the kill, and it retries one interval after noticing.
    const bool replayed = WaitUntil(150s, [&] {
        return ReadText(ProgramFolder() / "korvo.log").find("The backup of values has been replayed") !=
               std::string::npos;
    });
    EXPECT_TRUE(replayed) << Output();
    // A little more run after the replay; then the end, as a service manager asks for it.
    std::this_thread::sleep_for(3s);
    program.Terminate();
    ASSERT_TRUE(program.Wait(120s)) << Output();
    EXPECT_TRUE(program.EndedWithZero()) << Output();

    const std::vector<Row> rows = ArchivedRows();
    // The outage's values came through the backup.
    std::string all;
    int ofOutage = 0;
    for (const Row& row : rows)
    {
        all += row.name + " " + row.time + " " + std::to_string(row.value) + "\n";
        ofOutage += row.time >= killed && row.time <= restarted;
    }
    EXPECT_GT(ofOutage, 0) << "no row between " << killed << " and " << restarted << "\n" << all;
    ExpectTheDayFilesValuesOnce(rows);
    ExpectTheDatabaseReportReadsAsTheDayFile(rows);
}

TEST_F(ArchiveOutageRunTest, TheLastValuesBeforeTheEndReachTheEmbeddedDatabase)
{
    // The demo as the build writes it: values go into archive.db in transactions of 60 records,
    // more than a short run fills, so what arrives there was handed on when the run stopped.
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    Program program(std::string(KORVO_BIN_DIR) + "/korvo", {"-run", Project().string()}, Environment(),
                    m_installation / "korvo.out");
    ASSERT_TRUE(program.Started());
    // Fifteen seconds of run mode, however long the start takes on a busy machine.
    ASSERT_TRUE(WaitUntil(240s,
                          [&] {
                              return ReadText(ProgramFolder() / "korvo.log").find("Run mode started") !=
                                         std::string::npos ||
                                     !program.Running();
                          }) &&
                program.Running())
        << Output();
    std::this_thread::sleep_for(15s);
    program.Terminate();
    ASSERT_TRUE(program.Wait(120s)) << Output();
    EXPECT_TRUE(program.EndedWithZero()) << Output();
    std::string error;
    const std::vector<Row> rows = EmbeddedRows(Archive() / "archive.db", error);
    ASSERT_TRUE(error.empty()) << error;
    ExpectTheDayFilesValuesOnce(rows);
}
} // namespace
