// The square root that the flat form of chains computes gives exactly the float of the
// package's own square root (the power function), over the whole float range.
#include "engine/numset/Computations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

TEST(Computations, TheFastSquareRootIsThePowerFunctionsFloat)
{
    auto same = [](float x) {
        const float fast = numset_calc::FastSqrtFF(x);
        const float power = numset_calc::FloatSqrtFF(x);
        // NaN compares unequal to itself; the bits must agree either way.
        return std::bit_cast<std::uint32_t>(fast) == std::bit_cast<std::uint32_t>(power);
    };
    // Every sign and exponent, a spread of mantissas (the stride is odd, so the low bits
    // vary too).
    int checked = 0;
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 0x1003u)
    {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        EXPECT_TRUE(same(x)) << "bits " << std::hex << bits;
        ++checked;
    }
    EXPECT_GT(checked, 1000000);
    const float special[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             4.0f,
                             2.0f,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float x : special)
        EXPECT_TRUE(same(x)) << x;
}
