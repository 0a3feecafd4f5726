// The start-up of the numeric package: its identity, where it stands among the engine's
// libraries and function registries, its run error, and a start-up that runs once.
#include "engine/numset/Numset.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/Evalcore.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/RegisterFcn.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/OperSetLF.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(NumsetTest, TheIdentityFollowsTheEnginesOwn)
{
    CDLL& numset = GetNumsetDLL();
    EXPECT_EQ(numset.GetShortName(), "NUMSET.DLL");
    EXPECT_EQ(numset.GetKind(), 2);
    EXPECT_EQ(numset.GetVersion(), 0x03000003u);
    // Attached with the base address of this library.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&NumsetStartup), &info), 0);
    EXPECT_EQ(numset.GetInstance(), info.dli_fbase);
    EXPECT_EQ(numset.GetModule(), info.dli_fbase);

    CDLL* first = CDLL::GetFirstDLL();
    ASSERT_EQ(first, &GetEvalcoreDLL());
    EXPECT_EQ(first->GetNextDLL(), &numset);

    const auto& registries = CRegisterFcn::RegFcnArray();
    ASSERT_GE(registries.size(), 2u);
    EXPECT_EQ(registries[0], &GetEvalcoreDLL().GetRegFcn());
    EXPECT_EQ(registries[1], &numset.GetRegFcn());
}

TEST(NumsetTest, TheRunErrorOfTheDivisorGuard)
{
    CMsgErrRun& msg = GetInadmissibleValueMsg();
    EXPECT_EQ(msg.GetCode(), 1);
    EXPECT_TRUE(msg.IsRunMsg());
    EXPECT_TRUE(msg.IsError());
    CString text;
    msg.GetMsgString(text);
    EXPECT_EQ(text, "Inadmissible value");
}

TEST(NumsetTest, StartingAgainChangesNothing)
{
    CDLL* numset = &GetNumsetDLL();
    COperSetLF* set = &GetNumsetOperSet();
    CFcnBase* divide = numset::fcnDivideLLL;
    const DWORD registrations = numset->GetRegFcn().GetRegCount();
    NumsetStartup();
    EXPECT_EQ(&GetNumsetDLL(), numset);
    EXPECT_EQ(&GetNumsetOperSet(), set);
    EXPECT_EQ(numset->GetRegFcn().GetRegCount(), registrations);
    EXPECT_EQ(numset->GetNextDLL(), nullptr);
    EXPECT_TRUE(numset::fcnDivideLLL.IsBuilt());
    EXPECT_EQ(static_cast<CFcnBase*>(numset::fcnDivideLLL), divide);
    // The operator set was made first, referring to the function objects built after it.
    EXPECT_EQ(set->GetOper("/")->GetFcn(0), divide);
}
