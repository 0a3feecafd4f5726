// The connector and the static bitmap: their stored forms, the connector's odd sizes, the
// bitmap drawn transparent, copied and clipped, and its rectangle taking the bitmap's size.
#include "korvo/objects/Propoj.h"
#include "korvo/objects/StaBit.h"

#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace korvo::test;

// Covers the connector from construction through its stored form and copying to its pixels. The
// steps up to the cut archive need no application object; one is built only before the drawing.
TEST(PropojTest, TheNewConnectorItsFormAndDrawing)
{
    CPropoj connector;
    EXPECT_EQ(connector.GetTypeId(), 2004);
    EXPECT_STREQ(connector.GetRuntimeClass()->m_lpszClassName, "CPropoj");
    // The size and both rectangles have to agree at 5, because the stored form writes them
    // separately.
    EXPECT_EQ(connector.m_nSize, 5);
    EXPECT_EQ(connector.m_rect.right, 5);
    EXPECT_EQ(connector.m_rect.bottom, 5);
    EXPECT_EQ(connector.m_rcDesign.right, 5);
    EXPECT_FALSE(connector.IsResizable());
    EXPECT_FALSE(connector.IsDynamic());
    // Creating by class name shows that the class is registered under the name checked above,
    // which is how a stored object can be made again from its name alone.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CPropoj")->CreateObject());
    EXPECT_NE(dynamic_cast<CPropoj*>(made.get()), nullptr);

    connector.m_crColor = RGB(1, 2, 3);
    ArchiveBytes golden;
    // The last word packs two values: the size 5 in the top byte and the colour RGB(1, 2, 3),
    // which is 0x030201, in the lower three, giving 0x05030201.
    golden.U16(0).U16(0).U16(5).U16(5).I32(0).I32(0).I32(5).I32(5).U8(3).U32(0x05030201);
    EXPECT_EQ(StoredBytes(connector), golden.Get());

    // A stored size byte of 9.
    ArchiveBytes nine;
    // The top byte 0x09 becomes the size and the rest, 0xABCDEF, the colour. The base part comes
    // back unchanged when the copies are stored below, so loading a size does not recompute the
    // rectangles.
    DefaultBase(nine).U32(0x09ABCDEF);
    CPropoj read;
    LoadBytes(read, nine.Get());
    EXPECT_EQ(read.m_nSize, 9);
    EXPECT_EQ(read.m_crColor, 0xABCDEFu);
    CPropoj copy;
    copy.CopyFrom(&read);
    std::unique_ptr<CKisRect> clone(read.Clone());
    EXPECT_EQ(StoredBytes(copy), nine.Get());
    EXPECT_EQ(StoredBytes(*static_cast<CPropoj*>(clone.get())), nine.Get());
    ArchiveBytes cut;
    // Two bytes stand where the packed word needs four, so the load has to end in an archive
    // exception and not in a half-read size and colour.
    DefaultBase(cut).U16(0);
    CPropoj broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);

    ObjectApplication application;
    Canvas canvas(10, 10);
    CPropoj square;
    square.m_crColor = kRed;
    // The origin is added to the rectangle, and the right and bottom edges are exclusive: x runs
    // from 2 + 1 = 3 to 7, y from 2 to 6, five pixels each way.
    square.SetRect(RECT{2, 2, 7, 7});
    const POINT origin{1, 0};
    square.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    EXPECT_EQ(canvas.Row(4, 0, 9), "...rrrrr..");
    EXPECT_EQ(canvas.Column(5, 0, 9), "..rrrrr...");
}

TEST(PropojTest, EnteredSizesBecomeOdd)
{
    struct Case
    {
        unsigned long entered;
        WORD size;
    };
    // Sizes are held to 3 to 11 and an even one goes down to the next odd one: 8 gives 7, 4 gives
    // 3, 20 gives 11. Zero matters because the type is unsigned: taking one from it first would
    // wrap to a huge number and end at the upper limit instead of 3.
    const Case cases[] = {{8, 7}, {1, 3}, {0, 3}, {20, 11}, {12, 11}, {4, 3}, {3, 3}, {5, 5}, {11, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(CPropoj::OddSize(c.entered), c.size) << c.entered;

    // The rectangles follow from the design rectangle's top-left corner.
    CPropoj connector;
    connector.SetRect(RECT{10, 20, 15, 25});
    // The corner (10, 20) stays and the new size is added to it, so right is 10 + 9 = 19 and
    // bottom 20 + 9 = 29. Drawing rectangle and design rectangle have to move together.
    connector.Resize(9);
    EXPECT_EQ(connector.m_nSize, 9);
    EXPECT_EQ(connector.m_rect.left, 10);
    EXPECT_EQ(connector.m_rect.top, 20);
    EXPECT_EQ(connector.m_rect.right, 19);
    EXPECT_EQ(connector.m_rect.bottom, 29);
    EXPECT_EQ(connector.m_rcDesign.right, 19);
}

TEST(StaBitTest, TheNewBitmapAndItsStoredForm)
{
    CStaBit bitmap;
    EXPECT_EQ(bitmap.GetTypeId(), 2001);
    EXPECT_STREQ(bitmap.GetRuntimeClass()->m_lpszClassName, "CStaBit");
    EXPECT_EQ(bitmap.m_nLayout, 2); // moved, never resized
    EXPECT_EQ(bitmap.m_bTransparent, 1u);
    EXPECT_EQ(bitmap.m_crKey, 0xC0C0C0u);
    EXPECT_FALSE(bitmap.IsResizable());
    EXPECT_TRUE(bitmap.NeedsRecalcMetrics());
    EXPECT_EQ(bitmap.GetBitmapCount(), 1);
    // There is a single bitmap, so the index is ignored: setting at index 2 is read back at index
    // 0.
    bitmap.SetBitmap(2, 6);
    EXPECT_EQ(bitmap.GetBitmap(0), 6);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CStaBit")->CreateObject());
    EXPECT_NE(dynamic_cast<CStaBit*>(made.get()), nullptr);

    ArchiveBytes golden;
    // The word before the bitmap number holds the transparent flag in its top byte and the key
    // colour below it: 1 and 0xC0C0C0 give 0x01C0C0C0. The number 6 follows as 16 bits.
    golden.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(2).U32(0x01C0C0C0).U16(6);
    EXPECT_EQ(StoredBytes(bitmap), golden.Get());

    // A number 0xFFFF with the file name: the document's bitmap of that name.
    RecordingDocument document;
    // The application has to carry the document before the load, since the name is resolved while
    // the object is being read.
    ObjectApplication application(&document);
    ArchiveBytes named;
    DefaultBase(named).U32(0x00FF00FF).U16(0xFFFF).Str("pump.bmp");
    CStaBit read;
    LoadBytes(read, named.Get());
    ASSERT_EQ(document.bitmaps.size(), 1u);
    EXPECT_EQ(document.bitmaps[0], "pump.bmp");
    // The number 20 is nowhere in the stored bytes; it is the document's answer for the name.
    EXPECT_EQ(read.m_nBitmap, 20);
    EXPECT_EQ(read.m_bTransparent, 0u);
    EXPECT_EQ(read.m_crKey, 0xFF00FFu);
    CStaBit copy;
    copy.CopyFrom(&read);
    std::unique_ptr<CKisRect> clone(read.Clone());
    // Compared with what the loaded object stores, not with the bytes it was read from, because
    // the load has replaced the marker 0xFFFF by a real number.
    EXPECT_EQ(StoredBytes(copy), StoredBytes(read));
    EXPECT_EQ(StoredBytes(*static_cast<CStaBit*>(clone.get())), StoredBytes(read));

    // Damaged: no name after 0xFFFF, a name that is not UTF-8.
    for (const ArchiveBytes& tail :
         {ArchiveBytes().U32(0).U16(0xFFFF), ArchiveBytes().U32(0).U16(0xFFFF).U8(2).U8(0xC3).U8(0x28)})
    {
        ArchiveBytes bytes;
        DefaultBase(bytes);
        std::vector<BYTE> all = bytes.Get();
        all.insert(all.end(), tail.Get().begin(), tail.Get().end());
        CStaBit broken;
        // A value no default would give, so the check after the throw proves that a failed load
        // leaves the bitmap number alone.
        broken.m_nBitmap = 4;
        EXPECT_THROW(LoadBytes(broken, all), CArchiveException);
        EXPECT_EQ(broken.m_nBitmap, 4);
    }
    // Still only the lookup of the good name: neither damaged form got as far as asking the
    // document.
    EXPECT_EQ(document.bitmaps.size(), 1u);
}

TEST(StaBitTest, TransparentCopiedAndClipped)
{
    ObjectApplication application;
    const std::string folder = NewTestFolder();
    // 8 x 6: a red frame with grey (the key colour) inside and a blue pixel at (3, 3).
    const WORD number = static_cast<WORD>(
        application.tables.AddBitmap(WriteBitmap(folder, "pump.bmp", 8, 6, [](int x, int y) {
            if (x == 3 && y == 3)
                return RGB(0, 0, 255);
            return x == 0 || y == 0 || x == 7 || y == 5 ? RGB(255, 0, 0) : RGB(192, 192, 192);
        })));
    struct Case
    {
        const char* name;
        DWORD transparent;
        RECT rect;
        // A question mark is a pixel whose colour has no letter of its own, here the light grey of
        // the key colour.
        const char* row3; // from x 0 to 11
        const char* row5;
    };
    // The bitmap starts at x 2, so its blue pixel at 3 lands on 5 and its right frame column 7 on
    // 9. With transparency the grey lets the green canvas through; without it the grey is copied.
    // The clipped case ends before x 7 and y 4, which removes the right frame column and all of
    // row 5.
    const Case cases[] = {
        {"static-bitmap-transparent", 1, {2, 0, 10, 6}, "ggrggbgggrgg", "ggrrrrrrrrgg"},
        {"static-bitmap-copied", 0, {2, 0, 10, 6}, "ggr??b???rgg", "ggrrrrrrrrgg"},
        // Clipped at the rectangle's right and bottom, from the bitmap's top-left pixel.
        {"static-bitmap-clipped", 0, {2, 0, 7, 4}, "ggr??b?ggggg", "gggggggggggg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(12, 8, kGreen);
        CStaBit bitmap;
        bitmap.m_nBitmap = number;
        bitmap.m_bTransparent = c.transparent;
        bitmap.SetRect(c.rect);
        const POINT origin{0, 0};
        bitmap.Draw(&canvas.dc, &origin, nullptr, 1.0f);
        SavePicture(canvas.bitmap, (std::string(c.name) + ".png").c_str());
        EXPECT_EQ(canvas.Row(3, 0, 11), c.row3);
        EXPECT_EQ(canvas.Row(5, 0, 11), c.row5);
    }

    // The rectangle takes the bitmap's size, or 20 x 20 without a bitmap; nothing is drawn
    // then.
    CStaBit sized;
    sized.SetRect(RECT{5, 6, 50, 60});
    // The top-left corner (5, 6) is kept and the 8 x 6 bitmap added: right 13, bottom 12. Number
    // 77 is not in the table, so the same corner then gets 20 x 20, ending at (25, 26).
    sized.m_nBitmap = number;
    sized.RecalcMetrics();
    EXPECT_EQ(sized.m_rect.right, 13);
    EXPECT_EQ(sized.m_rect.bottom, 12);
    EXPECT_EQ(sized.m_rcDesign.right, 13);
    sized.m_nBitmap = 77;
    sized.RecalcMetrics();
    EXPECT_EQ(sized.m_rect.left, 5);
    EXPECT_EQ(sized.m_rect.right, 25);
    EXPECT_EQ(sized.m_rect.bottom, 26);
    // Large enough to hold the whole 20 x 20 rectangle, so any stray pixel would show against the
    // green.
    Canvas empty(30, 30, kGreen);
    sized.Draw(&empty.dc, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(empty.HasInk(kGreen));
}
