// The numeric constants: names, C++ names, file texts and their stored form (only the
// value; a constant read back is named by its value text).
#include "engine/numset/LongConst.h"

#include "platform/base/Path.h"
#include "platform/base/StdioFile.h"
#include "tests/engine/numset/NumsetTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using numtest::AppendClass;
using numtest::AppendFloat;
using numtest::AppendLong;

TEST(LongConstTest, ConstantsAnswerTheirOwnTypeOnly)
{
    CLongConst l(42);
    EXPECT_TRUE(l.IsLong());
    EXPECT_FALSE(l.IsFloat());
    EXPECT_TRUE(l.IsValid());
    EXPECT_TRUE(l.IsConst());
    EXPECT_FALSE(l.IsTemp());
    EXPECT_STREQ(l.GetTypeText(), "long const");
    // A write of the other type answers zero and leaves the value at 42.
    EXPECT_EQ(l.SetFloat(1.0f), 0.0f);
    EXPECT_EQ(l.GetLong(), 42);
    // Constants ignore invalidation, so code that invalidates its arguments cannot spoil a
    // constant shared by several actions.
    l.SetInvalid();
    EXPECT_TRUE(l.IsValid());

    CFloatConst f(1.25f);
    EXPECT_TRUE(f.IsFloat());
    EXPECT_FALSE(f.IsLong());
    EXPECT_STREQ(f.GetTypeText(), "float const");
    EXPECT_EQ(f.SetLong(3), 0);
    EXPECT_EQ(f.GetFloat(), 1.25f);
}

TEST(LongConstTest, NamesAreTheValueTextUntilOneIsGiven)
{
    CLongConst l(-7);
    EXPECT_STREQ(l.GetName(), "-7");
    l.SetName("minus");
    EXPECT_STREQ(l.GetName(), "minus");

    // The C++ name is "Arg_" followed by the name, with the point and the signs turned into
    // underscores. For -0.25 the minus and the point both change, which gives "Arg__0_25" with two
    // underscores in a row.
    struct Case
    {
        float value;
        const char* name;
        const char* cppName;
    } cases[] = {
        {2.5f, nullptr, "Arg_2_5"},
        {-0.25f, nullptr, "Arg__0_25"},
        {1.0f, "1.5e+3", "Arg_1_5e_3"},
        {1.0f, "one", "Arg_one"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cppName);
        CFloatConst f(c.value);
        // Without a given name the value text is used, as in the first two cases. In the other two
        // the value 1.0 plays no part in the result.
        if (c.name)
            f.SetName(c.name);
        CString cpp;
        f.GetNameCPP(cpp);
        EXPECT_EQ(cpp, c.cppName);
    }
    CString cpp;
    l.GetNameCPP(cpp);
    EXPECT_EQ(cpp, "Arg_minus");
}

TEST(LongConstTest, ValuesGoToFilesInTheirFormats)
{
    const std::string path = korvo::test::NewTestFolder() + "/values.txt";
    FILE* file = PathFopen(SystemPath(path), "w");
    ASSERT_NE(file, nullptr);
    CLongConst(-12).ValueToFile(file);
    std::fputc(' ', file);
    // Floats are written with three decimals: 3.14159 is rounded to 3.142 and -0.5 is filled up to
    // -0.500. Longs are written as plain digits.
    CFloatConst(3.14159f).ValueToFile(file);
    std::fputc(' ', file);
    CFloatConst(-0.5f).ValueToFile(file);
    // The file must be closed before it is read back, since the text may still be in the stream's
    // buffer.
    std::fclose(file);
    EXPECT_EQ(korvo::test::ReadText(path), "-12 3.142 -0.500");
}

TEST(LongConstTest, StoredFormIsTheValueAlone)
{
    CLongConst l(-2);
    // The name is set only to show that it leaves no trace in the bytes; the constant read back is
    // called "-2" again.
    l.SetName("named");
    std::vector<BYTE> expected;
    AppendClass(expected, "CLongConst");
    AppendLong(expected, -2);
    const std::vector<BYTE> bytes = numtest::StoreObject(&l);
    EXPECT_EQ(bytes, expected);

    std::unique_ptr<CObject> loaded(numtest::LoadObject(bytes, RUNTIME_CLASS(CLongConst)));
    auto* back = dynamic_cast<CLongConst*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLong(), -2);
    EXPECT_STREQ(back->GetName(), "-2");

    CFloatConst f(0.1f);
    expected.clear();
    AppendClass(expected, "CFloatConst");
    AppendFloat(expected, 0.1f);
    EXPECT_EQ(numtest::StoreObject(&f), expected);
    std::unique_ptr<CObject> loadedFloat(numtest::LoadObject(expected, RUNTIME_CLASS(CFloatConst)));
    // Exact comparison is right here, because the four bytes of the float are stored unchanged and
    // no decimal text lies between.
    EXPECT_EQ(static_cast<CFloatConst*>(loadedFloat.get())->GetFloat(), 0.1f);
    EXPECT_STREQ(static_cast<CFloatConst*>(loadedFloat.get())->GetName(), "0.1");
}

TEST(LongConstTest, ATruncatedRecordIsAnArchiveError)
{
    std::vector<BYTE> bytes;
    AppendClass(bytes, "CLongConst");
    // Gives two of the four bytes of the value, so the class is recognised and the reading fails
    // inside the value.
    bytes.insert(bytes.end(), {0x01, 0x02});
    // The delete frees the object in case the load returns one and the expectation fails.
    EXPECT_THROW(delete numtest::LoadObject(bytes, RUNTIME_CLASS(CLongConst)), CArchiveException);
}
