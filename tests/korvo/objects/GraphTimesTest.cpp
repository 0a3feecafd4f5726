// Fitting the time settings of the trends: interval to span, span to interval, and times to
// whole intervals, with the limits of the interval table and values that divide by nothing.
#include "korvo/objects/GraphTimes.h"

#include <gtest/gtest.h>

TEST(GraphTimesTest, FitIntervalTable)
{
    struct Case
    {
        unsigned span, interval, shift, samples;
        unsigned wantSpan, wantInterval, wantShift;
    };
    const Case cases[] = {
        // A day of one-second samples does not fit 16382: ceil(86400 / 16382) = 6 → 10.
        {86400, 1, 3600, 16382, 86400, 10, 3600},
        // Already fitting: nothing but the shift step changes.
        {3600, 10, 600, 16382, 3600, 10, 600},
        // Fewer than ten samples: 600 / 10 = 60 is a table value.
        {600, 300, 60, 16382, 600, 60, 60},
        // 59 / 10 = 5: the last table value not above it; span and shift to whole intervals.
        {59, 30, 10, 16382, 55, 5, 10},
        // Beyond the table: ceil(S / N) stays.
        {10000000, 1, 100, 100, 10000000, 100000, 100000},
        // The shift step within half the span and not below the interval.
        {1000, 10, 900, 16382, 1000, 10, 500},
        {1000, 20, 5, 16382, 1000, 20, 20},
        // A span under ten seconds takes the finest interval.
        {5, 3, 0, 16382, 5, 1, 1},
        // No sample count counts as one sample (100 s → 120 s, the span then under one interval).
        {100, 0, 0, 0, 0, 120, 120},
        {0, 0, 0, 16382, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.span) + "/" + std::to_string(c.interval));
        unsigned span = c.span, interval = c.interval, shift = c.shift;
        FitGraphInterval(span, interval, shift, c.samples);
        EXPECT_EQ(span, c.wantSpan);
        EXPECT_EQ(interval, c.wantInterval);
        EXPECT_EQ(shift, c.wantShift);
    }
}

TEST(GraphTimesTest, FitSpanTable)
{
    struct Case
    {
        unsigned span, interval, shift, samples;
        unsigned wantSpan, wantInterval, wantShift;
    };
    const Case cases[] = {
        {100000, 1, 60, 16382, 16382, 1, 60},
        {59, 10, 10, 16382, 100, 10, 10},
        {3605, 10, 7, 16382, 3600, 10, 10},
        // The largest interval times the sample count stays within 32 bits.
        {0xFFFFFFFF, 36000, 0, 0xFFFFFFFF, 0xFFFFFFFF - 0xFFFFFFFF % 36000, 36000, 36000},
        {50, 0, 0, 16382, 50, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.span) + "/" + std::to_string(c.interval));
        unsigned span = c.span, interval = c.interval, shift = c.shift;
        FitGraphTimeSpan(span, interval, shift, c.samples);
        EXPECT_EQ(span, c.wantSpan);
        EXPECT_EQ(interval, c.wantInterval);
        EXPECT_EQ(shift, c.wantShift);
    }
}

TEST(GraphTimesTest, AlignTimes)
{
    unsigned time = 1000007, interval = 10, span = 3605;
    AlignGraphTimes(time, interval, span);
    EXPECT_EQ(time, 1000000u);
    EXPECT_EQ(span, 3600u);
    time = 1000007, interval = 60, span = 45;
    AlignGraphTimes(time, interval, span);
    EXPECT_EQ(interval, 45u);
    EXPECT_EQ(span, 45u);
    EXPECT_EQ(time, 1000007u - 1000007u % 45);
    time = 5, interval = 10, span = 0;
    AlignGraphTimes(time, interval, span);
    EXPECT_EQ(interval, 0u);
    EXPECT_EQ(time, 5u);
}
