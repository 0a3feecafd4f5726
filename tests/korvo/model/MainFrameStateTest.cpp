// The main window's shared state: level records by level (index level - 2, levels 2 to 19),
// the state after start and after a reset.
#include "korvo/model/MainFrameState.h"

#include <gtest/gtest.h>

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
    // The value mutex is a working lock.
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
}
