// The bitmap moving in two axes: its place by both values, each axis limited on its own, the
// value state of both variables, refresh of either, the slot lines, copies, the stored form
// with its older layout, and the drawing.
#include "korvo/objects/XYMoveBitmap.h"
#include "korvo/objects/detail/VariableStates.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Holds an application with its tables and a blue bitmap of 10 x 10 pixels registered in them. The
// bitmap's index is 0 until SetUp has run, so objects that draw or measure it are made inside the
// tests.
class XYMoveBitmapTest : public korvo::test::ProjectFileVersionTest
{
protected:
    void SetUp() override
    {
        square = static_cast<WORD>(application.tables.AddBitmap(korvo::test::WriteBitmap(
            korvo::test::NewTestFolder(), "square.bmp", 10, 10, [](int, int) { return RGB(0, 0, 255); })));
    }

    // 100 x 100 at (200, 300), ranges 0..90.
    CXYMoveBitmap Square()
    {
        // The sizes make one unit of value equal one pixel: a 10-pixel bitmap in a 100-pixel
        // object can travel 90, and both ranges run from 0 to 90. Expected places can then be read
        // straight from the values. RecalcMetrics comes last because it has to see the rectangle,
        // bitmap and ranges.
        CXYMoveBitmap object;
        object.SetRect(RECT{200, 300, 300, 400});
        object.m_nBitmap = square;
        object.m_xMax.SetLong(90);
        object.m_yMax.SetLong(90);
        object.RecalcMetrics();
        return object;
    }
    ObjectApplication application;
    WORD square = 0;
};
} // namespace

TEST_F(XYMoveBitmapTest, ANewObjectHasTheDefaultsAndTakesNoPress)
{
    CXYMoveBitmap object;
    EXPECT_EQ(object.GetTypeId(), 2033);
    EXPECT_EQ(object.m_nFlags, 0x4D);
    EXPECT_EQ(object.m_nOptions, 3);
    // The three slots are the enable variable at 0, X at 1 and Y at 2; X is the main one.
    EXPECT_EQ(object.GetVarCount(), 3);
    EXPECT_EQ(object.GetMainVarIndex(POINT{}), 1);
    EXPECT_EQ(object.GetCursorId(POINT{}), 1);
    EXPECT_FALSE(object.IsOperable());
    object.m_nFlags |= CXYMoveBitmap::kOperable;
    EXPECT_TRUE(object.IsOperable());
    auto x = MakeVariable();
    object.SetVar(1, x.get());
    // Even with the operable flag set and X bound, the object does not take the press, so it shows
    // values but is not moved by the mouse.
    EXPECT_FALSE(object.MouseHit(5, 5));
    EXPECT_EQ(object.GetMainVar(POINT{}), x.get());
}

// Steps through flags and options one axis at a time. Clearing 0x04 in the flags reverses X and
// clearing 0x08 reverses Y, so with 0x45 a Y value of 30 lands at 90 - 30 = 60. In the options,
// bit 1 limits X and bit 2 limits Y; with 2, a value of 120 takes X to 120 while Y stops at 90.
TEST_F(XYMoveBitmapTest, ThePlaceFollowsBothValues)
{
    struct Case
    {
        const char* what;
        LONG x;
        LONG y;
        BYTE flags;
        BYTE options;
        POINT place; // relative to the object's top-left corner
    };
    const Case cases[] = {
        {"top-left", 0, 0, 0x4D, 3, {0, 0}},
        {"bottom-right", 90, 90, 0x4D, 3, {90, 90}},
        {"middle of the top", 45, 0, 0x4D, 3, {45, 0}},
        {"Y backwards: 0 at the bottom", 0, 0, 0x45, 3, {0, 90}},
        {"Y backwards: up as it grows", 0, 30, 0x45, 3, {0, 60}},
        {"X backwards", 30, 0, 0x49, 3, {60, 0}},
        {"X unlimited past the maximum", 120, 120, 0x4D, 2, {120, 90}},
        {"Y unlimited past the maximum", 120, 120, 0x4D, 1, {90, 120}},
        {"below the minimum, limited", -10, -10, 0x4D, 3, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CXYMoveBitmap object = Square();
        object.m_nFlags = c.flags;
        object.m_nOptions = c.options;
        object.m_xValue.SetLong(c.x);
        object.m_yValue.SetLong(c.y);
        object.RecalcMetrics();
        const POINT place = object.PlaceIn(object.m_rect);
        // PlaceIn answers in the coordinates of the rectangle it is given, so the object's corner
        // (200, 300) is taken off before comparing.
        EXPECT_EQ(place.x - 200, c.place.x);
        EXPECT_EQ(place.y - 300, c.place.y);
    }
    // Overhangs widen each travel: X near 10, far 5; Y near 0, far 20.
    CXYMoveBitmap object = Square();
    // X now travels from -10 to 95, 105 pixels for 90 units, and Y from 0 to 110. The overhangs
    // are followed by RecalcMetrics, whereas the values set after it take effect in PlaceIn
    // without another call.
    object.m_nXNearOverhang = 10;
    object.m_nXFarOverhang = 5;
    object.m_nYFarOverhang = 20;
    object.RecalcMetrics();
    object.m_xValue.SetLong(90);
    object.m_yValue.SetLong(90);
    EXPECT_EQ(object.PlaceIn(object.m_rect).x - 200, 95);
    EXPECT_EQ(object.PlaceIn(object.m_rect).y - 300, 110);
    object.m_xValue.SetLong(0);
    EXPECT_EQ(object.PlaceIn(object.m_rect).x - 200, -10);
}

// Two states are merged into one: 1, set by the program, wins over 2, bad, which wins over 0,
// good. So a bad X with a program-set Y gives 1, in either order.
TEST_F(XYMoveBitmapTest, TheValueStateOfBothVariables)
{
    struct Case
    {
        WORD x;
        WORD y;
        int state;
    };
    // Good, the program-set state, bad.
    const WORD good = CPMaker::kQualityGood;
    const WORD bad = CPMaker::kQualityBad;
    const WORD bySelf = CPMaker::kQualityGood | CPMaker::kQualityByProgram;
    const Case cases[] = {{good, good, 0},  {good, bad, 2},   {bad, good, 2},
                          {bySelf, bad, 1}, {bad, bySelf, 1}, {bySelf, good, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        auto x = MakeVariable();
        auto y = MakeVariable();
        Deliver(*x, 1, c.x);
        Deliver(*y, 1, c.y);
        CXYMoveBitmap object;
        object.SetVar(1, x.get());
        object.SetVar(2, y.get());
        const int xState = ValueStateOf(x.get());
        const int yState = ValueStateOf(y.get());
        // The rule is checked twice, once built from the state of each variable and once against
        // the number in the table, so a change in ValueStateOf itself is noticed too.
        const int expected = xState == 1 || yState == 1 ? 1 : (xState == 2 || yState == 2 ? 2 : 0);
        EXPECT_EQ(object.GetValueState(), expected);
        EXPECT_EQ(object.GetValueState(), c.state);
    }
    // An unbound Y variable counts as bad.
    auto x = MakeVariable();
    Deliver(*x, 1);
    CXYMoveBitmap object;
    object.SetVar(1, x.get());
    EXPECT_EQ(object.GetValueState(), 2);
}

TEST_F(XYMoveBitmapTest, RefreshSlotLinesAndCopies)
{
    auto x = MakeVariable();
    auto y = MakeVariable();
    CXYMoveBitmap object;
    object.SetVar(1, x.get());
    object.SetVar(2, y.get());
    // Refresh reports whether a new value was taken over. Nothing has been delivered yet, so it is
    // false; after a delivery to either variable it is true once and then false again until the
    // next one.
    EXPECT_FALSE(object.Refresh());
    Deliver(*y, 33);
    EXPECT_TRUE(object.Refresh());
    EXPECT_EQ(object.m_yValue.Long(), 33);
    EXPECT_EQ(object.m_xValue.Long(), 0);
    EXPECT_FALSE(object.Refresh());
    Deliver(*x, 4);
    EXPECT_TRUE(object.Refresh());

    korvo::test::LoadEnglishLanguageLibrary();
    CWnd parent;
    // The combo box is a child window and needs a parent to be created. The popup has no visible
    // style, so nothing appears on the screen, and it is destroyed after its child.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VSCROLL, CRect(0, 0, 150, 100), &parent, 1));
    object.FillVarNames(&combo);
    std::vector<std::string> lines;
    for (int i = 0; i < combo.GetCount(); ++i)
    {
        CString line;
        combo.GetLBText(i, line);
        lines.push_back(line.GetString());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Enable variable", "X", "Y"}));
    combo.DestroyWindow();
    parent.DestroyWindow();

    object.SetVarName(2, "Height");
    object.m_nYFarOverhang = -3;
    auto mine = MakeVariable();
    CXYMoveBitmap target;
    target.SetVar(2, mine.get());
    // CopyFrom takes names, values and settings but no bindings: the target keeps its own variable
    // in slot 2, and slot 1 stays empty although the source has X bound there. The equal stored
    // bytes cover the changed name and the overhang of -3.
    target.CopyFrom(&object);
    EXPECT_EQ(target.GetVar(2), mine.get());
    EXPECT_EQ(target.GetVar(1), nullptr);
    EXPECT_EQ(target.m_yValue.Long(), 33);
    EXPECT_EQ(korvo::test::StoredBytes(target), korvo::test::StoredBytes(object));
    // The caller owns the clone, hence the unique_ptr. It starts with no variables bound, yet
    // stores the same bytes as its source.
    std::unique_ptr<CKisRect> clone(object.Clone());
    EXPECT_EQ(clone->GetVar(1), nullptr);
    EXPECT_EQ(korvo::test::StoredBytes(*clone), korvo::test::StoredBytes(object));
}

namespace
{
// Builds a record by hand in the layout of the given version. A name count other than 3 makes a
// record the loader must refuse, and a bitmap index of 0xFFFF makes one that carries a file name.
Bytes XYOfVersion(int version, WORD bitmap, int nameCount = 3)
{
    ArchiveBytes bytes;
    if (version >= 306)
        korvo::test::DefaultBase(bytes);
    else
        korvo::test::WideBase(bytes);
    bytes.Count(static_cast<unsigned>(nameCount));
    for (int i = 0; i < nameCount; ++i)
        bytes.Str(i == 0 ? "Allowed" : (i == 1 ? "Across" : "Height"));
    // Minimum and maximum of X, then of Y, the bitmap index, and a word with the flags 0x49 in its
    // top byte above the transparent colour 0x654321. The file name comes after that word, not
    // directly behind the index it belongs to.
    bytes.U32(1).U32(91).U32(2).U32(92).U16(bitmap).U32(0x49654321);
    if (bitmap == 0xFFFF)
        bytes.Str("b.bmp");
    if (version > 333)
        bytes.I32(-1).I32(2).I32(-3).I32(4).U8(1);
    return bytes.Get();
}
} // namespace

TEST_F(XYMoveBitmapTest, StoredFormAndTheOlderLayout)
{
    CXYMoveBitmap object;
    ArchiveBytes golden;
    const Bytes expected = korvo::test::DefaultBase(golden)
                               .Count(3)
                               .Str("")
                               .Str("")
                               .Str("")
                               .U32(0)
                               .U32(100)
                               .U32(0)
                               .U32(100)
                               .U16(0)
                               .U32(0x4DC0C0C0)
                               .I32(0)
                               .I32(0)
                               .I32(0)
                               .I32(0)
                               .U8(3)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(object), expected);
    for (const int version : {kProjectFileVersion, 334, 330})
    {
        for (const WORD bitmap : {WORD(6), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << version << " " << bitmap);
            korvo::test::RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            const CScopedGraphicObjectLinks scope(links);
            SetProjectFileVersion(version);
            CXYMoveBitmap read;
            ASSERT_NO_THROW(korvo::test::LoadBytes(read, XYOfVersion(version, bitmap)));
            EXPECT_STREQ(read.GetVarName(2), "Height");
            EXPECT_EQ(read.m_xMin.Long(), 1);
            EXPECT_EQ(read.m_xMax.Long(), 91);
            EXPECT_EQ(read.m_yMin.Long(), 2);
            EXPECT_EQ(read.m_yMax.Long(), 92);
            EXPECT_EQ(read.m_nFlags, 0x49);
            EXPECT_EQ(read.m_crTransparent, 0x654321u);
            // An index in the record is kept as it is, while a file name is exchanged for the
            // index of the bitmap added under it.
            EXPECT_EQ(read.m_nBitmap, bitmap == 0xFFFF ? 20 : 6);
            const bool newer = version > 333;
            EXPECT_EQ(read.m_nXFarOverhang, newer ? -1 : 0);
            EXPECT_EQ(read.m_nXNearOverhang, newer ? 2 : 0);
            EXPECT_EQ(read.m_nYNearOverhang, newer ? -3 : 0);
            EXPECT_EQ(read.m_nYFarOverhang, newer ? 4 : 0);
            // Records before version 334 end without overhangs and options, and such an object
            // loads with no overhang and both axes limited, as a new one has.
            EXPECT_EQ(read.m_nOptions, newer ? 1 : 3);
        }
    }
    // The loop above leaves the version at 330, so the current one is set again before loading
    // records built for it.
    SetProjectFileVersion(kProjectFileVersion);
    Bytes cut = XYOfVersion(kProjectFileVersion, 0xFFFF);
    // The closing part is 17 bytes long, so 7 remain: one whole overhang and three bytes of the
    // next. The record breaks off well after the bitmap's file name has been read.
    cut.resize(cut.size() - 10);
    for (const Bytes& bytes : {XYOfVersion(kProjectFileVersion, 6, 2), cut})
    {
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        CXYMoveBitmap read;
        // 55 is neither the default of 100 nor the 92 in the record. Finding it after the
        // exception shows that a failed load leaves the object as it was, and the empty bitmap
        // list shows that nothing was added to the document either.
        read.m_yMax.SetLong(55);
        EXPECT_THROW(korvo::test::LoadBytes(read, bytes), CArchiveException);
        EXPECT_EQ(read.m_yMax.Long(), 55);
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

TEST_F(XYMoveBitmapTest, DrawingAtBothValuesClippedAndInvalid)
{
    korvo::test::Canvas canvas(200, 120);
    // The rectangle shrinks to 50 x 50, so the bitmap can travel 40 and the ranges are cut to 40
    // to keep one unit per pixel. Each object is drawn with its top at y 10 and its left edge at
    // the given x, and RecalcMetrics runs again because Square measured the larger size.
    auto draw = [&](LONG x, LONG y, BYTE options, int left, BYTE validity = CKisRect::VALID_SETTLED) {
        CXYMoveBitmap object = Square();
        object.SetRect(RECT{0, 0, 50, 50});
        object.m_nOptions = options;
        object.m_xMax.SetLong(40);
        object.m_yMax.SetLong(40);
        object.m_xValue.SetLong(x);
        object.m_yValue.SetLong(y);
        object.m_nValidity = validity;
        object.RecalcMetrics();
        const POINT at{left, 10};
        object.Draw(&canvas.dc, &at, nullptr, 1.0f);
    };
    draw(20, 40, 3, 10);                          // middle of the bottom
    draw(45, 45, 0, 70, CKisRect::VALID_PAINTED); // past both far edges, cut; not valid
    draw(45, 45, 3, 130);                         // limited: the bottom-right corner
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/xy_moving_bitmaps.png").c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/xy_moving_bitmaps.png").c_str());
    // X 20 from a left edge of 10 puts the bitmap at columns 30 to 39, and Y 40 from the top of 10
    // puts it at rows 50 to 59. The # in the column below falls on row 59, the last one of the
    // object.
    EXPECT_EQ(canvas.Row(55, 28, 42), "..bbbbbbbbbb...");
    EXPECT_EQ(canvas.Column(35, 48, 60), "..bbbbbbbbb#.");
    // Past both edges: 5 x 5 pixels left inside, the overlay over them.
    const std::string corner = canvas.Row(56, 114, 119);
    // At 45 the bitmap would cover columns 115 to 124, but the object ends at 119. The overlay
    // makes the exact pattern uneven, so the test asks just for some blue within the corner.
    EXPECT_NE(corner.find('b'), std::string::npos);
    EXPECT_EQ(canvas.Row(52, 120, 122), "...");
    // Limited to 40, the bitmap begins at 130 + 40 = 170 and reaches the object's last column,
    // 179, where the # stands.
    EXPECT_EQ(canvas.Row(55, 169, 180), ".bbbbbbbbb#.");
}
