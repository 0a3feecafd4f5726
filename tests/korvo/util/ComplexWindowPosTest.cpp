// The window placement record: its defaults and its stored form (golden bytes), read back the
// same, and a short record is an archive error.
#include "korvo/util/ComplexWindowPos.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

// The bytes fix the order of the stored fields: the rectangle's four sides, scroll x and y, a
// float zoom, a four-byte show state and one byte of flags. In a new record the last two are 3 and
// 0.
TEST(ComplexWindowPosTest, ANewRecordIsMaximisedAtFullZoomWithoutAValidRectangle)
{
    CComplexWindowPos record;
    EXPECT_EQ(StoredBytes(record),
              ArchiveBytes().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).F32(1.0f).I32(3).U8(0).Get());
    // As an object: the class record with its name and schema 0 first.
    EXPECT_EQ(StoredObjectBytes(&record), ArchiveBytes()
                                              .Object("CComplexWindowPos")
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .F32(1.0f)
                                              .I32(3)
                                              .U8(0)
                                              .Get());
}

TEST(ComplexWindowPosTest, StoresRectangleScrollZoomShowStateAndFlags)
{
    CComplexWindowPos record;
    record.m_rect = RECT{-4, 10, 640, 480};
    record.m_scroll = POINT{120, -7};
    record.m_zoom = 1.5f;
    record.m_showState = CComplexWindowPos::showNormal;
    record.m_flags = CComplexWindowPos::kRectValid;
    // The sides and scroll values all differ and two are negative, so swapped fields or a lost
    // sign would change these bytes.
    const auto golden =
        ArchiveBytes().I32(-4).I32(10).I32(640).I32(480).I32(120).I32(-7).F32(1.5f).I32(1).U8(1).Get();
    EXPECT_EQ(StoredBytes(record), golden);

    CComplexWindowPos back;
    // Reading starts from the hand-built bytes, not from the record's own output, so a mistake
    // made alike in writing and reading cannot cancel itself out.
    LoadBytes(back, golden);
    EXPECT_EQ(back.m_rect.left, -4);
    EXPECT_EQ(back.m_rect.bottom, 480);
    EXPECT_EQ(back.m_scroll.x, 120);
    EXPECT_EQ(back.m_scroll.y, -7);
    EXPECT_EQ(back.m_zoom, 1.5f);
    EXPECT_EQ(back.m_showState, 1);
    EXPECT_EQ(back.m_flags, 1);

    // The loaded object belongs to the test, hence the unique_ptr. Its class is asserted before
    // the static_cast below, which checks nothing itself.
    std::unique_ptr<CObject> object(LoadObjectBytes(StoredObjectBytes(&record)));
    ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CComplexWindowPos)));
    EXPECT_EQ(static_cast<CComplexWindowPos*>(object.get())->m_zoom, 1.5f);
}

TEST(ComplexWindowPosTest, AShortRecordIsAnArchiveError)
{
    // Eight of the nine fields, 32 of 33 bytes: only the flags byte is missing, so the error must
    // come from the very last read.
    auto bytes = ArchiveBytes().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).F32(1.0f).I32(3).Get();
    CComplexWindowPos record;
    try
    {
        LoadBytes(record, bytes);
        FAIL() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}
