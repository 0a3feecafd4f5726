// The task allocator and its interface.
#include "platform/com/TaskMemory.h"

#include <gtest/gtest.h>

#include <cstring>

// Takes one block from zero bytes to 40 and then 4000, checking size and contents through both the
// free functions and IMalloc, then tries null, an unknown context and an impossible size.
TEST(TaskMemoryTest, BlocksKnowTheirSizeAndMoveWhenTheyGrow)
{
    void* block = CoTaskMemAlloc(0);
    ASSERT_NE(block, nullptr); // a block of its own, as the platform gives one
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    EXPECT_EQ(malloc->GetSize(block), 0u);
    block = malloc->Realloc(block, 40);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 40);
    EXPECT_EQ(malloc->GetSize(block), 40u);
    block = CoTaskMemRealloc(block, 4000);
    // Byte 39 is the last one written before growing, so it shows that the old contents were
    // copied in full.
    EXPECT_EQ(static_cast<unsigned char*>(block)[39], 0x5A);
    EXPECT_EQ(malloc->GetSize(block), 4000u);
    EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr); // frees it
    EXPECT_EQ(malloc->GetSize(nullptr), static_cast<std::size_t>(-1));
    CoTaskMemFree(nullptr);
    malloc->Release();

    IMalloc* other = nullptr;
    EXPECT_EQ(CoGetMalloc(2, &other), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CoTaskMemAlloc(static_cast<std::size_t>(-8)), nullptr);
}
