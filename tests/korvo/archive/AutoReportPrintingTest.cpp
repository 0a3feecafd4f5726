// Automatic report printing: the report document's groups and enabled flags in each layout,
// one start of a stand-in report generator per enabled report of the group with its argument
// vector (blanks in paths stay inside their arguments), and a print that stays pending when
// the document cannot be read or the report generator cannot start.
#include "korvo/archive/detail/AutoReportPrinting.h"

#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/ExecutableFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// A report document of the version: header, the skipped settings, the ignored string, the
// group names and the enabled flags.
Bytes ReportDocument(int version, const std::vector<std::string>& groups, const std::vector<unsigned>& flags)
{
    ArchiveBytes out;
    const std::string header = "KRP" + std::to_string(version);
    // The header is the letters, the version in decimal and a zero byte, so version 323 takes
    // seven bytes and version 99 only six.
    out.Raw(Bytes(header.begin(), header.end())).U8(0);
    // The skipped block doubles in size at version 250. Its filler is not zero, so a reader that
    // skips the wrong length lands on 0x5A bytes or inside the groups instead of at the start of
    // an array.
    if (version >= 200)
        out.Raw(Bytes(version < 250 ? 274 : 548, 0x5A));
    // Versions 232 to 249 therefore carry the short block and this string, while 200 to 231 carry
    // the block alone.
    if (version >= 232)
        out.Str("ignored");
    // Names and flags are separate arrays matched by index, each with its own count. Callers pass
    // vectors of equal length to give every group its flag.
    out.Object("CStringArray").Count(static_cast<unsigned>(groups.size()));
    for (const std::string& g : groups)
        out.Str(g);
    out.Object("CWordArray").Count(static_cast<unsigned>(flags.size()));
    for (unsigned f : flags)
        out.U16(f);
    return out.Get();
}

TEST(AutoReportPrintingTest, TheDocumentsGroupsInEveryLayout)
{
    const std::string host = korvo::test::NewTestFolder();
    // The versions sit on both sides of each layout change: 199 and 200, 231 and 232, 249 and 250.
    for (int version : {100, 199, 200, 231, 232, 249, 250, 323})
    {
        SCOPED_TRACE(version);
        korvo::test::WriteBytes(host + "/r.KRP", ReportDocument(version, {"Shift", "Day"}, {1, 0}));
        std::vector<CString> groups;
        std::vector<WORD> enabled;
        ASSERT_TRUE(ReadReportGroups(SystemPath(host + "/r.KRP"), groups, enabled));
        EXPECT_EQ(groups, (std::vector<CString>{"Shift", "Day"}));
        EXPECT_EQ(enabled, (std::vector<WORD>{1, 0}));
    }
    std::vector<CString> groups;
    std::vector<WORD> enabled;
    korvo::test::WriteBytes(host + "/old.KRP", ReportDocument(99, {"Shift"}, {1}));
    EXPECT_FALSE(ReadReportGroups(SystemPath(host + "/old.KRP"), groups, enabled));
    korvo::test::WriteText(host + "/other.KRP", "KAF107 is not a report document");
    EXPECT_FALSE(ReadReportGroups(SystemPath(host + "/other.KRP"), groups, enabled));
    // The document ends with its single two-byte flag, so dropping three bytes removes that flag
    // and cuts into the count before it.
    Bytes cut = ReportDocument(323, {"Shift"}, {1});
    cut.resize(cut.size() - 3);
    korvo::test::WriteBytes(host + "/cut.KRP", cut);
    EXPECT_FALSE(ReadReportGroups(SystemPath(host + "/cut.KRP"), groups, enabled));
}

TEST(AutoReportPrintingTest, OneStartPerEnabledReportOfTheGroup)
{
    korvo::test::LogCapture log;
    const std::string host = korvo::test::NewTestFolder();
    const std::string bin = host + "/korvo bin";
    const std::string project = host + "/my project";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(project + "/reports");
    // Only indexes 0 and 3 qualify: 1 is enabled but belongs to another group, 2 has the right
    // group but a zero flag, and 3 shows that any nonzero flag, here 7, enables a report.
    korvo::test::WriteBytes(project + "/reports/Shift report.KRP",
                            ReportDocument(323, {"Shift", "Other", "Shift", "Shift"}, {1, 1, 0, 7}));
    const korvo::test::CScopedExecutableFolder program(SystemPath(bin));

    AutoPrintRequest request;
    request.archiveFolder = SystemPath(host + "/day files");
    request.projectFolder = SystemPath(project);
    // The path is relative to the project folder and uses a backslash; the generator must receive
    // it joined to that folder with forward slashes.
    request.reportDocument = "reports\\Shift report.KRP";
    request.group = "Shift";
    request.year = 2024;
    // Months count from zero, so month 0 with day 31 and shift 2 names the archive file
    // 20240131.2.
    request.month = 0;
    request.day = 31;
    request.shift = 2;

    // No report generator: nothing starts, the print stays pending.
    BOOL pending = TRUE;
    int saved = 0;
    EXPECT_EQ(PrintReportsAuto(request, pending, [&] { ++saved; }), 0);
    EXPECT_TRUE(pending);
    EXPECT_EQ(saved, 0);
    EXPECT_NE(log.Text().find("were not all printed"), std::string::npos) << log.Text();

    // The script names its record after its last argument, the report index, and writes one
    // argument per line, so a path split at a blank would show as extra lines. The rename at the
    // end means that a record which exists is complete.
    korvo::test::WriteText(bin + "/korvorep",
                           "#!/bin/sh\n"
                           "eval last=\\${$#}\n"
                           "out=\"$(dirname \"$0\")/argv-$last.txt\"\n"
                           "printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    ::chmod((bin + "/korvorep").c_str(), 0755);
    // The same request is repeated with the flag still set from the failed attempt. The callback
    // runs once for the whole print, not once per report.
    EXPECT_EQ(PrintReportsAuto(request, pending, [&] { ++saved; }), 2);
    EXPECT_FALSE(pending);
    EXPECT_EQ(saved, 1);
    for (int index : {0, 3})
    {
        SCOPED_TRACE(index);
        const std::string record = bin + "/argv-" + std::to_string(index) + ".txt";
        // The returned count doesn't show that the scripts have finished, so each record is
        // awaited for up to 1000 waits of 10 ms, about ten seconds.
        for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(record));
        EXPECT_EQ(korvo::test::ReadText(record), host + "/day files/20240131.2\n" + project +
                                                     "/reports/Shift report.KRP\nPRINT_AUTO\n0\n1\n" +
                                                     std::to_string(index) + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(bin + "/argv-1.txt"));
    EXPECT_FALSE(std::filesystem::exists(bin + "/argv-2.txt"));
}

// A document that is missing, a folder, or not a report document: nothing starts and the print
// stays pending.
TEST(AutoReportPrintingTest, ADocumentThatCannotBeReadKeepsThePrint)
{
    const std::string host = korvo::test::NewTestFolder();
    // A folder with a document's name exists on disk, so a check for existence alone would accept
    // it.
    std::filesystem::create_directories(host + "/folder.KRP");
    korvo::test::WriteText(host + "/bad.KRP", "not a report");
    for (const char* document : {"", "missing.KRP", "folder.KRP", "bad.KRP"})
    {
        SCOPED_TRACE(document);
        AutoPrintRequest request;
        request.archiveFolder = SystemPath(host);
        request.projectFolder = SystemPath(host);
        request.reportDocument = document;
        request.group = "Shift";
        BOOL pending = TRUE;
        // No callback is needed here, since a print that starts nothing does not call it.
        EXPECT_EQ(PrintReportsAuto(request, pending, {}), 0);
        EXPECT_TRUE(pending);
    }
}
} // namespace
