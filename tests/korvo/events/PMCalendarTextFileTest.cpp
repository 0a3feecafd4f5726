// The schedules' text file: written and read back, files of older versions, headers in other
// cases and with bad digits, comments, lines longer than a read, failed lines in one message,
// and an import the user may not make.
#include "korvo/events/detail/PMCalendarTextFile.h"

#include "korvo/model/MainFrameState.h"

#include "platform/base/Path.h"
#include "platform/base/StdioFile.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvo::test::MakeItem;

namespace
{
class PMCalendarTextFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        GetMainFrameState().m_accessLevel = 0;
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text.Str());
            return IDOK;
        });
        m_folder = korvo::test::NewTestFolder();
    }
    void TearDown() override { SetMessageBoxHook({}); }

    PMCalendarTextReadResult ReadFile(const std::string& text, CPMCalendarItemSetArray& working)
    {
        const std::string path = m_folder + "/read.txt";
        korvo::test::WriteText(path, text);
        CStdioFile file(SystemPath(path), CFile::modeRead);
        return ReadPMCalendarTextFile(file, working);
    }

    static CString Lines(CPMCalendarItemSetArray& root)
    {
        CString text;
        root.AppendText(text);
        return text;
    }

    std::vector<std::string> m_boxes;
    std::string m_folder;
};
} // namespace

TEST_F(PMCalendarTextFileTest, WrittenAndReadBack)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    CPMNameArray& names = schedules.Names();
    schedules.AddItem(MakeItem(names, {.variable = "B", .begin = "mo 6:00:00", .values = "1//1234567.25"}));
    schedules.AddItem(MakeItem(names, {.variable = "A", .repeat = "1 0:00:00", .repeatCount = 3}));
    schedules.AddItem(MakeItem(names, {.variable = "B",
                                       .type = CPMCalendarItem::kOnce,
                                       .begin = "mo 6:00:00",
                                       .period = "0:00:00",
                                       .hardness = CPMCalendarItem::kHardnessNone,
                                       .start = false}));
    schedules.AddItem(MakeItem(names, {.variable = "B",
                                       .begin = "2024.1.1 0:00:00",
                                       .end = "m 23:59:59",
                                       .repeat = "0.1.0 0:00:00",
                                       .hardness = CPMCalendarItem::kHardnessValues,
                                       .enable = false}));
    const std::string path = m_folder + "/schedules.txt";
    {
        CStdioFile file(SystemPath(path), CFile::modeCreate | CFile::modeWrite);
        EXPECT_TRUE(WritePMCalendarTextFile(file));
    }
    const std::string text = korvo::test::ReadText(path);
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "TXT-KTD002\n*Enable;Name;Begin offset;End;Repetition;Type;Hardness;Start;Time period;Repeat "
              "count;Value\n");

    CPMCalendarItemSetArray working;
    const PMCalendarTextReadResult result = ReadFile(text, working);
    EXPECT_EQ(result.added, 4);
    EXPECT_TRUE(result.errors.IsEmpty());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Lines(working), Lines(schedules)); // the same items, in the same order
    EXPECT_EQ(working.GetNode(0)->GetNodeKind(), 2);
}

TEST_F(PMCalendarTextFileTest, OlderVersionsAndHeaders)
{
    struct Case
    {
        const char* file;
        const char* lines; // as the items write themselves
    };
    const Case cases[] = {
        // No header: version 0, no end, hardness or start.
        {" +;A;6:00:00;;Periodic;1:00:00;;1\n", "+\tA\t6:00:00\t\t\tPeriodic\tFree\t-\t1:00:00\t\t1\n"},
        // Any case of the header word; version 1 has no start.
        {"txt-ktd001\n +;A;;7:00:00;;Periodic;Fixed;1:00:00;;1\n",
         "+\tA\t\t7:00:00\t\tPeriodic\tFixed\t-\t1:00:00\t\t1\n"},
        // Digits that are no number: this program's version.
        {"TXT-KTDabc\n +;A;;;;Once;Values;+;0:00:00;;2\n", "+\tA\t\t\t\tOnce\tValues\t+\t0:00:00\t\t2\n"},
        {"TXT-KTD-01\n +;A;6:00:00;;Periodic;1:00:00;;1\n",
         "+\tA\t6:00:00\t\t\tPeriodic\tFree\t-\t1:00:00\t\t1\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CPMCalendarItemSetArray working;
        ReadFile(c.file, working);
        EXPECT_EQ(Lines(working), c.lines);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PMCalendarTextFileTest, FailedLinesInOneMessage)
{
    // A comment before the header makes the header a line that fails (and the lines are read
    // as version 0); a line longer than one read is read in pieces, each a line of its own.
    const std::string file = "* exported\n"
                             "TXT-KTD002\n"
                             " +;A;;;Periodic;1:00:00;;1\n"
                             " +;B;;;Sometimes;1:00:00;;1\n"
                             "\n"
                             "*" +
                             std::string(1200, 'c') +
                             "\n"
                             " +;C;;;Periodic;1:00:00;0;1\n"
                             " -;D;;;Once;0:00:00;;3\n";
    CPMCalendarItemSetArray working;
    const PMCalendarTextReadResult result = ReadFile(file, working);
    EXPECT_EQ(result.added, 2);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The line does not begin with + or - (line 2)\n"
                          "The type is not known (line 4)\n"
                          "The line does not begin with + or - (line 7)\n"
                          "The repeat count is not a whole number above 0 (line 8)\n");
    EXPECT_EQ(result.errors, m_boxes[0]);
    // The lines that could be read are kept; unknown names are entered unbound.
    EXPECT_EQ(working.GetNodeCount(), 2);
    EXPECT_EQ(working.Names().Find("D")->m_pVariable, nullptr);
}

TEST_F(PMCalendarTextFileTest, AnImportTheUserMayNotMake)
{
    // In run mode at a level without the right to schedule: the file's items are not added.
    GetMainFrameState().m_accessLevel = 7;
    GetMainFrameState().m_runFlag = 1;
    CPMCalendarItemSetArray working;
    const PMCalendarTextReadResult result = ReadFile(
        "TXT-KTD002\n +;A;;;;Periodic;Free;-;1:00:00;;1\n +;B;;;;Periodic;Free;-;1:00:00;;1\n", working);
    EXPECT_EQ(result.added, 0);
    ASSERT_EQ(result.refused.size(), 2u);
    EXPECT_EQ(result.refused[1].variable, "B");
    EXPECT_EQ(working.GetNodeCount(), 0);
}
