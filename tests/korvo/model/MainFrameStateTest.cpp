// The main window's shared state: level records by level (index level - 2, levels 2 to 19),
// the state after start and after a reset, and what the value mutex keeps out.
#include "korvo/model/MainFrameState.h"

#include <gtest/gtest.h>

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
