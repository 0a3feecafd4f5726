// The bitmaps moving along one axis: the place of the bitmap by value, range, limit,
// overhangs, direction and alignment across; the scales; the operator's value by the mouse
// between the margins; refresh, enable and value texts; copies; the stored form with its
// older layouts; and the drawing, clipped at every edge.
#include "korvo/objects/AxisMoveBitmap.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Shared setup for the tests below: three registered bitmaps whose indices go into an object's
// m_nBitmap. The two solid ones measure 20 pixels along their object's axis and 10 across, so one
// table of expected offsets serves both axes, and mixing up width and height would show as a wrong
// place.
class AxisMoveBitmapTest : public korvo::test::ProjectFileVersionTest
{
protected:
    // Writes the three files into a new folder and registers them in the application's tables. The
    // returned index is narrowed to WORD, the width in which the stored record keeps it.
    void SetUp() override
    {
        const std::string folder = korvo::test::NewTestFolder();
        // 20 x 10 for the horizontal object, 10 x 20 for the vertical one, 10 x 15 across.
        wide = static_cast<WORD>(application.tables.AddBitmap(
            korvo::test::WriteBitmap(folder, "wide.bmp", 20, 10, [](int, int) { return RGB(255, 0, 0); })));
        tall = static_cast<WORD>(application.tables.AddBitmap(
            korvo::test::WriteBitmap(folder, "tall.bmp", 10, 20, [](int, int) { return RGB(0, 0, 255); })));
        // Rows numbered by their green value: row y is RGB(0, y * 10, 0).
        rows = static_cast<WORD>(application.tables.AddBitmap(korvo::test::WriteBitmap(
            folder, "rows.bmp", 10, 15, [](int, int y) { return RGB(0, static_cast<BYTE>(y * 10), 0); })));
    }
    ObjectApplication application;
    WORD wide = 0;
    WORD tall = 0;
    WORD rows = 0;
};

// Gives a float's bit pattern without converting its value, so that a DWORD parameter can carry
// either a whole number or a float: F(5) is 0x40A00000, not 5.
DWORD F(float value)
{
    return std::bit_cast<DWORD>(value);
}
} // namespace

TEST_F(AxisMoveBitmapTest, NewObjectsHaveTheDefaults)
{
    CXMoveBitmap x;
    CYMoveBitmap y;
    EXPECT_EQ(x.GetTypeId(), 2019);
    EXPECT_EQ(y.GetTypeId(), 2020);
    EXPECT_EQ(x.GetCursorId(POINT{}), 1);
    EXPECT_EQ(y.GetCursorId(POINT{}), 2);
    // The flags byte packs several settings: alignment across the axis in the lowest two bits (0
    // here) and the value type shifted left by two. Tests that change one of them clear its mask
    // first so that the others survive.
    EXPECT_EQ(x.m_nFlags, 0x94);
    EXPECT_EQ(x.m_nOptions, 1);
    EXPECT_EQ(x.m_max.Long(), 100);
    EXPECT_EQ(x.m_min.Long(), 0);
    // -1 stands until RecalcMetrics has looked up the bitmap; ThePlaceAlongTheAxis expects the
    // real width after that call.
    EXPECT_EQ(x.m_nBitmapWidth, -1);
    EXPECT_EQ(x.m_crTransparent, 0xC0C0C0u);
    EXPECT_EQ(x.GetValueType(), kValueLong);
    EXPECT_FALSE(x.IsOperable());
    EXPECT_TRUE(x.NeedsRecalcMetrics());
    EXPECT_EQ(x.GetVarCount(), 2);
    EXPECT_EQ(x.HasEnableVar(), 1);
    // Variable 1 carries the value and variable 0 the enable state, the numbering which the SetVar
    // calls and the order of stored names also follow.
    EXPECT_EQ(x.GetMainVarIndex(POINT{}), 1);
}

TEST_F(AxisMoveBitmapTest, ThePlaceAlongTheAxis)
{
    struct Case
    {
        const char* what;
        // 1 limits the value to the range and lets the overhangs count; with 0 the value may carry
        // the bitmap outside the object and the overhangs are ignored.
        BYTE options;
        LONG nearOverhang;
        LONG farOverhang;
        bool forward;
        LONG min;
        LONG max;
        LONG value;
        LONG offset; // from the near edge (left or top) of a 120-pixel extent
    };
    // The travel is 120 - 20 = 100 pixels, so with the range 0 to 100 one unit is one pixel.
    // Overhangs of 10 and 5 lengthen it to 115 and start it at -10, which puts the maximum at -10
    // + 115 = 105. Backwards, 30 lies at 100 - 30 = 70. With equal ends there is no range to
    // divide by, so the whole travel counts as one unit: 21 is one above 20 and lands at 100.
    const Case cases[] = {
        {"unlimited 50", 0, 0, 0, true, 0, 100, 50, 50},
        {"unlimited 150: past the far edge", 0, 0, 0, true, 0, 100, 150, 150},
        {"unlimited: overhangs ignored", 0, 10, 5, true, 0, 100, 0, 0},
        {"limited 150 at the maximum", 1, 0, 0, true, 0, 100, 150, 100},
        {"limited -10 at the minimum", 1, 0, 0, true, 0, 100, -10, 0},
        {"overhangs: minimum", 1, 10, 5, true, 0, 100, 0, -10},
        {"overhangs: maximum", 1, 10, 5, true, 0, 100, 100, 105},
        {"overhangs: middle", 1, 10, 5, true, 0, 100, 50, 47}, // -10 + 57.5 truncated
        {"backwards: minimum at the far edge", 1, 0, 0, false, 0, 100, 0, 100},
        {"backwards: larger values nearer", 1, 0, 0, false, 0, 100, 30, 70},
        {"backwards with overhangs", 1, 10, 5, false, 0, 100, 0, 105},
        {"equal ends: the raw travel per unit", 0, 0, 0, true, 20, 20, 20, 0},
        {"equal ends: one unit up is the end", 0, 0, 0, true, 20, 20, 21, 100},
        {"negative range", 1, 0, 0, true, -50, -10, -30, 50},
    };
    for (const bool vertical : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (vertical ? " Y" : " X"));
            CXMoveBitmap horizontal;
            CYMoveBitmap upright;
            // The two classes are siblings, so the conditional needs one side cast to their common
            // base before the other can convert to it.
            CAxisMoveBitmap& object = vertical ? static_cast<CAxisMoveBitmap&>(upright) : horizontal;
            // Both rectangles are 120 long and 30 across, but start at different x and y, so an
            // offset added to the wrong coordinate is caught.
            object.SetRect(vertical ? RECT{30, 40, 60, 160} : RECT{30, 40, 150, 70});
            object.m_nBitmap = vertical ? tall : wide;
            object.m_nOptions = c.options;
            object.m_nNearOverhang = c.nearOverhang;
            object.m_nFarOverhang = c.farOverhang;
            if (!c.forward)
                object.m_nFlags &= static_cast<BYTE>(~CAxisMoveBitmap::kForward);
            object.m_min.SetLong(c.min);
            object.m_max.SetLong(c.max);
            object.m_value.SetLong(c.value);
            // Rectangle, bitmap, overhangs and range are set before this call because the scales
            // are derived from them. The value is not part of that: ScalesAndGuardedPlaces changes
            // it and asks for the place again without recalculating.
            object.RecalcMetrics();
            // This is the bitmap's real width for both axes, not its length along the axis: the
            // upright bitmap is 10 wide and 20 high.
            EXPECT_EQ(object.m_nBitmapWidth, vertical ? 10 : 20);
            const POINT place = object.PlaceIn(object.m_rect);
            if (vertical)
            {
                EXPECT_EQ(place.y, 40 + c.offset);
                EXPECT_EQ(place.x, 30);
            }
            else
            {
                EXPECT_EQ(place.x, 30 + c.offset);
                EXPECT_EQ(place.y, 40);
            }
        }
    }
}

TEST_F(AxisMoveBitmapTest, ThePlaceAcrossTheAxis)
{
    // A bitmap 15 rows tall in a 10-pixel-high horizontal object.
    struct Case
    {
        BYTE align;
        LONG top;
    };
    // The bitmap is 5 rows too tall. Alignment 1 puts its bottom on the object's bottom, 110 - 15
    // = 95; alignment 2 moves it up by half the excess, 5 / 2 = 2 in whole numbers, giving 98. The
    // undefined alignment 3 behaves like 0.
    for (const Case c : {Case{0, 100}, Case{1, 95}, Case{2, 98}, Case{3, 100}})
    {
        SCOPED_TRACE(int(c.align));
        CXMoveBitmap object;
        object.SetRect(RECT{0, 100, 50, 110});
        object.m_nBitmap = rows;
        object.m_nFlags = static_cast<BYTE>((object.m_nFlags & ~CAxisMoveBitmap::kAlignMask) | c.align);
        object.RecalcMetrics();
        EXPECT_EQ(object.PlaceIn(object.m_rect).y, c.top);
    }
    // Drawn centred: from the third row (two cut above), ten rows, three cut below.
    korvo::test::Canvas canvas(60, 30);
    CXMoveBitmap object;
    object.SetRect(RECT{0, 0, 50, 10});
    object.m_nBitmap = rows;
    // The frame is switched off because it would cover the first and last visible rows, the very
    // ones whose colours are checked.
    object.m_nFlags =
        static_cast<BYTE>((object.m_nFlags & ~CAxisMoveBitmap::kAlignMask & ~CAxisMoveBitmap::kFrame) | 2);
    object.RecalcMetrics();
    const POINT at{5, 10};
    object.Draw(&canvas.dc, &at, nullptr, 1.0f);
    // The object covers rows 10 to 19 of the canvas. Bitmap row 2 (green 20) must be the first
    // visible and row 11 (green 110) the last, with the background untouched directly above and
    // below.
    EXPECT_EQ(canvas.At(6, 9), korvo::test::kWhite);
    EXPECT_EQ(canvas.At(6, 10), RGB(0, 20, 0));
    EXPECT_EQ(canvas.At(6, 19), RGB(0, 110, 0));
    EXPECT_EQ(canvas.At(6, 20), korvo::test::kWhite);
}

TEST_F(AxisMoveBitmapTest, ScalesAndGuardedPlaces)
{
    CXMoveBitmap object;
    object.SetRect(RECT{0, 0, 20, 10});
    object.m_nBitmap = wide;
    object.m_nOptions = 0;
    object.RecalcMetrics();
    // No travel (the bitmap as wide as the object): the scale 0 becomes 1.
    EXPECT_EQ(object.m_travelScale, 1.0);
    // The mouse works with the object's full length less the margins, not with the bitmap's
    // travel: 20 pixels for 100 units is 0.2 pixels per unit, even though the travel here is 0.
    EXPECT_EQ(object.m_mouseScale, 0.2);
    // Values that put the bitmap beyond 32 bits or nowhere: the travel's start, or clamped.
    object.SetRect(RECT{0, 0, 120, 10});
    // The range and the value are plain 32 bits read according to the type in the flags, so the
    // type has to be switched along with the SetFloat calls.
    object.m_nFlags =
        static_cast<BYTE>((object.m_nFlags & ~CAxisMoveBitmap::kValueTypeMask) | (kValueFloat << 2));
    object.m_min.SetFloat(0.0f);
    // A range this small makes the scale enormous: 100 pixels over 1e-30 is 1e32 pixels per unit.
    // FLT_MAX times that fits a double but not a LONG, and C++ leaves such a conversion undefined,
    // so the place has to be clamped first.
    object.m_max.SetFloat(1e-30f);
    object.RecalcMetrics();
    object.m_value.SetFloat(FLT_MAX);
    EXPECT_EQ(object.PlaceIn(object.m_rect).x, INT32_MAX);
    object.m_value.SetFloat(-FLT_MAX);
    EXPECT_EQ(object.PlaceIn(object.m_rect).x, INT32_MIN);
    // NaN fails every ordered comparison, so clamping by comparisons alone would let it through;
    // it has to be caught separately and yields the travel's start.
    object.m_value.SetFloat(std::nanf(""));
    EXPECT_EQ(object.PlaceIn(object.m_rect).x, 0);
    // Drawn there: nothing but the frame, and no fault.
    korvo::test::Canvas canvas(130, 20);
    // With the left edge at INT32_MAX, adding the bitmap's width of 20 no longer fits 32 bits, so
    // clipping has to cope with an edge that cannot be represented.
    object.m_value.SetFloat(FLT_MAX);
    object.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
    EXPECT_EQ(canvas.Row(5, 0, 5), "#.....");
}

TEST_F(AxisMoveBitmapTest, TheMouseSetsTheValueBetweenTheMargins)
{
    struct Case
    {
        const char* what;
        bool vertical;
        int type;
        double min;
        double max;
        bool forward;
        // Which end a margin belongs to depends on the axis: A is at the right for X but at the
        // top for Y, and B is at the opposite end.
        WORD marginA;
        WORD marginB;
        int along; // from the object's near edge (left or top at 100)
        int across;
        BOOL taken;
        double value;
    };
    // The object is 100 pixels long, so with the range 0 to 10 a unit is 10 pixels and 15 pixels
    // give 1.5. The reach is 20 pixels beyond the span between the margins, inclusive, and hits
    // there are clamped to the nearer end. With margins the span is 10 to 80: 45 gives 45 - 10 =
    // 35, while -11 is 21 before it and is refused. Backwards, 10 - 1.5 = 8.5 rounds to 9.
    const Case cases[] = {
        {"15 pixels: 1.5 rounded away from zero", false, kValueLong, 0, 10, true, 0, 0, 15, 5, TRUE, 2},
        {"25 before the start: refused", false, kValueLong, 0, 10, true, 0, 0, -25, 5, FALSE, 0},
        {"10 before the start: the minimum", false, kValueLong, 0, 10, true, 0, 0, -10, 5, TRUE, 0},
        {"20 past the end: the maximum", false, kValueLong, 0, 10, true, 0, 0, 120, 5, TRUE, 10},
        {"21 past the end: refused", false, kValueLong, 0, 10, true, 0, 0, 121, 5, FALSE, 0},
        {"20 above: taken", false, kValueLong, 0, 10, true, 0, 0, 50, -20, TRUE, 5},
        {"21 above: refused", false, kValueLong, 0, 10, true, 0, 0, 50, -21, FALSE, 0},
        {"-8.5 rounds to -9", false, kValueLong, -10, 0, true, 0, 0, 15, 5, TRUE, -9},
        {"backwards", false, kValueLong, 0, 10, false, 0, 0, 15, 5, TRUE, 9},
        {"float", false, kValueFloat, 0, 1, true, 0, 0, 15, 5, TRUE, 0.15},
        // X margins: B left, A right; span 70 from 10 to 80.
        {"margins: at B", false, kValueLong, 0, 70, true, 20, 10, 10, 5, TRUE, 0},
        {"margins: within", false, kValueLong, 0, 70, true, 20, 10, 45, 5, TRUE, 35},
        {"margins: 21 before B", false, kValueLong, 0, 70, true, 20, 10, -11, 5, FALSE, 0},
        // Y margins: A top, B bottom.
        {"Y: 15 pixels", true, kValueLong, 0, 10, true, 0, 0, 15, 5, TRUE, 2},
        {"Y margins: at A", true, kValueLong, 0, 70, true, 10, 20, 10, 5, TRUE, 0},
        {"Y margins: 21 past B", true, kValueLong, 0, 70, true, 10, 20, 101, 5, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CXMoveBitmap horizontal;
        CYMoveBitmap upright;
        CAxisMoveBitmap& object = c.vertical ? static_cast<CAxisMoveBitmap&>(upright) : horizontal;
        object.SetRect(c.vertical ? RECT{100, 100, 110, 200} : RECT{100, 100, 200, 110});
        // The flags are built from nothing rather than added to the defaults, since a new object
        // is not operable and the direction must follow the case.
        object.m_nFlags = static_cast<BYTE>(CAxisMoveBitmap::kOperable | (c.type << 2) |
                                            (c.forward ? CAxisMoveBitmap::kForward : 0));
        object.m_nOptions = 0; // the mouse limits whatever the option says
        object.m_nMarginA = c.marginA;
        object.m_nMarginB = c.marginB;
        if (c.type == kValueLong)
        {
            object.m_min.SetLong(static_cast<LONG>(c.min));
            object.m_max.SetLong(static_cast<LONG>(c.max));
        }
        else
        {
            object.m_min.SetFloat(static_cast<float>(c.min));
            object.m_max.SetFloat(static_cast<float>(c.max));
        }
        object.RecalcMetrics();
        auto variable = MakeVariable(c.type);
        // The hit has to reach both the bound variable and the object's own value, so both are
        // compared below for whole numbers.
        object.SetVar(1, variable.get());
        const int along = 100 + c.along;
        const int across = 100 + c.across;
        // MouseHit takes x before y, so the coordinate along the axis comes second for the
        // vertical object.
        EXPECT_EQ(c.vertical ? object.MouseHit(across, along) : object.MouseHit(along, across), c.taken);
        // For a refused hit only the return value is checked; the 0 in the table's last column is
        // a filler there.
        if (!c.taken)
            continue;
        if (c.type == kValueLong)
        {
            EXPECT_EQ(variable->GetLong(), static_cast<LONG>(c.value));
            EXPECT_EQ(object.m_value.Long(), static_cast<LONG>(c.value));
        }
        else
        {
            EXPECT_FLOAT_EQ(variable->GetFloat(), static_cast<float>(c.value));
        }
    }
}

TEST_F(AxisMoveBitmapTest, RefreshEnableTextsAndCopies)
{
    auto value = MakeVariable(kValueFloat);
    auto enable = MakeVariable(kValueFloat);
    CXMoveBitmap object;
    object.m_nFlags = static_cast<BYTE>(0x80 | (kValueFloat << 2));
    // With no variable bound there is nothing to fetch, so no change is reported.
    EXPECT_FALSE(object.Refresh());
    object.SetVar(1, value.get());
    object.SetVar(0, enable.get());
    DeliverFloat(*value, 2.5f);
    // Refresh answers whether the value changed: true for the first fetch of 2.5, false for the
    // next one because nothing new was delivered.
    EXPECT_TRUE(object.Refresh());
    EXPECT_FALSE(object.Refresh());
    EXPECT_EQ(object.m_value.Float(), 2.5f);
    CString text;
    object.GetValueText(value.get(), text);
    EXPECT_EQ(text, "2.5");
    // Any nonzero value enables, negative ones included. Zero disables, and so does bad quality
    // even when the value itself is 1.
    DeliverFloat(*enable, -1.0f);
    EXPECT_TRUE(object.IsEnabled());
    DeliverFloat(*enable, 0.0f);
    EXPECT_FALSE(object.IsEnabled());
    DeliverFloat(*enable, 1.0f, CPMaker::kQualityBad);
    EXPECT_FALSE(object.IsEnabled());

    object.SetVarName(1, "Level");
    object.m_nNearOverhang = 7;
    object.m_nMarginA = 3;
    object.m_nBitmap = wide;
    object.RecalcMetrics();
    auto mine = MakeVariable();
    CXMoveBitmap target;
    target.SetVar(1, mine.get());
    // Copying takes the settings, the derived scale and bitmap width, and the current value, but
    // not the bindings: the target keeps its own variable 1 and gains no variable 0. Scale, width
    // and value are compared one by one because the stored record does not contain them.
    target.CopyFrom(&object);
    EXPECT_EQ(target.GetVar(1), mine.get());
    EXPECT_EQ(target.GetVar(0), nullptr);
    EXPECT_EQ(target.m_travelScale, object.m_travelScale);
    EXPECT_EQ(target.m_nBitmapWidth, 20);
    EXPECT_EQ(target.m_value.Float(), 2.5f);
    EXPECT_EQ(korvo::test::StoredBytes(target), korvo::test::StoredBytes(object));
    // The caller owns the clone. It must be of the same concrete class and starts with no
    // variables bound, though its stored form is identical.
    std::unique_ptr<CKisRect> clone(object.Clone());
    ASSERT_NE(dynamic_cast<CXMoveBitmap*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetVar(1), nullptr);
    EXPECT_EQ(korvo::test::StoredBytes(*clone), korvo::test::StoredBytes(object));
}

namespace
{
// Builds the record an object of the given version would have stored, field by field in stored
// order; the far overhang comes before the near one. Margins A and B are fixed at 3 and 4. A
// nameCount other than 2 makes a damaged record.
Bytes AxisOfVersion(int version, DWORD min, DWORD max, WORD farOverhang, WORD nearOverhang, WORD bitmap,
                    BYTE flags, BYTE options, int nameCount = 2)
{
    ArchiveBytes bytes;
    BaseOfVersion(bytes, version, "Level");
    // Up to version 250 the record has no name list of its own; the single name in the base part
    // serves as the name of variable 1.
    if (version > 250)
    {
        bytes.Count(static_cast<unsigned>(nameCount));
        for (int i = 0; i < nameCount; ++i)
            bytes.Str(i == 0 ? "Allowed" : "Level");
    }
    bytes.U32(min).U32(max).U16(farOverhang).U16(nearOverhang).U16(3).U16(4).U16(bitmap);
    // Colour and flags share one 32-bit word, with the flags in the top byte: flags 0xD4 give
    // 0xD4123456.
    bytes.U32(0x00123456 | (static_cast<DWORD>(flags) << 24));
    // Index 0xFFFF marks a bitmap stored by file name, and only then does a name follow.
    if (bitmap == 0xFFFF)
        bytes.Str("b.bmp");
    if (version > 333)
        bytes.U8(options);
    return bytes.Get();
}
} // namespace

TEST_F(AxisMoveBitmapTest, StoredFormOfTheNewestLayout)
{
    CXMoveBitmap object;
    ArchiveBytes golden;
    // Pins the exact bytes, so a changed order or width of any field fails here before it can make
    // existing projects unreadable. The five 16-bit zeros are far overhang, near overhang, margin
    // A, margin B and bitmap index.
    const Bytes expected = korvo::test::DefaultBase(golden)
                               .Count(2)
                               .Str("")
                               .Str("")
                               .U32(0)
                               .U32(100)
                               .U16(0)
                               .U16(0)
                               .U16(0)
                               .U16(0)
                               .U16(0)
                               .U32(0x94C0C0C0)
                               .U8(1)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(object), expected);
    // An overhang of 40000 stays in memory but is stored in 16 bits.
    object.m_nFarOverhang = 40000;
    object.m_nNearOverhang = -30;
    // A vertical object reads what a horizontal one stored, so the two classes share one layout.
    CYMoveBitmap back;
    korvo::test::LoadBytes(back, korvo::test::StoredBytes(object));
    // 40000 does not fit a signed 16-bit field and comes back as 40000 - 65536 = -25536. Small
    // negative overhangs such as -30 survive because reading extends the sign.
    EXPECT_EQ(back.m_nFarOverhang, -25536);
    EXPECT_EQ(back.m_nNearOverhang, -30);
    EXPECT_EQ(object.m_nFarOverhang, 40000);
}

TEST_F(AxisMoveBitmapTest, EveryOlderLayoutReadsIntoTheSameObject)
{
    struct Case
    {
        const char* what;
        int version;
        DWORD min;
        DWORD max;
        WORD bitmap;
        BYTE flags;
        DWORD readMin;
        DWORD readMax;
        BYTE readFlags;
        BYTE readOptions;
    };
    // In the 300 case only the low 16 bits of each end count and their sign is extended:
    // 0x1234FFFF becomes 0xFFFFFFFF, which is -1, and the type bits turn 0x90 into 0x94. Every
    // case passes options 0, so a result of 1 proves that the field was absent and the default
    // stayed.
    const Case cases[] = {
        {"newest", kProjectFileVersion, 5, 50, 6, 0xD4, 5, 50, 0xD4, 0},
        {"334: options", 334, 5, 50, 6, 0xD4, 5, 50, 0xD4, 0},
        {"300: options stay 1; type 0 widened", 300, 0x1234FFFF, 0x00000064, 6, 0x90, 0xFFFFFFFF, 100, 0x94,
         1},
        {"251: floats", 251, F(5), F(50), 0xFFFF, 0x98, F(5), F(50), 0x98, 1},
        {"250: the name from the base", 250, 5, 50, 6, 0x94, 5, 50, 0x94, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        // The links must be in place while the object loads: a bitmap stored by name is registered
        // through the document, which records it for the check below.
        const CScopedGraphicObjectLinks scope(links);
        // The loader chooses the layout by this global version, so it has to match the version the
        // bytes were built for.
        SetProjectFileVersion(c.version);
        CXMoveBitmap object;
        ASSERT_NO_THROW(korvo::test::LoadBytes(
            object, AxisOfVersion(c.version, c.min, c.max, 0xFFF6, 0x0005, c.bitmap, c.flags, 0)));
        EXPECT_STREQ(object.GetVarName(0), c.version > 250 ? "Allowed" : "");
        EXPECT_STREQ(object.GetVarName(1), "Level");
        // Comparing raw bits covers whole numbers and floats with the same table.
        EXPECT_EQ(object.m_min.bits, c.readMin);
        EXPECT_EQ(object.m_max.bits, c.readMax);
        EXPECT_EQ(object.m_nFlags, c.readFlags);
        EXPECT_EQ(object.m_nOptions, c.readOptions);
        // 0xFFF6 is -10 as a signed 16-bit number.
        EXPECT_EQ(object.m_nFarOverhang, -10);
        EXPECT_EQ(object.m_nNearOverhang, 5);
        EXPECT_EQ(object.m_nMarginA, 3);
        EXPECT_EQ(object.m_nMarginB, 4);
        EXPECT_EQ(object.m_crTransparent, 0x123456u);
        EXPECT_EQ(object.m_nBitmap, c.bitmap == 0xFFFF ? 20 : 6);
        EXPECT_EQ(document.bitmaps.size(), c.bitmap == 0xFFFF ? 1u : 0u);
    }
    // Damaged: three names, a cut record.
    SetProjectFileVersion(kProjectFileVersion);
    // Cutting four bytes removes the options byte and the end of the file name, so the failure
    // comes only after the range, overhangs and flags have been read.
    Bytes cut = AxisOfVersion(kProjectFileVersion, 5, 50, 0, 0, 0xFFFF, 0x94, 1);
    cut.resize(cut.size() - 4);
    for (const Bytes& bytes : {AxisOfVersion(kProjectFileVersion, 5, 50, 0, 0, 6, 0x94, 1, 3), cut})
    {
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        CXMoveBitmap object;
        // 77 differs from both the default 100 and the stored 50. If it survives the exception,
        // the load changed nothing before the whole record was read; the same holds for the
        // document, which must not have received a bitmap.
        object.m_max.SetLong(77);
        EXPECT_THROW(korvo::test::LoadBytes(object, bytes), CArchiveException);
        EXPECT_EQ(object.m_max.Long(), 77);
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

TEST_F(AxisMoveBitmapTest, DrawingClippedTransparentFramedAndInvalid)
{
    korvo::test::Canvas canvas(300, 60);
    CDC& dc = canvas.dc;
    // Draws one object with its top at y 5 and its left at x. Each call uses fresh objects, so no
    // state carries over from one picture to the next, and the calls use separate columns of the
    // canvas.
    auto draw = [&](bool vertical, LONG value, BYTE options, BYTE extraFlags, int x,
                    BYTE validity = CKisRect::VALID_SETTLED) {
        CXMoveBitmap horizontal;
        CYMoveBitmap upright;
        CAxisMoveBitmap& object = vertical ? static_cast<CAxisMoveBitmap&>(upright) : horizontal;
        object.SetRect(vertical ? RECT{0, 0, 20, 50} : RECT{0, 0, 50, 20});
        object.m_nBitmap = vertical ? tall : wide;
        object.m_nOptions = options;
        object.m_nNearOverhang = 10;
        // Red is set as the transparent colour for every picture but takes effect only with
        // kTransparent; the first picture shows the same red bitmap drawn.
        object.m_crTransparent = RGB(255, 0, 0);
        object.m_nFlags = static_cast<BYTE>(CAxisMoveBitmap::kForward | (kValueLong << 2) | extraFlags);
        object.m_value.SetLong(value);
        object.m_nValidity = validity;
        object.RecalcMetrics();
        const POINT at{x, 5};
        object.Draw(&dc, &at, nullptr, 1.0f);
    };
    // X at the minimum with a near overhang of 10: half the bitmap cut at the left.
    draw(false, 0, 1, CAxisMoveBitmap::kFrame, 10);
    // X unlimited at 200 of 100 (travel 30): past the right edge, only the frame.
    draw(false, 200, 0, CAxisMoveBitmap::kFrame, 70);
    // X transparent (red left out): nothing of the bitmap.
    draw(false, 50, 0, CAxisMoveBitmap::kTransparent, 130);
    // Y at the maximum, framed.
    draw(true, 100, 1, CAxisMoveBitmap::kFrame, 190);
    // X not valid: the overlay.
    draw(false, 0, 0, 0, 230, CKisRect::VALID_PAINTED);

    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/axis_moving_bitmaps.png").c_str()));
    // Setting the environment variable keeps a copy of the picture outside the test folder;
    // whether that copy succeeds does not affect the test.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/axis_moving_bitmaps.png").c_str());

    // The first: the frame at x 10, the bitmap's right half from x 11 to 19 (10 under the frame).
    EXPECT_EQ(canvas.Row(10, 9, 22), ".#rrrrrrrrr...");
    EXPECT_EQ(canvas.Row(5, 9, 12), ".###");
    EXPECT_EQ(canvas.Row(15, 9, 22), ".#............");
    // The second: nothing inside the frame.
    EXPECT_EQ(canvas.Row(10, 70, 119), "#................................................#");
    // Transparent red: nothing drawn.
    EXPECT_FALSE(canvas.Row(10, 130, 179).find('r') != std::string::npos);
    // Y at the maximum: the travel 30 + 10 from 10 above the top; rows 35 to 54 under the frame.
    EXPECT_EQ(canvas.Column(195, 33, 55), "..bbbbbbbbbbbbbbbbbbb#.");
    // Not valid: some red, some not.
    const std::string row = canvas.Row(8, 230, 249);
    // The overlay must leave part of the bitmap visible, so the row has to contain both red and
    // other pixels; its exact pattern is left open.
    EXPECT_NE(row.find('r'), std::string::npos);
    EXPECT_NE(row.find_first_not_of('r'), std::string::npos);
}
