// A second program for the whole-system test: reads the day files of an archive folder with the
// report generator's own day-file reader (the two builds of the document classes never meet in
// one process) and writes every good value of the named variables, one line each
// ("<name> <value>", the value with all its digits), for the test to compare with the archive
// database. KORVO_DAY_FILE_FOLDER is the archive folder (host path), KORVO_DAY_FILE_NAMES the
// variables separated by commas, KORVO_DAY_FILE_VALUES the output file. The program ends with
// 0 only when every file was read to its end.
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/DayFileReading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
TEST(DayFileValues, EveryGoodValueOfTheNamedVariablesIsWritten)
{
    const char* folder = std::getenv("KORVO_DAY_FILE_FOLDER");
    const char* names = std::getenv("KORVO_DAY_FILE_NAMES");
    const char* output = std::getenv("KORVO_DAY_FILE_VALUES");
    if (!folder || !names || !output)
        GTEST_SKIP() << "no archive folder asked for";
    std::vector<std::string> variables;
    std::istringstream list(names);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            variables.push_back(name);
    ASSERT_FALSE(variables.empty());
    const std::vector<std::filesystem::path> files = korvo::test::DayFilesIn(folder);
    ASSERT_FALSE(files.empty()) << "no day file in " << folder;

    FILE* out = std::fopen(output, "w");
    ASSERT_NE(out, nullptr) << output;
    for (const std::filesystem::path& file : files)
    {
        std::string error;
        for (const auto& [name, good] : korvo::test::ReadDayFileGoodValues(file, variables, error))
            for (const float value : good)
                std::fprintf(out, "%s %.9g\n", name.c_str(), static_cast<double>(value));
        EXPECT_TRUE(error.empty()) << error;
    }
    EXPECT_EQ(std::fclose(out), 0);
}
} // namespace
