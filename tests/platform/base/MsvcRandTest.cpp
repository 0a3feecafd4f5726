// The runtime's rand sequence: stored scrambled data is only readable with exactly these
// numbers, so the first values of known seeds are fixed here.
#include "platform/base/MsvcRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<int> Draw(MsvcRand& rand, int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(rand.Next());
    return numbers;
}
} // namespace

TEST(MsvcRandTest, KnownSequencesOfTheRuntime)
{
    const struct
    {
        std::uint32_t seed;
        std::vector<int> expected;
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
        {60375, {589, 5283, 11870}},     // the largest seed of the scrambled passwords
        {0xFFFFFFFF, {35, 29739, 3374}}, // the state wraps modulo 2^32
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seed);
        MsvcRand rand(c.seed);
        EXPECT_EQ(Draw(rand, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(MsvcRandTest, UnseededGeneratorStartsLikeSeedOne)
{
    MsvcRand unseeded;
    MsvcRand seeded(1);
    EXPECT_EQ(Draw(unseeded, 100), Draw(seeded, 100));
}

TEST(MsvcRandTest, EachGeneratorKeepsItsOwnState)
{
    MsvcRand a(1);
    MsvcRand b(1);
    EXPECT_EQ(a.Next(), 41);
    EXPECT_EQ(a.Next(), 18467);
    EXPECT_EQ(b.Next(), 41); // drawing from a did not move b
    a.Seed(1);
    EXPECT_EQ(a.Next(), 41); // seeding again restarts the sequence
}

TEST(MsvcRandTest, NumbersStayWithinFifteenBits)
{
    MsvcRand rand(12345);
    int highest = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const int n = rand.Next();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, MsvcRand::kMax);
        highest = std::max(highest, n);
    }
    EXPECT_GT(highest, 32000); // the whole range is used, not only part of it
}
