// The report generator's command line: one golden table of the writers' argument vectors, which
// the reader reads back; the reader's own rules; the search for the day file where a range
// starts; and a stand-in report generator really started.
#include "korvo/util/ReportCommandLine.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include "tests/support/ExecutableFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
using Tokens = std::vector<std::string>;

Tokens ToTokens(const std::vector<CString>& argv)
{
    Tokens tokens;
    for (const CString& token : argv)
        tokens.push_back(token.GetString());
    return tokens;
}

std::vector<CString> ToArguments(const Tokens& tokens)
{
    std::vector<CString> arguments;
    for (const std::string& token : tokens)
        arguments.emplace_back(token.c_str());
    return arguments;
}

ReportCommand Read(const std::vector<CString>& argv)
{
    ReportCommand command;
    EXPECT_EQ(ReadReportCommand(std::vector<CString>(argv.begin() + 1, argv.end()), command),
              ReportCommandResult::Ok);
    return command;
}

std::string Number(LONGLONG value)
{
    return std::to_string(value);
}

// Day archive files of a test folder: the "KAF" header and the recorded start and end.
class ReportCommandLineTest : public testing::Test
{
protected:
    void WriteDayFile(int year, int month, int day, int number, LONGLONG start, const char* magic = "KAF",
                      LONGLONG length = 3600)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d%02d%02d.%d", year, month, day, number);
        std::vector<unsigned char> bytes(magic, magic + 3);
        for (char c : std::string("317"))
            bytes.push_back(static_cast<unsigned char>(c));
        bytes.push_back(0);
        for (LONGLONG value : {start, start + length})
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        korvo::test::WriteBytes(folder + name, bytes);
    }
    static LONGLONG At(int day, int hour, int minute = 0)
    {
        return CTime(2024, 3, day, hour, minute, 0).GetTime();
    }
    ReportCommand Search(const std::string& file, LONG start, LONG length)
    {
        ReportCommand command;
        EXPECT_EQ(ReadReportCommand(ToArguments({folder + "/" + file, "/r.KRP", "PRINT", "3", "1",
                                                 std::to_string(start), std::to_string(length), "0"}),
                                    command),
                  ReportCommandResult::Ok);
        return command;
    }
    CString Path(const char* file) const { return SystemPath(folder + "/" + file); }

    std::string folder = korvo::test::NewTestFolder();
};

// Every writer's form, with folders and a report document whose names hold blanks and words
// that look like tokens: each path stays one argument, and the reader gets back what was meant.
TEST_F(ReportCommandLineTest, GoldenVectorsOfEveryFormReadBack)
{
    const korvo::test::CScopedExecutableFolder program(SystemPath("/opt/korvo bin"));
    const LONGLONG from = CTime(2024, 3, 5, 6, 30, 0).GetTime();
    const CString document = SystemPath("/srv/my reports/PRINT 3 Daily.KRP");
    const CString data = SystemPath("/srv/day files PREVIEW 0");
    const std::string exe = "/opt/korvo bin/korvorep";
    const std::string doc = "/srv/my reports/PRINT 3 Daily.KRP";
    const std::string day = "/srv/day files PREVIEW 0/20240305";

    auto sheet = [&](BOOL database, int type, BOOL print) {
        ReportSheetChoice choice;
        choice.database = database;
        choice.dataFolder = data;
        choice.document = document;
        choice.print = print;
        choice.type = type;
        choice.catchCount = 2;
        choice.offsetMinutes = 45;
        choice.triggerNumber = 3;
        choice.from = from;
        choice.to = from + 90 * 60 + 59; // whole minutes of the length
        choice.shift = 2;
        choice.reportIndex = 4;
        return choice;
    };
    const struct
    {
        const char* name;
        ReportSheetChoice choice;
        Tokens tokens;
        bool database;
        ReportAction action;
        LONG type;
        LONG catchCount;
        LONG typeArgument;
        LONG start;
        LONG length;
    } cases[] = {
        {"database",
         sheet(TRUE, 0, FALSE),
         {exe, "d", doc, "PREVIEW", "3", "2", Number(from), "90", "4"},
         true,
         ReportAction::Preview,
         3,
         2,
         0,
         static_cast<LONG>(from),
         90},
        {"day files, range",
         sheet(FALSE, 2, TRUE),
         {exe, day + ".1", doc, "PRINT", "3", "2", "390", "90", "4"},
         false,
         ReportAction::Print,
         3,
         2,
         0,
         390,
         90},
        {"day files, the line's range type",
         sheet(FALSE, 3, TRUE),
         {exe, day + ".1", doc, "PRINT", "3", "2", "390", "90", "4"},
         false,
         ReportAction::Print,
         3,
         2,
         0,
         390,
         90},
        {"whole shift",
         sheet(FALSE, 0, TRUE),
         {exe, day + ".3", doc, "PRINT", "0", "2", "4"},
         false,
         ReportAction::Print,
         0,
         2,
         0,
         0,
         0},
        {"whole file",
         sheet(FALSE, 1, FALSE),
         {exe, day + ".3", doc, "PREVIEW", "1", "2", "4"},
         false,
         ReportAction::Preview,
         1,
         2,
         0,
         0,
         0},
        {"all triggers",
         sheet(FALSE, 4, TRUE),
         {exe, day + ".3", doc, "PRINT", "4", "2", "4"},
         false,
         ReportAction::Print,
         4,
         2,
         0,
         0,
         0},
        {"one trigger after a time",
         sheet(FALSE, 5, TRUE),
         {exe, day + ".3", doc, "PRINT", "5", "45", "4"},
         false,
         ReportAction::Print,
         5,
         0,
         0,
         45,
         0},
        {"the n-th trigger",
         sheet(FALSE, 6, TRUE),
         {exe, day + ".3", doc, "PRINT", "6", "3", "4"},
         false,
         ReportAction::Print,
         6,
         0,
         3,
         0,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CString> argv;
        ASSERT_TRUE(BuildReportSheetCommand(c.choice, argv));
        EXPECT_EQ(ToTokens(argv), c.tokens);
        // The day folder does not exist here: the range's search keeps the line's values.
        const ReportCommand command = Read(argv);
        EXPECT_EQ(command.database != 0, c.database);
        EXPECT_EQ(command.startFile, c.database ? CString() : SystemPath(c.tokens[1]));
        EXPECT_EQ(command.document, document);
        EXPECT_EQ(command.action, c.action);
        EXPECT_FALSE(command.unattended);
        EXPECT_EQ(command.type, c.type);
        EXPECT_EQ(command.catchCount, c.catchCount);
        EXPECT_EQ(command.typeArgument, c.typeArgument);
        EXPECT_EQ(command.start, c.start);
        EXPECT_EQ(command.length, c.length);
        EXPECT_EQ(command.reports, std::vector<LONG>{4});
    }

    // The automatic printing: the day file of the archive folder, the stored report path
    // relative to the project, PRINT_AUTO, which the reader prints without asking.
    std::vector<CString> argv;
    ASSERT_TRUE(BuildAutomaticReportCommand(SystemPath("/srv/my archive"), 2024, 3, 5, 2,
                                            SystemPath("/srv/plant project/"), "reports\\Daily.KRP", 7,
                                            argv));
    EXPECT_EQ(ToTokens(argv), (Tokens{exe, "/srv/my archive/20240305.2",
                                      "/srv/plant project/reports/Daily.KRP", "PRINT_AUTO", "0", "1", "7"}));
    const ReportCommand automatic = Read(argv);
    EXPECT_EQ(automatic.action, ReportAction::Print);
    EXPECT_TRUE(automatic.unattended);
    EXPECT_EQ(automatic.type, 0);
    EXPECT_EQ(automatic.catchCount, 1);
    EXPECT_EQ(automatic.reports, std::vector<LONG>{7});
    // A stored absolute path is taken as it is.
    ASSERT_TRUE(BuildAutomaticReportCommand(SystemPath("/a"), 2024, 12, 31, 4, SystemPath("/p/"),
                                            SystemPath("/r/Daily.KRP"), 0, argv));
    EXPECT_EQ(ToTokens(argv)[1], "/a/20241231.4");
    EXPECT_EQ(ToTokens(argv)[2], "/r/Daily.KRP");
}

TEST_F(ReportCommandLineTest, WhatTheLineCannotCarryIsRefused)
{
    auto choice = [](BOOL database, int type, int shift, LONGLONG from, const char* folder) {
        ReportSheetChoice c;
        c.database = database;
        c.type = type;
        c.shift = shift;
        c.from = from;
        c.to = from + 3600;
        c.dataFolder = folder;
        c.document = "\\r\\Daily.KRP";
        return c;
    };
    const LONGLONG now = CTime(2024, 3, 5, 6, 30, 0).GetTime();
    const struct
    {
        const char* name;
        ReportSheetChoice choice;
    } cases[] = {
        {"type 7", choice(FALSE, 7, 0, now, "\\d")},
        {"negative type", choice(TRUE, -1, 0, now, "\\d")},
        {"no shift file", choice(FALSE, 0, -1, now, "\\d")},
        {"shift 4", choice(FALSE, 1, 4, now, "\\d")},
        {"start past 32 bits", choice(TRUE, 0, 0, 5000000000LL, "\\d")},
        {"a folder without a host form", choice(FALSE, 2, 0, now, "c:\\archive")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CString> argv{"untouched"};
        EXPECT_FALSE(BuildReportSheetCommand(c.choice, argv));
    }
}

// The reader's rules on tokens as another writer may give them.
TEST_F(ReportCommandLineTest, TheReaderTakesTheGrammarTokenByToken)
{
    const struct
    {
        const char* name;
        Tokens tokens;
        ReportCommandResult result;
        bool database;
        ReportAction action;
        bool unattended;
        LONG type;
        LONG catchCount;
        LONG typeArgument;
        LONG start;
        std::vector<LONG> reports;
    } cases[] = {
        {"no arguments",
         {},
         ReportCommandResult::Ok,
         false,
         ReportAction::Interactive,
         false,
         0,
         0,
         0,
         0,
         {}},
        {"D like d",
         {"D", "/r.KRP", "PREVIEW", "3", "1", "100", "60", "0", "2"},
         ReportCommandResult::Ok,
         true,
         ReportAction::Preview,
         false,
         3,
         1,
         0,
         100,
         {0, 2}},
        {"database, type 2",
         {"d", "/r.KRP", "PRINT", "2", "1", "5"},
         ReportCommandResult::InternalTypeError,
         true,
         ReportAction::Print,
         false,
         2,
         0,
         0,
         0,
         {}},
        {"database, no type",
         {"d", "/r.KRP", "PRINT"},
         ReportCommandResult::InternalTypeError,
         true,
         ReportAction::Print,
         false,
         0,
         0,
         0,
         0,
         {}},
        {"database, interactive",
         {"d", "/r.KRP", "EDIT", "2"},
         ReportCommandResult::Ok,
         true,
         ReportAction::Interactive,
         false,
         0,
         0,
         0,
         0,
         {}},
        {"lower-case action",
         {"/a/20240305.1", "/r.KRP", "preview", "0", "1", "0"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Interactive,
         false,
         0,
         0,
         0,
         0,
         {}},
        {"PRINT_AUTO",
         {"/a/20240305.1", "/r.KRP", "PRINT_AUTO", "0", "1", "7"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         true,
         0,
         1,
         0,
         0,
         {7}},
        {"a non-number ends the list",
         {"/a/20240305.1", "/r.KRP", "PRINT", "0", "1", "1", "2", "x", "3"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         0,
         1,
         0,
         0,
         {1, 2}},
        {"numbers read as %d does",
         {"/a/20240305.1", "/r.KRP", "PRINT", "1", " +4", "12x", "-1", "99999999999", "5"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         1,
         4,
         0,
         0,
         {12, -1}},
        {"type 2",
         {"/a/20240305.1", "/r.KRP", "PRINT", "2", "4", "9", "5"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         2,
         4,
         9,
         0,
         {5}},
        {"type 5",
         {"/a/20240305.1", "/r.KRP", "PRINT", "5", "45", "0"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         5,
         0,
         0,
         45,
         {0}},
        {"unknown type",
         {"/a/20240305.1", "/r.KRP", "PRINT", "9", "1"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         9,
         0,
         0,
         0,
         {1}},
        {"a number that does not parse keeps its default",
         {"/a/20240305.1", "/r.KRP", "PRINT", "6", "n", "2"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Print,
         false,
         6,
         0,
         0,
         0,
         {2}},
        {"missing index",
         {"/a/20240305.1", "/r.KRP", "PREVIEW", "0", "1"},
         ReportCommandResult::Ok,
         false,
         ReportAction::Preview,
         false,
         0,
         1,
         0,
         0,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCommand command;
        EXPECT_EQ(ReadReportCommand(ToArguments(c.tokens), command), c.result);
        EXPECT_EQ(command.database != 0, c.database);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.unattended != 0, c.unattended);
        EXPECT_EQ(command.type, c.type);
        EXPECT_EQ(command.catchCount, c.catchCount);
        EXPECT_EQ(command.typeArgument, c.typeArgument);
        EXPECT_EQ(command.start, c.start);
        EXPECT_EQ(command.reports, c.reports);
    }
}

TEST_F(ReportCommandLineTest, AStartBeforeTheDaysFirstFileFindsThePreviousDaysLastShift)
{
    WriteDayFile(2024, 3, 4, 4, At(4, 22));
    WriteDayFile(2024, 3, 5, 1, At(5, 6));
    const ReportCommand command = Search("20240305.1", 60, 120); // 01:00 for two hours
    EXPECT_EQ(command.startFile, Path("20240304.4"));
    EXPECT_EQ(command.start, 180); // 22:00 to 01:00
    EXPECT_EQ(command.length, 120);
}

TEST_F(ReportCommandLineTest, TheNamedFileServesWhenItStartsInTime)
{
    WriteDayFile(2024, 3, 5, 1, At(5, 6));
    WriteDayFile(2024, 3, 5, 2, At(5, 14));
    const ReportCommand command = Search("20240305.1", 15 * 60, 60);
    EXPECT_EQ(command.startFile, Path("20240305.1"));
    EXPECT_EQ(command.start, 9 * 60);
}

// Backwards at most 15 files are tried: the 15th counts, the 16th does not. Then forwards from
// the named file itself up to the day of the wanted end: its beginning becomes the start and
// the end stays.
TEST_F(ReportCommandLineTest, BackwardsFifteenFilesThenForwardsToTheEndDay)
{
    // Candidates back from 5 March file 1: 4 March 4..1, 3 March 4..1, 2 March 4..1, then
    // 1 March 4 (14th), 3 (15th), 2 (16th).
    WriteDayFile(2024, 3, 1, 2, At(1, 8));
    const ReportCommand tooFar = Search("20240305.1", 60, 60);
    EXPECT_EQ(tooFar.startFile, Path("20240305.1"));
    EXPECT_EQ(tooFar.start, 60);
    EXPECT_EQ(tooFar.length, 60);
    WriteDayFile(2024, 3, 1, 3, At(1, 16));
    EXPECT_EQ(Search("20240305.1", 60, 60).startFile, Path("20240301.3"));
    std::filesystem::remove(folder + "/20240301.3");

    // Forwards: a file that is not a day archive file is passed over; the named file's own
    // beginning counts.
    WriteDayFile(2024, 3, 5, 1, At(5, 6), "XYZ");
    WriteDayFile(2024, 3, 5, 2, At(5, 6, 30));
    const ReportCommand forward = Search("20240305.1", 60, 10 * 60); // 01:00 to 11:00
    EXPECT_EQ(forward.startFile, Path("20240305.2"));
    EXPECT_EQ(forward.start, 0);
    EXPECT_EQ(forward.length, 4 * 60 + 30); // 06:30 to 11:00
    WriteDayFile(2024, 3, 5, 1, At(5, 6));
    EXPECT_EQ(Search("20240305.1", 60, 10 * 60).startFile, Path("20240305.1"));
}

// A run's shift that began on 5 March at 06:00 runs for a day: its file "20240305.1" holds the
// data up to 6 March 06:00. Printed over that name for the whole day, the period covers the
// whole file, so that a run after midnight is found by the name its run gave the file; another
// file found forwards keeps the day's end.
TEST_F(ReportCommandLineTest, TheNamedFileIsReadWholeWhenItsShiftRunsPastTheDay)
{
    WriteDayFile(2024, 3, 5, 1, At(5, 6), "KAF", 24 * 3600);
    const ReportCommand whole = Search("20240305.1", 0, 1440);
    EXPECT_EQ(whole.startFile, Path("20240305.1"));
    EXPECT_EQ(whole.start, 0);
    EXPECT_EQ(whole.length, 24 * 60) << "06:00 to 06:00 of the next day";
    // A shift that ends within the period keeps the period's end.
    WriteDayFile(2024, 3, 5, 1, At(5, 6), "KAF", 3600);
    EXPECT_EQ(Search("20240305.1", 0, 1440).length, 18 * 60);
}

// The day's first shift was not archived: the hour 21:00 named by the day's file 1 lies in file
// 2 (from 14:00), which is read from 21:00 for the hour, not from 14:00 to 22:00.
TEST_F(ReportCommandLineTest, ALaterShiftsFileThatBeganBeforeTheWantedStartIsReadFromIt)
{
    WriteDayFile(2024, 3, 5, 2, At(5, 14));
    WriteDayFile(2024, 3, 5, 3, At(5, 22));
    const struct
    {
        LONG start;
        LONG fileStart;
        LONG length;
    } cases[] = {
        {21 * 60, 7 * 60, 60},
        {14 * 60, 0, 60},
        {23 * 60, 9 * 60, 60}, // the reading goes on into file 3
        {13 * 60 + 30, 0, 30}, // before file 2: from its beginning to the wanted end, as before
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        const ReportCommand command = Search("20240305.1", c.start, 60);
        EXPECT_EQ(command.startFile, Path("20240305.2"));
        EXPECT_EQ(command.start, c.fileStart);
        EXPECT_EQ(command.length, c.length);
    }
}

TEST_F(ReportCommandLineTest, TheForwardSearchEndsWithTheDayOfTheWantedEnd)
{
    WriteDayFile(2024, 3, 6, 1, At(6, 6));
    // 5 March 20:00 for two hours: nothing until the end of 5 March.
    const ReportCommand sameDay = Search("20240305.1", 20 * 60, 120);
    EXPECT_EQ(sameDay.startFile, Path("20240305.1"));
    EXPECT_EQ(sameDay.start, 20 * 60);
    // ... for twelve hours: the end lies on 6 March, whose first file starts at 06:00.
    const ReportCommand nextDay = Search("20240305.1", 20 * 60, 12 * 60);
    EXPECT_EQ(nextDay.startFile, Path("20240306.1"));
    EXPECT_EQ(nextDay.start, 0);
    EXPECT_EQ(nextDay.length, 2 * 60);
}

// A period centuries after the named file looks forward through a year of days, not through a
// name for every shift up to its end: a file within the year is found, one after it is not.
TEST_F(ReportCommandLineTest, TheForwardSearchLooksAtAYearOfDaysAtMost)
{
    const LONG farStart = 500000000; // minutes: about 950 years on
    WriteDayFile(2025, 3, 6, 1, CTime(2025, 3, 6, 6, 0, 0).GetTime());
    const ReportCommand beyond = Search("20240305.1", farStart, 60);
    EXPECT_EQ(beyond.startFile, Path("20240305.1"));
    EXPECT_EQ(beyond.start, farStart);
    EXPECT_EQ(beyond.length, 60);
    WriteDayFile(2025, 3, 4, 4, CTime(2025, 3, 4, 22, 0, 0).GetTime());
    const ReportCommand within = Search("20240305.1", 60, 3 * 366 * 24 * 60);
    EXPECT_EQ(within.startFile, Path("20250304.4"));
    EXPECT_EQ(within.start, 0);
}

TEST_F(ReportCommandLineTest, AMissingFolderOrAnotherNameKeepsTheLine)
{
    WriteDayFile(2024, 3, 4, 4, At(4, 22));
    for (const std::string& file : {std::string("missing/20240305.1"), std::string("20240305.5"),
                                    std::string("2024035.1"), std::string("20240231.1")})
    {
        SCOPED_TRACE(file);
        const ReportCommand command = Search(file, 60, 120);
        EXPECT_EQ(command.startFile, Path(file.c_str()));
        EXPECT_EQ(command.start, 60);
        EXPECT_EQ(command.length, 120);
    }
}

TEST_F(ReportCommandLineTest, TheLogQuotesTokensWithBlanks)
{
    EXPECT_EQ(FormatCommandForLog({"/opt/k/korvorep", "d", "/my reports/a.KRP", "PRINT", "", "3\t4"}),
              "/opt/k/korvorep d \"/my reports/a.KRP\" PRINT \"\" \"3\t4\"");
}

// A stand-in report generator beside the program records the arguments it was given.
TEST_F(ReportCommandLineTest, TheReportGeneratorStartsWithItsArgumentVector)
{
    korvo::test::LogCapture log;
    const std::string bin = korvo::test::NewTestFolder() + "/korvo bin";
    std::filesystem::create_directories(bin);
    const korvo::test::CScopedExecutableFolder program(SystemPath(bin));
    std::vector<CString> argv;
    ReportSheetChoice choice;
    choice.database = TRUE;
    choice.document = SystemPath("/srv/my reports/Daily.KRP");
    choice.from = CTime(2024, 3, 5, 0, 0, 0).GetTime();
    choice.to = choice.from + 86400;
    ASSERT_TRUE(BuildReportSheetCommand(choice, argv));

    // Without the program: FALSE, and the log says so.
    EXPECT_FALSE(StartReportGenerator(argv, FALSE));
    EXPECT_NE(log.Text().find("The report generator cannot be started"), std::string::npos) << log.Text();

    korvo::test::WriteText(bin + "/korvorep",
                           "#!/bin/sh\n"
                           "out=\"$(dirname \"$0\")/argv.txt\"\n"
                           "printf '%s\\n' \"$0\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    ::chmod((bin + "/korvorep").c_str(), 0755);
    const int before = log.Count();
    EXPECT_TRUE(StartReportGenerator(argv, TRUE));
    EXPECT_EQ(log.Count(), before + 1);
    EXPECT_NE(log.Text().find(FormatCommandForLog(argv).GetString()), std::string::npos);
    EXPECT_NE(log.Text().find("\"/srv/my reports/Daily.KRP\""), std::string::npos);
    // The stand-in runs on its own; its record appears whole once it is done.
    const std::string record = bin + "/argv.txt";
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(record));
    std::string expected;
    for (const CString& token : argv)
        expected += std::string(token.GetString()) + "\n";
    EXPECT_EQ(korvo::test::ReadText(record), expected);
}
} // namespace
