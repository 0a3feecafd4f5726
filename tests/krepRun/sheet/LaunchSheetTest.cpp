// The launcher's sheet: reading the report list of a document, choosing the report and the
// pages that fit, and its start without settings.
#include "krepRun/sheet/LaunchResource.h"

#include "korvo/util/ReportGroups.h"

#include "platform/ui/LanguageIds.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ChildProcess.h"

using korvo::test::LaunchTest;
using korvo::test::NewTestFolder;
using korvo::test::WriteBytes;
using korvo::test::WriteReportDocument;

namespace
{
// The report list as the launcher reads it.
BOOL ReadLaunchList(const CString& path, std::vector<CString>& names, std::vector<WORD>& words)
{
    return ReadReportGroups(path, names, words, CLaunchReportPage::kFirstListedVersion);
}

struct ListCase
{
    const char* what;
    int version;
    bool listed;
};

class LaunchReportListTest : public LaunchTest, public ::testing::WithParamInterface<ListCase>
{};

TEST_P(LaunchReportListTest, ListsByTheDocumentsLayout)
{
    const ListCase& c = GetParam();
    const std::string path = NewTestFolder() + "/report.krp";
    WriteReportDocument(path, c.version, {"Shift", "Day"}, {1, 0});
    std::vector<CString> names;
    std::vector<WORD> words;
    EXPECT_EQ(ReadLaunchList(SystemPath(path), names, words), c.listed ? TRUE : FALSE);
    if (c.listed)
    {
        EXPECT_EQ(names, (std::vector<CString>{"Shift", "Day"}));
        EXPECT_EQ(words, (std::vector<WORD>{1, 0}));
    }
    else
    {
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(words.empty());
    }
}

// Below 200 the document holds no list for the launcher; below 250 the fixed part is the
// narrow one (reading it as the wide one read garbage); from 232 a title precedes the list.
INSTANTIATE_TEST_SUITE_P(Versions, LaunchReportListTest,
                         ::testing::Values(ListCase{"150", 150, false}, ListCase{"231", 231, true},
                                           ListCase{"232", 232, true}, ListCase{"249", 249, true},
                                           ListCase{"323", 323, true}),
                         [](const auto& info) { return std::string("v") + info.param.what; });

TEST_F(LaunchTest, ReportListRefusesWhatIsNoWholeDocument)
{
    const std::string folder = NewTestFolder();
    std::vector<CString> names;
    std::vector<WORD> words;
    // Another magic, a folder, a missing file, a document cut inside its list.
    WriteBytes(folder + "/other.krp", {'K', 'R', 'X', '3', '2', '3', 0, 1, 2, 3});
    EXPECT_FALSE(ReadLaunchList(SystemPath(folder + "/other.krp"), names, words));
    EXPECT_FALSE(ReadLaunchList(SystemPath(folder), names, words));
    EXPECT_FALSE(ReadLaunchList(SystemPath(folder + "/missing.krp"), names, words));
    WriteReportDocument(folder + "/whole.krp", 323, {"Alpha", "Beta"}, {1, 1});
    std::vector<unsigned char> bytes = korvo::test::ReadBytes(folder + "/whole.krp");
    bytes.resize(bytes.size() - 6);
    WriteBytes(folder + "/cut.krp", bytes);
    EXPECT_FALSE(ReadLaunchList(SystemPath(folder + "/cut.krp"), names, words));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(words.empty());
}

TEST_F(LaunchTest, WithoutSettingsOnlyTheReportPageAndNoView)
{
    CLaunchSheet sheet;
    sheet.LoadStartState();
    EXPECT_TRUE(sheet.m_documentPath.IsEmpty());
    EXPECT_TRUE(sheet.m_reportPage.Entries().empty());
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_FALSE(sheet.ViewAllowed());
    EXPECT_EQ(sheet.m_sources, (std::vector<CString>{"from retrieval directory", "from database"}));
    EXPECT_EQ(sheet.m_sourceText, "from retrieval directory");
}

TEST_F(LaunchTest, ReportsAreSortedAndKeepTheirDocumentPosition)
{
    const std::string folder = NewTestFolder();
    WriteReportDocument(folder + "/two.krp", 323, {"B", "A"}, {1, 1});
    CLaunchSheet sheet;
    sheet.OpenDocument(SystemPath(folder + "/two.krp"));
    const auto& entries = sheet.m_reportPage.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_EQ(entries[0].position, 1);
    EXPECT_EQ(entries[1].name, "B");
    EXPECT_EQ(entries[1].position, 0);
    // No remembered name: the first entry, with its position in the document.
    EXPECT_EQ(sheet.m_reportName, "A");
    EXPECT_EQ(sheet.m_reportIndex, 1);
    // A file source: Report, Type and Range/Shifts.
    EXPECT_EQ(sheet.GetPageCount(), 3);
    sheet.m_reportPage.ReportChosen(1);
    EXPECT_EQ(sheet.m_reportName, "B");
    EXPECT_EQ(sheet.m_reportIndex, 0);
}

TEST_F(LaunchTest, AnUnreadableDocumentLeavesNothingOfThePreviousOne)
{
    const std::string folder = NewTestFolder();
    WriteReportDocument(folder + "/good.krp", 323, {"Shift report"}, {1});
    WriteReportDocument(folder + "/old.krp", 150, {"Old"}, {1});
    CLaunchSheet sheet;
    sheet.OpenDocument(SystemPath(folder + "/good.krp"));
    ASSERT_EQ(sheet.m_reportPage.Entries().size(), 1u);
    sheet.OpenDocument(SystemPath(folder + "/old.krp"));
    EXPECT_TRUE(sheet.m_reportPage.Entries().empty());
    EXPECT_TRUE(sheet.m_reportPage.m_names.empty());
    EXPECT_TRUE(sheet.m_reportName.IsEmpty());
    EXPECT_EQ(sheet.GetPageCount(), 1);
}

// The action follows the report's kind: interval reports take 0 to 2, trigger reports 4 to 6.
TEST_F(LaunchTest, TheActionFollowsTheIntervalFlag)
{
    const std::string folder = NewTestFolder();
    WriteReportDocument(folder + "/kinds.krp", 323, {"Interval", "Trigger"}, {1, 0});
    CLaunchSheet sheet;
    sheet.OpenDocument(SystemPath(folder + "/kinds.krp"));
    const struct
    {
        const char* report;
        BYTE before;
        BYTE after;
    } cases[] = {{"Trigger", 1, 4}, {"Trigger", 5, 5}, {"Interval", 6, 0}, {"Interval", 2, 2}};
    for (const auto& c : cases)
    {
        sheet.m_action = c.before;
        const int entry = std::string(c.report) == "Interval" ? 0 : 1;
        sheet.m_reportPage.ReportChosen(entry);
        EXPECT_EQ(sheet.m_action, c.after) << c.report << " from " << int(c.before);
    }
}
} // namespace

namespace
{
// Browsing for folders keeps at most ten, the latest at entry 2; a known one moves there.
TEST_F(LaunchTest, AnEleventhFolderDropsTheOldest)
{
    const std::string folder = NewTestFolder();
    WriteReportDocument(folder + "/a.krp", 323, {"Shift"}, {1});
    CLaunchSheet sheet;
    sheet.OpenDocument(SystemPath(folder + "/a.krp"));
    for (int i = 1; i <= 11; ++i)
        sheet.m_reportPage.FolderChosen(FormatString("\\data\\f%d", i));
    ASSERT_EQ(sheet.m_sources.size(), 12u);
    EXPECT_EQ(sheet.m_sources[2], "\\data\\f11");
    EXPECT_EQ(sheet.m_sources[11], "\\data\\f2");
    EXPECT_EQ(sheet.m_sourceText, "\\data\\f11");
    EXPECT_EQ(sheet.GetArchiveFolder(), "\\data\\f11");
    sheet.m_reportPage.FolderChosen("\\data\\f5");
    ASSERT_EQ(sheet.m_sources.size(), 12u);
    EXPECT_EQ(sheet.m_sources[2], "\\data\\f5");
    EXPECT_EQ(sheet.m_sources[3], "\\data\\f11");
    // Choosing an older folder entry moves it to the front too.
    sheet.m_reportPage.SourceChosen(5);
    EXPECT_EQ(sheet.m_sources[2], "\\data\\f9");
    EXPECT_EQ(sheet.GetArchiveFolder(), "\\data\\f9");
    // Entry 0 takes the retrieval folder again.
    sheet.m_retrievalFolder = "\\retrieved";
    sheet.m_reportPage.SourceChosen(0);
    EXPECT_EQ(sheet.GetArchiveFolder(), "\\retrieved");
}
} // namespace

namespace
{
// The program carries its dialogs, menu and texts in English and Czech.
TEST_F(LaunchTest, ResourcesInEnglishAndCzech)
{
    for (WORD language :
         {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT)})
    {
        for (int id : {IDD_LAUNCH_ABOUT, IDD_LAUNCH_REPORT, IDD_LAUNCH_RANGE, IDD_LAUNCH_TYPE})
            EXPECT_NE(FindResourceEx(m_module, RT_DIALOG, MAKEINTRESOURCE(id), language), nullptr)
                << "dialog " << id << " language " << language;
        EXPECT_NE(FindResourceEx(m_module, RT_MENU, MAKEINTRESOURCE(IDR_LAUNCH_MENU), language), nullptr);
        // Strings 102 to 108 are in the string block 7.
        EXPECT_NE(FindResourceEx(m_module, RT_STRING, MAKEINTRESOURCE(7), language), nullptr);
    }
}
} // namespace

namespace
{
// The demo's report document, written by the report generator's own writer, is listed.
TEST_F(LaunchTest, TheDemoReportDocumentIsListed)
{
    const std::string folder = NewTestFolder();
    korvo::test::ChildProcess writer("korvodemoreport", {CString(folder.c_str())});
    ASSERT_TRUE(writer.Started());
    ASSERT_TRUE(writer.Ended(120000));
    CLaunchSheet sheet;
    sheet.OpenDocument(SystemPath(folder + "/Demo.KRP"));
    ASSERT_FALSE(sheet.m_reportPage.Entries().empty());
    EXPECT_EQ(sheet.m_reportPage.m_names[0], "Hourly values");
    EXPECT_EQ(sheet.m_reportPage.m_names.size(), sheet.m_reportPage.m_words.size());
    EXPECT_EQ(sheet.m_reportName, sheet.m_reportPage.Entries()[0].name);
}
} // namespace
