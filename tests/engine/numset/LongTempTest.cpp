// The numeric temporaries: validity follows the writes, names come from their numbers, and
// the live temporaries are counted.
#include "engine/numset/LongTemp.h"

#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(LongTempTest, WritesOfTheOwnTypeMakeATemporaryValid)
{
    CLongTemp l;
    EXPECT_EQ(l.GetLong(), 0);
    EXPECT_FALSE(l.IsValid());
    EXPECT_TRUE(l.IsTemp());
    EXPECT_FALSE(l.IsConst());
    EXPECT_STREQ(l.GetTypeText(), "long temp");
    EXPECT_EQ(l.SetLong(4), 4);
    EXPECT_TRUE(l.IsValid());
    // Invalidating changes only the flag; the value 4 stays readable.
    l.SetInvalid();
    EXPECT_FALSE(l.IsValid());
    EXPECT_EQ(l.GetLong(), 4);
    // A float write on a long temporary does nothing, not even to the validity.
    EXPECT_EQ(l.SetFloat(2.0f), 0.0f);
    EXPECT_FALSE(l.IsValid());

    CFloatTemp f(1.5f, 1);
    EXPECT_STREQ(f.GetTypeText(), "float temp");
    // The foreign write is tried on a valid temporary and, after SetInvalid, on an invalid one,
    // which shows that it neither takes the validity away nor grants it.
    EXPECT_EQ(f.SetLong(9), 0);
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(f.GetFloat(), 1.5f);
    f.SetInvalid();
    EXPECT_EQ(f.SetLong(9), 0);
    EXPECT_FALSE(f.IsValid());
    EXPECT_EQ(f.SetFloat(-1.0f), -1.0f);
    EXPECT_TRUE(f.IsValid());
}

TEST(LongTempTest, NamesAndCountsComeFromTheTemporaryPart)
{
    // The count covers the live temporaries of the whole process, so the test compares with the
    // value at its start and not with zero.
    const LONG before = CTempArg::TempArgCnt;
    {
        CLongTemp first;
        CFloatTemp second;
        // Numbers are handed out in order of construction, so nothing may create another temporary
        // between these two.
        EXPECT_EQ(second.GetTempNumber(), first.GetTempNumber() + 1);
        EXPECT_EQ(CTempArg::TempArgCnt, before + 2);
        CString expected;
        expected.Format("[%d]", first.GetTempNumber());
        EXPECT_EQ(CString(first.GetName()), expected);
        CString cpp;
        first.GetNameCPP(cpp);
        // Unlike the points and signs of a constant's name, the brackets are kept in the C++ name.
        EXPECT_EQ(cpp, "Arg_" + expected);
    }
    // The inner block has ended, and both destructors have taken their temporaries off the count.
    EXPECT_EQ(CTempArg::TempArgCnt, before);
}

TEST(LongTempTest, OnlyTheValueIsStoredAndAReadTemporaryIsInvalid)
{
    CFloatTemp f(-4.5f, 1);
    std::vector<BYTE> expected;
    numtest::AppendClass(expected, "CFloatTemp");
    numtest::AppendFloat(expected, -4.5f);
    EXPECT_EQ(numtest::StoreObject(&f), expected);

    std::unique_ptr<CObject> loaded(numtest::LoadObject(expected, RUNTIME_CLASS(CFloatTemp)));
    auto* back = dynamic_cast<CFloatTemp*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFloat(), -4.5f);
    // f was valid when it was stored, but the record has no place for the flag.
    EXPECT_FALSE(back->IsValid());
}
