// The error list interface: the list that keeps nothing, and how a list answers its tests.
#include "engine/evalcore/ErrorBase.h"

#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Slot;

// Checks the error list interface twice: the base list drops a message and answers with neutral
// values, such as -1 for a missing position, while a list that stores messages gets its warning
// and error tests from the base. The position of two virtual methods is checked too.
TEST(ErrorBaseTest, DefaultListKeepsNothing)
{
    CErrorBase list;
    CMsgErrRun msg(1, "m");
    list.AddMsg(msg, "x", 3);
    EXPECT_EQ(list.GetMsgCount(), 0);
    EXPECT_FALSE(list.IsError());
    EXPECT_FALSE(list.IsWarning());
    EXPECT_EQ(list.GetMsgPos(0), -1);
    EXPECT_EQ(list.GetMsgLevel(0), 0);
    EXPECT_EQ(list.GetMathSet(), nullptr);
    EXPECT_EQ(list.GetNextMsg(), -1);
    EXPECT_EQ(list.GetPrevMsg(), -1);
    EXPECT_EQ(list.GetActMsg(), -1);
    EXPECT_EQ(list.SetActMsg(2), -1);
}

TEST(ErrorBaseTest, ReferenceFormReachesThePointerFormAndTheTestsCount)
{
    CTestErrors list;
    CMsgWarRun warning(2, "careful");
    list.AddMsg(warning, "v", 0);
    EXPECT_EQ(list.GetMsgCount(), 1);
    EXPECT_TRUE(list.IsWarning());
    EXPECT_FALSE(list.IsError());
    CString line;
    list.GetMsg(0, line);
    EXPECT_EQ(line, "Warning: R0002 careful 'v'");

    using E = CErrorBase;
    // The cast picks the reference overload of AddMsg. The slots are counted from SetBrkLine, so
    // inserting or reordering virtual methods between them breaks these checks.
    EXPECT_EQ(Slot(static_cast<void (E::*)(CMsgBase&, const char*, int)>(&E::AddMsg)),
              Slot(&CMathObject::SetBrkLine) + 1);
    EXPECT_EQ(Slot(&E::SetActMsg), Slot(&CMathObject::SetBrkLine) + 20);
}
