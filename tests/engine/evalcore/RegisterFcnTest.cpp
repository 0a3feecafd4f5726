// Function registries: both directions of one registry, and the lookups over all of them
// in the order they were made.
#include "engine/evalcore/RegisterFcn.h"

#include <gtest/gtest.h>

namespace
{
// Checks function registries using the addresses of three integers in place of real functions,
// since only pointer identity matters here. Each registry maps pointers to identifiers and back,
// and joins a list shared by the program when constructed. The static lookups walk that list, so
// the order of construction decides which registry answers first.
int f1, f2, f3;
void* P(int& f)
{
    return &f;
}
} // namespace

TEST(RegisterFcnTest, BothDirectionsAndTheCount)
{
    CRegisterFcn registry;
    registry.SetPackageName("PKG.DLL");
    SRegFcn records[] = {{P(f1), "one"}, {P(f2), "two"}, {P(f1), "uno"}};
    const DWORD before = registry.GetRegCount();
    registry.RegisterArray(records, 3);
    // Every record counts, including the second one for f1, so the count grows by 3 for two
    // distinct pointers.
    EXPECT_EQ(registry.GetRegCount(), before + 3);
    // A repeated pointer replaces its identifier; the old identifier still finds it.
    EXPECT_STREQ(registry.GetID(P(f1)), "uno");
    EXPECT_EQ(registry.GetFcn("one"), P(f1));
    EXPECT_EQ(registry.GetFcn("uno"), P(f1));
    EXPECT_EQ(registry.GetFcn("three"), nullptr);
    EXPECT_EQ(registry.GetID(P(f3)), nullptr);
    EXPECT_TRUE(registry.BelongsHere("PKG.DLL"));
    // Package names are compared with regard to case.
    EXPECT_FALSE(registry.BelongsHere("pkg.dll"));

    CMapPtrToString map;
    const char* text = "x";
    EXPECT_FALSE(map.Lookup(P(f1), text));
    // A failed lookup overwrites the output with null, so the earlier "x" does not survive.
    EXPECT_EQ(text, nullptr);
}

TEST(RegisterFcnTest, LookupsGoThroughTheRegistriesInTheOrderTheyWereMade)
{
    CRegisterFcn first;
    first.SetPackageName("FIRST.DLL");
    CRegisterFcn second;
    second.SetPackageName("SECOND.DLL");
    CRegisterFcn unnamed;
    // Registered before the entry in first on purpose: GetRegID still answers with FIRST.DLL,
    // because construction order counts and registration order does not.
    second.Register(P(f1), "add");
    first.Register(P(f1), "plus");
    unnamed.Register(P(f2), "bare");

    CString id = "old";
    EXPECT_EQ(CRegisterFcn::GetRegID(P(f1), id), 1);
    EXPECT_EQ(id, "FIRST.DLL\\plus");
    EXPECT_EQ(CRegisterFcn::GetRegID(P(f3), id), 0);
    // A failed lookup clears the text left by the previous one.
    EXPECT_EQ(id, "");

    EXPECT_EQ(CRegisterFcn::GetRegFcn("SECOND.DLL\\add"), P(f1));
    // The part before the backslash picks the registry, and "plus" exists only in FIRST.DLL.
    EXPECT_EQ(CRegisterFcn::GetRegFcn("SECOND.DLL\\plus"), nullptr);
    EXPECT_EQ(CRegisterFcn::GetRegFcn("THIRD.DLL\\add"), nullptr);
    // Without a backslash the package name is empty.
    EXPECT_EQ(CRegisterFcn::GetRegFcn("bare"), P(f2));
    EXPECT_EQ(CRegisterFcn::GetRegFcn(nullptr), nullptr);
}

TEST(RegisterFcnTest, ARegistryLeavesTheListWithItsPackage)
{
    // Other registries may already be in the shared list, so sizes are compared with this starting
    // value.
    const std::size_t before = CRegisterFcn::RegFcnArray().size();
    {
        CRegisterFcn gone;
        gone.SetPackageName("GONE.DLL");
        gone.Register(P(f3), "f");
        EXPECT_EQ(CRegisterFcn::RegFcnArray().size(), before + 1);
    }
    EXPECT_EQ(CRegisterFcn::RegFcnArray().size(), before);
    EXPECT_EQ(CRegisterFcn::GetRegFcn("GONE.DLL\\f"), nullptr);
}
