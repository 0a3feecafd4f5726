// Library items and line items: stored forms (golden bytes) with their older layouts, the
// objects they own, damaged object arrays, clones, and the line's geometry.
#include "korvo/screens/OneItem.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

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
    void Serialize(CArchive& ar) override
    {
        CKisRect::Serialize(ar);
        if (ar.IsStoring())
            ar << m_font;
        else
            ar >> m_font;
    }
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
    void Layout(const DESIGNRECT& design, const RECT& rect) override
    {
        CKisRect::Layout(design, rect);
        ++m_layouts;
    }

    WORD m_font = 0;
    int m_layouts = 0;
    bool m_refuseClone = false;
    int m_afterLoad = 0;
};
IMPLEMENT_SERIAL(COneItemTestObject, CKisRect, 0)

namespace
{
class OneItemTest : public testing::Test
{
};

// The base fields of a default object.
ArchiveBytes& DefaultBase(ArchiveBytes& bytes)
{
    return bytes.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3);
}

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
    const Case cases[] = {
        {249, ArchiveBytes().U16(2).U16(1).U16(4).U16(3).U16(10).U16(20).U16(30).U16(40).Get()},
        {250, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).Get()},
        {305, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).Get()},
        {306, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(10).I32(20).I32(30).I32(40).Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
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
        EXPECT_TRUE(item.IsFixed());
    }
}

TEST_F(OneItemTest, DamagedObjectArraysAreArchiveErrors)
{
    auto head = [] {
        ArchiveBytes bytes;
        bytes.Str("I").U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(0);
        return bytes;
    };
    ArchiveBytes unknown = head();
    unknown.Object("CObArray").Count(1).Object("CNoSuchGraphicObject");
    ArchiveBytes notAnObject = head();
    notAnObject.Object("CObArray").Count(1).Object("COneItem");
    ArchiveBytes twice = head();
    twice.Object("CObArray").Count(2);
    DefaultBase(twice.Object("CKisRect"));
    twice.BackReference(twice.LastObjectIndex());
    ArchiveBytes notAnArray = head();
    notAnArray.Object("CStringArray").Count(0);
    ArchiveBytes huge = head();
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
        EXPECT_EQ(item.m_pObjects, nullptr);
    }
}

TEST_F(OneItemTest, CloneStopsAtTheFirstObjectThatCannotBeCloned)
{
    COneItem item;
    item.m_strName = "Tank";
    item.m_rcDesign = {1, 2, 3, 4};
    item.m_rect = {5, 6, 7, 8};
    item.m_nItemFlags = 0xFF;
    item.m_nRunFlags = 0xFF;
    auto* first = new COneItemTestObject;
    first->m_font = 3;
    item.AddObject(first);
    auto* refusing = new COneItemTestObject;
    refusing->m_refuseClone = true;
    item.AddObject(refusing);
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

    line.m_crLine = 0xFF0000FF; // only the low 24 bits are a colour
    line.m_crGap = 0x00123456;
    line.m_nWidth = 0x05;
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
    EXPECT_EQ(back->m_crLine, 0xFFu);
    EXPECT_EQ(back->m_crGap, 0x123456u);
    EXPECT_EQ(back->m_nWidth, 0x05);
    EXPECT_EQ(back->m_nStyle, 0xC2);
    EXPECT_EQ(back->GetDirection(), 3);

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
        EXPECT_EQ(line.m_nStyle & CCaraGl::kStyleMask, 2);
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
    const Case cases[] = {
        {{0, 0, 20, 20}, {5, 7, 45, 47}, {0, 0, 30, 10}, {5, 7, 65, 27}},   // scale 2
        {{0, 0, 30, 30}, {0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 7, 7}},     // 6.67 rounds to 7
        {{0, 0, 20, 0}, {-5, -5, 10, 35}, {0, 0, 10, 10}, {-5, -5, 5, 15}}, // no design width: scale 1
    };
    for (const Case& c : cases)
    {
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
