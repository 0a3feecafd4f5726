// The script module of the registry: stored form (golden bytes) and its clone.
#include "korvo/model/ConfMathObject.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

TEST(ConfMathObjectTest, ANewModuleIsAnEmptyMathAndStoresSo)
{
    CConfMathObject math;
    EXPECT_EQ(math.m_nType, 'M');
    // An empty text is still written as a string of its own after the id; the reader expects it
    // there.
    EXPECT_EQ(StoredBytes(math), ArchiveBytes().Str("").U8('M').U32(0).Str("").Get());
}

TEST(ConfMathObjectTest, StoredFormIsTheRegistryFieldsThenTheText)
{
    CConfMathObject math;
    math.m_strName = "MIXER";
    math.m_nId = 9;
    math.m_strText = "a = b + 1;\r\nc = 2;";
    // The flag is set to show that it is not stored: the expected bytes have no place for it, and
    // the object read back has it off.
    math.SetDataMissing(TRUE);
    const Bytes expected = ArchiveBytes()
                               .Object("CConfMathObject")
                               .Str("MIXER")
                               .U8('M')
                               .U32(9)
                               .Str("a = b + 1;\r\nc = 2;")
                               .Get();
    // Stored as an object, so the class comes before the fields; the test above stores the fields
    // alone.
    EXPECT_EQ(StoredObjectBytes(&math), expected);

    // The caller owns the object that was read, and the unique_ptr frees it even if an ASSERT
    // leaves the test early.
    std::unique_ptr<CObject> read(LoadObjectBytes(expected));
    auto* back = dynamic_cast<CConfMathObject*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, "MIXER");
    EXPECT_EQ(back->m_nId, 9u);
    EXPECT_EQ(back->m_strText, "a = b + 1;\r\nc = 2;");
    EXPECT_FALSE(back->IsDataMissing());
}

TEST(ConfMathObjectTest, CloneKeepsTheText)
{
    CConfMathObject math;
    math.m_strName = "M1";
    math.m_nId = 4;
    math.m_strText = "x = 1;";
    math.SetDataMissing(TRUE);
    // Clone returns the base type and leaves the new object to the caller. The cast below shows
    // that the copy is a whole script module and not just its registry part.
    std::unique_ptr<CTypeObject> copy(math.Clone());
    auto* mathCopy = dynamic_cast<CConfMathObject*>(copy.get());
    ASSERT_NE(mathCopy, nullptr);
    EXPECT_EQ(mathCopy->m_strName, "M1");
    EXPECT_EQ(mathCopy->m_nType, 'M');
    EXPECT_EQ(mathCopy->m_nId, 4u);
    EXPECT_EQ(mathCopy->m_strText, "x = 1;");
    // The flag was set on the source, but the copy starts without it.
    EXPECT_FALSE(mathCopy->IsDataMissing());
}

TEST(ConfMathObjectTest, DamagedTextIsAnArchiveError)
{
    // The first record has the single byte 0xFF as its text. The second ends after the id, where
    // the text should start: this must throw and not pass as an empty text.
    for (const Bytes& bytes : {ArchiveBytes().Str("M").U8('M').U32(1).Str("\xFF").Get(),
                               ArchiveBytes().Str("M").U8('M').U32(1).Get()})
    {
        CConfMathObject math;
        EXPECT_THROW(LoadBytes(math, bytes), CArchiveException);
    }
}
