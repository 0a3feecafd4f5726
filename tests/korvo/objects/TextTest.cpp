// The text object: its stored form with the inline fonts and fields of older files, the
// rotation step, the background and the suppression by minimum height, the font that follows
// the layout, and the text a template switch hands over.
#include "korvo/objects/Text.h"

#include "korvo/util/FileVersions.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace korvo::test;

namespace
{
// A font of the face and height with an escapement in the tables.
int AddRotatedFont(ObjectApplication& application, LONG height, LONG escapement)
{
    // Defaults are filled in first, so the fields not set here have defined contents. Escapement
    // and orientation are in tenths of a degree and kept equal, as GDI expects in its compatible
    // graphics mode; 900 stands for 90 degrees.
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    return application.tables.AddFont(font);
}
} // namespace

TEST(TextTest, TheNewTextAndItsClass)
{
    CText text;
    EXPECT_EQ(text.GetTypeId(), 2003);
    EXPECT_STREQ(text.GetRuntimeClass()->m_lpszClassName, "CText");
    EXPECT_EQ(text.GetRuntimeClass()->m_wSchema, 0u);
    EXPECT_EQ(text.m_nFlags, 0xEA);
    EXPECT_EQ(text.m_nFontHeight, 10);
    EXPECT_EQ(text.m_crBackground, 0xFFFFFFu);
    EXPECT_EQ(text.GetTextIndex(), -1);
    EXPECT_FALSE(text.IsDynamic());
    EXPECT_TRUE(text.NeedsRecalcMetrics());
    EXPECT_EQ(text.GetFontCount(), 1);
    // A text has a single font, so the index is ignored: the font set for 3 is read back at 0.
    text.SetFont(3, 7);
    EXPECT_EQ(text.GetFont(0), 7);
    text.SetText("Tank 1");
    EXPECT_STREQ(text.m_strText, "Tank 1");
    // Creating the class by its name is what an archive does when it reads an object, so the name
    // must stay registered. The caller owns the result.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CText")->CreateObject());
    EXPECT_NE(dynamic_cast<CText*>(made.get()), nullptr);
}

TEST(TextTest, RotationStepOfTheEscapement)
{
    struct Case
    {
        LONG escapement;
        int step;
    };
    // A step is 45 degrees, or 450 tenths, and the remainder is cut off: 449 gives 0 and 450 gives
    // 1. Angles are first brought into one turn, so -900 becomes 2700 and gives 6, and 7000
    // becomes 3400 and gives 7.
    const Case cases[] = {{0, 0},    {300, 0},  {449, 0},  {450, 1},  {900, 2}, {2700, 6},
                          {3599, 7}, {3600, 0}, {-900, 6}, {-450, 7}, {7000, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(CText::RotationStep(c.escapement), c.step) << c.escapement;
}

TEST(TextTest, StoredFormsOldAndNew)
{
    CText text;
    text.m_crText = RGB(1, 2, 3);
    text.m_crBackground = RGB(4, 5, 6);
    text.m_nFlags = 0x92;
    text.m_nFontHeight = 12;
    text.m_nFontWidth = -3;
    text.m_strText = "Pump";
    text.m_nFont = 4;
    text.m_nMinHeight = 7;
    text.m_nTextIndex = 5;
    ArchiveBytes golden;
    // The flags 0x92 sit in the top byte above the text colour, whose red is the lowest byte:
    // 0x030201. The width -3 is written in two's complement as 0xFFFD.
    DefaultBase(golden).U32(0x92030201).U32(0x00060504).U16(12).U16(0xFFFD).Str("Pump").U16(4).U8(7).U16(5);
    EXPECT_EQ(StoredBytes(text), golden.Get());
    {
        CText read;
        LoadBytes(read, golden.Get());
        // Reading and writing again must give the same bytes; CopyFrom and Clone are then held to
        // the same record, so a field forgotten in either would show.
        EXPECT_EQ(StoredBytes(read), golden.Get());
        CText copy;
        copy.CopyFrom(&read);
        EXPECT_EQ(StoredBytes(copy), golden.Get());
        std::unique_ptr<CKisRect> clone(read.Clone());
        EXPECT_EQ(StoredBytes(*static_cast<CText*>(clone.get())), golden.Get());
    }

    // Version 307 has neither the minimum height nor the text index.
    {
        // The older version applies only within this block.
        CProjectFileVersionScope version(307);
        ArchiveBytes old;
        old.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3);
        old.U32(0xEA000000).U32(0xFF00FF00).U16(10).U16(0).Str("Old").U16(2);
        CText read;
        // Both fields start with values other than the expected ones, so the checks prove that
        // loading resets them where the file has nothing to say.
        read.m_nMinHeight = 9;
        read.m_nTextIndex = 4;
        LoadBytes(read, old.Get());
        EXPECT_EQ(read.m_nMinHeight, 0);
        EXPECT_EQ(read.m_nTextIndex, -1);
        EXPECT_EQ(read.m_crBackground, 0x00FF00u); // the top byte masked
        EXPECT_STREQ(read.m_strText, "Old");
    }

    // Inline fonts: a 50-byte record below 250, 60 bytes from then on.
    struct FontCase
    {
        int version;
        bool wide;
    };
    for (const FontCase c : {FontCase{249, false}, FontCase{250, true}, FontCase{308, true}})
    {
        SCOPED_TRACE(c.version);
        CProjectFileVersionScope version(c.version);
        RecordingDocument document;
        ObjectApplication application(&document);
        ArchiveBytes old;
        // The base fields of versions below 251 still have room for a name, which stays empty
        // here.
        if (c.version < 251)
            OldBase(old, c.version, "");
        else
            DefaultBase(old);
        // The font index 0xFFFF announces that a font record follows in the file instead of naming
        // a font in the tables.
        old.U32(0x80000000).U32(0).U16(16).U16(0).Str("Inline").U16(0xFFFF);
        // From version 308 on, the minimum height and the text index come between the font index
        // and the font record. Here they are 0 and, as 0xFFFF, no index.
        if (c.version >= 308)
            old.U8(0).U16(0xFFFF);
        FontRecord(old, c.wide);
        CText read;
        LoadBytes(read, old.Get());
        ASSERT_EQ(document.fonts.size(), 1u);
        EXPECT_EQ(document.fonts[0].lfHeight, -16);
        EXPECT_EQ(document.fonts[0].lfWeight, 700);
        EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
        // The marker 0xFFFF has not survived: the inline font went to the document, and the text
        // now holds an ordinary index.
        EXPECT_EQ(read.m_nFont, 40);
        EXPECT_STREQ(read.m_strText, "Inline");
        // Written in the newest form, never with an inline font.
        EXPECT_EQ(StoredBytes(read).size(), golden.Get().size() - 4 + 6);
    }
}

TEST(TextTest, DamagedRecordsAreRefusedAndLeaveTheText)
{
    struct Case
    {
        const char* name;
        std::function<void(ArchiveBytes&)> tail;
    };
    const Case cases[] = {
        {"cut short", [](ArchiveBytes& b) { b.U32(0xEA000000).U32(0).U16(10); }},
        {"text not UTF-8",
         [](ArchiveBytes& b) {
             // The text claims two bytes, 0xC3 and 0x28. The first opens a two-byte UTF-8
             // sequence, but the second cannot continue one. The rest of the record is complete,
             // so only the text can cause the refusal.
             b.U32(0xEA000000).U32(0).U16(10).U16(0).U8(2).U8(0xC3).U8(0x28).U16(0).U8(0).U16(0xFFFF);
         }},
        {"inline font face without end",
         [](ArchiveBytes& b) {
             b.U32(0xEA000000).U32(0).U16(10).U16(0).Str("x").U16(0xFFFF).U8(0).U16(0xFFFF);
             // Five 4-byte fields and eight single bytes make 28; with the 32 characters of the
             // face this is a full 60-byte record. Its length is right, but the face has no
             // terminating zero.
             b.I32(-16).I32(0).I32(0).I32(0).I32(400).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
             for (int i = 0; i < 32; ++i)
                 b.U8('A');
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingDocument document;
        ObjectApplication application(&document);
        ArchiveBytes bytes;
        DefaultBase(bytes);
        c.tail(bytes);
        CText text;
        // Text and font differ from those of a new object, so the checks after the exception show
        // that nothing was overwritten on the way to the failure.
        text.m_strText = "Kept";
        text.m_nFont = 3;
        EXPECT_THROW(LoadBytes(text, bytes.Get()), CArchiveException);
        EXPECT_STREQ(text.m_strText, "Kept");
        EXPECT_EQ(text.m_nFont, 3);
        // The refusal must come before a font is handed to the document, or a damaged file would
        // leave a font behind that no text uses.
        EXPECT_TRUE(document.fonts.empty());
    }
}

TEST(TextTest, BackgroundTextAndSuppression)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", -12);
    struct Case
    {
        const char* name;
        BYTE flags;
        int font;
        BYTE minHeight;
        float zoom;
        bool background; // the corner of the rectangle is red
        bool ink;        // text pixels (black) in the rectangle
    };
    // Bit 7 of the flags makes a single line, so 0xEA and 0x6A differ only in that; 0xFA adds
    // 0x10, which leaves the background unpainted.
    const Case cases[] = {
        {"single line", 0xEA, font, 0, 1.0f, true, true},
        {"multi-line", 0x6A, font, 0, 1.0f, true, true},
        {"transparent", 0xFA, font, 0, 1.0f, false, true},
        // An empty font slot: the background of a multi-line text still, no text.
        {"no font multi-line", 0x6A, 55, 0, 1.0f, true, false},
        {"no font single line", 0xEA, 55, 0, 1.0f, false, false},
        // 12 x 0.5 = 6 is at most 6: not drawn, and a single line paints no background.
        {"suppressed single line", 0xEA, font, 6, 0.5f, false, false},
        {"suppressed multi-line", 0x6A, font, 6, 0.5f, true, false},
        {"above the minimum", 0xEA, font, 5, 0.5f, true, true},
        // The preview's zoom 0 never suppresses.
        {"zoom 0", 0xEA, font, 200, 0.0f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The canvas is green, the text's background red and its ink black, so one pixel tells
        // which of them was drawn.
        Canvas canvas(80, 30, kGreen);
        CText text;
        text.m_strText = "Tank";
        text.m_nFlags = c.flags;
        text.m_nFont = static_cast<WORD>(c.font);
        text.m_nMinHeight = c.minHeight;
        text.m_crBackground = kRed;
        text.SetRect(RECT{5, 5, 75, 25});
        text.Draw(&canvas.dc, nullptr, nullptr, c.zoom);
        EXPECT_EQ(canvas.At(6, 6), c.background ? kRed : kGreen);
        const RECT ink = canvas.Ink(c.background ? kRed : kGreen);
        bool black = false;
        // The rows and columns scanned are exactly the text's rectangle, whose right and bottom
        // edges are excluded: x 5 to 74, y 5 to 24.
        for (int y = 5; y < 25; ++y)
            black = black || canvas.Row(y, 5, 74).find('#') != std::string::npos;
        EXPECT_EQ(black, c.ink);
        EXPECT_EQ(canvas.At(2, 2), kGreen);
        (void)ink;
        if (std::string(c.name) == "single line")
            SavePicture(canvas.bitmap, "text-single-line.png");
    }
}

TEST(TextTest, AlignedAndRotated)
{
    ObjectApplication application;
    const int upright = application.AddFont("Arial", -14);
    const int rotated = AddRotatedFont(application, -14, 900);
    // An angle of 30 degrees is less than one 45-degree step, so it still counts as rotation step
    // 0, and the text stays multi-line.
    const int slight = AddRotatedFont(application, -14, 300);
    Canvas canvas(200, 140);
    struct Case
    {
        RECT rect;
        BYTE flags;
        int font;
    };
    // Left-top, right-bottom and centred single lines; a word-wrapped block; 90 degrees with
    // bit 7 clear (drawn as one line, upward); 30 degrees (multi-line stays).
    const Case cases[] = {
        {{0, 0, 100, 30}, 0x90, upright},  {{100, 0, 200, 30}, 0x95, upright},
        {{0, 30, 100, 60}, 0x9A, upright}, {{100, 30, 200, 90}, 0x10, upright},
        {{0, 60, 40, 140}, 0x1A, rotated}, {{100, 90, 200, 140}, 0x10, slight},
    };
    // All the cells share one canvas, so each text has flag 0x10 and paints no background that
    // could cover a neighbour.
    for (const Case& c : cases)
    {
        CText text;
        text.m_strText = c.flags & CText::kSingleLine ? "Tank 2" : "Level tank two";
        text.m_nFlags = c.flags;
        text.m_nFont = static_cast<WORD>(c.font);
        text.SetRect(c.rect);
        text.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    }
    SavePicture(canvas.bitmap, "text-aligned-rotated.png");
    // Left-aligned at the top: ink starts near x 0; right-aligned at the bottom: ink ends near
    // x 200, near y 30.
    const std::vector<BYTE> bits = canvas.Bits();
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        // The box starts inside out and grows with each ink pixel. Without any ink it stays that
        // way, for the first cell with left 100 and right -1, so the checks for ink near an edge
        // fail rather than pass by chance.
        RECT box{x1, y1, x0 - 1, y0 - 1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (canvas.At(bits, x, y) == kBlack)
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // Right and bottom are excluded edges, hence the + 1: a last ink pixel at x 99
                    // gives 100.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    };
    const RECT leftTop = inkIn(0, 0, 100, 30);
    EXPECT_LE(leftTop.left, 3);
    EXPECT_LE(leftTop.top, 6);
    const RECT rightBottom = inkIn(100, 0, 200, 30);
    EXPECT_GE(rightBottom.right, 180);
    EXPECT_GE(rightBottom.bottom, 24);
    // The right cell starts at x 100, so this compares the indents within the two cells: the
    // right-aligned ink must start further in than the left-aligned.
    EXPECT_GT(rightBottom.left, leftTop.left + 100);
    // Centred: as much room on either side, within a few pixels.
    const RECT centred = inkIn(0, 30, 100, 60);
    EXPECT_LE(std::abs((centred.left - 0) - (100 - centred.right)), 4);
    // The word-wrapped block has more than one line: ink over more than one line's height.
    const RECT block = inkIn(100, 30, 200, 90);
    EXPECT_GT(block.bottom - block.top, 20);
    // The 90-degree text runs upward: taller than wide.
    const RECT up = inkIn(0, 60, 40, 140);
    EXPECT_GT(up.bottom - up.top, up.right - up.left);
}

TEST(TextTest, TheFontFollowsTheLayout)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", 10);
    // The design rectangle has the vertical edge before the horizontal one, so this is 200 wide
    // and 100 high. A parent of 200 x 100 therefore has factor 1.
    const DESIGNRECT design{0, 0, 100, 200};
    struct Case
    {
        const char* name;
        BYTE flags;
        RECT parent;
        LONG height; // of the font afterwards
    };
    // With both 0x40 and 0x20 set the height decides: 200 / 100 doubles the font to 20. With 0x20
    // alone the smaller factor counts: 300 / 200 = 1.5 against 300 / 100 = 3, which gives 15. With
    // neither, the font stays at 10 although the parent doubled.
    const Case cases[] = {
        {"unchanged factor", 0xEA, {0, 0, 200, 100}, 10},
        {"by height", 0xEA, {0, 0, 800, 200}, 20},
        {"by the smaller factor", 0xAA, {0, 0, 300, 300}, 15},
        {"not following", 0x8A, {0, 0, 400, 200}, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CText text;
        // All the cases share this font slot. The last one still expects height 10 from it, so the
        // scaled cases before it must not have changed the font in place.
        text.m_nFont = static_cast<WORD>(font);
        text.m_nFontHeight = 10;
        text.m_nFlags = c.flags;
        text.Layout(design, c.parent);
        EXPECT_EQ(GetAppLogFont(text.m_nFont)->lfHeight, c.height);
        if (c.height == 10)
        {
            // Where the height stays, the text has to keep its slot and not move to another font
            // of the same size.
            EXPECT_EQ(text.m_nFont, font);
        }
    }
}
