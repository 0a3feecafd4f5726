// The state colour: the colour of a value (steps, gradient, the range limit), the shapes and
// outlines, the mask mix, refresh and copies, the value type, and the stored form with every
// older layout and damaged records.
#include "korvo/objects/StateColor.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::BaseWithMainName;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;
using korvo::test::Words;

namespace
{
// Adds nothing to its base and only names the suite.
class StateColorTest : public korvo::test::ProjectFileVersionTest
{};

// The ends of the range are stored as words whose meaning follows the value type, so a float end
// is passed by its bits.
DWORD F(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Pure red, green and blue. Each shows as a letter of its own in the canvas rows, and no two share
// a colour byte.
constexpr COLORREF c0 = RGB(255, 0, 0);
constexpr COLORREF c1 = RGB(0, 255, 0);
constexpr COLORREF c2 = RGB(0, 0, 255);

// Steps at the limits with the colours, over the range 0..100 of the type.
CStateColor Steps(int valueType, std::vector<float> limits, std::vector<COLORREF> colours)
{
    CStateColor object;
    // Only the type bits are exchanged. The shape and outline of a new object stay, so 0x15
    // becomes 0x16 for floats.
    object.m_nFlags = static_cast<BYTE>((object.m_nFlags & ~CStateColor::kValueTypeMask) | valueType);
    // A new range holds the longs 100 and 0. Read as a float, the word 100 would be a tiny number
    // close to zero, so the float range has to be written anew.
    if (valueType == kValueFloat)
    {
        object.m_table.m_rangeHigh = F(100.0f);
        object.m_table.m_rangeLow = F(0.0f);
    }
    // The limits are added as floats for both value types, unlike the range. For steps the caller
    // has to pass one colour more than limits; a gradient is given colours and no limits.
    object.m_table.m_limits.RemoveAll();
    for (const float limit : limits)
        object.m_table.m_limits.AddFloat(limit);
    // A new table already holds one white colour, which would otherwise stay in front of those
    // added here.
    object.m_table.m_colors.RemoveAll();
    for (const COLORREF colour : colours)
        object.m_table.m_colors.Add(colour);
    return object;
}

// Lets one table of numbers serve both types. The cast to a long would drop a fraction, and the
// rows below use whole numbers.
LongOrFloat ValueOf(int valueType, double value)
{
    return valueType == kValueLong ? LongOrFloat::FromLong(static_cast<LONG>(value))
                                   : LongOrFloat::FromFloat(static_cast<float>(value));
}
} // namespace

TEST_F(StateColorTest, ANewStateColourIsABlackOutlinedWhiteEllipseOfLongs)
{
    CStateColor object;
    EXPECT_EQ(object.GetTypeId(), 2025);
    // The value type long (1), the black outline (4) and the ellipse (0x10).
    EXPECT_EQ(object.m_nFlags, 0x15);
    EXPECT_EQ(object.m_table.m_rangeHigh, 100u);
    EXPECT_EQ(object.m_table.m_rangeLow, 0u);
    EXPECT_EQ(object.m_table.m_colors.GetSize(), 1);
    EXPECT_EQ(object.m_table.m_colors.GetAt(0), 0xFFFFFFu);
    EXPECT_EQ(object.m_table.m_nMode, CMezek::kModeStep);
    EXPECT_TRUE(object.IsResizable());
    EXPECT_TRUE(object.IsDynamic());
    EXPECT_FALSE(object.IsOperable());
    EXPECT_EQ(object.GetBitmapCount(), 0);
    EXPECT_EQ(object.GetVarCount(), 1);
    EXPECT_EQ(object.HasEnableVar(), 0);
    // Both layout bits are set, so this object is resized along with the page.
    EXPECT_EQ(object.m_nLayout, CKisRect::LAYOUT_SCALE | CKisRect::LAYOUT_UNIFORM);
}

// Limiting comes first and the lookup sees only the limited value. The order shows where a limit
// lies outside the range: 250 is cut to 100, which does not exceed the limit 150 and gives the
// first colour, while 250 itself would give the second.
TEST_F(StateColorTest, TheValueIsLimitedToTheRangeThenLookedUp)
{
    struct Case
    {
        const char* what;
        std::vector<float> limits;
        std::vector<COLORREF> colours;
        BYTE mode;
        double value;
        COLORREF colour;
    };
    // As with the thresholds of a state bitmap, a value equal to a limit stays in the lower step:
    // 10 gives the first colour and 15 the second. In the gradient 50 is halfway from 0 to 255,
    // and 127.5 is cut to 127.
    const Case cases[] = {
        {"steps 10 20: 5", {10, 20}, {c0, c1, c2}, 0, 5, c0},
        {"steps 10 20: 10", {10, 20}, {c0, c1, c2}, 0, 10, c0},
        {"steps 10 20: 15", {10, 20}, {c0, c1, c2}, 0, 15, c1},
        {"steps 10 20: 20", {10, 20}, {c0, c1, c2}, 0, 20, c1},
        {"steps 10 20: 25", {10, 20}, {c0, c1, c2}, 0, 25, c2},
        // A limit beyond the range: 250 is drawn as 100, below it.
        {"steps: 250 as 100", {150}, {c0, c1}, 0, 250, c0},
        {"steps: -7 as 0", {-5}, {c0, c1}, 0, -7, c1},
        {"bands look up as steps", {10, 20}, {c0, c1, c2}, 1, 15, c1},
        {"gradient: 50 mid-grey", {}, {RGB(0, 0, 0), RGB(255, 255, 255)}, 2, 50, RGB(127, 127, 127)},
        {"gradient: 250 as 100", {}, {RGB(0, 0, 0), RGB(255, 255, 255)}, 2, 250, RGB(255, 255, 255)},
        {"gradient: -7 as 0", {}, {RGB(0, 0, 0), RGB(255, 255, 255)}, 2, -7, RGB(0, 0, 0)},
    };
    // Every row runs as longs and as floats and has to give the same colour, although range and
    // value are stored differently.
    for (const int type : {kValueLong, kValueFloat})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << " type " << type);
            CStateColor object = Steps(type, c.limits, c.colours);
            object.m_table.m_nMode = c.mode;
            object.m_value = ValueOf(type, c.value);
            EXPECT_EQ(object.GetCurrentColor(), c.colour);
        }
    }
    // The high byte of a table colour is not part of the colour.
    CStateColor marked = Steps(kValueLong, {}, {0xFF00FF00});
    // 0xFF00FF00 loses its high byte and leaves plain green.
    EXPECT_EQ(marked.GetCurrentColor(), 0x00FF00u);
    // A float value that is no number takes the low end's colour in the gradient, not garbage.
    CStateColor nan = Steps(kValueFloat, {}, {RGB(0, 0, 0), RGB(255, 255, 255)});
    // Needed because Steps leaves the table in step mode, where the value would be compared with
    // limits and not interpolated.
    nan.m_table.m_nMode = CMezek::kModeGradient;
    nan.m_value = LongOrFloat::FromFloat(std::nanf(""));
    EXPECT_EQ(nan.GetCurrentColor(), RGB(0, 0, 0));
}

// Range, value and type flag are converted together, since a range left in the old form would be
// misread under the new type.
TEST_F(StateColorTest, TheValueTypeConvertsRangeAndValue)
{
    CStateColor object = Steps(kValueLong, {}, {c0});
    // -20 is stored by its two's complement bits. The conversion has to read the word as signed,
    // or the low end would become a float of more than four thousand million.
    object.m_table.m_rangeLow = static_cast<DWORD>(-20);
    object.m_value.SetLong(7);
    object.ChangeValueType(kValueFloat);
    // Only the type bits differ from 0x15. The ellipse and its outline are kept.
    EXPECT_EQ(object.m_nFlags, 0x16);
    EXPECT_EQ(object.m_table.m_rangeLow, F(-20.0f));
    EXPECT_EQ(object.m_table.m_rangeHigh, F(100.0f));
    EXPECT_EQ(object.m_value.Float(), 7.0f);
    object.m_value.SetFloat(-1.9f);
    object.ChangeValueType(kValueLong);
    EXPECT_EQ(object.m_nFlags, 0x15);
    EXPECT_EQ(object.m_table.m_rangeLow, static_cast<DWORD>(-20));
    // Truncated towards zero, so -1.9 becomes -1 and not -2.
    EXPECT_EQ(object.m_value.Long(), -1);
}

TEST_F(StateColorTest, RefreshAndCopies)
{
    auto variable = MakeVariable(kValueFloat);
    CStateColor object;
    // Float type with the usual shape and outline, set before Refresh because the type decides how
    // the variable is read.
    object.m_nFlags = 0x16;
    object.SetVar(0, variable.get());
    DeliverFloat(*variable, 12.5f);
    EXPECT_TRUE(object.Refresh());
    // The same value again is no change, so no second repaint is asked for.
    EXPECT_FALSE(object.Refresh());
    EXPECT_EQ(object.m_value.Float(), 12.5f);
    EXPECT_EQ(object.GetValueState(), 0);

    // The index 3 has no effect with a single variable; the name is found at index 0 below.
    object.SetVarName(3, "Lamp");
    object.m_table.m_colors.SetAt(0, c2);
    auto mine = MakeVariable();
    CStateColor target;
    target.SetVar(0, mine.get());
    target.CopyFrom(&object);
    // The copy takes the name, flags, value and table from the source but stays bound to its own
    // variable.
    EXPECT_EQ(target.GetVar(0), mine.get());
    EXPECT_STREQ(target.GetVarName(0), "Lamp");
    EXPECT_EQ(target.m_nFlags, 0x16);
    EXPECT_EQ(target.m_value.Float(), 12.5f);
    EXPECT_EQ(target.m_table.m_colors.GetAt(0), c2);
    std::unique_ptr<CKisRect> clone(object.Clone());
    // A clone has the name only and must be bound anew. It is owned by the unique_ptr, as Clone
    // hands over a raw pointer.
    EXPECT_EQ(clone->GetVar(0), nullptr);
    EXPECT_EQ(korvo::test::StoredBytes(*clone), korvo::test::StoredBytes(object));
}

TEST_F(StateColorTest, ShapesOutlinesAndTheMaskMix)
{
    ObjectApplication application;
    korvo::test::Canvas canvas(260, 80, korvo::test::kWhite);
    CDC& dc = canvas.dc;
    // A black field under the last two shapes, to show the mask mix.
    CBrush black;
    black.CreateSolidBrush(RGB(0, 0, 0));
    // The field starts at x 200. The shape at 170 is 30 wide and ends just before it, so of the
    // shapes below only the one at 215 lies on black.
    RECT field{200, 0, 260, 80};
    dc.FillRect(&field, &black);

    // Draws one shape of 30 x 20 with its top left corner at the given point. The flags replace
    // the whole byte, so every call spells out type, outline, mix and form.
    auto shape = [&](BYTE flags, COLORREF colour, int x, int y, BYTE validity = CKisRect::VALID_SETTLED) {
        // One colour and no limits: whatever the value is, this colour is drawn.
        CStateColor object = Steps(kValueLong, {}, {colour});
        object.m_nFlags = flags;
        object.m_nValidity = validity;
        object.SetRect(RECT{0, 0, 30, 20});
        const POINT at{x, y};
        object.Draw(&dc, &at, nullptr, 1.0f);
    };
    shape(0x01, c0, 10, 10);                          // filled rectangle, no outline
    shape(0x11, c0, 50, 10);                          // ellipse outlined in its own colour
    shape(0x15, c1, 90, 10);                          // ellipse, black outline
    shape(0x05, c2, 130, 10);                         // rectangle, black outline
    shape(0x01, c1, 10, 40, CKisRect::VALID_PAINTED); // not valid: the overlay
    shape(0x09, c0, 170, 40);                         // mask mix over white: the colour
    // The mix behaves like a bitwise and with what is already there: red with white stays red, red
    // with black gives black.
    shape(0x09, c0, 215, 40);                         // mask mix over black: black

    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/state_colours.png").c_str()));
    // An extra copy for viewing, written only when the variable is set. Its result is not checked.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/state_colours.png").c_str());

    // The filled rectangle: its colour to the edges, nothing around.
    EXPECT_EQ(canvas.Row(10, 9, 40), "." + std::string(30, 'r') + ".");
    // Row 29 is the last of the 20 rows that start at 10. Together with row 10 it shows that the
    // fill reaches both edges and that no column is drawn outside.
    EXPECT_EQ(canvas.Row(29, 9, 40), "." + std::string(30, 'r') + ".");
    EXPECT_EQ(canvas.At(10, 30), korvo::test::kWhite);
    // The ellipse in its own colour: corners white, edge and middle red.
    EXPECT_EQ(canvas.At(50, 10), korvo::test::kWhite);
    EXPECT_EQ(canvas.At(65, 20), korvo::test::kRed);
    // The leftmost point at half height. The outline takes the fill colour here, so the edge is
    // red like the middle.
    EXPECT_EQ(canvas.At(50, 20), korvo::test::kRed);
    EXPECT_EQ(canvas.At(65, 10), korvo::test::kRed);
    // The black outline around green.
    EXPECT_EQ(canvas.At(90, 10), korvo::test::kWhite);
    // The topmost point, halfway along the width. The outline is black here while the centre below
    // it is green.
    EXPECT_EQ(canvas.At(105, 10), korvo::test::kBlack);
    EXPECT_EQ(canvas.At(105, 20), korvo::test::kGreen);
    // The rectangle with its black outline.
    EXPECT_EQ(canvas.Row(10, 130, 135), "######");
    // Halfway down, only the first pixel belongs to the outline and the fill follows directly.
    EXPECT_EQ(canvas.Row(20, 130, 135), "#bbbbb");
    // Not valid: the hatch over the green.
    const std::string row = canvas.Row(45, 10, 39);
    // Some green has to remain and some has to be covered, so neither a missing nor a solid
    // overlay passes.
    EXPECT_NE(row.find('g'), std::string::npos);
    EXPECT_NE(row.find_first_not_of('g'), std::string::npos);
    // Mask mix: red over white, black over black.
    EXPECT_EQ(canvas.At(185, 50), korvo::test::kRed);
    // The centre of the shape at 215, 40, which lies wholly on the black field.
    EXPECT_EQ(canvas.At(230, 50), korvo::test::kBlack);
}

namespace
{
// A colour table's own stored form: range maximum, minimum, limits, colours, mode (the
// arrays as archived objects before version 250).
ArchiveBytes& Table(ArchiveBytes& bytes, int version, DWORD high, DWORD low, std::vector<float> limits,
                    std::vector<DWORD> colours, BYTE mode)
{
    // The high end comes before the low one in this form; the oldest layout of the whole object
    // has them the other way round.
    bytes.U32(high).U32(low);
    // Up to version 249 each array carries a class header before its count. The elements
    // themselves are the same in both forms.
    if (version < 250)
        bytes.Object("CDWordArray");
    bytes.Count(static_cast<unsigned>(limits.size()));
    // Limits are written as floats whatever the value type is.
    for (const float limit : limits)
        bytes.F32(limit);
    if (version < 250)
        bytes.Object("CDWordArray");
    bytes.Count(static_cast<unsigned>(colours.size()));
    for (const DWORD colour : colours)
        bytes.U32(colour);
    return bytes.U8(mode);
}

// A state colour of the version: range low..high (as stored words), the limits as stored
// (one more before version 231), the colours, the flags.
Bytes StateColorOfVersion(int version, DWORD low, DWORD high, std::vector<float> limits,
                          std::vector<DWORD> colours, BYTE flags)
{
    // Three layouts follow the base part: from 246 the table in place, from 231 to 245 the table
    // as an archived object, and before that loose fields without a table.
    ArchiveBytes bytes;
    BaseWithMainName(bytes, version, "Lamp");
    if (version >= 246)
    {
        Table(bytes, version, high, low, limits, colours, 0);
    }
    else if (version >= 231)
    {
        // Only the header is added. What follows is the same table form as in the branch above.
        bytes.Object("CMezek");
        Table(bytes, version, high, low, limits, colours, 0);
    }
    else
    {
        // Low before high, then a filler word, and the colours before the limits. There is no
        // mode, so the object has to supply one.
        bytes.U32(low).U32(high).U16(0x4242);
        bytes.Object("CDWordArray").Count(static_cast<unsigned>(colours.size()));
        for (const DWORD colour : colours)
            bytes.U32(colour);
        bytes.Object("CFloatArray").Count(static_cast<unsigned>(limits.size()));
        for (const float limit : limits)
            bytes.F32(limit);
    }
    // The flags come last in each layout. A reader therefore knows the value type only after the
    // range, and has to convert the range afterwards.
    return bytes.U8(flags).Get();
}
} // namespace

TEST_F(StateColorTest, StoredFormOfTheNewestLayout)
{
    CStateColor object;
    // The bytes expected below contain no 5, as the current value is not part of the record.
    object.m_value.SetLong(5); // not stored
    ArchiveBytes golden;
    // After the names come the range from high to low, no limit, one white colour, the mode 0 for
    // steps and the flags.
    const Bytes expected = BaseOfVersion(golden, kProjectFileVersion, "")
                               .Str("")
                               .U32(100)
                               .U32(0)
                               .Count(0)
                               .Count(1)
                               .U32(0xFFFFFF)
                               .U8(0)
                               .U8(0x15)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(object), expected);
    CStateColor changed = Steps(kValueFloat, {25.0f}, {c0, c1});
    changed.SetVarName(0, "Lamp");
    // Float type (2) with the mask mix (8) and neither outline nor ellipse, so that the flags
    // differ from those of a new object.
    changed.m_nFlags = 0x0A;
    const Bytes bytes = korvo::test::StoredBytes(changed);
    CStateColor back;
    korvo::test::LoadBytes(back, bytes);
    EXPECT_EQ(korvo::test::StoredBytes(back), bytes);
    // Ties the builder for the older layouts to the real writer: for the newest version both have
    // to give the same bytes.
    EXPECT_EQ(bytes, StateColorOfVersion(kProjectFileVersion, F(0.0f), F(100.0f), {25.0f}, {c0, c1}, 0x0A));
}

TEST_F(StateColorTest, EveryOlderLayoutReadsIntoTheSameTable)
{
    // The values low, high, limits and flags are put into the record; those beginning with read
    // are what the object must hold afterwards.
    struct Case
    {
        const char* what;
        int version;
        DWORD low;
        DWORD high;
        std::vector<float> limits;
        BYTE flags;
        DWORD readLow;
        DWORD readHigh;
        std::vector<DWORD> readLimits;
        BYTE readFlags;
    };
    const std::vector<DWORD> colours = {c0, c1, c2};
    // Type 0 is a short: only the low half counts and is sign-extended, so 0x1234FFF6 gives -10
    // and 0xABCD0050 gives 80, and the type becomes long (0x10 to 0x11). In the oldest layout the
    // range is stored as whole numbers even for floats, so 10 turns into 10.0, and the last limit,
    // 30, is dropped.
    const Case cases[] = {
        {"newest", kProjectFileVersion, 10, 90, {10, 20}, 0x15, 10, 90, {F(10), F(20)}, 0x15},
        {"own form", 300, 10, 90, {10, 20}, 0x11, 10, 90, {F(10), F(20)}, 0x11},
        {"own form with archived arrays", 246, 10, 90, {10, 20}, 0x11, 10, 90, {F(10), F(20)}, 0x11},
        {"archived table", 240, 10, 90, {10, 20}, 0x11, 10, 90, {F(10), F(20)}, 0x11},
        {"archived table of shorts",
         231,
         0xFFF6,
         90,
         {10, 20},
         0x10,
         static_cast<DWORD>(-10),
         90,
         {F(10), F(20)},
         0x11},
        // The oldest layout: the limits lose their last; the range by the stored type.
        {"220 longs", 220, 10, 90, {10, 20, 30}, 0x11, 10, 90, {F(10), F(20)}, 0x11},
        {"220 floats", 220, 10, 90, {10, 20, 30}, 0x12, F(10.0f), F(90.0f), {F(10), F(20)}, 0x12},
        {"220 shorts",
         220,
         0x1234FFF6,
         0xABCD0050,
         {10, 20, 30},
         0x10,
         static_cast<DWORD>(-10),
         0x50,
         {F(10), F(20)},
         0x11},
        // Type 0 in a newer layout: sign-extended from the low halves.
        {"300 shorts",
         300,
         0x0000FFF6,
         0x00000064,
         {10, 20},
         0x14,
         static_cast<DWORD>(-10),
         100,
         {F(10), F(20)},
         0x15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Selects the layout the reader expects and has to be set before the load.
        SetProjectFileVersion(c.version);
        CStateColor object;
        ASSERT_NO_THROW(korvo::test::LoadBytes(
            object, StateColorOfVersion(c.version, c.low, c.high, c.limits, colours, c.flags)));
        EXPECT_STREQ(object.GetVarName(0), "Lamp");
        EXPECT_EQ(object.m_table.m_rangeLow, c.readLow);
        EXPECT_EQ(object.m_table.m_rangeHigh, c.readHigh);
        EXPECT_EQ(Words(object.m_table.m_limits), c.readLimits);
        // The colours are the same list in every row; no version changes them.
        EXPECT_EQ(Words(object.m_table.m_colors), colours);
        // The oldest layout stores no mode and has to end up with steps as well.
        EXPECT_EQ(object.m_table.m_nMode, CMezek::kModeStep);
        EXPECT_EQ(object.m_nFlags, c.readFlags);
    }
}

TEST_F(StateColorTest, DamagedRecordsAreArchiveErrorsAndLeaveTheObjectAlone)
{
    struct Case
    {
        const char* what;
        int version;
        std::vector<float> limits;
        std::vector<DWORD> colours;
    };
    // The oldest layout needs as many limits as colours, the later ones one fewer. Three colours
    // with one limit fail in the first, two colours with two limits in the second, and a table
    // without a colour fails even where the counts agree.
    const Case cases[] = {
        {"oldest: limits that do not fit the colours", 220, {10}, {c0, c1, c2}},
        {"oldest: no colour", 220, {}, {}},
        {"own form: limits that do not fit the colours", 300, {10, 20}, {c0, c1}},
        {"archived table: no colour", 240, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetProjectFileVersion(c.version);
        // Two colours and the flags 0x05, against 0x11 in every damaged record, so that a partial
        // load would be seen.
        CStateColor object = Steps(kValueLong, {50}, {c0, c1});
        object.m_nFlags = 0x05;
        EXPECT_THROW(
            korvo::test::LoadBytes(object, StateColorOfVersion(c.version, 0, 100, c.limits, c.colours, 0x11)),
            CArchiveException);
        // The checks show that neither the table nor the flags were touched before the record
        // turned out to be damaged.
        EXPECT_EQ(Words(object.m_table.m_colors), (std::vector<DWORD>{c0, c1}));
        EXPECT_EQ(object.m_nFlags, 0x05);
    }
}
