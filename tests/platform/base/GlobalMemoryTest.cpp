// Global memory blocks: a fixed block's handle is its address, as code that writes through it
// expects; sizes, locks and growth.
#include "platform/base/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemoryTest, HandlesLocksAndSizes)
{
    HGLOBAL fixed = GlobalAlloc(GPTR, 16);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_EQ(static_cast<unsigned char*>(fixed)[15], 0); // zero-filled
    std::memcpy(fixed, "stream", 6);
    EXPECT_EQ(GlobalFlags(fixed) & 0xFF, 1u);
    EXPECT_FALSE(GlobalUnlock(fixed));
    EXPECT_EQ(GlobalSize(fixed), 16u);

    HGLOBAL grown = GlobalReAlloc(fixed, 4096, GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 4096u);
    EXPECT_EQ(std::memcmp(grown, "stream", 6), 0);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[4095], 0);
    EXPECT_EQ(GlobalFree(grown), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}
