// The confirmation of a report document's own statements: the first run asks with the path and
// the statements, a confirmed document is not asked again, any change of what runs asks again, a
// refusal makes the report without them, and the unattended printing runs unconfirmed statements
// only with the command-line switch, logging why it does not.
#include "korvorep/shell/ReportStatements.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/shell/ReportApp.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/LogCapture.h"

#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Checks when ConfirmReportStatements lets a report's own SQL run. SetUp builds a document with
// one report holding a statement that runs and one that doesn't, and hooks the message box so that
// each question is recorded in boxes and answered with answer. The tests call Attended and
// Unattended in turn, then compare the returned value, the number of boxes and the log text. A
// confirmation given in one call carries over to later calls, so the order of calls within a test
// matters. The last test needs no fixture and covers taking the switch out of the arguments.
class ReportStatementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartFromFreshInstallation();
        app.emplace();
        // The hook reads answer each time a box comes up, so a test can switch between IDYES and
        // IDNO from one call to the next.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            EXPECT_EQ(request.type & MB_YESNO, MB_YESNO);
            return answer;
        });
        report = new COneReport;
        report->m_strName = "Shift";
        document.m_reports.push_back(report);
        // An order of -1 keeps a statement out of that list: "mark" stands first in the head list
        // and not in the foot list, while "note" is in neither and so never runs.
        Add(*report, "mark", "UPDATE RUNLOG SET STEP = 'started'", 0, -1);
        Add(*report, "note", "SELECT 1", -1, -1);
        // The path is set with backslashes, yet the tests look for it with forward slashes in the
        // question and the log.
        document.SetPathName("\\home\\plant\\Shift.KRP", FALSE);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        SetMessageBoxHook({});
        app.reset();
    }

    static CSQLHeadFoot& Add(COneReport& report, const char* name, const char* sql, LONG head, LONG foot)
    {
        auto* entry = new CSQLHeadFoot;
        entry->m_strName = name;
        entry->m_strStatement = sql;
        entry->m_nHeadOrder = head;
        entry->m_nFootOrder = foot;
        report.m_sqlHeadFoot.push_back(entry);
        return *entry;
    }

    BOOL Attended() { return ConfirmReportStatements(*app, document, FALSE, FALSE); }
    BOOL Unattended(BOOL runSwitch = FALSE)
    {
        return ConfirmReportStatements(*app, document, TRUE, runSwitch);
    }

    std::optional<CReportApp> app;
    CKorvolibDoc document;
    COneReport* report = nullptr; // the document's
    std::vector<std::string> boxes;
    int answer = IDYES;
    LogCapture log;
};
} // namespace

TEST_F(ReportStatementsTest, TheFirstRunAsksAndAConfirmedDocumentIsNotAskedAgain)
{
    EXPECT_TRUE(Attended());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("/home/plant/Shift.KRP"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"mark\":\nUPDATE RUNLOG SET STEP = 'started'"), std::string::npos) << boxes[0];
    // A statement in neither list never runs and is not shown.
    EXPECT_EQ(boxes[0].find("SELECT 1"), std::string::npos) << boxes[0];
    EXPECT_TRUE(Attended());
    // An earlier attended confirmation also counts for unattended printing, without the switch and
    // without a log entry.
    EXPECT_TRUE(Unattended());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ReportStatementsTest, AnyChangeOfWhatRunsAsksAgain)
{
    ASSERT_TRUE(Attended());
    COneReport& first = *report;
    // The changes add up: each is applied on top of the earlier ones, to a document the previous
    // round left confirmed. The order therefore matters, and a new entry has to alter something
    // that runs or the document's path.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a statement's text", [&] { first.m_sqlHeadFoot[0]->m_strStatement += " WHERE 1 = 1"; }},
        {"a statement's place", [&] { first.m_sqlHeadFoot[0]->m_nFootOrder = 0; }},
        {"a statement that did not run runs", [&] { first.m_sqlHeadFoot[1]->m_nHeadOrder = 1; }},
        {"another report's statement",
         [&] {
             auto* second = new COneReport;
             document.m_reports.push_back(second);
             Add(*second, "drop", "DELETE FROM ARCHIVE", -1, 0);
         }},
        {"another document with the same statements",
         [&] { document.SetPathName("\\home\\plant\\Copy.KRP", FALSE); }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        change();
        const std::size_t asked = boxes.size();
        // Refused: the report is made without them, and the next run asks again.
        answer = IDNO;
        EXPECT_FALSE(Attended());
        EXPECT_FALSE(Unattended());
        answer = IDYES;
        EXPECT_TRUE(Attended());
        // Two more boxes per change: the refused question and the accepted one. The unattended
        // call between them asks nothing. For the first change the count goes from 1 to 3.
        EXPECT_EQ(boxes.size(), asked + 2);
        EXPECT_TRUE(Attended());
        EXPECT_EQ(boxes.size(), asked + 2);
    }
    ASSERT_FALSE(boxes.empty());
    // The last box belongs to the path change, and it still shows the second report's statement
    // because that report was added one round earlier.
    EXPECT_NE(boxes.back().find("DELETE FROM ARCHIVE"), std::string::npos) << boxes.back();
    EXPECT_NE(log.Text().find("were not confirmed, so the report is made without them."), std::string::npos)
        << log.Text();
}

TEST_F(ReportStatementsTest, UnattendedPrintingRunsUnconfirmedStatementsOnlyWithTheSwitch)
{
    EXPECT_FALSE(Unattended());
    std::string text = log.Text();
    EXPECT_NE(text.find("/home/plant/Shift.KRP were never confirmed, so the report is printed without them"),
              std::string::npos)
        << text;
    // The log entry names the switch, so whoever reads it learns how to let the statements run.
    EXPECT_NE(text.find(kRunStatementsSwitch), std::string::npos) << text;

    EXPECT_TRUE(Unattended(TRUE));
    text = log.Text();
    EXPECT_NE(text.find("run unconfirmed, as the command line asks (--run-statements)"), std::string::npos)
        << text;
    // The switch confirms nothing for later runs, and nobody was asked.
    EXPECT_FALSE(Unattended());
    EXPECT_TRUE(boxes.empty());
}

TEST(ReportStatementsSwitch, IsTakenFromTheCommandLineWhereverItStands)
{
    // The switch is found at the end or at the front, the remaining arguments keep their order,
    // and the match is case-sensitive: the upper-case spelling stays in the list as an ordinary
    // argument.
    const struct
    {
        std::vector<CString> given;
        BOOL taken;
        std::vector<CString> left;
    } cases[] = {
        {{"d", "x.krp", "PRINT_AUTO", "3", "1", "--run-statements"},
         TRUE,
         {"d", "x.krp", "PRINT_AUTO", "3", "1"}},
        {{"--run-statements", "d", "x.krp", "PRINT"}, TRUE, {"d", "x.krp", "PRINT"}},
        {{"d", "x.krp", "PRINT", "--RUN-STATEMENTS"}, FALSE, {"d", "x.krp", "PRINT", "--RUN-STATEMENTS"}},
        {{"d", "x.krp", "PRINT"}, FALSE, {"d", "x.krp", "PRINT"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given.size());
        // Works on a copy because the call removes the switch from the vector it is given, and the
        // cases are const.
        std::vector<CString> arguments = c.given;
        EXPECT_EQ(TakeRunStatementsSwitch(arguments), c.taken);
        EXPECT_EQ(arguments, c.left);
    }
}
