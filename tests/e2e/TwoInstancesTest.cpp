// The demo plant end to end, as a user runs it: two instances of the main program side by side,
// each in a scratch installation of its own (scripts/scratch.sh) and without a display. The
// first runs the demo in run mode and serves its variables; the second runs the same demo and
// reaches the first one's values through its stations. Both are told to end as a service
// manager tells a program (SIGTERM), and what they left behind is read back with the report
// generator's own day-file reader and the report generator itself.
//
// Beside them a third instance runs the per-computer project that the assignment writes for
// KORVOPEER from the demo, reaching the first one as KORVOMAIN.
//
// The programs run once for the whole suite; every check is its own test.
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long the two programs run before they are told to end, and how long an end may take.
constexpr auto kRunTime = 14s;
constexpr auto kEndTime = 30s;
// When the browser client starts: the peer's stations have found the main one by then.
constexpr auto kBrowseAfter = 4s;

// The demo's tank level, which its script drives and whose limits raise the level alarms.
constexpr const char* kLevel = "LEVEL";

using korvo::test::ReadText;

using korvo::test::FreePortOnBoth;
using korvo::test::Program;
using korvo::test::Shell;

// When a file was last written, and the local date of a moment as day files name it (YYYYMMDD).
std::time_t LastWritten(const fs::path& file)
{
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(file)));
}

std::string LocalDate(std::time_t moment)
{
    std::tm local{};
    ::localtime_r(&moment, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return date;
}

// One scratch installation and what is in it.
struct Installation
{
    fs::path folder;
    fs::path Program() const { return folder / "data" / "korvo"; }
    fs::path Archive() const { return Program() / "archive"; }
    fs::path Project() const { return folder / "demo" / "Demo.KPR"; }
    std::vector<std::string> Environment() const { return korvo::test::InstallationEnvironment(folder); }
    // The day archive files, oldest first.
    std::vector<fs::path> DayFiles() const { return korvo::test::DayFilesIn(Archive()); }
};

// What the run of the two programs left for the checks.
struct Outcome
{
    std::string setUpError;
    Installation main;
    Installation peer;
    // The installation that runs KORVOPEER's generated project, and that project.
    Installation assigned;
    fs::path assignedProject;
    std::string assignOutput;
    bool assignedStarted = false;
    bool assignedEnded = false;
    bool assignedZero = false;
    std::string assignedHow;
    bool mainStarted = false;
    bool peerStarted = false;
    bool mainEnded = false;
    bool peerEnded = false;
    bool mainZero = false;
    bool peerZero = false;
    std::string mainHow;
    std::string peerHow;
    std::string reportOutput;
    fs::path pdf;
    // The run's hour printed from the archive database and from the day file.
    fs::path databasePdf;
    fs::path dayHourPdf;
    // The demo's database report over the same hour.
    fs::path databaseReportPdf;
    std::string hourOutput;
    bool browseEnded = false;
    std::string browseHow;
    std::string browseOutput;
};

Outcome* g_outcome = nullptr;

void RunBothPrograms(Outcome& outcome)
{
    char pattern[] = "/tmp/korvo-e2e-XXXXXX";
    if (!::mkdtemp(pattern))
    {
        outcome.setUpError = "no scratch folder";
        return;
    }
    const fs::path root = pattern;
    const int port = FreePortOnBoth("127.0.0.1", "127.0.0.2", -1);
    const int comPort = FreePortOnBoth("127.0.0.1", "127.0.0.2", port);
    if (port < 0 || comPort < 0)
    {
        outcome.setUpError = "no free port";
        return;
    }
    // A fresh network key that both installations prove.
    const fs::path key = root / "network.key";
    korvo::test::WriteNetworkKey(key);
    outcome.main.folder = root / "main";
    outcome.peer.folder = root / "peer";
    const std::string scratch = std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh";
    for (const auto& [installation, address, peer] : {std::tuple{&outcome.main, "127.0.0.1", "127.0.0.2"},
                                                      std::tuple{&outcome.peer, "127.0.0.2", "127.0.0.1"}})
    {
        const std::string made = Shell(scratch + " " + installation->folder.string() + " " + KORVO_BUILD_DIR +
                                       " " + address + " " + peer + " " + std::to_string(port) + " " +
                                       std::to_string(comPort) + " " + key.string());
        if (!fs::exists(installation->Project()))
        {
            outcome.setUpError = "the scratch installation was not made: " + made;
            return;
        }
    }

    // KORVOPEER's project of the application "Plant", written from the installation's copy of the
    // demo by the assignment's generation, runs in a third installation whose KORVOMAIN is the
    // first one.
    outcome.assigned.folder = root / "assigned";
    outcome.assignOutput = Shell(scratch + " " + outcome.assigned.folder.string() + " " + KORVO_BUILD_DIR +
                                 " 127.0.0.3 127.0.0.1 " + std::to_string(port) + " " +
                                 std::to_string(comPort) + " " + key.string());
    {
        std::ofstream registry(outcome.assigned.folder / "registry" / "HKEY_LOCAL_MACHINE.reg",
                               std::ios::app);
        registry << "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Computers\\KORVOMAIN]\n"
                 << "\"Address\"=\"127.0.0.1\"\n";
    }
    {
        const fs::path generated = outcome.assigned.folder / "generated";
        Program generator(
            std::string(KORVO_BIN_DIR) + "/korvo_assign_peer",
            {outcome.assigned.Project().string(), "KORVOPEER", generated.string()},
            // A tool of the set-up, as scratch.sh runs its own: the toolkit's font
            // cache outlives it.
            korvo::test::InstallationEnvironment(outcome.assigned.folder, {"ASAN_OPTIONS=detect_leaks=0"}),
            outcome.assigned.folder / "assign.out");
        if (!generator.Wait(60s) || !generator.EndedWithZero())
            outcome.assignOutput += "the generation failed: " + generator.How() + "\n";
        outcome.assignOutput += ReadText(outcome.assigned.folder / "assign.out");
        outcome.assignedProject = generated / "Demo" / "KORVOPEER" / "Plant" / "Demo.KPR";
    }

    const std::string korvo = std::string(KORVO_BIN_DIR) + "/korvo";
    Program main(korvo, {"-run", outcome.main.Project().string()}, outcome.main.Environment(),
                 outcome.main.folder / "korvo.out");
    outcome.mainStarted = main.Started();
    // The server is up before its peer's stations look for it.
    std::this_thread::sleep_for(2s);
    Program peer(korvo, {"-run", outcome.peer.Project().string()}, outcome.peer.Environment(),
                 outcome.peer.folder / "korvo.out");
    outcome.peerStarted = peer.Started();
    std::unique_ptr<Program> assigned;
    if (fs::exists(outcome.assignedProject))
    {
        assigned = std::make_unique<Program>(
            korvo, std::vector<std::string>{"-run", outcome.assignedProject.string()},
            outcome.assigned.Environment(), outcome.assigned.folder / "korvo.out");
        outcome.assignedStarted = assigned->Started();
    }
    // A loaded machine starts the programs slowly: the run is timed from when both write their
    // day files, that is, when both are in run mode.
    const auto startLimit = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < startLimit &&
           (outcome.main.DayFiles().empty() || outcome.peer.DayFiles().empty()))
        std::this_thread::sleep_for(200ms);
    // While both run, the OPC server browser of the main one's installation walks both servers.
    const auto browseFrom = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kBrowseAfter);
    {
        Program browser(std::string(KORVO_BIN_DIR) + "/korvo_browse_client", {}, outcome.main.Environment(),
                        outcome.main.folder / "browse.out");
        outcome.browseEnded = browser.Wait(kEndTime) && browser.EndedWithZero();
        outcome.browseHow = browser.How();
    }
    outcome.browseOutput = ReadText(outcome.main.folder / "browse.out");
    std::this_thread::sleep_until(browseFrom + kRunTime);

    peer.Terminate();
    outcome.peerEnded = peer.Wait(kEndTime);
    if (assigned)
    {
        assigned->Terminate();
        outcome.assignedEnded = assigned->Wait(kEndTime);
        outcome.assignedZero = assigned->EndedWithZero();
        outcome.assignedHow = assigned->How();
    }
    main.Terminate();
    outcome.mainEnded = main.Wait(kEndTime);
    outcome.mainZero = main.EndedWithZero();
    outcome.peerZero = peer.EndedWithZero();
    outcome.mainHow = main.How();
    outcome.peerHow = peer.How();

    // The report over the calendar day the run ended on, as the print sheet asks for a day: its
    // first shift file and the whole day. After midnight in a shift begun the day before, the day
    // file still carries the day before's date, and the report generator finds it by looking
    // back from the named file.
    const fs::path report = outcome.main.folder / "demo" / "Demo.KRP";
    const std::vector<fs::path> days = outcome.main.DayFiles();
    if (fs::exists(report) && !days.empty())
    {
        const std::string day = LocalDate(LastWritten(days.back()));
        // The report prints on the PDF printer into "Demo.pdf" of the folder it runs in.
        Program generator(std::string(KORVO_BIN_DIR) + "/korvorep",
                          {(outcome.main.Archive() / (day + ".1")).string(), report.string(), "PRINT_AUTO",
                           "3", "1", "0", "1440", "0"},
                          outcome.main.Environment(), outcome.main.folder / "korvorep.out",
                          outcome.main.folder);
        if (!generator.Wait(60s))
            outcome.reportOutput = "the report generator did not end\n";
        outcome.reportOutput += ReadText(outcome.main.folder / "korvorep.out");
        if (fs::exists(outcome.main.folder / "Demo.pdf"))
        {
            outcome.pdf = outcome.main.folder / "Demo-day.pdf";
            fs::rename(outcome.main.folder / "Demo.pdf", outcome.pdf);
        }

        // The hour the run ended in, once from the archive database (database mode: the start
        // in calendar seconds) and once from the day file (minutes after the file's midnight).
        const std::time_t end = LastWritten(days.back());
        std::tm local{};
        ::localtime_r(&end, &local);
        const std::time_t hour = end - local.tm_min * 60 - local.tm_sec;
        const auto print = [&](std::vector<std::string> arguments, const char* name,
                               const char* printed = "Demo.pdf") -> fs::path {
            Program hourRun(std::string(KORVO_BIN_DIR) + "/korvorep", std::move(arguments),
                            outcome.main.Environment(), outcome.main.folder / "korvorep-hour.out",
                            outcome.main.folder);
            if (!hourRun.Wait(60s))
                outcome.hourOutput += std::string(name) + ": the report generator did not end\n";
            outcome.hourOutput += ReadText(outcome.main.folder / "korvorep-hour.out");
            if (!fs::exists(outcome.main.folder / printed))
                return {};
            fs::rename(outcome.main.folder / printed, outcome.main.folder / name);
            return outcome.main.folder / name;
        };
        outcome.databasePdf =
            print({"d", report.string(), "PRINT_AUTO", "3", "1", std::to_string(hour), "60", "0"},
                  "Demo-database.pdf");
        outcome.dayHourPdf = print({(outcome.main.Archive() / (day + ".1")).string(), report.string(),
                                    "PRINT_AUTO", "3", "1", std::to_string(local.tm_hour * 60), "60", "0"},
                                   "Demo-dayhour.pdf");
        // The demo's database report (report 3: its own table settings and a head statement)
        // over the same hour; it prints into "DemoDatabase.pdf".
        outcome.databaseReportPdf =
            print({"d", report.string(), "PRINT_AUTO", "3", "1", std::to_string(hour), "60", "3"},
                  "DemoDatabase-hour.pdf", "DemoDatabase.pdf");
    }
}

class TwoInstancesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_outcome = new Outcome;
        RunBothPrograms(*g_outcome);
    }
    static void TearDownTestSuite()
    {
        if (g_outcome && !g_outcome->main.folder.empty() && !std::getenv("KORVO_KEEP_E2E"))
        {
            std::error_code error;
            fs::remove_all(g_outcome->main.folder.parent_path(), error);
        }
        delete g_outcome;
        g_outcome = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(o().setUpError.empty()) << o().setUpError; }

    static Outcome& o() { return *g_outcome; }
    // The plant with its archiving and its report; the older demo had neither.
    static bool DemoHasThePlant() { return fs::exists(o().main.folder / "demo" / "Demo.KRP"); }
    static std::string Output(const Installation& installation)
    {
        return ReadText(installation.folder / "korvo.out") + ReadText(installation.Program() / "korvo.log");
    }
};

TEST_F(TwoInstancesTest, BothProgramsRunTheDemoAndEndInOrderWhenTold)
{
    ASSERT_TRUE(o().mainStarted);
    ASSERT_TRUE(o().peerStarted);
    EXPECT_TRUE(o().peerEnded && o().peerZero) << o().peerHow << "\n" << Output(o().peer);
    EXPECT_TRUE(o().mainEnded && o().mainZero) << o().mainHow << "\n" << Output(o().main);
    for (const Installation* installation : {&o().main, &o().peer})
    {
        // The settings file says that the program ended in run mode with the demo: the next
        // start starts run mode again.
        const std::string cof = ReadText(installation->Program() / "korvo.cof");
        ASSERT_GT(cof.size(), 875u) << installation->folder;
        EXPECT_EQ(cof.compare(0, 3, "COF"), 0);
        EXPECT_NE(cof.substr(7, 256).find("Demo.KPR"), std::string::npos);
        EXPECT_EQ(static_cast<unsigned char>(cof[873]) | static_cast<unsigned char>(cof[874]) << 8, 1);
        EXPECT_NE(ReadText(installation->Program() / "korvo.log").find("told to end"), std::string::npos)
            << Output(*installation);
    }
}

// What the report generator's reader hands over of a day archive file: the good values of
// each named variable and the texts of the message records by their kinds.
struct DayFileContent
{
    std::string error;
    std::map<std::string, std::set<float>> values;
    std::map<int, std::vector<std::string>> messages;
    std::string Messages() const
    {
        std::string text;
        for (const auto& [kind, texts] : messages)
        {
            for (const std::string& line : texts)
                text += std::to_string(kind) + " " + line + "\n";
        }
        return text;
    }
};

DayFileContent ReadDayFile(const fs::path& path, const std::vector<std::string>& variables)
{
    DayFileContent content;
    korvo::test::EngineFixture f;
    std::vector<korvo::test::CRecordingItem*> items;
    LONG top = 200;
    for (const std::string& name : variables)
    {
        items.push_back(f.Add(2001, name.c_str(), top));
        top += 30;
    }
    korvo::test::CRecordingItem* messages = f.Add(2011, "", top);
    std::string system = path.string();
    std::replace(system.begin(), system.end(), '/', '\\');
    if (!f.Run(system) || !f.host.ended.empty())
        content.error = "the reading of " + path.string() + " ended with message " +
                        (f.host.ended.empty() ? std::string("(none)") : std::to_string(f.host.ended.front()));
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        std::set<float>& values = content.values[variables[i]];
        for (const auto& span : items[i]->m_spans)
        {
            if (!span.invalid && !span.stale)
                values.insert(span.value);
        }
    }
    for (const auto& [time, text, kind, definition] : messages->m_messages)
        content.messages[kind].push_back(text);
    return content;
}

TEST_F(TwoInstancesTest, TheDayFileReadsBackWithValuesEventsAndAccessLevels)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    const std::vector<fs::path> files = o().main.DayFiles();
    ASSERT_FALSE(files.empty()) << "no day file in " << o().main.Archive() << "\n" << Output(o().main);
    const DayFileContent content = ReadDayFile(files.back(), {kLevel});
    EXPECT_TRUE(content.error.empty()) << content.error;
    // The level as the script moved it.
    EXPECT_GE(content.values.at(kLevel).size(), 2u) << "the level did not move";
    // The run's start, the access level at its start and the level alarm, with their texts.
    const std::string texts = content.Messages();
    EXPECT_TRUE(content.messages.count(0x00)) << "run start\n" << texts;
    EXPECT_TRUE(content.messages.count(0xA0)) << "access level\n" << texts;
    ASSERT_TRUE(content.messages.count(0x70)) << "an alarm raised\n" << texts;
    EXPECT_NE(content.messages.at(0x70).front().find("Tank T1 level"), std::string::npos) << texts;
}

// The good values of one variable in the embedded archive database, read through the SQLite
// driver the program writes with.
std::set<float> ArchivedValues(const fs::path& database, const std::string& variable, std::string& error)
{
    std::set<float> values;
    try
    {
        CDatabase db;
        if (!db.OpenEx(("Driver=SQLite3;Database=" + database.string() + ";").c_str()))
        {
            error = "the archive database does not open";
            return values;
        }
        CStatement statement(db);
        const std::string sql =
            "SELECT VALUE FROM ARCHIVE WHERE ID_PARAM = '" + variable + "' AND VALIDITY = 1";
        if (!SQL_SUCCEEDED(statement.ExecDirect(sql.c_str())))
        {
            error = "the query failed: " + sql;
            return values;
        }
        while (SQL_SUCCEEDED(SQLFetch(statement)))
        {
            double value = 0;
            SQLLEN indicator = 0;
            if (SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_DOUBLE, &value, 0, &indicator)) &&
                indicator != SQL_NULL_DATA)
                values.insert(static_cast<float>(value));
        }
    }
    catch (const CException& exception)
    {
        error = exception.GetErrorText().GetString();
    }
    return values;
}

TEST_F(TwoInstancesTest, TheArchiveDatabaseHoldsTheDayFilesValues)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    const fs::path database = o().main.Archive() / "archive.db";
    ASSERT_TRUE(fs::exists(database)) << Output(o().main);
    const std::vector<fs::path> files = o().main.DayFiles();
    ASSERT_FALSE(files.empty());
    const DayFileContent content = ReadDayFile(files.back(), {kLevel});
    std::string error;
    const std::set<float> archived = ArchivedValues(database, kLevel, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_GE(archived.size(), 2u);
    // Every level the archive database holds is one the day file holds.
    const std::set<float>& day = content.values.at(kLevel);
    for (const float value : archived)
        EXPECT_TRUE(day.count(value)) << value << " is not in the day file";
}

TEST_F(TwoInstancesTest, ThePeerReadsTheMainOnesLevelOverDdeAndTheMainOneGetsItsWrite)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    const std::vector<fs::path> peerFiles = o().peer.DayFiles();
    const std::vector<fs::path> mainFiles = o().main.DayFiles();
    ASSERT_FALSE(peerFiles.empty()) << Output(o().peer);
    ASSERT_FALSE(mainFiles.empty()) << Output(o().main);
    // The peer's DDE station reads the main one's level as it moves.
    const DayFileContent peer = ReadDayFile(peerFiles.back(), {"PEER_LEVEL_DDE"});
    EXPECT_TRUE(peer.error.empty()) << peer.error;
    EXPECT_GE(peer.values.at("PEER_LEVEL_DDE").size(), 2u) << Output(o().peer);
    // The peer writes its cycle count into the main one's REMOTE_ACK.
    const DayFileContent main = ReadDayFile(mainFiles.back(), {"REMOTE_ACK"});
    EXPECT_TRUE(main.error.empty()) << main.error;
    const std::set<float>& written = main.values.at("REMOTE_ACK");
    EXPECT_TRUE(!written.empty() && *written.rbegin() > 0.0f) << Output(o().main);
}

// The peer's OPC station reaches the main one's OPC server on the computer its installation
// maps (network COM) and reads the level as it moves.
std::vector<korvo::test::CRecordingItem::Span> GoodSpans(const fs::path& path, const char* variable)
{
    korvo::test::EngineFixture f;
    korvo::test::CRecordingItem* item = f.Add(2001, variable, 200);
    std::string system = path.string();
    std::replace(system.begin(), system.end(), '/', '\\');
    std::vector<korvo::test::CRecordingItem::Span> spans;
    if (!f.Run(system) || !f.host.ended.empty())
        return spans;
    for (const auto& span : item->m_spans)
    {
        if (!span.invalid && !span.stale)
            spans.push_back(span);
    }
    return spans;
}

TEST_F(TwoInstancesTest, ThePeerReadsTheMainOnesLevelOverOpc)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    const std::vector<fs::path> peerFiles = o().peer.DayFiles();
    const std::vector<fs::path> mainFiles = o().main.DayFiles();
    ASSERT_FALSE(peerFiles.empty()) << Output(o().peer);
    ASSERT_FALSE(mainFiles.empty()) << Output(o().main);
    const auto read = GoodSpans(peerFiles.back(), "PEER_LEVEL_OPC");
    const auto levels = GoodSpans(mainFiles.back(), kLevel);
    std::string listed = "\nread over OPC (second=value):";
    std::set<float> values;
    for (const auto& span : read)
    {
        values.insert(span.value);
        listed += " " + std::to_string(span.from) + "=" + std::to_string(span.value);
    }
    listed += "\nthe main one's level:";
    for (const auto& span : levels)
        listed += " " + std::to_string(span.from) + "=" + std::to_string(span.value);
    // It moves.
    EXPECT_GE(values.size(), 2u) << listed << "\n" << Output(o().peer);
    // Both programs archive on the same whole seconds of the clock: there what the peer read is
    // the main one's level of that second (the level moves less than this within a second).
    constexpr float kWithinASecond = 0.25f;
    // Except in the main one's first seconds: there its run start records the value read back
    // from the data file, and the script's replay of the hour then moves the level by metres
    // within the same second.
    const auto settled = levels.empty() ? 0 : levels.front().from + 2;
    int compared = 0;
    for (const auto& span : read)
    {
        for (const auto& level : levels)
        {
            if (level.from != span.from || level.from <= settled)
                continue;
            ++compared;
            EXPECT_NEAR(span.value, level.value, kWithinASecond) << "second " << span.from << listed;
        }
    }
    EXPECT_GT(compared, 0) << "no second that both archived" << listed;
}

// KORVOPEER's per-computer project, written from the demo by the assignment's generation, runs
// in the third installation: its plant stations became links to KORVOMAIN's OPC server, and
// through them the main one's level arrives as it moves.
TEST_F(TwoInstancesTest, TheGeneratedPeerProjectReadsTheMainOnesLevel)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    ASSERT_TRUE(fs::exists(o().assignedProject)) << o().assignOutput;
    ASSERT_TRUE(o().assignedStarted);
    EXPECT_TRUE(o().assignedEnded && o().assignedZero) << o().assignedHow << "\n" << Output(o().assigned);
    const std::string log = ReadText(o().assigned.Program() / "korvo.log");
    EXPECT_NE(log.find("Run mode started"), std::string::npos) << Output(o().assigned);
    const std::vector<fs::path> files = o().assigned.DayFiles();
    ASSERT_FALSE(files.empty()) << Output(o().assigned);
    std::set<float> values;
    for (const auto& span : GoodSpans(files.back(), kLevel))
        values.insert(span.value);
    EXPECT_GE(values.size(), 2u) << Output(o().assigned);
}

TEST_F(TwoInstancesTest, TheEventLogHoldsTheLevelAlarm)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    const std::string log = ReadText(o().main.Archive() / "events.log");
    ASSERT_FALSE(log.empty()) << Output(o().main);
    EXPECT_NE(log.find("Tank T1 level"), std::string::npos) << log;
}

// What the program wrote into its installation is the user's own: the log, the day files, the
// embedded archive database and the event log.
TEST_F(TwoInstancesTest, TheProgramsLogsAndArchivesAreTheUsersOwn)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    std::vector<fs::path> files = o().main.DayFiles();
    ASSERT_FALSE(files.empty()) << Output(o().main);
    for (const fs::path& file : {o().main.Program() / "korvo.log", o().main.Program() / "korvo.cof",
                                 o().main.Archive() / "archive.db", o().main.Archive() / "events.log"})
        files.push_back(file);
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(TwoInstancesTest, TheReportOverTheDaysArchiveIsPrinted)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    ASSERT_FALSE(o().pdf.empty()) << "no report was printed\n" << o().reportOutput;
    const std::string info = Shell("pdfinfo " + o().pdf.string());
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    // In the order the report drew it: laid out as on the page, the time axis's turned labels
    // can fall between an hour's heading and its values.
    const std::string text = Shell("pdftotext -raw " + o().pdf.string() + " -");

    // What the day's files hold of the level and the outflow.
    const std::vector<fs::path> files = o().main.DayFiles();
    ASSERT_FALSE(files.empty()) << Output(o().main);
    std::map<std::string, std::set<float>> archived;
    for (const fs::path& file : files)
    {
        const DayFileContent content = ReadDayFile(file, {kLevel, "FLOW"});
        ASSERT_TRUE(content.error.empty()) << content.error;
        for (const auto& [name, values] : content.values)
            archived[name].insert(values.begin(), values.end());
    }
    ASSERT_FALSE(archived[kLevel].empty()) << "no level in the day files";
    // A printed value (two decimals) is one of the archived ones.
    auto isArchived = [&](const std::string& name, const std::string& printed) {
        const double value = std::stod(printed);
        return std::any_of(archived[name].begin(), archived[name].end(),
                           [&](float v) { return std::abs(static_cast<double>(v) - value) <= 0.0051; });
    };

    // Every hour of the day in which the plant was archived has its line: the plant, the hour,
    // then the level and the outflow that the day file holds for it. The run of a few seconds ended when
    // its day file was last written: its hour (or the one before, had it begun before the full
    // hour) is among them.
    const std::regex block("Tank T1 +([0-9]{2}):00 +(-?[0-9]+\\.[0-9]{2}) +(-?[0-9]+\\.[0-9]{2})");
    std::set<int> hours;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& match = *it;
        hours.insert(std::stoi(match[1].str()));
        EXPECT_TRUE(isArchived(kLevel, match[2].str()))
            << "level " << match[2] << " of " << match[1] << ":00\n"
            << text;
        EXPECT_TRUE(isArchived("FLOW", match[3].str()))
            << "outflow " << match[3] << " of " << match[1] << ":00\n"
            << text;
    }
    const std::time_t end = LastWritten(files.back());
    std::set<int> runHours;
    for (const std::time_t moment : {end - 5 * 60, end})
    {
        std::tm local{};
        ::localtime_r(&moment, &local);
        runHours.insert(local.tm_hour);
    }
    EXPECT_TRUE(
        std::any_of(runHours.begin(), runHours.end(), [&](int hour) { return hours.count(hour) != 0; }))
        << "no block of the run's hour; day files " <<
        [&] {
            std::string names;
            for (const fs::path& file : files)
                names += file.filename().string() + " ";
            return names;
        }()
        << "\n"
        << o().reportOutput << text;
}
} // namespace

// The report over the run's hour reads the same values from the archive database that the
// main program filled as from its day file.
TEST_F(TwoInstancesTest, TheRunsHourFromTheArchiveDatabaseReadsAsFromTheDayFile)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    ASSERT_FALSE(o().databasePdf.empty()) << "nothing printed from the archive database\n" << o().hourOutput;
    ASSERT_FALSE(o().dayHourPdf.empty()) << "nothing printed from the day file\n" << o().hourOutput;
    const std::string fromDatabase = Shell("pdftotext -raw " + o().databasePdf.string() + " -");
    const std::string fromDayFile = Shell("pdftotext -raw " + o().dayHourPdf.string() + " -");
    const std::regex line("Tank T1 +[0-9]{2}:00 +-?[0-9]+\\.[0-9]{2} +-?[0-9]+\\.[0-9]{2}[^\n]*");
    const auto lines = [&](const std::string& text) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
             ++it)
            found.push_back(it->str());
        return found;
    };
    const std::vector<std::string> database = lines(fromDatabase);
    EXPECT_FALSE(database.empty()) << fromDatabase << o().hourOutput;
    EXPECT_EQ(database, lines(fromDayFile)) << "database:\n"
                                            << fromDatabase << "\nday file:\n"
                                            << fromDayFile;
    if (const char* pictures = std::getenv("KORVO_SCREENSHOT_DIR"))
    {
        Shell("pdftoppm -png -r 60 -f 1 -l 1 " + o().databasePdf.string() + " " + pictures +
              "/report-database-hour");
        Shell("pdftoppm -png -r 60 -f 1 -l 1 " + o().dayHourPdf.string() + " " + pictures +
              "/report-dayfile-hour");
    }
}

// The demo's database report reads with its own table settings and runs its head statement
// first (a refused or failing statement ends the run without a page): its hour lines are the
// day file's.
TEST_F(TwoInstancesTest, TheDemosDatabaseReportPrintsTheRunsHourFromTheArchiveDatabase)
{
    if (!DemoHasThePlant())
        GTEST_SKIP() << "the demo project has no plant that archives";
    ASSERT_FALSE(o().databaseReportPdf.empty()) << "the database report printed nothing\n" << o().hourOutput;
    ASSERT_FALSE(o().dayHourPdf.empty()) << "nothing printed from the day file\n" << o().hourOutput;
    const std::string fromDatabase = Shell("pdftotext -raw " + o().databaseReportPdf.string() + " -");
    const std::string fromDayFile = Shell("pdftotext -raw " + o().dayHourPdf.string() + " -");
    EXPECT_NE(fromDatabase.find("hourly values (DB)"), std::string::npos) << fromDatabase;
    const std::regex line("Tank T1 +[0-9]{2}:00 +-?[0-9]+\\.[0-9]{2} +-?[0-9]+\\.[0-9]{2}[^\n]*");
    const auto lines = [&](const std::string& text) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
             ++it)
            found.push_back(it->str());
        return found;
    };
    const std::vector<std::string> database = lines(fromDatabase);
    EXPECT_FALSE(database.empty()) << fromDatabase << o().hourOutput;
    EXPECT_EQ(database, lines(fromDayFile)) << "database report:\n"
                                            << fromDatabase << "\nday file:\n"
                                            << fromDayFile;
    if (const char* pictures = std::getenv("KORVO_SCREENSHOT_DIR"))
        Shell("pdftoppm -png -r 60 -f 1 -l 1 " + o().databaseReportPdf.string() + " " + pictures +
              "/report-database-report-hour");
}

TEST_F(TwoInstancesTest, TheBrowserWalksBothProgramsServers)
{
    ASSERT_TRUE(o().browseEnded) << o().browseHow << "\n" << o().browseOutput;
    // The tree without the servers' items, which are checked below: the categories of the
    // listed computer KORVOPEER fail cleanly (its registry is not served), this computer's
    // Data Access 1.0 category finds the program's server, and the server built from its name
    // on KORVOPEER is reached through network COM.
    std::string tree;
    std::vector<std::string> items[2];
    int block = -1;
    std::istringstream lines(o().browseOutput);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find(" | ") == std::string::npos)
        {
            tree += line + "\n";
            if (line.find("HALM.OPC_Korvo.1") != std::string::npos)
                ++block;
        }
        else if (block >= 0 && block < 2)
        {
            items[block].push_back(line.substr(line.find_first_not_of(' ')));
        }
    }
    EXPECT_EQ(tree, "network\n"
                    "Computers\n"
                    "  KORVOPEER\n"
                    "    OPC Data Access Servers Version 1.0 [80070035]\n"
                    "    OPC Data Access Servers Version 2.0 [80004005]\n"
                    "    OPC Alarm & Event Server Version 1.0 [80004005]\n"
                    "    OPC History Data Access Servers Version 1.0 [80004005]\n"
                    "this computer\n"
                    "  OPC Data Access Servers Version 1.0\n"
                    "    HALM.OPC_Korvo.1\n"
                    "  OPC Data Access Servers Version 2.0\n"
                    "  OPC Alarm & Event Server Version 1.0\n"
                    "  OPC History Data Access Servers Version 1.0\n"
                    "built on \\\\KORVOPEER\n"
                    "  HALM.OPC_Korvo.1\n");
    // Every variable of the demo is an item whose ID is its name; the program's server has no
    // item properties, so each shows the defaults. Both run the same demo.
    const std::regex item(R"(([A-Z0-9_]+) \| ItemID=\1 Datatype=0 Rights=1 HiEU LoEU)");
    for (const auto& listed : items)
    {
        EXPECT_GE(listed.size(), 10u) << o().browseOutput;
        for (const std::string& line : listed)
            EXPECT_TRUE(std::regex_match(line, item)) << line;
        EXPECT_NE(
            std::find(listed.begin(), listed.end(), "LEVEL | ItemID=LEVEL Datatype=0 Rights=1 HiEU LoEU"),
            listed.end());
    }
    EXPECT_EQ(items[0], items[1]) << "both programs serve the same demo";
}
