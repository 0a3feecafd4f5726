// The stopwatch on the process clock and its elapsed text.
#include "engine/evalcore/Stopky.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

// Tests a stopwatch in two steps: first the formatting of given millisecond counts, then measuring
// with a manual clock that the test advances itself. Days appear in the text only when there is at
// least one.
TEST(StopkyTest, ElapsedTextWithAndWithoutDays)
{
    CStopky watch("w", 0);
    // For example, 90061001 ms is one day (86400000), one hour (3600000), one minute (60000), one
    // second and 1 ms.
    const struct
    {
        DWORD ms;
        const char* text;
    } cases[] = {
        {90061001, "1 01:01:01.001"}, {999, "00:00:00.999"},           {0, "00:00:00.000"},
        {86399999, "23:59:59.999"},   {0xFFFFFFFF, "49 17:02:47.295"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ms);
        watch.GetElapsed(c.ms);
        EXPECT_EQ(watch.GetElapsedText(), c.text);
    }
}

TEST(StopkyTest, TimesOnTheProcessClock)
{
    // The tick count starts 256 ms before its 32-bit wrap, so advancing by 10 and then 1500
    // crosses it.
    ManualClock clock(0, 0xFFFFFF00u);
    SetClock(&clock);
    {
        CStopky waiting("waiting", 0);
        clock.Advance(10);
        waiting.Event("ignored");
        // Stopping a watch that was never started leaves its text empty.
        waiting.Stop();
        EXPECT_EQ(waiting.GetElapsedText(), "");
        EXPECT_FALSE(waiting.IsRunning());

        waiting.Start();
        EXPECT_EQ(waiting.GetElapsedText(), "00:00:00.000");
        clock.Advance(1500); // across the wrap of the tick count
        waiting.Event("phase");
        EXPECT_EQ(waiting.GetElapsedText(), "00:00:01.500");
        clock.Advance(61000);
        waiting.Stop();
        // The event did not restart the measurement: 1500 + 61000 = 62500 ms.
        EXPECT_EQ(waiting.GetElapsedText(), "00:01:02.500");
        clock.Advance(5000);
        waiting.Event("after");
        EXPECT_EQ(waiting.GetElapsedText(), "00:01:02.500");

        CStopky running("Compilation", 1);
        EXPECT_TRUE(running.IsRunning());
        EXPECT_EQ(running.GetName(), "Compilation");
    }
    // Uninstalls the local clock before it goes out of scope, and after the watches in the inner
    // block are gone.
    SetClock(nullptr);
}
