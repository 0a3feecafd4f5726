// A second start of the main program while the first runs a plant: the file it names reaches the
// running program through the instance channel, and the running program must not give up its
// plant for it. Both are real processes of one scratch installation, as a user's second start
// (or a project opened from a file manager) makes them.
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvo::test::Program;
using korvo::test::ReadText;

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvo-second-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        const int port = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.2", -1);
        const int comPort = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.2", port);
        ASSERT_GE(port, 0);
        ASSERT_GE(comPort, 0);
        const fs::path key = m_root / "network.key";
        korvo::test::WriteNetworkKey(key);
        m_folder = m_root / "main";
        const std::string made =
            korvo::test::Shell(std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh " + m_folder.string() +
                               " " + KORVO_BUILD_DIR + " 127.0.0.1 127.0.0.2 " + std::to_string(port) + " " +
                               std::to_string(comPort) + " " + key.string());
        ASSERT_TRUE(fs::exists(Project())) << made;
    }
    void TearDown() override
    {
        if (!std::getenv("KORVO_KEEP_E2E"))
        {
            std::error_code error;
            fs::remove_all(m_root, error);
        }
    }

    fs::path Project() const { return m_folder / "demo" / "Demo.KPR"; }
    fs::path ProgramFolder() const { return m_folder / "data" / "korvo"; }
    std::vector<std::string> Environment() const { return korvo::test::InstallationEnvironment(m_folder); }
    std::string Log() const { return ReadText(ProgramFolder() / "korvo.log"); }

    // Waits until `done` holds or the limit passes; true when it held.
    template <typename Done> static bool WaitFor(Done done, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    fs::path m_root;
    fs::path m_folder;
};

TEST_F(SecondStartTest, ARunningPlantKeepsItsProjectWhenAnotherStartNamesAFile)
{
    const std::string korvo = std::string(KORVO_BIN_DIR) + "/korvo";
    Program running(korvo, {"-run", Project().string()}, Environment(), m_folder / "korvo.out");
    ASSERT_TRUE(running.Started());
    // Run mode writes the day file: the plant runs from then on.
    ASSERT_TRUE(WaitFor([&] { return !korvo::test::DayFilesIn(ProgramFolder() / "archive").empty(); }, 60s))
        << ReadText(m_folder / "korvo.out") << Log();

    const fs::path other = m_folder / "demo" / "Other.KPR";
    fs::copy_file(Project(), other);
    {
        Program second(korvo, {other.string()}, Environment(), m_folder / "second.out");
        ASSERT_TRUE(second.Wait(60s)) << "the second start did not end";
        EXPECT_TRUE(second.EndedWithZero()) << second.How() << ReadText(m_folder / "second.out");
    }
    ASSERT_TRUE(WaitFor([&] { return Log().find("to open") != std::string::npos; }, 30s)) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("Other.KPR was refused"), std::string::npos) << log;

    // The running program goes on with its plant and ends as told, cleanly.
    ASSERT_TRUE(running.Running()) << running.How() << ReadText(m_folder / "korvo.out");
    running.Terminate();
    ASSERT_TRUE(running.Wait(30s));
    EXPECT_TRUE(running.EndedWithZero()) << running.How() << ReadText(m_folder / "korvo.out");
}

} // namespace
