// The library's identity and its entry points, as the package loader sees them.
#include "engine/evalcore/Evalcore.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/RegisterFcn.h"

#include <gtest/gtest.h>

TEST(Evalcore, IdentityAndEntryPoints)
{
    CDLL& dll = GetEvalcoreDLL();
    EXPECT_EQ(GetMathDLL(), &dll);
    EXPECT_EQ(dll.GetShortName(), "EVALCORE.DLL");
    EXPECT_EQ(dll.GetKind(), 1);
    EXPECT_EQ(GetMathDLLVersion(), 0x03000003u);
    EXPECT_EQ(IsMathDLL(), 0);
    EXPECT_EQ(IsKorvoDLL(), 0);
    // Attached when the library was loaded, with its own module handle.
    EXPECT_NE(dll.GetInstance(), nullptr);
    bool listed = false;
    for (CDLL* attached = CDLL::GetFirstDLL(); attached; attached = attached->GetNextDLL())
        listed = listed || attached == &dll;
    EXPECT_TRUE(listed);
    // Its function registry was the first one made in the process.
    ASSERT_FALSE(CRegisterFcn::RegFcnArray().empty());
    EXPECT_EQ(CRegisterFcn::RegFcnArray().front(), &dll.GetRegFcn());
    EXPECT_EQ(dll.GetRegFcn().GetPackageName(), "EVALCORE.DLL");
}
