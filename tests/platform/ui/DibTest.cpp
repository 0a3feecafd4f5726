// Device-independent bitmaps read from file images and packed bitmaps: the forms that are
// read, and damaged input that is refused with a reason and leaves nothing behind.
#include "platform/ui/Dib.h"

#include "platform/base/Path.h"
#include "tests/platform/ui/BmpBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using korvo::test::BmpFile;

namespace
{
// Builds a 13 by 5 checkerboard of black and white, where pixel (x, y) holds palette index (x + y)
// % 2: (0, 0) is 0, while (1, 0) and (0, 1) are 1. The width is not a multiple of four, so at 8
// bits each row needs padding and a wrong row length shows up.
std::vector<unsigned char> Sample(int bpp, bool topDown = false)
{
    return BmpFile(13, 5, bpp, topDown, {RGB(0, 0, 0), RGB(255, 255, 255)},
                   [](int x, int y) { return static_cast<unsigned long>((x + y) % 2); });
}

// Overwrites four bytes in place, lowest byte first: 300 (0x12C) becomes 2C 01 00 00. There is no
// bounds check, so at + 4 must not exceed the size.
void PutLe32(std::vector<unsigned char>& bytes, std::size_t at, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

TEST(DibTest, ReadsAFileImageIntoTheNormalForm)
{
    const auto bytes = Sample(8, true);
    CDib dib;
    ASSERT_TRUE(dib.ReadFileImage(bytes.data(), bytes.size())) << dib.GetError().GetString();
    EXPECT_EQ(dib.GetWidth(), 13);
    EXPECT_EQ(dib.GetHeight(), 5);
    EXPECT_TRUE(dib.IsTopDown());
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(dib.GetColourCount(), 2);
    EXPECT_EQ(dib.GetColour(1).rgbRed, 255);
    // 13 pixels of one byte each are padded to the next multiple of four, 16, so row 1 starts at
    // byte 16.
    EXPECT_EQ(dib.GetRowBytes(), 16u);
    EXPECT_EQ(dib.GetBitsSize(), 16u * 5);
    EXPECT_EQ(dib.GetHeader()->biSize, 40u);
    EXPECT_EQ(dib.GetBits()[1], 1);  // row 0, x 1
    EXPECT_EQ(dib.GetBits()[16], 1); // row 1, x 0
}

TEST(DibTest, ReadsPackedBitmapsCoreHeadersAndBitFields)
{
    // Packed: the file image without its 14-byte header.
    const auto file = Sample(4);
    CDib packed;
    // Without the file header there is no pixel offset to go by: the reader has to find the pixels
    // from the info header and the colour table.
    ASSERT_TRUE(packed.ReadPacked(file.data() + 14, file.size() - 14));
    EXPECT_EQ(packed.GetColourCount(), 2); // the used count of the header

    // The 12-byte core header with 3-byte colour entries.
    std::vector<unsigned char> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 12 + 6, 0, 0, 0};
    // The Put calls append, so their order is the field order of the header. The pixel offset
    // above, 32, counts on exactly these 12 bytes and two 3-byte colours following.
    korvo::test::Put32(core, 12);
    korvo::test::Put16(core, 2); // width
    korvo::test::Put16(core, 1); // height
    korvo::test::Put16(core, 1);
    korvo::test::Put16(core, 1);                     // 1 bit
    core.insert(core.end(), {0, 0, 255, 255, 0, 0}); // red, blue (blue, green, red order)
    // The highest bit is the leftmost pixel: 0x40 is 01000000, so the two pixels are 0 and 1.
    // Three zero bytes pad the row to four.
    core.insert(core.end(), {0x40, 0, 0, 0});        // pixels 0, 1
    CDib coreDib;
    ASSERT_TRUE(coreDib.ReadFileImage(core.data(), core.size())) << coreDib.GetError().GetString();
    EXPECT_EQ(coreDib.GetColour(0).rgbRed, 255);
    EXPECT_EQ(coreDib.GetColour(1).rgbBlue, 255);

    // 16 bits with 5-6-5 masks after the header.
    std::vector<unsigned char> fields = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 12, 0, 0, 0};
    korvo::test::Put32(fields, 40);
    korvo::test::Put32(fields, 1);
    korvo::test::Put32(fields, 1);
    korvo::test::Put16(fields, 1);
    korvo::test::Put16(fields, 16);
    korvo::test::Put32(fields, BI_BITFIELDS);
    // The image size, both resolutions and the two colour counts stay zero. They complete the 40
    // bytes, so the masks begin right after the header.
    for (int i = 0; i < 5; ++i)
        korvo::test::Put32(fields, 0);
    korvo::test::Put32(fields, 0xF800);
    korvo::test::Put32(fields, 0x07E0);
    korvo::test::Put32(fields, 0x001F);
    // 0xF800 with its low byte first, then two bytes of padding for the one-pixel row.
    fields.insert(fields.end(), {0x00, 0xF8, 0, 0}); // pure red
    CDib fieldsDib;
    ASSERT_TRUE(fieldsDib.ReadFileImage(fields.data(), fields.size())) << fieldsDib.GetError().GetString();
    // The three masks stand where a colour table would otherwise begin, so they are read through
    // bmiColors as whole DWORDs.
    const auto* masks = reinterpret_cast<const DWORD*>(&fieldsDib.GetInfo()->bmiColors[0]);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[2], 0x001Fu);
}

TEST(DibTest, DamagedInputIsRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Each case spoils one aspect of a good 8-bit image. Offsets count from the start of the file:
    // 10 is the pixel offset, and the info header starts at 14, which puts the width at 18, the
    // height at 22, the planes at 26, the bit count at 28, the compression at 30 and the used
    // colours at 46. The last case matters because 0x80000000 as a signed height has no positive
    // counterpart, so negating it to get the row count would overflow.
    const Case cases[] = {
        {"shorter than a file header", [](auto& b) { b.resize(10); }},
        {"no BM signature", [](auto& b) { b[1] = 'X'; }},
        {"pixel offset past the end",
         [](auto& b) { PutLe32(b, 10, static_cast<unsigned long>(b.size() + 1)); }},
        {"unknown header size", [](auto& b) { PutLe32(b, 14, 20); }},
        {"header cut short", [](auto& b) { b.resize(30); }},
        {"zero width", [](auto& b) { PutLe32(b, 18, 0); }},
        {"zero height", [](auto& b) { PutLe32(b, 22, 0); }},
        {"two planes", [](auto& b) { b[26] = 2; }},
        {"three bits per pixel", [](auto& b) { b[28] = 3; }},
        {"run-length compressed", [](auto& b) { PutLe32(b, 30, BI_RLE8); }},
        {"unknown compression", [](auto& b) { PutLe32(b, 30, 9); }},
        {"colour table larger than 256", [](auto& b) { PutLe32(b, 46, 300); }},
        {"colour table past the end",
         [](auto& b) {
             // 256 entries of four bytes need 1024 bytes, but only 100 are left after the headers.
             PutLe32(b, 46, 256);
             b.resize(14 + 40 + 100);
         }},
        {"rows cut short", [](auto& b) { b.pop_back(); }},
        {"far too wide", [](auto& b) { PutLe32(b, 18, 100000); }},
        {"far too large",
         [](auto& b) {
             // 60000 rows of 60000 bytes make 3,600,000,000 bytes, more than a signed 32-bit size
             // can hold.
             PutLe32(b, 18, 60000);
             PutLe32(b, 22, 60000);
         }},
        {"most negative height", [](auto& b) { PutLe32(b, 22, 0x80000000ul); }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A fresh image for each case, so that no damage carries over to the next.
        auto bytes = Sample(8);
        k.damage(bytes);
        CDib dib;
        EXPECT_FALSE(dib.ReadFileImage(bytes.data(), bytes.size()));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_FALSE(dib.GetError().IsEmpty());
        EXPECT_EQ(dib.GetInfo(), nullptr);
    }
    // A failed read leaves no part of an earlier good one.
    const auto good = Sample(1);
    // The same object reads the good image and then the bad one, which shows that a refusal also
    // clears what was held before.
    CDib dib;
    ASSERT_TRUE(dib.ReadFileImage(good.data(), good.size()));
    auto bad = good;
    bad[0] = 'X';
    EXPECT_FALSE(dib.ReadFileImage(bad.data(), bad.size()));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_FALSE(dib.ReadFileImage(nullptr, 0));
}

TEST(DibTest, ReadsFilesAndMakesNewBitmaps)
{
    const std::string folder = korvo::test::NewTestFolder();
    const auto bytes = Sample(24);
    korvo::test::WriteBytes(folder + "/image.bmp", bytes);
    CDib dib;
    ASSERT_TRUE(dib.ReadFile(SystemPath(folder + "/image.bmp")));
    EXPECT_EQ(dib.GetWidth(), 13);
    EXPECT_EQ(dib.GetColourCount(), 0);
    EXPECT_FALSE(dib.ReadFile(SystemPath(folder + "/missing.bmp")));
    EXPECT_FALSE(dib.GetError().IsEmpty());

    CDib made;
    // The negative height asks for top-down rows. One colour is given, yet the table has the full
    // 16 entries of a 4-bit bitmap. RGBQUAD lists blue, green, red, so the red of {1, 2, 3, 0} is
    // 3.
    ASSERT_TRUE(made.Create(10, -3, 4, {RGBQUAD{1, 2, 3, 0}}));
    EXPECT_EQ(made.GetColourCount(), 16);
    EXPECT_EQ(made.GetColour(0).rgbRed, 3);
    EXPECT_TRUE(made.IsTopDown());
    // Ten 4-bit pixels take 5 bytes, padded to 8, for three rows.
    EXPECT_EQ(made.GetBitsSize(), 8u * 3);
    EXPECT_FALSE(made.Create(0, 3, 8));
    EXPECT_FALSE(made.Create(3, 3, 7));
}
