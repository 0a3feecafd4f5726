// The numeric argument set: it owns its arguments and makes the constants of a script.
#include "engine/numset/ArgSetLF.h"

#include "engine/numset/LongConst.h"
#include "engine/numset/LongTemp.h"

#include <gtest/gtest.h>

TEST(ArgSetLFTest, ConstantsAreMadeNamedAndOwned)
{
    CArgSetLF set;
    EXPECT_EQ(set.DeleteMembers(), 1);
    CArgBase* named = set.AddConstArg(LONG{5}, "five");
    CArgBase* unnamed = set.AddConstArg(2.5f, nullptr);
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetArg("five"), named);
    EXPECT_EQ(set.GetArg("2.5"), unnamed);
    EXPECT_EQ(static_cast<CLongConst*>(named)->GetLong(), 5);
    EXPECT_EQ(unnamed->GetRuntimeClass(), RUNTIME_CLASS(CFloatConst));
    set.AddArg(new CLongTemp);
    // The set destroys what it holds (the sanitizer build reports a leak otherwise).
    set.DeleteAll();
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(ArgSetLFTest, TheSetClassIsCreatableByName)
{
    CRuntimeClass* runtimeClass = CRuntimeClass::FromName("CArgSetLF");
    ASSERT_NE(runtimeClass, nullptr);
    EXPECT_EQ(runtimeClass->m_wSchema, 0xFFFFu);
    CObject* made = runtimeClass->CreateObject();
    auto* set = dynamic_cast<CArgSetLF*>(made);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->DeleteMembers(), 1);
    delete made;
}
