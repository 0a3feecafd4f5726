// The run cycle's values: the forms of the cycle time (seconds, milliseconds, the millisecond
// part and the local time in the configured zone), the 32-bit clamp past 2038, the counter and
// the 31-bit tick.
#include "korvo/model/RunCycleState.h"

#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

namespace
{
class RunCycleStateTest : public testing::Test
{
protected:
    ~RunCycleStateTest() override
    {
        ResetRunCycleState();
        SetConfiguredZone(TimeZone{});
    }
};
} // namespace

TEST_F(RunCycleStateTest, FormsOfTheCycleTime)
{
    SetCycleTimeMilliseconds(1709214307250LL); // 2024-02-29 13:45:07.250 universal time
    EXPECT_EQ(GetCurrentCycleTime(), 1709214307);
    EXPECT_EQ(GetCycleMilliseconds(), 1709214307250LL);
    EXPECT_EQ(GetCycleMillisecondPart(), 250);
    const struct tm& local = GetCycleLocalTime();
    EXPECT_EQ(local.tm_year, 124);
    EXPECT_EQ(local.tm_mon, 1);
    EXPECT_EQ(local.tm_mday, 29);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_wday, 4);

    // Local time follows the configured zone.
    TimeZone zone;
    zone.parameters.offset = -3600;
    SetConfiguredZone(zone);
    SetCycleTimeMilliseconds(1709214307250LL);
    EXPECT_EQ(GetCycleLocalTime().tm_hour, 14);

    // Before 1970 the millisecond part stays positive.
    SetCycleTimeMilliseconds(-1);
    EXPECT_EQ(GetCurrentCycleTime(), -1);
    EXPECT_EQ(GetCycleMillisecondPart(), 999);
    SetCurrentCycleTime(60);
    EXPECT_EQ(GetCycleMilliseconds(), 60000);
    EXPECT_EQ(GetCycleMillisecondPart(), 0);
}

TEST_F(RunCycleStateTest, SecondsPast2038StayAtTheLastOne)
{
    SetCycleTimeMilliseconds(4102444800000LL); // 2100-01-01
    EXPECT_EQ(GetCurrentCycleTime(), INT32_MAX);
    EXPECT_EQ(GetCycleLocalTime().tm_year, 200);
}

TEST_F(RunCycleStateTest, CounterAndTick)
{
    ResetRunCycleState();
    EXPECT_EQ(GetCycleCounter(), -1);
    SetCycleCounter(GetCycleCounter() + 1);
    EXPECT_EQ(GetCycleCounter(), 0);
    SetCycleStartTick(0xFFFFFFFFu);
    EXPECT_EQ(GetCycleStartTick(), 0x7FFFFFFFu);
    SetRestorePhase(TRUE);
    EXPECT_TRUE(IsRestorePhase());
    ResetRunCycleState();
    EXPECT_FALSE(IsRestorePhase());
    EXPECT_EQ(GetCycleStartTick(), 0u);
}
