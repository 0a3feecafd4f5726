// "View": the report generator's command line for every source and report type, and a real
// start of a stand-in that records what it was given.
#include "korvo/util/ReportCommandLine.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/ExecutableFolder.h"

#include <chrono>
#include <filesystem>
#include <thread>

using korvo::test::LaunchTest;
using korvo::test::NewTestFolder;

namespace
{
using Tokens = std::vector<std::string>;

struct ViewCase
{
    // Names the case in failure messages, since the checks all run inside one loop.
    const char* what;
    BOOL database;
    // Usually becomes the first token after "PREVIEW". The exceptions are action 0 over the
    // database and action 2 over a day file, which are both expected as "3".
    BYTE action;
    CTime from;
    CTime to;
    // Counts from 0, so 1 gives the day file ending in ".2"; -1 means no shift is chosen, and the
    // range case then still expects ".1".
    int shift;
    int endCount;
    int offset;
    int trigger;
    int reportIndex;
    // The tokens after the document path and "PREVIEW", with the source token before them
    // ("<folder>/" is the data folder's host path).
    std::string source;
    Tokens after;
};

// Turns the arguments into plain strings so that the whole line can be compared with the expected
// tokens in one check.
Tokens TokensOf(const std::vector<CString>& argv)
{
    Tokens tokens;
    for (const CString& token : argv)
        tokens.push_back(token.GetString());
    return tokens;
}

TEST_F(LaunchTest, ViewBuildsOneLineForEachSourceAndType)
{
    // Blanks in every path: each is one argument all the same.
    const std::string folder = NewTestFolder() + "/day files";
    const std::string document = NewTestFolder() + "/my report.krp";
    const CTime from(2000, 1, 5, 6, 30, 0);
    const CTime to(2000, 1, 5, 14, 30, 0);
    // 3600 seconds after the start, which the line carries as a length of 60 minutes.
    const CTime hourLater(from.GetTime() + 3600);
    // A database line gives the start in calendar seconds, a day file line in minutes of the day:
    // 06:30 is 6 * 60 + 30 = 390. Both give the length in minutes, so 06:30 to 14:30 is 480, and
    // swapped times give -480. The last token is the report index.
    const ViewCase cases[] = {
        {"database, one hour",
         TRUE,
         0,
         from,
         hourLater,
         -1,
         1,
         0,
         1,
         0,
         "d",
         {"3", "1", std::to_string(from.GetTime()), "60", "0"}},
        {"range 06:30 to 14:30",
         FALSE,
         2,
         from,
         to,
         -1,
         2,
         0,
         1,
         3,
         "<folder>/20000105.1",
         {"3", "2", "390", "480", "3"}},
        {"shift 2, whole shift", FALSE, 0, from, to, 1, 4, 0, 1, 0, "<folder>/20000105.2", {"0", "4", "0"}},
        {"whole file", FALSE, 1, from, to, 0, 5, 0, 1, 1, "<folder>/20000105.1", {"1", "5", "1"}},
        {"all triggers", FALSE, 4, from, to, 3, 6, 0, 1, 1, "<folder>/20000105.4", {"4", "6", "1"}},
        {"one trigger after", FALSE, 5, from, to, 0, 1, 150, 1, 0, "<folder>/20000105.1", {"5", "150", "0"}},
        {"trigger number 7", FALSE, 6, from, to, 0, 1, 0, 7, 2, "<folder>/20000105.1", {"6", "7", "2"}},
        {"negative length",
         TRUE,
         0,
         to,
         from,
         -1,
         1,
         0,
         1,
         0,
         "d",
         {"3", "1", std::to_string(to.GetTime()), "-480", "0"}},
    };
    for (const ViewCase& c : cases)
    {
        // A new sheet for each case, so no choice carries over from the one before.
        CLaunchSheet sheet;
        sheet.m_documentPath = SystemPath(document);
        sheet.m_useRetrievalFolder = FALSE;
        // This folder must come back as the host path in front of the day file's name.
        sheet.m_chosenFolder = SystemPath(folder);
        sheet.m_databaseSource = c.database;
        sheet.m_action = c.action;
        sheet.m_fromTime = c.from;
        sheet.m_toTime = c.to;
        sheet.m_selectedShift = static_cast<signed char>(c.shift);
        sheet.m_endCount = c.endCount;
        sheet.m_offset = c.offset;
        sheet.m_triggerNumber = c.trigger;
        sheet.m_reportIndex = c.reportIndex;
        std::vector<CString> argv;
        ASSERT_TRUE(sheet.BuildViewCommand(argv)) << c.what;
        std::string source = c.source;
        // Searching backwards from position 0 finds the mark only at the very start, so "d" stays
        // as it is. The mark is 8 characters long, which is what substr drops.
        if (source.rfind("<folder>", 0) == 0)
            source = folder + source.substr(8);
        Tokens expected{HostPath(GetReportGeneratorPath().View()), source, document, "PREVIEW"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(TokensOf(argv), expected) << c.what;
    }
}

// The recorded arguments of the stand-in, once it has written them.
Tokens WaitForRecord(const std::string& path)
{
    return korvo::test::WaitForArgvRecord(path);
}

TEST_F(LaunchTest, ViewStartsTheReportGeneratorBesideTheProgram)
{
    const std::string programs = NewTestFolder() + "/program folder";
    std::filesystem::create_directories(programs);
    // The recorder takes the name that the launcher starts, so the real start runs it instead.
    std::filesystem::copy_file(std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder", programs + "/korvorep");
    const std::string record = NewTestFolder() + "/argv";
    // Set before the start, because the new process inherits its environment at that moment.
    ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", record.c_str(), 1), 0);
    const korvo::test::CScopedExecutableFolder programFolder(SystemPath(programs));
    CLaunchSheet sheet;
    sheet.m_documentPath = SystemPath("/reports/a b.krp");
    sheet.m_databaseSource = TRUE;
    sheet.m_reportName = "Shift";
    sheet.m_fromTime = CTime(1000000000);
    // 3600 seconds after the from time, hence the "60" in the record.
    sheet.m_toTime = CTime(1000003600);
    sheet.OnView();
    EXPECT_EQ(WaitForRecord(record), (Tokens{programs + "/korvorep", "d", "/reports/a b.krp", "PREVIEW", "3",
                                             "1", "1000000000", "60", "0"}));
    ::unsetenv("KORVO_ARGV_RECORD");
}
} // namespace
