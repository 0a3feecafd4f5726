// Streams over global blocks: reading a stream block by block, clones with their own position,
// the block kept or freed with the last stream, and blocks that do not grow.
#include "platform/com/GlobalStream.h"

#include "platform/base/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
HGLOBAL Block(const char* text)
{
    const std::size_t size = std::strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    std::memcpy(block, text, size); // a fixed block's handle is its address
    return block;
}

LARGE_INTEGER Offset(LONGLONG value)
{
    return LARGE_INTEGER{value};
}
} // namespace

TEST(GlobalStreamTest, ReadSeekAndCloneOverAFixedBlock)
{
    HGLOBAL block = Block("0123456789");
    EXPECT_EQ(GlobalLock(block), block);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    char buffer[8] = {};
    ULONG read = 0;
    ASSERT_EQ(stream->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    ULARGE_INTEGER position{};
    ASSERT_EQ(clone->Seek(Offset(2), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 6u);
    ASSERT_EQ(clone->Read(buffer, 8, &read), S_OK); // fewer than asked is no error
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    ASSERT_EQ(stream->Read(buffer, 2, &read), S_OK); // the original kept its own place
    EXPECT_EQ(std::string(buffer, 2), "45");

    EXPECT_EQ(stream->Seek(Offset(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(stream->Seek(Offset(20), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(buffer, 2, &read), S_OK);
    EXPECT_EQ(read, 0u);
    ASSERT_EQ(stream->Seek(Offset(-3), STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 7u);

    // The caller's block is never moved: writing past its end fails.
    ULONG written = 0;
    EXPECT_EQ(stream->Write("abcd", 4, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    ASSERT_EQ(stream->Write("ab", 2, &written), S_OK);
    HGLOBAL same = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(clone, &same), S_OK);
    EXPECT_EQ(same, block);

    stream->Release();
    clone->Release();
    // Kept on release: the block is still the caller's.
    EXPECT_EQ(std::string(static_cast<char*>(block), 10), "0123456ab9");
    GlobalFree(block);
}

TEST(GlobalStreamTest, AStreamOfItsOwnGrowsAndFreesItsBlockWithTheLastClone)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    std::string text(10000, 'x');
    ULONG written = 0;
    ASSERT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    EXPECT_EQ(written, 10000u);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 10000u);
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    stream->Release();
    ASSERT_EQ(clone->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    char first = 0;
    ULONG read = 0;
    ASSERT_EQ(clone->Read(&first, 1, &read), S_OK);
    EXPECT_EQ(first, 'x');
    clone->Release(); // the block goes with it (the leak check would see it otherwise)
}
