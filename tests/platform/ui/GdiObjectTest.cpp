// Pens, brushes, fonts, bitmaps, regions and palettes: creation and refusal, their records,
// handles and the objects that own them, bitmap bits and files, region arithmetic.
#include "platform/ui/GdiObject.h"

#include "platform/base/Exception.h"
#include "platform/base/Path.h"
#include "platform/ui/Dib.h"
#include "tests/platform/ui/BmpBytes.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using korvo::test::BmpFile;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kGreen;
using korvo::test::kRed;
using korvo::test::kWhite;

// One LOGPEN serves both halves of the test: it reads back a plain pen, then a pen described by a
// brush, so each GetLogPen call has to overwrite what the previous one left.
TEST(GdiObjectTest, PensKeepTheirRecordAndRefuseWhatIsNoPen)
{
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_DASH, 1, kRed));
    LOGPEN lp{};
    ASSERT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnStyle, PS_DASH);
    EXPECT_EQ(lp.lopnWidth.x, 1);
    EXPECT_EQ(lp.lopnColor, kRed);
    EXPECT_EQ(pen.GetObjectType(), static_cast<UINT>(OBJ_PEN));
    EXPECT_FALSE(pen.CreatePen(PS_SOLID, 1, kBlue)); // already holds a pen

    // This one object takes every refusal in turn. A failed creation must leave it empty,
    // otherwise CreatePenIndirect below would be refused because the object already holds a pen.
    CPen bad;
    EXPECT_FALSE(bad.CreatePen(PS_USERSTYLE, 1, kRed));
    EXPECT_FALSE(bad.CreatePen(PS_SOLID, -1, kRed));
    EXPECT_FALSE(bad.CreatePen(-3, 1, kRed));
    // A constructor has no result to return, so a style that makes CreatePen return FALSE shows up
    // here as an exception.
    EXPECT_THROW(CPen(42, 1, kRed), CResourceException);
    LOGPEN indirect{PS_SOLID, {3, 0}, kGreen};
    ASSERT_TRUE(bad.CreatePenIndirect(&indirect));
    LOGBRUSH solid{BS_SOLID, kBlue, 0};
    CPen geometric;
    // A geometric pen takes its colour from the LOGBRUSH, not from a COLORREF argument. Its record
    // still reads like a simple pen's: the brush colour in lopnColor and the width of 5 in
    // lopnWidth.x.
    ASSERT_TRUE(geometric.CreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 5, &solid));
    geometric.GetLogPen(&lp);
    EXPECT_EQ(lp.lopnColor, kBlue);
    EXPECT_EQ(lp.lopnWidth.x, 5);
}

TEST(GdiObjectTest, BrushesOfEveryKind)
{
    CBrush hatch;
    ASSERT_TRUE(hatch.CreateHatchBrush(HS_DIAGCROSS, kRed));
    LOGBRUSH lb{};
    ASSERT_EQ(hatch.GetLogBrush(&lb), static_cast<int>(sizeof(LOGBRUSH)));
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
    CBrush bad;
    // HS_DIAGCROSS, the last of the six hatch styles, is 5, so 6 is the first value out of range.
    EXPECT_FALSE(bad.CreateHatchBrush(6, kRed));
    EXPECT_FALSE(bad.CreatePatternBrush(nullptr));
    // A CBitmap object that was never given a bitmap is refused just like a null pointer.
    CBitmap none;
    EXPECT_FALSE(bad.CreatePatternBrush(&none));
    LOGBRUSH unknown{77, 0, 0};
    EXPECT_FALSE(bad.CreateBrushIndirect(&unknown));
    EXPECT_THROW(CBrush(9, kRed), CResourceException);
    CBrush system;
    ASSERT_TRUE(system.CreateSysColorBrush(COLOR_BTNFACE));
    system.GetLogBrush(&lb);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    // The object holds the system's own handle, not a copy with the same colour. That is why the
    // DeleteObject call below must not end the brush for others.
    EXPECT_EQ(system.m_hObject, GetSysColorBrush(COLOR_BTNFACE));
    system.DeleteObject(); // the system's brush survives its users
    EXPECT_NE(CGdiObject::FromHandle(GetSysColorBrush(COLOR_BTNFACE)), nullptr);
}

TEST(GdiObjectTest, FontsKeepTheirLogFontExactly)
{
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWidth = 7;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = EASTEUROPE_CHARSET;
    lf.lfOutPrecision = OUT_STRING_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "System");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    LOGFONT back{};
    // The record is five 4-byte numbers, eight single bytes and a 32-byte face name: 20 + 8 + 32 =
    // 60, with no padding. The memcmp below can therefore compare it whole, including the zero
    // bytes after "System" that come from the initial lf{}.
    ASSERT_EQ(font.GetLogFont(&back), 60);
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof(LOGFONT)), 0);

    // A face name without its terminator is refused, not cut.
    LOGFONT unterminated = lf;
    // All 32 bytes become 'A', so no room is left for a terminating zero.
    std::memset(unterminated.lfFaceName, 'A', sizeof unterminated.lfFaceName);
    CFont refused;
    EXPECT_FALSE(refused.CreateFontIndirect(&unterminated));

    CFont named;
    // The name has 46 characters and the field holds 31 and a terminator. The refusal leaves the
    // object empty, so the same object can create the Arial font next.
    EXPECT_FALSE(named.CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  "A face name that is far too long for the field"));
    ASSERT_TRUE(named.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    // Points: 10 pt at 96 pixels per inch is 13 pixels of character height.
    CFont points;
    // The size is in tenths of a point: 100 is 10 pt, and 10 * 96 / 72 = 13.3, rounded to 13. The
    // height is stored negative because that means character height, not cell height.
    ASSERT_TRUE(points.CreatePointFont(100, "Arial"));
    points.GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_STREQ(back.lfFaceName, "Arial");
}

TEST(GdiObjectTest, HandlesFindTheirOwnerOrATemporaryOfTheRightClass)
{
    CPen pen(PS_SOLID, 1, kRed);
    HGDIOBJ handle = pen.m_hObject;
    // While a CPen owns the handle, a lookup by handle gives back that very object, through the
    // base class as well as through CPen.
    EXPECT_EQ(CGdiObject::FromHandle(handle), &pen);
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(handle)), &pen);
    EXPECT_EQ(CBrush::FromHandle(reinterpret_cast<HBRUSH>(handle)), nullptr); // not a brush

    // Detached, the handle lives on and gets a temporary object.
    EXPECT_EQ(pen.Detach(), handle);
    CPen* temporary = CPen::FromHandle(static_cast<HPEN>(handle));
    ASSERT_NE(temporary, nullptr);
    EXPECT_NE(temporary, &pen);
    EXPECT_EQ(temporary->m_hObject, handle);
    // A second lookup returns the same temporary object, so one handle does not collect several
    // wrappers.
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(handle)), temporary);
    LOGPEN lp{};
    temporary->GetLogPen(&lp);
    EXPECT_EQ(lp.lopnColor, kRed);
    // Deleting through the temporary object ends the handle and the temporary with it.
    EXPECT_TRUE(temporary->DeleteObject());
    EXPECT_EQ(CGdiObject::FromHandle(handle), nullptr);
    // The handle is already gone, so deleting it again reports failure.
    EXPECT_FALSE(DeleteObject(handle));

    // Attach takes a handle over; only an empty object attaches, and only a known handle.
    CBrush brush(kBlue);
    CBrush other;
    EXPECT_FALSE(other.Attach(reinterpret_cast<HGDIOBJ>(0x1234)));
    // Detach empties the brush object without deleting the handle. Ownership can then pass to the
    // other object, leaving one owner at a time.
    HGDIOBJ b = brush.Detach();
    ASSERT_TRUE(other.Attach(b));
    // The stock handle is a valid one. The refusal comes from the object already holding a brush,
    // and the next line shows that it kept it.
    EXPECT_FALSE(other.Attach(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(CGdiObject::FromHandle(b), &other);
    // Stock objects are let go, never deleted.
    CGdiObject stock;
    ASSERT_TRUE(stock.CreateStockObject(BLACK_PEN));
    EXPECT_TRUE(stock.DeleteObject());
    EXPECT_NE(CGdiObject::FromHandle(GetStockObject(BLACK_PEN)), nullptr);
}

TEST(GdiObjectTest, BitmapBitsRoundTripInBothFormats)
{
    // Monochrome rows are padded to two bytes; a set bit is white.
    const BYTE monoBits[4] = {0xC0, 0x40, 0x3F, 0xC0}; // 10 pixels: 11 0000 0001, 00 1111 1111
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(10, 2, 1, 1, monoBits));
    BITMAP bm{};
    ASSERT_EQ(mono.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 10);
    EXPECT_EQ(bm.bmHeight, 2);
    // Ten pixels of one bit need 10 bits, which is two bytes with the last six bits as padding.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmPlanes, 1);
    BYTE back[4] = {};
    EXPECT_EQ(mono.GetBitmapBits(4, back), 4u);
    EXPECT_EQ(std::memcmp(back, monoBits, 4), 0);
    // Three bytes have room for one row of two bytes. The second row would not fit whole, so it is
    // left out and the count is 2, not 3.
    EXPECT_EQ(mono.GetBitmapBits(3, back), 2u); // whole rows only

    // Colour rows: blue, green, red, unused.
    const BYTE colourBits[8] = {0, 0, 255, 0, 255, 0, 0, 0}; // red, blue
    CBitmap colour;
    ASSERT_TRUE(colour.CreateBitmap(2, 1, 1, 32, colourBits));
    BYTE colourBack[8] = {};
    EXPECT_EQ(colour.GetBitmapBits(8, colourBack), 8u);
    EXPECT_EQ(std::memcmp(colourBack, colourBits, 8), 0);
    const BYTE green[8] = {0, 255, 0, 0, 0, 255, 0, 0};
    EXPECT_EQ(colour.SetBitmapBits(8, green), 8u);
    colour.GetBitmapBits(8, colourBack);
    EXPECT_EQ(std::memcmp(colourBack, green, 8), 0);

    CBitmap odd;
    // Three separate reasons for refusal: a negative width, more than one plane and an unsupported
    // bit count. Each leaves the object empty for the zero-size creation that follows.
    EXPECT_FALSE(odd.CreateBitmap(-1, 2, 1, 32, nullptr));
    EXPECT_FALSE(odd.CreateBitmap(2, 2, 2, 32, nullptr));
    EXPECT_FALSE(odd.CreateBitmap(2, 2, 1, 8, colourBits)); // palette indexes: no such device
    ASSERT_TRUE(odd.CreateBitmap(0, 0, 1, 32, nullptr));    // the 1 x 1 monochrome bitmap
    odd.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(odd.SetBitmapBits(2, monoBits), 0u); // and it cannot be changed
}

TEST(GdiObjectTest, BitmapDimensionIsOnlyKept)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
    EXPECT_EQ(bitmap.GetBitmapDimension().cx, 0);
    // The setter returns the pair it replaces: first the initial zeros, then on the next call the
    // 120 set here.
    const SIZE old = bitmap.SetBitmapDimension(120, 80);
    EXPECT_EQ(old.cx, 0);
    EXPECT_EQ(bitmap.SetBitmapDimension(5, 6).cx, 120);
    EXPECT_EQ(bitmap.GetBitmapDimension().cy, 6);
}

TEST(GdiObjectTest, BitmapFilesOfEveryBitCountAndRowOrder)
{
    const std::vector<COLORREF> palette = {
        kBlack, kWhite, kRed, kGreen, kBlue, RGB(1, 2, 3), RGB(200, 100, 50), RGB(9, 99, 199)};
    const std::string folder = korvo::test::NewTestFolder();
    for (int bpp : {1, 4, 8, 24})
    {
        for (bool topDown : {false, true})
        {
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << (topDown ? "top-down" : "bottom-up"));
            const int colours = bpp == 1 ? 2 : 8;
            // The factor 3 shifts the pattern from row to row, so a wrong row order is visible.
            // With eight colours, row 0 starts at index 0 and row 4 at 12 % 8 = 4.
            auto index = [&](int x, int y) { return static_cast<unsigned long>((x + 3 * y) % colours); };
            // A width of 13 makes every bit count need padding to the four-byte row boundary of
            // the format; at 24 bits, for example, 39 bytes become 40. The palette is cut to the
            // colours in use, so the 4 and 8 bit files carry fewer entries than their bit count
            // allows. At 24 bits the callback returns the colour itself instead of an index.
            const auto bytes = BmpFile(
                13, 5, bpp, topDown, std::vector<COLORREF>(palette.begin(), palette.begin() + colours),
                [&](int x, int y) { return bpp == 24 ? palette[index(x, y)] : index(x, y); });
            const std::string path = folder + "/b" + std::to_string(bpp) + (topDown ? "t" : "b") + ".bmp";
            korvo::test::WriteBytes(path, bytes);
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.LoadBitmapFile(SystemPath(path)));
            BITMAP bm{};
            bitmap.GetBitmap(&bm);
            EXPECT_EQ(bm.bmWidth, 13);
            EXPECT_EQ(bm.bmHeight, 5);
            EXPECT_EQ(bm.bmBitsPixel, 32); // loaded for display: colour whatever the file
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap* old = dc.SelectObject(&bitmap);
            for (int y = 0; y < 5; ++y)
            {
                for (int x = 0; x < 13; ++x)
                    EXPECT_EQ(dc.GetPixel(x, y), palette[index(x, y)]) << x << "," << y;
            }
            // The bitmap must not stay selected in a device context when it is deleted, so the
            // previous one goes back before both leave scope.
            dc.SelectObject(old);
        }
    }
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmapFile(SystemPath(folder + "/none.bmp")));
    EXPECT_EQ(missing.m_hObject, nullptr);
}

TEST(GdiObjectTest, BitmapResourcesComeThroughTheResourceLoader)
{
    // The loader is shared by the whole process. It is remembered here and put back at the end so
    // that other tests find it unchanged.
    const BitmapResourceLoader previous = GetBitmapResourceLoader();
    CBitmap bitmap;
    // The pixel index is the column number, so column 0 is red and column 1 is blue in both rows.
    const auto file =
        BmpFile(2, 2, 8, false, {kRed, kBlue}, [](int x, int) { return static_cast<unsigned long>(x); });
    SetBitmapResourceLoader([&](LPCTSTR name, UINT id, std::vector<BYTE>& packed) -> BOOL {
        // A resource asked for by number arrives with a null name. Everything except number 7 is
        // reported as not found.
        if (name || id != 7)
            return FALSE;
        // A bitmap resource has no file header. Skipping the first 14 bytes leaves the info
        // header, the palette and the pixel bits, which is the packed form the loader must
        // deliver.
        packed.assign(file.begin() + 14, file.end());
        return TRUE;
    });
    EXPECT_FALSE(bitmap.LoadBitmap(8));
    ASSERT_TRUE(bitmap.LoadBitmap(7));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    EXPECT_EQ(dc.GetPixel(0, 1), kRed);
    EXPECT_EQ(dc.GetPixel(1, 0), kBlue);
    dc.SelectObject(old);
    // The installed lambda refers to the local file bytes, so it must be taken out before this
    // test returns.
    SetBitmapResourceLoader(nullptr);
    EXPECT_FALSE(bitmap.LoadBitmap(7));
    SetBitmapResourceLoader(previous);
}

TEST(GdiObjectTest, RegionsCombineAndReportTheirShape)
{
    CRgn a, b, result;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_AND), ERROR); // the target must exist first
    // An empty region is enough as a target, since each combination replaces what the target held
    // before.
    ASSERT_TRUE(result.CreateRectRgn(0, 0, 0, 0));
    // The type is expected twice, from CombineRgn and from GetRgnBox. The box is only the bounding
    // rectangle: RGN_DIFF leaves an L shape whose box is still all of a, (0,0)-(10,10), and RGN_OR
    // and RGN_XOR share one box although their areas differ.
    struct Case
    {
        int mode;
        int type;
        RECT box;
    };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.mode);
        EXPECT_EQ(result.CombineRgn(&a, &b, k.mode), k.type);
        RECT box{};
        EXPECT_EQ(result.GetRgnBox(&box), k.type);
        EXPECT_EQ(box.left, k.box.left);
        EXPECT_EQ(box.top, k.box.top);
        EXPECT_EQ(box.right, k.box.right);
        EXPECT_EQ(box.bottom, k.box.bottom);
    }
    EXPECT_EQ(result.CombineRgn(&a, &b, 42), ERROR);
    // RGN_OR needs both sources, so a missing second one is an error.
    EXPECT_EQ(result.CombineRgn(&a, nullptr, RGN_OR), ERROR);
    CRgn far;
    far.CreateRectRgn(-3, -3, -1, -1);
    // Two regions that do not meet give NULLREGION. That is a successful, empty result and differs
    // from ERROR.
    EXPECT_EQ(result.CombineRgn(&a, &far, RGN_AND), NULLREGION);

    // Right and bottom edges are outside; points and rectangles.
    EXPECT_TRUE(a.PtInRegion(0, 0));
    EXPECT_TRUE(a.PtInRegion(9, 9));
    EXPECT_FALSE(a.PtInRegion(10, 5));
    EXPECT_FALSE(a.PtInRegion(5, 10));
    // This rectangle starts at x = 10, where the region has already ended, so they share an edge
    // but no point. The next one shares just the point (9,9).
    RECT touching{10, 0, 20, 10};
    EXPECT_FALSE(a.RectInRegion(&touching));
    RECT overlapping{9, 9, 20, 20};
    EXPECT_TRUE(a.RectInRegion(&overlapping));
    // Moving a by (5,5) turns (0,0)-(10,10) into (5,5)-(15,15), which is exactly b. This changes a
    // itself, so the checks on its original position have to come first.
    EXPECT_EQ(a.OffsetRgn(5, 5), SIMPLEREGION);
    EXPECT_TRUE(a.EqualRgn(&b));
    a.SetRectRgn(1, 1, 2, 2);
    EXPECT_FALSE(a.EqualRgn(&b));
}

TEST(GdiObjectTest, PolygonAndEllipseRegions)
{
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CRgn polygon;
    ASSERT_TRUE(polygon.CreatePolygonRgn(square, 4, ALTERNATE));
    RECT box{};
    EXPECT_EQ(polygon.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    // Two overlapping squares: the overlap is a hole with ALTERNATE, filled with WINDING.
    const POINT two[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const INT counts[] = {4, 4};
    CRgn alternate, winding;
    ASSERT_TRUE(alternate.CreatePolyPolygonRgn(two, counts, 2, ALTERNATE));
    ASSERT_TRUE(winding.CreatePolyPolygonRgn(two, counts, 2, WINDING));
    EXPECT_FALSE(alternate.PtInRegion(7, 7));
    EXPECT_TRUE(winding.PtInRegion(7, 7));
    EXPECT_TRUE(alternate.PtInRegion(2, 2));
    EXPECT_TRUE(alternate.PtInRegion(12, 12));
    CRgn bad;
    // A single point encloses nothing and is refused.
    EXPECT_FALSE(bad.CreatePolygonRgn(square, 1, ALTERNATE));

    CRgn ellipse;
    ASSERT_TRUE(ellipse.CreateEllipticRgn(0, 0, 20, 10));
    EXPECT_TRUE(ellipse.PtInRegion(10, 5));
    EXPECT_FALSE(ellipse.PtInRegion(0, 0));
    // A curved outline is made of many rectangles, so the type is complex although the bounding
    // box is a plain rectangle.
    EXPECT_EQ(ellipse.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box.right, 20);
    CRgn round;
    // The last two arguments are the full width and height of the corner ellipse, so each corner
    // has a radius of 5. The point (0,0) is cut off, while (10,0) lies on the straight part of the
    // top edge.
    ASSERT_TRUE(round.CreateRoundRectRgn(0, 0, 20, 20, 10, 10));
    EXPECT_FALSE(round.PtInRegion(0, 0));
    EXPECT_TRUE(round.PtInRegion(10, 0));
}

TEST(GdiObjectTest, PalettesKeepTheirEntries)
{
    // LOGPALETTE declares room for one entry only. The two in the second member follow directly in
    // memory, so the creation reads three entries in a row: red, green and blue.
    struct
    {
        LOGPALETTE header;
        PALETTEENTRY more[2];
    } block{{0x300, 3, {{255, 0, 0, 0}}}, {{0, 255, 0, 0}, {0, 0, 255, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&block.header));
    EXPECT_EQ(palette.GetEntryCount(), 3);
    WORD count = 0;
    // For a palette, GetObject yields just the number of entries as a WORD, hence the result of 2
    // bytes.
    EXPECT_EQ(palette.GetObject(sizeof(count), &count), 2);
    EXPECT_EQ(count, 3);
    PALETTEENTRY entries[3] = {};
    // Five entries are asked for from index 1, but only indexes 1 and 2 exist, so two are copied.
    // The first one copied is therefore the green entry.
    EXPECT_EQ(palette.GetPaletteEntries(1, 5, entries), 2u);
    EXPECT_EQ(entries[0].peGreen, 255);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(10, 10, 240)), 2u);
    const PALETTEENTRY grey{128, 128, 128, 0};
    // Grey replaces the red entry at index 0, which makes index 0 the nearest match for the
    // greyish colour looked up next.
    EXPECT_EQ(palette.SetPaletteEntries(0, 1, &grey), 1u);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(120, 130, 125)), 0u);
    ASSERT_TRUE(palette.ResizePalette(5));
    EXPECT_EQ(palette.GetEntryCount(), 5);
    // A palette cannot shrink to nothing, just as one without entries cannot be created below.
    EXPECT_FALSE(palette.ResizePalette(0));
    LOGPALETTE empty{0x300, 0, {}};
    CPalette none;
    EXPECT_FALSE(none.CreatePalette(&empty));
}
