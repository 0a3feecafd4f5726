// Resource images: packed bitmaps of every depth read from both row orders, icon and cursor
// files with their masks, alpha and hot spots, the choice among sizes, and damaged images.
#include "platform/ui/res/ResourceImage.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/ui/res/Resource.h"
#include "tests/platform/ui/ResourceFixtures.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// A packed bitmap of 1, 4 or 8 bits with a colour table: the pixel at (x, y) (top row 0)
// takes colour index (x + y) % colours.
Bytes IndexedDib(int width, int height, int bitCount, bool topDown)
{
    const int colours = 1 << bitCount;
    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    // The six zeros are compression, image size, both resolutions, colours used and important
    // colours. Zero colours used promises a full table of 1 << bitCount entries, which is what the
    // next loop writes.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int i = 0; i < colours; ++i)
    {
        out.push_back(static_cast<unsigned char>(i)); // blue
        out.push_back(static_cast<unsigned char>(2 * i));
        out.push_back(static_cast<unsigned char>(3 * i));
        out.push_back(0);
    }
    // Rows are padded to whole 32-bit units: 13 pixels take 4 bytes at 1 bit, 8 bytes at 4 bits
    // (52 bits) and 16 bytes at 8 bits (104 bits).
    const int stride = ((width * bitCount + 31) / 32) * 4;
    for (int stored = 0; stored < height; ++stored)
    {
        // A positive height means the bottom row is stored first, so with height 5 the stored row
        // 0 is y = 4.
        const int y = topDown ? stored : height - 1 - stored;
        Bytes line(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < width; ++x)
        {
            const unsigned index = static_cast<unsigned>((x + y) % colours);
            const int bit = x * bitCount;
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 shifts by
            // 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7; at 8 bits the shift stays 0. OR-ing
            // the pixels together needs the line to start as zeros.
            line[static_cast<std::size_t>(bit / 8)] |=
                static_cast<unsigned char>(index << (8 - bitCount - bit % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Builds the opaque value expected for a table entry: index 5 gives 0xFF0F0A05. The tested bitmaps
// reach at most index 12 + 4 = 16, so the largest component, 3 * 16 = 48, fits its byte.
std::uint32_t Colour(unsigned index)
{
    return 0xFF000000u | (3 * index << 16) | (2 * index << 8) | index;
}
} // namespace

TEST(ResourceImageTest, PackedBitmapsOfEveryDepthAndRowOrder)
{
    for (int bitCount : {1, 4, 8})
    {
        for (bool topDown : {false, true})
        {
            // The trace number joins depth and row order: 41 is 4 bits stored top-down, 40 the
            // same depth bottom-up.
            SCOPED_TRACE(bitCount * 10 + topDown);
            const Bytes dib = IndexedDib(13, 5, bitCount, topDown);
            ResourceImage image;
            ASSERT_TRUE(DecodePackedDib(dib.data(), dib.size(), image));
            ASSERT_EQ(image.width, 13);
            ASSERT_EQ(image.height, 5);
            const unsigned colours = 1u << bitCount;
            for (int y = 0; y < 5; ++y)
            {
                for (int x = 0; x < 13; ++x)
                    EXPECT_EQ(image.Pixel(x, y), Colour(static_cast<unsigned>(x + y) % colours))
                        << x << "," << y;
            }
        }
    }
    for (int bitCount : {24, 32})
    {
        SCOPED_TRACE(bitCount);
        // The source pixels leave the top byte 0, yet a 32-bit bitmap without alpha anywhere must
        // decode as opaque, like a 24-bit one. Pixel (2, 1) is 0x00102030 + 2 + 0x100 =
        // 0x00102132.
        const Bytes dib =
            MakePackedDib(3, 2, bitCount, [](int x, int y) { return 0x00102030u + x + 0x100 * y; });
        ResourceImage image;
        ASSERT_TRUE(DecodePackedDib(dib.data(), dib.size(), image));
        EXPECT_EQ(image.Pixel(0, 0), 0xFF102030u);
        EXPECT_EQ(image.Pixel(2, 1), 0xFF102132u);
        LONG width = 0;
        LONG height = 0;
        WORD bits = 0;
        ASSERT_TRUE(ReadPackedDibHeader(dib.data(), dib.size(), width, height, bits));
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(bits, bitCount);
    }
}

TEST(ResourceImageTest, DamagedBitmapsAreRefusedWithAReason)
{
    const Bytes good = IndexedDib(13, 5, 4, false);
    // Each case overwrites one byte of a valid 144-byte bitmap (40 of header, 16 * 4 of table, 5
    // rows of 8) and may then cut it; a cutTo of 0 means no cut. Byte 7 is the top byte of the
    // width, so 0x7F makes it 0x7F00000D. The two cut cases write back the 40 already at offset 0,
    // so only their length is wrong; 60 bytes leave just five table entries.
    const struct
    {
        const char* what;
        std::size_t offset;
        unsigned char value;
        std::size_t cutTo;
    } cases[] = {
        {"header size", 0, 12, 0},
        {"zero width", 4, 0, 0},
        {"huge width", 7, 0x7F, 0},
        {"two planes", 12, 2, 0},
        {"16 bits", 14, 16, 0},
        {"compressed", 16, 1, 0},
        {"colour table longer than the depth", 32, 17, 0},
        {"colour table cut", 0, 40, 60},
        {"rows cut", 0, 40, good.size() - 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes dib = good;
        dib[c.offset] = c.value;
        if (c.cutTo)
            dib.resize(c.cutTo);
        ResourceImage image;
        CString error;
        EXPECT_FALSE(DecodePackedDib(dib.data(), dib.size(), image, &error));
        EXPECT_FALSE(error.IsEmpty());
    }
    // A colour table shorter than the indexes used.
    Bytes shortTable = IndexedDib(13, 5, 4, false);
    // With two colours the rows begin at 40 + 8 = 48, inside the old table, and end at 88 of 144
    // bytes, so the length is sufficient. Only an index above 1 among the pixels can cause the
    // refusal.
    shortTable[32] = 2;
    ResourceImage image;
    EXPECT_FALSE(DecodePackedDib(shortTable.data(), shortTable.size(), image));
}

TEST(ResourceImageTest, IconMaskAndAlphaGiveTransparency)
{
    // Alpha 0 in the left half: the mask says transparent there.
    const Bytes withAlpha =
        MakeIconFile(1, {16}, [](int x, int) { return x < 8 ? 0x00FF0000u : 0xFF00FF00u; });
    ResourceImage image;
    // The file holds only a 16-pixel image, so asking for 32 still yields that one.
    ASSERT_TRUE(DecodeIconFile(withAlpha.data(), withAlpha.size(), 32, image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.Pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(image.Pixel(15, 15), 0xFF00FF00u);
    // An icon file stores no hot spot, so its centre is reported: 16 / 2 = 8.
    EXPECT_EQ(image.hotSpot.x, 8);

    // Without any alpha the mask decides.
    Bytes noAlpha = MakeIconFile(
        1, {16}, [](int x, int) { return x < 8 ? 0x00FF0000u : 0x0000FF00u; }, 0, 0,
        [](int x, int) { return x < 8; });
    ASSERT_TRUE(DecodeIconFile(noAlpha.data(), noAlpha.size(), 16, image));
    // A masked pixel becomes 0 as a whole: its red is dropped together with its alpha.
    EXPECT_EQ(image.Pixel(3, 4), 0u);
    EXPECT_EQ(image.Pixel(12, 4), 0xFF00FF00u);
}

TEST(ResourceImageTest, NearestSizeIsChosenAndCursorsKeepTheirHotSpot)
{
    const Bytes icon = MakeIconFile(1, {16, 32, 48}, [](int, int) { return 0xFF000000u; });
    // The smallest distance wins, and a tie goes to the larger image: 20 is 4 from 16 and 12 from
    // 32, so 16 is taken, while 24 is 8 from both and takes 32. Requests outside the range get the
    // nearest end.
    const struct
    {
        int preferred;
        int chosen;
    } cases[] = {{16, 16}, {20, 16}, {24, 32}, {32, 32}, {40, 48}, {64, 48}, {1, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preferred);
        ResourceImage image;
        ASSERT_TRUE(DecodeIconFile(icon.data(), icon.size(), c.preferred, image));
        EXPECT_EQ(image.width, c.chosen);
    }
    CString error;
    EXPECT_EQ(CheckIconFile(icon.data(), icon.size(), error), ICON_FILE_ICON);

    const Bytes cursor = MakeIconFile(
        2, {32}, [](int, int) { return 0xFFFFFFFFu; }, 5, 9);
    EXPECT_EQ(CheckIconFile(cursor.data(), cursor.size(), error), ICON_FILE_CURSOR);
    ResourceImage image;
    ASSERT_TRUE(DecodeIconFile(cursor.data(), cursor.size(), 32, image));
    EXPECT_EQ(image.hotSpot.x, 5);
    EXPECT_EQ(image.hotSpot.y, 9);

    const Bytes outside = MakeIconFile(
        2, {32}, [](int, int) { return 0xFFFFFFFFu; }, 40, 0);
    // A hot spot at x = 40 lies outside a 32-pixel cursor, so the check reports no kind at all and
    // decoding fails too.
    EXPECT_EQ(CheckIconFile(outside.data(), outside.size(), error), 0);
    EXPECT_FALSE(DecodeIconFile(outside.data(), outside.size(), 32, image));
}

TEST(ResourceImageTest, DamagedIconFilesAreRefused)
{
    const Bytes good = MakeIconFile(1, {16}, [](int, int) { return 0xFF000000u; });
    // The offsets add up from the file's layout: a 6-byte header, one 16-byte directory entry,
    // then the image at 22. Byte 12 of the entry starts the image offset, so 0x10 in its second
    // byte turns 22 into 4118. The image's height counts colour rows and mask rows together, hence
    // 33 cannot be halved. Cases with value 0 at offset 0 change nothing there and test only the
    // cut.
    const struct
    {
        const char* what;
        std::size_t offset;
        unsigned char value;
        std::size_t cutTo;
    } cases[] = {
        {"reserved word", 0, 1, 0},
        {"kind 3", 2, 3, 0},
        {"no images", 4, 0, 0},
        {"directory cut", 0, 0, 12},
        {"image outside the file", 6 + 12 + 1, 0x10, 0},
        {"odd height", 6 + 16 + 8, 33, 0},
        {"mask cut", 0, 0, good.size() - 1},
        {"PNG image", 6 + 16, 0x89, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        file[c.offset] = c.value;
        // The comparison goes through std::string because two char pointers would compare
        // addresses. The first signature byte, 0x89, comes from the table; the other three are set
        // here.
        if (c.what == std::string("PNG image"))
        {
            file[6 + 16 + 1] = 'P';
            file[6 + 16 + 2] = 'N';
            file[6 + 16 + 3] = 'G';
        }
        if (c.cutTo)
            file.resize(c.cutTo);
        CString error;
        EXPECT_EQ(CheckIconFile(file.data(), file.size(), error), 0);
        EXPECT_FALSE(error.IsEmpty());
        ResourceImage image;
        EXPECT_FALSE(DecodeIconFile(file.data(), file.size(), 16, image));
    }
}

TEST(ResourceImageTest, ImagesLoadFromAModule)
{
    const std::string folder = NewTestFolder();
    WriteBytes(folder + "/strip.bmp",
               MakeBitmapFile(32, 15, [](int x, int) { return x < 16 ? 0xFF0000u : 0xFFu; }));
    WriteBytes(folder + "/app.ico", MakeIconFile(1, {16, 32}, [](int, int) { return 0xFF123456u; }));
    WriteBytes(folder + "/cross.cur", MakeIconFile(
                                          2, {32}, [](int, int) { return 0xFF000000u; }, 15, 15));
    CompileModule(folder, "KorvoIMG",
                  "2 BITMAP \"strip.bmp\"\n2 ICON \"app.ico\"\nKrizCursor CURSOR \"cross.cur\"\n");
    RegisterResourceLibrary("KorvoIMG");
    HMODULE module = LoadLibrary(SystemForm(folder) + "\\KorvoIMG.DLL");
    ASSERT_NE(module, nullptr);
    ResourceImage image;
    // The bitmap and the icon share number 2, so the resource type has to keep them apart.
    ASSERT_TRUE(LoadBitmapImage(module, MAKEINTRESOURCE(2), image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 15);
    EXPECT_EQ(image.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(31, 14), 0xFF0000FFu);
    // Icon 2 holds a 16 and a 32 pixel image; the last argument picks the smaller.
    ASSERT_TRUE(LoadIconImage(module, MAKEINTRESOURCE(2), image, 16));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.Pixel(5, 5), 0xFF123456u);
    ASSERT_TRUE(LoadCursorImage(module, "KrizCursor", image));
    EXPECT_EQ(image.hotSpot.x, 15);
    EXPECT_FALSE(LoadCursorImage(module, "PlnyKostyr", image));
    EXPECT_FALSE(LoadIconImage(module, MAKEINTRESOURCE(3), image));
    FreeLibrary(module);
}
