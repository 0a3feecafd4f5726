// The moving bitmap: the place drawn for an index (limited to the list), clipping at every
// edge, transparency, frame and the invalid overlay; the operator's pick of the nearest place
// within reach; the enable rule, value texts, refresh and copies; the stored form with its
// older layouts and damaged records.
#include "korvo/objects/MoveBitmap.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
class MoveBitmapTest : public korvo::test::ProjectFileVersionTest
{};

// Builds an object whose list holds exactly the given places in the given order, so index i in a
// test means the i-th pair passed in. The default rectangle starts at (0, 0), so place and window
// coordinates agree unless a test passes another one.
CMoveBitmap WithPlaces(std::vector<std::pair<WORD, WORD>> places, RECT rect = RECT{0, 0, 100, 60})
{
    CMoveBitmap object;
    // A new object already holds one place at (0, 0); left in, it would shift each index by one.
    object.m_places.RemoveAll();
    for (const auto& [x, y] : places)
        object.m_places.Add(CMoveBitmap::MakePlace(x, y));
    object.SetRect(rect);
    return object;
}
} // namespace

TEST_F(MoveBitmapTest, ANewMovingBitmapHasOnePlaceAndAFrame)
{
    CMoveBitmap object;
    EXPECT_EQ(object.GetTypeId(), 2021);
    ASSERT_EQ(object.GetPlaceCount(), 1);
    EXPECT_EQ(object.m_places.GetAt(0), 0u);
    // The flags and the transparent colour share one stored word, flags in the top byte: 4 and
    // 0xC0C0C0 become the 0x04C0C0C0 that the stored-form test expects.
    EXPECT_EQ(object.m_nFlags, 4);
    EXPECT_EQ(object.m_crTransparent, 0xC0C0C0u);
    EXPECT_EQ(object.m_nBitmap, 0);
    EXPECT_FALSE(object.IsOperable());
    EXPECT_EQ(object.GetCursorId(POINT{}), 5);
    // Variable 0 enables the object and variable 1 carries the index; the other tests bind them by
    // these numbers.
    EXPECT_EQ(object.GetVarCount(), 2);
    EXPECT_EQ(object.HasEnableVar(), 1);
    EXPECT_EQ(object.GetMainVarIndex(POINT{}), 1);
    EXPECT_TRUE(object.NeedsRecalcMetrics());
    EXPECT_TRUE(object.IsResizable());
    EXPECT_EQ(object.GetBitmapCount(), 1);
    // The first argument does not pick among several bitmaps: 7 is passed, and bitmap 0 still
    // reads back as 12.
    object.SetBitmap(7, 12);
    EXPECT_EQ(object.GetBitmap(0), 12);
    EXPECT_STREQ(object.GetVarName(1), "");
    // A number past the last variable gives a null pointer, while an unset name is an empty
    // string, so callers can tell the two apart.
    EXPECT_EQ(object.GetVarName(2), nullptr);
}

TEST_F(MoveBitmapTest, TheIndexIsLimitedToTheListWhereItIsUsed)
{
    // Three places make 0 to 2 the valid indexes.
    CMoveBitmap object = WithPlaces({{1, 1}, {2, 2}, {3, 3}});
    struct Case
    {
        LONG index;
        int shown;
    };
    // Indexes past the end show the last place (7 gives 2) and negative ones the first (-4 gives
    // 0). The two extremes of the 32-bit range would expose a limit computed with arithmetic that
    // overflows.
    for (const Case c :
         {Case{0, 0}, Case{2, 2}, Case{7, 2}, Case{-4, 0}, Case{INT32_MIN, 0}, Case{INT32_MAX, 2}})
    {
        object.m_nIndex = c.index;
        EXPECT_EQ(object.GetShownIndex(), c.shown) << c.index;
        EXPECT_EQ(object.m_nIndex, c.index); // kept as it is
    }
    // The number of places: at least one; new places are (0, 0).
    object.SetPlaceCount(5);
    // Growing from 3 to 5 keeps the old places where they were and appends the new ones at the
    // end.
    EXPECT_EQ(object.GetPlaceCount(), 5);
    EXPECT_EQ(object.m_places.GetAt(4), 0u);
    EXPECT_EQ(object.m_places.GetAt(2), CMoveBitmap::MakePlace(3, 3));
    object.SetPlaceCount(2);
    EXPECT_EQ(object.GetPlaceCount(), 2);
    // A count below one is raised to one. What remains is (1, 1), the first place, because
    // shrinking cuts from the end.
    object.SetPlaceCount(-1);
    EXPECT_EQ(object.GetPlaceCount(), 1);
    EXPECT_EQ(object.m_places.GetAt(0), CMoveBitmap::MakePlace(1, 1));
}

// A press counts up to 20 pixels outside the rectangle. It is turned into rectangle coordinates
// before the distances are compared: (150, 130) becomes (50, 80), which is 40 from place 1 at (50,
// 40) and 50 from place 2 at (90, 50), so 1 is written.
TEST_F(MoveBitmapTest, APickWritesTheNearestPlaceWithinReach)
{
    // The rectangle from (100, 50) to (200, 110).
    struct Case
    {
        const char* what;
        int x;
        int y;
        BOOL taken;
        LONG index;
    };
    // In the last case (121, 60) becomes (21, 10), 11 pixels from place 0 and 9 from place 3. One
    // pixel further left both are 10 away, and the lower index is kept.
    const Case cases[] = {
        {"21 pixels left", 79, 60, FALSE, -1},
        {"20 pixels left: the nearest", 80, 60, TRUE, 0},
        {"21 pixels right", 221, 60, FALSE, -1},
        {"20 pixels below", 150, 130, TRUE, 1},
        {"21 pixels above", 150, 29, FALSE, -1},
        {"on place 2", 190, 100, TRUE, 2},
        // Places 0 (10, 10) and 3 (30, 10): (20, 10) is as near to both; the first wins.
        {"a tie", 120, 60, TRUE, 0},
        {"just nearer to place 3", 121, 60, TRUE, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMoveBitmap object = WithPlaces({{10, 10}, {50, 40}, {90, 50}, {30, 10}}, RECT{100, 50, 200, 110});
        auto variable = MakeVariable();
        // The variable starts at -1, which is no place's index, so a refused press that wrote 0 by
        // mistake would show.
        Deliver(*variable, -1);
        object.SetVar(1, variable.get());
        EXPECT_EQ(object.MouseHit(c.x, c.y), c.taken);
        EXPECT_EQ(variable->GetLong(), c.index);
    }
    // Without an index variable nothing is written.
    CMoveBitmap unbound;
    EXPECT_FALSE(unbound.MouseHit(5, 5));
}

TEST_F(MoveBitmapTest, FarPlacesAreComparedWithoutOverflow)
{
    // Two places far down and right; squares of 65535 do not fit 32 bits, their sum not 32
    // bits unsigned: the one straight below the press is the nearer.
    CMoveBitmap object = WithPlaces({{65535, 65535}, {0, 65535}}, RECT{0, 0, 70000, 70000});
    // From (0, 0) the squared distances are 8589672450 to place 0 and 4294836225 to place 1. Cut
    // to 32 unsigned bits the first becomes 4294705154, which is smaller, and the wrong place
    // would win.
    auto variable = MakeVariable();
    object.SetVar(1, variable.get());
    EXPECT_TRUE(object.MouseHit(0, 0));
    EXPECT_EQ(variable->GetLong(), 1);
    // From the far corner place 0 is 4465 away on both axes, while place 1 is 70000 away
    // horizontally, so the answer changes to 0.
    EXPECT_TRUE(object.MouseHit(70000, 70000));
    EXPECT_EQ(variable->GetLong(), 0);
}

TEST_F(MoveBitmapTest, TheEnableVariableAndTheValueText)
{
    struct Case
    {
        const char* what;
        int type;
        double value;
        WORD quality;
        BOOL enabled;
    };
    // Any non-zero value enables, -1 included, but only with good quality: the bad 1 leaves the
    // object disabled.
    const Case cases[] = {
        {"long -1", kValueLong, -1, CPMaker::kQualityGood, TRUE},
        {"long 0", kValueLong, 0, CPMaker::kQualityGood, FALSE},
        {"float -1.0", kValueFloat, -1.0, CPMaker::kQualityGood, TRUE},
        {"float 0.0", kValueFloat, 0.0, CPMaker::kQualityGood, FALSE},
        {"bad long 1", kValueLong, 1, CPMaker::kQualityBad, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto enable = MakeVariable(c.type);
        // The table keeps its values as double, so each is converted to the variable's own type
        // before it is delivered.
        if (c.type == kValueLong)
            Deliver(*enable, static_cast<LONG>(c.value), c.quality);
        else
            DeliverFloat(*enable, static_cast<float>(c.value), c.quality);
        CMoveBitmap object;
        // With no enable variable bound the object counts as enabled.
        EXPECT_TRUE(object.IsEnabled());
        object.SetVar(0, enable.get());
        EXPECT_EQ(object.IsEnabled(), c.enabled);
    }
    auto index = MakeVariable();
    Deliver(*index, -12);
    CMoveBitmap object;
    CString text;
    object.GetValueText(index.get(), text);
    EXPECT_EQ(text, "-12");
    Deliver(*index, 3, CPMaker::kQualityBad);
    // The same string is passed again, so the old "-12" must be cleared: a value of bad quality
    // gives an empty text, not the last number.
    object.GetValueText(index.get(), text);
    EXPECT_EQ(text, "");
}

TEST_F(MoveBitmapTest, RefreshAndCopies)
{
    auto index = MakeVariable();
    auto enable = MakeVariable();
    CMoveBitmap object = WithPlaces({{1, 2}, {3, 4}});
    // With no variable bound there is nothing to take over, so no change is reported.
    EXPECT_FALSE(object.Refresh());
    object.SetVar(1, index.get());
    object.SetVar(0, enable.get());
    Deliver(*index, 1);
    // The first refresh after a delivery takes the value into m_nIndex and reports a change; the
    // second finds nothing new and must report none.
    EXPECT_TRUE(object.Refresh());
    EXPECT_EQ(object.m_nIndex, 1);
    EXPECT_FALSE(object.Refresh());
    EXPECT_EQ(object.GetValueState(), 0);
    object.SetVarName(0, "Allowed");
    object.SetVarName(1, "Position");
    object.m_nFlags = 0x03;
    object.m_crTransparent = RGB(1, 2, 3);
    object.m_nBitmap = 4;

    // CopyFrom takes the names and the index but leaves the bindings alone: the target keeps its
    // own variable 1, and its variable 0 stays unbound although the source has one.
    auto mine = MakeVariable();
    CMoveBitmap target;
    target.SetVar(1, mine.get());
    target.CopyFrom(&object);
    EXPECT_EQ(target.GetVar(1), mine.get());
    EXPECT_EQ(target.GetVar(0), nullptr);
    EXPECT_STREQ(target.GetVarName(0), "Allowed");
    // The index is not part of the stored form, so the byte comparison below would not notice if
    // it were lost.
    EXPECT_EQ(target.m_nIndex, 1);
    EXPECT_EQ(korvo::test::StoredBytes(target), korvo::test::StoredBytes(object));
    // Clone hands over ownership of the new object. Unlike its source it has no variables bound.
    std::unique_ptr<CKisRect> clone(object.Clone());
    EXPECT_EQ(clone->GetVar(0), nullptr);
    EXPECT_EQ(clone->GetVar(1), nullptr);
    EXPECT_EQ(korvo::test::StoredBytes(*clone), korvo::test::StoredBytes(object));
}

TEST_F(MoveBitmapTest, ThePlaceDrawnClippedTransparentFramedAndInvalid)
{
    ObjectApplication application;
    // The bitmap has to be a file entered in the application's table, because the object refers to
    // it only by its number there.
    const std::string folder = korvo::test::NewTestFolder();
    // 10 x 10: red with a magenta top row.
    const WORD bitmap = static_cast<WORD>(application.tables.AddBitmap(korvo::test::WriteBitmap(
        folder, "mover.bmp", 10, 10, [](int, int y) { return y == 0 ? RGB(255, 0, 255) : RGB(255, 0, 0); })));
    korvo::test::Canvas canvas(260, 60, korvo::test::kWhite);
    CDC& dc = canvas.dc;
    // Draws one object of 40 x 30 pixels with its top left corner at (x, 10). The calls step x by
    // 50, which leaves ten white columns between neighbours, so a bitmap that spills over its edge
    // shows.
    auto draw = [&](std::vector<std::pair<WORD, WORD>> places, LONG index, BYTE flags, int x,
                    BYTE validity = CKisRect::VALID_SETTLED) {
        CMoveBitmap object = WithPlaces(places, RECT{0, 0, 40, 30});
        object.m_nBitmap = bitmap;
        object.m_nIndex = index;
        object.m_nFlags = flags;
        object.m_crTransparent = RGB(255, 0, 255);
        object.m_nValidity = validity;
        const POINT at{x, 10};
        object.Draw(&dc, &at, nullptr, 1.0f);
    };
    // Index 7 of 3 draws place 2; opaque, no frame.
    draw({{0, 0}, {10, 0}, {20, 5}}, 7, 0, 10);
    // Index -4 draws place 0; transparent (the magenta row left out), framed.
    draw({{5, 5}, {20, 0}}, -4, CMoveBitmap::kTransparent | CMoveBitmap::kFrame, 60);
    // Near the right and bottom edges: only the part inside.
    draw({{35, 26}}, 0, CMoveBitmap::kFrame, 110);
    // x of 65535 lies beyond the right edge: nothing but the frame.
    draw({{65535, 0}}, 0, CMoveBitmap::kFrame, 160);
    // Not valid: the overlay over the bitmap.
    draw({{0, 0}}, 0, 0, 210, CKisRect::VALID_PAINTED);

    const std::string path = folder + "/moving_bitmaps.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    // With the environment variable set, a second copy goes to that folder for viewing; whether
    // that save succeeds does not affect the test.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/moving_bitmaps.png").c_str());

    const COLORREF magenta = RGB(255, 0, 255);
    // Place 2 at (20, 5): the magenta row at y 15, red below, x 30..39.
    EXPECT_EQ(canvas.At(30, 15), magenta);
    // Both ends of a row are included: 29 to 40 gives twelve pixels, the ten red ones and one
    // white on each side.
    EXPECT_EQ(canvas.Row(16, 29, 40), ".rrrrrrrrrr.");
    EXPECT_EQ(canvas.At(30, 14), korvo::test::kWhite);
    // Place 0 at (5, 5), transparent: the magenta row not drawn.
    EXPECT_EQ(canvas.Row(15, 64, 75), "............");
    // The object starts at x 60 and the place adds 5, so the red lies at 65 to 74. It begins one
    // row below the place's top, since the magenta row is left out.
    EXPECT_EQ(canvas.Row(16, 64, 75), ".rrrrrrrrrr.");
    EXPECT_EQ(canvas.Row(10, 60, 62), "###");
    // Clipped at (35, 26) in 40 x 30: 5 x 4 pixels; the frame covers the last column and row.
    EXPECT_EQ(canvas.Row(35, 144, 150), ".....#.");
    // Row 36 is 10 + 26, the bitmap's magenta top row, here shown as question marks. Of the five
    // columns that fit, 145 to 149, the last lies under the frame.
    EXPECT_EQ(canvas.Row(36, 144, 150), ".????#.");
    EXPECT_EQ(canvas.Row(38, 144, 150), ".rrrr#.");
    // The frame's bottom line is at y 39, the last row inside the rectangle (10 + 30 - 1); row 40
    // must already be white.
    EXPECT_EQ(canvas.Row(39, 144, 150), "######.");
    EXPECT_EQ(canvas.Row(40, 144, 150), ".......");
    // Beyond the right edge: the frame alone.
    EXPECT_EQ(canvas.Row(20, 160, 199), "#......................................#");
    // Not valid: some of the red stays red, some does not.
    const std::string row = canvas.Row(14, 210, 219);
    // Row 14 lies in the red part of the bitmap. The test fixes no overlay pattern, only that some
    // pixels are covered and some show through.
    EXPECT_NE(row.find('r'), std::string::npos);
    EXPECT_NE(row.find_first_not_of('r'), std::string::npos);
}

namespace
{
// Builds the record as the given version stored it, with the same content throughout, so the
// reading tests can expect the same object. A null name leaves out the bitmap's name and a
// nameCount other than 2 breaks the name list; both serve the damaged records.
Bytes MoveBitmapOfVersion(int version, WORD bitmap, std::vector<DWORD> places, const char* name = "b.bmp",
                          int nameCount = 2)
{
    ArchiveBytes bytes;
    BaseOfVersion(bytes, version, "Position");
    // Above 302 both names are stored as a counted list, from 251 to 302 only the index variable's
    // name, and up to 250 none here: "Position" can then come only from the base record.
    if (version > 302)
    {
        bytes.Count(static_cast<unsigned>(nameCount));
        for (int i = 0; i < nameCount; ++i)
            bytes.Str(i == 0 ? "Allowed" : "Position");
    }
    else if (version > 250)
    {
        bytes.Str("Position");
    }
    // The top byte holds the flags (0x03), the lower three the transparent colour (0x123456).
    bytes.U32(0x03123456).U16(bitmap);
    // Above 234 the list is a bare count and its values; before that it is an archived object,
    // which puts class information ahead of the count.
    if (version > 234)
        bytes.Count(static_cast<unsigned>(places.size()));
    else
        bytes.Object("CDWordArray").Count(static_cast<unsigned>(places.size()));
    for (const DWORD place : places)
        bytes.U32(place);
    // The bitmap number 0xFFFF marks a bitmap stored by name, and the name then ends the record.
    if (bitmap == 0xFFFF && name)
        bytes.Str(name);
    return bytes.Get();
}
} // namespace

TEST_F(MoveBitmapTest, StoredFormOfTheNewestLayout)
{
    CMoveBitmap object;
    object.m_nIndex = 5; // not stored
    ArchiveBytes golden;
    const Bytes expected = korvo::test::DefaultBase(golden)
                               .Count(2)
                               .Str("")
                               .Str("")
                               .U32(0x04C0C0C0)
                               .U16(0)
                               .Count(1)
                               .U32(0)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(object), expected);
    CMoveBitmap read;
    // Set to a value other than 0 beforehand, to show that loading resets the index instead of
    // leaving it.
    read.m_nIndex = 9;
    korvo::test::LoadBytes(read, MoveBitmapOfVersion(kProjectFileVersion, 6, {0x00010002, 0x00030004}));
    EXPECT_EQ(read.m_nIndex, 0);
    EXPECT_EQ(korvo::test::StoredBytes(read),
              MoveBitmapOfVersion(kProjectFileVersion, 6, {0x00010002, 0x00030004}));
}

TEST_F(MoveBitmapTest, EveryOlderLayoutReadsIntoTheSameObject)
{
    // The versions sit on both sides of each change of layout: 303 and 302, 251 and 250, 235 and
    // 234.
    for (const int version : {kProjectFileVersion, 303, 302, 260, 251, 250, 235, 234, 230})
    {
        // 6 is a plain bitmap number, kept as read; 0xFFFF means a name follows, which the
        // document turns into a number.
        for (const WORD bitmap : {WORD(6), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " bitmap " << bitmap);
            korvo::test::RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            // The links must be in place while the object loads, because that is when the name is
            // handed to the document.
            const CScopedGraphicObjectLinks scope(links);
            SetProjectFileVersion(version);
            CMoveBitmap object;
            ASSERT_NO_THROW(
                korvo::test::LoadBytes(object, MoveBitmapOfVersion(version, bitmap, {0x00010002, 7})));
            // Older records have no name for the enable variable, so it must read as empty.
            EXPECT_STREQ(object.GetVarName(0), version > 302 ? "Allowed" : "");
            EXPECT_STREQ(object.GetVarName(1), "Position");
            EXPECT_EQ(object.m_crTransparent, 0x123456u);
            EXPECT_EQ(object.m_nFlags, 0x03);
            ASSERT_EQ(object.GetPlaceCount(), 2);
            EXPECT_EQ(object.m_places.GetAt(0), 0x00010002u);
            if (bitmap == 0xFFFF)
            {
                EXPECT_EQ(document.bitmaps, std::vector<std::string>{"b.bmp"});
                EXPECT_EQ(object.m_nBitmap, 20);
            }
            else
            {
                EXPECT_TRUE(document.bitmaps.empty());
                EXPECT_EQ(object.m_nBitmap, 6);
            }
        }
    }
    // A stored list without places reads as one place (0, 0).
    SetProjectFileVersion(kProjectFileVersion);
    // The object starts with two other places, so finding one at (0, 0) proves that the list was
    // replaced and not just left as it was.
    CMoveBitmap empty = WithPlaces({{4, 4}, {5, 5}});
    korvo::test::LoadBytes(empty, MoveBitmapOfVersion(kProjectFileVersion, 6, {}));
    ASSERT_EQ(empty.GetPlaceCount(), 1);
    EXPECT_EQ(empty.m_places.GetAt(0), 0u);
}

TEST_F(MoveBitmapTest, DamagedRecordsAreArchiveErrorsAndLeaveTheObjectAlone)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes cut = MoveBitmapOfVersion(kProjectFileVersion, 6, {1, 2});
    // The record ends with the four bytes of the last place, so cutting two leaves half a value,
    // after the names, colour and first place have been read.
    cut.resize(cut.size() - 2);
    const Case cases[] = {
        {"three names", MoveBitmapOfVersion(kProjectFileVersion, 6, {1}, nullptr, 3)},
        {"a named bitmap without its name", MoveBitmapOfVersion(kProjectFileVersion, 0xFFFF, {1}, nullptr)},
        {"a cut record", cut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        CMoveBitmap object = WithPlaces({{4, 4}, {5, 5}, {6, 6}});
        object.SetVarName(1, "Mine");
        EXPECT_THROW(korvo::test::LoadBytes(object, c.bytes), CArchiveException);
        // Names and places may already have been read when the fault is met, so loading must not
        // change the object before the whole record is in. The document must not have been asked
        // for a bitmap either.
        EXPECT_EQ(object.GetPlaceCount(), 3);
        EXPECT_STREQ(object.GetVarName(1), "Mine");
        EXPECT_TRUE(document.bitmaps.empty());
    }
}
