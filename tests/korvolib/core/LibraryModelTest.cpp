// The library manager's model: the object base in its library form (defaults, base answers,
// the fixed flag that is never stored, copies, the stretch rule's single-precision vertical
// factor, the layout-flags dialog's rules), and the stored forms and copies of items and groups.
#include "korvo/objects/KisRect.h"
#include "korvo/objects/LayoutFlagsDlg.h"
#include "korvo/objects/Ramec.h"
#include "korvo/util/FileVersions.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// The six boxes have consecutive ids. In the flag byte they stand for 0x01, 0x02, 0x08, 0x10, 0x20
// and 0x40 in this order; bits 2 and 7 have no box.
constexpr int kStretch = CLayoutFlagsDlg::kFirstBoxId;
constexpr int kProportional = kStretch + 1;
constexpr int kKeepLeft = kStretch + 2;
constexpr int kFollowRight = kStretch + 3;
constexpr int kKeepTop = kStretch + 4;
constexpr int kFollowBottom = kStretch + 5;

// A RECT lists left, top, right, bottom, while a DESIGNRECT lists top, left, bottom, right. The
// same four numbers in braces therefore mean different edges in the two helpers.
void ExpectRect(const RECT& rect, const RECT& expected)
{
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right, expected.right);
    EXPECT_EQ(rect.bottom, expected.bottom);
}

void ExpectDesign(const DESIGNRECT& design, const DESIGNRECT& expected)
{
    EXPECT_EQ(design.top, expected.top);
    EXPECT_EQ(design.left, expected.left);
    EXPECT_EQ(design.bottom, expected.bottom);
    EXPECT_EQ(design.right, expected.right);
}

// A frame in a known place: design (1, 2, 3, 4), screen (10, 20, 30, 40).
CRamec* MakeFrame(BYTE layout = 0x03)
{
    // The default layout 0x03 is stretch with proportional. The design and screen rectangles are
    // unrelated on purpose, so a mix-up between them shows.
    auto* frame = new CRamec;
    frame->m_rcDesign = {1, 2, 3, 4};
    frame->m_rect = {10, 20, 30, 40};
    frame->m_nLayout = layout;
    return frame;
}

COneItem* MakeItem(const char* name)
{
    auto* item = new COneItem;
    item->m_strName = name;
    // Both rectangles are 60 wide and 50 high; the numbers only look swapped because the two types
    // order their edges differently.
    item->m_rcDesign = {0, 0, 50, 60};
    item->m_rect = {0, 0, 60, 50};
    item->m_nFlags = COneItem::kResizable | COneItem::kFixed;
    // The item takes over the frame, as the group later takes over the item.
    item->AddObject(MakeFrame());
    return item;
}

// If the bytes are refused, the exception passes through and the half-read object is freed by its
// pointer.
template <class T> std::unique_ptr<T> ReadBack(const Bytes& bytes)
{
    auto object = std::make_unique<T>();
    LoadBytes(*object, bytes);
    return object;
}

class LibraryModelTest : public testing::Test
{
protected:
    // The test of the older layouts sets the shared file version and leaves it set, so it is reset
    // here for the next test.
    void TearDown() override { ResetFileVersions(); }
};
} // namespace

TEST_F(LibraryModelTest, ANewObjectAndTheBaseAnswers)
{
    CKisRect object;
    ExpectRect(object.m_rect, {0, 0, 20, 20});
    ExpectDesign(object.m_rcDesign, {0, 0, 20, 20});
    EXPECT_EQ(object.m_nLayout, CKisRect::LAYOUT_SCALE | CKisRect::LAYOUT_UNIFORM);
    EXPECT_FALSE(object.IsFixed());
    EXPECT_EQ(object.GetTypeId(), 2000);
    EXPECT_TRUE(object.IsDynamic());
    EXPECT_FALSE(object.IsLine());
    EXPECT_TRUE(object.IsResizable());
    EXPECT_TRUE(object.AllowsVarSwitch());
    EXPECT_TRUE(object.IsEnabled());
    EXPECT_TRUE(object.AllowsNumericValue());
    EXPECT_FALSE(object.AllowsTextValue());
    // The base class has no copy. The clone tests use a plain CKisRect for this reason, as the
    // object that makes a copy fail.
    EXPECT_EQ(object.Clone(), nullptr);
    // No variable binding: neither the join dialog nor the property dialog on a copy is run.
    EXPECT_EQ(object.LinkVariables(nullptr, nullptr, 0), 0);
    EXPECT_EQ(object.LinkVariables(nullptr, nullptr, 1), 0);

    // Edges included, one past them not.
    object.SetRect({10, 20, 30, 40});
    const struct
    {
        int x, y;
        BOOL hit;
    } points[] = {{10, 20, TRUE},  {30, 40, TRUE},  {20, 30, TRUE}, {9, 30, FALSE},
                  {31, 30, FALSE}, {20, 19, FALSE}, {20, 41, FALSE}};
    for (const auto& p : points)
        EXPECT_EQ(object.HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST_F(LibraryModelTest, TheFixedFlagIsNeverStored)
{
    CKisRect fixed;
    fixed.SetRect({10, 20, 30, 40});
    // 0x85 sets bits 7, 2 and 0. Both objects get the same byte, so the fixed flag is the one
    // difference between them.
    fixed.m_nLayout = 0x85;
    CKisRect loose;
    loose.SetRect({10, 20, 30, 40});
    loose.m_nLayout = 0x85;
    fixed.SetFixed(1);
    ASSERT_TRUE(fixed.IsFixed());
    const Bytes bytes = StoredBytes(fixed);
    // Equal bytes prove that the flag leaves no trace, neither in the layout byte nor as a byte of
    // its own.
    EXPECT_EQ(bytes, StoredBytes(loose));
    // SetRect sets the design rectangle too. It is stored first, in 16 bits as top, left, bottom,
    // right; the screen rectangle follows in 32 bits as left, top, right, bottom, then the layout
    // byte as it is, bits 2 and 7 included.
    EXPECT_EQ(bytes,
              ArchiveBytes().U16(20).U16(10).U16(40).U16(30).I32(10).I32(20).I32(30).I32(40).U8(0x85).Get());

    // A read never makes an object fixed nor frees a fixed one: the flag lasts while the
    // library is open.
    CKisRect read;
    LoadBytes(read, bytes);
    EXPECT_FALSE(read.IsFixed());
    LoadBytes(fixed, bytes);
    EXPECT_TRUE(fixed.IsFixed());
}

TEST_F(LibraryModelTest, CopiesTakeTheFixedFlagAndKeepTheTargetsBits2And7)
{
    CKisRect source;
    source.m_rcDesign = {1, 2, 3, 4};
    source.m_rect = {10, 20, 30, 40};
    // With all bits set in the source, any bit that the copy should not bring over becomes visible
    // in the target.
    source.m_nLayout = 0xFF;
    source.SetFixed(1);

    CKisRect target;
    target.m_nLayout = 0x80; // bit 7 set, bit 2 clear
    target.CopyBaseFrom(source);
    // The target takes the six layout bits, keeps its own bit 7 and doesn't receive the source's
    // bit 2.
    EXPECT_EQ(target.m_nLayout, 0x80 | CKisRect::LAYOUT_MEANINGFUL);
    EXPECT_TRUE(target.IsFixed());
    ExpectDesign(target.m_rcDesign, {1, 2, 3, 4});
    ExpectRect(target.m_rect, {10, 20, 30, 40});

    source.SetFixed(0);
    // Now the source has bit 2 alone. The copy clears the six bits in the target and leaves 0x80,
    // so bits are taken away as well as added.
    source.m_nLayout = 0x04;
    target.CopyBaseFrom(source);
    EXPECT_EQ(target.m_nLayout, 0x80);
    EXPECT_FALSE(target.IsFixed());

    source.SetFixed(1);
    CKisRect copy(source);
    EXPECT_TRUE(copy.IsFixed());
    // A copy-constructed object has no earlier bits to keep, so bit 2 of the source is dropped and
    // 0 remains, not the default layout of a new object.
    EXPECT_EQ(copy.m_nLayout, 0x00);

    // The object classes' copies start with the base copy.
    CRamec frame;
    frame.SetFixed(1);
    std::unique_ptr<CKisRect> cloned(frame.Clone());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->IsFixed());
}

TEST_F(LibraryModelTest, LayoutCases)
{
    // Both design rectangles are given as top, left, bottom, right; the placed and expected ones
    // as left, top, right, bottom. The object at {10, 20, 30, 40} therefore spans 20 to 40 across
    // and 10 to 30 down.
    struct Case
    {
        const char* name;
        BYTE flags;
        DESIGNRECT object;
        DESIGNRECT item;
        RECT placed;
        RECT expected;
    };
    // Most cases double the item from 100 to 200. With the size kept, the centre (30, 20) moves to
    // (60, 40) and the 20 by 20 object lies at 50, 30, 70, 50. A right edge that follows keeps its
    // distance of 60 from the item's edge: 200 - 60 = 140. In the shrunken item the same distance
    // gives 30 - 60 = -30, which is clamped to 0.
    const Case cases[] = {
        // 1: proportional with stretch scales every edge.
        {"proportional stretch",
         0x03,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {40, 20, 80, 60}},
        // 2: proportional without stretch keeps the size and scales the centre.
        {"proportional, size kept",
         0x02,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {50, 30, 70, 50}},
        // 3: stretch only, per edge; the vertical factor is taken in single precision: 0.7f
        // times 5 is just below 3.5, where the double product rounds up to 4.
        {"stretch, vertical factor in single precision",
         0x01,
         {5, 0, 5, 10},
         {0, 0, 10, 10},
         {0, 0, 7, 7},
         {0, 3, 7, 3}},
        {"stretch, left kept, right follows",
         0x19,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {20, 20, 140, 60}},
        {"stretch, top kept, bottom follows",
         0x61,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {40, 10, 80, 130}},
        // 4: neither: unchanged, or moved with the right or bottom edge at its size.
        {"neither", 0x00, {10, 20, 30, 40}, {0, 0, 100, 100}, {0, 0, 200, 200}, {20, 10, 40, 30}},
        {"neither, moves with right and bottom",
         0x50,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {120, 110, 140, 130}},
        // 5: clamp. The item shrinks below the object's distance from the right edge.
        {"follows the right edge of a shrunken item",
         0x10,
         {10, 20, 30, 40},
         {0, 0, 100, 100},
         {0, 0, 30, 100},
         {0, 10, 0, 30}},
        {"clamped to the item",
         0x03,
         {-10, -5, 150, 120},
         {0, 0, 100, 100},
         {0, 0, 200, 200},
         {0, 0, 200, 200}},
        // Safe form: an item without design height leaves the vertical axis unscaled.
        {"zero design height", 0x03, {10, 20, 30, 40}, {0, 0, 0, 100}, {0, 0, 200, 200}, {40, 10, 80, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKisRect object;
        object.m_nLayout = c.flags;
        object.m_rcDesign = c.object;
        // Places the object in the item's new screen rectangle, using the ratio between that and
        // the item's design rectangle.
        object.Layout(c.item, c.placed);
        ExpectRect(object.m_rect, c.expected);
        // The design rectangle must not change: each layout starts from it again, so rounding
        // doesn't add up over repeated resizes.
        ExpectDesign(object.m_rcDesign, c.object);
    }
}

TEST_F(LibraryModelTest, LayoutFlagsDialogRules)
{
    struct Case
    {
        const char* name;
        BYTE before;
        int box;
        bool sizeFixed;
        BYTE after;
    };
    // Each case is one click on a flag byte. For example 0x79 has stretch and all four edges set;
    // clearing stretch leaves 0x78, and as both keep edges are set, the follow edges 0x10 and 0x40
    // drop out and 0x28 remains.
    const Case cases[] = {
        {"stretch toggles", 0x00, kStretch, false, 0x01},
        {"size fixed: stretch never changes", 0x00, kStretch, true, 0x00},
        {"size fixed: stretch never cleared", 0x01, kStretch, true, 0x01},
        {"proportional toggles", 0x01, kProportional, false, 0x03},
        {"edges disabled while proportional", 0x02, kKeepLeft, false, 0x02},
        {"keep left clears follow right without stretch", 0x10, kKeepLeft, false, 0x08},
        {"follow right clears keep left without stretch", 0x08, kFollowRight, false, 0x10},
        {"keep top clears follow bottom without stretch", 0x40, kKeepTop, false, 0x20},
        {"follow bottom clears keep top without stretch", 0x20, kFollowBottom, false, 0x40},
        {"with stretch both edges may be set", 0x09, kFollowRight, false, 0x19},
        {"clearing stretch drops follow right and bottom where keep is set", 0x79, kStretch, false, 0x28},
        {"clearing stretch keeps a follow edge alone", 0x51, kStretch, false, 0x50},
        {"bits 2 and 7 stay", 0x84, kKeepTop, false, 0xA4},
        {"another control changes nothing", 0x03, 1, false, 0x03},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLayoutFlagsDlg::ClickBox(c.before, c.box, c.sizeFixed), c.after);
    }
    // A fixed size disables the stretch box alone; the proportional box stays available.
    EXPECT_FALSE(CLayoutFlagsDlg::IsBoxEnabled(0x00, kStretch, true));
    EXPECT_TRUE(CLayoutFlagsDlg::IsBoxEnabled(0x02, kProportional, true));
    // The proportional flag disables the four edge boxes, the stretch flag doesn't.
    for (int box = kKeepLeft; box <= kFollowBottom; ++box)
    {
        EXPECT_FALSE(CLayoutFlagsDlg::IsBoxEnabled(0x02, box, false));
        EXPECT_TRUE(CLayoutFlagsDlg::IsBoxEnabled(0x01, box, false));
    }
}

TEST_F(LibraryModelTest, StoredFormsOfAnItemAndAGroup)
{
    COneLib group;
    group.m_strName = "Pumps";
    group.AddItem(MakeItem("P1"));
    ArchiveBytes expected;
    expected.Str("Pumps").Object("CObArray").Count(1).Object("COneItem").Str("P1");
    // The design rectangle as top, left, bottom, right, then the screen rectangle as left, top,
    // right, bottom, then the two item flags as 0x03.
    expected.U16(0).U16(0).U16(50).U16(60).I32(0).I32(0).I32(60).I32(50).U8(0x03);
    // The frame's part is taken from the frame's own stored form, so this test pins the item and
    // group format and doesn't depend on the frame's.
    expected.Object("CObArray").Count(1).Object("CRamec").Raw(StoredBytes(*group.GetItem(0)->GetObject(0)));
    EXPECT_EQ(StoredBytes(group), expected.Get());

    const auto read = ReadBack<COneLib>(StoredBytes(group));
    EXPECT_EQ(std::string(read->m_strName.GetString()), "Pumps");
    ASSERT_EQ(read->GetItemCount(), 1);
    const COneItem& item = *read->GetItem(0);
    EXPECT_EQ(std::string(item.m_strName.GetString()), "P1");
    ExpectDesign(item.m_rcDesign, {0, 0, 50, 60});
    ExpectRect(item.m_rect, {0, 0, 60, 50});
    EXPECT_EQ(item.m_nFlags, COneItem::kResizable | COneItem::kFixed);
    ASSERT_EQ(item.GetObjectCount(), 1);
    EXPECT_NE(dynamic_cast<CRamec*>(item.GetObject(0)), nullptr);
    // Storing the read group again also covers the frame's fields, which are not compared one by
    // one.
    EXPECT_EQ(StoredBytes(*read), StoredBytes(group));
}

TEST_F(LibraryModelTest, OlderItemLayoutsByFileVersion)
{
    // Design rectangle 1, 2, 3, 4 (top, left, bottom, right), screen 10, 20, 30, 40 (left,
    // top, right, bottom), no objects (a stored null array).
    struct Case
    {
        int version;
        Bytes bytes;
    };
    // 249 and 250 differ in the width of the numbers, 305 and 306 in the order and width of the
    // design rectangle. All four have to give the same item.
    const Case cases[] = {
        {249, ArchiveBytes()
                  .Str("A")
                  .U16(2)
                  .U16(1)
                  .U16(4)
                  .U16(3)
                  .U16(10)
                  .U16(20)
                  .U16(30)
                  .U16(40)
                  .U8(1)
                  .Null()
                  .Get()},
        {250, ArchiveBytes()
                  .Str("A")
                  .I32(2)
                  .I32(1)
                  .I32(4)
                  .I32(3)
                  .I32(10)
                  .I32(20)
                  .I32(30)
                  .I32(40)
                  .U8(1)
                  .Null()
                  .Get()},
        {305, ArchiveBytes()
                  .Str("A")
                  .I32(2)
                  .I32(1)
                  .I32(4)
                  .I32(3)
                  .I32(10)
                  .I32(20)
                  .I32(30)
                  .I32(40)
                  .U8(1)
                  .Null()
                  .Get()},
        {306, ArchiveBytes()
                  .Str("A")
                  .U16(1)
                  .U16(2)
                  .U16(3)
                  .U16(4)
                  .I32(10)
                  .I32(20)
                  .I32(30)
                  .I32(40)
                  .U8(1)
                  .Null()
                  .Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The stored item carries no version of its own; its read goes by the shared file version,
        // which a library read sets from the file's magic.
        SetProjectFileVersion(c.version);
        const auto item = ReadBack<COneItem>(c.bytes);
        ExpectDesign(item->m_rcDesign, {1, 2, 3, 4});
        ExpectRect(item->m_rect, {10, 20, 30, 40});
        EXPECT_EQ(item->GetObjectCount(), 0);
    }
}

TEST_F(LibraryModelTest, DamagedItemsLeaveNothingBehind)
{
    // A complete and valid start of an item, up to its flags. The damage in each case therefore
    // lies in the object array behind it.
    const Bytes head =
        ArchiveBytes().Str("A").U16(0).U16(0).U16(1).U16(1).I32(0).I32(0).I32(1).I32(1).U8(1).Get();
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // In the back-reference case the archive numbers the class CObArray as 1 and the array itself
    // as 2, so reference 2 makes the array its own element. The announced 60000 objects have to be
    // refused because no bytes follow them.
    const Case cases[] = {
        // A group where an object belongs.
        {"foreign class",
         ArchiveBytes().Raw(head).Object("CObArray").Count(1).Object("COneLib").Str("X").Null().Get()},
        // More objects announced than the bytes left could hold.
        {"count beyond the bytes", ArchiveBytes().Raw(head).Object("CObArray").Count(60000).Get()},
        // The array itself referred to again as its own element.
        {"back-reference", ArchiveBytes().Raw(head).Object("CObArray").Count(1).BackReference(2).Get()},
        {"cut short", ArchiveBytes().Raw(head).Object("CObArray").Count(2).Object("CRamec").U16(1).Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        COneItem item;
        // The item already holds an object when the read fails, so both the old object and those
        // read so far have to be released exactly once.
        item.AddObject(MakeFrame());
        EXPECT_THROW(LoadBytes(item, c.bytes), CArchiveException);
    }
}

TEST_F(LibraryModelTest, ClonesAreAllOrNothing)
{
    COneLib group;
    group.m_strName = "Valves";
    group.AddItem(MakeItem("V1"));
    group.AddItem(MakeItem("V2"));
    // The fixed flag is not part of the stored bytes, so the byte comparison below cannot see it
    // and it is checked separately on the copy.
    group.GetItem(1)->GetObject(0)->SetFixed(1);

    std::unique_ptr<COneLib> copy(group.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(StoredBytes(*copy), StoredBytes(group));
    ASSERT_EQ(copy->GetItemCount(), 2);
    // Different pointers at both levels show that items and objects are copied and not shared;
    // shared ones would be deleted twice.
    EXPECT_NE(copy->GetItem(0), group.GetItem(0));
    EXPECT_NE(copy->GetItem(0)->GetObject(0), group.GetItem(0)->GetObject(0));
    EXPECT_TRUE(copy->GetItem(1)->GetObject(0)->IsFixed());

    // The plain base has no copy: the item holding one has none, nor has its group (and the
    // partial copies are gone, which the leak check sees).
    group.GetItem(1)->AddObject(new CKisRect);
    EXPECT_EQ(group.GetItem(1)->Clone(), nullptr);
    EXPECT_EQ(group.Clone(), nullptr);
}
