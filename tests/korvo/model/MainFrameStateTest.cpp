// The main window's shared state: level records by level (index level - 2, levels 2 to 19),
// the state after start and after a reset, what the value mutex keeps out, the rights
// predicates, the group write mask, the refusal of a change, the level names and the event
// options.
#include "korvo/model/MainFrameState.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <thread>

TEST(MainFrameStateTest, LevelRecordsAreIndexedByLevelMinusTwo)
{
    CMainFrameState& state = GetMainFrameState();
    EXPECT_EQ(state.m_accessLevel, 19);
    EXPECT_EQ(state.GetLevelRecord(0), nullptr);
    EXPECT_EQ(state.GetLevelRecord(1), nullptr);
    EXPECT_EQ(state.GetLevelRecord(2), &state.m_levelRecords[0]);
    EXPECT_EQ(state.GetLevelRecord(18), &state.m_levelRecords[16]);
    EXPECT_EQ(state.GetLevelRecord(19), &state.m_levelRecords[17]);
    EXPECT_EQ(state.GetLevelRecord(20), nullptr);
    EXPECT_EQ(state.GetLevelRecord(-1), nullptr);
}

TEST(MainFrameStateTest, ResetGivesAFreshState)
{
    GetMainFrameState().m_accessLevel = 3;
    GetMainFrameState().m_eventCounters.active[0] = 9;
    GetMainFrameState().m_pageIndex = 4;
    ResetMainFrameState();
    EXPECT_EQ(GetMainFrameState().m_accessLevel, 19);
    EXPECT_EQ(GetMainFrameState().m_eventCounters.active[0], 0);
    EXPECT_EQ(GetMainFrameState().m_pageIndex, -1);
}

// The value mutex keeps the threads that share the values (the OPC server's) out while the
// main thread holds it, and lets them in once it is released.
TEST(MainFrameStateTest, TheValueMutexKeepsOtherThreadsOut)
{
    CMutex& mutex = GetMainFrameState().m_valueMutex;
    auto otherThreadGetsIn = [&mutex] {
        bool got = false;
        std::thread other([&] {
            CSingleLock lock(&mutex);
            got = lock.Lock(0) != FALSE;
        });
        other.join();
        return got;
    };
    {
        CSingleLock lock(&mutex, TRUE);
        ASSERT_TRUE(lock.IsLocked());
        // The holder may take it again (the defaults step runs inside other locked steps).
        CSingleLock again(&mutex, TRUE);
        EXPECT_TRUE(again.IsLocked());
        EXPECT_FALSE(otherThreadGetsIn());
    }
    EXPECT_TRUE(otherThreadGetsIn());
}

namespace
{
enum class RunRule
{
    Any,
    Running,
    Stopped
};

struct Predicate
{
    const char* name;
    BOOL (CMainFrameState::*ask)() const;
    int flag; // -1: full rights only, -2: level 0 only
    RunRule run;
};

// The predicates as the rights catalogue lists them.
const Predicate kPredicates[] = {
    {"HasFullRights", &CMainFrameState::HasFullRights, -1, RunRule::Any},
    {"CanEditPages", &CMainFrameState::CanEditPages, -1, RunRule::Stopped},
    {"CanEditAsTopLevel", &CMainFrameState::CanEditAsTopLevel, -2, RunRule::Stopped},
    {"CanSetValuesInPages", &CMainFrameState::CanSetValuesInPages, 7, RunRule::Running},
    {"CanSetValuesInLists", &CMainFrameState::CanSetValuesInLists, 8, RunRule::Running},
    {"CanScheduleVariables", &CMainFrameState::CanScheduleVariables, 32, RunRule::Any},
    {"CanCloseProgram", &CMainFrameState::CanCloseProgram, 11, RunRule::Any},
    {"CanStartStopRun", &CMainFrameState::CanStartStopRun, 12, RunRule::Any},
    {"CanSetAutoOptions", &CMainFrameState::CanSetAutoOptions, 13, RunRule::Any},
    {"CanSetDiskOptions", &CMainFrameState::CanSetDiskOptions, 14, RunRule::Stopped},
    {"CanSetArchiveOptions", &CMainFrameState::CanSetArchiveOptions, 15, RunRule::Stopped},
    {"CanSetWarningOptions", &CMainFrameState::CanSetWarningOptions, 16, RunRule::Any},
    {"CanSetWindowOptions", &CMainFrameState::CanSetWindowOptions, 17, RunRule::Any},
    {"CanArrangePageWindows", &CMainFrameState::CanArrangePageWindows, 18, RunRule::Any},
    {"CanNavigatePages", &CMainFrameState::CanNavigatePages, 19, RunRule::Any},
    {"CanWorkWithAlarms", &CMainFrameState::CanWorkWithAlarms, 20, RunRule::Running},
    {"CanUseTrendGraphs", &CMainFrameState::CanUseTrendGraphs, 21, RunRule::Running},
    {"CanOperateGraphObjects", &CMainFrameState::CanOperateGraphObjects, 22, RunRule::Running},
    {"CanArrangeMainWindow", &CMainFrameState::CanArrangeMainWindow, 25, RunRule::Any},
    {"CanSetOnlinePrintOptions", &CMainFrameState::CanSetOnlinePrintOptions, 28, RunRule::Any},
    {"CanSetEventOptions", &CMainFrameState::CanSetEventOptions, 29, RunRule::Any},
    {"CanSetLanguageOptions", &CMainFrameState::CanSetLanguageOptions, 33, RunRule::Any},
    {"CanSetLogOptions", &CMainFrameState::CanSetLogOptions, 34, RunRule::Any},
};
static_assert(std::size(kPredicates) == 23);

enum class RunState
{
    Stopped,
    Starting,
    Running
};
} // namespace

// Every predicate at levels 0 and 1, a group with and without its flag, 18 (whose record grants
// everything) and 19 (whose record grants nothing), with run mode stopped, starting and on.
TEST(MainFrameStateTest, EveryPredicateFollowsLevelFlagAndRunState)
{
    CMainFrameState state;
    for (LONG& right : state.GetLevelRecord(5)->rights)
        right = 7; // any non-zero value grants
    for (LONG& right : state.GetLevelRecord(18)->rights)
        right = 1;
    const struct
    {
        WORD level;
        bool flags; // what the level's record grants (levels 0 and 1 have none)
    } levels[] = {{0, true}, {1, true}, {5, true}, {6, false}, {18, true}, {19, false}};
    for (const auto& level : levels)
    {
        for (RunState run : {RunState::Stopped, RunState::Starting, RunState::Running})
        {
            state.m_accessLevel = level.level;
            state.m_runFlag = run == RunState::Running;
            state.m_runStarting = run == RunState::Starting;
            for (const Predicate& p : kPredicates)
            {
                SCOPED_TRACE(testing::Message()
                             << p.name << " level " << level.level << " run state " << static_cast<int>(run));
                bool granted = p.flag == -2   ? level.level == 0
                               : p.flag == -1 ? level.level <= 1
                                              : level.level <= 1 || level.flags;
                const bool runOk = p.run == RunRule::Any       ? true
                                   : p.run == RunRule::Running ? run == RunState::Running
                                                               : run == RunState::Stopped;
                EXPECT_EQ((state.*p.ask)() != 0, granted && runOk);
            }
        }
    }
}

TEST(MainFrameStateTest, ReservedAndOutOfRangeFlagsGrantNothing)
{
    CMainFrameState state;
    AccessLevelRecord* record = state.GetLevelRecord(4);
    for (LONG& right : record->rights)
        right = -1;
    for (WORD level : {0, 1, 4})
    {
        state.m_accessLevel = level;
        for (int flag = 0; flag < 35; ++flag)
            EXPECT_TRUE(state.HasRight(flag)) << "level " << level << " flag " << flag;
        for (int flag : {35, 36, 37, 38, 39, 40, -1})
            EXPECT_FALSE(state.HasRight(flag)) << "level " << level << " flag " << flag;
    }
    // A level without a record (only a damaged settings file could give one) grants nothing.
    state.m_accessLevel = 20;
    EXPECT_FALSE(state.HasRight(0));
}

// A group mask of 0 lets every level write; otherwise levels 0 and 1 always may, a group level
// L by bit L - 2, levels 18 and 19 never.
TEST(MainFrameStateTest, TheGroupWriteMaskGoesByBitLevelMinusTwo)
{
    CMainFrameState state;
    const struct
    {
        WORD mask;
        WORD level;
        bool mayWrite;
    } cases[] = {
        {0, 0, true},         {0, 1, true},         {0, 5, true},        {0, 18, true},
        {0, 19, true},        {1u << 3, 0, true},   {1u << 3, 1, true},  {1u << 3, 5, true},
        {1u << 3, 18, false}, {1u << 3, 19, false}, {1u << 5, 5, false}, {0xFFFF, 18, false},
        {0xFFFF, 19, false},  {0x8000, 17, true},   {0x0001, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " level " << c.level);
        state.m_accessLevel = c.level;
        EXPECT_EQ(state.MayWriteWithGroupMask(c.mask) != 0, c.mayWrite);
    }
}

// A refused change writes one line with the action and the level, and nothing of what the user
// wanted to change; an allowed one writes nothing.
TEST(MainFrameStateTest, ARefusedChangeIsLoggedWithActionAndLevelOnly)
{
    korvo::test::LogCapture log;
    CMainFrameState state;
    state.m_accessLevel = 7;
    EXPECT_TRUE(state.PermitChange(TRUE, "write a process value"));
    EXPECT_EQ(log.Count(), 0);
    EXPECT_FALSE(state.PermitChange(state.CanSetValuesInPages(), "write a process value"));
    EXPECT_EQ(log.Text(), "Refused at access level 7: write a process value\n");
}

TEST(MainFrameStateTest, LevelNamesComeFromTheLanguageLibraryAndTheRecords)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CMainFrameState state;
    std::strcpy(state.GetLevelRecord(2)->name, "Shift A");
    std::strcpy(state.GetLevelRecord(18)->name, "Observer");
    std::strcpy(state.GetLevelRecord(19)->name, "Nobody");
    EXPECT_EQ(state.GetLevelName(0), "Developer");
    EXPECT_EQ(state.GetLevelName(1), "Administrator");
    EXPECT_EQ(state.GetLevelName(2), "Shift A");
    EXPECT_EQ(state.GetLevelName(18), "Observer");
    EXPECT_EQ(state.GetLevelName(19), "Nobody");
    EXPECT_EQ(state.GetLevelName(20), "");
    // A name that fills its field without a terminator is not read past the field.
    std::memset(state.GetLevelRecord(3)->name, 'x', AccessLevelRecord::kNameSize);
    EXPECT_EQ(state.GetLevelName(3).GetLength(), AccessLevelRecord::kNameSize);
}

// The named event options read and write the settings file's slots, and what a file could hold
// out of range reads within the rules.
TEST(MainFrameStateTest, EventOptionsAreNamedSlotsOfTheSettingsFile)
{
    CMainFrameState state;
    // The defaults of the settings file.
    EXPECT_FALSE(state.GetEventLinesSwitch());
    EXPECT_FALSE(state.GetEventPrintSwitch());
    EXPECT_FALSE(state.GetEventFileSwitch());
    EXPECT_TRUE(state.GetAcknowledgementSwitch());
    EXPECT_EQ(state.GetNormalRecordLimit(), 10);
    EXPECT_EQ(state.GetHardRecordLimit(), 100);
    EXPECT_EQ(state.GetEventSoundsWord(), 3);
    EXPECT_EQ(state.GetReminderPeriod(), 5);
    EXPECT_EQ(state.GetGroupFilterMask(), 0xFFFF);
    EXPECT_EQ(state.GetHighestClassShown(), 3);
    EXPECT_FALSE(state.m_explanationPane);

    const struct
    {
        void (CMainFrameState::*set)(BOOL);
        BOOL (CMainFrameState::*get)() const;
        bool isLong;
        int slot;
    } switches[] = {
        {&CMainFrameState::SetEventLinesSwitch, &CMainFrameState::GetEventLinesSwitch, false, 0},
        {&CMainFrameState::SetValueChangeLinesSwitch, &CMainFrameState::GetValueChangeLinesSwitch, false, 1},
        {&CMainFrameState::SetValueChangeCommentSwitch, &CMainFrameState::GetValueChangeCommentSwitch, false,
         2},
        {&CMainFrameState::SetOperatorTextLinesSwitch, &CMainFrameState::GetOperatorTextLinesSwitch, false,
         3},
        {&CMainFrameState::SetAcknowledgementSwitch, &CMainFrameState::GetAcknowledgementSwitch, false, 4},
        {&CMainFrameState::SetEventPrintSwitch, &CMainFrameState::GetEventPrintSwitch, true, 8},
        {&CMainFrameState::SetEventFileSwitch, &CMainFrameState::GetEventFileSwitch, true, 9},
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(testing::Message() << (s.isLong ? "long " : "word ") << s.slot);
        auto slotValue = [&] {
            return s.isLong ? state.m_longOptions[s.slot] : LONG(state.m_eventValues[s.slot]);
        };
        (state.*s.set)(TRUE);
        EXPECT_EQ(slotValue(), 1);
        (state.*s.set)(FALSE);
        EXPECT_EQ(slotValue(), 0);
        if (s.isLong)
            state.m_longOptions[s.slot] = 5;
        else
            state.m_eventValues[s.slot] = 5;
        EXPECT_TRUE((state.*s.get)());
    }

    state.SetRecordLimits(20, 50);
    EXPECT_EQ(state.m_eventValues[5], 20);
    EXPECT_EQ(state.m_eventValues[6], 50);
    state.SetEventSoundsWord(0x1F);
    EXPECT_EQ(state.m_eventValues[7], 0x1F);
    state.SetReminderPeriod(60);
    EXPECT_EQ(state.m_eventValues[8], 60);
    state.SetGroupFilterMask(0x0005);
    EXPECT_EQ(state.m_eventValues[9], 0x0005);
    state.SetHighestClassShown(2);
    EXPECT_EQ(state.m_eventValues[11], 2);

    // Out of range, as a settings file may hold them.
    state.m_eventValues[5] = 0;
    state.m_eventValues[6] = 60000;
    state.m_eventValues[8] = 0;
    state.m_eventValues[11] = 9;
    EXPECT_EQ(state.GetNormalRecordLimit(), 1);
    EXPECT_EQ(state.GetHardRecordLimit(), 10000);
    EXPECT_EQ(state.GetReminderPeriod(), 1);
    EXPECT_EQ(state.GetHighestClassShown(), 3);
    state.m_eventValues[5] = 500;
    state.m_eventValues[6] = 100;
    EXPECT_EQ(state.GetNormalRecordLimit(), 100);
    state.SetRecordLimits(300, 200);
    EXPECT_EQ(state.GetNormalRecordLimit(), 200);
    state.SetHighestClassShown(0);
    EXPECT_EQ(state.GetHighestClassShown(), 1);
    state.SetReminderPeriod(7200);
    EXPECT_EQ(state.GetReminderPeriod(), 3600);
}
