// Two computers' programs on one project database (the throwaway PostgreSQL server of
// scripts/pg.sh, KORVO_PG_CONN), each a process of its own in an installation of its own: the
// first saves the demo as a new project and keeps its work with every lock; the second opens
// that project and is refused every lock the first holds, while it may still read the version
// without locks; once the first program lets its work go the second gets the locks it asks
// for. Without KORVO_PG_CONN the test is skipped, unless KORVO_REQUIRE_PG=1 makes that a
// failure.
#include "tests/e2e/ChildProgram.h"
#include "tests/support/ConnectString.h"
#include "tests/support/QueryRows.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvo::test::Program;
using korvo::test::ReadText;

constexpr auto kPeerTime = 180s;

class RepositoryLocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* pg = std::getenv("KORVO_PG_CONN");
        if (!pg || !*pg)
        {
            const char* require = std::getenv("KORVO_REQUIRE_PG");
            if (require && std::string(require) == "1")
                FAIL() << "KORVO_PG_CONN is not set, and KORVO_REQUIRE_PG=1 asks for PostgreSQL";
            GTEST_SKIP() << "KORVO_PG_CONN is not set: no PostgreSQL server for this test";
        }
        char pattern[] = "/tmp/korvo-e2e-repo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_schema = "repo" + std::to_string(::getpid());
        auto entries = korvo::test::ParseConnectString(pg);
        {
            // The data source both installations name, with the test's own schema.
            std::ofstream ini(m_root / "odbc.ini");
            ini << "[KorvoRepository]\nDriver=" << entries["driver"] << "\nServername=" << entries["server"]
                << "\nPort=" << entries["port"] << "\nDatabase=" << entries["database"]
                << "\nConnSettings=SET search_path TO " << m_schema << "\n";
        }
        m_connect = "DSN=KorvoRepository;UID=" + entries["uid"] + ";PWD=" + entries["pwd"] + ";";
        m_admin.OpenEx(pg, CDatabase::noOdbcDialog);
        m_admin.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
        m_admin.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
        m_schemaMade = true;
        for (const char* computer : {"KORVOA", "KORVOB"})
            MakeInstallation(computer);
    }

    void TearDown() override
    {
        if (m_schemaMade)
            m_admin.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
        m_admin.Close();
        if (!m_root.empty() && !std::getenv("KORVO_KEEP_E2E"))
        {
            std::error_code error;
            fs::remove_all(m_root, error);
        }
    }

    // An installation whose registry names its computer and the English texts, with a copy of
    // the demo project.
    void MakeInstallation(const std::string& computer)
    {
        const fs::path folder = m_root / computer;
        for (const char* sub : {"registry", "data/korvo", "runtime", "demo"})
            fs::create_directories(folder / sub);
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        {
            std::ofstream registry(folder / "registry" / "HKEY_LOCAL_MACHINE.reg");
            registry
                << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo]\n"
                << "\"ExeFile\"=\"" << (folder / "data" / "korvo").string() << "\"\n"
                << "\"DataFile\"=\"" << (folder / "data" / "korvo").string() << "\"\n"
                << "\"Language\"=\"ENGLISH\"\n\n"
                << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\n"
                << "\"ComputerName\"=\"" << computer << "\"\n";
        }
        for (const auto& entry : fs::directory_iterator(fs::path(KORVO_BUILD_DIR) / "demo"))
        {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name.rfind("Demo.", 0) == 0 || entry.path().extension() == ".bmp"))
                fs::copy_file(entry.path(), folder / "demo" / name);
        }
    }

    std::vector<std::string> Environment(const std::string& computer) const
    {
        return korvo::test::InstallationEnvironment(
            m_root / computer,
            {"ODBCINI=" + (m_root / "odbc.ini").string(), "KORVO_REPOSITORY_CONNECT=" + m_connect});
    }

    // Runs the peer to its end; its output.
    std::string Run(const std::string& computer, const std::vector<std::string>& arguments, bool& zero,
                    std::string& how)
    {
        const fs::path output = m_root / computer / ("peer" + std::to_string(++m_runs) + ".out");
        Program peer(Peer(), arguments, Environment(computer), output);
        const bool ended = peer.Wait(kPeerTime);
        zero = ended && peer.EndedWithZero();
        how = peer.How();
        return ReadText(output);
    }

    static std::string Peer() { return std::string(KORVO_BIN_DIR) + "/korvo_repository_peer"; }

    std::vector<std::string> Rows(const std::string& sql) { return korvo::test::QueryRows(m_admin, sql); }

    fs::path m_root;
    std::string m_schema;
    std::string m_connect;
    CDatabase m_admin;
    bool m_schemaMade = false;
    int m_runs = 0;
};

TEST_F(RepositoryLocksTest, TheSecondComputerIsRefusedTheLocksTheFirstOneHoldsUntilItLetsItsWorkGo)
{
    bool zero = false;
    std::string how;
    const std::string schema = Run("KORVOA", {"schema"}, zero, how);
    ASSERT_TRUE(zero) << how << "\n" << schema;

    const fs::path firstOutput = m_root / "KORVOA" / "save.out";
    Program first(Peer(), {"save", (m_root / "KORVOA" / "demo" / "Demo.KPR").string(), "PLANT"},
                  Environment("KORVOA"), firstOutput);
    ASSERT_TRUE(first.Started());
    const auto until = std::chrono::steady_clock::now() + kPeerTime;
    while (ReadText(firstOutput).find("saved") == std::string::npos && first.Running() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(ReadText(firstOutput).find("saved 31"), std::string::npos) << first.How() << "\n"
                                                                         << ReadText(firstOutput);
    const std::vector<std::string> firstHoldsAll = {"KORVOA|1|1|1|1|1"};
    const std::string locks =
        "SELECT computer_name, tag_right, event_right, screen_right, math_right, group_right FROM LOCK_WORK "
        "ORDER BY computer_name";
    EXPECT_EQ(Rows(locks), firstHoldsAll);
    const std::string stations = Rows("SELECT COUNT(*) FROM STATION_LIST WHERE id_version=1").at(0);

    // While the first program works on the project: every lock it holds is refused, and the
    // version opens for reading without locks.
    struct Case
    {
        const char* letters;
        bool opened;
    };
    const Case cases[] = {{"T", false}, {"ES", false}, {"G", false}, {"-", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.letters);
        const std::string output = Run("KORVOB", {"open", "PLANT", c.letters}, zero, how);
        EXPECT_NE(output.find("held T1 E1 S1 M1 G1 in work 1"), std::string::npos) << output;
        if (c.opened)
        {
            EXPECT_TRUE(zero) << how << "\n" << output;
            EXPECT_NE(output.find("opened " + stations + " stations, rights 0"), std::string::npos) << output;
        }
        else
        {
            EXPECT_NE(output.find("refused"), std::string::npos) << how << "\n" << output;
            EXPECT_NE(output.find("message: "), std::string::npos) << output; // the user is told
        }
        EXPECT_EQ(Rows(locks), firstHoldsAll);
    }

    // The first program ends and lets its work go; the second gets what it asks for.
    first.Terminate();
    ASSERT_TRUE(first.Wait(kPeerTime));
    EXPECT_TRUE(first.EndedWithZero()) << first.How() << "\n" << ReadText(firstOutput);
    EXPECT_NE(ReadText(firstOutput).find("closed"), std::string::npos);
    EXPECT_TRUE(Rows(locks).empty());
    const std::string output = Run("KORVOB", {"open", "PLANT", "TE"}, zero, how);
    EXPECT_TRUE(zero) << how << "\n" << output;
    EXPECT_NE(output.find("held T0 E0 S0 M0 G0"), std::string::npos) << output;
    EXPECT_NE(output.find("opened " + stations + " stations, rights 3"), std::string::npos) << output;
    EXPECT_EQ(Rows(locks), (std::vector<std::string>{"KORVOB|1|1|0|0|0"}));
}
} // namespace
