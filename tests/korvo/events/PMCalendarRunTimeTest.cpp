// The schedules in run mode through their entry points: the configuration check's lines in
// the main window's check errors, run start with the scheduling dialog, the evaluation of each
// second with the clock's gaps and set-backs, run stop, and whether the program may close.
#include "korvo/events/PMCalendarRunTime.h"

#include "korvo/events/PMakerCalendarDlg.h"

#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/tools/ErrArray.h"

#include "lang/Resource.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::LocalTime;
using korvo::test::MakeItem;

namespace
{
class PMCalendarRunTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        m_level = m_variables.Add("LEVEL");
        // Every second from 6:00, the seconds since 6:00 as values 0 to 119, round and round.
        CString values;
        for (int i = 0; i < 120; ++i)
            values += FormatString(i == 0 ? "%d" : "/%d", i);
        CPMCalendarItemSetArray& schedules = GetPMCalendars();
        schedules.AddItem(
            MakeItem(schedules.Names(),
                     {.variable = "LEVEL", .begin = "6:00:00", .period = "0:00:01", .values = values}));
        // Once at 6:00:30, in a window of its own.
        m_valve = m_variables.Add("VALVE");
        schedules.AddItem(MakeItem(schedules.Names(), {.variable = "VALVE",
                                                       .type = CPMCalendarItem::kOnce,
                                                       .begin = "6:00:00",
                                                       .repeat = "1 0:00:00",
                                                       .period = "0:00:30",
                                                       .values = "5"}));
        ASSERT_EQ(CheckPMCalendars(TRUE), 0);
    }

    // The value of LEVEL; the ticks in which the once item wrote are noted.
    LONG Tick(LONGLONG now)
    {
        m_valve->WriteLong(-1);
        TickPMCalendars(now);
        if (m_valve->GetLong() == 5)
            m_onceWrites.push_back(now - m_six);
        return m_level->GetLong();
    }

    korvo::test::ScheduleVariables m_variables;
    CPMaker* m_level = nullptr;
    CPMaker* m_valve = nullptr;
    std::vector<LONGLONG> m_onceWrites;
    const LONGLONG m_six = LocalTime(2024, 5, 6, 6, 0, 0);
};
} // namespace

TEST_F(PMCalendarRunTimeTest, EachSecondOnceWithGapsCaughtUpAndSetBacksWaited)
{
    korvo::test::LogCapture log;
    StartPMCalendars(m_six + 10);
    EXPECT_EQ(m_level->GetLong(), 10); // the step due at the start
    EXPECT_EQ(Tick(m_six + 20), 20);
    // Twice in one second: nothing more.
    m_level->WriteLong(-7);
    EXPECT_EQ(Tick(m_six + 20), -7);
    // A slice that took 15 seconds: the seconds between are caught up, the once item of 6:00:30
    // among them.
    EXPECT_EQ(Tick(m_six + 35), 35);
    EXPECT_EQ(m_onceWrites, std::vector<LONGLONG>{35});
    EXPECT_EQ(log.Count(), 0);
    // Set back a little: nothing until the clock passes the last second again.
    m_level->WriteLong(-7);
    EXPECT_EQ(Tick(m_six + 5), -7);
    EXPECT_EQ(Tick(m_six + 35), -7);
    EXPECT_EQ(Tick(m_six + 36), 36);
    // A gap of more than a minute goes on from now, with a line in the program log.
    EXPECT_EQ(Tick(m_six + 110), 110);
    EXPECT_EQ(log.Count(), 1);
    EXPECT_NE(log.Text().find("73 seconds were not evaluated"), std::string::npos);
    // So does a clock set back by more than a minute.
    EXPECT_EQ(Tick(m_six + 40), 40);
    EXPECT_EQ(log.Count(), 2);
    EXPECT_NE(log.Text().find("the clock went back 70 seconds"), std::string::npos);
    EXPECT_EQ(m_onceWrites, std::vector<LONGLONG>{35});
    // After a stop the next run evaluates its first second at once.
    StopPMCalendars(m_six + 41);
    EXPECT_EQ(GetPMCalendars().m_tLastEvaluation, 0);
    EXPECT_EQ(Tick(m_six + 30), 30);
    EXPECT_EQ(m_onceWrites, (std::vector<LONGLONG>{35, 30}));
}

TEST_F(PMCalendarRunTimeTest, TheDialogAtStartAndStop)
{
    EXPECT_TRUE(IsPMCalendarTestClosed()); // no dialog
    auto dialog = std::make_unique<CPMakerCalendarDlg>(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dialog->m_bCreated);
    ASSERT_EQ(GetPMCalendarDialog(), dialog.get());
    EXPECT_TRUE(IsPMCalendarTestClosed());
    ASSERT_TRUE(dialog->m_testDialog.Create(IDD_SCHEDULE_TEST, dialog.get()));
    EXPECT_FALSE(IsPMCalendarTestClosed());
    dialog->m_testDialog.DestroyWindow();
    EXPECT_TRUE(IsPMCalendarTestClosed());

    const auto enabled = [&dialog] {
        std::vector<BOOL> states;
        for (UINT id :
             {IDC_SCHEDULE_IMPORT, IDC_SCHEDULE_MOVE_UP, IDC_SCHEDULE_MOVE_DOWN, IDC_SCHEDULE_EXPORT})
            states.push_back(dialog->GetDlgItem(id)->IsWindowEnabled() ? TRUE : FALSE);
        return states;
    };
    EXPECT_EQ(enabled(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
    StartPMCalendars(m_six + 3);
    EXPECT_EQ(enabled(), (std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE}));
    TickPMCalendars(m_six + 4);
    // With the dialog, stop unbinds every entry and keeps what binding took.
    StopPMCalendars(m_six + 5);
    EXPECT_EQ(enabled(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
    const CPMName* entry = GetPMCalendars().Names().Find("LEVEL");
    EXPECT_EQ(entry->m_pVariable, nullptr);
    EXPECT_EQ(entry->m_strComment, "comment of LEVEL");
    EXPECT_EQ(GetPMCalendars().m_tLastEvaluation, 0);
    EXPECT_EQ(GetCheckErrors().GetSize(), 0);

    // Without it the entries stay bound.
    dialog.reset();
    EXPECT_EQ(GetPMCalendarDialog(), nullptr);
    ASSERT_EQ(CheckPMCalendars(TRUE), 0);
    StopPMCalendars(m_six + 6);
    EXPECT_NE(GetPMCalendars().Names().Find("LEVEL")->m_pVariable, nullptr);
}

TEST_F(PMCalendarRunTimeTest, TheConfigurationCheckReportsIntoTheCheckErrors)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    for (const char* name : {"G1", "G2", "G3", "G4", "G5", "G6"})
        schedules.AddItem(MakeItem(schedules.Names(), {.variable = name}));
    m_variables.Add("OPERATORLESS", kValueLong, false);
    schedules.AddItem(MakeItem(schedules.Names(), {.variable = "OPERATORLESS"}));
    CErrArray errors;
    PublishCheckErrors(&errors);
    EXPECT_EQ(CheckPMCalendars(TRUE), 7);
    ASSERT_EQ(errors.GetSize(), 7);
    EXPECT_EQ(errors.m_texts[0], "Schedules: the variable G1 does not exist.");
    EXPECT_EQ(errors.m_texts[5], "Schedules: 6 scheduled variables do not exist.");
    EXPECT_EQ(errors.m_texts[6],
              "Schedules: the variable OPERATORLESS has items the operator may change, but it "
              "does not allow operator schedules.");
    EXPECT_EQ(errors.m_values1[6], static_cast<DWORD>(-1));
    PublishCheckErrors(nullptr);
}
