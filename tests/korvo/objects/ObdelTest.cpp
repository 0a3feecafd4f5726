// The rectangle: its stored form and the fill colour of old files, see-through and hatched
// fills over a pattern, the outline and the three-dimensional borders.
#include "korvo/objects/Obdel.h"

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
// Green and blue vertical stripes two pixels wide: a page for a see-through shape to show.
void Stripes(Canvas& canvas)
{
    for (int x = 0; x < canvas.width; ++x)
    {
        CBrush brush;
        brush.CreateSolidBrush((x / 2) % 2 ? kBlue : kGreen);
        const RECT column{x, 0, x + 1, canvas.height};
        canvas.dc.FillRect(&column, &brush);
    }
}
} // namespace

TEST(ObdelTest, TheNewRectangleAndItsClass)
{
    CObdel shape;
    EXPECT_EQ(shape.GetTypeId(), 2002);
    EXPECT_STREQ(shape.GetRuntimeClass()->m_lpszClassName, "CObdel");
    EXPECT_EQ(shape.GetRuntimeClass()->m_wSchema, 0u);
    EXPECT_EQ(shape.m_nFlags, 12);
    EXPECT_EQ(shape.m_nPattern, 255);
    EXPECT_EQ(shape.m_crFill, 0xFFFFFFu);
    EXPECT_EQ(shape.m_crLine, 0u);
    EXPECT_FALSE(shape.IsDynamic());
    EXPECT_TRUE(shape.IsResizable());
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CObdel")->CreateObject());
    EXPECT_NE(dynamic_cast<CObdel*>(made.get()), nullptr);

    // The default shape shows the page through its white fill, inside a black outline.
    ObjectApplication application;
    Canvas canvas(20, 12);
    Stripes(canvas);
    shape.SetRect(RECT{2, 2, 14, 10});
    shape.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_EQ(canvas.Row(2, 1, 14), "g############b");
    EXPECT_EQ(canvas.Row(5, 1, 14), "g#bggbbggbbg#b");
    EXPECT_EQ(canvas.Row(9, 1, 14), "g############b");
    EXPECT_EQ(canvas.Row(10, 1, 14), "gbbggbbggbbggb");
    SavePicture(canvas.bitmap, "obdel-default.png");
}

TEST(ObdelTest, StoredFormAndTheFillColourOfOldFiles)
{
    CObdel shape;
    shape.m_crLine = RGB(1, 2, 3);
    shape.m_crFill = RGB(4, 5, 6);
    shape.m_nFlags = 0x35;
    shape.m_nPattern = 0xFFFF; // written as the solid pattern
    ArchiveBytes golden;
    DefaultBase(golden).U32(0x35030201).U32(0xFF060504);
    EXPECT_EQ(StoredBytes(shape), golden.Get());

    struct Case
    {
        int version;
        DWORD line;
        DWORD fill;
        COLORREF expectedFill;
        WORD expectedPattern;
    };
    const Case cases[] = {
        {338, 0x0C123456, 0xFFABCDEF, 0xABCDEF, 255}, {338, 0x0C123456, 0x03ABCDEF, 0xABCDEF, 3},
        {304, 0x0C123456, 0xFFABCDEF, 0x123456, 255}, // solid took the line colour
        {304, 0x0D123456, 0xFFABCDEF, 0xC0C0C0, 255}, // light grey with a border
        {304, 0x0D123456, 0x02ABCDEF, 0xABCDEF, 2},   // a hatch kept its colour
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        CProjectFileVersionScope version(c.version);
        ArchiveBytes stored;
        if (c.version < 306) // a 32-bit design rectangle as left, top, right, bottom
            WideBase(stored);
        else
            DefaultBase(stored);
        stored.U32(c.line).U32(c.fill);
        CObdel read;
        LoadBytes(read, stored.Get());
        EXPECT_EQ(read.m_crLine, c.line & 0xFFFFFF);
        EXPECT_EQ(read.m_nFlags, c.line >> 24);
        EXPECT_EQ(read.m_crFill, c.expectedFill);
        EXPECT_EQ(read.m_nPattern, c.expectedPattern);
        CObdel copy;
        copy.CopyFrom(&read);
        std::unique_ptr<CKisRect> clone(read.Clone());
        EXPECT_EQ(StoredBytes(copy), StoredBytes(read));
        EXPECT_EQ(StoredBytes(*static_cast<CObdel*>(clone.get())), StoredBytes(read));
    }

    ArchiveBytes cut;
    DefaultBase(cut).U32(0x0C000000).U16(0);
    CObdel broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);
}

TEST(ObdelTest, FillsOverAPage)
{
    ObjectApplication application;
    struct Case
    {
        const char* name;
        BYTE flags;
        WORD pattern;
        COLORREF fill;
        // Row 6 from x 3 to 12 (inside), and row 2 (the top edge) from 2 to 13.
        const char* inside;
        const char* edge;
    };
    const Case cases[] = {
        // Opaque solid: the fill colour.
        {"solid", 0x08, 255, kRed, "rrrrrrrrrr", "############"},
        // See-through solid in red masks the page: green and blue go black.
        {"masked", 0x0C, 255, kRed, "##########", "############"},
        // A vertical hatch, see-through: only the hatch lines; opaque: gaps in the fill colour.
        {"hatch-see-through", 0x04, 1, kRed, nullptr, nullptr},
        {"hatch-opaque", 0x00, 1, kRed, nullptr, nullptr},
        // A pattern no hatch has fills solid.
        {"pattern-9", 0x08, 9, kRed, "rrrrrrrrrr", "############"},
        // Sunken border without the outline bit: no border, no outline (a shape without a pen
        // fills one pixel short of the right and bottom edges).
        {"sunken-without-outline", 0x01, 255, kRed, "rrrrrrrrrr", "rrrrrrrrrrrg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(16, 12);
        Stripes(canvas);
        CObdel shape;
        shape.m_nFlags = c.flags;
        shape.m_nPattern = c.pattern;
        shape.m_crFill = c.fill;
        shape.SetRect(RECT{2, 2, 14, 10});
        shape.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        SavePicture(canvas.bitmap, (std::string("obdel-") + c.name + ".png").c_str());
        if (c.inside)
        {
            EXPECT_EQ(canvas.Row(6, 3, 12), c.inside);
            EXPECT_EQ(canvas.Row(2, 2, 13), c.edge);
        }
        else
        {
            // Along a hatch-free row: see-through keeps the page, opaque paints the fill.
            const std::string row = canvas.Row(6, 3, 12);
            if (c.flags & CObdel::kSeeThrough)
            {
                EXPECT_NE(row.find('g'), std::string::npos) << row;
                EXPECT_NE(row.find('b'), std::string::npos) << row;
            }
            else
            {
                EXPECT_NE(row.find('r'), std::string::npos) << row;
                EXPECT_EQ(row.find('g'), std::string::npos) << row;
            }
            EXPECT_NE(row.find('#'), std::string::npos) << row; // the hatch lines, black
        }
        // Outside the shape the page is untouched.
        EXPECT_EQ(canvas.Row(11, 0, 3), "ggbb");
        // The mix mode is back to copying.
        EXPECT_EQ(canvas.dc.SetROP2(R2_COPYPEN), R2_COPYPEN);
    }
}

TEST(ObdelTest, ThreeDimensionalBorders)
{
    ObjectApplication application;
    struct Case
    {
        const char* name;
        BYTE flags;
    };
    // Outline and a border: sunken, raised; rounded corners still get the square frame;
    // ellipses get their own borders.
    const Case cases[] = {
        {"sunken", 0x09},         {"raised", 0x0A},         {"sunken-rounded", 0x19},
        {"sunken-ellipse", 0x29}, {"raised-ellipse", 0x2A},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(24, 20);
        Stripes(canvas);
        CObdel shape;
        shape.m_nFlags = c.flags;
        shape.m_crFill = kRed;
        shape.m_crLine = kBlue;
        shape.SetRect(RECT{2, 2, 22, 18});
        shape.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        SavePicture(canvas.bitmap, (std::string("obdel-") + c.name + ".png").c_str());
        // A solid fill in the middle.
        EXPECT_EQ(canvas.At(12, 10), kRed);
        if (!(c.flags & CObdel::kEllipse))
        {
            // The square frame: sunken is grey at the top-left, raised white or light.
            const COLORREF corner = canvas.At(2, 2);
            EXPECT_NE(corner, kRed);
            EXPECT_NE(corner, kGreen);
        }
        else
        {
            // The corner of an ellipse's box keeps the page.
            EXPECT_EQ(canvas.At(2, 2), kBlue);
        }
    }
}
