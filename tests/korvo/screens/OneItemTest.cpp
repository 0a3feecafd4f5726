// Library items and line items: stored forms (golden bytes) with their older layouts, the
// objects they own, damaged object arrays, value states, refresh, clones and copies, hit
// tests, the line's geometry, the dialogs on copies, and a picture of items and lines.
#include "korvo/screens/OneItem.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/util/FileVersions.h"

#include "lang/Resource.h"
#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

// A graphic object with one font, one bitmap and a clone, as the object classes will have.
class COneItemTestObject : public CKisRect
{
    DECLARE_SERIAL(COneItemTestObject)
public:
    // The base fields come first and one 16-bit font number follows. The expected bytes in
    // ItemWithTwoObjects depend on this order.
    void Serialize(CArchive& ar) override
    {
        CKisRect::Serialize(ar);
        if (ar.IsStoring())
            ar << m_font;
        else
            ar >> m_font;
    }
    // The copy takes over the font and nothing else; its rectangle, counters and answers start
    // from their defaults. A null result stands for an object that cannot be cloned.
    CKisRect* Clone() const override
    {
        if (m_refuseClone)
            return nullptr;
        auto* copy = new COneItemTestObject;
        copy->m_font = m_font;
        return copy;
    }
    int GetFontCount() const override { return 1; }
    WORD GetFont(int) const override { return m_font; }
    void SetFont(int, WORD number) override { m_font = number; }
    void AfterLoad() override { ++m_afterLoad; }
    // Counts the calls that reach the class's own layout, which tells SetRect, which goes through
    // it, from SetRectPlain, which does not.
    void Layout(const DESIGNRECT& design, const RECT& rect) override
    {
        CKisRect::Layout(design, rect);
        ++m_layouts;
    }
    BOOL IsDynamic() override { return m_dynamic; }
    int GetValueState() override { return m_state; }
    BOOL Refresh() override
    {
        ++m_refreshes;
        return m_changes;
    }
    // The font is taken from an object of the same class; the base fields are copied from whatever
    // class is given.
    void CopyFrom(const CKisRect* other) override
    {
        if (const auto* same = dynamic_cast<const COneItemTestObject*>(other))
            m_font = same->m_font;
        CopyBaseFrom(*other);
    }
    // A filled rectangle in its colour, covered when its value is not valid.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override
    {
        ++m_draws;
        // The pointer is kept as it came, so a test can check that the caller's own address was
        // handed through and not that of a copy.
        m_scroll = scroll;
        m_zoom = zoom;
        CRect r(m_rect);
        r.OffsetRect(*origin);
        dc->FillSolidRect(&r, m_colour);
        // Only the bit for the current validity counts here. With a validity byte of 0x80 that bit
        // is clear, so the object is covered.
        if (!(m_nValidity & VALID_NOW))
            DrawInvalidOverlay(dc, &r);
    }

    WORD m_font = 0;
    int m_layouts = 0;
    bool m_refuseClone = false;
    int m_afterLoad = 0;
    BOOL m_dynamic = TRUE;
    int m_state = 0;
    BOOL m_changes = FALSE;
    int m_refreshes = 0;
    int m_draws = 0;
    const POINT* m_scroll = nullptr;
    // Starts at a value that no draw in these tests passes, so that a zoom of 0 proves that a draw
    // took place.
    float m_zoom = -1;
    COLORREF m_colour = RGB(0, 160, 0);
};
IMPLEMENT_SERIAL(COneItemTestObject, CKisRect, 0)

namespace
{
class OneItemTest : public testing::Test
{};

// The item takes over the object, and the caller must not delete it. The returned pointer serves
// for setting up and checking while the item lives.
COneItemTestObject* AddTestObject(COneItem& item, RECT rect = {0, 0, 20, 20})
{
    auto* object = new COneItemTestObject;
    object->m_rect = rect;
    item.AddObject(object);
    return object;
}

// The application's side with the pattern brush of the English language library.
class PatternApplication : public CObjectApplicationLink
{
public:
    // The language library has to be loaded first, because the pattern bitmap is one of its
    // resources. The brush is made from the bitmap, and since it is declared after it, it is also
    // destroyed before it.
    PatternApplication()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        EXPECT_TRUE(bitmap.LoadBitmap(IDB_PATTERN));
        EXPECT_TRUE(brush.CreatePatternBrush(&bitmap));
    }
    CFontBitmapTables* GetFontBitmapTables() override { return nullptr; }
    CBrush* GetPatternBrush() override { return &brush; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CBitmap bitmap;
    CBrush brush;
};

// The base fields of a default object.
ArchiveBytes& DefaultBase(ArchiveBytes& bytes)
{
    // Four 16-bit design values come first, then four 32-bit screen values and one byte. The bytes
    // are added to the caller's buffer, which is returned so that a derived class's fields can
    // follow in the same chain.
    return bytes.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3);
}

// The design rectangle is written as top, left, bottom, right (5, 6, 45, 86) and the screen
// rectangle as left, top, right, bottom. The byte 1 after them is the resizable flag, and each
// object then starts with its class name.
Bytes ItemWithTwoObjects()
{
    ArchiveBytes bytes;
    bytes.Object("COneItem").Str("Pump").U16(5).U16(6).U16(45).U16(86).I32(10).I32(12).I32(90).I32(92).U8(1);
    bytes.Object("CObArray").Count(2);
    DefaultBase(bytes.Object("COneItemTestObject")).U16(7);
    DefaultBase(bytes.Object("CKisRect"));
    return bytes.Get();
}
} // namespace

TEST_F(OneItemTest, ANewItemHasNoObjectsAndStoresANullArray)
{
    COneItem item;
    EXPECT_EQ(item.m_pObjects, nullptr);
    EXPECT_EQ(item.GetObjectCount(), 0);
    EXPECT_FALSE(item.HasFonts());
    EXPECT_FALSE(item.HasBitmaps());
    item.AfterLoad();
    item.RecalcMetrics();
    EXPECT_EQ(StoredBytes(item), ArchiveBytes()
                                     .Str("")
                                     .U16(0)
                                     .U16(0)
                                     .U16(20)
                                     .U16(20)
                                     .I32(0)
                                     .I32(0)
                                     .I32(20)
                                     .I32(20)
                                     .U8(0)
                                     .Null()
                                     .Get());
    COneItem back;
    // The target already has an object, so loading a null array must also clear what was there
    // before.
    back.AddObject(new CKisRect);
    LoadBytes(back, StoredBytes(item));
    EXPECT_EQ(back.m_pObjects, nullptr);
}

TEST_F(OneItemTest, AnItemStoresItsObjectsByClassName)
{
    COneItem item;
    item.m_strName = "Pump";
    item.m_rcDesign = {5, 6, 45, 86};
    item.m_rect = {10, 12, 90, 92};
    item.m_nItemFlags = COneItem::kResizable;
    // All three run flags are set, yet the expected bytes have no place for them. They belong to
    // the running program, and an item read back has 0.
    item.m_nRunFlags = 7;
    auto* font = new COneItemTestObject;
    font->m_font = 7;
    item.AddObject(font);
    item.AddObject(new CKisRect);
    EXPECT_EQ(StoredObjectBytes(&item), ItemWithTwoObjects());
    EXPECT_TRUE(item.HasFonts());
    EXPECT_FALSE(item.HasBitmaps());

    std::unique_ptr<CObject> read(LoadObjectBytes(ItemWithTwoObjects()));
    auto* back = dynamic_cast<COneItem*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, "Pump");
    EXPECT_EQ(back->m_rcDesign.right, 86);
    EXPECT_EQ(back->m_rect.bottom, 92);
    EXPECT_TRUE(back->IsResizable());
    EXPECT_FALSE(back->IsFixed());
    EXPECT_EQ(back->m_nRunFlags, 0);
    ASSERT_EQ(back->GetObjectCount(), 2);
    auto* object = dynamic_cast<COneItemTestObject*>(back->GetObject(0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_font, 7);
    EXPECT_EQ(back->GetObject(1)->GetRuntimeClass(), RUNTIME_CLASS(CKisRect));
    // Loading does not make this call by itself here: the counter is 1 after the explicit call,
    // which the item passes on to its objects.
    back->AfterLoad();
    EXPECT_EQ(object->m_afterLoad, 1);
}

TEST_F(OneItemTest, OlderRectangleLayoutsByFileVersion)
{
    // Design rectangle 1, 2, 3, 4 (top, left, bottom, right), screen 10, 20, 30, 40 (left,
    // top, right, bottom).
    struct Case
    {
        int version;
        Bytes rects;
    };
    // Up to 249 both rectangles are 16-bit with the left edge first, and from 250 to 305 both are
    // 32-bit in the same order. From 306 on the design rectangle is 16-bit again and starts with
    // the top, while the screen rectangle stays 32-bit. The rows sit on both sides of each change.
    const Case cases[] = {
        {249, ArchiveBytes().U16(2).U16(1).U16(4).U16(3).U16(10).U16(20).U16(30).U16(40).Get()},
        {250, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).Get()},
        {305, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).Get()},
        {306, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(10).I32(20).I32(30).I32(40).Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The version is a setting of the whole program and not part of the bytes, so it has to be
        // set before they are read.
        SetProjectFileVersion(c.version);
        COneItem item;
        LoadBytes(item, ArchiveBytes().Str("I").Raw(c.rects).U8(2).Null().Get());
        EXPECT_EQ(item.m_rcDesign.top, 1);
        EXPECT_EQ(item.m_rcDesign.left, 2);
        EXPECT_EQ(item.m_rcDesign.bottom, 3);
        EXPECT_EQ(item.m_rcDesign.right, 4);
        EXPECT_EQ(item.m_rect.left, 10);
        EXPECT_EQ(item.m_rect.top, 20);
        EXPECT_EQ(item.m_rect.right, 30);
        EXPECT_EQ(item.m_rect.bottom, 40);
        // The flag byte 2 follows the rectangles directly. It arrives as the fixed flag only if
        // the reader used up exactly the bytes of that version's layout.
        EXPECT_TRUE(item.IsFixed());
    }
}

TEST_F(OneItemTest, DamagedObjectArraysAreArchiveErrors)
{
    // Everything up to the flag byte is sound, so each case below fails in the array that follows
    // and nowhere else.
    auto head = [] {
        ArchiveBytes bytes;
        bytes.Str("I").U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(0);
        return bytes;
    };
    ArchiveBytes unknown = head();
    unknown.Object("CObArray").Count(1).Object("CNoSuchGraphicObject");
    ArchiveBytes notAnObject = head();
    // The class is known and can be created, but it is not a graphic object. The check has to look
    // at what kind of class it is, not merely whether the name is registered.
    notAnObject.Object("CObArray").Count(1).Object("COneItem");
    ArchiveBytes twice = head();
    twice.Object("CObArray").Count(2);
    DefaultBase(twice.Object("CKisRect"));
    // The second entry refers back to the first object. Accepting it would put one pointer into
    // the array twice, and the item would then delete that object twice.
    twice.BackReference(twice.LastObjectIndex());
    ArchiveBytes notAnArray = head();
    notAnArray.Object("CStringArray").Count(0);
    ArchiveBytes huge = head();
    // 0xFFFF announces that the real count follows in 32 bits, here 0xFFFFFFF0. The reader must
    // run into the end of the data and not reserve room for the stated count first.
    huge.Object("CObArray").U16(0xFFFF).U32(0xFFFFFFF0u);
    ArchiveBytes nullObject = head();
    nullObject.Object("CObArray").Count(1).Null();
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    const Case cases[] = {
        {"an object of an unknown class", unknown.Get(), CArchiveException::badClass},
        {"an item where an object belongs", notAnObject.Get(), CArchiveException::badClass},
        {"one object twice", twice.Get(), CArchiveException::badIndex},
        {"another array class", notAnArray.Get(), CArchiveException::badClass},
        {"a huge count", huge.Get(), CArchiveException::endOfFile},
        {"a null object", nullObject.Get(), CArchiveException::badIndex},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        COneItem item;
        try
        {
            LoadBytes(item, c.bytes);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        // A failed load must not leave half an array behind, whichever entry it stopped at.
        EXPECT_EQ(item.m_pObjects, nullptr);
    }
}

TEST_F(OneItemTest, CloneStopsAtTheFirstObjectThatCannotBeCloned)
{
    COneItem item;
    item.m_strName = "Tank";
    item.m_rcDesign = {1, 2, 3, 4};
    item.m_rect = {5, 6, 7, 8};
    // Each bit is set in both flag bytes to show what a clone keeps: the two known item flags
    // (0x03) and the three run flags (0x07). The other bits are dropped.
    item.m_nItemFlags = 0xFF;
    item.m_nRunFlags = 0xFF;
    auto* first = new COneItemTestObject;
    first->m_font = 3;
    item.AddObject(first);
    auto* refusing = new COneItemTestObject;
    refusing->m_refuseClone = true;
    item.AddObject(refusing);
    // This object could be cloned, but it stands behind the refusing one. The copy ends before the
    // gap, with one object, and does not close over it.
    item.AddObject(new COneItemTestObject);

    std::unique_ptr<COneItem> copy(item.Clone());
    EXPECT_FALSE(copy->IsLine());
    EXPECT_EQ(copy->m_strName, "Tank");
    EXPECT_EQ(copy->m_rcDesign.right, 4);
    EXPECT_EQ(copy->m_rect.bottom, 8);
    EXPECT_EQ(copy->m_nItemFlags, 0x03);
    EXPECT_EQ(copy->m_nRunFlags, 0x07);
    ASSERT_EQ(copy->GetObjectCount(), 1);
    EXPECT_EQ(static_cast<COneItemTestObject*>(copy->GetObject(0))->m_font, 3);
    EXPECT_NE(copy->GetObject(0), first);

    COneItem empty;
    std::unique_ptr<COneItem> emptyCopy(empty.Clone());
    // The source has no array at all, while its clone has an empty one. Code that tests the
    // pointer will see a difference between the two.
    ASSERT_NE(emptyCopy->m_pObjects, nullptr);
    EXPECT_EQ(emptyCopy->GetObjectCount(), 0);
}

TEST_F(OneItemTest, ALineItemAndItsStoredForm)
{
    CCaraGl line;
    EXPECT_EQ(line.m_strName, "Line");
    EXPECT_EQ(line.m_crLine, 0u);
    EXPECT_EQ(line.m_crGap, 0xFFFFFFu);
    EXPECT_EQ(line.m_nWidth, 0x81);
    EXPECT_EQ(line.m_nStyle, 0);
    EXPECT_TRUE(line.IsLine());
    EXPECT_TRUE(line.IsResizable());
    EXPECT_EQ(line.m_pObjects, nullptr);
    // The two colours share their 32-bit values with the width and the style. The default width
    // byte 0x81 is the top byte over colour 0, giving 0x81000000; style 0 over the gap colour
    // 0xFFFFFF gives 0x00FFFFFF.
    EXPECT_EQ(StoredObjectBytes(&line), ArchiveBytes()
                                            .Object("CCaraGl")
                                            .Str("Line")
                                            .U16(0)
                                            .U16(0)
                                            .U16(20)
                                            .U16(20)
                                            .I32(0)
                                            .I32(0)
                                            .I32(20)
                                            .I32(20)
                                            .U8(0)
                                            .Null()
                                            .U32(0x81000000)
                                            .U32(0x00FFFFFF)
                                            .Get());

    line.m_crLine = 0xFF0000FF; // only the low 24 bits are a colour
    line.m_crGap = 0x00123456;
    line.m_nWidth = 0x05;
    // In binary this is 11000010: the top two bits hold the direction and the low bits the style.
    // Stored over the gap colour 0x123456 it becomes 0xC2123456.
    line.m_nStyle = 0xC2; // direction 3, style 2
    const Bytes expected = ArchiveBytes()
                               .Object("CCaraGl")
                               .Str("Line")
                               .U16(0)
                               .U16(0)
                               .U16(20)
                               .U16(20)
                               .I32(0)
                               .I32(0)
                               .I32(20)
                               .I32(20)
                               .U8(0)
                               .Null()
                               .U32(0x050000FF)
                               .U32(0xC2123456)
                               .Get();
    EXPECT_EQ(StoredObjectBytes(&line), expected);

    std::unique_ptr<CObject> read(LoadObjectBytes(expected));
    auto* back = dynamic_cast<CCaraGl*>(read.get());
    ASSERT_NE(back, nullptr);
    // The top byte of the colour set above was given up to the width when storing, so 0xFF0000FF
    // comes back as 0xFF.
    EXPECT_EQ(back->m_crLine, 0xFFu);
    EXPECT_EQ(back->m_crGap, 0x123456u);
    EXPECT_EQ(back->m_nWidth, 0x05);
    EXPECT_EQ(back->m_nStyle, 0xC2);
    EXPECT_EQ(back->GetDirection(), 3);

    // Clone is called on a line and must return a line; a plain item would lose the colours, width
    // and style. Unlike the clone of a plain item, it has no object array.
    std::unique_ptr<COneItem> copy(back->Clone());
    auto* lineCopy = dynamic_cast<CCaraGl*>(copy.get());
    ASSERT_NE(lineCopy, nullptr);
    EXPECT_EQ(lineCopy->m_crGap, 0x123456u);
    EXPECT_EQ(lineCopy->m_nStyle, 0xC2);
    EXPECT_EQ(lineCopy->m_pObjects, nullptr);
}

TEST_F(OneItemTest, EndPointsChooseTheDirectionAndTheRectangle)
{
    struct Case
    {
        CPoint first;
        CPoint second;
        int direction;
    };
    // Direction 0 runs right and down, 1 right and up, 2 left and up, 3 left and down. A vertical
    // line going down counts as 0. The rectangle is the same for all four diagonals, so the
    // direction is what lets GetEndPoints tell them apart.
    const Case cases[] = {
        {CPoint(10, 10), CPoint(50, 30), 0}, {CPoint(10, 30), CPoint(50, 10), 1},
        {CPoint(50, 30), CPoint(10, 10), 2}, {CPoint(50, 10), CPoint(10, 30), 3},
        {CPoint(10, 10), CPoint(10, 30), 0}, // vertical
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        CCaraGl line;
        line.m_nWidth = 5; // margin 3
        line.m_nStyle = 2;
        line.SetEndPoints(c.first, c.second);
        EXPECT_EQ(line.GetDirection(), c.direction);
        // The direction shares its byte with the style, so setting one must leave the other alone.
        EXPECT_EQ(line.m_nStyle & CCaraGl::kStyleMask, 2);
        // The margin of 3 is added on every side: 10 - 3 = 7 and 50 + 3 = 53. In the vertical case
        // both points have x = 10, and the right edge is 13.
        const LONG right = c.first.x == c.second.x ? 13 : 53;
        EXPECT_EQ(line.m_rect.left, 7);
        EXPECT_EQ(line.m_rect.top, 7);
        EXPECT_EQ(line.m_rect.right, right);
        EXPECT_EQ(line.m_rect.bottom, 33);
        EXPECT_EQ(line.m_rcDesign.top, 7);
        EXPECT_EQ(line.m_rcDesign.left, 7);
        EXPECT_EQ(line.m_rcDesign.bottom, 33);
        EXPECT_EQ(line.m_rcDesign.right, right);
        CPoint first;
        CPoint second;
        line.GetEndPoints(first, second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(OneItemTest, LinesOfVersion221GetTheirDirectionFromTheRectangle)
{
    // Rectangles stored from the first point to the second in the 16-bit layout of these
    // versions, width 1 (margin 1).
    struct Case
    {
        RECT stored;
        int version;
        int direction;
        RECT normal;
    };
    // The rectangle 50, 10, 10, 30 runs left and down, which is direction 3. Put in order it is
    // 10, 10, 50, 30, and the margin of 1 makes it 9, 9, 51, 31. From version 222 on the same
    // bytes stay as they are.
    const Case cases[] = {
        {{50, 10, 10, 30}, 221, 3, {9, 9, 51, 31}},
        {{50, 30, 10, 10}, 221, 2, {9, 9, 51, 31}},
        {{10, 30, 50, 10}, 200, 1, {9, 9, 51, 31}},
        {{50, 10, 10, 30}, 222, 0, {50, 10, 10, 30}}, // newer lines are read as stored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetProjectFileVersion(c.version);
        const RECT& s = c.stored;
        CCaraGl line;
        // These versions write both rectangles in 16 bits with the left edge first. The style byte
        // is 0, so a direction other than 0 can come only from the order of the corners.
        LoadBytes(line, ArchiveBytes()
                            .Str("Line")
                            .U16(s.left)
                            .U16(s.top)
                            .U16(s.right)
                            .U16(s.bottom)
                            .U16(s.left)
                            .U16(s.top)
                            .U16(s.right)
                            .U16(s.bottom)
                            .U8(0)
                            .Null()
                            .U32(0x01000000)
                            .U32(0x00FFFFFF)
                            .Get());
        EXPECT_EQ(line.GetDirection(), c.direction);
        EXPECT_EQ(line.m_rect.left, c.normal.left);
        EXPECT_EQ(line.m_rect.top, c.normal.top);
        EXPECT_EQ(line.m_rect.right, c.normal.right);
        EXPECT_EQ(line.m_rect.bottom, c.normal.bottom);
        EXPECT_EQ(line.m_rcDesign.left, c.normal.left);
        EXPECT_EQ(line.m_rcDesign.bottom, c.normal.bottom);
    }
}

TEST_F(OneItemTest, SettingTheRectangleLaysTheObjectsOut)
{
    COneItem item;
    item.m_rcDesign = {0, 0, 100, 100};
    auto* object = new COneItemTestObject;
    // Given as top, left, bottom, right. Doubling the item gives a scale of 2, so left 20 becomes
    // 40 and bottom 30 becomes 60.
    object->m_rcDesign = {10, 20, 30, 40};
    item.AddObject(object);
    item.SetRect({0, 0, 200, 200});
    EXPECT_EQ(object->m_rect.left, 40);
    EXPECT_EQ(object->m_rect.bottom, 60);
    EXPECT_EQ(object->m_layouts, 1);
    item.SetRectPlain({0, 0, 100, 100});
    EXPECT_EQ(object->m_rect.left, 20);
    EXPECT_EQ(object->m_layouts, 1); // the plain rule, without the class's own additions
    EXPECT_EQ(item.m_rect.right, 100);
}

TEST_F(OneItemTest, SettingTheDesignRectangleKeepsTheScale)
{
    struct Case
    {
        DESIGNRECT design;
        RECT rect;
        RECT newDesign;
        RECT expected;
    };
    // The scale is the old screen size over the old design size, taken separately for each axis.
    // In the first row it is 40 / 20 = 2, so a new design of 30 by 10 becomes 60 by 20 from the
    // unchanged corner 5, 7. In the last row the width has no scale and stays at 10, while the
    // height has 40 / 20 = 2 and gives 20.
    const Case cases[] = {
        {{0, 0, 20, 20}, {5, 7, 45, 47}, {0, 0, 30, 10}, {5, 7, 65, 27}},   // scale 2
        {{0, 0, 30, 30}, {0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 7, 7}},     // 6.67 rounds to 7
        {{0, 0, 20, 0}, {-5, -5, 10, 35}, {0, 0, 10, 10}, {-5, -5, 5, 15}}, // no design width: scale 1
    };
    for (const Case& c : cases)
    {
        // The two designs are given in different orders: the old one as top, left, bottom, right
        // and the new one as left, top, right, bottom.
        COneItem item;
        item.m_rcDesign = c.design;
        item.m_rect = c.rect;
        item.SetDesignRect(c.newDesign);
        EXPECT_EQ(item.m_rcDesign.right, c.newDesign.right);
        EXPECT_EQ(item.m_rcDesign.bottom, c.newDesign.bottom);
        EXPECT_EQ(item.m_rect.left, c.expected.left);
        EXPECT_EQ(item.m_rect.top, c.expected.top);
        EXPECT_EQ(item.m_rect.right, c.expected.right);
        EXPECT_EQ(item.m_rect.bottom, c.expected.bottom);
    }
}

TEST_F(OneItemTest, ValueStatesMarkTheItemAndSettleTheValidityBytes)
{
    // Per dynamic object: its value state and validity byte before the test pass, the byte
    // after UpdateValueStates and after NormalizeValueStates; a static object is left alone.
    struct Case
    {
        BOOL dynamic;
        int state;
        BYTE before;
        BYTE updated;
        BYTE settled;
    };
    // Bit 0x01 is the validity now and 0x80 the one last painted. Updating changes the low bit and
    // settling copies it to the high one: 0x81 with state 2 becomes 0x80, then 0x00. Unequal bits
    // in between are what asks for a repaint.
    const Case cases[] = {
        {TRUE, 0, 0x81, 0x81, 0x81}, // valid and painted valid: settled
        {TRUE, 0, 0x00, 0x01, 0x81}, // became valid: repaint, then settled
        {TRUE, 2, 0x81, 0x80, 0x00}, // became invalid: repaint, then settled
        {TRUE, 2, 0x00, 0x00, 0x00},
        {TRUE, 1, 0x00, 0x01, 0x81}, // the program-set state counts as valid and marks the item
        {FALSE, 2, 0x81, 0x81, 0x81},
        {FALSE, 1, 0x01, 0x01, 0x01},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dynamic " << c.dynamic << " state " << c.state << " byte "
                                        << static_cast<int>(c.before));
        COneItem item;
        // The item starts marked, so a row without a marking object shows that the update also
        // takes the mark away. The dynamic flag has to come through unchanged.
        item.m_nRunFlags = COneItem::kMarked | COneItem::kDynamic;
        COneItemTestObject* object = AddTestObject(item);
        object->m_dynamic = c.dynamic;
        object->m_state = c.state;
        object->m_nValidity = c.before;
        const bool marked = c.dynamic && c.state == 1;
        EXPECT_EQ(item.UpdateValueStates(), marked ? TRUE : FALSE);
        EXPECT_EQ(item.IsMarked(), marked);
        EXPECT_EQ(item.m_nRunFlags & COneItem::kDynamic, COneItem::kDynamic);
        EXPECT_EQ(object->m_nValidity, c.updated);
        item.NormalizeValueStates();
        EXPECT_EQ(object->m_nValidity, c.settled);
    }
    // One marking object among others marks the item; an item without objects never is.
    COneItem item;
    AddTestObject(item)->m_state = 2;
    // The marking object stands in the middle, so neither the invalid one before it nor the valid
    // one after it may cancel the mark.
    AddTestObject(item)->m_state = 1;
    AddTestObject(item)->m_state = 0;
    EXPECT_TRUE(item.UpdateValueStates());
    COneItem empty;
    empty.m_nRunFlags = COneItem::kMarked;
    EXPECT_FALSE(empty.UpdateValueStates());
    CCaraGl line;
    EXPECT_FALSE(line.UpdateValueStates());
}

TEST_F(OneItemTest, RefreshAsksEveryObjectWhateverTheOthersAnswer)
{
    COneItem item;
    EXPECT_FALSE(item.Refresh());
    COneItemTestObject* first = AddTestObject(item);
    COneItemTestObject* second = AddTestObject(item);
    COneItemTestObject* third = AddTestObject(item);
    EXPECT_FALSE(item.Refresh());
    first->m_changes = TRUE;
    // The first object already answers yes here. Stopping at that answer would leave the other two
    // with a single refresh each, where the loop below expects two.
    EXPECT_TRUE(item.Refresh());
    for (const COneItemTestObject* object : {first, second, third})
        EXPECT_EQ(object->m_refreshes, 2);
}

TEST_F(OneItemTest, CopyFromTakesAnItemOfTheSameObjectCountOnly)
{
    COneItem source;
    source.m_strName = "Pump";
    source.m_rcDesign = {1, 2, 3, 4};
    source.m_rect = {5, 6, 7, 8};
    source.m_nItemFlags = COneItem::kFixed | 0xF0;
    source.m_nRunFlags = COneItem::kMarked | 0xF0;
    AddTestObject(source)->m_font = 9;
    AddTestObject(source)->m_font = 8;

    COneItem target;
    // The target has a known flag and an unknown one in each byte. Copying replaces the known
    // flags with the source's and keeps the target's own unknown bit 0x08, so fixed arrives,
    // resizable goes and the source's 0xF0 stays behind.
    target.m_nItemFlags = COneItem::kResizable | 0x08;
    target.m_nRunFlags = COneItem::kDynamic | 0x08;
    COneItemTestObject* a = AddTestObject(target);
    COneItemTestObject* b = AddTestObject(target);
    // Set to 0 beforehand, so that 0x81 afterwards shows that the copying wrote this byte.
    a->m_nValidity = 0;
    target.CopyFrom(&source);
    EXPECT_EQ(target.m_strName, "Pump");
    EXPECT_EQ(target.m_rcDesign.right, 4);
    EXPECT_EQ(target.m_rect.bottom, 8);
    EXPECT_EQ(target.m_nItemFlags, COneItem::kFixed | 0x08);
    EXPECT_EQ(target.m_nRunFlags, COneItem::kMarked | 0x08);
    EXPECT_EQ(a->m_font, 9);
    EXPECT_EQ(b->m_font, 8);
    EXPECT_EQ(a->m_nValidity, 0x81);

    // Unequal counts: nothing at all.
    COneItem other;
    other.m_strName = "Other";
    // One object against two in the source. The counts have to be compared before anything is
    // written, because even the name and the rectangle must stay as they were.
    COneItemTestObject* only = AddTestObject(other);
    other.CopyFrom(&source);
    EXPECT_EQ(other.m_strName, "Other");
    EXPECT_EQ(other.m_rect.right, 20);
    EXPECT_EQ(only->m_font, 0);
    COneItem empty;
    empty.m_strName = "Empty";
    empty.CopyFrom(&source);
    EXPECT_EQ(empty.m_strName, "Empty");
}

TEST_F(OneItemTest, ItemFlagsAndTheHitTestOfAnItem)
{
    COneItem item;
    item.m_rect = {10, 20, 30, 40};
    item.SetFixed(TRUE);
    item.SetResizable(TRUE);
    // Resizable is bit 0x01 and fixed is bit 0x02. Clearing one below leaves the other set.
    EXPECT_EQ(item.m_nItemFlags, 0x03);
    EXPECT_TRUE(item.IsFixed());
    EXPECT_TRUE(item.IsResizable());
    item.SetFixed(FALSE);
    EXPECT_EQ(item.m_nItemFlags, 0x01);
    item.SetResizable(FALSE);
    EXPECT_EQ(item.m_nItemFlags, 0x00);
    struct Case
    {
        int x;
        int y;
        BOOL inside;
    };
    // All four edges belong to the item: 30, 40 is a hit and 31 is the first miss. This differs
    // from the Windows rule for rectangles, where the right and bottom edges lie outside.
    for (const Case c : {Case{30, 40, TRUE}, Case{10, 20, TRUE}, Case{31, 40, FALSE}, Case{30, 41, FALSE}})
        EXPECT_EQ(item.HitTest(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(OneItemTest, LineHitTestsKeepToTheMarginOfTheLine)
{
    struct Case
    {
        const char* name;
        CPoint first;
        CPoint second;
        BYTE width;
        int x;
        int y;
        BOOL hit;
    };
    // On the first line the y at x = 30 is 10 + 20 * 20 / 40 = 20, so 23 is still within the
    // margin of 3 and 24 is not. The steep line is measured along y instead: at y = 30 its x is 10
    // + 20 * 10 / 40 = 15, and with a margin of 1 the last hit is 16.
    const Case cases[] = {
        // Width 5 (margin 3) from (10, 10) to (50, 30): along x, the line's y by integer rule.
        {"an end point", CPoint(10, 10), CPoint(50, 30), 5, 10, 10, TRUE},
        {"the other end point", CPoint(10, 10), CPoint(50, 30), 5, 50, 30, TRUE},
        {"on the line", CPoint(10, 10), CPoint(50, 30), 5, 30, 20, TRUE},
        {"the margin below", CPoint(10, 10), CPoint(50, 30), 5, 30, 23, TRUE},
        {"beyond the margin", CPoint(10, 10), CPoint(50, 30), 5, 30, 24, FALSE},
        {"left of the end within the margin", CPoint(10, 10), CPoint(50, 30), 5, 7, 10, TRUE},
        {"left of the box", CPoint(10, 10), CPoint(50, 30), 5, 6, 10, FALSE},
        {"the empty corner of the box", CPoint(10, 10), CPoint(50, 30), 5, 48, 12, FALSE},
        // Rising (direction 1): the other diagonal.
        {"rising, on the line", CPoint(10, 30), CPoint(50, 10), 5, 30, 20, TRUE},
        {"rising, the other diagonal's corner", CPoint(10, 30), CPoint(50, 10), 5, 12, 12, FALSE},
        {"drawn backwards (direction 3)", CPoint(50, 10), CPoint(10, 30), 5, 12, 29, TRUE},
        // Steep, width 1 (margin 1): along y, the line's x.
        {"steep, on the line", CPoint(10, 10), CPoint(20, 50), 1, 15, 30, TRUE},
        {"steep, within the margin", CPoint(10, 10), CPoint(20, 50), 1, 16, 30, TRUE},
        {"steep, beyond the margin", CPoint(10, 10), CPoint(20, 50), 1, 17, 30, FALSE},
        // Horizontal, width 3 (margin 2): anywhere within the margin along its length + margin.
        {"horizontal, above within the margin", CPoint(10, 20), CPoint(60, 20), 3, 35, 18, TRUE},
        {"horizontal, the far corner", CPoint(10, 20), CPoint(60, 20), 3, 62, 22, TRUE},
        {"horizontal, below the margin", CPoint(10, 20), CPoint(60, 20), 3, 35, 23, FALSE},
        {"horizontal, before its start", CPoint(10, 20), CPoint(60, 20), 3, 7, 20, FALSE},
        {"vertical, beside within the margin", CPoint(20, 10), CPoint(20, 60), 1, 21, 40, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCaraGl line;
        // The flag for transparent gaps sits in the same byte as the width. It must be masked off
        // before the margin is worked out, or each margin here would be far too wide.
        line.m_nWidth = static_cast<BYTE>(c.width | CCaraGl::kTransparentGaps);
        line.SetEndPoints(c.first, c.second);
        EXPECT_EQ(line.HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(OneItemTest, ALineCopiesAnotherLineOnly)
{
    CCaraGl source;
    source.m_strName = "Pipe";
    source.m_rect = {1, 2, 3, 4};
    source.m_rcDesign = {2, 1, 4, 3};
    source.m_nItemFlags = 0xFF;
    source.m_crLine = 0x0000FF;
    source.m_crGap = 0x00FF00;
    source.m_nWidth = 0x03;
    source.m_nStyle = 0x42;
    CCaraGl line;
    // The run flags stay the target's own when a line is copied, whereas a plain item takes over
    // the known ones from its source.
    line.m_nRunFlags = COneItem::kMarked;
    line.CopyFrom(&source);
    EXPECT_EQ(line.m_strName, "Pipe");
    EXPECT_EQ(line.m_rect.right, 3);
    EXPECT_EQ(line.m_rcDesign.right, 3);
    EXPECT_EQ(line.m_nItemFlags, 0x03);
    EXPECT_EQ(line.m_nRunFlags, COneItem::kMarked);
    EXPECT_EQ(line.m_crLine, 0x0000FFu);
    EXPECT_EQ(line.m_crGap, 0x00FF00u);
    EXPECT_EQ(line.m_nWidth, 0x03);
    EXPECT_EQ(line.m_nStyle, 0x42);

    COneItem item;
    item.m_strName = "Item";
    CCaraGl untouched;
    untouched.CopyFrom(&item);
    // A plain item is no source for a line: not even the fields that both classes have are taken
    // over.
    EXPECT_EQ(untouched.m_strName, "Line");
}

TEST_F(OneItemTest, TheJoinDialogWorksOnACopyThatOnlyOkHandsBack)
{
    // Until the join dialog exists, it counts as cancelled and nothing changes. (The line
    // item's own dialog is tested with the dialog.)
    COneItem item;
    item.m_strName = "Pump";
    AddTestObject(item);
    CCaraGl line;
    // No dialogs are installed yet, and the result is the same 0 as for a cancelled one.
    EXPECT_EQ(item.EditProperties(nullptr, nullptr), 0);
    EXPECT_EQ(item.m_strName, "Pump");

    struct Case
    {
        BOOL ok;
        BOOL first;
        BOOL second;
        int result;
    };
    // The result adds 1 for the first answer and 2 for the second, so both give 3. Without OK it
    // is 0 whatever the two answers say.
    for (const Case c : {Case{TRUE, FALSE, FALSE, 0}, Case{TRUE, TRUE, FALSE, 1}, Case{TRUE, FALSE, TRUE, 2},
                         Case{TRUE, TRUE, TRUE, 3}, Case{FALSE, TRUE, TRUE, 0}})
    {
        SCOPED_TRACE(c.result);
        COnePage* seen = nullptr;
        struct Runner : ItemDialogs
        {
            std::function<BOOL(CWnd*, COnePage*, COneItem&, BOOL&, BOOL&)> run;
            BOOL JoinItem(CWnd* parent, COnePage* page, COneItem& copy, BOOL& first, BOOL& second) override
            {
                return run(parent, page, copy, first, second);
            }
        } runner;
        // The runner is declared before this object and so outlives its installation. Both are
        // made anew for each case.
        CSeam<ItemDialogs>::CScoped installedRunner(&runner);
        runner.run = [&](CWnd*, COnePage* page, COneItem& copy, BOOL& first, BOOL& second) {
            // The dialog has to work on another object than the item; otherwise the name it sets
            // would remain after a cancel.
            EXPECT_NE(&copy, &item);
            seen = page;
            copy.m_strName = "Joined";
            first = c.first;
            second = c.second;
            return c.ok;
        };
        item.m_strName = "Pump";
        // The address of the line stands in for a page. It must not be used as one; the test
        // compares the pointer and nothing more.
        auto* page = reinterpret_cast<COnePage*>(&line); // only passed through
        EXPECT_EQ(item.EditProperties(nullptr, page), c.result);
        EXPECT_EQ(seen, page);
        EXPECT_EQ(item.m_strName, c.ok ? "Joined" : "Pump");
    }
}

TEST_F(OneItemTest, ItemsDrawTheirShownObjectsAndLinesTheirStyles)
{
    PatternApplication application;
    GraphicObjectLinks links;
    links.application = &application;
    // The links have to be in place before the first draw, because covering an invalid object
    // needs the pattern brush. The application and the links are declared earlier and outlive this
    // scope.
    const CScopedGraphicObjectLinks scope(links);

    using korvo::test::Canvas;
    Canvas canvas(260, 200);
    CDC& dc = canvas.dc;
    // An item of two shown objects, the second not valid, and a hidden third; marked.
    COneItem item;
    item.m_rect = {10, 10, 110, 70};
    COneItemTestObject* valid = AddTestObject(item, {5, 5, 45, 55});
    // Object rectangles count from the item's corner at 10, 10, so this one covers x from 65 to
    // 105 and y from 15 to 65 on the canvas. The pixels read further down depend on that.
    COneItemTestObject* invalid = AddTestObject(item, {55, 5, 95, 55});
    invalid->m_colour = RGB(200, 0, 0);
    invalid->m_nValidity = 0x80;
    COneItemTestObject* hidden = AddTestObject(item, {40, 20, 60, 40});
    hidden->m_colour = RGB(0, 0, 255);
    hidden->m_bHidden = 1;
    item.m_nRunFlags = COneItem::kMarked;
    const POINT scroll{3, 4};
    item.DrawEx(&dc, &scroll, 2.0f);
    EXPECT_EQ(valid->m_scroll, &scroll);
    EXPECT_EQ(valid->m_zoom, 2.0f);
    EXPECT_EQ(hidden->m_draws, 0);
    // The mark is drawn by inverting. The mode has to be put back, or whatever is drawn next on
    // this device context would invert as well.
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    // The plain draw hands 0 and 0 through.
    COneItem plain;
    plain.m_rect = {120, 10, 140, 30};
    COneItemTestObject* plainObject = AddTestObject(plain, {0, 0, 20, 20});
    plain.Draw(&dc);
    EXPECT_EQ(plainObject->m_scroll, nullptr);
    EXPECT_EQ(plainObject->m_zoom, 0.0f);

    // Lines of the five styles with opaque yellow gaps (left) and transparent ones (right),
    // and a wide dotted line, which draws solid.
    const COLORREF yellow = RGB(255, 255, 0);
    for (int style = 0; style <= 4; ++style)
    {
        for (const bool transparent : {false, true})
        {
            CCaraGl line;
            line.m_crLine = RGB(0, 0, 0);
            line.m_crGap = yellow;
            line.m_nWidth = static_cast<BYTE>(1 | (transparent ? CCaraGl::kTransparentGaps : 0));
            line.m_nStyle = static_cast<BYTE>(style);
            const int x = transparent ? 135 : 10;
            // Each style has a row of its own, 16 pixels apart: style 0 at y = 90 and style 1 at y
            // = 106, which are the two rows read back below.
            const int y = 90 + style * 16;
            line.SetEndPoints(CPoint(x, y), CPoint(x + 110, y));
            line.Draw(&dc);
        }
    }
    CCaraGl wide;
    wide.m_nWidth = 3;
    wide.m_nStyle = 2;
    wide.m_crLine = RGB(0, 0, 160);
    // The line is wider than one pixel, so it must come out solid although its style has gaps.
    wide.SetEndPoints(CPoint(150, 20), CPoint(240, 60));
    wide.DrawEx(&dc, nullptr, 1.0f);

    const std::string path = korvo::test::NewTestFolder() + "/items.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/items.png").c_str());

    const std::vector<BYTE> bits = canvas.Bits();
    auto at = [&](int x, int y) { return canvas.At(bits, x, y); };
    // The valid object is plain green; the other is red masked by the pattern.
    EXPECT_EQ(at(20, 60), RGB(0, 160, 0));
    int red = 0;
    int black = 0;
    // The pattern lets every second pixel through on average, so the 20 pixels of this stretch
    // split into 10 red and 10 black.
    for (int x = 70; x < 90; ++x)
    {
        red += at(x, 60) == RGB(200, 0, 0) ? 1 : 0;
        black += at(x, 60) == RGB(0, 0, 0) ? 1 : 0;
    }
    EXPECT_EQ(red, 10);
    EXPECT_EQ(black, 10);
    // The hidden object is not drawn; the cross inverts what lies under it.
    EXPECT_EQ(at(60, 45), RGB(255, 255, 255));
    // The diagonal falls 60 pixels over 100, so at x = 35 it is 25 * 0.6 = 15 below the top, at y
    // = 25. Inverting 0, 160, 0 gives 255, 95, 255.
    EXPECT_EQ(at(35, 25), RGB(255, 95, 255)); // green inverted on the diagonal
    EXPECT_EQ(at(10, 10), RGB(0, 0, 0));      // white inverted at the corner
    // The solid line is unbroken; a dashed one has yellow gaps when opaque and none when not.
    EXPECT_EQ(canvas.Row(90, 10, 119), std::string(110, '#'));
    const std::string dashedOpaque = canvas.Row(106, 10, 119);
    const std::string dashedClear = canvas.Row(106, 135, 244);
    EXPECT_NE(dashedOpaque.find('?'), std::string::npos) << dashedOpaque;
    EXPECT_EQ(dashedOpaque.find('.'), std::string::npos) << dashedOpaque;
    EXPECT_NE(dashedClear.find('.'), std::string::npos) << dashedClear;
    EXPECT_EQ(dashedClear.find('?'), std::string::npos) << dashedClear;
    // The wide line: three pixels across and solid along its whole length.
    int across = 0;
    // At x = 195 the middle of the line is at y = 20 + 45 * 40 / 90 = 40, well inside the rows
    // searched. A sloping line is cut a little longer upright than it is wide, hence 3 or 4
    // pixels.
    for (int y = 30; y < 50; ++y)
        across += at(195, y) == RGB(0, 0, 160) ? 1 : 0;
    EXPECT_GE(across, 3);
    EXPECT_LE(across, 4);
    // Two columns are left out at each end. Between them each column must hold a pixel of the
    // line's colour, since a single empty one would be a gap.
    for (int x = 152; x < 238; ++x)
    {
        bool any = false;
        for (int y = 15; y < 65; ++y)
            any |= at(x, y) == RGB(0, 0, 160);
        EXPECT_TRUE(any) << x;
    }
}

TEST_F(OneItemTest, ALinePenIsNeverWiderThanItsRectangle)
{
    // A rectangle 6 pixels high: a line of width 9 in it draws with a pen of width 6.
    using korvo::test::Canvas;
    Canvas drawn(60, 40);
    CCaraGl line;
    line.m_nWidth = 9;
    // The height is 16 - 10 = 6, which is less than the width of 9, so the smaller value decides
    // the pen.
    line.m_rect = {10, 10, 50, 16};
    line.Draw(&drawn.dc);

    Canvas expected(60, 40);
    CPen pen(PS_SOLID, 6, RGB(0, 0, 0));
    CPen* old = expected.dc.SelectObject(&pen);
    CPoint first;
    CPoint second;
    // The expected picture takes its end points from the line itself, so the two pictures can
    // differ only by the pen.
    line.GetEndPoints(first, second);
    expected.dc.MoveTo(first);
    expected.dc.LineTo(second);
    expected.dc.SelectObject(old);
    // Two blank canvases would be equal too, so the comparison counts only if something was drawn.
    EXPECT_TRUE(drawn.HasInk());
    EXPECT_EQ(drawn.Bits(), expected.Bits());
}
