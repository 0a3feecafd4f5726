// The font and bitmap tables: slot 0 made at start, sharing of equal fonts and bitmap files,
// reuse of free slots, the purge after ten added fonts, refresh and re-creation, and bitmap
// files that cannot be read.
#include "korvo/objects/FontBitmapTables.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
LOGFONT Font(const char* face, LONG height = -13)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, face);
    font.lfHeight = height;
    return font;
}

// A 24-bit bottom-up bitmap file of the given size, every pixel one colour.
std::vector<unsigned char> BitmapFile(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const unsigned size = 54 + static_cast<unsigned>(row * height);
    std::vector<unsigned char> file;
    auto u16 = [&](unsigned v) {
        file.push_back(static_cast<unsigned char>(v));
        file.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    file.push_back('B');
    file.push_back('M');
    u32(size);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<unsigned>(width));
    u32(static_cast<unsigned>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(static_cast<unsigned>(row * height));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < row; ++x)
            file.push_back(x < width * 3 ? 0x40 : 0);
    }
    return file;
}
} // namespace

TEST(FontBitmapTablesTest, SlotZeroHoldsTheDefaultFontAndTheEmptyBitmapName)
{
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    ASSERT_EQ(tables.GetFontCount(), 1);
    ASSERT_NE(tables.GetFont(0), nullptr);
    const LOGFONT* log = tables.GetFontLog(0);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->lfHeight, -13);
    EXPECT_EQ(log->lfPitchAndFamily, 0x22);
    EXPECT_STREQ(log->lfFaceName, "System");
    EXPECT_TRUE(tables.IsFontUsed(0));

    ASSERT_EQ(tables.GetBitmapCount(), 1);
    EXPECT_TRUE(tables.GetBitmapName(0).IsEmpty());
    EXPECT_EQ(tables.GetBitmap(0), nullptr);
    EXPECT_TRUE(tables.IsBitmapUsed(0));
    EXPECT_EQ(tables.AddBitmap(""), 0);
    EXPECT_EQ(tables.AddFont(*log), 0);
    EXPECT_EQ(tables.m_addedFonts, 1);
}

TEST(FontBitmapTablesTest, EqualFontsShareASlotAndEveryFieldMakesADifference)
{
    CFontBitmapTables tables;
    const LOGFONT arial = Font("Arial");
    const int first = tables.AddFont(arial);
    CFont* font = tables.GetFont(first);
    EXPECT_EQ(tables.AddFont(arial), first);
    EXPECT_EQ(tables.GetFont(first), font);
    EXPECT_EQ(tables.m_addedFonts, 1);

    struct Case
    {
        const char* name;
        void (*change)(LOGFONT&);
    };
    const Case cases[] = {
        {"height", [](LOGFONT& f) { f.lfHeight = -20; }},
        {"width", [](LOGFONT& f) { f.lfWidth = 7; }},
        {"escapement", [](LOGFONT& f) { f.lfEscapement = 900; }},
        {"orientation", [](LOGFONT& f) { f.lfOrientation = 900; }},
        {"weight", [](LOGFONT& f) { f.lfWeight = 700; }},
        {"italic", [](LOGFONT& f) { f.lfItalic = 1; }},
        {"underline", [](LOGFONT& f) { f.lfUnderline = 1; }},
        {"strike-out", [](LOGFONT& f) { f.lfStrikeOut = 1; }},
        {"character set", [](LOGFONT& f) { f.lfCharSet = 238; }},
        {"output precision", [](LOGFONT& f) { f.lfOutPrecision = 3; }},
        {"clipping precision", [](LOGFONT& f) { f.lfClipPrecision = 1; }},
        {"quality", [](LOGFONT& f) { f.lfQuality = 2; }},
        {"pitch and family", [](LOGFONT& f) { f.lfPitchAndFamily = 0x31; }},
        {"face name case", [](LOGFONT& f) { std::strcpy(f.lfFaceName, "arial"); }},
    };
    int expected = first;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LOGFONT changed = arial;
        c.change(changed);
        EXPECT_EQ(tables.AddFont(changed), ++expected);
        EXPECT_EQ(tables.AddFont(changed), expected);
    }
    EXPECT_EQ(tables.m_addedFonts, 1 + static_cast<LONG>(std::size(cases)));
}

TEST(FontBitmapTablesTest, RefreshFreesUnusedSlotsAndRemakesMissingFonts)
{
    CFontBitmapTables tables;
    tables.AddFont(Font("Arial"));
    tables.AddFont(Font("Courier New"));
    tables.AddFont(Font("Times New Roman"));

    EXPECT_EQ(tables.RefreshFont(-1), -1);
    EXPECT_EQ(tables.RefreshFont(3), -1);
    EXPECT_EQ(tables.RefreshFont(0), -1); // in use with its font

    tables.SetFontUsed(1, FALSE);
    EXPECT_EQ(tables.RefreshFont(1), 1);
    EXPECT_EQ(tables.GetFont(1), nullptr);
    EXPECT_EQ(tables.GetFontLog(1), nullptr);
    EXPECT_EQ(tables.RefreshFont(1), -1); // nothing left to free

    // The freed number goes to the next new font; numbers after it stay.
    EXPECT_EQ(tables.AddFont(Font("Verdana")), 1);
    EXPECT_STREQ(tables.GetFontLog(1)->lfFaceName, "Verdana");
    EXPECT_STREQ(tables.GetFontLog(2)->lfFaceName, "Times New Roman");

    // A free slot is not found by its old font.
    tables.SetFontUsed(2, FALSE);
    EXPECT_EQ(tables.AddFont(Font("Times New Roman")), 2);
    EXPECT_EQ(tables.GetFontCount(), 3);
}

TEST(FontBitmapTablesTest, RecreateFontsMakesEveryFontAgainFromItsLogFont)
{
    CFontBitmapTables tables;
    tables.AddFont(Font("Arial", -10));
    tables.AddFont(Font("Courier New", -12));
    const HGDIOBJ before = tables.GetFont(0)->GetSafeHandle();
    tables.RecreateFonts();
    ASSERT_NE(tables.GetFont(0), nullptr);
    EXPECT_NE(tables.GetFont(0)->GetSafeHandle(), before);
    LOGFONT made{};
    tables.GetFont(0)->GetLogFont(&made);
    EXPECT_EQ(made.lfHeight, -10);
    EXPECT_STREQ(made.lfFaceName, "Arial");
    ASSERT_NE(tables.GetFont(1), nullptr);
    tables.GetFont(1)->GetLogFont(&made);
    EXPECT_STREQ(made.lfFaceName, "Courier New");
    // A slot no longer in use is left to the refresh.
    tables.SetFontUsed(1, FALSE);
    const HGDIOBJ unused = tables.GetFont(1)->GetSafeHandle();
    tables.RecreateFonts();
    EXPECT_EQ(tables.GetFont(1)->GetSafeHandle(), unused);
}

TEST(FontBitmapTablesTest, PurgeAndAddFontLetsTheDocumentFreeFontsAfterTenAdditions)
{
    CFontBitmapTables tables;
    int purges = 0;
    // The document: slot 4 is no longer used by any graphic object.
    tables.m_purgeUnusedFonts = [&] {
        ++purges;
        tables.SetFontUsed(4, FALSE);
        for (int n = 0; n < tables.GetFontCount(); ++n)
            tables.RefreshFont(n);
    };
    for (int i = 0; i < 9; ++i)
        tables.PurgeAndAddFont(Font("Arial", -10 - i));
    EXPECT_EQ(purges, 0);
    EXPECT_EQ(tables.PurgeAndAddFont(Font("Arial", -30)), 9);
    EXPECT_EQ(purges, 0);
    EXPECT_EQ(tables.m_addedFonts, 10);

    // The eleventh takes the freed number.
    EXPECT_EQ(tables.PurgeAndAddFont(Font("Arial", -31)), 4);
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(tables.GetFontCount(), 10);
    EXPECT_EQ(tables.GetFontLog(4)->lfHeight, -31);

    // Until a purge that deletes all resets the count, every addition purges first.
    tables.PurgeAndAddFont(Font("Arial", -31));
    EXPECT_EQ(purges, 2);
    tables.m_addedFonts = 0;
    tables.PurgeAndAddFont(Font("Arial", -32));
    EXPECT_EQ(purges, 2);
}

TEST(FontBitmapTablesTest, BitmapsAreReadFromTheirFilesAndSharedByName)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteBytes(folder + "/tank.bmp", BitmapFile(5, 3));
    const CString tank = SystemPath(folder + "/tank.bmp");
    const CString missing = SystemPath(folder + "/pump.bmp");

    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    const int n = tables.AddBitmap(tank);
    EXPECT_EQ(n, 1);
    ASSERT_NE(tables.GetBitmap(n), nullptr);
    BITMAP info{};
    tables.GetBitmap(n)->GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    const SIZE size = tables.GetBitmap(n)->GetBitmapDimension();
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 3);
    EXPECT_EQ(tables.AddBitmap(tank), n);

    // Another case is another name.
    CString upper = tank;
    upper.MakeUpper();
    EXPECT_EQ(tables.AddBitmap(upper), 2);

    // A file that cannot be read still gets its slot, and a refresh reads it again.
    const int later = tables.AddBitmap(missing);
    EXPECT_EQ(later, 3);
    EXPECT_EQ(tables.GetBitmap(later), nullptr);
    EXPECT_EQ(tables.RefreshBitmap(later), later);
    EXPECT_EQ(tables.GetBitmap(later), nullptr);
    korvo::test::WriteBytes(folder + "/pump.bmp", BitmapFile(2, 2));
    EXPECT_EQ(tables.RefreshBitmap(later), later);
    ASSERT_NE(tables.GetBitmap(later), nullptr);
    EXPECT_EQ(tables.RefreshBitmap(later), -1); // in use with its bitmap

    // A slot no longer used gives up name and bitmap; its number is taken again.
    tables.SetBitmapUsed(n, FALSE);
    EXPECT_EQ(tables.RefreshBitmap(n), n);
    EXPECT_EQ(tables.GetBitmap(n), nullptr);
    EXPECT_TRUE(tables.GetBitmapName(n).IsEmpty());
    EXPECT_EQ(tables.RefreshBitmap(n), -1);
    EXPECT_EQ(tables.AddBitmap(missing), later);
    EXPECT_EQ(tables.AddBitmap(tank), n);
    EXPECT_EQ(tables.RefreshBitmap(-1), -1);
    EXPECT_EQ(tables.RefreshBitmap(99), -1);
}

TEST(FontBitmapTablesTest, OnlyRegularFilesAreReadAsBitmaps)
{
    // A name from a file may name a pipe (opening it would wait for a writer for ever), a
    // device or a folder: each gets a slot without bitmap.
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_EQ(::mkfifo((folder + "/pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(folder + "/folder.bmp");
    CFontBitmapTables tables;
    for (const std::string& host : {folder + "/pipe.bmp", std::string("/dev/zero"), folder + "/folder.bmp"})
    {
        SCOPED_TRACE(host);
        const int n = tables.AddBitmap(SystemPath(host));
        EXPECT_EQ(tables.GetBitmap(n), nullptr);
        EXPECT_EQ(tables.GetBitmapName(n), SystemPath(host));
    }
    // The same as a link to a regular file is read.
    korvo::test::WriteBytes(folder + "/real.bmp", BitmapFile(2, 2));
    std::filesystem::create_symlink(folder + "/real.bmp", folder + "/link.bmp");
    EXPECT_NE(tables.GetBitmap(tables.AddBitmap(SystemPath(folder + "/link.bmp"))), nullptr);
}

TEST(FontBitmapTablesTest, ReplacedBitmapNamesAreReadFromTheirNewFilesKeepingTheirNumbers)
{
    // The bitmap files moved to another folder: every entry keeps its number, an entry in use
    // reads its new file at the next refresh, and entries beyond the new list give up theirs.
    const std::string folder = korvo::test::NewTestFolder();
    std::filesystem::create_directory(folder + "/new");
    korvo::test::WriteBytes(folder + "/tank.bmp", BitmapFile(5, 3));
    korvo::test::WriteBytes(folder + "/new/tank.bmp", BitmapFile(7, 2));
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    const int tank = tables.AddBitmap(SystemPath(folder + "/tank.bmp"));
    const int pump = tables.AddBitmap(SystemPath(folder + "/pump.bmp"));
    const int valve = tables.AddBitmap(SystemPath(folder + "/valve.bmp"));
    ASSERT_EQ(tank, 1);
    ASSERT_EQ(valve, 3);

    tables.ReplaceBitmapNames({SystemPath(folder + "/new/tank.bmp"), SystemPath(folder + "/pump.bmp")});
    EXPECT_EQ(tables.GetBitmapCount(), 4);
    EXPECT_TRUE(tables.GetBitmapName(0).IsEmpty());
    EXPECT_EQ(tables.GetBitmapName(tank), SystemPath(folder + "/new/tank.bmp"));
    EXPECT_EQ(tables.GetBitmap(tank), nullptr);
    EXPECT_EQ(tables.GetBitmapName(pump), SystemPath(folder + "/pump.bmp"));
    EXPECT_TRUE(tables.GetBitmapName(valve).IsEmpty());
    EXPECT_EQ(tables.RefreshBitmap(tank), tank);
    ASSERT_NE(tables.GetBitmap(tank), nullptr);
    BITMAP info{};
    tables.GetBitmap(tank)->GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 7);
    // The name now names the new file for a later addition too.
    EXPECT_EQ(tables.AddBitmap(SystemPath(folder + "/new/tank.bmp")), tank);
}
