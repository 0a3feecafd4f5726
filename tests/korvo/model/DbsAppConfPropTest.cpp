// The application record: stored form (golden bytes) and damaged records.
#include "korvo/model/DbsAppConfProp.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

// The expected bytes are built by hand rather than taken from a store, so a layout change that
// store and load make together still fails here. The empty record is compared without a class
// header, the filled one with it.
TEST(DbsAppConfPropTest, StoredFormIsNameCommentAndId)
{
    CDbsAppConfProp empty;
    EXPECT_EQ(StoredBytes(empty), ArchiveBytes().Str("").Str("").U16(0).Get());

    CDbsAppConfProp app;
    app.m_strName = "OPERATOR";
    app.m_strComment = "Control room, K\xC3\xB6tel";
    app.m_nId = 0xFFFF;
    const Bytes expected = ArchiveBytes()
                               .Object("CDbsAppConfProp")
                               .Str("OPERATOR")
                               .Str("Control room, K\xC3\xB6tel")
                               .U16(0xFFFF)
                               .Get();
    EXPECT_EQ(StoredObjectBytes(&app), expected);
    // Loading starts from the expected bytes, and the pointer owns the object the archive creates.
    // An object of another class would become null in the cast, and the ASSERT stops the test
    // before it is used.
    std::unique_ptr<CObject> read(LoadObjectBytes(expected));
    auto* back = dynamic_cast<CDbsAppConfProp*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, "OPERATOR");
    EXPECT_EQ(back->m_strComment, "Control room, K\xC3\xB6tel");
    EXPECT_EQ(back->m_nId, 0xFFFF);
}

TEST(DbsAppConfPropTest, DamagedRecordsAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // E2 82 breaks off a three-byte UTF-8 sequence, C0 AF is an overlong form that UTF-8 forbids,
    // and the last record has one byte where the 16-bit id needs two.
    const Case cases[] = {
        {"a name that is not UTF-8", ArchiveBytes().Str("\xE2\x82").Str("").U16(1).Get(),
         CArchiveException::generic},
        {"a comment that is not UTF-8", ArchiveBytes().Str("A").Str("\xC0\xAF").U16(1).Get(),
         CArchiveException::generic},
        {"half an id", ArchiveBytes().Str("A").Str("").U8(1).Get(), CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDbsAppConfProp app;
        try
        {
            LoadBytes(app, c.bytes);
            // Without this line a load that accepts the bytes would pass the case unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}
