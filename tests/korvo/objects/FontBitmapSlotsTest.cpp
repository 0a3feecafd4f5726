// The font and bitmap slot header: written from one program's tables and read into another's,
// with unused slots kept in their places, names that are no bitmap file left without a bitmap,
// and counts that the data cannot hold refused before anything is entered.
#include "korvo/objects/FontBitmapSlots.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/LogCapture.h"

#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

// The document side of a read: the slots in the order the header gives them.
class SlotDocument : public korvo::test::RecordingDocument
{
public:
    // Empties only the slot and face lists. The clears count is left to grow, so a test can tell
    // one clear per load from several.
    void ClearLoadedFontsAndBitmaps() override
    {
        fontSlots.clear();
        bitmapSlots.clear();
        ++clears;
    }
    void AddLoadedFontSlot(const LOGFONT* font, WORD slot) override
    {
        fontSlots.push_back(slot);
        // A null font is recorded as an empty face, because a std::string cannot be built from a
        // null pointer and fontFaces must stay index for index with fontSlots.
        fontFaces.push_back(font ? font->lfFaceName : "");
    }
    void AddLoadedBitmapSlot(const char* name, WORD slot) override
    {
        bitmapSlots.push_back(slot);
        bitmapNames.push_back(name);
    }
    // The index in these lists is the position in the header. The value is the slot number in the
    // reading program's tables, or 0xFFFF where the entry got none.
    std::vector<WORD> fontSlots;
    std::vector<std::string> fontFaces;
    std::vector<WORD> bitmapSlots;
    std::vector<std::string> bitmapNames;
    int clears = 0;
};

// The unnamed parameter makes the caller hold a live application: StoreFontBitmapSlots takes only
// the archive and so reaches the tables by another way.
Bytes Store(korvo::test::ObjectApplication&)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        StoreFontBitmapSlots(ar);
        // The archive buffers its output, so it must be closed before the file's length and data
        // are taken.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void Load(const Bytes& bytes, int version)
{
    // The const_cast only satisfies the constructor's parameter type; the archive on this file
    // loads and does not write to the caller's bytes.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    LoadFontBitmapSlots(ar, version);
}
} // namespace

TEST(FontBitmapSlotsTest, SlotsTravelToAnotherProgramsTablesInTheirPlaces)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString square = korvo::test::WriteBitmap(folder, "square.bmp", 4, 4, [](int, int) { return 0; });
    Bytes bytes;
    {
        // This block ends the writer before the reader is made, so nothing but the bytes passes
        // between the two.
        korvo::test::ObjectApplication writer;
        writer.AddFont("DejaVu Serif", -11);
        const int unused = writer.AddFont("DejaVu Sans Mono", -9);
        writer.tables.SetFontUsed(unused, FALSE);
        writer.tables.AddBitmap(square);
        // A folder's name is entered like a file's, which gives the writer three bitmap slots: the
        // empty name, the square and the folder.
        writer.tables.AddBitmap(SystemPath(folder));
        bytes = Store(writer);
    }
    SlotDocument document;
    korvo::test::ObjectApplication reader(&document);
    // The reader's tables already hold another font: the slots land elsewhere.
    reader.AddFont("DejaVu Sans", -20);
    Load(bytes, 338);
    EXPECT_EQ(document.clears, 1);
    ASSERT_EQ(document.fontSlots.size(), 3u);
    EXPECT_EQ(document.fontSlots[0], 0);
    EXPECT_EQ(document.fontFaces[1], "DejaVu Serif");
    EXPECT_STREQ(reader.tables.GetFontLog(document.fontSlots[1])->lfFaceName, "DejaVu Serif");
    // The reader's default font has slot 0 and DejaVu Sans took 1, so the font from the writer's
    // slot 1 lands in 2.
    EXPECT_EQ(document.fontSlots[1], 2);
    // The writer's unused font still fills the third position, but takes no slot here.
    EXPECT_EQ(document.fontSlots[2], 0xFFFF);
    ASSERT_EQ(document.bitmapSlots.size(), 3u);
    EXPECT_EQ(document.bitmapNames[1], std::string(square));
    EXPECT_NE(reader.tables.GetBitmap(document.bitmapSlots[1]), nullptr);
    // A folder is no bitmap file: its slot keeps the name and no bitmap.
    EXPECT_EQ(reader.tables.GetBitmap(document.bitmapSlots[2]), nullptr);
}

TEST(FontBitmapSlotsTest, CountsTheDataCannotHoldAreRefusedBeforeAnythingIsEntered)
{
    SlotDocument document;
    korvo::test::ObjectApplication reader(&document);
    const int fonts = reader.tables.GetFontCount();
    struct Case
    {
        const char* name;
        Bytes bytes;
        int version;
    };
    ArchiveBytes manyFonts;
    manyFonts.U16(4000).U8(1).U8(0);
    ArchiveBytes oldFonts;
    // Three records in 60 bytes leave only 20 bytes for each.
    oldFonts.U16(3).Raw(Bytes(60, 0));
    ArchiveBytes manyBitmaps;
    // The font count of zero takes the load past the fonts, so the refusal has to come from the
    // bitmap count.
    manyBitmaps.U16(0).U16(900).U8(0);
    ArchiveBytes faceWithoutEnd;
    // The 28 bytes stand for the LOGFONT fields before the face name, and the 32 letters fill
    // lfFaceName with no terminating zero. The closing bitmap count of zero keeps the data long
    // enough, leaving the unended name as the reason to refuse.
    faceWithoutEnd.U16(1).U8(1).Raw(Bytes(28, 0)).Raw(Bytes(32, 'A')).U16(0);
    const Case cases[] = {
        {"4000 font slots in 3 bytes", manyFonts.Get(), 338},
        {"3 old font records in 60 bytes", oldFonts.Get(), 247},
        {"900 bitmap slots in 1 byte", manyBitmaps.Get(), 338},
        {"a face name without its end", faceWithoutEnd.Get(), 338},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Load(c.bytes, c.version), CArchiveException);
        // All cases share one reader, so a font entered by a refused load would show here.
        EXPECT_EQ(reader.tables.GetFontCount(), fonts);
    }
}

// Data from outside names files: only a bitmap file that loads takes a slot of the tables.
TEST(FontBitmapSlotsTest, PastedNamesTakeASlotOnlyForABitmapThatLoads)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString square = korvo::test::WriteBitmap(folder, "square.bmp", 4, 4, [](int, int) { return 0; });
    // Five bytes of text under a .bmp name: the extension alone must not earn a slot.
    korvo::test::WriteBytes(folder + "/notes.bmp", {'n', 'o', 't', 'e', 's'});
    const std::string names[] = {std::string(square), std::string(SystemPath(folder + "/notes.bmp")),
                                 std::string(SystemPath(folder + "/missing.bmp")),
                                 std::string(SystemPath(folder))};
    ArchiveBytes bytes;
    bytes.U16(0).U16(4);
    for (const std::string& name : names)
        bytes.U8(1).Str(name);
    SlotDocument document;
    korvo::test::ObjectApplication reader(&document);
    korvo::test::LogCapture log;
    // A named copy keeps the pointer handed to the memory file valid while the archive reads.
    const Bytes data = bytes.Get();
    CMemFile file(const_cast<BYTE*>(data.data()), static_cast<UINT>(data.size()));
    CArchive ar(&file, CArchive::load);
    // With TRUE as third argument the folder gets 0xFFFF, whereas the load without it in the first
    // test gave the folder a slot without a bitmap.
    LoadFontBitmapSlots(ar, 338, TRUE);
    // Refused names are reported too, so positions in the header still match.
    ASSERT_EQ(document.bitmapSlots.size(), 4u);
    EXPECT_NE(document.bitmapSlots[0], 0xFFFF);
    EXPECT_NE(reader.tables.GetBitmap(document.bitmapSlots[0]), nullptr);
    for (int i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(document.bitmapSlots[i], 0xFFFF);
        // The 0xFFFF alone would not show that the name stayed out of the tables, so every slot is
        // searched for it.
        for (int slot = 0; slot < reader.tables.GetBitmapCount(); ++slot)
            EXPECT_NE(std::string(reader.tables.GetBitmapName(slot)), names[i]);
        EXPECT_NE(log.Text().find(names[i]), std::string::npos);
    }
}
