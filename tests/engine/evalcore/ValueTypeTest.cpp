// The value types: the four numbers the library's start-up fixes, and the registry that
// numbers further types.
#include "engine/evalcore/ValueType.h"

#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

// Checks that type names and type numbers lead to each other, for the four engine types and for
// names added later. The registry is static and shared by all tests in the process, so names
// registered by one test remain for the next. For that reason the size is checked as at least four
// here, and the registration test counts from the size it finds.
TEST(ValueTypeTest, EngineTypesHaveTheirStoredNumbersAndOrder)
{
    const struct
    {
        CValueType* type;
        WORD id;
        const char* name;
    } cases[] = {
        {CValueType::m_tFloat, 1, "float"},
        {CValueType::m_tLong, 2, "long"},
        {CValueType::m_tString, 3, "string"},
        {CValueType::m_tArgList, 4, "ArgList"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.type, nullptr);
        EXPECT_EQ(c.type->GetID(), c.id);
        EXPECT_STREQ(c.type->GetName(), c.name);
        EXPECT_STREQ(CValueType::GetName(c.id), c.name);
        EXPECT_EQ(CValueType::GetID(c.name), c.id);
    }
    EXPECT_EQ(CValueType::FloatID(), 1);
    EXPECT_EQ(CValueType::LongID(), 2);
    EXPECT_EQ(CValueType::StringID(), 3);
    EXPECT_EQ(CValueType::ArgListID(), 4);
    const CStringArray& names = CValueType::GetTypeNames();
    ASSERT_GE(names.GetSize(), 4);
    EXPECT_EQ(names[0], "float");
    EXPECT_EQ(names[3], "ArgList");
}

TEST(ValueTypeTest, ANameIsRegisteredOnceAndNewNamesTakeTheNextNumber)
{
    // Numbers start at 1 and array indexes at 0. With four names present, the next type gets
    // number 5 and its name stands at index 4.
    const int before = CValueType::GetTypeNames().GetSize();
    CValueType longAgain("long");
    EXPECT_EQ(longAgain.GetID(), 2);
    EXPECT_EQ(CValueType::GetTypeNames().GetSize(), before);

    CValueType first("complex");
    CValueType second("matrix");
    EXPECT_EQ(first.GetID(), before + 1);
    EXPECT_EQ(second.GetID(), before + 2);
    // A second object with a known name takes the existing number, even when it is only a
    // temporary.
    EXPECT_EQ(CValueType("complex").GetID(), first.GetID());
    EXPECT_EQ(CValueType::GetTypeNames()[before], "complex");
}

TEST(ValueTypeTest, UnknownNamesAndNumbersAndTheTypeTests)
{
    EXPECT_STREQ(CValueType::GetName(WORD{999}), "???");
    // Names are compared with case, and 0 means that no type was found.
    EXPECT_EQ(CValueType::GetID("Long"), 0);
    EXPECT_EQ(CValueType::GetID(nullptr), 0);

    EXPECT_TRUE(CValueType::IsLF(WORD{1}));
    EXPECT_TRUE(CValueType::IsLF(WORD{2}));
    EXPECT_FALSE(CValueType::IsLF(WORD{3}));
    EXPECT_TRUE(CValueType::IsString(WORD{3}));
    CTestArg arg("x", 1);
    EXPECT_TRUE(CValueType::IsLF(&arg));
    EXPECT_FALSE(CValueType::IsString(&arg));
    // The cast selects the overload that takes an argument pointer.
    EXPECT_FALSE(CValueType::IsLF(static_cast<CArgBase*>(nullptr)));

    EXPECT_EQ(CValueType::PtrToWord(CValueType::WordToPtr(0xFFFF)), 0xFFFF);
}
