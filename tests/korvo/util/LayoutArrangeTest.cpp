// The arrange arithmetic the three layout editors share.
#include "korvo/util/LayoutArrange.h"

#include <gtest/gtest.h>

namespace
{
constexpr HalfRounding kCut = HalfRounding::AddHalfCut;
constexpr HalfRounding kAway = HalfRounding::AwayFromZero;
} // namespace

TEST(LayoutArrangeTest, HalvesRoundAsEachEditorDoes)
{
    struct Case
    {
        double value;
        LONG cut, away;
    };
    const Case cases[] = {
        {2.5, 3, 3}, {2.49, 2, 2}, {0.0, 0, 0}, {-2.5, -2, -3}, {-2.7, -2, -3}, {-0.5, 0, -1}, {17.5, 18, 18},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalf(c.value, kCut), c.cut);
        EXPECT_EQ(RoundHalf(c.value, kAway), c.away);
    }
}

TEST(LayoutArrangeTest, CentringHalvesTheFrameAndTheSelectionApart)
{
    struct Case
    {
        AxisSpan frame, selection;
        LONG offset;
    };
    const Case cases[] = {
        {{0, 100}, {10, 30}, 30}, // 50 - 10 - 10
        {{0, 101}, {10, 31}, 30}, // 50 - 10 - 10: both odd halves cut
        {{0, 100}, {40, 60}, 0},  // already centred
        {{20, 120}, {0, 20}, 60}, // a frame not at 0: its low edge counts
        {{-11, 20}, {3, 10}, -2}, // 15 - 3 - 3 - 11
        {{0, 10}, {-50, 50}, 5},  // wider than the frame
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frame.low << ".." << c.frame.high << " " << c.selection.low);
        EXPECT_EQ(CentreOffset(c.frame, c.selection), c.offset);
    }
}

TEST(LayoutArrangeTest, SameSizeTakesTheRoundedMeanOfWhatCounts)
{
    EXPECT_EQ(MeanExtent({}, kCut), std::nullopt) << "nothing counts: the axis stays";
    EXPECT_EQ(MeanExtent({10, 11}, kCut), 11);
    EXPECT_EQ(MeanExtent({10, 11}, kAway), 11);
    EXPECT_EQ(MeanExtent({10, 10, 11}, kCut), 10);
    EXPECT_EQ(MeanExtent({7}, kAway), 7);
    EXPECT_EQ(MeanExtent({-3, -2}, kCut), -2);
    EXPECT_EQ(MeanExtent({-3, -2}, kAway), -3);
    // Sums past what a float holds exactly still give the exact mean.
    EXPECT_EQ(MeanExtent(std::vector<LONG>(3, 16777217), kCut), 16777217);
}

TEST(LayoutArrangeTest, DistributeKeepsTheOuterTwoAndEvensTheGaps)
{
    using Shifts = std::optional<std::vector<LONG>>;
    struct Case
    {
        const char* what;
        std::vector<AxisSpan> spans;
        CentreTies ties;
        HalfRounding rounding;
        Shifts shifts;
    };
    const Case cases[] = {
        // By centre 0, 2, 1; gap (60 - 25) / 2 = 17.5, 18 either way.
        {"unordered", {{0, 10}, {50, 60}, {15, 20}}, CentreTies::SwapIntoPlace, kCut, Shifts{{0, 1, 13}}},
        {"unordered, page",
         {{0, 10}, {50, 60}, {15, 20}},
         CentreTies::KeepSelectionOrder,
         kAway,
         Shifts{{0, 1, 13}}},
        {"already even", {{0, 10}, {20, 30}, {40, 50}}, CentreTies::SwapIntoPlace, kCut, Shifts{{0, 0, 0}}},
        // Overlapping: the gap is (13 - 30) / 2 = -8.5.
        {"negative gap, cut",
         {{0, 10}, {1, 11}, {3, 13}},
         CentreTies::SwapIntoPlace,
         kCut,
         Shifts{{0, 1, 1}}},
        {"negative gap, away",
         {{0, 10}, {1, 11}, {3, 13}},
         CentreTies::KeepSelectionOrder,
         kAway,
         Shifts{{0, 0, -1}}},
        {"one sticks out", {{0, 10}, {-5, 30}, {20, 25}}, CentreTies::SwapIntoPlace, kCut, std::nullopt},
        // Equal centres 5 and 5: swapping the smallest (centre -15) into first place puts the
        // third before the first, which then ends the row; kept in order the third ends it and
        // the first sticks out past it.
        {"tie swapped", {{0, 10}, {3, 7}, {-20, -10}}, CentreTies::SwapIntoPlace, kCut, Shifts{{0, -10, 0}}},
        {"tie kept", {{0, 10}, {3, 7}, {-20, -10}}, CentreTies::KeepSelectionOrder, kCut, std::nullopt},
        {"equal twins",
         {{100, 110}, {100, 110}, {130, 140}},
         CentreTies::SwapIntoPlace,
         kCut,
         Shifts{{0, 15, 0}}},
        {"one item", {{5, 9}}, CentreTies::SwapIntoPlace, kCut, Shifts{{0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DistributeShifts(c.spans, c.ties, c.rounding), c.shifts);
    }
}
