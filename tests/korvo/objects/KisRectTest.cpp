// The graphic object base: its stored base fields (golden bytes), the older layouts by file
// version, the run-time bytes after a read and the neutral font and bitmap slots.
#include "korvo/objects/KisRect.h"

#include "korvo/util/FileVersions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

namespace
{
class KisRectTest : public testing::Test
{
};

// Records the main variable's name that older files hand over.
class NamedObject : public CKisRect
{
public:
    void SetMainVarName(const char* name) override { m_name = name; }
    std::string m_name = "(none)";
};

void ExpectRects(const CKisRect& object, DESIGNRECT design, RECT rect)
{
    EXPECT_EQ(object.m_rcDesign.top, design.top);
    EXPECT_EQ(object.m_rcDesign.left, design.left);
    EXPECT_EQ(object.m_rcDesign.bottom, design.bottom);
    EXPECT_EQ(object.m_rcDesign.right, design.right);
    EXPECT_EQ(object.m_rect.left, rect.left);
    EXPECT_EQ(object.m_rect.top, rect.top);
    EXPECT_EQ(object.m_rect.right, rect.right);
    EXPECT_EQ(object.m_rect.bottom, rect.bottom);
}
} // namespace

TEST_F(KisRectTest, ANewObjectAndItsStoredForm)
{
    CKisRect object;
    ExpectRects(object, {0, 0, 20, 20}, {0, 0, 20, 20});
    EXPECT_EQ(object.m_nLayout, 3);
    EXPECT_EQ(object.m_nValidity, 0x81);
    EXPECT_EQ(object.m_bBlink, 0);
    EXPECT_EQ(object.m_bHidden, 0);
    EXPECT_EQ(object.GetTypeId(), 2000);
    EXPECT_EQ(StoredBytes(object),
              ArchiveBytes().U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3).Get());
}

TEST_F(KisRectTest, StoredAndReadByClassNameWithRunTimeBytesReset)
{
    CKisRect object;
    object.m_rcDesign = {-5, 10, 300, 400};
    object.m_rect = {-7, 8, 900, 1000};
    object.m_nLayout = 0x79;
    object.m_bBlink = 1;
    const auto expected = ArchiveBytes()
                              .Object("CKisRect")
                              .U16(static_cast<unsigned>(-5) & 0xFFFF)
                              .U16(10)
                              .U16(300)
                              .U16(400)
                              .I32(-7)
                              .I32(8)
                              .I32(900)
                              .I32(1000)
                              .U8(0x79)
                              .Get();
    EXPECT_EQ(StoredObjectBytes(&object), expected);

    std::unique_ptr<CObject> read(LoadObjectBytes(expected));
    auto* back = dynamic_cast<CKisRect*>(read.get());
    ASSERT_NE(back, nullptr);
    ExpectRects(*back, {-5, 10, 300, 400}, {-7, 8, 900, 1000});
    EXPECT_EQ(back->m_nLayout, 0x79);

    NamedObject used;
    used.m_bBlink = 1;
    used.m_bHidden = 1;
    used.m_nValidity = 0;
    LoadBytes(used, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(5).I32(6).I32(7).I32(8).U8(1).Get());
    EXPECT_EQ(used.m_bBlink, 0);
    EXPECT_EQ(used.m_bHidden, 0);
    EXPECT_EQ(used.m_nValidity, 0x81);
    EXPECT_EQ(used.m_name, "(none)");
}

TEST_F(KisRectTest, OlderLayoutsByFileVersion)
{
    // Design rectangle 1, 2, 3, 4 (top, left, bottom, right), screen rectangle 10, 20, 30, 40
    // (left, top, right, bottom), in each version's own layout.
    struct Case
    {
        int version;
        korvo::test::Bytes bytes;
        const char* name;
    };
    const Case cases[] = {
        {249,
         ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("PUMP").U16(10).U16(20).U16(30).U16(40).U8(3).Get(),
         "PUMP"},
        {250,
         ArchiveBytes().I32(2).I32(1).I32(4).I32(3).Str("VALVE").I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "VALVE"},
        {251, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"},
        {305, ArchiveBytes().I32(0x10002).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"}, // cut to 16 bits
        {306, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetProjectFileVersion(c.version);
        NamedObject object;
        LoadBytes(object, c.bytes);
        ExpectRects(object, {1, 2, 3, 4}, {10, 20, 30, 40});
        EXPECT_EQ(object.m_name, c.name);
    }
}

TEST_F(KisRectTest, TheBaseUsesNoFontsOrBitmapsAndHasNoClone)
{
    CKisRect object;
    object.SetFont(0, 5);
    object.SetBitmap(0, 5);
    EXPECT_EQ(object.GetFontCount(), 0);
    EXPECT_EQ(object.GetBitmapCount(), 0);
    EXPECT_EQ(object.GetFont(0), 0);
    EXPECT_EQ(object.GetBitmap(0), 0);
    EXPECT_FALSE(object.NeedsRecalcMetrics());
    EXPECT_EQ(object.Clone(), nullptr);
}

TEST_F(KisRectTest, CutShortOrNotUtf8IsAnArchiveError)
{
    SetProjectFileVersion(249);
    for (const auto& bytes : {ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("\xC3(").Get(),
                              ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("A").U16(10).Get()})
    {
        CKisRect object;
        EXPECT_THROW(LoadBytes(object, bytes), CArchiveException);
    }
}

TEST_F(KisRectTest, LayoutFollowsTheFlags)
{
    // The container doubles: design 100 by 100, screen 200 by 200.
    const DESIGNRECT container = {0, 0, 100, 100};
    const RECT doubled = {0, 0, 200, 200};
    struct Case
    {
        const char* name;
        BYTE flags;
        DESIGNRECT design;
        RECT expected;
    };
    const Case cases[] = {
        {"scaled edges", 0x03, {10, 20, 30, 40}, {40, 20, 80, 60}},
        {"size kept, centre scaled", 0x02, {10, 20, 30, 40}, {50, 30, 70, 50}},
        {"scaled, right edge kept from the right", 0x11, {10, 20, 30, 40}, {40, 20, 140, 60}},
        {"scaled, left and top kept", 0x29, {10, 20, 30, 40}, {20, 10, 80, 60}},
        {"not scaled, bottom kept from the bottom", 0x40, {10, 20, 30, 40}, {20, 110, 40, 130}},
        {"not scaled", 0x00, {10, 20, 30, 40}, {20, 10, 40, 30}},
        {"clamped to the container", 0x03, {-10, -5, 150, 120}, {0, 0, 200, 200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKisRect object;
        object.m_nLayout = c.flags;
        object.m_rcDesign = c.design;
        object.Layout(container, doubled);
        ExpectRects(object, c.design, c.expected);
    }
}

TEST_F(KisRectTest, LayoutOfDegenerateContainersStaysWithinThem)
{
    CKisRect object;
    object.m_rcDesign = {10, 20, 30, 40};
    object.LayoutRect({0, 0, 0, 0}, {0, 0, 50, 50}); // no design extent: not scaled
    ExpectRects(object, {10, 20, 30, 40}, {20, 10, 40, 30});
    object.LayoutRect({0, 0, 100, 100}, {0x7FFFFFFF, 0, -0x7FFFFFFF - 1, 10}); // negative width
    EXPECT_EQ(object.m_rect.left, 0);
    EXPECT_EQ(object.m_rect.right, 0);
    object.LayoutRect({0, 0, 1, 1}, {-0x7FFFFFFF - 1, 0, 0x7FFFFFFF, 0x7FFFFFFF});
    EXPECT_EQ(object.m_rect.right, 0x7FFFFFFF);
}

TEST_F(KisRectTest, SettingRectanglesCutsTheDesignTo16Bits)
{
    CKisRect object;
    object.SetRect({1, 2, 0x10003, 4});
    ExpectRects(object, {2, 1, 4, 3}, {1, 2, 0x10003, 4});
    object.SetDesignRect({5, 6, 7, 8});
    ExpectRects(object, {6, 5, 8, 7}, {1, 2, 0x10003, 4});
}
