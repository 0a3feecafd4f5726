// The report generator's command line as an argument vector: each form of the grammar, the
// automatic printing's action, host paths with blanks, the end of the report list, and the
// day file of a type-3 period looked for in a folder of day files.
#include "korvo/util/ReportCommandLine.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
std::vector<CString> Args(std::initializer_list<const char*> tokens)
{
    std::vector<CString> args;
    for (const char* token : tokens)
        args.emplace_back(token);
    return args;
}

// A day file with its "KAF" header and start time.
void WriteDayFile(const std::string& folder, const char* name, uint32_t start)
{
    std::vector<unsigned char> bytes = {'K', 'A', 'F', '1', '0', '8', 0};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(start >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>((start + 3600) >> (8 * i)));
    WriteBytes(folder + "/" + name, bytes);
}

uint32_t At(int year, int month, int day, int hour, int minute)
{
    return static_cast<uint32_t>(CTime(year, month, day, hour, minute, 0).GetTime());
}
} // namespace

TEST(ReportCommandLineTest, TheFormsOfTheCommandLine)
{
    const struct
    {
        std::vector<CString> args;
        bool run, preview, printAuto, database;
        LONG type, step, start, length, argument;
        std::vector<WORD> reports;
        bool typeAllowed;
    } cases[] = {
        {{}, false, false, false, false, 0, 0, 0, 0, 0, {}, true},
        {Args({"d", "/r/a.krp", "PREVIEW", "3", "1", "1700000000", "60", "0", "2"}),
         true,
         true,
         false,
         true,
         3,
         1,
         1700000000,
         60,
         0,
         {0, 2},
         true},
        {Args({"D", "/r/a.krp", "PRINT", "3", "2", "10", "5"}),
         true,
         false,
         false,
         true,
         3,
         2,
         10,
         5,
         0,
         {},
         true},
        {Args({"d", "/r/a.krp", "PRINT", "2", "1", "5"}), true, false, false, true, 2, 1, 0, 0, 5, {}, false},
        {Args({"/a/20240101.1", "/r/a.krp", "preview", "0", "1"}),
         false,
         false,
         false,
         false,
         0,
         0,
         0,
         0,
         0,
         {},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT_AUTO", "0", "1", "4"}),
         true,
         false,
         true,
         false,
         0,
         1,
         0,
         0,
         0,
         {4},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT", "0", "1", "1", "2", "x", "3"}),
         true,
         false,
         false,
         false,
         0,
         1,
         0,
         0,
         0,
         {1, 2},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT", "1", "7", "0"}),
         true,
         false,
         false,
         false,
         1,
         7,
         0,
         0,
         0,
         {0},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT", "4", "3", "2"}),
         true,
         false,
         false,
         false,
         4,
         3,
         0,
         0,
         0,
         {2},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT", "5", "90", "1"}),
         true,
         false,
         false,
         false,
         5,
         0,
         90,
         0,
         0,
         {1},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PREVIEW", "6", "3", "0", "1"}),
         true,
         true,
         false,
         false,
         6,
         0,
         0,
         0,
         3,
         {0, 1},
         true},
        {Args({"/a/20240101.1", "/r/a.krp", "PRINT", "0", "1", "-1"}),
         true,
         false,
         false,
         false,
         0,
         1,
         0,
         0,
         0,
         {},
         true},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index++);
        const ReportCommandLine line = ReadReportCommandLine(c.args);
        EXPECT_EQ(line.commandLineRun, c.run);
        EXPECT_EQ(line.preview, c.preview);
        EXPECT_EQ(line.printAuto, c.printAuto);
        EXPECT_EQ(line.databaseSource, c.database);
        EXPECT_EQ(line.reportType, c.type);
        EXPECT_EQ(line.recordStep, c.step);
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.length, c.length);
        EXPECT_EQ(line.typeArgument, c.argument);
        EXPECT_EQ(line.reports, c.reports);
        EXPECT_EQ(line.IsTypeAllowed(), c.typeAllowed);
    }
}

TEST(ReportCommandLineTest, PathsAreHostPathsWithBlanksTakenIntoTheSystemsForm)
{
    const ReportCommandLine line = ReadReportCommandLine(
        Args({"/data/day files/20240101.1", "/my reports/shift report.krp", "PRINT", "0", "1", "0"}));
    EXPECT_EQ(line.startFile, "\\data\\day files\\20240101.1");
    EXPECT_EQ(line.documentPath, "\\my reports\\shift report.krp");
    EXPECT_FALSE(line.badDocumentPath);
    // A host path with a backslash has no system form: it is not taken.
    const ReportCommandLine bad = ReadReportCommandLine(Args({"d", "/r/a\\b.krp", "PRINT", "3"}));
    EXPECT_TRUE(bad.documentPath.IsEmpty());
    EXPECT_TRUE(bad.badDocumentPath);
}

TEST(ReportCommandLineTest, AReportNumberNoReportCanHaveEndsTheListAsAFault)
{
    const ReportCommandLine line =
        ReadReportCommandLine(Args({"d", "/r.krp", "PRINT", "3", "1", "0", "60", "1", "70000", "2"}));
    EXPECT_EQ(line.reports, (std::vector<WORD>{1}));
    EXPECT_TRUE(line.reportNumberOutOfRange);
    LONG value = 0;
    EXPECT_TRUE(ReadCommandLineNumber(" -12x", value));
    EXPECT_EQ(value, -12);
    EXPECT_FALSE(ReadCommandLineNumber("x1", value));
    EXPECT_FALSE(ReadCommandLineNumber("99999999999", value));
}

TEST(ReportCommandLineTest, TheDayFileOfAPeriodIsLookedForBackwardsThenForwards)
{
    const std::string folder = NewTestFolder();
    const CString system = SystemPath(folder);
    auto search = [&](const char* named, LONG start, LONG length) {
        ReportCommandLine line;
        line.commandLineRun = true;
        line.reportType = 3;
        line.startFile = system + "\\" + named;
        line.start = start;
        line.length = length;
        const bool found = SearchDayFileForPeriod(line);
        return std::make_tuple(found, line.startFile, line.start, line.length);
    };
    // 2 January: file 1 from 06:00, file 2 from 14:00; 1 January: file 3 from 20:00.
    WriteDayFile(folder, "20240102.1", At(2024, 1, 2, 6, 0));
    WriteDayFile(folder, "20240102.2", At(2024, 1, 2, 14, 0));
    WriteDayFile(folder, "20240101.3", At(2024, 1, 1, 20, 0));
    WriteBytes(folder + "/20240101.4", {'X', 'Y', 'Z', 0, 0, 0, 0, 0, 0, 0, 0});

    // 15:30 on the 2nd, named file 2: it starts before, so it is the start file.
    auto [found, file, start, length] = search("20240102.2", 15 * 60 + 30, 60);
    EXPECT_TRUE(found);
    EXPECT_EQ(file, system + "\\20240102.2");
    EXPECT_EQ(start, 90);
    EXPECT_EQ(length, 60);
    // 03:00 on the 2nd, named file 1: it starts later; back to the 1st (4 is no day file).
    std::tie(found, file, start, length) = search("20240102.1", 3 * 60, 60);
    EXPECT_TRUE(found);
    EXPECT_EQ(file, system + "\\20240101.3");
    EXPECT_EQ(start, 7 * 60);
    // 03:00 on the 1st: nothing earlier; forwards, the first day file from the named one
    // starts the period and the length runs to the wanted end.
    std::tie(found, file, start, length) = search("20240101.1", 3 * 60, 24 * 60);
    EXPECT_TRUE(found);
    EXPECT_EQ(file, system + "\\20240101.3");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 7 * 60);
    // An end before any file: the command line's values stay.
    std::tie(found, file, start, length) = search("20231230.1", 0, 60);
    EXPECT_FALSE(found);
    EXPECT_EQ(file, system + "\\20231230.1");
    EXPECT_EQ(start, 0);
    // A folder that does not exist ends the search at once.
    ReportCommandLine missing;
    missing.reportType = 3;
    missing.startFile = system + "\\nowhere\\20240102.1";
    missing.start = 5;
    EXPECT_FALSE(SearchDayFileForPeriod(missing));
    EXPECT_EQ(missing.start, 5);
    // A name not of the form YYYYMMDD.N is not searched.
    ReportCommandLine odd;
    odd.reportType = 3;
    odd.startFile = system + "\\today.dat";
    EXPECT_FALSE(SearchDayFileForPeriod(odd));
}
