// The clipboard form of a part of an item page: its golden bytes, a read into another program's
// tables, the older font form, and data of a newer version or cut short that pastes nothing.
#include "korvolib/core/PartPage.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/Text.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvolib/core/KorvolibDoc.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::StoredBytes;

namespace
{
// Acts as the application the objects get their fonts and bitmaps from, for as long as it lives. A
// second instance made later takes over as the current one, which lets a test write with one set
// of tables and read with another. The brush, the memory DC and the clip region are null, as these
// tests store and load objects but do not paint them. The link keeps a pointer to this object.
class TablesApplication : public CObjectApplicationLink
{
public:
    TablesApplication()
    {
        // The tables are filled before the link is installed, so whoever reaches them finds slot 0
        // in place. Fonts that a test adds come after it.
        tables.AddDefaultFontAndBitmap();
        m_installed.emplace(this);
    }
    ~TablesApplication() override
    {
        // The link goes first, while the tables are still whole. Left to the member's own
        // destruction, it would outlast DeleteAll, which runs in this body.
        m_installed.reset();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CFontBitmapTables tables;

private:
    std::optional<CSeam<CObjectApplicationLink>::CScoped> m_installed;
};

LOGFONT Font(const char* face, LONG height)
{
    // The default fills each field, so two fonts made here differ just in face and height. The
    // face must fit lfFaceName with its end: 31 characters at most.
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, face);
    font.lfHeight = height;
    return font;
}

// Appends one font as the clipboard data holds it. The five LONG fields take 2 bytes each in the
// old form and 4 in the current one, so a record is 10 + 8 + 32 = 50 or 20 + 8 + 32 = 60 bytes. A
// height of -11 is stored in the old form as 0xFFF5.
void FontRecord(ArchiveBytes& bytes, const LOGFONT& font, bool old)
{
    for (const LONG value :
         {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
        old ? bytes.U16(static_cast<unsigned>(value) & 0xFFFF) : bytes.I32(value);
    for (const BYTE value :
         {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
          font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        bytes.U8(value);
    for (std::size_t i = 0; i < 32; ++i)
        bytes.U8(static_cast<unsigned char>(font.lfFaceName[i]));
}

class PartPageTest : public testing::Test
{
protected:
    TablesApplication application;
    CKorvolibDoc doc;
};
} // namespace

TEST_F(PartPageTest, GoldenBytesAndAReadIntoAnotherProgramsTables)
{
    CObArray objects;
    auto* frame = new CRamec;
    auto* text = new CText;
    const int arial = application.tables.AddFont(Font("Arial", -16));
    text->SetFont(0, static_cast<WORD>(arial));
    objects.Add(frame);
    objects.Add(text);
    doc.MarkUsedFontsAndBitmaps(TRUE, TRUE);
    // The objects are in a local array and not on a page of doc, so the document's marking does
    // not meet them; the Arial slot gets its used bit by hand.
    application.tables.AddFontUsedBits(arial, CFontBitmapTables::kUsedByObjects);

    // The text first: selection order.
    const std::vector<BYTE> data = WritePartPage(objects, {1, 0});
    ArchiveBytes expected;
    // After the version and a zero word come two fonts, each a flag of 1 and a 60-byte record,
    // then one bitmap with its flag and an empty name.
    expected.U16(338).U16(0).U16(2).U8(1);
    FontRecord(expected, Font("System", -13), false);
    expected.U8(1);
    FontRecord(expected, Font("Arial", -16), false);
    expected.U16(1).U8(1).Str("");
    // The objects' own bytes come from storing them again, so this comparison fixes the order and
    // framing around them, not their inner layout.
    expected.Object("CObArray").Count(2).Object("CText").Raw(StoredBytes(*text));
    expected.Object("CRamec").Raw(StoredBytes(*frame));
    EXPECT_EQ(data, expected.Get());

    // Slot 1 here is Tahoma, while the text was stored with Arial in slot 1. A font number taken
    // over unchanged would show Tahoma, so the face is checked through the table.
    TablesApplication other;
    other.tables.AddFont(Font("Tahoma", -20));
    CObArray pasted;
    ASSERT_TRUE(ReadPartPage(data, doc, pasted));
    ASSERT_EQ(pasted.GetSize(), 2);
    auto* pastedText = dynamic_cast<CText*>(static_cast<CKisRect*>(pasted[0]));
    ASSERT_NE(pastedText, nullptr);
    const LOGFONT* font = other.tables.GetFontLog(pastedText->GetFont(0));
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->lfFaceName, "Arial");
    EXPECT_NE(dynamic_cast<CRamec*>(static_cast<CKisRect*>(pasted[1])), nullptr);
    // CObArray does not own its elements; the pasted objects and the originals are separate and
    // are deleted separately.
    for (int i = 0; i < pasted.GetSize(); ++i)
        delete pasted[i];
    for (int i = 0; i < objects.GetSize(); ++i)
        delete objects[i];
}

TEST_F(PartPageTest, OlderNewerAndDamagedData)
{
    // Version 249: 50-byte fonts, every entry with its flag.
    ArchiveBytes old;
    // Two fonts are announced: the first has flag 0 and no record after it, the second flag 1 and
    // its 50 bytes. The single bitmap entry has flag 0 and so no name.
    old.U16(249).U16(0).U16(2).U8(0).U8(1);
    FontRecord(old, Font("Courier", -11), true);
    old.U16(1).U8(0);
    old.Object("CObArray").Count(0);
    CObArray pasted;
    ASSERT_TRUE(ReadPartPage(old.Get(), doc, pasted));
    EXPECT_EQ(pasted.GetSize(), 0);

    Bytes newer = old.Get();
    // 339 is 0x0153, stored low byte first as 0x53, 0x01: one above the 338 that WritePartPage
    // writes.
    newer[0] = 339 & 0xFF;
    newer[1] = 339 >> 8;
    EXPECT_FALSE(ReadPartPage(newer, doc, pasted));

    CObArray objects;
    objects.Add(new CRamec);
    objects.Add(new CRamec);
    std::vector<BYTE> cut = WritePartPage(objects, {0, 1});
    // The objects end the data, so the two missing bytes belong to the second frame. The first is
    // already complete when the read fails, and must not be left in the array.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(ReadPartPage(cut, doc, pasted));
    EXPECT_EQ(pasted.GetSize(), 0) << "nothing of a damaged part is left";
    // More font entries announced than there are bytes.
    EXPECT_FALSE(ReadPartPage(ArchiveBytes().U16(338).U16(0).U16(60000).Get(), doc, pasted));
    for (int i = 0; i < objects.GetSize(); ++i)
        delete objects[i];
}
