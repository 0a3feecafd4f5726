// The shared main of every test program. Before anything of the system starts, it gives
// the process a private temporary folder and points the registry, configuration, data and
// runtime folders below it, so that tests never touch a user's files and run in parallel.
// Each test then gets a fresh set of those folders, so that tests run whole in one process
// in any order see an installation as new as the one a test run alone sees.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace korvo::test
{
namespace
{
std::string g_processFolder;
int g_folderCounter = 0;

std::vector<std::function<void(int&, char**)>>& BeforeList()
{
    static std::vector<std::function<void(int&, char**)>> list;
    return list;
}

std::vector<std::function<void()>>& AfterList()
{
    static std::vector<std::function<void()>> list;
    return list;
}

std::vector<std::function<void()>>& AfterEachList()
{
    static std::vector<std::function<void()>> list;
    return list;
}

std::string MakeFolder(const std::string& path, mode_t mode)
{
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
}
} // namespace

const std::string& ProcessFolder()
{
    return g_processFolder;
}

std::string NewTestFolder()
{
    std::string name = "test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    {
        name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
        {
            if (c == '/')
                c = '_';
        }
    }
    return MakeFolder(g_processFolder + "/work/" + name + "." + std::to_string(++g_folderCounter), 0755);
}

std::vector<unsigned char> ReadBytes(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& hostPath, const std::string& text)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << text;
}

void AddBeforeTests(std::function<void(int& argc, char** argv)> setup)
{
    BeforeList().push_back(std::move(setup));
}

void AddAfterTests(std::function<void()> teardown)
{
    AfterList().push_back(std::move(teardown));
}

void AddAfterEachTest(std::function<void()> step)
{
    AfterEachList().push_back(std::move(step));
}

namespace
{
// Points the installation's folders at `root` (made when missing).
void UseInstallationFolders(const std::string& root)
{
    ::setenv("XDG_RUNTIME_DIR", MakeFolder(root + "/runtime", 0700).c_str(), 1);
    ::setenv("KORVO_REGISTRY", MakeFolder(root + "/registry", 0700).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", MakeFolder(root + "/config", 0700).c_str(), 1);
    ::setenv("XDG_DATA_HOME", MakeFolder(root + "/data", 0700).c_str(), 1);
}

class PerTestInstallation : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        UseInstallationFolders(g_processFolder + "/installation/" + std::to_string(++m_count));
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (auto& step : AfterEachList())
            step();
    }

private:
    int m_count = 0;
};
} // namespace
} // namespace korvo::test

int main(int argc, char** argv)
{
    using namespace korvo::test;
    char folderTemplate[] = "/tmp/korvo-test-XXXXXX";
    if (!::mkdtemp(folderTemplate))
    {
        std::perror("mkdtemp");
        return 2;
    }
    g_processFolder = folderTemplate;
    UseInstallationFolders(g_processFolder);
    // Test discovery runs the program at build time without the test environment.
    ::setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::setenv("QT_NO_GLIB", "1", 1);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestInstallation);
    for (auto& setup : BeforeList())
        setup(argc, argv);
    const int result = RUN_ALL_TESTS();
    for (auto it = AfterList().rbegin(); it != AfterList().rend(); ++it)
        (*it)();
    if (!std::getenv("KORVO_KEEP_TEST_FOLDER"))
    {
        std::error_code ignored;
        std::filesystem::remove_all(g_processFolder, ignored);
    }
    return result;
}
