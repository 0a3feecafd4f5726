// The printer settings blocks in our own layout: golden bytes, reading back, blocks of another
// layout kept as they are, names that do not fit refused, and damaged blocks not read.
#include "platform/ui/PrinterSettings.h"

#include "platform/base/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using korvo::ui::CreateDevModeBlock;
using korvo::ui::CreateDevNamesBlock;
using korvo::ui::ReadDevModeBlock;
using korvo::ui::ReadDevNamesBlock;

// Checks the byte layout of the two memory blocks that carry printer settings, and which blocks
// the readers refuse. Blocks are created from a PrinterSetup, copied out as bytes to be compared
// or damaged, and put back into movable memory for reading. The copy spans the whole GlobalSize,
// so a comparison also covers the block's length, and changing it leaves the source handle alone.
// The tests free each handle they create.
std::vector<BYTE> BytesOf(HGLOBAL handle)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(handle));
    std::vector<BYTE> bytes(data, data + GlobalSize(handle));
    GlobalUnlock(handle);
    return bytes;
}

// The block is exactly as long as the vector, which lets a test make one that is too short. The
// caller frees the handle.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
    GlobalUnlock(handle);
    return handle;
}

// A valid setup from which the tests change one thing at a time. Paper width and length are not
// set here, so the values found in the blocks are derived from the paper size.
PrinterSetup Landscape()
{
    PrinterSetup setup;
    setup.printer = "PDF";
    setup.orientation = DMORIENT_LANDSCAPE;
    setup.paperSize = DMPAPER_A4;
    setup.copies = 2;
    setup.collate = DMCOLLATE_TRUE;
    setup.isDefault = true;
    return setup;
}

TEST(PrinterSettingsTest, DevModeHasItsGoldenBytes)
{
    HGLOBAL block = CreateDevModeBlock(Landscape());
    ASSERT_NE(block, nullptr);
    std::vector<BYTE> expected = {
        'K',  'P',  'D',  'M',  0x01, 0x00, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, // signature, version, size
        0x13, 0x9D, 0x00, 0x00,                                                 // fields
        0x02, 0x00, 0x09, 0x00, 0x9A, 0x0B, 0x34, 0x08, // orientation, A4, 297 x 210 mm
        0x64, 0x00, 0x02, 0x00, 0x00, 0x00, 0x2C, 0x01, // scale, copies, source, quality 300
        0x02, 0x00, 0x01, 0x00, 0x2C, 0x01, 0x01, 0x00, // colour, simplex, 300, collate
        'P',  'D',  'F'};
    // The printer name starts at byte 40 in a field of 64, followed by the form name in 32: 40 +
    // 64 + 32 = 136, the 0x88 of the size field. Unused bytes must be zero for the comparison to
    // hold.
    expected.resize(136, 0);
    EXPECT_EQ(BytesOf(block), expected);
    // The structure reads the same block in place.
    const auto* mode = static_cast<const DEVMODE*>(GlobalLock(block));
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_STREQ(mode->dmDeviceName, "PDF");
    GlobalUnlock(block);
    GlobalFree(block);
}

// The texts follow an 8-byte header with their terminators, and the offsets count bytes from the
// block's start: the driver at 8, the printer at 8 + 8 = 16 (0x10), the output at 16 + 4 = 20
// (0x14). The last header word is 1 because the setup is the default printer.
TEST(PrinterSettingsTest, DevNamesHasItsGoldenBytes)
{
    PrinterSetup setup = Landscape();
    setup.output = "\\tmp\\out.pdf";
    HGLOBAL block = CreateDevNamesBlock(setup);
    ASSERT_NE(block, nullptr);
    std::vector<BYTE> expected = {0x08, 0x00, 0x10, 0x00, 0x14, 0x00, 0x01, 0x00};
    for (const char* text : {"KorvoQt", "PDF", "\\tmp\\out.pdf"})
        expected.insert(expected.end(), text, text + std::strlen(text) + 1);
    EXPECT_EQ(BytesOf(block), expected);
    GlobalFree(block);
}

TEST(PrinterSettingsTest, BlocksReadBackWhatWasWritten)
{
    PrinterSetup setup = Landscape();
    // The last letter takes two bytes in UTF-8, so this also shows that names outside ASCII
    // survive.
    setup.printer = "Office \xC3\xBC";
    setup.paperSize = DMPAPER_LETTER;
    setup.formName = "Letter";
    setup.output = "";
    setup.isDefault = false;
    HGLOBAL mode = CreateDevModeBlock(setup);
    HGLOBAL names = CreateDevNamesBlock(setup);
    PrinterSetup read;
    ASSERT_TRUE(ReadDevModeBlock(mode, read));
    ASSERT_TRUE(ReadDevNamesBlock(names, read));
    EXPECT_EQ(read.printer, setup.printer);
    EXPECT_EQ(read.formName, "Letter");
    EXPECT_EQ(read.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(read.paperSize, DMPAPER_LETTER);
    // Tenths of a millimetre of the upright sheet, 215.9 x 279.4 mm: landscape is recorded in the
    // orientation alone and does not swap the two.
    EXPECT_EQ(read.paperWidth, 2159);
    EXPECT_EQ(read.paperLength, 2794);
    EXPECT_EQ(read.copies, 2);
    EXPECT_EQ(read.collate, DMCOLLATE_TRUE);
    EXPECT_FALSE(read.isDefault);
    // Rewriting an existing handle takes the new size.
    setup.printer = "A much longer printer name";
    // The name grows from 9 bytes to 26, so the block needs 17 bytes more than it was created
    // with.
    ASSERT_TRUE(korvo::ui::WriteDevNamesBlock(names, setup));
    ASSERT_TRUE(ReadDevNamesBlock(names, read));
    EXPECT_EQ(read.printer, "A much longer printer name");
    GlobalFree(mode);
    GlobalFree(names);
}

TEST(PrinterSettingsTest, BlocksOfAnotherLayoutAreNeitherReadNorChanged)
{
    // A device mode as another platform writes it: the printer's name first, 156 bytes.
    std::vector<BYTE> foreign(156, 0);
    // Thirteen bytes leave out the terminator; the zero-filled vector supplies it.
    std::memcpy(foreign.data(), "HP LaserJet 4", 13);
    foreign[64] = 0x01; // that layout's version fields, as written there
    HGLOBAL mode = BlockOf(foreign);
    // Its device names: offsets in characters, another driver.
    std::vector<BYTE> foreignNames = {0x08, 0x00, 0x11, 0x00, 0x1F, 0x00, 0x01, 0x00};
    for (const char* text : {"winspool", "HP LaserJet 4", "LPT1:"})
        foreignNames.insert(foreignNames.end(), text, text + std::strlen(text) + 1);
    HGLOBAL names = BlockOf(foreignNames);
    EXPECT_FALSE(korvo::ui::IsOwnDevMode(foreign.data(), foreign.size()));
    // Taken as bytes, the offsets 8, 17 and 31 do fall on the three texts, so a check of bounds
    // alone would accept this block.
    EXPECT_FALSE(korvo::ui::IsOwnDevNames(foreignNames.data(), foreignNames.size()));
    PrinterSetup read;
    // A marker that shows a refused read leaves the caller's setup untouched.
    read.printer = "unchanged";
    EXPECT_FALSE(ReadDevModeBlock(mode, read));
    EXPECT_FALSE(ReadDevNamesBlock(names, read));
    EXPECT_EQ(read.printer, "unchanged");
    EXPECT_EQ(BytesOf(mode), foreign);
    EXPECT_EQ(BytesOf(names), foreignNames);
    GlobalFree(mode);
    GlobalFree(names);
}

TEST(PrinterSettingsTest, NamesThatDoNotFitAndDamagedBlocksAreRefused)
{
    PrinterSetup setup = Landscape();
    // 63 bytes and the terminator just fill the 64-byte field; one more is refused, not cut short.
    setup.printer = CString(std::string(63, 'p').c_str());
    HGLOBAL fits = CreateDevModeBlock(setup);
    EXPECT_NE(fits, nullptr);
    GlobalFree(fits);
    setup.printer += "p";
    EXPECT_EQ(CreateDevModeBlock(setup), nullptr);
    setup.printer = "PDF";
    // 32 bytes would fill the form name's field and leave no room for its terminator.
    setup.formName = CString(std::string(32, 'f').c_str());
    EXPECT_EQ(CreateDevModeBlock(setup), nullptr);

    // The damage is given as a byte offset into the block and the value to put there.
    struct Case
    {
        const char* name;
        std::size_t at;
        BYTE value;
    };
    // Each row breaks one rule: orientation is 1 or 2, copies are at least 1 (byte 26 held 2), and
    // the size field must match, where 0x90 claims 144 bytes instead of 136.
    const Case damage[] = {{"name without its end", 40, 'x'},
                           {"orientation 3", 16, 3},
                           {"no copies", 26, 0},
                           {"other size", 6, 0x90}};
    for (const Case& c : damage)
    {
        SCOPED_TRACE(c.name);
        // A fresh block for each row keeps one damage from hiding another.
        HGLOBAL block = CreateDevModeBlock(Landscape());
        auto bytes = BytesOf(block);
        // One changed byte would only rename the printer to "xDF", still terminated; all 64 bytes
        // must be filled to remove the end.
        if (c.at == 40)
            std::memset(bytes.data() + 40, 'x', 64);
        else
            bytes[c.at] = c.value;
        HGLOBAL damaged = BlockOf(bytes);
        PrinterSetup read;
        EXPECT_FALSE(ReadDevModeBlock(damaged, read));
        GlobalFree(block);
        GlobalFree(damaged);
    }
    // A short block and a device name past its end.
    HGLOBAL small = BlockOf({'K', 'P', 'D', 'M'});
    PrinterSetup read;
    // The signature is right but nothing follows it, so the length has to be checked before any
    // field is read.
    EXPECT_FALSE(ReadDevModeBlock(small, read));
    HGLOBAL names =
        BlockOf({0x08, 0x00, 0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 'K', 'o', 'r', 'v', 'o', 'Q', 't', 0});
    // The driver name is the right one, so the offsets must cause the refusal: the device name is
    // placed at 0x40 = 64 in a block of 16 bytes, and following it would read outside the memory.
    EXPECT_FALSE(ReadDevNamesBlock(names, read));
    GlobalFree(small);
    GlobalFree(names);
}
} // namespace
