#include "platform/base/ReplacingFile.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The id of a process that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}
} // namespace

// A replacing file is named after its target, so that one a killed writer left behind goes at
// the target's next save; those of writers still running, and anything else, stay.
TEST(ReplacingFileTest, StaleFilesOfTheTargetGoAndEverythingElseStays)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string dead = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    for (const std::string& name : std::vector<std::string>{
             "Plant.KPR", "Plant.KPR." + dead + "-00A1.new", "Plant.KPR." + running + "-00A2.new",
             "Plant.KPR." + self + "-00A3.new", "Other.KPR." + dead + "-00A4.new", "Plant.KPR.x-00A5.new",
             "Plant.KPR." + dead + "-00A6.tmp", "kmf1234.TMP"})
        Touch(folder + "/" + name);

    CString made;
    ASSERT_TRUE(CreateReplacingFile(SystemPath(folder + "/Plant.KPR"), "kmf", made));
    const std::string madeName =
        fs::path(std::string(WinToPosix(made.GetString()).value())).filename().string();
    EXPECT_EQ(madeName.rfind("Plant.KPR." + self + "-", 0), 0u) << madeName;
    EXPECT_TRUE(fs::exists(folder + "/" + madeName));
    EXPECT_EQ(fs::file_size(folder + "/" + madeName), 0u);

    std::vector<std::string> expected = {"Plant.KPR",
                                         "Plant.KPR." + running + "-00A2.new",
                                         "Plant.KPR." + self + "-00A3.new",
                                         "Other.KPR." + dead + "-00A4.new",
                                         "Plant.KPR.x-00A5.new",
                                         "Plant.KPR." + dead + "-00A6.tmp",
                                         "kmf1234.TMP",
                                         madeName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected);

    // Opening the target clears the same way; a second file for the same target is another.
    Touch(folder + "/Plant.KPR." + dead + "-00B1.new");
    RemoveStaleReplacingFiles(SystemPath(folder + "/Plant.KPR"));
    EXPECT_EQ(Entries(folder), expected);
    CString second;
    ASSERT_TRUE(CreateReplacingFile(SystemPath(folder + "/Plant.KPR"), "kmf", second));
    EXPECT_NE(second, made);
}

// A name too long for the ending still gets a file to write into, a temporary one of the folder.
TEST(ReplacingFileTest, ALongTargetNameGetsATemporaryFileOfTheFolder)
{
    const std::string folder = korvo::test::NewTestFolder();
    CString made;
    ASSERT_TRUE(CreateReplacingFile(SystemPath(folder + "/" + std::string(250, 'a')), "kmf", made));
    const std::string name = fs::path(std::string(WinToPosix(made.GetString()).value())).filename().string();
    EXPECT_EQ(name.rfind("kmf", 0), 0u) << name;
    EXPECT_TRUE(fs::exists(folder + "/" + name));
}
