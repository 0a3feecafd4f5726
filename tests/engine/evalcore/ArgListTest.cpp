// Argument lists: their names, texts and the operations they pass to every element.
#include "engine/evalcore/ArgList.h"

#include "engine/evalcore/ValueType.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

// Checks that an argument list builds its texts from its elements and forwards state changes to
// them. The name is kept from its first use, while the value text is put together again at every
// call. The arguments are locals of the tests, so the list must not destroy them.
TEST(ArgListTest, NameIsBuiltOnceAndValuesAtEveryCall)
{
    CTestArg a("a", 1), b("b", 2), c("c", 3);
    CArgList list;
    EXPECT_EQ(list.AddArg(&a), &a);
    list.AddArg(&b);
    EXPECT_TRUE(list.IsArgList());
    EXPECT_EQ(list.GetArgCount(), 2);
    EXPECT_EQ(list.GetArg(1), &b);
    EXPECT_EQ(list.GetArg(2), nullptr);
    EXPECT_STREQ(list.GetName(), "(a,b)");
    EXPECT_STREQ(list.GetTypeText(), "(test,test)");
    EXPECT_EQ(list.GetValueText(), "(1,2)");

    EXPECT_EQ(list.SetArg(1, &c), &c);
    // The name still shows b although c has taken its place, so it must not be used to find out
    // what the list holds now.
    EXPECT_STREQ(list.GetName(), "(a,b)");
    EXPECT_EQ(list.GetValueText(), "(1,3)");
    CString appended = "x";
    // For a list this adds nothing; its text comes from GetValueText.
    list.AppendValue(appended);
    EXPECT_EQ(appended, "x");

    EXPECT_EQ(list.GetValueType(), CValueType::m_tArgList);
    EXPECT_STREQ(list.GetArgTypeName(), "ArgList");
    EXPECT_STREQ(list.GetDescription(), "ArgList");
}

TEST(ArgListTest, OperationsReachEveryElement)
{
    CTestArg a("a", 0), b("b", 7);
    CArgList list;
    list.AddArg(&a);
    list.AddArg(&b);
    list.SetTrueFalse(1);
    EXPECT_EQ(a.m_value, 1);
    EXPECT_EQ(b.m_value, 1);
    list.SetInvalid();
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(list.GetValueText(), "( *** , *** )");
    list.Clear();
    EXPECT_EQ(a.m_value, 0);
    // Clear also makes the elements valid again after SetInvalid.
    EXPECT_TRUE(b.IsValid());
}
